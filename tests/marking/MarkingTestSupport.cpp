// Helpers of the page-preparation tests (see MarkingTestSupport.h).
#include "MarkingTestSupport.h"

#include <cstring>

#include "PdfTestSupport.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabValues.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "shell/ExportedPageSize.h"

// Takes over the manager and frees it on return, but just borrows the parameters. Returns false
// when the run was cancelled; an exception passes through to the caller.
bool RunOnDoc(SZvCab* manager, SZvCab* params, PDDoc doc) {
  ZvCabPtr owned(manager);
  ZvCabPtr process(ZvCabNewInner());
  SZvCab* control = ZvCabNewInner();
  ZvCabCopy(ZvCabGetCab(manager, "Control"), control);
  ZvCabPutCab(process.get(), "Control", control);
  SZvCab* copy = ZvCabNewInner();
  ZvCabCopy(params, copy);
  // The document goes into the copy, so the caller's parameters stay as they were and can be used
  // for another run.
  ProcManSetSourcePDDoc(copy, doc);
  ZvCabPutCab(process.get(), "Params", copy);
  ProcManRunProcess(process.get());
  return !ProcManIsCancelled(process.get());
}

// Pages count from 0. A box the page lacks reads as its crop box, and the edges come back in the
// page's own units, sorted as left, bottom, right, top.
std::array<double, 4> BoxOf(PDDoc doc, int page, const char* name) {
  PDPage p = ZvPDDocAcquirePage(doc, page);
  ASFixedRect r{};
  if (std::strcmp(name, "MediaBox") == 0) {
    PDPageGetMediaBox(p, &r);
  } else if (!ZvPDPageGetBox(p, ASAtomFromString(name), &r)) {
    PDPageGetCropBox(p, &r);
  }
  PDPageRelease(p);
  NormaliseRect(&r);
  return {r.left / 65536.0, r.bottom / 65536.0, r.right / 65536.0, r.top / 65536.0};
}

int RotateOf(PDDoc doc, int page) {
  PDPage p = ZvPDDocAcquirePage(doc, page);
  const int rotate = PDPageGetRotate(p);
  PDPageRelease(p);
  return rotate;
}

void PutBlankSize(SZvCab* params, const char* key, double width, double height) {
  STemplateInfo info{};
  info.blank = true;
  // The cast cuts off what 16.16 can't hold; whole sizes such as 595 are exact.
  info.blankWidth = static_cast<ASFixed>(width * 65536);
  info.blankHeight = static_cast<ASFixed>(height * 65536);
  ExportPageSizeFromTemplateInfo(params, key, &info);
}

std::string MakeTextPages(const std::string& path, const std::vector<std::string>& texts, double width, double height,
                          const std::string& extra) {
  // Texts go into a PDF string unescaped, so a backslash or an unpaired parenthesis would break
  // the content.
  std::vector<FixturePage> pages;
  for (const std::string& text : texts)
    pages.push_back({"<< /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) + "] " + extra + " >>",
                     {"BT /F1 12 Tf 5 5 Td (" + text + ") Tj ET"}});
  return MakeFixturePdf(path, pages);
}
