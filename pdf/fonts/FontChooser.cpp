// Font pull-downs, the font chooser and its wait window (see FontChooser.h).
#include "pdf/fonts/FontChooser.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvPlatformUI.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"
#include "pdf/fonts/BaseFonts.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/fonts/FontLists.h"

namespace {

constexpr const char* kMruName = "MRU:Font";
// Marks the "choose another" item by its key, so the callback recognises it whatever its caption
// reads in the user's language. Items added by SelectOrAppend use their own caption as key
// instead.
constexpr const char* kChooseAnotherKey = ".E1";
// Type tag stored beside the record pointer. Putting and getting must use the same tag, because
// the cast back to SFontEmbedInfo relies on it.
constexpr const char* kRecordType = "PFontEmbedInfo";
constexpr short kOkId = 1;
constexpr short kCancelId = 2;

// Shared by all functions here. The recent-fonts list and the chooser's values are created on
// first use and freed by ReleaseFontChooserState; the wait window is just remembered, and its own
// close frees what belongs to it.
struct SFontChooserState {
  FontListPersistSelector selector = nullptr;
  SStringMru* mru = nullptr;
  SZvCab* chooserValues = nullptr;  // "E2" search text, "E1" chosen font
  SMacDialogInfo* waitWindow = nullptr;
};

SFontChooserState& State() {
  static SFontChooserState state;
  return state;
}

std::string DisplayName(ASInt32 code) { return BaseFontUIStringFromCode(code, nullptr, 0); }

// The text of a transform (null: the text as it is).
std::string Transformed(const char* text, int toDisplay) {
  // With toDisplay 1 a stored value becomes the text shown, with 0 the reverse. The converted text
  // comes from malloc, so it is copied into the string and freed here.
  char* converted = FontListMruTransformString(nullptr, text, toDisplay, nullptr);
  if (converted == nullptr) return text;
  std::string result = converted;
  std::free(converted);
  return result;
}

// The export value of an element in a cabinet: a text, or an atom's text.
bool ExportValue(SZvCab* cab, const char* key, std::string* value) {
  // On false, *value keeps what it held, so callers must test the result before using it.
  if (cab == nullptr || key == nullptr) return false;
  if (ZvCabGetType(cab, key) == zvCabTypeAtom) {
    const char* text = ASAtomGetString(ZvCabGetAtom(cab, key, ASAtomNull));
    if (text == nullptr) return false;
    *value = text;
    return true;
  }
  const char* text = ZvCabGetString(cab, key);
  if (text == nullptr) return false;
  *value = text;
  return true;
}

const char* ExportKeyOf(SZvCtlElem* elem) {
  return elem != nullptr && elem->exportInfo != nullptr ? elem->exportInfo->key : nullptr;
}

// Selects the item with the caption, appending one when there is none.
void SelectOrAppend(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* caption) {
  // The value being loaded may name a font that the list lacks; it is then added, so that loading
  // a dialog does not silently replace the font with another.
  if (PulldownSelectFromString(window, data, elem, caption, false)) return;
  if (elem->itemList == nullptr) {
    // An element without a list gets one of its own, and the flag is set with it so that the list
    // is freed along with the element.
    elem->itemList = ZvCabNewInner();
    elem->flags |= zvCtlFlag_OwnsItemList;
  }
  // The element's own list keeps the new item alive while the pull-down shows it.
  SZvCab* item = ZvCtlAddListItemToCab(elem->itemList, caption, ASAtomFromString(caption));
  ZvCtlPullDownAddItemFromCab(window, data, elem, item, true);
}

}  // namespace

// ---- Set-up

void SetFontListPersistSelector(FontListPersistSelector selector) { State().selector = selector; }

