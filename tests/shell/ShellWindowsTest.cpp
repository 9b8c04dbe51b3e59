// The shell's windows driven through pdfhost scripts: the control panel
// (buttons' states and tooltips, Undo's label, Shift re-running n-up without
// its wizard, opening twice), the help centre (the shipped guide, brought
// forward the second time), the about box, and the page-size monitor
// (reports, progress on a long document, restarts, units, options kept from
// one run to the next, opening by itself). Screenshots of each window are
// written to the test's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/platform/ZvEarlyPrefs.h"
#include "core/xml/ZvCabXML.h"

namespace {

// The line of `windows` output that starts with the text.
std::string LineOf(const std::string& out, const std::string& start) {
  const std::size_t at = out.find(start);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

// Wizard answers of an n-up of 2 x 2 on US Letter.
constexpr const char* kNupAnswers = "answer Next UseScale=1\nanswer Next\nanswer Finish Page=\"US Letter\"\n";

TEST(ShellWindows, ControlPanelButtonsFollowTheDocumentAndShiftRerunsNupWithoutItsWizard) {
  const std::string dir = ShellTestFolder("panel");
  MakeNumberedTextPdf(dir + "/in.pdf", 8, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        std::string("menu VELM:FolidorPlus5:ControlPanel\n"
                                                    "windows\n"
                                                    "shot panel.png VFControlPanelModelessClass\n"
                                                    "menu VELM_VelmarFolidorPlus5\n"
                                                    "open in.pdf\n") +
                                            kNupAnswers +
                                            "answer @VFControlPanelModelessClass N-up...\n"
                                            "wait\n"
                                            "windows\n"
                                            "answer OK Count=3\n"
                                            "answer @VFControlPanelModelessClass \"Insert pages...\"\n"
                                            "wait\n"
                                            "windows\n"
                                            "modifiers shift\n"
                                            "answer @\"Control panel\" N-up...\n"
                                            "modifiers none\n"
                                            "saveas out.pdf\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  // Opened twice (item, then the toolbar's main button): one window in each
  // of the three listings.
  std::size_t windows = 0;
  for (std::size_t at = out.find("window \"Control panel\""); at != std::string::npos;
       at = out.find("window \"Control panel\"", at + 1))
    ++windows;
  EXPECT_EQ(windows, 3u) << out;
  for (const char* part :
       {"\"Nothing to undo\" disabled tip=\"Open a document to undo its last command.\"",
        "\"Booklet...\" disabled tip=\"Not available now: This needs an open document.\"", "\"Sample...\"",
        "\"Nothing to undo\" disabled tip=\"\"N-up pages\" cannot be undone.\"", "\"Undo Insert pages\"",
        "\"Customise...\" tip=\"Change the buttons the control panel shows.\""})
    EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf")) << out;
  // The second n-up ran with the first one's answers, without its wizard
  // (no answer was left for it): 2 sheets and 3 blanks make 2 sheets.
  std::string pages;
  RunCommand("qpdf --show-npages '" + dir + "/out.pdf'", &pages);
  EXPECT_EQ(pages, "2\n") << out;
}

// The second classic control panel has the standard groups without the
// advanced group and the page-size monitor's button.
TEST(ShellWindows, TheSecondClassicControlPanelLeavesOutAdvancedAndTheMonitor) {
  const std::string dir = ShellTestFolder("panel-classic-v4");
  std::filesystem::create_directories(dir + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutBool(settings.get(), "Last:General:ClassicV4", true);
  std::ofstream(dir + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, "menu VELM:FolidorPlus5:ControlPanel\nwindows\n", &out), 0) << out;
  EXPECT_TRUE(Has(out, "window \"Control panel\"")) << out;
  EXPECT_TRUE(Has(out, "\"Booklet...\"")) << out;
  for (const char* left : {"\"Advanced\"", "\"Data merge...\"", "\"Page-size monitor\""})
    EXPECT_FALSE(Has(out, left)) << left << "\n" << out;
}

// The first classic control panel: the stick-on group holds text and tape
// only, a peel-off group follows, and there is no Undo, Advanced, creep,
// monitor or customise button; the last row (preferences, help, about) sits
// in an untitled group. Everything fits its frame.
TEST(ShellWindows, TheFirstClassicControlPanelHasItsPeelOffGroupAndNoUndo) {
  const std::string dir = ShellTestFolder("panel-classic-v3");
  std::filesystem::create_directories(dir + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutBool(settings.get(), "Last:General:ClassicV3", true);
  ZvCabPutBool(settings.get(), "Last:General:ClassicV4", true);  // the first classic layout wins
  std::ofstream(dir + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, "menu VELM:FolidorPlus5:ControlPanel\nwindows\nlayout\n", &out), 0) << out;
  const std::size_t at = out.find("window \"Control panel\"");
  ASSERT_NE(at, std::string::npos) << out;
  // The buttons in their order: stick on (text, tape), peel off (text, marks,
  // tape), sequences, then the last row.
  std::size_t from = at;
  for (const char* button : {"\"Split pages...\"", "\"Text and numbers...\"", "\"Masking tape...\"",
                             "\"Text and numbers...\"", "\"Marks...\"", "\"Masking tape...\"", "\"Remember...\"",
                             "\"Play...\"", "\"Preferences...\"", "\"Help...\"", "\"About...\""}) {
    from = out.find(button, from);
    ASSERT_NE(from, std::string::npos) << button << "\n" << out;
    ++from;
  }
  for (const char* left : {"\"Art...\"", "\"Peel off\"", "Undo", "\"Nothing to undo\"", "\"Data merge...\"",
                           "\"Creep...\"", "\"Page-size monitor\"", "\"Customise...\""})
    EXPECT_FALSE(Has(out, left)) << left << "\n" << out;
}

// Settings that ask for the custom control panel when no custom panel is
// saved: the standard panel shows, with its customise row.
TEST(ShellWindows, TheCustomPanelSwitchWithoutACustomPanelShowsTheStandardOne) {
  const std::string dir = ShellTestFolder("panel-custom-missing");
  std::filesystem::create_directories(dir + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutBool(settings.get(), "Last:Panels:UseCustomControlPanel", true);
  std::ofstream(dir + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, "menu VELM:FolidorPlus5:ControlPanel\nwindows\n", &out), 0) << out;
  for (const char* shown : {"window \"Control panel\"", "\"Booklet...\"", "\"Nothing to undo\"", "\"Customise...\""})
    EXPECT_TRUE(Has(out, shown)) << shown << "\n" << out;
}

// A tabbed main dialog's own tab clicked again keeps it open: it closed, and
// nothing showed.
TEST(ShellWindows, ATabbedDialogsOwnTabKeepsItOpen) {
  const std::string dir = ShellTestFolder("tabbed-own-tab");
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  struct SCase {
    const char* opens;
    const char* window;
    const char* tab;
  };
  const SCase cases[] = {{"ControlPanel", "VFControlPanelModelessClass", "Control panel"},
                         {"Sequences", "VFSequencesDialog", "Sequences"},
                         {"InfoAndModify", "VFImpositionInfoDialog", "Information"},
                         {"ManualImposition", "ManualImpositionModelessClass", "Manual imposition"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.tab);
    std::string out;
    const std::string script = std::string("open in.pdf\nmenu VELM:FolidorPlus5:") + c.opens + "\nanswer @" + c.window +
                               " \"" + c.tab + "\"\nidle 30\nwindows\n";
    ASSERT_EQ(RunPdfhostScriptIn(dir, script, &out), 0) << out;
    EXPECT_TRUE(Has(out, std::string("class=") + c.window)) << out;
  }
}

// The stick-on dialogs laid out right, and a headless run that opens them
// says nothing of the offscreen platform's limits: its standard error holds
// the run's own messages only.
TEST(ShellWindows, StickOnDialogsRunHeadlessWithoutThePlatformsNotices) {
  const std::string dir = ShellTestFolder("stick-on-quiet");
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir,
                               "open in.pdf\nmenu VELM:FolidorPlus5:StickOnPageNumbers\nlayout\n"
                               "press @StickOnTextModelessClass Close\nmenu VELM:FolidorPlus5:StickOnArt\nlayout\n",
                               &out),
            0)
      << out;
  EXPECT_FALSE(Has(out, "propagateSizeHints")) << out;
  EXPECT_FALSE(Has(out, "This plugin does not support")) << out;
}

// The progress of inserting pages reads right for one page and for more.
TEST(ShellWindows, InsertingPagesSaysHowManyInWordsThatFitTheCount) {
  const std::string dir = ShellTestFolder("insert-count-words");
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir,
                               "open in.pdf\nanswer OK Count=1\nmenu VELM:FolidorPlus5:InsertBlankPages\nwait\n"
                               "answer OK Count=2\nmenu VELM:FolidorPlus5:InsertBlankPages\nwait\n",
                               &out),
            0)
      << out;
  EXPECT_TRUE(Has(out, "Inserting 1 page\n")) << out;
  EXPECT_TRUE(Has(out, "Inserting 2 pages\n")) << out;
}

