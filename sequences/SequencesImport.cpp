// Sequence import and export: see SequencesImport.h.
#include "sequences/SequencesImport.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/files/ZvFilePrompts.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/text/Utf8.h"
#include "core/xml/ZvCabFormLimits.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostException.h"
#include "pdf/fonts/FontLists.h"
#include "sequences/SequencesActions.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesElements.h"
#include "sequences/SequencesManager.h"
#include "shell/GeneralPrefs.h"

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kSequencesPicture = 141;
// Names of categories and sequences handled here are kept to this many bytes.
constexpr std::size_t kNameBytes = 300;

std::string Cut(const std::string& text, std::size_t bytes) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), bytes - 1));
}

std::string CategoryName(ASAtom key) {
  char name[kNameBytes] = "";
  VFMemoryCategoryGetName(key, name, sizeof name);
  return name;
}

// A library category that imports may store into: one of the library store
// (not the extra library, not the add-new item or a notice) that exists.
bool IsImportTarget(ASAtom key) {
  if (key == kVFNoCategory || VFCategoryListKeyIsOem(key)) return false;
  if (key == ASAtomFromString(kVFAddNewCategoryKey) || key == ASAtomFromString(kVFNoMatchKey)) return false;
  return VFMemoryCategoryExistsByKey(key);
}

void OkCancelSkip(SZvCtlDialog* d) {
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  SZvCtlElem* skip = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor, kSequenceImportSkipId,
                                        GetSystemMessage("common.button.skip"), nullptr);
  ZvCtlSetActionId(skip, zvCtlTrigClick, zvCtlActEnd, kSequenceImportSkipId);
}

int RunModal(SZvCtlDialog* dialog, SZvCab* values) {
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

// ---- Library import

enum class EDecision { kImport, kSkip, kCancel };

// Asks where a category of the file goes; *target gets the library category.
EDecision AskCategoryTarget(const char* name, ASInt32 sequences, SZvCab* exportCab, ASAtom* target) {
  ZvCabPutBool(exportCab, "E1", true);
  struct Forget {
    SZvCab* cab;
    ~Forget() { ZvCabRemove(cab, "E1"); }
  } forget{exportCab};
  for (;;) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.importnameclash.title"), 0));
    SZvCtlDialog* d = dialog.get();
    ZvCtlBuildText(d, nullptr, FormatSystemMessage("uivf.seq.2.3", {name, static_cast<int>(sequences)}).c_str());
    ZvCtlBuildBoolRadio(d, nullptr, "E1", true, FormatSystemMessage("dlg.importnameclash.1", {name}).c_str(),
                        zvCtlFlag_Initially);
    SZvCtlElem* other = ZvCtlBuildMessageBoolRadio(d, nullptr, "E1", false, "dlg.importnameclash.2", zvCtlFlag_SameRow);
    SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, " ", nullptr);
    ZvCtlElemSetItemList(ItemListForCategories(nullptr, nullptr, kCategoryListNoFilter | kCategoryListNoNotices), pull);
    ZvCtlSetExportKeyListAtom("Type", pull);
    ZvCtlSetActionEnabledIfCheckedElem(pull, other);
    SZvCtlElem* overwrite =
        ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uivf.seq.overwrite"), nullptr);
    ZvCtlSetExportKeyBoolean("OverwriteOnImport", true, overwrite);
    ZvCtlBuildMessageText(d, nullptr, "dlg.importnameclash.4");
    OkCancelSkip(d);
    ZvCtlDialogSuggestSize(d, 400, 300);
    const int result = RunModal(d, exportCab);
    if (result == kSequenceImportSkipId) return EDecision::kSkip;
    if (result != kOkId) return EDecision::kCancel;
    if (ZvCabGetBool(exportCab, "E1", true)) {
      *target = VFMemoryGetOrAddCategoryByName(name, false);
      return EDecision::kImport;
    }
    const ASAtom chosen = ZvCabGetAtom(exportCab, "Type", kVFNoCategory);
    if (IsImportTarget(chosen)) {
      *target = chosen;
      return EDecision::kImport;
    }
    // Only a category of the library can take sequences: the dialog asks again (it says why itself).
  }
}

