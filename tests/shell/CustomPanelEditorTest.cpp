// The two-tree panel editor, in process (Qt offscreen). The record edits
// without a window: placing lines behind a target and at a drop point,
// moving several elements into a group, deleting several without questions,
// the unsaved-changes check. The editor itself, acted on from the event
// loop: button states for 0, 1 and 2 selected elements, Add into a selected
// group, Remove of two, Cancel of the unsaved-changes question, "ISAA" into
// an empty panel, and a drag from the left tree onto the right one. And in
// pdfhost, headless, driven by `answer`: opened from a panel's own button,
// with its preview, selections by item number, the question, the save
// dialog's refusal of a reserved name, and the panel shown again after OK.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CustomPanelTestSupport.h"
#include "CocoaTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/ZvCtlExport.h"
#include "shell/CustomPanelEditor.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelTreeLists.h"
#include "shell/CustomPanelWindows.h"
#include "shell/PanelRequests.h"

namespace {

// "[" group headers, ">" members, plain top-level buttons.
std::string EditorShape(const SFlexibuttonInfo* info) {
  std::string shape;
  for (const SFlexibuttonElem* e = info ? info->first : nullptr; e; e = e->next) {
    if (e->isAutomatic) continue;
    shape += (shape.empty() ? "" : " ") + std::string(e->isGroup ? "[" : e->inGroup ? ">" : "") + e->label;
  }
  return shape;
}

SFlexibuttonElem* ByLabel(SFlexibuttonInfo* info, const std::string& label) {
  for (SFlexibuttonElem* e = info->first; e; e = e->next)
    if (e->label == label) return e;
  return nullptr;
}

// Questions asked while the hook is installed, answered no unless a test says yes.
std::vector<std::string> gQuestions;
int gAnswer = 0;
int EditorConfirm(const char* question, const char*, const char*, const char*) {
  gQuestions.emplace_back(question);
  return gAnswer;
}

struct QuestionHook {
  QuestionHook() {
    gQuestions.clear();
    SMessageAlertHooks hooks{};
    hooks.confirm = &EditorConfirm;
    SetMessageAlertHooks(&hooks);
  }
  ~QuestionHook() { SetMessageAlertHooks(nullptr); }
};

TEST(CustomPanelEditorPlacing, LinesGoBehindTheTargetOrToTheHead) {
  struct Case {
    const char* lines;
    const char* target;  // label, or null for the head
    const char* added;
    const char* shape;
  };
  const char* panel = "G|Tools\nCB|Book|Booklet\nTB|Top|About\n";
  const Case cases[] = {
      // Behind a member: a member too.
      {panel, "Book", "CS|Seq|Cat|Seq", "[Tools >Book >Seq Top"},
      // Behind a top-level button: top level.
      {panel, "Top", "CB|Nup|Nup", "[Tools >Book Top Nup"},
      {panel, nullptr, "TB|First|About", "First [Tools >Book Top"},
      // A group with its members, behind the last element.
      {panel, "Top", "G|New\nCB|a|About\nCB|b|About", "[Tools >Book Top [New >a >b"},
      // Several lines: a top-level button after a group stays top-level.
      {panel, "Top", "G|X\nCB|a|Nup\nTB|b|About", "[Tools >Book Top [X >a b"},
      // Header items make nothing.
      {panel, "Top", "XD", "[Tools >Book Top"},
      // Several lines behind a member with members after it: the first goes behind the target, the
      // others behind the group's members, which stay in the group.
      {"G|Tools\nCB|Book|Booklet\nCB|Nup|Nup\nTB|Top|About\n", "Book", "TB|p|About\nTB|q|About",
       "[Tools >Book >p >Nup q Top"},
      {"G|Tools\nCB|Book|Booklet\nCB|Nup|Nup\nTB|Top|About\n", "Book", "G|X\nCB|a|About\nCB|b|About",
       "[Tools >Book [X >Nup >a >b Top"},
  };
  for (const Case& c : cases) {
    FlexibuttonInfoPtr info = ReadPanel(c.lines);
    SFlexibuttonDropInfo drop;
    drop.afterElement = 1;
    drop.record = info.get();
    drop.element = c.target ? ByLabel(info.get(), c.target) : nullptr;
    SFlexibuttonElem* first = nullptr;
    const bool placed = FlexibuttonPlaceQuadLines(nullptr, info.get(), Tabs(c.added).c_str(), &drop, &first);
    EXPECT_EQ(EditorShape(info.get()), c.shape) << c.added;
    EXPECT_EQ(placed, first != nullptr) << c.added;
    // The lines written read back as the same shape.
    const std::string lines = FlexElemGenerateQuadLinesFromInfo(info.get(), true);
    FlexibuttonInfoPtr again(NewFlexibuttonInfo());
    FlexibuttonGenerateElemsFromFlexiQuadLines(again.get(), lines.c_str(), nullptr, nullptr);
    EXPECT_EQ(EditorShape(again.get()), c.shape) << c.added;
  }
}

TEST(CustomPanelEditorPlacing, DropPointsAndMovesOfSeveral) {
  struct Case {
    std::vector<int> moved;  // indexes, in the order dragged
    int index;
    bool before;
    const char* shape;
  };
  const char* panel = "TB|a|About\nG|g\nCB|m1|About\nCB|m2|About\nTB|b|About\nTB|c|About\n";
  const Case cases[] = {
      // b and c in front of m2: they join the group.
      {{4, 5}, 3, true, "a [g >m1 >b >c >m2"},
      // a behind c: to the end, top level.
      {{0}, 5, false, "[g >m1 >m2 b c a"},
      // A group header brings its members along.
      {{1}, 0, true, "[g >m1 >m2 a b c"},
      // Onto itself: nothing moves.
      {{4, 5}, 5, true, "a [g >m1 >m2 b c"},
      // Below the last row of an empty drop point: the head.
      {{5}, -1, true, "c a [g >m1 >m2 b"},
  };
  for (const Case& c : cases) {
    FlexibuttonInfoPtr info = ReadPanel(panel);
    SFlexibuttonDropInfo drop;
    drop.listDrop = 1;
    drop.record = info.get();
    ZvCtlDragListSetDropInsertPoint(c.index, c.before);
    FlexibuttonMoveElemsAtIndexes(info.get(), c.moved.data(), static_cast<int>(c.moved.size()), &drop);
    EXPECT_EQ(EditorShape(info.get()), c.shape) << c.index;
  }
}

TEST(CustomPanelEditorPlacing, SeveralAreDeletedWithoutQuestionsOneWithTheGroupQuestion) {
  QuestionHook hook;
  const char* panel = "G|g\nCB|m1|About\nCB|m2|About\nTB|x|About\nTB|y|About\n";
  FlexibuttonInfoPtr info = ReadPanel(panel);
  const int several[] = {0, 3};
  // The header goes alone: its members become top-level; y follows x.
  EXPECT_EQ(FlexibuttonDeleteElemsAtIndexes(info.get(), several, 2), 2);
  EXPECT_EQ(EditorShape(info.get()), "m1 m2 y");
  EXPECT_TRUE(gQuestions.empty());
  // One group header: the group question, answered no.
  info = ReadPanel(panel);
  const int one[] = {0};
  EXPECT_EQ(FlexibuttonDeleteElemsAtIndexes(info.get(), one, 1), -1);
  EXPECT_EQ(EditorShape(info.get()), "[g >m1 >m2 x y");
  EXPECT_EQ(gQuestions.size(), 1u);
  // The last element: the one before it is selected next.
  const int last[] = {4};
  EXPECT_EQ(FlexibuttonDeleteElemsAtIndexes(info.get(), last, 1), 3);
  // A group header answered yes goes with its members; the element after the group is selected.
  info = ReadPanel("TB|a|About\n" + std::string(panel));
  const int header[] = {1};
  gAnswer = 1;
  EXPECT_EQ(FlexibuttonDeleteElemsAtIndexes(info.get(), header, 1), 1);
  gAnswer = 0;
  EXPECT_EQ(EditorShape(info.get()), "a x y");
  // The only member of a group, with the group left empty: the element after it.
  info = ReadPanel("TB|a|About\nG|g\nCB|m|About\nTB|x|About\n");
  const int member[] = {2};
  gAnswer = 1;
  EXPECT_EQ(FlexibuttonDeleteElemsAtIndexes(info.get(), member, 1), 1);
  gAnswer = 0;
  EXPECT_EQ(EditorShape(info.get()), "a x");
}

TEST(CustomPanelEditorPlacing, UnchangedAgainstSavedLines) {
  DeleteAllSavedPanels();
  FlexibuttonInfoPtr info = ReadPanel("G|g\nCB|m|About\n");
  // Other line ends and missing empty fields read the same.
  SavePanelGivenQuadLines("P", "G\tg\r\nCB\tm\tAbout\r\n");
  EXPECT_TRUE(FlexibuttonRecordUnchangedFromSaved(info.get(), "P"));
  SavePanelGivenQuadLines("P", "G\tg\nCB\tm\tNup\n");
  EXPECT_FALSE(FlexibuttonRecordUnchangedFromSaved(info.get(), "P"));
  // Not saved: changed once it has elements.
  EXPECT_FALSE(FlexibuttonRecordUnchangedFromSaved(info.get(), "Q"));
  FlexibuttonInfoPtr empty(NewFlexibuttonInfo());
  EXPECT_TRUE(FlexibuttonRecordUnchangedFromSaved(empty.get(), "Q"));
  DeleteAllSavedPanels();
}

class CustomPanelEditorTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InstallCustomPanels();
    InstallFlexibuttonEditor();
    DeleteAllSavedPanels();
    ResetFlexibuttonSettingsForTest();
  }
  void TearDown() override {
    RunPanelRequests();
    DeleteAllSavedPanels();
    ResetFlexibuttonSettingsForTest();
    CocoaTest::TearDown();
  }

  // Runs the editor and acts inside it; whatever is left open is cancelled.
  bool Run(SFlexibuttonInfo* record, const char* name, const std::function<void(SFlexibuttonTwoTreeInfo*)>& act) {
    QTimer::singleShot(0, [&] {
      SFlexibuttonTwoTreeInfo* twoTree = FlexibuttonEditorActive();
      [&] {
        ASSERT_NE(twoTree, nullptr);
        ASSERT_NE(twoTree->window, nullptr);
        act(twoTree);
      }();
      if (FlexibuttonEditorActive() == twoTree && twoTree && twoTree->window) {
        SZvCtlData* data = ZvCtlDataForDialog(twoTree->window);
        if (data && data->resultId == 0) ZvCtlTerminateDialog(twoTree->window, data, 2);
      }
    });
    return FlexibuttonEditor(record, name, nullptr);
  }

  static QTreeWidget* Tree(SFlexibuttonTwoTreeInfo* t, int id) {
    return FindWidget<QTreeWidget>(ZvCtlDataForDialog(t->window), id);
  }

  // Selects exactly the items with these numbers.
  static void Select(SFlexibuttonTwoTreeInfo* t, int id, const std::vector<int>& items) {
    QTreeWidget* tree = Tree(t, id);
    ASSERT_NE(tree, nullptr);
    tree->clearSelection();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const int number = (*it)->data(0, Qt::UserRole).toInt();
      if (std::find(items.begin(), items.end(), number) != items.end()) {
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) p->setExpanded(true);
        (*it)->setSelected(true);
      }
    }
  }

  // The left item carrying the line (-1 when none).
  static int LeftItem(SFlexibuttonTwoTreeInfo* t, const std::string& line) {
    SZvCab* items = t->leftTree->items.get();
    for (ASInt32 i = 0; items && ZvCabArrayGetCab(items, i); ++i) {
      const char* q = ZvCabGetString(ZvCabArrayGetCab(items, i), kFlexTreeItemLineKey);
      if (q && line == q) return i;
    }
    return -1;
  }

  static bool Enabled(SFlexibuttonTwoTreeInfo* t, int id) {
    QWidget* w = FindWidget(ZvCtlDataForDialog(t->window), id);
    return w && w->isEnabled();
  }

  // Which of Add, Remove, Label, Move up, Move down, New group are enabled.
  static std::string States(SFlexibuttonTwoTreeInfo* t) {
    std::string out;
    for (int id :
         {kFlexEdAddId, kFlexEdRemoveId, kFlexEdLabelId, kFlexEdMoveUpId, kFlexEdMoveDownId, kFlexEdNewGroupId})
      out += Enabled(t, id) ? '1' : '0';
    return out;
  }

  static void Click(SFlexibuttonTwoTreeInfo* t, int id) { ZvCtlDoActionById(t->window, id, zvCtlTrigClick); }

  // Ends the open dialog with this title by the id, when it shows.
  static void AnswerLater(const std::string& title, int id, bool* answered) {
    QTimer::singleShot(0, [title, id, answered] {
      for (ZvCtlCocoaWindow* w : OpenWindows()) {
        if (w->windowTitle().toStdString() != title || !w->Data()) continue;
        *answered = true;
        ZvCtlTerminateDialog(w->Data()->window, w->Data(), id);
        return;
      }
    });
  }
};

