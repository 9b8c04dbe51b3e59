// Command-list replay, record dialogs and undo: see CmdListReplay.h.
#include "commands/CmdListReplay.h"

#include <cstdlib>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/files/ZvPathConv.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostException.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"
#include "pdf/docinfo/DocProtection.h"

namespace {

// Plays recorded commands again on a document, runs a record's dialog on its parameters, and
// undoes the last logged command. A replay settles the UI mode, checks the list, then walks it;
// ReplayRecordProc passes each record to ReplayRecordInner, which runs a copy of the registered
// command with a copy of the record's parameters. The play control cabinet is the state they
// share: it carries the document, mode, step counter and nesting level. Undo takes its own path:
// it reads the stored list, calls the last record's undo callback and stores the list without that
// record.
void DestroyCabProc(void* pointer) { ZvCabDestroy(static_cast<SZvCab*>(pointer)); }

SZvCab* PlayControlOf(SZvCab* params) {
  return static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab));
}

// True means go on. A cabinet without "DoPrompt", or with a missing or empty text, asks nothing
// and goes on.
bool AskPrompt(SZvCab* cab) {
  if (!ZvCabGetBool(cab, "DoPrompt", false)) return true;
  const char* text = ZvCabGetString(cab, "PromptText");
  if (text == nullptr || *text == 0) return true;
  return ConfirmMessageUTF8(text, 1) == 1;
}

bool HasFrontView() { return AVAppGetActiveDoc() != nullptr; }

// Where the next record's values come from: its step in the list played
// ("ListOrigin" names the list), or the list itself when it is one record.
std::string NextStepOrigin(SZvCab* play) {
  const char* list = ZvCabGetString(play, "ListOrigin");
  const std::string listText = list && *list ? list : GetSystemMessage("cmdcheck.origin.list");
  const ASInt32 step = ZvCabGetInt(play, "Step", 0);
  // ReplayCommandListOnPDDocInplace sets Step to -1 for a single record, which is then named by
  // its list alone and leaves the counter as it is.
  if (step < 0) return listText;
  // Step holds the number of records already started: at 0 the first record stores 1 and is named
  // as step 1. Records marked "Ignore" never get here and take no number.
  ZvCabPutInt(play, "Step", step + 1);
  return FormatSystemMessage("cmdcheck.origin.step", {step + 1, listText});
}

// The words for a nested list's context ("CT2", "CF3", "PS0", "IS5").
std::string NestedListWords(const char* context) {
  const std::string text = context ? context : "";
  // A kind matches only when something follows its two letters: "CT2" is a "CT", while "CT" alone
  // falls through to the general words at the end.
  const auto is = [&text](const char* kind) { return text.size() > 2 && text.compare(0, 2, kind) == 0; };
  const int number = text.size() > 2 ? std::atoi(text.c_str() + 2) : 0;
  if (is("CT")) return FormatSystemMessage("cmdcheck.origin.nested.branch", {number});
  if (is("CF")) return GetSystemMessage("cmdcheck.origin.nested.otherwise");
  // This number counts from zero in the context, so "PS0" is shown as piece 1; the one after "CT"
  // is shown as it stands.
  if (is("PS")) return FormatSystemMessage("cmdcheck.origin.nested.piece", {number + 1});
  if (is("IS")) return GetSystemMessage("cmdcheck.origin.nested.imported");
  return GetSystemMessage("cmdcheck.origin.list");
}

// Restores the message output mode when the scope ends.
struct MessageModeRestorer {
  // Stays false until a state has been saved, so that the destructor does not restore the blank
  // one.
  bool active = false;
  SAutoMessageState saved{};
  ~MessageModeRestorer() {
    if (active) RestoreAutoMessageState(&saved);
  }
};

