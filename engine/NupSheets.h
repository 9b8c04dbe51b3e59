// N-up and step-and-repeat sheet production: turns a computed layout into
// sheets written through one page-merge record, each with an optional
// background page, the cells with their bleed limited towards their
// neighbours, frames, and crop marks placed by their neighbours; in a new
// document that opens in a window, or in the source document itself.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ImposeSettings.h"
#include "engine/NupSpacing.h"
#include "engine/PageMerge.h"
#include "host/api/HostCalls.h"

struct SZvCab;
struct SCropMarkDesc;

// One cell of the sheet being built.
struct SSheetLayoutItem {
  ASFixedRect cellRect;      // left, top, right, bottom on the sheet (origin bottom left)
  ASFixedMatrix cellMatrix;  // scale, 0, 0, scale, left, bottom
  ASInt32 pageNumber;        // 0-based in the working document
  EWhatRotate rotate;        // carried, not applied
};

// Always on: cells get bleed limits towards their neighbours.
extern ASInt16 nupChokeBleeds;
// Title counters of new n-up and step-and-repeat documents (start at 1).
extern ASInt32 imposedDocNumber;
extern ASInt32 repeatDocNumber;

// ---- Runs
// What one n-up or step-and-repeat run reads of its source, once, at its
// start: every page's size (the trim box, or the crop box when the bleed is
// ignored), whether they are all one size, and the preferences it runs with.
struct SNupRun {
  std::vector<ASFixedPoint> pageSizes;
  bool allSameSize = true;
  bool complete = true;  // false when the user cancelled while the sizes were read
  SImpositionPrefs prefs;
};
// Reads the run record of doc with the preferences in force now (the
// status box shows the reading); host errors pass on.
SNupRun NupRunRead(PDDoc doc);
// Runs the whole layout on doc (spacing filled by the caller except
// pageCount); wantGrids for step-and-repeat. A cancel or an error leaves doc
// as it was; errors pass on after the cleanup. Answers false when the run
// stopped without making its sheets (Escape while the sizes were read or the
// sheets made, a background the PDF/X check refuses), true otherwise. The
// first form reads the run record itself; the second takes the one the
// caller read from doc.
bool NupDoLayout(PDDoc doc, bool newDocument, SNupSpacing* spacing, SZvCab* params, bool wantGrids);
bool NupDoLayout(const SNupRun& run, PDDoc doc, bool newDocument, SNupSpacing* spacing, SZvCab* params, bool wantGrids);
// Pages whose trim box is narrower or lower than this (1 point, 16.16) have
// nothing to place: the runs refuse them.
inline constexpr ASFixed kNupSmallestPageSide = 65536;
// Raises an error naming the first page (1-based) of the sizes whose width or
// height is below kNupSmallestPageSide; returns when there is none.
void NupRefusePagesWithoutArea(const ASFixedPoint* pageSizes, ASInt32 count);
// The most copies one step-and-repeat sheet holds: each placement takes a
// name ("Sn") of the host's name table, which holds 65,534 names, and the
// document's other names and renamed resources need room too.
inline constexpr ASInt32 kNupMostCopiesOnASheet = 60000;
// Raises "pagemg.4.toomanycopies" (the limit and the copies asked for on
// the fullest sheet) when a step-and-repeat layout, as calculated, puts more
// than kNupMostCopiesOnASheet copies on a sheet; returns otherwise.
void NupRefuseCrowdedSheets(const SNupSpacing& spacing);
// One computed layout to write as sheets: the document written to, the
// layout record and its arrays, the parameters (alignment, mirroring,
// "Interactive"; may be null) and the preferences of the run.
struct SNupSheetsPlan {
  PDDoc doc = nullptr;
  SNupSpacing* spacing = nullptr;
  SZvCab* params = nullptr;
  SNupLayoutArrays layout;
  SImpositionPrefs prefs;
};
// The new-document run: copies the pages of plan.doc into a new document, imposes, opens it in a window.
// False when it stopped (cancelled or background refused) with nothing made.
bool NupSpacingSimple(const SNupSheetsPlan& plan);
// The in-place run: the sheets replace the pages of plan.doc. False as above, plan.doc unchanged.
bool NupSpacingSimpleInplace(const SNupSheetsPlan& plan);
// Progress through the cells of a run: the monitor's value is the number of
// cells placed so far, and cancel (when given) is asked before every cell of
// a sheet but its first (the sheet walk asks before each page), so that a
// sheet of many copies shows its progress and stops part way.
struct SNupCellProgress {
  ASProgressMonitor monitor = nullptr;
  void* monitorData = nullptr;
  ASCancelProc cancel = nullptr;
  void* cancelData = nullptr;
  std::int64_t placed = 0;
};
// Writes the sheets after the last page of plan.doc (the layout's positions
// are aligned first). progress.cancel answering true stops the run; answers
// false then (true when every sheet was written). newDocument selects the
// delete flags for the background pages. On an error the sheets of this call
// are removed again and the error passes on.
bool NupSpacingPerform(const SNupSheetsPlan& plan, SNupCellProgress progress, bool newDocument);
// Merges the cells of one sheet with their bleed limits (doc is not used).
// With progress: false when cancel answered true (the sheet is left unfinished).
bool NupSpacingPerformFromLayout(PDDoc doc, const SNupSpacing* spacing, SPageMergeInfo* merge,
                                 const SSheetLayoutItem* items, ASInt32 count, SNupCellProgress* progress = nullptr);

