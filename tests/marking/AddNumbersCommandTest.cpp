// The add page numbers and text command in-process: its manager, the simple
// or advanced layout rule, the tab a parameter set opens on and what a tab
// writes, the font and version transforms, the describer, runs over a range
// with an even/odd filter (checked with poppler), a system font whose subset
// holds what placeholders produce, and the undo of one run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "../shell/ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "host/HostFontControl.h"
#include "dialogs/ZvCtlDescription.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersDialog.h"
#include "marking/MarkingCommands.h"

namespace {

class AddNumbers : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

ZvCabPtr Params(std::initializer_list<std::pair<const char*, const char*>> strings) {
  ZvCabPtr p(ZvCabNewInner());
  for (const auto& [key, value] : strings) ZvCabPutStringCopy(p.get(), key, value);
  return p;
}

TEST_F(AddNumbers, ManagerAndRegistry) {
  ZvCabPtr manager(NewCmdMgrForAddNumbers());
  EXPECT_EQ(ZvCabGetAtom(manager.get(), "Key", ASAtomNull), ASAtomFromString("AddNumbers"));
  for (const char* stage : {"PerPage", "CheckSource", "Initialise", "Start", "Terminate", "Undo"})
    EXPECT_TRUE(ZvCabKnown(manager.get(), (std::string("Control:") + stage).c_str())) << stage;
  EXPECT_EQ(ZvCabGetAtom(manager.get(), "DefaultParams:Align", ASAtomNull), ASAtomFromString("TL"));
  EXPECT_EQ(ZvCabGetInt(manager.get(), "DefaultParams:EveryNPages", 0), 1);
  EXPECT_STREQ(ZvCabGetString(manager.get(), "Control:Props:StatusTitle"), "");
  ZvCabPtr history(ZvCabNewInner());
  EXPECT_FALSE(AddNumbersCanUndoCallback(history.get(), nullptr));
  ZvCabPutStringCopy(history.get(), "Result:GroupID", "x");
  EXPECT_TRUE(AddNumbersCanUndoCallback(history.get(), nullptr));
  InstallMarkingCommands();
  EXPECT_TRUE(VFCommandIsBuilt(ASAtomFromString("AddNumbers")));
}

TEST_F(AddNumbers, LayoutModesAndTabs) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> ints;  // "NoNum", "RegInk", "AdvancedUI" as 0/1 too
    const char* before;
    const char* after;
    bool advanced;
    const char* mode;  // derived ".Mode"
  } const cases[] = {
      {"defaults", {}, "", "", false, "Numbers"},
      {"every other page", {{"EveryNPages", 2}}, "", "", true, "Numbers"},
      {"registration colour", {{"RegInk", 1}}, "", "", true, "Numbers"},
      {"repeat", {{"RepeatNumber", 2}}, "", "", true, "Numbers"},
      {"repeat without numbers", {{"RepeatNumber", 2}, {"NoNum", 1}}, "x", "", false, "Text"},
      {"text with after", {{"NoNum", 1}}, "a", "b", true, "Text"},
      {"numbers and text", {}, "Page ", "", false, "NumbersAndText"},
      {"a field", {{"NoNum", 1}}, "[Doc:NumPages]", "", false, "Field"},
      {"two fields are text", {{"NoNum", 1}}, "[Doc:NumPages][Doc:FileName]", "", false, "Text"},
      {"asked for", {{"AdvancedUI", 1}}, "", "", true, "Numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr p = Params({{"Before", c.before}, {"After", c.after}});
    for (const auto& [key, value] : c.ints) {
      if (std::string(key) == "NoNum" || std::string(key) == "RegInk" || std::string(key) == "AdvancedUI")
        ZvCabPutBool(p.get(), key, value != 0);
      else ZvCabPutInt(p.get(), key, value);
    }
    EXPECT_EQ(AddNumbersV4NeedsAdvancedDialog(p.get()), c.advanced);
    AddNumbersV4SetModeFromContents(p.get());
    EXPECT_EQ(ZvCabGetAtom(p.get(), ".Mode", ASAtomNull), ASAtomFromString(c.mode));
    if (std::string(c.mode) == "Field") {
      EXPECT_EQ(ZvCabGetAtom(p.get(), "UIFieldSel", ASAtomNull), ASAtomFromString(c.before));
    }
  }
  // A set mode is kept.
  ZvCabPtr p = Params({{"Before", "x"}});
  ZvCabPutAtom(p.get(), ".Mode", ASAtomFromString("Text"));
  AddNumbersV4SetModeFromContents(p.get());
  EXPECT_EQ(ZvCabGetAtom(p.get(), ".Mode", ASAtomNull), ASAtomFromString("Text"));
}

