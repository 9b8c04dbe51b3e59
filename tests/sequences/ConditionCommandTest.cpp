// The Condition command: its tests on page counts, page sizes and fields,
// the inheritance of sub-condition 1, the number of sub-conditions, the
// words and the describer, the confirmation's checks, and runs that branch
// into nested lists of a marking command.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CompositeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "sequences/ConditionCommand.h"
#include "shell/ExportedPageSize.h"

namespace {

// A4, 210 by 297 mm, in points of 1/72 inch: 210 / 25.4 * 72 = 595.2756 and 297 / 25.4 * 72 =
// 841.8898.
constexpr double kA4Width = 595.2755905511812, kA4Height = 841.8897637795276;

class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCompositeCommands();
    // The result is dropped on purpose: this clears runs that an earlier test left in the shared
    // log.
    TakeMarkRuns();
  }
};

// One relation with its stored values and the page counts on which it must hold or fail. An empty
// vector means that nothing is checked on that side.
struct NumPagesCase {
  const char* test;
  int v1, v2;
  const char* list;  // NumPagesValue3, or null
  std::vector<int> holds, fails;
};

// Covers each relation on both sides of its boundary, and the inputs that no sensible setting
// holds: a divisor of 0, a missing list and names that are not known. An unknown test holds, so it
// lets the branch run instead of blocking it.
TEST_F(ConditionTest, PageCountRelations) {
  // RemainderLessOrEqual takes value 1 as the largest remainder and value 2 as the divisor. With 2
  // and 4, the counts 5 and 6 leave 1 and 2 and hold; 7 leaves 3 and fails; 4 leaves 0 and fails
  // too, so an exact multiple does not count. For the divisibility tests value 1 is the divisor,
  // and with 0 DivisibleBy fails on the counts tried while NotDivisibleBy holds. A list range may
  // run backwards: 5..3 contains 3, 4 and 5.
  const NumPagesCase cases[] = {
      {"RemainderLessOrEqual", 2, 4, nullptr, {5, 6}, {4, 7}},
      {"RemainderLessOrEqual", 2, 0, nullptr, {3, 4}, {}},  // a divisor below 1 always holds
      {"DivisibleBy", 0, 8, nullptr, {}, {0, 4, 7}},
      {"DivisibleBy", 4, 8, nullptr, {8, 12}, {6}},
      {"NotDivisibleBy", 0, 8, nullptr, {0, 4, 7}, {}},
      {"NotDivisibleBy", 3, 8, nullptr, {4}, {6}},
      {"Odd", 4, 8, nullptr, {1, 7}, {8}},
      {"Even", 4, 8, nullptr, {0, 8}, {7}},
      {"LessThan", 4, 8, nullptr, {3}, {4}},
      {"AtLeast", 4, 8, nullptr, {4, 5}, {3}},
      {"Equal", 4, 8, nullptr, {4}, {5}},
      {"NotEqual", 4, 8, nullptr, {5}, {4}},
      {"InList", 4, 8, "5..3", {3, 4, 5}, {2, 6}},
      {"InList", 4, 8, "1 9..10", {1, 9, 10}, {2}},
      {"InList", 4, 8, "3-5", {}, {4}},  // only the two-dot mark reads here
      {"InList", 4, 8, nullptr, {}, {4}},
      {"Unknown", 4, 8, nullptr, {1, 2}, {}},
      {"NoSuchTest", 4, 8, nullptr, {1}, {}},
  };
  for (const NumPagesCase& c : cases) {
    // The record is that of one sub-condition, so its keys carry no "Condition:1:" in front. A new
    // one for each case keeps values from leaking into the next.
    ZvCabPtr record(ZvCabNewInner());
    ZvCabPutAtom(record.get(), "NumPagesTest", ASAtomFromString(c.test));
    ZvCabPutInt(record.get(), "NumPagesValue1", c.v1);
    ZvCabPutInt(record.get(), "NumPagesValue2", c.v2);
    // A null list leaves the key out, which is how InList without any list is tested; it then
    // contains no page count.
    if (c.list) ZvCabPutStringCopy(record.get(), "NumPagesValue3", c.list);
    for (int n : c.holds)
      EXPECT_TRUE(SubConditionNumPagesTest(record.get(), n)) << c.test << " " << c.v1 << " on " << n;
    for (int n : c.fails)
      EXPECT_FALSE(SubConditionNumPagesTest(record.get(), n)) << c.test << " " << c.v1 << " on " << n;
  }
}

