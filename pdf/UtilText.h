// Small helpers of the PDF services: numbers for content streams written
// with a fixed decimal point whatever the C locale says, copying into a
// caller's bounded buffer, and the host's major version.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/ASTypes.h"

// The largest precision the fixed formatters take (a larger one counts as this).
inline constexpr int kUtilMostFixedPrecision = 50;
// printf's "%.Nf" (precision N, 0 to kUtilMostFixedPrecision; NaN and
// infinities as 0) and "%d", always with '.' as the point.
std::string UtilFormatFixed(double value, int precision);
// Appends the bytes printf's "%.Nf" writes in the "C" locale (precision N, 0
// to kUtilMostFixedPrecision): rounded as printf rounds, "-0.0" for negative zero, "nan", "-nan",
// "inf" and "-inf" as printf writes them. For content written in hot paths,
// without printf's cost and without a temporary string.
void UtilAppendFixed(std::string* text, double value, int precision);
// Appends printf's "%lld" of the value.
void UtilAppendInt(std::string* text, long long value);
std::string UtilFormatInt(long long value);

// Copies text into buffer (at most size - 1 bytes, always terminated when
// size > 0); returns buffer.
char* UtilCopyToBuffer(char* buffer, std::size_t size, const std::string& text);

// The host's major version (asked once): the application's version when the
// host tells it, else the version of the host's view table.
ASInt32 UtilHostMajorVersion();
