// Content-stream tokens: character classes, operator codes and the operand
// readers used on statement text. Content bytes are outside input: every
// reader stops at the given end and reports malformed text through its result
// or the module's registered errors, never by reading past the end.
#include "pdf/ContentTokens.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"

namespace {

// Bytes not listed keep the zero that t{} gives them, so kCharRegular has to be zero for the name
// scanners below to accept them. NUL counts as white space here, like space, tab and the line
// breaks.
constexpr std::array<ASUns32, 256> MakeCharClass() {
  std::array<ASUns32, 256> t{};
  for (unsigned char c : {0, 9, 10, 12, 13, 32}) t[c] = kCharWhiteSpace;
  for (unsigned char c : {'%', '(', '/', '<', '>', '[', ']', '{', '}'}) t[c] = kCharDelimiter;
  return t;
}
constexpr std::array<ASUns32, 256> kCharClassTable = MakeCharClass();

// The cast keeps bytes of 0x80 and above from becoming negative indexes where char is signed.
inline ASUns32 ClassOf(char c) { return kCharClassTable[static_cast<unsigned char>(c)]; }

struct VerbEntry {
  std::string_view text;
  EPDFVerb code;
};

// Sorted by text (byte order) so that a binary search finds an operator.
// clang-format off
constexpr VerbEntry kVerbs[] = {
    {"\"", kVerb_DoubleQuote}, {"'", kVerb_Quote}, {"B", kVerb_B},     {"B*", kVerb_BStar},
    {"BDC", kVerb_BDC},        {"BI", kVerb_BI},   {"BMC", kVerb_BMC}, {"BT", kVerb_BT},
    {"BX", kVerb_BX},          {"CS", kVerb_CS},   {"DP", kVerb_DP},   {"Do", kVerb_Do},
    {"EI", kVerb_EI},          {"EMC", kVerb_EMC}, {"ET", kVerb_ET},   {"EX", kVerb_EX},
    {"F", kVerb_F},            {"G", kVerb_G},     {"ID", kVerb_ID},   {"J", kVerb_J},
    {"K", kVerb_K},            {"M", kVerb_M},     {"MP", kVerb_MP},   {"Q", kVerb_Q},
    {"RG", kVerb_RG},          {"S", kVerb_S},     {"SC", kVerb_SC},   {"SCN", kVerb_SCN},
    {"T*", kVerb_TStar},       {"TD", kVerb_TD},   {"TJ", kVerb_TJ},   {"TL", kVerb_TL},
    {"Tc", kVerb_Tc},          {"Td", kVerb_Td},   {"Tf", kVerb_Tf},   {"Tj", kVerb_Tj},
    {"Tm", kVerb_Tm},          {"Tr", kVerb_Tr},   {"Ts", kVerb_Ts},   {"Tw", kVerb_Tw},
    {"Tz", kVerb_Tz},          {"W", kVerb_W},     {"W*", kVerb_WStar}, {"b", kVerb_b},
    {"b*", kVerb_bStar},       {"c", kVerb_c},     {"cm", kVerb_cm},   {"cs", kVerb_cs},
    {"d", kVerb_d},            {"d0", kVerb_d0},   {"d1", kVerb_d1},   {"f", kVerb_f},
    {"f*", kVerb_fStar},       {"g", kVerb_g},     {"gs", kVerb_gs},   {"h", kVerb_h},
    {"i", kVerb_i},            {"j", kVerb_j},     {"k", kVerb_k},     {"l", kVerb_l},
    {"m", kVerb_m},            {"n", kVerb_n},     {"q", kVerb_q},     {"re", kVerb_re},
    {"rg", kVerb_rg},          {"ri", kVerb_ri},   {"s", kVerb_s},     {"sc", kVerb_sc},
    {"scn", kVerb_scn},        {"sh", kVerb_sh},   {"v", kVerb_v},     {"w", kVerb_w},
    {"y", kVerb_y},
};
// clang-format on
static_assert(std::size(kVerbs) == 73);

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only valid after IsHexDigit has accepted c: whatever is neither a digit nor a lower-case letter
// is computed as if it were 'A' to 'F'.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Reads a number as the number readers describe it; false when no digit was
// found (the cursor is then left after the white space and sign).
bool ReadNumber(const char** cursor, const char* end, bool allowPoint, double* value) {
  // This moves the caller's cursor at once, so white space and comments stay consumed even when no
  // number follows.
  ParseSkipWhiteSpace(cursor, end);
  const char* p = *cursor;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  double v = 0;
  double scale = 0.1;
  bool sawPoint = false;
  bool sawDigit = false;
  while (p < end) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      sawDigit = true;
      if (sawPoint) {
        // Each digit after the point weighs a tenth of the one before: "-12.5" builds 1, 12, then
        // 12 + 5 * 0.1 = 12.5, and the sign is applied at the end.
        v += (c - '0') * scale;
        scale *= 0.1;
      } else {
        v = v * 10 + (c - '0');
      }
    } else if (c == '.' && allowPoint && !sawPoint) {
      sawPoint = true;
    } else {
      // A second point, or any point when allowPoint is false, ends the number rather than failing
      // it: "1.2.3" gives 1.2 and leaves the cursor at ".3".
      break;
    }
    ++p;
  }
  *cursor = p;
  *value = negative ? -v : v;
  return sawDigit;
}

}  // namespace

