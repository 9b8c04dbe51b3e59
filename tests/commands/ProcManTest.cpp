// The process manager with the recording command on a generated 10-page
// document: the order of the callbacks, page ranges with the even/odd
// filter, cancelling, an error inside a run, parameter errors and the
// page-element syntax that users type.
#include <gtest/gtest.h>

#include "CommandsTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "host/HostView.h"
#include "host/HostViewUi.h"
#include "host/api/HostException.h"

namespace {

class ProcManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    // A folder per test: ctest runs the tests of this program side by side.
    const std::string folder = CommandsTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    path_ = MakePagesPdf(folder + "/ten.pdf", 10);
    doc_ = OpenPdf(path_);
  }

  // Runs the recorder with the parameters (adopted); answers whether it was not cancelled.
  bool Run(SZvCab* params, SZvCab** result = nullptr) {
    return CmdMgrRunProcess(CmdCollFindCommand(nullptr, ASAtomFromString("TestRecorder")), params, result, nullptr,
                            DefaultCommandListController());
  }

  // A run that left through an error keeps its pending history record and
  // the controller's count; tests end it so later tests (in this program,
  // which replay lists and check the count) start clean.
  static void EndPendingRun(ASInt32 token) {
    ZvCabPtr pending(ZvCabNewInner());
    ZvCabPutPointerNamedType(pending.get(), "Work:CommandListController", kTypeZvCab, DefaultCommandListController(),
                             nullptr);
    ZvCabPutInt(pending.get(), "Work:CommandListControllerToken", token);
    CommandListControllerEndCommandFail(pending.get());
  }

  SZvCab* SubDoc(int from, int to, const char* evenOdd) {
    SZvCab* params = ParamsForDoc(doc_.get());
    ZvCabPutAtom(params, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
    ZvCabPutInt(params, "Source:Range:From", from);
    ZvCabPutInt(params, "Source:Range:To", to);
    if (evenOdd) ZvCabPutAtom(params, "Source:Range:EvenOdd", ASAtomFromString(evenOdd));
    return params;
  }

  std::string path_;
  DocPtr doc_;
};

std::vector<std::string> Pages(const std::vector<std::string>& calls) {
  std::vector<std::string> pages;
  for (const std::string& c : calls)
    if (c.rfind("PerPage:", 0) == 0) pages.push_back(c.substr(8));
  return pages;
}

TEST_F(ProcManTest, CallbacksRunInTheirOrderOverEveryPage) {
  SZvCab* result = nullptr;
  EXPECT_TRUE(Run(ParamsForDoc(doc_.get()), &result));
  ZvCabPtr owned(result);
  std::vector<std::string> expected = {"Initialise", "CheckSource", "Start"};
  for (int i = 0; i < 10; ++i) expected.push_back("PerPage:" + std::to_string(i));
  expected.insert(expected.end(), {"Finish", "Terminate"});
  EXPECT_EQ(gCalls, expected);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ZvCabGetInt(result, "PagesProcessed", 0), 10);
  EXPECT_EQ(ZvCabGetInt(result, "FirstPage", -1), 9);
  EXPECT_EQ(ZvCabGetInt(result, "DocPages", 0), 10);
  EXPECT_EQ(ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1), 0);
}