// A record testing page sizes against A4 (unless noSize).
ZvCabPtr SizeRecord(const char* test, const char* which, bool noSize = false) {
  ZvCabPtr record(ZvCabNewInner());
  ZvCabPutAtom(record.get(), "Class", ASAtomFromString("PageSizes"));
  ZvCabPutAtom(record.get(), "PageSizesTest", ASAtomFromString(test));
  ZvCabPutAtom(record.get(), "PageSizesWhich", ASAtomFromString(which));
  // Leaving the size out produces the record for which the test cannot be made and has to stop.
  if (!noSize) {
    STemplateInfo info{};
    std::snprintf(info.name, sizeof info.name, "A4");
    info.blank = true;
    // ASFixed holds the value times 65536. Adding 0.5 before the cast rounds to the nearest unit
    // instead of cutting off: the A4 width gives 39011981.1, stored as 39011981.
    info.blankWidth = static_cast<ASFixed>(kA4Width * 65536.0 + 0.5);
    info.blankHeight = static_cast<ASFixed>(kA4Height * 65536.0 + 0.5);
    ExportPageSizeFromTemplateInfo(record.get(), "PageSize", &info);
  }
  return record;
}

// Four decimals are enough to keep the small differences the tests rely on: the A4 width is
// written as 595.2756 and the width 0.001 above it as 595.2766.
std::string Box(double w, double h) {
  char text[200];
  std::snprintf(text, sizeof text, "<< /MediaBox [0 0 %.4f %.4f] >>", w, h);
  return text;
}

// The tolerance is not symmetrical. A page 0.5 points narrower than A4 still counts as exactly A4,
// while one 0.001 points wider does not and is already Larger. A square page is neither Tall nor
// Wide.
TEST_F(ConditionTest, PageSizesAgainstA4WithTheDefaultTolerances) {
  const std::string folder = TestFolder("condition-sizes");
  FixturePage narrower, wider, square, bleed;
  narrower.dict = Box(kA4Width - 0.5, kA4Height);
  wider.dict = Box(kA4Width + 0.001, kA4Height);
  square.dict = Box(500, 500);
  // The trim box measures 605.2756 - 10 = 595.2756 by 851.8898 - 10 = 841.8898, which is A4,
  // inside a larger media box. The page can therefore match A4 exactly and have a bleed at once.
  bleed.dict = "<< /MediaBox [0 0 620 866] /TrimBox [10 10 605.2756 851.8898] >>";
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/sizes.pdf", {narrower, wider, square, bleed}));
  ASSERT_TRUE(doc);
  // Pages count from 0 in the order they are given to MakeFixturePdf: narrower, wider, square,
  // bleed.
  struct Case {
    const char* test;
    int page;
    bool holds;
  } cases[] = {
      {"Exactly", 0, true}, {"Exactly", 1, false}, {"NotExactly", 1, true}, {"Larger", 1, true}, {"NotLarger", 0, true},
      {"Larger", 0, false}, {"Tall", 0, true},     {"Wide", 0, false},      {"Tall", 2, false},  {"Wide", 2, false},
      {"Bleed", 3, true},   {"Bleed", 0, false},   {"Exactly", 3, true},  // the trim box is measured
  };
  for (const Case& c : cases) {
    ZvCabPtr record = SizeRecord(c.test, "All");
    // stop is an output that reports a test which could not be made. It has to stay false here
    // even where the answer is false.
    bool stop = false;
    EXPECT_EQ(SubConditionPageSizeTestForPageOffset(record.get(), doc.get(), c.page, &stop), c.holds)
        << c.test << " on page " << c.page;
    EXPECT_FALSE(stop);
  }
  bool stop = false;
  // All fails as soon as one page fails, and Any needs one page that holds. The record is a
  // temporary, but it lives until the end of the full expression, so get() stays valid during the
  // call.
  EXPECT_FALSE(SubConditionPageSizesTest(SizeRecord("Exactly", "All").get(), doc.get(), &stop)) << "page 2 is wider";
  EXPECT_TRUE(SubConditionPageSizesTest(SizeRecord("Exactly", "Any").get(), doc.get(), &stop));
  EXPECT_TRUE(SubConditionPageSizesTest(SizeRecord("Tall", "Any").get(), doc.get(), &stop));

  // Without a reference size the test stops with a message.
  CollectShellMessages messages;
  EXPECT_FALSE(SubConditionPageSizesTest(SizeRecord("Exactly", "Any", true).get(), doc.get(), &stop));
  // The return value alone would look like a condition that does not hold. stop is what lets the
  // caller cancel instead of going on to the next branch.
  EXPECT_TRUE(stop);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("common.err.nopagesize")});
}

