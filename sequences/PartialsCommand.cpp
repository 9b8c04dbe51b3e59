// The split-and-merge command: parameters, pieces, checks, the split, the
// replays and the join. The dialog and describer are in PartialsDialog.cpp.
#include "sequences/PartialsCommand.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "engine/FastPageMover.h"
#include "engine/ImposeRun.h"
#include "engine/NewDocCopier.h"
#include "pdf/PageAccess.h"
#include "sequences/NestedLists.h"
#include "sequences/RetainedDocs.h"
#include "shell/PageRanges.h"

namespace {

// The nested lists a page list may hold (keys 0 to this minus 1).
constexpr ASInt32 kPageListMaxLists = 99999;
// Syntax of a piece's page list: single pages with "*", ">" or "<", and "a..b" ranges.
constexpr ASInt32 kPieceListSyntax = kPageRangeDotDot | kPageRangeStar | kPageRangeAngles;

// The document number of "partials.title.doc", from 1 in each run of the host.
ASInt32 gPartialsDocNumber = 1;

// An absent key gives ASAtomNull, which the conversions below turn into the fallback number they
// are called with.
int AtomOf(SZvCab* params, const char* key) { return static_cast<int>(ZvCabGetAtom(params, key, ASAtomNull)); }

// Pairs of number and name, shared by both directions of conversion. The numbers are cast straight
// to the enums and compared with their constants, so they must stay equal to the enum values. Each
// use adds a fallback number and a null name behind the pairs.
#define ZV_SPLIT_NAMES 1, "PageCount", 2, "PageSize"
#define ZV_PAGECOUNT_NAMES 1, "List", 2, "EqualGroups", 3, "OddEven", 4, "Duplicates"
#define ZV_MERGE_NAMES 1, "LeaveSplit", 2, "RejoinInOrder"

// Null, empty and whitespace-only texts all count as blank; this decides where the page lists end.
bool IsBlank(const char* text) {
  if (text == nullptr) return true;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\f') return false;
  return true;
}

std::string Formatted(const char* format, std::initializer_list<SFormatArg> args) {
  std::string text;
  FormatCheckedString(text, format, args.begin(), args.size());
  return text;
}

// The "missing key" or "has value" text for an atom key that is absent or unlisted.
std::string BadAtomText(SZvCab* params, const char* key) {
  // An absent key gets its own text. For a present key the type is tested before the atom is read,
  // so a number or string stored there is reported as "(Not a name)".
  if (!ZvCabKnown(params, key)) return Formatted("Partial parameter error: missing key %s", {key});
  const char* name =
      ZvCabGetType(params, key) == zvCabTypeAtom ? ASAtomGetString(ZvCabGetAtom(params, key, ASAtomNull)) : nullptr;
  return Formatted("Partial parameter error: key %s has value %s", {key, name ? name : "(Not a name)"});
}

// A count of the parameters within [minimum, kPartialsMaxCount]; *error says
// why not, and *refused names the key.
bool CountInRange(SZvCab* params, const char* key, ASInt32 missing, ASInt32 minimum, std::string* error,
                  std::string* refused) {
  // The caller chooses what an absent key counts as: 0 or -1 makes it fail the first test, while 2
  // for "DuplicateCount" lets it pass. The key is noted as refused up front and cleared on
  // success, so both failing exits name it.
  const ASInt32 value = ZvCabGetInt(params, key, missing);
  *refused = key;
  if (value <= 0) {
    *error = Formatted("Partial parameter error: key %s must be a number more than zero", {key});
    return false;
  }
  // With a minimum of 2, a value of 1 passes the test above and is refused here, with the
  // permitted range in the text.
  if (value < minimum || value > kPartialsMaxCount) {
    *error =
        Formatted("Partial parameter error: key %s must be a number from %d to %d", {key, minimum, kPartialsMaxCount});
    return false;
  }
  refused->clear();
  return true;
}

// What OpenSeparatePiece needs for naming, handed through the split as its untyped outputData. It
// must outlive the whole PartialDoSplitAndMerge call; an empty pattern selects the default one.
struct SSeparatePieces {
  PDDoc source;
  std::string pattern;
};

// Matches PartialsOutputProc. The split gives up its ownership before the call, so the piece
// belongs to this function from the start. Returning true lets the split go on to the next piece.
bool OpenSeparatePiece(PDDoc piece, SZvCab*, ASInt32 index, ASInt32 count, void* data) {
  auto* pieces = static_cast<SSeparatePieces*>(data);
  char title[1024] = "";
  PDDocGetTrimmedTitleUTF8(pieces->source, title, sizeof title);
  const std::string name = PartialsPieceTitle(pieces->pattern.c_str(), title, index, count);
  PDDocPtr held(piece);  // closed if no window takes it
  AVDocOpenFromPDDocUTF8(piece, name.c_str());
  held.release();
  return true;
}

// Removes the pages from index first to the end of the document.
void DeletePagesFrom(PDDoc doc, ASInt32 first) {
  const ASInt32 pages = PDDocGetNumPages(doc);
  // Page indices count from 0. A target that had 10 pages and now has 14 loses indices 10 to 13;
  // with nothing behind first, the call is skipped.
  if (first < pages) PDDocDeletePages(doc, first, pages - 1, nullptr, nullptr);
}

bool EndsCaseless(const std::string& text, const char* suffix) {
  // The length test comes first, since the pointer arithmetic would otherwise start before the
  // text.
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && strncasecmp(text.c_str() + text.size() - n, suffix, n) == 0;
}

}  // namespace

