// The create-sample command: its manager, page sizes, describer, the
// documents it makes, and a run through pdfhost's dispatch with its dialog
// answered by script, checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <cstring>

#include "../dialogs/FakePlatform.h"
#include "../shell/ShellTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"
#include "commands/CmdColl.h"
#include "core/glue/ViewGlue.h"
#include "core/cabinet/ZvCabValues.h"
#include "imposition/CreateSample.h"
#include "imposition/ImpositionCommands.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "shell/SampleDocument.h"

namespace {

std::string Line(SZvCab* lines, int n) {
  const char* text = ZvCabGetString(lines, std::to_string(n).c_str());
  return text ? text : "<none>";
}

TEST(CreateSample, ManagerKeys) {
  ZvCabPtr manager(NewCmdMgrForCreateTestFile());
  EXPECT_EQ(ZvCabGetAtom(manager.get(), "Key", ASAtomNull), ASAtomFromString("CreateSample"));
  EXPECT_STREQ(ZvCabGetString(manager.get(), "Name"), "Create sample document");
  // These two keys must be absent, while the keys checked further down need only be present or
  // hold the given default.
  EXPECT_FALSE(ZvCabKnown(manager.get(), "BatchGroup"));
  EXPECT_FALSE(ZvCabKnown(manager.get(), "Version"));
  EXPECT_EQ(ZvCabGetAtom(manager.get(), "DefaultParams:Source:SourceType", ASAtomNull), ASAtomFromString("None"));
  EXPECT_EQ(ZvCabGetInt(manager.get(), "DefaultParams:Count", 0), 8);
  EXPECT_EQ(ZvCabGetAtom(manager.get(), "DefaultParams:UseSize", ASAtomNull), ASAtomFromString("Letter"));
  for (const char* prop : {"Control:Props:IgnoreInList", "Control:Props:UIDoesntNeedAVDoc", "Control:Props:NotInLeft"})
    EXPECT_TRUE(ZvCabGetBool(manager.get(), prop, false)) << prop;
  EXPECT_TRUE(ZvCabKnown(manager.get(), "Control:Initialise"));
  EXPECT_TRUE(ZvCabKnown(manager.get(), "Control:Start"));
  EXPECT_TRUE(ZvCabKnown(manager.get(), "UI"));
  EXPECT_TRUE(ZvCabKnown(manager.get(), "Describer"));

  ZvCabPtr process(ZvCabNewInner());
  CreateTestCallBackInitialise(process.get(), nullptr);
  EXPECT_EQ(ZvCabGetAtom(process.get(), "Source:SourceType", ASAtomNull), ASAtomFromString("None"));
}

TEST(CreateSample, TheRegistryRowIsFilledFromOutside) {
  EXPECT_FALSE(SetVFCommandConstructor("NoSuchCommand", &NewCmdMgrForCreateTestFile));
  EXPECT_STREQ(VFCommandConstructorFailure(), "NoSuchCommand");
  // The failed name is remembered between calls. Without this reset the check after the
  // installation would still find "NoSuchCommand".
  ResetVFCommandConstructorFailure();
  InstallImpositionCommands();
  EXPECT_EQ(VFCommandConstructorFailure(), nullptr);  // every imposition command found its row
  EXPECT_TRUE(VFCommandIsBuilt(ASAtomFromString("CreateSample")));
}

TEST(CreateSample, PageSizes) {
  // Sizes are in points and compared exactly: A4 is 210 / 25.4 x 72 = 595.2755905511812 wide, so
  // rounding to a coarser number format would fail. An absent or unknown name, and "Custom"
  // without a page, fall back to Letter. "Tall" turns the 300 x 200 card into 200 x 300.
  struct Case {
    const char* useSize;
    SZvCab* page;
    const char* orientation;
    double w, h;
  } const cases[] = {
      {nullptr, nullptr, nullptr, 612, 792},
      {"Letter", nullptr, nullptr, 612, 792},
      {"HalfLetter", nullptr, nullptr, 396, 612},
      {"A4", nullptr, nullptr, 595.2755905511812, 841.8897637795276},
      {"A5", nullptr, nullptr, 419.52755905511816, 595.2755905511812},
      {"WideLetter", nullptr, nullptr, 792, 612},
      {"WideA4", nullptr, nullptr, 841.8897637795276, 595.2755905511812},
      {"Unknown", nullptr, nullptr, 612, 792},
      {"Custom", nullptr, nullptr, 612, 792},
      {"Custom", NewPageSizeCabBlankPoints("Card", false, 300, 200), nullptr, 300, 200},
      {"Custom", NewPageSizeCabBlankPoints("Card", false, 300, 200), "Tall", 200, 300},
      // A background is no blank size: Letter.
      {"Custom", NewPageSizeBackgroundFromUtf8Path("B", "/b.pdf", 0, 1, 2, false), "Tall", 612, 792},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    // A null in the table means that the key is left out, not stored as empty, so those rows test
    // absent parameters.
    if (c.useSize) ZvCabPutAtom(params.get(), "UseSize", ASAtomFromString(c.useSize));
    if (c.page) ZvCabPutCab(params.get(), "Page", c.page);
    if (c.orientation) ZvCabPutAtom(params.get(), "PageOrientation", ASAtomFromString(c.orientation));
    double w = 0, h = 0;
    CreateTestPageSize(params.get(), &w, &h);
    EXPECT_EQ(w, c.w) << (c.useSize ? c.useSize : "absent");
    EXPECT_EQ(h, c.h) << (c.useSize ? c.useSize : "absent");
  }
}

TEST(CreateSample, Describer) {
  // An absent count is described as 8 and an absent size as US Letter, although a page is stored
  // in each case. Only "Custom" prints the page's measurements: 612 / 72 = 8.5 inches, and 8.5 x
  // 25.4 = 215.9 mm.
  struct Case {
    const char* useSize;
    bool count;
    const char* first;
    const char* second;
  } const cases[] = {
      {nullptr, false, "Number of pages: 8", "Page size: US Letter"},
      {"A4", true, "Number of pages: 3", "Page size: A4"},
      {"WideA4", true, "Number of pages: 3", "Page size: Wide A4"},
      {"Bogus", true, "Number of pages: 3", "Page size: Custom size:"},
      {"Custom", true, "Number of pages: 3", "Page size: 8.5 x 11 in (215.9 x 279.4 mm)"},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    if (c.useSize) ZvCabPutAtom(params.get(), "UseSize", ASAtomFromString(c.useSize));
    if (c.count) ZvCabPutInt(params.get(), "Count", 3);
    ZvCabPutCab(params.get(), "Page", NewPageSizeCabBlankPoints("Letter", false, 612, 792));
    ZvCabPtr lines(CmdMgrCreateTestDescriber(nullptr, params.get()));
    EXPECT_EQ(Line(lines.get(), 0), c.first);
    EXPECT_EQ(Line(lines.get(), 1), c.second);
    EXPECT_EQ(ZvCabNumEntries(lines.get()), 2);
  }
}

TEST(CreateSample, DocumentsFromParameters) {
  // "Count" absent: one page.
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "UseSize", ASAtomFromString("WideLetter"));
  PDDoc made = nullptr;
  ASSERT_TRUE(CreateTestFileFromCab(&made, params.get()));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(PDDocGetNumPages(made), 1);
  ASFixedRect box{};
  PDPage page = PDDocAcquirePage(made, 0);
  PDPageGetMediaBox(page, &box);
  PDPageRelease(page);
  // Box edges are 16.16 fixed-point numbers, so one point is 65536.
  EXPECT_EQ(box.right - box.left, 792 * 65536);
  EXPECT_EQ(box.top - box.bottom, 612 * 65536);
  // It was opened in a window, which owns it now.
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(AVDocGetPDDoc(view), made);
  char title[100] = "";
  AVWindowGetTitleUTF8(AVDocGetAVWindow(view), title, sizeof title);
  EXPECT_EQ(std::strncmp(title, "Sample ", 7), 0) << title;
  // Closes the window without saving, and the document with it; "made" must not be used after
  // this.
  AVDocClose(view, true);
  // A count below 1 (a stored or scripted one) makes nothing, without a message.
  for (const ASInt32 count : {0, -3}) {
    AlertAnswers alerts(1);
    ZvCabPutInt(params.get(), "Count", count);
    // Starts as a non-null value, so the null check below proves that the call cleared it. The
    // pointer is never followed.
    PDDoc none = reinterpret_cast<PDDoc>(1);
    EXPECT_FALSE(CreateTestFileFromCab(&none, params.get()));
    EXPECT_EQ(none, nullptr);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(alerts.Texts().empty()) << count << ": " << alerts.Texts().front();
  }
}

