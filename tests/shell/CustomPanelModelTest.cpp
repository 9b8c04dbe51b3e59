// Custom panels: reading and writing panel lines, action strings, moving
// elements up and down, and the standard panel.
#include <gtest/gtest.h>

#include "CustomPanelTestSupport.h"
#include "core/messages/MessageTable.h"
#include "shell/CustomPanelModel.h"

#include <string>
#include <vector>

namespace {

// Lines with "|" standing for TAB.
std::string Written(const SFlexibuttonInfo* info) { return FlexElemGenerateQuadLinesFromInfo(info, true); }

// The list as "label" for top-level, "[label" for headers, ">label" for members.
std::string ModelShape(const SFlexibuttonInfo* info) {
  // While the string is built, prev trails one element behind e, so each back link and each panel
  // pointer is checked too. These are EXPECTs, so a broken link is reported and the walk goes on
  // to return the shape.
  std::string shape;
  const SFlexibuttonElem* prev = nullptr;
  for (const SFlexibuttonElem* e = info->first; e; prev = e, e = e->next) {
    EXPECT_EQ(e->prev, prev);
    EXPECT_EQ(e->panel, info);
    if (!shape.empty()) shape += ' ';
    // isGroup is tested before inGroup, so a header is always shown with "[".
    shape += (e->isGroup ? "[" : e->inGroup ? ">" : "") + e->label;
  }
  // In an empty list prev is still null here, so last must be null as well.
  EXPECT_EQ(info->last, prev);
  return shape;
}

// Returns the first element with that label, so cases that look elements up need distinct labels.
// A miss is recorded as a failure and gives null, which the caller has to handle.
SFlexibuttonElem* Find(const SFlexibuttonInfo* info, const std::string& label) {
  for (SFlexibuttonElem* e = info->first; e; e = e->next)
    if (e->label == label) return e;
  ADD_FAILURE() << "no element " << label;
  return nullptr;
}

TEST(CustomPanelLines, ReadAndWriteBack) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The position line is expected even when the input has none, with -9999 for both values, while
  // a size of 0 by 0 is left out. Numbers are read up to the first character that is no digit:
  // "12abc" gives 12 and "x" gives 0. A repeated option key keeps one line with the last value,
  // and options follow the position line.
  const Case cases[] = {
      {"G|Tools\nCB|Book|Booklet\nTB|About|About\n",
       "G|Tools||\nCB|Book|Booklet|\nTB|About|About|\nXPOS||-9999|-9999\n"},
      // A member with no group before it is written at top level.
      {"CB|Book|Booklet", "TB|Book|Booklet|\nXPOS||-9999|-9999\n"},
      {"CS|My seq|Cat:A|Seq", "TS|My seq|Cat:A|Seq\nXPOS||-9999|-9999\n"},
      {"G|g\nCS|My seq|Cat:A|Seq", "G|g||\nCS|My seq|Cat:A|Seq\nXPOS||-9999|-9999\n"},
      {"TP|Open|A:B\\C|junk\nTPR|Swap|P|x\nTEP|Edit|a|b\nTCP|Choose|a|b",
       "TP|Open|A:B\\C|\nTPR|Swap|P|\nTEP|Edit||\nTCP|Choose||\nXPOS||-9999|-9999\n"},
      // Unknown codes: XYZ and Q1 make nothing; CX a top-level button never written.
      {"XYZ|a|b\nQ1|x\nCX|odd|y\nTB|A|About", "TB|A|About|\nXPOS||-9999|-9999\n"},
      {"XOPT||K|1\nXOPT||K|2\nXOPT||L|x", "XPOS||-9999|-9999\nXOPT||K|2\nXOPT||L|x\n"},
      {"XSIZE||0|0\nXPOS||10|-20", "XPOS||10|-20\n"},
      {"XSIZE||300|x\nXPOS||12abc|", "XSIZE||300|0\nXPOS||12|0\n"},
      // Line ends: CR, CR LF and blank lines read as LF; fields after a fourth TAB are ignored.
      {"G|T\rCB|B|Nup\r\n\r\n\nTB|C|Undo|||extra", "G|T||\nCB|B|Nup|\nTB|C|Undo|\nXPOS||-9999|-9999\n"},
  };
  for (const Case& c : cases) {
    auto info = ReadPanel(c.in);
    EXPECT_EQ(Written(info.get()), Tabs(c.out)) << c.in;
  }
}

