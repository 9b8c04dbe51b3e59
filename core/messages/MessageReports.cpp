// The message tables' own reports of faulty keys and texts.
#include "core/messages/MessageReports.h"

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"

#include <algorithm>

namespace {

// Holds gAuto1NoStringLookup set while a report is shown, so that the alert
// does not look its button text up in the table that is reporting.
struct NoStringLookup {
  ASInt16 saved = gAuto1NoStringLookup;
  NoStringLookup() { gAuto1NoStringLookup = 1; }
  ~NoStringLookup() { gAuto1NoStringLookup = saved; }
};

// A light report shows at most this many characters of its text, so that a
// runaway line in a message source cannot make a question taller than the screen.
constexpr size_t kLightReportLimit = 1999;

// The first limit characters of text (UTF-8), never half a character.
std::string CutToCharacters(const std::string& text, size_t limit) {
  size_t at = 0;
  for (size_t count = 0; at < text.size() && count < limit; ++count) {
    int n = UTF8CharBytes(text.c_str() + at);
    at += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return text.substr(0, std::min(at, text.size()));
}

bool gFirmReportsSilent = false;

}  // namespace

void SetFirmMessageReportsSilent(bool on) { gFirmReportsSilent = on; }

void FirmReport(const char* what, const char* key) {
  if (gFirmReportsSilent) return;
  NoStringLookup guard;
  try {
    std::string text = std::string(what) + "\n" + (key ? key : "");
    ErrMessageUTF8(text.c_str());
  } catch (...) {
    // A failing alert must not stop the lookup that reports.
  }
}

void LightReport(const std::string& what) {
  if (!gMessageDebugMode) return;
  NoStringLookup guard;
  try {
    std::string text = CutToCharacters(what, kLightReportLimit);
    text += "\nOK to continue error reporting, Cancel to stop";
    if (!ConfirmMessageUTF8(text.c_str(), 2)) gMessageDebugMode = 0;
  } catch (...) {
    // As above.
  }
}
