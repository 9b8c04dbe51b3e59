// The command-list outline and the sequence editor on Qt's offscreen
// platform: rows to commands, deleting and moving by the commands shown
// (with a hidden "Ignore" record), adding from the available list by button
// and by dragging, moving by dragging, the questions of OK and the refusal
// of Next; and the display dialog's export names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CocoaTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvPlatformUI.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/ZvCtlExport.h"
#include "sequences/CmdListDisplay.h"
#include "sequences/SequenceEditor.h"
#include "ShellTestSupport.h"

namespace {

// Plays a command dialog that the user cancels. RegisterEditorCommands gives it to "SeqRefused",
// and its false answer is what makes Add leave the list unchanged.
ASBool RefuseDialog(SZvCab*, SZvCab*) { return false; }

// Both fixtures call this from SetUp, so it runs before each of their tests; the static flag lets
// the registration happen once per process.
void RegisterEditorCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  InitVFCommands();
  struct Spec {
    const char* key;
    const char* name;
    bool refuse, hidden;
  };
  // One command for each way the editor can meet one: added without a dialog, refused by its
  // dialog, and kept out of the available list.
  for (const Spec& s : {Spec{"SeqPlain", "Plain", false, false}, Spec{"SeqRefused", "Refused", true, false},
                        Spec{"SeqHidden", "Hidden", false, true}}) {
    SZvCab* manager = NewCmdMgr("cmd.list.5.a.4", s.key);
    ZvCabPutStringCopy(manager, "Name", s.name);
    ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
    if (s.refuse) CmdMgrSetUI(manager, RefuseDialog);
    // This flag keeps the command out of the editor's available list, where AvailableRow then
    // answers -1 for it.
    if (s.hidden) ZvCabPutBool(manager, "Control:Props:NotInLeft", true);
    CmdCollAddCommand(nullptr, manager);
  }
}

// A list of history records of "SeqPlain", each marked by "Params:Mark";
// the marks given with a leading "!" are "Ignore" records.
SZvCab* ListOf(const std::vector<std::string>& marks) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    ZvCabPtr params(ZvCabNewInner());
    // An empty mark is allowed: index 0 of an empty std::string reads as the null character, so
    // the record counts as an ordinary one.
    const bool ignored = marks[i][0] == '!';
    // The pointer skips the "!", so "!x" is stored as "x" and Marks prints a hidden record by its
    // letter like the others.
    ZvCabPutStringCopy(params.get(), "Mark", marks[i].c_str() + (ignored ? 1 : 0));
    SZvCab* record = CommandListBuildCommandRecord(nullptr, kCmdCatHistoryItem, "SeqPlain", params.get());
    if (ignored) ZvCabPutBool(record, "Ignore", true);
    // The keys run "0", "1", "2" without a gap, hidden records included. Marks needs that, since
    // it stops at the first number it does not find.
    ZvCabPutCab(list, std::to_string(i).c_str(), record);
  }
  return list;
}

// Joins the marks in key order, with "+" for a record that has none, as those added in the editor.
// Reading ends at the first missing number, so a list not renumbered after a delete comes out too
// short and the comparison fails.
std::string Marks(SZvCab* list) {
  std::string out;
  for (ASInt32 i = 0;; ++i) {
    SZvCab* record = ZvCabGetCabNumKey(list, i);
    if (record == nullptr) break;
    const char* mark = ZvCabGetString(record, "Params:Mark");
    out += mark ? mark : "+";
  }
  return out;
}

// Works on the descriptor and the cabinets directly, without the editor's window, so it needs the
// commands but not the set-up of CocoaTest.
class CommandListRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEditorCommands(); }
};

