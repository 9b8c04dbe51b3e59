// Stock radio groups, the page scope and the folder chooser: see ZvCtlStockRadios.h.
#include "dialogs/ZvCtlStockRadios.h"

#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/files/ZvFilePrompts.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "host/api/HostCalls.h"

namespace {

// Describes radio groups, a page scope and a folder chooser as dialog elements. The radios are all
// made by AddRadio, which ties together the exported atom, the group and the checked callback; the
// builders mostly feed it small tables. No window is touched until the callbacks run: these export
// the live values into a short-lived cabinet and write text or tooltips back. What they need is
// prepared while building, as a page-range record in the private cabinet or as a chooser cabinet
// in the button's user data, and has to last as long as the elements.
constexpr std::uint32_t kRowFirst = zvCtlFlag_Initially | zvCtlFlag_SameRow;  // 0x410

// One radio exporting atom under key, in a group given by number (>= 0) or by
// the atom of groupKey, with the callback on its checked trigger.
SZvCtlElem* AddRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* atom,
                     const char* messageKey, const char* key, int groupNumber, const char* groupKey,
                     ZvCtlActionCallback callback, void* userData) {
  SZvCtlElem* radio = ZvCtlAddNewElement(dialog, zvCtlRadioButton, flags, -1, GetSystemMessage(messageKey), parent);
  ZvCtlSetExportKeyAtom(key, ASAtomFromString(atom), radio);
  // A group key wins over the number, so callers that name their group pass 0 as the number and it
  // goes unread. Callers that want a group of their own pass null here and a code from
  // ZvCtlDialogNewButtonGroupCode.
  if (groupKey) ZvCtlRadioButtonSetGroup2(ASAtomFromString(groupKey), dialog, radio);
  else ZvCtlRadioButtonSetGroup(groupNumber, radio);
  ZvCtlSetActionCallback(radio, zvCtlTrigChecked, callback, userData);
  return radio;
}

// One entry of a builder's table. Array order is creation order and the flags carry both row
// layout and initial state, so an entry that is moved needs flags that fit its new place.
struct SRadioSpec {
  std::uint32_t flags;
  const char* atom;
  const char* messageKey;
};

// A new page-range record with copies of the keys in the same block, so that
// the one free of the private cabinet releases everything.
SPageRangeElemInfo* NewPageRangeRecord(std::uint32_t flags, const char* rangeTypeKey, const char* fromKey,
                                       const char* toKey, const char* evenOddKey) {
  // Null keys become empty strings, so each key member of the record points to a terminated string
  // and the feedback callback can pass it on untested.
  const char* keys[4] = {rangeTypeKey ? rangeTypeKey : "", fromKey ? fromKey : "", toKey ? toKey : "",
                         evenOddKey ? evenOddKey : ""};
  // With the keys "Type", "From", "To" and "EO" the texts add 5 + 5 + 3 + 3 = 16 bytes to the
  // struct, terminators included. This sum has to agree with what the copy loop below writes.
  std::size_t size = sizeof(SPageRangeElemInfo);
  for (const char* k : keys) size += std::strlen(k) + 1;
  auto* record = static_cast<SPageRangeElemInfo*>(ASmallocWithException(static_cast<ASSize_t>(size)));
  // The texts start at the first byte after the struct and are packed without padding, as
  // characters need no alignment. The members therefore point into the block itself and must not
  // be freed or reallocated one by one.
  char* p = reinterpret_cast<char*>(record + 1);
  // The loop pairs keys and slots by index, so both arrays must list the four keys in the same
  // order.
  char** slots[4] = {&record->rangeTypeKey, &record->fromKey, &record->toKey, &record->evenOddKey};
  for (int i = 0; i < 4; ++i) {
    const std::size_t n = std::strlen(keys[i]) + 1;
    std::memcpy(p, keys[i], n);
    *slots[i] = p;
    p += n;
  }
  record->flags = flags;
  // The block is raw memory, so the null has to be written. It is replaced only when a triangle
  // group with feedback is built, and ZvCtlStock_PageScope1 tests it before registering the
  // feedback callback.
  record->feedback = nullptr;
  return record;
}

// The path text of a folder chooser.
SZvCtlElem* ChooserPathElem(SZvCab* chooser) {
  return static_cast<SZvCtlElem*>(ZvCabGetPointerNamedType(chooser, "E1", "PZvCtlElem"));
}

