// Early preferences, until persistent cabinets exist: always absent
// (see ZvEarlyPrefs.h).
#include "core/platform/ZvEarlyPrefs.h"

int ReadEarlyPrefInt32(const char* /*key*/, std::int32_t* /*value*/) { return 0; }

int WriteEarlyPrefInt32(const char* /*key*/, std::int32_t /*value*/) { return 0; }