// ---- Parameters

EPartialsSplitType PartialsSplitType(SZvCab* params) {
  // A missing or unlisted name reads as PageCount. ValidateParams does its own conversion with 0
  // as the fallback, because this one cannot tell a bad name from a good one.
  return static_cast<EPartialsSplitType>(
      ZvCabEkAtomToEnum(AtomOf(params, "SplitType"), ZV_SPLIT_NAMES, 1, static_cast<const char*>(nullptr)));
}
EPartialsPageCountSplitType PartialsPageCountSplitType(SZvCab* params) {
  // Falls back to 3, OddEven, for a missing or unlisted name.
  return static_cast<EPartialsPageCountSplitType>(ZvCabEkAtomToEnum(
      AtomOf(params, "PageCountSplitType"), ZV_PAGECOUNT_NAMES, 3, static_cast<const char*>(nullptr)));
}
EPartialsMergeType PartialsMergeType(SZvCab* params) {
  // Falls back to 2, so params without a merge type rejoin the pieces.
  return static_cast<EPartialsMergeType>(
      ZvCabEkAtomToEnum(AtomOf(params, "MergeType"), ZV_MERGE_NAMES, 2, static_cast<const char*>(nullptr)));
}
const char* PartialsSplitTypeName(ASInt32 v) {
  return ZvCabEkEnumToString(v, ZV_SPLIT_NAMES, 0, static_cast<const char*>(nullptr));
}
const char* PartialsPageCountSplitTypeName(ASInt32 v) {
  return ZvCabEkEnumToString(v, ZV_PAGECOUNT_NAMES, 0, static_cast<const char*>(nullptr));
}
const char* PartialsMergeTypeName(ASInt32 v) {
  return ZvCabEkEnumToString(v, ZV_MERGE_NAMES, 0, static_cast<const char*>(nullptr));
}

// The three names equal the fallbacks of the readers above, so changing a default here means
// looking at those numbers too.
void PartialsFillDefaultParams(SZvCab* params) {
  ZvCabPutAtom(params, "MergeType", ASAtomFromString("RejoinInOrder"));
  ZvCabPutAtom(params, "SplitType", ASAtomFromString("PageCount"));
  ZvCabPutAtom(params, "PageCountSplitType", ASAtomFromString("OddEven"));
  ZvCabPutInt(params, "EqualGroupSize", 16);
  ZvCabPutInt(params, "DuplicateCount", 2);
}

// ---- Pieces

ASInt32 PartialsHighestPageListOffset(SZvCab* params) {
  // Over the keys the list holds: a stored list may hold one blank entry
  // under a key near 10^9.
  const std::vector<SZvCabArrayString> lists = ZvCabArrayStrings(ZvCabGetCab(params, "PageList"));
  // Searches from the end, so trailing blank entries do not count but gaps before the last filled
  // one do. With "1..2" under 0, "5" under 2 and a blank under 3 the result is 2, which makes
  // three pieces with nothing in piece 1. Without a filled entry the -1 makes zero pieces.
  for (auto list = lists.rbegin(); list != lists.rend(); ++list)
    if (!IsBlank(list->text)) return list->index;
  return -1;
}

std::string PartialsDamagedKey(SZvCab* params) {
  // The highest permitted key is 99998. "Subcommands" is looked at when "PageList" has no key
  // above that, and an empty result means neither has one. The check and the run both call this
  // before they work with the keys.
  std::string key = ZvCabArrayKeyAbove(ZvCabGetCab(params, "PageList"), kPageListMaxLists - 1, "PageList");
  if (key.empty()) key = ZvCabArrayKeyAbove(ZvCabGetCab(params, "Subcommands"), kPageListMaxLists - 1, "Subcommands");
  return key;
}

