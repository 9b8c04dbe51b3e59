// The render-mode repair and the OPI form copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

#include "PdfTestSupport.h"
#include "host/api/HostErrorCodes.h"
#include "pdf/ContentWorkarounds.h"
#include "pdf/CosCopy.h"
#include "pdf/FormWalk.h"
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
  // Through the gated entry, as an imposed page gets it: only the page with a
  // plain translation and nothing else in the way is rewritten; a scale, a
  // translation too small to matter, a problem the test found (q inside a
  // text object) and a page without render mode 2 stay as they are.
  const bool expectedFix[] = {true, false, false, false, false, false};
  for (ASInt32 i = 0; i < 6; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    const CosObj before = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
    RepairTr2InPage(page.get(), true);
    EXPECT_EQ(!CosObjEqual(before, CosDictGet(PDPageGetCosObj(page.get()), atom.Contents)), expectedFix[i])
        << "page " << i;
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

  // Through the gated entry, as the resource merge calls it.
  ElementSeenTablePtr table(NewElementSeenTableWithExtra(2));
  ElementSeenTableUseHashCall(table.get());
  const CosObj cloned = RepairOPIXObjects(table.get(), xobjects);
  void* extra = nullptr;
  EXPECT_TRUE(IsElementSeenExtra(table.get(), withOPI, &extra)) << "the form's answer is remembered";
  EXPECT_TRUE(XObjectResourcesIncludesOPIWithFonts(table.get(), xobjects)) << "asked again, from the table";
  EXPECT_FALSE(CosObjEqual(cloned, xobjects));
  EXPECT_TRUE(CosObjEqual(CosDictGet(cloned, ASAtomFromString("B")), plain)) << "only the OPI form is replaced";
  const CosObj copy = CosDictGet(cloned, ASAtomFromString("A"));
  EXPECT_FALSE(CosObjEqual(copy, withOPI));
  const CosObj copiedFont =
      CosDictGet(CosDictGet(CosDictGet(CosStreamDict(copy), atom.Resources), atom.Font), ASAtomFromString("F1"));
  EXPECT_FALSE(CosObjEqual(copiedFont, font)) << "a private font copy";
  EXPECT_EQ(CosObjGetType(copiedFont), CosDict);
  // A dictionary without OPI forms is used as it is: nothing is copied.
  EXPECT_TRUE(CosObjEqual(RepairOPIXObjects(table.get(), plainOnly), plainOnly));
  EXPECT_TRUE(CosObjEqual(RepairOPIXObjects(table.get(), CosNewNull()), CosNewNull())) << "no dictionary at all";
}

// Forms for the OPI searches, made in the document: a form with or without
// OPI and a font, whose XObject dictionary is filled in afterwards (so that
// it can name itself or forms made after it).
struct OPIForms {
  CosDoc cos;
  CosObj font;
  CosObj Make(bool opi, bool withFont) const {
    const CosObj dict = CosNewDict(cos, false, 5);
    CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
    if (opi) CosDictPut(dict, atom.OPI, CosNewDict(cos, false, 1));
    const CosObj resources = CosNewDict(cos, false, 2);
    if (withFont) {
      const CosObj fonts = CosNewDict(cos, false, 1);
      CosDictPut(fonts, ASAtomFromString("F1"), font);
      CosDictPut(resources, atom.Font, fonts);
    }
    CosDictPut(resources, atom.XObject, CosNewDict(cos, false, 4));
    CosDictPut(dict, atom.Resources, resources);
    ASStm data = ASMemStmRdOpen("0 g", 3);
    const CosObj form = CosNewStream(cos, true, data, 0, false, dict, CosNewNull(), 3);
    ASStmClose(data);
    return form;
  }
  // Puts `count` names for `named` into the form's XObject dictionary.
  static void Name(CosObj form, CosObj named, int count) {
    const CosObj xobjects = CosDictGet(CosDictGet(CosStreamDict(form), atom.Resources), atom.XObject);
    for (int i = 0; i < count; ++i) CosDictPut(xobjects, ASAtomFromString(("X" + std::to_string(i)).c_str()), named);
  }
};

std::uint64_t FormKey(CosObj o) { return std::uint64_t{o.doc} << 32 | o.id; }

// The form streams reachable from an XObject dictionary through the XObject
// dictionaries of their resources, each counted once.
std::unordered_set<std::uint64_t> ReachableForms(CosObj xobjects) {
  std::unordered_set<std::uint64_t> seen;
  std::deque<CosObj> dicts{xobjects};
  while (!dicts.empty()) {
    const CosObj dict = dicts.front();
    dicts.pop_front();
    for (const CosObj v : DictValues(dict)) {
      if (CosObjGetType(v) != CosStream || !seen.insert(FormKey(v)).second) continue;
      const CosObj inner = CosDictGet(CosDictGet(CosStreamDict(v), atom.Resources), atom.XObject);
      if (CosObjGetType(inner) == CosDict) dicts.push_back(inner);
    }
  }
  return seen;
}

