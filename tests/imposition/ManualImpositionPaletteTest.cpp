// The manual imposition palette end to end: pdfhost headless opens a 10-page
// document whose pages carry their numbers, opens the palette from its menu
// item, picks the document as source, makes a new Letter target, places
// pages 1 to 4 at the four corners at 50 % and repeats the pattern. The
// sheets pass qpdf's check, each number sits in its quarter, and the
// repeat's summary and group id are where the undo looks for them. A second
// run finds the palette's settings as the first left them. Pictures of the
// three screens are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "commands/CmdListDoc.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionPlan.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

constexpr char kPalette[] = "@ManualImpositionModelessClass";

// Which quarter of its page a word's centre lies in: 0 top left, 1 top
// right, 2 bottom left, 3 bottom right.
int Quarter(const Word& w) { return (w.y > w.pageHeight / 2 ? 2 : 0) + (w.x > w.pageWidth / 2 ? 1 : 0); }

std::string Palette(const std::string& step) { return std::string("answer ") + kPalette + " " + step + "\n"; }
std::string Press(const std::string& button) { return std::string("press ") + kPalette + " " + button + "\n"; }

// Picks in.pdf as source and makes a new one-sheet Letter target.
std::string PairSteps(const std::string& folder) {
  return "menu VELM:FolidorPlus5:ManualImposition\n" + Press("Pick...") + "shot " + folder +
         "/palette-pick-source.png ManualImpositionModelessClass\n" + Press("\"Use this\"") + Press("Change...") +
         Palette("- NewTarget=1 Sheets=1 Size=\"US Letter\"") + "shot " + folder +
         "/palette-select-target.png ManualImpositionModelessClass\n" + Press("OK");
}

std::string FourCornersSteps() {
  std::string steps = Palette("- E3=1") + Palette("- Scale=50");
  for (const char* corner : {"TL", "TR", "BL", "BR"})
    steps += Palette(std::string("- Corner=") + corner) + Press("\"Add page\"");
  return steps;
}

