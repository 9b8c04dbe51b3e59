// Annotations of placed pages: flattened into the sheet in the page's own
// frame (appearance states, hidden ones left out, appearances scaled to
// their rectangles, a page that leaves "q" open), and removed by kind with
// the pop-ups left without a parent.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "EngineTestSupport.h"
#include "engine/AnnotFlatten.h"
#include "engine/ImposePrefs.h"
#include "pdf/PdfAtoms.h"

namespace {

class AnnotationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    folder_ = TestFolder("annotations_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  // A page with a text field, a text note with its pop-up, a stamp, and a
  // pop-up whose parent is the text field.
  PagePtr Page() {
    const std::string path =
        MakeFixturePdf(folder_ + "/in.pdf", {{"<< /MediaBox [0 0 200 200] /Annots [@0 @1 @2 @3 @4] >>", {"0 g"}}},
                       {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /Rect [0 0 10 10] >>",
                        "<< /Type /Annot /Subtype /Text /Rect [20 20 30 30] >>",
                        "<< /Type /Annot /Subtype /Popup /Rect [40 40 90 90] >>",
                        "<< /Type /Annot /Subtype /Stamp /Rect [50 50 60 60] >>",
                        "<< /Type /Annot /Subtype /Popup /Rect [100 100 150 150] >>"});
    doc_ = OpenPdf(path);
    PagePtr page(PDDocAcquirePage(doc_.get(), 0));
    // Fixture objects cannot refer to each other, so the pop-up links are made here.
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), atom.Annots);
    const ASAtom popup = ASAtomFromString("Popup");
    CosDictPut(CosArrayGet(annots, 0), popup, CosArrayGet(annots, 4));
    CosDictPut(CosArrayGet(annots, 1), popup, CosArrayGet(annots, 2));
    return page;
  }
  // The subtypes of the page's annotations in order.
  static std::string Subtypes(PDPage page) {
    const CosObj annots = CosDictGet(PDPageGetCosObj(page), atom.Annots);
    std::string out;
    if (CosObjGetType(annots) != CosArray) return out;
    for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) {
      if (!out.empty()) out += " ";
      out += ASAtomGetString(CosNameValue(CosDictGet(CosArrayGet(annots, i), atom.Subtype)));
    }
    return out;
  }
  CosObj PageDict(ASInt32 index) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    return PDPageGetCosObj(page.get());
  }
  std::string folder_;
  DocPtr doc_;
  SMergeOPIAnswers opiAnswers_;  // the run's OPI answers, as the split command keeps them
};

TEST_F(AnnotationsTest, KindsAndOrphanedPopups) {
  struct Case {
    EFieldsWhich mode;
    bool removed;
    const char* left;
  };
  // Widgets only: the field goes and so does the pop-up it owned; the note keeps its pop-up.
  // All but widgets: the note, its pop-up, the stamp and the field's pop-up go (pop-ups are annotations too).
  for (const Case& c : {Case{kFieldsOnlyForms, true, "Text Popup Stamp"}, Case{kFieldsExceptForms, true, "Widget"},
                        Case{kFieldsAndForms, true, ""}, Case{kFieldsNone, true, ""}}) {
    PagePtr page = Page();
    EXPECT_EQ(RemovedFieldsFromPage(page.get(), c.mode), c.removed) << c.mode;
    EXPECT_EQ(Subtypes(page.get()), c.left) << c.mode;
    page.reset();
    doc_.reset();
  }
  // Nothing of the kind: nothing removed, pop-ups untouched.
  const std::string path =
      MakeFixturePdf(folder_ + "/plain.pdf", {{"<< /MediaBox [0 0 200 200] /Annots [@0] >>", {"0 g"}}},
                     {"<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] >>"});
  doc_ = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  EXPECT_FALSE(RemovedFieldsFromPage(page.get(), kFieldsOnlyForms));
  EXPECT_EQ(Subtypes(page.get()), "Popup");
  RemovedOrphanedPopupsFromPage(page.get());
  EXPECT_EQ(Subtypes(page.get()), "");
}

