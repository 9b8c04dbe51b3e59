// A transform of one page changes only what that page alone reaches: stamps
// that share one appearance (a pdfTeX file) keep their look on the pages not
// turned, an annotation or "Annots" array listed on two pages is copied for
// the page that moves, and a command's run walks each document once, again
// only after its pages changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PdfTestSupport.h"
#include "pdf/PageOwnership.h"
#include "pdf/PageTransforms.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pageinsert/PageInsertion.h"

namespace {

ASAtom OwnKey(const char* name) { return ASAtomFromString(name); }

double OwnNum(CosObj o) { return CosObjGetType(o) == CosInteger ? CosIntegerValue(o) : CosFloatValue(o); }

// The pdfTeX file of two pages whose Stamp annotations name one appearance.
std::string StampsPdf() { return std::string(ZV_SOURCE_DIR) + "/tests/fixtures/pdftex/stamps.pdf"; }

CosObj PageDict(PDDoc doc, ASInt32 n) {
  PagePtr page(PDDocAcquirePage(doc, n));
  return PDPageGetCosObj(page.get());
}

CosObj FirstAnnot(PDDoc doc, ASInt32 n) { return CosArrayGet(CosDictGet(PageDict(doc, n), OwnKey("Annots")), 0); }

CosObj NormalAppearance(PDDoc doc, ASInt32 n) {
  return CosDictGet(CosDictGet(FirstAnnot(doc, n), OwnKey("AP")), OwnKey("N"));
}

// True while an appearance's matrix is the identity (or it has none).
bool Unturned(CosObj stream) {
  const CosObj matrix = CosDictGet(CosStreamDict(stream), OwnKey("Matrix"));
  if (CosObjGetType(matrix) != CosArray) return true;
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  for (ASTArraySize i = 0; i < 6; ++i)
    if (OwnNum(CosArrayGet(matrix, i)) != identity[i]) return false;
  return true;
}

// The stamps' pages: every transform of page 1 leaves page 2 as it rendered
// before, pixel for pixel, and turns page 1's own copy of the appearance.
TEST(PageOwnership, StampsSharingAnAppearanceKeepTheirLookOnPagesNotTurned) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  struct Case {
    const char* name;
    std::function<void(PDPage)> transform;
  } const cases[] = {
      {"free rotation in place", [](PDPage p) { FreeRotatePagePreserveSize(p, 30, false, false, true); }},
      {"free rotation", [](PDPage p) { FreeRotatePage(p, 90, false, true); }},
      {"rotation made geometry",
       [](PDPage p) {
         PDPageSetRotate(p, 90);
         FlattenRotate(p, 0, true);
       }},
      {"a mirroring matrix", [](PDPage p) { ApplyMatrixToPage(p, 0, true, MatrixFromFloat(-1, 0, 0, 1, 300, 0)); }},
  };
  const std::string folder = TestFolder("shared-stamps");
  int width = 0, height = 0;
  const std::string before = RenderPixels(StampsPdf(), 2, 72, &width, &height);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = OpenPdf(StampsPdf());
    ASSERT_TRUE(CosObjEqual(NormalAppearance(doc.get(), 0), NormalAppearance(doc.get(), 1)));
    {
      PagePtr page(PDDocAcquirePage(doc.get(), 0));
      c.transform(page.get());
    }
    const CosObj turned = NormalAppearance(doc.get(), 0), kept = NormalAppearance(doc.get(), 1);
    EXPECT_FALSE(CosObjEqual(turned, kept)) << "page 1 has an appearance of its own";
    EXPECT_FALSE(Unturned(turned));
    EXPECT_TRUE(Unturned(kept)) << "page 2's appearance was not turned";
    const std::string out = folder + "/out.pdf";
    SavePdf(doc.get(), out);
    ASSERT_TRUE(QpdfCheck(out));
    int w = 0, h = 0;
    const std::string after = RenderPixels(out, 2, 72, &w, &h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    EXPECT_EQ(PixelDifference(before, after, 0), 0.0);
  }
}

