// Masking tape end to end in pdfhost headless: areas dragged out with the
// mask tool from the menu's modeless dialog, applied to every page (white,
// and in a chosen colour), masks on two pages as one run each, Undo taking
// back areas one by one and then the run, a quarter-turned page, and the
// dialog's picture. Boxes are checked by rendering with poppler.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "commands/CmdListDoc.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"

namespace {

class MaskingTapeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

constexpr char kOpen[] = "menu VELM:FolidorPlus5:StickOnMaskingTape\n";
// The colour chooser answered with pure red, then opened from the dialog.
constexpr char kRed[] = "answer OK .ColMode=DeviceRGB .R=255 .G=0 .B=0\npress Colour...\n";
// Two areas in page points: A [20 30 100 80] and B [150 200 250 300].
constexpr char kDragA[] = "drag 20 30 100 80\n";
constexpr char kDragB[] = "drag 250 300 150 200\n";  // dragged from its top right corner

// A document of count grey pages of 300 x 400 points.
void MakeGreyPdf(const std::string& path, int count, const char* extra = "") {
  std::vector<FixturePage> pages;
  for (int i = 0; i < count; ++i)
    pages.push_back(FixturePage{std::string("<< /MediaBox [0 0 300 400] ") + extra + ">>", {"0.5 g 0 0 300 400 re f"}});
  MakeFixturePdf(path, pages);
}

// The colour of a page's pixel at 72 dpi, "r,g,b".
class Pixels {
 public:
  Pixels(const std::string& path, int page) { data_ = RenderPixels(path, page, 72, &width_, &height_); }
  std::string At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return "outside";
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    return std::to_string(static_cast<unsigned char>(data_[i])) + "," +
           std::to_string(static_cast<unsigned char>(data_[i + 1])) + "," +
           std::to_string(static_cast<unsigned char>(data_[i + 2]));
  }
  // A page point of an upright 400-point-high page.
  std::string AtPoint(double x, double y) const { return At(static_cast<int>(x), static_cast<int>(400 - y)); }

 private:
  std::string data_;
  int width_ = 0, height_ = 0;
};

constexpr char kGrey[] = "128,128,128";
constexpr char kWhite[] = "255,255,255";
constexpr char kRedPixel[] = "255,0,0";

// Whether the page shows area A and area B in the colour (else grey there).
void ExpectAreas(const std::string& path, int page, bool a, bool b, const char* colour) {
  Pixels p(path, page);
  EXPECT_EQ(p.AtPoint(60, 55), a ? colour : kGrey) << "A on page " << page;
  EXPECT_EQ(p.AtPoint(22, 32), a ? colour : kGrey) << "A's corner on page " << page;
  EXPECT_EQ(p.AtPoint(200, 250), b ? colour : kGrey) << "B on page " << page;
  EXPECT_EQ(p.AtPoint(248, 298), b ? colour : kGrey) << "B's corner on page " << page;
  EXPECT_EQ(p.AtPoint(10, 10), kGrey) << "page " << page;
  EXPECT_EQ(p.AtPoint(103, 55), kGrey) << "beside A on page " << page;
}

// The keys of the history records of a file, oldest first.
std::vector<std::string> HistoryCommands(const std::string& path) {
  std::vector<std::string> keys;
  DocPtr doc = OpenPdf(path);
  if (!doc) return keys;
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  for (ASInt32 i = 0; list && ZvCabGetCabNumKey(list.get(), i) != nullptr; ++i)
    keys.push_back(ASAtomGetString(ZvCabGetAtom(ZvCabGetCabNumKey(list.get(), i), "Command", ASAtomNull)));
  return keys;
}

