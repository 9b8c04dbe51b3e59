// Inserting pages: blank pages in groups, the condition and copies of file
// pages (collated and not), spread file insertion, and template pages from a
// background file with a repeating tail. Pages are told apart by the widths
// of their media boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostException.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "shell/InsertPages.h"
#include "shell/Templates.h"

namespace {

// Runs the insertion calls against small generated PDFs and reads the outcome back as a list of
// page widths, so one vector comparison checks the order, number and duplication of pages. Target
// documents have widths counted from 1 and source files start at an offset such as 200 or 300, so
// a width tells both the file and the page. Options travel in cabinets filled key by key, or as
// direct arguments. A refusal shows up either as collected shell messages with a false result or
// as a HostException code. Media boxes are 16.16 fixed point, so kOne is one point.
constexpr ASFixed kOne = 0x10000;

// A file whose page i (from 1) is first + i points wide.
std::string WidthsFile(const std::string& name, int count, int first) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i)
    pages.push_back(FixturePage{"<< /MediaBox [0 0 " + std::to_string(first + i) + " 100] >>", {}});
  // The path depends on the name alone, so a test that needs two different files at once must give
  // them different names. With first 300 and count 3 the pages are 301, 302 and 303 points wide.
  return MakeFixturePdf(TestFolder(name) + "/" + name + ".pdf", pages);
}

std::vector<int> Widths(PDDoc doc) {
  std::vector<int> widths;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) {
    // Acquiring takes a reference that has to be given back for each page. The box is copied into
    // a local first, so the page can be released before the width is worked out.
    PDPage page = PDDocAcquirePage(doc, i);
    ASFixedRect box{};
    PDPageGetMediaBox(page, &box);
    PDPageRelease(page);
    // Dividing by kOne drops any fraction, which loses nothing here because the fixtures use whole
    // points.
    widths.push_back((box.right - box.left) / kOne);
  }
  return widths;
}

class InsertPages : public ::testing::Test {
 protected:
  // Runs after each test, even one that stopped at a failed ASSERT, so template documents kept by
  // one test do not carry over into the next.
  void TearDown() override { ReleaseTemplateDocumentCache(); }
};

TEST_F(InsertPages, BlankGroupsEveryTwoPages) {
  struct Case {
    // The index counts from 0: with kInsertAfterNum, index 1 means after the second page, and an
    // interval of 2 then adds groups after pages 4 and 6. From the start, the groups come before
    // pages 1, 3 and 5, and none follows page 6.
    EInsertWhere where;
    ASInt32 index;
    std::vector<int> expected;
  } const cases[] = {
      {kInsertAtStart, 0, {50, 1, 2, 50, 3, 4, 50, 5, 6}},
      {kInsertAfterNum, 1, {1, 2, 50, 3, 4, 50, 5, 6, 50}},
  };
  for (const Case& c : cases) {
    DocPtr doc = OpenPdf(WidthsFile("six", 6, 0));
    ASInt32 first = -1;
    ASSERT_TRUE(InsertBlankPages(nullptr, doc.get(), 50 * kOne, 100 * kOne, CosNewNull(), c.where, 1, c.index, false,
                                 &first, 2));
    EXPECT_EQ(Widths(doc.get()), c.expected);
    // The reported position is the 0-based index of the first new page in the finished document,
    // so a blank placed after two pages reports 2.
    EXPECT_EQ(first, c.where == kInsertAtStart ? 0 : 2);
  }
  // AfterNum beyond the last page inserts nothing.
  DocPtr doc = OpenPdf(WidthsFile("six", 6, 0));
  ASInt32 first = -1;
  // The six pages have indexes 0 to 5, so index 6 is just past the end.
  EXPECT_FALSE(InsertBlankPages(nullptr, doc.get(), kOne, kOne, CosNewNull(), kInsertAfterNum, 1, 6, false, &first, 0));
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 6);
}

