// Active dialogs (the process-wide list of shown dialogs), the master dialog
// procedure, the window records and the modal and modeless runs, and the
// small dialog helpers (beep, number parsing and formatting, centring).
//
// Window records live from a run's start until their window has closed. A
// close always runs in this order: the platform tears the window down, the
// close event reaches the filters (which may free the run data and the
// description), and only then is the window record freed. A close asked for
// while a filter call on the window is in progress waits until it returns.
#include "dialogs/DialogTrace.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "core/platform/ZvPlatformUI.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlWizardPlace.h"
#include "host/api/HostException.h"

struct SDialogTraceData {
  SDialogTraceData* next;
  int key;
  void* bytes;
};

struct SDialogTraceFilter {
  SDialogTraceFilter* next;
  ZvCtlFilterProc proc;
};

namespace {
SDialogTrace* gHead = nullptr;
int gWalkDepth = 0;  // walks of the list in progress
bool gSweepNeeded = false;

void FreeTrace(SDialogTrace* t) {
  for (SDialogTraceData* d = t->keyedData; d;) {
    SDialogTraceData* n = d->next;
    std::free(d->bytes);
    std::free(d);
    d = n;
  }
  for (SDialogTraceFilter* f = t->filters; f;) {
    SDialogTraceFilter* n = f->next;
    std::free(f);
    f = n;
  }
  if (t->prev) t->prev->next = t->next;
  else gHead = t->next;
  if (t->next) t->next->prev = t->prev;
  std::free(t);
}

// Frees the records destroyed while the list was being walked.
void Sweep() {
  if (gWalkDepth > 0 || !gSweepNeeded) return;
  gSweepNeeded = false;
  for (SDialogTrace* t = gHead; t;) {
    SDialogTrace* n = t->next;
    if (t->closed && t->depth == 0) FreeTrace(t);
    else if (t->closed) gSweepNeeded = true;
    t = n;
  }
}

struct WalkGuard {
  WalkGuard() { ++gWalkDepth; }
  ~WalkGuard() {
    --gWalkDepth;
    Sweep();
  }
};
}  // namespace

// ---- Active dialogs ----

SDialogTrace* NewDialogTrace() {
  auto* t = static_cast<SDialogTrace*>(std::calloc(1, sizeof(SDialogTrace)));
  if (!t) RaiseMFUtilException(genExceptionOutOfMemory);
  t->next = gHead;
  if (gHead) gHead->prev = t;
  gHead = t;
  return t;
}

void DestroyDialogTrace(SDialogTrace* trace) {
  if (!trace) return;
  trace->closed = 1;
  if (gWalkDepth > 0 || trace->depth > 0) {
    gSweepNeeded = true;  // freed when the walk or the call ends
    return;
  }
  FreeTrace(trace);
}

SDialogTrace* FindDialogTrace(SMacDialogInfo* window) {
  if (!window) return nullptr;
  for (SDialogTrace* t = gHead; t; t = t->next)
    if (t->window == window && !t->closed) return t;
  return nullptr;
}

bool DialogTraceWindowIsLive(SMacDialogInfo* window) {
  SDialogTrace* t = FindDialogTrace(window);
  return t && !window->closing;
}

void DialogTraceSetLatestFromDialog(SMacDialogInfo* window) {
  SDialogTrace* t = FindDialogTrace(window);
  if (!t || t == gHead) return;
  if (gWalkDepth > 0) return;  // the order of a list being walked stays as it is
  t->prev->next = t->next;
  if (t->next) t->next->prev = t->prev;
  t->prev = nullptr;
  t->next = gHead;
  gHead->prev = t;
  gHead = t;
}

int DialogTraceEnumActiveDialogs(int (*proc)(SMacDialogInfo* window, void* data), void* data) {
  WalkGuard guard;
  for (SDialogTrace* t = gHead; t; t = t->next) {
    // Records closed meanwhile stay linked until the walk ends, so t->next is safe.
    if (t->closed || !t->window) continue;
    if (!proc(t->window, data)) return 0;
  }
  return 1;
}

