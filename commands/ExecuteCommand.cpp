// Running a command by key and the remembered parameters: see ExecuteCommand.h.
#include "commands/ExecuteCommand.h"

#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "commands/VFPersist.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"

namespace {

// Runs commands by key and keeps their parameters in the persistent stores. A run picks working
// parameters, either the caller's or an open write on the Last key, passes them through the dialog
// and the process as copies, and stores the write only at the end. Whatever leaves earlier
// discards the write, so the remembered values stay as they were. The load and merge functions use
// the same keys outside a run, and the last two functions are callbacks' helpers that work on the
// process cabinet.
constexpr char kCommandNotFound[] = "Internal error: command not found";

// The same text must be built for reading and for writing, or a command would not find what it
// remembered: key "Crop" gives "Last:Crop".
std::string LastKey(ASAtom key) {
  const char* text = ASAtomGetString(key);
  return std::string("Last:") + (text ? text : "");
}

SZvCab* FindCommandOrReport(ASAtom key) {
  SZvCab* manager = key == ASAtomNull ? nullptr : CmdCollFindCommand(nullptr, key);
  if (manager == nullptr) ErrMessageUTF8(kCommandNotFound);
  return manager;
}

// An open write on a persistent key, ended without storing unless stored.
class PersistWrite {
 public:
  PersistWrite(SZvCabPersist* store, std::string key) : store_(store), key_(std::move(key)) {
    // Asked before the write opens, so the answer tells whether the key was there before this
    // write; callers use it to decide whether to start from the defaults.
    existed_ = ZvCabPersistExists(store_, key_.c_str());
    cab_ = ZvCabPersistStartCabWrite(store_, key_.c_str());
  }
  // Runs on early returns and on exceptions too, which is how a cancelled dialog or a failed
  // process leaves the stored cabinet unchanged.
  ~PersistWrite() {
    if (cab_) ZvCabPersistEndDiscardCabWrite(store_, key_.c_str(), cab_);
  }
  PersistWrite(const PersistWrite&) = delete;
  PersistWrite& operator=(const PersistWrite&) = delete;
  SZvCab* cab() const { return cab_; }
  bool existed() const { return existed_; }
  void Store() {
    ZvCabPersistEndStoreCabWrite(store_, key_.c_str(), cab_);
    // Marks the write as ended, so the destructor does not discard it a second time. After this,
    // cab() answers null.
    cab_ = nullptr;
  }

 private:
  SZvCabPersist* store_;
  std::string key_;
  SZvCab* cab_ = nullptr;
  bool existed_ = false;
};

}  // namespace