// The count sets how many slots the movers get, so it must cover each piece index that
// PartialGeneratePageRefArrayForSplit hands out. A null document is allowed and gives the count
// that can be told from the params alone.
ASInt32 PartialGetSubDocCount(SZvCab* params, PDDoc doc) {
  if (PartialsSplitType(params) != kSplitPageCount) return 0;
  const ASInt32 pages = doc ? PDDocGetNumPages(doc) : 0;
  switch (PartialsPageCountSplitType(params)) {
    case kPageCountList: return PartialsHighestPageListOffset(params) + 1;
    case kPageCountEqualGroups: {
      if (doc == nullptr) return 1;
      // At least 1, so the division cannot be by zero, and 64 bits wide, so the rounding up cannot
      // overflow. 20 pages in groups of 16 give (20 + 15) / 16 = 2.
      const ASInt64 size = std::max(1, ZvCabGetInt(params, "EqualGroupSize", 16));
      return static_cast<ASInt32>((pages + size - 1) / size);
    }
    // A one-page document has no even page, hence a single piece.
    case kPageCountOddEven: return doc != nullptr && pages == 1 ? 1 : 2;
    case kPageCountDuplicates: return ZvCabGetInt(params, "DuplicateCount", 2);
  }
  return 0;
}

// Turns the split settings into requests of piece index, first and last page (from 0) and turns.
// The caller owns the result. Null means the split cannot go on: an unreadable page list sets the
// error text, while a split type other than PageCount leaves it empty.
SFastPageMoverPageRefArray* PartialGeneratePageRefArrayForSplit(SZvCab* params, PDDoc doc, std::string* error) {
  error->clear();
  if (PartialsSplitType(params) != kSplitPageCount) return nullptr;
  FastPageMoverPageRefArrayPtr requests(NewPFastPageMoverPageRefArray(0));
  SFastPageMoverPageRefArray* r = requests.get();
  const ASInt32 pages = PDDocGetNumPages(doc);
  switch (PartialsPageCountSplitType(params)) {
    case kPageCountList: {
      const ASInt32 highest = PartialsHighestPageListOffset(params);
      SZvCab* lists = ZvCabGetCab(params, "PageList");
      for (const SZvCabArrayString& piece : ZvCabArrayStrings(lists)) {
        const ASInt32 i = piece.index;
        // Entries behind the highest filled one are blank and would not pass as page lists.
        if (i > highest) break;
        const char* text = piece.text;
        char around[8] = "";
        if (!PageRangeStringValidate(text, kPieceListSyntax, around, sizeof around)) {
          *error = FormatSystemMessage("partials.err.1", {static_cast<int>(i + 1), static_cast<int>(i), around});
          return nullptr;
        }
        // Takes the ranges one by one until the text has no further one; their order in the text
        // is the order of the requests.
        for (ASInt32 n = 0;; ++n) {
          ASInt32 status = 0, first = 0, last = 0, suffix = 0;
          if (!PageRangeStringGetNthRange(text, n, kPieceListSyntax, &status, &first, &last, &suffix, nullptr)) break;
          // Translates the suffix code of the range into the mover's turns: 1 becomes 2, 2 becomes
          // 1, 4 becomes 3, and other codes leave the pages unturned.
          const ASInt32 turns = suffix == 1 ? 2 : suffix == 2 ? 1 : suffix == 4 ? 3 : 0;
          // The text counts pages from 1 and the mover from 0, so "3..5" requests indices 2 to 4.
          PFastPageMoverPageRefArrayAddItem(r, i, first - 1, last - 1, turns);
        }
      }
      break;
    }
    case kPageCountEqualGroups: {
      const ASInt32 size = std::max(1, ZvCabGetInt(params, "EqualGroupSize", 16));
      // With 20 pages and groups of 16, piece 0 gets indices 0 to 15 and piece 1 gets 16 to
      // min(20, 32) - 1 = 19; at i = 2 the start 32 ends the loop. The products that may pass the
      // page count are computed in 64 bits.
      for (ASInt32 i = 0; static_cast<ASInt64>(i) * size < pages; ++i)
        PFastPageMoverPageRefArrayAddItem(r, i, i * size, std::min<ASInt64>(pages, (i + 1LL) * size) - 1, 0);
      break;
    }
    case kPageCountOddEven:
      // Index 0 is page 1, so piece 0 collects the odd pages and piece 1 the even ones: five pages
      // give indices 0, 2, 4 and 1, 3.
      for (ASInt32 p = 0; p < pages; ++p) PFastPageMoverPageRefArrayAddItem(r, p % 2, p, p, 0);
      break;
    case kPageCountDuplicates: {
      const ASInt32 count = ZvCabGetInt(params, "DuplicateCount", 2);
      // Each duplicate requests the full page range. A document without pages adds no request, as
      // its last index would be -1.
      for (ASInt32 i = 0; i < count && pages > 0; ++i) PFastPageMoverPageRefArrayAddItem(r, i, 0, pages - 1, 0);
      break;
    }
  }
  return requests.release();
}

