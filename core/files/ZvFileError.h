// The error texts for files that cannot be opened.
#pragma once

#include <cstddef>
#include <string>

// Formats a file error: the format (a message text) has two "%s", the file's
// name (after the last "/") and its folder (before it, at most 999 bytes;
// empty without a "/"). The format is checked against the two texts first (a
// translation may be faulty); when it does not take them, the result is the
// path. With the native flag the path is first taken from the system's
// encoding (UTF-8 here). Cut to size - 1.
void FormatFileError(char* buffer, std::size_t size, const char* format, const char* path, int nativeFlag);

// The same, as a text.
std::string ZvFormatFileErrorText(const char* format, const char* path);

// The text of a failed open: the description of the error (an errno, or a
// reason of host/files/SafeFiles.h such as "not a regular file"), a
// line feed, then "common.err.cannotopen" formatted with the path as above.
// Cut to size - 1.
void ZvFileOpenFailureMessage(int errorNumber, const char* path, char* buffer, std::size_t size);
