// The manuals, the version text and the web-address launcher: see HelpManuals.h.
#include "shell/HelpManuals.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/files/ZvPathText.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageAlertIcon.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "core/platform/ZvBundle.h"
#include "core/platform/ZvPlatformVersion.h"
#include "core/platform/ZvWeb.h"
#include "core/text/Utf8.h"
#include "dialogs/DocHelpers.h"
#include "host/api/AVNotifications.h"
#include "host/api/HostException.h"
#include "pdf/memfile/PdfMemFile.h"
#include "shell/GeneralPrefs.h"
#include "shell/PlugInMain.h"

namespace {

struct SManualState {
  AVDoc slots[3] = {};  // getting started, guide (and icons), read-me
  bool notificationRegistered = false;
  SWebLaunchSeams seams;
};

SManualState& State() {
  static SManualState state;
  return state;
}

const char* KindWord(EManualType kind) {
  switch (kind) {
    case kManualGettingStarted: return " gs";
    case kManualGuide: return " gd";
    case kManualReadMe: return " readme";
    default: return " icons";
  }
}

int SlotOf(EManualType kind) {
  switch (kind) {
    case kManualGettingStarted: return 0;
    case kManualReadMe: return 2;
    default: return 1;
  }
}

std::string CutWhole(std::string text, std::size_t limit) {
  text.resize(UTF8CutLength(text.c_str(), text.size(), limit));
  return text;
}

void ManualClosed(AVDoc doc, void*) {
  for (AVDoc& slot : State().slots)
    if (slot == doc) slot = nullptr;
}

// A host-name look-up on a thread of its own, so that a resolver that does
// not answer never holds up the window: the caller waits at most the time
// given and the thread finishes on its own.
struct SLookup {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool found = false;
};

// The host part of an address: after the first ":" and its slashes, up to the
// next "/" (at most 99 bytes).
std::string HostOfAddress(const std::string& address) {
  std::size_t at = address.find(':');
  if (at == std::string::npos) return {};
  ++at;
  while (at < address.size() && address[at] == '/') ++at;
  const std::size_t end = address.find('/', at);
  return CutWhole(address.substr(at, end == std::string::npos ? std::string::npos : end - at), 99);
}

// The rows of the web-address table: an address prefix, the host name whose
// look-up chooses the row, and the replacement prefix and address. This
// system has no web site of its own: the hosts are in the reserved
// ".invalid" domain, which never resolves, so no row is ever chosen unless a
// test's resolver says so.
struct SWebRow {
  const char* prefix;
  const char* host;
  const char* replacementPrefix;
  const char* replacement;
};
constexpr SWebRow kWebRows[] = {
    {"http://www.velmar.invalid/", "www.velmar.invalid", "http://www.velmar.invalid/", "https://www.velmar.invalid/"},
    {"http://help.velmar.invalid/", "help.velmar.invalid", "http://help.velmar.invalid/",
     "https://help.velmar.invalid/"},
    {"http://shop.velmar.invalid/", "shop.velmar.invalid", "http://shop.velmar.invalid/",
     "https://shop.velmar.invalid/"},
};

// A language code as manual file names carry it: two or three letters, and
// optionally a hyphen with two to eight letters or digits ("en", "pt-BR").
bool IsLanguageCode(std::string_view code) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto run = [&](std::size_t at, bool digits) {
    std::size_t end = at;
    while (end < code.size() && (letter(code[end]) || (digits && code[end] >= '0' && code[end] <= '9'))) ++end;
    return end - at;
  };
  const std::size_t letters = run(0, false);
  if (letters < 2 || letters > 3) return false;
  if (letters == code.size()) return true;
  if (code[letters] != '-') return false;
  const std::size_t rest = run(letters + 1, true);
  return rest >= 2 && rest <= 8 && letters + 1 + rest == code.size();
}

bool Resolves(const char* host) {
  return State().seams.resolves ? State().seams.resolves(host) : HostNameResolvesWithin(host, 2000);
}