// With no pages there is none that breaks All and none that satisfies Any, so the two answers
// differ although nothing was measured. Having no pages is no error either, so stop stays false.
TEST_F(ConditionTest, AllHoldsOnADocumentWithoutPagesAndAnyDoesNot) {
  DocPtr empty(PDDocCreate());
  bool stop = false;
  EXPECT_TRUE(SubConditionPageSizesTest(SizeRecord("Exactly", "All").get(), empty.get(), &stop));
  EXPECT_FALSE(SubConditionPageSizesTest(SizeRecord("Exactly", "Any").get(), empty.get(), &stop));
  EXPECT_FALSE(stop);
}

// Spaces are stripped at the ends of both texts, so " Report " equals "report" and " annual"
// matches the start of "Annual report". What remains must still be equal for Exactly: "Report 2"
// is not "report". A text of nothing but spaces counts as blank.
TEST_F(ConditionTest, FieldRelationsStripSpacesAndIgnoreCase) {
  struct Case {
    EConditionFieldsTest test;
    const char* expanded;
    const char* match;
    bool holds;
  } cases[] = {
      {kFieldsExactly, " Report ", "report", true},
      {kFieldsExactly, "Report 2", "report", false},
      {kFieldsNotExactly, " Report ", "REPORT", false},
      {kFieldsStarts, "Annual report", " annual", true},
      {kFieldsStarts, "Annual", "annual report", false},
      {kFieldsContains, "Annual Report.pdf", "REPORT", true},
      {kFieldsContains, "Annual", "x", false},
      {kFieldsBlank, "   ", "", true},
      {kFieldsNotBlank, "   ", "", false},
      {kFieldsNotBlank, "a", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConditionFieldsCompare(c.test, c.expanded, c.match), c.holds)
        << c.test << " '" << c.expanded << "' '" << c.match << "'";
}

// Goes through SubConditionHolds, which chooses the kind of test by Class. The code expands to the
// file name, which contains "report" in any case of letters but begins with "Annual", so Contains
// holds and Starts does not.
TEST_F(ConditionTest, FieldCodeIsExpandedForTheDocument) {
  const std::string folder = TestFolder("condition-fields");
  DocPtr doc = OpenPdf(MakeNumberedTextPdf(folder + "/Annual-report.pdf", 2, 612, 792));
  ZvCabPtr record(ZvCabNewInner());
  ZvCabPutAtom(record.get(), "Class", ASAtomFromString("Fields"));
  ZvCabPutStringCopy(record.get(), "FieldsCode", "[Doc:FileName]");
  ZvCabPutAtom(record.get(), "FieldsTest", ASAtomFromString("Contains"));
  ZvCabPutStringCopy(record.get(), "FieldsMatch", "REPORT");
  bool stop = false;
  EXPECT_TRUE(SubConditionHolds(record.get(), doc.get(), &stop));
  ZvCabPutAtom(record.get(), "FieldsTest", ASAtomFromString("Starts"));
  EXPECT_FALSE(SubConditionHolds(record.get(), doc.get(), &stop));
}

// The copy for sub-condition 2 is record 1 overlaid with its own values: the test comes out as its
// own AtLeast, while the value 6 is filled in from record 1.
TEST_F(ConditionTest, LaterSubConditionsInheritFromTheFirst) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Condition:1:Class", ASAtomFromString("NumPages"));
  ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("Equal"));
  ZvCabPutInt(params.get(), "Condition:1:NumPagesValue1", 6);
  ZvCabPutAtom(params.get(), "Condition:2:NumPagesTest", ASAtomFromString("AtLeast"));
  ZvCabPutAtom(params.get(), "Condition:2:Class", ASAtomFromString("Fields"));  // only record 1's class counts
  ZvCabPtr second(ConditionCopySubConditionParams(params.get(), 2));
  EXPECT_EQ(ConditionRecordNumPagesTest(second.get()), kNumPagesAtLeast);
  EXPECT_EQ(ZvCabGetInt(second.get(), "NumPagesValue1", 0), 6) << "inherited";
  // The first sub-condition has nothing to inherit from and must come out with its own test,
  // untouched by record 2.
  ZvCabPtr first(ConditionCopySubConditionParams(params.get(), 1));
  EXPECT_EQ(ConditionRecordNumPagesTest(first.get()), kNumPagesEqual);
  // An index that is not stored in empty parameters gives an empty cabinet and not null, so
  // callers can read defaults from it without a check.
  ZvCabPtr none(ConditionCopySubConditionParams(ZvCabPtr(ZvCabNewInner()).get(), 3));
  EXPECT_EQ(ZvCabNumEntries(none.get()), 0);
}

