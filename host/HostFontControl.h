// Host-only controls of the system-font list, for tests: fonts that are not
// installed can be offered as system fonts. Nothing here is a host table entry.
#pragma once

#include <string>

namespace zvhost {

// Adds a font file to the fonts the host lists (as if installed) and makes
// the host list its system fonts again. False when fontconfig refuses the file.
bool HostAddFontFile(const std::string& path);

}  // namespace zvhost
