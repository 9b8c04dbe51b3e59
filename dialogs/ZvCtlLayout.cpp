// Automatic layout: element sizes through the platform's measuring, element
// lists flowing in rows, button runs with their breaking rules, bottom
// anchoring and stretching, the dialog size search, dialog groups and text
// trimming by whole UTF-8 characters.
#include "dialogs/ZvCtlLayout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/mfutil/MFUtil.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"

namespace {
constexpr int kMargin = 10;
constexpr int kDefaultWidth = 300;
constexpr int kWideningStep = 100;
// Counts rows, not elements: stretchable elements side by side use up one entry. Rows after the
// tenth stretchable one still move down with the growth above them but keep their height.
constexpr int kMaxStretchEntries = 10;
constexpr int kDefaultWeight = 100;
// Up to this count the line breaks are searched for the best result, which plans a row for many
// pairs of start and end. Longer arrays go through the plain flow instead.
constexpr int kMaxOptimalButtons = 25;

// Frames are kept in 16 bits, so a coordinate out of range sticks at the edge instead of wrapping
// to the other sign: 40000 becomes 32767.
short ClampShort(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

SZvCtlElemInfo* Info(SZvCtlData* data, SZvCtlElem* e) { return ZvCtlElemFindInfo(data, e); }

void SetFrame(SZvCtlData* data, SZvCtlElem* e, int x, int y, int w, int h) {
  SZvCtlElemInfo* info = Info(data, e);
  info->x = ClampShort(x);
  info->y = ClampShort(y);
  info->width = ClampShort(w);
  info->height = ClampShort(h);
}

// Frames of children are absolute, not relative to their parent, so moving an element means moving
// its whole subtree as well. The walk covers first and its following siblings; passing an
// element's firstChild moves what is inside it and leaves the element itself to the caller.
void ShiftTree(SZvCtlData* data, SZvCtlElem* first, int dx, int dy) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    SZvCtlElemInfo* info = Info(data, e);
    info->x = ClampShort(info->x + dx);
    info->y = ClampShort(info->y + dy);
    ShiftTree(data, e->firstChild, dx, dy);
  }
}

// An ordinary element keeps its room even while hidden. Hiding frees the room of elements with the
// dynamic flag alone.
bool Counts(SZvCtlData* data, SZvCtlElem* e) {
  return !(e->flags2 & zvCtlFlag2_Dynamic) || ZvCtlDynamicElemAccountable(data, e);
}

bool IsRunButton(SZvCtlElem* e) { return e->type == zvCtlPushButton && !(e->flags & zvCtlFlag_LoneButton); }

// Width of an element measured without a limit.
int UnlimitedWidth(SZvCtlData* data, SZvCtlElem* e) {
  // A limit of 0 means no limit to the measuring, so a text is not wrapped. A forced width still
  // decides the result.
  int w = 0, h = 0;
  SZvCtlElemSizeInfo info{};
  ZvCtlGetElemSize(data, e, &w, &h, 0, 0, 0, &info);
  return w;
}

// ---- Button runs ----

struct Spacing {
  int minWidth = 68, preferredGap = 24, minGap = 12, rowGap = 14, leading = 0, trailing = 0;
};

// The record is filled with the defaults before the platform is asked, so a value the platform
// does not write stays usable.
Spacing SpacingFor(SZvCtlData* data, SZvCtlElem* button) {
  SZvCtlButtonSpacing s{68, 24, 12, 14, 0, 0};
  ZvCtlGetPlatform().GetButtonSpacingInfo(data, button, &s);
  return Spacing{s.minWidth, s.preferredGap, s.minGap, s.rowGap, s.leadingMargin, s.trailingMargin};
}

// One row of a button run as planned but not yet placed. While fits is false the other fields,
// apart from height, hold nothing of use. gap is the distance really used between buttons, whereas
// reportedWidth is what the row tells its container.
struct RowPlan {
  bool fits = false;
  std::vector<int> widths;
  int gap = 0;
  int height = 0;
  int reportedWidth = 0;
};

// Plans one row of buttons [begin, end) within the limit.
RowPlan PlanRow(SZvCtlData* data, SZvCtlElem** buttons, const std::vector<SButtonSizeInfo>& sizes, int begin, int end,
                int limit) {
  RowPlan plan;
  Spacing sp = SpacingFor(data, buttons[begin]);
  int n = end - begin;
  int margins = sp.leading + sp.trailing;
  for (int i = begin; i < end; ++i) plan.height = std::max(plan.height, sizes[i].height);
  // A single button fits at any limit, cut down to it if need be. The search for line breaks
  // depends on this: a row of one is the last resort, so each start position gets some solution.
  if (n == 1) {
    int w = std::max(sizes[begin].width, sp.minWidth);
    if (buttons[begin]->forcedWidth) w = sizes[begin].width;
    if (limit > 0) w = std::min(w, limit);
    plan.fits = true;
    plan.widths = {w};
    plan.reportedWidth = margins + w;
    return plan;
  }
  // The attempts go from roomy to tight: equal widths of at least the minimum, equal widths at the
  // widest button, the same with a smaller gap, then each button's own width. Take widths 50, 60
  // and 40 with a limit of 200 and the default spacing: 3*68+48=252 and 3*60+48=228 are too wide,
  // the gap (200-180)/2=10 is under 12, and own widths leave (200-150)/2=25, capped at 24, which
  // is accepted.
  int widest = 0;
  for (int i = begin; i < end; ++i) widest = std::max(widest, sizes[i].width);
  auto widthsAt = [&](int common) {
    std::vector<int> ws;
    for (int i = begin; i < end; ++i) ws.push_back(buttons[i]->forcedWidth ? sizes[i].width : common);
    return ws;
  };
  auto sum = [](const std::vector<int>& ws) {
    long long s = 0;
    for (int w : ws) s += w;
    return s;
  };
  auto accept = [&](std::vector<int> ws, int gap) {
    plan.fits = true;
    plan.widths = std::move(ws);
    plan.gap = gap;
    // Counts the minimum gap, not the one chosen, so roomy gaps do not widen the dialog. Three
    // buttons of 68 with a gap of 24 take 252 but report 228.
    plan.reportedWidth = static_cast<int>(margins + sum(plan.widths) + (n - 1) * static_cast<long long>(sp.minGap));
    return plan;
  };
  // Without a limit the room is a huge number, kept well below the type's maximum so that the sums
  // and differences that follow cannot overflow.
  long long room = limit > 0 ? limit - margins : LLONG_MAX / 4;
  std::vector<int> common = widthsAt(std::max(widest, sp.minWidth));
  if (sum(common) + (n - 1) * static_cast<long long>(sp.preferredGap) <= room) return accept(common, sp.preferredGap);
  std::vector<int> atWidest = widthsAt(widest);
  if (sum(atWidest) + (n - 1) * static_cast<long long>(sp.preferredGap) <= room)
    return accept(atWidest, sp.preferredGap);
  long long gap = (room - sum(atWidest)) / (n - 1);
  if (gap >= sp.minGap) return accept(atWidest, static_cast<int>(gap));
  std::vector<int> own;
  for (int i = begin; i < end; ++i) own.push_back(sizes[i].width);
  gap = std::min<long long>(sp.preferredGap, (room - sum(own)) / (n - 1));
  if (gap >= sp.minGap) return accept(own, static_cast<int>(gap));
  return plan;
}

