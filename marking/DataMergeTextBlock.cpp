// The layout of a data merge text block (see DataMergeTextBlock.h).
#include "marking/DataMergeTextBlock.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/cabinet/ZvCabArray.h"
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

std::vector<SItem> ItemsForRow(SZvCab* block, SZvDataSource* source, ASInt32 row) {
  std::vector<SItem> items;
  const ASInt32 last = ZvCabArrayMaxKey(block);
  char cell[kCellSize];
  for (ASInt32 i = 0; i <= last; ++i) {
    SItem one;
    if (SZvCab* cab = ZvCabArrayGetCab(block, i)) {
      const STextBlockItemParams item = STextBlockItemParams::FromCab(cab);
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

// The layout of one record's block. Its text parameters are the field's, with
// the place (and the size, when a line shrinks) of the piece in hand.
struct SLayout {
  PDDoc doc;
  ASInt32 page;
  SAddTextInfo* text;
  SAddNumbersParams params;
  std::string prefix;
  double left, top, width, height, size, spacing, margin, space;
};

double Measure(SLayout& l, const std::string& text) {
  SAddTextRect rect;
  if (text.empty() || !AddTextGetMeasurement(l.text, l.page, l.params, text.c_str(), &rect)) return 0;
  return rect.width;
}

void Write(SLayout& l, const std::string& text) {
  if (text.empty()) return;
  PDPagePtr page(ZvPDDocAcquirePage(l.doc, l.page));
  AddTexttoPage(l.text, page.get(), l.params, text.c_str(), l.prefix.c_str(), "Q\n");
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

void LayOutSimple(SLayout& l, const std::vector<SItem>& items) {
  bool printed = false, pendingBreak = false;
  for (const SItem& item : items) {
    if (!item.present) continue;
    if (item.closeGap && item.text.empty()) {
      if (!item.sameLine) pendingBreak = true;
      continue;
    }
    double x = l.params.xOff.value_or(18.0), y = l.params.yOff.value_or(18.0);
    if (!pendingBreak && item.sameLine) {
      if (printed && !item.noSpace) x += l.space;
    } else if (printed) {
      y += l.spacing;
      x = l.left + l.margin;
    }
    l.params.xOff = x;
    l.params.yOff = y;
    Write(l, item.text);
    l.params.xOff = x + Measure(l, item.text);
    printed = true;
    pendingBreak = false;
  }
}

void LayOutAdvanced(SLayout& l, const std::vector<SItem>& items, ETextBlockJustify justify, bool shrink) {
  const double available = l.width - 2 * l.margin;
  bool printed = false;
  double scale = 1;
  for (size_t i = 0; i < items.size(); ++i) {
    const SItem& item = items[i];
    if (!item.present || (item.closeGap && item.text.empty())) continue;
    const double xOff = l.params.xOff.value_or(18.0), yOff = l.params.yOff.value_or(18.0);
    double x = xOff, y = yOff;
    if (item.sameLine) {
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
    l.params.xOff = x;
    l.params.yOff = y;
    Write(l, item.text);
    l.params.xOff = x + Measure(l, item.text);
    printed = true;
  }
}

}  // namespace

std::vector<std::string> DataMergeTextBlockColumns(SZvCab* field) {
  std::vector<std::string> columns;
  SZvCab* block = BlockOf(field);
  if (block == nullptr) return columns;
  const ASInt32 last = ZvCabArrayMaxKey(block);
  for (ASInt32 i = 0; i <= last; ++i) {
    SZvCab* cab = ZvCabArrayGetCab(block, i);
    if (cab == nullptr) continue;
    STextBlockItemParams item = STextBlockItemParams::FromCab(cab);
    if (item.IsColumnItem()) columns.push_back(std::move(*item.fieldName));
  }
  return columns;
}

std::string DataMergeTextBlockStaticText(SZvCab* field) {
  std::string texts;
  SZvCab* block = BlockOf(field);
  const ASInt32 last = block != nullptr ? ZvCabArrayMaxKey(block) : -1;
  for (ASInt32 i = 0; i <= last; ++i) {
    SZvCab* item = ZvCabArrayGetCab(block, i);
    if (item != nullptr) texts += STextBlockItemParams::FromCab(item).text.value_or("");
  }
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
                              ASInt32 row, bool preview) {
  SZvCab* block = ZvCabGetCab(field, DataMergeFieldKey::kTextBlock);
  if (block == nullptr || text == nullptr) return;
  const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(field);
  SLayout l{doc, page, text, SAddNumbersParams::FromCab(field), "", 0, 0, 0, 0, 0, 0, 0, 0};
  l.size = ZvCabGetDouble(field, kAddNumbersSizeKey, 12.0);
  l.spacing = f.LineSpacingOrDefault(l.size);
  l.margin = f.BlockMarginOrDefault();
  TextBlockGetSizeAndLocation(doc, page, field, true, &l.left, &l.top, &l.width, &l.height);
  if (preview) l.left = l.top = 0;
  l.params.xOff = l.left + l.margin;
  l.params.yOff = l.top + l.margin + l.size;
  l.params.align = ASAtomFromString("TL");
  // Every piece is clipped to the block: its rectangle as the page is shown,
  // taken into the page's own space.
  {
    PDPagePtr held(ZvPDDocAcquirePage(doc, page));
    ASFixedPoint shown{};
    GetPhysicalPageSize(held.get(), &shown, kSizeCropBox);
    const double bottom = shown.v / 65536.0 - l.top - l.height;
    ASFixedRect rect{};
    rect.left = FloatToFixed(l.left);
    rect.right = FloatToFixed(l.left + l.width);
    rect.bottom = FloatToFixed(bottom);
    rect.top = FloatToFixed(bottom + l.height);
    rect = TransformRectByMatrix(rect, MatrixInvert(PageMatrixYUpInPoints(held.get())));
    const double x0 = std::min(rect.left, rect.right) / 65536.0, y0 = std::min(rect.bottom, rect.top) / 65536.0;
    const double x1 = std::max(rect.left, rect.right) / 65536.0, y1 = std::max(rect.bottom, rect.top) / 65536.0;
    char prefix[200];
    std::snprintf(prefix, sizeof prefix, "q %.1f %.1f  %.1f %.1f re W n\n", x0, y0, x1 - x0, y1 - y0);
    l.prefix = prefix;
  }
  l.space = Measure(l, " ");
  const std::vector<SItem> items = ItemsForRow(block, source, row);
  const ETextBlockJustify justify = f.JustifyOrDefault();
  const bool shrink = f.ShrinkToFitOrDefault();
  if (justify != kTextBlockLeft || shrink) LayOutAdvanced(l, items, justify, shrink);
  else LayOutSimple(l, items);
}
