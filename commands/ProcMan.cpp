// The process manager's run, its callbacks and its helpers for callbacks:
// see ProcMan.h. Range resolution lives in ProcManRange.cpp.
#include "commands/ProcMan.h"

#include <cstring>
#include <memory>
#include <string>

#include "commands/CmdHistory.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CommandSeams.h"
#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/glue/ViewGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "host/api/HostException.h"
#include "pdf/Destinations.h"
#include "pdf/PageAccess.h"
#include "pdf/PageOwnership.h"
#include "pdf/docinfo/DocProtection.h"

namespace {

constexpr char kTypeProgressMonitor[] = "ProgressMonitor";
constexpr char kTypeVoidPointer[] = "void *";
constexpr ASInt32 kViewModeNoPanel = 1;
constexpr ASInt32 kViewModeThumbnails = 2;

std::string Cut(const std::string& text, std::size_t limit) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), limit));
}

// What the run changed, to be put back when it ends.
struct RunState {
  AVDoc thumbsView = nullptr;  // view switched away from thumbnails
  // The source window hidden while the command runs; shown again when the
  // state goes, also when the run ends with an error.
  std::unique_ptr<ZvHiddenDocWindow> hidden;
};

// Calls a stage with a fresh argument cabinet, destroyed also when the callback raises.
void CallStage(SZvCab* process, const char* stage, PDPage page = nullptr) {
  ZvCabPtr argument(ZvCabNewInner());
  if (page) ZvCabPutPointerNamedType(argument.get(), "PDPage", kTypePDPage, page, nullptr);
  ProcManDoCallback(process, argument.get(), stage);
}

void ResolveSource(SZvCab* process) {
  const ASAtom type = ZvCabGetAtom(process, "Source:SourceType", ASAtomFromString("Default"));
  const std::string name = ASAtomGetString(type) ? ASAtomGetString(type) : "";
  if (name == "Default" || name == "CurrentAVDoc") {
    AVDoc view = AVAppGetActiveDoc();
    if (view == nullptr) {
      ParamError(process, GetSystemMessage("pmint.err.no.currentavdoc"));
      return;
    }
    ProcManCheckSourceChangeDoc(process, view, AVDocGetPDDoc(view));
  } else if (name == "AVDoc") {
    AVDoc view = static_cast<AVDoc>(ZvCabGetPointerNamedType(process, "Source:Source", kTypeZvAVDoc));
    if (view == nullptr) {
      ParamError(process, GetSystemMessage("pmint.err.no.avdoc"));
      return;
    }
    ProcManCheckSourceChangeDoc(process, view, AVDocGetPDDoc(view));
  } else if (name == "PDDoc") {
    PDDoc doc = static_cast<PDDoc>(ZvCabGetPointerNamedType(process, "Source:Source", kTypeZvPDDoc));
    if (doc == nullptr) {
      ParamError(process, GetSystemMessage("cmd.list.2.a.5"));
      return;
    }
    ZvCabPutPointerNamedType(process, "ProcMan:PDDoc", kTypeZvPDDoc, doc, nullptr);
  } else if (name == "None" || name == "PlatformFileName" || name == "Link") {
    // No source document.
  } else {
    ParamErrorString(process, GetSystemMessage("pmint.err.bad.sourcetype"), name.c_str());
  }
}

// A command that works on the pages of its source (it has a per-page stage,
// or the "WorksOnPages" property) has nothing to do on a document without
// pages: the run is refused with a message instead of ending as if it had
// done its work.
void RefuseDocumentWithoutPages(SZvCab* process) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (doc == nullptr || PDDocGetNumPages(doc) > 0) return;
  if (!ZvCabKnown(process, "Control:PerPage") &&
      !ProcManBoolProperty(process, "Control:Props:WorksOnPages", ZvCabGetCab(process, "Params")))
    return;
  ParamError(process, GetSystemMessage("procmgr.err.nopages"));
}

bool HasPerPageStage(SZvCab* process) {
  return ZvCabGetFunctionPointerNamedType(process, "Control:PerPage", kTypeProcManCallback) != nullptr;
}

// The command's one check of its parameters, on what the run will use
// (the parameters with the range of the source resolved by now), before
// any stage works: a setting its dialog would refuse stops the run with a
// message that names the setting, its value and where it came from.
void RefuseParams(SZvCab* process) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  if (params == nullptr || !ZvCabKnown(process, kCmdParamsCheckKey)) return;
  ZvCabPtr view(ZvCabDup(params));
  if (SZvCab* source = ZvCabGetCab(process, "Source")) ZvCabPutCab(view.get(), "Source", ZvCabDup(source));
  const CmdParamRefusals refusals = CmdCheckParams(process, view.get(), ProcManGetSourcePDDoc(process));
  if (refusals.empty()) return;
  ParamError(process,
             CmdParamRefusalMessage(ZvCabGetString(process, "Name"), refusals, CmdParamsOrigin(params)).c_str());
}

