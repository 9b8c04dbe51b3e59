// The application part of the view layer: version (also through the raw
// table position of newer hosts), idle procedures and their periods, mouse
// tools, modifier keys, cursors, alerts answered from the queue, toolbars,
// tool buttons and icons, the progress monitor and the cancel procedure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "host/HostView.h"

namespace {

TEST(HostApp, VersionIsAFixedModernOneAlsoAtTheNewerTablesPosition) {
  ASInt16 major = 0, minor = -1;
  AVAppGetVersion(&major, &minor);
  EXPECT_GE(major, 12);
  EXPECT_GE(minor, 0);

  // The glue reads positions 587 and 595 to 598 of the 0xC0003 view table.
  HFT view = HostClientFindTable("AcroView", 0x000C0003);
  ASSERT_NE(view, nullptr);
  for (ASUns32 position : {587u, 595u, 596u, 597u, 598u}) EXPECT_TRUE(HostClientHasProc(view, position)) << position;
  AVVersionRec rec{};
  rec.size = sizeof rec;
  ASSERT_EQ(sizeof rec, 24u);
  reinterpret_cast<void (*)(AVVersionRec*)>(view->procs[587])(&rec);
  EXPECT_EQ(rec.major, static_cast<ASUns32>(major));
  EXPECT_EQ(rec.minor, static_cast<ASUns32>(minor));

  char language[4];
  EXPECT_TRUE(AVAppGetLanguage(language, sizeof language));
  EXPECT_EQ(std::strlen(language), 3u);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(AVAppGetPreference(kAVPrefsPageUnits)), kAVUnitsPoints);
}

struct IdleCount {
  int calls = 0;
  std::vector<ASUns64> at;
};

void CountIdle(void* data) {
  auto* c = static_cast<IdleCount*>(data);
  ++c->calls;
  c->at.push_back(zvhost::HostIdleNow());
}

void RemoveSelf(void* data) {
  CountIdle(data);
  AVAppUnregisterIdleProc(&RemoveSelf, data);
}

TEST(HostIdle, ProceduresRunAtTheirPeriodsInTicks) {
  IdleCount every60, every10, every3;
  AVAppRegisterIdleProc(&CountIdle, &every60, 60);
  AVAppRegisterIdleProc(&CountIdle, &every10, 10);
  AVAppRegisterIdleProc(&CountIdle, &every3, 3);
  const ASUns64 start = zvhost::HostIdleNow();
  zvhost::HostIdleAdvance(60);
  EXPECT_EQ(every60.calls, 1);
  EXPECT_EQ(every10.calls, 6);
  EXPECT_EQ(every3.calls, 20);
  ASSERT_FALSE(every10.at.empty());
  EXPECT_EQ(every10.at.front(), start + 10);

  // Unregistered procedures stop; one may unregister itself while running.
  AVAppUnregisterIdleProc(&CountIdle, &every3);
  IdleCount once;
  AVAppRegisterIdleProc(&RemoveSelf, &once, 0);
  zvhost::HostIdleAdvance(30);
  EXPECT_EQ(every3.calls, 20);
  EXPECT_EQ(every10.calls, 9);
  EXPECT_EQ(once.calls, 1);
  AVAppUnregisterIdleProc(&CountIdle, &every60);
  AVAppUnregisterIdleProc(&CountIdle, &every10);
  EXPECT_THROW(AVAppRegisterIdleProc(nullptr, nullptr, 1), HostException);
}

void IdleRaises(void*) { ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm)); }
void DrawingRaises(AVPageView, AVDevRect*, void*) { ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm)); }

