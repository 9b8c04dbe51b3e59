// The render-mode repair and the OPI form copies.
#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "pdf/ContentWorkarounds.h"
#include "pdf/PdfAtoms.h"

namespace {

class WorkaroundsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGlobalAtomTable(); }
};

TEST_F(WorkaroundsTest, RenderModeTwoUnderATranslation) {
  const std::string folder = TestFolder("tr2");
  const std::string text = "BT 2 Tr 1 0 0 rg 0 0 1 RG /F1 40 Tf 10 20 Td (Hello) Tj 1 0 0 1 10 80 Tm (Again) Tj ET";
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf", {
                              {"<< /MediaBox [0 0 612 792] >>", {"q 1 0 0 1 100 200 cm " + text + " Q"}},
                              {"<< /MediaBox [0 0 612 792] >>", {"q 2 0 0 2 100 200 cm " + text + " Q"}},
                              {"<< /MediaBox [0 0 612 792] >>", {"q 1 0 0 1 0.00005 0.00005 cm " + text + " Q"}},
                              {"<< /MediaBox [0 0 612 792] >>", {"1 0 0 1 100 200 cm BT q 2 Tr (x) Tj Q ET"}},
                              {"<< /MediaBox [0 0 612 792] >>", {"1 0 0 1 100 200 cm BT /F1 12 Tf (x) Tj ET"}},
                              {"<< /MediaBox [0 0 612 792] >>", {"BT (x) Tr ET"}},
                          });
  DocPtr doc = OpenPdf(path);
  const ASInt32 expectedTests[] = {1, 1, 1, 3, 0, 0};
  for (ASInt32 i = 0; i < 6; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    EXPECT_EQ(TestTr2InPage(page.get()), expectedTests[i]) << "page " << i;
  }
  const bool expectedFix[] = {true, false, false, false, false, false};
  for (ASInt32 i = 0; i < 6; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    const CosObj before = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
    const bool changed = FixTr2InPage(page.get(), i >= 3);
    if (i < 3) {
      EXPECT_EQ(changed, expectedFix[i]) << "page " << i;
    }
    if (!expectedFix[i]) {
      EXPECT_TRUE(CosObjEqual(before, CosDictGet(PDPageGetCosObj(page.get()), atom.Contents))) << i;
    }
  }
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string content = PageContentText(out, 1);
  EXPECT_NE(content.find("\n/VELM_TrBugFix BMC 1 0 0 1 -100.000000 -200.000000 cm EMC \nBT "
                         "\n/VELM_TrBugFix BMC 1 0 0 1 100.000000 200.000000 Tm EMC \n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("\n/VELM_TrBugFix2 <</Orig (1.000000 0.000000 0.000000 1.000000 10.000000 80.000000 Tm)>>BDC"
                         "\n 1.000000 0.000000 0.000000 1.000000 110.000000 280.000000 Tm  EMC \n"),
            std::string::npos);
  EXPECT_NE(content.find("\nET \n/VELM_TrBugFix BMC 1 0 0 1 100.000000 200.000000 cm EMC \n Q"), std::string::npos);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::string before = RenderPixels(path, 1, 72, &w1, &h1);
  const std::string after = RenderPixels(out, 1, 72, &w2, &h2);
  EXPECT_EQ(w1, w2);
  EXPECT_LT(PixelDifference(before, after, 40), 0.002);
}

TEST_F(WorkaroundsTest, OPIFormsGetPrivateFontCopies) {
  const std::string folder = TestFolder("opi");
  const std::string path = MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g"}}});
  DocPtr doc = OpenPdf(path);
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  const CosObj font = CosNewDict(cos, true, 3);
  CosDictPut(font, atom.Type, CosNewName(cos, false, atom.Font));
  auto makeForm = [&](bool opi) {
    const CosObj dict = CosNewDict(cos, false, 5);
    CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
    if (opi) CosDictPut(dict, atom.OPI, CosNewDict(cos, false, 1));
    const CosObj resources = CosNewDict(cos, false, 1);
    const CosObj fonts = CosNewDict(cos, false, 1);
    CosDictPut(fonts, ASAtomFromString("F1"), font);
    CosDictPut(resources, atom.Font, fonts);
    CosDictPut(dict, atom.Resources, resources);
    ASStm data = ASMemStmRdOpen("0 g", 3);
    const CosObj form = CosNewStream(cos, true, data, 0, false, dict, CosNewNull(), 3);
    ASStmClose(data);
    return form;
  };
  const CosObj withOPI = makeForm(true);
  const CosObj plain = makeForm(false);
  const CosObj xobjects = CosNewDict(cos, true, 2);
  CosDictPut(xobjects, ASAtomFromString("A"), withOPI);
  CosDictPut(xobjects, ASAtomFromString("B"), plain);
  const CosObj plainOnly = CosNewDict(cos, false, 1);
  CosDictPut(plainOnly, ASAtomFromString("B"), plain);

  ElementSeenTablePtr table(NewElementSeenTableWithExtra(2));
  ElementSeenTableUseHashCall(table.get());
  EXPECT_TRUE(XObjectResourcesIncludesOPIWithFonts(table.get(), xobjects));
  void* extra = nullptr;
  EXPECT_TRUE(IsElementSeenExtra(table.get(), withOPI, &extra)) << "the form's answer is remembered";
  EXPECT_TRUE(XObjectResourcesIncludesOPIWithFonts(table.get(), xobjects)) << "asked again, from the table";
  EXPECT_FALSE(XObjectResourcesIncludesOPIWithFonts(table.get(), plainOnly));

  const CosObj cloned = CloneXObjectResourcesForOPIBug(table.get(), xobjects);
  EXPECT_FALSE(CosObjEqual(cloned, xobjects));
  EXPECT_TRUE(CosObjEqual(CosDictGet(cloned, ASAtomFromString("B")), plain)) << "only the OPI form is replaced";
  const CosObj copy = CosDictGet(cloned, ASAtomFromString("A"));
  EXPECT_FALSE(CosObjEqual(copy, withOPI));
  const CosObj copiedFont =
      CosDictGet(CosDictGet(CosDictGet(CosStreamDict(copy), atom.Resources), atom.Font), ASAtomFromString("F1"));
  EXPECT_FALSE(CosObjEqual(copiedFont, font)) << "a private font copy";
  EXPECT_EQ(CosObjGetType(copiedFont), CosDict);
  const CosObj same = CloneXObjectResourcesForOPIBug(table.get(), plainOnly);
  EXPECT_FALSE(CosObjEqual(same, plainOnly)) << "a direct dictionary without OPI forms comes back as a copy";
  EXPECT_TRUE(CosObjEqual(CosDictGet(same, ASAtomFromString("B")), plain));
}

}  // namespace
