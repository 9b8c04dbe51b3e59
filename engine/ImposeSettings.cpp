// PDF/X checks and preservation, per-imposition preference overrides, the
// bleed-mode check and page sizes by the bleed mode. The PDF/X facts
// (classes, validation bits, the copying of settings) come from the PDF/X
// module; this one decides, by the user's PDF/X mode, what to refuse, what
// to tell the user and what to copy.
#include "engine/ImposeSettings.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/glue/Holders.h"
#include "engine/ImposePrefs.h"
#include "host/api/HostException.h"
#include "pdf/PageBoxes.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"
#include "pdf/pdfx/PdfX.h"

namespace {

// Borrowed, not copied: the table must outlive its use here. It stays null until the hooks are
// set, so each use tests the table and then the one entry it needs.
const SImposeSettingsHooks* gHooks = nullptr;

// Indexed by the bleed mode (0, 1, 2, as in gBleedImposingMode): the position of a matching name
// is returned as the mode, and the same index picks the name to store, so the order is fixed.
constexpr const char* kBleedModeNames[] = {"Prompt", "Use", "Ignore"};
constexpr std::size_t kReasonLimit = 999;

// The gate of the whole PDF/X part: in any other mode the checks below let everything pass and no
// settings are copied.
bool PreserveAll() { return gPDFXMode == 1; }

struct ReasonLine {
  ASInt32 bit;
  const char* key;
};

// One error message: the header, then the line of each bit set, in the
// order given; the unknown-error line when no listed bit gave one.
void ShowReasons(ASInt32 bits, const char* header, const ReasonLine* lines, std::size_t count) {
  std::string text = GetSystemMessage(header);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    if ((bits & lines[i].bit) == 0) continue;
    text += GetSystemMessage(lines[i].key);
    any = true;
  }
  // Reached when the caller refused because of a bit that its table does not list; the message
  // then still gives some reason below its header.
  if (!any) text += GetSystemMessage("pdfx.line.unknownerror");
  text.resize(UTF8CutLength(text.c_str(), text.size(), kReasonLimit));
  ErrMessageUTF8(text.c_str());
}

// The validation bits, or -1 after reporting a host failure.
ASInt32 Validation(PDDoc source, PDDoc target) {
  // The -1 has every bit set, so callers must test for a negative answer before they mask bits.
  // They treat it as permission to go on, since the user has already been told of the failure.
  try {
    return PDFXImpositionValidation(source, target);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("pdfx.task.verify"), e.code());
    return -1;
  }
}

bool SameRect(const ASFixedRect& a, const ASFixedRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Reads the preferences anew at each call, so a bleed mode overridden for one imposition counts at
// once.
ASInt32 WhichBox(ASInt32 which) { return ImpositionSizeBox(which, ImpositionPrefsCurrent()); }

// A 16.16 value rounded up to a multiple of 1/256 point.
std::int64_t RoundUp256(ASFixed v) {
  // One 1/256 point is 256 units of a 16.16 value: 1 gives 256, 256 stays 256, and -257 gives
  // -256, because cutting a negative value towards zero already rounds it up. The 64-bit type
  // keeps the negation and the added 256 from overflowing at the ends of the range.
  const std::int64_t x = v;
  const std::int64_t down = x >= 0 ? x / 256 * 256 : -((-x) / 256 * 256);
  return down < x ? down + 256 : down;
}

}  // namespace

// With null, preference overrides do nothing, template backgrounds are passed over and the bleed
// question is answered with "Use".
void SetImposeSettingsHooks(const SImposeSettingsHooks* hooks) { gHooks = hooks; }
const SImposeSettingsHooks* GetImposeSettingsHooks() { return gHooks; }

// ---- PDF/X

ASBool AllowPDFXBreakingOperation(PDDoc doc) {
  // Anything but kPDFXNone is refused, so a file of an unknown PDF/X class is protected too.
  if (!PreserveAll() || GetFilePDFXClassification(doc) == kPDFXNone) return true;
  ErrMessageUTF8(GetSystemMessage("pdfx.error.notallowed"));
  return false;
}

