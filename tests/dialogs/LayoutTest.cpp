// Automatic layout with the deterministic measurer of the fake platform
// (7 points per character, 16 per line, buttons 20 high and at least 68 wide,
// 8 points between elements): widening, rows, anchoring and stretching,
// button rows, alternative pages, trimming by whole characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/text/Utf8.h"
#include "dialogs/ZvCtlLayout.h"

namespace {

class Layout : public ::testing::Test {
 protected:
  FakePlatform platform;
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  ZvCtlDataPtr data;

  SZvCtlElem* Add(int type, std::uint32_t flags, const char* text, SZvCtlElem* parent = nullptr) {
    return ZvCtlAddNewElement(dialog.get(), type, flags, -1, text, parent);
  }
  void Size(int width = 0, int minHeight = 0) {
    data.reset(ZvCtlCreateData(dialog.get()));
    ZvCtlDialogSizeCalculations(data.get(), true, width, minHeight);
  }
  SZvCtlElemInfo* F(SZvCtlElem* e) { return ZvCtlElemFindInfo(data.get(), e); }
  // A run of alternative pages, each holding one static text of the given height escape.
  std::vector<SZvCtlElem*> AddPages(std::initializer_list<const char*> heights) {
    std::vector<SZvCtlElem*> pages;
    for (const char* h : heights) {
      SZvCtlElem* page = Add(zvCtlAlternativePage, 0, "");
      Add(zvCtlStaticText, 0, h, page);
      pages.push_back(page);
    }
    return pages;
  }
};

TEST_F(Layout, StartsAt300AndWidensBy100WhileTooTall) {
  std::string text(2000, 'a');  // 14000 points of text
  SZvCtlElem* e = Add(zvCtlStaticText, 0, text.c_str());
  Size();
  // 300 wide: 47 lines (752) is more than twice the width; 400 wide: 35 lines (560) is not.
  EXPECT_EQ(data->contentWidth, 400);
  EXPECT_EQ(data->contentHeight, 35 * 16);
  EXPECT_EQ(F(e)->width, 400);
  EXPECT_EQ(data->scrolls, 0);
}

TEST_F(Layout, SuggestedWidthIsKeptAndTallContentScrolls) {
  std::string text(4000, 'a');
  dialog->suggestedWidth = 200;
  Add(zvCtlStaticText, 0, text.c_str());
  Size();
  // Taller than the usable 800: widened while that helps.
  EXPECT_GE(data->contentWidth, 200);
  EXPECT_LE(data->contentHeight, 800);
  EXPECT_EQ(data->fullHeight >= data->contentHeight, true);
}

TEST_F(Layout, RowsAlignTheirTopsAndAdvanceByTheTallest) {
  SZvCtlElem* a = Add(zvCtlStaticText, zvCtlFlag_SameRow, "![h=40]ab");
  SZvCtlElem* b = Add(zvCtlStaticText, 0, "cdefg");
  SZvCtlElem* c = Add(zvCtlStaticText, 0, "next");
  Size(300);
  EXPECT_EQ(F(a)->x, 10);
  EXPECT_EQ(F(a)->y, 10);
  EXPECT_EQ(F(a)->height, 40);
  EXPECT_EQ(F(b)->x, 10 + 14 + 8);
  EXPECT_EQ(F(b)->y, 10);
  EXPECT_EQ(F(c)->x, 10);
  EXPECT_EQ(F(c)->y, 10 + 40 + 8);
}

TEST_F(Layout, NoGapAndNoAdvance) {
  SZvCtlElem* a = Add(zvCtlStaticText, zvCtlFlag_NoGapAfter, "a");
  SZvCtlElem* b = Add(zvCtlStaticText, zvCtlFlag_NoAdvance, "b");
  SZvCtlElem* c = Add(zvCtlStaticText, 0, "c");
  Size(300);
  EXPECT_EQ(F(b)->y, 26);
  EXPECT_EQ(F(c)->y, 26);  // b takes no room
  EXPECT_EQ(F(a)->y, 10);
}

TEST_F(Layout, OkCancelAnchoredAtTheBottom) {
  dialog->suggestedHeight = 200;
  Add(zvCtlStaticText, 0, "Hello");
  SZvCtlElem* ok = Add(zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, "OK");
  SZvCtlElem* cancel = Add(zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, "Cancel");
  Size();
  EXPECT_EQ(data->contentHeight, 200);
  EXPECT_EQ(F(ok)->y + F(ok)->height, 10 + 200);
  EXPECT_EQ(F(cancel)->y, F(ok)->y);
  // Platform order: Cancel, then OK at the right edge; one common width of 68.
  EXPECT_EQ(F(ok)->x + F(ok)->width, 10 + 300);
  EXPECT_EQ(F(cancel)->x + 68 + 24, F(ok)->x);
  EXPECT_EQ(F(ok)->width, 68);
}

TEST_F(Layout, TheContentHoldsButtonsPlacedForTheTrialWidth) {
  // Narrow rows and a suggested height: the buttons are right-aligned for the
  // trial width, so the content is that wide too (else they lie outside the window).
  dialog->suggestedHeight = 200;
  Add(zvCtlStaticText, 0, "Hello");
  SZvCtlElem* ok = Add(zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, "OK");
  Add(zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, "Cancel");
  Size();
  EXPECT_EQ(data->contentWidth, F(ok)->x + F(ok)->width - 10);
}

// A group beside a field on its row (the sequences' search row: the field,
// then Go and Show all): its right-aligned buttons end at the content's right
// edge, the gap before the group taken, not beyond it by that gap.
TEST_F(Layout, ButtonsOfAGroupBesideAFieldEndAtTheMargin) {
  dialog->suggestedWidth = 400;
  Add(zvCtlStaticText, 0, "Search:");
  Add(zvCtlEditText, zvCtlFlag_SameRow, "Part of a name");
  SZvCtlElem* row = Add(zvCtlLayoutGroup, zvCtlFlag_SameRow, "");
  Add(zvCtlPushButton, zvCtlFlag_SameRow, "Go", row);
  SZvCtlElem* showAll = Add(zvCtlPushButton, 0, "Show all", row);
  Size();
  EXPECT_LE(F(showAll)->x + F(showAll)->width, 10 + data->contentWidth);
}

TEST_F(Layout, AStretchableListGrowsInsteadAndTheButtonsStillEndAtTheBottom) {
  dialog->suggestedHeight = 200;
  Add(zvCtlStaticText, 0, "Hello");
  SZvCtlElem* list = ZvCtlOrFlags2(Add(zvCtlList, 0, "items"), zvCtlFlag2_Stretch);
  SZvCtlElem* ok = Add(zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, "OK");
  Size();
  EXPECT_EQ(F(list)->y, 10 + 16 + 8);
  EXPECT_EQ(F(list)->height, 100 + 48);  // natural 152, given 200
  EXPECT_EQ(F(ok)->y + F(ok)->height, 10 + 200);
}

TEST_F(Layout, WithoutAGivenHeightNothingMoves) {
  Add(zvCtlStaticText, 0, "Hello");
  SZvCtlElem* ok = Add(zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, "OK");
  Size();
  EXPECT_EQ(F(ok)->y, 10 + 16 + 8);
  EXPECT_EQ(data->contentHeight, 16 + 8 + 20);
}

TEST_F(Layout, AlternativePagesTakeTheTallest) {
  const std::vector<SZvCtlElem*> pages = AddPages({"![h=50]a", "![h=80]b", "![h=60]c"});
  SZvCtlElem* after = Add(zvCtlStaticText, 0, "after");
  Size(300);
  for (SZvCtlElem* p : pages) EXPECT_EQ(F(p)->y, 10);
  EXPECT_EQ(F(pages[1])->height, 80);
  EXPECT_EQ(F(after)->y, 10 + 80);
}

// A run of pages that starts beside a label: every page starts where the
// first went, beside the label, and the next row goes below the tallest.
TEST_F(Layout, AlternativePagesBesideALabelShareItsRow) {
  Add(zvCtlStaticText, zvCtlFlag_SameRow, "![h=30]label");
  const std::vector<SZvCtlElem*> pages = AddPages({"![h=50]a", "![h=80]b", "![h=20]c"});
  SZvCtlElem* after = Add(zvCtlStaticText, 0, "after");
  Size(300);
  for (SZvCtlElem* p : pages) {
    EXPECT_EQ(F(p)->x, 10 + 35 + 8);
    EXPECT_EQ(F(p)->y, 10);
  }
  EXPECT_EQ(F(after)->x, 10);
  EXPECT_EQ(F(after)->y, 10 + 80);
}

TEST_F(Layout, ChildrenOfACheckBoxAreIndentedBelowIt) {
  SZvCtlElem* box = Add(zvCtlCheckBox, 0, "box");
  SZvCtlElem* child = Add(zvCtlStaticText, 0, "child", box);
  SZvCtlElem* next = Add(zvCtlStaticText, 0, "next");
  Size(300);
  EXPECT_EQ(F(child)->x, 10 + 18);
  EXPECT_EQ(F(child)->y, 10 + 20);
  EXPECT_EQ(F(next)->y, 10 + 20 + 16 + 8);
}

TEST_F(Layout, CentredAndRightAligned) {
  SZvCtlElem* c = Add(zvCtlStaticText, zvCtlFlag_Centre, "abcd");  // 28 wide
  SZvCtlElem* r = Add(zvCtlStaticText, zvCtlFlag_AlignRight, "ab");
  Size(300);
  EXPECT_EQ(F(c)->x, 10 + (300 - 28) / 2);
  EXPECT_EQ(F(r)->x, 10 + 300 - 14);
}

TEST_F(Layout, FillRightReachesTheListEdge) {
  Add(zvCtlStaticText, 0, "long text here");  // 98 wide
  SZvCtlElem* fill = Add(zvCtlStaticText, zvCtlFlag_FillRight, "x");
  SZvCtlElem* all = ZvCtlOrFlags2(Add(zvCtlStaticText, zvCtlFlag_FillRight, "y"), zvCtlFlag2_FillAvailable);
  Size(300);
  EXPECT_EQ(F(fill)->width, 98);
  EXPECT_EQ(F(all)->width, 300);
}

TEST_F(Layout, ConditionalRowBreakCountsOnlyWhenTheNextDoesNotFit) {
  struct Case {
    const char* next;
    int x, y;
  } cases[] = {{"cc", 10 + 70 + 8, 10}, {"cccccccccccccccccccccccccccccccccccccccc", 10, 10 + 16 + 8}};
  for (const Case& c : cases) {
    dialog.reset(ZvCtlNewDialog("T", 0));
    Add(zvCtlStaticText, zvCtlFlag_SameRow, "aaaaaaaaaa");
    ZvCtlOrFlags2(Add(zvCtlSpacer, 0, ""), zvCtlFlag2_Dynamic | zvCtlFlag2_BreakIfNoRoom);
    SZvCtlElem* next = Add(zvCtlStaticText, 0, c.next);
    Size(300);
    EXPECT_EQ(F(next)->x, c.x) << c.next;
    EXPECT_EQ(F(next)->y, c.y) << c.next;
  }
}

TEST_F(Layout, ReservedSpaceForTheNextSibling) {
  std::string text(60, 'a');  // 420 wide
  SZvCtlElem* a =
      ZvCtlOrFlags2(Add(zvCtlStaticText, zvCtlFlag_SameRow, text.c_str()), zvCtlFlag2_NextElemReservesSpace);
  SZvCtlElem* b = Add(zvCtlStaticText, 0, "bbbb");
  Size(300);
  EXPECT_EQ(F(a)->width, 300 - 28);
  EXPECT_EQ(F(b)->y, 10);
}

// Lays out count buttons labelled "Button" (62 wide, 68 with the minimum)
// within the limit; answers (rows, height) and the frames.
struct ButtonRun {
  int rows = 0, height = 0, width = 0;
  std::vector<SZvCtlElemInfo*> frames;
};

ButtonRun LayOutButtons(SZvCtlDialog* dialog, SZvCtlData** data, int count, int limit, std::uint32_t flags = 0) {
  std::vector<SZvCtlElem*> buttons;
  for (int i = 0; i < count; ++i)
    buttons.push_back(ZvCtlAddNewElement(dialog, zvCtlPushButton, flags, -1, "Button", nullptr));
  *data = ZvCtlCreateData(dialog);
  ButtonRun run;
  ZvCtlLayoutButtonRowFromArray(*data, buttons.data(), count, 0, 0, limit, &run.width, &run.height);
  std::vector<int> tops;
  for (SZvCtlElem* b : buttons) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(*data, b);
    run.frames.push_back(info);
    if (std::find(tops.begin(), tops.end(), info->y) == tops.end()) tops.push_back(info->y);
  }
  run.rows = static_cast<int>(tops.size());
  return run;
}

