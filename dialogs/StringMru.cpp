// Recent-item lists kept as cabinet arrays of strings and stored in a
// persistent cabinet, and the pull-down element that shows one.
#include "dialogs/StringMru.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/glue/Holders.h"
#include "core/mfutil/MFUtil.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "host/api/HostCalls.h"

namespace {
// A new array with every entry transformed (copied when the procedure keeps it).
SZvCab* Transformed(SStringMru* mru, int direction) {
  // The holder owns the half-built array until release, so a transform that raises leaves nothing
  // behind and mru->list is untouched.
  ZvCabPtr result(ZvCabNewInner());
  for (const SZvCabArrayString& item : ZvCabArrayStrings(mru->list)) {
    const char* entry = item.text;
    char* converted = mru->transform ? mru->transform(mru, entry, direction, mru->transformUserData) : nullptr;
    ZvCabPutStringCopy(result.get(), "", converted ? converted : entry);
    // The transform hands over malloc memory and the array has its own copy, so the text is freed
    // here. A null answer needs no branch, since free accepts null.
    std::free(converted);
  }
  return result.release();
}

// Joins the items of "E1", one item per list entry and the items of "E2", in that order: one item
// before, three entries and one after give five. "E1" is duplicated because the joining writes
// into it, and StringMruUIElementRegenerate needs the original again later.
ZvCabPtr BuildItems(SStringMru* mru, SZvCab* params) {
  SZvCab* before = ZvCabGetCab(params, "E1");
  ZvCabPtr items(before ? ZvCabDup(before) : ZvCabNewInner());
  StringMruAddStringListToZvCab(mru, items.get());
  if (SZvCab* after = ZvCabGetCab(params, "E2")) ZvCabArrayAppendArray(after, items.get());
  return items;
}
}  // namespace

SStringMru* NewStringMru(SZvCabPersist* persist, const char* name, int maximum, int flags) {
  // The zeroed block matters: DestroyStringMru tests list and frees name, so it can run on a list
  // that is only partly built.
  auto* mru = static_cast<SStringMru*>(std::calloc(1, sizeof(SStringMru)));
  if (!mru) RaiseMFUtilException(genExceptionOutOfMemory);
  mru->persist = persist;
  mru->maximum = maximum;
  mru->flags = flags;
  // From here to Dismiss a raise destroys the new list with whatever it holds by then.
  auto unmade = ScopeGuard([mru] { DestroyStringMru(mru); });
  mru->name = ZvCtlCopyString(name);
  if (persist && name) mru->list = ZvCabPersistGetCabRead(persist, name);
  // Covers a list without a cabinet or name as well as one that was not stored yet, so mru->list
  // is set for the other functions.
  if (!mru->list) mru->list = ZvCabNewInner();
  // A key that is no entry number is no entry: named, not passed by in
  // silence, and kept in the file as it is (the list is not stored over it).
  if (const std::string damaged = ZvCabArrayDamagedKey(mru->list, nullptr); !damaged.empty()) {
    WarnMessageUTF8(FormatSystemMessage("zvcab.list.damagedkey", {name ? name : "", damaged}).c_str());
    // StringMruCommit tests this flag; the entries that could be read are still usable in memory.
    mru->storedDamaged = true;
  }
  // The entries are trimmed and replaced by their places: a settings file that
  // starts at 1 or numbers one 999999999 is renumbered from 0 first.
  ZvCabArrayNormalize(mru->list);
  unmade.Dismiss();
  return mru;
}

// Accepts null and a partly built list. The persistent cabinet is left alone because the list only
// borrows it.
void DestroyStringMru(SStringMru* mru) {
  if (!mru) return;
  if (mru->list) ZvCabDestroy(mru->list);
  std::free(mru->name);
  std::free(mru);
}

int StringMruCurrentEntries(SStringMru* mru) {
  if (!mru || !mru->list) return 0;
  // The list is numbered 0 to count-1 as it is read (and kept so).
  return ZvCabArrayCount(mru->list);
}

const char* StringMruGetString(SStringMru* mru, int index) {
  return mru && mru->list ? ZvCabArrayStringAtPlace(mru->list, index) : nullptr;
}

int StringMruGetStringIndex(SStringMru* mru, const char* string) {
  if (!string) return -1;
  if (!mru || !mru->list) return -1;
  // Runs from the newest entry, so the first match is the most recent one.
  for (const SZvCabArrayString& item : ZvCabArrayStrings(mru->list)) {
    const char* entry = item.text;
    // With kStringMruIgnoreCase "Report" matches "REPORT"; without it the bytes must be equal.
    bool equal = (mru->flags & kStringMruIgnoreCase) ? strcasecmp(entry, string) == 0 : std::strcmp(entry, string) == 0;
    if (equal) return item.index;
  }
  return -1;
}