TEST_F(AddNumbers, WhatEachTabWrites) {
  struct Case {
    const char* mode;  // null: none (counts as "Numbers")
    bool noNum;
    const char* before;
    const char* after;
  } const cases[] = {
      {"Numbers", false, "", ""},
      {nullptr, false, "", ""},
      {"Text", true, "typed", ""},
      {"NumbersAndText", false, "typed", "after"},
      {"Field", true, "[Doc:FileName]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "(none)");
    ZvCabPtr source = Params({{"Before", "typed"}, {"After", "after"}});
    if (c.mode) ZvCabPutAtom(source.get(), ".Mode", ASAtomFromString(c.mode));
    ZvCabPutAtom(source.get(), "UIFieldSel", ASAtomFromString("[Doc:FileName]"));
    ZvCabPtr target = Params({{"Before", "typed"}, {"After", "after"}});
    AddNumbersV4ForceCabEntriesFromMode(source.get(), target.get());
    EXPECT_EQ(ZvCabGetBool(target.get(), "NoNum", !c.noNum), c.noNum);
    EXPECT_STREQ(ZvCabGetString(target.get(), "Before"), c.before);
    EXPECT_STREQ(ZvCabGetString(target.get(), "After"), c.after);
  }
  EXPECT_TRUE(StringIsExactlyOneKnownFieldV4("[Info:Title|]"));
  EXPECT_FALSE(StringIsExactlyOneKnownFieldV4("[Info:Title|] "));
  EXPECT_FALSE(StringIsExactlyOneKnownFieldV4(nullptr));
  ZvCabPtr v4(AddNumbersV4FieldElemList()), classic(AddNumbersFieldElemList());
  EXPECT_EQ(ZvCabArrayMaxKey(v4.get()) + 1, 16);
  EXPECT_EQ(ZvCabArrayMaxKey(classic.get()) + 1, 12);
}

TEST_F(AddNumbers, FontTransformsAndRequires) {
  // A ";" list survives while the dialog keeps its first entry.
  ZvCabPtr p = Params({{"Font", "No Such Font A;No Such Font B"}});
  AddNumbersV4TransformParamsPreUI(p.get());
  EXPECT_STREQ(ZvCabGetString(p.get(), ".Font"), "No Such Font A");
  AddNumbersV4TransformParamsPostUI(p.get());
  EXPECT_STREQ(ZvCabGetString(p.get(), "Font"), "No Such Font A;No Such Font B");
  ZvCabPutStringCopy(p.get(), ".Font", "No Such Font C");
  AddNumbersV4TransformParamsPostUI(p.get());
  EXPECT_STREQ(ZvCabGetString(p.get(), "Font"), "No Such Font C");
  ZvCabPutAtom(p.get(), ".Font", ASAtomFromString("HB"));
  AddNumbersV4TransformParamsPostUI(p.get());
  EXPECT_EQ(ZvCabGetAtom(p.get(), "Font", ASAtomNull), ASAtomFromString("HB"));

  struct Case {
    std::vector<std::pair<const char*, int>> ints;
    const char* font;
    const char* colour;
    const char* required;  // null: none
  } const cases[] = {
      {{}, "TR", nullptr, nullptr},
      {{{"EveryNPages", 3}}, "TR", nullptr, "vf3alphabase[VF 3.0/VBF 3.0 alpha]"},
      {{{"AdvanceNumber", 2}}, "Some System Font", nullptr, "vf4alphabase[VF 4.0/VBF 4.0 alpha]"},
      {{}, "TR", "DeviceRGB 1 0 0", "vf4alphabase[VF 4.0/VBF 4.0 alpha]"},
      {{}, "TR", "Default", nullptr},
  };
  for (const Case& c : cases) {
    ZvCabPtr q = Params({{"Font", c.font}});
    if (c.colour) ZvCabPutStringCopy(q.get(), "TextColour", c.colour);
    for (const auto& [key, value] : c.ints) ZvCabPutInt(q.get(), key, value);
    AddNumbersV4SetRequires(q.get());
    const char* got = ZvCabGetString(q.get(), "Requires");
    EXPECT_STREQ(got, c.required) << c.font;
  }
}

TEST_F(AddNumbers, DescriberLines) {
  ZvCabPtr p = Params({{"Before", "Page "}, {"After", ""}});
  ZvCabPutAtom(p.get(), "Align", ASAtomFromString("TR"));
  ZvCabPutAtom(p.get(), "Rotate", ASAtomFromString("R90"));
  ZvCabPutInt(p.get(), "EveryNPages", 2);
  ZvCabPutInt(p.get(), "RepeatNumber", 3);
  ZvCabPutBool(p.get(), "RegInk", true);
  const std::vector<std::string> lines = DescriptionLines(CmdMgrAddNumbersV4Describer(nullptr, p.get()));
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  for (const char* part :
       {"Font: Times-Roman (not embedded), 12.00 pt", "Offset: 18.00 pt", "Rotation:", "Colour: Black",
        "Registration colour: yes", "Text before the number: \"Page \"", "Text after the number: \"\"",
        "Each number on 3 pages, counting on by 1", "Only on one page in each run of 2 pages"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
  // Unturned and without the optional lines.
  ZvCabPtr plain(ZvCabNewInner());
  const std::vector<std::string> few = DescriptionLines(CmdMgrAddNumbersV4Describer(nullptr, plain.get()));
  std::string fewText;
  for (const std::string& l : few) fewText += l + "\n";
  EXPECT_EQ(fewText.find("Rotation"), std::string::npos) << fewText;
  EXPECT_EQ(fewText.find("Text before"), std::string::npos) << fewText;
}

// Runs the command over the document with the parameters (adopted); answers the "Result".
ZvCabPtr RunAddNumbers(PDDoc doc, SZvCab* params) {
  ZvCabPtr manager(NewCmdMgrForAddNumbers());
  ProcManSetSourcePDDoc(params, doc);
  SZvCab* result = nullptr;
  CollectShellMessages messages;
  EXPECT_TRUE(CmdMgrRunProcess(manager.get(), params, &result, nullptr, DefaultCommandListController()));
  for (const std::string& m : messages.Texts()) ADD_FAILURE() << m;
  return ZvCabPtr(result);
}

SZvCab* RangeParams(int from, int to, const char* evenOdd) {
  SZvCab* p = ZvCabNewInner();
  ZvCabPutAtom(p, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(p, "Source:Range:From", from);
  ZvCabPutInt(p, "Source:Range:To", to);
  if (evenOdd) ZvCabPutAtom(p, "Source:Range:EvenOdd", ASAtomFromString(evenOdd));
  ZvCabPutAtom(p, "Align", ASAtomFromString("TL"));
  return p;
}

// The words poppler finds at the top left corner of each page (page: text).
std::vector<std::pair<int, std::string>> CornerWords(const std::string& path) {
  std::vector<std::pair<int, std::string>> found;
  for (const Word& w : WordsOf(path))
    if (w.x < 60 && w.y < 40) found.emplace_back(w.page, w.text);
  return found;
}

TEST_F(AddNumbers, RangesAndEvenOddFilter) {
  struct Case {
    int from, to;
    const char* evenOdd;
    std::vector<std::pair<int, std::string>> words;
  } const cases[] = {
      {5, 10, nullptr, {{5, "1"}, {6, "2"}, {7, "3"}, {8, "4"}, {9, "5"}, {10, "6"}}},
      {5, 10, "Even", {{6, "2"}, {8, "4"}, {10, "6"}}},
      {5, 10, "Odd", {{5, "1"}, {7, "3"}, {9, "5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.evenOdd ? c.evenOdd : "both");
    const std::string folder = TestFolder("AddNumbersRanges");
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 10, 300, 400));
    ZvCabPtr result = RunAddNumbers(doc.get(), RangeParams(c.from, c.to, c.evenOdd));
    ASSERT_TRUE(result);
    EXPECT_EQ(std::string(ZvCabGetString(result.get(), "GroupID")).size(), 36u);
    SavePdf(doc.get(), folder + "/out.pdf");
    EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
    EXPECT_EQ(CornerWords(folder + "/out.pdf"), c.words);
  }
}

// The stream of each page's new text is compressed as it is made (the writer
// copies it as it is instead of compressing every small stream itself) and
// reads back as the text.
TEST_F(AddNumbers, NewTextStreamsAreCompressedWhenMade) {
  const std::string folder = TestFolder("AddNumbersCompressed");
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400));
  ASSERT_TRUE(RunAddNumbers(doc.get(), RangeParams(1, 3, nullptr)));
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    PDPage page = PDDocAcquirePage(doc.get(), index);
    const CosObj contents = CosDictGet(PDPageGetCosObj(page), ASAtomFromString("Contents"));
    ASSERT_EQ(CosObjGetType(contents), CosArray);
    const CosObj added = CosArrayGet(contents, CosArrayLength(contents) - 1);
    ASSERT_EQ(CosObjGetType(added), CosStream);
    const CosObj filter = CosDictGet(CosStreamDict(added), ASAtomFromString("Filter"));
    ASSERT_EQ(CosObjGetType(filter), CosName);
    EXPECT_STREQ(ASAtomGetString(CosNameValue(filter)), "FlateDecode");
    PDPageRelease(page);
  }
  SavePdf(doc.get(), folder + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
  const std::vector<std::pair<int, std::string>> words = {{1, "1"}, {2, "2"}, {3, "3"}};
  EXPECT_EQ(CornerWords(folder + "/out.pdf"), words);
}

TEST_F(AddNumbers, UndoRemovesOnlyTheLastRunAndKeepsEveryOtherByte) {
  const std::string folder = TestFolder("AddNumbersUndo");
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400));
  RunAddNumbers(doc.get(), RangeParams(1, 3, nullptr));
  SavePdf(doc.get(), folder + "/first.pdf");
  SZvCab* second = RangeParams(1, 3, nullptr);
  ZvCabPutStringCopy(second, "Before", "Second ");
  ZvCabPutAtom(second, "Align", ASAtomFromString("BR"));
  ZvCabPtr result = RunAddNumbers(doc.get(), second);
  ZvCabPtr process(ZvCabNewInner());
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ZvCabPutStringCopy(process.get(), "Result:GroupID", ZvCabGetString(result.get(), "GroupID"));
  AddNumberCallbackUndo(process.get(), nullptr);
  EXPECT_TRUE(ZvCabGetBool(process.get(), "ProcMan:Undone", false));
  SavePdf(doc.get(), folder + "/undone.pdf");
  // The white space in front of a removed statement goes with it; every
  // other byte stays.
  auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(" \n") + 1); };
  for (int page = 1; page <= 3; ++page)
    EXPECT_EQ(trimmed(PageContentText(folder + "/undone.pdf", page)),
              trimmed(PageContentText(folder + "/first.pdf", page)));
  // Nothing of that group is left: a second undo fails and says so.
  CollectShellMessages messages;
  ZvCabRemove(process.get(), "ProcMan:Undone");
  AddNumberCallbackUndo(process.get(), nullptr);
  EXPECT_FALSE(ZvCabGetBool(process.get(), "ProcMan:Undone", false));
  ASSERT_EQ(messages.Texts().size(), 1u);
}

