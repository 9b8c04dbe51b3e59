// Page insertion and deletion with structure recovery, driven by the host's
// injected failures; duplicating pages.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageDestinations.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "tests/support/PageTreeCheck.h"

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
  PDDocDuplicatePage(source_.get(), 2, 7, kPageCopyNoAnnots);
  PDDocDuplicatePage(source_.get(), 2, 8, kPageCopyOwnAnnots);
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
  const SPageCopyPlan plan = PDDocReadPageCopyPlan(source_.get(), 2, kPageCopyOwnAnnots);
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

namespace {

// "T" of a field as text.
std::string FieldT(CosObj field) {
  ASTArraySize n = 0;
  const CosObj t = CosDictGet(field, ASAtomFromString("T"));
  const char* bytes = CosObjGetType(t) == CosString ? CosStringValue(t, &n) : nullptr;
  return bytes != nullptr ? std::string(bytes, n) : std::string();
}

// The names of the form's top-level fields, and of the kids of the one named
// "person", as "a b | kid kid".
std::string FormNames(PDDoc doc) {
  const CosObj form = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), atom.AcroForm);
  const CosObj fields = CosDictGet(form, ASAtomFromString("Fields"));
  std::string top, kids;
  for (ASTArraySize i = 0; i < CosArrayLength(fields); ++i) {
    const CosObj field = CosArrayGet(fields, i);
    top += (top.empty() ? "" : " ") + FieldT(field);
    if (FieldT(field) != "person") continue;
    const CosObj k = CosDictGet(field, atom.Kids);
    for (ASTArraySize j = 0; j < CosArrayLength(k); ++j) kids += (kids.empty() ? "" : " ") + FieldT(CosArrayGet(k, j));
  }
  return top + " | " + kids;
}

}  // namespace

