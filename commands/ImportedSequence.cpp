// The imported-sequence command: see ImportedSequence.h.
#include "commands/ImportedSequence.h"

#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/ProcMan.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/xml/ZvCabXML.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "pdf/DateStamps.h"

namespace {

// Implements a command that carries a copy of a command list in "Subcommands", together with where
// it came from: a file, or a sequence in a category. Running it replays the copy and never reads
// the origin. The origin is read only to compare it with the copy or to renew it, which the dialog
// offers. Reading, converting and comparing share the same few functions, so the dialog's verdict
// and its update rest on the same data. Expanding puts the copied commands into the surrounding
// list in place of the command.
constexpr char kKey[] = "ImportedSequence";
// Limits of the summary's pieces and of the texts built from it.
constexpr std::size_t kFolderBytes = 201;
// These sizes count a closing null byte, as buffer sizes do, so 101 allows a file name of 100
// bytes.
constexpr std::size_t kFileNameBytes = 101;
constexpr std::size_t kLibraryNameBytes = 200;
constexpr std::size_t kFullSummaryBytes = 1001;
constexpr std::size_t kDialogTextBytes = 501;
constexpr std::size_t kDescriberLineBytes = 2001;
constexpr std::size_t kTimeTextBytes = 200;
// Buttons of the dialog that end it to be built again (or made editable).
constexpr short kOkId = 1;
// The dialog's result is compared with these ids in CmdMgrImportedSequenceUI, so each button must
// be built with the id tested there.
constexpr short kCancelId = 2;
constexpr short kUpdateId = 10;
constexpr short kMakeEditableId = 11;

// Null until installed; the Details button then only beeps.
ImportedSequenceShowListProc gShowList = nullptr;

// Takes a buffer size, not a length: the last byte is left for the null, so 201 keeps at most 200
// bytes of text.
std::string Cut(const std::string& text, std::size_t bytes) { return UTF8Cut(text, bytes - 1); }

// Missing parameters, a missing key and an empty text all answer "", so callers need only one
// test.
std::string StringOf(SZvCab* params, const char* key) {
  const char* text = params != nullptr ? ZvCabGetString(params, key) : nullptr;
  return text != nullptr ? text : "";
}

SZvCab* PlayControlOf(SZvCab* params) {
  return static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab));
}

