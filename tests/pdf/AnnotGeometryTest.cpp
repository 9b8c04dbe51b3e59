// Annotations follow their page's content through every page transform: a
// square drawn round a word still surrounds it (pdftotext's word against the
// square's /Rect), a highlight's quadrilateral and an ink stroke still cover
// it, a link's destination on the page moves with it, and a page whose
// rotation becomes geometry shows its annotations as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "pdf/AnnotGeometry.h"
#include "pdf/Matrices.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageTransforms.h"
#include "pdf/PdfAtoms.h"

namespace {

ASAtom Key(const char* name) { return ASAtomFromString(name); }

double Num(CosObj o) { return CosObjGetType(o) == CosInteger ? CosIntegerValue(o) : CosFloatValue(o); }

struct Bounds {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  void Add(double x, double y) {
    left = std::min(left, x), right = std::max(right, x);
    bottom = std::min(bottom, y), top = std::max(top, y);
  }
  bool Holds(double x, double y) const { return x > left && x < right && y > bottom && y < top; }
};

// The bounds of the x y pairs of an array (of arrays, for /InkList).
Bounds PointsBounds(CosObj array) {
  Bounds b;
  for (ASTArraySize i = 0; i < CosArrayLength(array); ++i) {
    const CosObj item = CosArrayGet(array, i);
    if (CosObjGetType(item) == CosArray) {
      const Bounds inner = PointsBounds(item);
      b.Add(inner.left, inner.bottom);
      b.Add(inner.right, inner.top);
    } else if (i % 2 == 1) {
      b.Add(Num(CosArrayGet(array, i - 1)), Num(item));
    }
  }
  return b;
}

// The word "Boxed" at (100, 150) in 20-point Helvetica with a square round it
// (with an appearance: a red frame with a blue bar at its left, which only a
// turned appearance keeps at the word's left), a highlight and an ink stroke over it and
// a link whose destination is just above its top left corner. The
// highlight and the ink stroke are hidden, so that only the square's own
// appearance shows in the renders.
constexpr char kWord[] = "BT /F1 20 Tf 100 150 Td (Boxed) Tj ET";
const std::vector<std::string> kAnnots = {
    "<< /Type /XObject /Subtype /Form /BBox [0 0 70 27] >> stream\n1 0 0 RG 3 w 2 2 66 23 re S 0 0 1 rg 0 0 12 27 re f",
    "<< /Type /Annot /Subtype /Square /F 4 /Rect [95 143 165 170] /RD [1 1 1 1] /C [1 0 0] /AP << /N @0 >> >>",
    "<< /Type /Annot /Subtype /Highlight /F 2 /Rect [95 143 165 170] /QuadPoints [95 170 165 170 95 143 165 143] >>",
    "<< /Type /Annot /Subtype /Ink /F 2 /Rect [95 143 165 170] /InkList [[95 143 165 170]] >>",
    "<< /Type /Annot /Subtype /Link /Rect [95 143 165 170] /Border [0 0 0] >>",
};

TEST(AnnotGeometry, AnnotationsFollowEveryPageTransform) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  struct Case {
    const char* name;
    int rotate;
    std::function<void(PDPage)> transform;
    bool looksTheSame;  // the page shows as before: its renders compare
  };
  const Case cases[] = {
      {"uniform scaling", 0, [](PDPage p) { ScalePage(p, 0.5); }, false},
      {"separate scaling of a turned page", 90, [](PDPage p) { ScalePageSeparately(p, 2, 0.5, false); }, false},
      {"rotation made geometry", 90, [](PDPage p) { FlattenRotate(p, 0, true); }, true},
      {"rotation made geometry, half turn", 180, [](PDPage p) { FlattenRotate(p, 0, true); }, true},
      {"creep squeeze of a turned page", 270, [](PDPage p) { ScalePageForCreepRight(p, FloatToFixed(60), 0); }, false},
      {"free rotation in place", 0, [](PDPage p) { FreeRotatePagePreserveSize(p, 30, false, false, true); }, false},
      {"free rotation", 0, [](PDPage p) { FreeRotatePage(p, 90, false, true); }, false},
      {"a matrix", 0, [](PDPage p) { ApplyMatrixToPage(p, 0, true, MatrixFromFloat(1, 0, 0, 1, 50, -40)); }, false},
  };
  const std::string folder = TestFolder("annotgeometry");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = MakeFixturePdf(
        folder + "/in.pdf",
        {{"<< /MediaBox [0 0 400 300] /Rotate " + std::to_string(c.rotate) + " /Annots [@1 @2 @3 @4] >>", {kWord}}},
        kAnnots);
    DocPtr doc = OpenPdf(in);
    {
      PagePtr page(PDDocAcquirePage(doc.get(), 0));
      const CosObj dict = PDPageGetCosObj(page.get());
      // The link's destination names its own page, which a fixture object cannot.
      const CosDoc cos = PDDocGetCosDoc(doc.get());
      const CosObj dest = CosNewArray(cos, false, 5);
      CosArrayPut(dest, 0, dict);
      CosArrayPut(dest, 1, CosNewName(cos, false, Key("XYZ")));
      CosArrayPut(dest, 2, CosNewInteger(cos, false, 90));
      CosArrayPut(dest, 3, CosNewInteger(cos, false, 175));
      CosArrayPut(dest, 4, CosNewInteger(cos, false, 0));
      CosDictPut(CosArrayGet(CosDictGet(dict, atom.Annots), 3), Key("Dest"), dest);
      c.transform(page.get());
    }
    const std::string out = folder + "/out.pdf";
    SavePdf(doc.get(), out);
    ASSERT_TRUE(QpdfCheck(out));
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), atom.Annots);
    ASFixedRect crop{};
    PDPageGetCropBox(page.get(), &crop);
    NormaliseRect(&crop);
    const double left = FixedToFloat(crop.left), bottom = FixedToFloat(crop.bottom), top = FixedToFloat(crop.top),
                 right = FixedToFloat(crop.right);
    // pdftotext's words (a turned word comes in pieces), from the top left of
    // the page as shown, in the page's own space.
    const std::vector<Word> words = WordsOf(out);
    ASSERT_FALSE(words.empty());
    const Bounds square = PointsBounds(CosDictGet(CosArrayGet(annots, 0), Key("Rect")));
    const Bounds quads = PointsBounds(CosDictGet(CosArrayGet(annots, 1), Key("QuadPoints")));
    const Bounds ink = PointsBounds(CosDictGet(CosArrayGet(annots, 2), Key("InkList")));
    const Bounds link = PointsBounds(CosDictGet(CosArrayGet(annots, 3), Key("Rect")));
    EXPECT_LT(square.right - square.left, 200) << "not the whole page";
    for (const Word& word : words) {
      double x = 0, y = 0;
      switch (PDPageGetRotate(page.get())) {
        case 90: x = left + word.y, y = bottom + word.x; break;
        case 180: x = right - word.x, y = bottom + word.y; break;
        case 270: x = right - word.y, y = top - word.x; break;
        default: x = left + word.x, y = top - word.y; break;
      }
      EXPECT_TRUE(square.Holds(x, y)) << "the square [" << square.left << " " << square.bottom << " " << square.right
                                      << " " << square.top << "] round " << word.text << " at " << x << " " << y;
      EXPECT_TRUE(quads.Holds(x, y));
      EXPECT_TRUE(ink.Holds(x, y));
      EXPECT_TRUE(link.Holds(x, y));
    }
    const CosObj dest = CosDictGet(CosArrayGet(annots, 3), Key("Dest"));
    // The destination, 5 points off the link's corner, stays as near it.
    const double dx = Num(CosArrayGet(dest, 2)), dy = Num(CosArrayGet(dest, 3));
    EXPECT_TRUE((Bounds{link.left - 15, link.bottom - 15, link.right + 15, link.top + 15}.Holds(dx, dy)))
        << dx << " " << dy;
    if (c.looksTheSame) {
      int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      const std::string before = RenderPixels(in, 1, 72, &w1, &h1);
      const std::string after = RenderPixels(out, 1, 72, &w2, &h2);
      ASSERT_EQ(w1, w2);
      ASSERT_EQ(h1, h2);
      EXPECT_LT(PixelDifference(before, after, 60), 0.002) << "the square's frame turned with the page";
    }
  }
}

