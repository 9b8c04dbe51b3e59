// Content-stream tokens: the character classes of PDF content text, the
// operator codes, and helpers that read one operand (a name, a number, a
// string, a matrix, a rectangle) from a piece of content text.
//
// Every helper takes a cursor (a pointer to a text pointer, moved forward by
// what it reads) and the end of the text (one past its last byte); no helper
// needs a terminating zero and none reads at or beyond the end. The statement
// reader (StatementReader.h) cuts whole streams into statements; stream-editor
// callbacks use these helpers on the statement text they are given.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/api/ASTypes.h"
#include "pdf/Matrices.h"

// Character classes, indexed by the unsigned byte value.
enum : ASUns32 {
  kCharRegular = 0,     // every other byte, ')' and 128..255 included
  kCharWhiteSpace = 1,  // NUL, TAB, LF, FF, CR, space
  kCharDelimiter = 2,   // % ( / < > [ ] { }
};
extern const std::array<ASUns32, 256> charClass;

// Operator codes of the 73 content-stream operators; 0 is an unknown
// operator, 1 no text. The codes are fixed: callers compare against them.
// clang-format off
enum EPDFVerb : ASInt32 {
  kVerbUnknown = 0, kVerbNone = 1,
  kVerb_b = 2, kVerb_B = 3, kVerb_bStar = 4, kVerb_BStar = 5, kVerb_BDC = 6, kVerb_BI = 7,
  kVerb_BMC = 8, kVerb_BT = 9, kVerb_BX = 10, kVerb_c = 11, kVerb_cm = 12, kVerb_cs = 13,
  kVerb_CS = 14, kVerb_d = 15, kVerb_d0 = 16, kVerb_d1 = 17, kVerb_Do = 18, kVerb_DP = 19,
  kVerb_EI = 20, kVerb_EMC = 21, kVerb_ET = 22, kVerb_EX = 23, kVerb_f = 24, kVerb_F = 25,
  kVerb_fStar = 26, kVerb_g = 27, kVerb_G = 28, kVerb_gs = 29, kVerb_h = 30, kVerb_i = 31,
  kVerb_ID = 32, kVerb_j = 33, kVerb_J = 34, kVerb_k = 35, kVerb_K = 36, kVerb_l = 37,
  kVerb_m = 38, kVerb_M = 39, kVerb_MP = 40, kVerb_n = 41, kVerb_q = 42, kVerb_Q = 43,
  kVerb_re = 44, kVerb_rg = 45, kVerb_RG = 46, kVerb_s = 47, kVerb_S = 48, kVerb_sc = 49,
  kVerb_SC = 50, kVerb_scn = 51, kVerb_SCN = 52, kVerb_Tc = 53, kVerb_Td = 54, kVerb_TD = 55,
  kVerb_Tf = 56, kVerb_Tj = 57, kVerb_TJ = 58, kVerb_TL = 59, kVerb_Tm = 60, kVerb_Tr = 61,
  kVerb_Ts = 62, kVerb_Tw = 63, kVerb_Tz = 64, kVerb_TStar = 65, kVerb_v = 66, kVerb_w = 67,
  kVerb_W = 68, kVerb_WStar = 69, kVerb_y = 70, kVerb_Quote = 71, kVerb_DoubleQuote = 72,
  kVerb_ri = 73, kVerb_sh = 74,
};
// clang-format on

// The code of a zero-terminated operator text: 1 for null or "", 0 for any
// text that is not exactly one of the operators (case matters).
EPDFVerb ClassifyPDFVerb(const char* text);

// Skips white space and comments (% to the next CR or LF). True when a
// non-white byte remains (the cursor points at it), false at the end.
bool ParseSkipWhiteSpace(const char** cursor, const char* end);

// Advances to the next white-space byte or '%'; false when the end came first.
bool ParseFindWhiteSpace(const char** cursor, const char* end);

// Skips white space; true when the next byte is '/'.
bool ParseNameNext(const char** cursor, const char* end);

// Steps over a leading '/' and the regular bytes after it; true when it
// stopped at a non-regular byte before the end.
bool ParseFoundNameEnd(const char** cursor, const char* end);

// The text of a name as readers decode it, from the bytes after its '/':
// '#' and two hex digits spell a byte, any other '#' stands for itself.
std::string ParseDecodeName(const char* start, const char* end);
// A decoded name as content text (without its '/'): '#', delimiters, white
// space and bytes outside the printable ASCII range are written as '#' and
// two hex digits, so that readers decode the text to the name again.
std::string ContentNameText(std::string_view name);

// Reads a name ("/A#42C" gives the atom of "ABC"; '#' and two hex digits
// spell a byte, any other '#' stands for itself; at most 254 bytes of the
// name are decoded). ASAtomNull when no '/' comes next, the name is empty,
// or it runs to the end of the text.
ASAtom ParseGetNameAtom(const char** cursor, const char* end);

// Scans the text for "/key" followed by white space or a delimiter and
// answers the position of its value (after the white space), or null.
const char* ParseSearchNameValue(const char* text, const char* end, const char* key);

// Numbers: skip white space, optional sign, digits with at most one point.
// Raise "expected a number" when no digit is found; fixed and integer raise
// "number out of range" for a magnitude above 32767.499.
ASFixed ParseGetFixed(const char** cursor, const char* end);
ASInt32 ParseGetInteger(const char** cursor, const char* end);
double ParseGetDouble(const char** cursor, const char* end);
// As ParseGetDouble, but sets *bad (never clears it) and answers 0 instead
// of raising.
double ParseGetDoubleNoException(const char** cursor, const char* end, bool* bad);

// Six fixed values a b c d h v.
void ParseGetMatrix(ASFixedMatrix* result, const char** cursor, const char* end);
// Four fixed values into left, top, right, bottom in the order read (no
// reordering, no normalising).
void ParseGetFixed4(ASFixedRect* result, const char** cursor, const char* end);
// Six double values a b c d h v.
void ParseGetDoubleMatrix(SZvDoubleMatrix* result, const char** cursor, const char* end);

// The first count numeric operands of one statement's text (white space and
// comments before and between them skipped, as the reader leaves them in a
// statement), into values; false, without raising, when fewer than count
// numbers stand at the start. Walks that follow the graphics state read cm
// and similar operators through this, so that a comment in front of an
// operator never hides it.
bool ParseStatementNumbers(const char* text, const char* end, double* values, int count);

// Reads a literal "(...)" or hexadecimal "<...>" string; stores at most size
// bytes of its value in buffer (none when buffer is null; no terminator) and
// answers the full length of the value; -1 when no string starts here or it
// is malformed or unterminated.
ASInt32 ParseGetString(const char** cursor, const char* end, char* buffer, ASInt32 size);

// The error codes raised by this module and the statement reader (registered
// with the host on first use).
ASErrorCode ContentErrorExpectedNumber();
ASErrorCode ContentErrorNumberRange();
ASErrorCode ContentErrorStatementTooLong();
