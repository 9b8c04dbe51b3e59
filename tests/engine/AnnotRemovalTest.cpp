// Removing a page's annotations by kind, and the pop-ups left without a parent.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/AnnotFlatten.h"
#include "pdf/PdfAtoms.h"

namespace {

class AnnotRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    folder_ = TestFolder("annotremoval_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  // A page with a text field, a text note with its pop-up, a stamp, and a
  // pop-up whose parent is the text field.
  PagePtr Page() {
    const std::string path = MakeFixturePdf(
        folder_ + "/in.pdf", {{"<< /MediaBox [0 0 200 200] /Annots [@0 @1 @2 @3 @4] >>", {"0 g"}}},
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
  std::string folder_;
  DocPtr doc_;
};

TEST_F(AnnotRemovalTest, KindsAndOrphanedPopups) {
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
  const std::string path = MakeFixturePdf(folder_ + "/plain.pdf",
                                          {{"<< /MediaBox [0 0 200 200] /Annots [@0] >>", {"0 g"}}},
                                          {"<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] >>"});
  doc_ = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  EXPECT_FALSE(RemovedFieldsFromPage(page.get(), kFieldsOnlyForms));
  EXPECT_EQ(Subtypes(page.get()), "Popup");
  RemovedOrphanedPopupsFromPage(page.get());
  EXPECT_EQ(Subtypes(page.get()), "");
}

}  // namespace
