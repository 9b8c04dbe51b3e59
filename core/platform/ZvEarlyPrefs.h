// Early preferences: a few whole numbers read before the settings are loaded.
//
// They live in the sub-cabinet "EarlyPrefs" of the persistent cabinet
// "general". Persistent cabinets are not part of the core library yet, so for
// now no early preference is ever present: ReadEarlyPrefInt32 answers 0 (as
// for a missing key) and WriteEarlyPrefInt32 stores nothing and answers 0.
// When persistent cabinets arrive, these two bodies are the only change.
#pragma once

#include <cstdint>

// 1 with the value in *value when "EarlyPrefs" holds an int under the key;
// else 0 with *value untouched.
int ReadEarlyPrefInt32(const char* key, std::int32_t* value);

// Stores the int under the key and writes the file at once; 1 when stored.
int WriteEarlyPrefInt32(const char* key, std::int32_t value);