// Places a planned row at the right of [x, x + limit) (centred on request).
void PlaceRow(SZvCtlData* data, SZvCtlElem** buttons, int begin, const RowPlan& plan, int x, int y, int limit) {
  Spacing sp = SpacingFor(data, buttons[begin]);
  long long rowWidth = sp.leading + sp.trailing;
  for (int w : plan.widths) rowWidth += w;
  rowWidth += static_cast<long long>(plan.widths.size() - 1) * plan.gap;
  SZvCtlElem* first = buttons[begin];
  // The two flags together on the row's first button ask for centring; otherwise the row ends at
  // the right edge of the room.
  bool centre = (first->flags & zvCtlFlag_Compact) && (first->flags & zvCtlFlag_StoreHidden);
  long long start = x;
  if (limit > 0) start = centre ? x + (limit - rowWidth) / 2 : x + limit - rowWidth;
  // A row wider than the room starts at its left edge and runs over on the right, rather than
  // covering what stands to the left.
  if (start < x) start = x;
  long long bx = start + sp.leading;
  for (std::size_t i = 0; i < plan.widths.size(); ++i) {
    SZvCtlElem* b = buttons[begin + static_cast<int>(i)];
    // Each button keeps the height measured for it earlier, which its frame must therefore already
    // hold. The height of the tallest button in the row steps in where that height is 0.
    int h = std::max(Info(data, b)->height, static_cast<short>(0));
    SetFrame(data, b, static_cast<int>(bx), y, plan.widths[i], h ? h : plan.height);
    bx += plan.widths[i] + plan.gap;
  }
}
}  // namespace

void ZvCtlLayoutButtonRowFromArray(SZvCtlData* data, SZvCtlElem** buttons, int count, int x, int y, int availableWidth,
                                   int* width, int* height) {
  *width = 0;
  *height = 0;
  if (count <= 0) return;
  // The platform gets the array itself and may reorder it, so measuring comes afterwards: sizes[i]
  // must belong to buttons[i] in the order that is then placed.
  ZvCtlGetPlatform().ShuffleButtonArray(data, buttons, count);
  std::vector<SButtonSizeInfo> sizes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    SZvCtlElemSizeInfo info{};
    ZvCtlGetElemSize(data, buttons[i], &sizes[i].width, &sizes[i].height, availableWidth, x, y, &info);
    SetFrame(data, buttons[i], x, y, sizes[i].width, sizes[i].height);
  }
  int limit = availableWidth;
  if (count > kMaxOptimalButtons) {
    // Plain flow, left to right, with the minimum gaps.
    Spacing sp = SpacingFor(data, buttons[0]);
    int bx = x, by = y, rowHeight = 0, right = x;
    for (int i = 0; i < count; ++i) {
      int w = std::max(sizes[i].width, sp.minWidth);
      // The test bx > x keeps the first button of a row from breaking. A button wider than the
      // room would otherwise open an empty row before itself.
      if (bx > x && limit > 0 && bx + w > x + limit) {
        by += rowHeight + sp.minGap;
        bx = x;
        rowHeight = 0;
      }
      SetFrame(data, buttons[i], bx, by, w, sizes[i].height);
      bx += w + sp.minGap;
      right = std::max(right, bx - sp.minGap);
      rowHeight = std::max(rowHeight, sizes[i].height);
    }
    *width = right - x;
    *height = by + rowHeight - y;
    return;
  }
  RowPlan all = PlanRow(data, buttons, sizes, 0, count, limit);
  if (all.fits) {
    PlaceRow(data, buttons, 0, all, x, y, limit);
    *width = all.reportedWidth;
    *height = all.height;
    return;
  }
  // Best breaking from the last button backwards: smallest total height, on
  // equal height the narrower widest row.
  std::vector<SButtonSizeInfo>& best = sizes;
  std::vector<RowPlan> firstRow(static_cast<std::size_t>(count));
  // best[i] describes the best way to lay out buttons i to the end. Going backwards means best[k]
  // is finished for each k after i. Four buttons of 100 by 20 with a limit of 250 and the default
  // spacing: from button 2 the rest fits in one row of height 20; from button 0 a first row of one
  // gives 20+14+54=88, a first row of two gives 20+14+20=54, so two rows of two win.
  for (int i = count - 1; i >= 0; --i) {
    RowPlan whole = PlanRow(data, buttons, sizes, i, count, limit);
    if (whole.fits && !(i == 0 && count == 2)) {
      best[i].bestHeight = whole.height;
      best[i].bestWidth = whole.reportedWidth;
      // 0 marks the last row. It cannot be mistaken for a real index, because button 0 never
      // starts a later row.
      best[i].nextRowStart = 0;
      firstRow[i] = whole;
      continue;
    }
    best[i].bestHeight = INT_MAX;
    for (int k = i + 1; k < count; ++k) {
      RowPlan row = PlanRow(data, buttons, sizes, i, k, limit);
      if (!row.fits) break;
      int rowGap = SpacingFor(data, buttons[i]).rowGap;
      int total = row.height + rowGap + best[k].bestHeight;
      int widest = std::max(row.reportedWidth, best[k].bestWidth);
      // With height and width both equal the earlier k stays, so the upper row is the shorter one.
      if (total < best[i].bestHeight || (total == best[i].bestHeight && widest < best[i].bestWidth)) {
        best[i].bestHeight = total;
        best[i].bestWidth = widest;
        best[i].nextRowStart = k;
        firstRow[i] = row;
      }
    }
  }
  int by = y, i = 0;
  // Follows the chain of row starts from button 0. The gap below a row is added just when another
  // row follows, so the height reported ends at the bottom of the last row.
  while (true) {
    PlaceRow(data, buttons, i, firstRow[i], x, by, limit);
    *width = std::max(*width, firstRow[i].reportedWidth);
    int next = best[i].nextRowStart;
    if (next == 0) {
      by += firstRow[i].height;
      break;
    }
    by += firstRow[i].height + SpacingFor(data, buttons[i]).rowGap;
    i = next;
  }
  *height = by - y;
}

// ---- Element sizes ----

