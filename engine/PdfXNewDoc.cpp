// New documents that keep a source's PDF/X identification.
#include "engine/PdfXNewDoc.h"

#include "commands/CommandSeams.h"
#include "pdf/pdfx/PdfX.h"

PDDoc PDDocCreatePerhapsClonePDFX(PDDoc source) {
  PDDoc doc = PDDocCreate();
  if (doc == nullptr) return nullptr;
  try {
    MungeMetadataAfterPDDocCreate(doc);
    // An empty target can still become PDF/X: validation 1 means the source is no PDF/X either.
    if (gPDFXMode == 1 && source != nullptr && PDFXImpositionValidation(source, doc) != 1)
      PDFXImpositionDocumentSetting(source, doc);
  } catch (...) {
    PDDocClose(doc);
    throw;
  }
  return doc;
}
