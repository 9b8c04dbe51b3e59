// The composite commands' dialogs on Qt's offscreen platform: the Condition
// dialog's add, delete and class change (each rebuilds it) with pictures of
// each class, its confirmation messages, the embedded picker's Clear with OK
// and with Cancel, the custom field prompt, and the split-and-merge steps
// (next, back, the added row, the piece-number check of the name pattern).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CocoaTestSupport.h"
#include "CompositeTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "sequences/CmdlistEmbedPicker.h"
#include "sequences/ConditionCommand.h"
#include "sequences/ConditionDialog.h"
#include "sequences/FieldCodeElem.h"
#include "sequences/PartialsCommand.h"
#include "sequences/PartialsDialog.h"

namespace {

// Answers null both when no window is open and when the last one in the list has no dialog data
// attached, so callers test the result before they use it. The comparisons with a remembered
// window further down rest on this too: a dialog that has gone no longer matches.
SMacDialogInfo* FrontWindow() {
  std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
  return windows.empty() || windows.back()->Data() == nullptr ? nullptr : windows.back()->Data()->window;
}

// Grabs the modal widget that is active now, so it has to be called from inside an action, while
// the dialog runs. Without a modal widget it does nothing, and the result of saving is not
// checked: a missing picture does not fail a test.
void Picture(const char* name) {
  if (QWidget* w = QApplication::activeModalWidget())
    w->grab().save((std::string(ZV_BIN_DIR "/") + name).c_str(), "PNG");
}

// Goes straight to the action bound to the control id instead of sending a mouse event. In the
// dialogs here id 1 confirms (OK or next) and id 2 cancels.
void Click(SMacDialogInfo* window, int id) { ZvCtlDoActionById(window, id, zvCtlTrigClick); }

// The selection is set before the action fires, so that the action's handler finds the new index
// when it reads the control.
void Choose(SMacDialogInfo* window, int id, int index) {
  MacCocoaMenuEtcSetCurSel(window, id, index);
  ZvCtlDoActionById(window, id, zvCtlTrigSelChanged);
}

// A failed ASSERT returns from this helper alone; the calling action goes on with the text
// unchanged and the test is marked as failed.
void SetText(SMacDialogInfo* window, const char* name, const char* text) {
  auto* edit = FindWidget<QLineEdit>(ZvCtlDataForDialog(window), name);
  ASSERT_NE(edit, nullptr) << name;
  edit->setText(text);
}

// Each showing of the Condition dialog runs the next action.
using ConditionAction = std::function<void(SConditionDialogInfo*, SMacDialogInfo*)>;
// Filled by a test before it starts the dialog and emptied from the front by ConditionShown. The
// actions capture locals of the test by reference, so they must not outlive it.
std::deque<ConditionAction> gConditionActions;

// Takes one action off the queue and posts it with a zero timer, so that it runs in the event loop
// of the dialog about to be shown and not inside this hook. A rebuild shows the dialog again and
// so takes the next action. With an empty queue nothing is posted, not even the closing cancel, so
// a test queues an action for each showing it expects, if need be an empty one.
void ConditionShown(SConditionDialogInfo* info) {
  if (gConditionActions.empty()) return;
  ConditionAction action = gConditionActions.front();
  gConditionActions.pop_front();
  QTimer::singleShot(0, [info, action] {
    SMacDialogInfo* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    action(info, window);
    // The action may have closed or rebuilt the dialog, so the window pointer is compared with the
    // front window before its data is looked up. A result other than 0 means the dialog is already
    // ending and must keep that result; a dialog still waiting is ended with 2, so the modal run
    // returns.
    SZvCtlData* data = FrontWindow() == window ? ZvCtlDataForDialog(window) : nullptr;
    if (data && data->resultId == 0) ZvCtlTerminateDialog(window, data, 2);  // left open: cancelled
  });
}

// Joins the Qt fixture with the registered composite commands and the hook that drives the
// Condition dialog. The split-and-merge fixture derives from it.
class CompositeDialogsTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    RegisterCompositeCommands();
    SetConditionDialogShownHook(ConditionShown);
  }
  // The hook goes first, so no later showing can reach the queue; then the unused actions are
  // dropped, because they refer to locals of a test that has finished.
  void TearDown() override {
    SetConditionDialogShownHook(nullptr);
    gConditionActions.clear();
    CocoaTest::TearDown();
  }
  // The defaults hold one condition row and no command lists. The row counts and the messages
  // expected below depend on that.
  static ZvCabPtr DefaultConditionParams() {
    ZvCabPtr params(ZvCabNewInner());
    ConditionFillDefaultParams(params.get());
    return params;
  }
};

