// Properties every imposed sheet must have, checked over small tables of
// booklet, n-up and step-and-repeat options on documents whose pages show
// their numbers. Each sheet is read back from the saved file: the placed
// pages from the boxes the imposition records in the content, the crop-mark
// lines from their marked content, the page numbers from pdftotext. For every
// sheet: each number lies in a placed page, each page appears once (booklet,
// n-up), every crop-mark line lies on the extension of a placed page's trim
// edge, nothing lies off the sheet unless the options ask for it, and backs
// carry the pages behind their fronts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ImposeFixtures.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/Booklet.h"
#include "engine/CropMarks.h"
#include "engine/ImposeRun.h"
#include "engine/NupSheets.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"

namespace {

constexpr double kTol = 0.02;  // marks and boxes are written with two decimals

struct Rect {
  double l, b, r, t;
  bool Holds(double x, double y) const { return x > l && x < r && y > b && y < t; }
};
struct Line {
  double x1, y1, x2, y2;
};
// One sheet as read back: its size, the boxes of the placed pages (in
// content order), the crop-mark lines and the page numbers with their
// centres (PDF coordinates, y up).
struct Sheet {
  double width = 0, height = 0;
  std::vector<Rect> placed;
  std::vector<Line> marks;
  std::vector<std::pair<int, std::pair<double, double>>> numbers;
  // The number shown inside the placed box (0 for none); -1 when it shows several.
  int NumberIn(const Rect& box) const {
    int found = 0;
    for (const auto& [n, c] : numbers)
      if (box.Holds(c.first, c.second)) found = found == 0 ? n : -1;
    return found;
  }
};

std::vector<Sheet> ReadSheets(const std::string& path) {
  std::vector<Sheet> sheets;
  const std::vector<WordsPage> words = PdfWords(path);
  static const std::regex placed(
      R"re(/VELM_imposed_1 <<[^>]*/BBox \[ ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) \])re");
  static const std::regex line(R"re(([-0-9.]+) ([-0-9.]+) m ([-0-9.]+) ([-0-9.]+) l S)re");
  for (std::size_t i = 0; i < words.size(); ++i) {
    Sheet sheet;
    sheet.width = words[i].width;
    sheet.height = words[i].height;
    const std::string content = PageContentText(path, static_cast<int>(i) + 1);
    for (std::sregex_iterator it(content.begin(), content.end(), placed), end; it != end; ++it)
      sheet.placed.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    // Marks are the lines inside the registration-mark marked content (its
    // own "q" ... "Q"; the colour inside is marked content of its own).
    for (std::size_t at = content.find("/VELM_regmark"); at != std::string::npos;
         at = content.find("/VELM_regmark", at + 1)) {
      const std::size_t stop = content.find("\nQ\n", at);
      const std::string block = content.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
      for (std::sregex_iterator it(block.begin(), block.end(), line), end; it != end; ++it)
        sheet.marks.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    for (const PlacedWord& w : words[i].words)
      if (!w.text.empty() && std::all_of(w.text.begin(), w.text.end(), ::isdigit))
        sheet.numbers.push_back({std::stoi(w.text), {w.CentreX(), sheet.height - w.CentreY()}});
    sheets.push_back(sheet);
  }
  return sheets;
}

// Every mark line lies on the extension of an edge of a placed box, outside
// the box: a horizontal arm at a top or bottom edge beside the box, a
// vertical arm at a left or right edge above or below it.
void ExpectMarksOnTrimEdges(const Sheet& sheet, const std::string& label) {
  for (const Line& m : sheet.marks) {
    bool onEdge = false;
    for (const Rect& r : sheet.placed) {
      if (std::fabs(m.y1 - m.y2) < kTol) {
        const bool atEdge = std::fabs(m.y1 - r.b) < kTol || std::fabs(m.y1 - r.t) < kTol;
        const bool beside = std::max(m.x1, m.x2) <= r.l + kTol || std::min(m.x1, m.x2) >= r.r - kTol;
        onEdge = onEdge || (atEdge && beside);
      } else if (std::fabs(m.x1 - m.x2) < kTol) {
        const bool atEdge = std::fabs(m.x1 - r.l) < kTol || std::fabs(m.x1 - r.r) < kTol;
        const bool beyond = std::max(m.y1, m.y2) <= r.b + kTol || std::min(m.y1, m.y2) >= r.t - kTol;
        onEdge = onEdge || (atEdge && beyond);
      }
    }
    EXPECT_TRUE(onEdge) << label << ": mark " << m.x1 << " " << m.y1 << " - " << m.x2 << " " << m.y2
                        << " is on no placed page's trim edge";
  }
}

bool InsideSheet(const Sheet& s, double x, double y) {
  return x > -kTol && y > -kTol && x < s.width + kTol && y < s.height + kTol;
}

void ExpectPlacedOnSheet(const Sheet& sheet, const std::string& label) {
  for (const Rect& r : sheet.placed)
    EXPECT_TRUE(InsideSheet(sheet, r.l, r.b) && InsideSheet(sheet, r.r, r.t))
        << label << ": a page at " << r.l << " " << r.b << " " << r.r << " " << r.t << " lies off the " << sheet.width
        << " x " << sheet.height << " sheet";
}

void ExpectMarksOnSheet(const Sheet& sheet, const std::string& label) {
  for (const Line& m : sheet.marks)
    EXPECT_TRUE(InsideSheet(sheet, m.x1, m.y1) && InsideSheet(sheet, m.x2, m.y2))
        << label << ": mark " << m.x1 << " " << m.y1 << " - " << m.x2 << " " << m.y2 << " runs off the sheet";
}

SCropMarkDesc CornerMarks() {
  SCropMarkDesc desc = DefaultCropMarkDescForStyle(kCropCorners);  // 10 points off the trim, 20 long
  return desc;
}

class ImposeInvariantsTest : public ImposeRunTest {
 protected:
  ImposeInvariantsTest() : ImposeRunTest("invariants") {}
  void OpenSized(int count, double width, double height) {
    source_ = MakeNumberedPdf(folder_ + "/in.pdf", count, width, height);
    doc_ = OpenPdf(source_);
  }
  // The documents the windows left open hold (saved and closed, backs last).
  std::vector<std::string> SaveAndCloseWindows(const std::string& stem) {
    std::vector<std::pair<std::string, std::string>> saved;
    while (AVDoc view = AVAppGetActiveDoc()) {
      char title[200];
      AVDocGetTrimmedTitleUTF8(view, title, sizeof title);
      saved.emplace_back(title, Save(AVDocGetPDDoc(view), stem + std::to_string(saved.size()) + ".pdf"));
      AVDocClose(view, true);
    }
    // "(fronts)" sorts before "(backs)" when reversed: fronts first.
    std::sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) {
      return (a.first.find("backs") == std::string::npos) > (b.first.find("backs") == std::string::npos);
    });
    std::vector<std::string> paths;
    for (const auto& s : saved) paths.push_back(s.second);
    return paths;
  }
};