TEST(CreateSample, DialogRefusesCustomWithoutASize) {
  FakePlatform platform;
  FakeHost host;
  constexpr int kCustom = 16, kPicker = 20, kOk = 1;
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "Count", 4);
  std::vector<std::string> shownAfterFirstOk;
  // Each of these starts with the opposite of what is expected later, so the test fails if the
  // script never runs.
  bool pickerEnabledBefore = true, pickerEnabledAfter = false;
  int shownOnFreshSettings = -1;
  int runs = 0;
  CollectShellMessages messages;
  // Stands in for the user while the dialog is up. It captures the locals by reference, so they
  // must outlive the CmdMgrCreateTestUI call.
  platform.modalScript = [&](SMacDialogInfo* w) {
    ++runs;
    pickerEnabledBefore = ControlOf(w, kPicker)->enabled;
    shownOnFreshSettings = ControlOf(w, kPicker)->selection;
    Click(w, kCustom);
    pickerEnabledAfter = ControlOf(w, kPicker)->enabled;
    // On fresh settings the list shows a size; a list with nothing chosen
    // (no size left in it) is refused.
    ControlOf(w, kPicker)->selection = -1;
    // A non-zero answer means that the dialog stayed open. The messages are copied right after it,
    // before the second OK, so they belong to the refusal alone.
    EXPECT_NE(Click(w, kOk), 0) << "closed without a size";
    shownAfterFirstOk = messages.Texts();
    ControlOf(w, kPicker)->selection = 1;  // the first real size
    Click(w, kOk);
  };
  ASSERT_TRUE(CmdMgrCreateTestUI(nullptr, params.get()));
  // One run means that the refused OK kept the same dialog up rather than starting another.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(shownAfterFirstOk, std::vector<std::string>{"Please choose a page size."});
  EXPECT_GE(shownOnFreshSettings, 0);
  EXPECT_FALSE(pickerEnabledBefore);
  EXPECT_TRUE(pickerEnabledAfter);
  EXPECT_EQ(ZvCabGetAtom(params.get(), "UseSize", ASAtomNull), ASAtomFromString("Custom"));
  EXPECT_TRUE(ZvCabKnown(params.get(), "Page"));
  EXPECT_EQ(ZvCabGetInt(params.get(), "Count", 0), 4);
}