// Asks how a sequence whose name the target holds is stored; *name in and out.
EDecision AskSequenceName(std::string* name, const std::string& categoryName, const std::set<std::string>& existing,
                          SZvCab* exportCab) {
  for (;;) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.importitemnameclash.title"), 0));
    SZvCtlDialog* d = dialog.get();
    ZvCtlBuildText(d, nullptr, FormatSystemMessage("uivf.seq.2.2", {*name, categoryName}).c_str());
    ZvCtlBuildMessageText(d, nullptr, "dlg.importitemnameclash.1");
    SZvCtlElem* field = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, " ", nullptr);
    ZvCtlForceElementSize(300, 0, field);
    ZvCtlSetExportKeyEditString("Name", static_cast<int>(kNameBytes - 1), field);
    SZvCtlElem* overwrite =
        ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uivf.seq.overwrite"), nullptr);
    ZvCtlSetExportKeyBoolean("OverwriteOnImport", true, overwrite);
    ZvCtlBuildMessageText(d, nullptr, "dlg.importitemnameclash.3");
    OkCancelSkip(d);
    ZvCtlDialogSuggestSize(d, 400, 300);
    ZvCabPutStringCopy(exportCab, "Name", Cut(*name, kNameBytes).c_str());
    const int result = RunModal(d, exportCab);
    const char* typed = ZvCabGetString(exportCab, "Name");
    const std::string chosen = typed ? typed : "";
    ZvCabRemove(exportCab, "Name");
    if (result == kSequenceImportSkipId) return EDecision::kSkip;
    if (result != kOkId) return EDecision::kCancel;
    if (chosen.empty()) {
      ErrMessageUTF8(GetSystemMessage("common.err.blank"));
      continue;
    }
    if (!ZvCabGetBool(exportCab, "OverwriteOnImport", false) && existing.count(chosen) != 0) {
      ErrMessageUTF8(FormatSystemMessage("uivf.seq.2.1", {chosen}).c_str());
      continue;
    }
    *name = chosen;
    return EDecision::kImport;
  }
}

// The names (keys and atom values, at every depth) of a cabinet's form: the
// cabinets still to visit wait on a list, so any depth takes one loop.
void CollectFormNames(SZvCab* cab, std::unordered_set<std::string>* names) {
  std::vector<SZvCab*> waiting{cab};
  while (!waiting.empty()) {
    SZvCab* next = waiting.back();
    waiting.pop_back();
    for (SZvCabEntry* entry = next ? next->first : nullptr; entry; entry = entry->next) {
      if (const char* key = ASAtomGetString(entry->key)) names->insert(key);
      if (entry->valueType == zvCabTypeAtom && entry->value.atomValue != ASAtomNull)
        names->insert(ASAtomGetString(entry->value.atomValue));
      if (entry->valueType == zvCabTypeCab) waiting.push_back(entry->value.cab);
    }
  }
}

// The names the library's file would hold once the file's sequences are
// stored: those it holds now (unless the file replaces the library), those
// of the file, and the numbers the new sequences take as keys (each takes
// the lowest free number of its category, so they stay below the largest
// category's entries plus the sequences). Counted like the reader at the
// next start counts the file, but with every name as new (a start has made
// few of them yet).
std::size_t LibraryNamesAfter(SZvCab* file, int sequences, bool replacing) {
  std::unordered_set<std::string> names;
  SZvCabPersist* store = ZvCabPersistUpdateIfOutOfDate(VFMemPersist());
  SZvCab* root = store ? ZvCabPersistGetRoot(store) : nullptr;
  if (!replacing) CollectFormNames(root, &names);
  names.insert("Memory");
  CollectFormNames(file, &names);
  if (replacing) return names.size();
  ASInt32 largest = 0;
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  ForEachSubCab(library.get(), [&](const char*, SZvCab* category) {
    if (SZvCab* items = ZvCabGetCab(category, "Item")) largest = std::max(largest, ZvCabNumEntries(items));
    return true;
  });
  const long long end = static_cast<long long>(largest) + std::max(sequences, 0);
  for (long long key = 0; key < end; ++key) names.insert(std::to_string(key));
  return names.size();
}