// Objects a damaged or frugal file lists on two pages: the page moved gets
// copies (its annotation names it as its page, a widget's copy joins its
// field), the other page keeps the originals where they were.
TEST(PageOwnership, AnAnnotationOnTwoPagesIsCopiedForThePageMoved) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  struct Case {
    const char* name;
    std::string page1, page2;
    std::vector<std::string> objects;
    bool widget;
  };
  const std::vector<std::string> square = {
      "[100 150 200 150 100 100 200 100]",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 150] /QuadPoints @0 >>",
  };
  // The field names its widget by a reference the fixture cannot write
  // forward: the widget is put in the field's kids below.
  const std::vector<std::string> field = {
      "<< /FT /Tx /T (name) /Kids [] >>",
      "<< /Type /Annot /Subtype /Widget /Rect [100 100 200 150] /Parent @0 >>",
  };
  const Case cases[] = {
      {"one annotation in two arrays", "<< /MediaBox [0 0 400 300] /Annots [@1] >>",
       "<< /MediaBox [0 0 400 300] /Annots [@1] >>", square, false},
      {"one array on two pages",
       "<< /MediaBox [0 0 400 300] /Annots @2 >>",
       "<< /MediaBox [0 0 400 300] /Annots @2 >>",
       {square[0], square[1], "[@1]"},
       false},
      {"a widget on two pages", "<< /MediaBox [0 0 400 300] /Annots [@1] >>",
       "<< /MediaBox [0 0 400 300] /Annots [@1] >>", field, true},
  };
  const std::string folder = TestFolder("shared-annots");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/in.pdf", {{c.page1, {}}, {c.page2, {}}}, c.objects));
    if (c.widget) {
      const CosObj widget = FirstAnnot(doc.get(), 0);
      const CosObj kids = CosDictGet(CosDictGet(widget, OwnKey("Parent")), OwnKey("Kids"));
      CosArrayInsert(kids, 0, widget);
    }
    {
      PagePtr page(PDDocAcquirePage(doc.get(), 0));
      ScalePage(page.get(), 0.5);
    }
    const CosObj moved = FirstAnnot(doc.get(), 0), kept = FirstAnnot(doc.get(), 1);
    ASSERT_FALSE(CosObjEqual(moved, kept));
    EXPECT_EQ(OwnNum(CosArrayGet(CosDictGet(moved, OwnKey("Rect")), 2)), 100);
    EXPECT_EQ(OwnNum(CosArrayGet(CosDictGet(kept, OwnKey("Rect")), 2)), 200);
    if (!c.widget) {
      EXPECT_EQ(OwnNum(CosArrayGet(CosDictGet(moved, OwnKey("QuadPoints")), 0)), 50);
      EXPECT_EQ(OwnNum(CosArrayGet(CosDictGet(kept, OwnKey("QuadPoints")), 0)), 100);
      EXPECT_TRUE(CosObjEqual(CosDictGet(moved, OwnKey("P")), PageDict(doc.get(), 0)));
    } else {
      const CosObj kids = CosDictGet(CosDictGet(kept, OwnKey("Parent")), OwnKey("Kids"));
      ASSERT_EQ(CosArrayLength(kids), 2u) << "the field has a widget on each page";
      EXPECT_TRUE(CosObjEqual(CosArrayGet(kids, 1), moved));
    }
    const std::string out = folder + "/out.pdf";
    SavePdf(doc.get(), out);
    EXPECT_TRUE(QpdfCheck(out));
  }
}

// A run walks each document once however many pages it turns; a page copied
// in the run (which shares its original's appearance) is taken into what the
// walk found, without walking every page again, so the copy keeps its look;
// a page deleted makes the next turn walk again.
TEST(PageOwnership, ARunWalksOnceAndAgainAfterItsPagesChange) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  const std::string folder = TestFolder("reach-batch");
  std::vector<FixturePage> pages(6,
                                 FixturePage{"<< /MediaBox [0 0 300 200] /Annots [<< /Type /Annot /Subtype /Stamp /F 4 "
                                             "/Rect [100 140 200 170] /AP << /N @0 >> >>] >>",
                                             {}});
  DocPtr doc = OpenPdf(
      MakeFixturePdf(folder + "/in.pdf", pages,
                     {"<< /Type /XObject /Subtype /Form /BBox [0 0 100 30] >> stream\n0 0 1 rg 0 0 12 30 re f"}));
  const PageReachBatch batch;
  const std::size_t walks = PageReachWalks();
  for (ASInt32 i = 0; i < 6; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    FreeRotatePagePreserveSize(page.get(), 10, false, false, false);
  }
  EXPECT_EQ(PageReachWalks() - walks, 1u);
  // Page 1's turned appearance is now its own; its copy shares it.
  PDDocDuplicatePage(doc.get(), 0, 0, kPageCopyOwnAnnots);
  ASSERT_TRUE(CosObjEqual(NormalAppearance(doc.get(), 0), NormalAppearance(doc.get(), 1)));
  const std::string matrixBefore = std::to_string(
      OwnNum(CosArrayGet(CosDictGet(CosStreamDict(NormalAppearance(doc.get(), 1)), OwnKey("Matrix")), 1)));
  {
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    FreeRotatePagePreserveSize(page.get(), 10, false, false, false);
  }
  EXPECT_EQ(PageReachWalks() - walks, 1u);
  EXPECT_FALSE(CosObjEqual(NormalAppearance(doc.get(), 0), NormalAppearance(doc.get(), 1)));
  EXPECT_EQ(std::to_string(
                OwnNum(CosArrayGet(CosDictGet(CosStreamDict(NormalAppearance(doc.get(), 1)), OwnKey("Matrix")), 1))),
            matrixBefore)
      << "the copy's appearance kept its turn";
  PDDocDeletePages(doc.get(), 6, 6, nullptr, nullptr);
  {
    PagePtr page(PDDocAcquirePage(doc.get(), 1));
    FreeRotatePagePreserveSize(page.get(), 10, false, false, false);
  }
  EXPECT_EQ(PageReachWalks() - walks, 2u);
}

}  // namespace
