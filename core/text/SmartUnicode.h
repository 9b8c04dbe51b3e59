// Text data of unknown form (UTF-8, UTF-16 of either byte order, with or
// without a byte-order mark) read as UTF-8.
#pragma once

#include "host/api/ASTypes.h"

// Converts data of length bytes to terminated UTF-8: at most size - 1 bytes,
// never a partial character. With no buffer only counts. dropMarks removes
// byte-order marks wherever they stand. Returns the bytes written including
// the terminator, or -1 when the data is no text.
long SmartUnicodeToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks);

// The workers for each form; same arguments and result. The 16-bit forms are
// UTF-16: a surrogate pair is one character, half a pair is U+FFFD.
long SmartUnicodeUTF8ToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks);
long SmartUnicodeUCS2BEToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks);
long SmartUnicodeUCS2LEToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks);