ASInt32 PartialConvertSubDocOffsetToCommandOffset(SZvCab* params, ASInt32 piece) {
  // Has to agree with ValidateParams, which for equal groups accepts a command list under key 0
  // alone.
  return PartialsPageCountSplitType(params) == kPageCountEqualGroups ? 0 : piece;
}

std::string PartialGetSubDocDescription(SZvCab* params, ASInt32 piece) {
  if (PartialsSplitType(params) != kSplitPageCount) return {};
  switch (PartialsPageCountSplitType(params)) {
    case kPageCountEqualGroups: return GetSystemMessage("partials.desc.10");
    case kPageCountOddEven: return GetSystemMessage(piece == 0 ? "partials.desc.12" : "partials.desc.11");
    case kPageCountDuplicates: return FormatSystemMessage("partials.desc.15", {static_cast<int>(piece + 1)});
    // Page lists have no fixed description, so they end in the empty text below, as a split by
    // page size does above.
    case kPageCountList: break;
  }
  return {};
}

// ---- Checks

namespace {

// The checks of PartialValidateParams; *refused names the key an error is about.
bool ValidateParams(SZvCab* params, std::string* error, std::string* refused) {
  // Stops at the first error. Both outputs are cleared here, so they are empty after a success.
  error->clear();
  refused->clear();
  // 0 is not the number of a listed name, so it exposes a missing or unknown name that
  // PartialsSplitType would read as PageCount.
  if (ZvCabEkAtomToEnum(AtomOf(params, "SplitType"), ZV_SPLIT_NAMES, 0, static_cast<const char*>(nullptr)) == 0) {
    *error = BadAtomText(params, "SplitType");
    *refused = "SplitType";
    return false;
  }
  // How many keys "Subcommands" may use, counted from 0. It stays 0, meaning no limit, for a split
  // by page size.
  ASInt32 allowed = 0;
  if (PartialsSplitType(params) == kSplitPageCount) {
    const int type = ZvCabEkAtomToEnum(AtomOf(params, "PageCountSplitType"), ZV_PAGECOUNT_NAMES, 0,
                                       static_cast<const char*>(nullptr));
    switch (type) {
      case kPageCountList:
        if (!CountInRange(params, "PageListMaxPage", 0, 1, error, refused)) return false;
        // Stored page lists name the pieces; each piece is a slot of the movers.
        if (PartialsHighestPageListOffset(params) >= kPageListMaxLists) {
          *error = Formatted(
              "Partial parameter error: too many entries in %s (found offset %d, maximum for this mode is %d)",
              {"PageList", PartialsHighestPageListOffset(params), kPageListMaxLists - 1});
          *refused = "PageList";
          return false;
        }
        allowed = kPageListMaxLists;
        break;
      case kPageCountEqualGroups:
        if (!CountInRange(params, "EqualGroupSize", -1, 1, error, refused)) return false;
        allowed = 1;
        break;
      case kPageCountOddEven: allowed = 2; break;
      case kPageCountDuplicates:
        // An absent count passes as 2, the same value the piece count and the requests fall back
        // to.
        if (!CountInRange(params, "DuplicateCount", 2, 2, error, refused)) return false;
        allowed = ZvCabGetInt(params, "DuplicateCount", 2);
        break;
      default:
        *error = BadAtomText(params, "PageCountSplitType");
        *refused = "PageCountSplitType";
        return false;
    }
  }
  // The command lists are optional: a split without them is valid and leaves the pieces as they
  // were cut.
  if (!ZvCabKnown(params, "Subcommands")) return true;
  if (SZvCab* lists = ZvCabGetCab(params, "Subcommands")) {
    const ASInt32 highest = ZvCabArrayLastKey(lists);
    // Compares the highest key and not the number of lists, since the key selects the piece. In
    // odd/even mode a single list under key 5 is refused, because 5 is not below 2.
    if (allowed >= 1 && highest >= allowed) {
      *error =
          Formatted("Partial parameter error: too many entries in %s (found offset %d, maximum for this mode is %d)",
                    {"Subcommands", highest, allowed - 1});
      *refused = "Subcommands";
      return false;
    }
    return true;
  }
  // Instead of a cabinet the name "None" is accepted. The type is tested first, so a value of
  // another type goes on to the error below.
  if (ZvCabGetType(params, "Subcommands") == zvCabTypeAtom &&
      ZvCabGetAtom(params, "Subcommands", ASAtomNull) == ASAtomFromString("None"))
    return true;
  *error = Formatted("Partial parameter error: %s not a cabinet or the name %s", {"Subcommands", "None"});
  *refused = "Subcommands";
  return false;
}

// The pages the lists of a page-list split name, against the page count the
// run cuts (the document's, else the count the lists were made for): each
// list reads, names pages of it only, and some list names a page.
void CheckPageLists(SZvCab* params, ASInt32 pages, CmdParamRefusals* refusals) {
  const ASInt32 highest = PartialsHighestPageListOffset(params);
  const std::vector<SZvCabArrayString> lists = ZvCabArrayStrings(ZvCabGetCab(params, "PageList"));
  // Lists that name no page at all are refused under the first.
  const std::string firstKey = lists.empty() ? std::string() : "PageList:" + std::to_string(lists.front().index);
  bool anyPage = false;
  for (const SZvCabArrayString& piece : lists) {
    const ASInt32 i = piece.index;
    if (i > highest) break;
    const std::string key = "PageList:" + std::to_string(i);
    char around[8] = "";
    if (!PageRangeStringValidate(piece.text, kPieceListSyntax, around, sizeof around)) {
      CmdRefuseParam(params, key,
                     FormatSystemMessage("partials.err.1", {static_cast<int>(i + 1), static_cast<int>(i), around}),
                     refusals);
      // An unreadable list does not end the check; the lists behind it are still examined and
      // refused under their own keys.
      continue;
    }
    // Element after element, each read from behind the one before (one pass over the text).
    for (const char* rest = piece.text;;) {
      ASInt32 status = 0, first = 0, last = 0;
      if (!PageRangeStringGetNthRange(rest, 0, kPieceListSyntax, &status, &first, &last, nullptr, &rest)) break;
      anyPage = true;
      // A page beyond the cut would be taken from another piece's copies.
      const ASInt32 beyond = first < 1 || first > pages ? first : last < 1 || last > pages ? last : 0;
      // The bounds apply when a page count is known. For 10 pages, "8..12" has a fitting start, so
      // its end 12 is the page reported. The break leaves it at one such refusal per list.
      if (pages > 0 && beyond != 0) {
        CmdRefuseParam(params, key, FormatSystemMessage("cmdcheck.page.listbeyond", {beyond, pages}), refusals);
        break;
      }
    }
  }
  if (!anyPage && !firstKey.empty()) CmdRefuseParam(params, firstKey, GetSystemMessage("pagemg.7.onlyx"), refusals);
}

}  // namespace