// A plug-in's procedure that the host calls for itself and that raises is
// named on the standard error stream with the error, and the others go on:
// the next idle procedure runs, the view still paints.
TEST(HostIdle, AProcedureThatRaisesIsNamedAndTheOthersGoOn) {
  IdleCount every10;
  AVAppRegisterIdleProc(&IdleRaises, nullptr, 10);
  AVAppRegisterIdleProc(&CountIdle, &every10, 10);
  testing::internal::CaptureStderr();
  zvhost::HostIdleAdvance(10);
  const std::string idle = testing::internal::GetCapturedStderr();
  EXPECT_EQ(every10.calls, 1);
  EXPECT_NE(idle.find("pdfhost: an idle procedure raised: "), std::string::npos) << idle;
  AVAppUnregisterIdleProc(&IdleRaises, nullptr);
  AVAppUnregisterIdleProc(&CountIdle, &every10);

  AVDoc doc = viewtest::OpenFixture("draw-raises", 1);
  ASSERT_NE(doc, nullptr);
  AVAppRegisterForPageViewDrawing(&DrawingRaises, nullptr);
  testing::internal::CaptureStderr();
  zvhost::HostPageViewRunDrawProcs(AVDocGetPageView(doc), AVDevRect{0, 0, 10, 10});
  const std::string drawn = testing::internal::GetCapturedStderr();
  AVAppUnregisterForPageViewDrawing(&DrawingRaises);
  EXPECT_NE(drawn.find("pdfhost: a page view's drawing procedure raised: "), std::string::npos) << drawn;
  viewtest::CloseAll();
}

// The windowed face runs the procedures on its real clock, a script's idle
// step on the same clock: a step after the real clock went ahead runs what
// comes due, and a real clock behind a step never sets the time back.
TEST(HostIdle, AStepAfterTheRealClockAndTheRealClockAfterAStepShareOneClock) {
  const ASUns64 real = zvhost::HostIdleNow() + 100000;
  zvhost::HostIdleRunAt(real);
  IdleCount every10;
  AVAppRegisterIdleProc(&CountIdle, &every10, 10);
  zvhost::HostIdleAdvance(30);
  EXPECT_EQ(every10.calls, 3);
  EXPECT_EQ(zvhost::HostIdleNow(), real + 30);
  zvhost::HostIdleRunAt(real + 5);  // the real clock, behind the step
  EXPECT_EQ(zvhost::HostIdleNow(), real + 30);
  EXPECT_EQ(every10.calls, 3);
  zvhost::HostIdleRunAt(real + 40);
  EXPECT_EQ(every10.calls, 4);
  AVAppUnregisterIdleProc(&CountIdle, &every10);
}

// A tool that records what the host asks of it.
struct ToolLog {
  std::vector<std::string> events;
};
ToolLog gToolLog;

ASAtom TestToolType(AVTool) { return ASAtomFromString("Test:InfoTool"); }
void TestActivate(AVTool, ASBool persistent) {
  gToolLog.events.push_back(persistent ? "activate persistent" : "activate");
}
void TestDeactivate(AVTool) { gToolLog.events.push_back("deactivate"); }
ASBool TestClick(AVTool, AVPageView, ASInt32 x, ASInt32 y, ASInt16 flags, ASInt16 count) {
  gToolLog.events.push_back("click " + std::to_string(x) + "," + std::to_string(y) + " flags " + std::to_string(flags) +
                            " count " + std::to_string(count));
  return true;
}
ASBool TestCursor(AVTool, AVPageView, ASInt32, ASInt32) {
  AVSysSetCursor(AVSysGetStandardCursor(kAVCursorArrow));
  return true;
}

