// Masking tape: opaque boxes that cover areas of pages. The user draws
// rectangles with the masking-tape tool (MaskingTapeTool.h); they wait as
// pending masks until the masking-tape command writes them into pages.
//
// This module holds the process-wide chain of pending masks and its three
// states, the conversion of rectangles between a page's user space and its
// visible coordinates, the masks' parameter forms ("XYWHList" with "Origin",
// the older "Positions"), the writing of boxes into a page and the command's
// process callbacks with their undo. Everything runs on the host's main
// thread.
#pragma once

#include <vector>

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;
struct SPageMergeInfo;

// ---- Pending masks

// One drawn rectangle. An active mask with a page owns a reference to it
// (released when the mask is cancelled or removed); a remembered mask holds
// none and its view is only a hint until it is attached again.
struct SPendingMask {
  AVPageView view = nullptr;  // where it was drawn; null when loaded from parameters
  PDPage page = nullptr;      // owned reference, or null
  ASFixedRect userRect{};     // in the page's user space
  ASFixedRect visibleRect{};  // in the page's visible coordinates
};

// The chain's states: no masks; masks drawn since the last apply or cancel
// (shown, undoable one by one, applied by Apply); remembered masks (kept
// after an apply, a cancel or a load from parameters: not shown, not applied,
// no page references, can be attached to a page view again).
enum EPendingMaskState { kPendingMasksEmpty = 0, kPendingMasksActive, kPendingMasksRemembered };

EPendingMaskState PendingMaskChainState();
// The masks in drawing order (read only; valid until the chain changes).
const std::vector<SPendingMask>& PendingMasks();

// Appends a mask. Remembered masks are discarded first (drawing starts a
// fresh chain). With a page, the mask takes its own reference to it and its
// visible rectangle is computed; without one, the visible rectangle is the
// rectangle given.
void AddPendingMask(AVPageView view, PDPage page, const ASFixedRect& rect);
// Releases the last mask's page reference and drops it (any state).
void RemoveLastPendingMask();
// Drops every mask: the chain becomes empty.
void RemoveAllPendingMasks();
// Removes the last mask of an active chain; with invalidate its area is
// redrawn first.
void UndoOnePendingMask(bool invalidate);
// Turns an active chain into remembered masks (with invalidate every mask's
// area is redrawn first); nothing when it is not active.
void CancelPendingMask(bool invalidate);
// Attaches remembered masks to the page the view shows, at the same visible
// position whatever page they came from; nothing without a view or without
// remembered masks.
void RedoPendingMask(AVPageView view, bool invalidate);
// Asks the host to redraw the mask's area on the visible pages of its view.
void InvalidateAreaOfMask(const SPendingMask& mask);

// Drops the active masks whose page has left its document (deleted since
// they were drawn); answers how many were dropped.
int RemovePendingMasksOnDeletedPages();
// The document window the active masks were drawn in (the last mask's), or
// null without active masks: where an Apply tapes them.
AVDoc PendingMasksDocument();

bool IsSomePendingMasks();  // the chain is active
bool SomeUndoableMask();    // the same: a last mask exists and the chain is active
bool SomeRedoableMask();    // remembered masks exist
// The page number of the last mask's page; -1 without a mask or a page.
ASInt32 LastPendingMaskPageNumber();
// True when the chain is not active, holds one mask, or all masks share the
// first mask's page.
bool IsAllPendingMasksSamePage();
// Not active: true; else whether every mask lies on the view.
bool AreAllPendingMasksThisPageView(AVPageView view);
// Not active: false; else whether any mask lies on the view.
bool AreAnyPendingMasksThisPageView(AVPageView view);

// ---- Visible coordinates
// The visible coordinates of a page have their origin at the lower-left
// corner of its crop box as displayed, after its /Rotate. Rotations other
// than 0, 90, 180 and 270 leave the output untouched. Sums and differences
// that leave the 16.16 range are clamped to it.
void MaskRectToVisible(const ASFixedRect& crop, ASInt32 rotate, const ASFixedRect& user, ASFixedRect* visible);
void MaskRectToUser(const ASFixedRect& crop, ASInt32 rotate, const ASFixedRect& visible, ASFixedRect* user);
// The same with the page's crop box and rotation.
void PDPageConvertRectToVisibleOrigin(PDPage page, const ASFixedRect* user, ASFixedRect* visible);
void PDPageConvertRectToMediaOrigin(PDPage page, const ASFixedRect* visible, ASFixedRect* user);

// Points to 16.16 fixed, truncated towards zero and clamped to the range on
// both sides; NaN gives 0.
ASFixed MaskPointsToFixed(double points);

// ---- Parameter forms
// Every mask as x, y, width, height of its visible rectangle in points
// (measured from the visible lower-left corner: "Origin" BL); an empty list
// when there is none.
void ZvCabPutPendingMasksAsXYWH(SZvCab* cabinet, const char* key);
// Loads the list's whole groups of four as remembered masks, replacing the
// chain; true when at least one box was loaded (fewer than four values change
// nothing). The box's right and top are taken from x + width and y + height,
// each converted once.
bool ZvCabGetPendingMasksAsXYWH(SZvCab* cabinet, const char* key);
// The last mask alone as x1, y1, x2, y2 of its user-space rectangle;
// nothing without a mask.
void ZvCabPutLastPendingMaskOnly(SZvCab* cabinet, const char* key);
// The numbers of a list (a double array of any length); empty when absent.
std::vector<double> MaskListValues(SZvCab* cabinet, const char* key);

// ---- Writing boxes into a page (on top of its content)
// The whole groups of the parameters' box list: "XYWHList" when the key is
// there (visible coordinates from the "Origin" alignment, BL when absent or
// unknown), else the older "Positions" (x1, y1, x2, y2 in user space); in
// the colour of "MaskColour" (white when absent, invalid or default). Fewer
// than four values write nothing. Host failures pass on.
void MaskApplyBoxesToPage(PDPage page, SPageMergeInfo* record, SZvCab* params);

// ---- Process callbacks of the masking-tape command
// Puts "Control:CheckSource", "Control:Start", "Control:PerPage",
// "Control:Finish" and "Control:Undo" into the command manager.
void AddMaskProcessControlCab(SZvCab* manager);
// A page-merge record as "Work:Area" (destroyed with the process cabinet)
// and a fresh group identifier as "Result:GroupID", carried by every box.
EProcManOutcome AddMaskCallbackStart(SZvCab* process, SZvCab* argument);
// Writes the boxes of "Params" ("XYWHList", else "Positions") into the page.
EProcManOutcome AddMaskCallbackPerPage(SZvCab* process, SZvCab* argument);
EProcManOutcome AddMaskCallbackFinish(SZvCab* process, SZvCab* argument);
// Removes the run's boxes by its group; "common.err.undofailed" otherwise.
EProcManOutcome AddMaskCallbackUndo(SZvCab* process, SZvCab* argument);
// "Control:Props:CanUndo": true when the process holds "Result:GroupID".
ASBool MaskCanUndoCallback(SZvCab* process, SZvCab* argument);

// ---- The n-up in-place hook
// Installs the imposition commands' hook that cancels pending masks on a
// view about to be imposed in place.
void InstallPendingMaskImpositionHook();