// Runs one record and answers false when its prompt is declined, its dialog gives nothing back or
// its run is cancelled. A missing command, missing parameters or a missing document raise instead,
// through CmdListError.
bool ReplayRecordInner(SZvCab* record, SZvCab* play) {
  PDDoc doc = nullptr;
  // With "UseActiveAVDoc" the front document is looked up again for each record, so a step that
  // brings another document to the front decides where the next one works. Without a front
  // document doc stays null.
  if (ZvCabGetBool(play, "UseActiveAVDoc", false)) {
    if (AVDoc front = AVAppGetActiveDoc()) doc = AVDocGetPDDoc(front);
  } else {
    doc = static_cast<PDDoc>(ZvCabGetPointerNamedType(play, "CurrentPDDoc", kTypeZvPDDoc));
  }
  ASAtom modeAtom = ZvCabGetAtom(record, "UIMode", ASAtomNull);
  // The mere presence of "OverrideUI" decides: it wins over the record's mode even when it holds
  // no usable atom, which then counts as "None".
  if (ZvCabKnown(play, "OverrideUI")) modeAtom = ZvCabGetAtom(play, "OverrideUI", ASAtomNull);
  ECmdUIMode mode = CmdUIModeOf(modeAtom);
  const bool interactive = ZvCabGetBool(play, "Interactive", false);
  // A dialog cannot be shown in a play that is not interactive, so "Full" falls back to "Batch",
  // which needs a document but no view.
  if (mode == kCmdUIFull && !interactive) mode = kCmdUIBatch;
  if (!AskPrompt(record)) return false;
  // Set after the prompt, so a declined record takes no step number. ReplayNestedCommandList reads
  // this entry to say inside which step a nested list runs.
  ZvCabPutStringCopy(play, "Origin", NextStepOrigin(play).c_str());

  SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(record, "Command", ASAtomNull));
  if (manager == nullptr) CmdListError(GetSystemMessage("auto1.err.nocommand"));
  SZvCab* recordParams = ZvCabGetCab(record, "Params");
  if (recordParams == nullptr) CmdListError(GetSystemMessage("auto1.err.noparams"));

  // The registered command is shared by its later uses, so the run gets a copy to write its
  // parameters and flags into.
  ZvCabPtr process(ZvCabDup(manager));
  SZvCab* params = ZvCabDup(recordParams);
  ProcManSetSourcePDDoc(params, doc);
  ZvCabPutCab(process.get(), "Params", params);
  // The hook gets the process with the parameters inside. They are then taken out again and read
  // back through the detach call, so a cabinet put there in their place would be the one used from
  // here on.
  ManualImpositionFamilyProcHook(process.get(), play, 6);
  params = ZvCabDetachCab(process.get(), "Params");
  ZvCabPtr paramsHolder(params);
  if (SZvCab* result = ZvCabGetCab(record, "Result")) ZvCabPutCab(process.get(), "OldResult", ZvCabDup(result));

  // Stores the mode as settled above, after the override and the fall back to "Batch", not the one
  // written in the record.
  ZvCabPutAtom(params, ".UIMode", ASAtomFromString(CmdUIModeName(mode)));
  const bool noViewOk = ProcManBoolProperty(manager, "Control:Props:UIDoesntNeedAVDoc", params);
  if (mode == kCmdUIFull) {
    if (!HasFrontView() && !noViewOk) CmdListError(GetSystemMessage("common.err.noopendocument"));
    ZvCabPutBool(params, "Interactive", true);
    // The dialog's parameters own this copy of the play control through DestroyCabProc. The entry
    // is replaced before the run by the play control itself, which is not owned.
    ZvCabPutPointerNamedType(params, ".PlayControl", kTypeZvCab, ZvCabDup(play), DestroyCabProc);
    // The holder gives its cabinet up to the dialog, and the cabinet that comes back is held in
    // its place. Null means the dialog was not accepted, and the replay stops.
    params = CmdMgrRunUI(manager, paramsHolder.release());
    if (params == nullptr) return false;
    paramsHolder.reset(params);
  } else if (mode == kCmdUIBatch) {
    if (doc == nullptr) CmdListError(GetSystemMessage("common.err.noopendocument"));
    ZvCabPutBool(params, "NewDoc", false);
    ZvCabPutBool(params, "Interactive", false);
  } else {
    if (interactive && !HasFrontView() && !noViewOk) CmdListError(GetSystemMessage("common.err.noopendocument"));
    if (!interactive) ZvCabPutBool(params, "NewDoc", false);
    ZvCabPutBool(params, "Interactive", interactive);
  }

  // The run sees the play control itself; the history controller reads its nesting level.
  ZvCabPutPointerNamedType(params, ".PlayControl", kTypeZvCab, play, nullptr);
  // The parameters are passed on their own here, because the process has had no "Params" since the
  // detach; the next line gives them back to it together with their ownership.
  CommandListControllerStartCommand(DefaultCommandListController(), manager, process.get(), params);
  ZvCabPutCab(process.get(), "Params", paramsHolder.release());
  // Declared outside the condition so that it lives until the function ends: the message mode is
  // restored after the run, also when the run raises.
  MessageModeRestorer restorer;
  if (auto* messages = static_cast<SZvCab*>(ZvCabGetPointerNamedType(play, "MessageCab", kTypeZvCab))) {
    SaveAutoMessageState(&restorer.saved);
    restorer.active = true;
    AutoMessageSetZvCabListDest(messages, 1);
  }
  ProcManRunProcess(process.get());
  return !ZvCabGetBool(process.get(), "ProcMan:Cancelled", false);
}

