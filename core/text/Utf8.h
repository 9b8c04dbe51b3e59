// UTF-8 texts: character lengths, validity, code points, repair and trimming.
//
// Every text inside the system is UTF-8. These functions decide where
// characters begin and end, so that no other module ever cuts a character in
// half. They never allocate and never raise; bad input is replaced, skipped or
// reported through the result.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"

// Length of a character by its first byte (strict table): 1 for 0x00-0x7F,
// 0 for 0x80-0xBF, 2-6 for the lead bytes, 0 for 0xFE and 0xFF.
int UTF8StrictLeadLength(unsigned char byte);

// As UTF8StrictLeadLength, but 1 for bytes that start nothing (0x80-0xBF,
// 0xFE, 0xFF): the step that skips such a byte.
int UTF8SkippingLeadLength(unsigned char byte);

// Length of the valid character at text when at most avail bytes may be read,
// else 0. U+FEFF counts as valid only when allowMark is set.
int UTF8ValidCharLength(const char* text, size_t avail, bool allowMark = false);

// Code point of a character already found valid and n bytes long.
ASUns32 UTF8DecodeChar(const char* text, int n);

// Number of bytes of a terminated text that are not continuation bytes.
int CountCharactersInUTF8StringTerm(const char* text);

// Length of the first character by the strict table; 0 for an empty text, a bad
// lead byte or a character cut short by the terminator.
int UTF8CharBytes(const char* text);

// Code point of the character at *cursor, advancing the cursor; the end of the
// text gives 0 and does not move. An invalid character gives the replacement.
ASUns32 NextUTF8Ordinal(const char** cursor, ASUns32 replacement);

// Writes the UTF-8 form of a code point (1 to 6 bytes) and a terminator into
// buffer, which must hold 7 bytes; returns the number of bytes of the form.
int UnicodeOrdinalToUTF8(ASUns32 codePoint, char* buffer);

// 1 when every character of the text is valid UTF-8, else 0. length -1 means
// the terminated length. markMode 0: no byte-order mark allowed; non-zero: one
// leading mark is skipped; 2: U+FEFF is also accepted inside the text.
int ValidUTF8String(const char* text, long length, int markMode);

// Repairs a buffer in place: each invalid character, together with the bytes
// with the high bit set that follow it, becomes one replacement byte. *length
// is updated to the new length (a terminator is written when there is room
// inside the old length).
void RecoverBadUTF8String(char* buffer, long* length, char replacement);

// Removes an incomplete or invalid final character, repeatedly, from a
// terminated text; 1 when something was removed.
int CleanedUpFinalUTF8BytesTerm(char* text);

// Removes the last character of a terminated text; 0 for an empty text.
int TrimOneUTF8CharFromEndTerm(char* text);

// 1 when every character of text occurs in set. A character cut short by the
// terminator, or a bad lead byte, ends the check with 1.
int AllUtf8CharsInString(const char* text, const char* set);

// Cuts a text of length bytes to at most limit bytes without splitting a
// character; returns the new length.
size_t UTF8CutLength(const char* text, size_t length, size_t limit);

// Copies a terminated text into buffer of size bytes: at most size - 1 bytes,
// never half a character, always terminated (when size > 0). Returns the bytes
// copied without the terminator.
size_t UTF8CopyTerm(char* buffer, size_t size, const char* text);