// The list is created on the first call, and the selector is read at that moment.
// SetFontListPersistSelector therefore has to run earlier; a selector set afterwards has no effect
// until ReleaseFontChooserState has dropped the list. Without a selector the list is made with no
// persistent cabinet. The smart pointer holds the new list until its transform is set, so an
// exception on the way does not leak it.
SStringMru* FontListMru() {
  SFontChooserState& state = State();
  if (state.mru == nullptr) {
    SZvCabPersist* persist = state.selector != nullptr ? state.selector(kMruName) : nullptr;
    StringMruPtr mru(NewStringMru(persist, kMruName, 10, kStringMruStoreOnAdd));
    StringMruSetTransformProc(mru.get(), FontListMruTransformString, nullptr);
    state.mru = mru.release();
  }
  return state.mru;
}

// Each pointer is cleared after its object is destroyed, so a later call to FontListMru or
// ZvFontChooser starts afresh instead of using freed memory. The selector stays set and serves the
// next list.
void ReleaseFontChooserState() {
  SFontChooserState& state = State();
  CloseFontWaitDialog();
  DestroyStringMru(state.mru);
  state.mru = nullptr;
  if (state.chooserValues != nullptr) ZvCabDestroy(state.chooserValues);
  state.chooserValues = nullptr;
}

// ---- Elements

SZvCtlElem* ZvCtlNewFontListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                    const char* exportKey, const char* recordKey, ZvCtlActionCallback callback,
                                    void* userData) {
  SStringMru* mru = FontListMru();
  // An empty list is seeded with one font, so the pull-down has a real font to fall back on
  // besides "choose another".
  if (StringMruCurrentEntries(mru) == 0) StringMruAddString(mru, DisplayName(kTimesRoman).c_str());
  ZvCabPtr params(ZvCabNewInner());
  SZvCab* after = ZvCabNewInner();
  ZvCabPutCab(params.get(), "E2", after);
  ZvCtlAddListItemToCab(after, GetSystemMessage("font.choose.another"), ASAtomFromString(kChooseAnotherKey));
  ZvCabPutBool(params.get(), "E3", true);
  ZvCabPutStringCopy(params.get(), "E4", DisplayName(kHelveticaBoldOblique).c_str());
  // The record key travels with the element's parameters. FontListElemGetSelectedFontEmbedInfo
  // reads it back from "E6" and gives null for an element created without one.
  if (recordKey != nullptr) ZvCabPutStringCopy(params.get(), "E6", recordKey);
  SZvCtlElem* elem = StringMruUIElement(mru, dialog, parent, flags, params.get(), exportKey, callback, userData);
  // The element is passed as its own user data, because FontListMruElemCallback needs it to find
  // the export key and the items. This comes on top of the caller's callback, which
  // StringMruUIElement has already received.
  ZvCtlSetActionCallback(elem, zvCtlTrigAny, FontListMruElemCallback, elem);
  return elem;
}

SZvCtlElem* ZvCtlNewFontListElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* exportKey,
                                 const char* searchText) {
  // The smart pointer guards the list until the element exists; then release hands it over, and
  // zvCtlFlag_OwnsItemList makes the element responsible for freeing it.
  ZvCabPtr items(NewStringListWithFontsMatching(searchText));
  SZvCtlElem* elem = ZvCtlAddNewElement(dialog, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, -1, " ", parent);
  ZvCtlElemSetItemList(items.release(), elem);
  ZvCtlSetExportKeyListString(exportKey, elem);
  return elem;
}

