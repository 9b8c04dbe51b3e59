// Manual imposition's commands and process-wide state: the source and the
// target (windows or documents), the page numbers and placement settings in
// the state cabinet, the Add command that places one source page on a
// sheet, the Start command that records a pairing (replayed with a user
// present, makes a new target of blank sheets for the document in front;
// replayed as Batch, appends the sheets to the source document itself), the
// hooks the command system calls around every command, and the command
// registry's rows.
#pragma once

#include <string>

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;
struct SCropMarkDesc;
struct STemplateInfo;

// The state cabinet, made on first use from "Last:ManualImposition" (or the
// defaults); the document-closed notification is registered with it.
SZvCab* ManualImpositionPrepareExportCab();
SZvCab* ManualImpositionState();  // null until made
void ManualImpositionSetActiveFlag(bool active);

AVDoc ManualImpositionGetSourceAVDoc();
AVDoc ManualImpositionGetTargetAVDoc();
PDDoc ManualImpositionGetSourcePDDoc();
PDDoc ManualImpositionGetTargetPDDoc();
// The window setters take the window's current page as "FromPage" /
// "ToPage"; with updatePalette an open palette shows the change.
void ManualImpositionSetSourceAVDoc(AVDoc doc, bool updatePalette = false);
void ManualImpositionSetTargetAVDoc(AVDoc doc, bool updatePalette = false);
void ManualImpositionSetSourcePDDoc(PDDoc doc);
void ManualImpositionSetTargetPDDoc(PDDoc doc);

// What an open palette does when source or target change under it
// (installed by the palette; each member may be null): show the new source
// or target page, and, before a window that closes is cleared, store the
// palette's elements into the state.
struct SManualImpositionPaletteHooks {
  void (*sourceChanged)();
  void (*targetChanged)();
  void (*storeElements)();
  void (*windowClosed)();
};
void SetManualImpositionPaletteHooks(const SManualImpositionPaletteHooks* hooks);

// The "Requires" labels of an Add (only for features beyond a plain
// single-sided placement) and of a Start.
void ManualImpositionAddSetRequires(SZvCab* params);
void ManualImpositionStartSetRequires(SZvCab* params);

// The palette chose a new source or target: with both windows chosen, the
// pairing is recorded in the target's history by running a Start.
void ManualImpositionUIUserChangedSourceOrTarget();

// The sheet count of a new target: "Sheets", or 2 when that is 1 and
// "DoubleSideMode" is not None (a sheet has a front and a back).
ASInt32 ManualImpositionNewTargetSheets(SZvCab* params);
// Makes a new document of that many blank sheets of the template's size and
// opens it in front, with the template's PDF/X settings and its view zoomed
// to fit the page; answers its window (null when the insertion was
// cancelled). Raises the host's and the template's errors.
AVDoc ManualImpositionMakeNewTarget(STemplateInfo* info, ASInt32 sheets);

// Whether the Add run since the target was chosen.
bool ManualImpositionSomeImposedInThisTarget();

// Sizes and the placement rectangle for the parameters' "FromPage" and
// "ToPage" (the state's source and target). The source size is the trim
// box's unless "BleedMode" is Ignore (then the crop box's), the sheet size
// the crop box's of page "ToPage"; the rectangle is in the sheet's visible
// coordinates (origin at its crop box's lower-left corner). False when a
// document is missing, a page number is out of range or the host raises.
bool ManualImpositionGetSourceSize(double* w, double* h, SZvCab* params);
bool ManualImpositionGetTargetSheetSize(double* w, double* h, SZvCab* params);
bool ManualImpositionGetTargetRectFromCab(ASFixedRect* rect, SZvCab* params);
// The target's page count, less the held source pages in the batch form.
ASInt32 ManualImpositionGetTargetPDDocEffectivePageCount();

// Replaces the sheet's crop marks by smart crop marks around every page
// placed on it; the contents are announced as changed. True when marks were
// drawn.
bool StripAndAddSmartCropMarks(PDPage page, SCropMarkDesc* desc);

// One Add on the parameters (the state's source and target): true when the
// page was placed; result receives "PageID" and "VELM_ImposeTime" (and the
// back's "PageID2"/"VELM_ImposeTime2" for FrontAndBack). Errors are shown.
bool DoManualImpositionFromCab(SZvCab* params, SZvCab* result);

// The batch form: whether it is active (N in *count), and ending it
// (deletes the N source pages, clears source and target).
bool ManualImpositionInSourceInTarget(ASInt32* count);
bool CloseManualImpositionWithSourceInTarget();

// The manual command log of one target (copies of its Start and Add records).
void ManualImpositionFamilyLog(PDDoc doc, SZvCab* record);
// A copy of the log when it holds records for the document, else the
// document's own command list (the caller owns it; null when none). A list
// with a key that is no record number (ZvCabArrayDamagedKey) is refused: null,
// with that key in *damaged when given.
SZvCab* ManualImpositionPDDocGetCommandListAsZvCab(PDDoc doc, std::string* damaged = nullptr);
// Drops the log's last record when the log belongs to the document and that
// record is the given one (same command and time): an undone step is not
// replayed by a later repeat.
void ManualImpositionFamilyLogForget(PDDoc doc, SZvCab* record);
// Empties the log: the target's own history, which holds every record, is
// read from then on.
void ManualImpositionFamilyLogClear();

// The describers of the two commands (a new cabinet of lines).
SZvCab* CmdMgrManualImpositionStartDescriber(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrManualImpositionAddDescriber(SZvCab* manager, SZvCab* params);

SZvCab* NewCmdMgrForManualImpositionStart();
SZvCab* NewCmdMgrForManualImpositionAdd();
// The commands' checks of their parameters (their dialogs' and the
// palette's too): the source and target page numbers, the scale and the
// crop-mark sizes of a placement; the sheets a new target starts with.
void ManualImpositionAddCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
void ManualImpositionStartCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);

// Fills the registry rows and installs the command system's hooks.
void InstallManualImpositionCommands();