TEST_F(CustomPanelEditorTest, ButtonStatesFollowTheRightSelection) {
  SavePanelGivenQuadLines("P", Tabs("G|g\nCB|m1|About\nCB|m2|About\nTB|x|About\n").c_str());
  Run(nullptr, "P", [&](SFlexibuttonTwoTreeInfo* t) {
    ASSERT_NE(t->rightTree->record, nullptr);
    EXPECT_EQ(EditorShape(t->rightTree->record), "[g >m1 >m2 x");
    // Nothing selected on either side: Remove, Label and the moves wait for a
    // selection, New group goes at the end.
    Select(t, kFlexEdLeftTreeId, {});
    Select(t, kFlexEdRightTreeId, {});
    FlexibuttonTreeControlEnableDisableButtons(t->window, t);
    EXPECT_EQ(States(t), "000001");
    // One left item, one right element (the header: not first, so no Move up).
    Select(t, kFlexEdLeftTreeId, {1});
    Select(t, kFlexEdRightTreeId, {0});
    EXPECT_EQ(States(t), "111011");
    // The last element: Move up, no Move down.
    Select(t, kFlexEdRightTreeId, {3});
    EXPECT_EQ(States(t), "111101");
    // A member is always movable down (it leaves the group at its end).
    Select(t, kFlexEdRightTreeId, {2});
    EXPECT_EQ(States(t), "111111");
    // Two: only Remove.
    Select(t, kFlexEdRightTreeId, {1, 3});
    EXPECT_EQ(States(t), "010000");
  });
}

