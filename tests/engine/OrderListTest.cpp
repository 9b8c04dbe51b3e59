// Order lists: what a list expands to, its syntax errors and bounds, the
// verification against a group size with its messages and questions, the
// group offsets of every type, the better-group-size hint and page turns.
#include <gtest/gtest.h>

#include <set>

#include "PageOrderTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "engine/OrderList.h"
#include "tests/support/CpuTime.h"

namespace {

// One expansion of a list: pages and turns run in parallel, one pair for each entry, and ok is
// worked out from message instead of being reported by the tokenizer.
struct Expanded {
  std::vector<int> pages, turns;
  std::string message;
  bool ok = true;
};

// Drains the tokenizer one page at a time. A range such as "4..1" gives four passes of the loop,
// so both the cursor and the state have to live outside it and be handed back unchanged on each
// call.
Expanded Expand(const char* list) {
  Expanded e;
  SOrderListGetNextTokenInfo state;
  const char* cursor = list;
  ASInt32 page = 0, turns = 0;
  while (OrderListGetNextToken(&cursor, &state, &page, &turns, &e.message)) {
    e.pages.push_back(page);
    e.turns.push_back(turns);
  }
  // The tokenizer returns false at the end of the list as well as on an error, so only the message
  // tells the two apart.
  e.ok = e.message.empty();
  return e;
}

TEST(OrderListTokens, ListsExpandToPagesAndTurns) {
  struct Case {
    const char* list;
    // An x becomes page -1 and still takes an entry. The suffixes >, * and < mean 1, 2 and 3
    // turns, and a suffix after a range goes to each of its pages: "1..4>" gives turns 1, 1, 1, 1.
    std::vector<int> pages, turns;
    // clang-format off
  } cases[] = {
      {"1 2 3 4", {1, 2, 3, 4}, {0, 0, 0, 0}},
      {"4..1", {4, 3, 2, 1}, {0, 0, 0, 0}},
      {"2>, 1*", {2, 1}, {1, 2}},
      {"3<", {3}, {3}},
      {"1,x,2", {1, -1, 2}, {0, 0, 0}},
      {"1..4>", {1, 2, 3, 4}, {1, 1, 1, 1}},
      {"5..5<", {5}, {3}},
      {"X* x", {-1, -1}, {2, 0}},
      {"slowcopy 1 2", {1, 2}, {0, 0}},
      {"TEST vf3 2..1", {2, 1}, {0, 0}},
      {"1\r\n2\n", {1, 2}, {0, 0}},
      {"1,2,", {1, 2}, {0, 0}},
      {"  1  2  ", {1, 2}, {0, 0}},
      {"", {}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Expanded e = Expand(c.list);
    EXPECT_TRUE(e.ok) << c.list << ": " << e.message;
    EXPECT_EQ(e.pages, c.pages) << c.list;
    EXPECT_EQ(e.turns, c.turns) << c.list;
    // The count has to match the real expansion, x entries included, so "1,x,2" needs room for
    // three.
    EXPECT_EQ(OrderListArrayElementsNeeded(c.list), static_cast<ASInt32>(c.pages.size())) << c.list;
  }
}

TEST(OrderListTokens, SyntaxErrorsNameTheRestOfTheList) {
  UseEnglishMessages();
  struct Case {
    const char* list;
    const char* key;
    // The quoted text starts at the token that failed and is cut after nine characters: "slowcopy
    // 1" is shown as "slowcopy " plus three dots. A token that cannot start an entry gives
    // badlist; one that starts as a number or x and goes wrong later gives badsuffix.
    const char* rest;
    // clang-format off
  } cases[] = {
      {",1", "pagemg.7.badlist", "\",1\""},
      {"1,,2", "pagemg.7.badlist", "\",2\""},
      {"1 ,2", "pagemg.7.badlist", "\",2\""},
      {"1 2 abcdefghijklmn", "pagemg.7.badlist", "\"abcdefghi...\""},
      {"1&", "pagemg.7.badsuffix", "\"1&\""},
      {"1..x", "pagemg.7.badsuffix", "\"1..x\""},
      {"2>>", "pagemg.7.badsuffix", "\"2>>\""},
      {"x5", "pagemg.7.badsuffix", "\"x5\""},
      {"test slowcopy 1", "pagemg.7.badlist", "\"slowcopy ...\""},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Expanded e = Expand(c.list);
    EXPECT_FALSE(e.ok) << c.list;
    EXPECT_EQ(e.message, std::string(GetSystemMessage(c.key)) + " " + c.rest) << c.list;
    // An error anywhere makes the count 0, even with good entries before it, as in "1 2
    // abcdefghijklmn".
    EXPECT_EQ(OrderListArrayElementsNeeded(c.list), 0) << c.list;
  }
}

TEST(OrderListTokens, HugeNumbersAndRangesAreRefusedWithoutBeingExpanded) {
  UseEnglishMessages();
  // CPU time of this thread is measured, so time spent waiting on a busy machine does not count
  // against the limit at the end.
  const double started = ThreadCpuSeconds();
  for (const char* list : {"1..2000000000", "2000000000..1", "99999999999999999999999", "100001"}) {
    const Expanded e = Expand(list);
    EXPECT_FALSE(e.ok) << list;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // whatever follows the message text is left open.
    EXPECT_EQ(e.message.rfind(FormatSystemMessage("pagemg.7.numbertoobig", {kOrderListMaxPage}), 0), 0u) << list;
    EXPECT_EQ(OrderListArrayElementsNeeded(list), 0) << list;
  }
  // The page limit is inclusive: 100000 is accepted here, while 100001 is refused above.
  EXPECT_EQ(OrderListArrayElementsNeeded("100000..1"), 100000);
  // Many large ranges together: refused once the total passes the bound.
  std::string many;
  // Each range is allowed by itself, but together they come to 200 x 100000 = 20 million entries,
  // so only the bound on the total can refuse the list.
  for (int i = 0; i < 200; ++i) many += "1..100000 ";
  EXPECT_EQ(OrderListArrayElementsNeeded(many.c_str()), 0);
  RecordMessages messages;
  EXPECT_FALSE(OrderListVerify(many.c_str(), 100000, true, true));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "E:" + FormatSystemMessage("pagemg.7.listtoolong", {kOrderListMaxEntries}));
  EXPECT_LT(ThreadCpuSeconds() - started, 20);
}

TEST(OrderListTokens, FillArrayStopsAtTheRoomGiven) {
  ASInt32 pages[3] = {0, 0, 0}, turns[3] = {9, 9, 9};
  // The list has four entries and the room is two: 4 and 3 are stored, the rest is dropped, and
  // the call still succeeds. The preset 0 and 9 in the third slots show that nothing is written
  // past the room.
  EXPECT_TRUE(OrderListFillArray("4..1>", pages, turns, 2));
  EXPECT_EQ(pages[0], 4);
  EXPECT_EQ(pages[1], 3);
  EXPECT_EQ(pages[2], 0);
  EXPECT_EQ(turns[1], 1);
  EXPECT_EQ(turns[2], 9);
  // The turns array is optional; null means the caller wants the pages only.
  EXPECT_TRUE(OrderListFillArray("1 2", pages, nullptr, 3));
  EXPECT_FALSE(OrderListFillArray("1 &", pages, nullptr, 3));
}

std::string Msg(const char* key, std::initializer_list<SFormatArg> args) { return FormatSystemMessage(key, args); }

TEST(OrderListVerifyTest, ListsAgainstAGroupSize) {
  // Must come before the table, whose expected texts are looked up while it is being built.
  UseEnglishMessages();
  struct Case {
    const char* list;
    ASInt32 groupSize;
    // With allow false, a lost or repeated page is an error. With allow true it becomes a
    // question, which noQuestions suppresses and answer replies to. Pages outside the group fail
    // either way.
    bool allow, noQuestions, answer;
    bool result;
    std::vector<std::string> texts;
    // clang-format off
  } cases[] = {
      {"1 2 3 4", 4, false, true, true, true, {}},
      {"4..1", 4, false, false, true, true, {}},
      {"1 2 3 4 5", 4, true, true, true, false, {"E:" + Msg("pagemg.7.pageoutsidegroup", {5, 4})}},
      {"0 1", 4, true, true, true, false, {"E:" + Msg("pagemg.7.pageoutsidegroup", {0, 4})}},
      {"1 1 2", 2, false, true, true, false, {"E:" + Msg("pagemg.7.wouldduplicate", {1})}},
      {"2 3", 4, false, true, true, false, {"E:" + Msg("pagemg.7.woulddelete", {"1 4 "})}},
      {"x x", 4, true, true, true, false, {"E:" + std::string(GetSystemMessage("pagemg.7.onlyx"))}},
      {"", 4, true, true, true, false, {"E:" + std::string(GetSystemMessage("pagemg.7.onlyx"))}},
      {"1", 0, true, true, true, false, {"E:" + std::string(GetSystemMessage("pagemg.7.grouptoosmall"))}},
      {"1", 100001, true, true, true, false, {"E:" + std::string(GetSystemMessage("pagemg.7.grouptoobig"))}},
      {"1 &", 4, true, true, true, false, {"E:" + std::string(GetSystemMessage("pagemg.7.badlist")) + " \"&\""}},
      {"1 1 2 2", 2, true, false, false, false, {"Q:" + Msg("pagemg.7.confirm.willduplicatepages", {1})}},
      {"1 2 2", 2, true, false, true, true, {"Q:" + Msg("pagemg.7.confirm.willduplicateonepage", {2})}},
      {"1 1 2", 2, true, true, false, true, {}},
      {"2", 4, true, false, true, true, {"Q:" + Msg("pagemg.7.confirm.willlosepages", {"1 3 4 "})}},
      {"2 3 4", 4, true, false, false, false, {"Q:" + Msg("pagemg.7.confirm.willlosepage", {"1 "})}},
      {"2 3", 4, true, true, false, true, {}},
      {"1..10", 50, false, true, true, false,
       {"E:" + Msg("pagemg.7.woulddelete",
                   {("11 12 13 14 15 16 17 18 19 20 21 " + std::string(GetSystemMessage("pagemg.7.andothers"))).c_str()})}},
  };
  // clang-format on
  for (const Case& c : cases) {
    RecordMessages messages(c.answer);
    EXPECT_EQ(OrderListVerify(c.list, c.groupSize, c.allow, c.noQuestions), c.result) << c.list;
    // Comparing the whole list also catches surplus messages. In the last case 40 pages are
    // missing, but the text names only 11 to 21 before the closing phrase.
    EXPECT_EQ(messages.Texts(), c.texts) << c.list;
  }
}

// Null for order or type leaves that key out altogether, which is different from storing an empty
// string.
ZvCabPtr Params(const char* order, ASInt32 groupSize, const char* type = nullptr, ASInt32 perRepeat = 1,
                ASInt32 restart = 0) {
  ZvCabPtr params(ZvCabNewInner());
  if (order) ZvCabPutStringCopy(params.get(), "Order", order);
  ZvCabPutInt(params.get(), "GroupSize", groupSize);
  if (type) ZvCabPutAtom(params.get(), "Type", ASAtomFromString(type));
  ZvCabPutInt(params.get(), "PagesPerRepeat", perRepeat);
  ZvCabPutInt(params.get(), "RestartAfterGroups", restart);
  return params;
}

// Offsets are stored from entry 1, hence the extra element. The filler is -7 because -1 is a
// legitimate result, so an entry left unwritten shows up in the comparison.
std::vector<int> Group(ASInt32 pages, ASInt32 groupSize, SZvCab* params, ASInt32 g) {
  std::vector<ASInt32> offsets(static_cast<std::size_t>(groupSize) + 1, -7);
  FillCurrentOffsetArray(pages, groupSize, params, g, offsets.data());
  EXPECT_EQ(offsets[0], -7) << "entry 0 is not written";
  return std::vector<int>(offsets.begin() + 1, offsets.end());
}

TEST(OrderListGroups, EachTypeTakesItsPages) {
  struct Case {
    const char* type;
    ASInt32 pages, groupSize, perRepeat, restart, group;
    // Offsets count from 0. SaddleStitch group 1 of 16 pages takes 2, 3 from the front and 12, 13
    // from the back. CutStacksAdvanced with a restart of 2 works in runs of 8 pages, so group 1
    // takes 1, 3, 5, 7 and group 2 begins afresh at 8. An unknown type behaves as Normal.
    std::vector<int> offsets;
    // clang-format off
  } cases[] = {
      {"Normal", 16, 4, 1, 0, 2, {8, 9, 10, 11}},
      {"SaddleStitch", 16, 4, 1, 0, 0, {0, 1, 14, 15}},
      {"SaddleStitch", 16, 4, 1, 0, 1, {2, 3, 12, 13}},
      {"SaddleStitch", 16, 4, 1, 0, 3, {6, 7, 8, 9}},
      {"CutStacksSingle", 12, 3, 1, 0, 1, {1, 5, 9}},
      {"CutStacksDouble", 16, 4, 1, 0, 1, {2, 3, 10, 11}},
      {"CutSignatures", 16, 8, 1, 0, 1, {4, 5, 6, 7, 12, 13, 14, 15}},
      {"CutStacksAdvanced", 16, 4, 2, 0, 1, {2, 3, 10, 11}},
      {"CutStacksAdvanced", 16, 4, 1, 2, 1, {1, 3, 5, 7}},
      {"CutStacksAdvanced", 16, 4, 1, 2, 2, {8, 10, 12, 14}},
      {"Bogus", 8, 4, 1, 0, 1, {4, 5, 6, 7}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZvCabPtr params = Params(nullptr, c.groupSize, c.type, c.perRepeat, c.restart);
    EXPECT_EQ(Group(c.pages, c.groupSize, params.get(), c.group), c.offsets) << c.type << " group " << c.group;
    EXPECT_EQ(GetSinglePageOffset(c.pages, c.groupSize, params.get(), c.group, 2), c.offsets[1]) << c.type;
    // Positions count from 1, and one outside the group is clamped to the last or first entry.
    EXPECT_EQ(GetSinglePageOffset(c.pages, c.groupSize, params.get(), c.group, 99), c.offsets.back()) << c.type;
    EXPECT_EQ(GetSinglePageOffset(c.pages, c.groupSize, params.get(), c.group, -3), c.offsets.front()) << c.type;
  }
}

// Every type takes each page of a padded document exactly once over all groups.
TEST(OrderListGroups, GroupsCoverEveryPageOnce) {
  struct Case {
    const char* type;
    // The last case makes 40 / 4 = 10 groups with a restart after 3, which leaves a final run of a
    // single group.
    ASInt32 pages, groupSize, perRepeat, restart;
    // clang-format off
  } cases[] = {
      {"Normal", 24, 4, 1, 0},          {"SaddleStitch", 24, 4, 1, 0},     {"SaddleStitch", 32, 8, 1, 0},
      {"CutStacksSingle", 24, 6, 1, 0}, {"CutStacksDouble", 24, 4, 1, 0},  {"CutSignatures", 32, 8, 1, 0},
      {"CutStacksAdvanced", 24, 4, 2, 0}, {"CutStacksAdvanced", 24, 4, 1, 2}, {"CutStacksAdvanced", 40, 4, 2, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZvCabPtr params = Params(nullptr, c.groupSize, c.type, c.perRepeat, c.restart);
    // A multiset keeps repeats, so a page taken twice makes the comparison fail; a plain set would
    // hide it.
    std::multiset<int> all;
    for (ASInt32 g = 0; g < c.pages / c.groupSize; ++g)
      for (int page : Group(c.pages, c.groupSize, params.get(), g)) all.insert(page);
    std::multiset<int> expected;
    for (int i = 0; i < c.pages; ++i) expected.insert(i);
    EXPECT_EQ(all, expected) << c.type << " R" << c.perRepeat << " H" << c.restart;
  }
}

TEST(OrderListGroups, OddParametersStayInsideTheDocument) {
  // Zero or negative repeats and restarts, and sizes that do not divide: no
  // division by zero, and every offset is a page of the document or -1.
  for (ASInt32 perRepeat : {-2, 0, 1, 3})
    for (ASInt32 restart : {-1, 0, 5})
      for (const char* type : kOrderListTypeNames) {
        ZvCabPtr params = Params(nullptr, 5, type, perRepeat, restart);
        // 13 pages in groups of 5 fill three groups, the last one partly, so g = 3 lies wholly
        // past the end.
        for (ASInt32 g = 0; g < 4; ++g)
          for (int page : Group(13, 5, params.get(), g)) EXPECT_TRUE(page >= -1 && page < 13) << type;
      }
}

TEST(OrderListInfo, ParsedListsAndTheBetterGroupSize) {
  // The temporary cabinet is gone after this statement, so the checks below read only what the
  // info object holds itself.
  OrderInfoPtr info(NewOrderInfo(Params("2>, x, 1", 4, "CutStacksSingle").get()));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->count, 3);
  EXPECT_EQ(info->pages, (std::vector<ASInt32>{2, -1, 1}));
  EXPECT_EQ(info->turns, (std::vector<ASInt32>{1, 0, 0}));
  EXPECT_EQ(info->type, kOrderListCutStacksSingle);
  EXPECT_EQ(info->groupSize, 4);
  // Group size 4 plus the unused entry 0.
  EXPECT_EQ(info->offsets.size(), 5u);
  EXPECT_FALSE(OrderInfoPtr(NewOrderInfo(Params(nullptr, 4).get())));
  EXPECT_FALSE(OrderInfoPtr(NewOrderInfo(Params("", 4).get())));
  EXPECT_FALSE(OrderInfoPtr(NewOrderInfo(Params("1 ?", 4).get())));
  // The offsets array grows with the group size, so a size this large has to be refused, not
  // allocated.
  EXPECT_FALSE(OrderInfoPtr(NewOrderInfo(Params("1", 2000000000).get())));

  struct Case {
    const char* list;
    ASInt32 groupSize;
    bool better;
    // A smaller size is offered where pages 1 to n all occur equally often and n is below the
    // group size: "2 1 1 2" in 8 gives 2. "1 2 2" is uneven and "3 1" has a hole, so neither gets
    // one.
    ASInt32 size;
    // clang-format off
  } cases[] = {
      {"1 2", 16, true, 2},  {"4..1", 4, false, 0}, {"1 2 2", 16, false, 0}, {"2 1 1 2", 8, true, 2},
      {"1 1", 4, true, 1},   {"x X", 4, false, 0},  {"3 1", 8, false, 0},    {"bad", 4, false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    ASInt32 out = -5;
    EXPECT_EQ(OrderListHasBetterGroupSize(Params(c.list, c.groupSize).get(), &out), c.better) << c.list;
    // The output is compared only on success; what a false result leaves in it is not fixed here.
    if (c.better) {
      EXPECT_EQ(out, c.size) << c.list;
    }
  }
}

TEST(OrderListPages, TurnsAddToTheRotation) {
  DocPtr doc = OpenPdf(MakeNumberedPdf(TestFolder("turns") + "/three.pdf", 3, {0, 90, 270}));
  OrderListRotatePage(doc.get(), 0, 1);
  OrderListRotatePage(doc.get(), 1, 2);
  OrderListRotatePage(doc.get(), 2, 1);
  // Quarter turns add to the rotation already there and wrap at 360: 0 + 90 = 90, 90 + 180 = 270,
  // 270 + 90 = 0.
  EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{90, 270, 0}));
  OrderListRotatePage(doc.get(), 0, 0);
  OrderListRotatePage(doc.get(), 1, 3);
  // The second round builds on the first: no turns leaves 90 alone, and 270 + 270 = 540 wraps to
  // 180.
  EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{90, 180, 0}));
}

}  // namespace