TEST_F(CommandListRowsTest, RowsOfOneCommandCountOnceAndDeletesKeepTheRest) {
  CommandListItemDescPtr state(NewCommandListItemDesc(ListOf({"a", "b", "c", "d", "e"}), false, false, false, false,
                                                      kDisplayCommandListDetailed));
  // The rows themselves are not looked at here. The build comes first because the checks below
  // read commandsShown and rowStarts from the tree.
  ZvCabPtr rows(CmdListTreeBuildRows(state->edit->tree.get()));
  SCommandListTreeItemDesc* tree = state->edit->tree.get();
  ASSERT_EQ(tree->commandsShown, 5);
  // The distance between two neighbouring starts is the number of rows of one command. It must
  // exceed 1, or rowStarts[1] + 1 below would already lie in the next command and the merging of
  // rows would go untested.
  const int perCommand = tree->rowStarts[1] - tree->rowStarts[0];
  ASSERT_GT(perCommand, 1) << "the detailed form has description rows";
  // Two rows of command 1 and one of command 3 make two commands.
  std::vector<int> selected = {tree->rowStarts[1], tree->rowStarts[1] + 1, tree->rowStarts[3] + 1, tree->rowStarts[1]};
  // The vector is converted in place: four row numbers, one of them repeated and out of order,
  // become the display indexes 1 and 3, ascending and without duplicates. The answer is the new
  // count.
  EXPECT_EQ(ConvertSelectedMultiIndexesToDisplayIndexList(state.get(), selected), 2);
  EXPECT_EQ(selected, (std::vector<int>{1, 3}));
  // rowStarts has one entry more than there are commands, the mark that ends the last one. A row
  // just before it still belongs to command 4; a row beyond it, or a negative one, belongs to none
  // and gives -1.
  EXPECT_EQ(GetDisplayIndexFromSpecificIndex(state.get(), tree->rowStarts[5] - 1), 4);
  EXPECT_EQ(GetDisplayIndexFromSpecificIndex(state.get(), tree->rowStarts[5] + 3), -1);
  EXPECT_EQ(GetDisplayIndexFromSpecificIndex(state.get(), -1), -1);

  // The vector now holds display indexes, not rows, so "b" and "d" are deleted. Without
  // renumbering, the rest would stay under 0, 2 and 4, and Marks would stop at the missing 1 and
  // answer "a".
  EXPECT_TRUE(CmdRecDeleteCommands(state.get(), selected));
  EXPECT_EQ(Marks(state->list), "ace") << "the former 0, 2 and 4 under keys 0, 1 and 2";
  EXPECT_FALSE(CmdRecDeleteCommands(state.get(), {}));
}

TEST_F(CommandListRowsTest, CompactFormHidesIgnoredRecordsButKeysStayRight) {
  CommandListItemDescPtr state(
      NewCommandListItemDesc(ListOf({"a", "!x", "b"}), false, false, false, false, kDisplayCommandListCompact));
  ZvCabPtr rows(CmdListTreeBuildRows(state->edit->tree.get()));
  // Three records but two commands shown: from "b" on, the display index and the list key differ
  // by one, which the delete below has to allow for.
  EXPECT_EQ(state->edit->tree->commandsShown, 2);
  EXPECT_EQ(ZvCabGetCabNumKey(rows.get(), 2), nullptr) << "one row per command";
  // The command shown second is list item 2.
  EXPECT_TRUE(CmdRecDeleteCommands(state.get(), {1}));
  // Taking display index 1 for a list key would have deleted the hidden "x" and left "ab".
  EXPECT_EQ(Marks(state->list), "ax");
  // The delete changed the list, so the rows are built again before another display index is used.
  ZvCabPtr again(CmdListTreeBuildRows(state->edit->tree.get()));
  // Inserting after command 0 puts the record at item 1, in front of the hidden one.
  ZvCabPtr extra(ListOf({"n"}));
  // Detaching takes the record out of its temporary list, so that "extra" no longer holds it when
  // it is inserted. "n" gets key 1 and the hidden "x" moves on to 2.
  CmdRecInsertAfter(state.get(), ZvCabDetachCab(extra.get(), "0"), 0);
  EXPECT_EQ(Marks(state->list), "anx");
}

// The rows of an outline as "level caption" lines.
std::vector<std::string> RowLines(SZvCab* rows) {
  // The sign of the level is kept, so the lines also tell the compact form, whose levels are
  // negative here, from the detailed one.
  std::vector<std::string> lines;
  for (ASInt32 i = 0;; ++i) {
    SZvCab* row = ZvCabGetCabNumKey(rows, i);
    if (row == nullptr) break;
    lines.push_back(std::to_string(ZvCabGetInt(row, "I", 0)) + " " + ZvCabGetStringR(row, "S"));
  }
  return lines;
}