void* DialogTraceSetData(SDialogTrace* trace, int key, std::size_t length, const void* initial) {
  if (!trace) return nullptr;
  if (void* existing = DialogTraceGetData(trace, key)) return existing;
  auto* d = static_cast<SDialogTraceData*>(std::calloc(1, sizeof(SDialogTraceData)));
  if (!d) RaiseMFUtilException(genExceptionOutOfMemory);
  d->bytes = std::calloc(1, length ? length : 1);
  if (!d->bytes) {
    std::free(d);
    RaiseMFUtilException(genExceptionOutOfMemory);
  }
  if (initial && length) std::memcpy(d->bytes, initial, length);
  d->key = key;
  d->next = trace->keyedData;
  trace->keyedData = d;
  return d->bytes;
}

void* DialogTraceGetData(SDialogTrace* trace, int key) {
  if (!trace) return nullptr;
  for (SDialogTraceData* d = trace->keyedData; d; d = d->next)
    if (d->key == key) return d->bytes;
  return nullptr;
}

void DialogTraceAddFilter(SDialogTrace* trace, ZvCtlFilterProc filter) {
  if (!trace || !filter) return;
  auto* f = static_cast<SDialogTraceFilter*>(std::calloc(1, sizeof(SDialogTraceFilter)));
  if (!f) RaiseMFUtilException(genExceptionOutOfMemory);
  f->proc = filter;
  f->next = trace->filters;
  trace->filters = f;
}

void DialogTraceRequestInitialfocus(SMacDialogInfo* window, int controlId) {
  if (SDialogTrace* t = FindDialogTrace(window)) t->initialFocus = controlId;
}

namespace {

// The task a dialog's failure is reported under: its title, else "the dialog".
std::string DialogTaskText(const SMacDialogInfo* window) {
  const SZvCtlData* data = window->runData;
  if (data != nullptr && data->dialog != nullptr && data->dialog->title != nullptr && data->dialog->title[0] != '\0')
    return data->dialog->title;
  return GetSystemMessage("dlg.windowevent.task");
}

}  // namespace

ASInt8 MacDialogMasterProc(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit) {
  SDialogTrace* t = nullptr;
  if (eventCode == zvCtlEventLink) {
    t = static_cast<SDialogTrace*>(window->userData);
    if (t) {
      window->trace = t;
      window->userData = t->userData;
      t->window = window;
    }
  } else {
    t = FindDialogTrace(window);
  }
  if (!t) return 0;
  ++t->depth;
  ASInt8 result = 0;
  if (eventCode == zvCtlEventOpen && !t->filters) result = 1;
  try {
    for (SDialogTraceFilter* f = t->filters; f && !t->closed; f = f->next)
      if (f->proc(window, eventCode, item, hit)) result = 1;
  } catch (...) {
    // An error inside a filter ends the calls here and goes no further: the
    // dialog stays as it is, and the user is told what failed, with the
    // dialog's title as the task, as a command's failure is told.
    AutoExceptionMessageCurrent(DialogTaskText(window).c_str());
  }
  --t->depth;
  if (eventCode == zvCtlEventClose && t->destroyOnClose) DestroyDialogTrace(t);
  else if (t->closed && t->depth == 0) DestroyDialogTrace(t);
  Sweep();
  return result;
}

int DialogTraceMacCocoaRunModalDialogWithFilter(SDialogTrace* trace, ZvCtlFilterProc extraFilter,
                                                ZvCtlFilterProc filter, void* userData, bool destroyOnClose) {
  trace->destroyOnClose = destroyOnClose ? 1 : 0;
  trace->userData = userData;
  DialogTraceAddFilter(trace, filter);
  return RunModalMacCocoaDialogWithFilter(extraFilter, MacDialogMasterProc, trace);
}

SMacDialogInfo* DialogTraceMacCocoaStartModelessDialogWithFilter(SDialogTrace* trace, ZvCtlFilterProc extraFilter,
                                                                 ZvCtlFilterProc filter, void* userData,
                                                                 bool destroyOnClose) {
  trace->destroyOnClose = destroyOnClose ? 1 : 0;
  trace->userData = userData;
  DialogTraceAddFilter(trace, filter);
  return StartModelessMacCocoaDialogWithFilter(extraFilter, MacDialogMasterProc, trace);
}

// ---- Window records and runs ----

