// Every dialog of the plug-in that a script can open, in the standard and the
// classic interface: pdfhost headless walks through them, takes a picture of
// each (copied to the build folder as dialog-*.png for people to look at)
// and runs the `layout` step, which fails naming every text that does not
// fit its frame with the font in use, every two visible elements that
// overlap and every element outside the window.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/PageSizePicker.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

// Six numbered pages of two sizes, so that the n-up wizard shows its note on
// mixed page sizes.
void MixedSizes(const std::string& folder) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 6; ++i) {
    FixturePage page;
    if (i % 2 == 0) page.dict = "<< /MediaBox [0 0 595 842] >>";
    page.contents = {"BT /F1 48 Tf 280 380 Td (" + std::to_string(i) + ") Tj ET"};
    pages.push_back(page);
  }
  MakeFixturePdf(folder + "/in.pdf", pages);
}

int RunScript(const std::string& folder, const std::string& script, std::string* out) {
  std::ofstream(folder + "/script.txt") << script;
  return RunCommand("cd '" + folder + "' && XDG_CONFIG_HOME='" + folder + "/config' XDG_DATA_HOME='" + folder +
                        "/data' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" ZV_BIN_DIR
                        "/plug_ins' --script script.txt 2>&1",
                    out);
}

// The index the page-size picker gives US Letter.
int LetterIndex() {
  ZvCabPtr items(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(),
                                                kPickerAllWithOrientation | kPickerBest | kPickerFixedIds));
  for (ASInt32 i = 0; ZvCabGetCabNumKey(items.get(), i); ++i) {
    const char* caption = ZvCabGetString(ZvCabGetCabNumKey(items.get(), i), "S");
    if (caption && std::string(caption).rfind(GetSystemMessage("uicustsz.sizeusletter"), 0) == 0) return i;
  }
  return -1;
}

