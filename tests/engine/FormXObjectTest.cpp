// Pages as form XObjects: the form holds the page's whole content and
// resources (inherited ones too) with the chosen bounding box, stored
// compressed; the page then draws only "/Frm Do" and renders as before.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "pdf/CosCopy.h"
#include "pdf/PageContents.h"
#include "pdf/PdfAtoms.h"

namespace {

// Wraps pages in two steps and inspects the objects and the rendering that result.
// PrepareFormXObjectFromPage builds the form from the page's contents, resources and box, and
// ReplacePageWithXObjectReference then makes the page draw that form. The order matters, because
// the second step replaces the contents the first one reads. The last test goes through
// FixedPagePositionSensitiveInfo, which decides by itself whether to wrap. Each test works on one
// open document, kept in doc_ with its file path.
class FormXObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    // A folder named after the running test keeps tests from overwriting each other's in.pdf.
    folder_ = TestFolder("formxobject_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void Open(const std::vector<FixturePage>& pages) {
    path_ = MakeFixturePdf(folder_ + "/in.pdf", pages);
    doc_ = OpenPdf(path_);
  }
  CosObj PageDict(ASInt32 index) {
    // The page is released on return, but its dictionary belongs to the document and stays usable
    // while doc_ is open.
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    return PDPageGetCosObj(page.get());
  }
  // Box and matrix entries are read as 16.16 values and divided by 65536, so 13107200 comes back
  // as 200.
  static std::vector<double> Numbers(CosObj array) {
    std::vector<double> out;
    for (ASTArraySize i = 0; i < CosArrayLength(array); ++i)
      out.push_back(static_cast<double>(CosFixedValue(CosArrayGet(array, i))) / 65536.0);
    return out;
  }
  std::string folder_, path_;
  DocPtr doc_;
};