TEST_F(MaskingTapeEndToEnd, TwoAreasOnPageTwoGoOnEveryPage) {
  for (bool red : {false, true}) {
    SCOPED_TRACE(red ? "red" : "white");
    const std::string folder = TestFolder(red ? "MaskE2ERed" : "MaskE2EWhite");
    MakeGreyPdf(folder + "/in.pdf", 4);
    std::string steps = std::string(kOpen) + (red ? kRed : "") + "menu NextPage\n" + kDragA + kDragB;
    if (red) steps += "shot tape-pending.png page\nshot tape-modeless.png AddMaskModelessClass\n";
    steps += "press Apply Source:Range:RangeType=AllDoc\nwindows\npress Close\n";
    const ScriptRun run = RunImposition(folder, steps);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(QpdfCheck(run.result));
    EXPECT_NE(run.output.find("Masking tape stuck on 4 pages."), std::string::npos) << run.output;
    for (int page = 1; page <= 4; ++page) ExpectAreas(run.result, page, true, true, red ? kRedPixel : kWhite);
    EXPECT_EQ(HistoryCommands(run.result), (std::vector<std::string>{"AddMaskingTape"}));
    ZvCabPtr last = RememberedParams(run, "AddMaskingTape");
    ASSERT_TRUE(last);
    EXPECT_EQ(ZvCabGetAtom(last.get(), "Origin", ASAtomNull), ASAtomFromString("BL"));
    const char* colour = ZvCabGetString(last.get(), "MaskColour");
    EXPECT_EQ(colour != nullptr && std::string(colour) == "DeviceRGB 1.000 0.000 0.000", red)
        << (colour ? colour : "(none)");
    EXPECT_EQ(ZvCabKnown(last.get(), "Requires") != 0, red);
    if (red) {
      ExpectPicture(folder + "/tape-modeless.png");
      // The pending areas on page 2 as drawn on the view: white with a red outline.
      QImage pending;
      ASSERT_TRUE(pending.load(QString::fromStdString(folder + "/tape-pending.png")));
      EXPECT_EQ(pending.pixel(60, 400 - 55), qRgb(255, 255, 255));
      EXPECT_EQ(pending.pixel(10, 10), qRgb(128, 128, 128));
      std::filesystem::copy_file(folder + "/tape-pending.png", std::string(ZV_BIN_DIR) + "/../tape-pending.png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

TEST_F(MaskingTapeEndToEnd, CloseWithoutApplyKeepsTheLastParameters) {
  const std::string folder = TestFolder("MaskE2ECloseOnly");
  MakeGreyPdf(folder + "/in.pdf", 2);
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + kRed + "press Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // A colour chosen and closed without Apply is not stored as the command's.
  ZvCabPtr last = RememberedParams(run, "AddMaskingTape");
  EXPECT_TRUE(!last || !ZvCabKnown(last.get(), "MaskColour"));
  EXPECT_TRUE(HistoryCommands(run.result).empty());
}

TEST_F(MaskingTapeEndToEnd, AreasOnTwoPagesAreTwoRunsInTheChosenColour) {
  const std::string folder = TestFolder("MaskE2ETwoPages");
  MakeGreyPdf(folder + "/in.pdf", 4);
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + kRed + "menu NextPage\n" + kDragA +
                                                  "menu NextPage\nmenu NextPage\n" + kDragB + "press Apply\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  ExpectAreas(run.result, 1, false, false, kRedPixel);
  ExpectAreas(run.result, 2, true, false, kRedPixel);
  ExpectAreas(run.result, 3, false, false, kRedPixel);
  ExpectAreas(run.result, 4, false, true, kRedPixel);
  EXPECT_EQ(HistoryCommands(run.result), (std::vector<std::string>{"AddMaskingTape", "AddMaskingTape"}));
  // The runs of single areas leave the remembered parameters alone.
  ZvCabPtr last = RememberedParams(run, "AddMaskingTape");
  EXPECT_TRUE(!last || !ZvCabKnown(last.get(), "Positions"));
}

TEST_F(MaskingTapeEndToEnd, UndoTakesAreasOneByOneThenTheRun) {
  const std::string folder = TestFolder("MaskE2EUndo");
  MakeGreyPdf(folder + "/in.pdf", 2);
  const std::string three = std::string(kOpen) + kDragA + kDragB + "drag 200 20 280 60\n";
  // Two of three areas taken back: the first alone is taped (current page).
  const ScriptRun once = RunImposition(folder, three + "press Undo\npress Undo\npress Apply\npress Close\n");
  ASSERT_EQ(once.status, 0) << once.output;
  ExpectAreas(once.result, 1, true, false, kWhite);
  ExpectAreas(once.result, 2, false, false, kWhite);
  EXPECT_EQ(Pixels(once.result, 1).AtPoint(240, 40), kGrey);
  // With no area left, Undo takes the run back.
  const ScriptRun undone =
      RunImposition(folder, three + "press Undo\npress Undo\npress Apply\npress Undo\npress Close\n");
  ASSERT_EQ(undone.status, 0) << undone.output;
  EXPECT_TRUE(QpdfCheck(undone.result));
  ExpectAreas(undone.result, 1, false, false, kWhite);
  EXPECT_EQ(PageContentText(undone.result, 1).find("VELM_maskingtape"), std::string::npos);
}

// The masks stay with the document they were drawn on: another document
// brought to the front before Apply is not taped.
TEST_F(MaskingTapeEndToEnd, MasksAreTapedIntoTheDocumentTheyWereDrawnOn) {
  const std::string folder = TestFolder("MaskE2EOwnDocument");
  MakeGreyPdf(folder + "/a.pdf", 1);
  MakeGreyPdf(folder + "/b.pdf", 1);
  std::string output;
  const int status = RunHeadlessScript(folder,
                                       "open a.pdf\n" + std::string(kOpen) + kDragA +
                                           "open b.pdf\npress Apply\nwindows\npress Close\nwait\n"
                                           "saveas b-out.pdf\nclose\nsaveas a-out.pdf\n",
                                       &output);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Masking tape stuck on 1 page."), std::string::npos) << output;
  ExpectAreas(folder + "/a-out.pdf", 1, true, false, kWhite);
  ExpectAreas(folder + "/b-out.pdf", 1, false, false, kWhite);
  EXPECT_EQ(HistoryCommands(folder + "/a-out.pdf"), (std::vector<std::string>{"AddMaskingTape"}));
  EXPECT_TRUE(HistoryCommands(folder + "/b-out.pdf").empty());
}

// With nothing drawn and nothing taped, Undo has nothing to act on; once the
// document the masks were drawn on closes, neither Apply nor Undo acts on
// the document left in front.
TEST_F(MaskingTapeEndToEnd, ApplyAndUndoAreDisabledWithNothingToActOn) {
  const std::string folder = TestFolder("MaskE2EClosed");
  MakeGreyPdf(folder + "/a.pdf", 1);
  MakeGreyPdf(folder + "/b.pdf", 1);
  std::string output;
  const int status = RunHeadlessScript(folder,
                                       "open b.pdf\nopen a.pdf\n" + std::string(kOpen) + "windows\n" + kDragA +
                                           "windows\nclose\nwindows\nsaveas b-out.pdf\n",
                                       &output);
  ASSERT_EQ(status, 0) << output;
  const auto state = [&output](int listing, const char* button) {
    std::size_t at = 0;
    for (int i = 0; i <= listing; ++i) {
      at = output.find("class=AddMaskModelessClass", at + 1);
      if (at == std::string::npos) return std::string("(no listing)");
    }
    const std::size_t line = output.find(std::string("\"") + button + "\"", at);
    if (line == std::string::npos) return std::string("(no button)");
    const std::string text = output.substr(line, output.find('\n', line) - line);
    return std::string(text.find(" disabled") != std::string::npos ? "disabled" : "enabled");
  };
  EXPECT_EQ(state(0, "Apply"), "disabled") << output;
  EXPECT_EQ(state(0, "Undo"), "disabled") << output;
  EXPECT_EQ(state(1, "Apply"), "enabled") << output;
  EXPECT_EQ(state(1, "Undo"), "enabled") << output;
  EXPECT_EQ(state(2, "Apply"), "disabled") << output;
  EXPECT_EQ(state(2, "Undo"), "disabled") << output;
  EXPECT_TRUE(HistoryCommands(folder + "/b-out.pdf").empty());
}

// With no document left, the palette has nothing to tape: the pages and
// the colour are disabled and the status says to open one; a document
// opened enables them again.
TEST_F(MaskingTapeEndToEnd, WithoutADocumentThePaletteWaitsForOne) {
  const std::string folder = TestFolder("MaskE2ENoDocument");
  MakeGreyPdf(folder + "/in.pdf", 1);
  std::string output;
  ASSERT_EQ(RunHeadlessScript(folder, "open in.pdf\n" + std::string(kOpen) + "close\nwindows\nopen in.pdf\nwindows\n",
                              &output),
            0)
      << output;
  const std::size_t reopened = output.rfind("class=AddMaskModelessClass");
  ASSERT_NE(reopened, std::string::npos) << output;
  const std::string without = output.substr(0, reopened), with = output.substr(reopened);
  for (const char* disabled : {"\"Colour...\" disabled", "\"Current page\" on value=CurrentPage disabled",
                               "\"Open a document to mark areas to cover on its pages.\""})
    EXPECT_NE(without.find(disabled), std::string::npos) << disabled << "\n" << output;
  for (const char* enabled : {"\"Colour...\"\n", "\"Current page\" on value=CurrentPage\n"})
    EXPECT_NE(with.find(enabled), std::string::npos) << enabled << "\n" << output;
  EXPECT_NE(with.find("Drag the mouse over the page"), std::string::npos) << output;
}

// The page an area was drawn on deleted before Apply: nothing is taped, the
// user is told why, and the areas are gone.
TEST_F(MaskingTapeEndToEnd, ApplyAfterThePageWasDeletedSaysWhy) {
  const std::string folder = TestFolder("MaskE2EPageDeleted");
  MakeGreyPdf(folder + "/in.pdf", 3);
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<RIZOVUREZ xmlns=\"https://velmar.invalid/xmlns/rizovurez/\">\n<ITEMS>\n"
         "<DICT N='Last'><ITEMS><DICT N='PageTools'><ITEMS><A N='Action'>DeletePages</A></ITEMS></DICT>"
         "</ITEMS></DICT>\n</ITEMS>\n</RIZOVUREZ>\n";
  std::string output;
  const int status = RunHeadlessScript(folder,
                                       "open in.pdf\n" + std::string(kOpen) + "menu NextPage\n" + kDragA +
                                           "answer OK Source:Range:RangeType=SubDoc Source:Range:From=2 "
                                           "Source:Range:To=2\nmenu VELM:FolidorPlus5:ImpDoc\nwait\n"
                                           "press Apply\n",
                                       &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find(
                "Nothing was taped: the page under the marked areas has been deleted since they were drawn (1 areas)."),
            std::string::npos)
      << output;
}

TEST_F(MaskingTapeEndToEnd, QuarterTurnedPageGetsExactlyTheDraggedArea) {
  const std::string folder = TestFolder("MaskE2ERotate");
  MakeGreyPdf(folder + "/in.pdf", 1, "/Rotate 90 ");
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + kRed + kDragA + "press Apply\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  // The page is shown 400 wide and 300 high: page point (x, y) is pixel
  // column y and row x, so A [20 30 100 80] covers columns 30-80, rows 20-100.
  Pixels p(run.result, 1);
  EXPECT_EQ(p.At(31, 21), kRedPixel);
  EXPECT_EQ(p.At(79, 99), kRedPixel);
  EXPECT_EQ(p.At(55, 60), kRedPixel);
  for (auto [x, y] : {std::pair{28, 60}, {82, 60}, {55, 18}, {55, 102}}) EXPECT_EQ(p.At(x, y), kGrey) << x << "," << y;
}

}  // namespace