// ImportedSequenceSummary writes a null-terminated text into a buffer of the given size; the
// string is then shortened to the text before the null.
std::string Summary(SZvCab* params, bool brief, std::size_t bytes) {
  std::string text(bytes, '\0');
  ImportedSequenceSummary(params, text.data(), text.size(), brief);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

std::string TimeForDisplay(SZvCab* params) {
  const std::string stamp = StringOf(params, "Time");
  if (stamp.empty()) return GetSystemMessage("common.unknownorbad");
  char text[kTimeTextBytes];
  FormatAcrobatTimeStampString(stamp.c_str(), -1, text, sizeof text);
  return text;
}

// ---- Describer

struct SDescriberLines {
  SZvCab* lines;
};

// Indents the line by one space per level, taking a negative level by its size: -2 and 2 both give
// two spaces. The cut comes after the indent, so the spaces count towards the limit.
void CmdMgrImportedSequenceDescriberInfoWriter(SZvCab*, const char* text, ASInt32 level, void* userData) {
  auto* out = static_cast<SDescriberLines*>(userData);
  const std::string line = std::string(static_cast<std::size_t>(level < 0 ? -level : level), ' ') + (text ? text : "");
  ZvCabPutStringCopy(out->lines, "", Cut(line, kDescriberLineBytes).c_str());
}

// ---- Dialog

struct SImportedSequenceDialogInfo {
  SZvCab* params;
  // Set by the button's callback and read by the dialog loop after the dialog has ended.
  bool makeEditable = false;
};

int DetailsCallback(SMacDialogInfo*, int, int, void* userData) {
  auto* info = static_cast<SImportedSequenceDialogInfo*>(userData);
  SZvCab* subcommands = ZvCabGetCab(info->params, "Subcommands");
  if (subcommands == nullptr) {
    ErrMessageUTF8("No commands found");
    return zvCtlCbStop;
  }
  if (gShowList == nullptr) {
    DebugBeep();
    return zvCtlCbStop;
  }
  // The viewer gets its own duplicate and takes it over through release(). The category is set on
  // that duplicate, so the parameters compared with the origin stay as they are.
  ZvCabPtr list(ZvCabDup(subcommands));
  CmdItemSetCategory(list.get(), kCmdCatCommandList);
  gShowList(list.release(), GetSystemMessage("dlg.hfsetup2.cmdlist.title"));
  return zvCtlCbStop;
}

// Declining the question or failing to read the origin leaves the dialog open with the old copy.
// After an update the dialog ends, because its texts and its comparison were built from the copy
// just replaced.
int UpdateCallback(SMacDialogInfo*, int, int, void* userData) {
  auto* info = static_cast<SImportedSequenceDialogInfo*>(userData);
  if (ConfirmMessageUTF8(GetSystemMessage("dlg.importedsequence.81"), 1) != 1) return zvCtlCbStop;
  if (!UpdateSequenceFromOriginal(info->params)) {
    ErrMessageUTF8(GetSystemMessage("dlg.importedsequence.82"));
    return zvCtlCbStop;
  }
  return zvCtlCbStoreEnd;
}

// Only notes the wish and ends the dialog; the parameters are marked by the loop that showed it.
int MakeEditableCallback(SMacDialogInfo*, int, int, void* userData) {
  auto* info = static_cast<SImportedSequenceDialogInfo*>(userData);
  if (ConfirmMessageUTF8(GetSystemMessage("dlg.importedsequence.85"), 1) != 1) return zvCtlCbStop;
  info->makeEditable = true;
  return zvCtlCbStoreEnd;
}

// Reads the origin again each time it is built, so the offer to update appears only when the copy
// differs now. An unreadable origin gets its own text and no update button.
SZvCtlDialog* NewImportedSequenceDialog(SImportedSequenceDialogInfo* info) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.importedsequence.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlBuildMessageText(d, nullptr, "dlg.importedsequence.1");
  ZvCtlBuildMessageText(d, nullptr, "dlg.importedsequence.2");
  SZvCtlElem* origin =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.importedsequence.10"), nullptr);
  const std::string where = Summary(info->params, false, kFullSummaryBytes) + "\n" +
                            FormatSystemMessage("importedsequence.desc.time", {TimeForDisplay(info->params)});
  ZvCtlBuildText(d, origin, Cut(where, kDialogTextBytes).c_str());
  switch (ImportedSequenceCompareToOriginal(info->params)) {
    case kImportedSequenceDiffers:
      ZvCtlBuildMessageText(d, origin, "dlg.importedsequence.14");
      ZvCtlBuildMessageButton(d, origin, "dlg.importedsequence.15", zvCtlFlag_LoneButton, kUpdateId, UpdateCallback,
                              info);
      ZvCtlBuildMessageText(d, origin, "dlg.importedsequence.16");
      break;
    case kImportedSequenceSame: ZvCtlBuildMessageText(d, origin, "dlg.importedsequence.12"); break;
    default: ZvCtlBuildMessageText(d, origin, "dlg.importedsequence.18"); break;
  }
  ZvCtlBuildMessageButton(d, origin, "dlg.hfsetup2.button.details", zvCtlFlag_LoneButton, -1, DetailsCallback, info);
  ZvCtlBuildMessageText(d, origin, "dlg.importedsequence.19");
  SZvCtlElem* editable =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.importedsequence.20"), nullptr);
  ZvCtlBuildMessageButton(d, editable, "dlg.importedsequence.21", zvCtlFlag_LoneButton, kMakeEditableId,
                          MakeEditableCallback, info);
  ZvCtlBuildMessageText(d, editable, "dlg.importedsequence.22");
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 450, 0);
  return dialog.release();
}

}  // namespace

// The key given here is also the one ExpandImportedSequenceInCmdList looks for in "Command". The
// caller owns the new manager.
SZvCab* NewCmdMgrForImportedSequence() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.importedsequence", kKey);
  CmdPutCallback(manager, "Control:Start", ImportedSequenceCallBackStart);
  ZvCabPutBool(manager, "Control:Props:NotInLeft", true);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetUI(manager, CmdMgrImportedSequenceUI);
  CmdMgrSetDescriber(manager, CmdMgrImportedSequenceDescriber);
  return manager;
}

void SetImportedSequenceShowListProc(ImportedSequenceShowListProc proc) { gShowList = proc; }