TEST_F(InsertPages, BlankPagesFromParametersUnderConditions) {
  struct Case {
    int pages;
    const char* condition;
    const char* relation;
    ASInt32 number;
    // "Until" trims the request to the pages needed to meet the relation: 5 pages need 3 more to
    // reach 8, which 4 divides, while 8 pages need none. "If" and "Unless" are all or nothing,
    // judged on the page count before the insertion.
    ASInt32 inserted;
  } const cases[] = {
      {5, "Until", "DivisibleBy", 4, 3},
      {8, "Until", "DivisibleBy", 4, 0},
      {6, "If", "Odd", 0, 0},
      {5, "If", "Odd", 0, 8},
      {5, "Until", "AtLeast", 7, 2},
      {5, "Unless", "LessThan", 9, 0},
      {5, "Until", "DivisibleBy", 0, 8},  // no divisor: no limit, never a division by zero
  };
  for (const Case& c : cases) {
    DocPtr doc = OpenPdf(WidthsFile("cond", c.pages, 0));
    ZvCabPtr params(ZvCabNewInner());
    // Every case asks for 8 pages, so a smaller result can only come from the condition.
    ZvCabPutInt(params.get(), "Count", 8);
    ZvCabPutAtom(params.get(), "Where", ASAtomFromString("AtEnd"));
    ZvCabPutAtom(params.get(), "Condition", ASAtomFromString(c.condition));
    ZvCabPutAtom(params.get(), "ConditionRelation", ASAtomFromString(c.relation));
    ZvCabPutInt(params.get(), "ConditionNumber", c.number);
    ZvCabPutCab(params.get(), "Page", NewPageSizeCabBlankPoints("B", false, 50, 60));
    // Starting at -1 shows that the call writes the count even when the condition leaves nothing
    // to insert.
    ASInt32 perGroup = -1, first = -1;
    // A condition that allows no pages is still a success: the call returns true and reports 0,
    // unlike the refusals tested below.
    ASSERT_TRUE(InsertBlankPagesFromCab(nullptr, doc.get(), params.get(), false, &perGroup, &first))
        << c.condition << c.relation;
    EXPECT_EQ(PDDocGetNumPages(doc.get()), c.pages + c.inserted) << c.condition << c.relation << c.pages;
    EXPECT_EQ(perGroup, c.inserted);
  }
}

TEST_F(InsertPages, BlankPagesNeedASizeAndAView) {
  DocPtr doc = OpenPdf(WidthsFile("size", 2, 0));
  struct Case {
    // "Custom" is given without a "Page" cabinet, so there is no size to use. The other two cases
    // fail because the view argument is null: one needs the current page for its size, the other
    // for its place.
    const char* whatSize;
    const char* where;
    const char* message;
  } const cases[] = {
      {"Custom", "AtEnd", "Please choose a page size."},
      {"SameAsCur", "AtEnd", "This needs a document window with a current page."},
      {"SameAsPage", "BeforeCur", "This needs a document window with a current page."},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutInt(params.get(), "Count", 1);
    ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString(c.whatSize));
    ZvCabPutAtom(params.get(), "Where", ASAtomFromString(c.where));
    // Declared inside the loop so that each case compares only the messages of its own call.
    CollectShellMessages messages;
    EXPECT_FALSE(InsertBlankPagesFromCab(nullptr, doc.get(), params.get(), false, nullptr, nullptr));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message}) << c.whatSize;
  }
  // The size of another page, as shown.
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "Count", 1);
  ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("SameAsPage"));
  // Page numbers in a cabinet count from 1, so this takes the size of the second page, 2 points
  // wide. Neither this size nor "AtStart" needs a view, so the call works without one.
  ZvCabPutInt(params.get(), "SizeAsPage", 2);
  ZvCabPutAtom(params.get(), "Where", ASAtomFromString("AtStart"));
  ASSERT_TRUE(InsertBlankPagesFromCab(nullptr, doc.get(), params.get(), false, nullptr, nullptr));
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{2, 1, 2}));
}