static SMacDialogInfo* NewWindowRecord(ZvCtlFilterProc extraFilter, ZvCtlFilterProc filter, void* userData,
                                       bool modal) {
  auto* w = static_cast<SMacDialogInfo*>(std::calloc(1, sizeof(SMacDialogInfo)));
  if (!w) RaiseMFUtilException(genExceptionOutOfMemory);
  w->filter = filter;
  w->userData = userData;
  w->modal = 1;
  if (filter) filter(w, zvCtlEventLink, 0, nullptr);
  w->platformFlag = 1;
  w->modal = modal ? 1 : 0;
  w->extraFilter = extraFilter;
  w->result = 2;
  w->secondItem = 1;
  w->thirdItem = 2;
  return w;
}

void DestroyMacDialogInfo(SMacDialogInfo* window) {
  if (!window) return;
  for (SMacMenuAttachedData* n = window->attachedData; n;) {
    SMacMenuAttachedData* next = n->next;
    std::free(n);
    n = next;
  }
  std::free(window);
}

void MacMenuAttachData(SMacDialogInfo* window, int menuNumber, int itemIndex, void* data) {
  if (!window || menuNumber == 0) return;  // menu number 0 marks a free node
  SMacMenuAttachedData* free = nullptr;
  for (SMacMenuAttachedData* n = window->attachedData; n; n = n->next) {
    if (n->menuNumber == menuNumber && n->itemIndex == itemIndex) n->menuNumber = 0;
    if (n->menuNumber == 0 && !free) free = n;
  }
  if (!free) {
    free = static_cast<SMacMenuAttachedData*>(std::calloc(1, sizeof(SMacMenuAttachedData)));
    if (!free) RaiseMFUtilException(genExceptionOutOfMemory);
    free->next = window->attachedData;
    window->attachedData = free;
  }
  free->menuNumber = menuNumber;
  free->itemIndex = itemIndex;
  free->data = data;
}

void* MacMenuGetAttachedData(SMacDialogInfo* window, int menuNumber, int itemIndex) {
  if (window && menuNumber != 0)
    for (SMacMenuAttachedData* n = window->attachedData; n; n = n->next)
      if (n->menuNumber == menuNumber && n->itemIndex == itemIndex) return n->data;
  return reinterpret_cast<void*>(-1);
}

void MacMenuClearDataForMenu(SMacDialogInfo* window, int menuNumber) {
  if (!window || menuNumber == 0) return;
  for (SMacMenuAttachedData* n = window->attachedData; n; n = n->next)
    if (n->menuNumber == menuNumber) n->menuNumber = 0;
}

int CopyUTF8StringToPlatformClipboard(SMacDialogInfo*, const char* text) {
  return MacNSCopyUtf8ToClipboard(text ? text : "");
}

ASInt8 ZvCtlCocoaCallDialogProc(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit,
                                bool* closed) {
  if (closed) *closed = false;
  if (!window) return 1;
  ASInt8 answer = 0;
  {
    ++window->filterDepth;
    const auto leave = ScopeGuard([window] { --window->filterDepth; });
    if (window->filter) answer = window->filter(window, eventCode, item, hit);
    if (window->extraFilter) answer = window->extraFilter(window, eventCode, item, hit);
  }
  if (window->filterDepth == 0 && window->closePending && !window->closing) {
    ZvCtlCloseDialogWindow(window);
    if (closed) *closed = true;
  }
  return answer;
}

void ZvCtlCloseDialogWindow(SMacDialogInfo* window) {
  if (!window) return;
  if (window->closing) {
    ErrMessageUTF8("Internal error, repeated attempt to close NSWindow");
    return;
  }
  if (window->filterDepth > 0) {
    window->closePending = 1;  // closed when the filter call in progress returns
    return;
  }
  window->closing = 1;
  SZvCtlData* data = window->runData;
  std::uint16_t* gone = nullptr;
  bool inModal = false;
  if (data) {
    data->windowClosed = 1;
    gone = data->windowGoneFlag;
    inModal = data->inModalRun != 0;
    data->windowGoneFlag = nullptr;
    data->inModalRun = 0;
  }
  // The window's last place goes into its position cabinet while the window
  // still exists: the close callbacks come after the teardown. A place that
  // cannot be stored (its key needs a name the full atom table cannot give)
  // is let go: the window closes all the same.
  if (data && data->positionCab) {
    try {
      ZvCtlStorePos(window, data);
    } catch (const HostException&) {
    }
  }
  // A wizard's next page, and its first page next time, open where this
  // one is now.
  if (int x = 0, y = 0; data && data->wizard && ZvCtlGetPlatform().GetDialogPos(window, &x, &y))
    ZvCtlKeepWizardPlace(data->wizard, x, y);
  // Teardown first: the close event may free the run data and the description.
  ZvCtlGetPlatform().DestroyWindow(window, data);
  if (inModal) ZvCtlGetPlatform().StopModalLoop(window, 2);
  const auto destroy = ScopeGuard([window, gone] {
    if (gone) *gone = 1;
    DestroyMacDialogInfo(window);
  });
  ZvCtlCocoaCallDialogProc(window, zvCtlEventClose, 0, nullptr);
}