// Control id of the pull-down that picks the class of the condition; index 1 is page sizes and
// index 2 is fields.
constexpr int kClassId = 10;

// Five showings in one modal call. The row count is noted before each change: 1 at first, 2 after
// the add, 1 after the delete and 1 again after the change to page sizes. The fifth showing, for
// fields, just takes a picture and is then cancelled by ConditionShown.
TEST_F(CompositeDialogsTest, ConditionAddDeleteAndClassChangeRebuildTheDialog) {
  ZvCabPtr params = DefaultConditionParams();
  std::vector<int> rows;
  CollectShellMessages messages;  // questions take their default (yes)
  gConditionActions = {
      [&](SConditionDialogInfo* info, SMacDialogInfo* window) {
        rows.push_back(ConditionDialogRowCount(info));
        Picture("condition-numpages.png");
        ConditionDialogAddButton(window, info);
      },
      [&](SConditionDialogInfo* info, SMacDialogInfo* window) {
        rows.push_back(ConditionDialogRowCount(info));
        Picture("condition-two-rows.png");
        ConditionDialogDeleteButton(window, info, 1);
      },
      [&](SConditionDialogInfo* info, SMacDialogInfo* window) {
        rows.push_back(ConditionDialogRowCount(info));
        Choose(window, kClassId, 1);  // page sizes
      },
      [&](SConditionDialogInfo* info, SMacDialogInfo* window) {
        rows.push_back(ConditionDialogRowCount(info));
        Picture("condition-pagesizes.png");
        Choose(window, kClassId, 2);  // fields
      },
      [&](SConditionDialogInfo*, SMacDialogInfo*) { Picture("condition-fields.png"); },
  };
  // The last showing is cancelled and the call answers false, yet the class in the cabinet is
  // Fields: class changes made on the way are written to params and the final cancel does not take
  // them back.
  EXPECT_FALSE(CmdMgrConditionUI(nullptr, params.get())) << "cancelled at the end";
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 1, 1}));
  EXPECT_TRUE(gConditionActions.empty());
  EXPECT_EQ(ZvCabGetAtom(params.get(), "Condition:1:Class", ASAtomNull), ASAtomFromString("Fields"));
  EXPECT_FALSE(ZvCabKnown(params.get(), "Condition:2")) << "a class change starts afresh";
  // The add without a list to copy asked first; the class change with a list asked too.
  const std::vector<std::string> asked = messages.Texts();
  // Just the first question is compared by its text; the number of further questions is left open.
  ASSERT_GE(asked.size(), 1u);
  EXPECT_EQ(asked.front(), GetSystemMessage("dlg.condition.20"));
}

TEST_F(CompositeDialogsTest, ConditionClassChangeWithNothingToLoseDoesNotAsk) {
  ZvCabPtr params = DefaultConditionParams();
  CollectShellMessages messages;
  // The second action is empty on purpose. The class change shows the dialog again, and
  // ConditionShown needs an action in the queue to cancel that showing.
  gConditionActions = {[](SConditionDialogInfo*, SMacDialogInfo* window) { Choose(window, kClassId, 2); },
                       [](SConditionDialogInfo*, SMacDialogInfo*) {}};
  CmdMgrConditionUI(nullptr, params.get());
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(ZvCabGetAtom(params.get(), "Condition:1:Class", ASAtomNull), ASAtomFromString("Fields"));
}

