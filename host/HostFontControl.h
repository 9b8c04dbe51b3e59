// Host-only controls of the system fonts: fontconfig's configuration loaded
// at start and, for tests, fonts that are not installed offered as system
// fonts. Nothing here is a host table entry.
#pragma once

#include <string>

namespace zvhost {

// Loads fontconfig's configuration and font list now (HostStartInProcess
// does), before Qt or a font lookup loads them on first use.
void HostLoadFontConfiguration();

// Adds a font file to the fonts the host lists (as if installed) and makes
// the host list its system fonts again. False when fontconfig refuses the file.
bool HostAddFontFile(const std::string& path);

}  // namespace zvhost