TEST(ShellWindows, HelpOpensTheShippedGuideAndBringsItForwardTheSecondTime) {
  const std::string dir = ShellTestFolder("help");
  MakeNumberedTextPdf(dir + "/other.pdf", 1, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:Help\n"
                                        "shot help.png\n"
                                        "answer Guide\n"
                                        "wait\n"
                                        "open other.pdf\n"
                                        "answer Guide\n"
                                        "menu VELM:FolidorPlus5:Help\n"
                                        "wait\n"
                                        "saveas front.pdf\n"
                                        "menu VELM:FolidorPlus5:About\n"
                                        "shot about.png\n"
                                        "answer More...\n"
                                        "shot more.png\n"
                                        "answer OK\n"
                                        "answer OK\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  // The guide came forward again (no second window), over the other document.
  EXPECT_TRUE(Has(PdfText(dir + "/front.pdf"), "Guide")) << out;
}

TEST(ShellWindows, MonitorReportsFollowTheFrontDocument) {
  const std::string dir = ShellTestFolder("monitor");
  MakeNumberedTextPdf(dir + "/one.pdf", 1, 612, 792);
  MakeNumberedTextPdf(dir + "/two.pdf", 2, 595, 842);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM_VelmarFolidorPlus5_PageSizeMonitor\n"
                                        "windows\n"
                                        "open one.pdf\n"
                                        "idle 10\n"
                                        "windows\n"
                                        "shot monitor.png PageSizeMonitorModelessClass\n"
                                        "choose Inches\n"
                                        "rightclick PageSizeMonitorModelessClass Report\n"
                                        "choose Millimetres\n"
                                        "rightclick PageSizeMonitorModelessClass\n"
                                        "idle 10\n"
                                        "windows\n"
                                        "open two.pdf\n"
                                        "idle 10\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  for (const char* part : {"window \"\" class=PageSizeMonitorModelessClass", "text Report \"No document is open.\"",
                           "window \"one.pdf\"", "text Report \"Page count: 1\\nPage size: 612 x 792 pt\"",
                           "Page size: 8.5 x 11 in / 215.9 x 279.4 mm", "window \"two.pdf\"", "Page count: 2"})
    EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
}