TEST_F(FormXObjectTest, ThreeStreamsBecomeOneFormDrawnByTheLastingStream) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {"0 0 1 rg", "10 10 50 50 re", "f"}}});
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  const CosObj form = PrepareFormXObjectFromPage(page.get(), 0);
  ASSERT_EQ(CosObjGetType(form), CosStream);
  EXPECT_TRUE(CosObjIsIndirect(form));
  const std::string body = StreamText(form);
  // Only the order of the operators is checked, so the white space placed between the joined
  // streams may differ. A missing second operator fails too, because npos is not less than c.
  const auto a = body.find("0 0 1 rg"), b = body.find("10 10 50 50 re"), c = body.rfind('f');
  ASSERT_NE(a, std::string::npos) << body;
  EXPECT_TRUE(a < b && b < c) << body;
  const CosObj dict = CosStreamDict(form);
  EXPECT_EQ(CosNameValue(CosDictGet(dict, atom.Filter)), atom.FlateDecode);
  EXPECT_EQ(CosNameValue(CosDictGet(dict, atom.Type)), atom.XObject);
  EXPECT_EQ(CosNameValue(CosDictGet(dict, atom.Subtype)), atom.Form);
  EXPECT_EQ(CosIntegerValue(CosDictGet(dict, atom.FormType)), 1);
  EXPECT_EQ(Numbers(CosDictGet(dict, atom.Matrix)), (std::vector<double>{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(Numbers(CosDictGet(dict, atom.BBox)), (std::vector<double>{0, 0, 200, 100}));
  // The font stays reachable through the form's own resources.
  EXPECT_EQ(CosObjGetType(CosDictGet(CosDictGet(dict, atom.Resources), atom.Font)), CosDict);

  ReplacePageWithXObjectReference(page.get(), form);
  const CosObj pageDict = PDPageGetCosObj(page.get());
  EXPECT_EQ(PageContents(doc_.get(), 0), "/Frm Do");
  const CosObj resources = CosDictGet(pageDict, atom.Resources);
  ASSERT_EQ(CosObjGetType(resources), CosDict);
  EXPECT_TRUE(CosObjIsIndirect(resources));
  // The font is now needed only by the form, so the page's new resources no longer list it.
  EXPECT_FALSE(CosDictKnown(resources, atom.Font));
  const CosObj xobjects = CosDictGet(resources, atom.XObject);
  EXPECT_TRUE(CosObjIsIndirect(xobjects));
  // The page must refer to the very form that was prepared, not to a copy of it.
  EXPECT_TRUE(CosObjEqual(CosDictGet(xobjects, ASAtomFromString("Frm")), form));
}

// A page drawn by one Flate stream gives the form that stream's stored bytes
// (its text, not compressed again); other contents are read and compressed.
TEST_F(FormXObjectTest, ASoleFlateStreamGivesItsStoredBytes) {
  // The "flate:" prefix has the fixture store the first page's stream compressed; the second page
  // has the same text stored plain.
  Open({{"<< /MediaBox [0 0 200 100] >>", {"flate:0 0 1 rg 10 10 50 50 re f\n"}},
        {"<< /MediaBox [0 0 200 100] >>", {"0 0 1 rg 10 10 50 50 re f\n"}}});
  for (ASInt32 index : {0, 1}) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    const CosObj contents = CosDictGet(PageDict(index), atom.Contents);
    const CosObj form = PrepareFormXObjectFromPage(page.get(), 0);
    EXPECT_EQ(StreamText(form), "0 0 1 rg 10 10 50 50 re f\n");
    EXPECT_EQ(CosNameValue(CosDictGet(CosStreamDict(form), atom.Filter)), atom.FlateDecode);
    // Stored bytes must match for page 0 and must differ for page 1, whose plain stream had to be
    // compressed for the form.
    EXPECT_EQ(StoredBytes(form) == StoredBytes(contents), index == 0) << index;
  }
}

TEST_F(FormXObjectTest, BoundingBoxChoice) {
  struct Case {
    const char* dict;
    ASInt32 flags;
    std::vector<double> box;
  };
  // Flag 1 prefers the crop box. Where that is absent or not an array, as with the number 7, the
  // media box is used instead.
  const Case cases[] = {
      {"<< /MediaBox [0 0 300 400] /CropBox [10 20 110 220] >>", 0, {0, 0, 300, 400}},
      {"<< /MediaBox [0 0 300 400] /CropBox [10 20 110 220] >>", 1, {10, 20, 110, 220}},
      {"<< /MediaBox [0 0 300 400] >>", 1, {0, 0, 300, 400}},
      {"<< /MediaBox [0 0 300 400] /CropBox 7 >>", 1, {0, 0, 300, 400}},
  };
  for (const Case& c : cases) {
    Open({{c.dict, {"0 g"}}});
    PagePtr page(PDDocAcquirePage(doc_.get(), 0));
    const CosObj form = PrepareFormXObjectFromPage(page.get(), c.flags);
    EXPECT_EQ(Numbers(CosDictGet(CosStreamDict(form), atom.BBox)), c.box) << c.dict << " " << c.flags;
    // The page goes before its document, and the document is closed before the next Open writes to
    // the same path.
    page.reset();
    doc_.reset();
  }
  // No box on the page or its ancestors: a letter page.
  Open({{"<< /MediaBox [0 0 300 400] >>", {"0 g"}}});
  // The box is removed after opening, so neither box is left to find and the form falls back to
  // 612 by 792.
  CosDictRemove(PageDict(0), atom.MediaBox);
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  EXPECT_EQ(Numbers(CosDictGet(CosStreamDict(PrepareFormXObjectFromPage(page.get(), 1)), atom.BBox)),
            (std::vector<double>{0, 0, 612, 792}));
}

TEST_F(FormXObjectTest, InheritedResourcesAndProcSetCarryOver) {
  Open(
      {{"<< /MediaBox [0 0 100 100] /Resources << /ProcSet [/PDF /Text] /Font << /F9 << /Type /Font /Subtype "
        "/Type1 /BaseFont /Courier >> >> >> >>",
        {"BT /F9 12 Tf 10 10 Td (x) Tj ET"}}});
  // The resources move to the page tree's root, so the page only inherits them.
  const CosObj pageDict = PageDict(0);
  const CosObj parent = CosDictGet(pageDict, atom.Parent);
  // The copy is put on the parent before the page's own entry is removed, since it is read from
  // that entry.
  CosDictPut(parent, atom.Resources, CopyObjAsDirect(CosDictGet(pageDict, atom.Resources)));
  CosDictRemove(pageDict, atom.Resources);
  // Acquired after the move, so the form is built from a page that has no resources of its own.
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  const CosObj form = PrepareFormXObjectFromPage(page.get(), 0);
  const CosObj formResources = CosDictGet(CosStreamDict(form), atom.Resources);
  ASSERT_EQ(CosObjGetType(formResources), CosDict);
  EXPECT_TRUE(CosDictKnown(CosDictGet(formResources, atom.Font), ASAtomFromString("F9")));
  ReplacePageWithXObjectReference(page.get(), form);
  // ProcSet is kept in the page's new resources with both of its names, although the fonts go to
  // the form alone.
  const CosObj procSet = CosDictGet(CosDictGet(PDPageGetCosObj(page.get()), atom.Resources), atom.ProcSet);
  ASSERT_EQ(CosObjGetType(procSet), CosArray);
  EXPECT_EQ(CosArrayLength(procSet), 2);
}

// The wrapped page renders exactly as before; with the crop box as bounding
// box the drawing outside the crop box is clipped even when the page's crop
// box is made larger afterwards.
TEST_F(FormXObjectTest, WrappedPagesRenderAsBefore) {
  // A red square fills the page and a blue one covers 20 to 60 in both directions, so a sample
  // point shows whether it was painted.
  const std::string art = "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 20 20 40 40 re f";
  Open({{"<< /MediaBox [0 0 100 100] >>", {art}}, {"<< /MediaBox [0 0 100 100] /CropBox [0 0 50 100] >>", {art}}});
  for (ASInt32 index : {0, 1}) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    ReplacePageWithXObjectReference(page.get(), PrepareFormXObjectFromPage(page.get(), 1));
  }
  // Without its crop box the second page is 100 points wide again, so anything the form failed to
  // clip would now show.
  CosDictRemove(PageDict(1), atom.CropBox);
  const std::string out = folder_ + "/out.pdf";
  SavePdf(doc_.get(), out);
  doc_.reset();
  ASSERT_TRUE(QpdfCheck(out));
  int w = 0, h = 0, sw = 0, sh = 0;
  EXPECT_LT(PixelDifference(RenderPixels(out, 1, 72, &w, &h), RenderPixels(path_, 1, 72, &sw, &sh), 8), 0.001);
  const std::string clipped = RenderPixels(out, 2, 72, &w, &h);
  ASSERT_EQ(w, 100);
  // Pixels take three bytes each in rows of w, so (25, 10) starts at (10 * 100 + 25) * 3 = 3075.
  const auto px = [&](int x, int y) { return clipped.substr((static_cast<std::size_t>(y) * w + x) * 3, 3); };
  // Rows count from the top, so row 10 lies above the blue square. Column 25 is inside the form's
  // box and red; column 75 is past its edge at 50 and stays white.
  EXPECT_EQ(px(25, 10), std::string("\xff\x00\x00", 3));
  EXPECT_EQ(px(75, 10), std::string("\xff\xff\xff", 3));
}

