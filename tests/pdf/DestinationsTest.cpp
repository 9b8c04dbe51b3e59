// A destination moves by the matrix that moved its page's content, in every
// kind and under every kind of matrix the page transforms make (mirrors,
// half and quarter turns, free turns about the page's centre), with null
// coordinates kept null; and a command's moves are walked once at its end,
// a page moved twice by both matrices, a document saved in between with its
// destinations already moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "pdf/Destinations.h"
#include "pdf/PageTransforms.h"
#include "pdf/PdfAtoms.h"

namespace {

ASAtom DestKey(const char* name) { return ASAtomFromString(name); }

// A destination from text such as "/FitH 500" or "/XYZ null 400 0", naming page.
CosObj MakeDest(CosDoc cos, CosObj page, const std::string& text) {
  const CosObj dest = CosNewArray(cos, false, 6);
  CosArrayPut(dest, 0, page);
  std::size_t at = 0;
  ASTArraySize i = 1;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word[0] == '/') CosArrayPut(dest, i++, CosNewName(cos, false, DestKey(word.c_str() + 1)));
    else if (word == "null") CosArrayPut(dest, i++, CosNewNull());
    else CosArrayPut(dest, i++, CosNewFloat(cos, false, std::stof(word)));
  }
  return dest;
}

// The destination without its page, numbers to a hundredth: "/FitH 250".
std::string DestText(CosObj dest) {
  std::string text;
  for (ASTArraySize i = 1; i < CosArrayLength(dest); ++i) {
    const CosObj item = CosArrayGet(dest, i);
    if (!text.empty()) text += " ";
    if (CosObjGetType(item) == CosName) {
      text += std::string("/") + ASAtomGetString(CosNameValue(item));
    } else if (CosObjGetType(item) == CosNull) {
      text += "null";
    } else {
      const double v = CosObjGetType(item) == CosInteger ? CosIntegerValue(item) : CosFloatValue(item);
      char number[64];
      std::snprintf(number, sizeof number, "%g", std::round(v * 100) / 100 + 0.0);
      text += number;
    }
  }
  return text;
}

TEST(Destinations, EachKindMovesByTheMatrix) {
  InitGlobalAtomTable();
  const double s = std::sin(30 * M_PI / 180), c = std::cos(30 * M_PI / 180);
  struct Case {
    const char* matrix;
    SZvDoubleMatrix m;
    const char* before;
    const char* after;
  };
  // clang-format off
  const Case cases[] = {
      {"mirror", {-1, 0, 0, 1, 600, 0}, "/XYZ 100 700 2", "/XYZ 500 700 2"},
      {"mirror", {-1, 0, 0, 1, 600, 0}, "/FitV 150", "/FitV 450"},
      {"mirror", {-1, 0, 0, 1, 600, 0}, "/FitH 500", "/FitH 500"},
      {"half turn", {-1, 0, 0, -1, 600, 800}, "/XYZ 100 700 0", "/XYZ 500 100 0"},
      {"half turn", {-1, 0, 0, -1, 600, 800}, "/FitBH 500", "/FitBH 300"},
      {"half turn", {-1, 0, 0, -1, 600, 800}, "/FitR 100 100 200 200", "/FitR 400 600 500 700"},
      {"quarter turn", {0, -1, 1, 0, 0, 600}, "/XYZ 100 700 0", "/XYZ 700 500 0"},
      {"quarter turn", {0, -1, 1, 0, 0, 600}, "/FitH 500", "/FitV 500"},
      {"quarter turn", {0, -1, 1, 0, 0, 600}, "/FitBV 150", "/FitBH 450"},
      {"quarter turn", {0, -1, 1, 0, 0, 600}, "/FitH null", "/FitV null"},
      // Only the new top follows from the left alone.
      {"quarter turn", {0, -1, 1, 0, 0, 600}, "/XYZ 100 null null", "/XYZ null 500 null"},
      {"scale", {0.5, 0, 0, 0.5, 0, 0}, "/XYZ null null 0", "/XYZ null null 0"},
      {"scale", {0.5, 0, 0, 0.5, 0, 0}, "/Fit", "/Fit"},
      {"scale", {0.5, 0, 0, 0.5, 0, 0}, "/FitB", "/FitB"},
      // A turn about the centre (300, 400) of the 600 x 800 page: a point
      // stays; a tilted line opens at its highest point on the page (a left
      // at its leftmost), where 400 + 300 tan 30 and 300 - 400 tan 30 meet
      // the page's edges, so that all that lay along it is in view.
      {"free turn", {c, s, -s, c, 300 - c * 300 + s * 400, 400 - s * 300 - c * 400}, "/FitH 400", "/FitH 573.21"},
      {"free turn", {c, s, -s, c, 300 - c * 300 + s * 400, 400 - s * 300 - c * 400}, "/FitBV 300", "/FitBV 69.06"},
      {"free turn", {c, s, -s, c, 300 - c * 300 + s * 400, 400 - s * 300 - c * 400}, "/XYZ 300 400 0",
       "/XYZ 300 400 0"},
      // Not destinations: left alone.
      {"scale", {0.5, 0, 0, 0.5, 0, 0}, "/XYZ", "/XYZ"},
      {"scale", {0.5, 0, 0, 0.5, 0, 0}, "/FitR 1 2 3", "/FitR 1 2 3"},
  };
  // clang-format on
  const std::string path = MakeFixturePdf(TestFolder("dests") + "/in.pdf", {{"<< /MediaBox [0 0 600 800] >>", {}}});
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  for (const Case& t : cases) {
    const CosObj dest = MakeDest(PDDocGetCosDoc(doc.get()), PDPageGetCosObj(page.get()), t.before);
    TransformDestination(dest, t.m);
    EXPECT_EQ(DestText(dest), t.after) << t.matrix << ": " << t.before;
  }
}

