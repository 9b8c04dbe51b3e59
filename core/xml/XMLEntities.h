// XML entities: expanding the five named entities and numeric character
// references when reading, and escaping the five special characters when
// writing. Used by the XML parser (attribute values, element texts) and by
// the cabinet XML writer (keys and values).
//
// The buffer interfaces always leave their output terminated and never
// write more than `size` bytes; `count` (when not null) receives the number
// of bytes written without the terminator.
#pragma once

#include <cstddef>
#include <string>

// Longest entity (from "&" to the character before ";") that is looked at.
inline constexpr std::size_t kXMLMaxEntityLength = 98;

// Expands the entities of text (up to length bytes or a NUL) into buffer.
// Unknown names, refused numbers and an "&" that starts no entity give "?"
// (the bare "&" is kept as it stands) and make the result false; the copy
// goes on. Stops when the buffer is full.
bool ExpandEntities(const char* text, std::size_t length, char* buffer, std::size_t size, std::size_t* count);

// Appends the expansion of text to out; the same result as ExpandEntities.
bool ExpandEntitiesAppend(const char* text, std::size_t length, std::string& out);

// Bytes that ExpandEntities writes for the whole text (without terminator).
std::size_t ExpandEntitiesSizeNeeded(const char* text, std::size_t length);

// Reads a numeric character reference: entity is "&#" followed by decimal
// digits or "&#x" followed by up to eight hexadecimal digits (no ";").
// Returns 1 and the code point when it names a character XML allows, else 0.
int HandleNumber(const char* entity, std::size_t length, unsigned* code);

// True when text holds any of & < > ' ".
bool MakeEntitiesNeeded(const char* text, std::size_t length);

// Buffer size MakeEntities needs for the whole text, terminator included.
std::size_t MakeEntitiesSizeNeeded(const char* text, std::size_t length);

// Writes text with &quot; &amp; &apos; &lt; &gt; for the five special
// characters; a character that no longer fits is left out and makes the
// result false. Always terminated when size is at least 1.
bool MakeEntities(const char* text, std::size_t length, char* buffer, std::size_t size, std::size_t* count);

// Appends the escaped text to out.
void MakeEntitiesAppend(const char* text, std::size_t length, std::string& out);