void ZvCtlGetElemSizeWithEscapeHandling(SZvCtlData* data, SZvCtlElem* elem, const char* text, int* width, int* height,
                                        int widthLimit, SZvCtlElemSizeInfo* info) {
  int ew, eh, wa, ha;
  const char* after = text;
  // The four numbers are set by a successful parse, so each use of them depends on escape. The
  // text measured is what follows the escape.
  bool escape = text && ZvCtlParseEscapeString(text, &ew, &eh, &wa, &ha, &after);
  int limit = widthLimit;
  // The width named in the escape can raise the limit but not lower it, and an unlimited measure
  // stays unlimited.
  if (escape && limit > 0 && ew > limit) limit = ew;
  int w = 0, h = 0;
  ZvCtlGetPlatform().GetElemSize(data, elem, after ? after : "", &w, &h, limit, info);
  if (escape) {
    // The width is corrected by an addition, while the height is either replaced or corrected.
    // With a measured 80 by 16, wa 10 and ha 4, a negative eh gives 90 by 20; an eh of 30 gives 90
    // by 30 and ha is not used.
    w += wa;
    h = eh >= 0 ? eh : h + ha;
  }
  *width = w;
  *height = h;
}

void ZvCtlGetElemSize(SZvCtlData* data, SZvCtlElem* elem, int* width, int* height, int availableWidth, int x, int y,
                      SZvCtlElemSizeInfo* info) {
  SZvCtlElemSizeInfo local{};
  if (!info) info = &local;
  *info = SZvCtlElemSizeInfo{};
  // The limit is the width the text may wrap in, and 0 or less means none. A forced width of 200
  // in a room of 300 wraps at 200. In a room of 150 the text wraps at 150, yet the width answered
  // is still 200, because the forced width is applied again at the end.
  int limit = availableWidth;
  if (elem->forcedWidth > 0 && (limit <= 0 || elem->forcedWidth < limit)) limit = elem->forcedWidth;
  if (elem->type <= zvCtlRadioButton && (elem->flags & zvCtlFlag_NoWrap)) limit = 0;
  int w = 0, h = 0;
  ZvCtlGetElemSizeWithEscapeHandling(data, elem, elem->text, &w, &h, limit, info);
  if (elem->itemList) {
    // An element with items must have room for the largest of them: each caption is measured like
    // the element's own text, and the greatest width and height win. Entries that are not cabinets
    // or have no "S" string are passed over. The margins found for captions are dropped, so info
    // keeps those of the element.
    std::vector<std::string> captions;
    ZvCabConstEnum(
        elem->itemList,
        [](SZvCab* cab, const char* key, EZvCabValueType type, void* user) -> ASInt32 {
          if (type == zvCabTypeCab)
            if (const char* s = ZvCabGetString(ZvCabGetCab(cab, key), "S"))
              static_cast<std::vector<std::string>*>(user)->push_back(s);
          return 1;
        },
        &captions);
    for (const std::string& caption : captions) {
      int cw = 0, ch = 0;
      SZvCtlElemSizeInfo ignored{};
      ZvCtlGetElemSizeWithEscapeHandling(data, elem, caption.c_str(), &cw, &ch, limit, &ignored);
      w = std::max(w, cw);
      h = std::max(h, ch);
    }
  }
  // A pull-down is as wide as the widest item it was given while open.
  if (elem->type == zvCtlPullDown && data->open) w = std::max(w, ZvCtlElemFindInfo(data, elem)->itemsWidth);
  // Forced sizes come after the text, the escape and the items and therefore override all of them.
  if (elem->forcedWidth > 0) w = elem->forcedWidth;
  if (elem->forcedHeight > 0) h = elem->forcedHeight;
  // 0 in the element means that the platform's value stays, so an element cannot use these fields
  // to ask for no space at all.
  if (elem->spaceBefore) info->v[zvCtlSizeSpaceBefore] = elem->spaceBefore;
  if (elem->spaceAfter) info->v[zvCtlSizeSpaceAfter] = elem->spaceAfter;
  if (elem->rowOffset) info->v[zvCtlSizeRowOffset] = elem->rowOffset;
  *width = w;
  *height = h;
}

// ---- Dynamic elements ----

bool ZvCtlDynamicElemAccountable(SZvCtlData* data, SZvCtlElem* elem) {
  // An open dialog keeps the state in its own run data; before that the element's hidden flag is
  // what counts. ZvCtlDynamicElemShowOrHide writes by the same rule, and the two must stay in step
  // or layout would read a state nobody set.
  if (data->open) return !Info(data, elem)->hiddenDirectly;
  return !(elem->flags & zvCtlFlag_Hidden);
}

void ZvCtlDynamicElemShowOrHide(SZvCtlData* data, SZvCtlElem* elem, bool show) {
  if (data->open) {
    Info(data, elem)->hiddenDirectly = show ? 0 : 1;
  } else if (show) {
    elem->flags &= ~zvCtlFlag_Hidden;
  } else {
    elem->flags |= zvCtlFlag_Hidden;
  }
}

// Moves the children vertically at all depths but leaves the element itself alone. Unlike
// ShiftTree it passes over children that take no room in the flow, together with everything inside
// them.
void ZvCtlElemAdjustChildSizeAndPosition(SZvCtlData* data, SZvCtlElem* elem, int shift) {
  for (SZvCtlElem* c = elem->firstChild; c; c = c->nextSibling) {
    if (c->flags & zvCtlFlag_NoAdvance) continue;
    SZvCtlElemInfo* info = Info(data, c);
    info->y = ClampShort(info->y + shift);
    ZvCtlElemAdjustChildSizeAndPosition(data, c, shift);
  }
}

// ---- Element lists ----