// Both OK clicks happen in one showing, because the first refusal leaves the window open. The
// default row is refused with err.10, which carries the row number 1 and the text of err.9. Once
// the row has a test, the same click gets as far as err.1.
TEST_F(CompositeDialogsTest, ConditionConfirmationMessages) {
  ZvCabPtr params = DefaultConditionParams();
  std::vector<std::string> first, second;
  gConditionActions = {[&](SConditionDialogInfo*, SMacDialogInfo* window) {
    {
      // The inner block ends this collector before the second one is made, so the two clicks are
      // judged by separate message lists.
      CollectShellMessages messages;
      Click(window, 1);
      first = messages.Texts();
    }
    ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("Odd"));
    // Brings the value just put into params into the controls of the open window; a change in the
    // cabinet alone would not show there.
    ZvCtlLoadElementsFromCab(window, ZvCtlDataForDialog(window), false);
    CollectShellMessages messages;
    Click(window, 1);
    second = messages.Texts();
  }};
  EXPECT_FALSE(CmdMgrConditionUI(nullptr, params.get()));
  EXPECT_EQ(first, std::vector<std::string>{FormatSystemMessage(
                       "dlg.condition.err.10", {1, std::string(GetSystemMessage("dlg.condition.err.9"))})});
  EXPECT_EQ(second, std::vector<std::string>{GetSystemMessage("dlg.condition.err.1")});
}

// Runs the same steps twice, ending once with OK and once with Cancel. Subcommands:1 is the list
// of the condition row and Subcommands:0 the list of the otherwise branch, which is the one
// cleared. The first list and the Odd test are there so that OK is accepted: without any list the
// same row is refused, as the test before shows.
TEST_F(CompositeDialogsTest, PickerClearWithOkRemovesTheKeyAndCancelKeepsIt) {
  for (bool ok : {true, false}) {
    ZvCabPtr params = DefaultConditionParams();
    ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("Odd"));
    ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"a"}));
    ZvCabPutCab(params.get(), "Subcommands:0", MarkList({"b"}));
    std::string summary;
    gConditionActions = {[&](SConditionDialogInfo* info, SMacDialogInfo* window) {
      SCmdlistEmbedPickerInfo* otherwise = ConditionDialogRowPicker(info, 0);
      ASSERT_NE(otherwise, nullptr);
      // Read before the clear, since the summary describes the list the picker holds at that
      // moment.
      summary = CmdlistEmbedPickerSummary(otherwise);
      if (ok) Picture("condition-picker-list.png");
      CmdlistEmbedPickerClear(window, otherwise);
      // The picker is empty at once in both runs, while the key in params goes with OK alone. The
      // clear therefore works on the dialog's own state until OK stores it.
      EXPECT_TRUE(CmdlistEmbedPickerSequenceEmpty(otherwise));
      if (ok) Picture("condition-picker-empty.png");
      Click(window, ok ? 1 : 2);
    }};
    EXPECT_EQ(CmdMgrConditionUI(nullptr, params.get()), ok);
    EXPECT_EQ(summary, "Mark");
    EXPECT_EQ(ZvCabKnown(params.get(), "Subcommands:0"), !ok) << (ok ? "OK" : "Cancel");
    EXPECT_TRUE(ZvCabKnown(params.get(), "Subcommands:1"));
    // OK also writes the Requires string; a cancelled run leaves it absent, as it is in the
    // defaults.
    EXPECT_EQ(ZvCabGetString(params.get(), "Requires") != nullptr, ok);
  }
}

// Checks the rule by itself first: of the four texts just "[Info:Subject]" passes, as the others
// lack the colon, the brackets or both. Then the same rule is tried as the OK callback of a real
// prompt.
TEST_F(CompositeDialogsTest, CustomFieldWithoutColonIsRefused) {
  for (const char* text : {"[Info]", "Info:Subject", "", "[Info:Subject]"})
    EXPECT_EQ(ConditionCustomFieldAcceptable(text), std::string(text) == "[Info:Subject]") << text;
  std::vector<std::string> refused;
  bool stayedOpen = false;
  // Posted before the prompt is started, because that call does not return until its window
  // closes; the timer fires in the prompt's own event loop.
  QTimer::singleShot(0, [&] {
    SMacDialogInfo* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    SetText(window, "S", "[Info]");
    {
      CollectShellMessages messages;
      Click(window, 1);
      refused = messages.Texts();
    }
    // Shows that the refusal neither closed the window nor set a result, which is what lets the
    // corrected text be typed into the same window.
    stayedOpen = FrontWindow() == window && ZvCtlDataForDialog(window)->resultId == 0;
    SetText(window, "S", "[Info:Subject]");
    Click(window, 1);
  });
  char answer[200] = "";
  EXPECT_TRUE(ZvCtlStock_RunStringPrompt(answer, sizeof answer, "[Info:Subject]", "Field", "Field",
                                         ConditionCustomFieldsOkCallback, nullptr));
  EXPECT_EQ(refused, std::vector<std::string>{GetSystemMessage("condition.fields.custom.err.1")});
  EXPECT_TRUE(stayedOpen);
  EXPECT_STREQ(answer, "[Info:Subject]");
}

