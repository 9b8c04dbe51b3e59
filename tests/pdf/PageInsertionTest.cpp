// Page insertion and deletion with structure recovery, driven by the host's
// injected failures; duplicating pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"

namespace {

using zvhost::HostFailPageOperationAfter;
using zvhost::PageOperation;

std::vector<FixturePage> Pages(const std::string& prefix, int count) {
  std::vector<FixturePage> pages;
  for (int i = 0; i < count; ++i)
    pages.push_back({"<< /MediaBox [0 0 200 200] >>", {"% " + prefix + std::to_string(i)}});
  return pages;
}

// The first content comment of every page of an open document ("% s3" ...).
std::vector<std::string> Marks(PDDoc doc) {
  std::vector<std::string> marks;
  for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i) {
    PagePtr page(PDDocAcquirePage(doc, i));
    CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
    ASStm stm = CosStreamOpenStm(contents, cosOpenFiltered);
    char block[64];
    const ASTArraySize got = ASStmRead(block, 1, sizeof block, stm);
    ASStmClose(stm);
    marks.emplace_back(block, got);
  }
  return marks;
}

class PageInsertionTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(""); }
  // Fresh documents in a folder of their own (tag tells cases of one test apart).
  void Prepare(const std::string& tag) {
    InitGlobalAtomTable();
    UseEnglishMessages();
    source_.reset();
    target_.reset();
    folder_ =
        TestFolder("pageinsert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + tag);
    // The source carries a logical structure and is saved with it, so that
    // it opens unchanged.
    const std::string raw = MakeFixturePdf(folder_ + "/raw.pdf", Pages("s", 8));
    {
      DocPtr source = OpenPdf(raw);
      CosDoc cos = PDDocGetCosDoc(source.get());
      CosObj tree = CosNewDict(cos, true, 1);
      CosDictPut(tree, atom.Type, CosNewName(cos, false, ASAtomFromString("StructTreeRoot")));
      CosDictPut(CosDocGetRoot(cos), ASAtomFromString("StructTreeRoot"), tree);
      SavePdf(source.get(), folder_ + "/source.pdf");
    }
    source_ = OpenPdf(folder_ + "/source.pdf");
    target_ = OpenPdf(MakeFixturePdf(folder_ + "/target.pdf", Pages("t", 2)));
    CosDoc cos = PDDocGetCosDoc(target_.get());
    CosDictPut(CosDocGetRoot(cos), ASAtomFromString("StructTreeRoot"), CosNewDict(cos, true, 1));
  }
  void TearDown() override {
    HostFailPageOperationAfter(PageOperation::Insert, 0, 0);
    HostFailPageOperationAfter(PageOperation::Delete, 0, 0);
  }
  void Insert(ASInt32 after, ASInt32 start, ASInt32 count) {
    PDDocInsertPagesWithBadStructRecovery(target_.get(), after, source_.get(), start, count, 0,
                                          GetNullProgressMonitor(nullptr), nullptr, nullptr, nullptr);
  }
  CosObj SourceCatalog() { return CosDocGetRoot(PDDocGetCosDoc(source_.get())); }
  std::string folder_;
  DocPtr source_, target_;
};

TEST_F(PageInsertionTest, RefusedInsertionIsMadeInTwoHalves) {
  HostFailPageOperationAfter(PageOperation::Insert, 0, ErrBuildCode(ErrAlways, 3, 21));
  Insert(0, 3, 5);
  EXPECT_EQ(Marks(target_.get()), (std::vector<std::string>{"% t0", "% s3", "% s4", "% s5", "% s6", "% s7", "% t1"}));
  EXPECT_FALSE(DocHasStructure(target_.get()));
  EXPECT_TRUE(DocHasStructure(source_.get()));
}