namespace {
// The flow's record of one element, kept in list order. Anchoring and stretching run after the
// flow and need to know which elements stood side by side and how far down each one reached.
struct Placed {
  SZvCtlElem* elem;
  int rowId;      // elements of one row share it
  int ownBottom;  // bottom of the element with its children
};

// Bottom anchoring and stretching of a laid-out list (algorithm C).
int AnchorAndStretch(SZvCtlData* data, std::vector<Placed>& placed, std::size_t anchorIndex, int natural, int minHeight,
                     int y) {
  // Work starts at the anchored element or at the first stretchable one, whichever comes earlier.
  // What lies before that keeps its place.
  std::size_t start = anchorIndex;
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (placed[i].elem->flags2 & zvCtlFlag2_Stretch) {
      start = std::min(start, i);
      break;
    }
  // One stretchable row: height is what it has now, share what it gets. A fixed entry has been
  // given its minimum and takes no further part in the distribution.
  struct Entry {
    int rowId, height, minimum, weight, share;
    bool fixed;
    std::vector<std::size_t> members;
  };
  std::vector<Entry> entries;
  for (std::size_t i = start; i < placed.size() && static_cast<int>(entries.size()) <= kMaxStretchEntries; ++i) {
    SZvCtlElem* e = placed[i].elem;
    if (!(e->flags2 & zvCtlFlag2_Stretch)) continue;
    SZvCtlElemInfo* info = Info(data, e);
    // The minimum is the element's own, else its forced height, else for a container the height
    // its children need, so that stretching cannot cut them off.
    int minimum = e->stretchMinimum ? e->stretchMinimum : e->forcedHeight;
    if (!minimum && e->type >= zvCtlGroupBox && e->firstChild) minimum = placed[i].ownBottom - info->y;
    int weight = e->stretchWeight ? e->stretchWeight : (e->forcedHeight ? e->forcedHeight : kDefaultWeight);
    // Elements in one row must grow together, so they form a single entry with the largest
    // minimum, weight and height among them.
    if (!entries.empty() && entries.back().rowId == placed[i].rowId) {
      Entry& last = entries.back();
      last.minimum = std::max(last.minimum, minimum);
      last.weight = std::max(last.weight, weight);
      last.height = std::max<int>(last.height, info->height);
      last.members.push_back(i);
      continue;
    }
    if (static_cast<int>(entries.size()) == kMaxStretchEntries) break;
    entries.push_back(Entry{placed[i].rowId, info->height, minimum, weight, 0, false, {i}});
  }
  int difference = minHeight - natural;
  if (entries.empty()) {
    if (difference <= 0) return natural;
    // Nothing can stretch, so the anchored element and all after it drop by the whole difference:
    // with a natural height of 200 and 260 wanted, by 60. The space opens above the anchor.
    for (std::size_t i = anchorIndex; i < placed.size(); ++i) {
      SZvCtlElemInfo* info = Info(data, placed[i].elem);
      info->y = ClampShort(info->y + difference);
      ShiftTree(data, placed[i].elem->firstChild, 0, difference);
    }
    return minHeight;
  }
  // The rows share their present heights plus the difference, not just the difference. With 100 to
  // add, rows of 50 and 100 and weights of 100 and 300, the room is 250 and the shares are 62 and
  // 187.
  long long room = difference;
  for (const Entry& en : entries) room += en.height;
  // Each repeat fixes one more row at its minimum, so the loop ends. If the first row of that
  // example needs 80, it is fixed there, the room drops to 170 and the second row gets all of it.
  for (bool changed = true; changed;) {
    changed = false;
    long long totalWeight = 0;
    for (const Entry& en : entries)
      if (!en.fixed) totalWeight += en.weight;
    if (totalWeight <= 0) break;
    for (Entry& en : entries) {
      if (en.fixed) continue;
      en.share = static_cast<int>(room * en.weight / totalWeight);
      if (en.share < en.minimum) {
        en.share = en.minimum;
        en.fixed = true;
        room -= en.minimum;
        changed = true;
        break;  // redistribute the rest among the others
      }
    }
  }
  // Apply: everything from the first stretched row down moves by the growth above it.
  int shift = 0;
  std::size_t nextEntry = 0;
  int currentRow = -1;
  int rowGrowth = 0;
  for (std::size_t i = start; i < placed.size(); ++i) {
    SZvCtlElem* e = placed[i].elem;
    // The growth of a row takes effect when the next row begins. Neighbours in the same row must
    // all move by the same amount, the growth above them.
    if (placed[i].rowId != currentRow) {
      shift += rowGrowth;
      rowGrowth = 0;
      currentRow = placed[i].rowId;
    }
    if (e->flags & zvCtlFlag_NoAdvance) continue;
    SZvCtlElemInfo* info = Info(data, e);
    info->y = ClampShort(info->y + shift);
    ShiftTree(data, e->firstChild, 0, shift);
    if (nextEntry < entries.size() && std::find(entries[nextEntry].members.begin(), entries[nextEntry].members.end(),
                                                i) != entries[nextEntry].members.end()) {
      // Growth is taken from each element's own height, so a shorter neighbour grows more and all
      // stretchable elements of the row end up equally tall.
      int growth = entries[nextEntry].share - info->height;
      info->height = ClampShort(entries[nextEntry].share);
      // Inside, the first stretchable child grows too and the children after it move.
      bool grown = false;
      for (SZvCtlElem* c = e->firstChild; c; c = c->nextSibling) {
        SZvCtlElemInfo* ci = Info(data, c);
        if (grown) {
          ci->y = ClampShort(ci->y + growth);
          ShiftTree(data, c->firstChild, 0, growth);
        } else if (c->flags2 & zvCtlFlag2_Stretch) {
          ci->height = ClampShort(ci->height + growth);
          grown = true;
        }
      }
      rowGrowth = std::max(rowGrowth, growth);
      if (entries[nextEntry].members.back() == i) ++nextEntry;
    }
  }
  // When the list was to become taller, the height asked for is the answer, so the pixels lost in
  // rounding the shares do not show in it.
  return minHeight > natural ? minHeight : natural + (shift + rowGrowth);
}
}  // namespace