// A form named many times, by itself or by the form above it, is visited
// once and copied once: the work and the copies grow with
// the forms, not with the paths through their names (which grow as the
// number of names to the sixth power).
TEST_F(WorkaroundsTest, OPISearchAndCopiesVisitEachFormOnce) {
  enum class Shape { kNamesItself, kChainWithFontAtTheBottom, kChainWithoutFonts };
  struct Case {
    Shape shape;
    int names;           // names for the next form (or itself) in each form
    bool qualifies;      // the page's dictionary holds OPI with fonts
    std::size_t forms;   // forms of the file
    std::size_t copies;  // forms copied by the repair
  };
  // clang-format off
  const Case cases[] = {
      {Shape::kNamesItself, 3, true, 1, 1},
      {Shape::kNamesItself, 12, true, 1, 1},
      {Shape::kNamesItself, 40, true, 1, 1},
      {Shape::kChainWithFontAtTheBottom, 3, true, 6, 6},
      {Shape::kChainWithFontAtTheBottom, 24, true, 6, 6},
      {Shape::kChainWithoutFonts, 3, false, 24, 0},
      {Shape::kChainWithoutFonts, 24, false, 24, 0},
  };
  // clang-format on
  const std::string folder = TestFolder("opi_once");
  const std::string path = MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g"}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.shape)) + " with " + std::to_string(c.names) + " names");
    DocPtr doc = OpenPdf(path);
    const CosDoc cos = PDDocGetCosDoc(doc.get());
    const OPIForms make{cos, CosNewDict(cos, true, 1)};
    std::vector<CosObj> forms;
    if (c.shape == Shape::kNamesItself) {
      forms.push_back(make.Make(true, true));
      OPIForms::Name(forms[0], forms[0], c.names);
    } else {
      // Form i names form i + 1; the chain with a font has OPI and the font
      // only in its last form, the one without fonts has OPI in every form.
      const bool fonts = c.shape == Shape::kChainWithFontAtTheBottom;
      for (std::size_t i = 0; i < c.forms; ++i)
        forms.push_back(make.Make(!fonts || i + 1 == c.forms, fonts && i + 1 == c.forms));
      for (std::size_t i = 0; i + 1 < c.forms; ++i) OPIForms::Name(forms[i], forms[i + 1], c.names);
    }
    const CosObj xobjects = CosNewDict(cos, false, 1);
    CosDictPut(xobjects, ASAtomFromString("Fm0"), forms[0]);

    ElementSeenTablePtr table(NewElementSeenTableWithExtra(2));
    ElementSeenTableUseHashCall(table.get());
    const std::size_t before = FormWalkNodesVisited();
    const CosObj result = RepairOPIXObjects(table.get(), xobjects);
    EXPECT_EQ(!CosObjEqual(result, xobjects), c.qualifies);
    // Each form and its XObject dictionary once, and the page's dictionary.
    EXPECT_LE(FormWalkNodesVisited() - before, 2 * c.forms + 1);

    std::unordered_set<std::uint64_t> originals;
    for (const CosObj f : forms) originals.insert(FormKey(f));
    std::size_t copies = 0;
    for (const std::uint64_t k : ReachableForms(result))
      if (originals.count(k) == 0) ++copies;
    EXPECT_EQ(copies, c.copies);
    if (c.shape == Shape::kNamesItself) {
      // The copy names itself under every name, as the original did.
      const CosObj copy = CosDictGet(result, ASAtomFromString("Fm0"));
      const CosObj inner = CosDictGet(CosDictGet(CosStreamDict(copy), atom.Resources), atom.XObject);
      EXPECT_EQ(DictCountElements(inner), c.names);
      EXPECT_TRUE(CosObjEqual(CosDictGet(inner, ASAtomFromString("X0")), copy));
    }
  }
}

// An optional repair that cannot read the page (a damaged "0 0 cm" that
// readers skip) leaves the page as it is instead of failing the imposition;
// running out of memory and a cancelled operation still stop the work.
TEST_F(WorkaroundsTest, OptionalRepairsLeaveWhatTheyCannotReadAsItIs) {
  const std::string folder = TestFolder("tr2_damaged");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf",
      {{"<< /MediaBox [0 0 612 792] >>", {"q 1 0 0 1 100 200 cm 0 0 cm BT 2 Tr /F1 12 Tf (Hello) Tj ET Q"}}});
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  ASSERT_EQ(TestTr2InPage(page.get()), 1);
  const CosObj before = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
  EXPECT_ANY_THROW(FixTr2InPage(page.get(), true)) << "the repair itself cannot read the page";
  EXPECT_NO_THROW(RepairTr2InPage(page.get(), true));
  EXPECT_TRUE(CosObjEqual(before, CosDictGet(PDPageGetCosObj(page.get()), atom.Contents)));

  struct ErrorCase {
    ASInt32 system, code;
    bool passesOn;
  };
  // clang-format off
  const ErrorCase errors[] = {
      {ErrSysCos, cosErrBadSyntax, false},
      {ErrSysCos, cosErrReadError, false},
      {ErrSysPDDoc, pdErrPageDamaged, false},
      {ErrSysNone, genErrNoMemory, true},
      {ErrSysPDDoc, pdErrCancelled, true},
  };
  // clang-format on
  for (const ErrorCase& e : errors) {
    SCOPED_TRACE(std::to_string(e.system) + "/" + std::to_string(e.code));
    const auto repair = [&] { ASRaise(ErrBuildCode(ErrAlways, e.system, e.code)); };
    if (e.passesOn) {
      EXPECT_THROW(ApplyOptionalRepair(repair), HostException);
    } else {
      EXPECT_FALSE(ApplyOptionalRepair(repair));
    }
  }
  EXPECT_TRUE(ApplyOptionalRepair([] {}));
}

}  // namespace
