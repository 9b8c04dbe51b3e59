// Message lookup for the files, platform and privileged modules.
//
// The system's message tables are not linked into the core library yet, so
// this lookup answers the English texts of this module's own keys, the same
// texts as resources/messages/en.txt. Once the message tables are there, the
// body becomes a lookup in the system message table and this list goes.
#include "core/platform/ZvPlatformMessages.h"

#include <cstring>

namespace {

struct BuiltInText {
  const char* key;
  const char* text;
};

constexpr BuiltInText kBuiltInTexts[] = {
    {"common.err.cannotopen", "Cannot open the file \"%s\" in the folder \"%s\"."},
    {"common.protmode.mac.cannot",
     "The PDF application runs in a sandbox, where this command cannot reach the files it needs."},
    {"common.protmode.mac.howtoturnoff",
     "Run the PDF application outside the sandbox and try again."},
    {"common.protmode.warn.continue",
     "Going on inside the sandbox: commands may fail to read or write files."},
    {"platform.err.noclipboard", "The clipboard is not available here."},
    {"platform.err.nopanel", "File panels are not available here."},
};

}  // namespace

std::string ZvPlatformMessageText(const char* key) {
  if (key == nullptr) return std::string();
  for (const BuiltInText& t : kBuiltInTexts)
    if (std::strcmp(t.key, key) == 0) return t.text;
  return key;
}
