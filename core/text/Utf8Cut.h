// Cutting a text to a byte length on a whole character.
//
// Texts that users see or give (titles, names, labels, messages, paths) are
// often held to a byte length: a stored field's size, a window title's limit.
// A cut inside a character leaves bad UTF-8 that shows as an error in place
// of the text, so every such cut goes through UTF8Cut; scripts/lint.sh
// refuses a raw substr or resize of a text to a fixed length.
#pragma once

#include <cstddef>
#include <string>

// The text cut to at most limit bytes without splitting a character (a
// character that would pass the limit is left out whole). A text within the
// limit comes back unchanged.
std::string UTF8Cut(std::string text, std::size_t limit);