// The count is the highest number found under Condition or Subcommands, and at least 1. Conditions
// 1 and 2 with list 0 give 2; condition 1 with lists 0 to 3 gives 3. List 0 is the otherwise list
// and does not add a sub-condition.
TEST_F(ConditionTest, NumberOfSubConditions) {
  struct Case {
    std::vector<int> conditions, subcommands;  // numeric keys present; {-1}: the cabinet is absent
    bool subcommandsWithoutNumbers;
    int expected;
  } cases[] = {
      {{-1}, {-1}, false, 1},        {{-1}, {0}, false, 1}, {{-1}, {0, 3}, false, 3}, {{1, 2}, {0}, false, 2},
      {{1}, {0, 1, 2, 3}, false, 3}, {{-1}, {}, true, 1},   {{2}, {}, true, 2},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    // {-1} is a marker of the table itself: no key is written, so the cabinet is not created. An
    // empty vector writes none either, but can be paired with the named key below.
    if (c.conditions != std::vector<int>{-1})
      for (int k : c.conditions) ZvCabPutInt(params.get(), ("Condition:" + std::to_string(k) + ":X").c_str(), 1);
    // Makes a Subcommands cabinet that exists but has no numeric key, which must not be taken for
    // a list of higher number.
    if (c.subcommandsWithoutNumbers) ZvCabPutInt(params.get(), "Subcommands:Named", 1);
    if (c.subcommands != std::vector<int>{-1})
      for (int k : c.subcommands) ZvCabPutCab(params.get(), ("Subcommands:" + std::to_string(k)).c_str(), MarkList({}));
    EXPECT_EQ(ConditionMaxSubconditionIndex(params.get()), c.expected) << c.expected;
  }
}

// A list that comes from settings, an imported sequence or a document's
// history may hold an index no dialog writes; walking up to it would take
// billions of steps, so the describer, the check and the dialog refuse it.
TEST_F(ConditionTest, AStoredIndexAboveTheLimitIsADamagedParameter) {
  // The limit itself has to be accepted and the next number refused, so the two texts test both
  // sides of the boundary.
  const std::string limit = std::to_string(kConditionMaxSubconditions);
  const std::string above = std::to_string(kConditionMaxSubconditions + 1);
  struct Case {
    std::string key, damaged;  // damaged: the key named, empty when usable
  } cases[] = {
      {"Condition:" + limit + ":NumPagesTest", ""},
      {"Subcommands:" + limit, ""},
      {"Condition:" + above + ":NumPagesTest", "Condition:" + above},
      {"Subcommands:999999999", "Subcommands:999999999"},
      {"Condition:999999999:NumPagesTest", "Condition:999999999"},
      // Keys that look like an index but are none (named keys to the store).
      {"Subcommands:1000000000", "Subcommands:1000000000"},
      {"Subcommands:-1", "Subcommands:-1"},
      {"Condition:2147483647:NumPagesTest", "Condition:2147483647"},
      {"Condition:0x10:NumPagesTest", "Condition:0x10"},
      // An index has one text, its digits as the list writes them.
      {"Condition:002:NumPagesTest", "Condition:002"},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    // The parameters are usable before the key under test is added, so a refusal can only come
    // from that key.
    ConditionFillDefaultParams(params.get());
    ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("Odd"));
    ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"a"}));
    // A key under Subcommands holds a command list and one under Condition holds a test, so the
    // value put in has the type that belongs to its place.
    if (c.key.rfind("Subcommands", 0) == 0) ZvCabPutCab(params.get(), c.key.c_str(), MarkList({"b"}));
    else ZvCabPutAtom(params.get(), c.key.c_str(), ASAtomFromString("Even"));
    // The damaged key is named down to the index and no further: "Condition:002:NumPagesTest" is
    // reported as "Condition:002".
    EXPECT_EQ(ConditionDamagedKey(params.get()), c.damaged) << c.key;
    if (c.damaged.empty()) continue;
    const std::string refusal = FormatSystemMessage("common.err.damagedparam", {c.damaged});
    ZvCabPtr lines(CmdMgrConditionDescriber(nullptr, params.get()));
    // A highest key of 0 means exactly one line: the describer gives the notice alone and does not
    // list the conditions that are still readable.
    EXPECT_EQ(ZvCabArrayMaxKey(lines.get()), 0) << c.key;
    EXPECT_STREQ(ZvCabGetStringNumKey(lines.get(), 0),
                 FormatSystemMessage("common.desc.damagedparam", {c.damaged}).c_str());
    // The check and the dialog below give the same full refusal, while the describer above uses a
    // wording of its own for the line in a list.
    EXPECT_EQ(ConditionDialogCheck(params.get()), refusal) << c.key;
    CollectShellMessages messages;
    EXPECT_FALSE(CmdMgrConditionUI(nullptr, params.get())) << "refused before the dialog opens";
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{refusal}) << c.key;
  }
}