EProcManOutcome ImportedSequenceCallBackStart(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  PDDoc doc = ProcManGetSourcePDDoc(process);
  // The nested runs get their own play control: the caller's steps after
  // this one keep their dialogs and their document.
  SZvCab* callerPlay = params != nullptr ? PlayControlOf(params) : nullptr;
  // Works on a duplicate because the two changes below would otherwise reach the caller's play
  // control.
  ZvCabPtr play(callerPlay != nullptr ? ZvCabDup(callerPlay) : ZvCabNewInner());
  ZvCabPutBool(play.get(), "Interactive", false);
  ZvCabRemove(play.get(), "UseActiveAVDoc");
  SZvCab* subcommands = params != nullptr ? ZvCabGetCab(params, "Subcommands") : nullptr;
  // The message counts the commands from 1, whatever keys the copy holds.
  int place = 0;
  for (const SZvCabArrayCab& record : ZvCabArrayCabs(subcommands)) {
    ++place;
    // Each command is replayed as a list of its own, so a failure can be tied to one place. The
    // record is duplicated because the list owns what is put into it.
    ZvCabPtr list(ZvCabNewInner());
    CmdItemSetCategory(list.get(), kCmdCatCommandList);
    ZvCabPutCab(list.get(), "0", ZvCabDup(record.cab));
    // The context uses the record's key, the message its place: with keys 0, 1 and 5, the third
    // command runs as "IS5" and is reported as 3.
    const std::string context = "IS" + std::to_string(record.index);
    if (ReplayNestedCommandList(list.get(), doc, play.get(), context.c_str())) continue;
    const std::string message =
        FormatSystemMessage("importedsequence.err.1", {place, Summary(params, true, kImportedSequenceBriefBytes)});
    ErrMessageUTF8(message.c_str());
    // The first failure ends the run. The commands after it are not started, and nothing here
    // takes back those already done.
    return kProcManStopped;
  }
  return kProcManDone;
}

// Edits the parameters in place, also when an update is followed by Cancel; ExecuteVFCommand
// passes a duplicate, so that update is then dropped. The info outlives each dialog, since the
// buttons' callbacks hold its address. Each turn of the loop builds a new dialog from the current
// parameters.
ASBool CmdMgrImportedSequenceUI(SZvCab*, SZvCab* params) {
  SImportedSequenceDialogInfo info{params};
  for (;;) {
    ZvCtlDialogPtr dialog(NewImportedSequenceDialog(&info));
    ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    ZvCabPutBool(data->runCab, "Interactive", ZvCabGetBool(params, "Interactive", true));
    const int result = ZvCtlPlatformTestModal(data.get(), nullptr);
    if (result == kOkId) return true;
    if (result == kCancelId) return false;
    // Tested by the flag and not by the button's id. The mark ".Expand" goes back with the
    // accepted parameters.
    if (info.makeEditable) {
      ZvCabPutBool(params, ".Expand", true);
      return true;
    }
    // Updated: shown again with the new copy.
    if (result != kUpdateId) return false;
  }
}

// Gives the origin first, then the time if one is stored, then the commands at a deeper level. The
// caller owns the returned cabinet.
SZvCab* CmdMgrImportedSequenceDescriber(SZvCab*, SZvCab* params) {
  SDescriberLines out{ZvCabNewInner()};
  ZvCabPutStringCopy(out.lines, "", Summary(params, false, kFullSummaryBytes).c_str());
  if (!StringOf(params, "Time").empty())
    ZvCabPutStringCopy(out.lines, "",
                       FormatSystemMessage("importedsequence.desc.time", {TimeForDisplay(params)}).c_str());
  // Without a copy of the commands the writer gives its line for a list without commands.
  CommandInfoWriter_DoListSimpleShort(ZvCabGetCab(params, "Subcommands"), 0, 1,
                                      CmdMgrImportedSequenceDescriberInfoWriter, &out);
  return out.lines;
}

SZvCab* ImportedSequenceReadFromXMLParams(SZvCab* params) {
  const std::string path = StringOf(params, "File");
  return path.empty() ? nullptr : Utf8FileNameGetCommandListAsZvCab(path.c_str()).release();
}

// Needs both names, even when a category key is stored. Any search result other than
// kVFSequenceRefFound gives null, which the comparison reports as unreadable and the update as a
// failure.
SZvCab* ImportedSequenceReadFromSequenceParams(SZvCab* params) {
  const std::string category = StringOf(params, "Category");
  const std::string name = StringOf(params, "Sequence");
  if (category.empty() || name.empty()) return nullptr;
  // The origin is found by the category's key when the copy stores one (a
  // copy made before keys were, by the category's name, when only one
  // category of that name holds the sequence).
  const std::string keyText = StringOf(params, "CategoryKey");
  const ASAtom stored = keyText.empty() ? kVFNoCategory : ASAtomFromString(keyText.c_str());
  ASAtom listKey = kVFNoCategory;
  if (VFMemoryFindSequenceRef(stored, category.c_str(), name.c_str(), &listKey) != kVFSequenceRefFound) return nullptr;
  return VFWithCategoryListKey(listKey, [&](ASAtom key) { return VFMemoryGetItemCopy(key, name.c_str()); });
}

// A file path wins over a category and sequence when the parameters hold both, as in
// ImportedSequenceSummary. Null means the origin could not be read; otherwise the caller owns the
// list.
SZvCab* ImportedSequenceReadFromParams(SZvCab* params) {
  if (!StringOf(params, "File").empty()) return ImportedSequenceReadFromXMLParams(params);
  return ImportedSequenceReadFromSequenceParams(params);
}

