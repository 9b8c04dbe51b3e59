// The field-code pull-down: see FieldCodeElem.h.
#include "sequences/FieldCodeElem.h"

#include <cstring>
#include <memory>
#include <vector>

#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostCalls.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockPrompts.h"

namespace {

// Provides a pull-down of field codes that also remembers codes typed by the user. Its items are
// the recent custom codes, a given field list and a last entry that prompts for another code. The
// export procedure moves the chosen code between the pull-down and a cabinet as a string, and the
// change callback runs the prompt, refills the list and then informs the caller. A cached mapping
// of captions and codes, joined from the built-in fields and an optional page-numbering list,
// decides which codes are already known and how a code is worded.
struct SFieldCode {
  const char* captionKey;
  const char* code;
};

// The codes offered, caption key then code.
constexpr SFieldCode kFieldCodes[] = {
    {"dlg.addnumbers.field.filename.long", "[Doc:FullName]"},
    {"dlg.addnumbers.field.filename.short.1", "[Doc:FileName]"},
    {"dlg.addnumbers.field.filename.short.noprefix", "[Doc:FileNameNoPrefix]"},
    {"dlg.addnumbers.field.directory", "[Doc:ParentDir]"},
    {"dlg.addnumbers.field.doctitle", "[Info:Title|]"},
    {"dlg.addnumbers.field.dockeywords", "[Info:Keywords|]"},
    {"dlg.addnumbers.field.userfield1", "[User:1]"},
    {"dlg.addnumbers.field.userfield2", "[User:2]"},
    {"dlg.addnumbers.field.userfield3", "[User:3]"},
    {"dlg.addnumbers.field.computername", "[Sys:ComputerName]"},
};
// Marks the entry that opens the prompt. It sits among the codes as an atom but is not a field
// code, so FieldExport has to keep it out of the stored values.
constexpr char kChooseAnotherKey[] = ".E1";
// Size of the prompt's buffer in bytes, not characters; text outside ASCII uses it up sooner.
constexpr std::size_t kCustomFieldBytes = 200;

// The recent list, made on first use and kept until the process ends.
SStringMru* FieldsMru() {
  // All field pull-downs share this one list, so a code added in one row turns up in the others
  // when their items are next built. It keeps up to 10 entries and is stored at each addition.
  static StringMruPtr mru(NewStringMru(SelectVFPersist("MRU:Fields"), "MRU:Fields", 10, kStringMruStoreOnAdd));
  return mru.get();
}

FieldItemListProc gPageNumberingFields = nullptr;
// Holds the cached mapping, empty until FieldsCombinedMappingCab fills it. Being a local static,
// it is constructed on first use, whatever the order of initialization elsewhere.
ZvCabPtr& CombinedMapping() {
  static ZvCabPtr mapping;
  return mapping;
}

// The item of the combined mapping whose code (by == "E") or caption (by == "S") is the text, or null.
SZvCab* MappedItem(const char* text, const char* by) {
  // The result points into the cached mapping and must not be freed or kept across a change of the
  // field list procedure. The first match wins, so a built-in field takes precedence over a
  // page-numbering field with the same text.
  if (text == nullptr) return nullptr;
  SZvCab* mapping = FieldsCombinedMappingCab();
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(mapping)) {
    SZvCab* item = row.cab;
    const char* value =
        std::strcmp(by, "E") == 0 ? ASAtomGetString(ZvCabGetAtom(item, "E", ASAtomNull)) : ZvCabGetString(item, "S");
    if (value && std::strcmp(value, text) == 0) return item;
  }
  return nullptr;
}

bool KnownCode(const char* code) { return MappedItem(code, "E") != nullptr; }

// The items: recent codes, the element's field list, then "choose another".
ZvCabPtr FieldItems(SZvCab* fieldList) {
  // Recent codes that the mapping knows are skipped, because they have a proper caption; the
  // others show the code itself. The prompt entry has to be there even when both lists are empty.
  ZvCabPtr items(ZvCabNewInner());
  SStringMru* mru = FieldsMru();
  for (int i = 0; i < StringMruCurrentEntries(mru); ++i) {
    const char* code = StringMruGetString(mru, i);
    if (code == nullptr || KnownCode(code)) continue;
    ZvCtlAddListItemToCab(items.get(), code, ASAtomFromString(code));
  }
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(fieldList))
    ZvCtlAddListItemToCab(items.get(), ZvCabGetString(item.cab, "S"), ZvCabGetAtom(item.cab, "E", ASAtomNull));
  ZvCtlAddListItemToCab(items.get(), GetSystemMessage("condition.fields.choose.another"),
                        ASAtomFromString(kChooseAnotherKey));
  return items;
}

// The elements are created with id -1, so the id the platform gave them has to be asked for.
int IdOf(SZvCtlData* data, SZvCtlElem* elem) { return ZvCtlPlatformGetElemControlId(data, elem); }