// A page copied twice with its annotations: each copy has annotation objects
// of its own pointing at it (a note's pop-up stays its own note's), its
// fields are fields of their own named as a second insertion names them,
// listed where the originals are and holding the originals' values; a
// widget of a parent field gets a copy of that field. A copy that takes over
// the page's annotations (for page orders, which delete the original) points
// them at itself.
TEST_F(PageInsertionTest, CopiedPagesGetAnnotationsAndFieldsOfTheirOwn) {
  const std::string path = MakeFixturePdf(
      folder_ + "/form.pdf", {{"<< /MediaBox [0 0 200 200] /Annots [@2 @3 @4 @5] >>", {"% f0"}}},
      {"<< /T (person) /Kids [] >>", "<< /FT /Tx /T (city) /V (Paris) >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [10 10 90 30] /F 4 >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (age) /V (36) /Parent @0 /Rect [10 40 90 60] /F 4 >>",
       "<< /Type /Annot /Subtype /Widget /Parent @1 /Rect [10 70 90 90] /F 4 >>",
       "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] >>"});
  DocPtr doc = OpenPdf(path);
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj page0{};
  {
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    page0 = PDPageGetCosObj(page.get());
  }
  const CosObj annots = CosDictGet(page0, atom.Annots);
  // Links fixture objects cannot make: the form, the kid, the pop-up and /P.
  const CosObj person = CosDictGet(CosArrayGet(annots, 1), atom.Parent);
  CosArrayInsert(CosDictGet(person, atom.Kids), 0, CosArrayGet(annots, 1));
  const CosObj popup = CosNewDict(cos, true, 3);
  CosDictPut(popup, atom.Subtype, CosNewName(cos, false, ASAtomFromString("Popup")));
  CosDictPut(popup, atom.Parent, CosArrayGet(annots, 3));
  CosDictPut(CosArrayGet(annots, 3), ASAtomFromString("Popup"), popup);
  CosArrayInsert(annots, 4, popup);
  for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i)
    CosDictPut(CosArrayGet(annots, i), ASAtomFromString("P"), page0);
  const CosObj fields = CosNewArray(cos, false, 3);
  CosArrayInsert(fields, 0, CosArrayGet(annots, 0));
  CosArrayInsert(fields, 1, person);
  CosArrayInsert(fields, 2, CosDictGet(CosArrayGet(annots, 2), atom.Parent));
  const CosObj form = CosNewDict(cos, true, 1);
  CosDictPut(form, ASAtomFromString("Fields"), fields);
  CosDictPut(CosDocGetRoot(cos), atom.AcroForm, form);

  PDDocDuplicatePage(doc.get(), 0, 0, kPageCopyOwnAnnots);
  PDDocDuplicatePage(doc.get(), 0, 1, kPageCopyOwnAnnots);
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 3);
  EXPECT_EQ(FormNames(doc.get()), "name person city name_2 city_2 name_3 city_3 | age age_2 age_3");
  std::vector<CosObj> seen;
  for (ASInt32 p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    PagePtr page(PDDocAcquirePage(doc.get(), p));
    const CosObj dict = PDPageGetCosObj(page.get());
    const CosObj list = CosDictGet(dict, atom.Annots);
    ASSERT_EQ(CosArrayLength(list), 5u);
    for (ASTArraySize i = 0; i < 5; ++i) {
      const CosObj annot = CosArrayGet(list, i);
      for (const CosObj other : seen) EXPECT_FALSE(CosObjEqual(annot, other)) << i;
      seen.push_back(annot);
      EXPECT_TRUE(CosObjEqual(CosDictGet(annot, ASAtomFromString("P")), dict)) << i;
    }
    EXPECT_TRUE(CosObjEqual(CosDictGet(CosArrayGet(list, 3), ASAtomFromString("Popup")), CosArrayGet(list, 4)));
    EXPECT_TRUE(CosObjEqual(CosDictGet(CosArrayGet(list, 4), atom.Parent), CosArrayGet(list, 3)));
    // The value of the copied field of the kid widget is the original's.
    const CosObj city = CosDictGet(CosArrayGet(list, 2), atom.Parent);
    ASTArraySize n = 0;
    EXPECT_EQ(std::string(CosStringValue(CosDictGet(city, ASAtomFromString("V")), &n), 5), "Paris");
  }

  PDDocDuplicatePage(doc.get(), 2, 2, kPageCopyMovedAnnots);
  PagePtr moved(PDDocAcquirePage(doc.get(), 3)), original(PDDocAcquirePage(doc.get(), 2));
  const CosObj taken = CosDictGet(PDPageGetCosObj(moved.get()), atom.Annots);
  EXPECT_TRUE(
      CosObjEqual(CosArrayGet(taken, 0), CosArrayGet(CosDictGet(PDPageGetCosObj(original.get()), atom.Annots), 0)));
  EXPECT_TRUE(CosObjEqual(CosDictGet(CosArrayGet(taken, 0), ASAtomFromString("P")), PDPageGetCosObj(moved.get())));
  EXPECT_EQ(FormNames(doc.get()), "name person city name_2 city_2 name_3 city_3 | age age_2 age_3");
}

namespace {

CosObj PageDictAt(PDDoc doc, ASInt32 index) {
  PagePtr page(PDDocAcquirePage(doc, index));
  return PDPageGetCosObj(page.get());
}

// The page (0-based) a link of the page leads to, by "Dest" or a go-to
// action, explicit destinations only; -1 for none.
int LinkTarget(PDDoc doc, ASInt32 page, ASTArraySize link) {
  const CosObj annot = CosArrayGet(CosDictGet(PageDictAt(doc, page), atom.Annots), link);
  CosObj dest = CosDictGet(annot, ASAtomFromString("Dest"));
  const CosObj action = CosDictGet(annot, ASAtomFromString("A"));
  if (CosObjGetType(dest) != CosArray && CosObjGetType(action) == CosDict)
    dest = CosDictGet(action, ASAtomFromString("D"));
  if (CosObjGetType(dest) != CosArray) return -1;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i)
    if (CosObjEqual(CosArrayGet(dest, 0), PageDictAt(doc, i))) return i;
  return -1;
}

}  // namespace

