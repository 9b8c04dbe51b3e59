// The checked formatter. Each conversion is checked against its argument and
// then written on its own with the standard formatter, the argument cast to
// exactly the type the rebuilt conversion expects, so no format text can make
// the standard formatter read an argument it was not given.
#include "core/text/TextFormat.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "core/text/Utf8.h"

namespace {

constexpr long kMaxWidth = 1000;

// One parsed conversion: its flags, width and precision text and its letter.
struct Conversion {
  std::string spec;  // "%", flags, width, precision (no length modifier)
  char letter = 0;
};

// Parses the conversion starting after a "%" at format[i]; advances i past it.
// Returns false for anything the formatter refuses.
bool ParseConversion(const char* format, size_t& i, Conversion& conv) {
  // Not `spec = "%"`: GCC 12 inlines that assignment into a copy it then
  // takes for an overlapping one (-Wrestrict) in optimised builds.
  conv.spec.clear();
  conv.spec.push_back('%');
  while (format[i] && std::strchr("-+ #0'", format[i])) conv.spec += format[i++];
  // Width and precision are limited so that a text cannot ask for a result of
  // gigabytes.
  auto digits = [&]() {
    long value = 0;
    while (format[i] >= '0' && format[i] <= '9') {
      value = value * 10 + (format[i] - '0');
      if (value > kMaxWidth) return false;
      conv.spec += format[i++];
    }
    return true;
  };
  if (!digits()) return false;
  if (format[i] == '.') {
    conv.spec += format[i++];
    if (!digits()) return false;
  }
  // Length modifiers say how wide the caller's integer is; the argument's own
  // kind decides that here, so they are read and dropped.
  while (format[i] && std::strchr("hlLjzt", format[i])) {
    if (format[i] == 'L') return false;
    ++i;
  }
  conv.letter = format[i];
  if (conv.letter == 0) return false;
  ++i;
  return std::strchr("diouxXcsfFeEgGaA", conv.letter) != nullptr;
}

bool Accepts(const Conversion& conv, SFormatArg::Kind kind) {
  switch (kind) {
    case SFormatArg::kInt: return std::strchr("diouxXc", conv.letter) != nullptr;
    case SFormatArg::kInt64:
    case SFormatArg::kUns64: return std::strchr("diouxX", conv.letter) != nullptr;
    case SFormatArg::kText: return conv.letter == 's';
    case SFormatArg::kDouble: return std::strchr("fFeEgGaA", conv.letter) != nullptr;
  }
  return false;
}

// Walks the format; calls literal(text, length) and conversion(conv, arg).
// Returns false on any mismatch.
template <typename Literal, typename Convert>
bool Walk(const char* format, const SFormatArg* args, size_t count, Literal literal, Convert convert) {
  if (!format) return false;
  size_t next = 0;
  size_t i = 0;
  while (format[i]) {
    size_t start = i;
    while (format[i] && format[i] != '%') ++i;
    if (i > start) literal(format + start, i - start);
    if (!format[i]) break;
    ++i;
    if (format[i] == '%') {
      literal("%", 1);
      ++i;
      continue;
    }
    Conversion conv;
    if (!ParseConversion(format, i, conv)) return false;
    if (next >= count || !Accepts(conv, args[next].kind)) return false;
    convert(conv, args[next++]);
  }
  return next == count;
}

// Writes one conversion with its argument in the C locale.
void AppendConversion(std::string& out, const Conversion& conv, const SFormatArg& arg) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
  std::string spec = conv.spec;
  char piece[512];
  int n = 0;
  auto put = [&](auto value, const char* length) {
    std::string f = spec + length + conv.letter;
    n = std::snprintf(piece, sizeof piece, f.c_str(), value);
    if (n >= static_cast<int>(sizeof piece)) {
      std::string big(static_cast<size_t>(n) + 1, '\0');
      std::snprintf(big.data(), big.size(), f.c_str(), value);
      big.resize(static_cast<size_t>(n));
      out += big;
      n = -1;
    }
  };
  bool isSigned = conv.letter == 'd' || conv.letter == 'i';
  switch (arg.kind) {
    case SFormatArg::kInt:
      if (conv.letter == 'c') put(static_cast<int>(arg.i), "");
      else if (isSigned) put(static_cast<int>(arg.i), "");
      else put(static_cast<unsigned>(static_cast<int>(arg.i)), "");
      break;
    case SFormatArg::kInt64:
      if (isSigned) put(arg.i, "ll");
      else put(static_cast<unsigned long long>(arg.i), "ll");
      break;
    case SFormatArg::kUns64:
      if (isSigned) put(static_cast<long long>(arg.u), "ll");
      else put(arg.u, "ll");
      break;
    case SFormatArg::kText: put(arg.s ? arg.s : "(null)", ""); break;
    case SFormatArg::kDouble: put(arg.d, ""); break;
  }
  if (n > 0) out.append(piece, static_cast<size_t>(n));
  if (previous) uselocale(previous);
}

}  // namespace

bool FormatMatchesArgs(const char* format, const SFormatArg* args, size_t count) {
  return Walk(
      format, args, count, [](const char*, size_t) {}, [](const Conversion&, const SFormatArg&) {});
}

bool FormatCheckedString(std::string& text, const char* format, const SFormatArg* args, size_t count) {
  text.clear();
  if (!FormatMatchesArgs(format, args, count)) return false;
  Walk(
      format, args, count, [&](const char* p, size_t n) { text.append(p, n); },
      [&](const Conversion& conv, const SFormatArg& arg) { AppendConversion(text, conv, arg); });
  return true;
}

int FormatChecked(char* buffer, size_t size, const char* format, const SFormatArg* args, size_t count) {
  std::string text;
  bool ok = FormatCheckedString(text, format, args, count);
  if (buffer && size > 0) {
    size_t n = UTF8CutLength(text.data(), text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  if (!ok) return -1;
  return static_cast<int>(text.size());
}