TEST(HostTools, ActivationClicksAndTheDefaultTool) {
  AVTool hand = AVAppGetDefaultTool();
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(AVAppGetActiveTool(), hand);

  // The host keeps the record of a registered tool for the process (later
  // tests look tools up by name through it): it must outlive the test.
  static AVToolRec tool{};
  tool.size = sizeof tool;
  tool.GetType = &TestToolType;
  tool.Activate = &TestActivate;
  tool.Deactivate = &TestDeactivate;
  tool.DoClick = &TestClick;
  tool.AdjustCursor = &TestCursor;
  AVAppRegisterTool(&tool);
  EXPECT_EQ(AVAppGetToolByName(ASAtomFromString("Test:InfoTool")), &tool);

  gToolLog.events.clear();
  AVAppSetActiveTool(&tool, false);
  EXPECT_EQ(AVAppGetActiveTool(), &tool);
  EXPECT_EQ(AVAppGetLastActiveTool(), hand);

  AVDoc doc = viewtest::OpenFixture("tools", 1);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(zvhost::HostToolClick(AVDocGetPageView(doc), 15, 25, AV_SHIFT, 2));
  EXPECT_TRUE(zvhost::HostToolAdjustCursor(AVDocGetPageView(doc), 15, 25));
  EXPECT_EQ(AVSysGetCursor(), AVSysGetStandardCursor(kAVCursorArrow));
  EXPECT_NE(AVSysGetStandardCursor(kAVCursorBusy), AVSysGetStandardCursor(kAVCursorArrow));

  AVAppSetActiveTool(hand, true);
  EXPECT_EQ(gToolLog.events, (std::vector<std::string>{"activate", "click 15,25 flags 1 count 2", "deactivate"}));
  EXPECT_EQ(AVAppGetLastActiveTool(), &tool);
  viewtest::CloseAll();
}

TEST(HostSystem, ModifiersAndAlertsFollowTheScript) {
  zvhost::HostSetModifiers(AV_SHIFT | AV_CONTROL);
  EXPECT_EQ(AVSysGetModifiers(), static_cast<ASUns32>(AV_SHIFT | AV_CONTROL));
  zvhost::HostSetModifiers(0);
  EXPECT_EQ(AVSysGetModifiers(), 0u);

  // Without an answer the first button; with one, by number or by title.
  EXPECT_EQ(AVAlert(kAVAlertCaution, "Question?", "Yes", "No", nullptr, false), 1);
  zvhost::HostQueuePromptAnswer({"2", {}});
  EXPECT_EQ(AVAlert(kAVAlertCaution, "Question?", "Yes", "No", nullptr, false), 2);
  zvhost::HostQueuePromptAnswer({"cancel", {}});
  EXPECT_FALSE(AVAlertConfirm("Really?"));
  // An answer naming none of its buttons was written for a later dialog: the
  // alert takes its first button and leaves that answer queued.
  zvhost::HostQueuePromptAnswer({"Next", {}});
  EXPECT_EQ(AVAlert(kAVAlertCaution, "Question?", "Yes", "No", nullptr, false), 1);
  EXPECT_EQ(AVAlert(kAVAlertStop, "Failed.", "OK", nullptr, nullptr, false), 1);
  ASSERT_EQ(zvhost::HostQueuedPromptAnswers(), 1u);
  zvhost::PromptAnswer left;
  ASSERT_TRUE(zvhost::HostTakePromptAnswer(&left));
  EXPECT_EQ(left.button, "Next");
}

TEST(HostSystem, OpenDialogAnswersAPathOrCancels) {
  AVOpenSaveDialogParamsRec params{};
  params.size = sizeof params;
  EXPECT_EQ(sizeof params, 112u);
  ASFileSys fs = nullptr;
  ASPathName* paths = nullptr;
  ASUns16 count = 0;
  EXPECT_FALSE(AVAppOpenDialog(&params, &fs, &paths, &count, nullptr));
  EXPECT_EQ(paths, nullptr);
  zvhost::HostQueuePromptAnswer({"Open", {{"file", "/tmp/some file.pdf"}}});
  ASSERT_TRUE(AVAppOpenDialog(&params, &fs, &paths, &count, nullptr));
  ASSERT_EQ(count, 1);
  char name[64];
  EXPECT_EQ(ASFileSysGetNameFromPath(fs, paths[0], name, sizeof name), 0);
  EXPECT_STREQ(name, "some file.pdf");
  ASFileSysReleasePath(fs, paths[0]);
  ASfree(paths);
}