// Closes a window that an error leaves while it opens or runs, so that no
// half-opened window stays behind (unless a filter still runs on it).
static void CloseAfterError(SMacDialogInfo* window) {
  if (SZvCtlData* data = window->runData) {
    data->inModalRun = 0;
    data->windowGoneFlag = nullptr;
  }
  window->closePending = 0;
  if (window->filterDepth == 0) ZvCtlCloseDialogWindow(window);
}

// Delivers open and shown; false when the window closed meanwhile.
static bool OpenAndShow(SMacDialogInfo* window) {
  bool closed = false;
  ZvCtlCocoaCallDialogProc(window, zvCtlEventOpen, 0, nullptr, &closed);
  if (closed) return false;
  ZvCtlGetPlatform().ShowWindow(window);
  ZvCtlCocoaCallDialogProc(window, zvCtlEventShown, 0, nullptr, &closed);
  if (closed) return false;
  if (window->redrawAfterOpen) ZvCtlGetPlatform().RedrawNow(window);
  return true;
}

namespace {
int gModalDepth = 0;
// Counts a running modal loop, also when the loop ends by an error.
struct SModalDepthScope {
  SModalDepthScope() { ++gModalDepth; }
  ~SModalDepthScope() { --gModalDepth; }
};
}  // namespace

int ZvCtlModalDepth() { return gModalDepth; }

int RunModalMacCocoaDialogWithFilter(ZvCtlFilterProc extraFilter, ZvCtlFilterProc filter, void* userData) {
  SMacDialogInfo* window = NewWindowRecord(extraFilter, filter, userData, true);
  // The close of the window while it opens or runs sets the flag and frees
  // the record.
  std::uint16_t gone = 0;
  SZvCtlData* data = window->runData;
  if (data) data->windowGoneFlag = &gone;
  {
    // An error out of the open or the run leaves the window closed (unless
    // it is gone already).
    auto closeOnError = OnFailure([&] {
      if (!gone) CloseAfterError(window);
    });
    if (!OpenAndShow(window)) return 2;
    if (!window->stopRequested) {
      if (data) data->inModalRun = 1;
      SModalDepthScope depth;
      ZvCtlGetPlatform().RunModalLoop(window);
    }
  }
  if (gone) return 2;
  if (data) {
    data->inModalRun = 0;
    data->windowGoneFlag = nullptr;
  }
  int result = window->result;
  ZvCtlCloseDialogWindow(window);
  return result;
}

SMacDialogInfo* StartModelessMacCocoaDialogWithFilter(ZvCtlFilterProc extraFilter, ZvCtlFilterProc filter,
                                                      void* userData) {
  SMacDialogInfo* window = NewWindowRecord(extraFilter, filter, userData, false);
  // As for a modal run: an error while the window opens (a failed
  // allocation after the window was made) leaves it closed, with its
  // controls and its dialog's record, unless it is gone already.
  std::uint16_t gone = 0;
  SZvCtlData* data = window->runData;
  if (data) data->windowGoneFlag = &gone;
  {
    auto closeOnError = OnFailure([&] {
      if (!gone) CloseAfterError(window);
    });
    if (!OpenAndShow(window)) return nullptr;
  }
  if (data) data->windowGoneFlag = nullptr;
  return window;
}

void MacCocoaEndModalDialog(SMacDialogInfo* window, int item) {
  if (!window) return;
  window->result = item;
  window->stopRequested = 1;
  ZvCtlGetPlatform().StopModalLoop(window, item);
  if (window->runData) window->runData->inModalRun = 0;
}

void MacCocoaDestroyModelessDialog(SMacDialogInfo* window) {
  if (!window || window->closing) return;
  window->closePending = 1;
  if (window->filterDepth > 0) return;
  ZvCtlCloseDialogWindow(window);
}