TEST_F(AddNumbers, SystemFontSubsetHoldsWhatPlaceholdersProduce) {
  const std::string folder = TestFolder("AddNumbersSystemFont");
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400));
  SZvCab* p = RangeParams(1, 3, nullptr);
  ZvCabPutStringCopy(p, "Font", "DejaVu Sans");
  ZvCabPutStringCopy(p, "Before", "Seite ");
  ZvCabPutStringCopy(p, "After", " von [Doc:NumPages]");
  RunAddNumbers(doc.get(), p);
  SavePdf(doc.get(), folder + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
  std::string fonts;
  RunCommand("pdffonts '" + folder + "/out.pdf'", &fonts);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  const std::string text = PdfText(folder + "/out.pdf");
  for (const char* line : {"Seite 1 von 3", "Seite 2 von 3", "Seite 3 von 3"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Runs the command over the document with the parameters (adopted),
// collecting its messages (questions take their default, yes).
std::vector<std::string> RunAddNumbersCollecting(PDDoc doc, SZvCab* params) {
  ZvCabPtr manager(NewCmdMgrForAddNumbers());
  ProcManSetSourcePDDoc(params, doc);
  SZvCab* result = nullptr;
  CollectShellMessages messages;
  CmdMgrRunProcess(manager.get(), params, &result, nullptr, DefaultCommandListController());
  ZvCabDestroy(result);
  return messages.Texts();
}

// Text in any script is set in a font that has it, and reads back as typed:
// a TrueType collection's CJK face, a CFF-based OpenType font, one installed
// both as Type 1 and as OpenType (fontconfig's best match for its name is the
// Type 1 file, which cannot be set), and a CFF CJK font whose ideographs share
// their glyphs with the Kangxi radicals that look the same (read back as the
// radicals, search and copy would fail).
TEST_F(AddNumbers, TextInAnyScriptIsSetInAFontThatHasIt) {
  ASSERT_TRUE(zvhost::HostAddFontFile(ZV_SOURCE_DIR "/tests/fonts/CJKSubsetSans-Regular.otf"));
  struct Case {
    const char* font;
    const char* text;
  } const cases[] = {
      {"WenQuanYiMicroHei", "Ünïcödé 東京"},
      {"NimbusSans-Regular", "Ünïcödé Ørsted"},
      {"NimbusSansNarrow-Regular", "Ünïcödé Ørsted"},
      {"CJKSubsetSans-Regular", "一人大日月木水火山文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const std::string folder = TestFolder("AddNumbersScripts");
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400));
    SZvCab* p = RangeParams(1, 2, nullptr);
    ZvCabPutStringCopy(p, "Font", c.font);
    ZvCabPutStringCopy(p, "Before", c.text);
    ZvCabPutBool(p, "NoNum", true);
    RunAddNumbers(doc.get(), p);
    SavePdf(doc.get(), folder + "/out.pdf");
    EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
    const std::string text = PdfText(folder + "/out.pdf");
    size_t found = 0;
    for (size_t at = text.find(c.text); at != std::string::npos; at = text.find(c.text, at + 1)) ++found;
    EXPECT_EQ(found, 2u) << text;
  }
}

// A character the font cannot set, in a standard font or a system font, is
// refused before any page changes, by name and with fonts that have it.
TEST_F(AddNumbers, ACharacterTheFontLacksIsRefusedBeforeAnyPageChanges) {
  for (const char* font : {"TR", "HB", "DejaVuSans"}) {
    SCOPED_TRACE(font);
    const std::string folder = TestFolder("AddNumbersRefused");
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400));
    SZvCab* p = RangeParams(1, 2, nullptr);
    ZvCabPutStringCopy(p, "Font", font);
    ZvCabPutStringCopy(p, "Before", "Ünïcödé 東京 ");
    const std::vector<std::string> messages = RunAddNumbersCollecting(doc.get(), p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"東\" (U+6771)"), std::string::npos) << messages[0];
    EXPECT_THAT(OfferedFonts(messages[0]), ::testing::Contains("WenQuanYiMicroHei")) << messages[0];
    SavePdf(doc.get(), folder + "/out.pdf");
    for (int page = 1; page <= 2; ++page)
      EXPECT_EQ(PageContentText(folder + "/out.pdf", page), PageContentText(folder + "/in.pdf", page));
    EXPECT_EQ(PdfText(folder + "/out.pdf"), PdfText(folder + "/in.pdf"));
  }
}

