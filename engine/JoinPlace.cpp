// Joining two consecutive pages onto one sheet and placing one page on an
// existing page (see the header).
#include "engine/JoinPlace.h"

#include <algorithm>
#include <string>

#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/status/StatusBox.h"
#include "engine/CropMarks.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/ImposeSettings.h"
#include "engine/PageMerge.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/pdfx/PdfX.h"
#include "pdf/stamps/PageStamps.h"

namespace {

// Keeps automatic page stamping suspended for a scope.
struct SuspendStamping {
  // The suspension is a count, not a flag, so scopes can nest and stamping resumes only when the
  // last of them ends.
  SuspendStamping() { ++suspendAutoStamping; }
  ~SuspendStamping() { --suspendAutoStamping; }
};

}  // namespace

// Both pages are merged onto one sheet that is inserted at index page, which moves the sources to
// page + 1 and page + 2. Every index used after the merge counts on that shift. The document must
// hold page + 1 when this is called.
ASInt32 JoinTwoPages(AVDoc view, PDDoc doc, ASInt32 page, bool showResult, bool deleteSources) {
  // Read before the merge adds a page; the answer decides below whether the new sheet gets its
  // PDF/X page settings.
  const bool pdfx = gPDFXMode == 1 && GetFilePDFXClassification(doc) != kPDFXNone;
  ASFixedPoint size[2]{};
  bool bleeds = false;
  for (int i = 0; i < 2; ++i) {
    const PDPagePtr p(ZvPDDocAcquirePage(doc, page + i));
    GetTranslatedPageSize(p.get(), &size[i], kSizeCropBox);
    bleeds = bleeds || PageHasBleeds(p.get());
    StampPage(p.get(), nullptr, 0, false, false);
  }
  // Asked once for both pages, and only when at least one has bleeds. Any answer but 1 leaves
  // before the merge begins.
  if (bleeds && ConfirmMessageUTF8(GetSystemMessage("pagemg.2.confirm.losebleedonjoin"), 1) != 1) return 0;
  {
    // The merge's progress shows in the status box, which closes however the merge ends.
    // The cancel flags stay as they are: a join inside a longer run leaves that run's Escape to it.
    StatusBoxCloser closeBox;
    SImposeProgress progress(false);
    progress.monitor = StatusBoxGetProgressMonitor(&progress.monitorData, false);
    // Locals go in reverse order: the merge is released first, then the progress ends, then the
    // status box closes. The merge holds the monitor and data of progress, so it must be declared
    // after them.
    const auto end = ScopeGuard([&progress] { progress.End(); });
    progress.Begin(7);
    PageMergeInfoPtr merge(NewPageMergeInfo());
    PageMergeSetAnnotMerge(merge.get(), static_cast<EFieldsWhich>(gImpositionFieldsOption));
    PageMergeSet2TrFixMode(merge.get(), gApplyTr2Fix != 0);
    PageMergeSetProgressMonitor(merge.get(), progress.monitor, progress.monitorData);
    PrepareForMergeToNewPage(merge.get(), doc);
    SetDefaultPageMergeCompression(merge.get());
    MergePage(merge.get(), page, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    // The second page is moved right by the width of the first. Two pages of 595 x 842 points
    // start at x = 0 and x = 595 on a sheet of 1190 x 842; pages of unequal height share the
    // bottom edge.
    MergePage(merge.get(), page + 1, {fixedOne, 0, 0, fixedOne, size[0].h, 0}, nullptr);
    const ASFixedRect media{0, std::max(size[0].v, size[1].v), size[0].h + size[1].h, 0};
    // The sheet goes in after page - 1, which is -1 (before the first page) when page is 0.
    FinishMergeToNewPage(merge.get(), page - 1, media);
  }
  if (pdfx) {
    const PDPagePtr sheet(ZvPDDocAcquirePage(doc, page));
    PDFXImpositionPageSetting(sheet.get());
  }
  if (showResult && view != nullptr) {
    if (AVPageView pageView = AVDocGetPageView(view); pageView != nullptr) {
      AVPageViewGoTo(pageView, page);
      AVPageViewZoomTo(pageView, kAVZoomFitPage, 0);
    }
  }
  if (deleteSources) {
    void* data = nullptr;
    ASProgressMonitor monitor = GetNullProgressMonitor(&data);
    // The sources now stand one index higher, behind the sheet: for page 4 the sheet is 4 and
    // pages 5 and 6 are deleted.
    PDDocDeletePagesWithBadStructRecovery(doc, page + 1, page + 2, monitor, data);
  }
  return 1;
}

// A point (x, y) of the source goes to (a*x + c*y + h, b*x + d*y + v). The turn and scale are set
// first, with a shift that brings the turned box back to start at the origin; the corner position
// is added last, so offsets are neither scaled nor turned.
SZvDoubleMatrix PlacementForCorner(ASInt32 corner, ASInt32 rotate, double offsetX, double offsetY, double scaleX,
                                   double scaleY, double width, double height, double targetWidth,
                                   double targetHeight) {
  const double w = width * scaleX, h = height * scaleY;
  SZvDoubleMatrix m{scaleX, 0, 0, scaleY, 0, 0};
  double placedW = w, placedH = h;
  switch (rotate) {
    case kRotate90:
      // For a 100 x 200 page with both scales 0.5, w is 50 and h is 100. The page's corner (100,
      // 200) lands on (0, 50) and its origin on (100, 0), so the box covers 100 x 50.
      m = {0, scaleY, -scaleX, 0, h, 0};
      placedW = h, placedH = w;
      break;
    case kRotate180: m = {-scaleX, 0, 0, -scaleY, w, h}; break;
    case kRotate270:
      m = {0, -scaleY, scaleX, 0, 0, w};
      placedW = h, placedH = w;
      break;
    default: break;
  }
  double x = offsetX, y = offsetY;
  switch (corner) {
    // A 100 x 50 box with offsets 10 and 20 on a 600 x 800 target starts at x = 490, y = 730. The
    // bottom left corner, and any unlisted value, keeps the plain offsets.
    case kCornerTR: x = targetWidth - offsetX - placedW, y = targetHeight - offsetY - placedH; break;
    case kCornerBR: x = targetWidth - offsetX - placedW, y = offsetY; break;
    case kCornerTL: x = offsetX, y = targetHeight - offsetY - placedH; break;
    default: break;
  }
  m.h += x;
  m.v += y;
  return m;
}

bool AddPageToImposition(PDDoc sourceDocument, ASInt32 sourcePage, PDDoc targetDocument, ASInt32 targetPage,
                         ASInt32 corner, ASInt32 rotate, ASFixed offsetX, ASFixed offsetY, double scaleX, double scaleY,
                         bool cropMarks, SCropMarkDesc* cropMarkDesc, const char* extra, SZvCab* record) {
  if (!VerifyPDFBeforeImposition(sourceDocument, targetDocument)) return false;
  SuspendStamping suspend;
  const bool differ = sourceDocument != targetDocument;
  PageMergeInfoPtr merge(NewPageMergeInfo());
  // The second modulo turns a negative difference into 0 to 359: views at 0 and 90 give -90, hence
  // 270.
  if (differ)
    PageMergeSetExtraRotation(
        merge.get(),
        ((GetDocumentViewRotate(sourceDocument) - GetDocumentViewRotate(targetDocument)) % 360 + 360) % 360);
  PageMergeSetBDCExtra(merge.get(), extra);
  PageMergeSetAnnotMerge(merge.get(), static_cast<EFieldsWhich>(gImpositionFieldsOption));
  PageMergeSet2TrFixMode(merge.get(), gApplyTr2Fix != 0);

  ASFixedPoint source{}, target{};
  // The box the merge places: the trim box, or the crop box when bleeds are ignored.
  GetTranslatedPageSizeByPageNumX(sourceDocument, sourcePage, &source, kSizeTrimBox);
  GetTranslatedPageSizeByPageNum(targetDocument, targetPage, &target, kSizeBleedBox);
  const double pw = source.h / 65536.0, ph = source.v / 65536.0;
  const SZvDoubleMatrix placement = PlacementForCorner(corner, rotate, offsetX / 65536.0, offsetY / 65536.0, scaleX,
                                                       scaleY, pw, ph, target.h / 65536.0, target.v / 65536.0);
  const PDPagePtr targetRef(ZvPDDocAcquirePage(targetDocument, targetPage));
  const SZvDoubleMatrix inverseDefault =
      DoubleMatrixInvert(DoubleMatrixFromAcroFixedMatrix(PageDefaultMatrixYUp(targetRef.get())));
  // The placement is worked out in the target's displayed frame, but the merge writes in the
  // page's own space, so the inverse of the default matrix follows it.
  const SZvDoubleMatrix m = DoubleMatrixMultiply(placement, inverseDefault);

  ASInt32 index = sourcePage;
  if (differ) {
    // The merge takes its pages from the target document, so a foreign page is first copied in. It
    // goes behind the target page, whose own index therefore stays valid.
    PDDocInsertAndStampPages(targetDocument, targetPage, sourceDocument, sourcePage, 1, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, false, false, false);
    index = targetPage + 1;
  }
  // A cabinet is needed even when the caller wants no record, because the crop marks read the
  // placement's ID and time back from it.
  SZvCab* cab = record != nullptr ? record : ZvCabNewInner();
  struct CabRelease {
    SZvCab* cab;
    bool own;
    ~CabRelease() {
      if (own) ZvCabDestroy(cab);
    }
  } cabRelease{cab, record == nullptr};
  // The copy of the source page inserted above goes once the merge has
  // placed it, or when the merge fails (after the merge lets go of it).
  const auto dropCopy = [&] {
    // Within one document nothing was inserted, and index is the real source page, which must not
    // be deleted.
    if (!differ) return;
    void* data = nullptr;
    PDDocDeletePagesWithBadStructRecovery(targetDocument, index, index, GetNullProgressMonitor(&data), data);
  };
  {
    // Runs only when the block fails; on success the call after the block removes the copy, so it
    // is deleted once either way.
    auto undo = OnFailure([&] {
      merge.reset();
      dropCopy();
    });
    PrepareForMergeToExistingPage(merge.get(), targetDocument, targetRef.get(), false);
    SetDefaultPageMergeCompression(merge.get());
    // Fills cab with the ID and time stamp, so it must come before the crop marks. It raises when
    // the matrix determinant is not positive, as with a zero scale.
    MergePage(merge.get(), index, MatrixFromFloat(m.a, m.b, m.c, m.d, m.h, m.v), cab);
    if (cropMarks) {
      // The marks surround the placed box in the target page's displayed frame.
      const double placedW = (rotate == kRotate90 || rotate == kRotate270) ? ph * scaleY : pw * scaleX;
      const double placedH = (rotate == kRotate90 || rotate == kRotate270) ? pw * scaleX : ph * scaleY;
      // The matrix's shift is where the source's origin lands, which after a turn is not the box's
      // lower left corner. The part added for the turn is taken off again: at 90 degrees a shift
      // of 590 with a box 100 wide gives x = 490.
      const double x = placement.h - ((rotate == kRotate90) ? ph * scaleY : (rotate == kRotate180 ? pw * scaleX : 0));
      const double y = placement.v - ((rotate == kRotate270) ? pw * scaleX : (rotate == kRotate180 ? ph * scaleY : 0));
      std::string tag;
      const ASAtom id = ZvCabGetAtom(cab, "PageID", ASAtomNull);
      const char* time = ZvCabGetString(cab, "VELM_ImposeTime");
      // The tag repeats the ID and time that the placement's own marked content carries, and is
      // left out when either is missing.
      if (id != ASAtomNull && time != nullptr && std::string(time).size() >= 3)
        tag = std::string("/ID /") + ASAtomGetString(id) + " /TS (" + time + ")";
      if (extra != nullptr && *extra != '\0') tag += (tag.empty() ? "" : " ") + std::string(extra);
      tag = UTF8Cut(std::move(tag), 999);
      const ASFixedMatrix inverse = MatrixFromFloat(inverseDefault.a, inverseDefault.b, inverseDefault.c,
                                                    inverseDefault.d, inverseDefault.h, inverseDefault.v);
      AddCropMarksWithMatrix(merge.get(), FloatToFixed(x), FloatToFixed(y), FloatToFixed(x + placedW),
                             FloatToFixed(y + placedH), &inverse, cropMarkDesc, tag.empty() ? nullptr : tag.c_str());
    }
    FinishMergeToExistingPage(merge.get());
  }
  // The merge is finished by now and no longer needs the inserted page.
  dropCopy();
  PreservePDFXIntoImposedDoc(sourceDocument, targetDocument);
  return true;
}