TEST_F(PageInsertionTest, StructureFailurePartWayDeletesArrivalsAndRetries) {
  struct Case {
    ASInt32 after;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"% t0", "% s0", "% s1", "% s2", "% s3", "% s4", "% s5", "% s6", "% s7", "% t1"}},
      {-1, {"% s0", "% s1", "% s2", "% s3", "% s4", "% s5", "% s6", "% s7", "% t0", "% t1"}},
  };
  for (const Case& c : cases) {
    Prepare(std::to_string(c.after));
    CosObj treeBefore = CosDictGet(SourceCatalog(), ASAtomFromString("StructTreeRoot"));
    HostFailPageOperationAfter(PageOperation::Insert, 3, ErrBuildCode(ErrAlways, 17, 4));
    Insert(c.after, 0, 8);
    EXPECT_EQ(Marks(target_.get()), c.expected) << c.after;
    EXPECT_FALSE(DocHasStructure(target_.get()));
    EXPECT_TRUE(CosObjEqual(CosDictGet(SourceCatalog(), ASAtomFromString("StructTreeRoot")), treeBefore));
    EXPECT_FALSE(CosDictKnown(SourceCatalog(), ASAtomFromString("VELM_HideStructTreeRoot")));
    // Moving the source's structure aside and back leaves it unchanged in the host's eyes.
    EXPECT_EQ(PDDocGetFlags(source_.get()) & PDDocNeedsSave, 0);
    EXPECT_FALSE(CosDocIsDirty(PDDocGetCosDoc(source_.get())));
  }
}

TEST_F(PageInsertionTest, SourceWithoutStructureIsNeverGivenTheHiddenKey) {
  RemoveDocStructure(source_.get(), 0);
  HostFailPageOperationAfter(PageOperation::Insert, 2, ErrBuildCode(ErrAlways, 1, 15));
  Insert(1, 0, 4);  // after the last page
  EXPECT_EQ(PDDocGetNumPages(target_.get()), 6);
  EXPECT_FALSE(CosDictKnown(SourceCatalog(), ASAtomFromString("VELM_HideStructTreeRoot")));
  EXPECT_FALSE(DocHasStructure(source_.get()));
}

TEST_F(PageInsertionTest, OtherErrorsAndFailedRetriesPassOn) {
  HostFailPageOperationAfter(PageOperation::Insert, 1, ErrBuildCode(ErrAlways, 3, 99));
  EXPECT_THROW(Insert(0, 0, 3), HostException);
  HostFailPageOperationAfter(PageOperation::Insert, 0, 0);
  // (3, 21) for a single page cannot be split.
  HostFailPageOperationAfter(PageOperation::Insert, 0, ErrBuildCode(ErrAlways, 3, 21));
  EXPECT_THROW(Insert(0, 0, 1), HostException);
  EXPECT_TRUE(DocHasStructure(source_.get()));
}

TEST_F(PageInsertionTest, SaveVersionRisesToTheSource) {
  InitPDFSaveVersion(target_.get(), 1, 0);
  Insert(0, 0, 1);
  ASInt16 major = 0, minor = 0;
  PDDocGetVersion(source_.get(), &major, &minor);
  CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(target_.get()));
  EXPECT_EQ(CosIntegerValue(CosDictGet(catalog, ASAtomFromString("VELM_SaveMinorVersion"))), minor);
}

TEST_F(PageInsertionTest, DeletionRecoversFromStructureErrors) {
  HostFailPageOperationAfter(PageOperation::Delete, 2, ErrBuildCode(ErrAlways, 0, 3));
  PDDocDeletePagesWithBadStructRecovery(source_.get(), 1, 5, nullptr, nullptr);
  EXPECT_EQ(Marks(source_.get()), (std::vector<std::string>{"% s0", "% s6", "% s7"}));
  EXPECT_FALSE(DocHasStructure(source_.get()));

  // (1, 16) while pages remain to be deleted is a real failure.
  HostFailPageOperationAfter(PageOperation::Delete, 1, ErrBuildCode(ErrAlways, 1, 16));
  EXPECT_THROW(PDDocDeletePagesWithBadStructRecovery(source_.get(), 0, 1, nullptr, nullptr), HostException);
  HostFailPageOperationAfter(PageOperation::Delete, 0, ErrBuildCode(ErrAlways, 3, 36));
  EXPECT_THROW(
      PDDocDeletePagesWithErrorChecksAndRecovery(source_.get(), 0, 0, nullptr, nullptr, NewDocToDeleteFlags(false)),
      HostException);
  EXPECT_EQ(NewDocToDeleteFlags(true), 0u);
}