// A text that runs past a page's edge along its line is asked about before
// the run, naming the first such page; one that fits is not.
TEST_F(AddNumbers, TextRunningOffAPageIsAskedAboutBeforeTheRun) {
  struct Case {
    const char* before;
    const char* align;
    const char* rotate;
    bool asked;
  } const cases[] = {
      {"A line of text far too wide for a page three hundred points across ", "TL", "R0", true},
      {"A line of text far too wide for a page three hundred points across ", "BR", "R0", true},
      {"A line of text far too wide for a page three hundred points across ", "TL", "R90", false},  // 400 tall
      {"Page ", "TR", "R0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + c.rotate);
    const std::string folder = TestFolder("AddNumbersOffPage");
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400));
    SZvCab* p = RangeParams(2, 2, nullptr);
    ZvCabPutStringCopy(p, "Before", c.before);
    ZvCabPutAtom(p, "Align", ASAtomFromString(c.align));
    ZvCabPutAtom(p, "Rotate", ASAtomFromString(c.rotate));
    const std::vector<std::string> messages = RunAddNumbersCollecting(doc.get(), p);
    if (c.asked) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], "The text runs off the edge of page 2. Stick it on anyway?");
    } else {
      EXPECT_TRUE(messages.empty()) << messages[0];
    }
  }
}

}  // namespace

