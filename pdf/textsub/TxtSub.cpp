// Text substitution (see TxtSub.h).
//
// A placeholder is "[" key "]" or "[" key "|" fallback "]" with at most 125
// bytes between the brackets; anything else is copied as written. A key
// without a value leaves the placeholder as written (or its fallback).
#include "pdf/textsub/TxtSub.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/ZvPathConv.h"
#include "core/glue/Holders.h"
#include "core/messages/ProductString.h"
#include "core/platform/ZvPlatformVersion.h"
#include "core/platform/ZvSystemInfo.h"
#include "core/text/SingleByte.h"
#include "core/text/Utf16.h"
#include "core/text/Utf8.h"
#include "host/api/HostCalls.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/Units.h"
#include "pdf/fonts/TextShaping.h"

namespace {

// Replaces bracketed keys in a text with values from the document, its pages, the clock and the
// system, and collects the characters such a text can need. TxtSubString finds the placeholders,
// KeyValue resolves a key by the group before its colon and hands Doc keys to DocValue, and Append
// keeps the result within the caller's buffer. Page keys read the page set by TxtSubInfoSetPage,
// so that call comes first. For a stamped page, file names and page numbers come from the stamp,
// not from the document the page is in now. The collectors set and clear the page themselves and
// gather into the info's character set.
constexpr size_t kMaxPlaceholder = 125;

// A PDF text string (PDFDocEncoding, or UTF-16BE with its mark) as UTF-8.
std::string PdfTextToUtf8(const char* bytes, long length) {
  std::vector<ASUns16> units(static_cast<size_t>(length) + 2, 0);
  const long written =
      PDFDocEncodingToPlatformUnicode(reinterpret_cast<const unsigned char*>(bytes), length, units.data(), length);
  // The lengths of the UTF-16 calls are in bytes.
  std::vector<char> out(static_cast<size_t>(PlatformUnicodeToUTF8BytesNeeded(units.data(), written)) + 4);
  PlatformUnicodeToUTF8Term(units.data(), written, out.data(), static_cast<long>(out.size()));
  // Converted as a C string, so the text ends at the first null character even if the PDF string
  // goes on.
  return out.data();
}

// Answers an empty object when there is no page or its stamp is not a dictionary; callers test the
// type and then fall back to the document itself.
CosObj PageStamp(STxtSubInfo* info) {
  if (info->page == nullptr || CosObjGetType(info->pageObj) != CosDict) return CosObj{};
  CosObj stamp = CosDictGet(info->pageObj, ASAtomFromString("VELM_pageid"));
  return CosObjGetType(stamp) == CosDict ? stamp : CosObj{};
}

// The caller must have checked that c is a hex digit: whatever is not 0-9 or a-f is taken as A-F.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops a leading "_", five letters or digits and "_": "_ab12c_Plan.pdf" becomes "Plan.pdf". The
// minimum of 8 bytes leaves at least one byte of name.
std::string WithoutPrefix(const std::string& name) {
  if (name.size() < 8 || name[0] != '_' || name[6] != '_') return name;
  for (int i = 1; i <= 5; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return name;
  return name.substr(7);
}

// The last dot decides: "a.b.pdf" becomes "a.b". Names under 4 bytes and names whose only dot
// comes first, such as ".profile", stay whole.
std::string WithoutSuffix(const std::string& name) {
  if (name.size() < 4) return name;
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool DocValue(const std::string& key, STxtSubInfo* info, std::string* value) {
  if (info->doc == nullptr) return false;
  char buffer[64];
  if (key == "NumPages") {
    *value = std::to_string(PDDocGetNumPages(info->doc));
    return true;
  }
  // The offset counts from 0 and the number from 1: a page stamped with "P" 2 prints 2 for
  // PageOffset and 3 for PageNumber. Without a page the key has no value, so the placeholder stays
  // or its fallback is used.
  if (key == "PageNumber" || key == "PageOffset") {
    if (info->page == nullptr) return false;
    *value = std::to_string(TxtSubGetPageOffset(info) + (key == "PageNumber" ? 1 : 0));
    return true;
  }
  static const char* const kNameKeys[] = {
      "FullName", "FileName", "FileNameNoPrefix", "FileNameNoSuffix", "FileNameNoPrefixSuffix", "ParentDir"};
  for (const char* k : kNameKeys) {
    if (key != k) continue;
    const std::string full = TxtSubGetFriendlyName(info);
    const std::string file = FileNameOf(full);
    if (key == "FullName") *value = full;
    else if (key == "FileName") *value = file;
    else if (key == "FileNameNoPrefix") *value = WithoutPrefix(file);
    else if (key == "FileNameNoSuffix") *value = WithoutSuffix(file);
    else if (key == "FileNameNoPrefixSuffix") *value = WithoutSuffix(WithoutPrefix(file));
    else {
      // Gives only the name of the innermost folder: "/jobs/A/Plan.pdf" yields "A", and
      // "/Plan.pdf" yields the empty text. A name without a slash is given whole.
      const size_t slash = full.rfind('/');
      *value = slash == std::string::npos ? full : FileNameOf(full.substr(0, slash));
    }
    // A document never saved has a document but no file: its name keys
    // have a value, the empty text, so they print nothing (a fallback is
    // not taken: the key has a value).
    return true;
  }
  // The position in this list is also the unit code passed to FormatFloatPageDim2, so the order
  // must match the codes that function expects.
  static const char* const kUnits[] = {"Point", "Inch", "Mm", "Cm", "Pica"};
  for (const char* dimension : {"PageWidth", "PageHeight"}) {
    if (key.rfind(dimension, 0) != 0 || info->page == nullptr) continue;
    const std::string unit = key.substr(std::strlen(dimension));
    for (ASInt32 code = 0; code < 5; ++code) {
      if (unit != kUnits[code]) continue;
      ASFixedPoint size{};
      // In points: a page with a /UserUnit other than 1 is that much larger.
      GetPhysicalPageSize(info->page, &size, kSizeCropBox);
      const ASFixed points = std::strcmp(dimension, "PageWidth") == 0 ? size.h : size.v;
      // ASFixed holds 65536 steps per point: a width of 40108032 is 612 points.
      FormatFloatPageDim2(buffer, sizeof buffer, points / 65536.0, code);
      *value = buffer;
      return true;
    }
  }
  return false;
}

bool KeyValue(const std::string& key, STxtSubInfo* info, std::string* value) {
  // Only the first colon separates, so the name may hold more of them: "Date:%H:%M" splits into
  // "Date" and "%H:%M".
  const size_t colon = key.find(':');
  if (colon == std::string::npos) return false;
  const std::string group = key.substr(0, colon), name = key.substr(colon + 1);
  char buffer[1024];
  if (group == "Special") {
    // Lets a text print a bracket that would otherwise open a placeholder; TxtSubString does not
    // scan values again.
    if (name == "Bracket") *value = "[";
    else if (name == "RLM") *value = "\xE2\x80\x8F";
    else if (name == "LRM") *value = "\xE2\x80\x8E";
    else if (name.size() >= 3 && name[0] == 'U' && name[1] == '+' &&
             name.find_first_not_of("0123456789ABCDEFabcdef", 2) == std::string::npos) {
      // The digits are one number however many there are (leading zeros
      // included); a number past the range stops growing.
      unsigned long cp = 0;
      // "U+20AC" runs through 2, 32, 522 and 8364. The cap is above the limit tested next, so an
      // overlong number is refused instead of wrapping round to a valid one.
      for (std::size_t k = 2; k < name.size(); ++k)
        cp = std::min(cp * 16 + static_cast<unsigned long>(HexDigitValue(name[k])), 0x110000UL);
      // Zero would end the text as a C string, so it has no value, like numbers above 0xFFFE.
      if (cp == 0 || cp > 0xFFFE) return false;
      char utf8[8] = {0};
      const int n = UnicodeOrdinalToUTF8(static_cast<ASUns32>(cp), utf8);
      *value = std::string(utf8, n > 0 ? static_cast<size_t>(n) : 0);
    } else {
      return false;
    }
    return true;
  }
  if (group == "Info") {
    if (info->doc == nullptr || name.empty()) return false;
    const ASInt32 n = PDDocGetInfo(info->doc, name.c_str(), buffer, 1000);
    // A missing or empty entry counts as no value, so a fallback applies. This differs from the
    // file name keys, where the empty text is a value.
    if (n <= 0) return false;
    *value = PdfTextToUtf8(buffer, std::min<ASInt32>(n, 1000));
    return !value->empty();
  }
  if (group == "Date") {
    // Without a "%" strftime would just echo the name, so such a key is left as written.
    if (name.find('%') == std::string::npos) return false;
    // Zero means either an empty result or one that does not fit the buffer; both count as no
    // value.
    const size_t n = std::strftime(buffer, sizeof buffer, name.c_str(), &info->localTime);
    if (n == 0) return false;
    *value = std::string(buffer, n);
    return true;
  }
  if (group == "Sys") {
    if (name == "ComputerName") *value = ZvMachineName();
    else if (name == "ProductVersion") *value = CurrentProductString(2);
    else if (name == "SysVersion") GetOSVersion(buffer, sizeof buffer), *value = buffer;
    else if (name == "AcrobatVersion") GetAcrobatVersionString(buffer, sizeof buffer), *value = buffer;
    else return false;
    return true;
  }
  if (group == "Doc") return DocValue(name, info, value);
  return false;  // User and anything else
}

// Appends text to out while room remains (cut at a whole character). Answers false when the text
// was cut: the expansion ends there, so that a shorter character after a cut one cannot slip in and
// leave a gap in the middle of the output.
bool Append(std::string& out, size_t room, const std::string& text) {
  // With no room left, an empty text still counts as fitting, so a key with an empty value does
  // not end the expansion.
  if (out.size() >= room) return text.empty();
  // With 4 bytes left, "ab" followed by a 3-byte character is cut to "ab", and the answer is
  // false.
  const size_t n = UTF8CutLength(text.c_str(), text.size(), room - out.size());
  out.append(text, 0, n);
  return n == text.size();
}

}  // namespace

STxtSubInfo* NewTxtSubInfo(PDDoc doc) {
  auto info = new STxtSubInfo;
  info->doc = doc;
  const std::time_t now = std::time(nullptr);
  // The time is taken once, so Date keys expanded with the same info agree however long the work
  // lasts.
  localtime_r(&now, &info->localTime);
  return info;
}

void DestroyTxtSubInfo(STxtSubInfo* info) { delete info; }

void TxtSubInfoSetPage(STxtSubInfo* info, PDPage page) {
  if (info == nullptr) return;
  // The page is not acquired here: the caller must hold it until another page or null is set.
  // Without a page the number is -1.
  info->page = page;
  info->pageObj = page ? PDPageGetCosObj(page) : CosObj{};
  info->pageNumber = page ? PDPageGetNumber(page) : -1;
}

ASInt32 TxtSubGetPageOffset(STxtSubInfo* info) {
  CosObj stamp = PageStamp(info);
  if (CosObjGetType(stamp) != CosDict) return info->pageNumber;
  CosObj p = CosDictGet(stamp, ASAtomFromString("P"));
  // A stamp without an integer "P" is passed over and the page's present number is used.
  return CosObjGetType(p) == CosInteger ? CosIntegerValue(p) : info->pageNumber;
}

std::string TxtSubGetFriendlyName(STxtSubInfo* info) {
  // The stamp's paths are taken whole: a cut path would name another file.
  CosObj stamp = PageStamp(info);
  if (CosObjGetType(stamp) == CosDict) {
    // Tries the UTF-8 path "UF" first, then the platform path "F", then the document's own file.
    // An entry that is missing or cannot be converted leads on to the next.
    CosObj uf = CosDictGet(stamp, ASAtomFromString("UF"));
    if (CosObjGetType(uf) == CosString) {
      ASTArraySize n = 0;
      const char* bytes = CosStringValue(uf, &n);
      const std::string di = PdfTextToUtf8(bytes, static_cast<long>(n));
      if (std::string path; PathConv_Utf8DIPath_To_Utf8Path(di.c_str(), &path, 0)) return path;
    }
    CosObj f = CosDictGet(stamp, ASAtomFromString("F"));
    if (CosObjGetType(f) == CosString) {
      ASTArraySize n = 0;
      const char* bytes = CosStringValue(f, &n);
      const std::string di(bytes, static_cast<std::size_t>(n));
      if (std::string path; PathConv_PlatformDIPath_To_Utf8Path(di.c_str(), &path, 0)) return path;
    }
  }
  if (info->doc == nullptr) return {};
  ASFile file = PDDocGetFile(info->doc);
  // The whole path: its last part is the file name that keys print.
  std::string path;
  // Without a file the answer is the empty text, not a failure.
  if (file == nullptr || !PathConv_ASFile_To_Utf8Path(file, &path)) return {};
  return TextComposed(path.c_str());
}

ASBool TxtSubOneKey(const char* key, char* out, size_t outSize, STxtSubInfo* info) {
  std::string value;
  // Stands in for a null info. Having no document or page, it gives no value to Doc and Info keys,
  // while Special and Sys keys still work.
  STxtSubInfo none;
  if (key == nullptr || !KeyValue(key, info ? info : &none, &value)) return false;
  // A null out only asks whether the key has a value.
  if (out != nullptr && outSize > 0) UTF8CopyTerm(out, outSize, value.c_str());
  return true;
}

void TxtSubString(const char* text, char* out, size_t outSize, STxtSubInfo* info) {
  if (out == nullptr || outSize == 0) return;
  STxtSubInfo none;
  if (info == nullptr) info = &none;
  const std::string in = text ? text : "";
  // One byte is kept back for the terminator.
  const size_t room = outSize - 1;
  std::string result;
  size_t i = 0;
  bool fits = true;
  while (fits && i < in.size() && result.size() < room) {
    if (in[i] != '[') {
      // Copies whole characters so that Append never sees half of one; the minimum of 1 keeps the
      // loop moving.
      const size_t n = std::max<size_t>(1, UTF8CharBytes(in.c_str() + i));
      fits = Append(result, room, in.substr(i, n));
      i += n;
      continue;
    }
    const size_t close = in.find(']', i + 1);
    // Only the bracket is copied, and scanning resumes right behind it, so a later placeholder is
    // still found.
    if (close == std::string::npos || close - i - 1 > kMaxPlaceholder) {
      fits = Append(result, room, "[");
      ++i;
      continue;
    }
    const std::string inner = in.substr(i + 1, close - i - 1);
    const size_t bar = inner.find('|');
    std::string value;
    if (bar != std::string::npos) {
      // With a bar the placeholder is always used up. The fallback is copied as written, without
      // expanding keys in it: "[Info:Title|Untitled]" prints "Untitled" when there is no title,
      // and an empty fallback prints nothing.
      fits = Append(result, room, KeyValue(inner.substr(0, bar), info, &value) ? value : inner.substr(bar + 1));
      i = close + 1;
    } else if (KeyValue(inner, info, &value)) {
      fits = Append(result, room, value);
      i = close + 1;
    } else {
      // Stepping past the bracket alone matters for "[x [Doc:NumPages]": the first try fails as a
      // key, "[x " is copied, and the inner placeholder is then expanded.
      fits = Append(result, room, "[");
      ++i;
    }
  }
  // The result never exceeds outSize - 1 bytes, so the terminator fits. Since text was copied at
  // the start and out is written only here, both may be the same buffer.
  std::memcpy(out, result.c_str(), result.size() + 1);
}

// A quick test: false is certain, while true may only mean a plain bracket in the text.
bool StringMayHaveTxtSub(const char* text) { return text != nullptr && std::strchr(text, '[') != nullptr; }

bool TxtSubHasFilenameReference(const char* text) {
  // Matching the start of the key also catches the NoPrefix and NoSuffix forms; a closing bracket
  // is not checked.
  return text != nullptr && (std::strstr(text, "[Doc:FileName") || std::strstr(text, "[Doc:FullName") ||
                             std::strstr(text, "[Doc:ParentDir"));
}
bool TxtSubHasNonblankReference(const char* text) { return TxtSubHasFilenameReference(text); }
// File names vary by page because each stamp can name another source. Page number keys are not
// counted here; TxtSubAllStringChars adds the digits in any case.
bool TxtSubHasPageDependentString(const char* text) { return TxtSubHasFilenameReference(text); }

bool TxtSubHasDot(const char* text) {
  return text != nullptr && (std::strstr(text, "[Doc:PageWidth") || std::strstr(text, "[Doc:PageHeight"));
}

void AddUtf8CharToDependentString(STxtSubInfo* info, const char* character) {
  if (info == nullptr || character == nullptr || *character == '\0') return;
  const int n = UTF8CharBytes(character);
  // A character cut off by the end of the text is not added, so the set holds complete characters
  // only.
  if (n <= 0 || std::strlen(character) < static_cast<size_t>(n)) return;
  const std::string c(character, static_cast<size_t>(n));
  // Steps by whole characters, so a match cannot begin in the middle of another one. Each
  // character is kept once, in order of first appearance.
  for (size_t i = 0; i < info->charSet.size();) {
    const size_t m = std::max<size_t>(1, UTF8CharBytes(info->charSet.c_str() + i));
    if (info->charSet.compare(i, m, c) == 0) return;
    i += m;
  }
  info->charSet += c;
}

void AddUtf8StringToDependentString(STxtSubInfo* info, const char* text) {
  for (const char* p = text; p && *p;) {
    const int n = UTF8CharBytes(p);
    if (n <= 0 || std::strlen(p) < static_cast<size_t>(n)) return;  // an incomplete character ends it
    AddUtf8CharToDependentString(info, p);
    p += n;
  }
}

const char* TxtSubPageDependentStringChars(const char* ignored, ASInt32 firstPage, ASInt32 lastPage,
                                           STxtSubInfo* info) {
  if (info == nullptr) return "";
  // The returned pointer refers to this string, so a later call on the same info changes or
  // invalidates an earlier answer.
  info->charSet.clear();
  if (info->doc == nullptr) return info->charSet.c_str();
  const ASInt32 count = PDDocGetNumPages(info->doc);
  // A negative or too large last page means the final one. A document without pages gives -1, and
  // the loop does not run.
  if (lastPage < 0 || lastPage >= count) lastPage = count - 1;
  if (firstPage < 0) firstPage = 0;
  std::string previous;
  bool first = true;
  for (ASInt32 p = firstPage; p <= lastPage; ++p) {
    const PDPagePtr holder(ZvPDDocAcquirePage(info->doc, p));
    TxtSubInfoSetPage(info, holder.get());
    const std::string name = TxtSubGetFriendlyName(info);
    // Neighbouring pages often share a source; skipping a repeated name saves work but does not
    // change the set.
    if (first || name != previous) AddUtf8StringToDependentString(info, name.c_str());
    previous = name;
    first = false;
    // Cleared before the holder releases the page, so the info keeps no stale page. A page the
    // caller had set is lost as well.
    TxtSubInfoSetPage(info, nullptr);
  }
  return info->charSet.c_str();
}

const char* TxtSubAllStringChars(const char* text, ASInt32 firstPage, ASInt32 lastPage, STxtSubInfo* info) {
  if (info == nullptr) return "";
  // An expansion over 4999 bytes is cut, and characters behind the cut are not collected from it.
  std::vector<char> expanded(5000);
  {
    // A first page beyond the document (or a document without pages) expands without a page.
    const ASInt32 first = std::max<ASInt32>(firstPage, 0);
    const bool hasPage = info->doc != nullptr && first < PDDocGetNumPages(info->doc);
    const PDPagePtr holder(hasPage ? ZvPDDocAcquirePage(info->doc, first) : nullptr);
    TxtSubInfoSetPage(info, holder.get());
    TxtSubString(text, expanded.data(), expanded.size(), info);
    TxtSubInfoSetPage(info, nullptr);
  }
  // Must come before the additions below, because both branches empty the set first.
  if (TxtSubHasPageDependentString(text)) TxtSubPageDependentStringChars(nullptr, firstPage, lastPage, info);
  else info->charSet.clear();
  AddUtf8StringToDependentString(info, TextComposed(expanded.data()).c_str());
  // Only the first page was expanded, and numbers on other pages may need other digits, so all of
  // them are added.
  AddUtf8StringToDependentString(info, "01234567890");
  // A page size may be whole on the first page and fractional on another, so the decimal point is
  // added whenever a size key occurs.
  if (TxtSubHasDot(text)) AddUtf8CharToDependentString(info, ".");
  return info->charSet.c_str();
}

const char* TxtSubUserValueLookup(const char* name) { return nullptr; }
