// The text location preview: while the add page numbers and text dialog is
// open, the front document's view shows an outline where the text will land
// on each visible page the command would mark. Dialog callbacks only ask for
// a redraw (removing the old outlines at once); an idle procedure of 10 ticks
// draws the new ones, so a burst of changes draws once; the outlines are
// drawn again whenever the host redraws a view of the document, and go when
// the dialog closes or the document closes.
#pragma once

#include <vector>

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// Keeps the dialog's current values for the front document (in the simple
// layout with the tab's entries applied), removes the old outlines and asks
// the idle procedure to draw the new ones. Nothing without a front document.
void AddNumbersV4RegeneratePreview(SMacDialogInfo* window);
// Registers the document-closed and page-view-drawn handlers and the idle
// procedure, once.
void TextLocationPreviewInit();
// Forgets the preview document and values; with remove, its outlines go first.
void FlushTextLocationPreviewCache(bool remove);
// Draws (show) or removes the outlines of the values on the document's
// visible pages; with makeVisible the current page's outline is scrolled
// into view.
void ShowOrRemoveTextLocationPreview(AVDoc doc, SZvCab* values, bool show, bool makeVisible);
// The first page of the values' range before the even/odd filter (0-based).
ASInt32 GetFirstPageOffsetFromParams(SZvCab* values);

// Host handlers and the idle procedure.
void TextLocationPreview_AVDocClosed(AVDoc doc, void* clientData);
void TextLocationPreview_AVPageViewDidDraw(AVPageView view, void* clientData);
void UIVFanu2_IdleProc(void* clientData);

// ---- State, for tests
struct STextLocationOutline {
  ASInt32 page;
  ASFixedRect rect;  // page space
};
// The outlines drawn since the last removal, in drawing order.
const std::vector<STextLocationOutline>& TextLocationPreviewOutlines();
// True while a draw is requested and not yet done.
bool TextLocationPreviewDrawPending();
// The document that shows the preview, or null.
AVDoc TextLocationPreviewDocument();
