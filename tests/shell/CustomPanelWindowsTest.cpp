// Custom panels on screen, in process (Qt offscreen): how a record becomes
// a dialog (closers, group boxes numbered from 200 in each dialog, the
// automatic element, "!" labels), deleting elements with their questions,
// closing a window through queued requests, and the position a panel
// window writes back when it closes.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "CustomPanelTestSupport.h"
#include "CocoaTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlExport.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/PanelRequests.h"

namespace {

// The dialog's tree as text: "B:label" buttons, "T:text" static texts,
// "G200:title{...}" group boxes with their id, "-" hidden closers, "L{...}"
// other layout groups.
std::string Tree(SZvCtlElem* first) {
  // Siblings are joined by one blank and children are written inside their parent's braces, so a
  // null first gives an empty string and an empty group box prints as "G200:A{}".
  std::string out;
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    if (!out.empty()) out += ' ';
    // A control without text prints like one with empty text, as "B:" for a button.
    const std::string text = e->text ? e->text : "";
    switch (e->type) {
      case zvCtlPushButton: out += "B:" + text; break;
      case zvCtlStaticText: out += "T:" + text; break;
      case zvCtlPullDown: out += "P"; break;
      case zvCtlGroupBox:
        out += "G" + std::to_string(e->controlId) + ":" + text + "{" + Tree(e->firstChild) + "}";
        break;
      case zvCtlLayoutGroup:
        // The test before the question mark needs both conditions: a hidden group that still has
        // children prints as "L{...}", so "-" always means hidden and empty.
        out += (e->flags & zvCtlFlag_Hidden) && !e->firstChild ? "-" : "L{" + Tree(e->firstChild) + "}";
        break;
      // An unforeseen control type shows up as "?" and fails the comparison instead of dropping
      // out of the text.
      default: out += "?"; break;
    }
  }
  return out;
}

// Builds the record into a fresh dialog and returns its tree as text. The dialog goes when this
// returns, but the record stays with the caller, so the same record can be built several times.
std::string Built(SFlexibuttonInfo* info, bool allowAutomatic) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("", 0));
  info->displayMode = kFlexDisplayPanelWindow;
  CreateZvCtlElementsFromFlexInfo(d.get(), info, allowAutomatic);
  return Tree(d->firstElem);
}

// Each case reads a new record from its lines and compares the whole tree, so a missing closer or
// one too many fails as surely as a wrong button.
TEST(CustomPanelBuilding, RunsGroupsClosersAndTheAutomaticElement) {
  struct Case {
    const char* lines;
    bool automatic;
    const char* tree;
  };
  const Case cases[] = {
      // A button before a group: top level, closer, then the group and its closer.
      {"TB|Top|About\nG|Tools\nCB|Book|Booklet\nCB|Nup|Nup\n", false, "B:Top - G200:Tools{B:Book B:Nup -}"},
      // Two groups count on from 200; a button after a group closes it.
      {"G|A\nCB|a|About\nG|B\nCB|b|About\nTB|c|About\n", false, "G200:A{B:a -} G201:B{B:b -} B:c -"},
      // "!" labels are static texts.
      {"TB|!Note|About\n", false, "T:!Note -"},
      // No elements: only the notice, never the automatic element.
      {"", true, "T:This panel has no buttons yet. Right-click here to add some."},
      // The automatic choose-panel element comes last when none is there.
      {"TB|Top|About\n", true, "B:Top - L{B:Panels: P}"},
      {"TB|Top|About\nTEP|Edit\n", true, "B:Top B:Edit -"},
  };
  for (const Case& c : cases) {
    // A record of its own for each case, because building with the automatic choice can add an
    // element to the record.
    FlexibuttonInfoPtr info = ReadPanel(c.lines);
    EXPECT_EQ(Built(info.get(), c.automatic), c.tree) << c.lines;
  }
}

// The first build adds the automatic element to the record's own list. The second must find it
// there and not add another, which would show as a second "L{B:Panels: P}". Written out, the
// record has the Top button but no line for that element.
TEST(CustomPanelBuilding, TheAutomaticElementStaysForRebuildsAndIsNeverWritten) {
  FlexibuttonInfoPtr info = ReadPanel("TB|Top|About\n");
  const std::string first = Built(info.get(), true);
  EXPECT_EQ(Built(info.get(), true), first);
  ASSERT_TRUE(info->last && info->last->isAutomatic);
  // The lines read had no XPOS, and such a record is written with -9999 for both coordinates.
  EXPECT_EQ(FlexElemGenerateQuadLinesFromInfo(info.get(), true), Tabs("TB|Top|About|\nXPOS||-9999|-9999\n"));
}