// A page with patterns is wrapped before a transform moves its content,
// unless the form XObject preference is "never" (1): then it stays as it is.
TEST_F(FormXObjectTest, PatternPagesAreWrappedUnlessFormsAreNever) {
  const char* dict =
      "<< /MediaBox [0 0 100 100] /Resources << /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 "
      "/ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] "
      "/N 1 >> >> >> >> >> >>";
  const std::string art = "/Pattern cs /P0 scn 0 0 100 100 re f";
  // The third page uses the pattern operators but has no Pattern resource, so it shows that the
  // resources and not the operators decide.
  Open({{dict, {art}}, {dict, {art}}, {"<< /MediaBox [0 0 100 100] >>", {art}}});
  const ASInt32 saved = gImpositionUseFormXObjects;
  // The preference is a global shared with other tests, so the destructor puts it back however
  // this test ends.
  struct Restore {
    ASInt32 value;
    ~Restore() { gImpositionUseFormXObjects = value; }
  } restore{saved};
  struct Case {
    ASInt32 index, mode;
    bool wrapped;
  };
  // Pages 0 and 1 are alike and differ only in the mode; separate pages are used because wrapping
  // changes the page.
  for (const Case& c : {Case{0, 1, false}, Case{1, 0, true}, Case{2, 0, false}}) {
    gImpositionUseFormXObjects = c.mode;
    PagePtr page(PDDocAcquirePage(doc_.get(), c.index));
    // The result tells whether the page was wrapped, and the contents must agree with it.
    EXPECT_EQ(FixedPagePositionSensitiveInfo(page.get()), c.wrapped) << c.index;
    EXPECT_EQ(PageContents(doc_.get(), c.index) == "/Frm Do", c.wrapped) << c.index;
  }
}

}  // namespace