// Replaces "Subcommands" and "Time" and leaves the keys naming the origin, so the copy can be
// compared and renewed again. The list is only read: its records are duplicated and it stays the
// caller's.
void ImportedSequenceIntoParamsFromCmdlist(SZvCab* params, SZvCab* list) {
  if (params == nullptr) return;
  SZvCab* subcommands = ZvCabNewInner();
  // Over the keys the list holds: a read list may number a record 999999999.
  for (const SZvCabArrayCab& record : ZvCabArrayCabs(list)) ZvCabPutCab(subcommands, "", ZvCabDup(record.cab));
  ZvCabPutCab(params, "Subcommands", subcommands);
  char stamp[40];
  ZvCabPutStringCopy(params, "Time", GetAcrobatTimeStamp(stamp, sizeof stamp));
}

// The origin is read completely before the parameters are touched, so a failure leaves the old
// copy and its time in place.
bool UpdateSequenceFromOriginal(SZvCab* params) {
  ZvCabPtr list(ImportedSequenceReadFromParams(params));
  if (!list) return false;
  ImportedSequenceIntoParamsFromCmdlist(params, list.get());
  return true;
}

int ImportedSequenceCompareToOriginal(SZvCab* params) {
  ZvCabPtr list(ImportedSequenceReadFromParams(params));
  if (!list) return kImportedSequenceUnreadable;
  // The list read is converted in a duplicate by the same function that makes the stored copy, so
  // a difference in numbering alone does not count. Only "Subcommands" is compared, because the
  // conversion also sets a new "Time".
  ZvCabPtr copy(ZvCabDup(params));
  ImportedSequenceIntoParamsFromCmdlist(copy.get(), list.get());
  const bool same = ZvCabIdentical(ZvCabGetCab(copy.get(), "Subcommands"), ZvCabGetCab(params, "Subcommands"));
  return same ? kImportedSequenceSame : kImportedSequenceDiffers;
}

// Answers false, with the list unchanged, when the index holds no such command or the command has
// no copy. An empty copy is not a failure: the command is deleted and nothing takes its place.
bool ExpandImportedSequenceInCmdList(SZvCab* list, ASInt32 index) {
  SZvCab* item = ZvCabArrayCabUnderKey(list, index);
  if (item == nullptr || ZvCabGetAtom(item, "Command", ASAtomNull) != ASAtomFromString(kKey)) return false;
  SZvCab* subcommands = ZvCabGetCab(item, "Params:Subcommands");
  if (subcommands == nullptr) return false;
  const std::vector<SZvCabArrayCab> records = ZvCabArrayCabs(subcommands);
  // Inserting from last to first at one fixed position keeps the order. For index 2 and commands
  // A, B, C, the inserts at 3 go C, B, A and leave A, B, C behind the command; deleting it moves A
  // to 2. The deletion has to come last, because the records point into the command's own cabinet.
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    ZvCabArrayInsertCab(list, index + 1, ZvCabDup(record->cab));
  ZvCabArrayDelete(list, index);
  return true;
}

void ImportedSequenceSummary(SZvCab* params, char* buffer, std::size_t size, bool brief) {
  if (buffer == nullptr || size == 0) return;
  std::string text;
  const std::string path = StringOf(params, "File");
  if (!path.empty()) {
    // "/jobs/a/fold.xml" gives folder "/jobs/a" and file "fold.xml"; a path without a slash is all
    // file name, with an empty folder.
    const std::size_t slash = path.rfind('/');
    const std::string folder = Cut(slash == std::string::npos ? "" : path.substr(0, slash), kFolderBytes);
    const std::string file = Cut(slash == std::string::npos ? path : path.substr(slash + 1), kFileNameBytes);
    text = brief ? FormatSystemMessage("importedsequence.desc.brief", {file})
                 : FormatSystemMessage("importedsequence.desc.fromfile", {file, folder});
  } else {
    // A missing name is replaced by the text for unknown, so the message has no gap.
    const auto named = [&](const char* key) {
      const std::string name = StringOf(params, key);
      return name.empty() ? std::string(GetSystemMessage("common.unknownorbad")) : Cut(name, kLibraryNameBytes);
    };
    text = brief ? FormatSystemMessage("importedsequence.desc.brief", {named("Sequence")})
                 : FormatSystemMessage("importedsequence.desc.fromsequence", {named("Sequence"), named("Category")});
  }
  UTF8CopyTerm(buffer, size, text.c_str());
}

// This is the highest key, not the number of commands: keys 0, 1 and 5 give 5.
ASInt32 ImportedSequenceHighestSequenceOffset(SZvCab* params) {
  SZvCab* subcommands = params != nullptr ? ZvCabGetCab(params, "Subcommands") : nullptr;
  return ZvCabArrayLastKey(subcommands);
}
