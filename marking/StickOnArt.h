// The stick on art command ("StickOnPages"): every page of the chosen range
// receives one page of another PDF file (the art), the art pages taken in
// turn from their own range and starting again when it is used up. The art
// pages are appended to the document for the run, placed through a
// page-merge record whose marks carry "/Class(Art)/GroupID(...)", and deleted
// again, so that the document keeps only the placed content; the run's group
// identifier ("Result:GroupID") lets undo and peel-off take it away again.
// The placement itself is StickOnArtPlacement.h; the dialogs and the preview
// are StickOnArtDialog.h.
#pragma once

#include <string>

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"
#include "marking/StickOnArtPlacement.h"

struct SZvCab;

// ---- The command manager
SZvCab* NewCmdMgrForStickOnArt();
// The command's check of its parameters (its dialog's too): the page range
// and the scale or size the art takes.
void StickOnArtCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);

// ---- Process callbacks
// The whole run. Refuses a stored scale of 0 or below ("common.err.noscale")
// before anything is inserted; without "Path" and "DIPath" raises the no-file
// error. Appended art pages are deleted again also when a placement fails.
EProcManOutcome StickOnArtCallBackStart(SZvCab* process, SZvCab* argument);
// Removes the run's group from every page ("ProcMan:Undone"), else shows
// "common.err.undofailed".
EProcManOutcome StickOnArtCallbackUndo(SZvCab* process, SZvCab* argument);
// True when the cabinet holds a "Result:GroupID" string.
ASBool StickOnArtCanUndoCallback(SZvCab* cabWithControl, SZvCab* params);

// ---- Describer
SZvCab* CmdMgrStickOnArtDescriber(SZvCab* manager, SZvCab* params);

// ---- Parameters
// True with *path set when "Path" is a non-empty string; an empty "Path"
// empties *path, a missing one leaves it as it was.
bool StickOnArtGetPathNameFromParams(SZvCab* params, std::string* path);
// True when a stored scale of the parameters is 0 or below (or not a
// number): "ScaleBy" for "Fixed", "ScaleToWidth" or "ScaleToHeight" for "ToSize".
bool StickOnArtScaleIsUnusable(SZvCab* params);

// ---- Which art page goes where
// The art range of the file (0-based, inclusive): all pages for "Range"
// "AllDoc", else "FromPage" (raised to the first page) to "ToPage" (lowered
// to the last page, never below the first). A bad page word raises when
// raise is set, else reads as the default. False when the first lies beyond
// the file.
bool StickOnArtArtRange(PDDoc artDoc, SZvCab* params, bool raise, ASInt32* first, ASInt32* last);
// The art page index of the n-th placement (0-based); -1 when the range lies
// beyond the file.
ASInt32 StickOnArtGetOffsetOfNthSourcePageToPlace(PDDoc artDoc, SZvCab* params, ASInt32 n);
// True with *artIndex when target page targetIndex of the document receives
// art under the parameters (its range and even/odd filter), the same art
// page the run places there. Stores the document into the parameters as the
// source ("ProcMan:AVDoc", "ProcMan:PDDoc").
bool StickOnArtGetOffsetOfSourcePageToPlaceGivenTargetPageOffset(PDDoc artDoc, AVDoc avDoc, PDDoc pdDoc, SZvCab* params,
                                                                 ASInt32 targetIndex, ASInt32* artIndex);
// The box (points, target page's user space) the art covers on target page
// targetIndex; false when that page receives no art.
bool StickOnArtGetBoundingRect2(AVDoc avDoc, PDDoc pdDoc, ASInt32 targetIndex, PDDoc artDoc, SZvCab* params,
                                SArtRect* box);