// Built by the same function as kCharClassTable, so the two tables cannot disagree about a byte.
const std::array<ASUns32, 256> charClass = MakeCharClass();

ASErrorCode ContentErrorExpectedNumber() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code,
                                   "Internal error in PDF page contents - expected a number, found something else.");
}

ASErrorCode ContentErrorNumberRange() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code, "Internal error in PDF page contents - number out of range.");
}

ASErrorCode ContentErrorStatementTooLong() {
  static ASErrorCode code = 0;
  return ASRegisterErrorStringOnce(&code, "Cannot process PDF file - internal statement is too long");
}

// Matches the whole text and its case, so "Tj" and "TJ" are different operators. Null or empty
// text gives kVerbNone, while text that is not in the table gives kVerbUnknown.
EPDFVerb ClassifyPDFVerb(const char* text) {
  if (text == nullptr || *text == '\0') return kVerbNone;
  const std::string_view wanted(text);
  std::size_t lo = 0, hi = std::size(kVerbs);
  // Finds the first entry not less than the wanted text. For "BI" the range 0 to 73 shrinks
  // through the middles 36, 18, 9, 4, 7, 6 and 5, and ends with lo at 5. An entry out of byte
  // order would make some operators unfindable.
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kVerbs[mid].text < wanted) lo = mid + 1;
    else hi = mid;
  }
  // lo equals the table size when the text sorts after "y", so the bound is tested before the
  // entry is read.
  if (lo < std::size(kVerbs) && kVerbs[lo].text == wanted) return kVerbs[lo].code;
  return kVerbUnknown;
}

// Returns true when a byte is left to read at the cursor. A comment counts as white space: the
// inner loop stops at its line break, which the next turn skips, and a comment without one runs to
// the end.
bool ParseSkipWhiteSpace(const char** cursor, const char* end) {
  const char* p = *cursor;
  while (p < end) {
    if (ClassOf(*p) == kCharWhiteSpace) {
      ++p;
    } else if (*p == '%') {
      while (p < end && *p != '\r' && *p != '\n') ++p;
    } else {
      break;
    }
  }
  *cursor = p;
  return p < end;
}

// Stops at '%' too, since a comment separates tokens. Delimiters do not stop it, so "/A/B" is
// passed over as one piece.
bool ParseFindWhiteSpace(const char** cursor, const char* end) {
  const char* p = *cursor;
  while (p < end && ClassOf(*p) != kCharWhiteSpace && *p != '%') ++p;
  *cursor = p;
  return p < end;
}

// The cursor moves past white space even when the answer is false. The order of the two tests
// matters, because the cursor may only be read when the skip found a byte.
bool ParseNameNext(const char** cursor, const char* end) { return ParseSkipWhiteSpace(cursor, end) && **cursor == '/'; }

// The leading slash is optional and is stepped over first, because as a delimiter it would end the
// scan at once. False means the name ran up to the end with nothing after it to close it.
bool ParseFoundNameEnd(const char** cursor, const char* end) {
  const char* p = *cursor;
  if (p < end && *p == '/') ++p;
  while (p < end && ClassOf(*p) == kCharRegular) ++p;
  *cursor = p;
  return p < end;
}