// The callback of the walk: false stops the whole replay, true goes on to the next record. Ignored
// records count as done and get no hook call.
bool ReplayRecordProc(ECmdItemCategory category, SZvCab* record, ASInt32, void* user) {
  auto* play = static_cast<SZvCab*>(user);
  if (category != kCmdCatHistoryItem && category != kCmdCatOneCommand) return true;
  if (ZvCabGetBool(record, "Ignore", false)) return true;
  bool ok = false;
  {
    // The inner block limits this guard to the run itself. A raised error calls the hook with 1
    // and skips the call below, which reports 4 for a record that ran and 5 for one that was
    // declined or cancelled.
    auto failed = OnFailure([&] { ManualImpositionFamilyProcHook(nullptr, play, 1); });
    ok = ReplayRecordInner(record, play);
  }
  ManualImpositionFamilyProcHook(nullptr, play, ok ? 4 : 5);
  return ok;
}

}  // namespace

// The value and name pairs end at the 0 whose name is null; the first 0 is told apart from it by
// having the name "None".
const char* CmdUIModeName(ASInt32 mode) {
  return ZvCabEkEnumToString(mode, 0, "None", 1, "Full", 2, "Batch", 0, static_cast<const char*>(nullptr));
}

// Uses the same pairs as CmdUIModeName. The two must stay in step, since modes are stored as atoms
// made from those names and read back here.
ECmdUIMode CmdUIModeOf(ASAtom atom) {
  return static_cast<ECmdUIMode>(ZvCabEkAtomToEnum(static_cast<ASUns32>(atom), 0, "None", 1, "Full", 2, "Batch", 0,
                                                   static_cast<const char*>(nullptr)));
}

SZvCab* ParamsGetOrCreatePlayControl(SZvCab* params) {
  SZvCab* play = PlayControlOf(params);
  if (play == nullptr) {
    play = ZvCabNewInner();
    // Owned by the entry, so the pointer returned is good only as long as the parameters keep it;
    // callers must not destroy it.
    ZvCabPutPointerNamedType(params, ".PlayControl", kTypeZvCab, play, DestroyCabProc);
  }
  return play;
}

bool ReplayCommandListOnPDDocInplace(SZvCab* list, PDDoc doc, SZvCab* playControl) {
  // The outermost play is level 0 and each nested one adds 1, so level 16 still runs and level 17
  // is refused.
  if (ZvCabGetInt(playControl, "NestingLevel", 0) > kReplayMaxNesting) {
    ErrMessageUTF8(GetSystemMessage("cmdlist.err.toodeep"));
    return false;
  }
  // The list's own mode counts only when the caller set none. Written to the play control, it
  // applies to the records and is copied into nested plays; the way through the enum turns an
  // unknown atom into "None".
  if (!ZvCabKnown(playControl, "OverrideUI") && ZvCabKnown(list, "UIMode"))
    ZvCabPutAtom(playControl, "OverrideUI",
                 ASAtomFromString(CmdUIModeName(CmdUIModeOf(ZvCabGetAtom(list, "UIMode", ASAtomNull)))));
  const ASAtom inForce = ZvCabKnown(playControl, "OverrideUI") ? ZvCabGetAtom(playControl, "OverrideUI", ASAtomNull)
                                                               : ZvCabGetAtom(list, "UIMode", ASAtomNull);
  // Must come before the check below: CheckAllCommandsSupportPDDocInplace accepts any registered
  // command while "Interactive" is set, but a batch play needs commands that work in place.
  if (CmdUIModeOf(inForce) == kCmdUIBatch) ZvCabPutBool(playControl, "Interactive", false);
  if (!VerifyCommandListUsable(nullptr, list, playControl, nullptr)) return false;
  // The whole play is one command for the host, its commands' dialogs
  // included: nothing is saved or closed between its steps, whatever
  // window started it.
  const ZvGlueCommandScope busy;
  try {
    ManualImpositionFamilyProcHook(nullptr, playControl, 2);
    // A single remembered command is its own list: its record asks its prompt, once.
    const ECmdItemCategory category = CmdItemCategoryOf(list);
    const bool single = category == kCmdCatHistoryItem || category == kCmdCatOneCommand;
    if (!single && !AskPrompt(list)) return false;
    // The entry does not own the document, hence no destroy procedure. Records read it unless
    // "UseActiveAVDoc" is set.
    ZvCabPutPointerNamedType(playControl, "CurrentPDDoc", kTypeZvPDDoc, doc, nullptr);
    // Its records are counted as its steps, for the messages of their checks.
    ZvCabPutInt(playControl, "Step", single ? -1 : 0);
    // Sub-commands are not walked here, since kEnumSubcommands is not given. An element that is
    // neither list nor record raises, and the handler below turns that into the task's message.
    const bool ok = EnumCommandList(list, kEnumItems | kEnumRaiseOthers, ReplayRecordProc, playControl);
    ManualImpositionFamilyProcHook(nullptr, playControl, 3);
    return ok;
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("cmdlist.task.replay"), e.code());
    return false;
  }
}

