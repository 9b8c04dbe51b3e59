// The Condition command: parameters, tests, the run and the describer. The
// dialog is in ConditionDialog.cpp.
#include "sequences/ConditionCommand.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdParamsCheck.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/CaseFold.h"
#include "engine/ImposeSettings.h"
#include "pdf/PageBoxes.h"
#include "pdf/textsub/TxtSub.h"
#include "sequences/NestedLists.h"
#include "shell/ExportedPageSize.h"
#include "shell/PageRanges.h"

namespace {

// Expanded field texts and match texts are compared within this many bytes.
constexpr std::size_t kFieldTextBytes = 2000;

// A missing key gives ASAtomNull, which matches none of the listed names, so the choice is left to
// the fallback of the name lookup.
int AtomEnum(SZvCab* record, const char* key) { return static_cast<int>(ZvCabGetAtom(record, key, ASAtomNull)); }

std::string Format(const char* key, std::initializer_list<SFormatArg> args) { return FormatSystemMessage(key, args); }

// Only the space character is trimmed, so tabs and line ends stay. Null or all-space text gives an
// empty string. For "  ab c " the first kept index is 2 and the last is 5, so four characters, "ab
// c", are returned.
std::string StripSpaces(const char* text) {
  std::string s = text ? text : "";
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Case is ignored as every caseless search ignores it (one Unicode fold).
bool StartsCaseless(const std::string& text, const std::string& prefix) {
  // Both sides are folded before comparing, since folding can change the byte length and a prefix
  // length taken from unfolded text could be wrong. An empty prefix matches any text.
  return UTF8FoldCase(text).starts_with(UTF8FoldCase(prefix));
}

bool EqualCaseless(const std::string& a, const std::string& b) { return UTF8FoldCase(a) == UTF8FoldCase(b); }

}  // namespace

// ---- Enumerations

EConditionClass ConditionRecordClass(SZvCab* record) {
  // The arguments are value and name pairs closed by a null name. The numbers must agree with
  // EConditionClass, because the result is cast to it unchecked; ConditionClassName has to list
  // the same pairs.
  return static_cast<EConditionClass>(ZvCabEkAtomToEnum(AtomEnum(record, "Class"), 0, "NumPages", 1, "PageSizes", 2,
                                                        "Fields", 0, static_cast<const char*>(nullptr)));
}
const char* ConditionClassName(ASInt32 v) {
  return ZvCabEkEnumToString(v, 0, "NumPages", 1, "PageSizes", 2, "Fields", 0, static_cast<const char*>(nullptr));
}

// One list serves both directions, atom to enum and enum to name, so the two functions below can't
// disagree. A new test has to be added here with the number it has in EConditionNumPagesTest.
#define ZV_NUMPAGES_NAMES                                                                                            \
  0, "Unknown", 1, "Odd", 2, "Even", 3, "DivisibleBy", 4, "NotDivisibleBy", 5, "LessThan", 6, "AtLeast", 7, "Equal", \
      8, "NotEqual", 9, "RemainderLessOrEqual", 10, "InList", 0, static_cast<const char*>(nullptr)
EConditionNumPagesTest ConditionRecordNumPagesTest(SZvCab* record) {
  return static_cast<EConditionNumPagesTest>(ZvCabEkAtomToEnum(AtomEnum(record, "NumPagesTest"), ZV_NUMPAGES_NAMES));
}
const char* ConditionNumPagesTestName(ASInt32 v) { return ZvCabEkEnumToString(v, ZV_NUMPAGES_NAMES); }
#undef ZV_NUMPAGES_NAMES

// These numbers also index the kAny and kAll tables in ConditionFormatForSubcondition, and the
// tests that need a page size must stay at 0 to 3, so reordering this list affects the describer
// too.
#define ZV_PAGESIZES_NAMES                                                                         \
  0, "Exactly", 1, "NotExactly", 2, "Larger", 3, "NotLarger", 4, "Tall", 5, "Wide", 6, "Bleed", 0, \
      static_cast<const char*>(nullptr)
EConditionPageSizesTest ConditionRecordPageSizesTest(SZvCab* record) {
  return static_cast<EConditionPageSizesTest>(ZvCabEkAtomToEnum(AtomEnum(record, "PageSizesTest"), ZV_PAGESIZES_NAMES));
}
const char* ConditionPageSizesTestName(ASInt32 v) { return ZvCabEkEnumToString(v, ZV_PAGESIZES_NAMES); }
#undef ZV_PAGESIZES_NAMES

EConditionPageSizesWhich ConditionRecordPageSizesWhich(SZvCab* record) {
  // All is 1 and Any is 0 here, and the number beside the closing null is that of All, the same
  // choice that ConditionFillDefaultParams writes.
  return static_cast<EConditionPageSizesWhich>(
      ZvCabEkAtomToEnum(AtomEnum(record, "PageSizesWhich"), 1, "All", 0, "Any", 1, static_cast<const char*>(nullptr)));
}
const char* ConditionPageSizesWhichName(ASInt32 v) {
  return ZvCabEkEnumToString(v, 1, "All", 0, "Any", 1, static_cast<const char*>(nullptr));
}

// The number beside the closing null is 3, that of Contains, which is also the default test
// written by ConditionFillDefaultParams.
#define ZV_FIELDS_NAMES                                                                    \
  0, "Exactly", 1, "NotExactly", 2, "Starts", 3, "Contains", 4, "Blank", 5, "NotBlank", 3, \
      static_cast<const char*>(nullptr)
EConditionFieldsTest ConditionRecordFieldsTest(SZvCab* record) {
  return static_cast<EConditionFieldsTest>(ZvCabEkAtomToEnum(AtomEnum(record, "FieldsTest"), ZV_FIELDS_NAMES));
}
const char* ConditionFieldsTestName(ASInt32 v) { return ZvCabEkEnumToString(v, ZV_FIELDS_NAMES); }
#undef ZV_FIELDS_NAMES

// ---- Parameters

void ConditionFillDefaultParams(SZvCab* params) {
  // The defaults go to subcondition 1 alone, because ConditionCopySubConditionParams starts the
  // settings of the others from it. With the test Unknown a new command's condition holds for any
  // document.
  ZvCabPutAtom(params, "Condition:1:Class", ASAtomFromString("NumPages"));
  ZvCabPutAtom(params, "Condition:1:NumPagesTest", ASAtomFromString("Unknown"));
  ZvCabPutAtom(params, "Condition:1:PageSizesTest", ASAtomFromString("Exactly"));
  ZvCabPutAtom(params, "Condition:1:PageSizesWhich", ASAtomFromString("All"));
  ZvCabPutAtom(params, "Condition:1:FieldsTest", ASAtomFromString("Contains"));
  ZvCabPutInt(params, "Condition:1:NumPagesValue1", 4);
  // The short file-name field; its caption key is a prefix of others, so the code is written here.
  ZvCabPutStringCopy(params, "Condition:1:FieldsCode", kConditionDefaultFieldsCode);
}

// Values already present are written back unchanged and only absent ones become 4 and 8. These are
// the same fallbacks the test and the describer use when they read the numbers, so filling them in
// doesn't change the outcome.
void ConditionFillInDefaultParamsIfMissing(SZvCab* params) {
  ZvCabPutInt(params, "Condition:1:NumPagesValue1", ZvCabGetInt(params, "Condition:1:NumPagesValue1", 4));
  ZvCabPutInt(params, "Condition:1:NumPagesValue2", ZvCabGetInt(params, "Condition:1:NumPagesValue2", 8));
}

ASInt32 ConditionMaxSubconditionIndex(SZvCab* params) {
  // The number of the last subcondition: a gap is a subcondition with the
  // first one's settings, so the numbers up to it all count. Every caller
  // refuses a number above kConditionMaxSubconditions (ConditionDamagedKey)
  // before it counts up to this one.
  SZvCab* subcommands = ZvCabGetCab(params, "Subcommands");
  // Without any lists there is still one subcondition to count. Key 0 is the otherwise list, so a
  // cabinet holding only that one gives 0 here, which the next return raises to 1.
  const ASInt32 m = subcommands ? ZvCabArrayLastKey(subcommands) : 1;
  SZvCab* conditions = ZvCabGetCab(params, "Condition");
  if (conditions == nullptr) return m <= 0 ? 1 : m;
  // Either side may reach further. With lists under 1 and 3 and settings under 1 and 2 the answer
  // is 3: subcondition 2 has no list, and 3 is tested with the settings of 1. This return does not
  // raise a result below 1.
  return std::max(m, ZvCabArrayLastKey(conditions));
}

// Answers the first key found above the limit, looking through the lists before the settings, or
// an empty string when there is none. Call it before any loop up to ConditionMaxSubconditionIndex,
// as a single huge key would otherwise set the length of that loop.
std::string ConditionDamagedKey(SZvCab* params) {
  std::string key = ZvCabArrayKeyAbove(ZvCabGetCab(params, "Subcommands"), kConditionMaxSubconditions, "Subcommands");
  if (key.empty()) key = ZvCabArrayKeyAbove(ZvCabGetCab(params, "Condition"), kConditionMaxSubconditions, "Condition");
  return key;
}

// Returns a new cabinet that the caller must release. It starts as a duplicate of subcondition 1,
// and the own settings of k are copied on top. If 1 says LessThan 4 and 2 stores only
// NumPagesValue1 = 8, subcondition 2 tests LessThan 8. The stored parameters are not altered.
SZvCab* ConditionCopySubConditionParams(SZvCab* params, ASInt32 k) {
  SZvCab* first = ZvCabGetCab(params, "Condition:1");
  SZvCab* record = first ? ZvCabDup(first) : ZvCabNewInner();
  if (k != 1)
    if (SZvCab* own = ZvCabGetCab(params, ("Condition:" + std::to_string(k)).c_str())) ZvCabCopy(own, record);
  return record;
}

// Only the class and the page-count test are looked at. A record that still has the Unknown test
// counts as unchanged even when its numbers or its page-size and field settings differ from the
// defaults.
bool SubConditionChangedFromDefault(SZvCab* record) {
  return ConditionRecordClass(record) != kConditionNumPages || ConditionRecordNumPagesTest(record) != kNumPagesUnknown;
}

// ---- Tests

bool SubConditionNumPagesTest(SZvCab* record, ASInt32 n) {
  // The fallbacks must match those in ConditionFormatForSubcondition, or the description would
  // name other numbers than the run compares with.
  const ASInt32 v1 = ZvCabGetInt(record, "NumPagesValue1", 4);
  const ASInt32 v2 = ZvCabGetInt(record, "NumPagesValue2", 8);
  switch (ConditionRecordNumPagesTest(record)) {
    case kNumPagesOdd: return n % 2 != 0;
    case kNumPagesEven: return n % 2 == 0;
    // The check for zero comes first because n % 0 is undefined. Zero divides nothing here, so
    // this test is false and its opposite below is true, which keeps the two exact complements.
    case kNumPagesDivisibleBy: return v1 != 0 && n % v1 == 0;
    case kNumPagesNotDivisibleBy: return v1 == 0 || n % v1 != 0;
    case kNumPagesLessThan: return n < v1;
    case kNumPagesAtLeast: return n >= v1;
    case kNumPagesEqual: return n == v1;
    case kNumPagesNotEqual: return n != v1;
    case kNumPagesRemainderLessOrEqual: {
      // A divisor below 1 counts as a condition that holds, and returning here keeps zero out of
      // the remainder below.
      if (v2 < 1) return true;
      const ASInt32 r = n % v2;
      // A remainder of zero does not pass. With v1 = 4 and v2 = 8, 10 pages leave 2 and pass, 13
      // leave 5 and fail, and 16 leave 0 and fail.
      return r >= 1 && r <= v1;
    }
    case kNumPagesInList: {
      const char* list = ZvCabGetString(record, "NumPagesValue3");
      if (list == nullptr) return false;
      // The loop has no bound of its own; it ends at the first range that contains n or when the
      // parser has no i-th range to give.
      for (ASInt32 i = 0;; ++i) {
        ASInt32 status = 0, a = 0, b = 0;
        if (!PageRangeStringGetNthRange(list, i, kPageRangeDotDot, &status, &a, &b, nullptr, nullptr)) return false;
        // The ends may come in either order: a = 8 and b = 5 still contain page count 6.
        if (std::min(a, b) <= n && n <= std::max(a, b)) return true;
      }
    }
    // Unknown leaves the switch and reaches the final return, so an unset test always holds.
    case kNumPagesUnknown: break;
  }
  return true;
}

// A false result has two meanings: the page fails the test, or the size to compare with could not
// be had. Only the second sets *stop, so a caller that needs to tell them apart must pass a
// pointer and have it start as false.
bool SubConditionPageSizeTestForPageOffset(SZvCab* record, PDDoc doc, ASInt32 index, bool* stop) {
  const EConditionPageSizesTest test = ConditionRecordPageSizesTest(record);
  // The tolerances are uneven by default: a page may be up to 1 smaller but only 5/65536 larger. A
  // wanted width of 612 accepts 611 up to about 612.00008.
  const double plus = ZvCabGetDouble(record, "PageSizePlusTolerance", 5.0 / 65536.0);
  const double minus = ZvCabGetDouble(record, "PageSizeMinusTolerance", 1.0);
  const PDPagePtr holder(PDDocAcquirePage(doc, index));
  ASFixedPoint size{};
  GetTranslatedPageSizeX(holder.get(), &size, kSizeTrimBox);
  // The size comes as 16.16 fixed point, hence the division by 65536.
  const double W = static_cast<float>(size.h / 65536.0);
  const double H = static_cast<float>(size.v / 65536.0);
  // Tall, Wide and Bleed are answered before the wanted size is read, so they work without one and
  // can't raise its error. A square page is neither tall nor wide.
  if (test == kPageSizesTall) return H > W;
  if (test == kPageSizesWide) return W > H;
  if (test == kPageSizesBleed) return PageHasBleeds(holder.get());
  double w = 0, h = 0;
  if (!ExportedPageSizeGetBlankSizeWithForcedOrientation(record, "PageSize", &w, &h)) {
    ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
    if (stop) *stop = true;
    return false;
  }
  // Both sides must lie within their tolerance. For a wanted 612 x 792, a page of 611.5 x 792 is
  // exact and one of 612 x 1008 is not.
  const bool exactly = w - minus <= W && W <= w + plus && h - minus <= H && H <= h + plus;
  switch (test) {
    case kPageSizesExactly: return exactly;
    case kPageSizesNotExactly: return !exactly;
    // One side beyond the tolerance is enough to be larger, so 612 x 1008 is larger than 612 x 792
    // although the widths agree.
    case kPageSizesLarger: return W > w + plus || H > h + plus;
    case kPageSizesNotLarger: return W < w + plus && H < h + plus;
    default: return false;
  }
}

// Stops at the first page that settles the answer: a failing one for All, a passing one for Any.
// An error on a page ends the walk at once and is passed up through stop, so its message appears
// once and not for each page.
bool SubConditionPageSizesTest(SZvCab* record, PDDoc doc, bool* stop) {
  const bool all = ConditionRecordPageSizesWhich(record) == kPageSizesAll;
  const ASInt32 pages = PDDocGetNumPages(doc);
  for (ASInt32 i = 0; i < pages; ++i) {
    // A local flag is used because stop may be null, and the error must still end the loop then.
    bool halt = false;
    const bool passes = SubConditionPageSizeTestForPageOffset(record, doc, i, &halt);
    if (halt) {
      if (stop) *stop = true;
      return false;
    }
    if (all && !passes) return false;
    if (!all && passes) return true;
  }
  // No page settled the matter, so All holds and Any doesn't. A document without pages gets the
  // same answers.
  return all;
}

// Outer spaces and case are ignored on both sides. "  Invoice 12 " against "invoice" passes Starts
// and Contains but not Exactly. An empty match text passes Starts for any text, and the two blank
// tests don't look at the match text at all.
bool ConditionFieldsCompare(EConditionFieldsTest test, const char* expandedText, const char* matchText) {
  const std::string expanded = StripSpaces(expandedText);
  const std::string match = StripSpaces(matchText);
  const bool equal = EqualCaseless(expanded, match);
  switch (test) {
    case kFieldsExactly: return equal;
    case kFieldsNotExactly: return !equal;
    case kFieldsStarts: return StartsCaseless(expanded, match);
    case kFieldsContains: return StrIStr(expanded.c_str(), match.c_str()) != nullptr;
    case kFieldsBlank: return expanded.empty();
    case kFieldsNotBlank: return !expanded.empty();
  }
  return false;
}

// The field code is expanded for the document with its first page as the current page, and the
// result is compared with the stored match text. Later pages are not consulted.
bool SubConditionFieldsTest(SZvCab* record, PDDoc doc) {
  const char* code = ZvCabGetString(record, "FieldsCode");
  // The buffer begins as all zeros, so it reads as an empty string if nothing is written to it.
  std::vector<char> expanded(kFieldTextBytes, '\0');
  {
    TxtSubInfoPtr info(NewTxtSubInfo(doc));
    // A document without pages has no page to acquire; the code is then expanded with no page set.
    // The inner block releases the page and the substitution info before the comparison.
    const PDPagePtr holder(PDDocGetNumPages(doc) > 0 ? PDDocAcquirePage(doc, 0) : nullptr);
    if (holder.get()) TxtSubInfoSetPage(info.get(), holder.get());
    TxtSubString(code ? code : "", expanded.data(), expanded.size(), info.get());
  }
  const char* match = ZvCabGetString(record, "FieldsMatch");
  // The match text is limited to the size of the expansion buffer, so neither side is compared
  // beyond that bound.
  const std::string matchText = CutUtf8(match ? match : "", kFieldTextBytes);
  return ConditionFieldsCompare(ConditionRecordFieldsTest(record), expanded.data(), matchText.c_str());
}

// Only the page-size test can set stop and none of the tests clears it, so the caller must
// initialise it to false.
bool SubConditionHolds(SZvCab* record, PDDoc doc, bool* stop) {
  switch (ConditionRecordClass(record)) {
    case kConditionNumPages: return SubConditionNumPagesTest(record, PDDocGetNumPages(doc));
    case kConditionPageSizes: return SubConditionPageSizesTest(record, doc, stop);
    case kConditionFields: return SubConditionFieldsTest(record, doc);
  }
  return false;
}

// ---- The run

EProcManOutcome ConditionCallBackStart(SZvCab* process, SZvCab*) {
  // Subconditions are tried in rising order and the first that holds decides the outcome; later
  // ones and the otherwise list are then not run. The outcome is done when the chosen list
  // succeeds or there is none, and stopped after an error or a failed list.
  SZvCab* params = ZvCabGetCab(process, "Params");
  PDDoc doc = ProcManGetSourcePDDoc(process);
  // Must come before the count, since the loop below runs up to the highest key found.
  const std::string damaged = ConditionDamagedKey(params);
  if (!damaged.empty()) {
    ErrMessageUTF8(Format("common.err.damagedparam", {damaged}).c_str());
    return kProcManStopped;
  }
  // Nested lists run on a copy: the caller's play control steers the rest of its list.
  ZvCabPtr play(NewNestedPlayControl(params, false));
  const ASInt32 n = ConditionMaxSubconditionIndex(params);
  for (ASInt32 k = 1; k <= n; ++k) {
    // A fresh merged copy for each round, released at its end, so gaps are tested with the
    // settings of subcondition 1.
    ZvCabPtr record(ConditionCopySubConditionParams(params, k));
    bool stop = false;
    const bool holds = SubConditionHolds(record.get(), doc, &stop);
    // Checked before holds: a test that hit an error also returns false, and going on would run a
    // later branch or the otherwise list as if the condition had merely failed.
    if (stop) return kProcManStopped;
    if (!holds) continue;
    // A branch taken with nothing in it is what the condition asks: done.
    SZvCab* list = ZvCabGetCab(params, ("Subcommands:" + std::to_string(k)).c_str());
    if (list == nullptr) return kProcManDone;
    if (ReplayNestedCommandList(list, doc, play.get(), ("CT" + std::to_string(k)).c_str())) return kProcManDone;
    // A failed list that is just one Message command gets no further error text here; for others
    // the message names the subcondition by its number. The process stops in both cases.
    if (CommandListContainsJustOneSpecificCommand(list, "Message") == nullptr)
      ErrMessageUTF8(Format("condition.err.11", {static_cast<int>(k)}).c_str());
    return kProcManStopped;
  }
  // Reached only when no subcondition held. Key 0 holds the otherwise list, which the loop above
  // never touches because it starts at 1.
  SZvCab* otherwise = ZvCabGetCab(params, "Subcommands:0");
  if (otherwise == nullptr) return kProcManDone;
  // The label continues the numbering after the last subcondition: with n = 2 it is CF3. If n is
  // below 1 it is CF1.
  if (ReplayNestedCommandList(otherwise, doc, play.get(), ("CF" + std::to_string(n < 1 ? 1 : n + 1)).c_str()))
    return kProcManDone;
  if (CommandListHasNoOtherCommands(otherwise, "Message")) ErrMessageUTF8(GetSystemMessage("condition.err.12"));
  return kProcManStopped;
}

// ---- Describing

std::string ConditionFormatForSubcondition(SZvCab* params, ASInt32 k) {
  // Index 0, the otherwise branch, has no settings of its own and is described with those of
  // subcondition 1. Using the merged copy makes the words agree with what the run tests.
  ZvCabPtr record(ConditionCopySubConditionParams(params, k == 0 ? 1 : k));
  SZvCab* r = record.get();
  const int v1 = ZvCabGetInt(r, "NumPagesValue1", 4);
  const int v2 = ZvCabGetInt(r, "NumPagesValue2", 8);
  switch (ConditionRecordClass(r)) {
    case kConditionNumPages:
      switch (ConditionRecordNumPagesTest(r)) {
        case kNumPagesOdd: return GetSystemMessage("condition.desc.numpages.odd");
        case kNumPagesEven: return GetSystemMessage("condition.desc.numpages.even");
        case kNumPagesDivisibleBy: return Format("condition.desc.numpages.multiple", {v1});
        case kNumPagesNotDivisibleBy: return Format("condition.desc.numpages.notmultiple", {v1});
        case kNumPagesLessThan: return Format("condition.desc.numpages.lessthan", {v1});
        case kNumPagesAtLeast: return Format("condition.desc.numpages.atleast", {v1});
        case kNumPagesEqual: return Format("condition.desc.numpages.exactly", {v1});
        case kNumPagesNotEqual: return Format("condition.desc.numpages.notexactly", {v1});
        case kNumPagesRemainderLessOrEqual: return Format("condition.desc.numpages.remainderle", {v1, v2});
        case kNumPagesInList: {
          const char* list = ZvCabGetString(r, "NumPagesValue3");
          // The list is shown as it was typed, without parsing, so the text can't tell whether its
          // ranges are readable.
          return std::string(GetSystemMessage("condition.desc.numpages.inlist")) +
                 (list ? list : GetSystemMessage("common.unknownorbad"));
        }
        case kNumPagesUnknown: break;
      }
      return GetSystemMessage("common.unknownorbad");
    case kConditionPageSizes: {
      // Both tables are indexed by the value of EConditionPageSizesTest, in the order of
      // ZV_PAGESIZES_NAMES, so a new test needs an entry in each.
      static const char* const kAny[] = {"condition.desc.pagesizes.exactly", "condition.desc.pagesizes.notexactly",
                                         "condition.desc.pagesizes.larger",  "condition.desc.pagesizes.notlarger",
                                         "condition.desc.pagesizes.tall",    "condition.desc.pagesizes.wide",
                                         "condition.desc.pagesizes.bleed"};
      // For All, the negated tests are worded as "none": every page failing Exactly is the same as
      // no page being exact, so entries 1 and 3 use the none keys.
      static const char* const kAll[] = {
          "condition.desc.pagesizes.all.exactly", "condition.desc.pagesizes.none.exactly",
          "condition.desc.pagesizes.all.larger",  "condition.desc.pagesizes.none.larger",
          "condition.desc.pagesizes.all.tall",    "condition.desc.pagesizes.all.wide",
          "condition.desc.pagesizes.all.bleed"};
      const ASInt32 test = ConditionRecordPageSizesTest(r);
      const bool all = ConditionRecordPageSizesWhich(r) == kPageSizesAll;
      std::string words = GetSystemMessage((all ? kAll : kAny)[test]);
      // Relies on the enum order: values 0 to 3 compare with a size, which is appended, while
      // Tall, Wide and Bleed need none.
      if (test <= kPageSizesNotLarger) {
        char size[400] = "";
        ExportedPageSizeFormat(r, "PageSize", true, size, sizeof size);
        words += size;
      }
      return words;
    }
    case kConditionFields: {
      const char* code = ZvCabGetString(r, "FieldsCode");
      const char* match = ZvCabGetString(r, "FieldsMatch");
      // The cuts to 100 and 200 bytes only keep the description short; the test itself works with
      // up to kFieldTextBytes.
      const std::string c = CutUtf8(code ? code : "", 100);
      const std::string m = CutUtf8(match ? match : "", 200);
      switch (ConditionRecordFieldsTest(r)) {
        case kFieldsExactly: return Format("condition.desc.fields.exactly", {c, m});
        case kFieldsNotExactly: return Format("condition.desc.fields.not.exactly", {c, m});
        case kFieldsStarts: return Format("condition.desc.fields.starts", {c, m});
        case kFieldsContains: return Format("condition.desc.fields.contains", {c, m});
        case kFieldsBlank: return Format("condition.desc.fields.blank", {c});
        case kFieldsNotBlank: return Format("condition.desc.fields.notblank", {c});
      }
      break;
    }
  }
  return GetSystemMessage("common.unknownorbad");
}

// Returns a new cabinet of lines. With a damaged key it holds that one line only, because the loop
// over the subconditions relies on the same limit as the run.
SZvCab* CmdMgrConditionDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const std::string damaged = ConditionDamagedKey(params);
  if (!damaged.empty()) {
    DescriberAppendLine(lines, Format("common.desc.damagedparam", {damaged}).c_str(), 0);
    return lines;
  }
  const ASInt32 n = ConditionMaxSubconditionIndex(params);
  for (ASInt32 k = 1; k <= n; ++k) {
    const std::string head = std::string(k == 1 ? "" : GetSystemMessage("condition.desc.elseif")) +
                             ConditionFormatForSubcondition(params, k);
    DescriberAppendLine(lines, head.c_str(), 0);
    DescriberAppendShortList(lines, ZvCabGetCab(params, ("Subcommands:" + std::to_string(k)).c_str()));
  }
  // The heading depends on the key being present, so parameters without an otherwise list end
  // after the last subcondition.
  if (ZvCabKnown(params, "Subcommands:0")) {
    DescriberAppendLine(lines, GetSystemMessage("condition.desc.otherwise"), 0);
    DescriberAppendShortList(lines, ZvCabGetCab(params, "Subcommands:0"));
  }
  return lines;
}