// Gives the path text the whole path stored under the chooser's key as its tooltip.
void ChooserRefreshTooltip(SMacDialogInfo* window, SZvCab* chooser) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* path = ChooserPathElem(chooser);
  const char* key = ZvCabGetString(chooser, "E3");
  if (!data || !path || !key) return;
  // The text found points into this cabinet, so the tooltip has to be set before the cabinet goes
  // at the end of the function. When the export holds no string under the key, the tooltip stays
  // as it was.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  if (const char* text = ZvCabGetString(values.get(), key)) ZvCtlSetTooltipForElem(window, data, path, text);
}

}  // namespace

// ---- Radio groups ----

SZvCtlElem* ZvCtlStock_EvenOdd(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* key,
                               ZvCtlActionCallback callback, void* userData) {
  SZvCtlElem* box = ZvCtlAddNewElement(dialog, zvCtlGroupBox, flags, -1, "", parent);
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, zvCtlFlag_Centre, -1, "", box);
  // A fresh code per call keeps two even/odd groups of one dialog apart, even if they were given
  // the same key.
  const int number = ZvCtlDialogNewButtonGroupCode(dialog);
  static const SRadioSpec kRadios[] = {{kRowFirst, "Both", "common.evenodd.both"},
                                       {zvCtlFlag_SameRow, "Odd", "common.evenodd.odd"},
                                       {zvCtlFlag_NoWrap, "Even", "common.evenodd.even"}};
  for (const SRadioSpec& r : kRadios)
    AddRadio(dialog, group, r.flags, r.atom, r.messageKey, key, number, nullptr, callback, userData);
  return group;
}

SZvCtlElem* ZvCtlStock_EdgeRadioOnly(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, unsigned which) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, zvCtlFlag_Centre, -1, "", parent);
  static const SRadioSpec kRadios[] = {{kRowFirst, "Top", "common.edge.top"},
                                       {zvCtlFlag_SameRow, "Bottom", "common.edge.bottom"},
                                       {zvCtlFlag_SameRow, "Left", "common.edge.left"},
                                       {zvCtlFlag_NoWrap, "Right", "common.edge.right"},
                                       {0, "All", "common.edge.all"}};
  SZvCtlElem* last = group;
  // Bit i of which selects entry i, so the table must keep the order of the kZvCtlEdge values. For
  // which = 0x5 the loop adds "Top" (i = 0) and "Left" (i = 2) and returns the "Left" radio.
  for (unsigned i = 0; i < 5; ++i)
    if (which & (1u << i))
      last = AddRadio(dialog, group, kRadios[i].flags, kRadios[i].atom, kRadios[i].messageKey, key, 0, key, nullptr,
                      nullptr);
  return last;
}

// The radios are grouped by the atom of the export key, as in ZvCtlStock_EdgeRadioOnly, and not by
// a fresh code. Only "Up" carries the initially-checked flag.
SZvCtlElem* ZvCtlStock_DirectionRadioOnly(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, zvCtlFlag_Centre, -1, "", parent);
  static const SRadioSpec kRadios[] = {{kRowFirst, "Up", "common.direction.up"},
                                       {zvCtlFlag_SameRow, "Down", "common.direction.down"},
                                       {zvCtlFlag_SameRow, "Left", "common.direction.left"},
                                       {zvCtlFlag_NoWrap, "Right", "common.direction.right"}};
  SZvCtlElem* last = group;
  for (const SRadioSpec& r : kRadios)
    last = AddRadio(dialog, group, r.flags, r.atom, r.messageKey, key, 0, key, nullptr, nullptr);
  return last;
}

SZvCtlElem* ZvCtlStock_RotateRadioOnly(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* key,
                                       const char* angleKey, const char* groupKey, bool withZero,
                                       ZvCtlActionCallback callback, void* userData) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  const char* radioGroup = groupKey ? groupKey : key;
  auto add = [&](std::uint32_t f, const char* atom, const char* messageKey) {
    return AddRadio(dialog, group, f, atom, messageKey, key, 0, radioGroup, callback, userData);
  };
  if (withZero) add(kRowFirst, "R0", "dlg.addpage1.27");
  // Without the zero choice "R90" takes over the initially-checked flag, so one radio starts
  // checked in either form.
  add(withZero ? zvCtlFlag_SameRow : kRowFirst, "R90", "dlg.addpage1.28");
  add(zvCtlFlag_SameRow, "R180", "dlg.addpage1.29");
  // "R270" ends the row unless a free angle follows; then it keeps the row open for "Other", the
  // edit field and the sign after it.
  add(angleKey ? zvCtlFlag_SameRow : zvCtlFlag_NoWrap, "R270", "dlg.addpage1.30");
  if (angleKey) {
    SZvCtlElem* other = add(zvCtlFlag_SameRow, "Other", "common.other");
    SZvCtlElem* angle = ZvCtlAddNewElement(dialog, zvCtlEditText, zvCtlFlag_SameRow, -1, "999.99", group);
    ZvCtlSetExportKeyEditDouble(angleKey, -360.0, 360.0, angle);
    // The angle can be edited only while "Other" is checked; the two export separately, the radio
    // its atom under key and the field a number under angleKey.
    ZvCtlSetActionEnabledIfCheckedElem(other, angle);
    ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_NoWrap, -1, "\xC2\xB0", group);
  }
  return group;
}

