// Where the keyboard focus goes and where windows stay, under a real X
// server with a window manager (Xvfb and openbox), driven by keys pressed at
// the window that has the focus (the script's `key` step) and waiting for the
// focus to arrive (`focus`): every kind of window takes the focus as it shows
// and gives it back to the window it was opened from; the host's menus work
// from a palette; the tabbed window switches its pages by key in one window
// that keeps its place; wizard pages keep the place the user moved them to;
// the page-size monitor keeps its window above Fix page sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"

namespace {

// The lines of `windows` output that start with the text, in order.
std::vector<std::string> WindowFocusLines(const std::string& out, const std::string& start) {
  std::vector<std::string> lines;
  for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1))
    lines.push_back(out.substr(at, out.find('\n', at + 1) - at));
  return lines;
}

// Writes the script into the test's folder and runs it under the X server;
// the output, with the run's status checked.
std::string RunUnderXServer(const std::string& dir, const XServer& x, const std::string& script) {
  std::ofstream(dir + "/script.txt") << script;
  std::string out;
  EXPECT_EQ(RunScriptUnderX(dir, x, &out), 0) << out;
  return out;
}

// Every kind of window takes the focus as it shows, whatever opened it, and
// gives it back to the window it was opened from as it closes: a palette from
// the menu (on the element it asks for) and from a panel's button, an alert
// and a file panel opened from a palette, the host's own dialog from a key,
// a modal wizard from the menu and a sub-dialog from it, the monitor from the
// toolbar. While a palette has the focus, F10, Alt with a menu's letter and
// Ctrl with an item's letter reach the host's menus; a key without them
// stays in the palette.
TEST(WindowFocus, EveryKindOfWindowTakesTheFocusAndGivesItBackToItsOpener) {
  const std::string dir = ShellTestFolder("focus-kinds");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  MakeNumberedTextPdf(dir + "/art.pdf", 1, 200, 100);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(dir, x,
                                          "open in.pdf\nfocus main\n"
                                          // A palette from the menu; an alert from it.
                                          "menu VELM:FolidorPlus5:StickOnMaskingTape\n"
                                          "focus \"Stick on masking tape\"\nwindows\n"
                                          "drag 20 30 100 80\nfocus \"Stick on masking tape\"\n"
                                          "press @AddMaskModelessClass Close\n"
                                          "focus \"Velmar Folidor Diri 5\"\nanswer Cancel\n"
                                          "focus \"Stick on masking tape\"\n"
                                          // The host's dialog by its key, its menus by theirs.
                                          "key Ctrl+G\nfocus \"Go to Page\"\nkey Escape\n"
                                          "focus \"Stick on masking tape\"\n"
                                          "key F10\nwindows\nkey Escape\nfocus \"Stick on masking tape\"\n"
                                          "key Alt+P\nwindows\nkey Escape\nfocus \"Stick on masking tape\"\n"
                                          "key Escape\nfocus \"Velmar Folidor Diri 5\"\nanswer OK\nfocus main\n"
                                          // A palette from a panel's button.
                                          "menu VELM:FolidorPlus5:ControlPanel\nfocus \"Control panel\"\n"
                                          "press @\"Control panel\" \"Masking tape...\"\n"
                                          "focus \"Stick on masking tape\"\nkey Escape\nfocus \"Control panel\"\n"
                                          // A file panel from a palette.
                                          "menu VELM:FolidorPlus5:StickOnArt\nfocus StickOnArtModelessClass\n"
                                          "answer Open file=art.pdf\n"
                                          "answer @StickOnArtModelessClass - Path=Browse...\n"
                                          "focus StickOnArtModelessClass\nkey Escape\nfocus \"Control panel\"\n"
                                          // A wizard from the menu and a sub-dialog from it.
                                          "menu VELM:FolidorPlus5:nUpPages\nfocus \"N-up pages (1 of 3)\"\n"
                                          "answer Next UseScale=1\n"
                                          "focus \"N-up pages (2 of 3): margins and marks\"\nanswer Next\n"
                                          "focus \"N-up pages (3 of 3): sheet and layout\"\nanswer Alignment\n"
                                          "focus Alignment\nanswer Cancel\n"
                                          "focus \"N-up pages (3 of 3): sheet and layout\"\nanswer Cancel\nwait\n"
                                          "focus \"Control panel\"\n"
                                          // The monitor from the toolbar.
                                          "menu VELM_VelmarFolidorPlus5_PageSizeMonitor\n"
                                          "focus PageSizeMonitorModelessClass\n");
  // The palette's Close took the focus, as the palette asks.
  const std::vector<std::string> palette = WindowFocusLines(out, "window \"Stick on masking tape\"");
  ASSERT_FALSE(palette.empty()) << out;
  EXPECT_TRUE(Has(palette.front(), " active")) << out;
  EXPECT_TRUE(Has(out, "  button 2 \"Close\" focus\n")) << out;
  EXPECT_TRUE(Has(out, "popup \"File\"")) << out;
  EXPECT_TRUE(Has(out, "popup \"Plug-ins\"")) << out;
}

