// Copying texts into the caller's fixed buffers.
//
// Many calls of the files and platform modules answer into a buffer and its
// size, because their callers depend on that form. These helpers keep every
// such answer terminated and within size - 1 bytes, and never cut a UTF-8
// character in half.
#pragma once

#include <cstddef>
#include <string_view>

// Copies the text into the buffer, cut to at most size - 1 bytes at a UTF-8
// character boundary, always terminated. Nothing is written when the buffer is
// null or its size 0. Answers the number of bytes copied.
std::size_t ZvCopyTextToBuffer(char* buffer, std::size_t size, std::string_view text);

// The length of the longest prefix of the text of at most limit bytes that
// does not end inside a UTF-8 character.
std::size_t ZvUtf8CutLength(std::string_view text, std::size_t limit);
