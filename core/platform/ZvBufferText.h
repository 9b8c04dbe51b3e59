// Copying texts into the caller's fixed buffers.
//
// Many calls of the files and platform modules answer into a buffer and its
// size, because their callers depend on that form. This keeps every such
// answer terminated and within size - 1 bytes, and never cuts a UTF-8
// character in half (UTF8CutLength of core/text/Utf8.h decides the cut).
#pragma once

#include <cstddef>
#include <string_view>

// Copies the text (which need not be terminated) into the buffer, cut to at
// most size - 1 bytes at a character boundary, always terminated. Nothing is
// written when the buffer is null or its size 0. Answers the bytes copied.
std::size_t ZvCopyTextToBuffer(char* buffer, std::size_t size, std::string_view text);
