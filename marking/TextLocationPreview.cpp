// The text location preview (see TextLocationPreview.h). One preview exists
// at a time; everything runs on the host's main thread, so the module state
// needs no lock.
#include "marking/TextLocationPreview.h"

#include <algorithm>

#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "dialogs/PageViewOutlines.h"
#include "engine/Alignment.h"
#include "engine/PageMerge.h"
#include "imposition/DialogValues.h"
#include "marking/AddNumbersDialog.h"
#include "marking/AddNumbersParams.h"
#include "marking/StickOnText.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/textsub/TxtSub.h"

namespace {

constexpr ASUns32 kIdlePeriod = 10;
// The host's notification after a page view was drawn (procedure: view, client data).
constexpr NSelector kPageViewDidDrawNSEL = 13;

AVDoc gPreviewDoc = nullptr;
SZvCab* gPreviewParams = nullptr;
bool gDrawRequest = false;
ASFixedRect gLargestRect{};
bool gLargestRectIsValid = false;
std::vector<STextLocationOutline> gOutlines;

void Unite(const ASFixedRect& r) {
  if (!gLargestRectIsValid) {
    gLargestRect = r;
    gLargestRectIsValid = true;
    return;
  }
  gLargestRect.left = std::min(gLargestRect.left, r.left);
  gLargestRect.right = std::max(gLargestRect.right, r.right);
  gLargestRect.top = std::max(gLargestRect.top, r.top);
  gLargestRect.bottom = std::min(gLargestRect.bottom, r.bottom);
}

// A measured rectangle of the displayed page (y up from its bottom left) in
// the page's own space.
ASFixedRect ToPageSpace(PDDoc doc, ASInt32 index, const SAddTextRect& r) {
  // Clamped to the 16.16 range (a text placed far off the page by its
  // offsets measures beyond it), NaN as 0.
  const ASFixedRect displayed{FloatToFixed(r.left), FloatToFixed(r.bottom + r.height), FloatToFixed(r.left + r.width),
                              FloatToFixed(r.bottom)};
  PDPagePtr page(ZvPDDocAcquirePage(doc, index));
  // The measured rectangle is in points on the page as shown.
  return TransformRectByMatrix(displayed, MatrixInvert(PageMatrixYUpInPoints(page.get())));
}

}  // namespace

ASInt32 GetFirstPageOffsetFromParams(SZvCab* values) {
  ZvCabPtr copy(ZvCabDup(values));
  ProcManSetNumPagesToDoEtc(copy.get());
  return ZvCabGetInt(copy.get(), "ProcMan:FirstPageIgnoreEvenOdd", 0);
}

void ShowOrRemoveTextLocationPreview(AVDoc doc, SZvCab* values, bool show, bool makeVisible) {
  AVPageView view = doc != nullptr ? AVDocGetPageView(doc) : nullptr;
  if (view == nullptr || values == nullptr || ZvCabGetBool(values, ".NoPreview", false)) return;
  const ASInt32 current = AVPageViewGetPageNum(view);
  PDDoc pdDoc = AVDocGetPDDoc(doc);
  std::unique_ptr<STxtSubInfo, TxtSubInfoDeleter> substitution(NewTxtSubInfoForAddNumberParams(pdDoc, values));
  SFontEmbedInfo* font = AddNumbersV4CurrentFontEmbedInfo();
  ZvCabPutPointerNamedType(values, "ProcMan:AVDoc", kTypeZvAVDoc, doc, nullptr);
  ZvCabPutPointerNamedType(values, "ProcMan:PDDoc", kTypeZvPDDoc, pdDoc, nullptr);
  const ASInt32 offset = GetFirstPageOffsetFromParams(values);
  const bool textBlock = ZvCabGetDouble(values, "BlockWidth", 0) > 0 && ZvCabGetDouble(values, "BlockHeight", 0) > 0;
  ASInt32 first = 0, last = 0, step = 1;
  ProcManResolveRange(values, &first, &last, &step, 0);
  const ASAtom evenOdd = ZvCabGetAtom(values, "Source:Range:EvenOdd", ASAtomNull);
  // A document without pages has nothing to outline.
  if (PDDocGetNumPages(pdDoc) <= 0) return;
  const ASInt32 lastVisible = AVPageViewGetLastVisiblePageNum(view);
  for (ASInt32 i = AVPageViewGetFirstVisiblePageNum(view); i >= 0 && i <= lastVisible; ++i) {
    if ((i % 2 == 1 && evenOdd == ASAtomFromString("Odd")) || (i % 2 == 0 && evenOdd == ASAtomFromString("Even")) ||
        i < first || i > last)
      continue;
    if (!show) {
      if (gLargestRectIsValid) AVPageViewDrawOrRemovePreviewOutlineForOffset(view, i, &gLargestRect, false);
      continue;
    }
    SAddTextRect measured;
    if (textBlock) {
      if (i != ZvCabGetInt(values, "TargetPage", 1) - 1) continue;
      TextBlockGetSizeAndLocation(pdDoc, i, values, false, &measured.left, &measured.bottom, &measured.width,
                                  &measured.height);
    } else if (!AddNumberGetPositions(pdDoc, i, values, font, substitution.get(), offset, &measured)) {
      continue;  // a page EveryNPages skips gets no text and no outline
    }
    const ASFixedRect rect = ToPageSpace(pdDoc, i, measured);
    Unite(rect);
    if (makeVisible && i == current) {
      AVDevRect device{};
      AVPageViewRectToDevice(view, &rect, &device);
      AVPageViewScrollToRect(view, &device, true, true, 18);
    }
    // Drawn on page i with the view's current page set back afterwards,
    // also when a host call raises.
    AVPageViewDrawOrRemovePreviewOutlineForOffset(view, i, &rect, true);
    gOutlines.push_back({i, rect});
  }
  if (!show) {
    gLargestRectIsValid = false;
    gOutlines.clear();
  }
}