TEST_F(CommandListRowsTest, DescriptionsUnfoldAndNestedListsNest) {
  // A composite step's description: its own line, then its nested list as
  // the describers write it (one leading blank per level).
  auto make = [] {
    SZvCab* list = ListOf({"a", "!x"});
    SZvCab* desc = ZvCabNewInner();
    // The blanks in front set the depth and are dropped from the caption. "  Group size 2" has
    // two, so it lies two levels below the condition: -4 against -2 in the compact form, 5 against
    // 3 in the detailed one.
    for (const char* line : {"When pages > 4", " Shuffle", "  Group size 2", " N-up"})
      ZvCabPutStringCopyNumKey(desc, ZvCabArrayMaxKey(desc) + 1, line);
    ZvCabPutCab(ZvCabGetCabNumKey(list, 0), "Desc", desc);
    return list;
  };
  // The expected captions are taken from the message table, so a new wording there does not break
  // the test.
  const std::string heading = GetSystemMessage("cmd.list.5.a.4");
  const std::string named = FormatSystemMessage("cmd.list.5.a.1", {"Plain"});
  ZvCabPtr sample(make());
  // The provider's name is read from a record built the same way instead of being written out,
  // since the test does not set it itself.
  const char* product = ZvCabGetString(ZvCabGetCabNumKey(sample.get(), 0), "Provider:FullName");
  ASSERT_NE(product, nullptr);
  const std::string provider = "2 " + FormatSystemMessage("cmd.list.5.a.3", {product});
  struct Case {
    int type;
    std::vector<std::string> rows;
  } cases[] = {
      // Collapsed: a name row that unfolds into the description; "Ignore" left out.
      {kDisplayCommandListCompact, {"-1 Plain", "-2 When pages > 4", "-3 Shuffle", "-4 Group size 2", "-3 N-up"}},
      {kDisplayCommandListDetailed,
       {"1 " + named, provider, "2 " + heading, "3 When pages > 4", "4 Shuffle", "5 Group size 2", "4 N-up",
        "1 " + named, "2 " + std::string(GetSystemMessage("cmd.list.5.a.2")), provider, "2 " + heading}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each form gets a newly made list, so nothing done while building one can show up in the
    // other.
    CommandListItemDescPtr state(NewCommandListItemDesc(make(), false, false, false, false, c.type));
    ZvCabPtr rows(CmdListTreeBuildRows(state->edit->tree.get()));
    EXPECT_EQ(RowLines(rows.get()), c.rows);
    // The second command starts after the first one's rows (compact: the end mark).
    EXPECT_EQ(state->edit->tree->rowStarts[1], c.type == kDisplayCommandListCompact ? 999999999 : 7);
  }
}

TEST_F(CommandListRowsTest, SwapNeedsBothCabinets) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutCab(cab.get(), "a", ZvCabNewInner());
  // The number marks the cabinet first stored under "a", so finding it under "b" after the swap
  // proves that the contents changed places.
  ZvCabPutInt(cab.get(), "a:n", 1);
  ZvCabPutCab(cab.get(), "b", ZvCabNewInner());
  EXPECT_TRUE(ZvCabSwapCabs(cab.get(), "a", "b"));
  EXPECT_EQ(ZvCabGetInt(cab.get(), "b:n", 0), 1);
  EXPECT_FALSE(ZvCabSwapCabs(cab.get(), "a", "missing"));
  // A refused swap must leave the existing cabinet where it was, not take it out before noticing
  // that the other is missing.
  EXPECT_TRUE(ZvCabKnown(cab.get(), "a"));
}

