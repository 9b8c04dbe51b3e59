// Helpers of the composite commands' tests: see CompositeTestSupport.h.
#include "CompositeTestSupport.h"

#include <gtest/gtest.h>

#include "core/cabinet/ZvCabArrayIndex.h"
#include "host/api/HostException.h"

#include "PdfTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "engine/OrderList.h"
#include "imposition/NupCommand.h"
#include "sequences/ConditionCommand.h"
#include "sequences/PartialsCommand.h"
#include "sequences/SequenceCommands.h"

namespace {

// Shared log of the marking command: MarkStart appends to it and TakeMarkRuns empties it. It lives
// as long as the program, so a test has to drain it before counting its own runs.
std::vector<MarkRun> gRuns;

// The run is logged before the mark is acted on, so a mark such as "!x" leaves an entry although
// its run is cancelled.
EProcManOutcome MarkStart(SZvCab* process, SZvCab*) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const char* mark = ZvCabGetString(process, "Params:Mark");
  const std::string text = mark ? mark : "";
  // A page count of -1 means that the process had no source document, as distinct from a document
  // with 0 pages.
  gRuns.push_back({text, doc ? PDDocGetNumPages(doc) : -1});
  if (!text.empty() && text[0] == '!') ProcManMarkCancelProcess(process, "failed on purpose");
  // The page count is checked first because the turn needs a page 0 to exist.
  if (!text.empty() && text[0] == '@' && doc && PDDocGetNumPages(doc) > 0) OrderListRotatePage(doc, 0, 1);
  return kProcManDone;
}

}  // namespace

void RegisterCompositeCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  UseEnglishMessages();
  InstallSequenceCommands();
  InitVFCommands();
  // Another test may have built the registry before these were installed.
  for (SZvCab* (*make)() : {&NewCmdMgrForCondition, &NewCmdMgrForPartials, &NewCmdMgrForNup}) {
    // A manager made here is either handed to the registry or destroyed when its key is already
    // known, so a command is neither registered twice nor leaked.
    SZvCab* made = make();
    if (CmdCollFindCommand(nullptr, ZvCabGetAtom(made, "Key", ASAtomNull)) == nullptr) CmdCollAddCommand(nullptr, made);
    else ZvCabDestroy(made);
  }
  SZvCab* manager = NewCmdMgr("cmd.list.5.a.4", "SeqMark");
  ZvCabPutStringCopy(manager, "Name", "Mark");
  CmdPutCallback(manager, "Control:Start", MarkStart);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdCollAddCommand(nullptr, manager);
}

std::vector<MarkRun> TakeMarkRuns() {
  std::vector<MarkRun> runs;
  // Swapping with an empty vector returns the log and clears it in one step.
  runs.swap(gRuns);
  return runs;
}

// Keys follow the order of the marks from 0: {"a", "b"} gives records 0 and 1. No marks gives an
// empty list that callers can fill themselves.
SZvCab* MarkList(const std::vector<std::string>& marks) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutStringCopy(params.get(), "Mark", marks[i].c_str());
    ZvCabPutCab(list, std::to_string(i).c_str(),
                CommandListBuildCommandRecord(nullptr, kCmdCatHistoryItem, "SeqMark", params.get()));
  }
  return list;
}

void AppendMessage(SZvCab* list, const char* text, const char* type) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Message", text);
  ZvCabPutAtom(params.get(), "Type", ASAtomFromString(type));
  // The new record goes one past the highest key, so after MarkList({"a"}) it gets key 1 and plays
  // last.
  const ASInt32 next = ZvCabArrayMaxKey(list) + 1;
  ZvCabPutCab(list, std::to_string(next).c_str(),
              CommandListBuildCommandRecord(nullptr, kCmdCatHistoryItem, "Message", params.get()));
}

SZvCab* MessageList(const char* text, const char* type) {
  SZvCab* list = MarkList({});
  AppendMessage(list, text, type);
  return list;
}

bool RunCommandOn(const char* key, SZvCab* params, PDDoc doc, SZvCab* playControl) {
  SZvCab* manager = CmdCollFindCommand(nullptr, ASAtomFromString(key));
  if (manager == nullptr) return false;
  // The document and the play control are written into a duplicate, so a test can run the same
  // params again on another document.
  SZvCab* copy = ZvCabDup(params);
  ProcManSetSourcePDDoc(copy, doc);
  if (playControl) ZvCabPutPointerNamedType(copy, ".PlayControl", kTypeZvCab, playControl, nullptr);
  try {
    return CmdMgrRunProcess(manager, copy, nullptr, nullptr, nullptr);
  } catch (const HostException& e) {
    char text[300] = "";
    ASGetErrorString(e.code(), text, sizeof text);
    ADD_FAILURE() << "host error " << e.system() << "/" << ErrGetCode(e.code()) << ": " << text;
    return false;
  }
}
