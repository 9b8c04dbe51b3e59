// The application part of the view table: version and language, the
// preference the plug-in reads, idle procedures, modifier keys, cursors,
// beep and alerts, the cancel procedure; and the quiet default user interface
// with its queue of scripted prompt answers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "HostControl.h"
#include "HostDocument.h"
#include "HostImpl.h"
#include "HostPageSweep.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

namespace {

HostViewUi& DefaultUi() {
  static HostViewUi ui;
  return ui;
}

HostViewUi* gUi = nullptr;

struct IdleEntry {
  AVIdleProc proc;
  void* data;
  ASUns32 period;
  ASUns64 last;  // tick of registration or of the last run
  bool removed = false;
};

struct AppState {
  std::vector<IdleEntry> idle;
  ASUns64 virtualNow = 0;
  ASUns64 lastNow = 0;
  int idleDepth = 0;
  ASUns32 modifiers = 0;
  bool modifiersFromUi = false;
  std::deque<PromptAnswer> answers;
  std::deque<PopupChoice> choices;
  std::deque<PopupChoice> choiceFaults;
  ASInt32 cursor = kAVCursorArrow;
  bool cancelRequested = false;
  int commandDepth = 0;                                   // commands running (HostCommandRunning)
  std::vector<std::function<void()>> waitingForCommands;  // closes and saves held until none runs
};

AppState& App() {
  static AppState state;
  return state;
}

// Standard cursors are handed out as stable handles: the address of a slot.
struct CursorSlot {
  ASInt32 id;
};

AVCursor CursorHandle(ASInt32 id) {
  static std::vector<std::unique_ptr<CursorSlot>> slots;
  for (auto& s : slots)
    if (s->id == id) return reinterpret_cast<AVCursor>(s.get());
  slots.push_back(std::make_unique<CursorSlot>(CursorSlot{id}));
  return reinterpret_cast<AVCursor>(slots.back().get());
}

// Matches a queued answer's button against the alert's buttons: a number
// ("1".."3") or a button title, ignoring case.
ASInt32 ButtonNumber(const std::string& answer, const std::string* titles, int count) {
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] < '1' + count) return answer[0] - '0';
  for (int i = 0; i < count; ++i) {
    if (!titles[i].empty() && strcasecmp(titles[i].c_str(), answer.c_str()) == 0) return i + 1;
  }
  return 0;
}

std::string ValueOf(const PromptAnswer& a, const std::string& key) {
  for (const auto& [k, v] : a.values)
    if (k == key) return v;
  return {};
}

}  // namespace

// The default user interface ----------------------------------------------------

AVMenuItem HostViewUi::PopUpMenu(AVMenu menu, ASInt32, ASInt32, ASInt32 choice) {
  // A scripted choice wins over the caller's; one that names no item
  // chooses nothing, as a click outside the menu would.
  PopupChoice scripted;
  if (menu != nullptr && HostTakePopupChoice(&scripted)) {
    AVMenuItem item = HostPopupItemNamed(menu, scripted.item);
    if (item == nullptr) HostSetPopupChoiceFault(scripted);
    return item;
  }
  if (menu == nullptr || choice < 0 || choice >= static_cast<ASInt32>(menu->items.size())) return nullptr;
  return menu->items[choice];
}

ASUns32 HostViewUi::Modifiers() { return App().modifiers; }

void HostViewUi::Beep() {}

ASInt32 HostViewUi::Alert(ASInt32, const std::string& message, const std::string& b1, const std::string& b2,
                          const std::string& b3) {
  std::fprintf(stderr, "pdfhost: alert: %s\n", message.c_str());
  const std::string titles[3] = {b1.empty() ? std::string("OK") : b1, b2, b3};
  const int count = b3.empty() ? (b2.empty() ? 1 : 2) : 3;
  // The next queued answer is this alert's only when it names one of its
  // buttons; otherwise it stays queued for the dialog it was written for (a
  // question or an error alert in between must not swallow a wizard's
  // "Next"), and the alert takes its first button.
  auto& queued = App().answers;
  if (!queued.empty()) {
    const ASInt32 n = ButtonNumber(queued.front().button, titles, count);
    if (n != 0) {
      queued.pop_front();
      return n;
    }
  }
  return 1;
}

bool HostViewUi::ChooseFileToOpen(const std::string&, std::string* path) {
  PromptAnswer answer;
  if (!HostTakePromptAnswer(&answer)) return false;
  if (strcasecmp(answer.button.c_str(), "Open") != 0) return false;
  // A file dialog answers a full path.
  *path = AbsolutePosixPath(ValueOf(answer, "file"));
  return !path->empty();
}

bool HostViewUi::ChooseFileToSave(const std::string&, const std::string&, std::string* path) {
  PromptAnswer answer;
  if (!HostTakePromptAnswer(&answer)) return false;
  if (strcasecmp(answer.button.c_str(), "Save") != 0) return false;
  // A file dialog answers a full path.
  *path = AbsolutePosixPath(ValueOf(answer, "file"));
  return !path->empty();
}

