// Custom panels as the editor's tree item lists, and the insert lines that
// items carry: captions, levels and lines of each list on a small library
// (two categories) and two saved panels; insert lines read with their
// prompts answered in process (Qt offscreen).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

#include "CustomPanelTestSupport.h"
#include "CocoaTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/text/Utf8.h"
#include "shell/CustomPanelInsert.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelTreeLists.h"

namespace {

// Checks that panel lines, tree items and panel records agree with each other. Lists are built by
// kind and flattened to text rows for comparison; insert lines are read into a record, whose shape
// and rewritten lines are compared. The fixture fills the shared library and panel store before
// each of its tests and empties them afterwards. A line that prompts blocks inside the read, so
// its answer must be queued beforehand. Expected texts use "|" where the real lines have TAB.
std::string Bars(std::string text) {
  for (char& c : text)
    if (c == '\t') c = '|';
  return text;
}

// An item list as "level caption = line" rows ("|" for TAB), one a line.
std::string Rows(SZvCab* list) {
  std::string out;
  ForEachSubCab(list, [&](const char*, SZvCab* item) {
    // A missing string becomes "?", which keeps it apart from an empty one: the pulldown items
    // have no line and end in "= ?", while an automatic element has an empty line and ends in "=
    // ". An item without a level shows 0.
    const char* caption = ZvCabGetString(item, "S");
    const char* line = ZvCabGetString(item, kFlexTreeItemLineKey);
    out += std::to_string(ZvCabGetInt(item, "I", 0)) + " " + (caption ? caption : "?") + " = " +
           Bars(line ? line : "?") + "\n";
    return true;
  });
  return out;
}

// The list is freed on return, so only the copied text leaves here. The tests pass panel with the
// one-panel kind and record with the record kind.
std::string ListRows(ASInt32 kind, const char* panel = nullptr, const SFlexibuttonInfo* record = nullptr) {
  ZvCabPtr list(FlexibuttonTreeListForControl(kind, panel, record));
  return Rows(list.get());
}

// A record as "[group", ">member" and "button" labels.
std::string TreeListShape(const SFlexibuttonInfo* info) {
  std::string shape;
  for (const SFlexibuttonElem* e = info->first; e; e = e->next)
    shape += (shape.empty() ? "" : " ") + std::string(e->isGroup ? "[" : e->inGroup ? ">" : "") + e->label;
  return shape;
}

// The sequence is an empty command list, since the tests look only at its name and category. The
// list must be marked as a command list before it goes into the library.
void AddSequence(ASAtom category, const char* name) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  VFMemoryAddItem2(category, name, list, nullptr);
}

// The library holds "Work" (Gamma, Beta) and "Alpha" (Zed); the panels
// "Tools" and the custom control panel are saved.
class CustomPanelTreeLists : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    // Tests compare whole lists, so a panel left over from elsewhere would break them.
    DeleteAllSavedPanels();
    // Work is added before Alpha, and Gamma before Beta, so the sorted order the tests expect
    // cannot come from the order of insertion.
    work_ = VFMemoryGetOrAddCategoryByName("Work", false);
    alpha_ = VFMemoryGetOrAddCategoryByName("Alpha", false);
    AddSequence(work_, "Gamma");
    AddSequence(work_, "Beta");
    AddSequence(alpha_, "Zed");
    // G opens a group, CB adds a member to it and TB stands at the top level again. XPOS is a
    // global line and must never show up as an item.
    SavePanelGivenQuadLines("Tools", Tabs("G|Tools||\nCB|&Book|Booklet|\nTB|About|About|\nXPOS||1|2\n").c_str());
    SavePanelGivenQuadLines(kCustomControlPanelInternalName, Tabs("TB|Undo|Undo|\n").c_str());
  }
  void TearDown() override {
    // The library and the saved panels outlive the fixture object, so both are emptied here,
    // before the base class shuts down.
    VFMemoryDeleteCategory(work_);
    VFMemoryDeleteCategory(alpha_);
    DeleteAllSavedPanels();
    CocoaTest::TearDown();
  }
  // The category's key, as the lines store it.
  static std::string K(ASAtom category) { return ASAtomGetString(category); }
  ASAtom work_ = kVFNoCategory;
  ASAtom alpha_ = kVFNoCategory;
};

