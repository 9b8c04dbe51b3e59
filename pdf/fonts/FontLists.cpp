// Font lists, the font report and standard-font display names (see FontLists.h).
#include "pdf/fonts/FontLists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/fonts/PlatFont.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "host/api/HostCalls.h"
#include "pdf/fonts/BaseFonts.h"
#include "pdf/fonts/FontChooser.h"

namespace {

// Translates font names between three forms: the short stored name, the PDF name and the display
// name. It also builds the font pick list and a report of system fonts. A stored value goes
// through BaseFontCodeFromExportString, which settles whether it is a standard font; the code it
// yields then selects the PDF or display name. The way back from a display name rebuilds and
// compares each one. The pick list is kept in a static after its first build, while the report is
// made anew on each call.
std::string AtomText(ASAtom atom) {
  if (atom == ASAtomNull) return "(ASAtomNull)";
  const char* t = ASAtomGetString(atom);
  return t ? t : "(ASAtomNull)";
}

// Either test is enough: the message table's own language, or the system language. Both are exact
// matches, so a longer tag such as "ja-JP" would not count.
bool JapaneseOffered() {
  const char* language = GetSystemMessage("common.language");
  if (language != nullptr && std::strcmp(language, "JP") == 0) return true;
  char system[32] = "";
  GetSystemLang(system, sizeof system, 0);
  return std::strcmp(system, "ja") == 0;
}

}  // namespace

// The answer is interned as an atom, so it outlives the caller's buffer. It is interned after the
// copy, so a small buffer shortens the returned name too; pass null and 0 to get the full text.
const char* BaseFontUIStringFromCode(ASInt32 code, char* buffer, size_t size) {
  std::string text;
  if (code == kDefaultJapanese) {
    text = GetSystemMessage("common.fontname.defaultjapan");
  } else {
    const char* name = BaseFontName(code);
    text = std::string(name ? name : "") + GetSystemMessage("pagemg.3.suffix.unembedded");
  }
  std::vector<char> local(text.size() + 1);
  char* out = buffer != nullptr && size > 0 ? buffer : local.data();
  UTF8CopyTerm(out, buffer != nullptr && size > 0 ? size : local.size(), text.c_str());
  return ASAtomGetString(ASAtomFromString(out));
}

// Null has to be answered here, because BaseFontCodeFromExportString refuses it.
bool FontNameStringIsBaseFont(const char* name) {
  if (name == nullptr) return true;
  ASInt32 code = 0;
  return BaseFontCodeFromExportString(name, &code);
}

bool FontValueIsBaseFont(SZvCab* cab, const char* key) { return FontNameStringIsBaseFont(ZvCabGetStringR(cab, key)); }

bool FontValueIsDefaultJapanese(SZvCab* cab, const char* key) {
  const char* value = ZvCabGetStringR(cab, key);
  return value != nullptr && std::strcmp(value, BaseFontExportName(kDefaultJapanese)) == 0;
}

// A system font also comes back as Times-Roman, so this answer cannot tell the two apart; use
// FontValueIsBaseFont for that.
ASInt32 FontValueAsBaseFont(SZvCab* cab, const char* key) {
  ASInt32 code = 0;
  return BaseFontCodeFromExportString(ZvCabGetStringR(cab, key), &code) ? code : kTimesRoman;
}

// A ";" list is passed on whole; callers wanting one name must split it themselves.
const char* FontValueAsFontNameString(SZvCab* cab, const char* key) {
  const char* value = ZvCabGetStringR(cab, key);
  if (value == nullptr) return BaseFontName(kTimesRoman);
  ASInt32 code = 0;
  return BaseFontCodeFromExportString(value, &code) ? BaseFontName(code) : value;
}

bool BaseFontCodeFromExportString(const char* text, ASInt32* code) {
  // The length test sends longer names straight to the system-font side. On any failure code is
  // left untouched, which is why callers preset it.
  if (text == nullptr || std::strlen(text) > 3) return false;
  const ASInt32 found = BaseFontCodeFromExportName(text);
  if (found < 0) return false;
  *code = found;
  return true;
}

bool BaseFontCodeFromUIString(const char* text, ASInt32* code) {
  if (text == nullptr) return false;
  // Display names depend on the message language, so they are rebuilt for each comparison, and a
  // name saved under another language may not be found.
  for (ASInt32 c = 0; c < kBaseFontCount; ++c) {
    char name[300];
    if (std::strcmp(text, BaseFontUIStringFromCode(c, name, sizeof name)) == 0) {
      *code = c;
      return true;
    }
  }
  return false;
}