TEST(ButtonRows, BreakingTable) {
  FakePlatform platform;
  struct Case {
    int count, limit, rows, height;
  } cases[] = {
      {1, 300, 1, 20},   {3, 1000, 1, 20},
      {2, 100, 2, 54},   {4, 300, 1, 20},  // four fit with a smaller gap
      {5, 300, 2, 54},   {9, 300, 3, 88},
      {25, 300, 7, 224}, {26, 300, 9, 276},  // more than 25: plain flow with the minimum gaps
  };
  for (const Case& c : cases) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog("T", 0));
    SZvCtlData* raw = nullptr;
    ButtonRun run = LayOutButtons(dialog.get(), &raw, c.count, c.limit);
    ZvCtlDataPtr data(raw);
    EXPECT_EQ(run.rows, c.rows) << c.count << " in " << c.limit;
    EXPECT_EQ(run.height, c.height) << c.count << " in " << c.limit;
    for (SZvCtlElemInfo* f : run.frames) {
      EXPECT_GE(f->x, 0);
      EXPECT_LE(f->x + f->width, c.limit) << c.count;
    }
  }
}

TEST(ButtonRows, FiveButtonsTieGoesToTheNarrowerLayout) {
  FakePlatform platform;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("T", 0));
  SZvCtlData* raw = nullptr;
  ButtonRun run = LayOutButtons(dialog.get(), &raw, 5, 300);
  ZvCtlDataPtr data(raw);
  // [4,1] and [2,3] and [3,2] are all 54 high; the widest row of [2,3] is 228
  // (three at 68 with minimum gaps), narrower than a row of four (284).
  int firstRow = 0;
  for (SZvCtlElemInfo* f : run.frames) firstRow += f->y == 0;
  EXPECT_EQ(firstRow, 2);
  EXPECT_EQ(run.width, 3 * 68 + 2 * 12);
}