// Builds a new list at each call and hands it to the caller; nothing here keeps or frees it. The
// entry pairs the caption with the code that is stored for it.
SZvCab* NumberingFields() {
  SZvCab* list = ZvCabNewInner();
  ZvCtlAddListItemToCab(list, "Number of pages", ASAtomFromString("[Doc:NumPages]"));
  return list;
}

// The first expectation needs the list procedure to be absent: a code without a known caption
// comes back unchanged. After the installation the code and the caption translate both ways, while
// "[Info:Subject]", which is in neither list, still comes back as it is.
TEST_F(CompositeDialogsTest, PageNumberingFieldsShowByTheirCaptions) {
  EXPECT_EQ(FieldsCodeToCaption("[Doc:NumPages]"), "[Doc:NumPages]") << "unknown before the list is installed";
  SetPageNumberingFieldListProc(&NumberingFields);
  EXPECT_EQ(FieldsCodeToCaption("[Doc:NumPages]"), "Number of pages");
  EXPECT_EQ(FieldsCaptionToCode("Number of pages"), "[Doc:NumPages]");
  EXPECT_EQ(FieldsCodeToCaption("[Doc:FileName]"), GetSystemMessage("dlg.addnumbers.field.filename.short.1"));
  EXPECT_EQ(FieldsCodeToCaption("[Info:Subject]"), "[Info:Subject]");

  // A stored page-numbering code shows by its caption and is stored back as the code.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("Fields", 0));
  SZvCtlElem* field = ZvCtlNewFieldListMruElem(dialog.get(), nullptr, 0, "FieldsCode", nullptr, nullptr, nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, 0, 1, "OK", nullptr);
  // Binds the click to verify, store and end with 1, the result expected from the modal run.
  // Without the store step the cabinet would not show whether the caption is turned back into its
  // code.
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutStringCopy(values.get(), "FieldsCode", "[Doc:NumPages]");
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  // Attached before the run, because the cabinet supplies the code shown at opening and receives
  // the stored value at OK.
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  std::string shown;
  QTimer::singleShot(0, [&] {
    SMacDialogInfo* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    // No id was chosen when the field was made, so it is asked for once the window exists.
    const int id = ZvCtlPlatformGetElemControlId(ZvCtlDataForDialog(window), field);
    SZvCab* item = MacCocoaMenuEtcGetAttachedCab(window, id, MacCocoaMenuEtcGetCurSel(window, id));
    // The caption is the "S" entry of the cabinet attached to the selected item. A missing item
    // gives an empty text, so the comparison after the run fails instead of a null being read.
    shown = item ? ZvCabGetStringR(item, "S") : "";
    Click(window, 1);
  });
  EXPECT_EQ(ZvCtlPlatformTestModal(data.get(), nullptr), 1);
  EXPECT_EQ(shown, "Number of pages");
  EXPECT_STREQ(ZvCabGetString(values.get(), "FieldsCode"), "[Doc:NumPages]");
  // The procedure is set for the whole process; leaving it installed would change what the first
  // expectation finds when the tests are repeated.
  SetPageNumberingFieldListProc(nullptr);
}

// ---- Split and merge

using StepAction = std::function<void(int step, SMacDialogInfo* window)>;
// Works like the queue of condition actions, with one entry taken for each step shown. Run and the
// tests that set it directly replace what it held.
std::deque<StepAction> gStepActions;
std::vector<int> gStepsShown;