const char* BaseFontExportValueFromUIString(const char* text) {
  ASInt32 code = 0;
  return BaseFontCodeFromUIString(text, &code) ? BaseFontExportName(code) : nullptr;
}

bool ReduceMultipleFontsToFirst(const char* source, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  const std::string text = source != nullptr ? source : "";
  if (text.find(';') == std::string::npos) {
    UTF8CopyTerm(buffer, size, text.c_str());
    return false;
  }
  const size_t start = text.find_first_not_of(';');
  // For ";;Arial;Courier" start is 2 and the next ";" is at 7, so five characters give "Arial".
  // With no later ";" the count becomes huge and substr stops at the end of the text. A text of
  // only ";" gives an empty name, still answered with true.
  const std::string first = start == std::string::npos ? "" : text.substr(start, text.find(';', start) - start);
  UTF8CopyTerm(buffer, size, first.c_str());
  return true;
}

const char* FontValueAsUIString(SZvCab* cab, const char* key, char* buffer, size_t size, bool firstOnly) {
  const char* value = ZvCabGetStringR(cab, key);
  ASInt32 code = 0;
  if (value == nullptr || BaseFontCodeFromExportString(value, &code))
    return BaseFontUIStringFromCode(value == nullptr ? kTimesRoman : code, buffer, size);
  // The reduction answers false for a single name or a missing buffer. The value's own pointer is
  // then returned, uncut even where the copy in buffer was shortened.
  if (firstOnly && ReduceMultipleFontsToFirst(value, buffer, size)) return buffer;
  if (buffer != nullptr && size > 0) UTF8CopyTerm(buffer, size, value);
  return value;
}

SZvCab* CachedStringListWithFonts() {
  static SZvCab* list = nullptr;
  // Every caller shares this one list, so none may free it. Fonts installed after the first build
  // do not appear.
  if (list != nullptr) return list;
  ZvCabPtr made(ZvCabNewInner());
  // Stops before kSymbol, so standard fonts from that code on are not offered. Each item pairs the
  // display name with the short name to store.
  for (ASInt32 code = 0; code < kSymbol; ++code)
    ZvCtlAddListItemToCab(made.get(), BaseFontUIStringFromCode(code, nullptr, 0),
                          ASAtomFromString(BaseFontExportName(code)));
  if (JapaneseOffered())
    ZvCtlAddListItemToCab(made.get(), GetSystemMessage("common.fontname.defaultjapan"), ASAtomFromString("Jap"));
  // Reading the machine's fonts can take a while: the wait window shows meanwhile.
  CreateFontWaitDialog();
  // Closes the wait window on every way out of the function, including an error during
  // enumeration.
  struct WaitCloser {
    ~WaitCloser() { CloseFontWaitDialog(); }
  } waitCloser;
  // System fonts are collected apart so that sorting leaves the standard fonts at the top in code
  // order.
  ZvCabPtr system(ZvCabNewInner());
  PDEnumSysFonts(
      [](PDSysFont font, void* data) -> ASBool {
        const char* name = ASAtomGetString(PDSysFontGetName(font));
        // Fonts with no name, a name outside low ASCII, or no possibility of embedding are passed
        // over; the enumeration still goes on.
        if (name != nullptr && StringIsLowASCII(name, 0) && PDSysFontCouldBeEmbeddableOnPlatform(font))
          ZvCtlAddListItemToCab(static_cast<SZvCab*>(data), name, ASAtomNull);
        return true;
      },
      system.get());
  ZvCtlSortItemList(system.get());
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(system.get()))
    ZvCtlAddListItemToCab(made.get(), ZvCabGetString(item.cab, "S"), ASAtomNull);
  // Set only once the list is complete, so a build that fails leaves null and the next call starts
  // again.
  list = made.release();
  return list;
}

SZvCab* NewStringListWithFontsMatching(const char* text) {
  return ZvCtlSubsetItemList(CachedStringListWithFonts(), text ? text : "");
}

void CommaSeparatedField(std::string& line, const char* field) {
  static const char hex[] = "0123456789abcdef";
  line += '"';
  // Bytes are read as unsigned so that those from 128 on give valid indexes into hex. Byte 0xE9
  // becomes "^e9", and "^" itself becomes "^5e", which keeps the escapes unambiguous.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(field ? field : ""); *p; ++p) {
    if (*p == '"') {
      line += "\"\"";
    } else if (*p < 32 || *p == '^' || *p >= 127) {
      line += '^';
      line += hex[*p >> 4];
      line += hex[*p & 15];
    } else {
      line += static_cast<char>(*p);
    }
  }
  line += "\",";
}