// Sets no "Range", in which case the whole file is inserted. Tests add range, place or condition
// keys to the returned cabinet as they need them.
ZvCabPtr FileParams(const std::string& path, ASInt32 copies, bool collate) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Path", path.c_str());
  ZvCabPutInt(params.get(), "Copies", copies);
  ZvCabPutBool(params.get(), "Collate", collate);
  return params;
}

TEST_F(InsertPages, FileCopiesCollatedAndNot) {
  const std::string three = WidthsFile("three", 3, 300);
  struct Case {
    bool collate;
    std::vector<int> expected;
  } const cases[] = {
      {true, {1, 301, 302, 303, 301, 302, 303, 301, 302, 303, 2}},
      {false, {1, 301, 301, 301, 302, 302, 302, 303, 303, 303, 2}},
  };
  for (const Case& c : cases) {
    DocPtr doc = OpenPdf(WidthsFile("two", 2, 0));
    ZvCabPtr params = FileParams(three, 3, c.collate);
    ASInt32 inserted = 0;
    // The second argument is the 0-based page to insert after, so 0 puts the nine pages between
    // the two existing ones. Collating repeats the file as a whole, while not collating repeats
    // each page before going on to the next.
    ASSERT_TRUE(InsertFilePages(doc.get(), 0, params.get(), false, &inserted));
    EXPECT_EQ(inserted, 9);
    EXPECT_EQ(Widths(doc.get()), c.expected) << c.collate;
  }
}

TEST_F(InsertPages, CopiesNeverExceedTheCondition) {
  const std::string one = WidthsFile("one", 1, 300);
  for (bool collate : {true, false}) {
    DocPtr doc = OpenPdf(WidthsFile("five", 5, 0));
    ZvCabPtr params = FileParams(one, 5, collate);
    // Five pages need three more to reach a multiple of 4, so only three of the five copies go in.
    // The source has a single page, so collating makes no difference to the result.
    ZvCabPutAtom(params.get(), "Condition", ASAtomFromString("Until"));
    ZvCabPutAtom(params.get(), "ConditionRelation", ASAtomFromString("DivisibleBy"));
    ZvCabPutInt(params.get(), "ConditionNumber", 4);
    ASInt32 inserted = 0;
    ASSERT_TRUE(InsertFilePages(doc.get(), 4, params.get(), false, &inserted));
    EXPECT_EQ(inserted, 3) << collate;
    EXPECT_EQ(Widths(doc.get()), (std::vector<int>{1, 2, 3, 4, 5, 301, 301, 301}));
  }
  // A short budget leaves the later pages of an uncollated block fewer copies.
  DocPtr doc = OpenPdf(WidthsFile("five", 5, 0));
  ZvCabPtr params = FileParams(WidthsFile("three", 3, 300), 3, false);
  ZvCabPutAtom(params.get(), "Condition", ASAtomFromString("Until"));
  ZvCabPutAtom(params.get(), "ConditionRelation", ASAtomFromString("AtLeast"));
  ZvCabPutInt(params.get(), "ConditionNumber", 12);
  // An index of -1 inserts before the first page. Going from 5 pages to at least 12 leaves room
  // for 7 of the 9 wanted: three of 301, three of 302 and one of 303. The count pointer may be
  // null.
  ASSERT_TRUE(InsertFilePages(doc.get(), -1, params.get(), false, nullptr));
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{301, 301, 301, 302, 302, 302, 303, 1, 2, 3, 4, 5}));
}