// Keeps the stored and the displayed form of the font apart: after a store the cabinet value is
// turned into the stored form, after a load it is turned back and selected. A change of selection
// matters only when it lands on "choose another", which opens the chooser. The dialog goes on in
// every case.
int FontListMruElemCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  auto* elem = static_cast<SZvCtlElem*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || elem == nullptr) return zvCtlCbGoOn;
  const char* key = ExportKeyOf(elem);
  switch (trigger) {
    case zvCtlTrigAfterElemStore: {
      std::string value;
      if (data->valueCab != nullptr && ExportValue(data->valueCab, key, &value)) {
        const std::string stored = Transformed(value.c_str(), 0);
        // Written back only when the transform changed something, so an atom whose text is already
        // in stored form remains an atom.
        if (stored != value) ZvCabPutStringCopy(data->valueCab, key, stored.c_str());
      }
      break;
    }
    case zvCtlTrigAfterElemLoad: {
      std::string value;
      // Without a stored value the selection is left as the pull-down was built.
      if (!ExportValue(data->valueCab, key, &value)) break;
      SelectOrAppend(window, data, elem, Transformed(value.c_str(), 1).c_str());
      break;
    }
    case zvCtlTrigSelChanged: {
      // Filling the dialog can change the selection too; without this test, loading could open the
      // chooser with no action by the user.
      if (data->loadingDepth > 0) break;
      if (ZvCtlGetSelectedPulldownItemKey(window, controlId) != ASAtomFromString(kChooseAnotherKey)) break;
      if (const char* font = ZvFontChooser()) {
        // The chooser is modal and runs its own event loop, during which the parent window may go
        // away. Window and element may be touched again only after this check.
        if (!DialogTraceWindowIsLive(window)) break;
        const std::string name = font;
        StringMruAddString(FontListMru(), name.c_str());
        // The order matters: the new name must be in the recent list before the items are rebuilt
        // from it, and the selection comes last because it needs the rebuilt items.
        StringMruUIElementRegenerate(window, elem);
        PulldownSelectFromString(window, data, elem, name.c_str(), false);
      }
      // Checked here again because a cancelled chooser skips the block above and arrives without
      // any check since the modal loop.
      if (!DialogTraceWindowIsLive(window)) break;
      // A cancelled chooser leaves the first font selected, never "choose another".
      if (ZvCtlGetSelectedPulldownItemKey(window, controlId) == ASAtomFromString(kChooseAnotherKey))
        PulldownSelectFirst(window, elem);
      break;
    }
    default: break;
  }
  return zvCtlCbGoOn;
}

// ---- The chooser

int ZvFontChooserDialogSearchStringChanged(SMacDialogInfo* window, int controlId, int trigger, void* listElem) {
  // Serves two triggers of the search field: after loading, it fills the list from the kept search
  // text and tries to restore the kept font; on typing, it refills the list and takes the first
  // match.
  auto* list = static_cast<SZvCtlElem*>(listElem);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || list == nullptr) return zvCtlCbGoOn;
  std::string search = MacCocoaDialogGetItemTextString(window, controlId);
  // The length is limited to 1000 bytes before the text is matched against the font names.
  search.resize(UTF8CutLength(search.c_str(), search.size(), 1000));
  // Replacing the list destroys the old one, which the element owned.
  ZvCtlFillPulldownFromZvCab(window, data, list, NewStringListWithFontsMatching(search.c_str()), true, true);
  // Marks the replacement list as the element's own, as ZvCtlNewFontListElem did for the first
  // one.
  list->flags |= zvCtlFlag_OwnsItemList;
  // When the dialog opens the kept choice stays selected if the list still has it.
  std::string kept;
  // The kept font is looked for on opening only. While the user types, the selection moves to the
  // first match, even if the earlier choice is still listed.
  if (trigger == zvCtlTrigAfterLoad && ExportValue(data->valueCab, ExportKeyOf(list), &kept) &&
      PulldownSelectFromString(window, data, list, kept.c_str(), false))
    return zvCtlCbGoOn;
  PulldownSelectFirst(window, list);
  return zvCtlCbGoOn;
}

int ZvFontChooserDialogEnableDisableResetButton(SMacDialogInfo* window, int controlId, int, void* button) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || button == nullptr) return zvCtlCbGoOn;
  // The button clears the search, so it is enabled just when there is text to clear.
  const bool empty = MacCocoaDialogGetItemTextString(window, controlId).empty();
  ZvCtlEnableOrDisableElem(window, data, static_cast<SZvCtlElem*>(button), !empty);
  return zvCtlCbGoOn;
}

int ZvFontChooserDialogResetSearchString(SMacDialogInfo* window, int, int, void* edit) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || edit == nullptr) return zvCtlCbGoOn;
  MacCocoaDialogSetItemText(window, ZvCtlPlatformGetElemControlId(data, static_cast<SZvCtlElem*>(edit)), "");
  return zvCtlCbGoOn;
}