// Selects the item of the code, adding one that shows it when none does.
void SelectCode(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* code) {
  const int id = IdOf(data, elem);
  const ASAtom key = ASAtomFromString(code);
  // Compares atoms, not captions, so a code is found whatever wording or language its item shows.
  for (int i = 0, n = MacCocoaMenuEtcCountItems(window, id); i < n; ++i) {
    SZvCab* item = MacCocoaMenuEtcGetAttachedCab(window, id, i);
    if (item && ZvCabGetAtom(item, "E", ASAtomNull) == key) {
      MacCocoaMenuEtcSetCurSel(window, id, i);
      return;
    }
  }
  // A code of the page-numbering fields (or a code of the user's own) that
  // the list does not offer shows by its caption.
  ZvCabPtr item(ZvCabNewInner());
  ZvCabPutStringCopy(item.get(), "S", FieldsCodeToCaption(code).c_str());
  ZvCabPutAtom(item.get(), "E", key);
  // The pull-down keeps the item's cabinet: it is handed over, owned, so it
  // lives as long as the item.
  if (ZvCtlPullDownAddItemFromCab(window, data, elem, item.get(), true))
    MacCocoaMenuEtcAttachCab(window, id, MacCocoaMenuEtcCountItems(window, id) - 1, item.release(), true);
}

// State of one pull-down, allocated on the heap and freed by FieldCallback when the element is
// destroyed. It holds the key string because the export setting points at it for as long as the
// element lives.
struct SFieldElem {
  SZvCtlElem* elem = nullptr;
  ZvCtlActionCallback callback = nullptr;
  void* userData = nullptr;
  std::string key;
  ZvCabPtr fieldList;  // the fields offered after the recent codes
};

int FieldExport(SMacDialogInfo* window, int, int callType, SZvCab* cab, const char* key, void* user) {
  auto* field = static_cast<SFieldElem*>(user);
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr || cab == nullptr || key == nullptr) return 0;
  if (callType == zvCtlExportLoad) {
    const char* code = ZvCabGetString(cab, key);
    // A missing or empty value selects the document's file name, the same code a new sub-condition
    // starts with.
    SelectCode(window, data, field->elem, code && *code ? code : "[Doc:FileName]");
  } else if (callType == zvCtlExportStore) {
    const ASAtom chosen = ZvCtlGetSelectedPulldownItemKey(window, IdOf(data, field->elem));
    const char* code = chosen == ASAtomNull ? nullptr : ASAtomGetString(chosen);
    // When nothing or the prompt entry is selected, the cabinet keeps the value it had.
    if (code && std::strcmp(code, kChooseAnotherKey) != 0) ZvCabPutStringCopy(cab, key, code);
  }
  return 0;
}

int FieldCallback(SMacDialogInfo* window, int controlId, int trigger, void* user) {
  auto* field = static_cast<SFieldElem*>(user);
  // Has to be handled before anything else: the record is freed here, and the checks below would
  // return early when there is no window.
  if (trigger == zvCtlTrigDestroyed) {
    delete field;
    return zvCtlCbGoOn;
  }
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr || trigger != zvCtlTrigSelChanged || data->loadingDepth > 0) return zvCtlCbGoOn;
  const int id = IdOf(data, field->elem);
  if (ZvCtlGetSelectedPulldownItemKey(window, id) == ASAtomFromString(kChooseAnotherKey)) {
    std::vector<char> text(kCustomFieldBytes, '\0');
    if (ZvCtlStock_RunStringPrompt(
            text.data(), text.size(), "[Info:Subject]", GetSystemMessage("condition.fields.custom.1"),
            GetSystemMessage("condition.fields.custom.title"), ConditionCustomFieldsOkCallback, nullptr)) {
      // Only a code outside the mapping is remembered and makes the items be rebuilt; a known one
      // is just selected below.
      if (!KnownCode(text.data())) {
        FieldsMruAdd(text.data());
        ZvCabPtr items = FieldItems(field->fieldList.get());
        ZvCtlFillPulldownFromZvCab(window, data, field->elem, items.release(), true, true);
        // The new item list was released to the element, so the element has to be marked as its
        // owner, or nobody would free it.
        field->elem->flags |= zvCtlFlag_OwnsItemList;
      }
      SelectCode(window, data, field->elem, text.data());
    }
    // After a cancelled prompt the special entry is still selected. Falling back to the first item
    // ensures that a real code is selected whenever there is one.
    if (ZvCtlGetSelectedPulldownItemKey(window, id) == ASAtomFromString(kChooseAnotherKey))
      MacCocoaMenuEtcSetCurSel(window, id, 0);
  }
  // Comes last, so that the caller's callback exports the final code and not the prompt entry. It
  // also runs after a cancelled prompt, since the selection may have moved.
  if (field->callback) field->callback(window, controlId, trigger, field->userData);
  return zvCtlCbGoOn;
}

}  // namespace