// Notes the step before it looks at the queue, so gStepsShown also holds steps for which no action
// was left. The action is posted to the event loop of the step, and a step it leaves open is ended
// with 2, as in ConditionShown.
void BeforeStep(int step, void*) {
  gStepsShown.push_back(step);
  if (gStepActions.empty()) return;
  StepAction action = gStepActions.front();
  gStepActions.pop_front();
  QTimer::singleShot(0, [step, action] {
    SMacDialogInfo* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    action(step, window);
    SZvCtlData* data = FrontWindow() == window ? ZvCtlDataForDialog(window) : nullptr;
    if (data && data->resultId == 0) ZvCtlTerminateDialog(window, data, 2);
  });
}

class PartialsDialogTest : public CompositeDialogsTest {
 protected:
  void SetUp() override {
    CompositeDialogsTest::SetUp();
    gStepsShown.clear();
  }
  // The hook may live on the stack because the call returns after the last step has closed. The
  // check for an empty queue catches a sequence that ended early, so a test that leaves actions
  // over on purpose has to start the sequence itself.
  bool Run(SZvCab* params, std::deque<StepAction> actions) {
    gStepActions = std::move(actions);
    SPartialsStepHook hook;
    hook.beforeStep = BeforeStep;
    const bool finished = RunPartialsDialogSequence(params, &hook);
    EXPECT_TRUE(gStepActions.empty()) << "every action ran";
    return finished;
  }
  static ZvCabPtr Defaults() {
    ZvCabPtr params(ZvCabNewInner());
    PartialsFillDefaultParams(params.get());
    return params;
  }
  // Counts from PageList:0 upwards and stops at the first number without a field, so it suits
  // steps whose rows are numbered without gaps.
  static int Rows(SMacDialogInfo* window) {
    int rows = 0;
    while (FindWidget<QLineEdit>(ZvCtlDataForDialog(window), "PageList:" + std::to_string(rows))) ++rows;
    return rows;
  }
};

// Control id of the choice of split type in step 1; index 1 selects lists of pages.
constexpr int kPageCountTypeId = 11;

// The steps shown are 1, 2, 1, 2, 2: next, back (id 33), next again with the new split type, then
// the add button (id 521), which shows step 2 once more with a second row. Id 2 cancels at the
// end.
TEST_F(PartialsDialogTest, NextBackAndTheAddedRow) {
  ZvCabPtr params = Defaults();
  // Stored so that there is a list to lose: changing the split type in step 1 must empty it.
  ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"old"}));
  std::vector<int> rows;
  const bool finished = Run(params.get(), {[](int, SMacDialogInfo* window) { Click(window, 1); },   // step 1: next
                                           [](int, SMacDialogInfo* window) { Click(window, 33); },  // step 2: back
                                           [&](int, SMacDialogInfo* window) {  // step 1: lists of pages, next
                                             Choose(window, kPageCountTypeId, 1);
                                             SetText(window, "PageListMaxPage", "8");
                                             Click(window, 1);
                                           },
                                           [&](int, SMacDialogInfo* window) {  // step 2: one row; type it, add a piece
                                             rows.push_back(Rows(window));
                                             SetText(window, "PageList:0", "1..4");
                                             Click(window, 521);
                                           },
                                           [&](int, SMacDialogInfo* window) {
                                             rows.push_back(Rows(window));
                                             Picture("partials-added-row.png");
                                             Click(window, 2);
                                           }});
  EXPECT_FALSE(finished);
  EXPECT_EQ(gStepsShown, (std::vector<int>{1, 2, 1, 2, 2}));
  EXPECT_EQ(rows, (std::vector<int>{1, 2}));
  EXPECT_FALSE(ZvCabKnown(params.get(), "Subcommands:1")) << "a new split type empties the lists";
  // The typed list is in params although the run was cancelled, so adding a row stores what the
  // step holds before it is shown again.
  EXPECT_STREQ(ZvCabGetString(params.get(), "PageList:0"), "1..4");
}

