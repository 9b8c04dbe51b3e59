// The manual placement outline (see ManualImpositionOverlay.h). Everything
// runs on the host's main thread between the palette's events, so the
// module state needs no lock.
#include "imposition/ManualImpositionOverlay.h"

#include <cstring>
#include <memory>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "dialogs/PageViewOutlines.h"
#include "engine/PageMerge.h"
#include "host/api/AVNotifications.h"
#include "host/api/HostException.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/ManualImpositionPlan.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/UtilText.h"

namespace {

constexpr ASUns32 kIdlePeriod = 10;
constexpr ASUns32 kDrawStyle = 81;    // draw, white-framed red outline with a corner mark
constexpr ASUns32 kRemoveStyle = 84;  // erase, redrawing the area at once
constexpr char kOutlineName[] = "ManualBox";

const SManualPaletteLink* gPalette = nullptr;

// The outline on display (no window when none is).
SManualOutline gShown;

// Requests for the idle procedure.
bool gPendingRemove = false;
bool gPendingRedraw = false;
AVDoc gPendingTwoPages = nullptr;

bool gRedrawInProgress = false;

bool PaletteOpen() { return gPalette != nullptr && gPalette->isOpen != nullptr && gPalette->isOpen(); }

bool SameRect(const ASFixedRect& a, const ASFixedRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The quarter turn that selects the corner mark: the placed page's top-left
// corner goes to the bottom left for R90, bottom right for R180, top right for R270.
ASUns32 CornerQuarter(EWhatRotate rotate) {
  switch (rotate) {
    case kRotate90: return 1;
    case kRotate180: return 2;
    case kRotate270: return 3;
    default: return 0;
  }
}

void Outline(AVDoc window, ASInt32 pageIndex, const ASFixedRect& rect, ASUns32 style) {
  if (window == nullptr) return;
  try {
    PDDoc doc = AVDocGetPDDoc(window);
    if (pageIndex < 0 || pageIndex >= PDDocGetNumPages(doc)) return;
    AVPageView view = AVDocGetPageView(window);
    if (view == nullptr || !AVPageViewPageNumIsVisible(view, pageIndex)) return;
    PDPagePtr page(ZvPDDocAcquirePage(doc, pageIndex));
    // From the visible page's coordinates into the page's own space.
    const ASFixedRect onPage = TransformRectByMatrix(rect, MatrixInvert(PageDefaultMatrixYUp(page.get())));
    AVPageViewDrawOrRemoveStyledPreviewOutline(view, pageIndex, &onPage, nullptr, style, kOutlineName);
  } catch (const HostException&) {
    // An outline that cannot be drawn is simply not shown.
  }
}

// The indices the outline of the state covers: the page "ToPage", or the
// front and back of its sheet when double-sided.
void OutlinePages(SZvCab* state, ASInt32* first, ASInt32* second) {
  const SManualAddParams placement = SManualAddParams::FromCab(state);
  const ASInt32 toPage = placement.toPage;
  PDDoc target = ManualImpositionGetTargetPDDoc();
  if (placement.mirror != kMirrorNone && target != nullptr && PDDocGetNumPages(target) > 1) {
    *first = ManualFrontIndex(toPage - 1);
    *second = *first + 1;
  } else {
    *first = toPage - 1;
    *second = -1;
  }
}

bool RangeShows(ASInt32 index, ASInt32 firstShown, ASInt32 lastShown) {
  return index >= 0 && index >= firstShown && index <= lastShown;
}

}  // namespace

void ManualImpositionSetPaletteLink(const SManualPaletteLink* link) { gPalette = link; }
const SManualPaletteLink* ManualImpositionPaletteLink() { return gPalette; }

bool UIVFMan3_AlwaysCleanDrawOverlay() {
  static const bool clean = UtilHostMajorVersion() > 11;
  return clean;
}

void ManualImpositionOverlayRegisterOnce() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  const ASAtom owner = ASAtomFromString("VELM_VelmarFolidorPlus5");
  AVAppRegisterNotification(AVPageViewDidChangeNSEL, owner, reinterpret_cast<void*>(&UIVFMan3_PageViewDidChange),
                            nullptr);
  AVAppRegisterNotification(AVAppFrontDocDidChangeNSEL, owner, reinterpret_cast<void*>(&UIVFMan3_FrontDocDidChange),
                            nullptr);
  AVAppRegisterNotification(AVDocDidCloseNSEL, owner, reinterpret_cast<void*>(&UIVFMan3_AVDocClosed), nullptr);
  AVAppRegisterForPageViewDrawing(UIVFMan3_AVPageViewDrawImpositionPosition, nullptr);
  AVAppRegisterIdleProc(UIVFMan3_IdleProc, nullptr, kIdlePeriod);
}

void ManualImpositionRequestRedrawTarget() { gPendingRedraw = true; }
void ManualImpositionRequestRemovePreview() { gPendingRemove = true; }
void ManualImpositionRequestTwoPageLayout(AVDoc window) { gPendingTwoPages = window; }

void ManualImpositionRenewPreview(SMacDialogInfo* dialog) {
  if (UIVFMan3_AlwaysCleanDrawOverlay()) gPendingRedraw = true;
  else ManualImpositionInvertFromDialogV4(dialog, false, false);
}

