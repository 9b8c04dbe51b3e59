// The simple booklet: pairs of source pages side by side on sheets twice as
// wide, its process callback and its arithmetic.
#include "engine/Booklet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "engine/ImposeParamRanges.h"
#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/BookletParams.h"
#include "engine/CropMarks.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/PageMerge.h"
#include "engine/ReverseEvenOdd.h"
#include "engine/ImposeSettings.h"
#include "engine/NupSheets.h"
#include "core/cabinet/ZvCabParams.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/UtilText.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pdfx/PdfX.h"
#include "pdf/stamps/PageStamps.h"

ASInt32 newBookletNumber = 1;

namespace {

constexpr ASFixed kNoLimit = -65536;  // a bleed limit of -1 point: none

double Pt(ASFixed v) { return v / 65536.0; }

bool InlineBacks(ASInt32 backs) { return backs == kBacksInline || backs == kBacksInlineInvert; }

// Signatures are made of whole folded sheets: 4 pages each at least.
ASInt32 SaneSignature(ASInt32 pagesPerSig) {
  if (pagesPerSig < 4) return 4;
  if (pagesPerSig > 0x40000000) return 0x40000000;
  return (pagesPerSig + 3) / 4 * 4;
}

// The saddle-stitch rule for a place f in a signature of size pages.
ASInt32 SaddleSlot(ASInt32 f, ASInt32 size) {
  switch (f % 4) {
    case 1: return (f - 1) / 2;
    case 2: return (f - 2) / 2 + 1;
    case 3: return size - (f - 3) / 2 - 2;
    default: return size - 1 - f / 2;
  }
}

}  // namespace

// ---- Arithmetic

ASInt32 BookletBlockSize(ASInt32 pagination, ASInt32 backs, ASInt32 pagesPerSig, bool addBlanks) {
  ASInt32 block = 2;
  switch (pagination) {
    case kBookletSingle: block = 4; break;
    case kBookletMultiple: block = addBlanks ? SaneSignature(pagesPerSig) : 4; break;
    case kBookletCutStacks: block = addBlanks ? 2 : 4; break;
    default: block = 2; break;
  }
  if (!InlineBacks(backs)) block = std::max(block, 4);
  return block;
}

ASInt32 BookletPaddedCount(ASInt32 pageCount, ASInt32 block) {
  if (pageCount <= 0) return 0;
  if (block < 1) block = 1;
  const std::int64_t padded = (std::int64_t{pageCount} + block - 1) / block * block;
  return padded > INT32_MAX ? INT32_MAX : static_cast<ASInt32>(padded);
}

ASInt32 MapPageNumber(ASInt32 slot, ASInt32 pagination, ASInt32 backs, ASInt32 pagesPerSig, bool singleSided,
                      ASInt32 pageCount) {
  const ASInt32 n = pageCount;
  if (n <= 0 || slot < 0 || slot >= n) return -1;
  ASInt32 f = slot;
  if (!InlineBacks(backs)) {
    // All fronts first: the first half of the slots are the fronts of the sheets.
    if (f < n / 2) f = (f % 2) + 4 * (f / 2);
    else f = (f % 2) + 4 * ((f - n / 2) / 2) + 2;
  }
  ASInt32 page = f;
  switch (pagination) {
    case kBookletSingle: page = SaddleSlot(f, n); break;
    case kBookletMultiple: {
      const ASInt32 a = SaneSignature(pagesPerSig);
      const ASInt32 e = f % a, base = f - e;
      page = SaddleSlot(e, std::min(a, n - base)) + base;
      break;
    }
    case kBookletCutStacks:
      if (!singleSided && (f % 4 == 2 || f % 4 == 3)) f ^= 1;
      page = (f % 2 == 1) ? (n + 1) / 2 + f / 2 : f / 2;
      break;
    default: break;
  }
  return (page >= 0 && page < n) ? page : -1;
}

