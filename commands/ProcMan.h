// The process manager: runs one command over its source document.
//
// A process cabinet holds a copy of the command's "Control" (stage callbacks
// and "Props"), the run's "Params", optionally "OldResult", and receives
// "Source" (moved from "Params:Source"), "ProcMan:..." keys, callbacks'
// "Work:..." state and "Result". The run calls "Control:Initialise",
// resolves the source, refuses a source without pages when the command works
// on pages ("Control:PerPage" or "Control:Props:WorksOnPages"), runs the
// command's check of its parameters ("Control:CheckParams",
// CmdParamsCheck.h) and refuses what it refuses, "Control:CheckSource",
// refuses a protected document,
// counts the pages, shows progress, switches the source view, then
// "Control:Start", "Control:PerPage" for each page of the range,
// "Control:Finish" or "Control:Cancelled", ends the history record and calls
// "Control:Terminate". Page numbers in parameters are 1-based; indexes in the
// process cabinet and in callbacks are 0-based.
//
// The outcome of a run is one rule: it is done unless a stage stopped it. A
// stage stops the run by answering kProcManStopped (CmdTypes.h), by
// ParamError or by ProcManMarkCancelProcess; a command that works page by
// page stops when its range holds no page of the document
// ("procmgr.err.nopagesinrange"). A stopped run is ended as cancelled: the
// history records nothing and the caller remembers no parameters.
//
// An error raised inside a run leaves the run at once and goes on to the
// caller, who reports it. An error of the command's work (Start, the page
// loop, Finish, Cancelled) first closes the progress display; the history
// record is not ended and neither "Control:Cancelled" nor
// "Control:Terminate" is called after it.
#pragma once

#include <functional>

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

// ---- Run
// Runs the command of the process cabinet. The outcome is "ProcMan:Cancelled"
// and "Result" in the cabinet. Errors of callbacks pass on (see above).
void ProcManRunProcess(SZvCab* process);
// Calls the stage's "ProcManCallback" (the argument gets "Callback" = the
// stage key's atom); false when the process cabinet has none under the key.
// A stage that answers kProcManStopped marks the run cancelled.
bool ProcManDoCallback(SZvCab* process, SZvCab* argument, const char* stageKey);
// A property: a bool's value, or the "ProcManBoolPropertyProc"'s answer for
// the parameters when given; false otherwise.
ASBool ProcManBoolProperty(SZvCab* cab, const char* propertyKey, SZvCab* params);
// True when the cabinet has both "Control:PerPage" and "Control:Props:StatusTitle".
bool ProcManShouldDisplayProgress(SZvCab* process);
// Ends the progress operation and closes the status box when progress is shown.
void ProcManProgressTerm(SZvCab* process);

// ---- For callbacks
// Sets "ProcMan:Cancelled" and, when a reason is given, "ProcMan:CancelReason".
void ProcManMarkCancelProcess(SZvCab* process, const char* reason);
bool ProcManIsCancelled(SZvCab* process);
AVDoc ProcManGetSourceAVDoc(SZvCab* process);
PDDoc ProcManGetSourcePDDoc(SZvCab* process);
// Replaces "ProcMan:AVDoc" and "ProcMan:PDDoc".
void ProcManCheckSourceChangeDoc(SZvCab* process, AVDoc view, PDDoc doc);
// "ProcMan:TargetPDDoc"; else the front view's document when "Params:NewDoc"
// is true and there is one; else the source document.
PDDoc ProcManGetTargetPDDoc(SZvCab* process);
void ProcManSetTargetPDDocKludge(SZvCab* process, PDDoc doc);
ASInt32 ProcManGetNumPagesToDo(SZvCab* process);
ASInt32 ProcManGetFirstPageToDo(SZvCab* process);
ASInt32 ProcManGetFirstPageToDoIgnoreEvenOdd(SZvCab* process);