class DialogLayout : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  bool Classic() const { return GetParam(); }
  std::string Prefix() const { return Classic() ? "dialog-classic-" : "dialog-"; }

  // The steps that picture and check the dialog in front.
  std::string Look(const std::string& name) {
    names_.push_back(Prefix() + name + ".png");
    return "shot " + names_.back() + "\nlayout\n";
  }

  // Runs the script in a fresh folder with the interface's preferences and
  // expects it to succeed; the pictures are kept in the build folder.
  // Answers what the script wrote.
  std::string Walk(const std::string& name, const std::string& script, const std::string& before = "") {
    const std::string folder = TestFolder(Prefix() + name);
    MixedSizes(folder);
    WriteInterfacePreferences(folder, Classic());
    std::string out;
    if (!before.empty()) {
      EXPECT_EQ(RunScript(folder, before, &out), 0) << out;
      if (HasFailure()) return out;
    }
    EXPECT_EQ(RunScript(folder, script, &out), 0) << out;
    for (const std::string& picture : names_) {
      QImage image;
      EXPECT_TRUE(image.load(QString::fromStdString(folder + "/" + picture))) << picture << " was not taken";
      if (image.isNull()) continue;
      std::filesystem::copy_file(folder + "/" + picture, std::string(ZV_BIN_DIR) + "/../" + picture,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    names_.clear();
    return out;
  }

 private:
  std::vector<std::string> names_;
};

TEST_P(DialogLayout, NupWizardAndItsDialogs) {
  const int letter = LetterIndex();
  ASSERT_GE(letter, 0);
  // A first run remembers a sheet size, margins and crop marks, as a user's
  // earlier run would, so that page 3 shows a layout.
  const std::string before =
      "open in.pdf\nanswer Next UseScale=1\nanswer Next UseMgn=1 201=12 202=6 CropMarks=1\n"
      "answer Finish Page=" +
      std::to_string(letter) + "\nmenu VELM:FolidorPlus5:nUpPages\nwait\n";
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:nUpPages\n" + Look("nup-1") + "answer Next\n" +
                       Look("nup-2") + "answer 204 203=1\n" + Look("nup-margins") + "answer Cancel\n" + "answer 206\n" +
                       Look("crop-setup") + "answer \"Choose style...\"\n" + Look("crop-style") +
                       "answer Cancel\nanswer Cancel\n";
  // The per-command preferences, the alignment and the flow rows exist only in
  // the standard interface.
  if (!Classic()) script += "answer \"Set...\"\n" + Look("nup-overrides") + "answer Cancel\n";
  script += "answer Next\n" + Look("nup-3");
  if (!Classic())
    script += "answer 227\n" + Look("nup-align") + "answer Cancel\nanswer 231\n" + Look("nup-flow") + "answer Cancel\n";
  Walk("nup", script + "answer Cancel\nwait\n", before);
}

TEST_P(DialogLayout, StepAndRepeatWizard) {
  Walk("step", "open in.pdf\nmenu VELM:FolidorPlus5:StepAndRepeat\n" + Look("step-1") + "answer Next\n" +
                   Look("step-2") + "answer Next\n" + Look("step-3") + "answer Cancel\nwait\n");
}

TEST_P(DialogLayout, BookletWizard) {
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:Booklet\n";
  for (int page = 1; page <= 5; ++page) {
    script += Look("booklet-" + std::to_string(page));
    if (page == 1 && !Classic()) script += "answer Advanced\n" + Look("booklet-1-advanced");
    script += page < 5 ? "answer Next\n" : "answer Cancel\n";
  }
  Walk("booklet", script + "wait\n");
}

TEST_P(DialogLayout, CreateSamplePreferencesAndPageSizes) {
  std::string script = "menu VELM:FolidorPlus5:CreateSample\n" + Look("create-sample") + "answer Cancel\nwait\n" +
                       "menu VELM:FolidorPlus5:Prefs\n" + Look("preferences") + "answer \"Define page sizes...\"\n" +
                       Look("page-sizes");
  // The three dialogs the page sizes lead to; each goes back to the choice.
  for (const char* what : {"NewBlank", "NewBackground", "Review"})
    script +=
        std::string("answer Next What=") + what + "\n" + Look(std::string("page-sizes-") + what) + "answer Back\n";
  script += "answer Cancel\n";
  // The classic preferences have no language button.
  if (!Classic()) script += "answer Language...\n" + Look("language") + "answer Cancel\n";
  script += "answer Cancel\nwait\n";
  Walk("other", script);
}

TEST_P(DialogLayout, PageCommands) {
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:InsertBlankPages\n";
  if (Classic()) {
    // The classic dialog cannot show a size "same as page n" (the default):
    // a first run chooses the current page's size in the new dialog.
    script += "answer OK WhatSize=SameAsCur\nwait\nmenu VELM:FolidorPlus5:InsertBlankPages\n" + Look("insert-classic") +
              "answer Cancel\nwait\n";
  } else {
    // With nothing stored yet the condition shows "always" (and, once one is
    // chosen, its relation "even") rather than an empty list. Then the file
    // tab, picked by its caption, and the interval variant the switch
    // reopens the dialog in.
    script += Look("insert-normal") + "answer \"Advanced settings\"\n" + Look("insert-advanced") +
              "windows\nanswer - Condition=1\nwindows\nanswer - Condition=1 ConditionRelation=2\n" +
              Look("insert-condition") + "answer \"Pages from a file\"\n" + Look("insert-file") + "answer Repeat\n" +
              Look("insert-interval") + "answer \"Pages from a file\" Range=SubDoc FromPage=2 ToPage=3\n" +
              Look("insert-interval-range") + "answer Cancel\nwait\n";
  }
  script += "menu VELM:FolidorPlus5:SplitPages\n" + Look("split-rows") + "answer \"All pages\" Mode=1\n" +
            Look("split-lists") + "answer Cancel\nwait\nmenu VELM:FolidorPlus5:ShuffleEvenOdd\n" + Look("evenodd") +
            "answer Cancel\nwait\n";
  const std::string out = Walk("pages", script);
  if (!Classic()) {
    EXPECT_NE(out.find("list Condition \"always\""), std::string::npos) << out;
    EXPECT_NE(out.find("list ConditionRelation \"even\""), std::string::npos) << out;
    EXPECT_EQ(out.find("list Condition \"\""), std::string::npos) << out;
  }
}

// The other commands' dialogs and first wizard pages, the help centre and
// the about box: laid out without overlaps or cut texts, every picture and
// icon they hold shown.
TEST_P(DialogLayout, OtherDialogsAreLaidOutWithTheirPictures) {
  std::string script = "open in.pdf\n";
  for (const char* command :
       {"ShufflePagesForImposing", "TrimAndShift", "FixPageSize", "ImpDoc", "Creep", "VariableData", "Partials"})
    script += std::string("menu VELM:FolidorPlus5:") + command + "\n" + Look(command) + "answer Cancel\nwait\n";
  // Split and merge with lists of pages: the list group beside its
  // pull-down, then the pieces with the hint in their empty page fields.
  script += "menu VELM:FolidorPlus5:Partials\nanswer - PageCountSplitType=List\n" + Look("partials-lists") +
            "answer Next PageListMaxPage=6\n" + Look("partials-pieces") + "answer Cancel\nwait\n";
  script += "menu VELM:FolidorPlus5:Help\n" + Look("help") + "answer Close\nwait\n";
  script += "menu VELM:FolidorPlus5:About\n" + Look("about") + "answer OK\nwait\n";
  // Windows that stay open beside the document, closed by their own buttons.
  for (const auto& [command, window, close] :
       {std::tuple<const char*, const char*, const char*>{"DefineBleeds", "DefineBleedModelessClass", "Cancel"},
        {"StickOnArt", "StickOnArtModelessClass", "Close"},
        {"StickOnMaskingTape", "AddMaskModelessClass", "Close"}})
    script += std::string("menu VELM:FolidorPlus5:") + command + "\n" + Look(command) + "press @" + window + " " +
              close + "\n";
  Walk("others", script);
}

// Every window's buttons come in the one order: the others as described,
// then Cancel (or Close), then the default button at the right; the choosers
// of the manual-imposition palette too, whose buttons change its screen
// rather than close it. (The `layout` step holds every dialog to the default
// button's place; this holds the windows whose default button it is.)
TEST_P(DialogLayout, ButtonRowsEndWithTheDefaultButton) {
  if (Classic()) GTEST_SKIP() << "the classic stick-on windows are modal dialogs with OK and Cancel";
  std::string script = "open in.pdf\n";
  for (const auto& [command, window] :
       {std::pair<const char*, const char*>{"StickOnMaskingTape", "AddMaskModelessClass"},
        {"StickOnArt", "StickOnArtModelessClass"},
        {"StickOnPageNumbers", "StickOnTextModelessClass"}})
    script += std::string("menu VELM:FolidorPlus5:") + command + "\nbuttons\n" +
              Look(command + std::string("-buttons")) + "press @" + window + " Close\n";
  script += "menu VELM:FolidorPlus5:About\nbuttons\nanswer OK\nwait\n";
  const std::string palette = "@ManualImpositionModelessClass";
  script += "menu VELM:FolidorPlus5:ManualImposition\npress " + palette + " Pick...\nbuttons\n" +
            Look("palette-pick-source") + "press " + palette + " Cancel\npress " + palette + " Change...\nbuttons\n" +
            Look("palette-select-target");
  const std::string out = Walk("buttons", script);
  std::vector<std::string> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("buttons: ", 0) == 0) rows.push_back(line.substr(9));
  ASSERT_EQ(rows.size(), 6u) << out;
  EXPECT_EQ(rows[0], "Colour... | Undo | Last masks | Close | Apply");
  EXPECT_EQ(rows[1], "Undo | Close | Apply");
  EXPECT_EQ(rows[2], "Undo | Close | Apply");
  EXPECT_EQ(rows[3], "Help... | More... | Cancel | OK");
  // The palette lists its other buttons too: the chooser's row is what counts.
  EXPECT_NE(rows[4].find("Next document | Cancel | Use this"), std::string::npos) << rows[4];
  EXPECT_NE(rows[5].find("Next document | Cancel | OK"), std::string::npos) << rows[5];
  // The palette is as wide as its widest row (the tabs, some 440 points), not
  // as wide as the screen with half of it empty.
  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString(std::string(ZV_BIN_DIR) + "/../dialog-palette-pick-source.png")));
  EXPECT_LT(picture.width(), 600);
}

