// The outline of the next manual placement on the target's page view: while
// the palette is open, the rectangle where the current source page would
// land is outlined on the target sheet (and mirrored on the back of a
// double-sided sheet), with a mark at the corner where the placed page's
// top-left corner goes. Outlines are never drawn from the palette's
// callbacks: the palette asks for a redraw of the target's visible pages,
// which the idle procedure serves, and the page-view drawing procedure
// paints the outline over the freshly drawn page.
//
// The palette hands this module its few entry points (SManualPaletteLink),
// so that the overlay, the undo and the host callbacks reach it without
// depending on its window code.
#pragma once

#include "engine/Alignment.h"
#include "engine/NupSpacing.h"  // EManualMirrorMode
#include "host/api/HostCalls.h"

struct SMacDialogInfo;

// What the overlay and the undo ask of the palette; members may be null.
struct SManualPaletteLink {
  bool (*isOpen)();                                      // the palette window is open
  void (*refreshScreen)(AVDoc window);                   // refresh the current screen (window: the front one, or null)
  void (*reloadFromState)();                             // reload every element from the state and refresh
  void (*setSourcePage)(ASInt32 page, bool followView);  // set the source page number
  void (*enableUndo)();                                  // enable or disable Undo again
};
// Installs the palette's link (null: none). The record must outlive its use.
void ManualImpositionSetPaletteLink(const SManualPaletteLink* link);
const SManualPaletteLink* ManualImpositionPaletteLink();

// True when the host draws page-view overlays through a redraw and a
// drawing procedure (major version above 11: every host the plug-in loads
// into). Asked once, then cached.
bool UIVFMan3_AlwaysCleanDrawOverlay();

// Registers the host callbacks once per process: page view changed (7),
// front document changed (2), document closed (8), the page-view drawing
// procedure and the idle procedure (10 ticks). The palette calls it when it
// is first built.
void ManualImpositionOverlayRegisterOnce();

// ---- Requests served by the idle procedure
// Redraw the target's visible pages (after a palette refresh or showing the target).
void ManualImpositionRequestRedrawTarget();
// Remove the outline (the palette closed).
void ManualImpositionRequestRemovePreview();
// Show the window's pages side by side (a double-sided target was chosen).
void ManualImpositionRequestTwoPageLayout(AVDoc window);
// The end of every palette refresh: a redraw request, or on hosts that draw
// overlays directly the outline computed at once.
void ManualImpositionRenewPreview(SMacDialogInfo* dialog);

// ---- Outlines
// Computes the outline(s) from the state (the palette's export cabinet) and
// shows them: nothing when the placement rectangle cannot be computed.
// force: draw even when the same outline is on display; noErase: do not
// remove the outline on display first. The dialog may be null.
void ManualImpositionInvertFromDialogV4(SMacDialogInfo* dialog, bool force, bool noErase);
// One outline (second index -1) or a front and its mirrored back on a
// target window, with the front's rotation and the mirror mode.
struct SManualOutline {
  AVDoc window = nullptr;
  ASInt32 firstIndex = -1;
  ASFixedRect firstRect{};
  EWhatRotate rotate = kRotate0;
  ASInt32 secondIndex = -1;
  ASFixedRect secondRect{};
  EManualMirrorMode mirror = kMirrorNone;
};
// Shows the outline and remembers it.
void ManualImpositionInvertTargetAreaV4(const SManualOutline& outline, bool force, bool noErase);
// Draws or removes one outline on the page index, when that page is
// displayed; rect is in the visible page's coordinates (origin at the crop
// box's lower-left corner). Host errors are swallowed.
void ManualImpositionDrawOutlinePreviewV6(AVDoc window, ASInt32 pageIndex, const ASFixedRect& rect, EWhatRotate rotate);
void ManualImpositionRemoveOutlinePreviewV6(AVDoc window, ASInt32 pageIndex, const ASFixedRect& rect);
// Removes the outline(s) on display.
void ManualImpositionRemoveCurrentInvertV4();
// The window the outline is on (null when none).
AVDoc ManualImpositionOutlineWindow();

// ---- Host callbacks (registered by ManualImpositionOverlayRegisterOnce)
void UIVFMan3_PageViewDidChange(AVPageView view, ASInt32 how, void* data);
void UIVFMan3_FrontDocDidChange(AVDoc doc, void* data);
void UIVFMan3_AVDocClosed(AVDoc doc, void* data);
void UIVFMan3_AVPageViewDrawImpositionPosition(AVPageView view, AVDevRect* area, void* data);
void UIVFMan3_IdleProc(void* data);
