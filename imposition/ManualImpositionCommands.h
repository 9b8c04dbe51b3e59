// Manual imposition's commands and process-wide state: the source and the
// target (windows or documents), the page numbers and placement settings in
// the state cabinet, the Add command that places one source page on a
// sheet, the Start command that records a pairing (or, replayed as Batch,
// appends the sheets to the source document itself), the hooks the command
// system calls around every command, and the command registry's rows.
#pragma once

#include "host/api/HostCalls.h"

struct SZvCab;

// The state cabinet, made on first use from "Last:ManualImposition" (or the
// defaults); the document-closed notification is registered with it.
SZvCab* ManualImpositionPrepareExportCab();
SZvCab* ManualImpositionState();  // null until made
void ManualImpositionSetActiveFlag(bool active);

AVDoc ManualImpositionGetSourceAVDoc();
AVDoc ManualImpositionGetTargetAVDoc();
PDDoc ManualImpositionGetSourcePDDoc();
PDDoc ManualImpositionGetTargetPDDoc();
void ManualImpositionSetSourceAVDoc(AVDoc doc);
void ManualImpositionSetTargetAVDoc(AVDoc doc);
void ManualImpositionSetSourcePDDoc(PDDoc doc);
void ManualImpositionSetTargetPDDoc(PDDoc doc);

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
// document's own command list (the caller owns it; null when none).
SZvCab* ManualImpositionPDDocGetCommandListAsZvCab(PDDoc doc);

SZvCab* NewCmdMgrForManualImpositionStart();
SZvCab* NewCmdMgrForManualImpositionAdd();

// Fills the registry rows and installs the command system's hooks.
void InstallManualImpositionCommands();