void StartProgress(SZvCab* process) {
  const SCmdStatusBox* box = CmdStatusBox();
  if (box == nullptr || box->getProgressMonitor == nullptr) return;
  void* data = nullptr;
  ASProgressMonitor monitor = box->getProgressMonitor(&data, true);
  if (monitor == nullptr) return;
  const char* title = ZvCabGetString(process, "Control:Props:StatusTitle");
  if (title && *title) {
    if (box->setText) box->setText(title);
  } else if (box->open) {
    box->open();
  }
  if (monitor->beginOperation) monitor->beginOperation(data);
  if (monitor->setDuration) monitor->setDuration(ProcManGetNumPagesToDo(process), data);
  ZvCabPutPointerNamedType(process, "Internal:PM", kTypeProgressMonitor, monitor, nullptr);
  ZvCabPutPointerNamedType(process, "Internal:PMData", kTypeVoidPointer, data, nullptr);
}

// The host's major version, asked once per process.
bool HostHidesWindowsWell() {
  static const bool well = [] {
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    return major >= 12;
  }();
  return well;
}

void SwitchSourceView(SZvCab* process, RunState& state) {
  if (ProcManIsCancelled(process) || ZvCabGetBool(process, "Params:NewDoc", false)) return;
  AVDoc view = ProcManGetSourceAVDoc(process);
  if (view == nullptr) return;
  // Commands that change many pages run with the source window hidden, on
  // hosts that hide windows without losing their place (major version 12).
  if (ZvCabGetBool(process, "Control:Props:PerhapsHideDoc", false) && HostHidesWindowsWell()) {
    state.hidden = std::make_unique<ZvHiddenDocWindow>(view);
    return;
  }
  if (ZvCabGetBool(process, "Control:Props:CloseThumbs", false) && AVDocGetViewMode(view) == kViewModeThumbnails) {
    AVDocSetViewMode(view, kViewModeNoPanel);
    state.thumbsView = view;
  }
}

void RestoreSourceView(RunState& state) {
  if (state.thumbsView) AVDocSetViewMode(state.thumbsView, kViewModeThumbnails);
  state.thumbsView = nullptr;
  state.hidden.reset();
}

void PageLoop(SZvCab* process) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (ProcManIsCancelled(process) || doc == nullptr || !HasPerPageStage(process)) return;
  ASInt32 first = 0, last = 0, step = 1;
  ProcManResolveRange(process, &first, &last, &step, kRangeCheckFirst);
  if (ProcManIsCancelled(process)) return;
  auto* monitor =
      static_cast<ASProgressMonitor>(ZvCabGetPointerNamedType(process, "Internal:PM", kTypeProgressMonitor));
  void* monitorData = ZvCabGetPointerNamedType(process, "Internal:PMData", kTypeVoidPointer);
  const SCmdStatusBox* box = CmdStatusBox();
  ASInt32 done = 0;
  ProcManForEachPageOfRange(process, first, last, step, PDDocGetNumPages(doc), [&](ASInt32 index) {
    if (monitor) {
      if (box && box->checkCancel && box->checkCancel(monitorData))
        ProcManMarkCancelProcess(process, GetSystemMessage("procmgr.1.a.1"));
      else if (monitor->setCurrValue) monitor->setCurrValue(done, monitorData);
    }
    if (ProcManIsCancelled(process)) return false;
    const PDPagePtr page(ZvPDDocAcquirePage(doc, index));
    CallStage(process, "Control:PerPage", page.get());
    ++done;
    return !ProcManIsCancelled(process);
  });
}

// A command that works page by page and whose range holds no page of its
// document would do nothing: the run stops before its work starts, saying
// so, rather than be recorded as done.
void RefuseNoPagesToDo(SZvCab* process) {
  if (ProcManIsCancelled(process) || ProcManGetSourcePDDoc(process) == nullptr || !HasPerPageStage(process)) return;
  if (ProcManGetNumPagesToDo(process) <= 0) ProcManRefuseEmptyRange(process);
}

