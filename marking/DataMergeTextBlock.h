// The layout of a data merge text block: a rectangle on the page filled with
// lines built from a record's cells and fixed texts (an address block). Each
// item continues the current line ("SameLine") or begins a new one; an empty
// item can close its gap ("CloseGap"); lines can be justified right or centre
// and shrunk to fit ("BlockJustify", "BlockShrinkToFit"). Every piece is
// written through the field's add-text record, clipped to the block, so
// nothing shows outside it.
//
// A text-block field holds "TextBlock", an array of items with "FieldName"
// (a column item) or "Text" (a fixed text), "SameLine", "NoSpace" and
// "CloseGap"; and "BlockWidth", "BlockHeight", "LineSpacing" ("Size" + 2),
// "BlockMargin" (2), with "Align", "XOff", "YOff", "Rotate", "Font", "Size"
// as for a simple text (records and keys in DataMergeParams.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/api/HostCalls.h"

struct SZvCab;
struct SZvDataSource;
struct SAddTextInfo;

// The block's column items' columns, in order (items with a non-empty "Text"
// are not column items).
std::vector<std::string> DataMergeTextBlockColumns(SZvCab* field);
// The block's fixed texts joined.
std::string DataMergeTextBlockStaticText(SZvCab* field);
// Every character the block can print: its columns' characters (in item
// order) followed by its fixed texts; empty without a field.
std::string DataMergeInfoAllCharsForTextBlock(SZvDataSource* source, SZvCab* field);

// What a field's layout reads from the field and its page before the first
// piece (parameters, items, the block's place and clip, the width of a
// space). A run that lays one field out on every copy of one master page
// keeps it for all records: those pages share their size and matrix.
struct STextBlockFrame;
STextBlockFrame* NewTextBlockFrame();
void DestroyTextBlockFrame(STextBlockFrame* frame);
struct TextBlockFrameDeleter {
  void operator()(STextBlockFrame* f) const { DestroyTextBlockFrame(f); }
};
using TextBlockFramePtr = std::unique_ptr<STextBlockFrame, TextBlockFrameDeleter>;

// Lays the block out on page index for the row (preview: the block's corner
// at the page's top left). A field without "TextBlock" writes nothing. With
// a frame, the first layout fills it and later ones take it as it is; null:
// everything is read for this page.
void DataMergeFormatTextBlock(PDDoc doc, ASInt32 page, SZvDataSource* source, SAddTextInfo* text, SZvCab* field,
                              ASInt32 row, bool preview, STextBlockFrame* frame);
