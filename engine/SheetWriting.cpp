// Registration colour, text lines and matrices written to a sheet.
#include "engine/SheetWriting.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/ResourceMerge.h"
#include "pdf/Matrices.h"
#include "pdf/PdfAtoms.h"
#include "pdf/UtilText.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/fonts/BaseFonts.h"

ERegColour gRegistrationColour = kRegAllSeps;

namespace {

double F(ASFixed x) { return static_cast<double>(static_cast<float>(x) * (1.0f / 65536.0f)); }

enum class TextForm { Literal, Hex };

// True when the text can stand between "(" and ")" as it is: parentheses
// balanced (escaped ones do not count) and no backslash left dangling at
// the end, so that it cannot end the string early and add operators.
bool IsLiteralStringBody(const std::string& text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (++i == text.size()) return false;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

// True when the text is a resource name: one or more characters that are
// neither white space nor delimiters.
bool IsNameToken(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 32 || c >= 127 || std::strchr("()<>[]{}/%#", c) != nullptr) return false;
  }
  return true;
}

// Appends "\n<a> <b> <c> <d> <h> <v> cm\n" as "%.5f" for the first four
// numbers and "%.3f" for the translation.
void AppendMatrix(std::string* text, double a, double b, double c, double d, double h, double v) {
  const double numbers[6] = {a, b, c, d, h, v};
  text->push_back('\n');
  for (int i = 0; i < 6; ++i) {
    UtilAppendFixed(text, numbers[i], i < 4 ? 5 : 3);
    text->push_back(' ');
  }
  text->append("cm\n");
}

void WriteText(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y, const std::string& shown,
               TextForm form, const char* colour, const SZvDoubleMatrix* matrix, ASBool registration) {
  PageMergeCheckState(info, kPageMergeMerging);
  if (!IsNameToken(font)) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm));
  PageMergeWrite(info, "\nq\n0 g\n");
  std::string operators;
  const bool valid = colour != nullptr && ImpColStringToOperators(colour, nullptr, true, info, &operators);
  if (valid && !operators.empty()) {
    PageMergeWrite(info, operators);
  } else if (registration) {
    AddRegColour(info, gRegistrationColour, false);
  }
  WriteNormMatrixToMergedPage(info);
  WriteDoubleMatrixToMergedPage(info, matrix);
  // Texts in a row mostly share their font and size.
  if (info->fontLineSize != size || info->fontLineFont != font) {
    info->fontLineFont = font;
    info->fontLineSize = size;
    info->fontLineText.assign("/").append(font).push_back(' ');
    UtilAppendFixed(&info->fontLineText, F(size), 2);
    info->fontLineText.append(" Tf\n");
  }
  // The rest of the text as one write.
  std::string text;
  text.reserve(info->fontLineText.size() + shown.size() + 40);
  text.append("BT\n").append(info->fontLineText);
  UtilAppendFixed(&text, F(x), 1);
  text.push_back(' ');
  UtilAppendFixed(&text, F(y), 1);
  text.append(" TD\n");
  text.push_back(form == TextForm::Literal ? '(' : '<');
  text.append(shown);
  text.append(form == TextForm::Literal ? ") Tj\n" : "> Tj\n");
  text.append("ET\nQ\n");
  PageMergeWrite(info, text);
}

}  // namespace

ERegColour SetRegColour(ERegColour colour) {
  const ERegColour old = gRegistrationColour;
  gRegistrationColour = colour;
  return old;
}

void AddRegColour(SPageMergeInfo* info, ERegColour colour, ASBool stroke) {
  if (colour == kRegUsePrefs) colour = gRegistrationColour;
  PageMergeWrite(info, "/VELM_regink BMC\n");
  if (colour == kRegBlack) {
    PageMergeWrite(info, stroke ? "0 G\n" : "0 g\n");
  } else if (colour == kRegAllSeps) {
    const char* name = PageMergeAllSepsName(info);
    PageMergeWrite(info, std::string("/").append(name).append(stroke ? " CS 1 SCN\n" : " cs 1 scn\n"));
  } else {
    PageMergeWrite(info, stroke ? "1 1 1 1 K\n" : "1 1 1 1 k\n");
  }
  PageMergeWrite(info, "EMC\n");
}

