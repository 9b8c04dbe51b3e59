// Font sample pages (see FontSamples.h).
#include "marking/FontSamples.h"

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/fonts/PlatFont.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/status/StatusBox.h"
#include "engine/PageMerge.h"
#include "marking/StickOnText.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/fonts/FontLists.h"
#include "host/api/HostException.h"

namespace {

// Builds a sample page in stages: a caption record in Arial, the font's displayable characters
// with their measured advances, then lines broken to the page width and drawn one by one.
// Captions, sample lines and error texts all take their position from LineParams. The run over the
// whole font list writes one font at a time and uses its count of successes as the next page
// index.
constexpr double kSampleSize = 12;
// Distances in points below the top: an exception text at 54 stays clear of the caption at 84, and
// the sample lines follow at 98, 112, 126 and so on.
constexpr double kFirstLineY = 98, kLineStep = 14, kCaptionY = 84, kExceptionY = 54;
// Twice the 54 point offset of LineParams, so the right margin equals the left one.
constexpr double kLineMargin = 108;

// The caption font's characters: letters, digits, space and the printable
// ASCII punctuation except the hyphen.
std::string CaptionCharacters() {
  std::string chars = "ArialABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567890 ";
  for (char c = 33; c < 127; ++c)
    if (c != '-' && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) chars += c;
  return chars;
}

// One character with its advance in points at kSampleSize, the size LineParams draws with, so that
// sums of advances can be compared with the line width.
struct Sample {
  std::string utf8;
  double advance;
};

// Every character from 32 to 65534 (no surrogates, no byte-order marks) that
// the font shows with a positive advance.
std::vector<Sample> CollectCharacters(SFontEmbedInfo* font, const SPlatFontDesc* platFont, const char* name) {
  std::vector<Sample> samples;
  for (ASUns32 code = 32; code <= 65534; ++code) {
    if ((code >= 55296 && code <= 57344) || code == 65279 || code == 65518) continue;
    char utf8[8] = "";
    // The converter's answer is the byte count, which places the terminator.
    utf8[UnicodeOrdinalToUTF8(code, utf8)] = '\0';
    if (ValidateCodeRange(utf8) >= 0 || !FontCanDisplayUtf8String(platFont, name, utf8, nullptr, nullptr)) continue;
    const double advance = FontEmbedInfoGetTextAdvance(font, utf8, kSampleSize);
    if (advance > 0) samples.push_back({utf8, advance});
  }
  return samples;
}

// Lines of as many characters as fit into the width.
std::vector<std::string> SampleLines(const std::vector<Sample>& samples, double width) {
  // Starting with one empty line keeps lines.back() valid, and no samples give a single empty
  // line.
  std::vector<std::string> lines(1);
  double used = 0;
  for (const Sample& s : samples) {
    // With a width of 20 and advances of 9, two characters use 18 and the third, reaching 27,
    // starts a new line. The empty check lets a character wider than the whole line stand alone
    // instead of leaving a blank line before it.
    if (used + s.advance > width && !lines.back().empty()) {
      lines.emplace_back();
      used = 0;
    }
    lines.back() += s.utf8;
    used += s.advance;
  }
  return lines;
}

// The caller must release the page. An index outside the document, negative ones included, appends
// a page with the last page's crop box size, so the document needs at least one page.
PDPage SamplePage(PDDoc doc, ASInt32 pageIndex) {
  const ASInt32 count = PDDocGetNumPages(doc);
  if (pageIndex >= 0 && pageIndex < count) return ZvPDDocAcquirePage(doc, pageIndex);
  ASFixedRect box{};
  {
    PDPagePtr last(ZvPDDocAcquirePage(doc, count - 1));
    ASFixedPoint size{};
    GetTranslatedPageSize(last.get(), &size, kSizeCropBox);
    box = {0, size.v, size.h, 0};
  }
  return ZvPDDocCreatePage(doc, count - 1, box);
}

// The parameters of a sample page's line: its text alone, y points below
// the top.
ZvCabPtr LineParams(double y) {
  SAddNumbersParams line;
  line.noNum = true;
  line.xOff = 54;
  line.yOff = y;
  line.size = kSampleSize;
  line.align = ASAtomFromString("TL");
  ZvCabPtr params(ZvCabNewInner());
  line.ToCab(params.get());
  return params;
}

// The sample page itself: an error raised once the caption record and the
// page exist is written onto the page; one raised before passes on.
bool WriteFontSamplePage(PDDoc doc, const char* font, ASInt32 pageIndex) {
  // Declared first so that it is destroyed last, after the caption and sample records that were
  // given its pointer.
  std::unique_ptr<SPageMergeInfo, void (*)(SPageMergeInfo*)> merge(NewPageMergeInfo(), DestroyPageMergeInfo);
  char error[300] = "";
  AddTextInfoPtr caption(
      NewAddTextInfo({doc, "Arial", CaptionCharacters().c_str(), '?', 0, 0, merge.get()}, error, sizeof error));
  if (!caption) {
    ErrMessageUTF8(error);
    return false;
  }
  FontEmbedInfoPtr measuring(NewFontEmbedInfo(doc, font, "", 1, false, error, sizeof error));
  PDSysFont sysFont = FindPDSysFontByName(font, nullptr, 0);
  if (!measuring || sysFont == nullptr) return false;
  std::unique_ptr<SPlatFontDesc, PlatFontDescDeleter> platFont(
      NewPlatFontDescFromSysFont(sysFont, error, sizeof error));
  if (!platFont) return false;
  // Acquired only after the font checks have passed, so a font that fails them adds no page to the
  // document.
  PDPagePtr page(SamplePage(doc, pageIndex));
  try {
    AddCaptionText(caption.get(), page.get(), font, kCaptionY);
    const std::vector<Sample> samples = CollectCharacters(measuring.get(), platFont.get(), font);
    std::string all;
    for (const Sample& s : samples) all += s.utf8;
    // Made only now because the record is given all the characters it will have to draw.
    AddTextInfoPtr sample(NewAddTextInfo({doc, font, all.c_str(), '?', 0, 0, merge.get()}, error, sizeof error));
    if (!sample) {
      AddCaptionText(caption.get(), page.get(), error, kFirstLineY);
      return false;
    }
    ASFixedPoint size{};
    GetTranslatedPageSize(page.get(), &size, kSizeCropBox);
    // Converts 16.16 fixed to points: a width of 40108032 is 612 points, leaving 504 for the text.
    const std::vector<std::string> lines = SampleLines(samples, size.h / 65536.0 - kLineMargin);
    for (size_t i = 0; i < lines.size(); ++i) {
      const double y = kFirstLineY + kLineStep * static_cast<double>(i);
      AddTexttoPage(sample.get(), page.get(), LineParams(y).get(), lines[i].c_str(), nullptr, nullptr);
    }
    return true;
  } catch (const HostException& e) {
    char text[300] = "";
    ASGetErrorString(e.code(), text, sizeof text);
    AddCaptionText(caption.get(), page.get(), (std::string("** Exception: ") + text).c_str(), kExceptionY);
    return false;
  }
}

}  // namespace

