// The add page numbers and text command ("AddNumbers"): its command manager,
// starting parameters, process callbacks (one line of text per page of the
// range, through the stick-on text engine, every text of a run carrying the
// run's group identifier), its undo (the texts of that group go again), its
// describer and the font and version transforms its dialogs apply. The
// dialogs themselves are in AddNumbersDialog.h.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// ---- The command manager
SZvCab* NewCmdMgrForAddNumbers();
// The command's check of its parameters (its dialogs' too): the page range
// and the text settings (AddNumbersCheckTextParams).
void AddNumbersCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// The six core starting values: "Align" "TL", "Font" "TR", "Size" 12,
// "RegInk" 0, "XOff" 18, "YOff" 18 (also the data merge's field defaults).
void AddNumbersV4FillCoreDefaultParams(SZvCab* params);
// Puts "Control:PerPage", "CheckSource", "Initialise", "Start", "Terminate" and "Undo".
void AddNumberProcessControlCab(SZvCab* manager);

// ---- Process callbacks
// Initialise: the work page-merge record and a new group identifier
// ("Work:GroupID", "Result:GroupID"), set as the record's "/GroupID(...)".
EProcManOutcome AddNumberCallbackInitialise(SZvCab* process, SZvCab* argument);
// CheckSource: a standard font on a PDF/X file refused by the preferences
// cancels the run ("pdfx.err.cancelled"); then the common check.
EProcManOutcome AddNumberCallbackCheckSource(SZvCab* process, SZvCab* argument);
// Start: the substitution context and the embedded system font (holding
// every character the texts can produce); all font samples when asked.
EProcManOutcome AddNumberCallbackStart(SZvCab* process, SZvCab* argument);
// PerPage: one text on the page (or a font sample page).
EProcManOutcome AddNumberCallbackPerPage(SZvCab* process, SZvCab* argument);
// Terminate: frees the work records and tells the host that every page of
// the range changed.
EProcManOutcome AddNumberCallbackTerminate(SZvCab* process, SZvCab* argument);
// Undo: removes the texts of the record's group from every page; sets
// "ProcMan:Undone" when something went, else shows "common.err.undofailed".
EProcManOutcome AddNumberCallbackUndo(SZvCab* process, SZvCab* argument);
// True when the cabinet holds a "Result:GroupID" string.
ASBool AddNumbersCanUndoCallback(SZvCab* cabWithControl, SZvCab* params);

// ---- Describer
SZvCab* CmdMgrAddNumbersV4Describer(SZvCab* manager, SZvCab* params);
// Appends the font, position, offset, rotation, colour and registration-ink lines.
void AddNumbersCommonParamsDesriber(SZvCab* description, SZvCab* params);

// ---- Parameter transforms around the dialogs
// ".Font" becomes the single font the font list shows (first alternative of "Font").
void AddNumbersV4TransformParamsPreUI(SZvCab* params);
// "Font" takes ".Font" back unless the list's first entry was kept; a single
// system font name becomes its full name.
void AddNumbersV4TransformParamsPostUI(SZvCab* params);
// "Requires": the version label the parameters need.
void AddNumbersV4SetRequires(SZvCab* params);