// Opens a manual (beside the bundle, or the icon document in it) as a
// document: its bytes are read under the rule of the plug-in's code and the
// document is opened from them in memory, so that what is shown is the file
// that passed (saving it in place is refused: it has no file on disk). Null
// when it is missing or refused, with the reason in *error; host errors pass.
PDDoc OpenManualFile(const std::string& path, int* error) {
  std::string bytes;
  int reason = ENOENT;
  if (path.empty() || !ZvBundleReadFile(path, &bytes, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  return PDDocOpenFromMemory(bytes);
}

}  // namespace

std::string ManualLanguage(const char* language) {
  if (language && IsLanguageCode(language)) return language;
  const ASAtom current = GetMessageTableCurrentLang(gSystemMessageTable);
  const char* text = current != ASAtomNull ? ASAtomGetString(current) : "";
  return IsLanguageCode(text) ? std::string(text) : std::string("en");
}

std::string FillManualFileName(EManualType kind, const char* language, bool inBundle) {
  // The icon document has no language: an empty one given stays empty.
  const std::string lang = language && *language == '\0' ? std::string() : ManualLanguage(language);
  std::string name = KindWord(kind);
  if (!lang.empty()) name += " " + lang;
  name += ".pdf";
  // Paths are used whole, however deep the plug-in is installed.
  if (inBundle) return ZvBundleHasResource(name.c_str() + 1) ? ZvBundleResourceFile(name.c_str() + 1) : std::string();
  std::string bundle;
  if (!PluginFileNameUTF8POSIXNative(&bundle)) return {};
  StripPluginFileName(&bundle);
  return bundle + name;
}

PDDoc OpenVFManualAsPDDoc(EManualType kind, const char* language, bool inBundle) {
  const std::string path = FillManualFileName(kind, language, inBundle);
  try {
    return OpenManualFile(path, nullptr);
  } catch (const HostException&) {
    return nullptr;
  }
}

bool VFManualExists(EManualType kind, const char* language) {
  const std::string path = FillManualFileName(kind, language, false);
  int error = 0;
  if (SafeFileFd(path.empty() ? -1 : ZvBundleOpenFile(path, &error)).valid()) return true;
  if ((AVSysGetModifiers() & 3) == 3) MessageHostAlert(kAutoMessageNote, (path + " not found").c_str());
  return false;
}

bool OpenVFManual(int, EManualType kind, const char* language) {
  AVDoc& slot = State().slots[SlotOf(kind)];
  try {
    if (slot) {
      AVDocToFrontIfPossible(slot, 0, nullptr);
      return true;
    }
    const std::string path = FillManualFileName(kind, language, false);
    int error = 0;
    PDDoc doc = OpenManualFile(path, &error);
    if (doc == nullptr) {
      // A manual the rule refused says why (another user could have changed it).
      const bool missing = error == 0 || error == ENOENT || error == ENOTDIR;
      const std::string why = missing ? std::string() : " (" + SafeFileErrorText(error) + ")";
      ErrMessageUTF8((std::string(GetSystemMessage("uiimp.2.manualmissingat")) + path + why).c_str());
      return false;
    }
    // The window is titled by the manual's name, not its file's.
    const char* name = kind == kManualGuide ? GetSystemMessage("dlg.help.15") : GetSystemMessage("dlg.help.10");
    const std::string title = std::string(CurrentProductString(kCurrentProductShortName)) + ": " + name;
    const std::unique_ptr<_t_ASText, ASTextDeleter> titleText(ASTextNewFromUTF8(title.c_str()));
    AVDoc window = AVDocOpenFromPDDoc(doc, titleText.get());
    if (window == nullptr) {
      PDDocClose(doc);
      return false;
    }
    slot = window;
    if (!State().notificationRegistered) {
      State().notificationRegistered = true;
      AVAppRegisterNotification(AVDocDidCloseNSEL, ASAtomFromString(kExtensionName),
                                reinterpret_cast<void*>(&ManualClosed), nullptr);
    }
    return true;
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.2.task.openmanual"), e.code());
    return false;
  }
}

void ForgetVFManualWindows() {
  for (AVDoc& slot : State().slots) slot = nullptr;
}

void GetProductVersionAndStatusString(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  std::snprintf(buffer, size, "%03d:%02d.%d.%d.%03d:%04d", 6, 5, 3, 4, 8, 100);
}

bool UrlStringSpecified(const char* address) {
  if (gHideWebPageAccess || address == nullptr) return false;
  return std::strlen(address) >= 7 && address[0] == 'h' && address[1] == 't';
}

bool HostNameResolvesWithin(const char* host, int milliseconds) {
  if (host == nullptr || *host == '\0') return false;
  auto lookup = std::make_shared<SLookup>();
  std::thread([lookup, name = std::string(host)] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const bool ok = getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0;
    if (found) freeaddrinfo(found);
    std::lock_guard<std::mutex> guard(lookup->lock);
    lookup->finished = true;
    lookup->found = ok;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(lookup->lock);
  lookup->done.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return lookup->finished; });
  return lookup->finished && lookup->found;
}

void SetWebLaunchSeams(const SWebLaunchSeams& seams) { State().seams = seams; }

bool VFLaunchEscapedURL(const char* address, bool ask, const char* language) {
  if (address == nullptr) return false;
  const std::string url = address;
  char version[64];
  GetProductVersionAndStatusString(version, sizeof version);
  char os[200], host[200];
  GetOSVersion(os, sizeof os);
  GetAcrobatVersionString(host, sizeof host);
  const std::string system = CutWhole(std::string(os) + host, 199);
  char osLang[40] = "", appLang[40] = "";
  GetSystemLang(osLang, sizeof osLang, 0);
  GetApplicationLang(appLang, sizeof appLang);

  // The first row whose prefix the address holds and whose host resolves;
  // otherwise a pattern that never occurs.
  std::pair<std::string, std::string> row{"\x01\x02never\x02\x01", ""};
  std::string replacement;
  for (const SWebRow& r : kWebRows) {
    if (url.find(r.prefix) != std::string::npos && Resolves(r.host)) {
      row = {r.replacementPrefix, r.replacement};
      replacement = r.replacement;
      break;
    }
  }
  if (ask && url.find("<os>") != std::string::npos) {
    const std::string site = replacement.rfind("https:", 0) == 0 ? CutWhole(replacement, 99) : HostOfAddress(url);
    const std::string line = FormatSystemMessage("uiimp.2.willsend.os", {system});
    const std::string question = FormatSystemMessage("uiimp.2.willsend.msg", {site, line});
    if (ZvCtlAlertCustomButtons(nullptr, question.c_str(), GetSystemMessage("common.button.ok"),
                                GetSystemMessage("common.button.cancel"), nullptr) != 1)
      return false;
  }
  const std::vector<std::pair<std::string, std::string>> pairs = {
      row,
      {"<ver>", version},
      {"<ext>", kExtensionName},
      {"<shortname>", CurrentProductString(kCurrentProductShortName)},
      {"<fullname>", CurrentProductString(kCurrentProductNameVersion)},
      {"<lang>", ManualLanguage(language)},
      {"<os>", system},
      {"<oslang>", osLang},
      {"<applang>", appLang},
  };
  const std::string filled = ZvSubstituteUrl(url, pairs);
  // The browser opens only http and https addresses (LaunchURL's check).
  return (State().seams.launch ? State().seams.launch(filled.c_str()) : LaunchURL(filled.c_str())) != 0;
}