TEST(CustomPanelCaptions, DescribeEachKindOfLine) {
  // The first field after the code is the label and the target follows. A command button keeps a
  // label equal to its command, as in About: "About", but a panel button drops it, so
  // CP|Other|Other gives only Open panel Other. Global, unknown and ISAA lines have no caption
  // here; the tree lists give ISAA its own text.
  const struct {
    const char* line;
    const char* caption;
  } cases[] = {
      {"G|Tools", "Group \"Tools\""},
      {"CB|Book|Booklet|", "Booklet: \"Book\""},
      {"TB|A&bout|About", "About: \"About\""},
      {"C|Old|Nup", "Nup: \"Old\""},
      {"CS|Mine|Work|Gamma", "Work / Gamma: \"Mine\""},
      // A label that repeats the category is not shown twice; one that repeats the sequence is.
      {"TS|Work|Work|Gamma", "Work / Gamma"},
      {"TS|Gamma|Work|Gamma", "Work / Gamma: \"Gamma\""},
      {"TP|Go|Other", "Open panel Other: \"Go\""},
      {"CP|Other|Other", "Open panel Other"},
      {"TPR|Swap|Other", "Show panel Other here: \"Swap\""},
      {"CPR| %) Custom [% | %) Custom [% ", "Show panel Custom control panel here"},
      {"TEP|Edit", "Edit this panel"},
      {"CCP|Panels:", "Choose a panel"},
      {"XPOS||1|2", ""},
      {"XYZ|x", ""},
      {"ISAA", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FlexibuttonDescribeSingleQuad(Tabs(c.line).c_str()), c.caption) << c.line;
  // A caption is cut to 999 bytes on a whole character.
  const std::string label(1200, 'x');
  // The limit applies to the whole caption, including the words put before the label. With
  // one-byte characters it is filled exactly.
  EXPECT_EQ(FlexibuttonDescribeSingleQuad(("G\t" + label).c_str()).size(), 999u);
  std::string wide = "G\t";
  for (int i = 0; i < 600; ++i) wide += "\xc3\xa9";
  const std::string cut = FlexibuttonDescribeSingleQuad(wide.c_str());
  EXPECT_LE(cut.size(), 999u);
  // The size is checked as a range because a character that does not fit is dropped whole, which
  // may leave the caption a little under the limit.
  EXPECT_GT(cut.size(), 990u);
  EXPECT_EQ(ValidUTF8String(cut.c_str(), -1, 0), 1) << "cut inside a character";
}

TEST(CustomPanelCaptions, AmpersandsAreDroppedFromShortLabels) {
  const struct {
    std::string label;
    std::string shown;
  } cases[] = {
      {"&Book", "Book"},
      {"Rock && roll", "Rock & roll"},
      {"End&", "End"},
      {"plain", "plain"},
      {std::string(97, 'a') + "&b", std::string(97, 'a') + "b"},
      // 100 bytes and more: kept as they are.
      {std::string(98, 'a') + "&b", std::string(98, 'a') + "&b"},
  };
  // The two long rows sit on either side of the limit: 97 + 2 = 99 bytes is stripped, 98 + 2 = 100
  // bytes is left alone.
  for (const auto& c : cases) EXPECT_EQ(FlexibuttonAmpStripper(c.label.c_str()), c.shown) << c.label;
}

TEST(CustomPanelTreeKinds, KeysGiveKindsAndUnknownKeysTheStandardCommands) {
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomFromString("E")), kFlexListEverything);
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomFromString("S")), kFlexListSequences);
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomFromString("P")), kFlexListPanels);
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomFromString("X")), kFlexListSpecial);
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomFromString("M")), kFlexListStandardCommands);
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomFromString("Q")), kFlexListStandardCommands);
  EXPECT_EQ(FlexibuttonTreeListKindForKey(ASAtomNull), kFlexListStandardCommands);
  // These kinds survive the trip to a key and back.
  for (ASInt32 kind : {1, 2, 4, 8, 127})
    EXPECT_EQ(FlexibuttonTreeListKindForKey(FlexibuttonTreeListKeyForKind(kind)), kind);
  // A kind without a key gives the null atom, which reads back as the standard commands, so the
  // trip cannot be reversed for it.
  EXPECT_EQ(FlexibuttonTreeListKeyForKind(16), ASAtomNull);
  ZvCabPtr pulldown(FlexibuttonTreeListKindItemList());
  EXPECT_EQ(Rows(pulldown.get()),
            "0 Everything = ?\n0 Standard commands = ?\n0 Sequences = ?\n0 Panels = ?\n0 Special elements = ?\n");
  // Collapsed under the top level; the sign is kept below that.
  EXPECT_EQ(FlexibuttonTreeItemLevelBelow(1), -2);
  EXPECT_EQ(FlexibuttonTreeItemLevelBelow(-2), -3);
  EXPECT_EQ(FlexibuttonTreeItemLevelBelow(2), 3);
}

