// The form of a key in a numbered list (see ZvCabKeyForm.h).
#include "core/cabinet/ZvCabKeyForm.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/text/Utf8.h"

namespace {

struct SCodeRange {
  ASUns32 first;
  ASUns32 last;
};

// clang-format off
// Every character that is a digit in some script (Unicode 14: the decimal
// digits of each script, and the digits that stand alone, such as
// superscripts and circled digits).
constexpr SCodeRange kDigits[] = {
    {0x30, 0x39}, {0xB2, 0xB3}, {0xB9, 0xB9}, {0x660, 0x669}, {0x6F0, 0x6F9}, {0x7C0, 0x7C9}, {0x966, 0x96F},
    {0x9E6, 0x9EF}, {0xA66, 0xA6F}, {0xAE6, 0xAEF}, {0xB66, 0xB6F}, {0xBE6, 0xBEF}, {0xC66, 0xC6F}, {0xCE6, 0xCEF},
    {0xD66, 0xD6F}, {0xDE6, 0xDEF}, {0xE50, 0xE59}, {0xED0, 0xED9}, {0xF20, 0xF29}, {0x1040, 0x1049},
    {0x1090, 0x1099}, {0x1369, 0x1371}, {0x17E0, 0x17E9}, {0x1810, 0x1819}, {0x1946, 0x194F}, {0x19D0, 0x19DA},
    {0x1A80, 0x1A89}, {0x1A90, 0x1A99}, {0x1B50, 0x1B59}, {0x1BB0, 0x1BB9}, {0x1C40, 0x1C49}, {0x1C50, 0x1C59},
    {0x2070, 0x2070}, {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2460, 0x2468}, {0x2474, 0x247C}, {0x2488, 0x2490},
    {0x24EA, 0x24EA}, {0x24F5, 0x24FD}, {0x24FF, 0x24FF}, {0x2776, 0x277E}, {0x2780, 0x2788}, {0x278A, 0x2792},
    {0xA620, 0xA629}, {0xA8D0, 0xA8D9}, {0xA900, 0xA909}, {0xA9D0, 0xA9D9}, {0xA9F0, 0xA9F9}, {0xAA50, 0xAA59},
    {0xABF0, 0xABF9}, {0xFF10, 0xFF19}, {0x104A0, 0x104A9}, {0x10A40, 0x10A43}, {0x10D30, 0x10D39},
    {0x10E60, 0x10E68}, {0x11052, 0x1105A}, {0x11066, 0x1106F}, {0x110F0, 0x110F9}, {0x11136, 0x1113F},
    {0x111D0, 0x111D9}, {0x112F0, 0x112F9}, {0x11450, 0x11459}, {0x114D0, 0x114D9}, {0x11650, 0x11659},
    {0x116C0, 0x116C9}, {0x11730, 0x11739}, {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59},
    {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9}, {0x16B50, 0x16B59},
    {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9}, {0x1E950, 0x1E959}, {0x1F100, 0x1F10A},
    {0x1FBF0, 0x1FBF9}
};

// What may stand in front of a number without being seen: white space, line
// breaks, control characters and the invisible format characters (Unicode
// 14: White_Space and the categories Cc, Cf, Zs, Zl and Zp).
constexpr SCodeRange kUnseen[] = {
    {0x1, 0x20}, {0x7F, 0xA0}, {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F},
    {0x890, 0x891}, {0x8E2, 0x8E2}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F},
    {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}
};

// The plus and minus signs of any width: ASCII, the minus sign, superscript,
// subscript, small, full-width and the Hebrew alternative plus.
constexpr SCodeRange kSigns[] = {
    {0x2B, 0x2B}, {0x2D, 0x2D}, {0x207A, 0x207B}, {0x208A, 0x208B}, {0x2212, 0x2212}, {0xFB29, 0xFB29},
    {0xFE62, 0xFE63}, {0xFF0B, 0xFF0B}, {0xFF0D, 0xFF0D},
};
// clang-format on

template <std::size_t N>
bool In(const SCodeRange (&ranges)[N], ASUns32 c) {
  const SCodeRange* after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                             [](ASUns32 value, const SCodeRange& r) { return value < r.first; });
  return after != std::begin(ranges) && c <= std::prev(after)->last;
}

}  // namespace

bool ZvCabKeyIsIndexText(const char* key) {
  const ASInt32 number = ZvCabGetNumericKeyFromString(key);
  return number >= 0 && std::to_string(number) == key;
}

namespace {

// The characters of a text in turn (a byte order mark too): 0 at its end or
// at a byte that starts no character, which ends the look.
class Characters {
 public:
  explicit Characters(const char* text) : at_(text), end_(text + std::strlen(text)) {}
  ASUns32 Next() {
    length_ = UTF8ValidCharLength(at_, static_cast<std::size_t>(end_ - at_), true);
    if (length_ <= 0) return 0;
    const ASUns32 c = UTF8DecodeChar(at_, length_);
    at_ += length_;
    return c;
  }
  // Where the last character began, and its length.
  const char* Last() const { return at_ - length_; }
  int LastLength() const { return length_; }
  // The bytes not looked at yet.
  const char* Rest() const { return at_; }

 private:
  const char* at_;
  const char* end_;
  int length_ = 0;
};

}  // namespace

std::string ZvCabKeyShown(const char* key) {
  if (key == nullptr) return {};
  std::string shown;
  Characters characters(key);
  for (ASUns32 c = characters.Next(); c != 0; c = characters.Next()) {
    if (c != ' ' && In(kUnseen, c)) shown += "&#" + std::to_string(c) + ";";
    else shown.append(characters.Last(), static_cast<std::size_t>(characters.LastLength()));
  }
  return shown + characters.Rest();
}

bool ZvCabKeyReadsAsNumber(const char* key) {
  if (key == nullptr) return false;
  Characters characters(key);
  ASUns32 c = characters.Next();
  while (c != 0 && In(kUnseen, c)) c = characters.Next();
  while (c != 0 && In(kSigns, c)) c = characters.Next();
  return c != 0 && In(kDigits, c);
}