// Runs the chooser modally and returns the chosen font's name, or null when it was cancelled or
// nothing was stored. The name returned is the atom's text, so the caller need not free it, and it
// does not depend on the cabinet, which the next opening changes.
const char* ZvFontChooser() {
  SFontChooserState& state = State();
  if (state.chooserValues == nullptr) state.chooserValues = ZvCabNewInner();
  // The cabinet outlives the window, so the next opening starts with the last search text under
  // "E2" and the last font under "E1".
  SZvCab* values = state.chooserValues;

  // Control and Shift held as the chooser opens offer the font report for support.
  if ((AVSysGetModifiers() & (AV_CONTROL | AV_SHIFT)) == (AV_CONTROL | AV_SHIFT) &&
      ConfirmMessageUTF8(GetSystemMessage("common.clipboard.confirm"), 2) == 1) {
    // The destructor frees the report on every way out of the block, also when the copy or the
    // message raises an exception.
    struct Report {
      char* text = ReturnFontListAsBuffer();
      ~Report() { ASfree(text); }
    } report;
    if (report.text != nullptr && MacNSCopyUtf8ToClipboard(report.text))
      NoteMessageUTF8(GetSystemMessage("common.clipboard.email"));
  }

  // The description and run data go with the window (dialog flags).
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.choosefont.title"),
                                       zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("font.choose.find"), nullptr);
  SZvCtlElem* edit = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, std::string(31, ' ').c_str(), nullptr);
  ZvCtlSetExportKeyEditString("E2", 0, edit);
  SZvCtlElem* findAll = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_LoneButton | zvCtlFlag_Disabled, -1,
                                           GetSystemMessage("common.choose.findall"), nullptr);
  // The list starts unfiltered; the after-load callback on the search field replaces it with the
  // matches for the kept text. It has to exist before the callbacks are set, since they receive it
  // as user data.
  SZvCtlElem* list = ZvCtlNewFontListElem(d, nullptr, 0, "E1", "");
  ZvCtlSetActionCallback(edit, zvCtlTrigAfterLoad, ZvFontChooserDialogSearchStringChanged, list);
  ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, ZvFontChooserDialogSearchStringChanged, list);
  ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, ZvFontChooserDialogEnableDisableResetButton, findAll);
  ZvCtlSetActionCallback(findAll, zvCtlTrigClick, ZvFontChooserDialogResetSearchString, edit);
  // OK verifies, stores and ends (Return); Cancel ends (Escape).
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, kOkId,
                     GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, kCancelId,
                     GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlDialogSuggestSize(d, 0, 300);

  ZvCtlDataPtr data(ZvCtlCreateData(d));
  // The values cabinet is lent, not given: this dialog lacks
  // zvCtlDialogFlag_DestroyExportCabOnClose, so the cabinet survives the close and can be read
  // below.
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  // From here the window's close frees both.
  SZvCtlData* run = data.release();
  dialog.release();
  // The call returns after the window has closed, and by then the description and run data are
  // gone. From here on d, run and the elements must not be used, only values.
  if (ZvCtlPlatformTestModal(run, nullptr) != kOkId) return nullptr;
  const char* name = ZvCabGetString(values, "E1");
  return name != nullptr ? ASAtomGetString(ASAtomFromString(name)) : nullptr;
}

// ---- Embedded-font records

void ZvCabDestroyPFontEmbedInfo(void* info) { DestroyFontEmbedInfo(static_cast<SFontEmbedInfo*>(info), true); }

// Gives null when the element has no record key or no font is selected; otherwise the record
// belongs to the dialog, as with the function below, and must not be freed by the caller.
SFontEmbedInfo* FontListElemGetSelectedFontEmbedInfo(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCab* params = StringMruUIElementGetParams(window, elem);
  const char* recordKey = params != nullptr ? ZvCabGetString(params, "E6") : nullptr;
  if (recordKey == nullptr) return nullptr;
  const char* font = ZvCtlGetSelectedPulldownItemStringForElem(window, elem);
  if (font == nullptr || *font == 0) return nullptr;
  return FontListElemGetFontEmbedInfoForFontNameAndDialog(window, recordKey, font);
}