TEST_F(CustomPanelTreeLists, SequencesByCategorySortedWithoutTheAddNewItem) {
  // Each line names its category by its key too.
  EXPECT_EQ(ListRows(kFlexListSequences),
            "1 Every category, a group each = ISAA\n"
            "1 Category: Alpha = ISA|Alpha|Alpha|" +
                K(alpha_) +
                "\n"
                "-2 Zed = CS|Zed|Alpha|Zed|" +
                K(alpha_) +
                "\n"
                "1 Category: Work = ISA|Work|Work|" +
                K(work_) +
                "\n"
                "-2 Beta = CS|Beta|Work|Beta|" +
                K(work_) +
                "\n"
                "-2 Gamma = CS|Gamma|Work|Gamma|" +
                K(work_) + "\n");
  ZvCabPtr list(ZvCabNewInner());
  // A missing category returns false and must add nothing. The same list is used for the next
  // call, and its single row shows that nothing was left behind.
  EXPECT_FALSE(FlexibuttonTreeItemListOneSequenceCategory(list.get(), 1, kVFNoCategory));
  // The level passed in is used as it stands: 3 stays 3, with no step down and no collapsing.
  EXPECT_TRUE(FlexibuttonTreeItemListOneSequenceCategory(list.get(), 3, alpha_));
  EXPECT_EQ(Rows(list.get()), "3 Zed = CS|Zed|Alpha|Zed|" + K(alpha_) + "\n");
}

TEST_F(CustomPanelTreeLists, PanelsSortedByShownNameWithTheirLines) {
  // Under a panel's own item the top elements are at -2 and group members at -3. The XPOS line of
  // Tools gives no row.
  EXPECT_EQ(ListRows(kFlexListPanels),
            "1 Panel: Custom control panel = IP|Custom control panel\n"
            "-2 Undo: \"Undo\" = TB|Undo|Undo|\n"
            "1 Panel: Tools = IP|Tools\n"
            "-2 Group \"Tools\" = G|Tools||\n"
            "-3 Booklet: \"Book\" = CB|&Book|Booklet|\n"
            "-2 About: \"About\" = TB|About|About|\n");
  // One panel by either name of the custom control panel; nothing unnamed or unsaved.
  EXPECT_EQ(ListRows(kFlexListOnePanel, "Custom control panel"), "1 Undo: \"Undo\" = TB|Undo|Undo|\n");
  // With a single panel there is no heading item above the elements, so they start at level 1
  // instead of -2.
  EXPECT_EQ(ListRows(kFlexListOnePanel, kCustomControlPanelInternalName), "1 Undo: \"Undo\" = TB|Undo|Undo|\n");
  EXPECT_EQ(ListRows(kFlexListOnePanel, nullptr), "");
  EXPECT_EQ(ListRows(kFlexListOnePanel, "Gone"), "");
}