// The tabbed window's pages switch by key, twice and more in a row: the
// window stays one window, where the user moved it, with the focus on its
// tab row, so that each Right, Ctrl+Tab or Ctrl+Shift+Tab switches again.
// After a restart it opens where it was.
TEST(WindowFocus, TheTabbedWindowSwitchesPagesByKeyInOneWindowThatKeepsItsPlace) {
  const std::string dir = ShellTestFolder("focus-tabbed");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(dir, x,
                                          "open in.pdf\nmenu VELM:FolidorPlus5:ControlPanel\n"
                                          "focus \"Control panel\"\nmove \"Control panel\" 120 170\n"
                                          "key Right\nfocus Sequences\nwindows\n"
                                          "key Right\nfocus \"Imposition info\"\nwindows\n"
                                          "key Ctrl+Tab\nfocus ManualImpositionModelessClass\nwindows\n"
                                          "key Ctrl+Shift+Tab\nfocus \"Imposition info\"\nwindows\n"
                                          "key Left\nfocus Sequences\nwindows\n");
  // One window in each listing, at the place it was moved to, its tab row
  // holding the focus.
  const std::vector<std::string> windows = WindowFocusLines(out, "\nwindow \"");
  ASSERT_EQ(windows.size(), 5u) << out;
  for (const std::string& line : windows) {
    EXPECT_TRUE(Has(line, " modeless active owner=main")) << line;
    EXPECT_TRUE(Has(line, " at=120,170")) << line;
  }
  const std::vector<std::string> tabs = WindowFocusLines(out, "\n  tabs ");
  ASSERT_EQ(tabs.size(), 5u) << out;
  for (const std::string& line : tabs) EXPECT_TRUE(Has(line, " focus")) << line;
  const std::string again = RunUnderXServer(dir, x, "menu VELM:FolidorPlus5:Sequences\nfocus Sequences\nwindows\n");
  EXPECT_TRUE(Has(again, "window \"Sequences\" class=VFSequencesDialog modeless active owner=main on-top at=120,170"))
      << again;
}

// Each page of a wizard opens where the user moved the one before, forth and
// back (n-up: three pages; booklet: five).
TEST(WindowFocus, WizardPagesOpenWhereTheUserMovedThePageBefore) {
  const std::string dir = ShellTestFolder("focus-wizard-place");
  MakeNumberedTextPdf(dir + "/in.pdf", 4, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(dir, x,
                                          "open in.pdf\nmenu VELM:FolidorPlus5:nUpPages\n"
                                          "focus \"N-up pages (1 of 3)\"\nmove \"N-up pages (1 of 3)\" 130 230\n"
                                          "answer Next UseScale=1\n"
                                          "focus \"N-up pages (2 of 3): margins and marks\"\nwindows\nanswer Next\n"
                                          "focus \"N-up pages (3 of 3): sheet and layout\"\nwindows\nanswer Back\n"
                                          "focus \"N-up pages (2 of 3): margins and marks\"\nwindows\n"
                                          "answer Cancel\nwait\n"
                                          "menu VELM:FolidorPlus5:Booklet\nfocus \"Booklet (1 of 5): prepare\"\n"
                                          "move \"Booklet (1 of 5): prepare\" 300 120\nanswer Next\n"
                                          "focus \"Booklet (2 of 5): sheet size\"\nwindows\nanswer Next\n"
                                          "focus \"Booklet (3 of 5): binding\"\nwindows\nanswer Next\n"
                                          "focus \"Booklet (4 of 5): fronts and backs\"\nwindows\n"
                                          "answer Cancel\nwait\n");
  const std::vector<std::string> nup = WindowFocusLines(out, "window \"N-up pages");
  ASSERT_EQ(nup.size(), 3u) << out;
  for (const std::string& line : nup) EXPECT_TRUE(Has(line, " at=130,230")) << line;
  const std::vector<std::string> booklet = WindowFocusLines(out, "window \"Booklet");
  ASSERT_EQ(booklet.size(), 3u) << out;
  for (const std::string& line : booklet) EXPECT_TRUE(Has(line, " at=300,120")) << line;
}

// A page-size monitor shown before Fix page sizes keeps its window, its place
// and its start-up box: the dialog does not cover it (it belongs to the
// dialog while that is open), "Page sizes..." brings the same window to the
// front with the focus, and after the dialog it belongs to the main window
// again, where it was. Opened by itself with the next run's first document,
// it leaves the focus on the page.
TEST(WindowFocus, TheMonitorShownBeforeFixPageSizesStaysAboveItInItsOwnWindow) {
  const std::string dir = ShellTestFolder("focus-monitor");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out =
      RunUnderXServer(dir, x,
                      "open in.pdf\nmenu VELM:FolidorPlus5:PageMonitor_ShowAtStartup\n"
                      "menu VELM_VelmarFolidorPlus5_PageSizeMonitor\nfocus PageSizeMonitorModelessClass\n"
                      "move PageSizeMonitorModelessClass 60 500\n"
                      "menu VELM:FolidorPlus5:FixPageSize\nfocus \"Fix page sizes\"\nwindows\n"
                      "answer \"Page sizes...\"\nfocus PageSizeMonitorModelessClass\nwindows\n"
                      "answer Cancel\nwait\nwindows\n");
  const std::vector<std::string> monitor =
      WindowFocusLines(out, "window \"in.pdf\" class=PageSizeMonitorModelessClass");
  ASSERT_EQ(monitor.size(), 3u) << out;
  EXPECT_TRUE(Has(monitor[0], " owner=\"Fix page sizes\" on-top at=60,500")) << out;
  EXPECT_TRUE(Has(monitor[1], " active owner=\"Fix page sizes\" on-top at=60,500")) << out;
  EXPECT_TRUE(Has(monitor[2], " owner=main on-top at=60,500")) << out;
  EXPECT_EQ(WindowFocusLines(out, "checkbox 101 \"Show at start-up\" on").size(), 3u) << out;
  const std::string next = RunUnderXServer(dir, x, "open in.pdf\nidle 10\nfocus main\nwindows\n");
  EXPECT_TRUE(Has(next, "class=PageSizeMonitorModelessClass modeless owner=main")) << next;
}

}  // namespace