// Lays out one sibling list and calls itself for children. x and y are the absolute origin written
// into the frames, while the width and height answered are relative to it. Each element is
// measured, placed, given its children and framed, and then the state for the next one is
// advanced. Frames are overwritten on each call, so the last call decides where things stand.
void ZvCtlGetElemListSize(SZvCtlData* data, SZvCtlElem* first, int* width, int* height, int availableWidth,
                          int minHeight, int x, int y, int* trailingSpace) {
  int rowTop = 0;  // top of the current row, relative to y
  int rowY = y;    // y of the current row's elements (after its gap)
  int xOffset = 0;
  int maxRight = 0;
  int rowBottom = y;    // lowest bottom of the current row
  int pagesBottom = y;  // lowest bottom of a run of alternative pages
  int prevSpaceAfter = 0;
  int prevRightGap = 0;
  int rowTrailing = 0, lastTrailing = 0;
  bool noGap = true;
  bool rowOffsetsOn = false;
  bool prevSameRow = false, prevNoHGap = false;
  SZvCtlElem* prev = nullptr;
  std::vector<Placed> placed;
  std::size_t anchorIndex = SIZE_MAX;
  int rowId = 0;

  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    // 1. Dynamic elements that do not count take no room.
    if ((e->flags2 & zvCtlFlag2_Dynamic) && (e->flags2 & zvCtlFlag2_BreakIfNoRoom) && prevSameRow) {
      // This element is a line break that shows itself on demand. With 200 used, a next element of
      // 120 and a width of 300, 320 does not fit and the break is shown. It must be decided before
      // the Counts test below, which reads the state set here.
      bool breakNeeded = false;
      if (availableWidth > 0 && e->nextSibling)
        breakNeeded = xOffset + UnlimitedWidth(data, e->nextSibling) > availableWidth;
      ZvCtlDynamicElemShowOrHide(data, e, breakNeeded);
    }
    if (!Counts(data, e)) continue;

    // 12. A run of push buttons.
    if (IsRunButton(e)) {
      // Takes all neighbouring push buttons at once, since their widths and breaks depend on each
      // other. Buttons that do not count are left out of the row but do not end the run.
      std::vector<SZvCtlElem*> run;
      SZvCtlElem* last = e;
      for (SZvCtlElem* b = e; b && b->type == zvCtlPushButton && !(b->flags & zvCtlFlag_LoneButton);
           b = b->nextSibling) {
        last = b;
        if (Counts(data, b)) run.push_back(b);
      }
      SZvCtlElemSizeInfo info{};
      int w0 = 0, h0 = 0;
      ZvCtlGetElemSize(data, e, &w0, &h0, availableWidth, x, y, &info);
      int gap = noGap ? 0 : std::max(prevSpaceAfter, info.v[zvCtlSizeSpaceBefore]);
      int top = prevSameRow ? rowY : y + rowTop + gap;
      int limit = availableWidth - xOffset;
      int rw = 0, rh = 0;
      ZvCtlLayoutButtonRowFromArray(data, run.data(), static_cast<int>(run.size()), x + xOffset, top, limit, &rw, &rh);
      // The whole run gets one row number even when it was broken into several rows, so anchoring
      // moves it as one block.
      ++rowId;
      for (SZvCtlElem* b : run) placed.push_back(Placed{b, rowId, top + rh});
      if (last->flags & zvCtlFlag_BottomAnchor || e->flags & zvCtlFlag_BottomAnchor)
        if (anchorIndex == SIZE_MAX) anchorIndex = placed.size() - run.size();
      maxRight = std::max(maxRight, xOffset + rw);
      rowBottom = std::max({rowBottom, top + rh, pagesBottom});
      rowTop = rowBottom - y;
      rowBottom = y + rowTop;
      pagesBottom = rowBottom;
      xOffset = 0;
      rowOffsetsOn = false;
      prevSameRow = false;
      prevSpaceAfter = info.v[zvCtlSizeSpaceAfter];
      noGap = (last->flags & zvCtlFlag_NoGapAfter) != 0;
      lastTrailing = info.v[zvCtlSizeTrailingSpace];
      prev = last;
      // The loop's own step then goes on with the element after the run.
      e = last;
      continue;
    }

    // The row an element starts in: alternative pages of a run that starts
    // beside earlier elements all start there, where the first page went.
    const bool rowShared = prevSameRow;
    const int rowXOffset = xOffset, rowRightGap = prevRightGap;
    const bool rowNoHGap = prevNoHGap, rowOffsets = rowOffsetsOn;

    // 2-5. Width limit, position and measure.
    int limit = availableWidth - xOffset;
    if ((e->flags2 & zvCtlFlag2_NextElemReservesSpace) && e->nextSibling) {
      // Leaves room for the element that follows: 300 free and a next width of 80 give 220. The
      // reserve is skipped when it would use up the limit, because a limit of 0 would mean no
      // limit at all.
      int next = UnlimitedWidth(data, e->nextSibling);
      if (next < limit) limit -= next;
    }
    int ex = x + xOffset;
    // Stays on for the rest of the row, so the last element, which no longer has the same-row
    // flag, is offset like the others.
    if ((e->flags & zvCtlFlag_SameRow) && !(e->flags2 & zvCtlFlag2_NoRowOffset)) rowOffsetsOn = true;
    SZvCtlElemSizeInfo info{};
    int w = 0, h = 0;
    ZvCtlGetElemSize(data, e, &w, &h, limit, ex, y + rowTop, &info);

    // 6-8. Gaps.
    int gap = noGap ? 0 : std::max(prevSpaceAfter, info.v[zvCtlSizeSpaceBefore]);
    int ey;
    int hgapTaken = 0;
    // In a running row the top is already settled, so the vertical gap is dropped and the
    // horizontal one counts. Neighbouring gaps do not add up: the larger wins, so 8 and 12 give
    // 12. The gap narrows the limit, and an element that is now too wide is measured again and may
    // wrap and become taller.
    if (prevSameRow) {
      ey = rowY;
      gap = 0;
      if (!prevNoHGap) {
        int hgap = std::max(info.v[zvCtlSizeLeftGap], prevRightGap);
        ex += hgap;
        limit -= hgap;
        hgapTaken = hgap;
        if (w > limit) ZvCtlGetElemSize(data, e, &w, &h, limit, ex, ey, &info);
      }
    } else {
      ey = y + rowTop + gap;
      rowY = ey;
    }
    int rowOffset = 0;
    if (rowOffsetsOn) {
      rowOffset = e->rowOffset ? e->rowOffset : info.v[zvCtlSizeRowOffset];
      ey += rowOffset;
    }
    // One coordinate that is not 0 fixes both: a fixedX of 50 with a fixedY of 0 puts the element
    // at the top of the list, 50 from its left edge.
    if (e->fixedX || e->fixedY) {
      ex = x + e->fixedX;
      ey = y + e->fixedY;
    }

    // 9. Children.
    int spaceAfter = info.v[zvCtlSizeSpaceAfter];
    // The element's own width, before its children widen it: the row of a
    // disclosure triangle goes on right after the triangle, not after the
    // group it discloses.
    const int ownWidth = w;
    int childHeight = 0, childTrailing = 0, childWidth = 0;
    int insetW = info.v[zvCtlSizeLeftInset] + info.v[zvCtlSizeRightInset];
    if (e->firstChild) {
      // The children have the room right of the element's left edge, the gap
      // before it taken: a row of buttons right-aligned in a group beside a
      // field ends at the margin, not the gap beyond it.
      int childAvail = (e->forcedWidth > 0 && e->forcedWidth <= availableWidth) ? e->forcedWidth
                                                                                : availableWidth - xOffset - hgapTaken;
      childAvail -= insetW;
      // The children are laid out at their final absolute place inside the insets, with no minimum
      // height, so anchoring and stretching do not happen in the nested call.
      ZvCtlGetElemListSize(data, e->firstChild, &childWidth, &childHeight, childAvail, 0,
                           ex + info.v[zvCtlSizeLeftInset], ey + info.v[zvCtlSizeTopInset], &childTrailing);
      w = std::max(w, insetW + childWidth);
      spaceAfter = std::max(spaceAfter, childTrailing);
    }

    // 10. Special widths and positions.
    if (e->type == zvCtlGroupBox) {
      // A group box that ends its row fills the room left. One that shares its row keeps to its
      // content or its forced width, or nothing would fit beside it.
      if (!(e->flags & zvCtlFlag_SameRow)) w = std::max(w, limit);
      else w = std::max<int>(insetW + childWidth, e->forcedWidth);
    }
    if (e->flags & (zvCtlFlag_Centre | zvCtlFlag_AlignRight)) {
      // The children have been placed already, so they are moved along here; the element's own
      // frame is written later from ex. With a limit of 300 and a width of 100 the shift is 200 to
      // the right or 100 to the centre, and right alignment wins if both are set.
      int free = limit - w;
      if (free > 0) {
        int shift = (e->flags & zvCtlFlag_AlignRight) ? free : free / 2;
        ex += shift;
        ShiftTree(data, e->firstChild, shift, 0);
      }
    }
    // Extends to the furthest right edge reached so far. Wider elements that come later have no
    // effect on it. The element is not made narrower by this.
    if (e->flags & zvCtlFlag_FillRight) {
      int edge = maxRight;
      if (e->flags2 & zvCtlFlag2_FillAvailable) edge = std::max(edge, availableWidth);
      w = std::max(w, x + edge - ex);
    }
    if ((e->flags2 & zvCtlFlag2_StretchPrevious) && prev) {
      // The previous element gives or takes width until it ends at this one's left gap: with it at
      // 10, this one at 210 and a gap of 8, it becomes 192 wide.
      SZvCtlElemInfo* pi = Info(data, prev);
      pi->width = ClampShort(ex - info.v[zvCtlSizeLeftGap] - pi->x);
    }
    int recorded = h;
    int ownBottom;
    // Containers record a height that includes their children. Other elements record just their
    // own height, but their bottom still covers the children, so the next row starts below them.
    if (e->type >= zvCtlGroupBox && e->type <= zvCtlAlternativePage) {
      recorded = h + childHeight + childTrailing;
      ownBottom = ey + recorded;
    } else {
      ownBottom = ey + std::max(h, e->firstChild ? info.v[zvCtlSizeTopInset] + childHeight : 0);
    }
    SetFrame(data, e, ex, ey, w, recorded);
    // An element whose row goes on from its own width (a disclosure triangle) holds the element
    // that follows it there (its title), also when its children are narrower than that.
    if (prevSameRow && prev && (prev->flags2 & zvCtlFlag2_RowFromStart)) {
      SZvCtlElemInfo* pi = Info(data, prev);
      pi->width = ClampShort(std::max<int>(pi->width, ex + w - pi->x));
    }
    if (!prevSameRow) ++rowId;
    placed.push_back(Placed{e, rowId, ownBottom});
    if ((e->flags & zvCtlFlag_BottomAnchor) && anchorIndex == SIZE_MAX) anchorIndex = placed.size() - 1;
    maxRight = std::max(maxRight, ex - x + w);

    // 11. Advance.
    bool sameRow = (e->flags & zvCtlFlag_SameRow) != 0;
    bool keepRow = false;  // a page of a run on a shared row: the next page goes there too
    // The trailing space is that of the tallest demand in the row, and is handed over when the row
    // ends.
    rowTrailing = std::max(rowTrailing, info.v[zvCtlSizeTrailingSpace]);
    if (e->flags & zvCtlFlag_NoAdvance) {
      // Takes no room: the next element goes where this one went.
    } else if (sameRow) {
      xOffset = (e->flags2 & zvCtlFlag2_RowFromStart) ? ownWidth : ex - x + w;
      rowBottom = std::max(rowBottom, ownBottom);
      // The offset is taken off again so that the next element in the row adds its own to the
      // common top, not to this one's.
      rowY = ey - rowOffset;
    } else {
      rowBottom = std::max(rowBottom, ownBottom);
      // (A page that takes no room now, a dynamic one not shown, ends no run
      // and is part of none.)
      bool pageRun = false;
      // Looks ahead for another page that counts. The last such page closes the run and lets the
      // flow move on.
      if (e->type == zvCtlAlternativePage)
        for (SZvCtlElem* s = e->nextSibling; s && s->type == zvCtlAlternativePage && !pageRun; s = s->nextSibling)
          pageRun = Counts(data, s);
      if (pageRun) {
        // All pages of a run share one place; the run is as tall as its tallest page.
        pagesBottom = std::max(pagesBottom, rowBottom);
        // Puts the row bottom back so that the next page starts at the same top, while pagesBottom
        // remembers the lowest one. Pages of 80, 120 and 60 starting at 100 all stand at 100, and
        // the flow continues at 220.
        rowBottom = y + rowTop;
        keepRow = rowShared;
      } else {
        rowBottom = std::max(rowBottom, pagesBottom);
        rowTop = rowBottom - y;
        pagesBottom = rowBottom;
        lastTrailing = rowTrailing;
        rowTrailing = 0;
      }
      xOffset = keepRow ? rowXOffset : 0;
      rowOffsetsOn = keepRow && rowOffsets;
    }
    // The next page must find the row as this page found it, so the saved values are restored. An
    // element that takes no room changes none of these values, and the one after it is spaced as
    // if it were not there.
    if (keepRow) {
      prevSameRow = true;
      prevNoHGap = rowNoHGap;
      prevRightGap = rowRightGap;
      prevSpaceAfter = spaceAfter;
      noGap = (e->flags & zvCtlFlag_NoGapAfter) != 0;
      prev = e;
    } else if (!(e->flags & zvCtlFlag_NoAdvance)) {
      prevSameRow = sameRow;
      prevNoHGap = sameRow && (e->flags & zvCtlFlag_NoHGapAfter);
      prevRightGap = info.v[zvCtlSizeRightGap];
      prevSpaceAfter = spaceAfter;
      noGap = (e->flags & zvCtlFlag_NoGapAfter) != 0;
      prev = e;
    }
  }
  // A row left open by the last element still takes its room.
  rowTop = std::max(rowTop, std::max(rowBottom, pagesBottom) - y);
  int natural = rowTop;
  int result = std::max(natural, minHeight);
  // Needs an anchored element in the list: without one nothing is moved or stretched, and the
  // larger height is simply reported. When the height wanted is smaller than the natural one, it
  // goes on just for stretchable elements.
  if (anchorIndex != SIZE_MAX && minHeight != natural && minHeight > 0) {
    bool anyStretch = false;
    for (const Placed& p : placed) anyStretch |= (p.elem->flags2 & zvCtlFlag2_Stretch) != 0;
    if (anyStretch || minHeight > natural)
      result = std::max(AnchorAndStretch(data, placed, anchorIndex, natural, minHeight, y), minHeight);
  }
  // Nested calls write this too, but the outermost list finishes last, so its height before
  // anchoring is what remains.
  if (data) data->naturalHeight = natural;
  *width = maxRight;
  *height = result;
  if (trailingSpace) *trailingSpace = lastTrailing;
}