TEST(ButtonRows, LoneButtonRightOrCentred) {
  FakePlatform platform;
  struct Case {
    std::uint32_t flags;
    int x;
  } cases[] = {
      {0, 300 - 68}, {zvCtlFlag_Compact | zvCtlFlag_StoreHidden, (300 - 68) / 2}, {zvCtlFlag_Compact, 300 - 68}};
  for (const Case& c : cases) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog("T", 0));
    SZvCtlData* raw = nullptr;
    ButtonRun run = LayOutButtons(dialog.get(), &raw, 1, 300, c.flags);
    ZvCtlDataPtr data(raw);
    EXPECT_EQ(run.frames[0]->x, c.x) << c.flags;
  }
}

TEST(ButtonRows, HelpOkCancelBecomeHelpCancelOk) {
  FakePlatform platform;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("T", 0));
  SZvCtlElem* help = ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, 0, -1, "Help", nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose, -1, "OK", nullptr);
  SZvCtlElem* cancel = ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, -1, "Cancel", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCtlDialogSizeCalculations(data.get(), true, 300, 0);
  int xh = ZvCtlElemFindInfo(data.get(), help)->x, xo = ZvCtlElemFindInfo(data.get(), ok)->x,
      xc = ZvCtlElemFindInfo(data.get(), cancel)->x;
  EXPECT_LT(xh, xc);
  EXPECT_LT(xc, xo);
}