// Runs the editor on the list and acts inside it from the event loop.
class SequenceEditorTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    RegisterEditorCommands();
  }

  // The editor is modal, so the call at the end does not return before it is closed. The action is
  // therefore queued first and runs from the editor's own event loop; capturing by reference works
  // because this function is still waiting then. The result is the editor's answer: true when it
  // ended by OK, false when it was cancelled.
  bool Run(SZvCab* list, bool stepMode, bool oneCommand, const std::function<void(SCommandEditorState*)>& act) {
    QTimer::singleShot(0, [&] {
      SCommandEditorState* state = CommandEditorActiveState();
      ASSERT_NE(state, nullptr);
      ASSERT_NE(state->window, nullptr);
      // A failed ASSERT inside the action returns from the action alone, so the steps below still
      // run and end the editor instead of leaving the test waiting.
      act(state);
      // Whatever the test left open is cancelled.
      SZvCtlData* data =
          CommandEditorActiveState() == state && state->window ? ZvCtlDataForDialog(state->window) : nullptr;
      // A result of 0 means that no button has ended the dialog yet. The check keeps an OK given
      // by the action from being replaced by the cancel, 2.
      if (data && data->resultId == 0) ZvCtlTerminateDialog(state->window, data, 2);
    });
    SDisplayCommandEditorParams options;
    options.stepMode = stepMode;
    // Decides the category of added records: kCmdCatOneCommand when set, otherwise
    // kCmdCatHistoryItem.
    options.oneCommandRecords = oneCommand;
    return DisplayCommandEditorFromCab(list, nullptr, options);
  }

  // The index into availableKeys is also used as the row of the available list, so both must keep
  // the same order. A command that is not offered gives -1.
  static int AvailableRow(SCommandEditorState* state, const char* key) {
    for (std::size_t i = 0; i < state->availableKeys.size(); ++i)
      if (state->availableKeys[i] == key) return static_cast<int>(i);
    return -1;
  }

  static QTreeWidget* Tree(SCommandEditorState* state, int id) {
    return FindWidget<QTreeWidget>(ZvCtlDataForDialog(state->window), id);
  }

  // Selects exactly the rows of the list outline.
  static void SelectListRows(SCommandEditorState* state, const std::vector<int>& rows) {
    // Rows are top-level items, thus commands shown and not list keys: with "a", "!x", "b", "c",
    // row 1 is "b".
    QTreeWidget* tree = Tree(state, kCmdEditListId);
    ASSERT_NE(tree, nullptr);
    tree->clearSelection();
    for (int row : rows) tree->topLevelItem(row)->setSelected(true);
  }

  // Runs the control's click action by its id, so the result can be checked in the next statement.
  // Id 1 is the button that accepts: OK, or Next in step mode.
  static void Click(SCommandEditorState* state, int id) { ZvCtlDoActionById(state->window, id, zvCtlTrigClick); }
};

