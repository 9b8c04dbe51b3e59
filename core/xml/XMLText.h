// UTF-8 helpers of the XML reader: checking and repairing its input, turning
// a UTF-16 input into UTF-8, and writing a code point as UTF-8.
#pragma once

#include <cstddef>
#include <string>

// Writes the UTF-8 form of a code point up to U+10FFFF into out (at least 4
// bytes); returns the number of bytes, 0 for a value above U+10FFFF.
std::size_t XMLCodePointToUTF8(unsigned code, char* out);

// The largest length not above limit that does not cut a UTF-8 character.
std::size_t XMLCutAtCharacter(const char* text, std::size_t limit);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated character).
bool XMLValidUTF8(const char* text, std::size_t length);

// A copy of text in which every invalid character, together with the bytes
// with the high bit set that follow it, is replaced by one "?".
std::string XMLRepairedUTF8(const char* text, std::size_t length);

// UTF-16 big-endian bytes (without the byte-order mark) as UTF-8; a lone
// surrogate becomes "?", an odd last byte is dropped.
std::string XMLUTF16BEToUTF8(const unsigned char* bytes, std::size_t length);
