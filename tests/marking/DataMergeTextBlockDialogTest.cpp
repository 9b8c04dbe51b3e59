// The text-block dialog's rules on its working copy (normalising the items
// before a build, the row actions, the clean-up after a run with the pending
// action following the items) as tables, a column named like one of the
// column pull-down's own choices, and the block's preview page: its frame
// stream, its size, the laid-out record and when it is remade.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DataMergeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageTable.h"
#include "marking/DataMergeSource.h"
#include "marking/DataMergeTextBlockDialog.h"
#include "marking/DataMergeTextBlockPreview.h"
#include "tests/support/CpuTime.h"

namespace {

class DataMergeTextBlockDialog : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// Items written as short texts: "Name" a column item, "'Hi" a text item,
// "+Hi" an item the dialog marks as a text item, "?" one marked "choose",
// "*" one marked "add all", "" an empty item; "Name'Hi" a column item that
// also holds a text.
ZvCabPtr Block(const std::vector<std::string>& items) {
  ZvCabPtr field(ZvCabNewInner());
  SZvCab* block = ZvCabNewInner();
  for (size_t i = 0; i < items.size(); ++i) {
    SZvCab* item = ZvCabNewInner();
    const std::string& spec = items[i];
    const size_t quote = spec.find('\'');
    if (spec == "?" || spec == "*") {
      ZvCabPutAtom(item, ".Choice", ASAtomFromString(spec == "?" ? "Choose" : "AddAll"));
    } else if (!spec.empty() && spec[0] == '+') {
      ZvCabPutAtom(item, ".Choice", ASAtomFromString("AddText"));
      ZvCabPutStringCopy(item, "Text", spec.substr(1).c_str());
    } else if (!spec.empty()) {
      if (quote != 0) ZvCabPutStringCopy(item, "FieldName", spec.substr(0, quote).c_str());
      if (quote != std::string::npos) ZvCabPutStringCopy(item, "Text", spec.substr(quote + 1).c_str());
    }
    ZvCabArrayPutCab(block, static_cast<ASInt32>(i), item);
  }
  ZvCabPutCab(field.get(), "TextBlock", block);
  return field;
}

std::vector<std::string> Items(SZvCab* field) {
  std::vector<std::string> items;
  SZvCab* block = ZvCabGetCab(field, "TextBlock");
  for (ASInt32 i = 0; block != nullptr && i <= ZvCabArrayMaxKey(block); ++i) {
    SZvCab* item = ZvCabArrayGetCab(block, i);
    const char* name = ZvCabGetString(item, "FieldName");
    const char* text = ZvCabGetString(item, "Text");
    const ASAtom mark = ZvCabGetAtom(item, ".Choice", ASAtomNull);
    std::string spec = mark == ASAtomFromString("Choose")    ? "?"
                       : mark == ASAtomFromString("AddAll")  ? "*"
                       : mark == ASAtomFromString("AddText") ? "+"
                                                             : "";
    if (name != nullptr) spec += name;
    if (text != nullptr) spec += (mark == ASAtomFromString("AddText") ? "" : "'") + std::string(text);
    items.push_back(spec);
  }
  return items;
}

using Specs = std::vector<std::string>;

TEST_F(DataMergeTextBlockDialog, ItemsAreNormalisedBeforeABuildAndCleanedUpAfterARun) {
  ZvCabPtr field = Block({"Name'Old", "'Hi", "?", "+", "Town", "*", ""});
  TextBlockNormaliseItems(field.get());
  EXPECT_EQ(Items(field.get()), (Specs{"Name", "+Hi", "", "+", "Town", "*", ""}));

  field = Block({"Name'Old", "+Hi", "?", "*", "", "+", "Town"});
  DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(field.get(), false, nullptr);
  EXPECT_EQ(Items(field.get()), (Specs{"Name", "+Hi", "+", "Town"}));
  // The final clean-up stores text items as plain texts.
  DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(field.get(), true, nullptr);
  EXPECT_EQ(Items(field.get()), (Specs{"Name", "'Hi", "'", "Town"}));
}

TEST_F(DataMergeTextBlockDialog, AColumnNamedLikeAChoiceOfThePullDownStaysAColumn) {
  const Specs names = {GetSystemMessage("dlg.datamerge.block.choose"), GetSystemMessage("dlg.datamerge.block.addtext"),
                       GetSystemMessage("dlg.datamerge.block.addall")};
  ZvCabPtr field = Block(names);
  TextBlockNormaliseItems(field.get());
  DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(field.get(), true, nullptr);
  EXPECT_EQ(Items(field.get()), names);
  for (ASInt32 i = 0; i < 3; ++i)
    EXPECT_EQ(TextBlockItemChoice(ZvCabArrayGetCab(ZvCabGetCab(field.get(), "TextBlock"), i)), kTextBlockChoiceColumn);
}

TEST_F(DataMergeTextBlockDialog, RowActions) {
  const struct {
    char action;
    ASInt32 index;
    Specs after;
  } cases[] = {
      {'D', 1, {"A", "C"}},           {'A', 0, {}},
      {'F', 0, {"", "A", "B", "C"}},  {'R', 2, {"A", "B", "C", ""}},
      {'U', 0, {"A", "B", "C"}},      {'U', 2, {"A", "C", "B"}},
      {'N', 2, {"A", "B", "C"}},      {'N', 0, {"B", "A", "C"}},
      {'2', 1, {"A", "B", "B", "C"}}, {0, 1, {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    ZvCabPtr field = Block({"A", "B", "C"});
    STextBlockPendingAction pending{c.action, c.index};
    TextBlockApplyPendingAction(field.get(), &pending);
    EXPECT_EQ(Items(field.get()), c.after) << c.action << c.index;
    EXPECT_EQ(pending.action, 0);
  }
}

// A block read from a stored record may hold its second item under
// 999999999. The dialog's working copy numbers the items 0 to count-1 before
// a build (a row each, in their order), a row action reaches the item of its
// row, and the clean-up walks the items the block holds: a step per item.
TEST_F(DataMergeTextBlockDialog, AStoredBlockWithAFarKeyGivesARowPerItem) {
  auto far = [](const char* column) {
    ZvCabPtr field = Block({"Name"});
    SZvCab* item = ZvCabNewInner();
    if (*column != '\0') ZvCabPutStringCopy(item, "FieldName", column);
    ZvCabPutCab(ZvCabGetCab(field.get(), "TextBlock"), "999999999", item);
    return field;
  };
  const double before = ThreadCpuSeconds();
  ZvCabPtr field = far("Town");
  TextBlockNormaliseItems(field.get());
  EXPECT_EQ(ZvCabArrayKeys(ZvCabGetCab(field.get(), "TextBlock")), (std::vector<ASInt32>{0, 1}));
  EXPECT_EQ(Items(field.get()), (Specs{"Name", "Town"}));
  const struct {
    char action;
    ASInt32 index;
    Specs after;
  } cases[] = {{'D', 1, {"Name"}}, {'U', 1, {"Town", "Name"}}, {'R', 1, {"Name", "Town", ""}}};
  for (const auto& c : cases) {
    ZvCabPtr own = far("Town");
    STextBlockPendingAction pending{c.action, c.index};
    TextBlockApplyPendingAction(own.get(), &pending);
    EXPECT_EQ(Items(own.get()), c.after) << c.action;
  }
  ZvCabPtr unset = far("");
  DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(unset.get(), true, nullptr);
  EXPECT_EQ(ZvCabArrayKeys(ZvCabGetCab(unset.get(), "TextBlock")), (std::vector<ASInt32>{0}));
  EXPECT_LT(ThreadCpuSeconds() - before, 2.0) << "a step per item, not per number up to the highest";
}

TEST_F(DataMergeTextBlockDialog, ThePendingActionFollowsTheItemsTheCleanUpDeletes) {
  const struct {
    char action;
    ASInt32 index;
    Specs after;
  } cases[] = {
      {'D', 2, {"A"}},           // B moved up to index 1 and is the one deleted
      {'F', 1, {"", "A", "B"}},  // the pending item went: insert before the one above it
      {'R', 0, {"A", "", "B"}},  // an item after the pending one went: it stays
      {'D', 1, {"A", "B"}},      // the pending item went: the deletion is dropped
  };
  for (const auto& c : cases) {
    ZvCabPtr field = Block({"A", "?", "B"});
    STextBlockPendingAction pending{c.action, c.index};
    DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(field.get(), false, &pending);
    TextBlockApplyPendingAction(field.get(), &pending);
    EXPECT_EQ(Items(field.get()), c.after) << c.action << c.index;
  }
}

class DataMergeTextBlockPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    const std::string bytes = "Name,Town\nAda,Bern\nBo,Ulm\n";
    char message[200] = "";
    ASSERT_TRUE(ZvDataSourceDefineFromBuffer(source_.get(), kZvDataSourceCSV, kZvDataSourceUnicode, bytes.data(),
                                             bytes.size(), message, sizeof message));
    ASSERT_TRUE(ZvDataSourceParse(source_.get(), message, sizeof message)) << message;
    field_ = Block({"Name", "Town"});
    ZvCabPutDouble(field_.get(), "BlockWidth", 200);
    ZvCabPutDouble(field_.get(), "BlockHeight", 100);
    ZvCabPutAtom(field_.get(), ".Font", ASAtomFromString("TR"));
    ZvCabPutDouble(field_.get(), "Size", 12);
  }
  void TearDown() override { CleanupTextBlockPreview(&preview_); }

  ZvDataSourcePtr source_{NewZvDataSource()};
  ZvCabPtr field_;
  SMergeDialogTextBlockPreviewInfo preview_;
};

TEST_F(DataMergeTextBlockPreview, APageOfTheBlockSizeWithItsFrameInFrontOfTheRecord) {
  const std::string folder = TestFolder("DataMergeBlockPreview");
  char message[500] = "";
  for (int row = 1; row <= 2; ++row) {
    ASSERT_TRUE(GenerateTextBlockPreview(&preview_, source_.get(), nullptr, field_.get(), row, message, sizeof message))
        << message;
    ASSERT_NE(preview_.doc, nullptr);
    const std::string path = folder + "/preview" + std::to_string(row) + ".pdf";
    SavePdf(preview_.doc, path);
    EXPECT_TRUE(QpdfCheck(path));
    EXPECT_EQ(PageCount(path), 1);
    // The frame comes first, exactly once: the page starts empty each time.
    const std::string content = PageContentText(path, 1);
    const std::string frame = "0 0 200.0 100.0 re W n\n1 g 0 0 200.0 100.0 re f\n0 g 0.5 0.5 199.0 99.0 re s\n";
    EXPECT_EQ(content.compare(0, frame.size(), frame), 0) << content;
    EXPECT_EQ(content.find(frame, 1), std::string::npos);
    DocPtr saved = OpenPdf(path);
    EXPECT_EQ(BoxOf(saved.get(), 0, "MediaBox"), (std::array<double, 4>{0, 0, 200, 100}));
    // The record's lines from the block's top left corner, inside the margin.
    std::map<std::string, Box> b = BoxesOfPage(path);
    const std::string name = row == 1 ? "Ada" : "Bo", town = row == 1 ? "Bern" : "Ulm";
    ASSERT_EQ(b.count(name) + b.count(town), 2u) << row;
    EXPECT_EQ(b.count(row == 1 ? "Bo" : "Ada"), 0u);
    EXPECT_NEAR(b[name].xMin, 2, 0.5);
    EXPECT_NEAR(b[town].yMax - b[name].yMax, 14, 0.5);
  }
  // Kept while the block's characters are in the font's set; remade for new ones.
  EXPECT_FALSE(CleanupTextBlockPreviewComparingAllChars(&preview_, "Bern"));
  EXPECT_NE(preview_.doc, nullptr);
  EXPECT_TRUE(CleanupTextBlockPreviewComparingAllChars(&preview_, "Zoe"));
  EXPECT_EQ(preview_.doc, nullptr);
  EXPECT_EQ(preview_.text, nullptr);
}

// The dialog's scale enlarges the page as a whole (the layout still takes
// the block's own size), and the next preview is laid out afresh.
TEST_F(DataMergeTextBlockPreview, TheDialogsScaleEnlargesThePage) {
  const std::string folder = TestFolder("DataMergeBlockPreviewScale");
  char message[500] = "";
  preview_.scale = 2.5;
  for (int row = 1; row <= 2; ++row) {
    ASSERT_TRUE(GenerateTextBlockPreview(&preview_, source_.get(), nullptr, field_.get(), row, message, sizeof message))
        << message;
    const std::string path = folder + "/preview" + std::to_string(row) + ".pdf";
    SavePdf(preview_.doc, path);
    EXPECT_TRUE(QpdfCheck(path));
    DocPtr saved = OpenPdf(path);
    EXPECT_EQ(BoxOf(saved.get(), 0, "MediaBox"), (std::array<double, 4>{0, 0, 500, 250}));
    const std::string content = PageContentText(path, 1);
    EXPECT_EQ(content.rfind("2.5000 0 0 2.5000 0 0 cm", 0), 0u) << content;
    EXPECT_NE(content.find("0 0 200.0 100.0 re W n"), std::string::npos) << content;
  }
  CleanupTextBlockPreview(&preview_);
  EXPECT_EQ(preview_.scale, 2.5);  // the dialog's setting outlives the document
}

TEST_F(DataMergeTextBlockPreview, ABlockWithoutSizeHasNoPreview) {
  char message[500] = "";
  for (const char* key : {"BlockWidth", "BlockHeight"}) {
    ZvCabPtr field(ZvCabDup(field_.get()));
    ZvCabPutDouble(field.get(), key, 0);
    EXPECT_FALSE(GenerateTextBlockPreview(&preview_, source_.get(), nullptr, field.get(), 1, message, sizeof message));
    EXPECT_EQ(preview_.doc, nullptr);
  }
}

// A font that cannot be had gives no preview, and says why every time it is
// asked again (nothing half made is kept between the tries).
TEST_F(DataMergeTextBlockPreview, AFontThatCannotBeHadSaysWhyEachTime) {
  ZvCabPutAtom(field_.get(), ".Font", ASAtomFromString("NoSuchFontAnywhere"));
  for (int attempt = 1; attempt <= 2; ++attempt) {
    char message[500] = "";
    EXPECT_FALSE(GenerateTextBlockPreview(&preview_, source_.get(), nullptr, field_.get(), 1, message, sizeof message));
    EXPECT_STRNE(message, "") << attempt;
    EXPECT_EQ(preview_.doc, nullptr) << attempt;
  }
}

}  // namespace
