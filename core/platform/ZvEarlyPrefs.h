// Early preferences: a few whole numbers read before the settings are loaded
// (such as "SandboxOptions"). They live in the sub-cabinet "EarlyPrefs" of the
// persistent cabinet "general" in the user's settings folder; each call opens
// that file on its own, so they work before and beside the general settings.
#pragma once

#include <cstdint>

// 1 with the value in *value when "EarlyPrefs" holds an int under the key;
// else 0 with *value untouched (no file, no sub-cabinet, no key, another type).
int ReadEarlyPrefInt32(const char* key, std::int32_t* value);

// Stores the int under the key and writes the file at once; 1 when written.
int WriteEarlyPrefInt32(const char* key, std::int32_t value);
