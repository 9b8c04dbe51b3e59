// The warning shown when the host application runs inside an application
// sandbox, where commands cannot reach the files they need.
//
// The host counts as sandboxed when the environment variable
// "APP_SANDBOX_CONTAINER_ID" is set and not empty. The user can go on anyway
// by holding Shift, and with Shift and Control also switch the warning off
// for good ("quietly allow", bit 0 of the early preference "SandboxOptions").
#pragma once

#include <cstdint>

// Modifier keys as the host reports them.
enum : unsigned { kZvModifierShift = 1, kZvModifierControl = 2 };

// 1 when the caller may go on; 0 when it must stop (the error was shown).
int MacSandboxWarningOk();

// Sets bit 0 of the sandbox options to the flag and stores the options.
void SetMacQuietlyAllowSandboxFlag(int flag);
// Inverts bit 0 of the sandbox options and stores them.
void FlipMacQuietlyAllowSandboxFlag();

// The sandbox options in force (read from the early preferences on first use).
std::int32_t ZvSandboxOptions();

// Forgets the options read and the bypass of this run (tests only).
void ZvSandboxResetForTesting();