// The page count and the pages of each run of one size read differently.
TEST(ShellWindows, MonitorTellsThePageCountFromThePagesOfEachSize) {
  const std::string dir = ShellTestFolder("monitor-mixed");
  MakeNumberedTextPdf(dir + "/one.pdf", 1, 612, 792);
  MakeNumberedTextPdf(dir + "/two.pdf", 2, 595, 842);
  MakeFixturePdf(dir + "/units.pdf", {{"<< /MediaBox [0 0 306 396] /UserUnit 2 >>", {"0 g"}}});
  ASSERT_EQ(RunCommand("cd '" + dir + "' && qpdf --empty --pages one.pdf two.pdf units.pdf -- mixed.pdf"), 0);
  std::string out;
  ASSERT_EQ(
      RunPdfhostScriptIn(dir, "open mixed.pdf\nmenu VELM_VelmarFolidorPlus5_PageSizeMonitor\nidle 10\nwindows\n", &out),
      0)
      << out;
  EXPECT_TRUE(Has(out, "text Report \"Page count: 4\\nPages: 1 \\nPage size: 612 x 792 pt\\nPages: 2-3 \\n")) << out;
  // A page in user units of 2 points says so, with its size in points.
  EXPECT_TRUE(Has(out,
                  "Pages: 4 \\nPage size: 306 x 396 pt\\n  UserUnit: 2.000\\n"
                  "Size in points (user unit applied): 612 x 792 pt"))
      << out;
}