TEST_F(SequenceEditorTest, AvailableListOffersVisibleCommandsAndAddAppends) {
  ZvCabPtr list(ListOf({"a"}));
  bool ok = Run(list.get(), false, false, [&](SCommandEditorState* state) {
    EXPECT_GE(AvailableRow(state, "SeqPlain"), 0);
    EXPECT_EQ(AvailableRow(state, "SeqHidden"), -1) << "NotInLeft";
    // A refused dialog adds nothing.
    MacCocoaMenuEtcSetCurSel(state->window, kCmdEditAvailableId, AvailableRow(state, "SeqRefused"));
    Click(state, kCmdEditAddId);
    // The editor works on the caller's list itself, which is why the tests can look at it between
    // two clicks.
    EXPECT_EQ(ZvCabGetCabNumKey(list.get(), 1), nullptr);
    MacCocoaMenuEtcSetCurSel(state->window, kCmdEditAvailableId, AvailableRow(state, "SeqPlain"));
    Click(state, kCmdEditAddId);
    SZvCab* added = ZvCabGetCabNumKey(list.get(), 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(CmdItemCategoryOf(added), kCmdCatHistoryItem);
    // Comparing pointers shows that the selection leads to the record in the list, not to an equal
    // copy.
    EXPECT_EQ(CmdRecFromSelectedIndex(state->display.get()), added) << "drawn again with the new record selected";
    Click(state, 1);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Marks(list.get()), "a+");
}

TEST_F(SequenceEditorTest, TheOutlineUnfoldsACommandIntoItsDescription) {
  ZvCabPtr list(ListOf({"a", "b"}));
  SZvCab* desc = ZvCabNewInner();
  for (const char* line : {"When pages > 4", " Shuffle pages for imposing", "  Group size 2", " N-up pages"})
    ZvCabPutStringCopyNumKey(desc, ZvCabArrayMaxKey(desc) + 1, line);
  ZvCabPutCab(ZvCabGetCabNumKey(list.get(), 0), "Desc", desc);
  bool ok = Run(list.get(), false, false, [&](SCommandEditorState* state) {
    QTreeWidget* tree = Tree(state, kCmdEditListId);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "one row per command";
    // focusWidget() of a window names the child that has or would get the focus, so the check does
    // not need the window to be active.
    EXPECT_EQ(tree->window()->focusWidget(), tree) << "the keyboard focus starts in the outline";
    QTreeWidgetItem* first = tree->topLevelItem(0);
    EXPECT_FALSE(first->isExpanded()) << "collapsed at first";
    // Of the four lines only the condition has no leading blank, so it is the single child; the
    // other three lie below it.
    ASSERT_EQ(first->childCount(), 1);
    QTreeWidgetItem* condition = first->child(0);
    EXPECT_EQ(condition->text(0).toStdString(), "When pages > 4");
    ASSERT_EQ(condition->childCount(), 2) << "the nested list nests";
    EXPECT_EQ(condition->child(0)->child(0)->text(0).toStdString(), "Group size 2");
    // Unfolded for the picture, which is there to be looked at: whether it could be saved is not
    // checked.
    tree->expandAll();
    if (QWidget* dialog = QApplication::activeModalWidget())
      dialog->grab().save(ZV_BIN_DIR "/sequence-editor-outline.png", "PNG");
  });
  EXPECT_FALSE(ok) << "left open: cancelled";
}

TEST_F(SequenceEditorTest, RemoveAndMoveWorkOnTheCommandsShown) {
  ZvCabPtr list(ListOf({"a", "!x", "b", "c"}));
  Run(list.get(), false, false, [&](SCommandEditorState* state) {
    SelectListRows(state, {1});  // "b"
    Click(state, kCmdEditUpId);
    // Up exchanges "b" with the command shown before it, "a", across the hidden "x", which keeps
    // its key 1: "axbc" becomes "bxac".
    EXPECT_EQ(Marks(list.get()), "bxac");
    SelectListRows(state, {2});  // "c", the last: down changes nothing
    // Called directly instead of through the button, because its answer tells whether anything
    // moved.
    EXPECT_FALSE(CmdRecMoveSelectedItemDown(state->display.get()));
    // The rows now show "b", "a", "c", so this selects "b" and "c". Moving takes exactly one
    // command and refuses with a message; Remove accepts both and leaves "xa".
    SelectListRows(state, {0, 2});
    {
      CollectShellMessages messages;
      Click(state, kCmdEditUpId);
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("common.err.selectone")});
    }
    Click(state, kCmdEditRemoveId);
    EXPECT_EQ(Marks(list.get()), "xa");
    Click(state, 1);
  });
}

