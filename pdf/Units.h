// Page units and page sizes for display: conversion between points and the
// user's unit, size texts from the unit's message format, rounding of page
// dimensions for old hosts, and removal of menu mnemonics.
//
// Unit codes: 0 points, 1 inches, 2 millimetres, 3 centimetres, 4 picas; any
// other code is treated as points. Texts are UTF-8; every function that
// writes into a caller's buffer takes its size, writes at most size - 1 bytes
// and always terminates.
#pragma once

#include <cstddef>

#include "core/mfutil/PageUnits.h"
#include "host/api/ASTypes.h"

double ConvertFixedPointsToPageDim2(ASFixed fixedPoints, ASInt32 unit);

// "width x height" in the unit, from the unit's message format
// ("util1.shortin", "util1.acrobat4.shortmm", "util1.shortcm",
// "util1.shortpica", "util1.shortpts"); points rounded to the nearest whole
// point. Returns buffer.
char* FormatPageSize2(char* buffer, std::size_t size, ASFixed width, ASFixed height, ASInt32 unit);

// One dimension given in points, as a number of the unit ("%.2f" inches,
// "%.1f" mm, "%.2f" cm, "%.3f" picas, "%d" points). Returns buffer.
char* FormatFloatPageDim2(char* buffer, std::size_t size, double points, ASInt32 unit);

// A page size with more decimals, trailing zeros trimmed, put into the
// unit's message format in place of its conversions. Returns buffer.
char* HiPrecisionFormatPageSize2(char* buffer, std::size_t size, ASFixed width, ASFixed height, ASInt32 unit);

// True when the host's major version is 4 or more.
bool SupportsAcrobat4PageSizes();

// Rounding of fixed-point page dimensions to whole points on hosts older than
// major version 4; newer hosts get the value unchanged.
ASFixed AcroRoundPageDim(ASFixed value);
ASFixed AcroTruncPageDim(ASFixed value);
ASFixed AcroCeilPageDim(ASFixed value);
// The same rules with the host's version given (for tests of old hosts).
ASFixed AcroRoundPageDimFor(ASFixed value, ASInt32 hostMajor);
ASFixed AcroTruncPageDimFor(ASFixed value, ASInt32 hostMajor);
ASFixed AcroCeilPageDimFor(ASFixed value, ASInt32 hostMajor);

// The text without "&" characters, at most 199 characters kept. Returns the
// text itself when nothing was removed; otherwise a new copy allocated with
// ASmalloc that the caller frees with ASfree.
const char* NoMacAmp(const char* text);
