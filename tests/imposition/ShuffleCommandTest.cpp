// The shuffle command without windows: its registration and defaults, the
// group-size feedback, rule validation (duplicated and lost pages refused or
// asked about), what the preview draws and when its buttons are enabled,
// the options dialog's adjustments and the describer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "imposition/ShuffleCommand.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"

namespace {

// Runs the shuffle command's logic on cabinets, with page counts passed in as numbers instead of
// coming from an open document. Tables of cases fill a cabinet with the command's parameters, call
// one function and compare the returned text, flag or picture. Validation is the part that may put
// questions to the user, so its cases run under an AlertAnswers object that gives the button and
// collects the messages. The same parameter keys, such as "Order", "GroupSize" and "PageCount",
// serve the feedback, the validation, the preview and the describer.
class ShuffleCommand : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(ShuffleCommand, ManagerRunsTheEngineWithItsDefaults) {
  ZvCabPtr manager(NewCmdMgrForShuffle());
  EXPECT_EQ(ZvCabGetAtom(manager.get(), "Key", ASAtomNull), ASAtomFromString("Shuffle"));
  EXPECT_STREQ(ZvCabGetStringR(manager.get(), "Name"), GetSystemMessage("impmenu1.cmd.shuffle"));
  EXPECT_TRUE(ZvCabKnown(manager.get(), "Control:Start"));
  EXPECT_TRUE(ZvCabKnown(manager.get(), "UI"));
  EXPECT_TRUE(ZvCabKnown(manager.get(), "Describer"));
  EXPECT_TRUE(ZvCabGetBool(manager.get(), "Control:Props:CanHandleAToA", false));
  EXPECT_TRUE(ZvCabGetBool(manager.get(), "Control:Props:CloseThumbs", false));
  SZvCab* defaults = ZvCabGetCab(manager.get(), "DefaultParams");
  ASSERT_NE(defaults, nullptr);
  // The count pins the set of defaults: the six keys checked below are all there is, so a new
  // default needs a change here as well.
  EXPECT_EQ(ZvCabNumEntries(defaults), 6);
  EXPECT_TRUE(ZvCabGetBool(defaults, "NewDoc", false));
  EXPECT_EQ(ZvCabGetInt(defaults, "GroupSize", 0), 16);
  EXPECT_STREQ(ZvCabGetStringR(defaults, "Type"), "Normal");
  EXPECT_STREQ(ZvCabGetStringR(defaults, "Order"), "");
  EXPECT_EQ(ZvCabGetInt(defaults, "PreviewRows", 0), 2);
  EXPECT_EQ(ZvCabGetInt(defaults, "PreviewCols", 0), 2);
}

// Groups are rounded up and the last number is what the final group lacks. Ten pages in groups of
// 4 make 3 groups with room for 12, so 2 are missing; a stored 18 in groups of 8 makes 3 groups
// with room for 24, so 6 are missing. A group size of zero or less must not be divided by and
// reports 0 groups.
TEST_F(ShuffleCommand, FeedbackCountsPagesAndGroups) {
  const std::string pages = Msg("common.pages"), page = Msg("common.page");
  const std::string groups = Msg("uiimp.5.groups"), group = Msg("uiimp.5.group");
  struct Case {
    const char* name;
    int groupSize, storedPages, documentPages;
    bool interactive;
    std::string expected;
  } cases[] = {
      {"10 pages in groups of 4", 4, 0, 10, true,
       FormatSystemMessage("uiimp.5.notexactgroups", {10, pages.c_str(), 3, groups.c_str(), 2, pages.c_str()})},
      {"12 pages in groups of 4", 4, 0, 12, true,
       FormatSystemMessage("uiimp.5.exactgroups", {12, pages.c_str(), 3, groups.c_str()})},
      {"a group size of 0 never divides", 0, 0, 12, true,
       FormatSystemMessage("uiimp.5.exactgroups", {12, pages.c_str(), 0, groups.c_str()})},
      {"a negative group size", -5, 0, 12, true,
       FormatSystemMessage("uiimp.5.exactgroups", {12, pages.c_str(), 0, groups.c_str()})},
      // A count stored by the preview or the assistant is what is grouped.
      {"a stored count before the document's pages", 8, 18, 615, true,
       FormatSystemMessage("uiimp.5.notexactgroups", {18, pages.c_str(), 3, groups.c_str(), 6, pages.c_str()})},
      {"one page", 4, 0, 1, true,
       FormatSystemMessage("uiimp.5.notexactgroups", {1, page.c_str(), 1, group.c_str(), 3, pages.c_str()})},
      {"no document", 4, 0, -1, true, Msg("uiimp.5.noactivedoc")},
      {"no user", 4, 0, 12, false, ""},
  };
  for (const Case& c : cases) {
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutInt(values.get(), "GroupSize", c.groupSize);
    // Zero in the table leaves "PageCount" out, and the document's own count is then used. A
    // document count of -1 stands for no open document.
    if (c.storedPages) ZvCabPutInt(values.get(), "PageCount", c.storedPages);
    EXPECT_EQ(ShuffleGroupSizeFeedback(values.get(), c.interactive, c.documentPages), c.expected) << c.name;
  }
}

// "1 2 3" in a group of 4 loses page 4. In place that is refused whatever button is pressed, as
// the page would vanish from the document; for a new document or the preview the user decides. The
// range "4..1" runs backwards through all four pages and so loses none. An empty rule is refused
// even for a new document.
TEST_F(ShuffleCommand, ValidationRefusesOrAsksAboutLostPages) {
  struct Case {
    const char* name;
    const char* order;
    bool newDoc, preview, interactive, quiet;
    int button;  // the answer to a question
    bool valid;
    std::vector<std::string> prefixes;  // the starts of the messages shown, in order
  } cases[] = {
      {"in place a lost page is an error", "1 2 3", false, false, true, false, 1, false, {"The order list leaves"}},
      {"a new document asks and runs", "1 2 3", true, false, true, false, 1, true, {"The order list leaves"}},
      {"a new document asks and No stops", "1 2 3", true, false, true, false, 2, false, {"The order list leaves"}},
      {"the preview only asks", "1 2 3", false, true, true, false, 1, true, {"The order list leaves"}},
      {"no user, no question when quiet", "1 2 3", false, false, false, true, 1, true, {}},
      {"a whole rule", "4..1", false, false, true, false, 1, true, {}},
      {"an empty rule", "", true, false, true, false, 1, false, {Msg("uiimp.5.noshufflelist")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutStringCopy(params.get(), "Order", c.order);
    ZvCabPutInt(params.get(), "GroupSize", 4);
    ZvCabPutBool(params.get(), "NewDoc", c.newDoc);
    AlertAnswers answers(c.button);
    EXPECT_EQ(ShuffleRuleValidationForCab(params.get(), c.preview, c.interactive, c.quiet), c.valid);
    // This must be an ASSERT, because the loop after it uses the same index for both lists.
    ASSERT_EQ(answers.Texts().size(), c.prefixes.size());
    // rfind with position 0 can only match at the start, so this is a prefix test; the rest of the
    // message is left open.
    for (std::size_t i = 0; i < c.prefixes.size(); ++i) EXPECT_EQ(answers.Texts()[i].rfind(c.prefixes[i], 0), 0u);
  }
}

// With 2 x 2 cells a sheet side holds 4 pages, so 16 pages make four sides, of which two are shown
// at a time. Offset 0 leaves sides ahead and offset 2 leaves only sides behind, which decides the
// two buttons. Twenty pages make five sides, so "next" is enabled, while eight make exactly two
// and neither button is. Stepping back from the start stays at 0.
TEST_F(ShuffleCommand, PreviewDrawsTwoSheetSidesAndEnablesItsButtons) {
  struct Case {
    const char* name;
    int rows, cols, offset, delta, storedPages, documentPages;
    bool order;
    bool drawn;
    int newOffset;
    bool previous, next;
  } cases[] = {
      {"the first two of four sides", 2, 2, 0, 0, 16, -1, true, true, 0, false, true},
      {"the last two of four sides", 2, 2, 2, 0, 16, -1, true, true, 2, true, false},
      {"forward by two", 2, 2, 0, 2, 16, -1, true, true, 2, true, false},
      {"back past the start", 2, 2, 0, -2, 16, -1, true, true, 0, false, true},
      {"eight pages without a document", 2, 2, 0, 0, 0, -1, true, true, 0, false, false},
      {"the document's pages", 2, 2, 0, 0, 0, 20, true, true, 0, false, true},
      {"11 rows draw nothing", 11, 2, 0, 0, 16, -1, true, false, 0, false, false},
      {"huge stored sizes draw nothing", 999999, 999999, 0, 0, 16, -1, true, false, 0, false, false},
      {"no rule draws nothing", 2, 2, 0, 0, 16, -1, false, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutInt(values.get(), "PreviewRows", c.rows);
    ZvCabPutInt(values.get(), "PreviewCols", c.cols);
    ZvCabPutInt(values.get(), "GroupSize", 4);
    ZvCabPutInt(values.get(), ".SheetOffset", c.offset);
    // A stored count wins over the document's; with neither, the preview assumes eight pages.
    if (c.storedPages) ZvCabPutInt(values.get(), "PageCount", c.storedPages);
    if (c.order) ZvCabPutStringCopy(values.get(), "Order", "4 1 2 3");
    const SShufflePreviewPicture picture = ShufflePreviewMake(values.get(), c.delta, c.documentPages);
    EXPECT_EQ(picture.drawn, c.drawn);
    EXPECT_EQ(picture.previousEnabled, c.previous);
    EXPECT_EQ(picture.nextEnabled, c.next);
    if (!c.drawn) {
      // A refused preview still returns a usable picture, a single space of 10 by 10, with both
      // buttons off.
      EXPECT_EQ(picture.text, " ");
      EXPECT_EQ(picture.width, 10);
      EXPECT_EQ(picture.height, 10);
      continue;
    }
    EXPECT_EQ(picture.offset, c.newOffset);
    EXPECT_NE(picture.text.find(" re "), std::string::npos);
    // For 2 x 2 cells this gives 54 * 2 + 14 = 122 wide and 27 * 2 + 5 = 59 high.
    EXPECT_EQ(picture.width, 54 * c.cols + 14);
    EXPECT_EQ(picture.height, 27 * c.rows + 5);
  }
}

TEST_F(ShuffleCommand, OptionsDialogClearsAnUnsetRestart) {
  struct Case {
    int restart;  // -1: absent
    bool flag;
    int after;
  } cases[] = {{-1, false, 0}, {0, false, 0}, {3, true, 3}};
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Type", ASAtomFromString("CutStacksAdvanced"));
    ZvCabPutInt(params.get(), "PagesPerRepeat", 4);
    if (c.restart >= 0) ZvCabPutInt(params.get(), "RestartAfterGroups", c.restart);
    ShuffleOptionsDialogParamsInput(params.get());
    // The default is the opposite of the expected flag, so a missing ".UI.RestartAfterGroups"
    // fails in each case. A count of 3 sets the flag; 0 or no count clears it.
    EXPECT_EQ(ZvCabGetBool(params.get(), ".UI.RestartAfterGroups", !c.flag) != 0, c.flag);
    ShuffleOptionsDialogParamsOutput(params.get());
    // After the output step the key exists even if it was absent before, stored as 0, while a
    // count of 3 passes through unchanged.
    EXPECT_TRUE(ZvCabKnown(params.get(), "RestartAfterGroups"));
    EXPECT_EQ(ZvCabGetInt(params.get(), "RestartAfterGroups", -1), c.after);
  }
}

// An unknown type is described like "Normal" instead of failing. The 4 in the advanced phrase is
// the "PagesPerRepeat" value, which is set for every case but appears in that phrase only.
TEST_F(ShuffleCommand, DescriberNamesEveryBindingType) {
  struct Case {
    const char* type;
    std::string phrase;
  } cases[] = {
      {"Normal", Msg("uivf.shuf.bindingnormal")},
      {"SaddleStitch", Msg("uivf.shuf.bindingsaddle")},
      {"CutStacksSingle", Msg("uivf.shuf.bindingsinglecut")},
      {"CutStacksDouble", Msg("uivf.shuf.bindingdoublecut")},
      {"CutSignatures", "Cut signatures"},
      {"CutStacksAdvanced", "Advanced cut stacks (4,0)"},
      {"NoSuchType", Msg("uivf.shuf.bindingnormal")},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(NewShuffleDefaultParams());
    ZvCabPutAtom(params.get(), "Type", ASAtomFromString(c.type));
    ZvCabPutInt(params.get(), "PagesPerRepeat", 4);
    ZvCabPutStringCopy(params.get(), "Order", "1 2\r\n3 4\n");
    const std::vector<std::string> lines = DescriptionLines(CmdMgrShuffleDescriber(nullptr, params.get()));
    ASSERT_EQ(lines.size(), 4u) << c.type;
    EXPECT_EQ(lines[0], Msg("common.desc.newdoc"));
    EXPECT_EQ(lines[1], FormatSystemMessage("uivf.shuf.groupsize", {16}));
    EXPECT_EQ(lines[2], Msg("uivf.shuf.type") + c.phrase) << c.type;
    // Every line-break character becomes one space, which keeps the rule on one line: "\r\n" turns
    // into two spaces and the final "\n" into one.
    EXPECT_EQ(lines[3], Msg("uivf.shuf.ruledesc") + "1 2  3 4 ");
    char phrase[1000];
    ShuffleOrderDescription(params.get(), phrase, sizeof phrase);
    EXPECT_EQ(phrase, c.phrase);
  }
  // Without "NewDoc" the first line goes; a long rule is cut to 999 bytes on a whole character.
  ZvCabPtr params(NewShuffleDefaultParams());
  ZvCabPutBool(params.get(), "NewDoc", false);
  // The two bytes \xC3\xA9 are one UTF-8 character, repeated every 11 bytes, so that the cut may
  // fall inside a character.
  std::string order;
  while (order.size() < 2000) order += "1 2 3 4 \xC3\xA9 ";
  ZvCabPutStringCopy(params.get(), "Order", order.c_str());
  const std::vector<std::string> lines = DescriptionLines(CmdMgrShuffleDescriber(nullptr, params.get()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_LE(lines[2].size(), 999u);
  // If the limit of 999 bytes would split a two-byte character, that character is dropped whole
  // and 998 bytes remain; anything shorter would be cutting too much.
  EXPECT_GE(lines[2].size(), 998u);
  // Cutting the line again at its own length must remove nothing, which shows that it ends on a
  // whole character.
  EXPECT_EQ(UTF8CutLength(lines[2].c_str(), lines[2].size(), lines[2].size()), lines[2].size());
  char small[6];
  ShuffleOrderDescription(params.get(), small, sizeof small);
  // Six bytes leave room for five characters and the terminating zero.
  EXPECT_EQ(std::string(small), Msg("uivf.shuf.bindingnormal").substr(0, 5));
}

}  // namespace