void AddCaptionText(SAddTextInfo* record, PDPage page, const char* text, double y) {
  // The temporary cabinet lives until the end of this full expression, so it outlasts the call.
  AddTexttoPage(record, page, LineParams(y).get(), text, nullptr, nullptr);
}

// Turning a HostException into false also lets SamplePagesForAllFonts go on with the next font.
bool AddFontSamplePageToDoc(PDDoc doc, const char* font, ASInt32 pageIndex) {
  try {
    return WriteFontSamplePage(doc, font, pageIndex);
  } catch (const HostException& e) {
    // Raised before the caption and the page existed, so there is no page
    // to carry it: reported under the task's name, as a sample not written.
    AutoExceptionMessageUTF8(GetSystemMessage("fontsample.task"), e.code());
    return false;
  }
}

ASInt32 SamplePagesForAllFonts(PDDoc doc) {
  SZvCab* fonts = CachedStringListWithFonts();
  SetStatusBoxTextUtf8("Creating font sample pages\nThis may take many minutes");
  // Closes the status box on every way out, whether the loop ends, is cancelled or throws.
  struct Closer {
    ~Closer() { CloseStatusBox(); }
  } closer;
  void* data = nullptr;
  ASProgressMonitor progress = StatusBoxGetProgressMonitor(&data, false);
  const std::vector<SZvCabArrayCab> items = ZvCabArrayCabs(fonts);
  if (progress && progress->setDuration) progress->setDuration(static_cast<ASInt32>(items.size()), data);
  // done counts the items reached, for the progress bar; written counts successes and is the next
  // page index. If all succeed in a document of 3 pages, the first three fonts use pages 0 to 2
  // and the fourth is appended.
  ASInt32 written = 0, done = 0;
  for (const SZvCabArrayCab& item : items) {
    // Cancelling stops before the next font; samples already written stay in the document and in
    // the answer.
    if (CheckStatusBoxCancel(nullptr)) break;
    if (progress && progress->setCurrValue) progress->setCurrValue(done++, data);
    const char* name = ZvCabGetString(item.cab, "S");
    if (name == nullptr || *name == '\0') continue;
    if (AddFontSamplePageToDoc(doc, name, written)) ++written;
  }
  return written;
}