// The names the file's sequences would make in an empty library: the file's
// own names and a numbered key for each sequence stored in one category.
std::size_t FileNamesAlone(SZvCab* file, int sequences) {
  std::unordered_set<std::string> names;
  names.insert("Memory");
  CollectFormNames(file, &names);
  for (int key = 0; key < sequences; ++key) names.insert(std::to_string(key));
  return names.size();
}

// The size and nesting the library's file would have once every sequence of
// the file is stored as a new one (the most an import can add: a skip or a
// replacement adds less), or once the file replaces the library, measured as
// the next start reads the file; empty when both are within the limits. The
// names are left to the names check, which counts the keys the sequences take.
std::string LibraryFormAfterOverLimits(SZvCab* file, bool replacing) {
  // Room for the creation stamp the library adds to each stored sequence.
  constexpr std::size_t kStampBytes = 160;
  SZvCabPersist* store = ZvCabPersistUpdateIfOutOfDate(VFMemPersist());
  SZvCab* root = store ? ZvCabPersistGetRoot(store) : nullptr;
  ZvCabPtr after(root != nullptr ? ZvCabDup(root) : ZvCabNewInner());
  if (replacing || ZvCabGetType(after.get(), "Memory") != zvCabTypeCab)
    ZvCabPutCab(after.get(), "Memory", ZvCabNewInner());
  SZvCab* memory = ZvCabGetCab(after.get(), "Memory");
  if (replacing) ZvCabCopy(file, memory);
  else
    ForEachSubCab(file, [&](const char*, SZvCab* category) {
      ZvCabPutCab(memory, "", ZvCabDup(category));
      return true;
    });
  SZvCabFormMeasure measure = ZvCabFormMeasureText(ZvCabToXMLString(after.get()));
  measure.bytes += static_cast<std::size_t>(std::max(CatCollNumItems(file), 0)) * kStampBytes;
  measure.names = 0;
  return ZvCabFormOverLimits(measure);
}

// The sequences of one category of the file into the target, in one write;
// false when the user cancelled the whole import or the write was refused
// (said by the store). *count grows by the sequences stored, only once they are.
bool ImportCategorySequences(SZvCab* items, ASAtom target, SZvCab* exportCab, int* count) {
  const std::string targetName = CategoryName(target);
  // Clashes are decided against the library as it was when this category began.
  std::set<std::string> existing;
  ZvCabPtr stored(VFMemoryGetItemCollectionCopy(target));
  ForEachSubCab(stored.get(), [&](const char*, SZvCab* entry) {
    if (const char* name = ZvCabGetString(entry, "Name")) existing.insert(name);
    return true;
  });
  FontBusyCursor busy;
  VFMemoryWrite write;
  // Every sequence goes in at the same cost, however many the category holds.
  VFMemoryItemAdder adder(write.cab(), target);
  bool cancelled = false;
  int added = 0;
  ForEachSubCab(items, [&](const char*, SZvCab* entry) {
    const char* own = ZvCabGetString(entry, "Name");
    SZvCab* list = ZvCabGetCab(entry, "Item");
    if (own == nullptr || list == nullptr) return true;
    std::string name = Cut(own, kNameBytes);
    if (existing.count(name) != 0 && !ZvCabGetBool(exportCab, "OverwriteOnImport", false)) {
      const EDecision decision = AskSequenceName(&name, targetName, existing, exportCab);
      if (decision == EDecision::kSkip) return true;
      if (decision == EDecision::kCancel) {
        cancelled = true;
        return false;
      }
    }
    if (adder.Add(name.c_str(), ZvCabDup(list))) ++added;
    return true;
  });
  if (!write.Store()) return false;
  *count += added;
  return !cancelled;
}

// ---- The import and export dialog

struct SImportExportChoices {
  ASAtom category = kVFNoCategory;
  std::string categoryName;
  std::string sequenceName;
};

std::string PathOf(const SZvFileName* file) { return file ? file->path : std::string(); }

// The file's name without its folder and its last extension.
std::string OfferedName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return Cut(name, kNameBytes);
}