ASBool VerifyPDFBeforeImposition(PDDoc source, PDDoc target) {
  if (!PreserveAll()) return true;
  const ASInt32 bits = Validation(source, target);
  // Two documents that are both not PDF/X have nothing to mismatch, so that bit alone is no reason
  // to refuse.
  if (bits < 0 || (bits & ~kPDFXValNeither) == 0) return true;
  static const ReasonLine lines[] = {
      {kPDFXValTargetOnly, "pdfx.line.sourcenotpdfx"},      {kPDFXValSourceOnly, "pdfx.line.targetnotpdfx"},
      {kPDFXValUnknownVersion, "pdfx.line.unknownversion"}, {kPDFXValIncompatible, "pdfx.line.incompatibleversions.1"},
      {kPDFXValTrapped, "pdfx.line.mismatch.trap.2"},       {kPDFXValOutputIntents, "pdfx.line.mismatch.intent.2"},
  };
  ShowReasons(bits, "pdfx.error.header", lines, std::size(lines));
  return false;
}

ASBool VerifyBackgroundBeforeImposition(PDDoc target, PDDoc background) {
  if (!PreserveAll()) return true;
  const ASInt32 bits = Validation(background, target);
  // The background is passed as the source, so "source only" means a PDF/X background on a target
  // that is not PDF/X. That is accepted here, while VerifyPDFBeforeImposition refuses the same
  // bit.
  if (bits < 0 || (bits & ~(kPDFXValNeither | kPDFXValSourceOnly)) == 0) return true;
  static const ReasonLine lines[] = {
      {kPDFXValTargetOnly, "pdfx.line.bgnotpdfx"},
      {kPDFXValUnknownVersion, "pdfx.line.unknownversion"},
      {kPDFXValIncompatible, "pdfx.line.incompatibleversions.2"},
      {kPDFXValTrapped, "pdfx.line.mismatch.trap.1"},
      {kPDFXValOutputIntents, "pdfx.line.mismatch.intent.1"},
  };
  ShowReasons(bits, "pdfx.error.backgroundunusable", lines, std::size(lines));
  return false;
}

void PreservePDFXIntoImposedDoc(PDDoc source, PDDoc imposed) {
  if (!PreserveAll() || source == nullptr || imposed == nullptr) return;
  try {
    // Calls the validation directly rather than through Validation, so that a failure is reported
    // once, by the handler below, as a failed update. Host errors end there: the caller is not
    // told, and settings copied before the error stay in the document.
    if (PDFXImpositionValidation(source, imposed) == kPDFXValNeither) return;
    PDFXImpositionDocumentSetting(source, imposed);
    const ASInt32 count = PDDocGetNumPages(imposed);
    for (ASInt32 i = 0; i < count; ++i) {
      const PDPagePtr holder(PDDocAcquirePage(imposed, i));
      PDFXImpositionPageSetting(holder.get());
    }
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("pdfx.task.updatepdfx"), e.code());
  }
}

void PreservePDFXFromTemplateUsedToCreateDocument(STemplateInfo* templateInfo, PDDoc doc) {
  if (!PreserveAll() || templateInfo == nullptr || templateInfo->blank) return;
  if (gHooks == nullptr || gHooks->templateBackground == nullptr) return;
  PDDoc background = nullptr;
  try {
    background = gHooks->templateBackground(templateInfo);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("pdfx.task.updatepdfx"), e.code());
    return;
  }
  // The background plays the part of the source, so its settings pass to the document by the same
  // path as those of an imposed file.
  if (background != nullptr) PreservePDFXIntoImposedDoc(background, doc);
}

PDDoc PDDocCreatePerhapsClonePDFX(PDDoc source) {
  // The holder keeps the document until the last line, so an error on the way does not leak it;
  // release then makes the caller the owner. The document has no pages yet, so only document-level
  // settings are copied from the source.
  PDDocPtr doc(PDDocCreate());
  if (doc == nullptr) return nullptr;
  MungeMetadataAfterPDDocCreate(doc.get());
  if (source != nullptr) PreservePDFXIntoImposedDoc(source, doc.get());
  return doc.release();
}

