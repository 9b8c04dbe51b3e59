// The message tables' own reports of faulty keys and texts.
#include "core/messages/MessageReports.h"

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"

namespace {

// Holds gAuto1NoStringLookup set while a report is shown, so that the alert
// does not look its button text up in the table that is reporting.
struct NoStringLookup {
  ASInt16 saved = gAuto1NoStringLookup;
  NoStringLookup() { gAuto1NoStringLookup = 1; }
  ~NoStringLookup() { gAuto1NoStringLookup = saved; }
};

}  // namespace

void FirmReport(const char* what, const char* key) {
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
    std::string text = what;
    text += "\nOK to continue error reporting, Cancel to stop";
    if (!ConfirmMessageUTF8(text.c_str(), 2)) gMessageDebugMode = 0;
  } catch (...) {
    // As above.
  }
}

