// Where the keyboard focus goes and where windows stay, under a real X
// server with a window manager (Xvfb and openbox), driven by keys pressed at
// the window that has the focus (the script's `key` step) and waiting for the
// focus to arrive (`focus`): every kind of window takes the focus as it shows
// and gives it back to the window it was opened from, also a sub-dialog
// opened from a window the window system had not focused yet; a palette
// keeps the focus through its own buttons; the host's menus work from a
// palette; the tabbed window switches its pages by key in one window that
// keeps its place; wizard pages keep the place the user moved them to, for
// the run and after a restart; the page-size monitor keeps its window above
// the dialogs it serves and comes to the front however it is shown; the keys
// go through a button row in the order it shows.
#include <gtest/gtest.h>

#include <cstdlib>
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

// A sub-dialog opened from a palette or the tabbed window gives the focus
// back to that window as it closes, also when the window system had not
// given the window the focus yet when its button was pressed (it had just
// opened, or the user had been on the page): masking tape's Colour...,
// Sequences' Create... and Manage..., each left with Escape.
TEST(WindowFocus, ASubDialogGivesTheFocusBackToTheWindowItWasOpenedFrom) {
  const std::string dir = ShellTestFolder("focus-sub-dialogs");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  struct SCase {
    const char* opens;   // the menu item that opens the window, or null: it is open
    const char* window;  // its title or class
    const char* button;  // the button that opens the sub-dialog
    const char* sub;     // the sub-dialog's title
  };
  const SCase cases[] = {
      {"StickOnMaskingTape", "AddMaskModelessClass", "Colour...", "Colour"},
      {"Sequences", "Sequences", "Create...", "\"Commands of the sequence\""},
      {nullptr, "Sequences", "Manage...", "\"Sequences manager\""},
  };
  std::string script = "open in.pdf\nfocus main\n";
  for (const SCase& c : cases) {
    if (c.opens != nullptr) script += std::string("menu VELM:FolidorPlus5:") + c.opens + "\n";
    script += std::string("focus ") + c.window + "\nactivate main\nfocus main\npress @" + c.window + " " + c.button +
              "\nfocus " + c.sub + "\nkey Escape\nfocus " + c.window + "\n";
  }
  RunUnderXServer(dir, x, script);
}

// A palette keeps the focus through its own buttons: Apply (and Undo) run
// their command on the page, showing the status box on the way, and the keys
// stay with the palette, so that Escape then closes it.
TEST(WindowFocus, APaletteKeepsTheFocusThroughItsOwnButtons) {
  const std::string dir = ShellTestFolder("focus-palette-buttons");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  MakeNumberedTextPdf(dir + "/art.pdf", 1, 200, 100);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  RunUnderXServer(dir, x,
                  "open in.pdf\nfocus main\n"
                  "menu VELM:FolidorPlus5:StickOnPageNumbers\nfocus StickOnTextModelessClass\n"
                  "press @StickOnTextModelessClass Apply\nwait\nfocus StickOnTextModelessClass\n"
                  "press @StickOnTextModelessClass Undo\nwait\nfocus StickOnTextModelessClass\n"
                  "key Escape\nfocus main\n"
                  "menu VELM:FolidorPlus5:StickOnArt\nfocus StickOnArtModelessClass\n"
                  "answer Open file=art.pdf\nanswer @StickOnArtModelessClass - Path=Browse...\n"
                  "focus StickOnArtModelessClass\npress @StickOnArtModelessClass Apply\nwait\n"
                  "focus StickOnArtModelessClass\nkey Escape\nfocus main\n"
                  "menu VELM:FolidorPlus5:StickOnMaskingTape\nfocus \"Stick on masking tape\"\n"
                  "drag 20 30 100 80\npress @AddMaskModelessClass Apply\nwait\nfocus \"Stick on masking tape\"\n"
                  "key Escape\nfocus main\n");
}

