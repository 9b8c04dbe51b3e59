// Template page sequences, insertion conditions and copy orders.
#include "shell/Templates.h"

#include <algorithm>
#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostException.h"
#include "shell/GeneralPrefs.h"

// Pages past the end of the range cycle through its last repeat pages. With from 2, to 5 and
// repeat 2, n = 0 to 3 gives offsets 0 to 3, then n = 4, 5, 6 gives 2, 3, 2. With repeat 0, n = 4
// gives -1.
ASInt32 TemplateSequenceToZeroBasedPageOffset(const STemplateInfo* info, ASInt32 n) {
  if (info == nullptr || info->blank || n < 0) return -1;
  // Added in 64 bits, since n may be large enough for from + n to overflow 32 bits.
  const long long page = static_cast<long long>(info->from) + n;
  if (page <= info->to) return n;
  if (info->repeat <= 0) return -1;
  const long long filePage = static_cast<long long>(info->to) - info->repeat + 1 + (page - info->to - 1) % info->repeat;
  return static_cast<ASInt32>(filePage - info->from);
}

ASInt32 TemplateMaxPages(const STemplateInfo* info) {
  if (info == nullptr || info->blank || info->repeat > 0) return kTemplateNoLimit;
  // Both ends count, so 2 to 5 supplies 4 pages; a reversed range supplies 0 and not a negative
  // number.
  return std::max(0, info->to - info->from + 1);
}

bool TemplatesAreIdentical(const STemplateInfo* a, const STemplateInfo* b) {
  // Two missing templates are identical; a missing one and a present one are not.
  if (a == nullptr || b == nullptr) return a == b;
  if (a->blank || b->blank)
    return a->blank && b->blank && a->blankWidth == b->blankWidth && a->blankHeight == b->blankHeight;
  return a->utf8Path == b->utf8Path && a->from == b->from && a->to == b->to && a->repeat == b->repeat;
}

ASErrorCode TemplateExhaustedError() {
  static const ASErrorCode code = ASRegisterErrorString(ErrAlways, "<MREF:imputil2.exception.templateexhaused>");
  return code;
}

ASInt32 TemplateFilePageOrRaise(const STemplateInfo* info, ASInt32 n) {
  const ASInt32 offset = TemplateSequenceToZeroBasedPageOffset(info, n);
  if (offset < 0) ASRaise(TemplateExhaustedError());
  return info->from + offset;
}

// p is the page count of the target. "If" and "Unless" allow everything or nothing, while "Until"
// allows just the pages that make the relation true: "Until AtLeast 8" on 5 pages gives 3, and
// "Until DivisibleBy 4" on 10 pages gives 2.
ASInt32 InsertPageConditionGetMaxToInsert(SZvCab* params, ASInt32 p) {
  static const char* const kConditions[] = {"Always", "If", "Unless", "Until"};
  static const char* const kRelations[] = {"Odd", "Even", "LessThan", "AtLeast", "DivisibleBy"};
  const ASInt32 condition = PrefsAtomIndex(params, "Condition", kConditions, 4, 0);
  const ASInt32 relation = PrefsAtomIndex(params, "ConditionRelation", kRelations, 5, 1);
  const ASInt32 n = ZvCabGetInt(params, "ConditionNumber", 0);
  const ASInt32 all = kInsertNoLimit;
  if (condition == 0) return all;
  const bool odd = p % 2 != 0;
  switch (relation) {
    case 0:  // Odd
      return condition == 1 ? (odd ? all : 0) : condition == 2 ? (odd ? 0 : all) : (odd ? 0 : 1);
    case 1:  // Even
      return condition == 1 ? (odd ? 0 : all) : condition == 2 ? (odd ? all : 0) : (odd ? 1 : 0);
    case 2:  // LessThan
      // "Unless" and "Until" share an answer here: adding pages never makes the count smaller, so
      // from n pages up "Until" has no end.
      return condition == 1 ? (p < n ? all : 0) : (p < n ? 0 : all);
    case 3:  // AtLeast
      return condition == 1 ? (p >= n ? all : 0) : condition == 2 ? (p < n ? all : 0) : (p < n ? n - p : 0);
    case 4: {                 // DivisibleBy
      if (n < 1) return all;  // no divisor: the condition cannot hold a meaning
      const ASInt32 rest = p % n;
      return condition == 1 ? (rest == 0 ? all : 0) : condition == 2 ? (rest != 0 ? all : 0) : (rest ? n - rest : 0);
    }
    default: return all;
  }
}

// With 3 inserted pages, 2 copies and a budget of 5, collated gives 0 1 2 0 1 and uncollated gives
// 0 0 1 1 2. A budget below inserted cuts the first block itself, and a negative one gives an
// empty order.
std::vector<ASInt32> InsertedCopiesOrder(ASInt32 inserted, ASInt32 copies, bool collate, ASInt32 budget) {
  std::vector<ASInt32> order;
  const ASInt32 h = std::max(0, std::min(inserted, budget));
  for (ASInt32 i = 0; i < h; ++i) order.push_back(i);
  if (copies < 2 || h == 0) return order;
  ASInt32 left = budget - h;
  if (collate) {
    // Each further set repeats the block's first pages, as many as the budget allows.
    for (ASInt32 set = 1; set < copies && left > 0; ++set) {
      const ASInt32 take = std::min(h, left);
      for (ASInt32 i = 0; i < take; ++i) order.push_back(i);
      left -= take;
    }
    return order;
  }
  // Each page's duplicates go directly after it; a short budget leaves the
  // later pages of the block with fewer or none.
  std::vector<ASInt32> extra(h, 0);
  for (ASInt32 i = 0; i < h && left > 0; ++i) {
    extra[i] = std::min(copies - 1, left);
    left -= extra[i];
  }
  order.clear();
  for (ASInt32 i = 0; i < h; ++i)
    for (ASInt32 k = 0; k <= extra[i]; ++k) order.push_back(i);
  return order;
}

// Counts the insertion points after, after + interval and so on up to the last page: 10 pages,
// after 2, interval 3 gives 7 / 3 + 1 = 3, for points 2, 5 and 8. A negative after counts as 0.
ASInt32 SpreadInsertionGroups(ASInt32 pageCount, ASInt32 after, ASInt32 interval) {
  if (interval < 1) interval = 1;
  return (pageCount - 1 - std::max(0, after)) / interval + 1;
}