// The description runs through the sub-conditions in order, each followed by its command list one
// level in, and ends with the otherwise list. From the second condition on, a line starts with the
// "else if" words.
TEST_F(ConditionTest, DescriberLinesAndWords) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("RemainderLessOrEqual"));
  ZvCabPutInt(params.get(), "Condition:1:NumPagesValue1", 2);
  ZvCabPutInt(params.get(), "Condition:1:NumPagesValue2", 4);
  ZvCabPutAtom(params.get(), "Condition:2:NumPagesTest", ASAtomFromString("InList"));
  ZvCabPutStringCopy(params.get(), "Condition:2:NumPagesValue3", "5..3");
  ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"a"}));
  ZvCabPutCab(params.get(), "Subcommands:0", MarkList({}));
  ZvCabPtr lines(CmdMgrConditionDescriber(nullptr, params.get()));
  std::vector<std::string> texts;
  // Stops at the first number without a string, so lines are collected only while their numbering
  // has no gap.
  for (ASInt32 i = 0; const char* line = ZvCabGetStringNumKey(lines.get(), i); ++i) texts.push_back(line);
  const std::string first = FormatSystemMessage("condition.desc.numpages.remainderle", {2, 4});
  const std::string second = std::string(GetSystemMessage("condition.desc.elseif")) +
                             GetSystemMessage("condition.desc.numpages.inlist") + "5..3";
  // The leading space is one level of indentation, as in " Mark" for the list of sub-condition 1.
  const std::string none = std::string(" ") + GetSystemMessage("cmd.list.5.a.5");
  // Fatal because the fixed positions up to texts[5] are read below. More lines may follow, so
  // only a lower bound is asked for.
  ASSERT_GE(texts.size(), 6u) << "conditions, their lists and otherwise";
  EXPECT_EQ(texts.front(), first);
  EXPECT_EQ(texts[1], " Mark") << "the short list of sub-condition 1, one level in";
  EXPECT_EQ(texts[2], second);
  EXPECT_EQ(texts[3], none) << "sub-condition 2 has no list";
  EXPECT_EQ(texts[4], GetSystemMessage("condition.desc.otherwise"));
  // The otherwise list is present but empty, whereas sub-condition 2 has no list at all; both are
  // described by the same line.
  EXPECT_EQ(texts[5], none);

  // which stays null for the classes that do not look at pages. For page sizes it changes the
  // words: with All the message comes from the "all" group, with Any from the plain one.
  struct Words {
    const char* cls;
    const char* test;
    const char* which;
    std::string expected;
  } words[] = {
      {"NumPages", "Unknown", nullptr, GetSystemMessage("common.unknownorbad")},
      {"NumPages", "Odd", nullptr, GetSystemMessage("condition.desc.numpages.odd")},
      {"PageSizes", "Tall", "Any", GetSystemMessage("condition.desc.pagesizes.tall")},
      {"PageSizes", "Bleed", "All", GetSystemMessage("condition.desc.pagesizes.all.bleed")},
      {"Fields", "Blank", nullptr, FormatSystemMessage("condition.desc.fields.blank", {"[Doc:FileName]"})},
  };
  for (const Words& w : words) {
    ZvCabPtr p(ZvCabNewInner());
    ZvCabPutAtom(p.get(), "Condition:1:Class", ASAtomFromString(w.cls));
    // Each class keeps its test under a key of its own, so the key has to be chosen by class
    // before the test can be stored.
    const char* testKey = std::string(w.cls) == "NumPages"    ? "Condition:1:NumPagesTest"
                          : std::string(w.cls) == "PageSizes" ? "Condition:1:PageSizesTest"
                                                              : "Condition:1:FieldsTest";
    ZvCabPutAtom(p.get(), testKey, ASAtomFromString(w.test));
    if (w.which) ZvCabPutAtom(p.get(), "Condition:1:PageSizesWhich", ASAtomFromString(w.which));
    ZvCabPutStringCopy(p.get(), "Condition:1:FieldsCode", "[Doc:FileName]");
    // The index here counts from 0, so 0 describes the record stored under Condition:1.
    EXPECT_EQ(ConditionFormatForSubcondition(p.get(), 0), w.expected) << w.cls << " " << w.test;
  }
}