TEST_F(ProcManTest, OddAndEvenPagesOfARange) {
  struct Case {
    int from, to;
    const char* evenOdd;
    std::vector<std::string> pages;
    // clang-format off
  } cases[] = {
      {3, 8, "Odd", {"2", "4", "6"}},
      {3, 8, "Even", {"3", "5", "7"}},
      {1, 10, "Even", {"1", "3", "5", "7", "9"}},
      {1, 10, "Odd", {"0", "2", "4", "6", "8"}},
      {4, 4, "Odd", {}},
      {1, 3, nullptr, {"0", "1", "2"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    gCalls.clear();
    CollectMessages messages;
    // A range whose filter leaves no page did nothing: the run is stopped.
    EXPECT_EQ(Run(SubDoc(c.from, c.to, c.evenOdd)), !c.pages.empty());
    EXPECT_EQ(Pages(gCalls), c.pages) << c.from << "-" << c.to << " " << (c.evenOdd ? c.evenOdd : "Both");
  }
}

TEST_F(ProcManTest, PageCountsOfARange) {
  ZvCabPtr process(ZvCabNewInner());
  ZvCabPutPointerNamedType(process.get(), "ProcMan:PDDoc", "ZvPDDoc", doc_.get(), nullptr);
  ZvCabPutAtom(process.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(process.get(), "Source:Range:From", 3);
  ZvCabPutInt(process.get(), "Source:Range:To", 8);
  ZvCabPutAtom(process.get(), "Source:Range:EvenOdd", ASAtomFromString("Odd"));
  ProcManSetNumPagesToDoEtc(process.get());
  EXPECT_EQ(ProcManGetNumPagesToDo(process.get()), 3);
  EXPECT_EQ(ProcManGetFirstPageToDo(process.get()), 2);
  EXPECT_EQ(ProcManGetFirstPageToDoIgnoreEvenOdd(process.get()), 2);
  ZvCabPutAtom(process.get(), "Source:Range:EvenOdd", ASAtomFromString("Even"));
  ProcManSetNumPagesToDoEtc(process.get());
  EXPECT_EQ(ProcManGetNumPagesToDo(process.get()), 3);
  EXPECT_EQ(ProcManGetFirstPageToDo(process.get()), 3);
  // A "To" far beyond the document is counted, not walked.
  ZvCabPutInt(process.get(), "Source:Range:To", 999999999);
  ZvCabPutAtom(process.get(), "Source:Range:EvenOdd", ASAtomFromString("Both"));
  ProcManSetNumPagesToDoEtc(process.get());
  EXPECT_EQ(ProcManGetNumPagesToDo(process.get()), 999999997);
  // "For" counts from "From" when there is no "To".
  ZvCabRemove(process.get(), "Source:Range:To");
  ZvCabPutInt(process.get(), "Source:Range:From", 1);
  ZvCabPutInt(process.get(), "Source:Range:For", 4);
  ProcManSetNumPagesToDoEtc(process.get());
  EXPECT_EQ(ProcManGetNumPagesToDo(process.get()), 4);
}

TEST_F(ProcManTest, AStepBelowOneCountsAsOne) {
  SZvCab* params = SubDoc(1, 4, nullptr);
  ZvCabPutInt(params, "Source:Range:Step", 0);
  EXPECT_TRUE(Run(params));
  EXPECT_EQ(Pages(gCalls), (std::vector<std::string>{"0", "1", "2", "3"}));
  gCalls.clear();
  params = SubDoc(1, 10, nullptr);
  ZvCabPutInt(params, "Source:Range:Step", 3);
  EXPECT_TRUE(Run(params));
  EXPECT_EQ(Pages(gCalls), (std::vector<std::string>{"0", "3", "6", "9"}));
}

TEST_F(ProcManTest, CancelInFinishLeadsToCancelled) {
  SZvCab* params = SubDoc(1, 2, nullptr);
  ZvCabPutStringCopy(params, "Test:CancelIn", "Finish");
  EXPECT_FALSE(Run(params));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Initialise", "CheckSource", "Start", "PerPage:0", "PerPage:1", "Finish",
                                              "Cancelled", "Terminate"}));
  EXPECT_EQ(ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1), 0);
}

TEST_F(ProcManTest, CancelInStartSkipsThePages) {
  SZvCab* params = ParamsForDoc(doc_.get());
  ZvCabPutStringCopy(params, "Test:CancelIn", "Start");
  EXPECT_FALSE(Run(params));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Initialise", "CheckSource", "Start", "Cancelled", "Terminate"}));
}

// A status box that records what the process manager does with it.
std::vector<std::string> gBoxEvents;
int gCancelAfterPages = -1;
void PmBegin(void*) { gBoxEvents.push_back("begin"); }
void PmEnd(void*) { gBoxEvents.push_back("end"); }
void PmDuration(ASInt32 n, void*) { gBoxEvents.push_back("duration " + std::to_string(n)); }
void PmValue(ASInt32 n, void*) { gBoxEvents.push_back("value " + std::to_string(n)); }
ASProgressMonitorRec gMonitor = {
    sizeof(ASProgressMonitorRec), PmBegin, PmEnd, PmDuration, PmValue, nullptr, nullptr, nullptr};