// Step 2's lists go through the command's check as the step is verified: a
// list that does not read, names no page or names a page beyond the
// document is refused beside its field, with the reason, and the step stays.
TEST_F(PartialsDialogTest, PageListsAreCheckedBeforeTheLastStep) {
  struct Case {
    const char* name;
    std::vector<const char*> lists;
    std::string field;  // the refused field; empty: step 3 is shown
    std::string reason;
  };
  // The document has 8 pages throughout. "5..8>" fails at the sign behind the range, and as the
  // second list it is reported as piece 2 but at the field PageList:1. In the last case a blank
  // list between two filled ones is accepted, and so is the falling range "8..5".
  const Case cases[] = {
      {"EveryPieceBlank", {"   ", ""}, "PageList:0", GetSystemMessage("pagemg.7.onlyx")},
      {"SuffixBehindARange",
       {"1..4", "5..8>"},
       "PageList:1",
       "The page list of piece 2 (entry 1) cannot be read, around \">\"."},
      {"APageBeyondTheDocument", {"1..8", "12"}, "PageList:1", "It names page 12, but the document has 8 pages."},
      {"EveryPageOnce", {"1..4", "", "8..5"}, "", ""},
  };
  for (const Case& c : cases) {
    ZvCabPtr params = Defaults();
    // With the split type and the page limit already stored, a plain click on next is enough to
    // pass step 1.
    ZvCabPutAtom(params.get(), "PageCountSplitType", ASAtomFromString("List"));
    ZvCabPutInt(params.get(), "PageListMaxPage", 8);
    for (std::size_t i = 0; i < c.lists.size(); ++i)
      ZvCabPutStringCopy(params.get(), ("PageList:" + std::to_string(i)).c_str(), c.lists[i]);
    gStepsShown.clear();
    std::string field, reason;
    // A refused step stays open and is cancelled; a passed one leads to step 3, which is cancelled.
    gStepActions = {[](int, SMacDialogInfo* window) { Click(window, 1); },
                    [&](int, SMacDialogInfo* window) {
                      Click(window, 1);
                      ZvCtlCocoaWindow* shown = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
                      // A window without this property yields an empty string, which is what the
                      // accepted case expects for both the field and the reason.
                      field = shown->property("zvRefusedElement").toString().toStdString();
                      reason = shown->property("zvRefusedReason").toString().toStdString();
                    },
                    [](int, SMacDialogInfo* window) { Click(window, 2); }};
    SPartialsStepHook hook;
    hook.beforeStep = BeforeStep;
    EXPECT_FALSE(RunPartialsDialogSequence(params.get(), &hook)) << c.name;
    // A refused case never reaches step 3 and leaves its third action over. That is why this test
    // does not go through Run, which would report it, and why the queue is emptied here.
    gStepActions.clear();
    EXPECT_EQ(field, c.field) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(gStepsShown, c.field.empty() ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 2})) << c.name;
  }
}