// ---- Booklet

struct BookletCase {
  const char* name;
  int pages;
  double pageWidth, pageHeight;
  ASInt32 sizing;
  double customWidth, customHeight;  // for Custom
  ASInt32 pagination, backs, align, pagesPerSig;
  bool noScale;
  double margin;
  bool newDoc;
};

TEST_F(ImposeInvariantsTest, BookletSheetsHoldEveryPageOnceWithMarksOnTheirEdges) {
  const BookletCase cases[] = {
      // The sheet just big enough, a margin round it.
      {"sufficient", 8, 200, 300, kBookletSizeSufficient, 0, 0, kBookletSingle, kBacksInline, kBookletCentrePages, 16,
       false, 36, false},
      // A4 pages scaled onto Letter wide, centred in their halves: the pages are lower than the sheet.
      {"A4 on letter wide", 8, 595.28, 841.89, kBookletSizeLetterWide, 0, 0, kBookletSingle, kBacksInline,
       kBookletCentrePages, 16, false, 18, true},
      // Letter pages on an A3 sheet in 8-page signatures, centred high up the tall sheet.
      {"letter on A3", 12, 612, 792, kBookletSizeCustom, 841.89, 1190.55, kBookletMultiple, kBacksInline,
       kBookletCentrePages, 8, false, 36, true},
      // Larger than needed and not scaled: pages meet at the spine.
      {"large sheet, spine", 6, 200, 300, kBookletSizeCustom, 700, 500, kBookletSingle, kBacksAfter,
       kBookletCentreSpine, 16, true, 20, false},
      {"bottom left", 8, 200, 300, kBookletSizeCustom, 600, 400, kBookletConsec, kBacksInlineInvert, kBookletBottomLeft,
       16, true, 30, false},
      {"cut stacks, separate backs", 8, 200, 300, kBookletSizeCustom, 500, 360, kBookletCutStacks, kBacksSeparate,
       kBookletCentrePages, 16, false, 30, true},
      {"reversed separate backs", 8, 300, 200, kBookletSizeA4Wide, 0, 0, kBookletSingle, kBacksSeparateReverse,
       kBookletCentrePages, 16, false, 40, true},
      {"small sheet, scaled", 6, 200, 300, kBookletSizeCustom, 300, 250, kBookletCutStacks, kBacksAfterReverse,
       kBookletCentreSpine, 16, false, 10, true},
      {"inverted backs centred", 7, 200, 300, kBookletSizeCustom, 520, 380, kBookletSingle, kBacksInlineInvert,
       kBookletCentrePages, 16, false, 40, false},
  };
  for (const BookletCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSized(c.pages, c.pageWidth, c.pageHeight);
    SCropMarkDesc marks = CornerMarks();
    const ASFixedPoint custom{Fx(c.customWidth), Fx(c.customHeight)};
    SBookletPlan plan{.sizing = c.sizing,
                      .pagination = c.pagination,
                      .backs = c.backs,
                      .align = c.align,
                      .pagesPerSig = c.pagesPerSig,
                      .scale = c.noScale ? 1.0 : 0.0,
                      .margin = Fx(c.margin),
                      .cropMarks = &marks,
                      .newDocument = c.newDoc};
    if (c.sizing == kBookletSizeCustom) plan.customSheet = custom;
    SimpleBooklet2(doc_.get(), plan);
    std::vector<std::string> files;
    if (c.newDoc) {
      files = SaveAndCloseWindows(std::string("booklet_") + std::to_string(&c - cases) + "_");
    } else {
      files.push_back(Save(doc_.get(), std::string("booklet_") + std::to_string(&c - cases) + ".pdf"));
      for (const std::string& f : SaveAndCloseWindows(std::string("booklet_") + std::to_string(&c - cases) + "_"))
        files.push_back(f);
    }
    std::vector<Sheet> sheets;
    for (const std::string& f : files)
      for (const Sheet& s : ReadSheets(f)) sheets.push_back(s);
    const ASFixedPoint sheetSize =
        BookletSheetSize(c.sizing, {Fx(c.pageWidth), Fx(c.pageHeight)}, Fx(c.margin), &custom);
    const double W = sheetSize.h / 65536.0, H = sheetSize.v / 65536.0;
    const double scale = c.noScale ? 1.0 : BookletFitScale(W, H, c.margin, c.pageWidth, c.pageHeight);
    const double reach = (static_cast<double>(marks.distance) + marks.length) / 65536.0;
    const bool marksFit =
        BookletCropMarkRoom(W, H, c.margin, c.noScale ? 1.0 : 0.0, c.pageWidth, c.pageHeight, c.align) + 0.005 >= reach;
    std::map<int, int> seen;
    // Per sheet: the page shown in the left and in the right half (0 for a blank).
    std::vector<std::pair<int, int>> halves;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const Sheet& s = sheets[i];
      const std::string label = std::string(c.name) + ", sheet " + std::to_string(i + 1);
      ASSERT_EQ(s.placed.size(), 2u) << label;
      EXPECT_NEAR(s.width, W, kTol) << label;
      EXPECT_NEAR(s.height, H, kTol) << label;
      for (const Rect& r : s.placed) {
        EXPECT_NEAR(r.r - r.l, c.pageWidth * scale, kTol) << label;
        EXPECT_NEAR(r.t - r.b, c.pageHeight * scale, kTol) << label;
      }
      // Where the alignment puts the pages.
      const Rect& left = s.placed[0].l < s.placed[1].l ? s.placed[0] : s.placed[1];
      const Rect& right = s.placed[0].l < s.placed[1].l ? s.placed[1] : s.placed[0];
      switch (c.align) {
        case kBookletCentrePages:
          EXPECT_NEAR((left.l + left.r) / 2, W / 4 + c.margin / 2, kTol) << label;
          EXPECT_NEAR((right.l + right.r) / 2, 3 * W / 4 - c.margin / 2, kTol) << label;
          EXPECT_NEAR((left.b + left.t) / 2, H / 2, kTol) << label;
          break;
        case kBookletCentreSpine:
          EXPECT_NEAR(left.r, W / 2, kTol) << label;
          EXPECT_NEAR(right.l, W / 2, kTol) << label;
          EXPECT_NEAR((left.b + left.t) / 2, H / 2, kTol) << label;
          break;
        default:
          if (c.backs != kBacksInlineInvert || i % 2 == 0) {
            EXPECT_NEAR(left.l, c.margin, kTol) << label;
            EXPECT_NEAR(left.b, c.margin, kTol) << label;
          }
          EXPECT_NEAR(right.l, left.r, kTol) << label;
          break;
      }
      ExpectPlacedOnSheet(s, label);
      ASSERT_FALSE(s.marks.empty()) << label;
      ExpectMarksOnTrimEdges(s, label);
      if (marksFit) ExpectMarksOnSheet(s, label);
      // Every number lies in a placed page; each placed page shows at most one.
      for (const auto& [n, centre] : s.numbers) {
        ++seen[n];
        EXPECT_TRUE(left.Holds(centre.first, centre.second) || right.Holds(centre.first, centre.second))
            << label << ": page " << n << " outside the placed pages";
      }
      halves.emplace_back(s.NumberIn(left), s.NumberIn(right));
    }
    for (int k = 1; k <= c.pages; ++k) EXPECT_EQ(seen[k], 1) << c.name << ": page " << k;
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.pages)) << c.name;
    // Backs pair with their fronts: the page behind the right half of a front
    // is the next page, shown in the left half of its back (a turned back
    // shows its halves the other way round).
    const std::size_t count = halves.size();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;  // front, back
    const bool inlineBacks = c.backs == kBacksInline || c.backs == kBacksInlineInvert;
    for (std::size_t f = 0; f < count / 2; ++f) {
      if (inlineBacks) pairs.emplace_back(2 * f, 2 * f + 1);
      else if (c.backs == kBacksAfterReverse || c.backs == kBacksSeparateReverse) pairs.emplace_back(f, count - 1 - f);
      else pairs.emplace_back(f, count / 2 + f);
    }
    for (auto [f, b] : pairs) {
      auto back = halves[b];
      if (c.backs == kBacksInlineInvert) std::swap(back.first, back.second);
      const auto front = halves[f];
      if (front.second > 0 && back.first > 0) {
        EXPECT_EQ(back.first, front.second + 1) << c.name << ": sheets " << f + 1 << " and " << b + 1;
      }
      // Folded or cut, the leaf of the front's left half carries a neighbouring page on its back.
      if (c.pagination != kBookletConsec && front.first > 0 && back.second > 0) {
        EXPECT_EQ(std::abs(back.second - front.first), 1) << c.name << ": sheets " << f + 1 << " and " << b + 1;
      }
    }
    doc_.reset();
  }
}