TEST_F(CustomPanelEditorTest, AddGoesIntoTheSelectedGroupAndRemoveTakesTwoWithoutQuestions) {
  QuestionHook hook;
  SavePanelGivenQuadLines("P", Tabs("G|g\nCB|m1|About\nTB|x|About\nTB|y|About\n").c_str());
  const bool ok = Run(nullptr, "P", [&](SFlexibuttonTwoTreeInfo* t) {
    const int nup = LeftItem(t, Tabs("CB|N-up...|Nup|"));
    const int standardNup = nup >= 0 ? nup : LeftItem(t, Tabs("CB|N-up...|Nup"));
    ASSERT_GE(standardNup, 0);
    Select(t, kFlexEdLeftTreeId, {standardNup});
    Select(t, kFlexEdRightTreeId, {0});  // the group header
    Click(t, kFlexEdAddId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "[g >m1 >N-up... x y");
    // The new button is selected.
    EXPECT_EQ(FlexibuttonElemIndex(ByLabel(t->rightTree->record, "N-up...")),
              Tree(t, kFlexEdRightTreeId)->currentItem()->data(0, Qt::UserRole).toInt());
    Select(t, kFlexEdRightTreeId, {1, 3});
    Click(t, kFlexEdRemoveId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "[g >N-up... y");
    EXPECT_TRUE(gQuestions.empty());
    Click(t, 1);
  });
  EXPECT_TRUE(ok);
  ASSERT_TRUE(GetSavedPanelLines("P"));
  EXPECT_EQ(*GetSavedPanelLines("P"), Tabs("G|g||\nCB|N-up...|Nup|\nTB|y|About|\nXPOS||-9999|-9999\n"));
}