TEST(ShellWindows, MonitorShowsProgressOnALongDocumentAndRestartsAfterInsertingPages) {
  const std::string dir = ShellTestFolder("monitor-long");
  MakeNumberedTextPdf(dir + "/long.pdf", 5000, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "open long.pdf\n"
                                        "menu VELM_VelmarFolidorPlus5_PageSizeMonitor\n"
                                        "idle 3\n"
                                        "windows\n"
                                        "idle 3000\n"
                                        "windows\n"
                                        "answer OK Count=3\n"
                                        "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                        "wait\n"
                                        "idle 3000\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "Page count: 5000 (")) << out;
  EXPECT_TRUE(Has(out, "% scanned)")) << out;
  EXPECT_TRUE(Has(out, "text Report \"Page count: 5000\\nPage size: 612 x 792 pt\"")) << out;
  EXPECT_TRUE(Has(out, "Page count: 5003")) << out;
}

TEST(ShellWindows, MonitorOptionsAndStartupChoiceAreKeptAcrossRuns) {
  const std::string dir = ShellTestFolder("monitor-runs");
  MakeNumberedTextPdf(dir + "/one.pdf", 1, 612, 792);
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir,
                               "menu VELM:FolidorPlus5:PageMonitor_Point\n"
                               "menu VELM:FolidorPlus5:PageMonitor_Mm\n"
                               "menu VELM:FolidorPlus5:PageMonitor_ShowAtStartup\n",
                               &out),
            0)
      << out;
  // The next run opens the monitor with the first document, with the options
  // and the start-up box (checked).
  out.clear();
  ASSERT_EQ(RunPdfhostScriptIn(dir, "open one.pdf\nidle 10\nwindows\n", &out), 0) << out;
  EXPECT_TRUE(Has(out, "Page size: 215.9 x 279.4 mm / 612 x 792 pt")) << out;
  EXPECT_TRUE(Has(out, "checkbox 101 \"Show at start-up\" on")) << out;
  // It ended normally: the start-up state says so, and still opens it.
  out.clear();
  ASSERT_EQ(RunPdfhostScriptIn(dir, "open one.pdf\nidle 10\nwindows\n", &out), 0) << out;
  EXPECT_TRUE(Has(out, "class=PageSizeMonitorModelessClass")) << out;
  // Reset clears the options and the start-up choice.
  out.clear();
  ASSERT_EQ(RunPdfhostScriptIn(dir, "menu VELM:FolidorPlus5:PageMonitor_Reset\n", &out), 0) << out;
  out.clear();
  ASSERT_EQ(RunPdfhostScriptIn(dir, "open one.pdf\nidle 10\nwindows\n", &out), 0) << out;
  EXPECT_FALSE(Has(out, "class=PageSizeMonitorModelessClass")) << out;
}