TEST_F(CustomPanelTreeLists, SpecialElementsAreOneLineEachAndMakeTheirElements) {
  EXPECT_EQ(ListRows(kFlexListSpecial),
            "1 Edit-panel button = TEP|Edit panel\n"
            "1 Panel chooser = TCP|Panels:\n");
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  FlexibuttonGenerateElemsFromFlexiQuadLines(info.get(), Tabs("TEP|Edit panel\nTCP|Panels:").c_str(), nullptr, nullptr);
  // Both ends are checked before they are dereferenced, and they must differ, so one line alone
  // cannot satisfy the test.
  ASSERT_TRUE(info->first && info->last && info->first != info->last);
  EXPECT_EQ(info->first->execData, "EditPanel::");
  EXPECT_EQ(info->last->execData, "ChoosePanel::");
}

TEST_F(CustomPanelTreeLists, StandardCommandsAreTheStandardPanelsLines) {
  const std::string rows = ListRows(kFlexListStandardCommands);
  // No global lines; groups at the top, their buttons collapsed under them.
  EXPECT_EQ(rows.find("XOPT"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("XPOS"), std::string::npos) << rows;
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(rows.rfind("1 Group \"", 0), 0u) << rows;
  // The leading line break ties the match to the start of a row; without it, the text could match
  // in the middle of one.
  EXPECT_NE(rows.find("\n-2 Booklet: \"Booklet...\" = CB|Booklet...|Booklet|\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\n1 Choose a panel = TCP|Panels:||\n"), std::string::npos) << rows;
  // One item per element of the standard panel.
  FlexibuttonInfoPtr standard(NewFlexibuttonInfo());
  CreateFlexibuttonsFromFlexiQuads(standard.get(), FlexibuttonStandardControlPanelQuads(), nullptr);
  int elements = 0, items = 0;
  for (const SFlexibuttonElem* e = standard->first; e; e = e->next) ++elements;
  for (char c : rows) items += c == '\n';
  // Each row ends in one line break, so counting the breaks counts the items. The standard panel
  // is built separately as a record to compare with.
  EXPECT_EQ(items, elements);
}

TEST_F(CustomPanelTreeLists, EverythingPutsTheFourListsUnderHeaders) {
  const std::string rows = ListRows(kFlexListEverything);
  const std::size_t standard = rows.find("1 Standard commands = XD\n");
  // The Sequences header carries ISAA like the first item below it, whereas the other headers
  // carry only XD. Under a header everything moves one level down: -2 becomes -3 for Zed.
  const std::size_t sequences = rows.find("1 Sequences = ISAA\n-2 Every category, a group each = ISAA\n");
  const std::size_t panels = rows.find("1 Panels = XD\n-2 Panel: Custom control panel = IP|Custom control panel\n");
  const std::size_t special = rows.find("1 Special elements = XD\n-2 Edit-panel button = TEP|Edit panel\n");
  EXPECT_EQ(standard, 0u) << rows;
  EXPECT_NE(rows.find("\n-3 Booklet: \"Booklet...\""), std::string::npos) << rows;
  EXPECT_NE(rows.find("\n-3 Zed = CS|Zed|Alpha|Zed|" + K(alpha_) + "\n"), std::string::npos) << rows;
  // These must stop the test on failure: npos is the largest value, so a missing header on the
  // right-hand side would pass the order checks below.
  ASSERT_NE(sequences, std::string::npos) << rows;
  ASSERT_NE(panels, std::string::npos) << rows;
  ASSERT_NE(special, std::string::npos) << rows;
  EXPECT_LT(sequences, panels);
  EXPECT_LT(panels, special);
}

TEST_F(CustomPanelTreeLists, TheRecordGivesOneItemPerElementTheAutomaticOneEmpty) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  // The lines are written anew from the elements, so TB|Top|About returns as TB|Top|About| with
  // its closing separator.
  FlexibuttonGenerateElemsFromFlexiQuadLines(
      info.get(), Tabs("TB|Top|About\nG|Tools\nCB|Book|Booklet\nCS|Gamma|Work|Gamma\n").c_str(), nullptr, nullptr);
  SFlexibuttonElem* automatic = NewFlexibuttonElem("Panels:", ExecStringFlexibuttonProc, "ChoosePanel::", 0, 0);
  automatic->isAutomatic = 1;
  // It goes in after the last group member but is not marked as a member itself, so its row is at
  // level 1. Caption and line are empty strings, not missing ones, or the row would show "?".
  AddFlexibuttonElem(info.get(), automatic, info->last);
  // Members start collapsed under their group, as in every tree list.
  EXPECT_EQ(ListRows(kFlexListRecord, nullptr, info.get()),
            "1 About: \"Top\" = TB|Top|About|\n"
            "1 Group \"Tools\" = G|Tools||\n"
            "-2 Booklet: \"Book\" = CB|Book|Booklet|\n"
            "-2 Work / Gamma: \"Gamma\" = CS|Gamma|Work|Gamma\n"
            "1  = \n");
  EXPECT_EQ(ListRows(kFlexListRecord, nullptr, nullptr), "");
}