ASInt32 ExecuteVFCommand(ASAtom key, bool reset, bool runUI, bool runProcess, SZvCab* params, bool allowNewDoc,
                         bool interactive, bool sourceGiven, SZvCab** result, SZvCab* oldResult, const char* caller) {
  if (result) *result = nullptr;
  SZvCab* manager = FindCommandOrReport(key);
  if (manager == nullptr) return 0;
  // A command run by key from any window (a palette's Apply, a panel) holds
  // the host's busy mark from its dialog to its stored parameters.
  const ZvGlueCommandScope busy;
  SZvCabPersist* mainStore = VFMainPersist();
  ManualImpositionSetActiveFlagBasedOnCommand(key);

  SZvCab* defaultsSource = ZvCabGetCab(manager, "DefaultParams");
  ZvCabPtr defaults(defaultsSource ? ZvCabDup(defaultsSource) : ZvCabNewInner());
  // Stays null when the caller gave parameters; the test before storing relies on that to leave
  // the Last key alone.
  std::unique_ptr<PersistWrite> write;
  // The defaults come in only on a reset or when nothing was remembered. Otherwise the caller's or
  // the remembered values are used as they are, without filling in keys they lack.
  SZvCab* working = params;
  if (working) {
    if (reset) {
      ZvCabMakeEmpty(working);
      ZvCabCopy(defaults.get(), working);
    }
  } else {
    write = std::make_unique<PersistWrite>(mainStore, LastKey(key));
    working = write->cab();
    if (!write->existed()) {
      ZvCabCopy(defaults.get(), working);
    } else if (reset) {
      // Emptied before the copy, since copying alone would leave remembered keys that the defaults
      // do not have.
      ZvCabPersistMakeWritableEmpty(working);
      ZvCabCopy(defaults.get(), working);
    }
  }
  defaults.reset();

  if (runUI || runProcess) {
    // A caller name given here replaces the one in the play control. Without one, a "Caller"
    // already there is kept, as in a replay's parameters, and "Velm:Unknown" is used only when
    // there is none.
    SZvCab* play = static_cast<SZvCab*>(ZvCabGetPointerNamedType(working, ".PlayControl", kTypeZvCab));
    if (play == nullptr || caller != nullptr || ZvCabGetString(play, "Caller") == nullptr)
      ZvCabPutStringCopy(ParamsGetOrCreatePlayControl(working), "Caller", caller ? caller : "Velm:Unknown");
    // Where the values come from, for the messages of the command's check:
    // its dialog, or the settings of its last run. Values a caller gives
    // keep the origin it set (a replay's step), else are named by the caller.
    if (runUI) CmdParamsSetOrigin(working, GetSystemMessage("cmdcheck.origin.dialog"));
    else if (params == nullptr) CmdParamsSetOrigin(working, GetSystemMessage("cmdcheck.origin.last"));
  }

  if (runUI) {
    if (!allowNewDoc) ZvCabPutBool(working, "NewDoc", false);
    ZvCabPutBool(working, "Interactive", interactive);
    // The dialog edits a duplicate, so a cancel leaves the working parameters without its edits.
    ZvCabPtr accepted(CmdMgrRunUI(manager, ZvCabDup(working)));
    if (!accepted) return 0;  // the write ends without storing
    // The accepted cabinet replaces the working one entirely; without emptying first, keys removed
    // in the dialog would come back.
    ZvCabPersistMakeWritableEmpty(working);
    ZvCabCopy(accepted.get(), working);
  }

  // Stays 0 when only the dialog is asked for, even though an accepted dialog's parameters are
  // stored below.
  ASInt32 answer = 0;
  if (runProcess) {
    // The process gets its own duplicate, so the source and the flags set here, and whatever the
    // run adds, do not end up in the remembered parameters.
    SZvCab* run = ZvCabDup(working);
    if (!allowNewDoc) ZvCabPutBool(run, "NewDoc", false);
    ZvCabPutBool(run, "Interactive", interactive);
    if (!sourceGiven) {
      if (interactive) ProcManSetSourceCurrentAVDoc(run);
      else ProcManSetSourceNone(run);
    }
    // The document is the one named in the source or, when the source type is "CurrentAVDoc", that
    // of the front view. It is needed before the run starts, because the inherited resources are
    // updated first.
    PDDoc doc = static_cast<PDDoc>(ZvCabGetPointerNamedType(run, "Source:Source", kTypeZvPDDoc));
    if (doc == nullptr && ZvCabGetAtom(run, "Source:SourceType", ASAtomNull) == ASAtomFromString("CurrentAVDoc")) {
      if (AVDoc front = AVAppGetActiveDoc()) doc = AVDocGetPDDoc(front);
    }
    UpdateGlobalInheritedResourcesToIndirect(doc);
    answer = CmdMgrRunProcess(manager, run, result, oldResult, DefaultCommandListController()) ? 1 : 0;
  }

  // The parameters are remembered as after a success only after one: a run
  // that was cancelled or stopped (a question answered Cancel, a refusal,
  // nothing placed) leaves them as they were, as a cancelled dialog does.
  if (write && (!runProcess || answer == 1)) {
    // The play control belongs to this run (or to a replay's caller): it is
    // never remembered.
    ZvCabRemove(working, ".PlayControl");
    // Reached after a successful run, or without a run once the dialog, if one was asked for, was
    // accepted.
    write->Store();
  }
  return answer;
}

// The source is written into the caller's own parameters, not into a copy. The view wins when both
// are given; with neither, sourceGiven is false and ExecuteVFCommand chooses the source by the
// interactive flag.
ASInt32 ExecuteVFCommandWithSource(AVDoc view, PDDoc doc, ASAtom key, SZvCab* params, bool allowNewDoc,
                                   bool interactive, SZvCab** result, SZvCab* oldResult, const char* caller) {
  if (view) ProcManSetSourceAVDoc(params, view);
  else if (doc) ProcManSetSourcePDDoc(params, doc);
  return ExecuteVFCommand(key, false, false, true, params, allowNewDoc, interactive, view || doc, result, oldResult,
                          caller);
}

// Stored parameters are returned whole, without merging in defaults for keys they lack. An unknown
// key still yields an empty cabinet after the message, so callers always get one to own.
SZvCab* LoadVFCommandParams(ASAtom key) {
  SZvCab* manager = FindCommandOrReport(key);
  if (manager == nullptr) return ZvCabNewInner();
  if (SZvCab* stored = ZvCabPersistGetCabRead(VFMainPersist(), LastKey(key).c_str())) return stored;
  SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams");
  return defaults ? ZvCabDup(defaults) : ZvCabNewInner();
}