bool ImportFromFrontDocument(const SImportExportChoices& choices, SZvCab* exportCab, SSequencesElementInfo* state,
                             SMacDialogInfo* window) {
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) {
    ErrMessageUTF8(GetSystemMessage("common.err.noopendocument"));
    return false;
  }
  PDDoc doc = AVDocGetPDDoc(front);
  std::string firstBad;
  SZvCab* list = PDDocGetCommandListAsZvCab(doc, nullptr, &firstBad);
  // A history that cannot be read is named as such, with the element it stops at.
  if (list == nullptr && PDDocHasCommandList(doc)) {
    ErrMessageUTF8((GetSystemMessage("cmd.list.3.a.10") + ZvCabFirstBadSentence(firstBad)).c_str());
    return false;
  }
  // A history whose key is no entry number is named as damaged, also when
  // it holds no command under an entry number.
  if (const std::string damaged = ZvCabArrayDamagedKey(list, nullptr); !damaged.empty()) {
    ZvCabDestroy(list);
    ErrMessageUTF8(FormatSystemMessage("cmdlist.err.damagedkey", {damaged}).c_str());
    return false;
  }
  // An emptied history holds no commands either.
  if (list == nullptr || ZvCabArrayCount(list) == 0) {
    ZvCabDestroy(list);
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.6"));
    return false;
  }
  return SequenceImportAddCab(choices.category, list, nullptr, exportCab, state, window);
}

bool ImportFromFile(bool pdf, const SImportExportChoices& choices, SZvCab* exportCab, SSequencesElementInfo* state,
                    SMacDialogInfo* window) {
  SequencesPerformAutobackupOncePerRun();
  std::string start;
  ZvFileNamePtr file(PromptForZvFileName(1, &start, GetSystemMessage(pdf ? "uivf.seq.2.10" : "uivf.seq.2.11"), nullptr,
                                         pdf ? "pdf" : "xml", 0));
  if (!file) return false;
  return SequenceImportFromZvFileName(file.get(), choices.category, exportCab, state, window);
}

bool ImportOtherSequence(const SImportExportChoices& choices, SZvCab* exportCab, SSequencesElementInfo* state,
                         SMacDialogInfo* window) {
  SequencesPerformAutobackupOncePerRun();
  std::string name;
  SZvCab* list = SequenceImportChosenSequence(exportCab, &name, nullptr);
  if (list == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.6"));
    return false;
  }
  const std::string offered = Cut(name + GetSystemMessage("common.addtoname.copy"), 1000);
  return SequenceImportAddCab(choices.category, list, offered.c_str(), exportCab, state, window);
}

bool Export(const char* type, const SImportExportChoices& choices) {
  const std::string kind = type;
  if (kind == "E1") {
    ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
    return SequenceExportCab(library.get(), GetSystemMessage("uivf.seq.2.13"), "sequences");
  }
  if (kind == "E2") {
    ZvCabPtr items(VFMemoryGetItemCollectionCopy(choices.category));
    ZvCabPtr library(items ? NewSingleMemberCategoryCollection(items.get(), choices.categoryName.c_str()) : nullptr);
    return SequenceExportCab(library.get(), FormatSystemMessage("uivf.seq.2.14", {choices.categoryName}).c_str(),
                             choices.categoryName.c_str());
  }
  if (kind == "E3") {
    ZvCabPtr list(choices.sequenceName.empty() ? nullptr
                                               : VFMemoryGetItemCopy(choices.category, choices.sequenceName.c_str()));
    return SequenceExportCab(list.get(), FormatSystemMessage("uivf.seq.2.15", {choices.sequenceName}).c_str(),
                             choices.sequenceName.c_str());
  }
  return false;
}