SZvCtlElem* ZvCtlStock_Align6Or9RadioOnly(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key,
                                          const char* groupKey, bool sixOnly, bool bottomFirst,
                                          ZvCtlActionCallback callback, void* userData) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, 0, -1, "", parent);
  // One list of every caption, so that all cells size to the longest and form
  // a grid; the bottom-left radio owns it.
  SZvCab* sizes = ZvCabNewInner();
  for (const char* k : {"dlg.addnumbers.16", "dlg.addnumbers.17", "dlg.addnumbers.18", "dlg.addnumbers.19",
                        "dlg.addnumbers.20", "dlg.addnumbers.21"})
    ZvCtlAddListItemToCab(sizes, GetSystemMessage(k), ASAtomNull);
  if (!sixOnly)
    for (const char* k : {"common.edge.left", "common.align.centre", "common.edge.right"})
      ZvCtlAddListItemToCab(sizes, GetSystemMessage(k), ASAtomNull);
  static const SRadioSpec kTop[] = {{kRowFirst, "TL", "dlg.addnumbers.19"},
                                    {zvCtlFlag_SameRow, "TC", "dlg.addnumbers.20"},
                                    {zvCtlFlag_NoGapAfter, "TR", "dlg.addnumbers.21"}};
  static const SRadioSpec kMiddle[] = {{zvCtlFlag_SameRow, "L", "common.edge.left"},
                                       {zvCtlFlag_SameRow, "C", "common.align.centre"},
                                       {zvCtlFlag_NoGapAfter, "R", "common.edge.right"}};
  // Just this entry carries the owner flag. The list is shared by six or nine radios, so exactly
  // one of them may own it: a second owner would release it twice, and none would leave it to the
  // code after the loop.
  static const SRadioSpec kBottom[] = {{zvCtlFlag_OwnsItemList | zvCtlFlag_SameRow, "BL", "dlg.addnumbers.16"},
                                       {zvCtlFlag_SameRow, "BC", "dlg.addnumbers.17"},
                                       {zvCtlFlag_NoGapAfter, "BR", "dlg.addnumbers.18"}};
  const SRadioSpec* rows[3] = {kTop, sixOnly ? nullptr : kMiddle, kBottom};
  // Rows trade places whole, with their flags. With sixOnly and bottomFirst the order becomes
  // bottom, null, top: "BL" is created first, yet "TL" remains the radio that starts checked.
  if (bottomFirst) std::swap(rows[0], rows[2]);
  const char* radioGroup = groupKey ? groupKey : key;
  bool owned = false;
  for (const SRadioSpec* row : rows) {
    if (!row) continue;
    for (int i = 0; i < 3; ++i) {
      SZvCtlElem* radio =
          AddRadio(dialog, group, row[i].flags, row[i].atom, row[i].messageKey, key, 0, radioGroup, callback, userData);
      ZvCtlElemSetItemList(sizes, radio);
      owned = owned || (row[i].flags & zvCtlFlag_OwnsItemList);
    }
  }
  if (!owned) ZvCabDestroy(sizes);
  return group;
}

// ---- Page scope ----