int ZvCtlCocoaSendWMCommand(SZvCtlData* data, SZvCtlElem* elem, int subEvent) {
  if (!data || !elem || !data->window) return 1;
  int number = ZvCtlPlatformGetElemControlId(data, elem);
  if (static_cast<short>(number) < 0) return 1;
  SMacControlHitInfo hit{number, subEvent};
  bool closed = false;
  ZvCtlCocoaCallDialogProc(data->window, zvCtlEventControlHit, 0, &hit, &closed);
  return closed ? 0 : 1;
}

int ZvCtlCocoaSendWMNotify(SZvCtlData* data, SZvCtlElem* elem, int subEvent, void* detail) {
  if (!data || !elem || !data->window) return 1;
  int number = ZvCtlPlatformGetElemControlId(data, elem);
  if (static_cast<short>(number) < 0) return 1;
  SMacControlHitInfo hit{number, subEvent};
  bool closed = false;
  ZvCtlCocoaCallDialogProc(data->window, zvCtlEventTree, number, &hit, &closed);
  return closed ? 0 : 1;
}

// ---- Framework runs ----

ASInt8 ZvCtlMacCocoaDialogFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit) {
  switch (eventCode) {
    case zvCtlEventLink: {
      auto* data = static_cast<SZvCtlData*>(window->userData);
      window->runData = data;
      if (data) {
        data->window = window;
        data->windowClosed = 0;
      }
      return 1;
    }
    case zvCtlEventOpen: {
      SZvCtlData* data = window->runData;
      if (!data) return 1;
      if (!data->modal && data->dialog->modelessClassName)
        ZvCtlModelessDialogRegisterClass(data->dialog->modelessClassName, window);
      int highest = ZvCtlMacCocoaFindHighestControlIdForList(data, data->dialog->firstElem);
      int next = highest < 100 ? 100 : highest + 1;
      ZvCtlMacCocoaSetControlIdsForList(data, data->dialog->firstElem, &next);
      return 1;
    }
    case zvCtlEventClose: {
      SZvCtlData* data = window->runData;
      if (data && !data->modal && data->dialog->modelessClassName)
        ZvCtlModelessDialogUnregisterClass(data->dialog->modelessClassName);
      return 0;
    }
    default: return 0;
  }
}

static void PrepareWindow(SZvCtlData* data, bool modal) {
  data->modal = modal ? 1 : 0;
  ZvCtlDialogSizeCalculations(data, false, 0, 0);
  data->windowWidth = data->contentWidth + ZvCtlGetPlatform().ExtraWidth(data) + 20;
  data->windowHeight = data->contentHeight + 20;
  ZvCtlGetPlatform().CreateWindowAndElements(data, modal);
}

static int RunModal(SZvCtlData* data, ZvCtlFilterProc extraFilter);
static SMacDialogInfo* StartModeless(SZvCtlData* data, ZvCtlFilterProc extraFilter);

int ZvCtlPlatformTestModal(SZvCtlData* data, ZvCtlFilterProc extraFilter) {
  return RaiseOutOfMemoryOnBadAlloc([&] { return RunModal(data, extraFilter); });
}

int ZvCtlRunSubDialogOnCopy(SZvCtlData* data, SZvCab* values, int acceptId, ZvCtlFilterProc extraFilter) {
  ZvCabPtr copy(values != nullptr ? ZvCabDup(values) : ZvCabNewInner());
  SZvCab* positions = data->positionCab;
  ZvCtlDataSetExportCab(data, copy.get(), positions);
  const int result = ZvCtlPlatformTestModal(data, extraFilter);
  // The run data may outlive the run: it no longer points at the copy.
  ZvCtlDataSetExportCab(data, values, positions);
  if (result == acceptId && values != nullptr) {
    ZvCabMakeEmpty(values);
    ZvCabCopy(copy.get(), values);
  }
  return result;
}

SMacDialogInfo* ZvCtlPlatformTestModeless(SZvCtlData* data, ZvCtlFilterProc extraFilter) {
  return RaiseOutOfMemoryOnBadAlloc([&] { return StartModeless(data, extraFilter); });
}

// The runs of the framework. An allocation of the C++ library that fails on
// their way leaves them as the host's out-of-memory error.
static int RunModal(SZvCtlData* data, ZvCtlFilterProc extraFilter) {
  SDialogTrace* trace = NewDialogTraceForZvCtl(data);
  {
    // A window that cannot be made leaves no active dialog behind.
    const auto drop = OnFailure([trace] { DestroyDialogTrace(trace); });
    PrepareWindow(data, true);
  }
  return DialogTraceMacCocoaRunModalDialogWithFilter(trace, extraFilter, ZvCtlMacCocoaDialogFilter, data, true);
}