// A new form stream in the document drawing a filled square over its box.
CosObj Appearance(CosDoc cos, const char* colour, double size) {
  const std::string body =
      std::string(colour) + " rg 0 0 " + std::to_string(size) + " " + std::to_string(size) + " re f";
  const CosObj dict = CosNewDict(cos, false, 2);
  const CosObj bbox = CosNewArray(cos, false, 4);
  const double box[4] = {0, 0, size, size};
  for (ASTArraySize i = 0; i < 4; ++i)
    CosArrayPut(bbox, i, CosNewFixed(cos, false, static_cast<ASFixed>(box[i] * 65536)));
  CosDictPut(dict, atom.BBox, bbox);
  ASStm stm = ASMemStmRdOpen(body.data(), body.size());
  const CosObj stream = CosNewStream(cos, true, stm, 0, false, dict, CosNewNull(), static_cast<ASInt32>(body.size()));
  ASStmClose(stm);
  return stream;
}

// The page leaves a "q ... cm" open; its annotations are still drawn where
// the page shows them, each appearance scaled to its rectangle.
TEST_F(AnnotationsTest, FlattenedAnnotationsKeepThePagesFrame) {
  const std::string path = MakeFixturePdf(
      folder_ + "/annots.pdf",
      {{"<< /MediaBox [0 0 200 200] /Annots [@0 @1 @2] >>", {"q 0.5 0 0 0.5 0 0 cm 1 0 0 rg 0 0 40 40 re f"}}},
      {"<< /Type /Annot /Subtype /Stamp /Rect [100 100 150 150] /F 4 >>",
       "<< /Type /Annot /Subtype /Square /Rect [0 150 50 200] /F 6 >>",
       "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [150 0 200 50] /F 4 /AS /On >>"});
  doc_ = OpenPdf(path);
  {
    PagePtr page(PDDocAcquirePage(doc_.get(), 0));
    const CosDoc cos = PDDocGetCosDoc(doc_.get());
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), atom.Annots);
    auto setAP = [&](ASTArraySize i, CosObj normal) {
      const CosObj ap = CosNewDict(cos, false, 1);
      CosDictPut(ap, atom.N, normal);
      CosDictPut(CosArrayGet(annots, i), ASAtomFromString("AP"), ap);
    };
    setAP(0, Appearance(cos, "0 0 1", 100));  // twice its rectangle: drawn at half size
    setAP(1, Appearance(cos, "0 1 0", 50));   // hidden: not drawn
    const CosObj states = CosNewDict(cos, false, 2);
    CosDictPut(states, ASAtomFromString("On"), Appearance(cos, "0 0 0", 50));
    CosDictPut(states, ASAtomFromString("Off"), Appearance(cos, "1 1 0", 50));
    setAP(2, states);
  }
  PageMergeInfoPtr info(NewPageMergeInfo());
  PrepareForMergeToNewPage(info.get(), doc_.get());
  PageMergeSetAnnotMerge(info.get(), kFieldsAndForms);
  MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
  FinishMergeToNewPage(info.get(), 0, {0, Fx(200), Fx(200), 0});
  const std::string out = folder_ + "/sheet.pdf";
  SavePdf(doc_.get(), out);
  doc_.reset();
  ASSERT_TRUE(QpdfCheck(out));
  int w = 0, h = 0;
  const std::string pixels = RenderPixels(out, 2, 72, &w, &h);
  ASSERT_EQ(w, 200);
  // (x, y) in the page's coordinates, y up.
  const auto px = [&](int x, int y) { return pixels.substr((static_cast<std::size_t>(h - 1 - y) * w + x) * 3, 3); };
  const std::string red("\xff\x00\x00", 3), blue("\x00\x00\xff", 3), black("\x00\x00\x00", 3), white("\xff\xff\xff", 3);
  EXPECT_EQ(px(10, 10), red);  // the page's own drawing at half size
  EXPECT_EQ(px(30, 30), white);
  EXPECT_EQ(px(125, 125), blue);  // the stamp over its rectangle
  EXPECT_EQ(px(60, 60), white);   // not where the page's open cm would have put it
  EXPECT_EQ(px(25, 175), white);  // hidden
  EXPECT_EQ(px(175, 25), black);  // the check box's "On" state
}