ZvCabPtr SettingsEntry(const std::string& folder, const char* key) {
  std::ifstream in(folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  bool damaged = true;
  ZvCabPtr settings(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
  SZvCab* entry = settings ? ZvCabGetCab(settings.get(), key) : nullptr;
  return ZvCabPtr(entry ? ZvCabDup(entry) : nullptr);
}

class ManualImpositionPalette : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(ManualImpositionPalette, FourCornersThenRepeatFromThePalette) {
  const std::string folder = TestFolder("manual-palette-corners");
  MakeNumberedTextPdf(folder + "/in.pdf", 10, 595, 842);
  std::string out;
  const int status = RunHeadlessScript(folder,
                                       "open in.pdf\n" + PairSteps(folder) + FourCornersSteps() + "shot " + folder +
                                           "/palette-main.png ManualImpositionModelessClass\nsaveas corners.pdf\n" +
                                           Palette("- E7=1") + Press("Repeat") + "saveas repeated.pdf\nwindows\n",
                                       &out);
  ASSERT_EQ(status, 0) << out;
  // The palette stands on the last sheet the repeat reached.
  EXPECT_NE(out.find("Sheet 3 of"), std::string::npos) << out;
  for (const char* shot : {"palette-pick-source.png", "palette-select-target.png", "palette-main.png"})
    ExpectPicture(folder + "/" + shot);

  // Four pages on one Letter sheet, each in its quarter.
  const std::string corners = folder + "/corners.pdf";
  ASSERT_TRUE(QpdfCheck(corners));
  int placed = 0;
  for (const Word& w : WordsOf(corners)) {
    const int n = std::atoi(w.text.c_str());
    if (n < 1 || n > 10) continue;
    EXPECT_EQ(w.page, 1) << n;
    EXPECT_NEAR(w.pageWidth, 612, 1);
    EXPECT_EQ(Quarter(w), n - 1) << n;
    ++placed;
  }
  EXPECT_EQ(placed, 4);

  // The repeat places the other six on two new sheets, in the same pattern.
  const std::string repeated = folder + "/repeated.pdf";
  ASSERT_TRUE(QpdfCheck(repeated));
  std::vector<int> found(11, 0);
  for (const Word& w : WordsOf(repeated)) {
    const int n = std::atoi(w.text.c_str());
    if (n < 1 || n > 10) continue;
    EXPECT_EQ(w.page, (n - 1) / 4 + 1) << n;
    EXPECT_EQ(Quarter(w), (n - 1) % 4) << n;
    ++found[static_cast<size_t>(n)];
  }
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(found[static_cast<size_t>(n)], 1) << n;
  DocPtr doc = OpenPdf(repeated);
  ASSERT_TRUE(doc);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 3);
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  ASSERT_TRUE(list);
  SZvCab* last = ZvCabGetCabNumKey(list.get(), ZvCabArrayMaxKey(list.get()));
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(ZvCabGetStringR(last, "Command"), "ManualImpositionRepeat");
  SZvCab* result = ZvCabGetCab(last, "Result");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ZvCabGetInt(result, "ManPages", -1), 6);
  EXPECT_EQ(ZvCabGetInt(result, "ManFirstSheet", -1), 1);
  EXPECT_EQ(ZvCabGetInt(result, "ManAddSheets", -1), 2);
  EXPECT_EQ(ZvCabGetInt(result, "ManOverlayedSheets", -1), 0);
  const char* group = ZvCabGetStringR(result, "GroupID");
  ASSERT_NE(group, nullptr);
  for (int page : {2, 3})
    EXPECT_NE(PageContentText(repeated, page).find(std::string("/GroupID (") + group + ")"), std::string::npos) << page;
  EXPECT_EQ(PageContentText(repeated, 1).find("/GroupID"), std::string::npos);
  // Each Add advanced the source page once: the four Adds and the record
  // of the pairing come before the repeat.
  int adds = 0;
  for (ASInt32 i = 0; i <= ZvCabArrayMaxKey(list.get()); ++i)
    if (CmdListItemIsManualAdd(list.get(), i, nullptr, nullptr, nullptr, nullptr)) ++adds;
  EXPECT_EQ(adds, 4);
}

