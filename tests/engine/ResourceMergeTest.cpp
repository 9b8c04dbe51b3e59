// Resource merging: clashes renamed "Z%d" with statements rewritten, shared
// objects kept, statement classification, the name counter's wrap, minimal
// resources for forms, and a sheet built from two pages whose /F1 differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/PageMerge.h"
#include "engine/ResourceMerge.h"
#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"
#include "tests/support/CpuTime.h"

namespace {

class ResourceMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    UseFixedClock();
    path_ = MakeFixturePdf(TestFolder("resmerge") + "/in.pdf", {{"<< /MediaBox [0 0 200 100] >>", {"0 g"}}});
    doc_ = OpenPdf(path_);
    cos_ = PDDocGetCosDoc(doc_.get());
  }
  CosObj Dict(std::initializer_list<std::pair<const char*, CosObj>> entries, bool indirect = false) {
    const CosObj d = CosNewDict(cos_, indirect, 4);
    for (const auto& [k, v] : entries) CosDictPut(d, ASAtomFromString(k), v);
    return d;
  }
  CosObj Font(const char* base) {
    return Dict(
        {{"Type", CosNewName(cos_, false, atom.Font)}, {"BaseFont", CosNewName(cos_, false, ASAtomFromString(base))}},
        true);
  }
  // A form XObject without resources whose content is the text.
  CosObj Form(const std::string& text) {
    ASStm stm = ASMemStmRdOpen(text.data(), text.size());
    const CosObj attrs = Dict({{"Subtype", CosNewName(cos_, false, atom.Form)}});
    const CosObj form = CosNewStream(cos_, true, stm, 0, false, attrs, CosNewNull(), static_cast<ASInt32>(text.size()));
    ASStmClose(stm);
    return form;
  }
  std::string Renamed(CosObj renames, const char* category, const char* name) {
    if (CosObjGetType(renames) != CosDict) return "";
    const CosObj c = CosDictGet(renames, ASAtomFromString(category));
    if (CosObjGetType(c) != CosDict) return "";
    const CosObj n = CosDictGet(c, ASAtomFromString(name));
    return CosObjGetType(n) == CosName ? ASAtomGetString(CosNameValue(n)) : "";
  }
  std::string path_;
  DocPtr doc_;
  CosDoc cos_ = nullptr;
  SMergeOPIAnswers opiAnswers_;  // the run's OPI answers the mergers borrow
};

TEST_F(ResourceMergeTest, ClashesRenameAndSharedObjectsDoNot) {
  MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
  const CosObj helvetica = Font("Helvetica"), courier = Font("Courier");
  CosObj renames;
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F1", helvetica}})}}), &renames);
  EXPECT_EQ(CosObjGetType(renames), CosNull);
  // The same object under the same name: no rename.
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F1", helvetica}})}}), &renames);
  EXPECT_EQ(CosObjGetType(renames), CosNull);
  // A different object under /F1 becomes /Z1.
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F1", courier}})}}), &renames);
  EXPECT_EQ(Renamed(renames, "Font", "F1"), "Z1");
  CosObjDestroy(renames);
  // /F2 holding the sheet's /F1 object... is new there, so it stays /F2;
  // /F1 holding the object the sheet has as /Z1 maps to /Z1.
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F1", courier}, {"F2", helvetica}})}}), &renames);
  EXPECT_EQ(Renamed(renames, "Font", "F1"), "Z1");
  EXPECT_EQ(Renamed(renames, "Font", "F2"), "");
  CosObjDestroy(renames);
  const CosObj fonts = CosDictGet(MergeResultResourceDict(merger.get()), atom.Font);
  EXPECT_EQ(DictCountElements(fonts), 3);
}