TEST_F(CustomPanelEditorTest, CancelOfTheUnsavedChangesQuestionKeepsThePanel) {
  SavePanelGivenQuadLines("One", Tabs("TB|a|About\nTB|b|About\n").c_str());
  SavePanelGivenQuadLines("Two", Tabs("TB|c|About\n").c_str());
  CollectShellMessages messages;
  bool answered = false;
  Run(nullptr, "One", [&](SFlexibuttonTwoTreeInfo* t) {
    Select(t, kFlexEdRightTreeId, {0});
    Click(t, kFlexEdRemoveId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "b");
    AnswerLater(GetSystemMessage("uivfctl2b.46"), 2, &answered);
    PulldownSelectFromKeyById(t->window, kFlexEdRightPulldownId, ASAtomFromString("Two"));
    EXPECT_TRUE(answered);
    EXPECT_EQ(*t->rightTree->panelName, "One");
    EXPECT_EQ(EditorShape(t->rightTree->record), "b");
    EXPECT_EQ(ZvCtlGetSelectedPulldownItemKey(t->window, kFlexEdRightPulldownId), ASAtomFromString("One"));
    // Don't save goes on to the other panel; the saved one is unchanged.
    AnswerLater(GetSystemMessage("uivfctl2b.46"), 3, &answered);
    PulldownSelectFromKeyById(t->window, kFlexEdRightPulldownId, ASAtomFromString("Two"));
    EXPECT_EQ(*t->rightTree->panelName, "Two");
    EXPECT_EQ(EditorShape(t->rightTree->record), "c");
  });
  EXPECT_EQ(*GetSavedPanelLines("One"), Tabs("TB|a|About\nTB|b|About\n"));
  // The new-panel item, cancelled: the panel shown stays.
  Run(nullptr, "Two", [&](SFlexibuttonTwoTreeInfo* t) {
    answered = false;
    AnswerLater(GetSystemMessage("uivfctl2a.48"), 2, &answered);
    PulldownSelectFromKeyById(t->window, kFlexEdRightPulldownId, FlexibuttonNewPanelItemKey());
    EXPECT_TRUE(answered);
    EXPECT_EQ(*t->rightTree->panelName, "Two");
    EXPECT_EQ(ZvCtlGetSelectedPulldownItemKey(t->window, kFlexEdRightPulldownId), ASAtomFromString("Two"));
  });
  bool warned = false;
  for (const std::string& text : messages.Texts()) warned = warned || text.find("\"One\"") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST_F(CustomPanelEditorTest, LabelsLoseLineBreaksAndSeveralSelectedAreRefused) {
  SavePanelGivenQuadLines("P", Tabs("TB|x|About\nTB|y|About\n").c_str());
  CollectShellMessages messages;
  Run(nullptr, "P", [&](SFlexibuttonTwoTreeInfo* t) {
    Select(t, kFlexEdRightTreeId, {0});
    // The label prompt, answered with a TAB and a line break in the text.
    QTimer::singleShot(0, [] {
      for (ZvCtlCocoaWindow* w : OpenWindows()) {
        auto* field = w->findChild<QLineEdit*>("S");
        if (!field || !w->Data()) continue;
        field->setText("new\tlabel\nhere");
        ZvCtlVerifyCommitTerminateDialog(w->Data()->window, w->Data(), 1);
        return;
      }
    });
    Click(t, kFlexEdLabelId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "new label here y");
    // A double click with two selected asks for one.
    Select(t, kFlexEdRightTreeId, {0, 1});
    Click(t, kFlexEdLabelId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "new label here y");
  });
  const std::vector<std::string> texts = messages.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), GetSystemMessage("uivfctl2b.16")), texts.end());
}