std::string ParseDecodeName(const char* start, const char* end) {
  std::string name;
  for (const char* q = start; q < end; ++q) {
    // The length test comes first so that q[1] and q[2] stay inside the text. "A#20B" becomes "A
    // B", as 2 * 16 + 0 is 32; a '#' without two hex digits after it is kept as it stands.
    if (*q == '#' && end - q >= 3 && IsHexDigit(q[1]) && IsHexDigit(q[2])) {
      name.push_back(static_cast<char>(HexValue(q[1]) * 16 + HexValue(q[2])));
      q += 2;
    } else {
      name.push_back(*q);
    }
  }
  return name;
}

// The reverse of ParseDecodeName, without a leading slash. '#' is escaped as "#23", or decoding
// could take it for the start of an escape.
std::string ContentNameText(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // strchr would also match a zero byte against the string's terminator, but the range test has
    // already caught that byte.
    if (b < 0x21 || b > 0x7E || std::strchr("#()<>[]{}/%", c) != nullptr) {
      text.push_back('#');
      text.push_back(kHex[b >> 4]);
      text.push_back(kHex[b & 0x0F]);
    } else {
      text.push_back(c);
    }
  }
  return text;
}

ASAtom ParseGetNameAtom(const char** cursor, const char* end) {
  if (!ParseNameNext(cursor, end)) return ASAtomNull;
  const char* start = *cursor + 1;
  const char* p = start;
  while (p < end && ClassOf(*p) == kCharRegular) ++p;
  *cursor = p;
  // A name touching the end reads as no name, so the caller's range needs at least one byte after
  // it. The cursor has passed the name by now, whatever the result.
  if (p == start || p >= end) return ASAtomNull;
  // Only the first 254 bytes of the name's text are decoded.
  const std::string name = ParseDecodeName(start, p - start > 254 ? start + 254 : p);
  // A decoded zero byte would cut the name short for the host; such a name
  // cannot be a meaningful key, so it reads as no name.
  if (name.empty() || name.find('\0') != std::string::npos) return ASAtomNull;
  return ASAtomFromString(name.c_str());
}

// The key is given without its slash and compared with the raw text, so a name written with '#'
// escapes is not decoded to match. The result points into the text at what follows the key, as at
// the 5 in "/MCID 5 ", and equals end when only white space follows.
const char* ParseSearchNameValue(const char* text, const char* end, const char* key) {
  const std::size_t keyLength = std::strlen(key);
  const char* p = text;
  while (p < end) {
    if (*p == '/') {
      const char* nameStart = p + 1;
      const char* q = nameStart;
      while (q < end && ClassOf(*q) == kCharRegular) ++q;
      if (static_cast<std::size_t>(q - nameStart) == keyLength && q < end &&
          std::memcmp(nameStart, key, keyLength) == 0) {
        ParseSkipWhiteSpace(&q, end);
        return q;
      }
      // q is at least one past the slash, so the search advances even over an empty name.
      p = q;
    } else if (ClassOf(*p) == kCharWhiteSpace || *p == '%') {
      ++p;
    } else {
      // Any other text is skipped to the next white space, '%' or '/'.
      ++p;
      while (p < end && ClassOf(*p) != kCharWhiteSpace && *p != '%' && *p != '/') ++p;
    }
  }
  return nullptr;
}

double ParseGetDouble(const char** cursor, const char* end) {
  double v = 0;
  if (!ReadNumber(cursor, end, true, &v)) ASRaise(ContentErrorExpectedNumber());
  return v;
}

// Sets *bad on failure but never clears it, so the caller must start it at false and can test it
// once after several reads.
double ParseGetDoubleNoException(const char** cursor, const char* end, bool* bad) {
  double v = 0;
  if (!ReadNumber(cursor, end, true, &v)) {
    *bad = true;
    return 0;
  }
  return v;
}

ASFixed ParseGetFixed(const char** cursor, const char* end) {
  const double v = ParseGetDouble(cursor, end);
  // Written as a negated comparison so that a NaN would be refused as well as a value that is too
  // large.
  if (!(std::fabs(v) <= 32767.499)) ASRaise(ContentErrorNumberRange());
  return FloatToFixed(v);  // truncates towards zero
}

// Reads no fraction: "3.7" gives 3 and leaves the cursor at ".7". With whole numbers the limit
// accepts 32767 and raises for 32768.
ASInt32 ParseGetInteger(const char** cursor, const char* end) {
  double v = 0;
  if (!ReadNumber(cursor, end, false, &v)) ASRaise(ContentErrorExpectedNumber());
  if (!(std::fabs(v) <= 32767.499)) ASRaise(ContentErrorNumberRange());
  return static_cast<ASInt32>(v);
}

