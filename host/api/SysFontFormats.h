// The font files the host lists as system fonts, shared by the host's list
// and the plug-in's own lookups over fontconfig, so that both offer the same
// fonts.
#pragma once

#include <cstring>

// By fontconfig's name of a file's format: TrueType, and OpenType with CFF
// outlines, the outlines the text writer subsets and embeds. A font that
// exists only as Type 1 or as bitmaps is not listed; where a font is
// installed both as Type 1 and as OpenType, its OpenType file is the one.
inline bool SysFontFormatIsListed(const char* fontconfigFormat) {
  return fontconfigFormat != nullptr &&
         (std::strcmp(fontconfigFormat, "TrueType") == 0 || std::strcmp(fontconfigFormat, "CFF") == 0);
}