// Goes through the refusals one at a time. A fault in a sub-condition is wrapped in a message that
// gives its number, so the user knows which one to correct.
TEST_F(ConditionTest, ConfirmationChecks) {
  // Builds parameters that are complete except for the test: defaults, the given atoms over them,
  // and a list with one command for sub-condition 1. An error then comes from the condition and
  // not from a missing list.
  auto params = [](std::initializer_list<std::pair<const char*, const char*>> atoms) {
    SZvCab* p = ZvCabNewInner();
    ConditionFillDefaultParams(p);
    for (const auto& [key, value] : atoms) ZvCabPutAtom(p, key, ASAtomFromString(value));
    ZvCabPutCab(p, "Subcommands:1", MarkList({"a"}));
    return ZvCabPtr(p);
  };
  auto withError = [](int k, const char* key) {
    return FormatSystemMessage("dlg.condition.err.10", {k, std::string(GetSystemMessage(key))});
  };
  // The defaults alone choose no usable test, so they are refused with the same message as the
  // explicit Unknown test further down.
  EXPECT_EQ(ConditionDialogCheck(params({}).get()), withError(1, "dlg.condition.err.9"));
  EXPECT_EQ(ConditionDialogCheck(params({{"Condition:1:NumPagesTest", "Odd"}}).get()), "");
  {
    ZvCabPtr p = params({{"Condition:1:NumPagesTest", "DivisibleBy"}});
    // Every page count is divisible by 1, so such a test would decide nothing and is refused.
    ZvCabPutInt(p.get(), "Condition:1:NumPagesValue1", 1);
    EXPECT_EQ(ConditionDialogCheck(p.get()), withError(1, "dlg.condition.err.2"));
    ZvCabPutAtom(p.get(), "Condition:1:NumPagesTest", ASAtomFromString("RemainderLessOrEqual"));
    ZvCabPutInt(p.get(), "Condition:1:NumPagesValue1", 4);
    // Dividing by 4 leaves at most 3, so a limit of 4 excludes no remainder; the limit has to be
    // below the divisor.
    ZvCabPutInt(p.get(), "Condition:1:NumPagesValue2", 4);
    EXPECT_EQ(ConditionDialogCheck(p.get()), withError(1, "dlg.condition.err.4"));
    ZvCabPutAtom(p.get(), "Condition:1:NumPagesTest", ASAtomFromString("InList"));
    // No list has been stored yet, and an empty one is refused with a message different from that
    // for an unreadable one.
    EXPECT_EQ(ConditionDialogCheck(p.get()), withError(1, "dlg.condition.err.6"));
    // The 2 is readable, so the message quotes only the part that is not, "3-5". The range needs
    // two dots, as in the next value.
    ZvCabPutStringCopy(p.get(), "Condition:1:NumPagesValue3", "2 3-5");
    EXPECT_EQ(ConditionDialogCheck(p.get()),
              FormatSystemMessage("dlg.condition.err.10", {1, FormatSystemMessage("dlg.condition.err.5", {"3-5"})}));
    // Sub-condition 2 inherits the list and fails on its own test.
    ZvCabPutStringCopy(p.get(), "Condition:1:NumPagesValue3", "5..3");
    // Sub-condition 1 is now valid, so the check goes on to the second and reports the number 2.
    ZvCabPutAtom(p.get(), "Condition:2:NumPagesTest", ASAtomFromString("Unknown"));
    EXPECT_EQ(ConditionDialogCheck(p.get()), withError(2, "dlg.condition.err.9"));
  }
  {
    ZvCabPtr p = params({{"Condition:1:Class", "Fields"}, {"Condition:1:FieldsTest", "NotBlank"}});
    EXPECT_EQ(ConditionDialogCheck(p.get()), withError(1, "dlg.condition.err.3")) << "a file name is never blank";
    // Unlike a file name, a title can be missing, so asking whether it is blank can go either way
    // and the check accepts it.
    ZvCabPutStringCopy(p.get(), "Condition:1:FieldsCode", "[Info:Title|]");
    EXPECT_EQ(ConditionDialogCheck(p.get()), "");
  }
  {
    ZvCabPtr p = params({{"Condition:1:Class", "PageSizes"}, {"Condition:1:PageSizesTest", "Larger"}});
    // The defaults hold no reference size, so a size test without one is refused here with the
    // same text that a run would give.
    EXPECT_EQ(ConditionDialogCheck(p.get()), withError(1, "common.err.nopagesize"));
  }
  ZvCabPtr empty = params({{"Condition:1:NumPagesTest", "Even"}});
  // With no list at all the message carries no number, since the fault lies in the command as a
  // whole and not in one sub-condition.
  ZvCabRemove(empty.get(), "Subcommands");
  EXPECT_EQ(ConditionDialogCheck(empty.get()), GetSystemMessage("dlg.condition.err.1"));
}