SZvCtlDialog* NewImportExportDialog(const SImportExportChoices& choices) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.seqimpexp.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.seqimpexp.1");
  SZvCtlElem* import = ZvCtlBuildMessageBoolRadio(d, nullptr, "Import", true, "dlg.seqimpexp.2",
                                                  zvCtlFlag_SameRow | zvCtlFlag_Initially);
  SZvCtlElem* exportRadio = ZvCtlBuildMessageBoolRadio(d, nullptr, "Import", false, "dlg.seqimpexp.3");

  // The import and the export page share one place.
  SZvCtlElem* importPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, 101, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(import, importPage);
  importPage = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.10"), importPage);
  ZvCtlBuildMessageText(d, importPage, "dlg.seqimpexp.11");
  ZvCtlBuildMessageAtomRadio(d, importPage, "ImportType", "E1", "dlg.seqimpexp.12", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, importPage, "ImportType", "E2", "dlg.seqimpexp.13");
  ZvCtlBuildMessageAtomRadio(d, importPage, "ImportType", "E3", "dlg.seqimpexp.14");
  if (!gVFClassic4) {
    SZvCtlElem* other = ZvCtlBuildMessageAtomRadio(d, importPage, "ImportType", "E6", "dlg.seqimpexp.23");
    SZvCtlElem* otherPage =
        ZvCtlAddNewElement(d, zvCtlGroupBox, 0, 103, GetSystemMessage("dlg.seqimpexp.24"), importPage);
    ZvCtlSetActionVisibleIfCheckedElem(other, otherPage);
    SSequencesElementInfo* group = NewSequencesElementInfo(d, nullptr, nullptr, "ImportCategory", "ImportName", false,
                                                           GetSystemMessage("uivf.seq.defaultcategory"));
    SequencesDialogElements(d, otherPage, kSeqElemCategory | kSeqElemSequence, group);
  }
  ZvCtlBuildMessageAtomRadio(d, importPage, "ImportType", "E5", "dlg.seqimpexp.22");

  SZvCtlElem* exportPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, 102, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(exportRadio, exportPage);
  exportPage = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.16"), exportPage);
  ZvCtlBuildMessageText(d, exportPage, "dlg.seqimpexp.17");
  ZvCtlBuildMessageAtomRadio(d, exportPage, "ExportType", "E1", "dlg.seqimpexp.18", zvCtlFlag_Initially);
  const bool category = choices.category != kVFNoCategory;
  ZvCtlBuildAtomRadio(d, exportPage, "ExportType", "E2",
                      FormatSystemMessage("dlg.seqimpexp.19", {choices.categoryName}).c_str(),
                      category ? 0 : zvCtlFlag_Disabled);
  ZvCtlBuildAtomRadio(d, exportPage, "ExportType", "E3",
                      FormatSystemMessage("dlg.seqimpexp.20", {choices.sequenceName, choices.categoryName}).c_str(),
                      category && !choices.sequenceName.empty() ? 0 : zvCtlFlag_Disabled);
  ZvCtlBuildMessageAtomRadio(d, exportPage, "ExportType", "E4", "dlg.seqimpexp.21");
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 350, 200);
  return dialog.release();
}

}  // namespace

SZvCab* SequenceImportChosenSequence(SZvCab* values, std::string* name, std::string* category) {
  const ASAtom listKey = ZvCabGetAtom(values, "ImportCategory", kVFNoCategory);
  const ASAtom itemKey = ZvCabGetAtom(values, "ImportName", ASAtomNull);
  if (listKey == kVFNoCategory || itemKey == ASAtomNull) return nullptr;
  return VFWithCategoryListKey(listKey, [&](ASAtom key) -> SZvCab* {
    char own[kNameBytes] = "";
    if (!VFMemoryItemNameFromKey(key, itemKey, own, sizeof own)) return nullptr;
    if (name != nullptr) *name = own;
    if (category != nullptr) *category = CategoryName(key);
    return VFMemoryGetItemCopy(key, own);
  });
}

bool SequenceExportCab(SZvCab* cab, const char* prompt, const char* defaultName) {
  if (cab == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.12"));
    return false;
  }
  return WriteZvCabToXMLPrompt(cab, prompt, defaultName, kZvfopenDefault);
}