TEST_F(CustomPanelEditorTest, WithAFilterAddTakesTheItemShownAtTheSelectedPlace) {
  SavePanelGivenQuadLines("P", Tabs("TB|x|About\n").c_str());
  Run(nullptr, "P", [&](SFlexibuttonTwoTreeInfo* t) {
    MacCocoaDialogSetItemText(t->window, kFlexEdLeftFilterId, "reverse");
    Click(t, kFlexEdLeftGoId);
    EXPECT_TRUE(Enabled(t, kFlexEdLeftShowAllId));
    // Only the matches with their parents are left; the button is the last item.
    SZvCab* items = t->leftTree->items.get();
    int last = 0;
    while (ZvCabArrayGetCab(items, last + 1)) ++last;
    Select(t, kFlexEdLeftTreeId, {last});
    Select(t, kFlexEdRightTreeId, {0});
    Click(t, kFlexEdAddId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "x Reverse...");
    // Nothing matches: the notice item, which adds nothing.
    MacCocoaDialogSetItemText(t->window, kFlexEdLeftFilterId, "no such thing");
    Click(t, kFlexEdLeftGoId);
    Select(t, kFlexEdLeftTreeId, {0});
    Click(t, kFlexEdAddId);
    EXPECT_EQ(EditorShape(t->rightTree->record), "x Reverse...");
    Click(t, kFlexEdLeftShowAllId);
    EXPECT_FALSE(Enabled(t, kFlexEdLeftShowAllId));
    EXPECT_EQ(MacCocoaDialogGetItemTextString(t->window, kFlexEdLeftFilterId), "");
  });
}

