// Sample documents (see SampleDocument.h): numbered pages whose content
// stream is written here line by line, and the document around them.
#include "shell/SampleDocument.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/glue/Holders.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "engine/SheetWriting.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/fonts/BaseFonts.h"

namespace {

ASInt32 gTestDocumentNumber = 0;

// The number with that many decimals, as C's "%.Nf" gives it in the C locale.
std::string Fixed(double value, int decimals) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// The ruler labels in Shift-JIS for the default Japanese font.
constexpr char kInchJapanese[] = "\x83\x43\x83\x93\x83\x60";            // inch
constexpr char kPointsJapanese[] = "\x83\x7C\x83\x43\x83\x93\x83\x67";  // points
constexpr char kMmJapanese[] = "\x83\x7E\x83\x8A";                      // millimetres

bool JapaneseMode() { return std::strcmp(GetSystemMessage("common.language"), "JP") == 0; }

// The font dictionary of the sample pages, made once per document.
CosObj SampleFont(CosDoc cosDoc, bool japanese) {
  const ASInt32 code = japanese ? kDefaultJapanese : kHelveticaBold;
  const ASAtom key = ASAtomFromString(japanese ? "VELM_SampleFontJap" : "VELM_SampleFontHB");
  CosObj font = CachedDocObject(cosDoc, key);
  if (CosObjGetType(font) == CosDict) return font;
  font = BaseFontDict(cosDoc, code);
  SetCachedDocObject(cosDoc, key, font);
  return font;
}

// Gives the page its resources: the font "HB" and the procedure sets.
void PutSampleResources(PDPage page, CosObj font) {
  CosObj pageDict = PDPageGetCosObj(page);
  CosDoc cosDoc = CosObjGetDoc(pageDict);
  CosObj fonts = CosNewDict(cosDoc, false, 1);
  CosDictPut(fonts, ASAtomFromString("HB"), font);
  CosObj procSet = CosNewArray(cosDoc, false, 2);
  CosArrayPut(procSet, 0, CosNewName(cosDoc, false, ASAtomFromString("PDF")));
  CosArrayPut(procSet, 1, CosNewName(cosDoc, false, ASAtomFromString("Text")));
  CosObj resources = CosNewDict(cosDoc, false, 2);
  CosDictPut(resources, ASAtomFromString("Font"), fonts);
  CosDictPut(resources, ASAtomFromString("ProcSet"), procSet);
  CosDictPut(pageDict, ASAtomFromString("Resources"), resources);
}

}  // namespace

std::string SamplePageContent(double width, double height, ASInt32 pageNumber, bool rulers, bool japanese) {
  std::string s;
  s += "/VELM_testdata BMC\n";
  s += "q 10 w 0.9 g 0 G\n";
  s += "0 0 " + Fixed(width, 2) + " " + Fixed(height, 2) + " re B\n";
  s += "0 g\n";
  s += "BT\n";
  s += "/HB 100 Tf\n";
  s += "72 " + Fixed(height - 150, 0) + " TD\n";
  s += "(" + std::to_string(pageNumber) + ") Tj\n";
  s += "ET\n";
  if (rulers) {
    const std::string inch = EscapeImpositionText(japanese ? kInchJapanese : GetSystemMessage("util1.onelongin"));
    const std::string points = EscapeImpositionText(japanese ? kPointsJapanese : GetSystemMessage("util1.longpts"));
    const std::string mm = EscapeImpositionText(japanese ? kMmJapanese : GetSystemMessage("util1.longmm"));
    s += "Q q\n";
    s += ".3 w 72 72 " + Fixed(width - 144, 1) + " " + Fixed(height - 144, 1) + " re S\n";
    s += "BT\n";
    s += "/HB 12 Tf 74 74 TD (1 " + inch + " = 72 " + points + ") Tj\n";
    s += "ET\n";
    s += "Q q\n";
    s += ".3 w 56.7 56.7 " + Fixed(width - 113.4, 1) + " " + Fixed(height - 113.4, 1) + " re S\n";
    s += "BT\n";
    s += "/HB 12 Tf 58.5 58.5 TD (20 " + mm + ") Tj\n";
    s += "ET\n";
  }
  s += "Q\n";
  s += "EMC\n";
  return s;
}

// The information entry "Creator" of the documents the plug-in makes: a fixed text, not the product
// string (which the message table can rename), so that files made by every language's plug-in agree.
const char* VFCreator() { return "Velmar Folidor 5.3r"; }

ASInt32 NextTestDocumentNumber() { return ++gTestDocumentNumber; }
void ResetTestDocumentNumberForTest() { gTestDocumentNumber = 0; }

bool CreateTestFile(ASFixed width, ASFixed height, ASInt32 count, bool rulers, PDDoc* outDoc, bool openInWindow,
                    bool showStatus) {
  if (outDoc) *outDoc = nullptr;
  if (count < 1) return false;
  PDDocPtr doc(PDDocCreate());
  PDDocSetInfo(doc.get(), "Creator", VFCreator(), static_cast<ASInt32>(std::strlen(VFCreator())));
  const bool japanese = JapaneseMode();
  const double w = width / 65536.0, h = height / 65536.0;
  ASProgressMonitor monitor = nullptr;
  void* monitorData = nullptr;
  if (showStatus) {
    SetStatusBoxTextUtf8(FormatSystemMessage("imputil1.stat.creatingsampledocument", {count}).c_str());
    monitor = StatusBoxGetProgressMonitor(&monitorData, true);
    monitor->beginOperation(monitorData);
    monitor->setDuration(count, monitorData);
  }
  {
    // The status box ends on every way out, before the document closes.
    auto endStatus = ScopeGuard([&] {
      if (!showStatus) return;
      monitor->endOperation(monitorData);
      CloseStatusBox();
    });
    CosDoc cosDoc = PDDocGetCosDoc(doc.get());
    const CosObj font = SampleFont(cosDoc, japanese);
    const ASFixedRect mediaBox{0, height, width, 0};
    for (ASInt32 k = 1; k <= count; ++k) {
      if (showStatus && CheckStatusBoxCancel(nullptr)) {
        ErrMessageUTF8(FormatSystemMessage("imputil1.samplecancelled", {k - 1}).c_str());
        break;
      }
      PDPagePtr page(ZvPDDocCreatePage(doc.get(), k - 2, mediaBox));
      PutSampleResources(page.get(), font);
      const std::string content = SamplePageContent(w, h, k, rulers, japanese);
      ZvPDPageReplaceCosContents(page.get(), MakeStreamFromData(cosDoc, content.data(), content.size()), false);
      if (showStatus) monitor->setCurrValue(k, monitorData);
    }
  }
  if (openInWindow) {
    const std::string title = FormatSystemMessage("imputil1.title.sampledocument", {NextTestDocumentNumber()});
    ASText text = ASTextNewFromUTF8(title.c_str());
    auto destroyText = ScopeGuard([text] { ASTextDestroy(text); });
    if (AVDocOpenFromPDDoc(doc.get(), text) == nullptr) return false;
  }
  // The window owns the document once it opened; else the caller does.
  if (outDoc) *outDoc = doc.get();
  if (openInWindow || outDoc) (void)doc.release();
  return true;
}