// Keeps one entry for each record key in the dialog's private cabinet: either a font record or,
// after a failure, the name of the font that failed. Asking for another font under the same key
// replaces the entry, so a pointer returned earlier must not be used after such a call. If "Arial"
// is recorded, asking for "Arial" again returns the same record, while "Courier" reads that font
// and takes its place.
SFontEmbedInfo* FontListElemGetFontEmbedInfoForFontNameAndDialog(SMacDialogInfo* window, const char* recordKey,
                                                                 const char* fontName) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || recordKey == nullptr || fontName == nullptr) return nullptr;
  SZvCab* owner = data->dialog->privateCab;
  SZvCab* records = ZvCabGetCab(owner, "FontEmbedInfo");
  if (records == nullptr) {
    records = ZvCabNewInner();
    ZvCabPutCab(owner, "FontEmbedInfo", records);
  }
  if (auto* info = static_cast<SFontEmbedInfo*>(ZvCabGetPointerNamedType(records, recordKey, kRecordType))) {
    // A record for another font is not returned; control falls through to reading the requested
    // font, whose entry then replaces this one.
    if (FontEmbedInfoIsForFontName(info, fontName)) return info;
  } else if (const char* failed = ZvCabGetString(records, recordKey)) {
    // A font that failed last time is refused at once instead of being read again on every
    // request. The memory is one name deep: after a request for another font, it is tried anew.
    if (std::strcmp(failed, fontName) == 0) return nullptr;
  }
  char error[200] = "";
  SFontEmbedInfo* info;
  {
    // The inner block ends the busy cursor as soon as the font has been read, before the result is
    // stored.
    FontBusyCursor cursor;
    info = NewFontEmbedInfo(nullptr, fontName, nullptr, 0, true, error, sizeof error);
  }
  if (info == nullptr) {
    ZvCabPutStringCopy(records, recordKey, fontName);
    return nullptr;
  }
  // The destroy callback goes in with the pointer, so the cabinet frees the record and no caller
  // has to.
  ZvCabPutPointerNamedType(records, recordKey, kRecordType, info, ZvCabDestroyPFontEmbedInfo);
  return info;
}

// ---- The wait window

void CreateFontWaitDialog() {
  // The state remembers a single window, so an earlier one is closed first; otherwise its handle
  // would be overwritten and nothing here could close it.
  CloseFontWaitDialog();
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("", zvCtlDialogFlag_NoTitleBar | zvCtlDialogFlag_DestroyDialogOnClose |
                                               zvCtlDialogFlag_DestroyDataOnClose |
                                               zvCtlDialogFlag_DestroyExportCabOnClose));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Centre | zvCtlFlag_NoAdvance, -1,
                     GetSystemMessage("font.status.reading"), nullptr);
  ZvCtlForceElementSize(0, 140, ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr));
  ZvCtlDialogSuggestSize(d, 400, 300);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  // Unlike in the chooser, this cabinet has no other owner, so the dialog flags make the window's
  // close free it too.
  ZvCtlDataSetExportCab(data.get(), ZvCabNewInner(), nullptr);
  SZvCtlData* run = data.release();
  dialog.release();
  // A modeless window returns at once and stays up while the caller works, until
  // CloseFontWaitDialog is called.
  SMacDialogInfo* window = ZvCtlPlatformTestModeless(run, nullptr);
  State().waitWindow = window;
  // The fonts are read at once, before the event loop runs again.
  if (window != nullptr) ZvCtlGetPlatform().RedrawNow(window);
}

// May be called with no window open. The handle is cleared before the window is ended, so a nested
// call finds nothing left to close, and the liveness check covers a window that has already gone
// some other way.
void CloseFontWaitDialog() {
  SMacDialogInfo* window = State().waitWindow;
  State().waitWindow = nullptr;
  if (window != nullptr && DialogTraceWindowIsLive(window)) ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
}

// Null before the first wait window and after CloseFontWaitDialog. A window closed by other means
// leaves its handle here, so test it with DialogTraceWindowIsLive before use.
SMacDialogInfo* FontWaitDialogHandle() { return State().waitWindow; }