bool HostViewUi::ChoosePage(ASInt32, ASInt32 count, ASInt32* page) {
  PromptAnswer answer;
  if (!HostTakePromptAnswer(&answer)) return false;
  if (strcasecmp(answer.button.c_str(), "OK") != 0) return false;
  char* end = nullptr;
  const std::string text = ValueOf(answer, "page");
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || number < 1 || number > count) return false;
  *page = static_cast<ASInt32>(number);
  return true;
}

void HostTextSetUtf8(ASText text, const std::string& utf8) {
  ASTextSetUnicode(text, reinterpret_cast<const ASUTF16Val*>(utf8.c_str()), kUTF8);
}

HostViewUi& HostUi() { return gUi ? *gUi : DefaultUi(); }
void HostSetViewUi(HostViewUi* ui) { gUi = ui; }

ASTArraySize HostCopyToBuffer(const std::string& text, char* buffer, ASTArraySize size) {
  if (buffer != nullptr && size > 0) {
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<ASTArraySize>(text.size());
}

// Prompt answers ------------------------------------------------------------------

void HostQueuePromptAnswer(PromptAnswer answer) { App().answers.push_back(std::move(answer)); }

bool HostTakePromptAnswer(PromptAnswer* answer) {
  auto& q = App().answers;
  if (q.empty()) return false;
  *answer = std::move(q.front());
  q.pop_front();
  return true;
}

size_t HostQueuedPromptAnswers() { return App().answers.size(); }

void HostQueuePopupChoice(PopupChoice choice) { App().choices.push_back(std::move(choice)); }

bool HostTakePopupChoice(PopupChoice* choice) {
  auto& q = App().choices;
  if (q.empty()) return false;
  *choice = std::move(q.front());
  q.pop_front();
  return true;
}

size_t HostQueuedPopupChoices() { return App().choices.size(); }

void HostSetPopupChoiceFault(const PopupChoice& choice) { App().choiceFaults.push_back(choice); }

bool HostTakePopupChoiceFault(PopupChoice* choice) {
  auto& q = App().choiceFaults;
  if (q.empty()) return false;
  *choice = std::move(q.front());
  q.pop_front();
  return true;
}

// Version, language, preferences ------------------------------------------------------

namespace {
ASInt16 gReportedMajor = kAVHostMajorVersion;
ASInt16 gReportedMinor = kAVHostMinorVersion;
}  // namespace

void HostSetReportedVersion(short major, short minor) {
  gReportedMajor = major;
  gReportedMinor = minor;
}

void AVAppGetVersion(ASInt16* major, ASInt16* minor) {
  if (major) *major = gReportedMajor;
  if (minor) *minor = gReportedMinor;
}

void AVAppGetVersionEx(AVVersionRec* version) {
  if (version == nullptr || version->size < sizeof(AVVersionRec))
    ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm));
  version->major = static_cast<ASUns32>(gReportedMajor);
  version->minor = static_cast<ASUns32>(gReportedMinor);
  version->micro = 0;
  version->build = 0;
}

ASBool AVAppGetLanguage(char* buffer, ASSize_t bufferSize) {
  // The three-letter code of the user's language, from the environment.
  static const struct {
    const char* prefix;
    const char* code;
  } kLanguages[] = {{"de", "DEU"}, {"fr", "FRA"}, {"it", "ITA"}, {"es", "ESP"}, {"nl", "NLD"},
                    {"sv", "SVE"}, {"da", "DAN"}, {"ja", "JPN"}, {"pt", "PTB"}, {"fi", "SUO"}};
  std::string code = "ENU";
  const char* lang = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    lang = std::getenv(var);
    if (lang != nullptr && *lang != '\0') break;
  }
  if (lang != nullptr) {
    for (const auto& l : kLanguages)
      if (std::strncmp(lang, l.prefix, 2) == 0) code = l.code;
  }
  if (buffer == nullptr || bufferSize < 4) return false;
  HostCopyToBuffer(code, buffer, static_cast<ASTArraySize>(bufferSize));
  return true;
}

void* AVAppGetPreference(ASInt32 preference) {
  // Preferences are answered as numbers in the pointer, as the original does.
  if (preference == kAVPrefsPageUnits) return reinterpret_cast<void*>(static_cast<std::intptr_t>(kAVUnitsPoints));
  return nullptr;
}

// Commands ----------------------------------------------------------------------------

bool HostCommandRunning() { return App().commandDepth > 0; }

// The page operations of a command leave the sweep of what they changed to
// its end (HostPageSweep.h), so that a command that changes many pages
// walks each document once.
void AVAppBeginCommand() {
  ++App().commandDepth;
  PageSweepBeginBatch();
}

