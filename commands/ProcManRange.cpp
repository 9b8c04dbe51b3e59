// Page ranges of the process manager: the range types, sub-ranges, page
// elements typed by users ("7", "last - 2", "letzte"), the even/odd filter and
// the count of pages to do. Numbers come from stored parameters, so every
// computation is made in 64 bits and clamped to the int range.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"

namespace {

// The page count assumed when "last" is resolved without a document; with no held pages it gives
// index 999999998.
constexpr ASInt32 kNoDocumentPageCount = 999999999;

ASInt32 Clamp(ASInt64 value) { return static_cast<ASInt32>(std::clamp<ASInt64>(value, INT_MIN, INT_MAX)); }

// The number of front pages that page numbers skip; 0 outside manual imposition and for a negative
// answer, so callers add it without a test.
ASInt32 HeldPages() {
  ASInt32 held = 0;
  if (!InManualImpositionWithSourceInTarget(&held) || held < 0) held = 0;
  return held;
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Length of a last-page word at the text (ASCII letters without regard to
// case; "última" also with "Ú"), 0 when none.
std::size_t LastWordLength(const char* text) {
  static const char* const kWords[] = {"last", "letzte", "dernier"};
  for (const char* word : kWords) {
    const std::size_t n = std::strlen(word);
    if (strncasecmp(text, word, n) == 0) return n;
  }
  // "ú" is C3 BA and "Ú" C3 9A in UTF-8.
  if (static_cast<unsigned char>(text[0]) == 0xC3 &&
      (static_cast<unsigned char>(text[1]) == 0xBA || static_cast<unsigned char>(text[1]) == 0x9A) &&
      strncasecmp(text + 2, "ltima", 5) == 0)
    return 7;
  return 0;
}

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Reads one or more digits; the value stops growing past a billion, which no
// document reaches. Null when there is no digit.
const char* ReadNumber(const char* p, ASInt64* value) {
  if (*p < '0' || *p > '9') return nullptr;
  *value = 0;
  // The cap is applied at each digit, so a text of any length cannot overflow 64 bits.
  for (; *p >= '0' && *p <= '9'; ++p) *value = std::min<ASInt64>(*value * 10 + (*p - '0'), 1000000000LL);
  return p;
}

std::string AtomText(ASAtom atom) {
  const char* text = atom == ASAtomNull ? nullptr : ASAtomGetString(atom);
  return text ? text : "";
}

}  // namespace

// Tries a last-page word first, then a plain number; anything but spaces left over makes the text
// malformed, and the index is then not written. With 10 pages, "7" gives 6, "last - 2" gives 10 -
// 1 - 2 = 7 and "last - 20" stops at 0. A plain number is not compared with pageCount.
bool ResolveSingleRangeElemString(const char* text, ASInt32* index, ASInt32 pageCount) {
  if (text == nullptr) return false;
  const char* p = SkipSpaces(text);
  if (const std::size_t word = LastWordLength(p)) {
    p += word;
    // The word was matched as a prefix only, so "last2" and "letzter" are refused here.
    if (IsAsciiLetterOrDigit(*p)) return false;
    p = SkipSpaces(p);
    if (*p == 0) {
      *index = pageCount - 1;
      return true;
    }
    if (*p != '-') return false;
    ASInt64 back = 0;
    p = ReadNumber(SkipSpaces(p + 1), &back);
    if (p == nullptr || *SkipSpaces(p) != 0) return false;
    *index = Clamp(std::max<ASInt64>(static_cast<ASInt64>(pageCount) - 1 - back, 0));
    return true;
  }
  ASInt64 number = 0;
  p = ReadNumber(p, &number);
  if (p == nullptr || *SkipSpaces(p) != 0) return false;
  *index = Clamp(number == 0 ? 0 : number - 1);
  return true;
}

// Numbers and texts both count from the first page after the held ones: with 4 held pages in a
// document of 20, 3 gives 4 + 3 - 1 = 6 and "last" gives 4 + 15 = 19. The index is written in
// every case; after a malformed text it is the default page's.
bool ResolveSingleRangeElem(SZvCab* cab, const char* key, ASInt32 defaultPage, ASInt32* index, PDDoc doc) {
  const ASInt32 held = HeldPages();
  if (ZvCabGetType(cab, key) == zvCabTypeString) {
    const ASInt64 count = doc ? static_cast<ASInt64>(PDDocGetNumPages(doc)) - held : kNoDocumentPageCount - held;
    ASInt32 relative = 0;
    if (ResolveSingleRangeElemString(ZvCabGetString(cab, key), &relative, Clamp(count))) {
      *index = Clamp(static_cast<ASInt64>(held) + relative);
      return true;
    }
    *index = Clamp(static_cast<ASInt64>(held) + defaultPage - 1);
    return false;
  }
  const ASInt64 number = ZvCabGetInt(cab, key, defaultPage);
  *index = Clamp(held + number - 1);
  return true;
}

ASInt32 GetSinglePageRangeElemWithDefault(SZvCab* cab, const char* key, PDDoc doc, ASInt32 defaultPage, bool raise) {
  // Registered at the first malformed element that raises and kept, so later calls reuse one error
  // code.
  static ASErrorCode badPageNumber = 0;
  ASInt32 index = 0;
  if (!ResolveSingleRangeElem(cab, key, defaultPage, &index, doc) && raise) {
    if (badPageNumber == 0) badPageNumber = ASRegisterErrorStringUTF8(2, "<MREF:common.err.badpagenumber>");
    ASRaise(badPageNumber);
  }
  return index;
}

ASInt32 GetSinglePageRangeElem(SZvCab* cab, const char* key, PDDoc doc, bool raise) {
  return GetSinglePageRangeElemWithDefault(cab, key, doc, 1, raise);
}

// A null document counts as having no pages. The message takes the held pages off again: with 4
// held pages in a document of 20, index 24 is reported as page 21 of 16.
bool ProcManPageIndexExists(ASInt32 index, PDDoc doc) {
  const ASInt32 count = doc ? PDDocGetNumPages(doc) : 0;
  if (index >= 0 && index < count) return true;
  const ASInt32 held = HeldPages();
  const ASInt32 asked = Clamp(static_cast<ASInt64>(index) - held + 1);
  ErrMessageUTF8(FormatSystemMessage("common.err.pagebeyondend", {asked, count - held}).c_str());
  return false;
}

// "For" is used only when it is a number and "To" is neither a number nor a text: "From" 3 with
// "For" 4 gives first 2 and last 2 + 4 - 1 = 5. The caller must set step beforehand, as its value
// is the default for a missing "Step".
bool ResolveRangeForSubDoc(SZvCab* cab, ASInt32* first, ASInt32* last, ASInt32* step, PDDoc doc) {
  bool ok = ResolveSingleRangeElem(cab, "Source:Range:From", 1, first, doc);
  const EZvCabValueType toType = ZvCabGetType(cab, "Source:Range:To");
  if (toType == zvCabTypeInt || toType == zvCabTypeString || ZvCabGetType(cab, "Source:Range:For") != zvCabTypeInt) {
    const ASInt32 lastPage = doc ? PDDocGetNumPages(doc) : 1;
    // The call stands before "&& ok" so that last is written even when "From" was malformed.
    ok = ResolveSingleRangeElem(cab, "Source:Range:To", lastPage, last, doc) && ok;
  } else {
    *last = Clamp(static_cast<ASInt64>(*first) + ZvCabGetInt(cab, "Source:Range:For", 1) - 1);
  }
  // A step below 1 would never end a page loop; it counts as 1.
  *step = std::max<ASInt32>(ZvCabGetInt(cab, "Source:Range:Step", *step), 1);
  return ok;
}

// Starts from the whole document with step 1, so "AllDoc" has nothing left to do and the other
// types overwrite the range. With checks at 0 a missing page view, pages beyond the end and an
// unknown even/odd word raise no message; an unknown range type is reported in any case.
void ProcManResolveRange(SZvCab* process, ASInt32* first, ASInt32* last, ASInt32* step, ASInt32 checks) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const ASInt32 n = doc ? PDDocGetNumPages(doc) : 0;
  *first = 0;
  *last = doc ? n - 1 : 0;
  *step = 1;
  const std::string type = AtomText(ZvCabGetAtom(process, "Source:Range:RangeType", ASAtomFromString("AllDoc")));
  if (type == "AllDoc") {
  } else if (type == "CurrentPage") {
    AVDoc view = ProcManGetSourceAVDoc(process);
    AVPageView pageView = view ? AVDocGetPageView(view) : nullptr;
    if (pageView) {
      *first = *last = AVPageViewGetPageNum(pageView);
    } else if (checks != 0) {
      ParamError(process, GetSystemMessage("impcmd.1.a.3"));
    }
  } else if (type == "SubDoc") {
    ResolveRangeForSubDoc(process, first, last, step, doc);
    // Indexes before the document's first page are never visited.
    *first = std::max<ASInt32>(*first, 0);
    if (doc) {
      // A first page beyond the end passes when the range ends at the last page: 12 to "last" in
      // 10 pages gives first 11 and last 9, an empty range rather than a parameter error.
      if ((checks & kRangeCheckFirst) && *first >= n && *last != n - 1)
        ParamError(process, FormatSystemMessage("procmgr.1.a.2", {*first + 1, n}).c_str());
      else if ((checks & kRangeCheckLast) && *last >= n)
        ParamError(process, FormatSystemMessage("procmgr.1.a.3", {*last + 1, n}).c_str());
    }
  } else {
    ParamErrorString(process, GetSystemMessage("pmint.err.bad.rangetype"), type.c_str());
  }
  if (ProcManIsCancelled(process)) return;
  const std::string evenOdd = AtomText(ZvCabGetAtom(process, "Source:Range:EvenOdd", ASAtomFromString("Both")));
  if (evenOdd != "Odd" && evenOdd != "Even" && evenOdd != "Both" && checks != 0)
    ParamErrorString(process, GetSystemMessage("pmint.err.bad.evenodd"), evenOdd.c_str());
}

// Page 1 has index 0, so "Even" drops the even indexes and "Odd" the odd ones; a missing or other
// value drops none.
bool ProcManPagePassesEvenOdd(SZvCab* process, ASInt32 index) {
  const std::string evenOdd = AtomText(ZvCabGetAtom(process, "Source:Range:EvenOdd", ASAtomNull));
  if (index % 2 == 0) return evenOdd != "Even";
  return evenOdd != "Odd";
}

void ProcManForEachPageOfRange(SZvCab* cab, ASInt32 first, ASInt32 last, ASInt32 step, ASInt32 pageCount,
                               const std::function<bool(ASInt32 index)>& visit) {
  // Indexes before the first page and after the last are never visited; a
  // stored "To" may lie a billion pages away, so the walk ends at the last page.
  const ASInt64 end = std::min<ASInt64>(last, static_cast<ASInt64>(pageCount) - 1);
  // Indexes count from 0: the odd pages have even indexes.
  const std::string evenOdd = AtomText(ZvCabGetAtom(cab, "Source:Range:EvenOdd", ASAtomNull));
  const bool oddOnly = evenOdd == "Odd", evenOnly = evenOdd == "Even";
  // The step counts from first, before the filter: first 0, last 9, step 3 and 8 pages give 0, 3
  // and 6, of which "Even" keeps only 3.
  for (ASInt64 i = std::max<ASInt32>(first, 0); i <= end; i += std::max<ASInt32>(step, 1)) {
    if ((oddOnly && i % 2 != 0) || (evenOnly && i % 2 == 0)) continue;
    if (!visit(static_cast<ASInt32>(i))) return;
  }
}

void ProcManForEachPageToDo(SZvCab* process, const std::function<bool(ASInt32 index)>& visit) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (doc == nullptr) return;
  ASInt32 first = 0, last = -1, step = 1;
  ProcManResolveRange(process, &first, &last, &step, 0);
  if (ProcManIsCancelled(process)) return;
  // The page count is taken before the first visit, so pages that visit adds or removes do not
  // move the end of the walk.
  ProcManForEachPageOfRange(process, first, last, step, PDDocGetNumPages(doc), visit);
}