SZvCab* DebugGetSysFonts() {
  // The order here must match the order in which the loop below appends fields: 28 columns, the
  // five spare ones included.
  static const char* const kHeader[] = {
      "tag",      "name",       "psName",    "platformName", "PDSysFontGetName", "type",
      "charSet",  "encoding",   "flags",     "lang",         "cidFontType",      "registry",
      "ordering", "supplement", "cantEmbed", "protection",   "packageType",      "PDSysFontCouldBeEmbeddableOnPlatform",
      "plat1",    "plat2",      "plat3",     "plat4",        "spare1",           "spare2",
      "spare3",   "spare4",     "spare5",    "tag2"};
  ZvCabPtr lines(ZvCabNewInner());
  auto put = [&lines](std::string line) {
    // A row is cut at 999 bytes, so one that does not end in the "?FONT?" field has lost its tail.
    line = UTF8Cut(std::move(line), 999);
    ZvCabPutStringCopyNumKey(lines.get(), ZvCabArrayAppendIndex(lines.get()), line.c_str());
  };
  std::string header;
  for (const char* h : kHeader) CommaSeparatedField(header, h);
  put(header);
  std::vector<PDSysFont> fonts;
  PDEnumSysFonts(
      [](PDSysFont font, void* data) -> ASBool {
        static_cast<std::vector<PDSysFont>*>(data)->push_back(font);
        return true;
      },
      &fonts);
  for (PDSysFont font : fonts) {
    PDSysFontAttrs a;
    PDSysFontGetAttrs(font, &a, sizeof a);
    char number[32];
    std::string line;
    CommaSeparatedField(line, "!FONT!");
    for (ASAtom atom : {a.name, a.psName, a.platformName, PDSysFontGetName(font), a.type, a.charSet, a.encoding})
      CommaSeparatedField(line, AtomText(atom).c_str());
    // Flags are written in hexadecimal; the other numbers in the row are decimal.
    std::snprintf(number, sizeof number, "%x", a.flags);
    CommaSeparatedField(line, number);
    CommaSeparatedField(line, AtomText(a.lang).c_str());
    std::snprintf(number, sizeof number, "%d", a.cidFontType);
    CommaSeparatedField(line, number);
    CommaSeparatedField(line, AtomText(a.registry).c_str());
    CommaSeparatedField(line, AtomText(a.ordering).c_str());
    for (ASInt32 v : {a.supplement, a.cantEmbed, a.protection, a.packageType}) {
      std::snprintf(number, sizeof number, "%d", v);
      CommaSeparatedField(line, number);
    }
    CommaSeparatedField(line, PDSysFontCouldBeEmbeddableOnPlatform(font) ? "1" : "0");
    char plat[4][200];
    // The platform data is held just long enough to fill the four texts, and each acquire is
    // paired with a release.
    PDSysFontPlatData data = PDSysFontAcquirePlatformData(font);
    ZvCtlPlatformGetDebugInfo(font, data, &a, plat[0], plat[1], plat[2], plat[3], sizeof plat[0]);
    PDSysFontReleasePlatformData(data);
    for (auto& t : plat) CommaSeparatedField(line, t);
    for (int i = 0; i < 5; ++i) CommaSeparatedField(line, "");
    CommaSeparatedField(line, "?FONT?");
    put(line);
  }
  return lines.release();
}

char* ReturnFontListAsBuffer() {
  FontBusyCursor cursor;
  ZvCabPtr lines(DebugGetSysFonts());
  std::string text;
  for (const SZvCabArrayString& line : ZvCabArrayStrings(lines.get())) {
    text += line.text;
    text += '\n';
  }
  // Allocated with ASmalloc, so it must be freed with ASfree; the extra byte holds the terminator.
  char* out = static_cast<char*>(ASmalloc(text.size() + 1));
  if (out == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// System font names give null in both directions, since only standard fonts have two forms. The
// copy uses plain malloc, unlike the ASmalloc of ReturnFontListAsBuffer, so the two results must
// not be freed the same way.
char* FontListMruTransformString(SStringMru* list, const char* text, int toDisplay, void* userData) {
  if (text == nullptr) return nullptr;
  ASInt32 code = 0;
  std::string result;
  if (toDisplay) {
    if (BaseFontCodeFromExportString(text, &code)) result = BaseFontUIStringFromCode(code, nullptr, 0);
  } else if (const char* exportName = BaseFontExportValueFromUIString(text)) {
    result = exportName;
  }
  if (result.empty()) return nullptr;
  char* out = static_cast<char*>(std::malloc(result.size() + 1));
  if (out == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}