TEST(CustomPanelBuilding, GroupBoxIdsCountFromTwoHundredInEveryDialog) {
  FlexibuttonInfoPtr info = ReadPanel("G|A\nCB|a|About\nG|B\nCB|b|About\n");
  // The same record is built three times. A counter that ran on from one dialog to the next would
  // number the groups 202 and 203 in the second run.
  for (int run = 0; run < 3; ++run) EXPECT_EQ(Built(info.get(), false), "G200:A{B:a -} G201:B{B:b -}");
}

TEST(CustomPanelBuilding, TooltipsNameWhatTheButtonDoes) {
  // One line for each kind of button, in the order of the expected texts. The last, a plain
  // command button, gets an empty tooltip.
  FlexibuttonInfoPtr info = ReadPanel("TS|s|Cat:A|Seq\nTP|p|Other\nTPR|r|Other\nTEP|e\nTB|b|Nup\n");
  std::vector<std::string> tips;
  for (SFlexibuttonElem* e = info->first; e; e = e->next) tips.push_back(FlexElemMakeTooltip(e));
  EXPECT_EQ(tips, (std::vector<std::string>{"Plays the sequence \"Seq\" of the category \"Cat:A\"",
                                            "Opens the panel \"Other\"",
                                            "Shows the panel \"Other\" in place of this one", "Edit this panel", ""}));
}

// Questions answered from a queue (1 yes, 0 no); the texts are kept.
std::deque<int> gWindowAnswers;
std::vector<std::string> gQuestions;
// Notes the question first, then takes the next answer from the front of the queue. With the queue
// empty it answers 0, so a question no case foresaw is declined and still shows up in gQuestions.
int WindowConfirm(const char* question, const char*, const char*, const char*) {
  gQuestions.emplace_back(question);
  const int answer = gWindowAnswers.empty() ? 0 : gWindowAnswers.front();
  if (!gWindowAnswers.empty()) gWindowAnswers.pop_front();
  return answer;
}

// Writes the record's flat list as text: "[" before a group header, ">" before a member of a
// group, nothing before a top-level button. The header flag is looked at first, so a header that
// also carries the member flag still gets "[".
std::string WindowShape(const SFlexibuttonInfo* info) {
  std::string shape;
  for (const SFlexibuttonElem* e = info->first; e; e = e->next)
    shape += (shape.empty() ? "" : " ") + std::string(e->isGroup ? "[" : e->inGroup ? ">" : "") + e->label;
  return shape;
}

