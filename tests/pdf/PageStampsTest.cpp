// Page identity stamps: explicit insertion with stamps (checked in qpdf's
// JSON view of the saved file), overwrite chains, anonymous sources, stamp
// modes, and automatic stamping from the host's notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/messages/MessageTable.h"
#include "pdf/PdfAtoms.h"
#include "pdf/stamps/AutoStamping.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/stamps/PageStamps.h"

namespace {

// Each page carries its own index as a content comment, so the pages of one file differ.
std::vector<FixturePage> Pages(int count) {
  std::vector<FixturePage> pages;
  for (int i = 0; i < count; ++i) pages.push_back({"<< /MediaBox [0 0 200 200] >>", {"% p" + std::to_string(i)}});
  return pages;
}

// A page without a stamp gives a CosNull object, which is what the tests compare with. The stamp
// belongs to the document and can still be used after the page is released here.
CosObj StampOf(PDDoc doc, ASInt32 page) {
  PagePtr p(PDDocAcquirePage(doc, page));
  return CosDictGet(PDPageGetCosObj(p.get()), atom.VELM_pageid);
}

// "P" holds the page's index in its source, counted from 0.
ASInt32 PageIndexOf(CosObj stamp) { return CosIntegerValue(CosDictGet(stamp, ASAtomFromString("P"))); }

// The length comes from the call and not from a terminator, because UTF-16 text contains zero
// bytes.
std::string StringOf(CosObj s) {
  ASTArraySize n = 0;
  const char* b = CosStringValue(s, &n);
  return b ? std::string(b, n) : std::string();
}

class PageStampsTest : public ::testing::Test {
 protected:
  // The atoms must exist before a stamp is looked up. The mode is global and some tests change it,
  // so each test starts again from 1.
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    DefineStampPageMode(1);
    folder_ = TestFolder("stamps_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    sourcePath_ = MakeFixturePdf(folder_ + "/source.pdf", Pages(8));
    source_ = OpenPdf(sourcePath_);
    target_ = OpenPdf(MakeFixturePdf(folder_ + "/target.pdf", Pages(2)));
  }
  // The new pages go behind the page with index after, and -1 puts them at the front. The second
  // of the three flags is onlyRealSource, which is off here.
  void InsertAndStamp(PDDoc source, ASInt32 after, ASInt32 start, ASInt32 count, bool overwrite) {
    PDDocInsertAndStampPages(target_.get(), after, source, start, count, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             overwrite, false, false);
  }
  std::string folder_, sourcePath_;
  DocPtr source_, target_;
};

TEST_F(PageStampsTest, InsertedPagesCarryTheirSourceIdentityInTheSavedFile) {
  // Source pages 3, 4 and 5 go in behind page 0, so the target's own pages end up at 0 and 4 and
  // must stay unstamped.
  InsertAndStamp(source_.get(), 0, 3, 3, false);
  ASSERT_EQ(PDDocGetNumPages(target_.get()), 5);
  EXPECT_EQ(CosObjGetType(StampOf(target_.get(), 0)), CosNull);
  EXPECT_EQ(CosObjGetType(StampOf(target_.get(), 4)), CosNull);
  const std::string out = folder_ + "/stamped.pdf";
  SavePdf(target_.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  std::string json;
  ASSERT_EQ(RunCommand("qpdf --json --json-key=qpdf '" + out + "'", &json), 0);
  for (const char* p : {"\"/P\": 3", "\"/P\": 4", "\"/P\": 5"}) EXPECT_NE(json.find(p), std::string::npos) << p;
  EXPECT_NE(json.find("/VELM_pageid"), std::string::npos);
  // In qpdf's JSON a text string is written with the prefix "u:".
  EXPECT_NE(json.find("u:" + sourcePath_), std::string::npos) << "source path in /F";
  EXPECT_NE(json.find("u:D:20"), std::string::npos) << "a PDF date in /D";
  // These pages had no earlier stamp, so there is nothing to chain.
  EXPECT_EQ(json.find("/Prev"), std::string::npos);
}

// The Unicode path keeps every character, those beyond U+FFFF too, and the
// whole of a long path: it reads back as the file's path.
TEST_F(PageStampsTest, TheUnicodePathIsTheWholePathWithEveryCharacter) {
  DefineStampPageMode(3);
  // The path grows by short folder names, because a file system limits each single name far below
  // the 3,200 characters wanted in all.
  std::string folder = folder_;
  while (folder.size() < 3200) folder += "/deeper-folder-name";
  std::filesystem::create_directories(folder);
  // The four bytes are the UTF-8 form of U+1F600, which takes two 16-bit units in UTF-16.
  const std::string path = MakeFixturePdf(folder + "/src\xF0\x9F\x98\x80.pdf", Pages(1));
  DocPtr source = OpenPdf(path);
  ASSERT_TRUE(source);
  InsertAndStamp(source.get(), -1, 0, 1, false);
  char text[8192];
  ASSERT_TRUE(UnicodeCosStringToUTF8(CosDictGet(StampOf(target_.get(), 0), ASAtomFromString("UF")), text, sizeof text));
  EXPECT_EQ(std::string(text), path);
  DefineStampPageMode(1);
}

TEST_F(PageStampsTest, OverwriteChainsThePreviousStamp) {
  InsertAndStamp(source_.get(), 0, 3, 3, false);
  PagePtr page(PDDocAcquirePage(target_.get(), 1));
  // Without overwriting, the call leaves an existing stamp alone, so "P" is still the 3 from the
  // insertion.
  StampPage(page.get(), nullptr, 0, false, false);  // not overwritten
  EXPECT_EQ(PageIndexOf(StampOf(target_.get(), 1)), 3);
  // The number is added to the page's own index: 1 + 10 = 11. The earlier stamp is kept under
  // "Prev".
  StampPage(page.get(), nullptr, 10, true, false);
  CosObj stamp = StampOf(target_.get(), 1);
  EXPECT_EQ(PageIndexOf(stamp), 11);
  CosObj previous = CosDictGet(stamp, ASAtomFromString("Prev"));
  ASSERT_EQ(CosObjGetType(previous), CosDict);
  EXPECT_EQ(PageIndexOf(previous), 3);
  // Removing the stamp takes the whole chain with it and does not bring the previous one back.
  UnstampPage(page.get());
  EXPECT_EQ(CosObjGetType(StampOf(target_.get(), 1)), CosNull);
}

TEST_F(PageStampsTest, NeverSavedSourceGetsTheAnonymousTextAndModeDecidesUF) {
  DocPtr fresh(PDDocCreate());
  // The temporary PagePtr releases the page at the end of the statement; the page itself stays in
  // the document.
  PagePtr(PDDocCreatePage(fresh.get(), -1, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0}));
  DefineStampPageMode(3);
  InsertAndStamp(fresh.get(), -1, 0, 1, false);
  CosObj stamp = StampOf(target_.get(), 0);
  EXPECT_EQ(StringOf(CosDictGet(stamp, atom.F)), GetSystemMessage("stamp1.anonfile"));
  EXPECT_EQ(CosObjGetType(CosDictGet(stamp, ASAtomFromString("UF"))), CosString);
  // The Unicode path is a text string: byte-order mark and the text, no terminator.
  const std::string uf = StringOf(CosDictGet(stamp, ASAtomFromString("UF")));
  // Two bytes of mark and at least one 16-bit unit. The check also keeps the substr calls below
  // within the string.
  ASSERT_GE(uf.size(), 4u);
  EXPECT_EQ(uf.substr(0, 2), "\xFE\xFF");
  EXPECT_NE(uf.substr(uf.size() - 2), std::string(2, '\0'));
  EXPECT_EQ(uf.size() % 2, 0u);

  DefineStampPageMode(1);
  // The target now has three pages, so inserting behind index 2 puts the new page at 3.
  InsertAndStamp(source_.get(), 2, 0, 1, false);
  EXPECT_EQ(CosObjGetType(CosDictGet(StampOf(target_.get(), 3), ASAtomFromString("UF"))), CosNull);
  // With onlyRealSource, a delete-on-close source leaves pages unstamped.
  PDDocSetFlags(fresh.get(), PDDocDeleteOnClose);
  // The new page goes to the front, so index 0 is no longer the page that was stamped above.
  PDDocInsertAndStampPages(target_.get(), -1, fresh.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false,
                           true, false);
  EXPECT_EQ(CosObjGetType(StampOf(target_.get(), 0)), CosNull);
}

TEST_F(PageStampsTest, SuspensionIsRestoredToThePreviousValue) {
  // A value other than 0 or 1 shows that the earlier value comes back, which a plain reset to 0
  // would not do.
  suspendAutoStamping = 2;
  InsertAndStamp(source_.get(), 0, 0, 1, false);
  EXPECT_EQ(suspendAutoStamping, 2);
  suspendAutoStamping = 0;
}

// A status box that counts how often it was shown.
int gBoxShown = 0;
// The counter is increased here alone, so it tells how often the box was opened.
void BoxPush() { ++gBoxShown; }
void BoxText(const char*) {}
ASProgressMonitor BoxMonitor(void**) { return nullptr; }
ASCancelProc BoxCancel(void**) { return nullptr; }
void BoxPop() {}
const SStampStatusBox kCountingBox = {BoxPush, BoxText, BoxMonitor, BoxCancel, BoxPop};

TEST_F(PageStampsTest, AutomaticStampingFollowsUserInsertions) {
  // The static variable makes registration happen once per process, even when the test is
  // repeated.
  static bool registered = InitAutoStamping();
  ASSERT_TRUE(registered);
  SetAutoStamping(true);
  SetStampStatusBox(&kCountingBox);
  struct Case {
    int pages;
    int shown;
  } cases[] = {{50, 0}, {51, 1}};
  for (const Case& c : cases) {
    DocPtr big = OpenPdf(MakeFixturePdf(folder_ + "/big" + std::to_string(c.pages) + ".pdf", Pages(c.pages)));
    DocPtr target = OpenPdf(MakeFixturePdf(folder_ + "/t" + std::to_string(c.pages) + ".pdf", Pages(2)));
    gBoxShown = 0;
    PDDocInsertPages(target.get(), 0, big.get(), 0, c.pages, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(gBoxShown, c.shown) << c.pages;
    // The existing pages got their own identity first, the new ones the source's.
    EXPECT_EQ(PageIndexOf(StampOf(target.get(), 0)), 0);
    // The target's second page moved from 1 to the place behind the new pages, for example 51 when
    // 50 came in. Its stamp still says 1, which shows that it was made before the insertion.
    EXPECT_EQ(PageIndexOf(StampOf(target.get(), c.pages + 1)), 1);
    EXPECT_EQ(PageIndexOf(StampOf(target.get(), c.pages)), c.pages - 1);
    // The whole document is stamped once until it is saved.
    PagePtr first(PDDocAcquirePage(target.get(), 0));
    // The stamp is removed by hand as a probe. The next change must not bring it back, whereas a
    // change after the save must.
    UnstampPage(first.get());
    PDDocDeletePages(target.get(), 1, 1, nullptr, nullptr);
    EXPECT_EQ(CosObjGetType(StampOf(target.get(), 0)), CosNull);
    SavePdf(target.get(), folder_ + "/saved" + std::to_string(c.pages) + ".pdf");
    PDDocDeletePages(target.get(), 1, 1, nullptr, nullptr);
    EXPECT_EQ(CosObjGetType(StampOf(target.get(), 0)), CosDict);
  }
  // Off: nothing is stamped.
  SetAutoStamping(false);
  DocPtr target = OpenPdf(MakeFixturePdf(folder_ + "/off.pdf", Pages(2)));
  // The new page lands at index 1, where a stamp would have appeared with automatic stamping on.
  PDDocInsertPages(target.get(), 0, source_.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CosObjGetType(StampOf(target.get(), 1)), CosNull);
  SetStampStatusBox(nullptr);
}

}  // namespace