TEST_F(InsertPages, FileFailures) {
  DocPtr doc = OpenPdf(WidthsFile("two", 2, 0));
  ZvCabPtr none(ZvCabNewInner());
  // A cabinet without a path is reported by an exception, not by a message and a false result like
  // the bad ranges and files below. FAIL guards against the call returning normally.
  try {
    InsertFilePages(doc.get(), 0, none.get(), false, nullptr);
    FAIL() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), InsertNoFileError());
  }
  ZvCabPtr beyond = FileParams(WidthsFile("three", 3, 300), 1, true);
  ZvCabPutAtom(beyond.get(), "Range", ASAtomFromString("Pages"));
  // Only a first page past the end is refused. A last page past the end is cut back, as the range
  // from 2 to 9 at the end of this test shows.
  ZvCabPutInt(beyond.get(), "FromPage", 9);
  ZvCabPutInt(beyond.get(), "ToPage", 12);
  {
    CollectShellMessages messages;
    EXPECT_FALSE(InsertFilePages(doc.get(), 0, beyond.get(), false, nullptr));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The first page to insert is beyond the end of the file."});
  }
  // Zero copies makes the call return false, whereas a condition that leaves no room for blank
  // pages returns true.
  ZvCabPtr zero = FileParams(WidthsFile("three", 3, 300), 0, true);
  EXPECT_FALSE(InsertFilePages(doc.get(), 0, zero.get(), false, nullptr));
  // A missing file and a protected one are named in what is said.
  const std::string gone = TestFolder("gone") + "/gone.pdf";
  const std::string plain = WidthsFile("plain", 1, 500), locked = TestFolder("locked") + "/locked.pdf";
  // The command must succeed, otherwise the second case below would meet a missing file instead of
  // a protected one.
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 --modify=none -- '" + plain + "' '" + locked + "'"), 0);
  struct Refused {
    std::string path, message;
  } const refused[] = {
      {gone, "The file \"" + gone + "\" does not exist."},
      {locked, "The file \"" + locked + "\" is protected: its pages may not be inserted into another document."},
  };
  for (const Refused& r : refused) {
    CollectShellMessages messages;
    ZvCabPtr params = FileParams(r.path, 1, true);
    EXPECT_FALSE(InsertFilePages(doc.get(), 0, params.get(), false, nullptr));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{r.message});
  }
  // One check covers all the refusals above, since they share this document: none of them may have
  // left a page behind.
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
  // A range of the file, cut to its last page.
  ZvCabPtr range = FileParams(WidthsFile("three", 3, 300), 1, true);
  ZvCabPutAtom(range.get(), "Range", ASAtomFromString("Pages"));
  ZvCabPutInt(range.get(), "FromPage", 2);
  ZvCabPutInt(range.get(), "ToPage", 9);
  ASSERT_TRUE(InsertFilePages(doc.get(), 1, range.get(), false, nullptr));
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{1, 2, 302, 303}));
}