// ---- Dialog size ----

namespace {

// The summaries beside the titles of a list's disclosure triangle groups form
// one column: every such title takes the widest one's width (measured once,
// as the dialog is first laid out). The groups of nested lists align among
// themselves.
void AlignTriangleSummaries(SZvCtlData* data, SZvCtlElem* first) {
  // The widest title becomes a forced width for all of them: 60, 95 and 70 all become 95. It is
  // written into the dialog's elements, not the run data, so it outlasts one layout. Titles that
  // already have a forced width neither take part nor change.
  std::vector<SZvCtlElem*> titles;
  int widest = 0;
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    AlignTriangleSummaries(data, e->firstChild);
    // A triangle whose title has its summary on the same row after it.
    SZvCtlElem* title = e->nextSibling;
    if (e->type != zvCtlCheckBox || !(e->flags2 & zvCtlFlag2_RowFromStart) || !title ||
        title->type != zvCtlStaticText || !(title->flags & zvCtlFlag_SameRow) || title->forcedWidth > 0)
      continue;
    int w = 0, h = 0;
    SZvCtlElemSizeInfo info{};
    ZvCtlGetElemSize(data, title, &w, &h, 0, 0, 0, &info);
    widest = std::max(widest, w);
    titles.push_back(title);
  }
  if (titles.size() < 2) return;
  for (SZvCtlElem* title : titles) title->forcedWidth = ClampShort(widest);
}

