// The sandbox warning (see ZvSandbox.h).
#include "core/platform/ZvSandbox.h"

#include <cstdlib>
#include <string>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvEarlyPrefs.h"
#include "core/text/Utf8.h"
#include "host/api/HostCalls.h"

namespace {

// Decides whether a command may go on when the process runs inside an application sandbox, and
// shows the error if not. MacSandboxWarningOk tries the ways out first: a pass already granted in
// this run, then bit 0 of the stored options, then the environment. The options are loaded on
// first use into file-level state, which the setters change and write back.
constexpr const char* kSandboxOptionsKey = "SandboxOptions";
constexpr std::int32_t kQuietlyAllow = 1;

std::int32_t gOptions = 0;
bool gOptionsRead = false;
bool gBypassedForRun = false;
bool gWarningInProgress = false;

void ReadOptionsOnce() {
  if (gOptionsRead) return;
  // Set before the read, so a preference that cannot be read leaves the options at 0 and is not
  // tried again.
  gOptionsRead = true;
  std::int32_t value = 0;
  if (ReadEarlyPrefInt32(kSandboxOptionsKey, &value)) gOptions = value;
}

void StoreOptions() { WriteEarlyPrefInt32(kSandboxOptionsKey, gOptions); }

// The modifier keys the host reports; none when it cannot tell.
unsigned HeldModifiers() {
  try {
    return AVSysGetModifiers();
  } catch (const HostException&) {
    return 0;
  }
}

bool RunsSandboxed() {
  const char* id = std::getenv("APP_SANDBOX_CONTAINER_ID");
  return id != nullptr && *id != '\0';
}

}  // namespace

std::int32_t ZvSandboxOptions() {
  ReadOptionsOnce();
  return gOptions;
}

void SetMacQuietlyAllowSandboxFlag(int flag) {
  ReadOptionsOnce();
  // Only bit 0 changes: options 6 become 7 with a nonzero flag, and 7 become 6 with zero.
  gOptions = flag ? (gOptions | kQuietlyAllow) : (gOptions & ~kQuietlyAllow);
  StoreOptions();
}

void FlipMacQuietlyAllowSandboxFlag() {
  ReadOptionsOnce();
  gOptions ^= kQuietlyAllow;
  StoreOptions();
}

void ZvSandboxResetForTesting() {
  gOptions = 0;
  gOptionsRead = false;
  gBypassedForRun = false;
  gWarningInProgress = false;
}

int MacSandboxWarningOk() {
  if (gWarningInProgress || gBypassedForRun) return 1;
  ReadOptionsOnce();
  if (gOptions & kQuietlyAllow) return 1;
  if (!RunsSandboxed()) return 1;

  std::string text = std::string(GetSystemMessage("common.protmode.mac.cannot")) + "\n\n" +
                     GetSystemMessage("common.protmode.mac.howtoturnoff");
  text.resize(UTF8CutLength(text.data(), text.size(), 999));
  ErrMessageUTF8(text.c_str());

  // Read after the error message returns, so the keys held at that moment count.
  const unsigned modifiers = HeldModifiers();
  if ((modifiers & kZvModifierShift) == 0) return 0;
  WarnMessageUTF8(GetSystemMessage("common.protmode.warn.continue"));
  gBypassedForRun = true;
  // Bit 0 was clear at the check above, so flipping it turns it on.
  if (modifiers & kZvModifierControl) {
    gWarningInProgress = true;
    FlipMacQuietlyAllowSandboxFlag();
    gWarningInProgress = false;
  }
  return 1;
}
