// Message output: the one dispatcher by output mode, questions, the own
// alerts (through the replaceable hooks) and the failure report of a task
// that raised. Collecting into a cabinet is in MessageCollect.cpp.
#include "core/messages/MessageOutput.h"

#include "core/messages/MessageAlertIcon.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "core/text/PlatformNative.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

ASInt32 gAutoMessageMode = 2;
ASInt16 gInternalSilentFlag = 0;
ASInt16 gAuto1NoStringLookup = 0;

namespace {

AutoMessageFilterProc gFilter = nullptr;
void* gDestination = nullptr;
std::string gAlertTitle;

bool gAlertLookupUnderWay = false;
bool gConfirmLookupUnderWay = false;

bool gNoUserToAsk = false;

// The kind of the alert being shown (MessageAlertKind).
EAutoMessageType gAlertKind = kAutoMessageNote;

// Sets the alert kind for the life of one alert.
class AlertKindScope {
 public:
  explicit AlertKindScope(EAutoMessageType kind) : saved_(gAlertKind) { gAlertKind = kind; }
  ~AlertKindScope() { gAlertKind = saved_; }
  AlertKindScope(const AlertKindScope&) = delete;
  AlertKindScope& operator=(const AlertKindScope&) = delete;

 private:
  EAutoMessageType saved_;
};

ASErrorCode gPromptError = 0;
bool gPromptErrorRegistered = false;

// --- The default hooks: no windows, the standard error stream. ---

int DefaultAlert(const char* /*title*/, const char* text, const char* const* /*buttons*/, int /*count*/) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  return 1;
}

// With no one to ask, a question is written out and answered Cancel, the
// answer that changes nothing.
int DefaultConfirm(const char* question, const char* /*informative*/, const char* /*ok*/, const char* /*cancel*/) {
  std::fprintf(stderr, "%s\n", question ? question : "");
  return 0;
}

// The host's alert with the icon of the kind being output (MessageAlertKind);
// where the host does not offer it, the standard error stream.
void DefaultHostAlert(const char* nativeText) {
  if (MessageHostAlert(gAlertKind, nativeText)) return;
  long needed = PlatformNativeToUTF8BytesNeededTerm(nativeText);
  std::string text(static_cast<size_t>(needed), '\0');
  PlatformNativeToUTF8Term(nativeText, text.data(), needed, '?');
  std::fprintf(stderr, "%s\n", text.c_str());
}

SMessageAlertHooks gHooks = {DefaultAlert, DefaultConfirm, DefaultHostAlert};

// A UTF-8 text in the platform's native encoding (what the host's alerts take).
std::string NativeText(const char* text) {
  long needed = UTF8ToPlatformNativeBytesNeededTerm(text);
  std::string native(static_cast<size_t>(needed), '\0');
  UTF8ToPlatformNativeTerm(text, native.data(), needed, '?');
  return native;
}

// With no user to see a window (headless runs), an error goes to the host's
// stop alert: the host then knows that the work failed (its script fails the
// step) instead of finding the text on the standard error stream only.
// False where the host offers no alert.
bool ErrorToHost(const char* text) { return MessageHostAlert(kAutoMessageError, NativeText(text).c_str()); }

// The text of a button key, or fallback when the lookup is not allowed now,
// fails, is empty or yields the key.
std::string ButtonText(const char* key, const char* fallback, bool& underWay) {
  if (underWay || gAuto1NoStringLookup) return fallback;
  underWay = true;
  std::string text = fallback;
  try {
    const char* found = GetSystemMessage(key);
    if (found && *found && std::strcmp(found, key) != 0) text = found;
  } catch (...) {
    // A failing lookup leaves the built-in text.
  }
  underWay = false;
  return text;
}

// The system's own question (the informative text is the short product name).
int MacConfirmUTF8(const char* question) {
  std::string ok = ButtonText("common.button.ok", "OK", gConfirmLookupUnderWay);
  std::string cancel = ButtonText("common.button.cancel", "Cancel", gConfirmLookupUnderWay);
  return gHooks.confirm(question, CurrentProductString(kCurrentProductShortName), ok.c_str(), cancel.c_str()) == 1 ? 1
                                                                                                                   : 0;
}