bool SequenceImportAddCab(ASAtom category, SZvCab* list, const char* offeredName, SZvCab* exportCab,
                          SSequencesElementInfo* state, SMacDialogInfo* window) {
  ZvCabPtr owned(list);
  if (list == nullptr) return false;
  if (!IsImportTarget(category)) {
    ErrMessageUTF8(GetSystemMessage("hf.err.choose.category"));
    return false;
  }
  char name[kNameBytes] = "";
  if (offeredName != nullptr && *offeredName != '\0' && !VFMemoryItemExists(category, offeredName))
    UTF8CopyTerm(name, sizeof name, offeredName);
  ZvCabPtr ownValues(exportCab ? nullptr : ZvCabNewInner());
  SZvCab* values = exportCab ? exportCab : ownValues.get();
  if (!RunSequencesAddEditDialogs(window, category, list, name, sizeof name, values)) return false;
  ZvCabPutStringCopy(values, "Name", name);
  ZvCabRemove(list, "Instance");
  if (!VFMemoryAddItem2(category, name, owned.release(), nullptr)) return false;
  if (window != nullptr && state != nullptr && DialogTraceWindowIsLive(window)) {
    SequencesElementsFillCategories(window, state);
    SequencesElementsSelectCategoryByKey(window, category, state);
    SequencesElementsFillNames(window, state, name, false);
  }
  return true;
}

bool SequencesRefuseOverLimits(SZvCab* library, bool replacing) {
  const int sequences = CatCollNumItems(library);
  if (const std::string size = LibraryFormAfterOverLimits(library, replacing); !size.empty()) {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.import.toolarge", {sequences, size}).c_str());
    return true;
  }
  const std::string over = ZvCabFormNamesOverLimit(LibraryNamesAfter(library, sequences, replacing));
  if (over.empty()) return false;
  // When the file alone would fit, what is full is the library: importing
  // fewer at a time would not help.
  const bool libraryFull = !replacing && ZvCabFormNamesOverLimit(FileNamesAlone(library, sequences)).empty();
  if (libraryFull) {
    ZvCabPtr stored(VFMemoryGetCategoryCollectionCopy());
    ErrMessageUTF8(
        FormatSystemMessage("uivf.seq.import.libraryfull", {sequences, CatCollNumItems(stored.get()), over}).c_str());
  } else {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.import.toomanykeys", {sequences, over}).c_str());
  }
  return true;
}

bool SequenceImportAddCatColl(SMacDialogInfo* window, SZvCab* library, SZvCab* exportCab, SSequencesElementInfo* state,
                              int* count) {
  if (library == nullptr || CatCollNumItems(library) == 0) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.4"));
    return false;
  }
  if (SequencesRefuseOverLimits(library, false)) return false;
  SequencesPerformInternalBackupNow(GetSystemMessage("uivf.seq.backup.reason.restore.1"));
  ZvCabPtr ownValues(exportCab ? nullptr : ZvCabNewInner());
  SZvCab* values = exportCab ? exportCab : ownValues.get();
  int imported = 0;
  ASAtom lastTarget = kVFNoCategory;
  bool completed = true;
  ForEachSubCab(library, [&](const char*, SZvCab* category) {
    const char* name = ZvCabGetString(category, "Name");
    SZvCab* items = ZvCabGetCab(category, "Item");
    if (name == nullptr || items == nullptr || ItemCollNumItems(items) == 0) return true;
    ASAtom target = kVFNoCategory;
    const bool existed = VFMemoryCategoryExistsByName(name);
    const EDecision decision = AskCategoryTarget(name, ItemCollNumItems(items), values, &target);
    if (decision == EDecision::kSkip) return true;
    if (decision == EDecision::kCancel) {
      completed = false;
      return false;
    }
    lastTarget = target;
    if (!ImportCategorySequences(items, target, values, &imported)) {
      // A category made for sequences that could not be stored goes again.
      if (!existed && target == VFMemoryGetCategoryByName(name) && VFMemoryCategoryIsEmpty(target))
        VFMemoryDeleteCategory(target);
      completed = false;
      return false;
    }
    return true;
  });
  if (lastTarget != kVFNoCategory && window != nullptr && state != nullptr && DialogTraceWindowIsLive(window)) {
    SequencesElementsFillCategories(window, state);
    SequencesElementsSelectCategoryByKey(window, lastTarget, state);
    SequencesElementsFillNames(window, state, nullptr, false);
  }
  if (count != nullptr) *count += imported;
  return completed;
}