// The monitor's unit items mark the units its report is in: with no unit
// chosen, the host's own unit (points), else the ones chosen. Its window is
// as wide as its title needs, so that a long document title is not cut in
// the title bar; `layout` says so, and under a real X server with a window
// manager too.
TEST(ShellWindows, MonitorMarksTheUnitsItShowsAndItsWindowFitsItsTitle) {
  const std::string dir = ShellTestFolder("monitor-units-title");
  const std::string name = "A quarterly report with a rather long file name for the monitor.pdf";
  MakeNumberedTextPdf(dir + "/" + name, 1, 612, 792);
  const std::string script = "open \"" + name +
                             "\"\nmenu VELM_VelmarFolidorPlus5_PageSizeMonitor\nidle 10\ndump\nlayout\n"
                             "shot monitor.png PageSizeMonitorModelessClass\n"
                             "menu VELM:FolidorPlus5:PageMonitor_Mm\nidle 10\ndump\nlayout\nwindows\n";
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, script, &out), 0) << out;
  // The marks of the three unit items in each dump (the monitor's submenu).
  auto marks = [&out](std::size_t from) {
    std::string seen;
    for (const char* unit : {"PageMonitor_Inch", "PageMonitor_Mm", "PageMonitor_Point"}) {
      const std::string line = LineOf(out.substr(from), std::string("item VELM:FolidorPlus5:") + unit + " ");
      seen += std::string(unit) + (Has(line, " marked") ? " marked\n" : "\n");
    }
    return seen;
  };
  const std::size_t second =
      out.find("item VELM:FolidorPlus5:PageMonitor_Inch ", out.find("item VELM:FolidorPlus5:PageMonitor_Inch ") + 1);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(marks(0), "PageMonitor_Inch\nPageMonitor_Mm\nPageMonitor_Point marked\n") << out;
  EXPECT_EQ(marks(second), "PageMonitor_Inch\nPageMonitor_Mm marked\nPageMonitor_Point\n") << out;
  EXPECT_TRUE(Has(out, "Page size: 215.9 x 279.4 mm")) << out;

  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  std::string shown;
  ASSERT_EQ(RunScriptUnderX(dir, x, &shown), 0) << shown;
}

// The file information box is a framed window with a title, which its user
// can move off what it covers, as every window with a button.
TEST(ShellWindows, TheFileInformationBoxIsAFramedWindowWithItsTitle) {
  const std::string dir = ShellTestFolder("file-info-frame");
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  MakeNumberedTextPdf(dir + "/art.pdf", 3, 400, 300);
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir,
                               "open in.pdf\nmenu VELM:FolidorPlus5:InsertBlankPages\nanswer File\n"
                               "answer Open file=art.pdf\nanswer - Path=Browse...\nanswer Info\nwindows\nlayout\n"
                               "shot info.png\nanswer OK\nanswer Cancel\n",
                               &out),
            0)
      << out;
  const std::string box = LineOf(out, "window \"File information\"");
  ASSERT_FALSE(box.empty()) << out;
  EXPECT_TRUE(Has(box, " modal")) << box;
  EXPECT_FALSE(Has(box, "frameless")) << box;
  EXPECT_TRUE(Has(out, "Page count: 3")) << out;
}

// Palettes belong to the host's main window, which keeps them above the
// page they work on; a window opened from a modal dialog belongs to that
// dialog and opens above it. Under a real X server with a window manager, a
// palette shown takes the focus, and after a drag on the page (which brings
// the host's window to the front, as a click does) the X server still shows
// the palette in front; the monitor opened from a modal dialog belongs to it.
TEST(ShellWindows, PalettesAndWindowsOpenedFromDialogsStayAboveTheirOwners) {
  const std::string dir = ShellTestFolder("owners");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  const std::string script =
      "open in.pdf\nmenu VELM:FolidorPlus5:StickOnMaskingTape\ndrag 20 30 100 80\nwindows\n"
      "answer OK\nanswer @AddMaskModelessClass Close\nwait\n"
      "menu VELM:FolidorPlus5:FixPageSize\nanswer \"Page sizes...\"\nwindows\nanswer Cancel\nwait\n"
      "click 100 100\nwindows\n";
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, script, &out), 0) << out;
  EXPECT_TRUE(Has(LineOf(out, "window \"Stick on masking tape\""), "modeless active owner=main")) << out;
  EXPECT_TRUE(Has(LineOf(out, "window \"in.pdf\" class=PageSizeMonitorModelessClass"), "owner=\"Fix page sizes\""))
      << out;

  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  std::string shown;
  ASSERT_EQ(RunScriptUnderX(dir, x, &shown), 0) << shown;
  const std::string palette = LineOf(shown, "window \"Stick on masking tape\"");
  EXPECT_TRUE(Has(palette, "modeless active owner=main")) << shown;
  EXPECT_TRUE(Has(palette, " on-top")) << shown;
  const std::string monitor = LineOf(shown, "window \"in.pdf\" class=PageSizeMonitorModelessClass");
  // Owned by the dialog, the window manager keeps it above; whether it is
  // already in front at its centre when the step asks depends on when the
  // window manager restacks (it was not, now and then, on a busy machine), so
  // only the owner is checked here.
  EXPECT_TRUE(Has(monitor, "owner=\"Fix page sizes\"")) << shown;
  // When the dialog has closed, the monitor belongs to the main window, as
  // the window system sees it too: a click on the page leaves it in front.
  const std::size_t last = shown.rfind("window \"in.pdf\" class=PageSizeMonitorModelessClass");
  ASSERT_NE(last, std::string::npos) << shown;
  const std::string monitorAfter = shown.substr(last, shown.find('\n', last) - last);
  EXPECT_TRUE(Has(monitorAfter, "owner=main")) << shown;
  EXPECT_TRUE(Has(monitorAfter, " on-top")) << shown;
}