TEST_F(CustomPanelTreeLists, LinesFromTextSkipEmptyAndGlobalLinesAndCutLongOnes) {
  ZvCabPtr list(ZvCabNewInner());
  // The text mixes the three kinds of line end and has a blank line. Only the G, CB and TB lines
  // may become items.
  const std::string text = "G|A\r\n\r\nCB|b|Nup\rXSIZE||1|2\nXOPT||K|V\nTB|" + std::string(1500, 'z') + "|About\n";
  FlexibuttonTreeItemListQuadLines(list.get(), 2, Tabs(text).c_str());
  const std::string rows = Rows(list.get());
  // Starting at level 2, the group's member is at 3 and keeps the positive sign. The rows are
  // compared up to the long line, whose caption begins with ": " because its command was cut off.
  EXPECT_EQ(rows.substr(0, rows.find("2 : ")),
            "2 Group \"A\" = G|A\n"
            "3 Nup: \"b\" = CB|b|Nup\n");
  // The long line is its first 999 bytes (its command cut off).
  SZvCab* last = ZvCabGetCab(list.get(), "2");
  ASSERT_NE(last, nullptr);
  // The code and its TAB take 3 bytes, which leaves 996 of the 1500 letters.
  EXPECT_EQ(std::string(ZvCabGetString(last, kFlexTreeItemLineKey)).size(), 999u);
  EXPECT_EQ(ZvCabGetCab(list.get(), "3"), nullptr);
}

// ---- insert lines ----

// Runs the action in the next modal loop on the newest window.
void WhenModal(std::function<void(ZvCtlCocoaWindow*)> action) {
  // The timer fires once an event loop runs, which is the prompt's own loop. So this must be
  // called before the read that opens the prompt. The action is copied into the timer because the
  // caller's object is gone by then.
  QTimer::singleShot(0, [action] {
    std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
    // A fatal check leaves only this lambda, not the test that queued it.
    ASSERT_FALSE(windows.empty());
    action(windows.back());
  });
}

// Answers the radio prompt with the option of that text, or Cancel.
void ChooseOption(const char* option) {
  WhenModal([option](ZvCtlCocoaWindow* w) {
    // With no option given, no radio button is touched and the prompt is cancelled as it opened.
    if (option) {
      QAbstractButton* radio = ButtonTitled(w, option);
      ASSERT_NE(radio, nullptr) << option;
      radio->click();
    }
    QAbstractButton* button = ButtonTitled(w, option ? "OK" : "Cancel");
    ASSERT_NE(button, nullptr);
    button->click();
  });
}

// New elements are added after those the record already holds, so a test can read into one record
// several times.
std::string ReadInto(SFlexibuttonInfo* info, const char* lines, bool* several, SFlexibuttonElem** last = nullptr) {
  FlexibuttonGenerateElemsFromFlexiQuadLines(info, Tabs(lines).c_str(), last, several);
  FlushDeletes();
  return TreeListShape(info);
}