// With maximum 3 and the entries A, B, C, adding D drops C and gives D, A, B. Adding C instead
// moves it and gives C, A, B.
void StringMruAddString(SStringMru* mru, const char* string) {
  if (!mru || !mru->list || !string) return;
  int index = StringMruGetStringIndex(mru, string);
  if (index >= 0) {
    // Moving an entry leaves the count as it was, so nothing is trimmed on this path.
    ZvCabArrayDelete(mru->list, index);
  } else {
    // Room is made for the new entry before it goes in. A maximum of 0 or less gives keep 0, so
    // the list still ends up with the new string. The loop may drop several entries, since a
    // stored list can be longer than the maximum.
    int keep = mru->maximum - 1 < 0 ? 0 : mru->maximum - 1;
    while (StringMruCurrentEntries(mru) > keep) ZvCabArrayDelete(mru->list, StringMruCurrentEntries(mru) - 1);
  }
  ZvCabArrayInsertStringCopy(mru->list, 0, string);
  if (mru->flags & kStringMruStoreOnAdd) StringMruCommit(mru);
}

void StringMruCommit(SStringMru* mru) {
  if (!mru || !mru->persist || !mru->name || mru->storedDamaged) return;
  // Direction 0 builds a separate array in stored form; the list in memory stays in its displayed
  // form.
  ZvCabPtr stored(Transformed(mru, 0));
  ZvCabPersistReplaceCab(mru->persist, mru->name, stored.get(), true);
}

void StringMruSetTransformProc(SStringMru* mru, StringMruTransformProc proc, void* userData) {
  if (!mru) return;
  mru->transform = proc;
  mru->transformUserData = userData;
  // Converts what is in the list now from stored to displayed form, so set the transform once,
  // before adding strings. A second call would convert displayed entries again.
  SZvCab* converted = Transformed(mru, 1);
  // Destroyed only after the conversion, which reads the old list.
  ZvCabDestroy(mru->list);
  mru->list = converted;
}

void StringMruAddStringListToZvCab(SStringMru* mru, SZvCab* itemList) {
  if (!mru || !mru->list) return;
  for (const SZvCabArrayString& entry : ZvCabArrayStrings(mru->list))
    ZvCtlAddListItemToCab(itemList, entry.text, ASAtomFromString(entry.text));
}

SZvCtlElem* StringMruUIElement(SStringMru* mru, SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                               SZvCab* params, const char* exportKey, ZvCtlActionCallback callback, void* userData) {
  bool asString = ZvCabGetBool(params, "E3", 0) != 0;
  const char* sizing = ZvCabGetString(params, "E4");
  int forcedWidth = ZvCabGetInt(params, "E7", 0);
  // The cabinet gets the list as a bare pointer with no procedure to free it, so the list must
  // outlive the element. It has to be put before the parameters are copied below.
  ZvCabPutPointerNamedType(params, "E5", "PStringMru", mru, nullptr);
  ZvCabPtr items = BuildItems(mru, params);
  // The sizing caption counts only when the caption string is exported ("E3").
  SZvCtlElem* elem = ZvCtlAddNewElement(dialog, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, -1,
                                        asString && sizing ? sizing : " ", parent);
  // The element takes the items over; zvCtlFlag_OwnsItemList was passed above for this.
  ZvCtlElemSetItemList(items.release(), elem);
  if (asString) ZvCtlSetExportKeyListString(exportKey, elem);
  else ZvCtlSetExportKeyListAtom(exportKey, elem);
  ZvCtlOrFlags2(elem, (mru->flags & kStringMruTrimAsPath) ? zvCtlFlag2_TrimPath : zvCtlFlag2_TrimEnd);
  // The element keeps its own copy of the parameters, which is where StringMruUIElementRegenerate
  // finds the list and the fixed items.
  ZvCabCopy(params, ZvCtlFindPerElemCabDesignTime(dialog, "StringMruUIElement", elem));
  if (forcedWidth) ZvCtlForceElementSize(forcedWidth, 0, elem);
  // The same callback serves a change of selection and the end of loading, so it must cope with
  // both triggers.
  ZvCtlSetActionCallback(elem, zvCtlTrigSelChanged, callback, userData);
  ZvCtlSetActionCallback(elem, zvCtlTrigAfterElemLoad, callback, userData);
  return elem;
}

SZvCab* StringMruUIElementGetParams(SMacDialogInfo* window, SZvCtlElem* elem) {
  return ZvCtlFindPerElemCab(window, "StringMruUIElement", elem);
}

void StringMruUIElementRegenerate(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCab* params = StringMruUIElementGetParams(window, elem);
  auto* mru = params ? static_cast<SStringMru*>(ZvCabGetPointerNamedType(params, "E5", "PStringMru")) : nullptr;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // An element that StringMruUIElement did not make has no "E5" pointer and is left as it is.
  if (!mru || !data) return;
  ZvCabPtr items = BuildItems(mru, params);
  // Replacing destroys the old list, which the element owned.
  ZvCtlFillPulldownFromZvCab(window, data, elem, items.release(), true, true);
  // Marks the new items as owned too, so that they go with the element.
  elem->flags |= zvCtlFlag_OwnsItemList;
}