bool PartialValidateParams(SZvCab* params, std::string* error) {
  // The run shows just the text; the key matters to PartialsCheckParams, which calls the inner
  // function itself.
  std::string refused;
  return ValidateParams(params, error, &refused);
}

bool PartialValidateInput(SZvCab* params, PDDoc doc, std::string* error) {
  error->clear();
  // The other split types work out their pieces from whatever page count the document has, so page
  // lists alone tie the input to a fixed number.
  if (PartialsSplitType(params) != kSplitPageCount || PartialsPageCountSplitType(params) != kPageCountList) return true;
  const ASInt32 wanted = ZvCabGetInt(params, "PageListMaxPage", 0);
  // A null document counts as 0 pages and so fails against a positive expected count;
  // PartialsCheckParams leaves this check out when it has no document.
  const ASInt32 pages = doc ? PDDocGetNumPages(doc) : 0;
  if (wanted == pages) return true;
  *error = Formatted("Partials error. You have said that the input must have %d pages, but it has %d pages.",
                     {wanted, pages});
  return false;
}

void PartialsCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  const std::string damaged = PartialsDamagedKey(params);
  // Comes first, and ends the check, because the steps below read the same numbered keys.
  if (!damaged.empty()) {
    CmdRefuseParam(params, damaged, GetSystemMessage("cmdcheck.damaged"), refusals);
    return;
  }
  std::string error, refused;
  if (!ValidateParams(params, &error, &refused)) {
    CmdRefuseParam(params, refused, error, refusals);
    return;
  }
  if (PartialsSplitType(params) != kSplitPageCount || PartialsPageCountSplitType(params) != kPageCountList) return;
  // A wrong page count does not end the check: the lists are still read below, so both kinds of
  // refusal can be reported together.
  if (doc != nullptr && !PartialValidateInput(params, doc, &error))
    CmdRefuseParam(params, "PageListMaxPage", error, refusals);
  // Without a document the lists are held against the page count stored with them.
  CheckPageLists(params, doc != nullptr ? PDDocGetNumPages(doc) : ZvCabGetInt(params, "PageListMaxPage", 0), refusals);
}

// ---- The run