// ---- The command manager

SZvCab* NewCmdMgrForCondition() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.condition", "Condition");
  // NumPagesValue2 is not among these defaults; until ConditionFillInDefaultParamsIfMissing stores
  // it, readers fall back to 8.
  ConditionFillDefaultParams(ZvCabGetCab(manager, "DefaultParams"));
  CmdPutCallback(manager, "Control:Start", ConditionCallBackStart);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetUI(manager, CmdMgrConditionUI);
  CmdMgrSetDescriber(manager, CmdMgrConditionDescriber);
  CmdMgrSetParamsCheck(manager, ConditionCheckParams);
  return manager;
}

// A damaged key is refused first and ends the check, so the values of the records are not looked
// at in that case. Otherwise the stored records are walked; a gap needs no check of its own, since
// it uses the numbers of subcondition 1.
void ConditionCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  const std::string damaged = ConditionDamagedKey(params);
  if (!damaged.empty()) {
    CmdRefuseParam(params, damaged, GetSystemMessage("cmdcheck.damaged"), refusals);
    return;
  }
  // The numbers a page-count test compares with, where its test uses them.
  for (const SZvCabArrayCab& record : ZvCabArrayCabs(ZvCabGetCab(params, "Condition"))) {
    // The page-size and field classes don't read these numbers, so a leftover value there must not
    // cause a refusal.
    if (ConditionRecordClass(record.cab) != kConditionNumPages) continue;
    const EConditionNumPagesTest test = ConditionRecordNumPagesTest(record.cab);
    const std::string prefix = "Condition:" + std::to_string(record.index) + ":";
    // The four exempted tests never read NumPagesValue1. For the others it must be 1 to 999999, so
    // DivisibleBy with 0 is refused here, whereas the run would merely treat it as false.
    if (test != kNumPagesUnknown && test != kNumPagesOdd && test != kNumPagesEven && test != kNumPagesInList)
      CmdCheckParamRange(params, prefix + "NumPagesValue1", ECmdParamKind::kWhole, 1, 999999, refusals);
    // Only this test uses the second number, as its divisor, which is why it must be at least 1.
    if (test == kNumPagesRemainderLessOrEqual)
      CmdCheckParamRange(params, prefix + "NumPagesValue2", ECmdParamKind::kWhole, 1, 999999, refusals);
  }
}