TEST_F(ResourceMergeTest, MismatchedCategoryTypesKeepTheFirst) {
  MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
  CosObj renames;
  MergeResourceDict(merger.get(), Dict({{"Pattern", Dict({{"P0", Font("A")}})}}), &renames);
  const CosObj array = CosNewArray(cos_, false, 1);
  CosArrayPut(array, 0, CosNewName(cos_, false, atom.PDF));
  MergeResourceDict(merger.get(), Dict({{"Pattern", array}, {"ProcSet", CosNewArray(cos_, false, 0)}}), &renames);
  EXPECT_EQ(CosObjGetType(CosDictGet(merger->result, atom.Pattern)), CosDict);
  MergeResourceProcSet(merger.get(), "Text");
  MergeResourceProcSet(merger.get(), "Text");
  EXPECT_EQ(CosArrayLength(CosDictGet(merger->result, atom.ProcSet)), 1);
}

TEST_F(ResourceMergeTest, StatementsNameResourcesAndAreRewritten) {
  struct Case {
    std::string statement;
    std::string op;
    const char* category;  // null: names nothing
    const char* name;
  };
  const Case cases[] = {
      {" /F1 12 Tf", "Tf", "Font", "F1"},
      {"\n/CS0 cs", "cs", "ColorSpace", "CS0"},
      {"/GS1 gs", "gs", "ExtGState", "GS1"},
      {"/Sh1 sh", "sh", "Shading", "Sh1"},
      {"/Im1 Do", "Do", "XObject", "Im1"},
      // Names as readers decode them: "#22" is a quote, a stray '#' itself.
      {"/Im#22 Do", "Do", "XObject", "Im\""},
      {"/Im# Do", "Do", "XObject", "Im#"},
      {"/Im#x Do", "Do", "XObject", "Im#x"},
      {"/OC /oc1 BDC", "BDC", "Properties", "oc1"},
      {"/OC << /MCID 3 >> BDC", "BDC", nullptr, nullptr},
      {"0.1 0.2 /P0 scn", "scn", "Pattern", "P0"},
      {"BI /W 1 /H 1 /CS /Cs1 /BPC 8 ID", "ID", "ColorSpace", "Cs1"},
      {"0 0 m", "m", nullptr, nullptr},
      {"q", "q", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const char* start = c.statement.c_str();
    const char* op = start + c.statement.rfind(c.op);
    ASAtom category = ASAtomNull, name = ASAtomNull;
    const bool names =
        StatementIsResource(start, start + c.statement.size(), op, &category, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(names, c.category != nullptr) << c.statement;
    if (names && c.category != nullptr) {
      EXPECT_STREQ(ASAtomGetString(category), c.category) << c.statement;
      EXPECT_STREQ(ASAtomGetString(name), c.name) << c.statement;
    }
  }
  // Rewriting: a longer new name moves the operator.
  const CosObj renames = Dict({{"Font", Dict({{"F1", CosNewName(cos_, false, ASAtomFromString("Z12"))}})},
                               {"Properties", Dict({{"oc1", CosNewName(cos_, false, ASAtomFromString("Z2"))}})},
                               {"Pattern", Dict({{"P0", CosNewName(cos_, false, ASAtomFromString("Z3"))}})},
                               {"XObject", Dict({{"Im\"", CosNewName(cos_, false, ASAtomFromString("A B"))},
                                                 {"Im#", CosNewName(cos_, false, ASAtomFromString("Z4"))}})}});
  struct Rewrite {
    std::string in, op, out;
  };
  const Rewrite rewrites[] = {{" /F1 12 Tf", "Tf", " /Z12 12 Tf"},
                              {"/OC /oc1 BDC", "BDC", "/OC /Z2 BDC"},
                              {"/OC << /oc1 1 >> BDC", "BDC", "/OC << /oc1 1 >> BDC"},
                              {"1 /P0 scn", "scn", "1 /Z3 scn"},
                              {"/F2 9 Tf", "Tf", "/F2 9 Tf"},
                              // Found by the decoded name; a new name is spelt for content.
                              {"/Im#22 Do", "Do", "/A#20B Do"},
                              {"/Im# Do", "Do", "/Z4 Do"}};
  for (const Rewrite& r : rewrites) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", r.in.c_str());
    ASInt32 length = static_cast<ASInt32>(r.in.size());
    char* op = buffer + r.in.rfind(r.op);
    SubstituteResourceInStatement(buffer, &length, sizeof buffer, &op, renames);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), r.out);
    EXPECT_STREQ(op, r.op.c_str());
  }
}

