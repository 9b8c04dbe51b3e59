// Host glue and text helpers: caseless search, trimmed numbers, UTF-8 error
// strings, and the newer view calls made through the raw positions of the
// view table when the host offers them.
#include "core/glue/HostGlue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/text/CaseFold.h"
#include "host/api/HostCalls.h"

namespace {

// Holds small text helpers and a guarded way to call host procedures that may not exist. Each
// newer view call asks ViewProc for its position. That goes through ZvHFTLoaded, which fetches the
// table once into a shared static cache and checks that the position holds a procedure. Only then
// is the raw pointer cast to the signature given in the header and called, so an older host yields
// false or null. The cast is unchecked, so position and signature must change together.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The procedure at a position of the view table, null when not offered.
void* ViewProc(ASVersion version, ASUns32 position, HFT* cache) {
  // Positions passed here must be above 0, because ZvHFTLoaded accepts 0 without looking for a
  // procedure. After a true answer *cache is not null, which the indexing below relies on.
  if (!ZvHFTLoaded("AcroView", version, position, cache)) return nullptr;
  return (*cache)->procs[position];
}

// One cache for each version asked for: a filled cache is reused without comparing versions, so a
// shared one would keep whichever table was fetched first.
HFT gViewTableDec2015 = nullptr;
HFT gViewTableVersion = nullptr;

}  // namespace

ASErrorCode ASRegisterErrorStringOnce(ASErrorCode* slot, const char* text) {
  // A slot of 0 means not yet registered; later calls ignore the text.
  if (*slot == 0) *slot = ASRegisterErrorString(ErrAlways, text ? text : "");
  return *slot;
}

ASErrorCode ASRegisterErrorStringForText(const char* text) {
  static std::map<std::string, ASErrorCode> codes;
  // A text seen for the first time gets a new entry with code 0, which is what makes the call
  // below register it.
  ASErrorCode& code = codes[text ? text : ""];
  return ASRegisterErrorStringOnce(&code, text);
}

ASErrorCode ASRegisterErrorStringUTF8(ASInt32 severity, const char* text) {
  return ASRegisterErrorString(severity, text ? text : "");
}

const char* StrIChar(const char* text, int c) {
  if (text == nullptr) return nullptr;
  const char lower = Lower(static_cast<char>(c));
  for (const char* p = text; *p; ++p) {
    if (Lower(*p) == lower) return p;
  }
  // The loop stops before the terminator, so a search for 0 is answered here with the end of the
  // text, as strchr does.
  return c == 0 ? text + std::strlen(text) : nullptr;
}

const char* StrIStr(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  if (*pattern == '\0') return text;
  // Both folded by the one case fold; a match found in the folded text
  // starts at the character it came from.
  std::vector<std::size_t> origins;
  const std::string folded = UTF8FoldCase(text, &origins);
  const std::size_t at = folded.find(UTF8FoldCase(pattern));
  // Folding can change lengths, so the index is mapped back: "se" is found in "Straße" at 5 of the
  // folded "strasse", and the answer points to byte 4, where the ß starts.
  return at == std::string::npos ? nullptr : text + origins[at];
}

char* HPFTrim(char* text) {
  // Without this test "100" would be cut to "1".
  if (text == nullptr || std::strchr(text, '.') == nullptr) return text;
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '0') --n;
  if (n > 0 && text[n - 1] == '.') --n;
  if (n == 0) {
    // Reached by texts such as ".00"; the point that was there leaves room for the digit and the
    // terminator.
    text[n++] = '0';
  }
  text[n] = '\0';
  return text;
}