void BookletSheetMatrices(const SBookletSheetGeometry& g, ASInt32 align, bool invertBack, SZvDoubleMatrix* left,
                          SZvDoubleMatrix* right) {
  const double s = g.scale, W = g.sheetWidth, H = g.sheetHeight, m = g.margin;
  const double wL = g.leftWidth, hL = g.leftHeight, wR = g.rightWidth, hR = g.rightHeight;
  const double wM = g.maxWidth, hM = g.maxHeight;
  if (!invertBack) {
    switch (align) {
      case kBookletCentreSpine:
        *left = {s, 0, 0, s, W / 2 - wL, (H - hL) / 2};
        *right = {s, 0, 0, s, W / 2, (H - hR) / 2};
        return;
      case kBookletBottomLeft:
        *left = {s, 0, 0, s, m, m};
        *right = {s, 0, 0, s, m + wM, m};
        return;
      default:
        *left = {s, 0, 0, s, W / 4 - wL / 2 + m / 2, (H - hL) / 2};
        *right = {s, 0, 0, s, 3 * W / 4 - wR / 2 - m / 2, (H - hR) / 2};
        return;
    }
  }
  switch (align) {
    case kBookletCentreSpine:
      *left = {-s, 0, 0, -s, wL + W / 2, (hL + H) / 2};
      *right = {-s, 0, 0, -s, W / 2, (hR + H) / 2};
      return;
    case kBookletBottomLeft:
      *left = {-s, 0, 0, -s, 2 * wM + m, hM + m};
      *right = {-s, 0, 0, -s, wM + m, hM + m};
      return;
    default:
      *left = {-s, 0, 0, -s, wL / 2 + 3 * W / 4 - m / 2, (hL + H) / 2};
      *right = {-s, 0, 0, -s, wR / 2 + W / 4 + m / 2, (hR + H) / 2};
      return;
  }
}

bool BookletPagesFitAtFullSize(double sheetWidth, double sheetHeight, double margin, double maxWidth,
                               double maxHeight) {
  return 2 * maxWidth + 2 * margin <= sheetWidth + kBookletFitTolerance &&
         maxHeight + 2 * margin <= sheetHeight + kBookletFitTolerance;
}

double BookletFitScale(double sheetWidth, double sheetHeight, double margin, double maxWidth, double maxHeight) {
  if (!(maxWidth > 0.0 && maxHeight > 0.0)) return 1.0;
  const double scale = std::min((sheetWidth - 2 * margin) / (2 * maxWidth), (sheetHeight - 2 * margin) / maxHeight);
  if (scale < 1.0 && BookletPagesFitAtFullSize(sheetWidth, sheetHeight, margin, maxWidth, maxHeight)) return 1.0;
  return scale > 0.0 ? scale : 1.0;
}

double BookletCropMarkRoom(double sheetWidth, double sheetHeight, double margin, double scale, double maxWidth,
                           double maxHeight, ASInt32 align) {
  if (!(scale > 0.0)) scale = BookletFitScale(sheetWidth, sheetHeight, margin, maxWidth, maxHeight);
  const SBookletSheetGeometry g{sheetWidth,       sheetHeight,       margin,           scale,
                                maxWidth * scale, maxHeight * scale, maxWidth * scale, maxHeight * scale,
                                maxWidth * scale, maxHeight * scale};
  // The largest page lies nearest the sheet's edges; a turned back mirrors
  // its front, so the fronts tell.
  SZvDoubleMatrix ml{}, mr{};
  BookletSheetMatrices(g, align, false, &ml, &mr);
  const ASFixedRect l = BookletPlacedRect(ml, g.leftWidth, g.leftHeight);
  const ASFixedRect r = BookletPlacedRect(mr, g.rightWidth, g.rightHeight);
  return std::min({Pt(l.left), sheetWidth - Pt(r.right), Pt(std::min(l.bottom, r.bottom)),
                   sheetHeight - Pt(std::max(l.top, r.top))});
}