// Going double-sided on the odd last page of a 5-page target appends its
// back (one page) and stays on page 5. Without a target both target texts
// ask for one and without a source the three source texts ask for one; the
// next-sheet buttons wait for both sizes.
TEST_F(ManualImpositionPalette, GoingDoubleSidedOnTheLastOddPageAppendsItsBack) {
  const std::string folder = TestFolder("manual-palette-double-sided");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 595, 842);
  std::string out;
  ASSERT_EQ(
      RunHeadlessScript(
          folder,
          "open in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\nwindows\n" + Press("Pick...") + Press("\"Use this\"") +
              Press("Change...") + Palette("- NewTarget=1 Sheets=5 Size=\"US Letter\"") + Press("OK") +
              Press("\"Next sheet\"") + Press("\"Next sheet\"") + Press("\"Next sheet\"") + Press("\"Next sheet\"") +
              Palette("- E2=1") + Palette("- DoubleSideMode=Horizontal") + "windows\nsaveas target.pdf\n",
          &out),
      0)
      << out;
  const size_t first = out.find("class=ManualImpositionModelessClass");
  ASSERT_NE(first, std::string::npos) << out;
  const std::string before = out.substr(first, out.find("class=ManualImpositionModelessClass", first + 1) - first);
  const auto count = [&before](const std::string& text) {
    int n = 0;
    for (size_t at = before.find(text); at != std::string::npos; at = before.find(text, at + 1)) ++n;
    return n;
  };
  // Each hint shows once, where the title goes; the texts about the page
  // sizes and count wait for a target and a source.
  EXPECT_EQ(count(GetSystemMessage("uiimp.6.mustselecttarget")), 1) << before;
  EXPECT_EQ(count(GetSystemMessage("uiimp.6.mustselectsource")), 1) << before;
  std::istringstream lines(before);
  int nextSheetButtons = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(std::string("\"") + GetSystemMessage("dlg.addpage1.7") + "\"") == std::string::npos) continue;
    ++nextSheetButtons;
    // The compact one beside the closed heading is hidden while the group is open.
    if (line.find(" hidden") == std::string::npos) {
      EXPECT_NE(line.find(" disabled"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(nextSheetButtons, 2) << before;
  EXPECT_NE(out.find("Sheet 5 of", first + 1), std::string::npos) << out;
  DocPtr target = OpenPdf(folder + "/target.pdf");
  ASSERT_TRUE(target);
  EXPECT_EQ(PDDocGetNumPages(target.get()), 6);
}

TEST_F(ManualImpositionPalette, SettingsSurviveCloseAndReopen) {
  const std::string folder = TestFolder("manual-palette-settings");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\n" + Palette("- E1=1 E2=1 E3=1") +
                                  Palette("- Corner=BR XOff=10 Scale=75") + Palette("- DoubleSideMode=Vertical") +
                                  Palette("\"Control panel\""),
                              &out),
            0)
      << out;
  // Switching to the control panel closes the palette, which stores its
  // settings; windows never go into them.
  ZvCabPtr last = SettingsEntry(folder, "Last:ManualImposition");
  ASSERT_TRUE(last) << out;
  EXPECT_EQ(ManualReadCorner(last.get(), "Corner"), kCornerBR);
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(last.get(), "XOff", 0), 10);
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(last.get(), "Scale", 0), 0.75);
  EXPECT_EQ(ManualReadMirror(last.get(), "DoubleSideMode"), kMirrorVertical);
  EXPECT_FALSE(ZvCabKnown(last.get(), ".FromDoc"));
  EXPECT_FALSE(ZvCabKnown(last.get(), ".ToDoc"));

  // A new run opens the palette with them: the double-sided add buttons show.
  ASSERT_EQ(RunHeadlessScript(folder, "open in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\nwindows\n", &out), 0)
      << out;
  EXPECT_NE(out.find("radio Corner \"Bottom right\" on"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Add front\""), std::string::npos) << out;
  EXPECT_EQ(out.find("\"Add front\" hidden"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Add page\" hidden"), std::string::npos) << out;
}

TEST_F(ManualImpositionPalette, ClosingTheTargetClearsItFromTheState) {
  const std::string folder = TestFolder("manual-palette-close-target");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 595, 842);
  std::string out;
  // The new target is the front window; closing it leaves the palette
  // without a target, and adding then is not possible.
  ASSERT_EQ(RunHeadlessScript(folder, "open in.pdf\n" + PairSteps(folder) + "close\nwindows\n", &out), 0) << out;
  const size_t palette = out.find("class=ManualImpositionModelessClass");
  ASSERT_NE(palette, std::string::npos) << out;
  const std::string listing = out.substr(palette);
  EXPECT_NE(listing.find("\"Choose a target first.\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("button E4 \"\" on"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\"Add page\" disabled"), std::string::npos) << listing;
}

// Before a source is picked, the target screen (which closes the source
// group) shows no page field beside the source heading: it could only hold a
// disabled 0. Once a source is picked the field shows its page there.
TEST_F(ManualImpositionPalette, NoSourcePageFieldBeforeASourceIsPicked) {
  const std::string folder = TestFolder("manual-palette-no-source");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\nshot " + folder +
                                  "/palette-first.png ManualImpositionModelessClass\nlayout\n" + Press("Change...") +
                                  "shot " + folder + "/palette-change.png ManualImpositionModelessClass\nlayout\n" +
                                  "windows\n" + Press("Cancel") + Press("Pick...") + Press("\"Use this\"") +
                                  Press("Change...") + "windows\n",
                              &out),
            0)
      << out;
  const std::size_t second = out.find("window \"Manual imposition\"", out.find("window \"Manual imposition\"") + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const std::string before = out.substr(0, second), after = out.substr(second);
  EXPECT_EQ(before.find("field FromPage \"0\" disabled\n"), std::string::npos) << before;
  EXPECT_NE(before.find("field FromPage \"0\" hidden\n"), std::string::npos) << before;
  EXPECT_NE(after.find("field FromPage \"1\"\n"), std::string::npos) << after;
  for (const char* shot : {"palette-first.png", "palette-change.png"}) ExpectPicture(folder + "/" + shot);
}

