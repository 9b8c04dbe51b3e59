// The deferred requests of modeless windows: see PanelRequests.h.
#include "shell/PanelRequests.h"

#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlPlatform.h"
#include <memory>

#include "host/api/HostCalls.h"

namespace {

// Keeps deferred window requests in one singly linked queue and carries them out later, from an
// idle callback or from a direct call to RunPanelRequests. The request makers allocate a request,
// fill in the fields its kind uses and pass it to ChainUIVFCtl2IdleRequest, which adds it at the
// tail. RunPanelRequests takes requests from the head and gives each to Carry, which acts on the
// kind. Cancelling only overwrites the kind, so links and order stay intact and the request is
// freed when its turn comes.
struct SQueue {
  SUIVFCtl2IdleRequestInfo* first = nullptr;
  bool idleRegistered = false;
  SPanelRequestHandlers handlers;
};

SQueue& Queue() {
  static SQueue queue;
  return queue;
}

// While blocked, requests stay queued for a later idle call. A direct call to RunPanelRequests
// does not look at the block.
void IdleProc(void*) {
  if (!gBlockIdleProcessing) RunPanelRequests();
}

void Carry(SUIVFCtl2IdleRequestInfo* r) {
  switch (r->kind) {
    case kPanelRequestOpenPanelRecord:
      // Without a handler the request is used up with no effect: it has already left the queue and
      // is not tried again.
      if (Queue().handlers.openPanelRecord) Queue().handlers.openPanelRecord(r);
      break;
    case kPanelRequestOpenControlPanel:
      if (Queue().handlers.openControlPanel) Queue().handlers.openControlPanel();
      break;
    case kPanelRequestWindowToFront:
      if (r->windowToFront && ZvCtlDataForDialog(r->windowToFront)) ZvCtlGetPlatform().WindowToFront(r->windowToFront);
      break;
    case kPanelRequestCloseWindow:
      // A window that closed meanwhile has no run data: nothing to do.
      if (SZvCtlData* data = r->windowToClose ? ZvCtlDataForDialog(r->windowToClose) : nullptr)
        ZvCtlTerminateDialog(r->windowToClose, data, 0);
      break;
    default: break;
  }
}

}  // namespace

bool gBlockIdleProcessing = false;

void ChainUIVFCtl2IdleRequest(SUIVFCtl2IdleRequestInfo* request) {
  if (request == nullptr) return;
  request->next = nullptr;
  // slot points at a link, not at a request, so an empty queue needs no special case: slot then
  // stays on first.
  SUIVFCtl2IdleRequestInfo** slot = &Queue().first;
  while (*slot) slot = &(*slot)->next;
  *slot = request;
  if (!Queue().idleRegistered) {
    Queue().idleRegistered = true;
    AVAppRegisterIdleProc(&IdleProc, nullptr, 10);
  }
}

void NewUIVFCtl2IdleRequest_OpenControlPanel() {
  auto* r = new SUIVFCtl2IdleRequestInfo;
  r->kind = kPanelRequestOpenControlPanel;
  ChainUIVFCtl2IdleRequest(r);
}

void NewUIVFCtl2IdleRequest_WindowToFront(SMacDialogInfo* window) {
  auto* r = new SUIVFCtl2IdleRequestInfo;
  r->kind = kPanelRequestWindowToFront;
  r->windowToFront = window;
  ChainUIVFCtl2IdleRequest(r);
}

void NewUIVFCtl2IdleRequest_CloseModelessDialog(SMacDialogInfo* window) {
  // The new close goes to the tail, so requests queued since the earlier close run before it:
  // close A, open, close A becomes cancelled, open, close A.
  for (SUIVFCtl2IdleRequestInfo* r = Queue().first; r; r = r->next)
    if (r->kind == kPanelRequestCloseWindow && r->windowToClose == window) r->kind = kPanelRequestCancelled;
  auto* r = new SUIVFCtl2IdleRequestInfo;
  r->kind = kPanelRequestCloseWindow;
  r->windowToClose = window;
  ChainUIVFCtl2IdleRequest(r);
}

void SetPanelRequestHandlers(const SPanelRequestHandlers& handlers) { Queue().handlers = handlers; }
const SPanelRequestHandlers& GetPanelRequestHandlers() { return Queue().handlers; }
void SetPanelRequestsBlocked(bool blocked) { gBlockIdleProcessing = blocked; }

void NewUIVFCtl2IdleRequest_OpenPanelRecord(void* record, SZvCab* exportCab, int displayMode) {
  auto* r = new SUIVFCtl2IdleRequestInfo;
  r->kind = kPanelRequestOpenPanelRecord;
  r->panelRecord = record;
  r->exportCab = exportCab;
  r->displayMode = displayMode;
  ChainUIVFCtl2IdleRequest(r);
}

void CancelPanelRequestsForRecord(const void* record) {
  // Compares addresses only and never reads the record.
  for (SUIVFCtl2IdleRequestInfo* r = Queue().first; r; r = r->next)
    if (r->kind == kPanelRequestOpenPanelRecord && r->panelRecord == record) r->kind = kPanelRequestCancelled;
}

void CancelPanelCloseRequestsForWindow(const SMacDialogInfo* window) {
  for (SUIVFCtl2IdleRequestInfo* r = Queue().first; r; r = r->next)
    if (r->kind == kPanelRequestCloseWindow && r->windowToClose == window) r->kind = kPanelRequestCancelled;
}

void RunPanelRequests() {
  // Each request leaves the queue before it runs: what it does may queue more,
  // which run in this pass too, after it.
  while (SUIVFCtl2IdleRequestInfo* r = Queue().first) {
    Queue().first = r->next;
    // Frees the request after Carry returns, so a handler must not keep the pointer.
    std::unique_ptr<SUIVFCtl2IdleRequestInfo> owned(r);
    Carry(r);
  }
}

int PanelRequestsWaiting() {
  int n = 0;
  for (SUIVFCtl2IdleRequestInfo* r = Queue().first; r; r = r->next) ++n;
  return n;
}