// ---- Setting the source (on parameters, or on a process cabinet whose
// parameters hold "Source": then the parameters are written)
void ProcManSetSourceAVDoc(SZvCab* cab, AVDoc view);
void ProcManSetSourcePDDoc(SZvCab* cab, PDDoc doc);
void ProcManSetSourceCurrentAVDoc(SZvCab* cab);
void ProcManSetSourceNone(SZvCab* cab);

// ---- Ranges and page elements
// Bits of the checks argument of ProcManResolveRange.
enum : ASInt32 { kRangeCheckFirst = 1, kRangeCheckLast = 2 };
// Resolves "Source:Range" to 0-based first and last indexes and a step (a
// step below 1 counts as 1). Parameter errors cancel the run (ParamError).
void ProcManResolveRange(SZvCab* process, ASInt32* first, ASInt32* last, ASInt32* step, ASInt32 checks);
// Reads "Source:Range:From", "To", "For" and "Step" of the cabinet; true when
// every page element used was well formed.
bool ResolveRangeForSubDoc(SZvCab* cab, ASInt32* first, ASInt32* last, ASInt32* step, PDDoc doc);
// One page element under key (int page number, page-element text or
// missing: the 1-based default); true when well formed.
bool ResolveSingleRangeElem(SZvCab* cab, const char* key, ASInt32 defaultPage, ASInt32* index, PDDoc doc);
// The index of the element; a malformed one raises the bad-page-number
// error when raise is set, else gives the default's index.
ASInt32 GetSinglePageRangeElemWithDefault(SZvCab* cab, const char* key, PDDoc doc, ASInt32 defaultPage, bool raise);
ASInt32 GetSinglePageRangeElem(SZvCab* cab, const char* key, PDDoc doc, bool raise);
// For an index from the calls above: true when the document has that page;
// otherwise shows "common.err.pagebeyondend" with the page asked for and the
// page count (both as the user counts them, after the held pages of manual
// imposition) and answers false, so the command refuses instead of doing nothing.
bool ProcManPageIndexExists(ASInt32 index, PDDoc doc);
// The page-element syntax ("7", "last", "last - 2", "letzte", "dernier",
// "última"); the index is relative to the first page after the held pages of
// manual imposition. True when well formed.
bool ResolveSingleRangeElemString(const char* text, ASInt32* index, ASInt32 pageCount);
// Computes "ProcMan:PagesToDo", "ProcMan:FirstPage", "ProcMan:FirstPageIgnoreEvenOdd".
void ProcManSetNumPagesToDoEtc(SZvCab* process);
// True when the index passes the "Source:Range:EvenOdd" filter of the process cabinet.
bool ProcManPagePassesEvenOdd(SZvCab* process, ASInt32 index);
// The one walk of a range: calls visit with the index of each page that a
// resolved range (first, last, step) selects, in the page loop's order, from
// first upwards by step to last, stopped at the document's last page
// (pageCount - 1), leaving out the pages that the even/odd choice of cab
// ("Source:Range:EvenOdd", ProcManPagePassesEvenOdd) leaves out, until visit
// answers false. The page loop, the commands that change the page list and
// the commands' checks all walk their ranges here, so that each run takes
// the pages its dialog and its description name.
void ProcManForEachPageOfRange(SZvCab* cab, ASInt32 first, ASInt32 last, ASInt32 step, ASInt32 pageCount,
                               const std::function<bool(ASInt32 index)>& visit);
// The same over the process's own range (ProcManResolveRange without checks)
// on its source document; nothing without one.
void ProcManForEachPageToDo(SZvCab* process, const std::function<bool(ASInt32 index)>& visit);

// ---- Parameter errors
// Cancels the run with "pmint.err.prefix" + message as reason and shows the message.
void ParamError(SZvCab* process, const char* message);
// The same with a format holding one %s and a text (each cut to 99 bytes).
void ParamErrorString(SZvCab* process, const char* format, const char* text);
// A range that holds no page of the source document: the run is stopped with
// "procmgr.err.nopagesinrange" (the page count), so nothing records it as done.
void ProcManRefuseEmptyRange(SZvCab* process);