// A window that opens where it was last (the tabbed dialogs share one place)
// opens there with its frame, title bar included, under a window manager
// too: switching back and forth neither climbs by a title bar nor drifts.
TEST(ShellWindows, WindowsReopenWhereTheyWereWithoutClimbing) {
  const std::string dir = ShellTestFolder("reopen-place");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  std::ofstream(dir + "/script.txt") << "open in.pdf\nmenu VELM:FolidorPlus5:ControlPanel\nwindows\n"
                                        "answer @\"Control panel\" Sequences\nwait\nwindows\n"
                                        "answer @Sequences \"Control panel\"\nwait\nwindows\n"
                                        "answer @\"Control panel\" Sequences\nwait\nwindows\n";
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  std::string shown;
  ASSERT_EQ(RunScriptUnderX(dir, x, &shown), 0) << shown;
  std::vector<std::string> places;
  for (std::size_t at = shown.find("\nwindow \""); at != std::string::npos; at = shown.find("\nwindow \"", at + 1)) {
    const std::string line = shown.substr(at + 1, shown.find('\n', at + 1) - at - 1);
    places.push_back(line.substr(line.rfind(" at=") + 4));
  }
  ASSERT_EQ(places.size(), 4u) << shown;
  for (const std::string& place : places) EXPECT_EQ(place, places.front()) << shown;
}

// The palettes of commands and the Play window open where the user left
// them: in the same run after they were closed, and in the next run.
TEST(ShellWindows, CommandPalettesOpenWhereTheUserLeftThem) {
  const struct {
    const char* menu;
    const char* window;
  } palettes[] = {
      {"StickOnMaskingTape", "AddMaskModelessClass"},
      {"StickOnArt", "StickOnArtModelessClass"},
      {"StickOnPageNumbers", "StickOnTextModelessClass"},
      {"DefineBleeds", "DefineBleedModelessClass"},
      {"Playback", "VFPlayDialog"},
  };
  for (const auto& palette : palettes) {
    SCOPED_TRACE(palette.window);
    const std::string dir = ShellTestFolder(std::string("palette-place-") + palette.menu);
    MakeNumberedTextPdf(dir + "/in.pdf", 2, 595, 842);
    const std::string open = std::string("open in.pdf\nmenu VELM:FolidorPlus5:") + palette.menu + "\n";
    const std::string close = std::string("answer @") + palette.window + " <Escape>\nwait\n";
    std::string out;
    ASSERT_EQ(RunPdfhostScriptIn(dir,
                                 open + "move " + palette.window + " 100 150\n" + close +
                                     "menu VELM:FolidorPlus5:" + palette.menu + "\nwindows\n" + close,
                                 &out),
              0)
        << out;
    EXPECT_TRUE(Has(LineOf(out, "window \""), " at=100,150")) << out;
    out.clear();
    ASSERT_EQ(RunPdfhostScriptIn(dir, open + "windows\n", &out), 0) << out;
    EXPECT_TRUE(Has(LineOf(out, "window \""), " at=100,150")) << out;
  }
}