// Every list of page sizes shows the size chosen in it whole, wherever a
// dialog makes one: such lists get their items only when their dialog opens,
// after the layout sized them, and widen for them. A list whose items its
// dialog gives shows its first one when nothing chose another (the insert
// condition "always").
TEST_P(DialogLayout, PageSizeListsShowTheChosenSize) {
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:FixPageSize\nanswer - FixedSize=A4\n" + Look("size-fix");
  if (!Classic()) script += "answer AdvancedUI\nanswer - FixedSize=A4\n" + Look("size-fix-advanced");
  script +=
      "answer Cancel\nwait\nmenu VELM:FolidorPlus5:TrimAndShift\nanswer Next\nanswer - Trim=Uniform FixedSize=A4\n" +
      Look("size-trim") +
      "answer Cancel\nwait\nmenu VELM:FolidorPlus5:CreateSample\n"
      "answer - UseSize=Custom Page=A4\n" +
      Look("size-sample") + "answer Cancel\nwait\n";
  if (!Classic())
    script += "menu VELM:FolidorPlus5:InsertBlankPages\nanswer \"Advanced settings\" WhatSize=Custom Page=A4\n" +
              Look("size-insert") + "windows\nanswer Cancel\nwait\n";
  // The sequences manager's restore page lists the years of the backups and
  // describes the chosen one: the backup a replacing restore writes first has
  // a reason that takes two lines.
  script +=
      "menu VELM:FolidorPlus5:Sequences\npress Manage...\nanswer Backup\n"
      "answer \"Back up now\" Backup:Mode=1\nanswer Restore\nanswer Restore... Restore:Overwrite=1\n"
      "answer Close\npress Manage...\nanswer Restore\n" +
      Look("size-restore") + "answer Close\n";
  Walk("sizes", script);
}