bool PartialExecuteSequenceForSubdoc(SZvCab* params, ASInt32 piece, PDDoc doc, SZvCab* playControl) {
  SZvCab* lists = ZvCabGetCab(params, "Subcommands");
  // The piece's commands stand under the key of its page list (equal groups share the first).
  SZvCab* list = ZvCabArrayCabUnderKey(lists, PartialConvertSubDocOffsetToCommandOffset(params, piece));
  // A piece without commands is a success, not an error: it is joined or handed out as it was cut.
  if (list == nullptr) return true;
  // The replay gets a label made from the piece index, "PS0" for the first piece, so pieces
  // sharing one command list still have different labels.
  const bool ok = ReplayNestedCommandList(list, doc, playControl, ("PS" + std::to_string(piece)).c_str());
  // A manual imposition that keeps its source inside its target ends with the replayed command.
  ManualImpositionFamilyProcHook(nullptr, playControl, ok ? 4 : 5);
  return ok;
}

// Copies the source into a working document, cuts that into pieces and replays the commands on
// each piece. With rejoin the pieces are joined into the target, which may be the source itself;
// otherwise each goes to output. False with an empty error leaves the wording to the caller.
bool PartialDoSplitAndMerge(SZvCab* params, PDDoc source, bool rejoin, PDDoc target, PartialsOutputProc output,
                            void* outputData, SZvCab* process, std::string* error) {
  error->clear();
  ZvCabPtr play(NewNestedPlayControl(params, true));
  // Built before a document is created or changed, so an unreadable page list returns with the
  // target untouched.
  FastPageMoverPageRefArrayPtr requests(PartialGeneratePageRefArrayForSplit(params, source, error));
  if (requests == nullptr) return false;
  // Declared before the splitter that works on it, so the splitter is destroyed first.
  ImposeDocPtr work(PDDocCreate());
  FastPageMoverPtr splitter(NewFastPageMover(work.get(), kFastPageMoverKeepAnnots, 1, nullptr, 0, nullptr, nullptr));
  FastPageMoverHandleOneInDocJoin(splitter.get(), source, 0, 0, -1);
  FastPageMoverDoPostCopyJoinWork(splitter.get(), nullptr, 0);
  // Counted from the same params and document as the requests, so their piece indices stay below
  // it: a highest page list of 2 gives 3 pieces and the indices 0 to 2.
  const ASInt32 pieces = PartialGetSubDocCount(params, source);
  FastPageMoverDoPreCopySplitWork(splitter.get(), pieces, requests->refs.data(), requests->count);

  FastPageMoverPtr joiner;
  // Taken before the first join, as the mark for undoing: pages from this index on are the joined
  // copies.
  const ASInt32 targetPages = rejoin ? PDDocGetNumPages(target) : 0;
  if (rejoin)
    joiner = NewFastPageMover(target, kFastPageMoverKeepAnnots | kFastPageMoverDeleteStartPages, pieces, nullptr, 0,
                              nullptr, nullptr);
  bool ok = true;
  // Copies of their pages read from the pieces and the working document
  // until saved: they stay open as long as the documents holding the copies.
  std::vector<ImposeDocPtr> joined;
  // The pieces that output accepted. They read from the working document, so it has to stay open
  // for them.
  std::vector<PDDoc> separate;
  // Gives up the working document and ties it to each holder. Without holders it stays owned here
  // and is closed on return. Target and separate pieces are not holders in the same run, so the
  // document is handed over once.
  auto keepWorkFor = [&](const std::vector<PDDoc>& holders) {
    if (holders.empty()) return;
    PDDoc kept = work.release();
    for (PDDoc holder : holders) RetainDocUntilClosed(holder, kept);
  };
  {
    // An error leaves the target with the pages it had; pieces opened
    // before the error stay open.
    auto undo = OnFailure([&] {
      // Without rejoin no target was changed, and it may be null.
      if (rejoin) DeletePagesFrom(target, targetPages);
      keepWorkFor(separate);
    });
    for (ASInt32 i = 0; i < pieces && ok; ++i) {
      ImposeDocPtr piece(FastPageMoverHandleOneOutDocSplit(splitter.get(), nullptr, i));
      if (piece == nullptr) continue;  // an empty piece
      // The commands run while the piece is a document of its own, before it is joined or handed
      // out, so they see the pages of this piece and not those of its neighbours.
      if (!PartialExecuteSequenceForSubdoc(params, i, piece.get(), play.get())) {
        // Pieces are numbered from 1, as the dialog numbers them.
        *error = FormatSystemMessage("partials.err.piece", {static_cast<int>(i + 1)});
        ok = false;
      } else if (rejoin) {
        // The piece index is also the joiner's slot. The loop goes upwards, so the pieces join in
        // their order, and an empty piece just leaves its slot unused.
        FastPageMoverHandleOneInDocJoin(joiner.get(), piece.get(), i, 0, -1);
        joined.push_back(std::move(piece));
      } else {
        // A piece that got a command list during the replay keeps it; one without takes over the
        // source's.
        if (!PDDocHasCommandList(piece.get()))
          PDDocAppendCommandList(source, piece.get(), CommandListStoreWithoutAttachment());
        // Enters the split itself in the piece. The process is optional, and without one this step
        // is left out.
        if (process) CommandListControllerCommitCommandForPDDoc(piece.get(), process);
        // Ownership ends here: output must deal with the document whatever it returns. Without an
        // output the piece is closed at once.
        PDDoc handed = piece.release();
        if (output && !output(handed, params, i, pieces, outputData)) ok = false;
        else if (output) separate.push_back(handed);
        else PDDocClose(handed);
      }
    }
    // Every piece empty: nothing to put in place of the target's pages.
    if (ok && rejoin && joiner->joinedPages == 0) ok = false;
    // Must wait until the loop has ended well, since this step completes the replacement of the
    // target's old pages. Until then they are still in front of the joined ones, which is what
    // undoing by page count relies on.
    if (ok && rejoin) FastPageMoverDoPostCopyJoinWork(joiner.get(), nullptr, 0);
  }
  if (rejoin && ok) {
    // From here the pieces live as long as the target; closing them on return would take away what
    // its copied pages still read from.
    for (ImposeDocPtr& piece : joined) RetainDocUntilClosed(target, piece.release());
    keepWorkFor({target});
  }
  // The target keeps the pages it had when the run fails.
  if (!ok && rejoin) DeletePagesFrom(target, targetPages);
  // Also needed after a failure, as pieces already handed out stay open. With rejoin the vector is
  // empty and the call does nothing.
  keepWorkFor(separate);
  return ok;
}

