// The formatting family: printf-style formats filled with a fixed list of
// arguments, checked and bounded.
//
// Formats come from the system's own literals and from message texts, and
// message texts can come from a translator's files, so a format is never
// trusted: before anything is written its conversions are checked against the
// arguments the caller gives, in order and in number. An integer argument
// takes d i o u x X (and c for int), a text s, a double f F e E g G a A; flags,
// width and precision up to 1000 are allowed; %n, "*", positional "$" forms and
// anything else are refused. Doubles are written with a "." whatever the
// process's locale. Results go into a buffer with its size: at most size - 1
// bytes, never half a UTF-8 character, always terminated.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/ASTypes.h"

// One argument of a format, tagged with its kind.
struct SFormatArg {
  enum Kind { kInt, kInt64, kUns64, kText, kDouble };
  Kind kind;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  const char* s = nullptr;

  SFormatArg(int v) : kind(kInt), i(v) {}
  SFormatArg(unsigned v) : kind(kInt), i(static_cast<int>(v)) {}
  SFormatArg(long v) : kind(kInt64), i(v) {}
  SFormatArg(long long v) : kind(kInt64), i(v) {}
  SFormatArg(unsigned long v) : kind(kUns64), u(v) {}
  SFormatArg(unsigned long long v) : kind(kUns64), u(v) {}
  SFormatArg(double v) : kind(kDouble), d(v) {}
  SFormatArg(const char* v) : kind(kText), s(v) {}
  SFormatArg(const std::string& v) : kind(kText), s(v.c_str()) {}
};

// 1 when the format's conversions match the arguments' kinds, in order and in number.
bool FormatMatchesArgs(const char* format, const SFormatArg* args, size_t count);

// Formats into text (replacing it). Returns false, leaving text empty, when
// the format does not match the arguments.
bool FormatCheckedString(std::string& text, const char* format, const SFormatArg* args, size_t count);

// Formats into buffer of size bytes. Returns the length of the whole result
// (which may exceed what fitted, as the standard formatter does), or -1 when
// the format does not match; the buffer then holds an empty text.
int FormatChecked(char* buffer, size_t size, const char* format, const SFormatArg* args, size_t count);

// The members of the family, one per argument shape (I int, S text, D double,
// I64 and U64 64-bit integers). Each formats into buffer of size bytes as
// FormatChecked does.
#define ZV_SPRINTF_MEMBER(shape, params, ...)                                                    \
  inline int SPrintfUnboundedProc##shape(char* buffer, size_t size, const char* format params) { \
    const SFormatArg args[] = {__VA_ARGS__};                                                     \
    return FormatChecked(buffer, size, format, args, sizeof args / sizeof args[0]);              \
  }
#define ZV_P(...) , __VA_ARGS__
ZV_SPRINTF_MEMBER(I, ZV_P(int a), a)
ZV_SPRINTF_MEMBER(I64, ZV_P(ASInt64 a), static_cast<long long>(a))
ZV_SPRINTF_MEMBER(U64, ZV_P(ASUns64 a), static_cast<unsigned long long>(a))
ZV_SPRINTF_MEMBER(S, ZV_P(const char* a), a)
ZV_SPRINTF_MEMBER(D, ZV_P(double a), a)
ZV_SPRINTF_MEMBER(II, ZV_P(int a, int b), a, b)
ZV_SPRINTF_MEMBER(IS, ZV_P(int a, const char* b), a, b)
ZV_SPRINTF_MEMBER(SI, ZV_P(const char* a, int b), a, b)
ZV_SPRINTF_MEMBER(SS, ZV_P(const char* a, const char* b), a, b)
ZV_SPRINTF_MEMBER(SD, ZV_P(const char* a, double b), a, b)
ZV_SPRINTF_MEMBER(DD, ZV_P(double a, double b), a, b)
ZV_SPRINTF_MEMBER(DS, ZV_P(double a, const char* b), a, b)
ZV_SPRINTF_MEMBER(ID, ZV_P(int a, double b), a, b)
ZV_SPRINTF_MEMBER(DDD, ZV_P(double a, double b, double c), a, b, c)
ZV_SPRINTF_MEMBER(IDD, ZV_P(int a, double b, double c), a, b, c)
ZV_SPRINTF_MEMBER(III, ZV_P(int a, int b, int c), a, b, c)
ZV_SPRINTF_MEMBER(IIS, ZV_P(int a, int b, const char* c), a, b, c)
ZV_SPRINTF_MEMBER(ISS, ZV_P(int a, const char* b, const char* c), a, b, c)
ZV_SPRINTF_MEMBER(ISI, ZV_P(int a, const char* b, int c), a, b, c)
ZV_SPRINTF_MEMBER(SDD, ZV_P(const char* a, double b, double c), a, b, c)
ZV_SPRINTF_MEMBER(SII, ZV_P(const char* a, int b, int c), a, b, c)
ZV_SPRINTF_MEMBER(SIS, ZV_P(const char* a, int b, const char* c), a, b, c)
ZV_SPRINTF_MEMBER(SSD, ZV_P(const char* a, const char* b, double c), a, b, c)
ZV_SPRINTF_MEMBER(SSI, ZV_P(const char* a, const char* b, int c), a, b, c)
ZV_SPRINTF_MEMBER(SSS, ZV_P(const char* a, const char* b, const char* c), a, b, c)
ZV_SPRINTF_MEMBER(IIII, ZV_P(int a, int b, int c, int d), a, b, c, d)
ZV_SPRINTF_MEMBER(SSSS, ZV_P(const char* a, const char* b, const char* c, const char* d), a, b, c, d)
ZV_SPRINTF_MEMBER(ISIS, ZV_P(int a, const char* b, int c, const char* d), a, b, c, d)
ZV_SPRINTF_MEMBER(DDDD, ZV_P(double a, double b, double c, double d), a, b, c, d)
ZV_SPRINTF_MEMBER(IDDD, ZV_P(int a, double b, double c, double d), a, b, c, d)
ZV_SPRINTF_MEMBER(DDDS, ZV_P(double a, double b, double c, const char* d), a, b, c, d)
ZV_SPRINTF_MEMBER(SIII, ZV_P(const char* a, int b, int c, int d), a, b, c, d)
ZV_SPRINTF_MEMBER(SSSI, ZV_P(const char* a, const char* b, const char* c, int d), a, b, c, d)
ZV_SPRINTF_MEMBER(IIIS, ZV_P(int a, int b, int c, const char* d), a, b, c, d)
ZV_SPRINTF_MEMBER(DDDDS, ZV_P(double a, double b, double c, double d, const char* e), a, b, c, d, e)
ZV_SPRINTF_MEMBER(DDDDDD, ZV_P(double a, double b, double c, double d, double e, double f), a, b, c, d, e, f)
ZV_SPRINTF_MEMBER(IIIIII, ZV_P(int a, int b, int c, int d, int e, int f), a, b, c, d, e, f)
ZV_SPRINTF_MEMBER(ISISIS, ZV_P(int a, const char* b, int c, const char* d, int e, const char* f), a, b, c, d, e, f)
ZV_SPRINTF_MEMBER(SSDSDS, ZV_P(const char* a, const char* b, double c, const char* d, double e, const char* f), a, b, c,
                  d, e, f)
ZV_SPRINTF_MEMBER(SSDDDDS, ZV_P(const char* a, const char* b, double c, double d, double e, double f, const char* g), a,
                  b, c, d, e, f, g)
#undef ZV_P
#undef ZV_SPRINTF_MEMBER