void RunStages(SZvCab* process, RunState& state) {
  // Destinations into pages whose content the command moves follow them in
  // one walk of each document, when the work ends (before the history
  // records it). What pages share, which decides what a page change may
  // write in place, is found once per document for the run.
  DestinationMoveBatch destinations;
  const PageReachBatch shared;
  CallStage(process, "Control:Initialise");
  if (!ProcManIsCancelled(process) && !ZvCabKnown(process, "Source") &&
      ZvCabGetType(process, "Params:Source") == zvCabTypeCab)
    ZvCabPutCab(process, "Source", ZvCabDetachCab(process, "Params:Source"));
  if (!ProcManIsCancelled(process)) ResolveSource(process);
  if (!ProcManIsCancelled(process)) RefuseDocumentWithoutPages(process);
  if (!ProcManIsCancelled(process)) RefuseParams(process);
  if (!ProcManIsCancelled(process)) CallStage(process, "Control:CheckSource");
  if (!ProcManIsCancelled(process)) {
    if (PDDoc doc = ProcManGetSourcePDDoc(process)) ExceptionIfPDDocProtected(doc);
  }
  if (!ProcManIsCancelled(process)) ProcManSetNumPagesToDoEtc(process);
  RefuseNoPagesToDo(process);
  if (ProcManShouldDisplayProgress(process)) StartProgress(process);
  SwitchSourceView(process, state);

  // An error raised by the command's work closes the progress display and
  // leaves the run as it stands: the history is not ended and neither
  // "Cancelled" nor "Terminate" runs, so no stage works on after a failure
  // it did not see coming. The caller of the run reports the error.
  {
    auto closeProgress = ScopeGuard([process] {
      try {
        ProcManProgressTerm(process);
      } catch (...) {
        // The first error is the one reported.
      }
    });
    if (!ProcManIsCancelled(process)) CallStage(process, "Control:Start");
    PageLoop(process);
    if (!ProcManIsCancelled(process)) CallStage(process, "Control:Finish");
    if (ProcManIsCancelled(process)) CallStage(process, "Control:Cancelled");
    destinations.Finish();
    closeProgress.Dismiss();
  }
  ProcManProgressTerm(process);
  if (ProcManIsCancelled(process)) CommandListControllerEndCommandFail(process);
  else CommandListControllerEndCommandOk(process);
  CallStage(process, "Control:Terminate");
  RestoreSourceView(state);
}

}  // namespace

void ProcManRunProcess(SZvCab* process) {
  // Every command's work runs here, also what palettes, dialogs and
  // sequences start without the dispatch: the host holds closes and saves
  // until it ends.
  const ZvGlueCommandScope busy;
  RunState state;
  RunStages(process, state);
}

bool ProcManDoCallback(SZvCab* process, SZvCab* argument, const char* stageKey) {
  auto fn =
      reinterpret_cast<ProcManCallback>(ZvCabGetFunctionPointerNamedType(process, stageKey, kTypeProcManCallback));
  if (fn == nullptr) return false;
  ZvCabPutAtom(argument, "Callback", ASAtomFromString(stageKey));
  // The one rule of a run's outcome: a stage that stopped ends the run as
  // cancelled, so nothing records it as done.
  if (fn(process, argument) == kProcManStopped && !ProcManIsCancelled(process))
    ProcManMarkCancelProcess(process, nullptr);
  return true;
}

ASBool ProcManBoolProperty(SZvCab* cab, const char* propertyKey, SZvCab* params) {
  if (cab == nullptr) return false;
  switch (ZvCabGetType(cab, propertyKey)) {
    case zvCabTypeBool: return ZvCabGetBool(cab, propertyKey, false);
    case zvCabTypeNamedPointer: {
      auto fn = reinterpret_cast<ProcManBoolPropertyProc>(
          ZvCabGetFunctionPointerNamedType(cab, propertyKey, kTypeProcManBoolPropertyProc));
      return fn && params ? fn(cab, params) : false;
    }
    default: return false;
  }
}

bool ProcManShouldDisplayProgress(SZvCab* process) {
  return ZvCabKnown(process, "Control:PerPage") && ZvCabKnown(process, "Control:Props:StatusTitle");
}

void ProcManProgressTerm(SZvCab* process) {
  auto* monitor =
      static_cast<ASProgressMonitor>(ZvCabGetPointerNamedType(process, "Internal:PM", kTypeProgressMonitor));
  if (monitor == nullptr) return;
  void* data = ZvCabGetPointerNamedType(process, "Internal:PMData", kTypeVoidPointer);
  ZvCabRemove(process, "Internal:PM");
  ZvCabRemove(process, "Internal:PMData");
  if (monitor->endOperation) monitor->endOperation(data);
  if (const SCmdStatusBox* box = CmdStatusBox(); box && box->close) box->close();
}

void ProcManMarkCancelProcess(SZvCab* process, const char* reason) {
  if (reason) ZvCabPutStringCopy(process, "ProcMan:CancelReason", reason);
  ZvCabPutBool(process, "ProcMan:Cancelled", true);
}

bool ProcManIsCancelled(SZvCab* process) { return ZvCabGetBool(process, "ProcMan:Cancelled", false); }

