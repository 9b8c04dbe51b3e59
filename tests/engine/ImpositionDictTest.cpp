// Imposition entries: the placed page's own values, and the boxes, rotation
// and actions it inherits from the nearest ancestor of the page tree that has
// them; content, tree links, annotations and resources left out.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/ImpositionDict.h"
#include "pdf/PdfAtoms.h"

namespace {

// Builds a one-page document in SetUp and keeps it open in doc_, since page_ and cos_ both refer
// into it after the page handle goes out of scope. The test then rewires the page tree in memory,
// has AddPageInfoToImpositionDict write an entry into a fresh dictionary, and reads that entry
// back. Each key is given different values at different levels, so the value found tells which
// level it came from.
class ImpositionDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    doc_ = OpenPdf(MakeFixturePdf(TestFolder("impositiondict") + "/in.pdf",
                                  {{"<< /MediaBox [0 0 100 200] /Dur 5 >>", {"0 g 0 0 10 10 re f"}}}));
    PagePtr page(PDDocAcquirePage(doc_.get(), 0));
    page_ = PDPageGetCosObj(page.get());
    cos_ = PDDocGetCosDoc(doc_.get());
  }
  // Edges go in as left, bottom, right, top, so index 0 of the array is the left edge and index 3
  // the top.
  CosObj Box(double l, double b, double r, double t) {
    const CosObj box = CosNewArray(cos_, false, 4);
    ASTArraySize i = 0;
    for (double v : {l, b, r, t}) CosArrayPut(box, i++, CosNewFixed(cos_, false, Fx(v)));
    return box;
  }
  static ASAtom A(const char* name) { return ASAtomFromString(name); }
  DocPtr doc_;
  CosObj page_{};
  CosDoc cos_ = nullptr;
};

TEST_F(ImpositionDictTest, EntryHasThePagesValuesAndTheNearestInheritedOnes) {
  // page -> middle node -> root; the root's parent leads back to the middle node (a damaged tree).
  const CosObj root = CosDictGet(page_, atom.Parent);
  ASSERT_EQ(CosObjGetType(root), CosDict);
  // Indirect, because both the page and the root will point to this one dictionary.
  const CosObj middle = CosNewDict(cos_, true, 6);
  CosDictPut(middle, atom.Parent, root);
  CosDictPut(middle, atom.Rotate, CosNewInteger(cos_, false, 90));
  CosDictPut(middle, atom.CropBox, Box(1, 2, 99, 198));
  // Dur and MediaBox are decoys: the page has its own, so 7 and the 1 x 1 box must not reach the
  // entry.
  CosDictPut(middle, A("Dur"), CosNewInteger(cos_, false, 7));
  CosDictPut(middle, atom.MediaBox, Box(0, 0, 1, 1));
  CosDictPut(root, atom.Rotate, CosNewInteger(cos_, false, 180));
  // Hid and AA stand only on the root, so finding them takes two steps up from the page.
  CosDictPut(root, A("Hid"), CosNewBoolean(cos_, false, true));
  CosDictPut(root, A("AA"), CosNewDict(cos_, false, 1));
  CosDictPut(root, atom.Parent, middle);
  CosDictPut(page_, atom.Parent, middle);

  const CosObj dict = CosNewDict(cos_, false, 2);
  // 16 is the string's length: "D:" and 14 digits.
  const CosObj stamp = CosNewString(cos_, false, "D:20240102030405", 16);
  AddPageInfoToImpositionDict(dict, A("S1"), stamp, page_);
  const CosObj entry = CosDictGet(dict, A("S1"));
  ASSERT_EQ(CosObjGetType(entry), CosDict);

  const CosObj media = CosDictGet(entry, atom.MediaBox);
  ASSERT_EQ(CosObjGetType(media), CosArray);
  EXPECT_EQ(CosFixedValue(CosArrayGet(media, 3)), Fx(200)) << "the page's own box, not the middle node's";
  EXPECT_EQ(CosIntegerValue(CosDictGet(entry, A("Dur"))), 5) << "the page's own value";
  EXPECT_EQ(CosIntegerValue(CosDictGet(entry, atom.Rotate)), 90) << "the nearest ancestor's";
  const CosObj crop = CosDictGet(entry, atom.CropBox);
  ASSERT_EQ(CosObjGetType(crop), CosArray);
  EXPECT_EQ(CosFixedValue(CosArrayGet(crop, 0)), Fx(1));
  EXPECT_TRUE(CosBooleanValue(CosDictGet(entry, A("Hid"))));
  EXPECT_EQ(CosObjGetType(CosDictGet(entry, A("AA"))), CosDict);
  // Trans is on none of the three dictionaries, so this lookup goes all the way round; without a
  // stop at the loop the call above would not return.
  EXPECT_FALSE(CosDictKnown(entry, A("Trans"))) << "found nowhere: the walk ends at the loop";
  for (ASAtom left : {atom.Contents, atom.Type, atom.Parent, atom.Resources}) EXPECT_FALSE(CosDictKnown(entry, left));
  ASTArraySize length = 0;
  const char* text = CosStringValue(CosDictGet(entry, A("VELM_imposetime")), &length);
  EXPECT_EQ(std::string(text, length), "D:20240102030405");
  // The inherited values are copies: the tree keeps its own.
  EXPECT_NE(CosDictGet(entry, atom.CropBox), CosDictGet(middle, atom.CropBox));
}

}  // namespace
