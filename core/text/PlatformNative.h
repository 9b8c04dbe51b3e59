// The platform's native text: the encoding of host calls that take "native"
// text (error strings, the host's note alert, file names).
//
// On this platform native text is UTF-8, as every text inside the system and
// the host is, so these conversions copy whole valid characters and replace
// each invalid one by the replacement byte. They keep the family's buffer
// rules: with no buffer they only count; a result is terminated, never holds
// half a character, and the returned count includes the terminator.
#pragma once

#include "host/api/ASTypes.h"

long UTF8ToPlatformNativeTerm(const char* text, char* buffer, long size, char replacement);
long UTF8ToPlatformNativeBytesNeededTerm(const char* text);
long PlatformNativeToUTF8Term(const char* text, char* buffer, long size, char replacement);
long PlatformNativeToUTF8BytesNeededTerm(const char* text);
// Native text to machine-order UTF-16 (size in bytes).
long PlatformNativeToPlatformUnicodeTerm(const char* text, ASUns16* buffer, long size, char replacement);
// Machine-order UTF-16 (terminated) to native text.
long PlatformUnicodeToPlatformNativeTerm(const ASUns16* text, char* buffer, long size, char replacement);