AVDoc ProcManGetSourceAVDoc(SZvCab* process) {
  return static_cast<AVDoc>(ZvCabGetPointerNamedType(process, "ProcMan:AVDoc", kTypeZvAVDoc));
}

PDDoc ProcManGetSourcePDDoc(SZvCab* process) {
  return static_cast<PDDoc>(ZvCabGetPointerNamedType(process, "ProcMan:PDDoc", kTypeZvPDDoc));
}

void ProcManCheckSourceChangeDoc(SZvCab* process, AVDoc view, PDDoc doc) {
  ZvCabRemove(process, "ProcMan:AVDoc");
  ZvCabRemove(process, "ProcMan:PDDoc");
  if (view) ZvCabPutPointerNamedType(process, "ProcMan:AVDoc", kTypeZvAVDoc, view, nullptr);
  if (doc) ZvCabPutPointerNamedType(process, "ProcMan:PDDoc", kTypeZvPDDoc, doc, nullptr);
}

PDDoc ProcManGetTargetPDDoc(SZvCab* process) {
  if (auto doc = static_cast<PDDoc>(ZvCabGetPointerNamedType(process, "ProcMan:TargetPDDoc", kTypeZvPDDoc))) return doc;
  if (ZvCabGetBool(process, "Params:NewDoc", false)) {
    if (AVDoc front = AVAppGetActiveDoc()) return AVDocGetPDDoc(front);
  }
  return ProcManGetSourcePDDoc(process);
}

void ProcManSetTargetPDDocKludge(SZvCab* process, PDDoc doc) {
  ZvCabPutPointerNamedType(process, "ProcMan:TargetPDDoc", kTypeZvPDDoc, doc, nullptr);
}

ASInt32 ProcManGetNumPagesToDo(SZvCab* process) { return ZvCabGetInt(process, "ProcMan:PagesToDo", 0); }
ASInt32 ProcManGetFirstPageToDo(SZvCab* process) { return ZvCabGetInt(process, "ProcMan:FirstPage", -1); }
ASInt32 ProcManGetFirstPageToDoIgnoreEvenOdd(SZvCab* process) {
  return ZvCabGetInt(process, "ProcMan:FirstPageIgnoreEvenOdd", -1);
}

namespace {
// The cabinet the source goes into: the parameters of a process cabinet whose
// parameters hold "Source", else the cabinet itself.
SZvCab* SourceHolder(SZvCab* cab) {
  if (SZvCab* params = ZvCabGetCab(cab, "Params"); params && ZvCabKnown(params, "Source")) return params;
  return cab;
}
}  // namespace

void ProcManSetSourceAVDoc(SZvCab* cab, AVDoc view) {
  SZvCab* holder = SourceHolder(cab);
  ZvCabPutAtom(holder, "Source:SourceType", ASAtomFromString("AVDoc"));
  ZvCabPutPointerNamedType(holder, "Source:Source", kTypeZvAVDoc, view, nullptr);
}

void ProcManSetSourcePDDoc(SZvCab* cab, PDDoc doc) {
  SZvCab* holder = SourceHolder(cab);
  ZvCabPutAtom(holder, "Source:SourceType", ASAtomFromString("PDDoc"));
  ZvCabPutPointerNamedType(holder, "Source:Source", kTypeZvPDDoc, doc, nullptr);
}

void ProcManSetSourceCurrentAVDoc(SZvCab* cab) {
  ZvCabPutAtom(SourceHolder(cab), "Source:SourceType", ASAtomFromString("CurrentAVDoc"));
}

void ProcManSetSourceNone(SZvCab* cab) {
  ZvCabPutAtom(SourceHolder(cab), "Source:SourceType", ASAtomFromString("None"));
}

void ParamError(SZvCab* process, const char* message) {
  const std::string text = message ? message : "";
  const std::string reason = Cut(std::string(GetSystemMessage("pmint.err.prefix")) + text, 999);
  ZvCabPutStringCopy(process, "ProcMan:CancelReason", reason.c_str());
  ZvCabPutBool(process, "ProcMan:Cancelled", true);
  ErrMessageUTF8(text.c_str());
}

void ProcManRefuseEmptyRange(SZvCab* process) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const int pages = doc != nullptr ? static_cast<int>(PDDocGetNumPages(doc)) : 0;
  ParamError(process, FormatSystemMessage("procmgr.err.nopagesinrange", {pages}).c_str());
}

void ParamErrorString(SZvCab* process, const char* format, const char* text) {
  const std::string shortFormat = Cut(format ? format : "", 99);
  const std::string shortText = Cut(text ? text : "", 99);
  const SFormatArg args[] = {SFormatArg(shortText.c_str())};
  std::string message;
  if (!FormatCheckedString(message, shortFormat.c_str(), args, 1)) message = shortFormat + " " + shortText;
  ParamError(process, message.c_str());
}