ASProgressMonitor BoxMonitor(void** data, bool) {
  *data = nullptr;
  return &gMonitor;
}
void BoxText(const char* text) { gBoxEvents.push_back(std::string("text ") + text); }
void BoxOpen() { gBoxEvents.push_back("open"); }
void BoxClose() { gBoxEvents.push_back("close"); }
bool BoxCancel(void*) {
  int pages = 0;
  for (const std::string& e : gBoxEvents) pages += e.rfind("value", 0) == 0;
  return gCancelAfterPages >= 0 && pages >= gCancelAfterPages;
}
const SCmdStatusBox kBox = {BoxMonitor, BoxText, BoxOpen, BoxClose, BoxCancel};

struct BoxInstalled {
  BoxInstalled() {
    gBoxEvents.clear();
    gCancelAfterPages = -1;
    SetCmdStatusBox(&kBox);
  }
  ~BoxInstalled() { SetCmdStatusBox(nullptr); }
};

TEST_F(ProcManTest, ProgressIsShownAndTheUserCanCancel) {
  BoxInstalled box;
  gCancelAfterPages = 2;
  EXPECT_FALSE(Run(SubDoc(1, 5, nullptr)));
  EXPECT_EQ(Pages(gCalls), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(gBoxEvents,
            (std::vector<std::string>{"text Recording", "begin", "duration 5", "value 0", "value 1", "end", "close"}));
  EXPECT_EQ(gCalls.back(), "Terminate");
}

// Every stage of a command's work runs with the host's busy mark, whoever
// started it (a palette or a sequence runs the process without the dispatch),
// so that closes and saves wait; the mark ends with the run, also when an
// error leaves it part way.
TEST_F(ProcManTest, EveryStageRunsWithTheHostBusyAndTheMarkEndsWithTheRun) {
  gStagesNotBusy = 0;
  ASSERT_FALSE(zvhost::HostCommandRunning());
  SZvCab* result = nullptr;
  EXPECT_TRUE(Run(ParamsForDoc(doc_.get()), &result));
  ZvCabPtr owned(result);
  EXPECT_GT(gCalls.size(), 10u);
  EXPECT_EQ(gStagesNotBusy, 0);
  EXPECT_FALSE(zvhost::HostCommandRunning());
  SZvCab* params = ParamsForDoc(doc_.get());
  ZvCabPutStringCopy(params, "Test:RaiseIn", "PerPage");
  ZvCabPutInt(params, "Test:RaiseAtPage", 1);
  const ASInt32 tokenBefore = ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1);
  EXPECT_THROW(Run(params), HostException);
  EXPECT_EQ(gStagesNotBusy, 0);
  EXPECT_FALSE(zvhost::HostCommandRunning());
  EndPendingRun(tokenBefore + 1);
}

TEST_F(ProcManTest, AnErrorInPerPageReleasesThePageAndLeavesTheRun) {
  BoxInstalled box;
  AVDoc view = AVDocOpenFromPDDoc(doc_.get(), nullptr);
  ASSERT_NE(view, nullptr);
  AVDocSetViewMode(view, 2);  // thumbnails: the recorder closes them while it runs
  SZvCab* params = ZvCabNewInner();
  ProcManSetSourceAVDoc(params, view);
  ZvCabPutStringCopy(params, "Test:RaiseIn", "PerPage");
  ZvCabPutInt(params, "Test:RaiseAtPage", 3);
  const ASInt32 tokenBefore = ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1);
  try {
    Run(params);
    FAIL() << "the error did not reach the caller";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), TestRaisedError());
  }
  // The error leaves the run where it was raised: the progress display
  // closes, but no "Cancelled", history end or "Terminate" follows.
  EXPECT_EQ(Pages(gCalls), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(gCalls.back(), "PerPage:3");
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "Cancelled"), 0);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "Terminate"), 0);
  EXPECT_EQ(gBoxEvents.back(), "close");
  EXPECT_EQ(ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1), tokenBefore + 1);
  // The record is still pending; it is ended here so the next tests start clean.
  EndPendingRun(tokenBefore + 1);
  EXPECT_EQ(ZvCabNumEntries(DefaultCommandListController()), 2);
  // Every page was released: the document can be changed and saved as usual.
  PDDocDeletePages(doc_.get(), 3, 3, nullptr, nullptr);
  EXPECT_EQ(PDDocGetNumPages(doc_.get()), 9);
  AVDocClose(view, true);
  doc_.release();  // closed with its window
}