// A page number beyond the end is refused, naming it and the page count,
// before anything is inserted; the last page itself is a place to insert after.
TEST_F(InsertPages, PageNumbersBeyondTheEndAreRefused) {
  const std::string file = WidthsFile("three", 3, 300);
  struct Case {
    const char* name;
    bool fromFile;
    const char* key;
    ASInt32 page;
    bool refused;
    // Defaults to one page; only the last case overrides it, to show that a request for no blanks
    // is accepted even with a page number that does not exist.
    ASInt32 count = 1;
  } const cases[] = {
      {"blanks after 50", false, "PageNum", 50, true},        {"blanks after 7", false, "PageNum", 7, true},
      {"blanks after the last", false, "PageNum", 6, false},  {"blanks sized as page 9", false, "SizeAsPage", 9, true},
      {"file after 50", true, "PageNum", 50, true},           {"file after the last", true, "PageNum", 6, false},
      {"no blanks after 50", false, "PageNum", 50, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = OpenPdf(WidthsFile("six", 6, 0));
    ZvCabPtr params = c.fromFile ? FileParams(file, 1, true) : ZvCabPtr(ZvCabNewInner());
    ZvCabPutInt(params.get(), "Count", c.count);
    ZvCabPutAtom(params.get(), "Where", ASAtomFromString("AfterNum"));
    // A valid place is set first and then the key under test is written. When that key is
    // "PageNum" it replaces this 1; when it is "SizeAsPage" the place stays valid, so the size
    // page alone causes the refusal.
    ZvCabPutInt(params.get(), "PageNum", 1);
    if (!c.fromFile) ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("SameAsPage"));
    ZvCabPutInt(params.get(), c.key, c.page);
    CollectShellMessages messages;
    ASInt32 inserted = 0, first = 0;
    const bool done = c.fromFile ? InsertFilePagesFromCab(nullptr, doc.get(), params.get(), false, &inserted, &first)
                                 : InsertBlankPagesFromCab(nullptr, doc.get(), params.get(), false, &inserted, &first);
    EXPECT_EQ(done, !c.refused);
    if (c.refused) {
      EXPECT_EQ(messages.Texts(),
                std::vector<std::string>{"There is no page " + std::to_string(c.page) + ": the document has 6 pages."});
      EXPECT_EQ(PDDocGetNumPages(doc.get()), 6);
    } else {
      EXPECT_TRUE(messages.Texts().empty());
      // Compares growth rather than an exact count, because the file cases add three pages and the
      // blank cases one. With a count of 0 the document must stay as it was.
      EXPECT_EQ(PDDocGetNumPages(doc.get()) > 6, c.count > 0);
    }
  }
}

// Blank pages are capped, all groups together, before anything is made.
TEST_F(InsertPages, BlankCountsBeyondTheLimitAreRefused) {
  struct Case {
    ASInt32 count, interval;
    // The total the message must quote, which is the count times the number of groups. In the last
    // case 50000 pages would pass alone, but six groups make 300000.
    const char* asked;
  } const cases[] = {
      {2000000000, 0, "2000000000"},
      {kInsertMaxPages + 1, 0, "100001"},
      {kInsertMaxPages / 2, 1, "300000"},  // a group after each of the six pages
  };
  for (const Case& c : cases) {
    DocPtr doc = OpenPdf(WidthsFile("six", 6, 0));
    CollectShellMessages messages;
    // The call itself enforces the limit and reports it, so it holds for direct callers as well as
    // for those that pass a cabinet.
    EXPECT_FALSE(InsertBlankPages(nullptr, doc.get(), kOne, kOne, CosNewNull(), kInsertAtStart, c.count, 0, false,
                                  nullptr, c.interval));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"At most 100000 pages can be inserted at once; this "
                                                         "insertion asks for " +
                                                         std::string(c.asked) + "."});
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 6);
  }
}

TEST_F(InsertPages, FilePagesSpreadThroughTheDocument) {
  struct Case {
    // The 0-based page after which the first insertion goes, with -1 for the front. With an
    // interval of 2, a start of 1 inserts after pages 2, 4 and 6, but a start of -1 stops after
    // page 4 and adds nothing at the end.
    ASInt32 after;
    bool entire;
    ASInt32 perInsertion;
    // Decides what happens when the file runs out. One page at a time, a two-page file has nothing
    // left for the third place: repeating starts again at 301, otherwise that place stays empty.
    bool repeatFile;
    std::vector<int> expected;
  } const cases[] = {
      {-1, true, 0, true, {301, 302, 1, 2, 301, 302, 3, 4, 301, 302, 5, 6}},
      {1, false, 1, true, {1, 2, 301, 3, 4, 302, 5, 6, 301}},
      {1, false, 1, false, {1, 2, 301, 3, 4, 302, 5, 6}},
      {1, false, 0, true, {1, 2, 3, 4, 5, 6}},  // no pages an insertion: nothing
  };
  const std::string two = WidthsFile("pair", 2, 300);
  for (const Case& c : cases) {
    DocPtr doc = OpenPdf(WidthsFile("six", 6, 0));
    DocPtr file = OpenPdf(two);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutInt(params.get(), "RepeatInterval", 2);
    ZvCabPutBool(params.get(), "InsertEntireFile", c.entire);
    // Has no effect when the entire file goes in at each place, which is why the first case can
    // pass 0 and still insert both pages.
    ZvCabPutInt(params.get(), "PagesPerFileInsertion", c.perInsertion);
    ZvCabPutBool(params.get(), "RepeatFile", c.repeatFile);
    ASSERT_TRUE(InsertFilePagesWithRepeat(doc.get(), c.after, params.get(), file.get(), 0, 1, false));
    EXPECT_EQ(Widths(doc.get()), c.expected) << c.after << c.entire << c.repeatFile;
  }
}