// Fills in the placeholders <F> for the source title, <N> for the piece number from 1 and <T> for
// the count, in either case of letter. Digits before N or T give a minimum width: "<F>_<3N>" with
// the title "Report.pdf" and index 4 becomes "Report_005.pdf".
std::string PartialsPieceTitle(const char* pattern, const char* sourceTitle, ASInt32 index, ASInt32 count) {
  std::string base = sourceTitle ? sourceTitle : "";
  // The endings are tried in this order, so "a.tmp.pdf" shrinks to "a" but "a.pdf.tmp" to "a.pdf".
  // A title that is nothing but the ending is kept.
  for (const char* suffix : {".pdf", ".tmp"})
    if (base.size() > 4 && EndsCaseless(base, suffix)) base.resize(base.size() - 4);
  const std::string p = pattern && *pattern ? pattern : kPartialsDefaultTitlePattern;
  std::string title;
  std::size_t i = 0;
  while (i < p.size()) {
    if (p[i] != '<') {
      title += p[i++];
      continue;
    }
    std::size_t j = i + 1;
    int width = 0;
    while (j < p.size() && p[j] >= '0' && p[j] <= '9') {
      // The cap keeps a long run of digits from overflowing and limits the padding to 999
      // characters.
      width = std::min(width * 10 + (p[j] - '0'), 999);
      ++j;
    }
    if (j >= p.size()) break;  // "<" or its digits run to the end
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[j])));
    std::string value;
    if (letter == 'F') {
      value = base;
    } else if (letter == 'N' || letter == 'T') {
      const ASInt32 number = letter == 'N' ? index + 1 : count;
      value = std::to_string(number);
      // The width pads but does not cut: 7 with width 2 becomes "07", while 120 stays "120".
      if (value.size() < static_cast<std::size_t>(width)) value.insert(0, width - value.size(), '0');
    } else {
      title += '<';  // not a placeholder: its digits are dropped
      // Goes on at the character that was no placeholder letter, so "<5x>" comes out as "<x>" and
      // "<<N>" as "<" followed by the number.
      i = j;
      continue;
    }
    title += value;
    // The letter goes, and the character behind it (normally ">") whole:
    // a character of several bytes leaves none of its bytes behind.
    i = j + 1;
    if (i < p.size()) {
      const int length = UTF8ValidCharLength(p.data() + i, p.size() - i);
      // A byte that starts no valid character is skipped singly, so the loop moves on in malformed
      // text too.
      i += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
  }
  // Cut before the ending is added, so a long title cannot lose its ".pdf": at most 999 bytes
  // remain, and 1,003 with the ending.
  title = CutUtf8(title, 1000);
  if (title.empty()) title = "Unknown";
  // A name needs at least one character before the ending, so a bare ".pdf" becomes ".pdf.pdf".
  if (!(title.size() >= 5 && EndsCaseless(title, ".pdf"))) title += ".pdf";
  return title;
}

// ---- Callbacks

