// The layout of a data merge text block (see DataMergeTextBlock.h).
#include "marking/DataMergeTextBlock.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "engine/Alignment.h"
#include "engine/PageMerge.h"
#include "marking/AddNumbersParams.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeSource.h"
#include "marking/StickOnText.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"

namespace {

constexpr size_t kCellSize = 1000;

struct SItem {
  bool present = false;  // an item whose text could be had
  std::string text;
  bool sameLine = false, noSpace = false, closeGap = false;
};

SZvCab* BlockOf(SZvCab* field) {
  return field != nullptr ? ZvCabGetCab(field, DataMergeFieldKey::kTextBlock) : nullptr;
}

// The block's items as read from the field, over the keys the block holds.
// A key without an item, or whose entry is not an item, would be an item
// without text, which the layout passes over; so it is not made at all, and
// a stored block with items under 0 and 2,000,000 costs two items, not
// two million per record.
std::vector<std::optional<STextBlockItemParams>> BlockItems(SZvCab* block) {
  std::vector<std::optional<STextBlockItemParams>> items;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(block)) items.emplace_back(STextBlockItemParams::FromCab(item.cab));
  return items;
}

std::vector<SItem> ItemsForRow(const std::vector<std::optional<STextBlockItemParams>>& block, SZvDataSource* source,
                               ASInt32 row) {
  std::vector<SItem> items;
  char cell[kCellSize];
  for (const std::optional<STextBlockItemParams>& slot : block) {
    SItem one;
    if (slot) {
      const STextBlockItemParams& item = *slot;
      one.sameLine = item.sameLine.value_or(false);
      one.noSpace = item.noSpace.value_or(false);
      one.closeGap = item.closeGap.value_or(false);
      if (item.IsColumnItem()) {
        one.present = source != nullptr && ZvDataSourceGetCell(source, row, item.fieldName->c_str(), cell, sizeof cell);
        if (one.present) one.text = cell;
      } else if (item.text) {
        one.present = true;
        one.text = *item.text;
      }
    }
    // A cell's line breaks (a quoted field of the data file may hold them)
    // start new lines: each line after the first is an item of its own.
    std::string rest = std::move(one.text);
    for (size_t brk = rest.find('\n'); brk != std::string::npos; brk = rest.find('\n')) {
      SItem line = one;
      line.text = rest.substr(0, brk);
      items.push_back(std::move(line));
      rest.erase(0, brk + 1);
      one.sameLine = one.noSpace = one.closeGap = false;
    }
    one.text = std::move(rest);
    items.push_back(std::move(one));
  }
  return items;
}

}  // namespace

// What the layout of a field reads before its first piece: the field's
// parameters and items, the block's place and its clip as the page is shown,
// and the width of a space. None of it depends on the record, and the page's
// part is the same on every copy of one master page.
struct STextBlockFrame {
  bool known = false;
  SAddNumbersParams params;  // the field's, placed at the block's first line
  std::vector<std::optional<STextBlockItemParams>> items;
  ETextBlockJustify justify = kTextBlockLeft;
  bool shrink = false;
  std::string prefix;  // the clip
  double left = 0, top = 0, width = 0, height = 0, size = 0, spacing = 0, margin = 0, space = 0;
};

STextBlockFrame* NewTextBlockFrame() { return new STextBlockFrame; }

void DestroyTextBlockFrame(STextBlockFrame* frame) { delete frame; }