// A copied page's links to itself lead to the copy (by an explicit
// destination or a named one, which the copy spells out); links to other
// pages stay, and pages copied together lead among themselves.
TEST_F(PageInsertionTest, CopiedLinksToThePagesCopiedLeadToTheCopies) {
  const std::string path = MakeFixturePdf(
      folder_ + "/links.pdf", {{"<< /MediaBox [0 0 200 200] >>", {"% a"}}, {"<< /MediaBox [0 0 200 200] >>", {"% b"}}});
  DocPtr doc = OpenPdf(path);
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  const CosObj first = PageDictAt(doc.get(), 0), second = PageDictAt(doc.get(), 1);
  const auto dest = [&](CosObj page) {
    const CosObj array = CosNewArray(cos, false, 2);
    CosArrayInsert(array, 0, page);
    CosArrayInsert(array, 1, CosNewName(cos, false, ASAtomFromString("Fit")));
    return array;
  };
  const auto link = [&](const char* key, CosObj value) {
    const CosObj annot = CosNewDict(cos, true, 3);
    CosDictPut(annot, atom.Subtype, CosNewName(cos, false, ASAtomFromString("Link")));
    CosDictPut(annot, ASAtomFromString(key), value);
    return annot;
  };
  // A shared go-to action to the page itself, a named destination "top" of
  // the page, a link to the second page.
  const CosObj action = CosNewDict(cos, true, 2);
  CosDictPut(action, ASAtomFromString("S"), CosNewName(cos, false, ASAtomFromString("GoTo")));
  CosDictPut(action, ASAtomFromString("D"), dest(first));
  const CosObj names = CosNewArray(cos, false, 2);
  CosArrayInsert(names, 0, CosNewString(cos, false, "top", 3));
  CosArrayInsert(names, 1, dest(first));
  const CosObj tree = CosNewDict(cos, true, 1), nameDict = CosNewDict(cos, true, 1);
  CosDictPut(tree, ASAtomFromString("Names"), names);
  CosDictPut(nameDict, ASAtomFromString("Dests"), tree);
  CosDictPut(CosDocGetRoot(cos), ASAtomFromString("Names"), nameDict);
  const CosObj annots = CosNewArray(cos, false, 4);
  CosArrayInsert(annots, 0, link("Dest", dest(first)));
  CosArrayInsert(annots, 1, link("A", action));
  CosArrayInsert(annots, 2, link("Dest", CosNewString(cos, false, "top", 3)));
  CosArrayInsert(annots, 3, link("Dest", dest(second)));
  CosDictPut(first, atom.Annots, annots);
  const CosObj back = CosNewArray(cos, false, 1);
  CosArrayInsert(back, 0, link("Dest", dest(first)));
  CosDictPut(second, atom.Annots, back);

  PDDocDuplicatePage(doc.get(), 0, 1, kPageCopyOwnAnnots);  // page 2: a copy of page 0
  for (ASTArraySize i = 0; i < 3; ++i) {
    EXPECT_EQ(LinkTarget(doc.get(), 2, i), 2) << i;
    EXPECT_EQ(LinkTarget(doc.get(), 0, i), i == 2 ? -1 : 0) << i;  // the original's stay as they were
  }
  EXPECT_EQ(LinkTarget(doc.get(), 2, 3), 1);
  // Both pages copied together: the copy of page 0 leads to the copy of page 1, and back.
  PDDocDuplicatePage(doc.get(), 0, 2, kPageCopyOwnAnnots);
  PDDocDuplicatePage(doc.get(), 1, 3, kPageCopyOwnAnnots);
  PointCopiedLinksAtCopies({first, second}, {PageDictAt(doc.get(), 3), PageDictAt(doc.get(), 4)});
  EXPECT_EQ(LinkTarget(doc.get(), 3, 3), 4);
  EXPECT_EQ(LinkTarget(doc.get(), 4, 0), 3);
  EXPECT_EQ(LinkTarget(doc.get(), 1, 0), 0);
  SavePdf(doc.get(), folder_ + "/copied.pdf");
  EXPECT_TRUE(QpdfCheck(folder_ + "/copied.pdf"));
}