namespace {

// The V3 design: every simple tab page shows the numbering icon, the page
// scope is there also when a command list edits the step, and the Japanese
// font is offered on a Japanese system.
TEST_F(AddNumbers, ClassicV3DialogDescription) {
  const auto elements = [](SZvCtlDialog* d) {
    std::vector<SZvCtlElem*> all;
    for (SZvCtlElem* e = d->firstCreated; e != nullptr; e = e->nextCreated) all.push_back(e);
    return all;
  };
  const auto exports = [&](SZvCtlDialog* d, const char* key) {
    for (SZvCtlElem* e : elements(d))
      if (e->exportInfo != nullptr && e->exportInfo->key != nullptr && std::string(e->exportInfo->key) == key)
        return true;
    return false;
  };
  const auto fontKeys = [&](SZvCtlDialog* d) {
    std::vector<std::string> keys;
    for (SZvCtlElem* e : elements(d))
      if (e->type == zvCtlPullDown && e->exportInfo != nullptr && e->exportInfo->key != nullptr &&
          std::string(e->exportInfo->key) == "Font")
        for (ASInt32 i = 0; ZvCabGetCabNumKey(e->itemList, i) != nullptr; ++i)
          keys.push_back(ASAtomGetString(ZvCabGetAtom(ZvCabGetCabNumKey(e->itemList, i), "E", ASAtomNull)));
    return keys;
  };
  // The system's language from the environment, restored afterwards.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* var : {"LANGUAGE", "LC_ALL"}) {
    const char* v = std::getenv(var);
    saved.emplace_back(var, v ? v : "");
  }
  unsetenv("LANGUAGE");
  for (const bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    ZvCtlDialogPtr dialog(AddNumbersDialogV3(interactive, false, false));
    int icons = 0;
    for (SZvCtlElem* e : elements(dialog.get()))
      if (e->type == zvCtlIcon && e->resourceOrRadioGroup == 124) ++icons;
    EXPECT_EQ(icons, 4);  // one on each tab's page
    EXPECT_TRUE(exports(dialog.get(), "Source:Range:RangeType"));
  }
  for (const char* language : {"en_GB", "ja_JP"}) {
    setenv("LC_ALL", (std::string(language) + ".UTF-8").c_str(), 1);
    ZvCtlDialogPtr dialog(AddNumbersDialogV3(true, false, false));
    const std::vector<std::string> keys = fontKeys(dialog.get());
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "Jap") != keys.end(), std::string(language) == "ja_JP") << language;
  }
  for (const auto& [var, value] : saved) {
    if (value.empty()) unsetenv(var.c_str());
    else setenv(var.c_str(), value.c_str(), 1);
  }
}