// With defaults A=1, B=2 and nothing stored, merging B=3 stores A=1, B=3. Merging A=5 later gives
// A=5, B=3, since the defaults are then no longer consulted.
void MergeAndStoreVFCommandParams(ASAtom key, SZvCab* params) {
  SZvCab* manager = FindCommandOrReport(key);
  if (manager == nullptr) return;
  PersistWrite write(VFMainPersist(), LastKey(key));
  if (!write.existed()) {
    if (SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams")) ZvCabCopy(defaults, write.cab());
  }
  if (params) ZvCabCopy(params, write.cab());
  write.Store();
}

SZvCab* LoadVFParameters(const char* key) {
  SZvCabPersist* store = SelectVFPersist(key);
  if (store == nullptr) return ZvCabNewInner();
  return ZvCabPersistGetCabRead(store, key);
}

SZvCab* LoadVFParametersNoNull(const char* key) {
  SZvCab* cab = LoadVFParameters(key);
  return cab ? cab : ZvCabNewInner();
}

// A null cabinet changes no stored value, but the key is still opened and stored.
void MergeAndStoreVFParameters(const char* key, SZvCab* cab) {
  SZvCabPersist* store = SelectVFPersist(key);
  if (store == nullptr) return;
  PersistWrite write(store, key);
  if (cab) ZvCabCopy(cab, write.cab());
  write.Store();
}

// With a null cabinet the key remains, holding an empty cabinet.
void DestroyAndRestoreVFParameters(const char* key, SZvCab* cab) {
  SZvCabPersist* store = SelectVFPersist(key);
  if (store == nullptr) return;
  PersistWrite write(store, key);
  ZvCabPersistMakeWritableEmpty(write.cab());
  if (cab) ZvCabCopy(cab, write.cab());
  write.Store();
}

// The keys are moved out of a loaded copy, so the stored "UI:" cabinet still has them afterwards.
void VFUIParamsMergeIn(SZvCab* params, const char* name, const char* const* keys) {
  ZvCabPtr stored(LoadVFParameters((std::string("UI:") + name).c_str()));
  if (stored) ZvCabMoveKeyList(stored.get(), params, keys);
}

// The listed keys are gone from the parameters on return; a caller that still needs them has to
// merge them in again.
void VFUIParamsMergeOut(SZvCab* params, const char* name, const char* const* keys) {
  ZvCabPtr moved(ZvCabNewInner());
  ZvCabMoveKeyList(params, moved.get(), keys);
  MergeAndStoreVFParameters((std::string("UI:") + name).c_str(), moved.get());
}

// The parameters are a new cabinet that the record takes over, so editing the record does not
// touch the Last key.
SZvCab* VFSingleCommandFromLast(ASAtom key, ASInt32 uiMode) {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatOneCommand);
  ZvCabPutAtom(record, "UIMode", ASAtomFromString(CmdUIModeName(uiMode)));
  ZvCabPutAtom(record, "Command", key);
  ZvCabPutCab(record, "Params", LoadVFCommandParams(key));
  char stamp[32];
  ZvCabPutStringCopy(record, "Stats:Created", GetAcrobatTimeStamp(stamp, sizeof stamp));
  return record;
}

void VFCommandProcessingPage(SZvCab* process, SZvCab* argument) {
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  if (page == nullptr) return;
  const ASInt32 index = PDPageGetNumber(page);
  // The missing key marks the first page of a run, so the page count and the current page are
  // recorded once, as they were at that moment.
  if (!ZvCabKnown(process, "Result:FirstPage")) {
    ZvCabPutInt(process, "Result:FirstPage", index);
    ZvCabPutInt(process, "Result:DocPages", PDDocGetNumPages(PDPageGetDoc(page)));
    AVDoc view = ProcManGetSourceAVDoc(process);
    AVPageView pageView = view ? AVDocGetPageView(view) : nullptr;
    if (pageView) {
      ZvCabPutInt(process, "Result:CurrentPage", AVPageViewGetPageNum(pageView));
    } else {
      // Without a view, the current page is carried over from the previous result, so that later
      // commands of a replay can still find it. A negative value means none was known.
      const ASInt32 old = ZvCabGetInt(process, "OldResult:CurrentPage", -1);
      if (old >= 0) ZvCabPutInt(process, "Result:CurrentPage", old);
    }
  }
  ZvCabPutInt(process, "Result:FirstPage", index);
  ZvCabPutInt(process, "Result:PagesProcessed", ZvCabGetInt(process, "Result:PagesProcessed", 0) + 1);
}

// Acts only on a document without a view whose range is "CurrentPage"; other sources pass
// unchanged. It turns the range into a fixed one-page "SubDoc". The remembered page counts from 0
// and the range from 1: remembered 4 of 10 pages gives From and To 5, while remembered 4 of 3
// pages stops the run.
EProcManOutcome VFCommandCheckSource(SZvCab* process, SZvCab* argument) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (doc == nullptr || ProcManGetSourceAVDoc(process) != nullptr) return kProcManDone;
  if (ZvCabGetAtom(process, "Source:Range:RangeType", ASAtomNull) != ASAtomFromString("CurrentPage"))
    return kProcManDone;
  const ASInt32 remembered = ZvCabGetInt(process, "OldResult:CurrentPage", -1);
  const ASInt32 n = PDDocGetNumPages(doc);
  ASInt32 page = 0;
  if (remembered < 0) {
    // With no remembered page, only a one-page document leaves no doubt about which page is meant;
    // otherwise the range stays "CurrentPage".
    if (n != 1) return kProcManDone;
    WarnMessageUTF8(GetSystemMessage("impcmd.1.a.4"));
    page = 1;
  } else if (remembered < n) {
    WarnMessageUTF8(FormatSystemMessage("impcmd.1.a.1", {remembered + 1}).c_str());
    page = remembered + 1;
  } else {
    ErrMessageUTF8(FormatSystemMessage("impcmd.1.a.2", {remembered + 1}).c_str());
    return kProcManStopped;
  }
  ZvCabPutAtom(process, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(process, "Source:Range:From", page);
  ZvCabPutInt(process, "Source:Range:To", page);
  return kProcManDone;
}