// The one dispatcher.
void StdAlert(const char* text, EAutoMessageType type) {
  if (!text) text = "";
  // The modes that show a message to a user: the host's alert and the own alert.
  const ASInt32 m = gAutoMessageMode;
  const bool shown = m != 0 && m != 1 && m != 3 && m != 5 && m != 6;
  if (shown && gNoUserToAsk && type == kAutoMessageError && ErrorToHost(text)) return;
  switch (gAutoMessageMode) {
    case 0:
    case 3: return;
    case 1: std::fprintf(stderr, "%s%s\n", type == kAutoMessageNote ? "-- " : "", text); return;
    case 2: {
      AlertKindScope kind(type);
      gHooks.hostAlert(NativeText(text).c_str());
      return;
    }
    case 5:
    case 6:
      if (!gFilter) {
        ZvCtlAlert("Error", "Message filtering not active");
        return;
      }
      gFilter(text, type, gDestination);
      return;
    default: {
      AlertKindScope kind(type);
      ZvCtlAlert(gAlertTitle.c_str(), text);
      return;
    }
  }
}

int AnswerByDefault(int defaultAnswer) {
  if (defaultAnswer == 1) return 1;
  if (defaultAnswer == 2) return 0;
  ASRaise(AutoMessagePromptErrorCode());
}

// With no user to ask (headless runs), a question with a default goes to
// the host's alert, which takes an answer a script queued for it ("OK" or
// "Cancel", the question's buttons) and otherwise answers its first button:
// the default answer's button comes first, so an unanswered question keeps
// its default. A question without a default is not offered (nothing could
// answer it when no answer is queued); it, and any question where the host
// offers no alert, is written on the standard error stream and answered as
// during automation.
int AskHostWithDefault(const char* text, int defaultAnswer) {
  if (defaultAnswer == 1 || defaultAnswer == 2) {
    const std::string ok = ButtonText("common.button.ok", "OK", gConfirmLookupUnderWay);
    const std::string cancel = ButtonText("common.button.cancel", "Cancel", gConfirmLookupUnderWay);
    const bool yesFirst = defaultAnswer == 1;
    const std::string native = NativeText(text);
    try {
      const ASInt32 button =
          AVAlert(MessageAlertIcon(kAutoMessageConfirm), native.c_str(), yesFirst ? ok.c_str() : cancel.c_str(),
                  yesFirst ? cancel.c_str() : ok.c_str(), nullptr, false);
      return (button == 1) == yesFirst ? 1 : 0;
    } catch (const HostException&) {
      // No alert in this host: the stream below.
    }
  }
  std::fprintf(stderr, "%s\n", text);
  return AnswerByDefault(defaultAnswer);
}

}  // namespace

ASErrorCode AutoMessagePromptErrorCode() {
  if (!gPromptErrorRegistered) {
    gPromptError =
        ASRegisterErrorString(ErrSuppressable, "Internal error, unexpected request for a prompt during automation");
    gPromptErrorRegistered = true;
  }
  return gPromptError;
}

void OutputMessageUTF8(const char* text, EAutoMessageType type) {
  if (gInternalSilentFlag) return;
  StdAlert(text, type == kAutoMessageConfirm ? kAutoMessageError : type);
}

void NoteMessageUTF8(const char* text) { OutputMessageUTF8(text, kAutoMessageNote); }
void WarnMessageUTF8(const char* text) { OutputMessageUTF8(text, kAutoMessageWarning); }
void ErrMessageUTF8(const char* text) { OutputMessageUTF8(text, kAutoMessageError); }

void ErrMessagePlatform(const char* text) {
  if (!text) text = "";
  long needed = PlatformNativeToUTF8BytesNeededTerm(text);
  std::string utf8(static_cast<size_t>(needed), '\0');
  PlatformNativeToUTF8Term(text, utf8.data(), needed, '?');
  ErrMessageUTF8(utf8.c_str());
}

int ConfirmMessageUTF8(const char* text, int defaultAnswer) {
  if (gAutoMessageMode == 6) {
    if (gFilter) gFilter(text ? text : "", kAutoMessageConfirm, gDestination);
    return AnswerByDefault(defaultAnswer);
  }
  if (gInternalSilentFlag) return AnswerByDefault(defaultAnswer);
  if (gNoUserToAsk) return AskHostWithDefault(text ? text : "", defaultAnswer);
  return MacConfirmUTF8(text ? text : "");
}

void SetAlertZvCtlMode(const char* title) {
  gAlertTitle = title ? title : "";
  gAutoMessageMode = 4;
}

void SaveAutoMessageState(SAutoMessageState* state) {
  state->mode = gAutoMessageMode;
  state->filter = gFilter;
  state->destination = gDestination;
}

void RestoreAutoMessageState(const SAutoMessageState* state) {
  gAutoMessageMode = state->mode;
  gFilter = state->filter;
  gDestination = state->destination;
}