bool SequenceImportFromZvFileName(const SZvFileName* file, ASAtom category, SZvCab* exportCab,
                                  SSequencesElementInfo* state, SMacDialogInfo* window) {
  const std::string path = file != nullptr ? PathOf(file) : std::string();
  std::string text, cause;
  if (path.empty() || !Utf8FileNameGetCommandListAsXML(path.c_str(), &text, nullptr, &cause)) {
    // A file that could not be opened says why (a FIFO is not a regular file).
    ErrMessageUTF8(cause.empty() ? GetSystemMessage("uivf.seq.2.7") : cause.c_str());
    return false;
  }
  bool damaged = false;
  std::string firstBad;
  ZvCabPtr cab(ZvCabReadListFromBuffer(text.data(), text.size(), &damaged, &firstBad));
  if (!cab || damaged) {
    ErrMessageUTF8((GetSystemMessage("uivf.seq.2.8") + ZvCabFirstBadSentence(firstBad)).c_str());
    return false;
  }
  if (ZvCabIsEmpty(cab.get())) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.4"));
    return false;
  }
  const ECmdItemCategory kind = CmdItemCategoryOf(cab.get());
  if (kind == kCmdCatHistoryList || kind == kCmdCatCommandList) {
    if (!VerifyCommandListRequirements(nullptr, cab.get())) return false;
    return SequenceImportAddCab(category, cab.release(), OfferedName(path).c_str(), exportCab, state, window);
  }
  if (kind == kCmdCatVFCatCollection) {
    ZvCabRemove(cab.get(), "Luggage");
    int count = 0;
    // The note says how many came in also after a stop part way, or when none did.
    SequenceImportAddCatColl(window, cab.get(), exportCab, state, &count);
    NoteMessageUTF8(FormatSystemMessage("dlg.seqimpexp.33", {count}).c_str());
    return count > 0;
  }
  const ASAtom named = ZvCabGetAtom(cab.get(), "Category", ASAtomNull);
  const char* categoryText = named != ASAtomNull ? ASAtomGetString(named) : nullptr;
  ErrMessageUTF8(FormatSystemMessage("uivf.seq.2.9", {categoryText ? categoryText : "?"}).c_str());
  return false;
}

bool RunSequencesImportExportDialog(SMacDialogInfo* window, SZvCab* exportCab, SSequencesElementInfo* state) {
  SImportExportChoices choices;
  if (window != nullptr && state != nullptr) {
    choices.category = SequencesElementsGetSelectedCategoryByKey(window, state);
    if (choices.category != kVFNoCategory) {
      choices.categoryName = CategoryName(choices.category);
      choices.sequenceName = SequencesElementsSelectedItemName(window, state);
    }
  }
  ZvCtlDialogPtr dialog(NewImportExportDialog(choices));
  if (RunModal(dialog.get(), exportCab) != kOkId) return false;
  if (!ZvCabGetBool(exportCab, "Import", true)) {
    const std::string type = ASAtomGetString(ZvCabGetAtom(exportCab, "ExportType", ASAtomFromString("E1")));
    if (type == "E4") {
      RunSequencesManager(kVFNoCategory, nullptr, kManagerTabBackup);
      return true;
    }
    return Export(type.c_str(), choices);
  }
  const std::string type = ASAtomGetString(ZvCabGetAtom(exportCab, "ImportType", ASAtomFromString("E1")));
  if (type == "E1") return ImportFromFrontDocument(choices, exportCab, state, window);
  if (type == "E2" || type == "E3") return ImportFromFile(type == "E2", choices, exportCab, state, window);
  if (type == "E6") return ImportOtherSequence(choices, exportCab, state, window);
  if (type == "E5") {
    RunSequencesManager(kVFNoCategory, nullptr, kManagerTabRestore);
    return true;
  }
  return false;
}

int SequencesCtlImportExportCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || data->valueCab == nullptr) return zvCtlCbStop;
  ZvCtlStoreElementsToCab(window, data, false);
  try {
    RunSequencesImportExportDialog(window, data->valueCab, state);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uivf.seq.task.importexport"), e.code());
  }
  return zvCtlCbStop;
}