EProcManOutcome PartialsCallbackInitialise(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  // A choice already stored is kept. The next line must follow this one, because separate pieces
  // are the result themselves and override the choice with false.
  if (!ZvCabKnown(params, "NewDoc")) ZvCabPutBool(params, "NewDoc", true);
  if (PartialsMergeType(params) == kMergeLeaveSplit) ZvCabPutBool(params, "NewDoc", false);
  return kProcManDone;
}

EProcManOutcome PartialsCallbackStart(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  PDDoc source = ProcManGetSourcePDDoc(process);
  // Runs before the pieces are counted, since the count depends on the highest key of the page
  // lists.
  const std::string damaged = PartialsDamagedKey(params);
  if (!damaged.empty()) {
    const std::string text = FormatSystemMessage("common.err.damagedparam", {damaged});
    ErrMessageUTF8(text.c_str());
    ProcManMarkCancelProcess(process, text.c_str());
    return kProcManStopped;
  }
  const bool leaveSplit = PartialsMergeType(params) == kMergeLeaveSplit;
  const ASInt32 pieces = PartialGetSubDocCount(params, source);
  // Checked before the split starts, so a run with too many pieces opens no window at all.
  // Rejoined pieces get no windows and are not limited here.
  if (leaveSplit && pieces > kPartialsMaxSeparatePieces) {
    const std::string text =
        FormatSystemMessage("partials.err.2", {static_cast<int>(kPartialsMaxSeparatePieces), static_cast<int>(pieces)});
    ErrMessageUTF8(text.c_str());
    ProcManMarkCancelProcess(process, text.c_str());
    return kProcManStopped;
  }
  SSeparatePieces separate{source, ""};
  if (const char* pattern = ZvCabGetString(params, "WriteFileName")) separate.pattern = pattern;
  std::string error;
  // The order matters: each step relies on the one before, and the first to fail leaves its text
  // in error. The source is also passed as the target, so a rejoined result replaces its pages.
  const bool ok = PartialValidateParams(params, &error) && PartialValidateInput(params, source, &error) &&
                  PartialDoSplitAndMerge(params, source, !leaveSplit, source, leaveSplit ? OpenSeparatePiece : nullptr,
                                         &separate, process, &error);
  if (ok) return kProcManDone;
  // Some failures come without a text, such as a split that gave no pages to join, and get the
  // general message.
  const std::string text = error.empty() ? GetSystemMessage("partials.err.generic") : error;
  ErrMessageUTF8(text.c_str());
  ProcManMarkCancelProcess(process, text.c_str());
  return kProcManStopped;
}

EProcManOutcome PartialsCallBackFinish(SZvCab* process, SZvCab* argument) {
  // Runs that work in the existing document stop here, so they do not use up a document number.
  if (!ProcessControlNewdocCopierIsNewDoc(process, argument)) return kProcManDone;
  const std::string title = FormatSystemMessage("partials.title.doc", {static_cast<int>(gPartialsDocNumber++)});
  return ProcessControlNewdocCopierFinish(process, argument, title.c_str());
}

// This and the next property are exact opposites: a rejoining split reports AToA, one that leaves
// the pieces apart AToM. A missing merge type counts as rejoining.
ASBool PartialsPropertyCanHandleAToA(SZvCab*, SZvCab* params) { return PartialsMergeType(params) != kMergeLeaveSplit; }
ASBool PartialsPropertyCanHandleAToM(SZvCab*, SZvCab* params) { return PartialsMergeType(params) == kMergeLeaveSplit; }

void PartialsFillProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:Initialise", PartialsCallbackInitialise);
  // Checking the source and cancelling go straight to the shared new-document copier; the start,
  // and what this command adds before and after it, have callbacks of their own here.
  CmdPutCallback(manager, "Control:CheckSource", ProcessControlNewdocCopierCheckSource);
  CmdPutCallback(manager, "Control:Cancelled", ProcessControlNewdocCopierCancelled);
  CmdPutCallback(manager, "Control:Start", PartialsCallbackStart);
  CmdPutCallback(manager, "Control:Finish", PartialsCallBackFinish);
}

SZvCab* NewCmdMgrForPartials() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.partials", "SplitAndMerge");
  // The defaults go straight into the cabinet the new manager already holds, not into one made
  // here.
  PartialsFillDefaultParams(ZvCabGetCab(manager, "DefaultParams"));
  PartialsFillProcessControlCab(manager);
  CmdPutPropertyProc(manager, "Control:Props:CanHandleAToA", PartialsPropertyCanHandleAToA);
  CmdPutPropertyProc(manager, "Control:Props:CanHandleAToM", PartialsPropertyCanHandleAToM);
  CmdMgrSetUI(manager, CmdMgrPartialsUI);
  CmdMgrSetDescriber(manager, CmdMgrPartialsDescriber);
  CmdMgrSetParamsCheck(manager, PartialsCheckParams);
  return manager;
}