// The numbers are taken in the operand order of "cm", so these calls must not be reordered. If one
// raises, the fields before it have already been overwritten.
void ParseGetMatrix(ASFixedMatrix* result, const char** cursor, const char* end) {
  result->a = ParseGetFixed(cursor, end);
  result->b = ParseGetFixed(cursor, end);
  result->c = ParseGetFixed(cursor, end);
  result->d = ParseGetFixed(cursor, end);
  result->h = ParseGetFixed(cursor, end);
  result->v = ParseGetFixed(cursor, end);
}

// The second number goes to top and the fourth to bottom, without sorting the sides.
void ParseGetFixed4(ASFixedRect* result, const char** cursor, const char* end) {
  result->left = ParseGetFixed(cursor, end);
  result->top = ParseGetFixed(cursor, end);
  result->right = ParseGetFixed(cursor, end);
  result->bottom = ParseGetFixed(cursor, end);
}

// Unlike ParseGetMatrix, this puts no range limit on the values.
void ParseGetDoubleMatrix(SZvDoubleMatrix* result, const char** cursor, const char* end) {
  result->a = ParseGetDouble(cursor, end);
  result->b = ParseGetDouble(cursor, end);
  result->c = ParseGetDouble(cursor, end);
  result->d = ParseGetDouble(cursor, end);
  result->h = ParseGetDouble(cursor, end);
  result->v = ParseGetDouble(cursor, end);
}

// Moves only its own copy of text. On failure the slot that could not be read holds 0 and the
// later ones are untouched; text after the last number wanted is ignored.
bool ParseStatementNumbers(const char* text, const char* end, double* values, int count) {
  bool bad = false;
  for (int i = 0; i < count && !bad; ++i) values[i] = ParseGetDoubleNoException(&text, end, &bad);
  return !bad;
}

// Returns the decoded length, or -1 for malformed text, in which case the caller's cursor has not
// moved. The buffer may be null to measure first, and no terminator is written.
ASInt32 ParseGetString(const char** cursor, const char* end, char* buffer, ASInt32 size) {
  const char* p = *cursor;
  if (!ParseSkipWhiteSpace(&p, end)) return -1;
  ASInt64 length = 0;
  auto put = [&](char byte) {
    if (buffer != nullptr && length < size) buffer[length] = byte;
    // Counts bytes that did not fit as well, so a result above size tells the caller that the
    // buffer holds only the start.
    ++length;
  };
  if (*p == '<') {
    ++p;
    // Holds the first digit of a pair until the second arrives, with -1 for none: "48" waits with
    // 4, then puts 4 * 16 + 8 = 72.
    int pending = -1;
    for (;;) {
      if (p >= end) return -1;
      const char c = *p++;
      if (c == '>') break;
      if (!IsHexDigit(c)) return -1;
      if (pending < 0) {
        pending = HexValue(c);
      } else {
        put(static_cast<char>(pending * 16 + HexValue(c)));
        pending = -1;
      }
    }
    // An odd last digit is read as if a 0 followed it, so "<7>" gives the byte 0x70.
    if (pending >= 0) put(static_cast<char>(pending * 16));
  } else if (*p == '(') {
    ++p;
    // Balanced inner brackets belong to the string: "(a(b)c)" yields the five bytes a(b)c, and
    // only the bracket that brings the depth to 0 is left out.
    int depth = 1;
    for (;;) {
      if (p >= end) return -1;
      const char c = *p++;
      if (c == '\\') {
        if (p >= end) return -1;
        const char e = *p++;
        switch (e) {
          case 'n': put('\n'); break;
          case 'r': put('\r'); break;
          case 't': put('\t'); break;
          case 'b': put('\b'); break;
          case 'f': put('\f'); break;
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0';
              // At most three octal digits are taken, so "\0053" is the byte 5 followed by the
              // character '3'. The mask below keeps the low eight bits: "\777" is 511 and becomes
              // 255.
              for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i) value = value * 8 + (*p++ - '0');
              put(static_cast<char>(value & 0xFF));
            } else {
              // This also serves escaped brackets and backslashes, which are stored without
              // touching the depth.
              put(e);
            }
        }
        continue;
      }
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) break;
      }
      put(c);
    }
  } else {
    return -1;
  }
  // The count is kept in 64 bits so that a length too big for the return type is refused here,
  // before the cursor moves.
  if (length > 0x7FFFFFFF) return -1;
  *cursor = p;
  return static_cast<ASInt32>(length);
}