// A filled-in field and a stamp whose appearances carry no resources (the
// field's font is in the form's default resources, the stamp's in the page's)
// keep their text when drawn flat, onto a sheet or into their own page (as
// split pages does, the page leaving a "cm" open); the field then leaves the
// form while a field of another page stays.
TEST_F(AnnotationsTest, FlattenedFieldsKeepTheirValuesAndLeaveTheForm) {
  // The page leaves a "cm" open, once with a Q before it that has nothing to restore.
  for (const auto& [intoSheet, content] :
       {std::pair{true, "q 0.5 0 0 0.5 0 0 cm BT /F1 20 Tf 10 10 Td (Page) Tj ET"},
        std::pair{false, "q 0.5 0 0 0.5 0 0 cm BT /F1 20 Tf 10 10 Td (Page) Tj ET"},
        std::pair{false, "q Q Q 0.5 0 0 0.5 0 0 cm BT /F1 20 Tf 10 10 Td (Page) Tj ET"}}) {
    SCOPED_TRACE(std::string(intoSheet ? "onto a sheet: " : "into its page: ") + content);
    const std::string path = MakeFixturePdf(
        folder_ + "/fields.pdf",
        {{"<< /MediaBox [0 0 300 200] /Annots [@2 @3] >>", {content}},
         {"<< /MediaBox [0 0 300 200] /Annots [@4] >>", {"0 g"}}},
        {"<< /BBox [0 0 100 20] >> stream\nBT /Helv 12 Tf 2 5 Td (Ada) Tj ET",
         "<< /BBox [0 0 100 20] >> stream\nBT /F1 12 Tf 2 5 Td (Stamped) Tj ET",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /F 4 /Rect [100 150 200 170] /AP << /N @0 >> >>",
         "<< /Type /Annot /Subtype /Stamp /F 4 /Rect [100 50 200 70] /AP << /N @1 >> >>",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (other) /F 4 /Rect [0 0 10 10] >>"});
    doc_ = OpenPdf(path);
    const CosDoc cos = PDDocGetCosDoc(doc_.get());
    const CosObj widget = CosArrayGet(CosDictGet(PageDict(0), atom.Annots), 0);
    const CosObj other = CosArrayGet(CosDictGet(PageDict(1), atom.Annots), 0);
    const CosObj fields = CosNewArray(cos, false, 2);
    CosArrayPut(fields, 0, widget);
    CosArrayPut(fields, 1, other);
    const CosObj fonts = CosNewDict(cos, false, 1);
    CosDictPut(fonts, ASAtomFromString("Helv"),
               CosDictGet(CosDictGet(CosDictGet(PageDict(0), atom.Resources), atom.Font), ASAtomFromString("F1")));
    const CosObj dr = CosNewDict(cos, false, 1);
    CosDictPut(dr, atom.Font, fonts);
    const CosObj acroForm = CosNewDict(cos, false, 2);
    CosDictPut(acroForm, ASAtomFromString("Fields"), fields);
    CosDictPut(acroForm, ASAtomFromString("DR"), dr);
    CosDictPut(CosDocGetRoot(cos), atom.AcroForm, acroForm);
    int textPage = 1;
    if (intoSheet) {
      PageMergeInfoPtr info(NewPageMergeInfo());
      PrepareForMergeToNewPage(info.get(), doc_.get());
      PageMergeSetAnnotMerge(info.get(), kFieldsAndForms);
      MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
      FinishMergeToNewPage(info.get(), 1, {0, Fx(200), Fx(300), 0});
      textPage = 3;
    } else {
      PagePtr page(PDDocAcquirePage(doc_.get(), 0));
      FlattenPrintableAnnotsIntoPage(page.get(), kFieldsAndForms, &opiAnswers_);
      EXPECT_TRUE(RemovedFieldsFromPage(page.get(), kFieldsAndForms));
      EXPECT_EQ(Subtypes(page.get()), "");
      ASSERT_EQ(CosArrayLength(fields), 1);
      EXPECT_TRUE(CosObjEqual(CosArrayGet(fields, 0), other));
    }
    const std::string out = folder_ + (intoSheet ? "/sheet.pdf" : "/page.pdf");
    SavePdf(doc_.get(), out);
    doc_.reset();
    ASSERT_TRUE(QpdfCheck(out));
    std::map<std::string, Word> found;
    for (const Word& w : WordsOf(out))
      if (w.page == textPage) found[w.text] = w;
    for (const char* text : {"Page", "Ada", "Stamped"}) EXPECT_EQ(found.count(text), 1u) << text;
    // Where the page shows them (y from the top): drawn in the page's space, not its open "cm".
    EXPECT_GT(found["Ada"].x, 100);
    EXPECT_LT(found["Ada"].y, 50);
    EXPECT_GT(found["Stamped"].y, 130);
  }
}

// Forms whose programs leave the drawing of the fields to the viewer
// (/NeedAppearances, and an empty appearance or none at all) keep their
// filled-in values and ticks when flattened onto a sheet or into their page;
// an unticked box stays empty.
TEST_F(AnnotationsTest, FieldsWithoutAppearancesAreDrawnFromTheirValues) {
  struct Producer {
    const char* name;
    const char* text;
    const char* tick;
    const char* unticked;
  };
  // clang-format off
  const Producer producers[] = {
    {"office suite: empty appearance streams, UTF-16 value",
     "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 150 220 170] /FT /Tx /T (name)"
     " /V <FEFF005A006F00EB0020004D00FC006C006C00650072> /DA (0 0 0 rg /Helv 12 Tf) /MK << /BC [0.5] >>"
     " /AP << /N @2 >> >>",
     "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 100 40 120] /FT /Btn /T (tick) /V /Yes /AS /Yes"
     " /DA (0 0 0 rg /ZaDb 0 Tf) /MK << /CA (8) >> /AP << /N << /Yes @2 /Off @2 >> >> >>",
     "<< /Type /Annot /Subtype /Widget /F 4 /Rect [60 100 80 120] /FT /Btn /T (no) /V /Off /AS /Off"
     " /DA (0 0 0 rg /ZaDb 0 Tf) /AP << /N << /Yes @2 /Off @2 >> >> >>"},
    {"typesetting macros: no appearance, PDFDocEncoding value",
     "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 150 220 170] /FT /Tx /T (name)"
     " /V (Zo\\353 M\\374ller) /DA (/Helv 10 Tf 0 g) /MK << /BG [1 1 1] /BC [1 0 0] >> >>",
     "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 100 40 120] /FT /Btn /T (tick) /V /Yes /AS /Yes"
     " /DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> >>",
     "<< /Type /Annot /Subtype /Widget /F 4 /Rect [60 100 80 120] /FT /Btn /T (no) /V /Off /AS /Off"
     " /DA (/ZaDb 0 Tf 0 g) >>"},
  };
  // clang-format on
  for (const Producer& producer : producers) {
    for (const bool intoSheet : {true, false}) {
      SCOPED_TRACE(std::string(producer.name) + (intoSheet ? ", onto a sheet" : ", into its page"));
      const std::string path =
          MakeFixturePdf(folder_ + "/form.pdf", {{"<< /MediaBox [0 0 300 200] /Annots [@3 @4 @5] >>", {"0 g"}}},
                         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                          "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
                          "<< /BBox [0 0 10 10] >> stream\n", producer.text, producer.tick, producer.unticked});
      doc_ = OpenPdf(path);
      const CosDoc cos = PDDocGetCosDoc(doc_.get());
      const CosObj annots = CosDictGet(PageDict(0), atom.Annots);
      const CosObj fields = CosNewArray(cos, false, 3);
      for (ASTArraySize i = 0; i < 3; ++i) CosArrayPut(fields, i, CosArrayGet(annots, i));
      const CosObj acroForm = CosNewDict(cos, false, 4);
      CosDictPut(acroForm, ASAtomFromString("Fields"), fields);
      CosDictPut(acroForm, ASAtomFromString("NeedAppearances"), CosNewBoolean(cos, false, true));
      CosDictPut(CosDocGetRoot(cos), atom.AcroForm, acroForm);
      if (intoSheet) {
        PageMergeInfoPtr info(NewPageMergeInfo());
        PrepareForMergeToNewPage(info.get(), doc_.get());
        PageMergeSetAnnotMerge(info.get(), kFieldsAndForms);
        MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
        FinishMergeToNewPage(info.get(), 0, {0, Fx(200), Fx(300), 0});
      } else {
        PagePtr page(PDDocAcquirePage(doc_.get(), 0));
        FlattenPrintableAnnotsIntoPage(page.get(), kFieldsAndForms, &opiAnswers_);
        RemovedFieldsFromPage(page.get(), kFieldsAndForms);
      }
      const std::string out = folder_ + "/flat.pdf";
      SavePdf(doc_.get(), out);
      doc_.reset();
      ASSERT_TRUE(QpdfCheck(out));
      std::map<std::string, Word> found;
      for (const Word& w : WordsOf(out))
        if (w.page == 1) found[w.text] = w;
      ASSERT_EQ(found.count("Zoë"), 1u);
      EXPECT_EQ(found.count("Müller"), 1u);
      // In the field: x from 20, y from the top 30 to 50.
      EXPECT_GT(found["Zoë"].x, 20);
      EXPECT_LT(found["Zoë"].x, 100);
      EXPECT_GT(found["Zoë"].y, 30);
      EXPECT_LT(found["Zoë"].y, 50);
      int w = 0, h = 0;
      const std::string pixels = RenderPixels(out, 1, 72, &w, &h);
      ASSERT_EQ(w, 300);
      const auto inkIn = [&](int x0, int y0) {
        int ink = 0;
        for (int y = y0 + 3; y < y0 + 17; ++y)
          for (int x = x0 + 3; x < x0 + 17; ++x)
            if (static_cast<unsigned char>(pixels[(static_cast<std::size_t>(h - 1 - y) * w + x) * 3]) < 128) ++ink;
        return ink;
      };
      EXPECT_GT(inkIn(20, 100), 10);  // the tick
      EXPECT_EQ(inkIn(60, 100), 0);   // the box left unticked
    }
  }
}

// A value the standard fonts cannot print, in a field with no appearance of
// its own, stops the flattening naming the field rather than printing it blank.
TEST_F(AnnotationsTest, FieldsThatCannotBeDrawnAreNamed) {
  const std::string path =
      MakeFixturePdf(folder_ + "/cjk.pdf", {{"<< /MediaBox [0 0 300 200] /Annots [@1] >>", {"0 g"}}},
                     {"<< /T (customer) >>",
                      "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 150 220 170] /FT /Tx /T (name) /Parent @0"
                      " /V <FEFF4E004EBA5927> /DA (/Helv 10 Tf 0 g) >>"});
  doc_ = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  std::string message;
  try {
    FlattenPrintableAnnotsIntoPage(page.get(), kFieldsAndForms, &opiAnswers_);
  } catch (const HostException& e) {
    char text[512] = {};
    ASGetErrorString(e.code(), text, sizeof text);
    message = text;
  }
  EXPECT_NE(message.find("\"customer.name\""), std::string::npos) << message;
}

}  // namespace