void TextLocationPreview_AVDocClosed(AVDoc doc, void*) {
  if (doc != gPreviewDoc) return;
  gPreviewDoc = nullptr;
  ZvCabDestroy(gPreviewParams);
  gPreviewParams = nullptr;
  gOutlines.clear();
  gLargestRectIsValid = false;
}

void TextLocationPreview_AVPageViewDidDraw(AVPageView view, void*) {
  if (gPreviewDoc == nullptr || gPreviewParams == nullptr || AVPageViewGetAVDoc(view) != gPreviewDoc) return;
  gOutlines.clear();
  ShowOrRemoveTextLocationPreview(gPreviewDoc, gPreviewParams, true, false);
}

void UIVFanu2_IdleProc(void*) {
  if (gDrawRequest) {
    gDrawRequest = false;
    if (gPreviewDoc != nullptr && gPreviewParams != nullptr)
      ShowOrRemoveTextLocationPreview(gPreviewDoc, gPreviewParams, true, true);
  }
}

void TextLocationPreviewInit() {
  static bool started = false;
  if (started) return;
  started = true;
  AVAppRegisterNotification(AVDocDidCloseNSEL, ASAtomFromString("VELM_VelmarFolidorPlus5"),
                            reinterpret_cast<void*>(&TextLocationPreview_AVDocClosed), nullptr);
  AVAppRegisterNotification(kPageViewDidDrawNSEL, ASAtomFromString("VELM_VelmarFolidorPlus5"),
                            reinterpret_cast<void*>(&TextLocationPreview_AVPageViewDidDraw), nullptr);
  AVAppRegisterIdleProc(UIVFanu2_IdleProc, nullptr, kIdlePeriod);
}

void FlushTextLocationPreviewCache(bool remove) {
  if (gPreviewDoc == nullptr) return;
  if (remove) ShowOrRemoveTextLocationPreview(gPreviewDoc, gPreviewParams, false, false);
  gPreviewDoc = nullptr;
  ZvCabDestroy(gPreviewParams);
  gPreviewParams = nullptr;
  gOutlines.clear();
  gLargestRectIsValid = false;
}

void AddNumbersV4RegeneratePreview(SMacDialogInfo* window) {
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) return;
  SZvCab* values = ZvCabDup(DialogCurrentValues(window).get());
  if (!SAddNumbersParams::FromCab(values).advancedUI.value_or(false))
    AddNumbersV4ForceCabEntriesFromMode(values, values);
  // The font the list shows is the one measured (a shown font of another
  // type measures as the null atom).
  if (ZvCabKnown(values, kAddNumbersShownFontKey)) {
    SAddNumbersParams measured = SAddNumbersParams::FromCab(values);
    measured.font = measured.shownFont.value_or(SAtomOrString{"", true, true});
    measured.ToCab(values);
  }
  TextLocationPreviewInit();
  if (gPreviewDoc != nullptr) ShowOrRemoveTextLocationPreview(gPreviewDoc, gPreviewParams, false, false);
  ZvCabDestroy(gPreviewParams);
  gPreviewDoc = front;
  gPreviewParams = values;
  gDrawRequest = true;
}

const std::vector<STextLocationOutline>& TextLocationPreviewOutlines() { return gOutlines; }
bool TextLocationPreviewDrawPending() { return gDrawRequest; }
AVDoc TextLocationPreviewDocument() { return gPreviewDoc; }
