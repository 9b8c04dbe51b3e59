// Order lists: tokenizer, verification, parsed form and group offsets.
#include "engine/OrderList.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "engine/ShuffleParams.h"
#include "pdf/PageAccess.h"

namespace {

// A tab does not count as a blank, so a list with one is refused, either as an unreadable entry or
// as a bad suffix.
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsDelimiter(char c) { return IsBlank(c) || c == ','; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The rest of the list from a token, quoted for an error text: its first 9
// bytes (never cutting a UTF-8 character) and "..." when it is longer.
std::string QuotedRest(const char* from) {
  std::string rest(from);
  if (rest.size() > 9) rest = UTF8Cut(std::move(rest), 9) + "...";
  return " \"" + rest + "\"";
}

// Reads decimal digits; false (and *p left at the number) when the value is
// above kOrderListMaxPage.
bool ReadNumber(const char** p, ASInt32* value) {
  ASInt64 v = 0;
  const char* q = *p;
  while (IsDigit(*q)) {
    v = v * 10 + (*q - '0');
    // Tested after each digit, so v never grows past about ten times the limit and a number of any
    // length cannot overflow it.
    if (v > kOrderListMaxPage) return false;
    ++q;
  }
  *value = static_cast<ASInt32>(v);
  *p = q;
  return true;
}

// Skips a keyword (any case) followed by blanks.
void SkipKeyword(const char** p, const char* keyword) {
  const std::size_t n = std::strlen(keyword);
  // No delimiter is needed after the keyword: "test1" leaves "1" to be read as a page.
  if (strncasecmp(*p, keyword, n) != 0) return;
  *p += n;
  while (**p == ' ') ++*p;
}

// Walks every entry of the list; visit(page, turns) answers false to stop.
// False with *message set on a tokenizer error or a list that is too long.
template <typename Visit>
bool WalkList(const char* list, std::string* message, Visit visit) {
  SOrderListGetNextTokenInfo state;
  const char* cursor = list ? list : "";
  ASInt32 page = 0, turns = 0, entries = 0;
  while (OrderListGetNextToken(&cursor, &state, &page, &turns, message)) {
    // Counted before visit is called, so a visitor never sees more than kOrderListMaxEntries
    // entries, however many ranges the list strings together.
    if (++entries > kOrderListMaxEntries) {
      *message = FormatSystemMessage("pagemg.7.listtoolong", {kOrderListMaxEntries});
      return false;
    }
    // A stop asked for by the visitor counts as success. A visitor that stops because of a problem
    // must keep its own note of it, as ScanOrderList does.
    if (!visit(page, turns)) return true;
  }
  // The tokenizer answers false both at the end of the text and on an error; only the message
  // tells them apart.
  return message->empty();
}

// The remainder in 0 .. b-1 for a negative a too, where % alone would give a negative one:
// FloorMod(-1, 4) is 3. b must be above 0.
ASInt64 FloorMod(ASInt64 a, ASInt64 b) { return ((a % b) + b) % b; }

// The 0-based document page of 0-based position i of group g, or -1 outside the document.
ASInt32 OffsetOf(EOrderListType type, ASInt64 P, ASInt64 N, ASInt64 g, ASInt64 i, ASInt64 R, ASInt64 H) {
  // D is the number of whole groups in the document, which is also the distance between
  // neighbouring pages of a group in the cut-stack types.
  const ASInt64 D = N > 0 ? P / N : 0;
  ASInt64 page = -1;
  switch (type) {
    // The first half of a group comes from the front of the document, the second from the back.
    // With P = 16 and N = 8, group 0 gets pages 0-3 and 12-15, group 1 gets 4-7 and 8-11.
    case kOrderListSaddleStitch: page = i < N / 2 ? g * (N / 2) + i : P - g * (N / 2) - N + i; break;
    // With P = 12 and N = 4, D is 3 and group 1 gets pages 1, 4, 7 and 10.
    case kOrderListCutStacksSingle: page = g + i * D; break;
    // Like the single type, but pages stay together in twos: with P = 16 and N = 4, group 1 gets
    // pages 2, 3, 10 and 11.
    case kOrderListCutStacksDouble: page = 2 * g + 2 * (i / 2) * D + (i % 2); break;
    // The same with runs of four pages: with P = 16 and N = 8, group 1 gets pages 4-7 and 12-15.
    case kOrderListCutSignatures: page = 4 * g + (i % 4) + D * (i - i % 4); break;
    case kOrderListCutStacksAdvanced: {
      // The position where i's run of R pages starts. R must be at least 1, which the callers see
      // to.
      const ASInt64 run = i - FloorMod(i, R);
      // Without a restart, or with fewer pages than one block of H groups needs, the whole
      // document is cut as one stack.
      if (H <= 0 || P < N * H) {
        page = g * R + FloorMod(i, R) + D * run;
      } else {
        // The first A groups fill whole blocks of H groups, each cut as a stack of its own; the D
        // - A groups left form a shorter last block with a smaller stride. With P = 20, N = 4, R =
        // 2 and H = 2, D is 5 and A is 4: group 3 gets pages 10, 11, 14 and 15, and group 4, alone
        // in its block, gets 16-19.
        const ASInt64 A = D - D % H;
        const ASInt64 base = N * (g - g % H) + R * (g % H) + FloorMod(i, R);
        page = base + (g < A ? H : D - A) * run;
      }
      break;
    }
    case kOrderListNormal:
    default: page = g * N + i; break;
  }
  return page >= 0 && page < P ? static_cast<ASInt32>(page) : -1;
}

}  // namespace

bool OrderListGetNextToken(const char** cursor, SOrderListGetNextTokenInfo* state, ASInt32* page, ASInt32* turns,
                           std::string* message) {
  message->clear();
  // The rest of a range comes from the state alone, with the cursor already behind its text.
  // "4..1" is read once and returns 4; the next three calls return 3, 2 and 1.
  if (state->inRange) {
    state->rangeCurrent += state->rangeStep;
    *page = state->rangeCurrent;
    *turns = state->rangeTurn;
    // The step is 1 towards a last page that differs from the first, so this equality is always
    // met and the range ends.
    if (state->rangeCurrent == state->rangeLast) state->inRange = 0;
    return true;
  }
  const char* p = *cursor;
  while (IsBlank(*p)) ++p;
  // Each keyword is tried once, in this order, before every entry, so "slowcopy test 1" reads as
  // page 1.
  for (const char* keyword : {"slowcopy", "test", "vf3"}) SkipKeyword(&p, keyword);
  *cursor = p;
  if (*p == '\0') return false;

  const char* start = p;
  ASInt32 first = 0, last = 0;
  if (IsDigit(*p)) {
    if (!ReadNumber(&p, &first)) {
      *message = FormatSystemMessage("pagemg.7.numbertoobig", {kOrderListMaxPage}) + QuotedRest(start);
      return false;
    }
    last = first;
    // A digit must follow the dots; otherwise they stay unread and "3.." is refused below for its
    // suffix.
    if (p[0] == '.' && p[1] == '.' && IsDigit(p[2])) {
      p += 2;
      if (!ReadNumber(&p, &last)) {
        *message = FormatSystemMessage("pagemg.7.numbertoobig", {kOrderListMaxPage}) + QuotedRest(start);
        return false;
      }
    }
  } else if (*p == 'x' || *p == 'X') {
    // Equal ends keep a blank from starting a range below. It may still carry a turn mark.
    first = last = -1;
    ++p;
  } else {
    *message = GetSystemMessage("pagemg.7.badlist") + QuotedRest(start);
    return false;
  }
  // The mark is read after the whole range, so in "1..3>" it turns all three pages.
  ASInt32 turn = kOrderTurnNone;
  if (*p == '>') turn = kOrderTurnQuarter;
  else if (*p == '*') turn = kOrderTurnHalf;
  else if (*p == '<') turn = kOrderTurnThreeQuarters;
  if (turn != kOrderTurnNone) ++p;
  // Just one delimiter is taken here. Blanks after it are skipped by the next call, but a second
  // comma would begin an entry, so "1,,2" is refused.
  if (IsDelimiter(*p)) {
    ++p;
  } else if (*p != '\0') {
    *message = GetSystemMessage("pagemg.7.badsuffix") + QuotedRest(start);
    return false;
  }
  // A range with equal ends such as "5..5" is a single entry and needs no state.
  if (first != last) {
    state->inRange = 1;
    state->rangeLast = last;
    state->rangeStep = last > first ? 1 : -1;
    state->rangeCurrent = first;
    state->rangeTurn = turn;
  }
  *page = first;
  *turns = turn;
  *cursor = p;
  return true;
}

ASInt32 OrderListArrayElementsNeeded(const char* list) {
  ASInt32 n = 0;
  std::string message;
  if (!WalkList(list, &message, [&](ASInt32, ASInt32) {
        ++n;
        return true;
      }))
    return 0;
  return n;
}

bool OrderListFillArray(const char* list, ASInt32* pages, ASInt32* turns, ASInt32 n) {
  ASInt32 i = 0;
  std::string message;
  return WalkList(list, &message, [&](ASInt32 page, ASInt32 turn) {
    // Stopping at a full array still gives true, and an error further on in the list is not
    // noticed.
    if (i >= n) return false;
    pages[i] = page;
    if (turns) turns[i] = turn;
    ++i;
    return true;
  });
}

namespace {

// What a list makes of a group: the first reason it cannot be used (empty
// when it can), and the pages it names twice and leaves out.
struct SOrderListScan {
  std::string problem;
  // duplicates counts repeated entries, not pages: "1 1 1" gives 2. missingCount stops rising once
  // the listing is cut short, so it only tells none, one and several apart.
  ASInt32 firstDuplicate = 0, duplicates = 0, missingCount = 0;
  std::string missing;  // the pages left out, listed until the text is longer than 30 characters
};

SOrderListScan ScanOrderList(const char* list, ASInt32 groupSize, bool allowLossAndDuplication) {
  SOrderListScan scan;
  if (groupSize <= 0) {
    scan.problem = GetSystemMessage("pagemg.7.grouptoosmall");
    return scan;
  }
  if (groupSize > kOrderListMaxPage) {
    scan.problem = GetSystemMessage("pagemg.7.grouptoobig");
    return scan;
  }
  // The size checks above bound this allocation. Pages are 1-based, so entry 0 stays unused.
  std::vector<char> seen(static_cast<std::size_t>(groupSize) + 1, 0);
  ASInt32 outsidePage = 0;
  bool outside = false, anyPage = false;
  std::string message;
  const bool read = WalkList(list, &message, [&](ASInt32 page, ASInt32) {
    if (page == -1) return true;
    if (page < 1 || page > groupSize) {
      outside = true;
      outsidePage = page;
      return false;
    }
    anyPage = true;
    if (seen[page] && scan.duplicates++ == 0) scan.firstDuplicate = page;
    seen[page] = 1;
    return true;
  });
  // The walk reports success when the visitor stops it, so this flag is the only sign of a page
  // outside the group.
  if (outside) {
    scan.problem = FormatSystemMessage("pagemg.7.pageoutsidegroup", {outsidePage, groupSize});
    return scan;
  }
  if (!read) {
    scan.problem = message;
    return scan;
  }
  // An empty or null list ends here too, as it names no page.
  if (!anyPage) {
    scan.problem = GetSystemMessage("pagemg.7.onlyx");
    return scan;
  }
  if (scan.duplicates > 0 && !allowLossAndDuplication) {
    scan.problem = FormatSystemMessage("pagemg.7.wouldduplicate", {scan.firstDuplicate});
    return scan;
  }
  for (ASInt32 page = 1; page <= groupSize; ++page) {
    if (seen[page]) continue;
    ++scan.missingCount;
    if (scan.missing.size() > 30) {
      scan.missing += GetSystemMessage("pagemg.7.andothers");
      break;
    }
    scan.missing += std::to_string(page) + " ";
  }
  if (scan.missingCount > 0 && !allowLossAndDuplication)
    scan.problem = FormatSystemMessage("pagemg.7.woulddelete", {scan.missing.c_str()});
  return scan;
}

}  // namespace

std::string OrderListProblem(const char* list, ASInt32 groupSize, bool allowLossAndDuplication) {
  return ScanOrderList(list, groupSize, allowLossAndDuplication).problem;
}

bool OrderListVerify(const char* list, ASInt32 groupSize, bool allowLossAndDuplication, bool noQuestions,
                     std::string* refusal) {
  const SOrderListScan scan = ScanOrderList(list, groupSize, allowLossAndDuplication);
  if (!scan.problem.empty()) {
    // The refusal is written only for a problem of the list. When the user declines a question
    // below, it keeps what it held.
    if (refusal != nullptr) *refusal = scan.problem;
    else ErrMessageUTF8(scan.problem.c_str());
    return false;
  }
  // Duplicates or lost pages get this far only with allowLossAndDuplication, since the scan makes
  // them a problem otherwise.
  if (scan.duplicates > 0 && !noQuestions) {
    const char* key =
        scan.duplicates > 1 ? "pagemg.7.confirm.willduplicatepages" : "pagemg.7.confirm.willduplicateonepage";
    if (ConfirmMessageUTF8(FormatSystemMessage(key, {scan.firstDuplicate}).c_str(), 1) == 0) return false;
  }
  if (scan.missingCount == 0 || noQuestions) return true;
  const char* key = scan.missingCount == 1 ? "pagemg.7.confirm.willlosepage" : "pagemg.7.confirm.willlosepages";
  return ConfirmMessageUTF8(FormatSystemMessage(key, {scan.missing.c_str()}).c_str(), 1) != 0;
}

EOrderListType OrderListTypeFromParams(SZvCab* params) { return SShuffleParams::FromCab(params).Type(); }

SOrderInfo* NewOrderInfo(SZvCab* params) {
  const SShuffleParams p = SShuffleParams::FromCab(params);
  if (!p.order) return nullptr;
  const char* list = p.order->c_str();
  // The list is walked twice, first to size the arrays and then to fill them. An error gives 0
  // here and ends in null.
  const ASInt32 n = OrderListArrayElementsNeeded(list);
  const ASInt32 groupSize = p.GroupSize();
  if (n <= 0 || groupSize > kOrderListMaxPage) return nullptr;
  auto info = std::make_unique<SOrderInfo>();
  info->count = n;
  info->pages.resize(static_cast<std::size_t>(n));
  info->turns.resize(static_cast<std::size_t>(n));
  if (!OrderListFillArray(list, info->pages.data(), info->turns.data(), n)) return nullptr;
  info->type = p.Type();
  info->groupSize = groupSize;
  // Every position starts as -1, outside the document, until the offsets are filled for a group.
  // Entry 0 belongs to no position.
  info->offsets.assign(static_cast<std::size_t>(std::max(groupSize, 0)) + 1, -1);
  return info.release();
}

void DestroyOrderInfo(SOrderInfo* info) { delete info; }

bool OrderListHasBetterGroupSize(SZvCab* params, ASInt32* out) {
  OrderInfoPtr info(NewOrderInfo(params));
  if (!info) return false;
  // NewOrderInfo never returns a record without entries, so there is a largest one to read.
  const ASInt32 m = *std::max_element(info->pages.begin(), info->pages.end());
  if (m < 1 || m == info->groupSize) return false;  // blanks only, or the size already fits
  std::vector<ASInt32> uses(static_cast<std::size_t>(m) + 1, 0);
  for (ASInt32 page : info->pages)
    if (page >= 1) ++uses[page];
  // A page left out has 0 uses and fails the comparison. With "GroupSize" 16, "4 1 2 3" suggests
  // 4, while "1 1 2" suggests nothing.
  for (ASInt32 page = 2; page <= m; ++page)
    if (uses[page] != uses[1]) return false;
  *out = m;
  return true;
}

void FillCurrentOffsetArray(ASInt32 pageCount, ASInt32 groupSize, SZvCab* params, ASInt32 group, ASInt32* offsets) {
  const SShuffleParams p = SShuffleParams::FromCab(params);
  const EOrderListType type = p.Type();
  // OffsetOf divides by R, so a setting of 0 must become 1.
  const ASInt64 R = std::max<ASInt32>(1, p.PagesPerRepeat());
  const ASInt64 H = std::max<ASInt32>(0, p.RestartAfterGroups());
  for (ASInt32 k = 1; k <= groupSize; ++k) offsets[k] = OffsetOf(type, pageCount, groupSize, group, k - 1, R, H);
}

ASInt32 OrderListGroupOffset(EOrderListType type, ASInt32 pageCount, ASInt32 groupSize, ASInt32 group, ASInt32 position,
                             ASInt32 pagesPerRepeat, ASInt32 restartAfterGroups) {
  return OffsetOf(type, pageCount, groupSize, group, position - 1, std::max<ASInt32>(1, pagesPerRepeat),
                  std::max<ASInt32>(0, restartAfterGroups));
}

ASInt32 GetSinglePageOffset(ASInt32 pageCount, ASInt32 groupSize, SZvCab* params, ASInt32 group, ASInt32 position) {
  // Tested before the clamp, whose upper bound must not lie below its lower one.
  if (groupSize < 1) return -1;
  position = std::clamp(position, 1, groupSize);
  const SShuffleParams p = SShuffleParams::FromCab(params);
  const EOrderListType type = p.Type();
  const ASInt64 R = std::max<ASInt32>(1, p.PagesPerRepeat());
  const ASInt64 H = std::max<ASInt32>(0, p.RestartAfterGroups());
  return OffsetOf(type, pageCount, groupSize, group, position - 1, R, H);
}

void OrderListRotatePage(PDDoc doc, ASInt32 page, ASInt32 turns) {
  if (turns == 0) return;
  const PDPagePtr hold(ZvPDDocAcquirePage(doc, page));
  // The second + 360 and % 360 bring a negative sum into range: 0 with -1 turns gives 270, and 270
  // with 2 turns gives 90.
  const ASInt32 rotate = ((PDPageGetRotate(hold.get()) + 90 * turns) % 360 + 360) % 360;
  PDPageSetRotate(hold.get(), static_cast<PDRotate>(rotate));
}