TEST_F(ResourceMergeTest, NewNamesWrapAfter200AndSkipNamesInUse) {
  const CosObj dict = Dict({{"Z1", CosNewInteger(cos_, false, 1)}});
  ASInt32 counter = 200;
  EXPECT_EQ(CreateUniqueKeyString(dict, &counter), "Z200");
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(CreateUniqueKeyString(dict, &counter), "Z2");
}

// A page whose font is a direct object clashes with the copy the sheet holds
// every time it is placed again, so each placement renames it. The names go
// as the counter's rule says, skipping names the sheet holds whether they came
// before the first clash or after, and wrapping after 200; and a clash costs
// the same however many fonts the sheet holds: 4,000 placements take about
// eight times as long as 500 (a walk of the fonts at each clash, sixty).
TEST_F(ResourceMergeTest, ClashingDirectResourcesAreNamedByTheRuleAtACostPerClashThatStays) {
  auto directFont = [&] {
    return Dict({{"Type", CosNewName(cos_, false, atom.Font)},
                 {"BaseFont", CosNewName(cos_, false, ASAtomFromString("Helvetica"))}});
  };
  auto place = [&](SMergeResourceInfo* merger, const char* name) {
    CosObj renames;
    MergeResourceDict(merger, Dict({{"Font", Dict({{name, directFont()}})}}), &renames);
    const std::string renamed = Renamed(renames, "Font", name);
    if (CosObjGetType(renames) == CosDict) CosObjDestroy(renames);
    return renamed;
  };
  {
    MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
    EXPECT_EQ(place(merger.get(), "F1"), "");
    EXPECT_EQ(place(merger.get(), "Z5"), "");
    std::vector<std::string> names;
    names.push_back(place(merger.get(), "F1"));
    EXPECT_EQ(place(merger.get(), "Z7"), "");  // after the first clash
    for (int i = 0; i < 8; ++i) names.push_back(place(merger.get(), "F1"));
    EXPECT_EQ(names, (std::vector<std::string>{"Z1", "Z2", "Z3", "Z4", "Z6", "Z8", "Z9", "Z10", "Z11"}));
    for (int i = 12; i <= 201; ++i)
      if (i != 200 && i != 201) place(merger.get(), "F1");
    EXPECT_EQ(place(merger.get(), "F1"), "Z200");
    EXPECT_EQ(merger->nameCounter, 1);
    EXPECT_EQ(place(merger.get(), "F1"), "Z201");  // from Z1 again, past every name in use
    EXPECT_EQ(place(merger.get(), "F1"), "Z202");
  }
  auto placing = [&](int copies) {
    MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < copies; ++i) place(merger.get(), "F1");
    const double seconds = ThreadCpuSeconds() - start;
    EXPECT_EQ(DictCountElements(CosDictGet(merger->result, atom.Font)), copies);
    return seconds;
  };
  placing(100);  // warm up
  const double few = placing(500), many = placing(4000);
  EXPECT_LT(many, 20 * few) << few << " s for 500 clashes, " << many << " s for 4,000";
}

TEST_F(ResourceMergeTest, SingleResourcesAreNamedQThenShared) {
  MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
  const CosObj a = Font("A"), b = Font("B");
  EXPECT_STREQ(MergeSingleResource(merger.get(), "XObject", nullptr, a), "Q");
  EXPECT_STREQ(MergeSingleResource(merger.get(), "XObject", nullptr, a), "Q");
  EXPECT_STREQ(MergeSingleResource(merger.get(), "XObject", nullptr, b), "Z1");
}