// Records the windows the host hides and shows.
class VisibilityUi : public zvhost::HostViewUi {
 public:
  std::vector<std::string> events;
  void DocumentVisibilityChanged(AVDoc doc) override {
    events.push_back(AVWindowIsVisible(AVDocGetAVWindow(doc)) ? "shown" : "hidden");
  }
};

// A command that declares "PerhapsHideDoc" runs with its source window
// hidden, shown again however the run ends (here also when a page raises).
TEST_F(ProcManTest, PerhapsHideDocHidesTheSourceWhileTheCommandRuns) {
  VisibilityUi ui;
  zvhost::HostSetViewUi(&ui);
  SZvCab* recorder = CmdCollFindCommand(nullptr, ASAtomFromString("TestRecorder"));
  ZvCabPutBool(recorder, "Control:Props:PerhapsHideDoc", true);
  AVDoc view = AVDocOpenFromPDDoc(doc_.get(), nullptr);
  ASSERT_NE(view, nullptr);
  for (bool raise : {false, true}) {
    ui.events.clear();
    SZvCab* params = ZvCabNewInner();
    ProcManSetSourceAVDoc(params, view);
    if (raise) {
      ZvCabPutStringCopy(params, "Test:RaiseIn", "PerPage");
      ZvCabPutInt(params, "Test:RaiseAtPage", 1);
      const ASInt32 tokenBefore = ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1);
      EXPECT_THROW(Run(params), HostException);
      EndPendingRun(tokenBefore + 1);
    } else {
      EXPECT_TRUE(Run(params));
    }
    EXPECT_EQ(ui.events, (std::vector<std::string>{"hidden", "shown"})) << raise;
    EXPECT_TRUE(AVWindowIsVisible(AVDocGetAVWindow(view)));
  }
  ZvCabRemove(recorder, "Control:Props:PerhapsHideDoc");
  zvhost::HostSetViewUi(nullptr);
  AVDocClose(view, true);
  doc_.release();  // closed with its window
}

TEST_F(ProcManTest, ParameterErrorsCancelTheRunWithTheirMessage) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
    int starts;  // an unknown even/odd choice is found by the page loop, after Start
    // clang-format off
  } cases[] = {
      {"Source:Range:RangeType", "Pages", "Unknown kind of page range: Pages", 0},
      {"Source:Range:EvenOdd", "Third", "Unknown choice of odd or even pages: Third", 1},
      {"Source:SourceType", "Elsewhere", "Unknown kind of source document: Elsewhere", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    gCalls.clear();
    CollectMessages messages;
    SZvCab* params = ParamsForDoc(doc_.get());
    ZvCabPutAtom(params, c.key, ASAtomFromString(c.value));
    ZvCabPtr process(ZvCabNewInner());
    ZvCabPutCab(process.get(), "Control",
                ZvCabDup(ZvCabGetCab(CmdCollFindCommand(nullptr, ASAtomFromString("TestRecorder")), "Control")));
    ZvCabPutCab(process.get(), "Params", params);
    ProcManRunProcess(process.get());
    EXPECT_TRUE(ProcManIsCancelled(process.get())) << c.key;
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(std::string(ZvCabGetString(process.get(), "ProcMan:CancelReason")),
              std::string("Parameter error: ") + c.message);
    EXPECT_EQ(gCalls.back(), "Terminate");
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "Start"), c.starts) << c.key;
    EXPECT_TRUE(Pages(gCalls).empty()) << c.key;
  }
}

TEST_F(ProcManTest, ARangeBeyondTheDocument) {
  CollectMessages messages;
  EXPECT_FALSE(Run(SubDoc(12, 20, nullptr)));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The first page of the range, 12, is beyond the end of the document (10 pages)."});
  // A range from beyond the end to the last page is empty: the run stops
  // before its work, saying so, and is not recorded as done.
  gCalls.clear();
  SZvCab* params = SubDoc(12, 0, nullptr);
  ZvCabPutStringCopy(params, "Source:Range:To", "last");
  EXPECT_FALSE(Run(params));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Initialise", "CheckSource", "Cancelled", "Terminate"}));
  EXPECT_EQ(messages.Texts().back(),
            "The range chosen holds no page of the document (it has 10 pages), so nothing was done.");
  gCalls.clear();
  EXPECT_TRUE(Run(SubDoc(9, 40, nullptr)));  // the loop stops at the last page
  EXPECT_EQ(Pages(gCalls), (std::vector<std::string>{"8", "9"}));
}