ASFixedRect BookletPlacedRect(const SZvDoubleMatrix& m, double width, double height) {
  // The matrix scales by s (or turns by a half turn and scales): its corner
  // (h, v) is one corner of the placed page, the opposite one lies width and
  // height away in the direction of the matrix's diagonal.
  const double x2 = m.h + (m.a < 0 ? -width : width), y2 = m.v + (m.d < 0 ? -height : height);
  return {FloatToFixed(std::min(m.h, x2)), FloatToFixed(std::max(m.v, y2)), FloatToFixed(std::max(m.h, x2)),
          FloatToFixed(std::min(m.v, y2))};
}

ASFixed BookletSpineChoke(ASInt32 align, ASFixed sheetWidth, ASFixed margin, ASFixed pageWidth) {
  if (align != kBookletCentrePages) return 0;
  const std::int64_t c = ((std::int64_t{sheetWidth} / 2 - margin) - pageWidth) / 2;
  return c < 0 ? 0 : static_cast<ASFixed>(std::min<std::int64_t>(c, INT32_MAX));
}

ASFixedPoint BookletSheetSize(ASInt32 sizing, const ASFixedPoint& maxPage, ASFixed margin, const ASFixedPoint* custom) {
  switch (sizing) {
    case kBookletSizeLetterWide: return kBookletLetterWide;
    case kBookletSizeA4Wide: return kBookletA4Wide;
    case kBookletSizeCustom:
      if (custom != nullptr) return *custom;
      break;
    default: break;
  }
  const double w = 2.0 * (Pt(maxPage.h) + Pt(margin));
  const double h = Pt(maxPage.v) + 2.0 * Pt(margin);
  return {FloatToFixed(w), FloatToFixed(h)};
}

// ---- The run