// Page orders give each copy its original's label; a range beginning at a
// number past the host's integers keeps its number as it was read.
TEST_F(PageInsertionTest, CopiesTakeLabelsAsReadNeverCutOrWrapped) {
  const std::string path = MakeFixturePdf(folder_ + "/labels.pdf", {{"<< /MediaBox [0 0 200 200] >>", {"% a"}},
                                                                    {"<< /MediaBox [0 0 200 200] >>", {"% b"}}});
  {
    QPDF q;
    q.processFile(path.c_str());
    q.getRoot().replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /D >> 1 << /S /D /St "
                                                                  "9223372036854775807 >>] >>"));
    const std::string huge = folder_ + "/huge.pdf";  // the writer keeps the name until it writes
    QPDFWriter w(q, huge.c_str());
    w.write();
  }
  DocPtr huge = OpenPdf(folder_ + "/huge.pdf");
  SPageDestinationMap copies;
  for (ASInt32 p = 1; p >= 0; --p) {
    PDDocDuplicatePage(huge.get(), p, PDDocGetNumPages(huge.get()) - 1, kPageCopyMovedAnnots);
    NotePageCopy(&copies, huge.get(), p, PDDocGetNumPages(huge.get()) - 1);
  }
  RetargetPageDestinations(huge.get(), copies);
  PDDocDeletePages(huge.get(), 0, 1, nullptr, nullptr);
  SavePdf(huge.get(), folder_ + "/reversed.pdf");
  std::string out;
  RunCommand("qpdf --qdf --object-streams=disable '" + folder_ + "/reversed.pdf' - | tr -s ' \\n' ' '", &out);
  EXPECT_NE(out.find("/St 9223372036854775807"), std::string::npos) << out.substr(0, 2000);
  EXPECT_EQ(out.find("/St -"), std::string::npos);
  EXPECT_EQ(out.find("2147483647"), std::string::npos);
}

// A duplicated page of a tagged file (WeasyPrint's) claims no key of the
// structure's parent tree: its copied links have none of their own; a copy
// that stands for its original (a page order's, noted with NotePageCopy)
// takes the original's keys, its links keep theirs, and every structure
// element stays on a page of the tree.
TEST_F(PageInsertionTest, DuplicatedTaggedPagesClaimNoKeyOfTheirOriginal) {
  const std::string tagged = std::string(ZV_SOURCE_DIR) + "/tests/fixtures/weasyprint/tagged.pdf";
  {
    DocPtr doc = OpenPdf(tagged);
    PDDocDuplicatePage(doc.get(), 0, 3, kPageCopyOwnAnnots);
    const CosObj link = CosArrayGet(CosDictGet(PageDictAt(doc.get(), 4), atom.Annots), 0);
    EXPECT_FALSE(CosDictKnown(link, ASAtomFromString("StructParent")));
    SavePdf(doc.get(), folder_ + "/duplicated.pdf");
    EXPECT_EQ(pagetree::Lines(pagetree::PageTreeFaults(folder_ + "/duplicated.pdf")), "");
  }
  DocPtr doc = OpenPdf(tagged);
  SPageDestinationMap copies;
  for (ASInt32 p = 3; p >= 0; --p) {
    PDDocDuplicatePage(doc.get(), p, PDDocGetNumPages(doc.get()) - 1, kPageCopyMovedAnnots);
    NotePageCopy(&copies, doc.get(), p, PDDocGetNumPages(doc.get()) - 1);
  }
  RetargetPageDestinations(doc.get(), copies);
  PDDocDeletePages(doc.get(), 0, 3, nullptr, nullptr);
  SavePdf(doc.get(), folder_ + "/reversed.pdf");
  EXPECT_EQ(pagetree::Lines(pagetree::PageTreeFaults(folder_ + "/reversed.pdf")), "");
  const CosObj link = CosArrayGet(CosDictGet(PageDictAt(doc.get(), 3), atom.Annots), 0);
  EXPECT_EQ(CosIntegerValue(CosDictGet(link, ASAtomFromString("StructParent"))), 4);
  EXPECT_EQ(CosIntegerValue(CosDictGet(PageDictAt(doc.get(), 3), ASAtomFromString("StructParents"))), 0);
}