// A font sample that cannot be written (here its caption font is missing)
// stops the run after saying why, and the history keeps no record of it.
TEST_F(AddNumbers, AFontSampleNotWrittenStopsTheRun) {
  const std::string folder = TestFolder("font-sample");
  DocPtr doc = OpenPdf(MakeTextPages(folder + "/in.pdf", {"A", "B"}, 300, 300));
  ASSERT_TRUE(doc);
  SZvCab* params = RangeParams(1, 2, nullptr);
  ZvCabPutStringCopy(params, "Before", "[Special:FontSample]");
  ZvCabPutStringCopy(params, "Font", "No Such Font Anywhere");
  ZvCabPutBool(params, "NoNum", true);
  ProcManSetSourcePDDoc(params, doc.get());
  ZvCabPtr manager(NewCmdMgrForAddNumbers());
  CollectShellMessages messages;
  EXPECT_FALSE(CmdMgrRunProcess(manager.get(), params, nullptr, nullptr, DefaultCommandListController()));
  EXPECT_FALSE(PDDocHasCommandList(doc.get())) << "no record of a sample that was not written";
}

// The font-only builder gives the font list, the size and (unless left out)
// the colour row, and nothing of the position, rotation or page scope.
TEST_F(AddNumbers, TheFontOnlyElements) {
  for (const bool noColour : {false, true}) {
    SCOPED_TRACE(noColour);
    ZvCtlDialogPtr dialog(ZvCtlNewDialog("Fonts", 0));
    SAddNumbersV4Info* record = NewAddNumbersV4Info(true, dialog.get());
    AddNumbersV6JustFontElements(dialog.get(), nullptr, record, noColour);
    std::vector<std::string> keys;
    int buttons = 0;
    for (SZvCtlElem* e = dialog->firstCreated; e != nullptr; e = e->nextCreated) {
      if (e->exportInfo != nullptr && e->exportInfo->key != nullptr) keys.emplace_back(e->exportInfo->key);
      if (e->type == zvCtlPushButton) ++buttons;
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), ".Font"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Size"), keys.end());
    for (const char* absent : {"Align", "XOff", "YOff", "Rotate", "Source:Range:RangeType", "AdvancedUI"})
      EXPECT_EQ(std::find(keys.begin(), keys.end(), absent), keys.end()) << absent;
    EXPECT_EQ(buttons, noColour ? 0 : 1);
    EXPECT_NE(record->fontList, nullptr);
    EXPECT_EQ(record->colourText == nullptr, noColour);
    EXPECT_EQ(record->fontGroup, nullptr);
  }
}

}  // namespace