// Builds a new cabinet on each call, which the caller owns; the captions are looked up each time.
SZvCab* ConditionFieldElemList() {
  SZvCab* items = ZvCabNewInner();
  for (const SFieldCode& f : kFieldCodes)
    ZvCtlAddListItemToCab(items, GetSystemMessage(f.captionKey), ASAtomFromString(f.code));
  return items;
}

void SetPageNumberingFieldListProc(FieldItemListProc proc) {
  // The cached mapping was built with the former procedure, so it is dropped and made again at the
  // next lookup. Pointers taken from it before are no longer valid.
  gPageNumberingFields = proc;
  CombinedMapping().reset();
}

SZvCab* FieldsCombinedMappingCab() {
  // The cache keeps ownership, so callers must not free the result. The cabinet the procedure
  // returns is freed here once its items are copied behind the built-in ones.
  ZvCabPtr& mapping = CombinedMapping();
  if (!mapping) {
    mapping.reset(ConditionFieldElemList());
    if (gPageNumberingFields) {
      ZvCabPtr numbering(gPageNumberingFields());
      for (const SZvCabArrayCab& item : ZvCabArrayCabs(numbering.get()))
        ZvCtlAddListItemToCab(mapping.get(), ZvCabGetString(item.cab, "S"), ZvCabGetAtom(item.cab, "E", ASAtomNull));
    }
  }
  return mapping.get();
}

std::string FieldsCodeToCaption(const char* code) {
  SZvCab* item = MappedItem(code, "E");
  const char* caption = item ? ZvCabGetString(item, "S") : nullptr;
  // A code without a caption stands for itself, and null gives an empty string: "[User:1]" becomes
  // its caption, while a code the mapping lacks comes back unchanged.
  return caption ? caption : code ? code : "";
}

std::string FieldsCaptionToCode(const char* caption) {
  // A text that is no known caption is returned as it is, so a custom code, which is its own
  // caption, survives the conversion both ways.
  if (SZvCab* item = MappedItem(caption, "S")) return ASAtomGetString(ZvCabGetAtom(item, "E", ASAtomNull));
  return caption ? caption : "";
}

bool ConditionCustomFieldAcceptable(const char* text) {
  // Asks only that the three characters occur in the text, not that the field exists:
  // "[Info:Subject]" is accepted, "Subject" is not.
  return text && *text && std::strchr(text, '[') && std::strchr(text, ']') && std::strchr(text, ':');
}

void FieldsMruAdd(const char* code) {
  // Known codes stay out so that they do not use up the few recent entries; FieldItems would skip
  // them anyway.
  if (code == nullptr || *code == '\0' || KnownCode(code)) return;
  StringMruAddString(FieldsMru(), code);
}

int ConditionCustomFieldsOkCallback(SMacDialogInfo* window, int, int, void*) {
  // Exports the prompt into a temporary cabinet, where the typed text is under "S". Refusing with
  // zvCtlCbStop leaves the prompt open for correction.
  ZvCabPtr current(ZvCabNewInner());
  ZvCtlAdvanceExport(window, current.get(), 0);
  if (ConditionCustomFieldAcceptable(ZvCabGetString(current.get(), "S"))) return zvCtlCbVerifyStoreEnd;
  ErrMessageUTF8(GetSystemMessage("condition.fields.custom.err.1"));
  return zvCtlCbStop;
}

SZvCtlElem* ZvCtlNewFieldListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                     const char* exportKey, SZvCab* fieldList, ZvCtlActionCallback callback,
                                     void* userData) {
  auto field = std::make_unique<SFieldElem>();
  field->callback = callback;
  field->userData = userData;
  field->key = exportKey ? exportKey : "";
  // The element keeps its own copy, because the list is needed again whenever a custom code makes
  // the items be rebuilt, long after the caller may have freed its own.
  field->fieldList.reset(fieldList ? ZvCabDup(fieldList) : ConditionFieldElemList());
  ZvCabPtr items = FieldItems(field->fieldList.get());
  SZvCtlElem* elem = ZvCtlAddNewElement(dialog, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList | zvCtlFlag_OwnsExportKey,
                                        -1, "", parent);
  ZvCtlElemSetItemList(items.release(), elem);
  SFieldElem* handed = field.release();  // the element's callback frees it
  // The record needs its element before the callbacks are attached, since both of them find the
  // control through it.
  handed->elem = elem;
  ZvCtlSetActionCallback(elem, zvCtlTrigAny, FieldCallback, handed);
  ZvCtlSetExportKeyProc(handed->key.c_str(), FieldExport, handed, elem);
  return elem;
}
