// The preview page of a data merge text block (see DataMergeTextBlockPreview.h).
#include "marking/DataMergeTextBlockPreview.h"

#include <cstdio>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/text/Utf8.h"
#include "engine/PageMerge.h"
#include "host/api/HostException.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersParams.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeTextBlock.h"
#include "marking/StickOnText.h"
#include "pdf/PageAccess.h"
#include "pdf/PageContents.h"

namespace {

// The document, its page and the records; false (the preview cleaned up)
// when any of them cannot be made.
bool MakePreviewDocument(SMergeDialogTextBlockPreviewInfo* preview, SZvDataSource* source, SZvCab* field, double width,
                         double height, char* message, size_t size) {
  try {
    preview->doc = PDDocCreate();
    const ASFixedRect box{0, FloatToFixed(height), FloatToFixed(width), 0};
    PDPagePtr made(ZvPDDocCreatePage(preview->doc, -1, box));
    preview->page = 0;
    preview->merge = NewPageMergeInfo();
  } catch (const HostException&) {
    CleanupTextBlockPreview(preview);
    return false;
  }
  ZvCabPtr converted(ZvCabDup(field));
  AddNumbersV4TransformParamsPostUI(converted.get());
  const std::string chars = DataMergeInfoAllCharsForTextBlock(source, field);
  const char* font = ZvCabGetStringR(converted.get(), kAddNumbersFontKey);
  preview->text = NewAddTextInfo({preview->doc, font, chars.c_str(), '?', 0, 0, preview->merge}, message, size);
  if (preview->text != nullptr) return true;
  // Made again, with its message, the next time.
  CleanupTextBlockPreview(preview);
  return false;
}

}  // namespace

bool GenerateTextBlockPreview(SMergeDialogTextBlockPreviewInfo* preview, SZvDataSource* source, SZvCab*, SZvCab* field,
                              ASInt32 row, char* message, size_t size) {
  const SDataMergeFieldParams own = SDataMergeFieldParams::FromCab(field);
  const double width = own.BlockWidthOrDefault(), height = own.BlockHeightOrDefault();
  if (preview->doc == nullptr && width > 0 && height > 0 &&
      !MakePreviewDocument(preview, source, field, width, height, message, size))
    return false;
  if (preview->doc == nullptr || preview->text == nullptr) return false;
  const double scale = preview->scale > 0 ? preview->scale : 1;
  {
    // The layout takes the page as the block; the page is enlarged or
    // reduced for the picture only after it.
    PDPagePtr page(ZvPDDocAcquirePage(preview->doc, preview->page));
    CosDictRemove(PDPageGetCosObj(page.get()), ASAtomFromString("Contents"));
    ZvPDPageSetBox(page.get(), ASAtomFromString("MediaBox"),
                   ASFixedRect{0, FloatToFixed(height), FloatToFixed(width), 0});
    PDPageNotifyContentsDidChange(page.get());
  }
  ZvCabPtr converted(ZvCabDup(field));
  AddNumbersV4TransformParamsPostUI(converted.get());
  DataMergeFormatTextBlock(preview->doc, preview->page, source, preview->text, converted.get(), row, true, nullptr);
  // A clip to the block, a white fill and a black frame half a point inside
  // the edge, in front of the laid-out text.
  char frame[300];
  std::snprintf(frame, sizeof frame, "0 0 %.1f %.1f re W n\n1 g 0 0 %.1f %.1f re f\n0 g 0.5 0.5 %.1f %.1f re s\n",
                width, height, width, height, width - 1, height - 1);
  std::string prefix = frame;
  if (scale != 1) {
    // Enlarged or reduced as a whole, the frame keeping its one point.
    char cm[120];
    std::snprintf(cm, sizeof cm, "%.4f 0 0 %.4f 0 0 cm %.4f w\n", scale, scale, 1 / scale);
    prefix = cm + prefix;
  }
  PDPagePtr page(ZvPDDocAcquirePage(preview->doc, preview->page));
  PrefixPageContents(page.get(), prefix.c_str());
  if (scale != 1)
    ZvPDPageSetBox(page.get(), ASAtomFromString("MediaBox"),
                   ASFixedRect{0, FloatToFixed(height * scale), FloatToFixed(width * scale), 0});
  return true;
}

void CleanupTextBlockPreview(SMergeDialogTextBlockPreviewInfo* preview) {
  if (preview == nullptr) return;
  try {
    // The font goes with the document: nothing is written into it.
    DestroyAddTextInfo(preview->text, true);
    preview->text = nullptr;
    if (preview->doc != nullptr) {
      PDDoc doc = preview->doc;
      preview->doc = nullptr;
      PDDocClose(doc);
    }
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8("Internal error (CleanupTextBloockPreview), please report", e.code());
  }
  DestroyPageMergeInfo(preview->merge);
  const double scale = preview->scale;  // the dialog's, kept for the next preview
  *preview = SMergeDialogTextBlockPreviewInfo{};
  preview->scale = scale;
}

bool CleanupTextBlockPreviewComparingAllChars(SMergeDialogTextBlockPreviewInfo* preview, const char* chars) {
  const char* held = preview->text != nullptr ? AddTextInfoGetAllChars(preview->text) : nullptr;
  if (held != nullptr && AllUtf8CharsInString(chars != nullptr ? chars : "", held)) return false;
  CleanupTextBlockPreview(preview);
  return true;
}