// ---- Runs

class ConditionRunTest : public ConditionTest {
 protected:
  void SetUp() override {
    // The base class comes first: it registers the commands and empties the log that Marks reads.
    ConditionTest::SetUp();
    const std::string folder = TestFolder("condition-run");
    seven = OpenPdf(MakeNumberedTextPdf(folder + "/seven.pdf", 7, 612, 792));
    eight = OpenPdf(MakeNumberedTextPdf(folder + "/eight.pdf", 8, 612, 792));
  }
  // Sub-condition 1 Odd with list {"odd"}, otherwise {"even"}.
  static ZvCabPtr OddOrOtherwise() {
    ZvCabPtr params(ZvCabNewInner());
    ConditionFillDefaultParams(params.get());
    ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("Odd"));
    ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"odd"}));
    ZvCabPutCab(params.get(), "Subcommands:0", MarkList({"otherwise"}));
    return params;
  }
  // Joins mark and page count, as in "odd/7", so one comparison shows which list ran and on which
  // document. Reading empties the log, so a call sees only the runs since the one before.
  static std::vector<std::string> Marks() {
    std::vector<std::string> marks;
    for (const MarkRun& r : TakeMarkRuns()) marks.push_back(r.mark + "/" + std::to_string(r.pages));
    return marks;
  }
  DocPtr seven, eight;
};

TEST_F(ConditionRunTest, TheFirstHoldingBranchOrOtherwiseRuns) {
  ZvCabPtr params = OddOrOtherwise();
  EXPECT_TRUE(RunCommandOn("Condition", params.get(), seven.get()));
  EXPECT_EQ(Marks(), std::vector<std::string>{"odd/7"});
  EXPECT_TRUE(RunCommandOn("Condition", params.get(), eight.get()));
  EXPECT_EQ(Marks(), std::vector<std::string>{"otherwise/8"});
  // A later sub-condition that holds runs only when the earlier ones did not.
  ZvCabPutAtom(params.get(), "Condition:2:NumPagesTest", ASAtomFromString("AtLeast"));
  // On eight pages sub-condition 1 fails, as 8 is not odd, and sub-condition 2 holds, as 8 is at
  // least 8. Its list runs in place of the otherwise list that ran on the same document just
  // before.
  ZvCabPutInt(params.get(), "Condition:2:NumPagesValue1", 8);
  ZvCabPutCab(params.get(), "Subcommands:2", MarkList({"big"}));
  EXPECT_TRUE(RunCommandOn("Condition", params.get(), eight.get()));
  EXPECT_EQ(Marks(), std::vector<std::string>{"big/8"});
}

// Seven pages satisfy sub-condition 1, and that settles the choice although its list is gone. The
// command must not fall through to the otherwise list, and doing nothing still counts as success.
TEST_F(ConditionRunTest, AHoldingConditionWithoutListDoesNothing) {
  ZvCabPtr params = OddOrOtherwise();
  ZvCabRemove(params.get(), "Subcommands:1");
  EXPECT_TRUE(RunCommandOn("Condition", params.get(), seven.get()));
  EXPECT_TRUE(Marks().empty()) << "neither the otherwise list nor anything else";
}

TEST_F(ConditionRunTest, TheCallersPlayControlStaysAsItWas) {
  ZvCabPtr params = OddOrOtherwise();
  ZvCabPtr play(ZvCabNewInner());
  // Both entries are set before the run so that a Condition that changed one or removed it for its
  // nested list, and did not put it back, would show here.
  ZvCabPutBool(play.get(), "Interactive", true);
  ZvCabPutBool(play.get(), "UseActiveAVDoc", false);
  EXPECT_TRUE(RunCommandOn("Condition", params.get(), seven.get(), play.get()));
  EXPECT_TRUE(ZvCabGetBool(play.get(), "Interactive", false));
  EXPECT_TRUE(ZvCabKnown(play.get(), "UseActiveAVDoc"));
  EXPECT_EQ(Marks(), std::vector<std::string>{"odd/7"});
}

