// Helpers shared by the command system's tests: see CommandsTestSupport.h.
#include "CommandsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "commands/CmdColl.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"

// Supplies the commands that the tests run, the environment they run in, and small file and
// message helpers. A global test environment points the settings folders at a fresh place, starts
// the command system and registers the test commands before the first test. When such a command
// runs, its callbacks append to gCalls, and parameters of the run steer what they answer. Both
// globals are shared by the whole process and are not cleared here, so a test that compares them
// must clear them first.
std::vector<std::string> gCalls;
int gStagesNotBusy = 0;

namespace {

bool StageIs(SZvCab* process, const char* key, const char* stage) {
  // If the cabinet answers null for the key, no stage matches, so an unsteered run goes through
  // its stages undisturbed.
  const char* wanted = ZvCabGetString(process, key);
  return wanted && std::string(wanted) == stage;
}

// Records the stage; "Test:CancelIn" marks the run cancelled there, and
// "Test:StopIn" only answers that the stage stopped (as a question answered
// Cancel does), marking nothing.
EProcManOutcome Record(SZvCab* process, const char* stage, ASInt32 page = -1) {
  // Recorded before any steering, so a stage that raises still shows in gCalls. A negative page
  // marks a stage without pages.
  gCalls.push_back(page < 0 ? std::string(stage) : std::string(stage) + ":" + std::to_string(page));
  if (!zvhost::HostCommandRunning()) ++gStagesNotBusy;
  if (StageIs(process, "Params:Test:CancelIn", stage)) ProcManMarkCancelProcess(process, "test cancel");
  // Without "Test:RaiseAtPage" the default is the page itself, so the first page handled raises;
  // with 2, pages 0 and 1 pass. Stages without a page ignore that setting.
  if (StageIs(process, "Params:Test:RaiseIn", stage) &&
      (page < 0 || page == ZvCabGetInt(process, "Params:Test:RaiseAtPage", page)))
    ASRaise(TestRaisedError());
  // A cancel marked above does not change this answer; the stage reports a stop only for
  // "Test:StopIn".
  return ProcManOutcome(!StageIs(process, "Params:Test:StopIn", stage));
}

EProcManOutcome OnInitialise(SZvCab* p, SZvCab*) { return Record(p, "Initialise"); }
EProcManOutcome OnCheckSource(SZvCab* p, SZvCab*) { return Record(p, "CheckSource"); }
EProcManOutcome OnStart(SZvCab* p, SZvCab*) {
  // Set before Record, which may raise and not come back here.
  ZvCabPutBool(p, "Result:Started", true);
  return Record(p, "Start");
}
EProcManOutcome OnPerPage(SZvCab* p, SZvCab* argument) {
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", "PDPage"));
  VFCommandProcessingPage(p, argument);
  return Record(p, "PerPage", PDPageGetNumber(page));
}
EProcManOutcome OnFinish(SZvCab* p, SZvCab*) { return Record(p, "Finish"); }
EProcManOutcome OnCancelled(SZvCab* p, SZvCab*) { return Record(p, "Cancelled"); }
EProcManOutcome OnTerminate(SZvCab* p, SZvCab*) { return Record(p, "Terminate"); }
EProcManOutcome OnUndo(SZvCab* p, SZvCab*) {
  // Added directly instead of through Record, so the steering parameters and the busy count do not
  // apply to an undo.
  gCalls.push_back("Undo");
  ZvCabPutBool(p, "ProcMan:Undone", true);
  return kProcManDone;
}

// The raise comes before the count, and the count before the refusal: a raising dialog leaves
// "Test:Runs" alone, while a refusing one has already changed it in the parameters it was given.
ASBool TestDialog(SZvCab*, SZvCab* params) {
  gCalls.push_back("Dialog");
  if (ZvCabGetBool(params, "Test:DialogRaises", false)) ASRaise(TestRaisedError());
  ZvCabPutInt(params, "Test:Runs", ZvCabGetInt(params, "Test:Runs", 0) + 1);
  return !ZvCabGetBool(params, "Test:Refuse", false);
}

SZvCab* Describe(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  ZvCabPutStringCopy(lines, "0", "Test command");
  ZvCabPutStringCopy(lines, "1", ("  Runs: " + std::to_string(ZvCabGetInt(params, "Test:Runs", 0))).c_str());
  return lines;
}

// Builds the manager without registering it, so that the caller can still add properties before
// handing it to a collection. The key also serves as the name.
SZvCab* SimpleCommand(const char* key) {
  SZvCab* manager = NewCmdMgr("cmd.list.5.a.4", key);
  ZvCabPutStringCopy(manager, "Name", key);
  CmdPutCallback(manager, "Control:Start", OnStart);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetDescriber(manager, Describe);
  return manager;
}

class CommandsEnvironment : public ::testing::Environment {
 public:
  // The folder variables are set before InitVFCommands, so whatever reads them from then on finds
  // the test folder. Registration comes last because it adds to the default collection.
  void SetUp() override {
    // A settings folder per process: ctest runs the tests of this program side by side.
    const std::string home = CommandsTestFolder("home-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    UseEnglishMessages();
    gAutoMessageMode = 1;  // messages to the standard error stream
    InitVFCommands();
    RegisterTestCommands();
  }
};

// The initialiser runs before main, early enough for the test run to see the environment.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new CommandsEnvironment);

}  // namespace

ASErrorCode TestRaisedError() {
  // Registered on the first call only; later calls answer the same code.
  static ASErrorCode code = ASRegisterErrorStringUTF8(ErrAlways, "Test error raised by a callback");
  return code;
}

void RegisterTestCommands() {
  SZvCab* recorder = NewCmdMgr("cmd.list.5.a.4", "TestRecorder");
  ZvCabPutStringCopy(recorder, "Name", "Recorder");
  CmdPutCallback(recorder, "Control:Initialise", OnInitialise);
  CmdPutCallback(recorder, "Control:CheckSource", OnCheckSource);
  CmdPutCallback(recorder, "Control:Start", OnStart);
  CmdPutCallback(recorder, "Control:PerPage", OnPerPage);
  CmdPutCallback(recorder, "Control:Finish", OnFinish);
  CmdPutCallback(recorder, "Control:Cancelled", OnCancelled);
  CmdPutCallback(recorder, "Control:Terminate", OnTerminate);
  ZvCabPutBool(recorder, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(recorder, "Control:Props:CloseThumbs", true);
  ZvCabPutStringCopy(recorder, "Control:Props:StatusTitle", "Recording");
  CmdMgrSetDescriber(recorder, Describe);
  CmdCollAddCommand(nullptr, recorder);

  SZvCab* undoable = SimpleCommand("TestUndoable");
  CmdPutCallback(undoable, "Control:Undo", OnUndo);
  ZvCabPutBool(undoable, "Control:Props:CanUndo", true);
  CmdCollAddCommand(nullptr, undoable);

  CmdCollAddCommand(nullptr, SimpleCommand("TestNoUndo"));

  SZvCab* ignored = SimpleCommand("TestIgnored");
  ZvCabPutBool(ignored, "Control:Props:IgnoreInList", true);
  CmdCollAddCommand(nullptr, ignored);

  SZvCab* dialog = SimpleCommand("TestDialog");
  // A default that no test sets itself: finding 7 in the remembered parameters shows that the
  // defaults were merged into the run.
  ZvCabPutInt(ZvCabGetCab(dialog, "DefaultParams"), "Test:Default", 7);
  CmdMgrSetUI(dialog, TestDialog);
  CmdCollAddCommand(nullptr, dialog);
}

// Deletes what an earlier call with the same name left, so files that must live side by side need
// one call or different names.
std::string CommandsTestFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(ZV_BIN_DIR) / ".." / "test-output" / "commands" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.lexically_normal().string();
}

std::string MakePagesPdf(const std::string& path, int pages) {
  std::vector<FixturePage> spec(pages);
  for (int i = 0; i < pages; ++i)
    spec[i].contents = {"BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET"};
  return MakeFixturePdf(path, spec);
}

SZvCab* ParamsForDoc(PDDoc doc) {
  SZvCab* params = ZvCabNewInner();
  ProcManSetSourcePDDoc(params, doc);
  return params;
}

CollectMessages::CollectMessages() : cab_(ZvCabNewInner()), saved_(new SAutoMessageState) {
  // The state is saved before the redirection; the other order would save the redirection itself.
  SaveAutoMessageState(saved_);
  AutoMessageSetZvCabListDest(cab_, 1);
}

// Output is restored before the cabinet is destroyed, so no message can be sent to a freed
// cabinet.
CollectMessages::~CollectMessages() {
  RestoreAutoMessageState(saved_);
  delete saved_;
  ZvCabDestroy(cab_);
}

std::vector<std::string> CollectMessages::Texts() const {
  std::vector<std::string> texts;
  // Messages sit under "0:S", "1:S" and so on; the first key without a text ends the list.
  for (ASInt32 i = 0;; ++i) {
    const std::string key = std::to_string(i) + ":S";
    const char* text = ZvCabGetString(cab_, key.c_str());
    if (text == nullptr) break;
    texts.push_back(text);
  }
  return texts;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as they are for comparisons. A file that cannot be opened reads as
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
