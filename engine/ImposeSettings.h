// The settings every imposition honours around the page merge: the PDF/X
// mode (keep a PDF/X source's identification in the imposed result and refuse
// combinations that would break it), the per-imposition preference overrides
// a command's parameters carry, the bleed mode (prompt, use or ignore the
// pages' bleed) and page sizes measured the way the bleed mode says.
//
// What lives above the engine reaches it through registered procedures: the
// shell's per-imposition preferences, the bleed prompt and the opening of a
// template's background document. Until they are registered the overrides
// change nothing, a Prompt bleed mode goes on as "Use", and no template
// background is opened.
#pragma once
#include <cstddef>

#include "host/api/HostCalls.h"

struct SZvCab;
struct STemplateInfo;

// ---- PDF/X (every check allows everything unless gPDFXMode is 1)
// False, after showing "pdfx.error.notallowed", when the mode is 1 and the document is PDF/X.
ASBool AllowPDFXBreakingOperation(PDDoc doc);
// True when imposing source into target keeps PDF/X; otherwise shows the
// reasons as one error message and answers false. A host failure during the
// check is reported ("pdfx.task.verify") and answers true.
ASBool VerifyPDFBeforeImposition(PDDoc source, PDDoc target);
// The same for a background document placed under the target's pages.
ASBool VerifyBackgroundBeforeImposition(PDDoc target, PDDoc background);
// Mode 1: copies the source's PDF/X document settings into the imposed
// document and gives its pages the PDF/X page settings (unless neither is
// PDF/X). A failure is reported ("pdfx.task.updatepdfx") and ends the copy.
void PreservePDFXIntoImposedDoc(PDDoc source, PDDoc imposed);
// Mode 1 and a template with a background: preserves the background's PDF/X into the document.
void PreservePDFXFromTemplateUsedToCreateDocument(STemplateInfo* templateInfo, PDDoc doc);
// A new document with its metadata prefixes brought up to date; with mode 1
// and a source, the source's PDF/X is preserved into it. Null when the host
// made no document in that case. The caller closes it.
PDDoc PDDocCreatePerhapsClonePDFX(PDDoc source);
// Writes a short description of the document's PDF/X class into buffer (at
// most size - 1 bytes, always terminated); answers whether it is PDF/X.
// emptyCheck: a non-PDF/X document that could become PDF/X says so.
ASBool PDFXClassFormat(PDDoc doc, ASBool emptyCheck, char* buffer, std::size_t size);

// ---- Per-imposition preference overrides
// Saves the current per-imposition values into a new cabinet (the caller
// passes it to PerImpositionPrefsEnd) and applies the overrides of params.
SZvCab* PerImpositionPrefsStart(SZvCab* params);
// Applies the saved values again and destroys the cabinet; null is ignored.
void PerImpositionPrefsEnd(SZvCab* saved);
struct PerImpositionPrefsRestorer {  // restores at scope exit, also when an error passes
  SZvCab* saved;
  ~PerImpositionPrefsRestorer() { PerImpositionPrefsEnd(saved); }
};

// ---- The preferences one imposition runs with
// What placing pages reads of the imposition preferences, with the overrides
// of the run's parameters applied. A run reads it once when it starts and
// hands it down, so that no function deep in the run looks the preferences up
// for itself. (Code below the engine, such as the page transforms, still reads
// the globals, which the run keeps set to these values while it lasts.)
struct SImpositionPrefs {
  ASInt32 useFormXObjects = 0;          // gImpositionUseFormXObjects
  ASInt32 fieldsOption = 3;             // gImpositionFieldsOption (EFieldsWhich)
  bool applyTr2Fix = true;              // gApplyTr2Fix
  bool removeStructureInNewDoc = true;  // gRemoveStructureInNewDoc
  double nupSheetTolerance = 0.01;      // gNupSheetTolerance, points
  ASInt32 bleedMode = 0;                // gBleedImposingMode
};
// The values in force now.
SImpositionPrefs ImpositionPrefsCurrent();
// The preferences of one run: applies the per-imposition overrides of params
// for as long as it lives (the user's own values come back when it goes, also
// when an error passes) and holds the values in force meanwhile.
class ImpositionPrefsScope {
 public:
  explicit ImpositionPrefsScope(SZvCab* params)
      : restorer_{PerImpositionPrefsStart(params)}, prefs_(ImpositionPrefsCurrent()) {}
  ImpositionPrefsScope(const ImpositionPrefsScope&) = delete;
  ImpositionPrefsScope& operator=(const ImpositionPrefsScope&) = delete;
  const SImpositionPrefs& prefs() const { return prefs_; }