// The bounds from and to are 0-based and inclusive, and repeat is how many pages at the end of
// that range are cycled once the range is used up; 0 means no repeat. Other fields start zeroed,
// so openFailed begins as false.
STemplateInfo Background(const std::string& path, ASInt32 from, ASInt32 to, ASInt32 repeat) {
  STemplateInfo info{};
  info.utf8Path = path;
  info.pathKind = kTemplatePathUtf8;
  info.from = from;
  info.to = to;
  info.repeat = repeat;
  return info;
}

TEST_F(InsertPages, TemplatePagesRepeatTheirTail) {
  const std::string ten = WidthsFile("ten", 10, 200);
  // File pages 3 to 5 are 204, 205 and 206 points wide. Seven pages use these three once and then
  // cycle the last two: 205, 206, 205, 206.
  STemplateInfo info = Background(ten, 3, 5, 2);
  DocPtr doc = OpenPdf(WidthsFile("one", 1, 0));
  ASInt32 first = -1;
  ASSERT_TRUE(InsertTemplatePages(nullptr, doc.get(), &info, 0, kInsertAtEnd, 7, 0, false, false, &first, 0));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(Widths(doc.get()), (std::vector<int>{1, 204, 205, 206, 205, 206, 205, 206}));
  ASFixed w = 0, h = 0;
  TemplatePageSize(&info, 4, true, &w, &h);
  EXPECT_EQ(w, 206 * kOne);  // template page 4 is file page 5
  // False because the three pages of the range differ in width.
  EXPECT_FALSE(TemplateAllSameSize(&info, true));
  // Without a repeat the fourth page raises the exhausted error.
  STemplateInfo once = Background(ten, 3, 5, 0);
  try {
    // Template pages count from 0, so 3 asks for a fourth page from a range of three.
    InsertTemplatePageIntoDoc(doc.get(), 0, &once, 3);
    FAIL() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), TemplateExhaustedError());
  }
  // Blank templates supply any number of pages of their size.
  STemplateInfo blank{};
  // A blank template needs no path or range: its own width and height describe each page it
  // supplies, so its pages are also all the same size.
  blank.blank = true;
  blank.blankWidth = 40 * kOne;
  blank.blankHeight = 80 * kOne;
  ASSERT_TRUE(InsertTemplatePages(nullptr, doc.get(), &blank, 0, kInsertAtStart, 2, 0, false, false, &first, 0));
  EXPECT_EQ(Widths(doc.get())[0], 40);
  EXPECT_EQ(Widths(doc.get())[1], 40);
  EXPECT_TRUE(TemplateAllSameSize(&blank, true));
}