TEST_F(ResourceMergeTest, FormsWithoutResourcesGetMinimalOnes) {
  const CosObj form = Form("BT /F0 10 Tf (x) Tj ET");
  EXPECT_TRUE(DoesSubstreamNeedResources(form));
  MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
  const CosObj f0 = Font("Times"), f1 = Font("Courier");
  CosObj renames;
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F0", f1}})}}), &renames);
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F0", f0}})}, {"XObject", Dict({{"Fm", form}})}}), &renames);
  const CosObj own = CosDictGet(CosStreamDict(form), atom.Resources);
  ASSERT_EQ(CosObjGetType(own), CosDict);
  EXPECT_TRUE(CosObjEqual(CosDictGet(CosDictGet(own, atom.Font), ASAtomFromString("F0")), f0));
  EXPECT_EQ(CosArrayLength(CosDictGet(own, atom.ProcSet)), 5);
  EXPECT_FALSE(DoesSubstreamNeedResources(form));
  CosObjDestroy(renames);
}

// An inline image that names its colour space needs the page's colour space
// as much as an operator that names a resource does.
TEST_F(ResourceMergeTest, AFormDrawingAnInlineImageKeepsItsColourSpace) {
  const CosObj form = Form("q 1 0 0 1 0 0 cm BI /W 1 /H 1 /CS /Cs1 /BPC 8 ID \x80 EI Q");
  EXPECT_TRUE(DoesSubstreamNeedResources(form));
  MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
  const CosObj space = Font("ColourSpaceStandIn");
  CosObj renames;
  MergeResourceDict(merger.get(), Dict({{"ColorSpace", Dict({{"Cs1", space}})}, {"XObject", Dict({{"Im", form}})}}),
                    &renames);
  const CosObj own = CosDictGet(CosStreamDict(form), atom.Resources);
  ASSERT_EQ(CosObjGetType(own), CosDict);
  EXPECT_TRUE(CosObjEqual(CosDictGet(CosDictGet(own, atom.ColorSpace), ASAtomFromString("Cs1")), space));
  if (CosObjGetType(renames) == CosDict) CosObjDestroy(renames);
  // A device space named by its inline abbreviation is no resource: such a form stays as it is.
  EXPECT_FALSE(DoesSubstreamNeedResources(Form("BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI")));
}