TEST_F(CustomPanelTreeLists, InsertingASavedPanelAsksHow) {
  const struct {
    const char* line;
    const char* option;  // null: Cancel
    const char* shape;
    bool several;
    const char* written;
  } cases[] = {
      {"IP|Tools", "All its groups and buttons", "Top [Tools >&Book About", true,
       "TB|Top|About|\nG|Tools||\nCB|&Book|Booklet|\nTB|About|About|\n"},
      {"IP|Tools", "A button that opens it in a window of its own", "Top Tools", false,
       "TB|Top|About|\nTP|Tools|Tools|\n"},
      {"IP|Tools", "A button that shows it in place of this panel", "Top Tools", false,
       "TB|Top|About|\nTPR|Tools|Tools|\n"},
      {"IP|Tools", nullptr, "Top", false, "TB|Top|About|\n"},
      {"IP|Gone", "All its groups and buttons", "Top", false, "TB|Top|About|\n"},
      // The custom control panel by its shown name.
      {"IP|Custom control panel", "All its groups and buttons", "Top Undo", true, "TB|Top|About|\nTB|Undo|Undo|\n"},
  };
  for (const auto& c : cases) {
    FlexibuttonInfoPtr info(NewFlexibuttonInfo());
    // The record starts with one button, so that a cancelled or failed insert can be told from one
    // that emptied the panel.
    ReadInto(info.get(), "TB|Top|About", nullptr);
    ChooseOption(c.option);
    bool several = false;
    SFlexibuttonElem* last = nullptr;
    EXPECT_EQ(ReadInto(info.get(), c.line, &several, &last), c.shape) << c.line;
    // The flag follows the kind of insert and not the number of elements: the custom control panel
    // adds one button and still sets it.
    EXPECT_EQ(several, c.several) << c.line;
    // The last element is reported only if something was added. For the unsaved panel an option is
    // chosen but the shape stays "Top", so null is expected.
    EXPECT_EQ(last, c.option && std::string(c.shape) != "Top" ? info->last : nullptr) << c.line;
    std::string written = FlexElemGenerateQuadLinesFromInfo(info.get(), true);
    // The written text goes on with the global lines from XPOS, which are cut off here. If XPOS
    // were missing, resize would throw.
    written.resize(written.find("XPOS"));
    EXPECT_EQ(Bars(written), Bars(Tabs(c.written))) << c.line;
  }
}

TEST_F(CustomPanelTreeLists, APanelThatInsertsItselfIsReadOnce) {
  // The saved panel holds insert lines of its own. Inside an inserted panel they make nothing:
  // Loop is not read again, and ISAA adds neither Alpha nor Work, so only "One" results.
  SavePanelGivenQuadLines("Loop", Tabs("TB|One|About|\nIP|Loop\nISAA\n").c_str());
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  ChooseOption("All its groups and buttons");
  bool several = false;
  EXPECT_EQ(ReadInto(info.get(), "IP|Loop", &several), "One");
  EXPECT_TRUE(several);
}

TEST_F(CustomPanelTreeLists, ANewGroupTakesTheTitleTyped) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  ReadInto(info.get(), "G|Group 1\nTB|Top|About", nullptr);
  std::string proposed;
  // Capturing by reference works because the prompt runs inside the ReadInto call below, while
  // proposed still exists.
  WhenModal([&](ZvCtlCocoaWindow* w) {
    auto* edit = w->findChild<QLineEdit*>("S");
    ASSERT_NE(edit, nullptr);
    proposed = edit->text().toStdString();
    // The title is typed with a TAB, which separates the fields of a panel line and so cannot stay
    // in a label.
    edit->setText("Mine\there");
    ButtonTitled(w, "OK")->click();
  });
  bool several = false;
  // The title avoids the panel's own groups; TAB becomes a blank.
  EXPECT_EQ(ReadInto(info.get(), "ING\nTB|After|About", &several), "[Group 1 Top [Mine here After");
  EXPECT_EQ(proposed, "Group 2");
  EXPECT_FALSE(several);
  // Cancelling adds no group, so the shape stays as the previous read left it.
  WhenModal([](ZvCtlCocoaWindow* w) { ButtonTitled(w, "Cancel")->click(); });
  EXPECT_EQ(ReadInto(info.get(), "ING", &several), "[Group 1 Top [Mine here After");
}