namespace {

// The layout of one record's block. Its text parameters are the field's, with
// the place (and the size, when a line shrinks) of the piece in hand.
struct SLayout {
  PDPage page;
  SAddTextInfo* text;
  SAddNumbersParams params;
  const std::string& prefix;
  double left, top, width, height, size, spacing, margin, space;
};

// On a page that "EveryNPages" does not skip (the only pages laid out) a
// piece's width is that of its text alone.
double Measure(SLayout& l, const std::string& text) {
  return text.empty() ? 0 : AddTextGetWidth(l.text, l.params, text.c_str());
}

void Write(SLayout& l, const std::string& text) {
  if (text.empty()) return;
  AddTexttoPage(l.text, l.page, l.params, text.c_str(), l.prefix.c_str(), "Q\n");
}

void FillFrame(STextBlockFrame* frame, PDDoc doc, ASInt32 pageIndex, PDPage page, SAddTextInfo* text, SZvCab* field,
               SZvCab* block, bool preview) {
  STextBlockFrame& fr = *frame;
  const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(field);
  fr.params = SAddNumbersParams::FromCab(field);
  fr.items = BlockItems(block);
  fr.justify = f.JustifyOrDefault();
  fr.shrink = f.ShrinkToFitOrDefault();
  fr.size = ZvCabGetDouble(field, kAddNumbersSizeKey, 12.0);
  fr.spacing = f.LineSpacingOrDefault(fr.size);
  fr.margin = f.BlockMarginOrDefault();
  TextBlockGetSizeAndLocation(doc, pageIndex, field, true, &fr.left, &fr.top, &fr.width, &fr.height);
  if (preview) fr.left = fr.top = 0;
  fr.params.xOff = fr.left + fr.margin;
  fr.params.yOff = fr.top + fr.margin + fr.size;
  fr.params.align = ASAtomFromString("TL");
  // Every piece is clipped to the block: its rectangle as the page is shown,
  // taken into the page's own space.
  ASFixedPoint shown{};
  GetPhysicalPageSize(page, &shown, kSizeCropBox);
  const double bottom = shown.v / 65536.0 - fr.top - fr.height;
  ASFixedRect rect{};
  rect.left = FloatToFixed(fr.left);
  rect.right = FloatToFixed(fr.left + fr.width);
  rect.bottom = FloatToFixed(bottom);
  rect.top = FloatToFixed(bottom + fr.height);
  rect = TransformRectByMatrix(rect, MatrixInvert(PageMatrixYUpInPoints(page)));
  const double x0 = std::min(rect.left, rect.right) / 65536.0, y0 = std::min(rect.bottom, rect.top) / 65536.0;
  const double x1 = std::max(rect.left, rect.right) / 65536.0, y1 = std::max(rect.bottom, rect.top) / 65536.0;
  char prefix[200];
  std::snprintf(prefix, sizeof prefix, "q %.1f %.1f  %.1f %.1f re W n\n", x0, y0, x1 - x0, y1 - y0);
  fr.prefix = prefix;
  fr.space = AddTextGetWidth(text, fr.params, " ");
  fr.known = true;
}

// The natural width of the line beginning at item first.
double LineWidth(SLayout& l, const std::vector<SItem>& items, size_t first) {
  double width = 0;
  bool counted = false;
  for (size_t i = first; i < items.size(); ++i) {
    const SItem& item = items[i];
    if (!item.present || (item.closeGap && item.text.empty())) continue;
    if (!item.sameLine && counted) break;
    if (item.sameLine && counted && !item.noSpace) width += l.space;
    width += Measure(l, item.text);
    counted = true;
  }
  return width;
}

// Where the text after the last piece written starts: the piece's start
// plus its width, measured only when a piece on the same line asks for it
// (most pieces start a line of their own).
struct SAdvance {
  double x = 0;
  const std::string* text = nullptr;
  double End(SLayout& l) const { return text != nullptr ? x + Measure(l, *text) : l.params.xOff.value_or(18.0); }
};

void WritePiece(SLayout& l, SAdvance* advance, double x, double y, const std::string& text) {
  l.params.xOff = x;
  l.params.yOff = y;
  Write(l, text);
  *advance = {x, &text};
}

void LayOutSimple(SLayout& l, const std::vector<SItem>& items) {
  bool printed = false, pendingBreak = false;
  SAdvance advance;
  for (const SItem& item : items) {
    if (!item.present) continue;
    if (item.closeGap && item.text.empty()) {
      if (!item.sameLine) pendingBreak = true;
      continue;
    }
    double x = l.params.xOff.value_or(18.0), y = l.params.yOff.value_or(18.0);
    if (!pendingBreak && item.sameLine) {
      x = advance.End(l);
      if (printed && !item.noSpace) x += l.space;
    } else if (printed) {
      y += l.spacing;
      x = l.left + l.margin;
    }
    WritePiece(l, &advance, x, y, item.text);
    printed = true;
    pendingBreak = false;
  }
}

void LayOutAdvanced(SLayout& l, const std::vector<SItem>& items, ETextBlockJustify justify, bool shrink) {
  const double available = l.width - 2 * l.margin;
  bool printed = false;
  double scale = 1;
  SAdvance advance;
  for (size_t i = 0; i < items.size(); ++i) {
    const SItem& item = items[i];
    if (!item.present || (item.closeGap && item.text.empty())) continue;
    const double xOff = l.params.xOff.value_or(18.0), yOff = l.params.yOff.value_or(18.0);
    double x = xOff, y = yOff;
    if (item.sameLine) {
      x = advance.End(l);
      if (printed && !item.noSpace) x += scale * l.space;
    } else {
      y = printed ? yOff + l.spacing : yOff;
      const double start = printed ? l.left + l.margin : xOff;
      l.params.size = l.size;
      scale = 1;
      const double natural = LineWidth(l, items, i);
      if (shrink && natural != 0 && natural > available) {
        scale = available / natural;
        l.params.size = l.size * scale;
        x = start;
      } else if (justify == kTextBlockCentre) {
        x = l.left + l.margin + (available - natural) / 2;
      } else if (justify == kTextBlockRight) {
        x = l.left + l.width - l.margin - natural;
      } else {
        x = start;
      }
    }
    WritePiece(l, &advance, x, y, item.text);
    printed = true;
  }
}

}  // namespace