TEST_F(ProcManTest, NoOpenDocumentCancelsBeforeStart) {
  ASSERT_EQ(AVAppGetActiveDoc(), nullptr);
  CollectMessages messages;
  SZvCab* params = ZvCabNewInner();
  ProcManSetSourceCurrentAVDoc(params);
  EXPECT_FALSE(Run(params));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Initialise", "Cancelled", "Terminate"}));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"There is no open document to work on."});
}

TEST(PageElements, EveryFormGivesItsIndexOrMalformed) {
  struct Case {
    const char* text;
    bool ok;
    ASInt32 index;
    // clang-format off
  } cases[] = {
      {"last", true, 9},     {"Last - 2", true, 7},  {"dernier-20", true, 0}, {"letzte", true, 9},
      {"\xC3\x9Altima", true, 9}, {"\xC3\xBAltima", true, 9}, {"LAST", true, 9}, {"  7 ", true, 6},
      {"0", true, 0},        {"1", true, 0},         {"10", true, 9},         {"last-0", true, 9},
      {"last x", false, 0},  {"7a", false, 0},       {"-3", false, 0},        {"", false, 0},
      {"lastly", false, 0},  {"last -", false, 0},   {"last - 2 x", false, 0}, {"7 8", false, 0},
      {"99999999999999999999", true, 999999999},
  };
  // clang-format on
  for (const Case& c : cases) {
    ASInt32 index = -1;
    EXPECT_EQ(ResolveSingleRangeElemString(c.text, &index, 10), c.ok) << "\"" << c.text << "\"";
    if (c.ok) {
      EXPECT_EQ(index, c.index) << "\"" << c.text << "\"";
    }
  }
}

TEST(PageElements, IntsTextsAndDefaultsOfACabinet) {
  ZvCabPtr cab(ZvCabNewInner());
  ASInt32 index = -1;
  EXPECT_TRUE(ResolveSingleRangeElem(cab.get(), "From", 3, &index, nullptr));
  EXPECT_EQ(index, 2);
  ZvCabPutInt(cab.get(), "From", 5);
  EXPECT_TRUE(ResolveSingleRangeElem(cab.get(), "From", 3, &index, nullptr));
  EXPECT_EQ(index, 4);
  ZvCabPutStringCopy(cab.get(), "From", "7a");
  EXPECT_FALSE(ResolveSingleRangeElem(cab.get(), "From", 3, &index, nullptr));
  EXPECT_EQ(index, 2);
  EXPECT_THROW(GetSinglePageRangeElem(cab.get(), "From", nullptr, true), HostException);
  EXPECT_EQ(GetSinglePageRangeElem(cab.get(), "From", nullptr, false), 0);
}

// Manual imposition holding 4 source pages at the front of a 14-page target.
bool FourHeld(ASInt32* count) {
  *count = 4;
  return true;
}

TEST(PageElements, HeldPagesOfManualImpositionComeFirst) {
  const std::string path = MakePagesPdf(CommandsTestFolder("held") + "/fourteen.pdf", 14);
  DocPtr doc = OpenPdf(path);
  const SManualImpositionHooks hooks = {FourHeld, nullptr, nullptr, nullptr};
  SetManualImpositionHooks(&hooks);
  ZvCabPtr cab(ZvCabNewInner());
  ASInt32 index = -1;
  ZvCabPutInt(cab.get(), "P", 1);
  ResolveSingleRangeElem(cab.get(), "P", 1, &index, doc.get());
  EXPECT_EQ(index, 4);
  ZvCabPutStringCopy(cab.get(), "P", "1");
  ResolveSingleRangeElem(cab.get(), "P", 1, &index, doc.get());
  EXPECT_EQ(index, 4);
  ZvCabPutStringCopy(cab.get(), "P", "last");
  ResolveSingleRangeElem(cab.get(), "P", 1, &index, doc.get());
  EXPECT_EQ(index, 13);
  SetManualImpositionHooks(nullptr);
}

}  // namespace