TEST(CreateSample, HeadlessRunThroughTheDispatch) {
  std::string out;
  const int status = RunPdfhostScript("createsample",
                                      "menu VELM:FolidorPlus5:CreateSample\n"
                                      "answer 1 Count=3\n"
                                      "saveas sample.pdf\n",
                                      &out);
  // Stops here on failure, since everything after it needs the saved file.
  ASSERT_EQ(status, 0) << out;
  const std::string path = std::string(ZV_BIN_DIR) + "/shell_test_files/script-createsample/sample.pdf";
  ASSERT_TRUE(QpdfCheck(path)) << out;
  std::string pages;
  ASSERT_EQ(RunCommand("qpdf --show-npages '" + path + "'", &pages), 0);
  EXPECT_EQ(pages, "3\n");
  EXPECT_EQ(SinglePageStream(path, 1), LetterSamplePageStream("1"));
  int width = 0, height = 0;
  const std::string pixels = RenderPixels(path, 1, 10, &width, &height);
  // Rendered at 10 dots per inch: 612 x 10 / 72 = 85 and 792 x 10 / 72 = 110.
  EXPECT_EQ(width, 85);
  EXPECT_EQ(height, 110);
  // The page is light grey inside its black frame.
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * 3));
  // Pixels are stored row by row in three bytes each: row 55, column 42 gives (55 x 85 + 42) x 3 =
  // 14151.
  const std::size_t middle = (static_cast<std::size_t>(height / 2) * width + width / 2) * 3;
  // Plain char may be signed, and 230 would then read as -26, hence the cast. Byte 0 below belongs
  // to the top left corner, on the frame.
  EXPECT_NEAR(static_cast<unsigned char>(pixels[middle]), 230, 3);
  EXPECT_EQ(static_cast<unsigned char>(pixels[0]), 0);
  EXPECT_NE(PdfText(path).find("1 inch = 72 points"), std::string::npos);
}

}  // namespace
