// Page-range list texts ("1 3-5 7..9 2*"), as the Condition and
// split-and-merge commands accept them: reading the n-th element and
// checking a whole list.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"

// Syntax flags: which range marks and suffixes a caller accepts.
enum EPageRangeSyntax : ASInt32 {
  kPageRangeDotDot = 0x01,  // "1..3"
  kPageRangeColon = 0x02,   // "1:3"
  kPageRangeHyphen = 0x04,  // "1-3"
  kPageRangeStar = 0x10,    // "2*"   (suffix flag 1)
  kPageRangeAngles = 0x20,  // "2>" "2<" (suffix flags 2 and 4)
};

// Reads element n (from 0) of the list. True with first, last, suffix flags
// and rest (behind the element) filled. False with *status 0 when the list
// ends before element n, with *status 1 on a syntax error (also for a null
// text). Out arguments may be null.
bool PageRangeStringGetNthRange(const char* text, ASInt32 n, ASInt32 syntax, ASInt32* status, ASInt32* first,
                                ASInt32* last, ASInt32* suffix, const char** rest);

// True when the whole list reads; else false with the text from the failing
// element on in error (at most size - 1 bytes, no cut UTF-8 character at the
// end, always terminated when size > 0).
bool PageRangeStringValidate(const char* text, ASInt32 syntax, char* error, std::size_t size);