void AVAppEndCommand() {
  auto& app = App();
  if (app.commandDepth <= 0) return;  // an end without its begin changes nothing
  PageSweepEndBatch();
  if (--app.commandDepth > 0 || app.waitingForCommands.empty()) return;
  // Run from the event loop, not inside the stack of the command that ended.
  HostUi().RunLater([waiting = std::move(app.waitingForCommands)]() mutable {
    for (auto& request : waiting) HostWhenNoCommandRuns(std::move(request));
  });
  app.waitingForCommands.clear();
}

HostCommandScope::HostCommandScope(bool counts) : counts_(counts) {
  if (counts_) AVAppBeginCommand();
}
HostCommandScope::~HostCommandScope() {
  if (counts_) AVAppEndCommand();
}

void HostWhenNoCommandRuns(std::function<void()> request) {
  if (!request) return;
  if (!HostCommandRunning()) request();
  else App().waitingForCommands.push_back(std::move(request));
}

// Idle procedures ---------------------------------------------------------------------

void AVAppRegisterIdleProc(AVIdleProc proc, void* clientData, ASUns32 period) {
  if (proc == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm));
  App().idle.push_back(IdleEntry{proc, clientData, period, App().lastNow});
}

void AVAppUnregisterIdleProc(AVIdleProc proc, void* clientData) {
  auto& idle = App().idle;
  for (auto& e : idle)
    if (!e.removed && e.proc == proc && e.data == clientData) {
      e.removed = true;
      break;
    }
  if (App().idleDepth == 0) std::erase_if(idle, [](const IdleEntry& e) { return e.removed; });
}

void HostIdleRunAt(ASUns64 nowTicks) {
  AppState& app = App();
  // One clock: a script's idle step may have moved it past the windowed
  // face's real clock, which then never sets it back.
  nowTicks = std::max(nowTicks, app.lastNow);
  app.lastNow = nowTicks;
  ++app.idleDepth;
  // Procedures registered during this pass are appended and not reached:
  // the count is taken first.
  const size_t count = app.idle.size();
  for (size_t i = 0; i < count; ++i) {
    IdleEntry& e = app.idle[i];
    if (e.removed || nowTicks < e.last + e.period) continue;
    e.last = nowTicks;
    AVIdleProc proc = e.proc;
    void* data = e.data;
    try {
      proc(data);
    } catch (...) {
      HostReportProcedureFailure("an idle procedure");
    }
  }
  if (--app.idleDepth == 0) std::erase_if(app.idle, [](const IdleEntry& e) { return e.removed; });
}

void HostIdleAdvance(ASUns64 ticks) {
  // Goes on from where the clock stands (the windowed face's real clock may
  // have moved it), so the procedures registered meanwhile come due.
  App().virtualNow = std::max(App().virtualNow, App().lastNow);
  for (ASUns64 i = 0; i < ticks; ++i) HostIdleRunAt(++App().virtualNow);
}

ASUns64 HostIdleNow() { return App().lastNow; }

size_t HostIdleProcCount() { return App().idle.size(); }

// Modifier keys, cursors, beep, alerts -------------------------------------------------------

void HostSetModifiers(ASUns32 modifiers) { App().modifiers = modifiers; }
void HostSetModifiersFromUi(bool fromUi) { App().modifiersFromUi = fromUi; }

ASUns32 AVSysGetModifiers() { return App().modifiersFromUi ? HostUi().Modifiers() : App().modifiers; }

AVCursor AVSysGetStandardCursor(ASInt32 cursorID) { return CursorHandle(cursorID); }

void AVSysSetCursor(AVCursor cursor) {
  const ASInt32 id = cursor ? reinterpret_cast<CursorSlot*>(cursor)->id : kAVCursorArrow;
  App().cursor = id;
  HostUi().SetCursor(id);
}

AVCursor AVSysGetCursor() { return CursorHandle(App().cursor); }

void AVSysBeep(ASInt32) { HostUi().Beep(); }

ASInt32 AVAlert(ASInt32 iconType, const char* message, const char* button1, const char* button2, const char* button3,
                ASBool beep) {
  if (beep) HostUi().Beep();
  return HostUi().Alert(iconType, message ? message : "", button1 ? button1 : "", button2 ? button2 : "",
                        button3 ? button3 : "");
}

void HostReportError(ASErrorCode code) {
  char text[512];
  AVAlert(kAVAlertStop, ASGetErrorString(code, text, sizeof text), "OK", nullptr, nullptr, true);
}

void AVAlertNote(const char* message) { AVAlert(kAVAlertNote, message, "OK", nullptr, nullptr, false); }

ASBool AVAlertConfirm(const char* message) {
  return AVAlert(kAVAlertCaution, message, "OK", "Cancel", nullptr, false) == 1;
}

// Cancel procedure ------------------------------------------------------------------

namespace {
ASBool HostCancelProc(void*) { return App().cancelRequested; }
}  // namespace

void HostSetCancelRequested(bool requested) { App().cancelRequested = requested; }

AVCancelProc AVAppGetCancelProc(void** cancelProcClientData) {
  if (cancelProcClientData) *cancelProcClientData = nullptr;
  return &HostCancelProc;
}

}  // namespace zvhost