std::vector<std::string> DataMergeTextBlockColumns(SZvCab* field) {
  std::vector<std::string> columns;
  SZvCab* block = BlockOf(field);
  if (block == nullptr) return columns;
  for (const SZvCabArrayCab& entry : ZvCabArrayCabs(block)) {
    STextBlockItemParams item = STextBlockItemParams::FromCab(entry.cab);
    if (item.IsColumnItem()) columns.push_back(std::move(*item.fieldName));
  }
  return columns;
}

std::string DataMergeTextBlockStaticText(SZvCab* field) {
  std::string texts;
  SZvCab* block = BlockOf(field);
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(block))
    texts += STextBlockItemParams::FromCab(item.cab).text.value_or("");
  return texts;
}

std::string DataMergeInfoAllCharsForTextBlock(SZvDataSource* source, SZvCab* field) {
  std::string chars;
  if (field == nullptr) return chars;
  if (source != nullptr)
    for (const std::string& column : DataMergeTextBlockColumns(field))
      chars += ZvDataSourceGetAllCharsForColumn(source, column.c_str());
  return chars + DataMergeTextBlockStaticText(field);
}

void DataMergeFormatTextBlock(PDDoc doc, ASInt32 page, SZvDataSource* source, SAddTextInfo* text, SZvCab* field,
                              ASInt32 row, bool preview, STextBlockFrame* frame) {
  SZvCab* block = ZvCabGetCab(field, DataMergeFieldKey::kTextBlock);
  if (block == nullptr || text == nullptr) return;
  PDPagePtr held(ZvPDDocAcquirePage(doc, page));
  STextBlockFrame own;
  STextBlockFrame& fr = frame != nullptr ? *frame : own;
  if (!fr.known) FillFrame(&fr, doc, page, held.get(), text, field, block, preview);
  // A page that "EveryNPages" skips gets none of the block's pieces.
  std::string unused;
  if (!AddNumberComposeText(held.get(), fr.params, "", nullptr, text->firstPageOffset, &unused)) return;
  SLayout l{held.get(), text,      fr.params, fr.prefix,  fr.left,   fr.top,
            fr.width,   fr.height, fr.size,   fr.spacing, fr.margin, fr.space};
  const std::vector<SItem> items = ItemsForRow(fr.items, source, row);
  if (fr.justify != kTextBlockLeft || fr.shrink) LayOutAdvanced(l, items, fr.justify, fr.shrink);
  else LayOutSimple(l, items);
}