struct ListResult {
  int width, height;
};

// The origin is the margin, so frames include it while the width and height answered do not.
ListResult LayOut(SZvCtlData* data, int width, int minHeight) {
  ListResult r{0, 0};
  int trailing = 0;
  ZvCtlGetElemListSize(data, data->dialog->firstElem, &r.width, &r.height, width, minHeight, kMargin, kMargin,
                       &trailing);
  return r;
}
}  // namespace

// Finds the content size by laying out repeatedly and leaves the frames of the last layout in
// place. Without relayout a size found earlier is kept, and the width and minimum height passed
// are then ignored.
void ZvCtlDialogSizeCalculations(SZvCtlData* data, bool relayout, int width, int minHeight) {
  if (!relayout && data->sized) return;
  ZvCtlPlatform& platform = ZvCtlGetPlatform();
  int usableW = 0, usableH = 0;
  ZvCtlGetMaxDialogSizePlatform(data, &usableW, &usableH);
  if (usableW <= 0) usableW = 32767;  // no screen: nothing limits the size
  // The 44 is taken off again just below, which leaves 32767, the largest value a frame can hold.
  if (usableH <= 0) usableH = 32767 + 44;
  usableH -= 44;
  SZvCtlDialog* dialog = data->dialog;
  // Both marks are kept on the dialog, not on the run data. Sizing a group creates run data for
  // the same dialog more than once, and these steps must not be repeated for each.
  if (!dialog->platformPrepared) {
    platform.BeforeSizeCalculations(data);
    dialog->platformPrepared = 1;
  }
  if (!dialog->summariesAligned) {
    dialog->summariesAligned = 1;
    AlignTriangleSummaries(data, dialog->firstElem);
  }
  int w, h, minH;
  // Dialogs of a group share at least the group's width, so there is no search for a width here.
  // The group's height is used on request; otherwise the dialog's own suggestion is the minimum.
  if (data->group) {
    int gw = 0, gh = 0;
    ZvCtlDialogGroupGetSize(data->group, &gw, &gh);
    minH = data->useGroupHeight ? gh : dialog->suggestedHeight;
    ListResult r = LayOut(data, gw, minH);
    w = std::max(r.width, gw);
    h = r.height;
  } else {
    int given = width > 0 ? width : dialog->suggestedWidth;
    int W = std::min(given > 0 ? given : kDefaultWidth, usableW);
    minH = minHeight > 0 ? minHeight : std::min(usableH, std::max(dialog->suggestedHeight, 0));
    ListResult r = LayOut(data, W, minH);
    h = std::max(r.height, minH);
    w = std::max(r.width, given > 0 ? given : 0);
    if (given <= 0 || h > usableH) {
      // Widens in steps of 100 while the dialog is more than twice as tall as wide or taller than
      // the screen allows. At 300 wide and 700 tall, 700 exceeds 600, so 400 is tried; a height of
      // 560 there is within 800 and ends the search.
      while ((h > 2 * W || h > usableH) && W < usableW) {
        int W2 = std::min(W + kWideningStep, usableW);
        ListResult r2 = LayOut(data, W2, minH);
        int h2 = std::max(r2.height, minH);
        if (h2 >= h) {
          // The trial has overwritten the frames, so the narrower layout must be run again, not
          // just its numbers kept.
          LayOut(data, W, minH);  // keep the previous result
          break;
        }
        W = W2;
        h = h2;
        w = r2.width;
      }
      w = std::max(w, given > 0 ? given : 0);
    }
    // Settle: a wider result lets the other elements use the room.
    for (int round = 0; round < 3; ++round) {
      int before = h;
      int current = std::max(w, W);
      for (int k = 0; k < 3; ++k) {
        ListResult s = LayOut(data, current, minH);
        h = std::max(s.height, minH);
        bool grew = s.width > current;
        w = std::max(s.width, given > 0 ? given : 0);
        if (!grew) break;
        current = s.width;
      }
      if (h == before) break;
    }
    // The window holds every frame of the last layout: buttons right-aligned
    // for a wider trial than the widest row must not lie outside it.
    for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next)
      if (info->width > 0) w = std::max(w, info->x + info->width - kMargin);
    // The window is as wide as its title bar needs (as far as the screen
    // allows): a narrow content must not cut the title short.
    const int titleW = std::min(platform.TitleBarWidth(dialog->title) - 20 - platform.ExtraWidth(data), usableW);
    if (titleW > w) {
      w = titleW;
      // A new width can change wrapping and right alignment, so the frames must be made again for
      // it.
      const ListResult t = LayOut(data, w, minH);
      h = std::max(t.height, minH);
    }
  }
  // The layouts so far aimed at minH. If the height came out differently, one more run makes the
  // frames for the height that is stored, including what is anchored to its bottom.
  if (h != minH) {
    ListResult f = LayOut(data, w, h);
    h = std::max(f.height, h);
  }
  platform.AfterSizeCalculations(data);
  int contentH = (dialog->flags & zvCtlDialogFlag_NaturalHeight) ? data->naturalHeight : h;
  data->contentWidth = w;
  data->fullHeight = contentH;
  data->contentHeight = contentH;
  data->scrolls = 0;
  // Content taller than the screen allows is cut to the visible part and scrolls, while fullHeight
  // keeps the whole: 900 in a room of 700 gives 700 visible and 900 in full.
  if (contentH > usableH) {
    data->contentHeight = usableH;
    data->scrolls = 1;
  }
  data->sized = 1;
}

// ---- Dialog groups ----

SZvCtlDialogGroup* NewZvCtlDialogGroup(const char* wizard) {
  auto* g = static_cast<SZvCtlDialogGroup*>(std::calloc(1, sizeof(SZvCtlDialogGroup)));
  if (!g) RaiseMFUtilException(genExceptionOutOfMemory);
  g->wizard = wizard;
  return g;
}