// The page-size monitor comes to the front in its one window, with the
// focus, however it is shown (Show now, the control panel's button, the
// toolbar): none of them closes it. Fix page sizes opened while the monitor
// has the focus belongs to the main window, not to the monitor, and keeps
// the monitor above itself; "Page sizes..." gives the focus to the monitor
// in sight; the dialog gives the focus back to the monitor as it closes, and
// the monitor, owned by the main window again, stays in front of the page.
TEST(WindowFocus, TheMonitorComesToTheFrontWhereverItIsShownFromAndStaysAboveTheDialogsItServes) {
  const std::string dir = ShellTestFolder("focus-monitor-shown");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(
      dir, x,
      "open in.pdf\nmenu VELM_VelmarFolidorPlus5_PageSizeMonitor\nfocus PageSizeMonitorModelessClass\n"
      "move PageSizeMonitorModelessClass 400 300\n"
      "menu VELM:FolidorPlus5:FixPageSize\nfocus \"Fix page sizes\"\nwindows\n"
      "answer \"Page sizes...\"\nfocus PageSizeMonitorModelessClass\nwindows\n"
      "answer @\"Fix page sizes\" Cancel\nwait\nfocus PageSizeMonitorModelessClass\nclick 100 100\nwindows\n"
      "activate main\nfocus main\nmenu VELM:FolidorPlus5:PageMonitor_Show\nfocus PageSizeMonitorModelessClass\n"
      "windows\nmenu VELM:FolidorPlus5:ControlPanel\nfocus \"Control panel\"\n"
      "press @\"Control panel\" \"Page-size monitor\"\nfocus PageSizeMonitorModelessClass\nwindows\n"
      "activate main\nfocus main\nmenu VELM_VelmarFolidorPlus5_PageSizeMonitor\n"
      "focus PageSizeMonitorModelessClass\nwindows\n");
  const std::vector<std::string> dialog = WindowFocusLines(out, "window \"Fix page sizes\"");
  ASSERT_EQ(dialog.size(), 2u) << out;
  for (const std::string& line : dialog) EXPECT_TRUE(Has(line, " owner=main")) << line;
  const std::vector<std::string> monitor =
      WindowFocusLines(out, "window \"in.pdf\" class=PageSizeMonitorModelessClass");
  ASSERT_EQ(monitor.size(), 6u) << out;
  EXPECT_TRUE(Has(monitor[0], " owner=\"Fix page sizes\" on-top at=400,300")) << out;
  EXPECT_TRUE(Has(monitor[1], " active owner=\"Fix page sizes\" on-top at=400,300")) << out;
  for (std::size_t i = 2; i < monitor.size(); ++i)
    EXPECT_TRUE(Has(monitor[i], " owner=main on-top at=400,300")) << monitor[i];
  // Still the first window of the run: its start-up box stays.
  EXPECT_EQ(WindowFocusLines(out, "checkbox 101 \"Show at start-up\"").size(), 6u) << out;
}

