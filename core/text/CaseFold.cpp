// Unicode case folding (see CaseFold.h), by ICU's tables.
#include "core/text/CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace {

// Folds case by two routes: a whole UTF-8 text is decoded, folded in full and encoded again, while
// a single code point gets the one-to-one fold. On the text route ASCII bypasses ICU, and other
// characters pass through UTF-16, the form ICU's string fold works on.
void AppendUtf8(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, U8_MAX_LENGTH, c, error);
  if (!error) out.append(bytes, static_cast<std::size_t>(length));
}

// Appends the full fold of one code point.
void AppendFolded(std::string& out, UChar32 c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return;
  }
  UChar source[2];
  int32_t sourceLength = 0;
  UBool error = false;
  U16_APPEND(source, sourceLength, 2, c, error);
  // A full fold is at most three code points.
  UChar folded[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
  if (error || U_FAILURE(status)) {
    AppendUtf8(out, c);
    return;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 unit = 0;
    U16_NEXT(folded, i, length, unit);
    AppendUtf8(out, unit);
  }
}

}  // namespace

std::string UTF8FoldCase(std::string_view text, std::vector<std::size_t>* origins) {
  std::string out;
  out.reserve(text.size());
  if (origins != nullptr) {
    origins->clear();
    origins->reserve(text.size());
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT makes c negative on an ill-formed sequence but still moves i past it, so exactly
    // those bytes are copied.
    if (c < 0) out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    else AppendFolded(out, c);
    // The resize fills just the bytes added in this round: "ß" at offset 3 folds to "ss", and both
    // bytes get origin 3.
    if (origins != nullptr) origins->resize(out.size(), static_cast<std::size_t>(start));
  }
  return out;
}

// "ß" stays "ß" here, whereas UTF8FoldCase makes it "ss".
ASUns32 FoldCodePoint(ASUns32 c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return static_cast<ASUns32>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}