TEST_F(PageInsertionTest, DuplicatedPageKeepsOwnEntriesOnly) {
  {
    PagePtr page(PDDocAcquirePage(source_.get(), 2));
    CosObj dict = PDPageGetCosObj(page.get());
    CosDoc cos = PDDocGetCosDoc(source_.get());
    CosDictPut(dict, atom.Annots, CosNewArray(cos, false, 0));
    CosDictPut(dict, atom.Rotate, CosNewInteger(cos, false, 90));
    PDPageSetBox(page.get(), atom.TrimBox, ASFixedRect{10 * fixedOne, 190 * fixedOne, 190 * fixedOne, 10 * fixedOne});
  }
  PDDocDuplicatePage(source_.get(), 2, 7, false);
  PDDocDuplicatePage(source_.get(), 2, 8, true);
  ASSERT_EQ(PDDocGetNumPages(source_.get()), 10);
  EXPECT_EQ(Marks(source_.get())[8], "% s2");
  PagePtr copy(PDDocAcquirePage(source_.get(), 8));
  CosObj dict = PDPageGetCosObj(copy.get());
  EXPECT_FALSE(CosDictKnown(dict, atom.Annots));
  EXPECT_FALSE(CosDictKnown(dict, atom.CropBox));
  EXPECT_EQ(PDPageGetRotate(copy.get()), 90);
  ASFixedRect trim{};
  EXPECT_TRUE(PDPageGetBox(copy.get(), atom.TrimBox, &trim));
  EXPECT_EQ(trim.left, 10 * fixedOne);
  PagePtr withAnnots(PDDocAcquirePage(source_.get(), 9));
  EXPECT_TRUE(CosDictKnown(PDPageGetCosObj(withAnnots.get()), atom.Annots));
}

// Copies made from one reading of the page take its boxes, rotation and own
// entries as read, but its resources as they are when each copy is made: a
// merge onto earlier copies may give the page new ones.
TEST_F(PageInsertionTest, CopiesFromOneReadingTakeThePagesResourcesAfresh) {
  CosDoc cos = PDDocGetCosDoc(source_.get());
  CosObj dict{};
  {
    PagePtr page(PDDocAcquirePage(source_.get(), 2));
    dict = PDPageGetCosObj(page.get());
    CosDictPut(dict, atom.Rotate, CosNewInteger(cos, false, 270));
    CosDictPut(dict, atom.Annots, CosNewArray(cos, false, 0));
    PDPageSetBox(page.get(), atom.CropBox, ASFixedRect{5 * fixedOne, 195 * fixedOne, 195 * fixedOne, 5 * fixedOne});
    CosDictRemove(dict, atom.Resources);
  }
  const SPageCopyPlan plan = PDDocReadPageCopyPlan(source_.get(), 2, true);
  PDDocDuplicatePageByPlan(source_.get(), plan, 7);
  const CosObj resources = CosNewDict(cos, true, 1);
  CosDictPut(dict, atom.Resources, resources);
  PDDocDuplicatePageByPlan(source_.get(), plan, 8);
  ASSERT_EQ(PDDocGetNumPages(source_.get()), 10);
  for (const ASInt32 index : {8, 9}) {
    SCOPED_TRACE(index);
    PagePtr copy(PDDocAcquirePage(source_.get(), index));
    const CosObj copyDict = PDPageGetCosObj(copy.get());
    EXPECT_EQ(Marks(source_.get())[static_cast<size_t>(index)], "% s2");
    EXPECT_EQ(PDPageGetRotate(copy.get()), 270);
    EXPECT_TRUE(CosDictKnown(copyDict, atom.Annots));
    ASFixedRect crop{};
    PDPageGetCropBox(copy.get(), &crop);
    EXPECT_EQ(crop.left, 5 * fixedOne);
    EXPECT_EQ(CosObjEqual(CosDictGet(copyDict, atom.Resources), resources), index == 9);
  }
}

}  // namespace