// Every case starts from "Top [One >a >b [Two >c". Deleting "c" empties the group Two and so
// brings a second question; a no to that one keeps the empty header, but the call still returns
// true because "c" itself is gone.
TEST(CustomPanelDeleting, QuestionsDecideWhatGoes) {
  struct Case {
    const char* label;
    bool confirm;
    std::vector<int> answers;
    bool deleted;
    const char* shape;
    std::vector<std::string> questions;
  };
  const char* lines = "TB|Top|About\nG|One\nCB|a|About\nCB|b|About\nG|Two\nCB|c|About\n";
  const Case cases[] = {
      {"One", true, {1}, true, "Top [Two >c", {"Delete the group \"One\" with all its buttons?"}},
      {"One", true, {0}, false, "Top [One >a >b [Two >c", {"Delete the group \"One\" with all its buttons?"}},
      {"a", true, {1}, true, "Top [One >b [Two >c", {"Delete \"a\"?"}},
      {"c", true, {1, 1}, true, "Top [One >a >b", {"Delete \"c\"?", "The group \"Two\" is now empty. Delete it too?"}},
      {"c",
       true,
       {1, 0},
       true,
       "Top [One >a >b [Two",
       {"Delete \"c\"?", "The group \"Two\" is now empty. Delete it too?"}},
      {"Top", false, {}, true, "[One >a >b [Two >c", {}},
  };
  SMessageAlertHooks hooks{};
  hooks.confirm = &WindowConfirm;
  SetMessageAlertHooks(&hooks);
  for (const Case& c : cases) {
    gWindowAnswers.assign(c.answers.begin(), c.answers.end());
    gQuestions.clear();
    // Read anew for each case, since the deletion changes the record.
    FlexibuttonInfoPtr info = ReadPanel(lines);
    SFlexibuttonElem* elem = info->first;
    while (elem && elem->label != c.label) elem = elem->next;
    ASSERT_NE(elem, nullptr);
    // The element may be gone after this call, so the checks below use the case's label and the
    // record, not elem.
    EXPECT_EQ(DropRequestOnBin(elem, c.confirm, c.confirm), c.deleted) << c.label;
    EXPECT_EQ(WindowShape(info.get()), c.shape) << c.label;
    // Order and number count here: with confirm false the list must be empty, which shows that
    // nothing was asked.
    EXPECT_EQ(gQuestions, c.questions) << c.label;
  }
  // A group header that carries the member flag (as an inserted panel's group does) takes its
  // buttons with it; they do not join the group before.
  FlexibuttonInfoPtr flagged = ReadPanel(lines);
  SFlexibuttonElem* two = flagged->first;
  while (two && two->label != "Two") two = two->next;
  ASSERT_NE(two, nullptr);
  // Sets by hand the state described above; in the lines read here, Two is an ordinary header.
  two->inGroup = 1;
  // Only "Two" and its ">c" may go. Had "c" joined the group before, the shape would end in ">a >b
  // >c".
  EXPECT_TRUE(DropRequestOnBin(two, false, false));
  EXPECT_EQ(WindowShape(flagged.get()), "Top [One >a >b");
  // Takes the hooks off again, so that later tests are not answered from this queue.
  SetMessageAlertHooks(nullptr);
}

// Errors shown, kept in order.
std::vector<std::string> gErrors;
// Stands in for the alert: keeps the text and returns 1 at once, so no dialog waits for a click.
int Alert(const char*, const char* text, const char* const*, int) {
  gErrors.emplace_back(text);
  return 1;
}

// The new-panel dialog's checks run in order: the name, replacing a saved panel of that name, then
// what the contents mode needs; a yes to replacing still leaves the mode's check to refuse.
TEST(CustomPanelNewPanelChecks, NameThenReplacingThenTheModesChoice) {
  // Leaves "Mine" as the only saved panel, so the name "Mine" brings the replace question and
  // "New" does not.
  DeleteAllSavedPanels();
  SavePanelGivenQuadLines("Mine", Tabs("TB|Top|About|\n").c_str());
  struct Case {
    const char* name;
    const char* mode;
    const char* choice;  // ".E2" for Sequences, "CreateFromPanel" for Other; null: none
    std::vector<int> answers;
    bool accepted;
    std::vector<std::string> questions, errors;
  };
  const std::string replace = "A panel named \"Mine\" is saved already. Replace it?";
  // The order shows in what is absent: a blank name, even a single space, stops before any
  // question, and a no to replacing stops without an error. "Mine" with Sequences and a yes gets
  // both the question and the missing-category error.
  const Case cases[] = {
      {"", "Sequences", nullptr, {}, false, {}, {"Please give the panel a name."}},
      {" ", "Blank", nullptr, {}, false, {}, {"Please give the panel a name."}},
      {"Mine", "Sequences", nullptr, {1}, false, {replace}, {"Please choose a category of sequences."}},
      {"Mine", "Other", nullptr, {1}, false, {replace}, {"Please choose the panel to copy."}},
      {"Mine", "Sequences", nullptr, {0}, false, {replace}, {}},
      {"Mine", "Blank", nullptr, {1}, true, {replace}, {}},
      {"New", "Other", "Mine", {}, true, {}, {}},
      {"New", "Sequences", nullptr, {}, false, {}, {"Please choose a category of sequences."}},
  };
  SMessageAlertHooks hooks{};
  hooks.confirm = &WindowConfirm;
  hooks.alert = &Alert;
  SetMessageAlertHooks(&hooks);
  // Errors as alerts, so that the hook sees them.
  SAutoMessageState saved;
  // Saved before the switch to alerts and put back after the loop, so the message mode does not
  // leak into other tests.
  SaveAutoMessageState(&saved);
  SetAlertZvCtlMode("Panels");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    gWindowAnswers.assign(c.answers.begin(), c.answers.end());
    gQuestions.clear();
    gErrors.clear();
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutStringCopy(values.get(), ".E1", c.name);
    ZvCabPutAtom(values.get(), "CreateContentsMode", ASAtomFromString(c.mode));
    // Without a choice the key is left out altogether, not stored as an empty string. The one case
    // with a choice uses the mode Other, so this key is enough.
    if (c.choice) ZvCabPutStringCopy(values.get(), "CreateFromPanel", c.choice);
    EXPECT_EQ(CreatePanelRequestAcceptable(values.get()), c.accepted);
    EXPECT_EQ(gQuestions, c.questions);
    EXPECT_EQ(gErrors, c.errors);
  }
  RestoreAutoMessageState(&saved);
  SetMessageAlertHooks(nullptr);
  DeleteAllSavedPanels();
}