bool ReplayNestedCommandList(SZvCab* list, PDDoc doc, SZvCab* playControl, const char* context) {
  // The nested play works on a copy, so its step counter, origin and mode do not overwrite those
  // of the play around it.
  ZvCabPtr copy(playControl ? ZvCabDup(playControl) : ZvCabNewInner());
  // The nested list is named by its context inside the step that runs it.
  const char* outer = ZvCabGetString(copy.get(), "Origin");
  ZvCabPutStringCopy(
      copy.get(), "ListOrigin",
      FormatSystemMessage("cmdcheck.origin.nested.in",
                          {NestedListWords(context), outer ? outer : GetSystemMessage("cmdcheck.origin.list")})
          .c_str());
  ZvCabRemove(copy.get(), "Origin");
  // A nested list without a play control starts at level 1, one under a level 3 play at 4; this is
  // what the limit on nesting counts.
  ZvCabPutInt(copy.get(), "NestingLevel", ZvCabGetInt(copy.get(), "NestingLevel", 0) + 1);
  ZvCabPutBool(copy.get(), "DontEndManual", true);
  return ReplayCommandListOnPDDocInplace(list, doc, copy.get());
}

bool ReplayCommandListOnFilePrompt(SZvCab* list, PDDoc* doc, SZvCab* playControl) {
  std::string name;
  ASPathName path = PromptForASPathName(1, &name, GetSystemMessage("cmd.list.3.a.8"), nullptr, "pdf", 0);
  if (path == nullptr) return false;
  ASFileSys fileSys = ASGetDefaultFileSys();
  const bool ok = ReplayCommandListOnASPathName(list, path, fileSys, doc, playControl);
  // Reached after a failed replay too, because host errors are caught inside the call above and
  // come back as false.
  ASFileSysReleasePath(fileSys, path);
  return ok;
}

bool ReplayCommandListOnASPathName(SZvCab* list, ASPathName path, ASFileSys fileSys, PDDoc* docOut,
                                   SZvCab* playControl) {
  // Cleared first, so that the caller finds null after every failure below.
  if (docOut) *docOut = nullptr;
  if (path == nullptr) return false;
  PDDoc doc = nullptr;
  try {
    // The last argument lets the host repair a damaged file. A raised error and a null answer are
    // treated alike: the message names the path.
    doc = PDDocOpen(path, fileSys, nullptr, true);
  } catch (const HostException&) {
    doc = nullptr;
  }
  if (doc == nullptr) {
    std::string utf8;
    PathConv_ASPathName_To_Utf8Path(fileSys, path, &utf8);
    ErrMessageUTF8((std::string(GetSystemMessage("cmd.list.3.a.6")) + " " + utf8).c_str());
    return false;
  }
  bool ok = false;
  try {
    UpdateGlobalInheritedResourcesToIndirect(doc);
    ok = ReplayCommandListOnPDDocInplace(list, doc, playControl);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("cmdlist.task.replay"), e.code());
    ok = false;
  }
  if (!ok) {
    ErrMessageUTF8(GetSystemMessage("cmd.list.3.a.7"));
    // Closing drops the changes of the steps that did run, so the caller is not left with a
    // half-played document.
    PDDocClose(doc);
    return false;
  }
  if (docOut) *docOut = doc;
  else AVDocOpenFromPDDoc(doc, nullptr);
  return true;
}

bool CmdRecRunUIFromCmdRec(SZvCab* record, SZvCab* params, const char* caller) {
  if (params == nullptr) return false;
  SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(record, "Command", ASAtomNull));
  if (manager == nullptr) return false;
  // The dialog works on a copy and takes it over, so a cancelled dialog leaves the caller's
  // parameters untouched.
  SZvCab* copy = ZvCabDup(params);
  ZvCabPutBool(copy, "Interactive", false);
  ZvCabPutStringCopy(ParamsGetOrCreatePlayControl(copy), "Caller", caller ? caller : "Velm:Unknown");
  ZvCabPtr accepted(CmdMgrRunUI(manager, copy));
  if (!accepted) return false;
  // Emptied before copying, so that entries the dialog removed do not survive. The cabinet itself
  // stays the same one, which matters when it is the record's own "Params".
  ZvCabMakeEmpty(params);
  ZvCabCopy(accepted.get(), params);
  ZvCabRemove(params, "Interactive");
  return true;
}

