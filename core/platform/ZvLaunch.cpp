// Opening files and addresses with xdg-open (see ZvLaunch.h).
#include "core/platform/ZvLaunch.h"

#include <string>

#include "core/platform/ZvProcess.h"

namespace {

// Passes a target to the replaceable opener in gOpener, or while that is null to xdg-open, looked
// up anew on each call.
int OpenWithXdgOpen(const char* target) {
  const std::string opener = ZvFindProgram("xdg-open");
  if (opener.empty()) return 0;
  return ZvStartProgramDetached({opener, target}) ? 1 : 0;
}

ZvSystemOpener gOpener = nullptr;

}  // namespace

int ZvOpenWithSystem(const char* target) {
  // The '-' test keeps xdg-open from reading a target such as "--help" as an option.
  if (target == nullptr || *target == '\0' || *target == '-') return 0;
  return gOpener ? gOpener(target) : OpenWithXdgOpen(target);
}

ZvSystemOpener ZvSetSystemOpener(ZvSystemOpener opener) {
  ZvSystemOpener previous = gOpener;
  gOpener = opener;
  return previous;
}