void ManualImpositionInvertFromDialogV4(SMacDialogInfo*, bool force, bool noErase) {
  if (gRedrawInProgress) return;
  gRedrawInProgress = true;
  struct Clear {
    ~Clear() { gRedrawInProgress = false; }
  } clear;
  SZvCab* state = ManualImpositionState();
  AVDoc window = ManualImpositionGetTargetAVDoc();
  if (state == nullptr || window == nullptr) return;
  ZvCabPtr values(ZvCabDup(state));
  ASFixedRect front{};
  if (!ManualImpositionGetTargetRectFromCab(&front, values.get())) return;
  const SManualAddParams placement = SManualAddParams::FromCab(values.get());
  const EWhatRotate rotate = placement.rotate;
  const EManualMirrorMode mirror = placement.mirror;
  ASInt32 first = -1, second = -1;
  OutlinePages(values.get(), &first, &second);
  ASFixedRect back{};
  if (second >= 0) {
    // The back mirrors the front within the back page's crop box.
    double w = 0, h = 0;
    ManualSetToPage(values.get(), second + 1);
    if (!ManualImpositionGetTargetSheetSize(&w, &h, values.get())) {
      second = -1;
    } else if (mirror == kMirrorVertical) {
      back = front;
      back.top = ManualPointsToFixed(h) - front.bottom;
      back.bottom = ManualPointsToFixed(h) - front.top;
    } else {
      back = front;
      back.left = ManualPointsToFixed(w) - front.right;
      back.right = ManualPointsToFixed(w) - front.left;
    }
  }
  ManualImpositionInvertTargetAreaV4({window, first, front, rotate, second, back, mirror}, force, noErase);
}

void ManualImpositionInvertTargetAreaV4(const SManualOutline& outline, bool force, bool noErase) {
  const bool second = outline.secondIndex >= 0;
  if (!force && outline.window == gShown.window && outline.firstIndex == gShown.firstIndex &&
      SameRect(outline.firstRect, gShown.firstRect) && outline.rotate == gShown.rotate &&
      outline.secondIndex == gShown.secondIndex && (!second || SameRect(outline.secondRect, gShown.secondRect)))
    return;
  if (!noErase) ManualImpositionRemoveCurrentInvertV4();
  ManualImpositionDrawOutlinePreviewV6(outline.window, outline.firstIndex, outline.firstRect, outline.rotate);
  if (second)
    ManualImpositionDrawOutlinePreviewV6(outline.window, outline.secondIndex, outline.secondRect,
                                         ManualImpositionMirrorRotate(outline.rotate, outline.mirror));
  gShown = outline;
}

void ManualImpositionDrawOutlinePreviewV6(AVDoc window, ASInt32 pageIndex, const ASFixedRect& rect,
                                          EWhatRotate rotate) {
  Outline(window, pageIndex, rect, kDrawStyle + 256 * CornerQuarter(rotate));
}

void ManualImpositionRemoveOutlinePreviewV6(AVDoc window, ASInt32 pageIndex, const ASFixedRect& rect) {
  Outline(window, pageIndex, rect, kRemoveStyle);
}

void ManualImpositionRemoveCurrentInvertV4() {
  if (gShown.window == nullptr) return;
  AVDoc window = gShown.window;
  gShown.window = nullptr;
  ManualImpositionRemoveOutlinePreviewV6(window, gShown.firstIndex, gShown.firstRect);
  if (gShown.secondIndex >= 0) ManualImpositionRemoveOutlinePreviewV6(window, gShown.secondIndex, gShown.secondRect);
}

AVDoc ManualImpositionOutlineWindow() { return gShown.window; }

void UIVFMan3_PageViewDidChange(AVPageView, ASInt32, void*) {
  if (PaletteOpen() && gPalette->refreshScreen != nullptr) gPalette->refreshScreen(nullptr);
}

void UIVFMan3_FrontDocDidChange(AVDoc doc, void*) {
  if (PaletteOpen() && gPalette->refreshScreen != nullptr) gPalette->refreshScreen(doc);
}

void UIVFMan3_AVDocClosed(AVDoc doc, void*) {
  // A closed window is forgotten without drawing; the state forgets it on its own.
  if (doc == gShown.window) gShown.window = nullptr;
  if (doc == gPendingTwoPages) gPendingTwoPages = nullptr;
}

void UIVFMan3_AVPageViewDrawImpositionPosition(AVPageView view, AVDevRect*, void*) {
  if (!PaletteOpen()) return;
  AVDoc window = ManualImpositionGetTargetAVDoc();
  SZvCab* state = ManualImpositionState();
  if (window == nullptr || state == nullptr || AVDocGetPageView(window) != view) return;
  // The outline is drawn when the page the next placement goes to is on
  // screen (a double-sided target shown side by side shows the other side's
  // outline with it).
  const ASInt32 toPage = SManualAddParams::FromCab(state).toPage;
  const ASInt32 firstShown = AVPageViewGetFirstVisiblePageNum(view);
  const ASInt32 lastShown = AVPageViewGetLastVisiblePageNum(view);
  if (RangeShows(toPage - 1, firstShown, lastShown)) ManualImpositionInvertFromDialogV4(nullptr, true, true);
}

void UIVFMan3_IdleProc(void*) {
  if (gPendingRemove) {
    gPendingRemove = false;
    ManualImpositionRemoveCurrentInvertV4();
    return;
  }
  if (gPendingTwoPages != nullptr) {
    AVPageView view = AVDocGetPageView(gPendingTwoPages);
    gPendingTwoPages = nullptr;
    if (view != nullptr) AVPageViewSetLayoutMode(view, kPDLayoutTwoPageLeft);
  }
  if (gPendingRedraw) {
    gPendingRedraw = false;
    AVDoc window = ManualImpositionGetTargetAVDoc();
    AVPageView view = window != nullptr ? AVDocGetPageView(window) : nullptr;
    if (view != nullptr) AVPageViewRedrawAllVisiblePages(view);
  }
}