// ---- Cells and marks
// The bleed limits (left, top, right, bottom; 16.16 in sheet units, -65536
// for no limit) of item index against the other cells of the list.
ASFixedRect NupCellBleedChoke(const SSheetLayoutItem* items, ASInt32 count, ASInt32 index);
// True when any item's cell overlaps rect with positive area.
bool RectInList(const ASFixedRect& rect, const SSheetLayoutItem* items, ASInt32 count);
// The neighbour bits of a cell (a set bit: another cell lies beside that arm),
// for the zone size g (16.16).
ASInt32 NupCropMarkNeighbourBits(const ASFixedRect& cell, const SSheetLayoutItem* items, ASInt32 count, ASFixed zone);
// The index of the cell right of (below) the item whose inter-page marks are shared; -1 when none.
ASInt32 NupRightNeighbour(const SSheetLayoutItem* items, ASInt32 count, ASInt32 index);
ASInt32 NupBelowNeighbour(const SSheetLayoutItem* items, ASInt32 count, ASInt32 index);
// Neighbour-aware crop marks for the cells of one sheet (cropMarkDesc may be null).
void NupAddCropMarks(SPageMergeInfo* merge, const SSheetLayoutItem* items, ASInt32 count, SCropMarkDesc* cropMarkDesc);
// The same for a list of rectangles.
void AddSmartCropMarks(SPageMergeInfo* merge, const ASFixedRect* rects, ASInt32 count, SCropMarkDesc* cropMarkDesc);

// ---- Background sheets
// What the sheet production needs of the shell's templates: inserting the
// pages of a background file and the file page of each sheet. The shell
// registers them at start; without them a background template is ignored.
struct SNupBackgroundServices {
  // Inserts count pages of the template's background after page afterPage of
  // doc; answers how many it inserted. Host errors pass on.
  ASInt32 (*insertPages)(PDDoc doc, STemplateInfo* info, ASInt32 afterPage, ASInt32 count);
  // Template page n as an offset from the range's first page; -1 when there is none.
  ASInt32 (*pageOffset)(const STemplateInfo* info, ASInt32 n);
  // False when the background may not be imposed with the document (PDF/X
  // preservation refuses it; the procedure shows its own message). Null: accepted.
  bool (*backgroundAcceptable)(PDDoc doc, STemplateInfo* info);
};
// Registers the services (null withdraws them); the record must outlive the registration.
void SetNupBackgroundServices(const SNupBackgroundServices* services);

// ---- Documents
// Turns heavy pages (contents an array, or a stream longer than 1000 bytes) into form XObjects.
void NupPerhapsFormify(PDDoc doc);
// False only when PDF/X preservation is on and the background file is refused.
bool NupSpacingBackgroundOk(PDDoc doc, const SNupSpacing* spacing);