TEST_F(SequenceEditorTest, DraggingInsertsFromTheAvailableListAndMovesWithinTheList) {
  ZvCabPtr list(ListOf({"a", "b", "c"}));
  Run(list.get(), false, false, [&](SCommandEditorState* state) {
    // From the available list to before the first row.
    const int plain = AvailableRow(state, "SeqPlain");
    MacCocoaMenuEtcSetCurSel(state->window, kCmdEditAvailableId, plain);
    // A drag without a mouse: start it on the source control, name the dragged row, name the drop
    // point, then drop on the target. Each drag below repeats this order.
    ASSERT_TRUE(ZvCtlDragStart(state->window, kCmdEditAvailableId));
    ZvCtlDragListSetDragFromSingleIndex(plain);
    // The flag tells the side of the row: true inserts before it, false after it.
    ZvCtlDragListSetDropInsertPoint(0, true);
    EXPECT_TRUE(ZvCtlDragPerhapsDrop(state->window, kCmdEditListId, false));
    EXPECT_EQ(Marks(list.get()), "+abc");
    // Within the list: "c" (row 3) to before "a" (row 1).
    SelectListRows(state, {3});
    ASSERT_TRUE(ZvCtlDragStart(state->window, kCmdEditListId));
    ZvCtlDragListSetDragFromSingleIndex(3);
    ZvCtlDragListSetDropInsertPoint(1, true);
    EXPECT_TRUE(ZvCtlDragPerhapsDrop(state->window, kCmdEditListId, false));
    EXPECT_EQ(Marks(list.get()), "+cab");
    // And "+" (row 0) to after "b" (row 3).
    SelectListRows(state, {0});
    ASSERT_TRUE(ZvCtlDragStart(state->window, kCmdEditListId));
    ZvCtlDragListSetDragFromSingleIndex(0);
    // The drop row counts the list as it is before the move, "+cab", where "b" is row 3; with "+"
    // taken out it would be row 2.
    ZvCtlDragListSetDropInsertPoint(3, false);
    EXPECT_TRUE(ZvCtlDragPerhapsDrop(state->window, kCmdEditListId, false));
    EXPECT_EQ(Marks(list.get()), "cab+");
    Click(state, 1);
  });
}

// One way of pressing OK while the list has no commands. A null question also means that OK is
// expected not to end the editor.
struct OkCase {
  const char* name;
  std::vector<std::string> list;
  bool removeFirst;      // empty the list inside the editor
  bool pickAvailable;    // click a command of the available list first
  const char* question;  // asked on OK, or null
  const char* after;     // the list after the editor
};

class SequenceEditorOkTest : public SequenceEditorTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(SequenceEditorOkTest, OkOnAListWithoutCommands) {
  const OkCase& c = GetParam();
  ZvCabPtr list(ListOf(c.list));
  std::vector<std::string> asked;
  const bool ok = Run(list.get(), false, false, [&](SCommandEditorState* state) {
    if (c.removeFirst) {
      SelectListRows(state, {0});
      Click(state, kCmdEditRemoveId);
    }
    if (c.pickAvailable) {
      QTreeWidget* available = Tree(state, kCmdEditAvailableId);
      available->setCurrentItem(available->topLevelItem(AvailableRow(state, "SeqPlain")));
    }
    // Created after the preparing steps, so that only what OK itself says is collected.
    CollectShellMessages messages;  // questions take their default (yes)
    Click(state, 1);
    // Copied out because the collector ends with this lambda, while the checks follow after the
    // editor has closed.
    asked = messages.Texts();
  });
  if (c.question) {
    EXPECT_EQ(asked, std::vector<std::string>{GetSystemMessage(c.question)});
    EXPECT_TRUE(ok);
  } else {
    // With a command picked in the available list, OK adds it instead of asking, and the editor
    // remains open until Run cancels it.
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(ok) << "the editor stayed open (cancelled by the test)";
  }
  // Checked after a cancel too: the "+" shows that the record added by OK stays in the caller's
  // list.
  EXPECT_EQ(Marks(list.get()), c.after);
}

// The first two lists are both empty when OK is clicked, but the question depends on how they
// became so: empty from the start, or emptied in the editor.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceEditorOkTest,
    ::testing::Values(OkCase{"EmptyFromTheStart", {}, false, false, "uivf.seq.saveempty.confirm", ""},
                      OkCase{"Emptied", {"a"}, true, false, "uivf.seq.deleteall.confirm", ""},
                      OkCase{"PickedCommandIsAdded", {}, false, true, nullptr, "+"}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, NextNeedsAPlayableCommand) {
  ZvCabPtr list(ListOf({}));
  const bool ok = Run(list.get(), true, true, [&](SCommandEditorState* state) {
    CollectShellMessages messages;
    // Refused because the list is empty. The editor must stay open here, or the steps below could
    // not add a command and click again.
    Click(state, 1);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("cmd.list.4.a.2")});
    MacCocoaMenuEtcSetCurSel(state->window, kCmdEditAvailableId, AvailableRow(state, "SeqPlain"));
    Click(state, kCmdEditAddId);
    EXPECT_EQ(CmdItemCategoryOf(ZvCabGetCabNumKey(list.get(), 0)), kCmdCatOneCommand) << "one-command records";
    Click(state, 1);
  });
  EXPECT_TRUE(ok);
}