namespace {

// The trim size of each page of the document, read once for the run.
std::vector<ASFixedPoint> ReadTrimSizes(PDDoc doc, ASInt32 count) {
  std::vector<ASFixedPoint> sizes(static_cast<std::size_t>(count));
  for (ASInt32 i = 0; i < count; ++i) GetTranslatedPageSizeByPageNumX(doc, i, &sizes[i], kSizeTrimBox);
  return sizes;
}

// The largest width and the largest height over the sizes (each on its own).
ASFixedPoint LargestOf(const std::vector<ASFixedPoint>& sizes) {
  ASFixedPoint largest = sizes.front();
  for (const ASFixedPoint& size : sizes) {
    largest.h = std::max(largest.h, size.h);
    largest.v = std::max(largest.v, size.v);
  }
  return largest;
}

// Refuses a sheet outside the host's size range. A sheet the booklet
// computed names the page it was computed from (the first of the largest
// pages, by the side that does not fit) and what makes it fit: a larger
// margin for a sheet too small, a custom sheet for one too large; a custom
// sheet is named as the size chosen.
void VerifyBookletSheet(const SBookletPlan& plan, const std::vector<ASFixedPoint>& sizes, const ASFixedPoint& largest,
                        const ASFixedPoint& sheet) {
  const ASFixedRect box{0, sheet.v, sheet.h, 0};
  if (plan.sizing == kBookletSizeCustom && plan.customSheet) return VerifySizeOf(box, SSizeSubject{});
  if (PageSideInRange(sheet.h) && PageSideInRange(sheet.v)) return;
  SSizeSubject subject;
  subject.madeFor = ESizeMadeFor::kSheet;
  subject.page = 0;
  const bool byWidth = !PageSideInRange(sheet.h);
  for (std::size_t i = 0; i < sizes.size() && !plan.largestPage; ++i)
    if (byWidth ? sizes[i].h == largest.h : sizes[i].v == largest.v) {
      subject.page = static_cast<ASInt32>(i);
      break;
    }
  subject.pageSize = plan.largestPage || sizes.empty() ? largest : sizes[static_cast<std::size_t>(subject.page)];
  const auto points = [](double v) {
    std::string text = UtilFormatFixed(std::ceil(v * 100.0) / 100.0, 2);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  };
  const double minSide = PageSideMinPoints();
  if (Pt(sheet.h) < minSide || Pt(sheet.v) < minSide) {
    // Each side grows by the margin (twice); the width holds two pages.
    const double need = std::max(minSide / 2.0 - Pt(largest.h), (minSide - Pt(largest.v)) / 2.0);
    if (need > Pt(plan.margin))
      subject.remedy = FormatSystemMessage("util.3.exception.bookletmargin", {points(need), points(minSide)});
  } else {
    subject.remedy = GetSystemMessage("util.3.exception.bookletlarge");
  }
  VerifySizeOf(box, subject);
}

void AppendBlankPages(PDDoc doc, ASInt32 count, const ASFixedPoint& size) {
  const ASFixedRect media{0, size.v, size.h, 0};
  for (ASInt32 i = 0; i < count; ++i) {
    PDPagePtr page(ZvPDDocCreatePage(doc, PDDocGetNumPages(doc) - 1, media));
    ForceIgnoreInheritedPageObjects(page.get());
  }
}

struct SBookletRun {
  PDDoc source = nullptr;
  PDDoc work = nullptr;       // the source, or the new document
  ImposeDocPtr newDoc;        // the new document until it opens in a window
  ImposeDocPtr backsDoc;      // the separate backs until they open
  ASInt32 originalCount = 0;  // pages of the working document before the run
};

// What every sheet of a run shares.
struct SSheetLayout {
  SBookletSheetGeometry base;  // the sheet, margin and scale; the largest page scaled
  ASFixedPoint sheet{};        // the sheet (16.16)
  ASFixed margin = 0;
  ASInt32 align = kBookletCentrePages;
  SCropMarkDesc* cropMarks = nullptr;
  std::vector<ASFixedPoint> sizes;  // the trim size of each page of the padded booklet
};

// Writes one sheet after the last page of the working document.
void WriteSheet(SPageMergeInfo* merge, PDDoc work, const SSheetLayout& layout, ASInt32 leftPage, ASInt32 rightPage,
                bool invertBack) {
  const ASFixedPoint left = layout.sizes[static_cast<std::size_t>(leftPage)];
  const ASFixedPoint right = layout.sizes[static_cast<std::size_t>(rightPage)];
  SBookletSheetGeometry g = layout.base;
  g.leftWidth = Pt(left.h) * g.scale;
  g.leftHeight = Pt(left.v) * g.scale;
  g.rightWidth = Pt(right.h) * g.scale;
  g.rightHeight = Pt(right.v) * g.scale;
  SZvDoubleMatrix ml{}, mr{};
  BookletSheetMatrices(g, layout.align, invertBack, &ml, &mr);
  PrepareForMergeToNewPage(merge, work);
  SetDefaultPageMergeCompression(merge);
  const ASFixed cl = BookletSpineChoke(layout.align, layout.sheet.h, layout.margin, FloatToFixed(g.leftWidth));
  const ASFixed cr = BookletSpineChoke(layout.align, layout.sheet.h, layout.margin, FloatToFixed(g.rightWidth));
  SetMergePageBleedChoke(merge, {kNoLimit, kNoLimit, cl, kNoLimit});
  MergePage(merge, leftPage, MatrixFromFloat(ml.a, ml.b, ml.c, ml.d, ml.h, ml.v), nullptr);
  SetMergePageBleedChoke(merge, {cr, kNoLimit, kNoLimit, kNoLimit});
  MergePage(merge, rightPage, MatrixFromFloat(mr.a, mr.b, mr.c, mr.d, mr.h, mr.v), nullptr);
  if (layout.cropMarks != nullptr) {
    // The marks sit on the trim edges of the two pages as placed (scaled and
    // centred or not); arms that would run into the other page are left out.
    const ASFixedRect placed[2] = {BookletPlacedRect(ml, g.leftWidth, g.leftHeight),
                                   BookletPlacedRect(mr, g.rightWidth, g.rightHeight)};
    AddSmartCropMarks(merge, placed, 2, layout.cropMarks);
  }
  FinishMergeToNewPage(merge, PDDocGetNumPages(work) - 1, {0, layout.sheet.v, layout.sheet.h, 0});
}

// Takes back what the run added: the appended pages of an in-place run; a new
// document is simply closed (the members do that). While another error is on
// its way (failing), pages that cannot be deleted are said beside it instead
// of raising.
void RollBack(SBookletRun& run, bool failing) {
  if (run.newDoc == nullptr && run.work != nullptr) {
    if (failing) ImposeTakeBackPagesFrom(run.work, run.originalCount);
    else ImposeDeletePagesFrom(run.work, run.originalCount);
  }
  run.newDoc.reset();
  run.backsDoc.reset();
}

}  // namespace

