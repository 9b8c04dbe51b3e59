// Case folding: the one fold of letter case in the system, Unicode's (ICU's
// default case folding), so that every caseless search and order treats all
// scripts alike: "Ä" and "ä", "Σ", "σ" and "ς", "ß" and "ss" fold to one form.
// The name filters of the sequences library and of the panels reach it
// through StrIStr (core/glue/HostGlue.h); the caseless order of texts through
// FoldCodePoint.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/ASTypes.h"

// The full case fold of a UTF-8 text (a character may fold to several, as
// "ß" to "ss"). Bytes that are not UTF-8 stay as they are. With origins, it
// receives for each byte of the result the offset in the text of the
// character that byte came from.
std::string UTF8FoldCase(std::string_view text, std::vector<std::size_t>* origins = nullptr);

// The simple fold of one code point (a character to one character), for
// comparisons character by character.
ASUns32 FoldCodePoint(ASUns32 c);