TEST_F(CustomPanelEditorTest, AllCategoriesIntoAnEmptyPanelGiveOneGroupEach) {
  const ASAtom alpha = VFMemoryGetOrAddCategoryByName("Alpha", false);
  const ASAtom beta = VFMemoryGetOrAddCategoryByName("Beta", false);
  ASSERT_NE(alpha, kVFNoCategory);
  ASSERT_NE(beta, kVFNoCategory);
  for (auto [category, name] : {std::pair{alpha, "a1"}, std::pair{alpha, "a2"}, std::pair{beta, "b1"}}) {
    SZvCab* list = ZvCabNewInner();
    CmdItemSetCategory(list, kCmdCatCommandList);
    VFMemoryAddItem2(category, name, list, nullptr);
  }
  FlexibuttonInfoPtr record(NewFlexibuttonInfo());
  FlexibuttonInfoSetPanelName(record.get(), "Seqs");
  Run(record.get(), nullptr, [&](SFlexibuttonTwoTreeInfo* t) {
    const int all = LeftItem(t, "ISAA");
    ASSERT_GE(all, 0);
    Select(t, kFlexEdLeftTreeId, {all});
    Click(t, kFlexEdAddId);
  });
  const std::string shape = EditorShape(record.get());
  EXPECT_NE(shape.find("[Alpha >a1 >a2 [Beta >b1"), std::string::npos) << shape;
  // Written and read back: the same groups with their members.
  const std::string lines = FlexElemGenerateQuadLinesFromInfo(record.get(), true);
  FlexibuttonInfoPtr again(NewFlexibuttonInfo());
  FlexibuttonGenerateElemsFromFlexiQuadLines(again.get(), lines.c_str(), nullptr, nullptr);
  EXPECT_EQ(EditorShape(again.get()), shape);
  // Each button names its category by its key too.
  const std::string a = ASAtomGetString(alpha), b = ASAtomGetString(beta);
  EXPECT_NE(lines.find(Tabs("G|Alpha||\nCS|a1|Alpha|a1|" + a + "\nCS|a2|Alpha|a2|" + a + "\nG|Beta||\nCS|b1|Beta|b1|" +
                            b + "\n")),
            std::string::npos)
      << lines;
  VFMemoryDeleteCategory(alpha);
  VFMemoryDeleteCategory(beta);
}

