// The page-range list reader: white-space separated elements, each a whole
// number with an optional range mark and second number, or a suffix.
#include "shell/PageRanges.h"

#include <climits>
#include <cstring>

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Reads a whole number with an optional sign; false when it does not read
// (no digits, or beyond the range of 32-bit numbers).
bool ReadNumber(const char** p, ASInt32* value) {
  const char* s = *p;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  long long v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  *value = static_cast<ASInt32>(v);
  *p = s;
  return true;
}

struct SElement {
  ASInt32 first = 0, last = 0, suffix = 0;
};

// Reads one element at p (no leading separator); false on a syntax error.
bool ReadElement(const char** p, ASInt32 syntax, SElement* e) {
  const char* s = *p;
  if (!ReadNumber(&s, &e->first)) return false;
  e->last = e->first;
  e->suffix = 0;
  int markLength = 0;
  ASInt32 markFlag = 0;
  if (*s == ':') markLength = 1, markFlag = kPageRangeColon;
  else if (*s == '-') markLength = 1, markFlag = kPageRangeHyphen;
  else if (s[0] == '.' && s[1] == '.') markLength = 2, markFlag = kPageRangeDotDot;
  if (markLength) {
    if (!(syntax & markFlag)) return false;
    s += markLength;
    if (!ReadNumber(&s, &e->last)) return false;
    *p = s;  // what follows is read as the next element
    return true;
  }
  if (*s == '*' || *s == '>' || *s == '<') {
    const ASInt32 flag = *s == '*' ? kPageRangeStar : kPageRangeAngles;
    if (!(syntax & flag)) return false;
    e->suffix = *s == '*' ? 1 : *s == '>' ? 2 : 4;
    ++s;
    if (*s != '\0' && !IsSeparator(*s)) return false;  // any separator ends it, as after a number
    *p = s;
    return true;
  }
  if (*s != '\0' && !IsSeparator(*s)) return false;
  *p = s;
  return true;
}

const char* SkipSeparators(const char* s) {
  while (IsSeparator(*s)) ++s;
  return s;
}

}  // namespace

bool PageRangeStringGetNthRange(const char* text, ASInt32 n, ASInt32 syntax, ASInt32* status, ASInt32* first,
                                ASInt32* last, ASInt32* suffix, const char** rest) {
  if (status) *status = 1;
  if (text == nullptr || n < 0) return false;
  const char* s = text;
  for (ASInt32 i = 0;; ++i) {
    s = SkipSeparators(s);
    if (*s == '\0') {
      if (status) *status = 0;
      return false;
    }
    SElement e;
    if (!ReadElement(&s, syntax, &e)) return false;
    if (i == n) {
      if (first) *first = e.first;
      if (last) *last = e.last;
      if (suffix) *suffix = e.suffix;
      if (rest) *rest = s;
      return true;
    }
  }
}

bool PageRangeStringValidate(const char* text, ASInt32 syntax, char* error, std::size_t size) {
  if (error && size) error[0] = '\0';
  if (text == nullptr) return false;
  const char* s = text;
  for (;;) {
    s = SkipSeparators(s);
    if (*s == '\0') return true;
    const char* start = s;
    SElement e;
    if (!ReadElement(&s, syntax, &e)) {
      if (error && size) {
        std::size_t length = std::strlen(start);
        if (length > size - 1) {
          length = size - 1;
          // Drop a UTF-8 character that the cut split.
          std::size_t lead = length;
          while (lead > 0 && (static_cast<unsigned char>(start[lead - 1]) & 0xC0) == 0x80) --lead;
          if (lead > 0 && (static_cast<unsigned char>(start[lead - 1]) & 0x80)) {
            const unsigned char c = static_cast<unsigned char>(start[lead - 1]);
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (length - (lead - 1) < need) length = lead - 1;
          }
        }
        std::memcpy(error, start, length);
        error[length] = '\0';
      }
      return false;
    }
  }
}