// The answer does not depend on the buffer, which may be null when only the yes or no is wanted.
// An empty file that could become PDF/X gets its own text with emptyCheck, but still answers
// false.
ASBool PDFXClassFormat(PDDoc doc, ASBool emptyCheck, char* buffer, std::size_t size) {
  const ASInt32 cls = GetFilePDFXClassification(doc);
  const char* key = nullptr;
  ASBool isPDFX = true;
  switch (cls) {
    case kPDFXNone:
      key = emptyCheck && EmptyFileCandidateForPDFX(doc) ? "pdfx.shortfileinfo.empty" : "pdfx.shortfileinfo.notpdfx";
      isPDFX = false;
      break;
    case kPDFX1a2001:
    case kPDFX1a2003: key = "pdfx.shortfileinfo.pdfx1a"; break;
    case kPDFX32002:
    case kPDFX32003: key = "pdfx.shortfileinfo.pdfx3"; break;
    case kPDFX4: key = "pdfx.shortfileinfo.pdfx4"; break;
    case kPDFX4p: key = "pdfx.shortfileinfo.pdfx4p"; break;
    case kPDFX5g: key = "pdfx.shortfileinfo.pdfx5g"; break;
    case kPDFX5n: key = "pdfx.shortfileinfo.pdfx5n"; break;
    case kPDFX5pg: key = "pdfx.shortfileinfo.pdfx5pg"; break;
    case kPDFXUnknown: key = "pdfx.shortfileinfo.unknownpdfx"; break;
    default: break;  // no description; the buffer is left alone
  }
  if (key != nullptr && buffer != nullptr && size > 0) UTF8CopyTerm(buffer, size, GetSystemMessage(key));
  return isPDFX;
}

// ---- Per-imposition preference overrides

SZvCab* PerImpositionPrefsStart(SZvCab* params) {
  // Overrides applied only in part are taken back when applying them fails.
  PerImpositionPrefsRestorer saved{ZvCabNewInner()};
  // The present values must be read before the overrides are applied, or there would be nothing to
  // go back to. The cabinet is returned even without hooks, and the caller hands it to
  // PerImpositionPrefsEnd.
  if (gHooks != nullptr && gHooks->fillPerImpositionPrefs != nullptr) {
    gHooks->fillPerImpositionPrefs(saved.saved);
    if (params != nullptr && gHooks->setPerImpositionPrefs != nullptr) gHooks->setPerImpositionPrefs(params);
  }
  // Taking the cabinet out of the guard passes it to the caller and leaves the overrides in force
  // on the normal way out.
  return std::exchange(saved.saved, nullptr);
}

void PerImpositionPrefsEnd(SZvCab* saved) {
  // Takes ownership first, so the cabinet is freed also when there are no hooks or when applying
  // the values raises.
  const ZvCabPtr owned(saved);
  if (saved != nullptr && gHooks != nullptr && gHooks->setPerImpositionPrefs != nullptr)
    gHooks->setPerImpositionPrefs(saved);
}

SImpositionPrefs ImpositionPrefsCurrent() {
  // A copy by value: a caller holding it is not affected by later changes to the global
  // preferences.
  SImpositionPrefs prefs;
  prefs.useFormXObjects = gImpositionUseFormXObjects;
  prefs.fieldsOption = gImpositionFieldsOption;
  prefs.applyTr2Fix = gApplyTr2Fix != 0;
  prefs.removeStructureInNewDoc = gRemoveStructureInNewDoc != 0;
  prefs.nupSheetTolerance = gNupSheetTolerance;
  prefs.bleedMode = gBleedImposingMode;
  return prefs;
}

// ---- Bleed mode

bool PDPageCropNeTrim(PDPage page) {
  ASFixedRect crop{}, trim{};
  GetPageRect(page, &crop, kSizeCropBox);
  GetPageRect(page, &trim, kSizeTrimBox);
  // An exact comparison of fixed-point edges: a difference of one unit (1/65536 point) already
  // counts as bleed.
  return !SameRect(crop, trim);
}

bool PDDocCropNeTrim(PDDoc doc) {
  // Stops at the first page that differs, but acquires every page when none does; a document
  // without pages answers false.
  for (ASInt32 i = PDDocGetNumPages(doc) - 1; i >= 0; --i) {
    const PDPagePtr holder(PDDocAcquirePage(doc, i));
    if (PDPageCropNeTrim(holder.get())) return true;
  }
  return false;
}

ASInt32 ImpositionBleedModeOf(SZvCab* params) {
  // A "BleedMode" in params wins over the global preference, even when its value is not
  // recognised.
  if (params == nullptr || !ZvCabKnown(params, "BleedMode")) return gBleedImposingMode;
  const char* name = ZvCabGetStringR(params, "BleedMode");
  // Starts at 1 because "Prompt", an unknown name and a null name all end in the same answer
  // below.
  for (ASInt32 i = 1; i < 3 && name != nullptr; ++i)
    if (std::strcmp(name, kBleedModeNames[i]) == 0) return i;
  return kBleedModePrompt;
}