TEST_F(SequenceEditorTest, DisplayDialogShowsTheDetailedOutline) {
  // Both start with values that fail the checks at the end, so the test cannot pass if the timer's
  // function returns early.
  int rows = 0;
  bool focused = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // The outline is found by its object name, which is the control's id as text.
    QTreeWidget* tree = dialog->findChild<QTreeWidget*>("100");
    ASSERT_NE(tree, nullptr);
    // Counts commands even in the detailed form, since the description rows are children of their
    // command's row.
    rows = tree->topLevelItemCount();
    focused = dialog->focusWidget() == tree;
    dialog->grab().save(ZV_BIN_DIR "/sequences-display.png", "PNG");
    // The dialog is modal, so the display call below returns only once this click has closed it.
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
      if (b->text() == GetSystemMessage("common.button.close")) b->click();
  });
  DisplayCommandListFromCab(ListOf({"a", "b"}), false, false, true, kDisplayCommandListDetailed, nullptr);
  EXPECT_EQ(rows, 2) << "one top-level row per command";
  EXPECT_TRUE(focused) << "the keyboard focus starts in the outline";
}

// The save panel of the export: records the proposed names, saves into the folder.
std::vector<std::string> gProposed;
// The hook's arguments have no room for test data, so the folder and the recorded names are passed
// through globals.
std::string gExportFolder;
int FakeSave(const char*, std::string* proposed, unsigned) {
  // Recorded before the string is overwritten: it comes in as the bare proposed name and goes out
  // as the full path. The answer 1 stands for a user who accepted.
  gProposed.push_back(*proposed);
  *proposed = gExportFolder + "/" + *proposed;
  return 1;
}

TEST_F(CommandListRowsTest, ExportProposesNumberedNames) {
  gExportFolder = ShellTestFolder("cmdlist-export");
  ZvPlatformUIHooks hooks;
  hooks.getSaveFileName = &FakeSave;
  ZvSetPlatformUIHooks(hooks);
  ZvCabPtr list(ListOf({"a"}));
  EXPECT_TRUE(CommandListExportAsXML(list.get()));
  // The same list again: the second export has to propose the next number, not the name just used.
  EXPECT_TRUE(CommandListExportAsXML(list.get()));
  // The default hooks come back before the first ASSERT, so a failure cannot leave FakeSave
  // installed for later tests.
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
  ASSERT_EQ(gProposed.size(), 2u);
  EXPECT_EQ(gProposed[0], "cmd001.xml");
  EXPECT_EQ(gProposed[1], "cmd002.xml");
  EXPECT_TRUE(std::filesystem::exists(gExportFolder + "/cmd002.xml"));
}

TEST_F(CommandListRowsTest, AnExportThatCannotOpenItsFileSaysSo) {
  // The chosen folder is missing, so the file cannot be opened.
  gExportFolder = ShellTestFolder("cmdlist-export-refused") + "/missing";
  ZvPlatformUIHooks hooks;
  hooks.getSaveFileName = &FakeSave;
  ZvSetPlatformUIHooks(hooks);
  ZvCabPtr list(ListOf({"a"}));
  // Declared outside the block because the collector is gone after it, while the texts are still
  // needed for the checks.
  std::vector<std::string> texts;
  {
    CollectShellMessages messages;
    EXPECT_FALSE(CommandListExportAsXML(list.get()));
    texts = messages.Texts();
  }
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
  // The export's own message, followed by the reason.
  const std::string opening = FormatSystemMessage("cmd.list.2.a.2", {""});
  ASSERT_FALSE(texts.empty());
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(texts[0].rfind(opening, 0), 0u) << texts[0];
  // The wording of the reason is not compared, only that some text follows the export's own
  // message.
  EXPECT_GT(texts[0].size(), opening.size()) << texts[0];
}

}  // namespace