TEST(CustomPanelSequences, AddingToTheCustomControlPanelPutsTheGroupBeforeTheChoosePanelElement) {
  // No custom control panel is saved at this point, yet the lines read below hold an About button
  // the test never wrote: adding the sequence starts from the panel's default content.
  DeleteAllSavedPanels();
  const ASAtom work = VFMemoryGetOrAddCategoryByName("Work", false);
  ASSERT_NE(work, kVFNoCategory);
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  VFMemoryAddItem2(work, "Gamma", list, nullptr);
  EXPECT_TRUE(AddSequenceToControlPanel(work, "Gamma", false));
  EXPECT_FALSE(AddSequenceToControlPanel(work, "Gamma", false));  // already there
  std::unique_ptr<std::string> lines = GetSavedPanelLines(kCustomControlPanelInternalName);
  ASSERT_TRUE(lines);
  // The button stores the category's key after its name.
  const std::size_t group =
      lines->find(Tabs(std::string("G|Work||\nCS|Gamma|Work|Gamma|") + ASAtomGetString(work) + "\nTCP|"));
  EXPECT_NE(group, std::string::npos) << *lines;
  // If the About button were missing, find would give npos, the largest value, and this comparison
  // would fail too.
  EXPECT_LT(lines->find(Tabs("CB|About...|About|")), group) << *lines;
  VFMemoryDeleteCategory(work);
  DeleteAllSavedPanels();
  ResetFlexibuttonSettingsForTest();
}

TEST(CustomPanelLineBreaks, BecomeBlanks) {
  std::string text = "a\tb\rc\nd";
  // Works in the string's own buffer, one blank for each tab or line break, so the length stays
  // the same.
  FlexibuttonBlankOutLineBreaks(text.data());
  EXPECT_EQ(text, "a b c d");
}

class CustomPanelWindows : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InstallCustomPanels();
    DeleteAllSavedPanels();
  }
  // Requests still queued run while the base fixture is up, so none is left over for the next
  // test.
  void TearDown() override {
    RunPanelRequests();
    CocoaTest::TearDown();
  }
  // The open window of the panel, or null.
  static SMacDialogInfo* WindowOf(const char* name) {
    // Null both when no record of that name is open and when the record has no window.
    SFlexibuttonInfo* info = FlexibuttonInfoWithPanelName(name, nullptr);
    return info ? static_cast<SMacDialogInfo*>(info->window) : nullptr;
  }
};

