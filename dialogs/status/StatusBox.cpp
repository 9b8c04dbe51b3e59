// The status box: its description, its process-wide state, the Escape poll,
// the progress monitor and the saved-state stack.
#include "dialogs/status/StatusBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {

constexpr short kTextId = 100;
constexpr short kFirstMarkId = 101;
constexpr int kMarkCount = 10;
constexpr std::uint32_t kBoxFlags = 1035;         // frees description and run data at close, no title bar
constexpr const char* kMarkOn = "\xE2\x97\x8F";   // filled circle
constexpr const char* kMarkOff = "\xE2\x97\x8B";  // empty circle

struct SavedState {
  bool statusCancel;
  bool generalCancel;
  ASInt32 duration;
  ASInt32 value;
  bool autoClose;
};

struct StatusBoxState {
  bool display = true;
  SMacDialogInfo* window = nullptr;
  std::string title;
  bool statusCancel = false;
  bool generalCancel = false;
  int marks = 0;
  long long lastPollTime = -1;
  int lastPollMarks = -1;
  ASInt32 duration = 10;
  ASInt32 value = 0;
  // The position as the work gave it, before the marks' limits (for the report).
  ASInt32 reportedDuration = 0;
  ASInt32 reportedValue = 0;
  bool autoClose = false;
  std::vector<SavedState> saved;
  StatusBoxKeySource keySource = nullptr;
  void* keyUserData = nullptr;
  StatusBoxClock clock = nullptr;
  bool stderrReport = false;
  long long lastReportTime = -1;
};

StatusBoxState& State() {
  static StatusBoxState state;
  return state;
}

long long NowSeconds() {
  StatusBoxState& s = State();
  if (s.clock) return s.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* Message(const char* key) {
  const char* text = GetSystemMessage(key);
  return text ? text : key;
}

void Redraw() {
  StatusBoxState& s = State();
  if (s.window) ZvCtlGetPlatform().RedrawNow(s.window);
}

void ReportText(const char* text) {
  if (State().stderrReport) std::fprintf(stderr, "status: %s\n", text);
}

// Reports the position of the work ("120 of 1158") at most once a second,
// and once more when it reaches its end.
void ReportPosition() {
  StatusBoxState& s = State();
  if (!s.stderrReport || s.reportedDuration <= 0) return;
  const bool atEnd = s.reportedValue >= s.reportedDuration;
  long long now = NowSeconds();
  if (!atEnd && now == s.lastReportTime) return;
  s.lastReportTime = now;
  std::fprintf(stderr, "progress: %ld of %ld\n", static_cast<long>(s.reportedValue),
               static_cast<long>(s.reportedDuration));
}

// Fills or empties the marks one by one from the current count to the new one.
void ShowMarks(int count) {
  StatusBoxState& s = State();
  count = std::clamp(count, 0, kMarkCount);
  for (; s.marks < count; ++s.marks)
    if (s.window) MacCocoaDialogSetItemText(s.window, kFirstMarkId + s.marks, kMarkOn);
  for (; s.marks > count; --s.marks)
    if (s.window) MacCocoaDialogSetItemText(s.window, kFirstMarkId + s.marks - 1, kMarkOff);
  Redraw();
}

int OnBoxOpened(SMacDialogInfo* window, int, int, void*) {
  StatusBoxState& s = State();
  s.window = window;
  s.marks = 0;
  CentreDialog(window);
  return 0;
}

int OnBoxClosing(SMacDialogInfo*, int, int, void*) {
  StatusBoxState& s = State();
  s.statusCancel = true;
  s.window = nullptr;
  return 0;
}

SZvCtlDialog* NewStatusBoxDescription() {
  StatusBoxState& s = State();
  const char* title = s.title.empty() ? CurrentProductString(kCurrentProductShortName) : s.title.c_str();
  // Held until it is complete, so that an allocation failing on the way frees it.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title ? title : "", kBoxFlags));
  SZvCtlDialog* d = dialog.get();
  ZvCtlDialogSuggestSize(d, 300, 0);
  SZvCtlElem* text =
      ZvCtlAddNewElement(d, zvCtlStaticText, 0xa00000, kTextId, Message("uistatbx.status.default"), nullptr);
  ZvCtlForceElementSize(0, 100, text);
  // The texts set while work runs are longer than the first one: the text
  // takes the box's whole width so that they wrap there, not at the width
  // of the first text.
  ZvCtlOrFlags2(text, zvCtlFlag2_FillAvailable);
  ZvCtlSetActionCallback(text, zvCtlTrigAfterLoad, OnBoxOpened, nullptr);
  ZvCtlSetActionCallback(text, zvCtlTrigClosing, OnBoxClosing, nullptr);
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Centre, 0, "", nullptr);
  for (int i = 0; i < kMarkCount; ++i)
    ZvCtlAddNewElement(d, zvCtlStaticText, i + 1 < kMarkCount ? 0x800010 : 0x800000,
                       static_cast<short>(kFirstMarkId + i), kMarkOff, row);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Centre, 0, Message("uistatbx.esc"), nullptr);
  return dialog.release();
}

// Takes the pending key events; a released Escape while the box is open cancels.
// Within one three-second slot with no new marks it answers the remembered
// cancel rather than 0, on purpose: a cancel seen once is never lost.
ASBool PollForEscape() {
  StatusBoxState& s = State();
  if (!s.display) return 0;
  long long now = NowSeconds();
  if (s.lastPollTime >= 0 && now / 3 == s.lastPollTime / 3 && s.marks == s.lastPollMarks) return s.statusCancel;
  bool escape = s.keySource && s.keySource(s.keyUserData);
  if (escape && s.window) {
    s.statusCancel = true;
    s.generalCancel = true;
    const char* text = Message("uistatbx.status.cancelled");
    MacCocoaDialogSetItemText(s.window, kTextId, text);
    Redraw();
    ReportText(text);
    ZvCtlGetHost().Beep();
  }
  s.lastPollTime = now;
  s.lastPollMarks = s.marks;
  return s.statusCancel;
}