// New members go to the front of the list. Clearing valid makes the next size request measure the
// whole group again.
void ZvCtlDialogGroupAddDialog(SZvCtlDialogGroup* group, SZvCtlDialog* dialog) {
  auto* m = static_cast<SZvCtlDialogGroupMember*>(std::calloc(1, sizeof(SZvCtlDialogGroupMember)));
  if (!m) RaiseMFUtilException(genExceptionOutOfMemory);
  m->dialog = dialog;
  m->next = group->members;
  group->members = m;
  group->valid = 0;
}

// Frees the group and its member records; the dialogs themselves are left to their owner. Null is
// accepted.
void DestroyZvCtlDialogGroup(SZvCtlDialogGroup* group) {
  if (!group) return;
  for (SZvCtlDialogGroupMember* m = group->members; m;) {
    SZvCtlDialogGroupMember* n = m->next;
    std::free(m);
    m = n;
  }
  std::free(group);
}

void ZvCtlDialogGroupGetSize(SZvCtlDialogGroup* group, int* width, int* height) {
  // Two passes, because heights depend on the common width. If the first finds widths of 320, 400
  // and 360, the second lays out each dialog at 400 and takes the tallest. The full height is
  // used, not the visible one, and the result is kept until a dialog is added.
  if (!group->valid) {
    int widest = 0, tallest = 0;
    for (SZvCtlDialogGroupMember* m = group->members; m; m = m->next) {
      ZvCtlDataPtr temp(ZvCtlCreateData(m->dialog));
      ZvCtlDialogSizeCalculations(temp.get(), true, 0, 0);
      m->width = temp->contentWidth;
      widest = std::max(widest, m->width);
    }
    for (SZvCtlDialogGroupMember* m = group->members; m; m = m->next) {
      ZvCtlDataPtr temp(ZvCtlCreateData(m->dialog));
      ZvCtlDialogSizeCalculations(temp.get(), true, widest, 0);
      m->width = temp->contentWidth;
      m->height = temp->fullHeight;
      widest = std::max(widest, m->width);
      tallest = std::max(tallest, m->height);
    }
    group->width = widest;
    group->height = tallest;
    group->valid = 1;
  }
  *width = group->width;
  *height = group->height;
}

// ---- Text trimming ----

namespace {
// Steps back over UTF-8 continuation bytes, which have the form 10xxxxxx, to the byte that starts
// the character. For the two bytes C3 A9 it passes A9 and stops at C3. An end of 0 answers 0.
std::size_t CharStartBefore(const std::string& text, std::size_t end) {
  std::size_t i = end;
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) break;
  }
  return i;
}

// start must be the first byte of a character inside the text. The answer is the start of the next
// character or the end of the text.
std::size_t CharEndAfter(const std::string& text, std::size_t start) {
  std::size_t i = start + 1;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}
}  // namespace

int ZvCtlTrimTextToFit(SMacDialogInfo* window, SZvCtlElem* elem, std::string& text, const char* ellipsis,
                       std::size_t keepLength, int width, int height) {
  ZvCtlPlatform& platform = ZvCtlGetPlatform();
  // 0 asks for the element's live size, separately for each dimension. A height of -1 means a
  // single line: the text is then measured without wrapping and just its width is compared.
  if (width == 0 || height == 0) {
    int lw = 0, lh = 0;
    platform.GetElemLiveSize(window, elem, &lw, &lh);
    if (width == 0) width = lw;
    if (height == 0) height = lh;
    // An element that has no frame yet (not laid out, or inside a closed
    // group) cannot be measured against: its text stays whole rather than
    // being cut to nothing.
    if (width <= 0) return 0;
  }
  bool oneLine = height == -1;
  auto fits = [&](const std::string& candidate) {
    int w = 0, h = 0;
    platform.MeasureText(window, elem, candidate.c_str(), oneLine ? 0 : width, &w, &h);
    return w <= width && (oneLine || h <= height);
  };
  // base is the text without the ellipsis, and candidate is built from it afresh on each turn.
  // Cutting the candidate itself would eat into the ellipsis.
  std::string base = text;
  std::string candidate = text;
  bool shortened = false;
  // The keep position must sit on a character boundary.
  if (keepLength < base.size()) keepLength = CharStartBefore(base, keepLength + 1);
  // Removes one character per turn just behind the kept part, then from the end of the kept part
  // once nothing follows it. With 3 bytes kept, "C:/reports/a.txt" becomes "C:/...eports/a.txt",
  // then "C:/...ports/a.txt". A keep length beyond the text cuts from the end.
  while (!fits(candidate)) {
    if (base.empty()) break;
    if (base.size() > keepLength) base.erase(keepLength, CharEndAfter(base, keepLength) - keepLength);
    else base.erase(CharStartBefore(base, base.size()));
    shortened = true;
    // When no character is left the result is empty, without a lone ellipsis.
    if (base.empty()) {
      candidate.clear();
      break;
    }
    candidate = base;
    candidate.insert(std::min(keepLength, candidate.size()), ellipsis ? ellipsis : "");
  }
  if (!shortened) return 0;
  text = candidate;
  return 1;
}

int ZvCtlTrimTextToFitFileName(SMacDialogInfo* window, SZvCtlElem* elem, std::string& text, const char* ellipsis,
                               int width, int height) {
  // Keeps everything up to and including the first separator and cuts behind it. The backslash
  // search skips the two leading characters of a network path, so "\\server\share\a.txt" keeps
  // "\\server\". A search that finds nothing gives the largest value, so the minimum picks the
  // separator that exists. Without any, nothing is kept and the text is cut from the front, which
  // leaves the end of a file name readable.
  std::size_t keep = 0;
  std::size_t slash = text.find('/');
  std::size_t backslash = text.find('\\', (!text.empty() && text[0] == '\\') ? 2 : 0);
  std::size_t separator = std::min(slash, backslash);
  if (separator != std::string::npos) keep = separator + 1;
  return ZvCtlTrimTextToFit(window, elem, text, ellipsis, keep, width, height);
}

int ZvCtlTrimTextForElement(SMacDialogInfo* window, SZvCtlElem* elem, std::string& text) {
  // An unlimited keep length makes the cut fall at the end, and the zeros take the element's live
  // size as the limit. Cutting at the end goes first if both flags are set; with neither, the text
  // stays as it is.
  if (elem->flags2 & zvCtlFlag2_TrimEnd) return ZvCtlTrimTextToFit(window, elem, text, "...", std::string::npos, 0, 0);
  if (elem->flags2 & zvCtlFlag2_TrimPath) return ZvCtlTrimTextToFitFileName(window, elem, text, "...", 0, 0);
  return 0;
}