// The source page field carries its label whether the source group is open
// (the field inside it) or closed (the field beside its heading): the label
// shows, or hides, with its field, and the palette passes layout both ways.
TEST_F(ManualImpositionPalette, SourcePageFieldIsLabelledOpenAndClosed) {
  const std::string folder = TestFolder("manual-palette-page-label");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(
      RunHeadlessScript(folder,
                        "open in.pdf\n" + PairSteps(folder) + Palette("- E5=1") + "shot " + folder +
                            "/page-open.png ManualImpositionModelessClass\nlayout\nwindows\n" + Palette("- E5=0") +
                            "shot " + folder + "/page-closed.png ManualImpositionModelessClass\nlayout\nwindows\n",
                        &out),
      0)
      << out;
  const std::size_t first = out.find("class=ManualImpositionModelessClass");
  const std::size_t second = out.find("class=ManualImpositionModelessClass", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const std::string label = std::string("\"") + GetSystemMessage("dlg.addpage1.15") + "\"";
  for (const std::string& listing : {out.substr(first, second - first), out.substr(second)}) {
    // Each field line is preceded by its label's line, hidden or shown alike.
    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    int shown = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("field FromPage ") == std::string::npos) continue;
      ASSERT_GT(i, 0U);
      EXPECT_NE(lines[i - 1].find(label), std::string::npos) << lines[i - 1];
      const bool hidden = lines[i].find(" hidden") != std::string::npos;
      EXPECT_EQ(lines[i - 1].find(" hidden") != std::string::npos, hidden) << lines[i - 1] << "\n" << lines[i];
      if (!hidden) ++shown;
    }
    EXPECT_EQ(shown, 1) << listing;
  }
  for (const char* shot : {"page-open.png", "page-closed.png"}) ExpectPicture(folder + "/" + shot);
}

// Change... after picking the front document as source proposes another open
// document as target, so that OK takes it at once.
TEST_F(ManualImpositionPalette, ChangeProposesADocumentOtherThanTheSource) {
  const std::string folder = TestFolder("manual-palette-change-other");
  MakeNumberedTextPdf(folder + "/sheet.pdf", 1, 842, 595);
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(
      RunHeadlessScript(folder,
                        "open sheet.pdf\nopen in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\n" + Press("Pick...") +
                            Press("\"Use this\"") + Press("Change...") + "windows\n" + Press("OK") + "windows\n",
                        &out),
      0)
      << out;
  const std::size_t last = out.rfind("window \"Manual imposition\"");
  ASSERT_NE(last, std::string::npos) << out;
  const std::string after = out.substr(last);
  EXPECT_NE(after.find("sheet.pdf"), std::string::npos) << after;
  EXPECT_EQ(out.find("must be different documents"), std::string::npos) << out;
}

// A button in a closed group is hidden for the script steps, as for a user,
// even while it is disabled too (Repeat before anything can be repeated).
TEST_F(ManualImpositionPalette, RepeatInAClosedGroupIsHidden) {
  const std::string folder = TestFolder("manual-palette-repeat-hidden");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  EXPECT_NE(RunHeadlessScript(folder, "open in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\n" + Press("Repeat"), &out),
            0);
  EXPECT_NE(out.find("\"Repeat\" is hidden"), std::string::npos) << out;
}

