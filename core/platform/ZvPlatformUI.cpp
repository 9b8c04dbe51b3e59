// The clipboard and panels through replaceable hooks (see ZvPlatformUI.h).
#include "core/platform/ZvPlatformUI.h"

#include <string>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"

namespace {

// Forwards clipboard and panel calls to one shared record of function pointers. Each call tests
// only its own member, so a partly filled record leaves the other services at their warning and 0.
ZvPlatformUIHooks gHooks;

// Always returns 0, so a caller can warn and answer in one return statement.
int NotAvailable(const char* key) {
  WarnMessageUTF8(GetSystemMessage(key));
  return 0;
}

}  // namespace

void ZvSetPlatformUIHooks(const ZvPlatformUIHooks& hooks) { gHooks = hooks; }

int MacNSCopyUtf8ToClipboard(const char* text) {
  if (gHooks.copyToClipboard == nullptr) return NotAvailable("platform.err.noclipboard");
  // A hook gets an empty string, not null.
  return gHooks.copyToClipboard(text ? text : "");
}

int MacNSGetOpenFileName(const char* title, std::string* path, unsigned flags) {
  if (gHooks.getOpenFileName == nullptr) return NotAvailable("platform.err.nopanel");
  return gHooks.getOpenFileName(title ? title : "", path, flags);
}

int MacNSGetSaveFileName(const char* title, std::string* path, unsigned flags) {
  if (gHooks.getSaveFileName == nullptr) return NotAvailable("platform.err.nopanel");
  return gHooks.getSaveFileName(title ? title : "", path, flags);
}