const char* BaseFontResourceName(SPageMergeInfo* info, ASInt32 code, const char* encoding, ASBool cache) {
  InitGlobalAtomTable();
  SMergeResourceInfo* merger = PageMergeGetMergeResourceInfo(info);
  const char* baseName = BaseFontName(code);
  if (baseName == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm));
  const bool withEncoding = encoding != nullptr && *encoding != '\0';
  // Every text of a merge asks for its font again: a cached font keeps the
  // name and ProcSet entries its first merge gave it for the merger's life.
  // The key is "BaseFont:" and the document cache's key "<BaseFont>[:<encoding>]".
  constexpr std::size_t kKnownPrefix = sizeof "BaseFont:" - 1;
  std::string knownKey;
  knownKey.reserve(kKnownPrefix + std::strlen(baseName) + 1 + (withEncoding ? std::strlen(encoding) : 0));
  knownKey.append("BaseFont:").append(baseName);
  if (withEncoding) knownKey.append(":").append(encoding);
  if (cache) {
    if (const char* known = MergeResourceKnownName(merger, knownKey)) return known;
    // Still the resources an earlier merge of the record found the font in
    // whole: the name and ProcSet entries are there.
    if (merger->base.id != 0 && merger->base == info->wholeFontResources) {
      for (const auto& [key, name] : info->wholeFontNames) {
        if (key != knownKey) continue;
        MergeResourceRememberName(merger, knownKey, name);
        return name;
      }
    }
  }
  const CosDoc cos = PDDocGetCosDoc(PageMergeGetTargetPDDoc(info));
  const ASAtom key = ASAtomFromString(knownKey.c_str() + kKnownPrefix);
  CosObj font = cache ? CachedDocObject(cos, key) : CosNewNull();
  if (CosObjGetType(font) != CosDict) {
    font = BaseFontDict(cos, code);
    if (withEncoding) CosDictPut(font, atom.Encoding, CosNewName(cos, false, ASAtomFromString(encoding)));
    if (cache) SetCachedDocObject(cos, key, font);
  }
  MergeResourceProcSet(merger, "PDF");
  MergeResourceProcSet(merger, "Text");
  const char* name = MergeSingleResource(merger, "Font", nullptr, font);
  if (cache) {
    MergeResourceRememberName(merger, knownKey, name);
    // Nothing was added: the resources the merge started from hold it all.
    if (!merger->grown && merger->base.id != 0 && CosObjGetType(merger->base) == CosDict) {
      if (!(merger->base == info->wholeFontResources)) info->wholeFontNames.clear();
      info->wholeFontResources = merger->base;
      info->wholeFontNames.emplace_back(std::move(knownKey), name);
    }
  }
  return name;
}

void WriteDoubleMatrixToMergedPage(SPageMergeInfo* info, const SZvDoubleMatrix* m) {
  if (m == nullptr || IsIdentityDoubleMatrix(*m)) return;
  std::string text;
  AppendMatrix(&text, m->a, m->b, m->c, m->d, m->h, m->v);
  PageMergeWrite(info, text);
}

void WriteNormMatrixToMergedPage(SPageMergeInfo* info) {
  if (PageMergeGetTargetPDPage(info) == nullptr) return;
  const ASFixedMatrix fm = PageMergeTargetMatrixYUp(info);
  if (info->haveNormMatrixText && std::memcmp(&fm, &info->normMatrixFor, sizeof fm) == 0) {
    if (!info->normMatrixText.empty()) PageMergeWrite(info, info->normMatrixText);
    return;
  }
  info->haveNormMatrixText = true;
  info->normMatrixFor = fm;
  info->normMatrixText.clear();
  const double a = F(fm.a), b = F(fm.b), c = F(fm.c), d = F(fm.d), h = F(fm.h), v = F(fm.v);
  // The inverse; the determinant is 1 but for a page whose /UserUnit is not 1.
  const double det = a * d - b * c;
  if (det == 0) return;
  AppendMatrix(&info->normMatrixText, d / det, -b / det, -c / det, a / det, (c * v - d * h) / det,
               (b * h - a * v) / det);
  PageMergeWrite(info, info->normMatrixText);
}

std::string EscapeImpositionText(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(std::strlen(text) * 4);
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '(' || c == ')' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 1 && c <= 31) {
      // "\ooo": three octal digits.
      const char octal[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7))};
      out.append(octal, sizeof octal);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void AddImpositionText(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y, const char* text,
                       const char* colour, const SZvDoubleMatrix* matrix, ASBool registration) {
  // Text that is not a well-formed escaped string is taken as raw text and escaped.
  const std::string given = text != nullptr ? text : "";
  const std::string shown = IsLiteralStringBody(given) ? given : EscapeImpositionText(given.c_str());
  WriteText(info, font, size, x, y, shown, TextForm::Literal, colour, matrix, registration);
}

void AddImpositionTextGenEscapes(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y,
                                 const char* text, const char* colour, const SZvDoubleMatrix* matrix,
                                 ASBool registration) {
  WriteText(info, font, size, x, y, EscapeImpositionText(text), TextForm::Literal, colour, matrix, registration);
}

void AddImpositionTextBytes(SPageMergeInfo* info, const char* font, ASFixed size, ASFixed x, ASFixed y,
                            const unsigned char* bytes, ASInt32 count, const char* colour,
                            const SZvDoubleMatrix* matrix, ASBool registration) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * static_cast<std::size_t>(std::max<ASInt32>(count, 0)));
  for (ASInt32 i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  WriteText(info, font, size, x, y, hex, TextForm::Hex, colour, matrix, registration);
}