// With every group open the palette is taller than the screen and scrolls;
// the add, undo and show buttons stay in sight below the scrolling groups,
// and go back among them when the groups close and it fits again.
TEST_F(ManualImpositionPalette, AddAndUndoStayInSightWhileThePaletteScrolls) {
  const std::string folder = TestFolder("manual-palette-footer");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\n" + PairSteps(folder) + Palette("- E1=1 E2=1 E3=1 E4=1 E5=1 E6=1 E7=1") +
                                  "shot " + folder + "/palette-open.png ManualImpositionModelessClass\nlayout\n" +
                                  "windows\n" + Palette("- E1=0 E2=0 E3=0 E4=0 E5=0 E6=0 E7=0") + "shot " + folder +
                                  "/palette-closed.png ManualImpositionModelessClass\nlayout\nwindows\n",
                              &out),
            0)
      << out;
  const std::size_t first = out.find("class=ManualImpositionModelessClass");
  const std::size_t second = out.find("class=ManualImpositionModelessClass", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const std::string open = out.substr(first, second - first), closed = out.substr(second);
  // Open, the groups scroll (some of their elements lie beyond the window).
  EXPECT_NE(open.find(" out-of-sight"), std::string::npos) << open;
  for (const std::string& listing : {open, closed}) {
    for (const char* button : {"\"Add page\"", "\"Undo\"", "\"Show target\"", "\"Show source\""}) {
      const std::size_t at = listing.find(button);
      ASSERT_NE(at, std::string::npos) << button << "\n" << listing;
      const std::string line = listing.substr(at, listing.find('\n', at) - at);
      EXPECT_EQ(line.find("out-of-sight"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(closed.find(" out-of-sight"), std::string::npos) << closed;
  for (const char* shot : {"palette-open.png", "palette-closed.png"}) ExpectPicture(folder + "/" + shot);
}

TEST_F(ManualImpositionPalette, NewTargetOffersASizeTheFirstTime) {
  const std::string folder = TestFolder("manual-palette-first-size");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  // A fresh setup has no size stored: OK without choosing one makes the
  // target in the size the list shows (its first, 11 x 17).
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\n" + Press("Pick...") +
                                  Press("\"Use this\"") + Press("Change...") + Palette("- NewTarget=1 Sheets=1") +
                                  Press("OK") + Press("\"Add page\"") + "saveas target.pdf\n",
                              &out),
            0)
      << out;
  EXPECT_EQ(out.find("Please choose a page size."), std::string::npos) << out;
  const std::vector<Word> words = WordsOf(folder + "/target.pdf");
  ASSERT_FALSE(words.empty()) << out;
  EXPECT_NEAR(words.front().pageWidth, 792, 1);
  EXPECT_NEAR(words.front().pageHeight, 1224, 1);
}

TEST_F(ManualImpositionPalette, ModalAddAndStartDialogsEditSequenceSteps) {
  const std::string folder = TestFolder("manual-palette-modal");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Create...\n"
                              "answer \"Add >\" 99=\"Add page to manual imposition\"\nshot " +
                                  folder +
                                  "/manual-add-modal.png\nanswer OK\n"
                                  "answer \"Add >\" 99=\"Start manual imposition\"\nshot " +
                                  folder + "/manual-start-modal.png\nanswer OK NewTarget=0\nanswer Cancel\nwait\n",
                              &out),
            0)
      << out;
  ExpectPicture(folder + "/manual-add-modal.png");
  ExpectPicture(folder + "/manual-start-modal.png");
}

