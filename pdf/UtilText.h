// Text helpers of the PDF services: message lookups by key, numbers written
// with a fixed decimal point whatever the C locale says, message formats
// filled with numbers, and copying into a caller's bounded buffer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/api/ASTypes.h"

// The text of a message key in the user's language; the key itself when the
// message table does not hold it (as every lookup of the message table does).
std::string UtilMessage(const char* key);

// Where UtilMessage looks texts up: the message table once it is linked in;
// until then (and with null) every lookup answers its key.
using UtilMessageLookup = std::string (*)(const char* key);
void UtilSetMessageLookup(UtilMessageLookup lookup);

// printf-style "%.Nf" (precision N) and "%d", always with '.' as the point.
std::string UtilFormatFixed(double value, int precision);
std::string UtilFormatInt(long long value);

// A message format with number arguments: each conversion (%d, %i, %f with an
// optional width and precision, %g, %s is not allowed) takes the next
// argument; "%%" gives "%". Arguments run out as 0. Written locale-free.
std::string UtilFormatNumbers(const std::string& format, const std::vector<double>& args);

// Copies text into buffer (at most size - 1 bytes, always terminated when
// size > 0); returns buffer.
char* UtilCopyToBuffer(char* buffer, std::size_t size, const std::string& text);

// The host's major version: the view table's version until the host glue
// offers the application's version call.
ASInt32 UtilHostMajorVersion();