// One close is queued by panel name and one by window, and both wait side by side. The first to
// run ends the window; the second must then find nothing to do and raise no message.
TEST_F(CustomPanelWindows, TwoQueuedClosesEndTheWindowOnce) {
  SavePanelGivenQuadLines("P", Tabs("TB|Top|About|\nXPOS||40|50\n").c_str());
  ASSERT_TRUE(OpenNamedFlexibuttonPanel("P", kFlexDisplayPanelWindow, nullptr, false));
  SMacDialogInfo* window = WindowOf("P");
  ASSERT_NE(window, nullptr);
  CollectShellMessages messages;
  EXPECT_TRUE(RequestCloseFlexibuttonDialogsForPanelName("P", false));
  NewUIVFCtl2IdleRequest_CloseModelessDialog(window);
  EXPECT_EQ(PanelRequestsWaiting(), 2);
  RunPanelRequests();
  FlushDeletes();
  EXPECT_EQ(PanelRequestsWaiting(), 0);
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", nullptr), nullptr);
  EXPECT_TRUE(OpenWindows().empty());
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

TEST_F(CustomPanelWindows, AMovedWindowWritesItsPositionAnUnmovedOneDoesNot) {
  // Already in the form the writer produces, closing "|" included, so the saved text can be
  // compared whole after the window closes.
  const std::string lines = Tabs("TB|Top|About|\nXPOS||40|50\n");
  SavePanelGivenQuadLines("P", lines.c_str());
  ASSERT_TRUE(OpenNamedFlexibuttonPanel("P", kFlexDisplayPanelWindow, nullptr, false));
  SMacDialogInfo* window = WindowOf("P");
  ASSERT_NE(window, nullptr);
  int x = 0, y = 0;
  ZvCtlGetPlatform().GetDialogPos(window, &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
  FlushDeletes();
  EXPECT_EQ(*GetSavedPanelLines("P"), lines);

  // Opened again from the unchanged lines, so the window starts at 40, 50 and the move to 120, 130
  // is a real change.
  ASSERT_TRUE(OpenNamedFlexibuttonPanel("P", kFlexDisplayPanelWindow, nullptr, false));
  window = WindowOf("P");
  ZvCtlGetPlatform().SetDialogPos(window, 120, 130);
  ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
  FlushDeletes();
  EXPECT_EQ(*GetSavedPanelLines("P"), Tabs("TB|Top|About|\nXPOS||120|130\n"));
}

// A rebuild replaces the window but keeps the record, so pointers to the record stay good while
// pointers to its window do not.
TEST_F(CustomPanelWindows, ARebuildRequestKeepsTheRecordAndAClosedRecordCancelsIt) {
  SavePanelGivenQuadLines("P", Tabs("TB|Top|About|\n").c_str());
  ASSERT_TRUE(OpenNamedFlexibuttonPanel("P", kFlexDisplayPanelWindow, nullptr, false));
  SFlexibuttonInfo* info = FlexibuttonInfoWithPanelName("P", nullptr);
  ASSERT_NE(info, nullptr);
  // Kept only to compare addresses; the rebuild ends this window, so it must not be used
  // afterwards.
  SMacDialogInfo* before = static_cast<SMacDialogInfo*>(info->window);
  NotifyFlexibuttonFlexInfoChanged(info);
  RunPanelRequests();
  FlushDeletes();
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", nullptr), info);
  EXPECT_NE(info->window, nullptr);
  EXPECT_NE(info->window, before);
  // A rebuild queued for a record that is then destroyed is skipped.
  NotifyFlexibuttonFlexInfoChanged(info);
  // Read from the record again, because the rebuild gave it a new window.
  auto* window = static_cast<SMacDialogInfo*>(info->window);
  ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
  FlushDeletes();
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", nullptr), nullptr);
  // The rebuild request is still queued here and its record is gone. Running it must neither touch
  // the old record nor open a window.
  RunPanelRequests();
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(CustomPanelWindows, ScreenshotsOfBothButtonLooks) {
  SavePanelGivenQuadLines("Looks", Tabs("G|Imposition\nCB|Booklet...|Booklet\nCB|N-up...|Nup\nCB|Join...|JoinTwoPages\n"
                                        "CB|Sample...|CreateSample\nG|Help\nCB|About...|About\n")
                                       .c_str());
  const std::string dir = ShellTestFolder("panel-looks");
  SZvCab* settings = InitOrLoadFlexibuttonsExportCab();
  for (const char* look : {"BorderlessButtons", "SimpleButtons"}) {
    // Set before the panel opens, so that the window is built with this look.
    ZvCabPutAtom(settings, "ButtonDisplayMode", ASAtomFromString(look));
    ASSERT_TRUE(OpenNamedFlexibuttonPanel("Looks", kFlexDisplayPanelWindow, nullptr, false));
    SMacDialogInfo* window = WindowOf("Looks");
    ASSERT_NE(window, nullptr);
    ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
    ASSERT_NE(w, nullptr);
    // Checks only that a picture could be taken and written, one file named after each look; the
    // pixels are not compared.
    EXPECT_TRUE(w->grab().save(QString::fromStdString(dir + "/" + look + ".png")));
    ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
    FlushDeletes();
  }
  // Puts the settings back, so the look chosen last does not carry over to other tests.
  ResetFlexibuttonSettingsForTest();
}

}  // namespace