SZvCtlElem* ZvCtlStock_PageScope1(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, int totalPages,
                                  int, int, unsigned scopeFlags, const char* rangeTypeKey, const char* fromKey,
                                  const char* toKey, const char* evenOddKey, const char* triangleKey,
                                  SZvCtlElem** ofText, ZvCtlActionCallback callback, void* userData) {
  SPageRangeElemInfo* record = NewPageRangeRecord(groupFlags, rangeTypeKey, fromKey, toKey, evenOddKey);
  // The cabinet takes the record before any element is built, so it is already owned whichever
  // branch follows. The plain pointer stays in use below and becomes the user data of the feedback
  // callback.
  ZvCabPutPointerNamedType(dialog->privateCab, "", "PPageRangeElemInfo", record, ZvCabDestroyPointerWithZvfree);

  SZvCtlElem* container = nullptr;
  // The plain group wins when both container flags are set. The feedback pointer is then not
  // handed out, stays null, and the callback at the end is not registered.
  if (scopeFlags & kPageScopePlainGroup) {
    container = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, groupFlags, -1, "", parent);
  } else if (scopeFlags & kPageScopeInTriangle) {
    const bool feedback = (scopeFlags & kPageScopeFeedback) != 0;
    container = ZvCtlStockTriangleGroup(dialog, parent, groupFlags, GetSystemMessage("common.scope.pagestoprocess"),
                                        triangleKey ? triangleKey : ".StockRangeTriangle", nullptr,
                                        feedback ? &record->feedback : nullptr);
  } else {
    container =
        ZvCtlAddNewElement(dialog, zvCtlGroupBox, groupFlags, -1, GetSystemMessage("common.scope.grouptitle"), parent);
  }

  // The default is a two-bit number and not a set of flags, so it has to be masked out before it
  // is compared.
  const unsigned choice = scopeFlags & kPageScopeDefaultMask;
  const int number = ZvCtlDialogNewButtonGroupCode(dialog);
  auto radio = [&](bool checked, std::uint32_t flags, const char* atom, const char* messageKey) {
    return AddRadio(dialog, container, flags | (checked ? zvCtlFlag_Initially : 0), atom, messageKey, rangeTypeKey,
                    number, nullptr, callback, userData);
  };
  if (!(scopeFlags & kPageScopeNoCurrentPage)) {
    SZvCtlElem* current = radio(choice == 0, 0, "CurrentPage", "common.scope.currentpage");
    ZvCtlStock_SetElemDisabledUnlessInteractive(dialog, current);
  }
  if (!(scopeFlags & kPageScopeNoWholeDoc)) {
    // The whole document also stands in as default when the current page is asked for but not
    // offered. For scopeFlags = 0x8 the choice is 0 and the current-page radio is absent, so
    // "AllDoc" starts checked; for 0xA the choice is 2 and the range radio does.
    const bool checked = choice == 1 || choice == 3 || ((scopeFlags & kPageScopeNoCurrentPage) && choice != 2);
    radio(checked, 0, "AllDoc", "common.scope.file");
  }
  // This radio is made without the callback, which is attached further down together with those of
  // the two fields, once all of them exist.
  SZvCtlElem* subDoc = AddRadio(dialog, container, choice == 2 ? kRowFirst : zvCtlFlag_SameRow, "SubDoc",
                                "common.scope.page.from", rangeTypeKey, number, nullptr, nullptr, nullptr);
  SZvCtlElem* from = ZvCtlStock_PageRangeIntOrStringInput(dialog, zvCtlFlag_SameRow, container, -1, fromKey);
  ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.scope.page.to"),
                     container);
  // The To field keeps the row open only when "of N" follows: with totalPages 12 the text comes
  // after it, with 0 the field ends the row and ofText receives null.
  SZvCtlElem* to =
      ZvCtlStock_PageRangeIntOrStringInput(dialog, totalPages >= 1 ? zvCtlFlag_SameRow : 0, container, -1, toKey);
  SZvCtlElem* of = nullptr;
  if (totalPages >= 1) {
    of = ZvCtlAddNewElement(dialog, zvCtlStaticText, 0xc00000, -1,
                            FormatSystemMessage("common.scope.page.of", {totalPages}).c_str(), container);
    ZvCtlSetActionCallback(of, zvCtlTrigTextChanged, callback, userData);
  }
  if (ofText) *ofText = of;
  ZvCtlSetActionCallback(subDoc, zvCtlTrigChecked, callback, userData);
  ZvCtlSetActionCallback(from, zvCtlTrigTextChanged, callback, userData);
  ZvCtlSetActionCallback(to, zvCtlTrigTextChanged, callback, userData);
  // Both fields follow the range radio's state, and checking it also moves the focus to the From
  // field.
  ZvCtlSetActionEnabledIfCheckedElem(subDoc, from);
  ZvCtlSetActionEnabledIfCheckedElem(subDoc, to);
  ZvCtlSetActionElem(subDoc, zvCtlTrigChecked, zvCtlActFocus, from);

  if (!(scopeFlags & kPageScopeNoEvenOdd)) ZvCtlStock_EvenOdd(dialog, 0, container, evenOddKey, callback, userData);
  if ((scopeFlags & kPageScopeInTriangle) && record->feedback)
    ZvCtlDialogSetGeneralChangeCallback(dialog, container, PageScope1TriangleFeedback, record);
  return container;
}