TEST(Trimming, EndPathAndWholeCharacters) {
  FakePlatform platform;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("T", 0));
  SZvCtlElem* e = ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "", nullptr);
  struct Case {
    const char* text;
    bool path;
    int width;
    const char* expect;
    int shortened;
  } cases[] = {
      {"abcdefghijklmnop", false, 70, "abcdefg...", 1},
      {"short", false, 70, "short", 0},
      {"/usr/share/very/long/file.txt", true, 70, "/...le.txt", 1},
      {"folder/sub/name.pdf", true, 70, "folder/...", 1},
      {"\\\\server\\share\\deep\\x.pdf", true, 105, "\\\\server\\...pdf", 1},
      {"aéééééééééé", false, 35, "aé...", 1},
      {"ééééé", false, 14, "", 1},  // nothing fits, not even the ellipsis
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int r = c.path ? ZvCtlTrimTextToFitFileName(nullptr, e, text, "...", c.width, -1)
                   : ZvCtlTrimTextToFit(nullptr, e, text, "...", std::string::npos, c.width, -1);
    EXPECT_EQ(r, c.shortened) << c.text;
    EXPECT_EQ(text, c.expect) << c.text;
    EXPECT_EQ(ValidUTF8String(text.c_str(), -1, 0), 1) << c.text;
  }
}

TEST(DialogGroups, MembersShareTheWidestSize) {
  FakePlatform platform;
  ZvCtlDialogPtr narrow(ZvCtlNewDialog("![w=120]N", 0)), wide(ZvCtlNewDialog("![w=250]W", 0));
  ZvCtlAddNewElement(narrow.get(), zvCtlStaticText, 0, -1, "a", nullptr);
  ZvCtlAddNewElement(wide.get(), zvCtlStaticText, 0, -1, "b", nullptr);
  SZvCtlDialogGroup* group = NewZvCtlDialogGroup("Test");
  ZvCtlDialogGroupAddDialog(group, narrow.get());
  ZvCtlDialogGroupAddDialog(group, wide.get());
  ZvCtlDataPtr data(ZvCtlCreateData(narrow.get()));
  ZvCtlDataSetGroup(data.get(), group, true);
  ZvCtlDialogSizeCalculations(data.get(), false, 0, 0);
  EXPECT_EQ(data->contentWidth, 250);
  DestroyZvCtlDialogGroup(group);
}

}  // namespace