TEST_F(CustomPanelEditorTest, ADragFromTheLeftTreePlacesItsLineAtTheDropPoint) {
  SavePanelGivenQuadLines("P", Tabs("TB|x|About\nTB|y|About\n").c_str());
  Run(nullptr, "P", [&](SFlexibuttonTwoTreeInfo* t) {
    int booklet = LeftItem(t, Tabs("CB|Booklet...|Booklet|"));
    if (booklet < 0) booklet = LeftItem(t, Tabs("CB|Booklet...|Booklet"));
    ASSERT_GE(booklet, 0);
    Select(t, kFlexEdLeftTreeId, {booklet});
    ASSERT_TRUE(ZvCtlDragStart(t->window, kFlexEdLeftTreeId));
    ZvCtlDragListSetDragFromSingleIndex(booklet);
    ZvCtlDragListSetDropInsertPoint(1, true);  // in front of y
    EXPECT_TRUE(ZvCtlDragPerhapsDrop(t->window, kFlexEdRightTreeId, false));
    EXPECT_EQ(EditorShape(t->rightTree->record), "x Booklet... y");
    // And inside the right tree: y to the head.
    Select(t, kFlexEdRightTreeId, {2});
    ASSERT_TRUE(ZvCtlDragStart(t->window, kFlexEdRightTreeId));
    ZvCtlDragListSetDragFromSingleIndex(2);
    ZvCtlDragListSetDropInsertPoint(0, true);
    EXPECT_TRUE(ZvCtlDragPerhapsDrop(t->window, kFlexEdRightTreeId, false));
    EXPECT_EQ(EditorShape(t->rightTree->record), "y x Booklet...");
  });
}