 private:
  PerImpositionPrefsRestorer restorer_;
  SImpositionPrefs prefs_;
};

// ---- Bleed mode
// True when the page's crop box differs from its trim box (a page without a
// TrimBox reads its crop box as trim box); for a document, when any page's
// does (examined from the last page to the first).
bool PDPageCropNeTrim(PDPage page);
bool PDDocCropNeTrim(PDDoc doc);
// The bleed modes (the preference gBleedImposingMode and "BleedMode" atoms).
enum : ASInt32 { kBleedModePrompt = 0, kBleedModeUse = 1, kBleedModeIgnore = 2 };
// The effective bleed mode of a run: "BleedMode" of params ("Use" or
// "Ignore"; any other value counts as "Prompt") when present, else the preference.
ASInt32 ImpositionBleedModeOf(SZvCab* params);
// Resolves a Prompt bleed mode before imposing (the page, or every page of
// the document when page is null): 1 to go on, 0 when the user cancelled.
// The answer is stored in params as "BleedMode".
ASInt32 ImpositionBleedModeCheck(PDDoc doc, PDPage page, SZvCab* params);

// ---- Page sizes by the bleed mode (the crop box when the mode is Ignore)
// Every size here is in points, a page's /UserUnit applied, as pages are placed.
// The displayed width and height of the chosen box (EWhichSize).
void GetTranslatedPageSizeX(PDPage page, ASFixedPoint* size, ASInt32 which);
void GetTranslatedPageSizeByPageNumX(PDDoc doc, ASInt32 pageNumber, ASFixedPoint* size, ASInt32 which);
// The smallest and largest displayed width and height over pages first..last
// (each dimension on its own); the monitor (may be null) ticks once per page
// and a cancel procedure (may be null) answering true ends the walk early.
void GetPageSizesForRangeX(PDDoc doc, ASInt32 which, ASInt32 first, ASInt32 last, ASFixedPoint* smallest,
                           ASFixedPoint* largest, ASProgressMonitor monitor, void* monitorData, ASCancelProc cancel,
                           void* cancelData);
// The box whose sizes the bleed mode gives for which: the crop box when the bleed is ignored.
ASInt32 ImpositionSizeBox(ASInt32 which, const SImpositionPrefs& prefs);
// Every page's displayed size into *sizes (one per page plus a spare,
// allocated with ASmalloc: the caller frees it) with the status box's
// progress; *allSame tells whether all are the same to 1/256 point. 0 when
// the user cancelled (the sizes read so far are still handed over), else 1.
ASInt32 GetAllPageSizesWithStatusX(PDDoc doc, ASFixedPoint** sizes, ASBool* allSame, ASInt32 which);

// ---- Procedures registered from above the engine
struct SImposeSettingsHooks {
  // The shell's per-imposition keys: write the current values into cab; apply the keys cab holds.
  void (*fillPerImpositionPrefs)(SZvCab* cab);
  void (*setPerImpositionPrefs)(SZvCab* cab);
  // The bleed prompt: true when confirmed, the choice left in values as "BleedMode".
  bool (*bleedPrompt)(SZvCab* values);
  // The template's background document (owned by the template record), or null.
  PDDoc (*templateBackground)(STemplateInfo* templateInfo);
};
// Installs the procedures (null: none); the record must outlive its use.
void SetImposeSettingsHooks(const SImposeSettingsHooks* hooks);
// The procedures installed (null: none).
const SImposeSettingsHooks* GetImposeSettingsHooks();
