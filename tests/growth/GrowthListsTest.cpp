// Growth of the readers of stored lists and of the dialogs built from them:
// the walks over a list's numbered keys, the custom panel editor's search
// filter over a tree whose every item matches (wide and deep), and step 2 of
// the split-and-merge dialog, which makes a row per piece the stored
// parameters list.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "CocoaTestSupport.h"
#include "GrowthSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlExport.h"
#include "sequences/PartialsCommand.h"
#include "sequences/PartialsDialog.h"

namespace {

// A tree item list under a root that does not match: `size` items that do,
// every other one collapsed, side by side or each inside the one before.
ZvCabPtr FilterTree(std::size_t size, bool deep) {
  ZvCabPtr list(ZvCabNewInner());
  ZvCtlAddListItemToCabForTree(list.get(), "root", ASAtomNull, 1);
  for (std::size_t i = 0; i < size; ++i) {
    const int level = deep ? static_cast<int>(i) + 2 : 2;
    ZvCtlAddListItemToCabForTree(list.get(), ("match " + std::to_string(i)).c_str(), ASAtomNull,
                                 i % 2 == 0 ? -level : level);
  }
  return list;
}

TEST(GrowthLists, StoredListsAndTheTreeFilter) {
  UseEnglishMessages();
  growth::ExpectLinear("walking and counting a stored list's keys",
                       growth::Times(40,
                                     [](std::size_t size) {
                                       auto list = std::make_shared<ZvCabPtr>(ZvCabNewInner());
                                       for (std::size_t i = 0; i < size; ++i)
                                         ZvCabPutStringCopyNumKey(list->get(), static_cast<ASInt32>(i), "item");
                                       return [list, size] {
                                         std::size_t walked = 0;
                                         for (const SZvCabArrayString& item : ZvCabArrayStrings(list->get()))
                                           walked += item.text != nullptr;
                                         EXPECT_EQ(walked, size);
                                         EXPECT_EQ(ZvCabArrayCount(list->get()), static_cast<ASInt32>(size));
                                       };
                                     }),
                       1000, growth::kLargestNamed);
  growth::ExpectLinear(
      "a stored list read from its XML form",
      [](std::size_t size) {
        ZvCabPtr list(ZvCabNewInner());
        for (std::size_t i = 0; i < size; ++i)
          ZvCabPutStringCopy(list.get(), std::to_string(i).c_str(), ("item " + std::to_string(i)).c_str());
        const std::string xml = ZvCabToXMLString(list.get());
        return [xml, size] {
          bool damaged = false;
          ZvCabPtr read(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
          EXPECT_FALSE(damaged);
          EXPECT_EQ(ZvCabArrayCount(read.get()), static_cast<ASInt32>(size));
        };
      },
      500, growth::kLargestNamed);
  for (const bool deep : {false, true}) {
    growth::ExpectLinear(
        deep ? "the panel editor's filter over a chain of items, each inside the one before, all matching"
             : "the panel editor's filter over siblings, all matching",
        growth::Times(4,
                      [deep](std::size_t size) {
                        auto tree = std::make_shared<ZvCabPtr>(FilterTree(size, deep));
                        return [tree, size, deep] {
                          ZvCabTreeItemListFilterForCaptionText(tree->get(), "MATCH");
                          EXPECT_EQ(ZvCabArrayCount(tree->get()), static_cast<ASInt32>(size + 1));
                          // A sibling's way up to the root passes the collapsed ones before it.
                          if (!deep) {
                            EXPECT_EQ(ZvCabGetInt(ZvCabArrayCabUnderKey(tree->get(), 1), "I", 0), 2) << "expanded";
                          }
                        };
                      }),
        100, growth::kLargestNamed);
  }
}

// A stored form of the given entries.
std::string FormOfEntries(const std::string& entries) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<RIZOVUREZ xmlns=\"") + kZvCabXMLNamespace +
         "\">\n<ITEMS>\n" + entries + "</ITEMS>\n</RIZOVUREZ>\n";
}