TEST_F(ImposeInvariantsTest, BookletMarksThatCannotFitAreForetold) {
  // Marks reach 30 points past the trim: a 18-point margin on a sheet just big
  // enough leaves them too little room; a 36-point one enough.
  const SCropMarkDesc marks = CornerMarks();
  const double reach = (static_cast<double>(marks.distance) + marks.length) / 65536.0;
  EXPECT_LT(BookletCropMarkRoom(2 * 218, 336, 18, 0, 200, 300, kBookletCentrePages), reach);
  EXPECT_GE(BookletCropMarkRoom(2 * 236, 372, 36, 0, 200, 300, kBookletCentrePages), reach);
  // A4 pages scaled onto Letter wide leave 38.7 points above and below, but the 18-point margin at the sides.
  EXPECT_NEAR(BookletCropMarkRoom(792, 612, 18, 0, 595.28, 841.89, kBookletCentrePages), 18, 0.01);
  EXPECT_NEAR(BookletCropMarkRoom(792, 612, 40, 0, 595.28, 841.89, kBookletCentreSpine), 40, 0.01);
  // Unscaled small pages on a big sheet: the room is what centring leaves.
  EXPECT_NEAR(BookletCropMarkRoom(800, 500, 10, 1, 200, 300, kBookletCentrePages), 100, 0.01);
}