void ProcManSetNumPagesToDoEtc(SZvCab* process) {
  ASInt32 first = 0, last = 0, step = 1;
  ProcManResolveRange(process, &first, &last, &step, 0);
  if (ProcManIsCancelled(process)) return;
  // Without a document the run counts as one page at index 0, which the "Even" filter still
  // removes.
  if (ProcManGetSourcePDDoc(process) == nullptr) first = last = 0;
  // Counted, not walked: a stored "To" may lie a billion pages away.
  ASInt64 count = 0;
  ASInt64 firstPassing = -1;
  if (last >= first) {
    // The resolved step is at least 1, so the division is defined. Indexes 2 to 8 by 3 are 2, 5
    // and 8: 6 / 3 + 1 = 3.
    const ASInt64 total = (static_cast<ASInt64>(last) - first) / step + 1;
    const std::string evenOdd = AtomText(ZvCabGetAtom(process, "Source:Range:EvenOdd", ASAtomNull));
    const bool filtered = evenOdd == "Odd" || evenOdd == "Even";
    const ASInt64 wanted = evenOdd == "Even" ? 1 : 0;  // parity of the indexes that pass
    const ASInt64 firstParity = first % 2;
    if (!filtered) {
      count = total;
      firstPassing = first;
    } else if (step % 2 == 0) {
      // An even step keeps the parity of first, so either all indexes pass or none does.
      count = firstParity == wanted ? total : 0;
      firstPassing = count ? first : -1;
    } else if (firstParity == wanted) {
      // An odd step alternates parity, starting here with an index that passes: of 2, 5 and 8,
      // "Odd" takes 2 and 8, (3 + 1) / 2 = 2.
      count = (total + 1) / 2;
      firstPassing = first;
    } else {
      // Here the second index is the first to pass: of 2, 5 and 8, "Even" takes only 5, 3 / 2 = 1
      // page, found at 2 + 3.
      count = total / 2;
      firstPassing = count ? static_cast<ASInt64>(first) + step : -1;
    }
  }
  ZvCabPutInt(process, "ProcMan:PagesToDo", Clamp(count));
  // Stays -1 when no page passes.
  ZvCabPutInt(process, "ProcMan:FirstPage", Clamp(firstPassing));
  ZvCabPutInt(process, "ProcMan:FirstPageIgnoreEvenOdd", first);
}