ASInt32 ImpositionBleedModeCheck(PDDoc doc, PDPage page, SZvCab* params) {
  const ASInt32 mode = ImpositionBleedModeOf(params);
  if (mode == kBleedModeUse || mode == kBleedModeIgnore) return 1;
  // Nothing may be asked while messages go to a list or the silent flag is set. The mode then
  // stays at Prompt, for which ImpositionSizeBox keeps the requested box, just as for Use.
  if (AutoMessageGetZvCabListDest(nullptr) != nullptr || gInternalSilentFlag != 0) return 1;

  // Looking through a whole document can be slow, so it comes after the cheap tests, and a given
  // page is checked alone.
  const bool bleeds = page != nullptr ? PDPageCropNeTrim(page) : PDDocCropNeTrim(doc);
  if (!bleeds) return 1;

  if (gHooks == nullptr || gHooks->bleedPrompt == nullptr) {
    // No one to ask: the bleed is used, as the prompt's own default does.
    if (params != nullptr) ZvCabPutAtom(params, "BleedMode", ASAtomFromString(kBleedModeNames[1]));
    return 1;
  }
  ZvCabPtr values(ZvCabNewInner());
  const bool confirmed = gHooks->bleedPrompt(values.get());
  // The choice goes into params only, never into the global preference. A confirmed prompt that
  // brought no value leaves params as it was, and the run still goes on.
  if (confirmed && params != nullptr && ZvCabKnown(values.get(), "BleedMode")) {
    // The prompt may answer with a name or a number; an unknown name, or a number such as 5, falls
    // back to 0, "Prompt".
    ASInt32 chosen = 0;
    if (const char* name = ZvCabGetStringR(values.get(), "BleedMode")) {
      for (ASInt32 i = 0; i < 3; ++i)
        if (std::strcmp(name, kBleedModeNames[i]) == 0) chosen = i;
    } else {
      const ASInt32 value = ZvCabGetInt(values.get(), "BleedMode", 0);
      chosen = value >= 0 && value < 3 ? value : 0;
    }
    ZvCabPutAtom(params, "BleedMode", ASAtomFromString(kBleedModeNames[chosen]));
  }
  return confirmed ? 1 : 0;
}

// ---- Page sizes

ASInt32 ImpositionSizeBox(ASInt32 which, const SImpositionPrefs& prefs) {
  // Ignoring bleed means measuring by the crop box, whichever box the caller asked for.
  return prefs.bleedMode == kBleedModeIgnore ? kSizeCropBox : which;
}

void GetTranslatedPageSizeX(PDPage page, ASFixedPoint* size, ASInt32 which) {
  GetPhysicalPageSize(page, size, WhichBox(which));
}

void GetTranslatedPageSizeByPageNumX(PDDoc doc, ASInt32 pageNumber, ASFixedPoint* size, ASInt32 which) {
  const PDPagePtr page(PDDocAcquirePage(doc, pageNumber));
  GetPhysicalPageSize(page.get(), size, WhichBox(which));
}

