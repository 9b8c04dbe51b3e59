// The user texts of the files, platform and privileged modules, by message key.
//
// Every text these modules show or hand back is named by a message key whose
// English text lives in resources/messages/en.txt. This is the one place
// where they look a key up, so that the lookup can follow the message tables
// without touching the callers.
#pragma once

#include <string>

// The text of the key in the current language; the key itself when no text
// is known (as the message tables answer for a missing key).
std::string ZvPlatformMessageText(const char* key);