bool CmdRecRunUIFromCmdRecOwnParams(SZvCab* record, const char* caller) {
  return CmdRecRunUIFromCmdRec(record, ZvCabGetCab(record, "Params"), caller);
}

bool PrepareCabForUndoProcessing(SZvCab* record) {
  SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(record, "Command", ASAtomNull));
  if (manager == nullptr) return false;
  SZvCab* control = ZvCabGetCab(manager, "Control");
  // Undo looks its properties and callback up under "Control" of the record. A command without one
  // gets an empty cabinet, so that nothing stored with the record is used in its place.
  ZvCabPutCab(record, "Control", control ? ZvCabDup(control) : ZvCabNewInner());
  return true;
}

bool PDDocHasUndoableCommand(PDDoc doc, ASAtom* key) {
  if (key) *key = ASAtomFromString("X");
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc, nullptr));
  SZvCab* last = list ? CommandListGetLastCommand(list.get(), nullptr) : nullptr;
  if (last == nullptr) return false;
  // The key is given out before it is known whether undo is possible, so a caller can still name
  // the command after a false answer.
  if (key) *key = ZvCabGetAtom(last, "Command", ASAtomNull);
  // The preparation and the document pointer go into a copy; the list's record stays as it was
  // read.
  ZvCabPtr copy(ZvCabDup(last));
  if (!PrepareCabForUndoProcessing(copy.get())) return false;
  ZvCabPutPointerNamedType(copy.get(), "Params:Source:Source", kTypeZvPDDoc, doc, nullptr);
  return ProcManBoolProperty(copy.get(), "Control:Props:CanUndo", ZvCabGetCab(copy.get(), "Params"));
}

bool UndoConfirm(PDDoc doc, SZvCab* record) {
  (void)doc;
  SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(record, "Command", ASAtomNull));
  const char* unknown = GetSystemMessage("common.unknownorbad");
  const char* name = manager ? ZvCabGetString(manager, "Name") : nullptr;
  // Kept as the answer when the record has no "Instance:Time".
  std::string since = unknown;
  if (const char* time = ZvCabGetString(record, "Instance:Time")) {
    char now[32];
    char text[512];
    DescribeAcrobatTimeStampDifference(text, sizeof text, time, GetAcrobatTimeStamp(now, sizeof now));
    since = text;
  }
  const std::string question = FormatSystemMessage("confirm.undo", {name ? name : unknown, since});
  return ConfirmMessageUTF8(question.c_str(), 1) == 1;
}

bool PerformUndoOnPDDoc(PDDoc doc, bool withoutAsking) {
  std::string description;
  // The description is read along with the list because storing the shortened list writes it back.
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc, &description));
  ASInt32 index = -1;
  SZvCab* last = list ? CommandListGetLastCommand(list.get(), &index) : nullptr;
  if (last == nullptr) return false;
  // Undo changes the document as much as a forward run does.
  ExceptionIfPDDocProtected(doc);
  if (!withoutAsking && !UndoConfirm(doc, last)) return false;
  // Works on a copy, because the run adds a document pointer and flags that must not reach the
  // stored list.
  ZvCabPtr process(ZvCabDup(last));
  if (!PrepareCabForUndoProcessing(process.get())) return false;
  ZvCabPutPointerNamedType(process.get(), "ProcMan:PDDoc", kTypeZvPDDoc, doc, nullptr);
  // Set to false over whatever the record holds; only a callback that sets it to true counts as
  // having undone the run.
  ZvCabPutBool(process.get(), "ProcMan:Undone", false);
  {
    ZvCabPtr argument(ZvCabNewInner());
    ProcManDoCallback(process.get(), argument.get(), "Control:Undo");
  }
  // An undo that says it undid the run but stopped counts as not undone.
  if (!ZvCabGetBool(process.get(), "ProcMan:Undone", false) || ProcManIsCancelled(process.get())) return false;
  // The record goes only after a successful undo, by its number key. The next call then finds the
  // record before it as the last one.
  ZvCabRemoveNumKey(list.get(), index);
  PDDocStoreCommandListFromZvCab(doc, list.get(), description.c_str(), CommandListStoreWithoutAttachment());
  return true;
}