// A key of ten parts: nine named by `first`, the last by `last`.
std::string TenPartKey(const std::string& first, const std::string& last) {
  std::string key;
  for (int part = 0; part < 9; ++part) key += first + std::to_string(part) + ":";
  return key + last;
}

// Key paths: each part nests a cabinet and is a name, so a form's reading is
// refused before it makes a path deeper than a form may nest, or more names
// than a file may add, at a cost that grows with the text; a deep cabinet is
// copied and destroyed by loops. Each at n and 16n.
TEST(GrowthLists, KeyPathsOfStoredForms) {
  UseEnglishMessages();
  growth::ExpectLinearOver16(
      "a stored form holding one key path of n parts",
      [](std::size_t size) {
        std::string key = "p";
        for (std::size_t part = 1; part < size; ++part) key += ":p";
        const std::string form = FormOfEntries("<I N='" + key + "'>1</I>\n");
        return [form] {
          bool damaged = false;
          ZvCabPtr read(ZvCabReadFromBuffer(form.data(), form.size(), &damaged));
          EXPECT_TRUE(damaged);
          EXPECT_EQ(ZvCabNumEntries(read.get()), 0);
        };
      },
      2000);
  growth::ExpectLinearOver16(
      "a stored form of n keys of ten parts, every part a new name",
      [](std::size_t size) {
        std::string entries;
        for (std::size_t k = 0; k < size; ++k)
          entries += "<I N='" + TenPartKey("g" + std::to_string(k) + "_", "g" + std::to_string(k) + "_9") + "'>1</I>\n";
        const std::string form = FormOfEntries(entries);
        return [form] {
          CollectShellMessages refused;
          bool damaged = false;
          ZvCabPtr read(ZvCabReadFromBuffer(form.data(), form.size(), &damaged));
          EXPECT_FALSE(read) << "more names than one file may add";
        };
      },
      2100);
  growth::ExpectLinearOver16(
      "a stored form of n keys of ten parts sharing nine",
      [](std::size_t size) {
        std::string entries;
        for (std::size_t k = 0; k < size; ++k) entries += "<I N='" + TenPartKey("s", std::to_string(k)) + "'>1</I>\n";
        const std::string form = FormOfEntries(entries);
        return [form, size] {
          bool damaged = true;
          ZvCabPtr read(ZvCabReadFromBuffer(form.data(), form.size(), &damaged));
          EXPECT_FALSE(damaged);
          std::string nine = TenPartKey("s", "");
          nine.pop_back();  // the nine parts without the colon behind them
          EXPECT_EQ(ZvCabNumEntries(ZvCabGetCab(read.get(), nine.c_str())), static_cast<ASInt32>(size));
        };
      },
      250, growth::kLargestNamed);
  growth::ExpectLinearOver16(
      "copying, measuring and destroying a cabinet nested n deep",
      [](std::size_t size) {
        auto deep = std::make_shared<ZvCabPtr>(ZvCabNewInner());
        for (std::size_t level = 1; level < size; ++level) {
          SZvCab* outer = ZvCabNewInner();
          ZvCabPutCab(outer, "d", deep->release());
          deep->reset(outer);
        }
        return [deep, size] {
          ZvCabPtr copy(ZvCabDup(deep->get()));
          EXPECT_EQ(ZvCabFormMeasureWriteBack(copy.get()).nesting, static_cast<int>(size) - 1);
        };
      },
      1000);
}

// Shows the split-and-merge dialog on the params: step 1 goes on, step 2
// counts its rows and is cancelled. Answers the rows.
struct PartialsRun {
  int rows = -1;
  static void BeforeStep(int step, void* data) {
    auto* run = static_cast<PartialsRun*>(data);
    QTimer::singleShot(0, [run, step] {
      const std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
      ASSERT_FALSE(windows.empty());
      SZvCtlData* shown = windows.back()->Data();
      if (step == 2) {
        run->rows = 0;
        for (const QLineEdit* edit : ZvCtlCocoaWindowOf(shown)->findChildren<QLineEdit*>())
          run->rows += edit->objectName().startsWith("PageList:");
      }
      ZvCtlDoActionById(shown->window, step == 1 ? 1 : 2, zvCtlTrigClick);
      // A step that refused to go on is cancelled.
      const std::vector<ZvCtlCocoaWindow*> after = OpenWindows();
      if (!after.empty() && after.back()->Data() == shown && shown->resultId == 0)
        ZvCtlTerminateDialog(shown->window, shown, 2);
    });
  }
};

