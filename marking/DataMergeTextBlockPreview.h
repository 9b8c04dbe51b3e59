// The preview of a data merge text block: a document of one page exactly the
// block's size on which the block is laid out for one record, behind a white
// fill and a black frame, for the text-block dialog to show. The preview
// keeps its document and add-text record while the block's characters stay
// within the record's character set (the embedded font is made from that
// set), and is remade when new characters appear.
#pragma once

#include <cstddef>

#include "host/api/HostCalls.h"

struct SZvCab;
struct SZvDataSource;
struct SAddTextInfo;
struct SPageMergeInfo;

struct SMergeDialogTextBlockPreviewInfo {
  PDDoc doc = nullptr;  // owned: one page the size of the block
  ASInt32 page = 0;
  SPageMergeInfo* merge = nullptr;  // owned
  SAddTextInfo* text = nullptr;     // owned: the field's font with the block's characters
  bool fontFinalised = false;       // the embedded font was written into the document for a picture
  double scale = 1;                 // the page shows the block this many times its size (set by the dialog)
};

// Lays the block of the field out on the preview page for the row, making
// the document and records first when there are none and the block is larger
// than 0 by 0. The field is in the dialog's form (".Font"); it is converted
// on a copy. False when there is no document or no add-text record (the
// reason, when there is one, is in message, cut to size - 1 bytes); a
// document whose add-text record cannot be made is not kept, so the next
// call tries again and gives the reason again.
bool GenerateTextBlockPreview(SMergeDialogTextBlockPreviewInfo* preview, SZvDataSource* source, SZvCab* params,
                              SZvCab* field, ASInt32 row, char* message, size_t size);
// Frees the add-text record, closes the document, frees the page-merge
// record and empties the preview. A host error on the way is reported
// ("Internal error (CleanupTextBloockPreview), please report") and the
// preview is emptied all the same.
void CleanupTextBlockPreview(SMergeDialogTextBlockPreviewInfo* preview);
// Frees the preview when it has no add-text record or its record lacks a
// character of chars, and then answers true; false when it has them all.
bool CleanupTextBlockPreviewComparingAllChars(SMergeDialogTextBlockPreviewInfo* preview, const char* chars);