// What draws with the page's resources (a form, a form inside it, a tiling
// pattern, a Type 3 font's glyphs, a soft mask's group) takes its own copy of
// the ones it names when the page is merged, with the OPI check on; a form
// that names none (a plotting program's marker) is merged as it is.
TEST_F(ResourceMergeTest, EverythingThatBorrowsThePagesResourcesGetsItsOwn) {
  const auto stream = [&](const std::string& text, std::initializer_list<std::pair<const char*, CosObj>> dict) {
    ASStm stm = ASMemStmRdOpen(text.data(), text.size());
    const CosObj s =
        CosNewStream(cos_, true, stm, 0, false, Dict(dict), CosNewNull(), static_cast<ASInt32>(text.size()));
    ASStmClose(stm);
    return s;
  };
  const auto form = [&](const std::string& text) {
    return stream(text, {{"Subtype", CosNewName(cos_, false, atom.Form)}});
  };
  const CosObj font = Font("Times"), other = Font("Courier");
  const CosObj image = stream("x", {{"Subtype", CosNewName(cos_, false, ASAtomFromString("Image"))}});
  const CosObj marker = form("0 0 1 rg 0 0 5 5 re f");
  const CosObj inner = form("/Im0 Do");
  const CosObj outer = form("BT /F0 10 Tf (x) Tj ET /Inner Do");
  const CosObj pattern = stream("BT /F0 10 Tf (p) Tj ET", {{"PatternType", CosNewInteger(cos_, false, 1)}});
  const CosObj glyph = stream("/Im0 Do", {});
  const CosObj type3 =
      Dict({{"Subtype", CosNewName(cos_, false, ASAtomFromString("Type3"))}, {"CharProcs", Dict({{"a", glyph}})}});
  const CosObj group = form("/Im0 Do");
  const CosObj state = Dict({{"SMask", Dict({{"G", group}})}});
  const CosObj page = Dict({{"Font", Dict({{"F0", font}, {"T3", type3}})},
                            {"XObject", Dict({{"M0", marker}, {"Fm", outer}, {"Inner", inner}, {"Im0", image}})},
                            {"Pattern", Dict({{"P0", pattern}})},
                            {"ExtGState", Dict({{"GS0", state}})}});
  const bool opi = gApplyOPIFix;
  gApplyOPIFix = true;
  MergeResourceInfoPtr merger(NewMergeResourceInfo(doc_.get(), &opiAnswers_));
  CosObj renames;
  // A sheet whose F0 and Im0 are other objects: the page's names change.
  MergeResourceDict(merger.get(), Dict({{"Font", Dict({{"F0", other}})}, {"XObject", Dict({{"Im0", marker}})}}),
                    &renames);
  MergeResourceDict(merger.get(), page, &renames);
  gApplyOPIFix = opi;
  EXPECT_NE(Renamed(renames, "Font", "F0"), "");
  EXPECT_NE(Renamed(renames, "XObject", "Im0"), "");
  const auto own = [&](CosObj holder, const char* category, const char* name) {
    const CosObj dict = CosObjGetType(holder) == CosStream ? CosStreamDict(holder) : holder;
    const CosObj resources = CosDictGet(dict, atom.Resources);
    if (CosObjGetType(resources) != CosDict) return CosNewNull();
    const CosObj c = CosDictGet(resources, ASAtomFromString(category));
    return CosObjGetType(c) == CosDict ? CosDictGet(c, ASAtomFromString(name)) : CosNewNull();
  };
  EXPECT_TRUE(CosObjEqual(own(outer, "Font", "F0"), font));
  EXPECT_TRUE(CosObjEqual(own(outer, "XObject", "Inner"), inner));
  EXPECT_TRUE(CosObjEqual(own(inner, "XObject", "Im0"), image));
  EXPECT_TRUE(CosObjEqual(own(pattern, "Font", "F0"), font));
  EXPECT_TRUE(CosObjEqual(own(type3, "XObject", "Im0"), image));
  EXPECT_TRUE(CosObjEqual(own(group, "XObject", "Im0"), image));
  EXPECT_FALSE(CosDictKnown(CosStreamDict(marker), atom.Resources));
  CosObjDestroy(renames);
}

// Two pages whose /F1 are different fonts: the second page's font becomes
// /Z1 in the sheet and its Tf statements read /Z1.
TEST_F(ResourceMergeTest, SheetRenamesTheSecondPagesFont) {
  doc_.reset();
  const std::string path = MakeFixturePdf(
      TestFolder("resmerge_sheet") + "/in.pdf",
      {{"<< /MediaBox [0 0 200 100] >>", {"BT /F1 12 Tf 10 10 Td (A) Tj ET"}},
       {"<< /MediaBox [0 0 200 100] /Resources << /Font << /F1 @0 >> >> >>", {"BT /F1 12 Tf 10 10 Td (B) Tj ET"}}},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
  doc_ = OpenPdf(path);
  PageMergeInfoPtr info(NewPageMergeInfo());
  PrepareForMergeToNewPage(info.get(), doc_.get());
  MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
  MergePage(info.get(), 1, {fixedOne, 0, 0, fixedOne, 0, Fx(100)}, nullptr);
  FinishMergeToNewPage(info.get(), 1, {0, Fx(200), Fx(200), 0});
  const std::string text = PageContents(doc_.get(), 2);
  EXPECT_NE(text.find("BT /F1 12 Tf 10 10 Td (A) Tj ET"), std::string::npos) << text;
  EXPECT_NE(text.find("BT /Z1 12 Tf 10 10 Td (B) Tj ET"), std::string::npos) << text;
  const std::string out = TestFolder("resmerge_sheet_out") + "/out.pdf";
  SavePdf(doc_.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string words = PdfText(out);
  EXPECT_NE(words.find('A'), std::string::npos);
  EXPECT_NE(words.find('B'), std::string::npos);
}

}  // namespace