ASBool AlwaysOn(void*) { return true; }
int gButtonRuns = 0;
void RunButton(void*) { ++gButtonRuns; }

// A 2 x 3 PNG (written by hand: signature, IHDR, and nothing else is read).
const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0,    0,   0,   2,   0,    0,    0,    3,    8, 6, 0, 0,  0,   0,   0,   0};

TEST(HostToolBars, ButtonsLabelsMenusIconsAndPositions) {
  AVToolBar bar = AVToolBarNew("Test_Bar", "Test bar");
  EXPECT_EQ(AVToolBarNew("Test_Bar", "Again"), bar);
  AVIcon png = AVIconCreateFromPNGData(kPng, sizeof kPng);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width, 2);
  EXPECT_EQ(png->height, 3);
  EXPECT_EQ(AVIconCreateFromPNGData("not a png at all, no, not at all", 32), nullptr);

  AVToolButton first = AVToolButtonNew(ASAtomFromString("Test_Main"), png, true, false);
  AVToolButton second = AVToolButtonNew(ASAtomFromString("Test_Monitor"), png, true, false);
  AVToolButtonSetExecuteProc(first, &RunButton, nullptr);
  AVToolButtonSetComputeEnabledProc(first, &AlwaysOn, nullptr);
  AVToolButtonSetHelpText(first, "Help text");
  ASText label = ASTextNew();
  ASTextSetUnicode(label, reinterpret_cast<const ASUTF16Val*>(" Folidor 5"), kUTF8);
  AVToolButtonSetLabelText(first, label, 800);
  ASTextDestroy(label);
  AVMenu menu = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Extensions");
  AVToolButtonSetMenu(first, menu);
  AVMenuRelease(menu);
  AVToolBarAddButton(bar, second, false, nullptr);
  AVToolBarAddButton(bar, first, true, second);
  EXPECT_EQ(AVToolBarGetNumButtons(bar), 2);
  EXPECT_EQ(bar->buttons.front(), first);
  EXPECT_EQ(AVToolBarGetButtonByName(bar, ASAtomFromString("Test_Monitor")), second);

  AVToolButtonExecute(first);
  EXPECT_EQ(gButtonRuns, 1);
  const std::string dump = zvhost::HostDumpMenusAndToolBars();
  EXPECT_NE(dump.find("button Test_Main label=\" Folidor 5\" help=\"Help text\" menu=Extensions"), std::string::npos)
      << dump;

  AVToolBarPositionRec position{};
  position.size = 64;
  EXPECT_EQ(sizeof position, 64u);
  AVAppRegisterToolBarPosition("Test_Bar", false, &position);
  EXPECT_TRUE(bar->positionRegistered);
  AVToolBarSetIcon(bar, png, png);
  EXPECT_EQ(bar->icon, png);

  AVToolButtonDestroy(first);
  AVToolButtonDestroy(second);
  EXPECT_EQ(AVToolBarGetNumButtons(bar), 0);
  AVToolBarSetIcon(bar, nullptr, nullptr);
  AVIconDestroy(png);
}

TEST(HostProgress, MonitorAndCancelProcedure) {
  void* data = nullptr;
  ASProgressMonitor monitor = AVAppGetDocProgressMonitor(&data);
  ASSERT_NE(monitor, nullptr);
  monitor->beginOperation(data);
  monitor->setDuration(10, data);
  monitor->setCurrValue(4, data);
  EXPECT_EQ(monitor->getDuration(data), 10);
  EXPECT_EQ(monitor->getCurrValue(data), 4);
  monitor->endOperation(data);

  void* cancelData = nullptr;
  AVCancelProc cancel = AVAppGetCancelProc(&cancelData);
  EXPECT_FALSE(cancel(cancelData));
  zvhost::HostSetCancelRequested(true);
  EXPECT_TRUE(cancel(cancelData));
  zvhost::HostSetCancelRequested(false);
}

}  // namespace