// Width and height are compared separately, so the results need not be the size of a real page:
// 612 x 792 and 792 x 612 give a smallest of 612 x 612 and a largest of 792 x 792.
void GetPageSizesForRangeX(PDDoc doc, ASInt32 which, ASInt32 first, ASInt32 last, ASFixedPoint* smallest,
                           ASFixedPoint* largest, ASProgressMonitor monitor, void* monitorData, ASCancelProc cancel,
                           void* cancelData) {
  struct Operation {
    ASProgressMonitor monitor;
    void* data;
    ~Operation() {
      if (monitor != nullptr && monitor->endOperation != nullptr) monitor->endOperation(data);
    }
  };
  if (monitor != nullptr) {
    if (monitor->beginOperation != nullptr) monitor->beginOperation(monitorData);
    if (monitor->setDuration != nullptr) monitor->setDuration(last - first + 1, monitorData);
    if (monitor->setCurrValue != nullptr) monitor->setCurrValue(0, monitorData);
  }
  // Ends the progress on every way out from here, including a cancel or an error while a page is
  // measured.
  Operation operation{monitor, monitorData};
  // Pages 0 to 4 give 5. A reversed range such as 5 to 2 gives 1, so the first page is still
  // measured and both results are set.
  const ASInt32 count = (first > last ? first : last) - first + 1;
  for (ASInt32 i = 0; i < count; ++i) {
    ASFixedPoint size{};
    {
      const PDPagePtr holder(PDDocAcquirePage(doc, first + i));
      GetPhysicalPageSize(holder.get(), &size, WhichBox(which));
    }
    if (i == 0) {
      *smallest = size;
      *largest = size;
    } else {
      if (size.h < smallest->h) smallest->h = size.h;
      if (size.v < smallest->v) smallest->v = size.v;
      if (size.h > largest->h) largest->h = size.h;
      if (size.v > largest->v) largest->v = size.v;
    }
    if (monitor != nullptr && monitor->setCurrValue != nullptr) monitor->setCurrValue(i + 1, monitorData);
    // Asked after the page is counted in, so a cancelled run leaves the extremes of the pages read
    // so far.
    if (cancel != nullptr && cancel(cancelData)) break;
  }
}

ASInt32 GetAllPageSizesWithStatusX(PDDoc doc, ASFixedPoint** sizes, ASBool* allSame, ASInt32 which) {
  const ASInt32 count = PDDocGetNumPages(doc);
  *sizes = static_cast<ASFixedPoint*>(ASmalloc(sizeof(ASFixedPoint) * static_cast<std::size_t>(count + 1)));
  // The array has one element more than there are pages, so the request is never for zero bytes
  // and null can only mean a lack of memory.
  if (*sizes == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  // Pages not reached before a cancel keep a size of 0 x 0.
  std::memset(*sizes, 0, sizeof(ASFixedPoint) * static_cast<std::size_t>(count + 1));
  *allSame = true;

  const SCmdStatusBox* box = CmdStatusBox();
  void* data = nullptr;
  ASProgressMonitor monitor =
      box != nullptr && box->getProgressMonitor != nullptr ? box->getProgressMonitor(&data, true) : nullptr;
  if (box != nullptr && box->setText != nullptr) box->setText(GetSystemMessage("util.3.status.readingpagesizes"));
  struct Status {
    const SCmdStatusBox* box;
    ASProgressMonitor monitor;
    void* data;
    ~Status() {
      if (monitor != nullptr && monitor->endOperation != nullptr) monitor->endOperation(data);
      if (box != nullptr && box->close != nullptr) box->close();
    }
  } status{box, monitor, data};
  if (monitor != nullptr) {
    if (monitor->beginOperation != nullptr) monitor->beginOperation(data);
    if (monitor->setDuration != nullptr) monitor->setDuration(count, data);
  }
  auto cancelled = [&] { return box != nullptr && box->checkCancel != nullptr && box->checkCancel(data); };
  // On a failure the caller gets no array, so nothing is left to free.
  struct Sizes {
    ASFixedPoint** sizes;
    bool keep = false;
    ~Sizes() {
      if (!keep) {
        ASfree(*sizes);
        *sizes = nullptr;
      }
    }
  } owner{sizes};
  for (ASInt32 i = 0; i < count; ++i) {
    if (monitor != nullptr && monitor->setCurrValue != nullptr) monitor->setCurrValue(i, data);
    ASFixedPoint& size = (*sizes)[i];
    {
      const PDPagePtr holder(PDDocAcquirePage(doc, i));
      GetPhysicalPageSize(holder.get(), &size, WhichBox(which));
    }
    if (i > 0) {
      const ASFixedPoint& before = (*sizes)[i - 1];
      // Comparing neighbours is enough, since equal rounded values stay equal along the whole
      // chain. Widths 100 and 200 units above 612 points both round to 256 units above and count
      // as the same; exactly 612 points rounds to itself and differs from them.
      if (RoundUp256(size.h) != RoundUp256(before.h) || RoundUp256(size.v) != RoundUp256(before.v)) *allSame = false;
    }
    if (cancelled()) break;
  }
  // Asked once more after the loop, so that a cancel during the last page is noticed too.
  const bool stopped = cancelled();
  // Also set after a cancel: the answer is then 0, but the caller still receives the array, partly
  // filled, and has to free it.
  owner.keep = true;
  return stopped ? 0 : 1;
}