// ---- N-up and step and repeat

struct NupCase {
  const char* name;
  double pageWidth, pageHeight;
  double sheetWidth, sheetHeight;
  double margin, gap;
  double scale;
  const char* align;
  bool stepAndRepeat;
  int pages;
};

TEST_F(ImposeInvariantsTest, NupAndRepeatSheetsPlaceEveryPageInItsCellWithMarksOnTheEdges) {
  const NupCase cases[] = {
      {"2 x 2 exact", 200, 300, 400, 600, 0, 0, 1.0, "BL", false, 5},
      {"gaps and margins, centred", 200, 300, 612, 792, 20, 12, 1.0, "C", false, 7},
      {"scaled, top right", 595, 842, 612, 792, 18, 10, 0.35, "TR", false, 9},
      {"larger sheet, bottom centre", 150, 150, 842, 595, 30, 40, 1.0, "BC", false, 4},
      {"sheet smaller than a page", 200, 300, 180, 250, 0, 0, 1.0, "C", false, 3},
      {"sheet smaller than a page, margins", 200, 300, 300, 300, 20, 10, 1.0, "TL", false, 3},
      {"repeat", 200, 300, 650, 700, 10, 20, 1.0, "L", true, 2},
      {"repeat on a small sheet", 200, 300, 150, 200, 0, 0, 1.0, "C", true, 2},
      {"repeat scaled", 300, 200, 612, 792, 36, 0, 0.5, "C", true, 3},
  };
  for (const NupCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSized(c.pages, c.pageWidth, c.pageHeight);
    SNupSpacing spacing;
    spacing.sheetWidth = Fx(c.sheetWidth);
    spacing.sheetHeight = Fx(c.sheetHeight);
    spacing.leftMargin = spacing.rightMargin = spacing.topMargin = spacing.bottomMargin = Fx(c.margin);
    spacing.hGaps[0] = spacing.vGaps[0] = Fx(c.gap);
    spacing.scale = c.scale;
    spacing.stepAndRepeat = c.stepAndRepeat ? 1 : 0;
    spacing.cropMarks = 1;
    SCropMarkDesc marks = CornerMarks();
    spacing.cropMarkDesc = &marks;
    CabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "SheetAlign", ASAtomFromString(c.align));
    NupDoLayout(doc_.get(), false, &spacing, params.get(), c.stepAndRepeat);
    const std::string out = Save(doc_.get(), std::string("nup_") + std::to_string(&c - cases) + ".pdf");
    const std::vector<Sheet> sheets = ReadSheets(out);
    ASSERT_FALSE(sheets.empty());
    std::map<int, int> seen;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const Sheet& s = sheets[i];
      const std::string label = std::string(c.name) + ", sheet " + std::to_string(i + 1);
      // The sheet asked for; one that cannot hold a single cell inside the
      // margins grows just enough to hold it.
      const double W = std::max(c.sheetWidth, c.pageWidth * c.scale + 2 * c.margin);
      const double H = std::max(c.sheetHeight, c.pageHeight * c.scale + 2 * c.margin);
      EXPECT_NEAR(s.width, W, 0.05) << label;
      EXPECT_NEAR(s.height, H, 0.05) << label;
      for (const Rect& r : s.placed) {
        EXPECT_NEAR(r.r - r.l, c.pageWidth * c.scale, kTol) << label;
        EXPECT_NEAR(r.t - r.b, c.pageHeight * c.scale, kTol) << label;
        // Inside the margins.
        EXPECT_GT(r.l, c.margin - kTol) << label;
        EXPECT_GT(r.b, c.margin - kTol) << label;
        EXPECT_LT(r.r, s.width - c.margin + kTol) << label;
        EXPECT_LT(r.t, s.height - c.margin + kTol) << label;
        // Each cell shows one page; cells do not overlap.
        EXPECT_GT(s.NumberIn(r), 0) << label;
        for (const Rect& o : s.placed) {
          if (&o == &r) continue;
          EXPECT_FALSE(o.l < r.r - kTol && r.l < o.r - kTol && o.b < r.t - kTol && r.b < o.t - kTol) << label;
        }
      }
      ExpectPlacedOnSheet(s, label);
      ASSERT_FALSE(s.marks.empty()) << label;
      ExpectMarksOnTrimEdges(s, label);
      for (const auto& [n, centre] : s.numbers) {
        ++seen[n];
        EXPECT_TRUE(std::any_of(s.placed.begin(), s.placed.end(),
                                [&](const Rect& r) { return r.Holds(centre.first, centre.second); }))
            << label << ": page " << n << " outside every cell";
        if (c.stepAndRepeat) {
          EXPECT_EQ(n, static_cast<int>(i) + 1) << label << ": one page per sheet";
        }
      }
    }
    if (!c.stepAndRepeat) {
      for (int k = 1; k <= c.pages; ++k) EXPECT_EQ(seen[k], 1) << c.name << ": page " << k;
    }
    doc_.reset();
  }
}