ASInt32 SimpleBooklet2(PDDoc doc, const SBookletPlan& plan, bool* wasCancelled) {
  if (wasCancelled != nullptr) *wasCancelled = false;
  const ASInt32 n = PDDocGetNumPages(doc);
  if (n <= 0) {
    if (wasCancelled != nullptr) *wasCancelled = true;
    return 0;
  }
  SImposeProgress progress(plan.interactive);
  SBookletRun run;
  run.source = doc;
  run.work = doc;
  run.originalCount = n;
  PageMergeInfoPtr merge;
  // An error takes back what the run added; the first error is the one to report.
  auto onError = ScopeGuard([&] {
    merge.reset();
    RollBack(run, true);
    progress.End();
    progress.Close();
  });
  // A cancelled run (or one the host could not finish) takes back what it added and says so.
  auto cancel = [&] {
    merge.reset();
    RollBack(run, false);
    progress.Close();
    NoteMessageUTF8(GetSystemMessage("pagemg.2.bookletcancelled"));
    if (wasCancelled != nullptr) *wasCancelled = true;
    onError.Dismiss();
    return 0;
  };
  bool cancelled = false;
  merge.reset(NewPageMergeInfo());
  PageMergeSetExtraRotation(merge.get(), GetDocumentViewRotate(doc));
  PageMergeSetAnnotMerge(merge.get(), static_cast<EFieldsWhich>(plan.fields));
  PageMergeSet2TrFixMode(merge.get(), gApplyTr2Fix != 0);
  PageMergeSetProgressMonitor(merge.get(), progress.monitor, progress.monitorData);

  SSheetLayout layout;
  if (!plan.largestPage) progress.Status("pagemg.2.status.readpagesizes");
  layout.sizes = ReadTrimSizes(doc, n);
  // A page without area (under a point wide or high) would print as nothing
  // in its place: refused naming it, as the n-up refuses it.
  NupRefusePagesWithoutArea(layout.sizes.data(), n);
  const ASFixedPoint largest = plan.largestPage.value_or(LargestOf(layout.sizes));
  layout.sheet = BookletSheetSize(plan.sizing, largest, plan.margin, plan.customSheet ? &*plan.customSheet : nullptr);
  // Pages near or beyond the host's size range make sheets outside it: refused before any work.
  VerifyBookletSheet(plan, layout.sizes, largest, layout.sheet);
  const double W = Pt(layout.sheet.h), H = Pt(layout.sheet.v), m = Pt(plan.margin);
  const double scale = plan.scale > 0.0 ? plan.scale : BookletFitScale(W, H, m, Pt(largest.h), Pt(largest.v));
  layout.base = {W, H, m, scale, 0, 0, 0, 0, Pt(largest.h) * scale, Pt(largest.v) * scale};
  layout.margin = plan.margin;
  layout.align = plan.align;
  layout.cropMarks = plan.cropMarks;

  if (plan.newDocument) {
    progress.Status("pagemg.2.status.copyingpages");
    run.newDoc = NewImposeDocWithWorkCopies(doc, gRemoveStructureInNewDoc != 0, plan.fields != kFieldsNone, progress);
    // Escape pressed as the last page arrived is seen by asking once more.
    if (progress.Cancelled()) run.newDoc.reset();
    if (run.newDoc == nullptr) cancelled = true;
    else {
      run.work = run.newDoc.get();
      run.originalCount = 0;  // nothing of the new document is the user's
    }
  }
  if (cancelled) return cancel();
  const auto slotPage = [&](ASInt32 slot, ASInt32 padded) {
    return MapPageNumber(slot, plan.pagination, plan.backs, plan.pagesPerSig, plan.addBlanks, padded);
  };
  progress.Status("pagemg.2.status.imposingpages");
  progress.Begin(3 * n);
  const ASInt32 padded =
      BookletPaddedCount(n, BookletBlockSize(plan.pagination, plan.backs, plan.pagesPerSig, plan.addBlanks));
  AppendBlankPages(run.work, padded - n, largest);
  layout.sizes.resize(static_cast<std::size_t>(padded), largest);
  // The pages of a new document before its sheets are work copies: each goes once its sheet is written.
  std::unique_ptr<ImposeWorkReleaser> releaser;
  if (run.newDoc != nullptr) {
    releaser = std::make_unique<ImposeWorkReleaser>(run.work, padded);
    for (ASInt32 s = 0; s < padded - 1; s += 2)
      for (const ASInt32 slot : {s, s + 1}) releaser->Expect(slotPage(slot, padded));
  }
  for (ASInt32 s = 0; s < padded - 1; s += 2) {
    if (progress.Cancelled()) {
      cancelled = true;
      break;
    }
    progress.Value(n + s);
    const ASInt32 leftPage = slotPage(s, padded);
    const ASInt32 rightPage = slotPage(s + 1, padded);
    const bool isBack = ((s / 2) % 2) == 1;
    WriteSheet(merge.get(), run.work, layout, leftPage, rightPage, isBack && plan.backs == kBacksInlineInvert);
    if (releaser != nullptr) {
      releaser->Placed(leftPage);
      releaser->Placed(rightPage);
    }
  }
  progress.End();
  if (cancelled) return cancel();

  // The sheets are at [padded, padded + sheets) of the working document.
  const ASInt32 sheets = padded / 2;
  const ASInt32 firstBack = padded + padded / 4;
  if ((plan.backs == kBacksAfterReverse || plan.backs == kBacksSeparateReverse) &&
      !PDDocReversePageRun(run.work, firstBack, padded + sheets - 1, 1))
    return cancel();
  const bool separate = plan.backs == kBacksSeparate || plan.backs == kBacksSeparateReverse;
  if (separate) {
    progress.Status("pagemg.2.status.separatebacks");
    run.backsDoc.reset(PDDocCreatePerhapsClonePDFX(doc));
    if (run.backsDoc == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
    PDDocInsertAndStampPages(run.backsDoc.get(), -1, run.work, firstBack, sheets - padded / 4, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, false, false, false);
    ImposeDeletePagesFrom(run.work, firstBack);
  }
  progress.Status("pagemg.2.status.tidyingup");
  if (run.newDoc != nullptr) ImposeDeleteWorkCopies(run.work, padded, progress, NewDocToDeleteFlags(plan.newDocument));
  else
    PDDocDeletePagesWithErrorChecksAndRecovery(run.work, 0, padded - 1, progress.monitor, progress.monitorData,
                                               NewDocToDeleteFlags(plan.newDocument));
  merge.reset();
  if (run.newDoc != nullptr) PreservePDFXIntoImposedDoc(doc, run.newDoc.get());
  if (run.backsDoc != nullptr) {
    OpenImposedDocWindow(run.backsDoc.get(), FormatSystemMessage("pagemg.2.title.newbookbacks", {newBookletNumber}));
    (void)run.backsDoc.release();
  }
  ASInt32 result = 0;
  if (run.newDoc != nullptr) {
    const char* key = separate ? "pagemg.2.title.newbookfronts" : "pagemg.2.title.newbooklet";
    OpenImposedDocWindow(run.newDoc.get(), FormatSystemMessage(key, {newBookletNumber}));
    (void)run.newDoc.release();
    ++newBookletNumber;
    result = 1;
  }
  progress.Close();
  onError.Dismiss();
  return result;
}

// ---- Parameters and the process callback

namespace {

// The custom sheet (16.16): the blank page size of the parameters, turned as
// their orientation says. Empty, after telling the user, when there is none.
std::optional<ASFixedPoint> CustomSheetFromCab(SZvCab* params, const SBookletParams& p) {
  // The exported page size: its blank width and height in points.
  SZvCab* page = ZvCabGetCab(params, booklet_key::kPage);
  const bool blank = page != nullptr && PageSizeCabIsBlankPage(page);
  double w = blank ? ZvCabGetDouble(page, "Width", 0.0) : 0.0;
  double h = blank ? ZvCabGetDouble(page, "Height", 0.0) : 0.0;
  // The size picker stores the orientation chosen for the size beside it
  // ("Page" + "Orientation"): Tall stands the sheet up, Wide lays it
  // across, Best or none keeps the size as stored. The wizard measured the
  // sheet turned; the run makes it turned too.
  if (p.pageOrientation) {
    if ((*p.pageOrientation == ASAtomFromString("Tall") && w > h) ||
        (*p.pageOrientation == ASAtomFromString("Wide") && w < h))
      std::swap(w, h);
  }
  if (!(w > 0.0 && h > 0.0)) {
    // The sheets are made blank at that size: pages of a background file
    // cannot be them. Say so rather than end as if the booklet were made.
    ErrMessageUTF8(
        GetSystemMessage(page != nullptr && !blank ? "pagemg.2.err.sheetnotblank" : "common.err.nopagesize"));
    return std::nullopt;
  }
  return ASFixedPoint{FloatToFixed(w), FloatToFixed(h)};
}

}  // namespace

ASInt32 SimpleBookletFromCab(PDDoc doc, SZvCab* params, bool interactive, bool* wasCancelled) {
  if (wasCancelled != nullptr) *wasCancelled = false;
  // Stored values beyond what the dialogs accept are brought into range.
  ImposeParamsClamp(params, true);
  const SBookletParams p = SBookletParams::FromCab(params);
  SBookletPlan plan;
  plan.sizing = ParamChoiceOr(p.sizing, kBookletSizeSufficient);
  plan.pagination = ParamChoiceOr(p.paginate, kBookletConsec);
  plan.backs = ParamChoiceOr(p.backs, kBacksInline);
  plan.align = ParamChoiceOr(p.align, kBookletCentrePages);
  plan.pagesPerSig = p.pagesPerSig.value_or(16);
  plan.margin = FloatToFixed(p.margin.value_or(0.0));
  plan.newDocument = p.newDoc.value_or(false);
  plan.addBlanks = plan.pagination == kBookletCutStacks ? p.singleSided.value_or(false) : p.addBlanks.value_or(false);
  plan.scale = p.noScale.value_or(false) ? 1.0 : 0.0;
  plan.interactive = interactive;
  if (plan.sizing == kBookletSizeCustom) {
    plan.customSheet = CustomSheetFromCab(params, p);
    if (!plan.customSheet) {
      if (wasCancelled != nullptr) *wasCancelled = true;
      return 0;
    }
  }
  // The bleed question answered Cancel stops the run as a cancel does.
  if (ImpositionBleedModeCheck(doc, nullptr, params) == 0) {
    if (wasCancelled != nullptr) *wasCancelled = true;
    return 0;
  }
  // The booklet's own settings (Advanced) apply from here on; what the run
  // flattens is read with them in force, as n-up reads it.
  const ImpositionPrefsScope prefs(params);
  plan.fields = prefs.prefs().fieldsOption;
  SCropMarkDesc cropMarks{};
  if (p.cropMarks.value_or(false)) {
    FillCropMarkDescFromCab(&cropMarks, params);
    plan.cropMarks = &cropMarks;
  }
  return SimpleBooklet2(doc, plan, wasCancelled);
}

EProcManOutcome BookletCallBackStart(SZvCab* process, SZvCab* /*arguments*/) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  const bool interactive = params != nullptr && ZvCabGetBool(params, booklet_key::kInteractive, false) != 0;
  bool cancelled = false;
  SimpleBookletFromCab(ProcManGetSourcePDDoc(process), params, interactive, &cancelled);
  // A booklet not made is not a finished command.
  return ProcManOutcome(!cancelled);
}

void BookletFillProcessControlCab(SZvCab* control) { CmdPutCallback(control, "Control:Start", BookletCallBackStart); }