TEST_F(CustomPanelTreeLists, CategoriesBecomeGroupsOfTheirSequences) {
  // ISA takes the group's title first and the category's name second; without a key the category
  // is found by name. One category leaves several false even though it adds a group and two
  // buttons, while ISAA sets it.
  const struct {
    const char* lines;
    const char* shape;
    bool several;
  } cases[] = {
      {"ISA|My work|Work", "[My work >Beta >Gamma", false},
      {"TB|Top|About\nISAA\nTB|End|About", "Top [Alpha >Zed [Work >Beta >Gamma End", true},
      // A category that is not in the library gives an empty group.
      {"ISA|None|Nowhere", "[None", false},
  };
  for (const auto& c : cases) {
    FlexibuttonInfoPtr info(NewFlexibuttonInfo());
    bool several = false;
    EXPECT_EQ(ReadInto(info.get(), c.lines, &several), c.shape) << c.lines;
    EXPECT_EQ(several, c.several) << c.lines;
  }
}

TEST_F(CustomPanelTreeLists, AllCategoriesIntoAnEmptyPanelSurviveSavingAndReading) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  FlexibuttonInfoSetPanelName(info.get(), "Library");
  bool several = false;
  SFlexibuttonElem* last = nullptr;
  EXPECT_EQ(ReadInto(info.get(), "ISAA", &several, &last), "[Alpha >Zed [Work >Beta >Gamma");
  EXPECT_TRUE(several);
  EXPECT_EQ(last, info->last);
  ASSERT_TRUE(SaveFlexibuttonInfo(info.get()));
  // Each sequence line stores its category both by name and by key. The XPOS line is written
  // although the test sets no position.
  EXPECT_EQ(Bars(*GetSavedPanelLines("Library")), "G|Alpha||\nCS|Zed|Alpha|Zed|" + K(alpha_) +
                                                      "\nG|Work||\nCS|Beta|Work|Beta|" + K(work_) +
                                                      "\nCS|Gamma|Work|Gamma|" + K(work_) + "\nXPOS||-9999|-9999\n");
  FlexibuttonInfoPtr again(NewFlexibuttonInfoFromSavedPanel("Library"));
  ASSERT_TRUE(again);
  EXPECT_EQ(TreeListShape(again.get()), TreeListShape(info.get()));
  // Their buttons play the sequences they were made for.
  EXPECT_TRUE(FlexibuttonsContainsSequenceButton(again.get(), work_, "Gamma"));
  EXPECT_TRUE(FlexibuttonsContainsSequenceButton(again.get(), alpha_, "Zed"));
  // Gamma belongs to Work, so the category must match as well as the sequence name.
  EXPECT_FALSE(FlexibuttonsContainsSequenceButton(again.get(), alpha_, "Gamma"));
}

TEST_F(CustomPanelTreeLists, EveryItemLineMakesWhatItsCaptionSays) {
  // Every line of the everything list that is not a prompt or a header reads
  // into elements (the prompts and headers are covered above).
  ZvCabPtr list(FlexibuttonTreeListForControl(kFlexListEverything, nullptr, nullptr));
  int made = 0;
  ForEachSubCab(list.get(), [&](const char*, SZvCab* item) {
    const std::string line = ZvCabGetString(item, kFlexTreeItemLineKey);
    const std::string code = line.substr(0, line.find('\t'));
    // XD makes no element, and IP and ING would open a prompt that nobody answers. The Sequences
    // header is not skipped, as its ISAA line makes groups.
    if (code == "XD" || code == "IP" || code == "ING") return true;
    // Each line gets a record of its own, so even a group member's line must make an element with
    // no group before it.
    FlexibuttonInfoPtr scratch(NewFlexibuttonInfo());
    FlexibuttonGenerateElemsFromFlexiQuadLines(scratch.get(), line.c_str(), nullptr, nullptr);
    EXPECT_NE(scratch->first, nullptr) << Bars(line);
    ++made;
    return true;
  });
  // Guards against a short or empty list, with which the loop would check next to nothing and
  // still pass.
  EXPECT_GT(made, 40);
}

}  // namespace