int ZvCtlAlert(const char* title, const char* text) {
  std::string ok = ButtonText("common.button.ok", "OK", gAlertLookupUnderWay);
  const char* buttons[1] = {ok.c_str()};
  return gHooks.alert(title && *title ? title : "Alert", text ? text : "", buttons, 1);
}

int ZvCtlAlertCustomButtons(const char* title, const char* text, const char* first, const char* second,
                            const char* third) {
  const char* useTitle = title && *title ? title : !gAlertTitle.empty() ? gAlertTitle.c_str() : "Alert";
  const char* buttons[3] = {first ? first : "OK", second, third};
  int count = third && second ? 3 : second ? 2 : 1;
  AlertKindScope kind(count >= 2 ? kAutoMessageConfirm : gAlertKind);
  int result = gHooks.alert(useTitle, text ? text : "", buttons, count);
  if (result >= 1 && result <= 4) return result;
  if (result == 7) return 2;
  return count;
}

void AutoExceptionMessageUTF8(const char* taskName, ASErrorCode code) {
  std::string report = GetSystemMessage("common.task.failed1");
  report += taskName ? taskName : "?";
  report += GetSystemMessage("common.task.failed2");

  // The host's text whole, however long: the buffer grows until it is not filled.
  std::vector<char> hostText(256);
  for (;;) {
    hostText[0] = '\0';
    ASGetErrorString(code, hostText.data(), hostText.size());
    hostText.back() = '\0';
    if (std::strlen(hostText.data()) + 1 < hostText.size() || hostText.size() >= (std::size_t{1} << 20)) break;
    hostText.resize(hostText.size() * 2);
  }
  std::string errorText;
  if (ExpandMREF(hostText.data(), &errorText)) {
  } else if (hostText[0]) {
    long needed = PlatformNativeToUTF8BytesNeededTerm(hostText.data());
    errorText.assign(static_cast<size_t>(needed), '\0');
    PlatformNativeToUTF8Term(hostText.data(), errorText.data(), needed, '?');
    errorText.resize(std::strlen(errorText.c_str()));
  }
  if (errorText.empty()) {
    char hex[32];
    const SFormatArg arg[] = {SFormatArg(static_cast<unsigned>(code))};
    FormatChecked(hex, sizeof hex, "Exception 0x%08x", arg, 1);
    errorText = hex;
  }
  report += errorText;
  if (!gInternalSilentFlag) ErrMessageUTF8(report.c_str());
}

void AutoExceptionMessageCurrent(const char* taskName) noexcept {
  try {
    try {
      throw;
    } catch (const HostException& e) {
      AutoExceptionMessageUTF8(taskName, e.code());
    } catch (const std::bad_alloc&) {
      AutoExceptionMessageUTF8(taskName, ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
    } catch (const std::exception& e) {
      if (!gInternalSilentFlag)
        ErrMessageUTF8((std::string(GetSystemMessage("common.task.failed1")) + (taskName ? taskName : "?") +
                        GetSystemMessage("common.task.failed2") + e.what())
                           .c_str());
    }
  } catch (...) {
    // Not even the report could be made (no memory left for it), or the
    // error is of no kind this system raises: nothing more can be said.
  }
}

void TraceLog(const char* /*text*/) {}

void SetMessageAlertHooks(const SMessageAlertHooks* hooks) {
  gHooks.alert = hooks && hooks->alert ? hooks->alert : DefaultAlert;
  gHooks.confirm = hooks && hooks->confirm ? hooks->confirm : DefaultConfirm;
  gHooks.hostAlert = hooks && hooks->hostAlert ? hooks->hostAlert : DefaultHostAlert;
}

EAutoMessageType MessageAlertKind() { return gAlertKind; }

ASInt32 MessageAlertIcon(EAutoMessageType kind) {
  switch (kind) {
    case kAutoMessageNote: return kAVAlertNote;
    case kAutoMessageWarning: return kAVAlertCaution;
    case kAutoMessageError: return kAVAlertStop;
    case kAutoMessageConfirm: return kAVAlertQuestion;
  }
  return kAVAlertNote;
}

bool MessageHostAlert(EAutoMessageType kind, const char* nativeText) {
  try {
    AVAlert(MessageAlertIcon(kind), nativeText ? nativeText : "", "OK", nullptr, nullptr, false);
    return true;
  } catch (const HostException&) {
    return false;
  }
}

void SetMessageNoUserToAsk(bool on) { gNoUserToAsk = on; }
bool MessageNoUserToAsk() { return gNoUserToAsk; }