// The group-count line of the shuffle dialog and its preview ("6 pages make 2
// groups; the last group lacks 2 pages.") has room for its longest text.
TEST_P(DialogLayout, ShuffleAndItsPreview) {
  Walk("shuffle",
       "open in.pdf\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\n"
       "answer - GroupSize=4 Order=\"4 1 2 3\"\n" +
           Look("shuffle") + "answer Preview...\n" + Look("shuffle-preview") + "answer OK\nanswer Cancel\nwait\n");
}

// Texts set while the window shows keep within their frames at their longest:
// n-up's reason why Finish is disabled (margins that leave no room) and the
// first cells of a long data-merge column.
TEST_P(DialogLayout, LongReasonsAndCellsKeepToTheirFrames) {
  const int letter = LetterIndex();
  ASSERT_GE(letter, 0);
  Walk("nup-no-room",
       "open in.pdf\nmenu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1\n"
       "answer Next UseMgn=1 201=2000 202=2000\nanswer - Page=" +
           std::to_string(letter) + "\n" + Look("nup-no-room") + "answer Cancel\nwait\n");
  const std::string data = TestFolder(Prefix() + "merge-long-data") + "/data.csv";
  std::ofstream out(data);
  out << "Name,Town\n";
  for (int i = 1; i <= 20; ++i) out << "Customer number " << i << " with the surname Example,Town " << i << "\n";
  out.close();
  Walk("merge-long",
       "open in.pdf\nmenu VELM:FolidorPlus5:VariableData\nanswer Next MasterMode=Existing NewDoc=0\n"
       "answer \"@Data merge: data file\" - File=Browse...\nanswer Open file=" +
           data + "\nanswer Next\nanswer \"Add text...\"\nanswer \"@Data merge field\" - FieldName=Name\n" +
           Look("merge-field-long") + "answer Cancel\nanswer Cancel\nwait\n");
}

// The booklet's alignment pictures show the sheet the chosen binding makes:
// pages in order side by side (1 | 2), every folded binding the folded sheet
// (4 | 1), whatever binding was chosen before going back.
TEST(BookletPictures, TheAlignmentPageShowsTheSheetOfTheChosenBinding) {
  UseEnglishMessages();
  const std::string folder = TestFolder("booklet-pictures");
  MixedSizes(folder);
  // Page 5 pictured after each binding in turn, then pages in order again.
  const std::vector<std::string> bindings = {"Consec", "Single", "Multiple", "Consec"};
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:Booklet\nanswer Next\nanswer Next\n";
  for (std::size_t i = 0; i < bindings.size(); ++i)
    script += "answer Next Paginate=" + bindings[i] + "\nanswer Next\nshot " + std::to_string(i) +
              ".png\nanswer Back\nanswer Back\n";
  std::string out;
  ASSERT_EQ(RunScript(folder, script + "answer Cancel\nwait\n", &out), 0) << out;
  std::vector<QImage> shots;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    shots.emplace_back(QString::fromStdString(folder + "/" + std::to_string(i) + ".png"));
    ASSERT_FALSE(shots.back().isNull()) << bindings[i];
  }
  EXPECT_NE(shots[0], shots[1]);
  EXPECT_EQ(shots[1], shots[2]);
  EXPECT_EQ(shots[3], shots[0]);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, DialogLayout, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Classic" : "Standard";
                         });

}  // namespace