TEST(CustomPanelLines, CutsLongLinesAndFields) {
  std::string label(1500, 'a');
  auto info = ReadPanel("TB|" + label + "|Nup\nTB|next|About");
  ASSERT_NE(info->first, nullptr);
  // The line is cut at 999 bytes and "TB" with its TAB takes 3, which leaves 996 for the label.
  // The cut also removes the command field, hence the bare "Command::" below. The rest of the long
  // line must not turn into an element of its own.
  EXPECT_EQ(info->first->label.size(), 999u - 3u);
  EXPECT_EQ(info->first->execData, "Command::");
  EXPECT_EQ(ModelShape(info.get()), label.substr(0, 996) + " next");

  // A written line stays within 999 bytes and does not end in half a character.
  FlexibuttonInfoPtr wide(NewFlexibuttonInfo());
  // 400 characters of three bytes make 1200 bytes, so the label alone is already longer than a
  // whole line may be.
  std::string euros;
  for (int i = 0; i < 400; ++i) euros += "\xE2\x82\xAC";
  AddFlexibuttonElem(
      wide.get(),
      NewFlexibuttonElem(euros.c_str(), ExecStringFlexibuttonProc,
                         CommandStringForPlaySequence("", "c", std::string(150, 's').c_str()).c_str(), 0, 0),
      nullptr);
  std::string line;
  // Has to stop the test on failure: a refused element leaves line empty, and back() on an empty
  // string is undefined.
  ASSERT_TRUE(FlexElemGenerateQuadLine(line, wide->first));
  EXPECT_LE(line.size(), 999u);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.substr(0, 3), "TS\t");
  const size_t labelEnd = line.find('\t', 3);
  // The label starts at byte 3, after "TS" and its TAB. Every character in it has three bytes, so
  // a length that three does not divide would mean a character was split.
  EXPECT_EQ((labelEnd - 3) % 3, 0u);
}

// Three separate reasons for leaving an element out: it is marked automatic, it is a button
// without a procedure, or its action is of an unknown kind.
TEST(CustomPanelLines, ElementsNotWritten) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  SFlexibuttonElem* automatic = NewFlexibuttonElem("auto", ExecStringFlexibuttonProc, "EditPanel::", 0, 0);
  automatic->isAutomatic = 1;
  AddFlexibuttonElem(info.get(), automatic, nullptr);
  AddFlexibuttonElem(info.get(), NewFlexibuttonElem("other", nullptr, "Command::Nup", 0, 0), info->last);
  AddFlexibuttonElem(info.get(), NewFlexibuttonElem("bad", ExecStringFlexibuttonProc, "Jump::x", 0, 0), info->last);
  // Starts non-empty to show that the output string is cleared even when the function returns
  // false.
  std::string line = "stale";
  for (SFlexibuttonElem* e = info->first; e; e = e->next) {
    EXPECT_FALSE(FlexElemGenerateQuadLine(line, e)) << e->label;
    EXPECT_EQ(line, "");
  }
  // One non-zero dimension is enough for the size line. Both panel lines are written although no
  // element is.
  info->width = 5;
  EXPECT_EQ(Written(info.get()), Tabs("XSIZE||5|0\nXPOS||-9999|-9999\n"));
}