// A cancelled branch adds a closing message only in some cases. A mark followed by an error adds
// one naming the sub-condition, and an otherwise list of messages adds a different one. A branch
// that is a single message shows just that message, and a mark that fails without a message adds
// nothing.
TEST_F(ConditionRunTest, FailedBranchesCancelWithTheirMessages) {
  struct Case {
    const char* name;
    bool odd;  // the document: seven (odd) or eight pages
    // A function and not a finished list, because the parameters take ownership of the cabinet: it
    // is built at the moment it is handed over.
    std::function<SZvCab*()> list;
    std::vector<std::string> messages;
  } cases[] = {
      {"BranchOfMarkThenError",
       true,
       [] {
         SZvCab* l = MarkList({"a"});
         AppendMessage(l, "Stop here", "Error");
         return l;
       },
       {"Stop here", FormatSystemMessage("condition.err.11", {1})}},
      {"BranchOfJustAMessage", true, [] { return MessageList("Only this", "Error"); }, {"Only this"}},
      {"OtherwiseOfMessagesOnly",
       false,
       [] { return MessageList("Nothing fits", "Error"); },
       {"Nothing fits", GetSystemMessage("condition.err.12")}},
      {"OtherwiseOfAFailingMark", false, [] { return MarkList({"!x"}); }, {}},
  };
  for (const Case& c : cases) {
    ZvCabPtr params = OddOrOtherwise();
    // Replaces the list of the branch that the chosen document selects; the other branch keeps its
    // mark and must play no part.
    ZvCabPutCab(params.get(), c.odd ? "Subcommands:1" : "Subcommands:0", c.list());
    // Collecting has to begin before the run, and a new collector for each case keeps the texts
    // apart.
    CollectShellMessages messages;
    EXPECT_FALSE(RunCommandOn("Condition", params.get(), c.odd ? seven.get() : eight.get())) << c.name;
    std::vector<std::string> texts = messages.Texts();
    EXPECT_EQ(texts, c.messages) << c.name;
    // The marks "a" and "!x" were logged although their runs ended in a cancel; they are cleared
    // before the next case.
    TakeMarkRuns();
  }
}

// The seven pages satisfy sub-condition 1, so its list would be ready to run. The damaged index
// lies far behind it, and the command still has to refuse as a whole before testing anything.
TEST_F(ConditionRunTest, ADamagedIndexCancelsBeforeAnyBranchRuns) {
  for (const char* key : {"Subcommands:999999999", "Condition:999999999"}) {
    ZvCabPtr params = OddOrOtherwise();
    // As in the stored index test, a Subcommands key is given a list and a Condition key a test
    // below it; the refusal names the key without that last part.
    if (std::string(key).rfind("Subcommands", 0) == 0) ZvCabPutCab(params.get(), key, MarkList({"far"}));
    else ZvCabPutAtom(params.get(), (std::string(key) + ":NumPagesTest").c_str(), ASAtomFromString("Even"));
    CollectShellMessages messages;
    EXPECT_FALSE(RunCommandOn("Condition", params.get(), seven.get())) << key;
    // Refused by the command's check, naming the key.
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{
                  "Condition cannot run with these settings, which came from the values its caller gave:",
                  "- \"" + std::string(key) + "\": " + GetSystemMessage("cmdcheck.damaged")}));
    EXPECT_TRUE(Marks().empty()) << key;
  }
}

TEST_F(ConditionRunTest, APageSizeTestWithoutSizeCancels) {
  ZvCabPtr params = OddOrOtherwise();
  // The Odd test of sub-condition 1 is still stored and would hold for seven pages, but the class
  // alone decides which kind of test is made.
  ZvCabPutAtom(params.get(), "Condition:1:Class", ASAtomFromString("PageSizes"));
  ZvCabPutAtom(params.get(), "Condition:1:PageSizesTest", ASAtomFromString("Exactly"));
  CollectShellMessages messages;
  EXPECT_FALSE(RunCommandOn("Condition", params.get(), seven.get()));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("common.err.nopagesize")});
  // A test that cannot be made is not a test that failed: the otherwise list must stay unused as
  // well.
  EXPECT_TRUE(Marks().empty());
}

}  // namespace