class GrowthDialogs : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
  }
};

// Split-and-merge parameters of lists of pages: a piece under each key.
ZvCabPtr PageListParams(const std::vector<std::size_t>& keys) {
  ZvCabPtr params(ZvCabNewInner());
  PartialsFillDefaultParams(params.get());
  ZvCabPutAtom(params.get(), "PageCountSplitType", ASAtomFromString("List"));
  for (const std::size_t key : keys) ZvCabPutStringCopy(params.get(), ("PageList:" + std::to_string(key)).c_str(), "1");
  return params;
}

// Runs the dialog on the params; answers the rows step 2 showed (-1 when it
// was not shown) and the messages given.
int StepTwoRows(SZvCab* params, std::vector<std::string>* messages = nullptr) {
  CollectShellMessages collected;
  PartialsRun run;
  SPartialsStepHook hook;
  hook.beforeStep = &PartialsRun::BeforeStep;
  hook.data = &run;
  EXPECT_FALSE(RunPartialsDialogSequence(params, &hook));
  if (messages != nullptr) *messages = collected.Texts();
  return run.rows;
}

TEST_F(GrowthDialogs, SplitAndMergeStepTwo) {
  growth::ExpectLinear(
      "split and merge, step 2: a row per listed piece",
      [](std::size_t size) {
        std::vector<std::size_t> keys;
        for (std::size_t i = 0; i < size; ++i) keys.push_back(i);
        auto params = std::make_shared<ZvCabPtr>(PageListParams(keys));
        return [params, size] { EXPECT_EQ(StepTwoRows(params->get()), static_cast<int>(size) + 1); };
      },
      100, 1000);
  // Stored counts: the key of the one listed piece, the number of copies.
  growth::ExpectFlat(
      "split and merge, step 2: one listed piece under a high key",
      [](std::size_t size) {
        auto params = std::make_shared<ZvCabPtr>(PageListParams({size}));
        return [params] { EXPECT_EQ(StepTwoRows(params->get()), 2); };
      },
      500);
  growth::ExpectFlat(
      "split and merge: more copies than step 2 shows",
      [](std::size_t size) {
        auto params = std::make_shared<ZvCabPtr>(ZvCabNewInner());
        PartialsFillDefaultParams(params->get());
        ZvCabPutAtom(params->get(), "PageCountSplitType", ASAtomFromString("Duplicates"));
        ZvCabPutInt(params->get(), "DuplicateCount", static_cast<int>(size));
        return [params] {
          std::vector<std::string> messages;
          EXPECT_EQ(StepTwoRows(params->get(), &messages), -1);
          ASSERT_EQ(messages.size(), 1u);
          EXPECT_NE(messages[0].find("\"DuplicateCount\""), std::string::npos) << messages[0];
        };
      },
      2000);
}

// The command's check of a page list reads it once, whatever its length (a
// stored list is outside input).
TEST_F(GrowthDialogs, SplitAndMergeCheckOfALongPageList) {
  growth::ExpectLinear(
      "split and merge's check: one page list of many entries",
      [](std::size_t size) {
        auto params = std::make_shared<ZvCabPtr>(PageListParams({}));
        ZvCabPutInt(params->get(), "PageListMaxPage", 8);
        std::string list;
        for (std::size_t i = 0; i < size; ++i) list += std::to_string(i % 8 + 1) + (i % 3 == 0 ? ">" : "") + " ";
        ZvCabPutStringCopy(params->get(), "PageList:0", list.c_str());
        return [params] {
          CmdParamRefusals refusals;
          PartialsCheckParams(params->get(), nullptr, &refusals);
          EXPECT_TRUE(refusals.empty());
        };
      },
      20000);
}

}  // namespace