TEST_F(ImposeInvariantsTest, NupRefusesPagesWithoutArea) {
  for (const char* box : {"[0 0 0 0]", "[0 0 0.00001 0.00001]", "[0 0 612 0.5]"}) {
    SCOPED_TRACE(box);
    std::vector<FixturePage> pages(2);
    pages[1].dict = std::string("<< /MediaBox ") + box + " >>";
    pages[0].contents = pages[1].contents = {"BT /F1 24 Tf 100 100 Td (1) Tj ET"};
    source_ = MakeFixturePdf(folder_ + "/tiny.pdf", pages);
    doc_ = OpenPdf(source_);
    SNupSpacing spacing;
    spacing.sheetWidth = Fx(612);
    spacing.sheetHeight = Fx(792);
    spacing.scale = 1.0;
    CabPtr params(ZvCabNewInner());
    const std::vector<std::string> before = AllPageContents(doc_.get());
    bool refused = false;
    try {
      NupDoLayout(doc_.get(), false, &spacing, params.get(), false);
    } catch (const HostException& e) {
      refused = true;
      char text[300] = {};
      ASGetErrorString(e.code(), text, sizeof text);
      EXPECT_NE(std::string(text).find("Page 2"), std::string::npos) << text;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(AllPageContents(doc_.get()), before) << "nothing was imposed";
    doc_.reset();
  }
}

}  // namespace