// Works on the values the dialog would export now, not on the single control that changed, so one
// registration serves the radios, the fields and the even/odd group. It goes on in every case,
// leaving other handlers of the change their turn.
int PageScope1TriangleFeedback(SMacDialogInfo* window, int, int, void* userData) {
  auto* record = static_cast<SPageRangeElemInfo*>(userData);
  if (!record || !record->feedback) return zvCtlCbGoOn;
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  // The defaults apply when the export lacks the key, as for a scope built with
  // kPageScopeNoEvenOdd: the range is then described as "Both" pages.
  const ASAtom evenOdd = ZvCabGetAtom(values.get(), record->evenOddKey, ASAtomFromString("Both"));
  const ASAtom rangeType = ZvCabGetAtom(values.get(), record->rangeTypeKey, ASAtomFromString("AllDoc"));
  ZvCabPtr description(ZvCabNewInner());
  ZvCtlStockRangeServices().describeRange(description.get(), values.get(), evenOdd, rangeType, record->fromKey,
                                          record->toKey);
  // The description is read from key "0". If nothing was put there, an empty text replaces the
  // former summary so that no outdated range stays on show.
  const char* text = ZvCabGetString(description.get(), "0");
  SetTriangleGroupFeedbackText(window, record->feedback, text ? text : "");
  return zvCtlCbGoOn;
}

// ---- Folder chooser ----

SZvCtlElem* ZvCtlStock_Directory(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* prompt,
                                 const char* browsePrompt, const char* key, short id) {
  SZvCtlElem* group = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  SZvCtlElem* browse = ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_LoneButton | zvCtlFlag_SameRow, -1,
                                          GetSystemMessage("common.button.browse"), group);
  if (prompt) ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, prompt, group);
  SZvCtlElem* path = ZvCtlAddNewElement(dialog, zvCtlStaticText, 0xa00000, id, " ", group);
  ZvCtlForceElementSize(400, 0, path);
  ZvCtlSetExportKeyEditString(key, 0, path);
  ZvCtlSetActionCallback(path, zvCtlTrigAfterLoad, ZvCtlStock_Directory_StaticActions, nullptr);

  SZvCab* chooser = ZvCabNewInner();
  // The null release function marks the element as borrowed: the description owns it, and
  // destroying the chooser must leave it alone.
  ZvCabPutPointerNamedType(chooser, "E1", "PZvCtlElem", path, nullptr);
  ZvCabPutStringCopy(chooser, "E2", browsePrompt ? browsePrompt : "");
  // The key as bound, with the dialog's export-key prefix in front.
  ZvCabPutStringCopy(chooser, "E3", path->exportInfo && path->exportInfo->key ? path->exportInfo->key : key);
  // Registered for any trigger because the one callback needs three: the click, the after-load and
  // the destruction, on which it frees the chooser.
  ZvCtlSetActionCallback(browse, zvCtlTrigAny, ZvCtlStock_Directory_ButtonActions, chooser);
  return group;
}

int ZvCtlStock_Directory_ButtonActions(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* chooser = static_cast<SZvCab*>(userData);
  // Handled before anything else, since the chooser must be freed without asking for the window's
  // data. After this the user data is dead.
  if (trigger == zvCtlTrigDestroyed) {
    ZvCabDestroy(chooser);
    return zvCtlCbGoOn;
  }
  if (trigger != zvCtlTrigClick && trigger != zvCtlTrigAfterLoad) return zvCtlCbGoOn;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* path = ChooserPathElem(chooser);
  if (!data || !path) return zvCtlCbGoOn;
  if (trigger == zvCtlTrigClick) {
    const int number = ZvCtlPlatformGetElemControlId(data, path);
    std::string start = MacCocoaDialogGetItemTextString(window, number);
    // The current text is the starting folder, cut to at most 1000 bytes by the UTF-8 aware
    // helper.
    start = UTF8Cut(std::move(start), 1000);
    std::string chosen;
    const char* browsePrompt = ZvCabGetString(chooser, "E2");
    // When the user cancels, the path text is left unchanged.
    if (BrowseToDirectory(window, &chosen, browsePrompt, start.c_str(), 0)) {
      ZvCtlPlatformSetControlText(window, data, path, chosen.c_str());
      ZvCtlSetTooltipForElem(window, data, path, chosen.c_str());
    }
  }
  // Runs after loading as well as after a click, cancelled or not. After a choice, the exported
  // path replaces the tooltip just set; if the export yields none, that first tooltip stays.
  ChooserRefreshTooltip(window, chooser);
  return zvCtlCbGoOn;
}

// The tooltip after loading is set by the Browse button's callback, which gets the same trigger.
int ZvCtlStock_Directory_StaticActions(SMacDialogInfo*, int, int, void*) { return zvCtlCbGoOn; }