// ---- Progress monitor procedures ----
void MonitorBegin(void*) {
  StatusBoxState& s = State();
  s.statusCancel = false;
  if (s.display) OpenStatusBox();
  s.value = 0;
  s.duration = 10;
  s.reportedValue = 0;
  s.reportedDuration = 0;
}

void MonitorEnd(void*) {
  StatusBoxState& s = State();
  if (!s.window) return;
  if (s.autoClose) CloseStatusBox();
  else ShowMarks(kMarkCount);
}

void MonitorSetDuration(ASInt32 duration, void*) {
  StatusBoxState& s = State();
  s.duration = std::clamp<ASInt32>(duration, 1, 32767);
  s.reportedDuration = duration;
  s.reportedValue = 0;
  ShowMarks(0);
}

void MonitorSetValue(ASInt32 value, void*) {
  StatusBoxState& s = State();
  // Limited from below too: a value near the smallest 32-bit number would
  // overflow the arithmetic below (it shows no marks either way).
  s.value = std::clamp<ASInt32>(value, -32767, 32767);
  // The duration is 1..32767 and the value within +-32767, so this fits in 32 bits.
  ShowMarks((s.value * 10 + s.duration / 2) / s.duration);
  const bool moved = value != s.reportedValue;
  s.reportedValue = value;
  if (moved) ReportPosition();
}

ASInt32 MonitorGetDuration(void*) { return State().duration; }
ASInt32 MonitorGetValue(void*) { return State().value; }

ASProgressMonitorRec gMonitor = {
    sizeof(ASProgressMonitorRec), MonitorBegin,    MonitorEnd, MonitorSetDuration, MonitorSetValue,
    MonitorGetDuration,           MonitorGetValue, nullptr};

}  // namespace

void OpenStatusBox() {
  StatusBoxState& s = State();
  s.statusCancel = false;
  if (!s.display) return;
  if (s.window) {
    ZvCtlGetPlatform().WindowToFront(s.window);
    return;
  }
  ZvCtlDialogPtr dialog(NewStatusBoxDescription());
  SZvCtlData* data = ZvCtlCreateData(dialog.get());  // both freed by the box at close (its flags)
  dialog.release();
  SMacDialogInfo* window = ZvCtlPlatformTestModeless(data, nullptr);
  if (window && DialogTraceWindowIsLive(window)) s.window = window;
}

void CloseStatusBox() {
  StatusBoxState& s = State();
  if (!s.display || !s.window) return;
  SMacDialogInfo* window = s.window;
  ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
  s.window = nullptr;
}

void SetStatusBoxTextUtf8(const char* text) {
  StatusBoxState& s = State();
  s.statusCancel = false;
  if (!text) text = "";
  if (s.display && !s.window) OpenStatusBox();
  if (s.window) {
    MacCocoaDialogSetItemText(s.window, kTextId, text);
    Redraw();
  }
  ReportText(text);
}

void SetStatusBoxTitleUtf8(const char* title) {
  std::string t = title ? title : "";
  if (t.size() > 99) {
    std::size_t n = 99;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    t.resize(n);
  }
  State().title = t;
}

ASBool TestStatusCancelFlag() { return State().statusCancel; }
ASBool ZvCancelTestFlag() { return State().generalCancel; }
void ZvCancelClearFlag() {
  State().statusCancel = false;
  State().generalCancel = false;
}

ASBool CheckStatusBoxCancel(void*) {
  if (!State().display) return 0;
  PollForEscape();
  return State().statusCancel;
}

ASBool CheckStatusBoxZvCancel(void*) {
  StatusBoxState& s = State();
  if (!s.display) return 0;
  if (s.generalCancel) return 1;
  PollForEscape();
  return s.generalCancel;
}

ASCancelProc StatusBoxGetCancelProc(void** clientData) {
  if (clientData) *clientData = nullptr;
  return CheckStatusBoxCancel;
}

ASCancelProc StatusBoxGetZvCancelProc(void** clientData) {
  if (clientData) *clientData = nullptr;
  return CheckStatusBoxZvCancel;
}

ASProgressMonitor StatusBoxGetProgressMonitor(void** clientData, ASBool autoClose) {
  if (clientData) *clientData = nullptr;
  State().autoClose = autoClose != 0;
  return &gMonitor;
}

void PushStatusBox() {
  StatusBoxState& s = State();
  s.saved.push_back({s.statusCancel, s.generalCancel, s.duration, s.value, s.autoClose});
}

void PopStatusBox() {
  StatusBoxState& s = State();
  if (s.saved.empty()) return;
  SavedState top = s.saved.back();
  s.saved.pop_back();
  CloseStatusBox();
  s.statusCancel = top.statusCancel;
  s.generalCancel = top.generalCancel;
  // A nested operation's monitor must not leave the outer one closing the
  // box at its end: that close would read as the user's cancel.
  s.autoClose = top.autoClose;
}

void StatusBoxSetDisplay(bool on) { State().display = on; }

void StatusBoxSetKeySource(StatusBoxKeySource source, void* userData) {
  State().keySource = source;
  State().keyUserData = userData;
}

void StatusBoxSetClock(StatusBoxClock clock) {
  State().clock = clock;
  State().lastPollTime = -1;
  State().lastReportTime = -1;
}

void StatusBoxSetStderrReport(bool on) { State().stderrReport = on; }
int StatusBoxMarksShown() { return State().marks; }
bool StatusBoxIsOpen() { return State().window != nullptr; }