TEST_F(InsertPages, ATemplateFileThatCannotBeOpenedIsTriedOnce) {
  const std::string folder = TestFolder("late");
  const std::string path = folder + "/late.pdf";
  // Kept outside the loop because the failure mark is stored in this struct. A fresh one for each
  // attempt would lose the mark and could open the file on the second try.
  STemplateInfo info = Background(path, 0, 0, 1);
  DocPtr doc = OpenPdf(WidthsFile("one", 1, 0));
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      InsertTemplatePageIntoDoc(doc.get(), 0, &info, 0);
      FAIL() << "no error";
    } catch (const HostException& e) {
      EXPECT_EQ(e.code(), TemplateCantOpenError());
    }
    // The mark is set before the exception reaches the caller and is still set after the second
    // attempt, which throws the same code.
    EXPECT_TRUE(info.openFailed);
    // The file appears, but the marked template does not try it again.
    if (attempt == 0) MakeFixturePdf(path, {FixturePage{}});
  }
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
}

TEST_F(InsertPages, NewDocumentsOpenOnlyWhenTheInsertionWorked) {
  // With no document open beforehand, the active one found later must come from the insertion.
  ASSERT_EQ(AVAppGetActiveDoc(), nullptr);
  ASInt32 first = -1;
  // A null document asks for a new one, which is opened in a window once its pages are in.
  ASSERT_TRUE(
      InsertBlankPages(nullptr, nullptr, 30 * kOne, 40 * kOne, CosNewNull(), kInsertAtEnd, 2, 0, false, &first, 0));
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Widths(AVDocGetPDDoc(view)), (std::vector<int>{30, 30}));
  char creator[64] = "";
  PDDocGetInfo(AVDocGetPDDoc(view), "Creator", creator, sizeof creator);
  EXPECT_STREQ(creator, "Velmar Folidor 5.3r");
  // Closed before the failing case, so that a null active document afterwards proves that no
  // window was opened.
  AVDocClose(view, true);
  // A file insertion into a new document that fails shows no window.
  ZvCabPtr params = FileParams(TestFolder("gone") + "/gone.pdf", 1, true);
  ZvCabPutAtom(params.get(), "Where", ASAtomFromString("NewDoc"));
  EXPECT_FALSE(InsertFilePagesFromCab(nullptr, nullptr, params.get(), false, nullptr, nullptr));
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  // Only the path changes; the place is still "NewDoc", so the same cabinet now succeeds.
  ZvCabPutStringCopy(params.get(), "Path", WidthsFile("three", 3, 300).c_str());
  ASInt32 inserted = 0;
  ASSERT_TRUE(InsertFilePagesFromCab(nullptr, nullptr, params.get(), false, &inserted, &first));
  EXPECT_EQ(inserted, 3);
  // Overwrites the value left by the blank insertion; a new document starts with the inserted
  // pages, so the index is 0.
  EXPECT_EQ(first, 0);
  view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Widths(AVDocGetPDDoc(view)), (std::vector<int>{301, 302, 303}));
  // Leaves no document open, which the assertion at the top of this test relies on if it runs
  // again in the same process.
  AVDocClose(view, true);
}

TEST_F(InsertPages, APlaceNeedsItsView) {
  // The result is the page to insert after, so -1 stands for the front. With neither view nor
  // document these places all give -1, and the number 7 plays no part.
  for (EInsertWhere where : {kInsertBeforeCur, kInsertAfterCur, kInsertAtStart, kInsertNewDoc})
    EXPECT_EQ(InsertWhereToPageNumBeforeEx(nullptr, nullptr, where, 7), -1) << where;
  DocPtr doc = OpenPdf(WidthsFile("three", 3, 0));
  // The end of a three-page document is after page index 2, whatever number is passed. For
  // kInsertAfterNum the number is itself the 0-based index and comes back unchanged.
  EXPECT_EQ(InsertWhereToPageNumBeforeEx(nullptr, doc.get(), kInsertAtEnd, 0), 2);
  EXPECT_EQ(InsertWhereToPageNumBeforeEx(nullptr, doc.get(), kInsertAfterNum, 1), 1);
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Where", ASAtomFromString("Elsewhere"));
  // An unknown place name is not an error; it falls back to inserting before the current page.
  EXPECT_EQ(InsertWhereFromCab(params.get()), kInsertBeforeCur);
}

}  // namespace