// After a free turn about the origin (the page grown to hold the turned
// page), the view a FitH destination opens has the heading it pointed at in
// view: the heading's top lies below the view's top, not above it.
TEST(Destinations, AFitHOpensAboveItsHeadingAfterAFreeTurn) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  const std::string folder = TestFolder("fith-turn");
  const std::string in = MakeFixturePdf(
      folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"BT /F1 20 Tf 300 700 Td (Heading) Tj ET"}}});
  DocPtr doc = OpenPdf(in);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  const CosObj dest = MakeDest(PDDocGetCosDoc(doc.get()), PDPageGetCosObj(page.get()), "/FitH 725");
  CosDictPut(CosDocGetRoot(PDDocGetCosDoc(doc.get())), DestKey("OpenAction"), dest);
  for (const double degrees : {20.0, -20.0}) {
    SCOPED_TRACE(degrees);
    FreeRotatePage(page.get(), degrees, false, true);
    const std::string out = folder + "/out.pdf";
    SavePdf(doc.get(), out);
    ASSERT_TRUE(QpdfCheck(out));
    ASFixedRect crop{};
    PDPageGetCropBox(page.get(), &crop);
    const double top = CosFloatValue(CosArrayGet(dest, 2)), pageTop = FixedToFloat(crop.top);
    // pdftotext's words of the turned heading, from the page's top as shown.
    bool found = false;
    for (const Word& word : WordsOf(out)) {
      found = true;
      EXPECT_GT(pageTop - word.y, 0) << word.text;
      EXPECT_LT(pageTop - word.y + 12, top) << word.text << " lies above the view's top " << top;
    }
    EXPECT_TRUE(found);
  }
}

// Inside a command the destinations wait for its end: a page scaled twice
// ends at a quarter, once; a save in between writes them moved.
TEST(Destinations, ACommandsMovesAreWalkedAtItsEnd) {
  InitGlobalAtomTable();
  const std::string folder = TestFolder("dests_batch");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf", {{"<< /MediaBox [0 0 600 800] >>", {"0 g"}}, {"<< /MediaBox [0 0 600 800] >>", {"0 g"}}});
  DocPtr doc = OpenPdf(path);
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  PagePtr first(PDDocAcquirePage(doc.get(), 0)), second(PDDocAcquirePage(doc.get(), 1));
  const CosObj link = CosNewDict(cos, true, 4);
  CosDictPut(link, DestKey("Subtype"), CosNewName(cos, false, DestKey("Link")));
  const CosObj dest = MakeDest(cos, PDPageGetCosObj(second.get()), "/XYZ 400 800 0");
  // An action chain whose "Next" is an array, as the open action.
  const CosObj action = CosNewDict(cos, false, 2);
  CosDictPut(action, DestKey("S"), CosNewName(cos, false, DestKey("Named")));
  const CosObj next = CosNewArray(cos, false, 1);
  const CosObj goTo = CosNewDict(cos, false, 2);
  CosDictPut(goTo, DestKey("S"), CosNewName(cos, false, DestKey("GoTo")));
  const CosObj openDest = MakeDest(cos, PDPageGetCosObj(second.get()), "/FitH 800");
  CosDictPut(goTo, DestKey("D"), openDest);
  CosArrayPut(next, 0, goTo);
  CosDictPut(action, DestKey("Next"), next);
  CosDictPut(CosDocGetRoot(cos), DestKey("OpenAction"), action);
  CosDictPut(link, DestKey("Dest"), dest);
  const CosObj annots = CosNewArray(cos, false, 1);
  CosArrayPut(annots, 0, link);
  CosDictPut(PDPageGetCosObj(first.get()), DestKey("Annots"), annots);
  {
    DestinationMoveBatch batch;
    ScalePage(second.get(), 0.5);
    EXPECT_EQ(DestText(dest), "/XYZ 400 800 0") << "not before the command's end";
    SavePdf(doc.get(), folder + "/during.pdf");
    EXPECT_EQ(DestText(dest), "/XYZ 200 400 0") << "walked before the save";
    ScalePage(second.get(), 0.5);
    ScalePage(second.get(), 0.5);
    EXPECT_EQ(DestText(dest), "/XYZ 200 400 0");
    batch.Finish();
  }
  EXPECT_EQ(DestText(dest), "/XYZ 50 100 0");
  EXPECT_EQ(DestText(openDest), "/FitH 100");
  // Outside a command, at once.
  ScalePage(second.get(), 2);
  EXPECT_EQ(DestText(dest), "/XYZ 100 200 0");

  DocPtr saved = OpenPdf(folder + "/during.pdf");
  PagePtr savedFirst(PDDocAcquirePage(saved.get(), 0));
  const CosObj savedLink = CosArrayGet(CosDictGet(PDPageGetCosObj(savedFirst.get()), DestKey("Annots")), 0);
  EXPECT_EQ(DestText(CosDictGet(savedLink, DestKey("Dest"))), "/XYZ 200 400 0");
}

}  // namespace
