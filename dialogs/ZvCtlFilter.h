// The dialog event filter: turns window events into element triggers (open,
// control hits, tree and slider events, close), the registry of single-
// instance modeless dialogs by class name, events of scrollable user-drawn
// elements and the front-document hook.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// The record a scrollable user-drawn element's callbacks receive.
struct SScrollableDrawEvent {
  std::int32_t event;  // EScrollableDrawWhichEvent
  std::int32_t x, y;
  std::int32_t left, right, top, bottom;
  void* pointer;
};

// Control-hit sub-codes.
enum {
  zvCtlHitClick = 0,
  zvCtlHitTextChanged = 1,
  zvCtlHitDoubleClick = 5,
  zvCtlHitSelChanged = 6,
  zvCtlHitPopupChoice = 7,
  zvCtlHitStaticClick = 10,
  zvCtlHitTreeSelChanged = 101,
  zvCtlHitTreeDoubleClick = 103,
};

// The active-dialog record of a dialog about to be shown, holding the run
// data as keyed data 1 and the framework's filter.
SDialogTrace* NewDialogTraceForZvCtl(SZvCtlData* data);
// The framework's filter; always answers 0 (not handled).
ASInt8 ZvCtlDialogFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit);

// ---- Single-instance modeless dialogs ----
// The open dialog of the class, or null (also when its window has closed).
SMacDialogInfo* ZvCtlModelessDialogByClass(const char* className);
// Ends the open dialog of the class with result 0; 0 when none is open.
int ZvCtlCloseModelessDialogByClass(const char* className);
void ZvCtlModelessDialogRegisterClass(const char* className, SMacDialogInfo* window);
void ZvCtlModelessDialogUnregisterClass(const char* className);

// ---- Scrollable user-drawn elements ----
// Sends trigger 23 with the event record available in the element's
// "ScrollableDraw" cabinet; 1 when the actions went on (and without a window).
int ScrollableDrawElementSendEvent(SMacDialogInfo* window, SZvCtlElem* elem, SScrollableDrawEvent* event);
int ScrollableDrawElementSendParameterlessEvent(SMacDialogInfo* window, SZvCtlElem* elem, int eventKind);
// The event record during trigger 23, or null.
SScrollableDrawEvent* ScrollableDrawElementGetEvent(SMacDialogInfo* window, SZvCtlElem* elem);

// The front-document hook registered for every open dialog: trigger 27 to
// its elements with the document as broadcast user data.
void ZvCtl2_FrontDocDidChange(AVDoc doc, void* window);