static SMacDialogInfo* StartModeless(SZvCtlData* data, ZvCtlFilterProc extraFilter) {
  SZvCtlDialog* dialog = data->dialog;
  if (dialog->modelessClassName) {
    if (SMacDialogInfo* open = ZvCtlModelessDialogByClass(dialog->modelessClassName)) {
      EnsureVisibleDialogPos(open);
      ZvCtlGetPlatform().WindowToFront(open);
      // The caller's records go only as their flags say, and never when the
      // open dialog is showing them.
      SZvCtlData* openData = ZvCtlDataForDialog(open);
      std::uint32_t flags = dialog->flags;
      bool sameData = openData == data;
      bool sameDialog = openData && openData->dialog == dialog;
      if ((flags & zvCtlDialogFlag_DestroyExportCabOnClose) && !sameData && data->valueCab &&
          !(openData && openData->valueCab == data->valueCab)) {
        ZvCabDestroy(data->valueCab);
        data->valueCab = nullptr;
      }
      if ((flags & zvCtlDialogFlag_DestroyDataOnClose) && !sameData) ZvCtlDestroyData(data);
      if ((flags & zvCtlDialogFlag_DestroyDialogOnClose) && !sameDialog && !sameData &&
          (flags & zvCtlDialogFlag_DestroyDataOnClose))
        ZvCtlDestroyDialog(dialog);
      return open;
    }
  }
  SDialogTrace* trace = NewDialogTraceForZvCtl(data);
  {
    // A window that cannot be made leaves no active dialog behind.
    const auto drop = OnFailure([trace] { DestroyDialogTrace(trace); });
    PrepareWindow(data, false);
  }
  return DialogTraceMacCocoaStartModelessDialogWithFilter(trace, extraFilter, ZvCtlMacCocoaDialogFilter, data, true);
}

// ---- Dialog helpers ----

void DebugBeep() { ZvCtlGetHost().Beep(); }

// One number of the form digits [mark digits]; at least a digit or a mark.
static bool ReadNumber(const char*& p, double* value) {
  std::string normal;
  bool any = false, mark = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      normal += *p;
      any = true;
    } else if ((*p == '.' || *p == ',') && !mark) {
      normal += '.';
      mark = true;
      any = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  std::string text = "0" + normal;
  if (text.back() == '.') text += '0';
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

int StringToFloat(const char* text, double* value) {
  if (!text || !*text) return 0;
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
    if (!*p) return 0;
  }
  double numerator = 0;
  if (!ReadNumber(p, &numerator)) return 0;
  double result = numerator;
  if (*p == '/') {
    ++p;
    double denominator = 0;
    if (!ReadNumber(p, &denominator) || denominator == 0) return 0;
    result = numerator / denominator;
  }
  if (*p) return 0;
  if (value) *value = negative ? -result : result;
  return 1;
}

void FormatDouble4p(double value, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  char text[400];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::size_t n = std::strlen(text);
  if (std::strchr(text, '.')) {
    while (n > 0 && text[n - 1] == '0') text[--n] = 0;
    if (n > 0 && text[n - 1] == '.') text[--n] = 0;
  }
  if (std::strcmp(text, "-0") == 0) std::strcpy(text, "0");
  std::snprintf(buffer, size, "%s", text);
}

void SetControlTextFromDouble4p(SMacDialogInfo* window, int controlId, double value) {
  char text[400];
  FormatDouble4p(value, text, sizeof text);
  MacCocoaDialogSetItemText(window, controlId, text);
}

void CentreDialog(SMacDialogInfo* window) {
  if (window) ZvCtlGetPlatform().CentreOnScreen(window);
}

void CentreDialogOverAnother(SMacDialogInfo* window, SMacDialogInfo* other) {
  if (window && other) ZvCtlGetPlatform().CentreOver(window, other);
}

void EnsureVisibleDialogPos(SMacDialogInfo* window) {
  int x = 0, y = 0;
  if (window && ZvCtlGetPlatform().GetDialogPos(window, &x, &y)) ZvCtlGetPlatform().SetDialogPos(window, x, y);
}