TEST(CustomPanelLines, AGroupMadeInTheEditorIsWritten) {
  // The editor's New group makes a header without a procedure of its own;
  // its line is written like any other header's, so saving keeps the group.
  auto info = ReadPanel("TB|Book|Booklet");
  SFlexibuttonElem* group = NewFlexibuttonElem("Mine", nullptr, "", 0, 1);
  AddFlexibuttonElem(info.get(), group, nullptr);
  // The header went to the front, so info->last is still the Book button. Becoming a child of the
  // group changes its code from TB to CB.
  AddFlexibuttonElem_AfterAsChild(info.get(), info->last, group);
  EXPECT_EQ(Written(info.get()), Tabs("G|Mine||\nCB|Book|Booklet|\nXPOS||-9999|-9999\n"));
}

// Elements are separated by colons that have no backslash before them, and element 1 is the text
// between the first two. "PlaySequence::Cat\:A:Seq" therefore gives "PlaySequence", "", "Cat:A"
// and "Seq". A backslash before another character is dropped, and one at the very end leaves that
// element without a value.
TEST(CustomPanelActions, Elements) {
  struct Case {
    const char* action;
    int n;
    const char* element;  // null: none
  };
  // clang-format off
  const Case cases[] = {
      {"Command::Nup", 0, "Command"}, {"Command::Nup", 1, ""},       {"Command::Nup", 2, "Nup"},
      {"Command::Nup", 3, nullptr},   {"PlaySequence::Cat\\:A:Seq", 2, "Cat:A"},
      {"PlaySequence::Cat\\:A:Seq", 3, "Seq"}, {"OpenPanel::a\\\\b", 2, "a\\b"}, {"OpenPanel::old\\b", 2, "oldb"},
      {"EditPanel::x\\", 2, nullptr}, {"", 0, ""}, {"", 1, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    // An empty element and a missing one are different results: for "Command::Nup", number 1 is an
    // empty string and number 3 is no value.
    auto element = FlexibuttonActionGetNthElement(c.action, c.n);
    if (c.element) {
      ASSERT_TRUE(element) << c.action << " " << c.n;
      EXPECT_EQ(*element, c.element) << c.action << " " << c.n;
    } else {
      EXPECT_FALSE(element) << c.action << " " << c.n;
    }
  }
  EXPECT_FALSE(FlexibuttonActionGetNthElement(nullptr, 0));
  // Building an action escapes both colons and backslashes, so that the names come back whole when
  // it is split again.
  EXPECT_EQ(CommandStringForPlaySequence("", "Cat:A", "x\\y"), "PlaySequence::Cat\\:A:x\\\\y");
  EXPECT_EQ(CommandStringForPlaySequence("*3", "Daily", "Morning"), "PlaySequence:*3:Daily:Morning");
}

TEST(CustomPanelActions, ImpositionCommand) {
  auto info = ReadPanel("TB|a|Nup\nTB|b|NoSuchCommand\nTCP|c\nTEP|d\nTS|e|c|s");
  std::vector<EImpositionCommand> commands;
  // Each element adds one entry, so the comparison also fails if one of the five lines made no
  // element.
  for (SFlexibuttonElem* e = info->first; e; e = e->next) commands.push_back(FlexElemGetImpositionCommand(e));
  EXPECT_EQ(commands, (std::vector<EImpositionCommand>{kImpNup, kImpNone, kImpEmbedSelectPanel, kImpNone, kImpNone}));
}

// The label picks the element to move, result is what the move function returns, and shape is the
// list afterwards in the notation of ModelShape.
struct MoveCase {
  const char* lines;
  const char* label;
  bool result;
  const char* shape;
};

// Each case reads its own panel, so no move affects the next. A label that is not found ends the
// remaining cases of this call.
void RunMoves(bool (*move)(SFlexibuttonElem*), const std::vector<MoveCase>& cases) {
  for (const MoveCase& c : cases) {
    auto info = ReadPanel(c.lines);
    SFlexibuttonElem* e = Find(info.get(), c.label);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(move(e), c.result) << c.lines << " " << c.label;
    EXPECT_EQ(ModelShape(info.get()), c.shape) << c.lines << " " << c.label;
  }
}

// A header takes its members along and passes a whole group at once. The first member leaves its
// group by going in front of the header, while a top-level button right behind a group joins it as
// the last member, keeping its place in the list. Only the very first element returns false.
TEST(CustomPanelEditing, MoveUp) {
  RunMoves(FlexElemMoveUp, {
                               {"TB|a|x\nG|g\nCB|m|x", "a", false, "a [g >m"},
                               {"G|g\nCB|m|x\nG|h\nCB|n|x\nCB|o|x", "h", true, "[h >n >o [g >m"},
                               {"TB|a|x\nG|h\nCB|n|x", "h", true, "[h >n a"},
                               {"G|g\nG|h\nCB|n|x", "h", true, "[h >n [g"},
                               {"G|g\nCB|m|x\nCB|n|x", "m", true, "m [g >n"},
                               {"G|g\nTB|a|x", "a", true, "[g >a"},
                               {"TB|a|x\nTB|b|x", "b", true, "b a"},
                               {"G|g\nCB|m|x\nCB|n|x", "n", true, "[g >n >m"},
                               {"G|g\nCB|m|x\nTB|a|x", "a", true, "[g >m >a"},
                           });
}

// The last member leaves its group without changing place: "[g >m a" becomes "[g m a". A top-level
// button above a group becomes its first member. A group at the end returns true although the
// order stays the same, whereas a lone top-level button returns false.
TEST(CustomPanelEditing, MoveDown) {
  RunMoves(FlexElemMoveDown, {
                                 {"G|g\nCB|m|x\nTB|a|x", "g", true, "a [g >m"},
                                 {"G|g\nCB|m|x\nG|h\nCB|n|x\nTB|a|x", "g", true, "[h >n [g >m a"},
                                 {"G|g\nCB|m|x\nCB|n|x", "g", true, "[g >m >n"},
                                 {"G|g\nTB|a|x", "g", true, "a [g"},
                                 {"G|g\nG|h\nCB|n|x", "g", true, "[h >n [g"},
                                 {"G|g\nCB|m|x\nCB|n|x", "m", true, "[g >n >m"},
                                 {"G|g\nCB|m|x\nTB|a|x", "m", true, "[g m a"},
                                 {"G|g\nCB|m|x", "m", true, "[g m"},
                                 {"TB|a|x\nTB|b|x", "a", true, "b a"},
                                 {"TB|a|x\nG|g\nCB|m|x", "a", true, "[g >a >m"},
                                 {"TB|a|x", "a", false, "a"},
                             });
}

TEST(CustomPanelEditing, AddDetachedChainAndDestroy) {
  auto info = ReadPanel("TB|a|x\nTB|d|x");
  SFlexibuttonElem* b = NewFlexibuttonElem("b", ExecStringFlexibuttonProc, "Command::x", 0, 0);
  SFlexibuttonElem* c = NewFlexibuttonElem("c", ExecStringFlexibuttonProc, "Command::x", 0, 0);
  b->next = c;
  c->prev = b;
  // b and c are linked to each other but belong to no panel yet, so the whole chain goes in behind
  // a.
  AddFlexibuttonElem(info.get(), b, info->first);
  EXPECT_EQ(ModelShape(info.get()), "a b c d");
  // An element of the panel moves alone; "after" equal to itself means its predecessor.
  AddFlexibuttonElem(info.get(), Find(info.get(), "a"), info->last);
  EXPECT_EQ(ModelShape(info.get()), "b c d a");
  AddFlexibuttonElem(info.get(), Find(info.get(), "c"), Find(info.get(), "c"));
  EXPECT_EQ(ModelShape(info.get()), "b c d a");
  SFlexibuttonElem* copy = DuplicateFlexibuttonElem(Find(info.get(), "d"));
  EXPECT_EQ(copy->panel, nullptr);
  // With null as the element to go before, the copy lands at the front and at top level.
  AddFlexibuttonElem_BeforeAsChild(info.get(), copy, nullptr);
  EXPECT_EQ(ModelShape(info.get()), "d b c d a");
  // Removes both ends, so first and last must each move to a neighbour; ModelShape then checks the
  // links that remain.
  DestroyFlexibuttonElem(info->first);
  DestroyFlexibuttonElem(info->last);
  EXPECT_EQ(ModelShape(info.get()), "b c d");
}

TEST(CustomPanelRecords, ChainAndNames) {
  FlexibuttonInfoPtr a(NewFlexibuttonInfo()), b(NewFlexibuttonInfo()), c(NewFlexibuttonInfo());
  FlexibuttonInfoSetPanelName(a.get(), "P");
  FlexibuttonInfoSetPanelName(c.get(), "P");
  // The lookup runs from the newest record to the oldest, and the second argument is the record to
  // continue after. c was made last and is found first, then a, then nothing.
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", nullptr), c.get());
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", c.get()), a.get());
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", a.get()), nullptr);
  // b lies between the two named records, so deleting it must join c to a or the next lookup would
  // miss a.
  b.reset();
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", c.get()), a.get());
  FlexibuttonInfoSetPanelName(a.get(), nullptr);
  EXPECT_EQ(FlexibuttonInfoWithPanelName("P", c.get()), nullptr);
  EXPECT_EQ(a->loadedPosX, -9999);
  EXPECT_EQ(a->width, 0);
}

TEST(CustomPanelStandard, ThirtySevenRowsAsLines) {
  const std::string lines = FlexibuttonLinesForDefaultPanel();
  std::vector<std::string> rows;
  size_t start = 0;
  // Only text that ends in a line feed becomes a row, so the count below also requires the last
  // line to be ended.
  for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(lines.substr(start, end - start));
  // 36 element rows, the position line and the option of row 1.
  ASSERT_EQ(rows.size(), 38u);
  EXPECT_EQ(rows[0], std::string("G\t") + GetSystemMessage("dlg.controlpanel.2") + "\t\t");
  EXPECT_EQ(rows[1], std::string("CB\t") + GetSystemMessage("dlg.controlpanel.8") + "\tBooklet\t");
  EXPECT_EQ(rows[5], std::string("G\t") + GetSystemMessage("dlg.controlpanel.20") + "\t\t");
  EXPECT_EQ(rows[35], std::string("TCP\t") + GetSystemMessage("uivfctl2a.55") + "\t\t");
  EXPECT_EQ(rows[36], "XPOS\t\t-9999\t-9999");
  EXPECT_EQ(rows[37], "XOPT\t\tCTLTEMPLATE\t1");
  // Every command button names a known command.
  auto info = ReadPanel(lines);
  for (SFlexibuttonElem* e = info->first; e; e = e->next)
    if (!e->isGroup && e->execData.rfind("Command::", 0) == 0) {
      // Other kinds of action are skipped by the prefix test, since they may rightly give
      // kImpNone.
      EXPECT_NE(FlexElemGetImpositionCommand(e), kImpNone) << e->execData;
    }

  FlexibuttonInfoPtr custom(FlexibuttonInfoForNewUnsavedCustomControlPanel());
  ASSERT_TRUE(custom->panelName);
  EXPECT_STREQ(PanelTranslateInternalToDisplay(custom->panelName->c_str()), GetSystemMessage("common.panel.custom"));
  EXPECT_STREQ(PanelTranslateInternalToDisplay("Mine"), "Mine");
  // A new custom panel starts with the contents of the standard one, and writing it must give back
  // exactly the same lines.
  EXPECT_EQ(Written(custom.get()), lines);
}

}  // namespace