// A run that fails part way (a page whose content cannot be read) frees its
// work records and removes its temporary file, as a finished run does.
TEST_F(AddNumbers, AFailedRunLeavesNoTemporaryFile) {
  const std::string folder = TestFolder("AddNumbersFailedRun");
  const std::string temp = folder + "/tmp";
  std::filesystem::create_directories(temp);
  const std::string path = MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400);
  {
    QPDF q;
    q.processFile(path.c_str());
    QPDFObjectHandle page = q.getAllPages().at(1);
    page.getKey("/Contents")
        .replaceStreamData("this is not flate data", QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    const std::string damaged = folder + "/damaged.pdf";
    QPDFWriter w(q, damaged.c_str());
    w.setDecodeLevel(qpdf_dl_none);
    w.setCompressStreams(false);
    w.write();
  }
  DocPtr doc = OpenPdf(folder + "/damaged.pdf");
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string savedTemp = oldTemp != nullptr ? oldTemp : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  ZvCabPtr manager(NewCmdMgrForAddNumbers());
  SZvCab* params = RangeParams(1, 3, nullptr);
  ProcManSetSourcePDDoc(params, doc.get());
  SZvCab* result = nullptr;
  bool ok = true;
  {
    CollectShellMessages messages;
    try {
      ok = CmdMgrRunProcess(manager.get(), params, &result, nullptr, DefaultCommandListController());
    } catch (const HostException&) {
      ok = false;
    }
  }
  ZvCabPtr held(result);
  if (oldTemp != nullptr) ::setenv("TMPDIR", savedTemp.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << std::filesystem::directory_iterator(temp)->path();
}