const char* TrimDouble(double value, char* buffer, ASSize_t size) {
  static std::string staticText;
  char formatted[400];  // "%.4f" of any double fits: at most 309 digits, sign, point and 4 decimals
  std::snprintf(formatted, sizeof formatted, "%.4f", value);
  HPFTrim(formatted);
  // A small negative value such as -0.00001 formats as "-0.0000" and trims to "-0".
  if (std::strcmp(formatted, "-0") == 0) std::strcpy(formatted, "0");
  if (buffer == nullptr) {
    staticText = formatted;
    return staticText.c_str();
  }
  // With size 0, size - 1 below would wrap to a huge count, so the buffer is returned untouched.
  if (size == 0) return buffer;
  const std::size_t n = std::min<std::size_t>(std::strlen(formatted), size - 1);
  std::memcpy(buffer, formatted, n);
  buffer[n] = '\0';
  return buffer;
}

bool ZvHFTLoaded(const char* name, ASVersion version, ASUns32 position, HFT* cache) {
  if (name == nullptr || cache == nullptr) return false;
  // A failed lookup leaves the cache null, so the next call tries again.
  if (*cache == nullptr) *cache = ASExtensionMgrGetHFT(ASAtomFromString(name), version);
  if (*cache == nullptr) return false;
  return position == 0 || HostTableHasProc(*cache, position);
}

bool ZvGlueAVAppGetVersionEx(ASUns32* major, ASUns32* minor, ASUns32* micro, ASUns32* build) {
  void* proc = ViewProc(kAVVersionGetVersionEx, kAVSelAppGetVersionEx, &gViewTableVersion);
  if (proc == nullptr) return false;
  // The record carries its own size in the first field; the zeros make a host that fills nothing
  // in answer false below.
  AVVersionRec rec{sizeof(AVVersionRec), 0, 0, 0, 0};
  reinterpret_cast<void (*)(AVVersionRec*)>(proc)(&rec);
  if (major) *major = rec.major;
  if (minor) *minor = rec.minor;
  if (micro) *micro = rec.micro;
  if (build) *build = rec.build;
  return rec.major != 0;
}

bool ZvGlue_AVMethodsDec2015_Available() {
  return ViewProc(kAVVersionDec2015, kAVSelIconCreateFromPDF, &gViewTableDec2015) != nullptr;
}

bool ZvGlueAVDocBringToFront(AVDoc avDoc) {
  void* proc = ViewProc(kAVVersionDec2015, kAVSelDocBringToFront, &gViewTableDec2015);
  if (proc == nullptr) return false;
  return reinterpret_cast<ASBool (*)(AVDoc)>(proc)(avDoc) != 0;
}

AVIcon ZvGlueAVIconCreateFromPDF(PDDoc doc, ASInt32 pageNum, ASInt32 width, ASInt32 height) {
  void* proc = ViewProc(kAVVersionDec2015, kAVSelIconCreateFromPDF, &gViewTableDec2015);
  if (proc == nullptr) return nullptr;
  return reinterpret_cast<AVIcon (*)(PDDoc, ASInt32, ASInt32, ASInt32)>(proc)(doc, pageNum, width, height);
}

bool ZvGlueAVToolBarSetIcon(AVToolBar toolBar, AVIcon icon, AVIcon icon2) {
  void* proc = ViewProc(kAVVersionDec2015, kAVSelToolBarSetIcon, &gViewTableDec2015);
  if (proc == nullptr) return false;
  reinterpret_cast<void (*)(AVToolBar, AVIcon, AVIcon)>(proc)(toolBar, icon, icon2);
  return true;
}

ZvGlueCommandScope::ZvGlueCommandScope() {
  void* begin = ViewProc(kAVVersionDec2015, kAVSelAppBeginCommand, &gViewTableDec2015);
  // Both procedures are required before the first is called, since a begin without an end would
  // leave the host marked busy.
  if (begin == nullptr || ViewProc(kAVVersionDec2015, kAVSelAppEndCommand, &gViewTableDec2015) == nullptr) return;
  reinterpret_cast<void (*)()>(begin)();
  began_ = true;
}

ZvGlueCommandScope::~ZvGlueCommandScope() {
  if (!began_) return;
  if (void* end = ViewProc(kAVVersionDec2015, kAVSelAppEndCommand, &gViewTableDec2015))
    reinterpret_cast<void (*)()>(end)();
}