// Wizards whose pages were placed each on their own before keep their place
// as the others do: the shuffle assistant's next page opens where its first
// was moved, and the data merge wizard opens where it was left, later in the
// run and after a restart.
TEST(WindowFocus, TheShuffleAssistantAndDataMergeOpenWhereTheyWereMoved) {
  const std::string dir = ShellTestFolder("focus-wizard-kept");
  MakeNumberedTextPdf(dir + "/in.pdf", 8, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(
      dir, x,
      "open in.pdf\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\nfocus \"Shuffle pages for imposing\"\n"
      "answer Assistant...\nfocus \"Shuffle assistant: sheet\"\nmove \"Shuffle assistant: sheet\" 130 230\n"
      "answer Next\nfocus \"Shuffle assistant: page numbers\"\nwindows\nanswer Cancel\n"
      "focus \"Shuffle pages for imposing\"\nanswer Cancel\nwait\n"
      "menu VELM:FolidorPlus5:VariableData\nfocus \"Data merge: pages\"\nmove \"Data merge: pages\" 150 200\n"
      "answer Cancel\nwait\nmenu VELM:FolidorPlus5:VariableData\nfocus \"Data merge: pages\"\nwindows\n"
      "answer Cancel\nwait\n");
  EXPECT_TRUE(Has(WindowFocusLines(out, "window \"Shuffle assistant: page numbers\"").at(0), " at=130,230")) << out;
  EXPECT_TRUE(Has(WindowFocusLines(out, "window \"Data merge: pages\"").at(0), " at=150,200")) << out;
  const std::string again =
      RunUnderXServer(dir, x,
                      "open in.pdf\nmenu VELM:FolidorPlus5:VariableData\nfocus \"Data merge: pages\"\nwindows\n"
                      "answer Cancel\nwait\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\n"
                      "focus \"Shuffle pages for imposing\"\nanswer Assistant...\n"
                      "focus \"Shuffle assistant: sheet\"\nwindows\nanswer Cancel\nanswer Cancel\nwait\n");
  EXPECT_TRUE(Has(WindowFocusLines(again, "window \"Data merge: pages\"").at(0), " at=150,200")) << again;
  EXPECT_TRUE(Has(WindowFocusLines(again, "window \"Shuffle assistant: sheet\"").at(0), " at=130,230")) << again;
}

// The keys go through a button row in the order it shows (Back, Cancel,
// then Next or Finish at the right), and Space presses the button that has
// the focus: Tab from Cancel reaches Next, whose Space goes on to the next
// page; Shift+Tab from a page's first element reaches Finish, whose Space
// finishes the wizard.
TEST(WindowFocus, TheKeysGoThroughAButtonRowInTheOrderItShowsAndSpacePressesTheButton) {
  const std::string dir = ShellTestFolder("focus-button-row");
  MakeNumberedTextPdf(dir + "/in.pdf", 4, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(dir, x,
                                          "open in.pdf\nmenu VELM:FolidorPlus5:nUpPages\n"
                                          "focus \"N-up pages (1 of 3)\"\nanswer Next UseScale=1\n"
                                          "focus \"N-up pages (2 of 3): margins and marks\"\n"
                                          "key Shift+Tab Shift+Tab Shift+Tab\nwindows\nkey Tab\nwindows\nkey Tab\n"
                                          "windows\nkey Space\nfocus \"N-up pages (3 of 3): sheet and layout\"\n"
                                          "key Shift+Tab\nwindows\nkey Space\nwait\nfocus main\n");
  std::vector<std::string> focused;
  for (const std::string& line : WindowFocusLines(out, "\n  "))
    if (line.ends_with(" focus")) focused.push_back(line);
  ASSERT_EQ(focused.size(), 4u) << out;
  EXPECT_TRUE(Has(focused[0], " \"Back\" focus")) << out;
  EXPECT_TRUE(Has(focused[1], " \"Cancel\" focus")) << out;
  EXPECT_TRUE(Has(focused[2], " \"Next\" focus")) << out;
  EXPECT_TRUE(Has(focused[3], " \"Finish\" focus")) << out;
}

// A palette opened for the first time stands beside the page, not over the
// middle of it where the user drags out areas: on the 1280-pixel screen of
// the test its frame starts right of the middle.
TEST(WindowFocus, APaletteOpensBesideThePageNotOverIt) {
  const std::string dir = ShellTestFolder("focus-palette-place");
  MakeNumberedTextPdf(dir + "/in.pdf", 3, 595, 842);
  const XServer x(dir);
  if (x.Display().empty()) GTEST_SKIP() << "no X server with a window manager could start";
  const std::string out = RunUnderXServer(
      dir, x, "open in.pdf\nmenu VELM:FolidorPlus5:StickOnMaskingTape\nfocus \"Stick on masking tape\"\nwindows\n");
  const std::vector<std::string> palette = WindowFocusLines(out, "window \"Stick on masking tape\"");
  ASSERT_EQ(palette.size(), 1u) << out;
  const std::size_t at = palette[0].find(" at=");
  ASSERT_NE(at, std::string::npos) << palette[0];
  EXPECT_GE(std::atoi(palette[0].c_str() + at + 4), 640) << palette[0];
}

}  // namespace