// Step 2 makes a row for each piece the stored lists hold and the new one
// after the last, not one per number up to it; a stored setting with more
// pieces than the step shows is refused, naming it, before any step shows.
TEST_F(PartialsDialogTest, StepTwoShowsThePiecesThatExist) {
  // The pieces are 0 and 5 from their page lists and 3 from its command list; the blank entry at
  // 900000 does not count. The highest piece is 5, so the new row is 6 and the step shows 0, 3, 5
  // and 6.
  ZvCabPtr params = Defaults();
  ZvCabPutAtom(params.get(), "PageCountSplitType", ASAtomFromString("List"));
  ZvCabPutStringCopy(params.get(), "PageList:0", "1..2");
  ZvCabPutStringCopy(params.get(), "PageList:5", "3..4");
  ZvCabPutStringCopy(params.get(), "PageList:900000", " ");  // a blank entry far away
  ZvCabPutCab(params.get(), "Subcommands:3", MarkList({"third"}));
  std::vector<std::string> rows;
  Run(params.get(),
      {[](int, SMacDialogInfo* window) { Click(window, 1); },
       [&](int, SMacDialogInfo* window) {
         // The fields are gathered by the start of their names, because Rows would stop at the
         // missing PageList:1.
         for (const QLineEdit* edit : ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window))->findChildren<QLineEdit*>())
           if (edit->objectName().startsWith("PageList:")) rows.push_back(edit->objectName().toStdString());
         Click(window, 2);
       }});
  // The order in which the widgets are found does not matter here; sorting as text is enough for
  // these single-digit numbers.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"PageList:0", "PageList:3", "PageList:5", "PageList:6"}));

  struct Refused {
    const char* type;
    std::function<void(SZvCab*)> fill;
    const char* setting;
  };
  const Refused refused[] = {
      {"List",
       [](SZvCab* p) {
         // Writes 1001 filled lists under the numbers 0, 3, 6 up to 3000, so it is the count of
         // pieces that is large and not just the highest number.
         for (int i = 0; i <= 1000; ++i) ZvCabPutStringCopy(p, ("PageList:" + std::to_string(i * 3)).c_str(), "1");
       },
       "PageList"},
      {"Duplicates", [](SZvCab* p) { ZvCabPutInt(p, "DuplicateCount", 5000); }, "DuplicateCount"},
  };
  for (const Refused& r : refused) {
    ZvCabPtr many = Defaults();
    ZvCabPutAtom(many.get(), "PageCountSplitType", ASAtomFromString(r.type));
    r.fill(many.get());
    gStepsShown.clear();
    CollectShellMessages messages;
    // A step shown all the same is cancelled.
    gStepActions = {[](int, SMacDialogInfo* window) { Click(window, 2); }};
    SPartialsStepHook hook;
    hook.beforeStep = BeforeStep;
    EXPECT_FALSE(RunPartialsDialogSequence(many.get(), &hook)) << r.type;
    gStepActions.clear();
    EXPECT_TRUE(gStepsShown.empty()) << r.type;
    ASSERT_EQ(messages.Texts().size(), 1u) << r.type;
    // Looks for the setting's name in quotation marks and leaves the rest of the wording open.
    EXPECT_NE(messages.Texts()[0].find(std::string("\"") + r.setting + "\""), std::string::npos) << messages.Texts()[0];
  }
}

// The first two actions pass steps 1 and 2 with their defaults. The third does everything in one
// showing of step 3: it picks separate pieces, is refused for "<F>-<T>", then enters "<F> <3n>",
// which holds the piece number, and finishes.
TEST_F(PartialsDialogTest, SeparatePiecesNeedAPieceNumberInTheirNames) {
  ZvCabPtr params = Defaults();
  std::vector<std::string> alerts;
  std::pair<std::string, std::string> refused;  // the field and why, said beside it
  const bool finished = Run(params.get(), {[](int, SMacDialogInfo* window) { Click(window, 1); },
                                           [](int, SMacDialogInfo* window) { Click(window, 1); },
                                           [&](int, SMacDialogInfo* window) {
                                             // Setting the radio button and firing its checked
                                             // action are two calls, as in Choose: first the
                                             // state, then the handler that reacts to it.
                                             ZvCtlSetOneRadioButtonInGroupById(window, ZvCtlDataForDialog(window), 40);
                                             ZvCtlDoActionById(window, 40, zvCtlTrigChecked);
                                             SetText(window, "WriteFileName", "<F>-<T>");
                                             Picture("partials-leave-split.png");
                                             {
                                               CollectShellMessages messages;
                                               Click(window, 1);
                                               alerts = messages.Texts();
                                               ZvCtlCocoaWindow* shown = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
                                               // Read right after the refused click, while the
                                               // window is still open; the second click on OK ends
                                               // the step.
                                               refused = {shown->property("zvRefusedElement").toString().toStdString(),
                                                          shown->property("zvRefusedReason").toString().toStdString()};
                                             }
                                             SetText(window, "WriteFileName", "<F> <3n>");
                                             Click(window, 1);
                                           }});
  EXPECT_TRUE(finished);
  EXPECT_EQ(refused.second, GetSystemMessage("dlg.partials3.24")) << refused.first;
  EXPECT_TRUE(alerts.empty()) << "said beside the pattern, not in an alert";
  EXPECT_EQ(ZvCabGetAtom(params.get(), "MergeType", ASAtomNull), ASAtomFromString("LeaveSplit"));
  EXPECT_STREQ(ZvCabGetString(params.get(), "WriteFileName"), "<F> <3n>");
}

}  // namespace