// A damaged page whose annotation names another as its pop-up, that one the
// next, and so on for twenty thousand: a transform moves the page's own
// annotation and the pop-up it names, and does not follow the chain down
// (which ran out of stack).
TEST(AnnotGeometry, AChainOfAnnotationsNamingPopUpsIsNotFollowed) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  const std::string folder = TestFolder("popup-chain");
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 400 300] >>", {}}}));
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  const auto annot = [&](const char* subtype) {
    const CosObj a = CosNewDict(cos, true, 3);
    CosDictPut(a, Key("Subtype"), CosNewName(cos, false, Key(subtype)));
    const CosObj rect = CosNewArray(cos, false, 4);
    for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(rect, i, CosNewInteger(cos, false, 100 + 10 * (i / 2)));
    CosDictPut(a, Key("Rect"), rect);
    return a;
  };
  const CosObj first = annot("Text");
  CosObj last = first;
  for (int i = 0; i < 20000; ++i) {
    const CosObj next = annot(i == 0 ? "Popup" : "Text");
    CosDictPut(last, Key("Popup"), next);
    last = next;
  }
  const CosObj annots = CosNewArray(cos, false, 1);
  CosArrayPut(annots, 0, first);
  CosDictPut(PDPageGetCosObj(page.get()), atom.Annots, annots);
  ScalePage(page.get(), 0.5);
  EXPECT_EQ(Num(CosArrayGet(CosDictGet(first, Key("Rect")), 0)), 50);
  EXPECT_EQ(Num(CosArrayGet(CosDictGet(CosDictGet(first, Key("Popup")), Key("Rect")), 0)), 50) << "its pop-up moved";
  EXPECT_EQ(Num(CosArrayGet(CosDictGet(last, Key("Rect")), 0)), 100);
}

// The prefix's "cm" operators make one matrix, the first written applied last.
TEST(AnnotGeometry, PrefixMatrixComposesItsOperators) {
  struct Case {
    const char* prefix;
    double x, y;  // where (10, 20) goes
  };
  const Case cases[] = {
      {"", 10, 20},
      {"0.5000 0 0 0.5000 0 0 cm\n", 5, 10},
      {"1 0 0 1 -10.00 0.00 cm 10.00 0.00 210.00 320.00 re W n ", 0, 20},
      {"1 0 0 1 100 0 cm\n0 1 -1 0 0 0 cm\n", 80, 10},
      {"0 1 -1 0 0 0 cm\n1 0 0 1 100 0 cm\n", -20, 110},
      {"n 0 0 10 10 re W n 2 0 0 2 0 0 cm", 20, 40},
  };
  for (const Case& c : cases) {
    const SZvDoubleMatrix m = ContentPrefixMatrix(c.prefix);
    double x = 10, y = 20;
    TransformDoublePointAsXYByMatrix(&x, &y, m);
    EXPECT_NEAR(x, c.x, 1e-9) << c.prefix;
    EXPECT_NEAR(y, c.y, 1e-9) << c.prefix;
  }
}

}  // namespace