// A sequence made in the editor and played with a user present (UIMode
// None). A new Start step's size list shows a size (the first the list
// offers), which OK keeps. Played, the Start takes the document in front as
// source and makes a new target of one blank sheet of that size, which comes
// to the front; the two Adds place pages 1 and 2 on it at opposite corners,
// and its history holds the three steps.
TEST_F(ManualImpositionPalette, StartReplayedWithAUserMakesTheTargetSheet) {
  const std::string folder = TestFolder("manual-start-replay");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Create...\n"
                              "answer \"Add >\" 99=\"Start manual imposition\"\nwindows\nshot " +
                                  folder +
                                  "/manual-start-offered.png\nanswer OK\n"
                                  "answer \"Add >\" 99=\"Add page to manual imposition\"\n"
                                  "answer OK FromPage=1 ToPage=1 Corner=TL Scale=50\n"
                                  "answer \"Add >\" 99=\"Add page to manual imposition\"\n"
                                  "answer OK FromPage=2 ToPage=1 Corner=BR Scale=50\n"
                                  "answer Next\nanswer Finish .Name=Manual UIMode=None\n"
                                  "press Play\nwait\nsaveas sheets.pdf\n",
                              &out),
            0)
      << out;
  ExpectPicture(folder + "/manual-start-offered.png");
  // The size the Start dialog showed: "... (W x H pt)".
  std::smatch shown;
  ASSERT_TRUE(
      std::regex_search(out, shown, std::regex(R"re(list \S+ "[^"]*\((\d+(?:\.\d+)?) x (\d+(?:\.\d+)?) pt\)")re")))
      << out;
  const double a = std::stod(shown[1].str()), b = std::stod(shown[2].str());
  const std::string sheets = folder + "/sheets.pdf";
  ASSERT_TRUE(QpdfCheck(sheets));
  DocPtr doc = OpenPdf(sheets);
  ASSERT_TRUE(doc);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
  int placed = 0;
  for (const Word& w : WordsOf(sheets)) {
    if (w.text != "1" && w.text != "2") continue;
    ++placed;
    EXPECT_EQ(w.page, 1);
    // Tall: the smaller side across.
    EXPECT_NEAR(w.pageWidth, std::min(a, b), 1) << w.text;
    EXPECT_NEAR(w.pageHeight, std::max(a, b), 1) << w.text;
    EXPECT_EQ(Quarter(w), w.text == "1" ? 0 : 3) << w.text;
  }
  EXPECT_EQ(placed, 2);
  ZvCabPtr history(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  ASSERT_TRUE(history);
  std::vector<std::string> commands;
  for (ASInt32 i = 0; SZvCab* record = ZvCabGetCabNumKey(history.get(), i); ++i)
    commands.push_back(ZvCabGetStringR(record, "Command") ? ZvCabGetStringR(record, "Command") : "");
  EXPECT_EQ(commands,
            (std::vector<std::string>{"ManualImpositionStart", "ManualImpositionAdd", "ManualImpositionAdd"}));
}

TEST_F(ManualImpositionPalette, DescribersSayWhatTheStepDoes) {
  ZvCabPtr add(ZvCabNewInner());
  ZvCabPutInt(add.get(), "FromPage", 3);
  ZvCabPutInt(add.get(), "ToPage", 2);
  ZvCabPutAtom(add.get(), "Corner", ASAtomFromString("BR"));
  ZvCabPutDouble(add.get(), "Scale", 0.5);
  ZvCabPutAtom(add.get(), "DoubleSideMode", ASAtomFromString("Vertical"));
  ZvCabPutAtom(add.get(), "AddMode", ASAtomFromString("FrontAndBack"));
  const std::vector<std::string> lines = DescriptionLines(CmdMgrManualImpositionAddDescriber(nullptr, add.get()));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Source page: 3");
  EXPECT_EQ(lines[1], "Target page: 2");
  EXPECT_EQ(lines[4], "Scale: 50.0%");
  EXPECT_EQ(lines[7], "Double-sided: turned top to bottom");
  EXPECT_EQ(lines[8], "Side: front and back");

  ZvCabPtr single(ZvCabNewInner());
  for (const std::string& line : DescriptionLines(CmdMgrManualImpositionAddDescriber(nullptr, single.get())))
    EXPECT_EQ(line.find("Side:"), std::string::npos) << line;

  ZvCabPtr existing(ZvCabNewInner());
  ZvCabPutBool(existing.get(), "NewTarget", false);
  EXPECT_EQ(DescriptionLines(CmdMgrManualImpositionStartDescriber(nullptr, existing.get())),
            std::vector<std::string>{"Use the document in front as target"});
  ZvCabPtr fresh(ZvCabNewInner());
  ZvCabPutInt(fresh.get(), "Sheets", 4);
  const std::vector<std::string> start = DescriptionLines(CmdMgrManualImpositionStartDescriber(nullptr, fresh.get()));
  ASSERT_EQ(start.size(), 3u);
  EXPECT_EQ(start[1], "Sheets: 4");
}

}  // namespace

namespace {

// A pairing made in the palette gives the target the source's history in
// place of its own: a target whose history holds a reversal, paired with a
// source without history, is left with only the Start of the pairing.
TEST(ManualImpositionPairing, TargetHistoryMadeFromTheSourcesAlone) {
  UseEnglishMessages();
  const std::string folder = TestFolder("manual-pairing-history");
  MakeNumberedTextPdf(folder + "/t.pdf", 2, 612, 792);
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(
                folder, "open t.pdf\nanswer 2\nmenu VELM:FolidorPlus5:ReversePages\nwait\nsaveas target.pdf\n", &out),
            0)
      << out;
  {
    DocPtr before = OpenPdf(folder + "/target.pdf");
    ASSERT_TRUE(before);
    ZvCabPtr list(PDDocGetCommandListAsZvCab(before.get(), nullptr));
    ASSERT_TRUE(list);
    EXPECT_EQ(ZvCabArrayMaxKey(list.get()), 0);
  }
  ASSERT_EQ(
      RunHeadlessScript(folder,
                        "open target.pdf\nopen in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\n" + Press("Pick...") +
                            Press("\"Use this\"") + Press("Change...") + Palette("- NewTarget=0") + Press("OK") +
                            Press("\"Show target\"") + "saveas paired.pdf\n",
                        &out),
      0)
      << out;
  DocPtr paired = OpenPdf(folder + "/paired.pdf");
  ASSERT_TRUE(paired);
  ZvCabPtr list(PDDocGetCommandListAsZvCab(paired.get(), nullptr));
  ASSERT_TRUE(list) << out;
  ASSERT_EQ(ZvCabArrayMaxKey(list.get()), 0) << out;
  EXPECT_STREQ(ZvCabGetStringR(ZvCabGetCabNumKey(list.get(), 0), "Command"), "ManualImpositionStart");
}

}  // namespace

namespace {

// While PDF/X is preserved, both size texts name the document's PDF/X class,
// also a document that is not PDF/X.
TEST(ManualImpositionPairing, SizesNameThePdfxClassWhilePdfxIsPreserved) {
  UseEnglishMessages();
  const std::string folder = TestFolder("manual-pairing-pdfx");
  MakeNumberedTextPdf(folder + "/target.pdf", 2, 612, 792);
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 595, 842);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "menu VELM:FolidorPlus5:Prefs\nanswer OK PDFX=PreserveAll\nwait\n"
                              "open target.pdf\nopen in.pdf\nmenu VELM:FolidorPlus5:ManualImposition\n" +
                                  Press("Pick...") + Press("\"Use this\"") + Press("Change...") +
                                  Palette("- NewTarget=0") + Press("OK") + "windows\n",
                              &out),
            0)
      << out;
  const std::string notPdfx = GetSystemMessage("pdfx.shortfileinfo.notpdfx");
  EXPECT_NE(out.find("612 x 792 pt  " + notPdfx + "\""), std::string::npos) << out;
  EXPECT_NE(out.find("595 x 842 pt  " + notPdfx + "\""), std::string::npos) << out;
}

}  // namespace