// The text of the window listing that begins at the n-th (0-based; -1: the
// last) line `window "TITLE"` of the output, up to the next window.
std::string Listing(const std::string& out, const std::string& title, int n) {
  const std::string head = "window \"" + title + "\"";
  std::size_t at = n < 0 ? out.rfind(head) : out.find(head);
  for (int i = 0; i < n && at != std::string::npos; ++i) at = out.find(head, at + 1);
  if (at == std::string::npos) return "(none)";
  const std::size_t end = out.find("\nwindow ", at + 1);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(CustomPanelEditorScript, EditsAPanelFromItsOwnButtonAndShowsItAgain) {
  const std::string dir = ShellTestFolder("panel-editor");
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:NewPanel\n"
                                        "answer OK .E1=Tools CreateContentsMode=Standard\n"
                                        "wait\n"
                                        "menu VELM:FolidorPlus5:NewPanel\n"
                                        "answer OK .E1=Other CreateContentsMode=Blank\n"
                                        "wait\n"
                                        // The panel chooser of the panel opens the editor on it.
                                        "modifiers shift control\n"
                                        "answer @Tools Panels:\n"
                                        "idle 30\n"
                                        "windows\n"
                                        "shot editor.png \"Edit panels\"\n"
                                        "shot preview.png \"Tools (preview)\"\n"
                                        // One element (N-up), then Booklet and N-up, then Remove.
                                        "answer @\"Edit panels\" - 311=#2\n"
                                        "windows\n"
                                        "answer @\"Edit panels\" - 311=#1,#2\n"
                                        "windows\n"
                                        "answer 322\n"
                                        // Another panel: the question, cancelled.
                                        "answer @\"Edit panels\" - ToPulldown=Other\n"
                                        "shot unsaved.png\n"
                                        "answer Cancel\n"
                                        "windows\n"
                                        // Save as: a reserved name is refused.
                                        "answer 328\n"
                                        "shot save.png\n"
                                        "answer OK .E2=0 \".E1=Custom control panel\"\n"
                                        "answer Cancel\n"
                                        "answer OK\n"
                                        "idle 30\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "window \"Tools (preview)\"")) << out;
  // Nothing selected: New group only; one element: all but Add (nothing on the left).
  const std::string none = Listing(out, "Edit panels", 0);
  for (const char* part :
       {"button 322 \"< Remove\" disabled", "button 325 \"Label...\" disabled", "button 326 \"New group...\" tip"})
    EXPECT_TRUE(Has(none, part)) << part << "\n" << none;
  const std::string one = Listing(out, "Edit panels", 1);
  for (const char* part : {"button 321 \"Add >\" disabled", "button 322 \"< Remove\" tip", "button 323 \"Move up\" tip",
                           "button 324 \"Move down\" tip", "button 325 \"Label...\" tip"})
    EXPECT_TRUE(Has(one, part)) << part << "\n" << one;
  // Two elements selected: only Remove.
  const std::string two = Listing(out, "Edit panels", 2);
  for (const char* part :
       {"button 321 \"Add >\" disabled", "button 325 \"Label...\" disabled", "button 323 \"Move up\" disabled",
        "button 326 \"New group...\" disabled", "button 322 \"< Remove\" tip"})
    EXPECT_TRUE(Has(two, part)) << part << "\n" << two;
  EXPECT_TRUE(Has(out, "The panel \"Tools\" stays in the editor.")) << out;
  EXPECT_TRUE(Has(Listing(out, "Edit panels", 3), "list ToPulldown \"Tools\"")) << out;
  EXPECT_TRUE(Has(out, "That name is reserved for the control panel")) << out;
  // OK saved the panel and showed it again, without the removed buttons.
  const std::string last = Listing(out, "Tools", -1);
  EXPECT_TRUE(Has(last, "\"Step and repeat...\"")) << last;
  EXPECT_FALSE(Has(last, "\"Booklet...\"")) << last;
  for (const char* shot : {"editor.png", "preview.png", "unsaved.png", "save.png"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + shot)) << shot;
}

TEST(CustomPanelEditorScript, CustomiseWithShiftAndControlEditsTheCustomControlPanel) {
  const std::string dir = ShellTestFolder("panel-editor-customise");
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:ControlPanel\n"
                                        "modifiers shift control\n"
                                        "answer @VFControlPanelModelessClass Customise...\n"
                                        "idle 30\n"
                                        "windows\n"
                                        // The first group's Booklet goes.
                                        "answer @\"Edit panels\" - 311=#1\n"
                                        "answer 322\n"
                                        "answer OK\n"
                                        "idle 30\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(Listing(out, "Edit panels", 0), "list ToPulldown \"Custom control panel\"")) << out;
  EXPECT_TRUE(Has(out, "window \"Custom control panel (preview)\"")) << out;
  // The control panel opens again showing the saved custom panel.
  const std::string panel = Listing(out, "Control panel", -1);
  EXPECT_TRUE(Has(panel, "\"Custom control panel\"")) << panel;
  EXPECT_TRUE(Has(panel, "\"N-up...\"")) << panel;
  EXPECT_FALSE(Has(panel, "\"Booklet...\"")) << panel;
}

}  // namespace