// New page size refuses letters and a size of 0 or below in its fields,
// saying why beside the field, before it closes (no alert after it).
TEST(ShellWindows, NewPageSizeSaysWhyItRefusesAWidth) {
  const std::string dir = ShellTestFolder("new-size-refusal");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  for (const char* width : {"abc", "-5", "0"}) {
    SCOPED_TRACE(width);
    std::string out;
    EXPECT_EQ(RunPdfhostScriptIn(dir,
                                 std::string("open in.pdf\nanswer Next UseScale=1\nanswer Next\n"
                                             "answer - \"Page= More choices...\"\nanswer Next What=NewBlank\n"
                                             "answer OK Width=") +
                                     width + " Height=100\nmenu VELM:FolidorPlus5:nUpPages\n",
                                 &out),
              1);
    EXPECT_TRUE(Has(out, std::string("the dialog \"New page size\" refused \"") + width +
                             "\" in the field \"Width\": A length above 0 in points, such as 210."))
        << out;
    EXPECT_FALSE(Has(out, "must be more than 0")) << out;
  }
}

// On fresh settings the sheet list of n-up's last page shows a size, not
// nothing, and the page counts at once; the alignment and the flow read
// beside their labels, and the page's layout holds.
TEST(ShellWindows, NupsSheetListShowsASizeOnFreshSettings) {
  const std::string dir = ShellTestFolder("nup-fresh-sheet");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  std::string out;
  ASSERT_EQ(
      RunPdfhostScriptIn(dir,
                         "open in.pdf\nanswer Next UseScale=1\nanswer Next\nmenu VELM:FolidorPlus5:nUpPages\n"
                         "focus \"N-up pages (3 of 3): sheet and layout\"\nwindows\nlayout\nanswer Cancel\nwait\n",
                         &out),
      0)
      << out;
  EXPECT_TRUE(Has(out, "list Page \"11 x 17 (792 x 1224 pt)\"")) << out;
  EXPECT_FALSE(Has(out, "Please choose a page size.")) << out;
}

// A palette's Undo takes back the palette's own last run in the front
// document: it is enabled only while there is one to undo, not before the
// first Apply and not after the run was undone (page numbers, art).
TEST(ShellWindows, APalettesUndoIsEnabledOnlyWhileItsLastRunCanBeUndone) {
  const std::string dir = ShellTestFolder("palette-undo");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  MakeNumberedTextPdf(dir + "/art.pdf", 1, 200, 100);
  struct SPalette {
    const char* opens;
    const char* window;
    const char* ready;  // the steps that make Apply possible
  };
  const SPalette palettes[] = {
      {"StickOnPageNumbers", "StickOnTextModelessClass", ""},
      {"StickOnArt", "StickOnArtModelessClass",
       "answer Open file=art.pdf\npress @StickOnArtModelessClass - Path=Browse...\n"},
  };
  for (const SPalette& p : palettes) {
    SCOPED_TRACE(p.opens);
    const std::string at = std::string("@") + p.window;
    std::string out;
    ASSERT_EQ(
        RunPdfhostScriptIn(dir,
                           std::string("open in.pdf\nmenu VELM:FolidorPlus5:") + p.opens + "\n" + p.ready +
                               "windows\npress " + at + " Apply\nwait\nwindows\npress " + at + " Undo\nwait\nwindows\n",
                           &out),
        0)
        << out;
    std::vector<std::string> undo;
    for (std::size_t line = out.find("\"Undo\""); line != std::string::npos; line = out.find("\"Undo\"", line + 1))
      undo.push_back(out.substr(line, out.find('\n', line) - line));
    ASSERT_EQ(undo.size(), 3u) << out;
    EXPECT_TRUE(Has(undo[0], " disabled")) << undo[0];
    EXPECT_FALSE(Has(undo[1], " disabled")) << undo[1];
    EXPECT_TRUE(Has(undo[2], " disabled")) << undo[2];
  }
}

}  // namespace
