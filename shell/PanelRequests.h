// Deferred requests of the plug-in's modeless windows: opening the control
// panel, bringing a window to the front and closing a window are queued and
// carried out by an idle procedure, never inside the window's own callbacks
// (a window cannot be rebuilt while one of its callbacks runs).
//
// Requests run in the order they were queued. The idle procedure is
// registered with the host the first time a request is queued (period 10
// ticks) and stays registered.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

enum EPanelRequestKind : int {
  kPanelRequestOpenPanelRecord = 0,  // a custom panel record in a window (the custom panels' handler)
  kPanelRequestOpenControlPanel = 1,
  kPanelRequestWindowToFront = 2,
  kPanelRequestCloseWindow = 3,
  kPanelRequestCancelled = 5,  // skipped
};

// One queued request. The queue owns the requests; kind 0's record and
// value cabinet belong to the handler that carries it out.
struct SUIVFCtl2IdleRequestInfo {
  int kind = kPanelRequestCancelled;
  SUIVFCtl2IdleRequestInfo* next = nullptr;
  void* panelRecord = nullptr;
  SZvCab* exportCab = nullptr;
  int displayMode = 0;
  SMacDialogInfo* windowToClose = nullptr;
  SMacDialogInfo* windowToFront = nullptr;
};

// Appends a request (the queue takes it) and registers the idle procedure
// the first time.
void ChainUIVFCtl2IdleRequest(SUIVFCtl2IdleRequestInfo* request);
// Queues the opening of the control panel.
void NewUIVFCtl2IdleRequest_OpenControlPanel();
// Queues bringing the window to the front.
void NewUIVFCtl2IdleRequest_WindowToFront(SMacDialogInfo* window);
// Queues closing the window (result 0); earlier queued closes of the same
// window are cancelled first.
void NewUIVFCtl2IdleRequest_CloseModelessDialog(SMacDialogInfo* window);

// Who carries out the kinds the shell does not build: kind 0 (custom panel
// records) and kind 1 (the control panel opener, set by the control panel).
struct SPanelRequestHandlers {
  void (*openPanelRecord)(SUIVFCtl2IdleRequestInfo* request) = nullptr;
  void (*openControlPanel)() = nullptr;
};
void SetPanelRequestHandlers(const SPanelRequestHandlers& handlers);
const SPanelRequestHandlers& GetPanelRequestHandlers();

// While set, the idle procedure leaves the queue alone (the panel editor
// sets it while it changes panels).
extern bool gBlockIdleProcessing;
void SetPanelRequestsBlocked(bool blocked);
// Queues kind 0: the handler shows the record in a window; the exportCab
// stays the handler's (null: none).
void NewUIVFCtl2IdleRequest_OpenPanelRecord(void* record, SZvCab* exportCab, int displayMode);
// Marks every queued request for the record (kind 0) cancelled, so that it is
// skipped; for a record about to be freed.
void CancelPanelRequestsForRecord(const void* record);
// Marks every queued close of the window cancelled (the window closed).
void CancelPanelCloseRequestsForWindow(const SMacDialogInfo* window);
// Carries out every queued request now, in order (the idle procedure's work).
void RunPanelRequests();
// The number of requests waiting (cancelled ones included).
int PanelRequestsWaiting();
