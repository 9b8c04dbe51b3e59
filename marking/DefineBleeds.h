// The "DefineBleed" command: sets, replaces or removes the trim and bleed
// boxes of a range of pages by a bleed request (BleedRequests.h). Its dialog
// runs modal, or modeless with an Apply button when the user starts it from
// the menu; while the modeless dialog is open, every page drawn on screen
// shows the outlines of its bleed box and trim box.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

SZvCab* NewCmdMgrForDefineBleed();
void DefineBleedProcessControlCab(SZvCab* manager);
// The command's check of its parameters (its dialog's too): the page range,
// margins of 0 or more, and a bleed inside the page area that leaves a
// trimmed page on every page of the range.
void DefineBleedCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// Applies the request of "Params" to the argument's page (with the PDF/X box
// setting when that mode preserves everything).
EProcManOutcome DefineBleedCallbackPerPage(SZvCab* process, SZvCab* argument);
// 1 when the modal dialog was confirmed; 0 when cancelled or when the
// modeless dialog opened instead.
ASBool CmdMgrDefineBleedUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrDefineBleedDescriber(SZvCab* manager, SZvCab* params);
// Opens the modeless dialog on a copy of params (may be null); while it is
// open, brings it to the front instead.
void OpenDefineBleedDialogBox(SZvCab* params);
SZvCtlDialog* DefineBleedDialog(bool modal);

// ---- Bleed outlines
// True while the modeless dialog is open.
bool DefineBleedDialogIsOpen();
// Asks the idle procedure to redraw every visible page (the drawing
// procedure then draws the outlines, or leaves them out once the dialog is closed).
void BleedEverywhere(bool remove);
void UIVFBld_IdleProc(void* clientData);
// Outlines the bleed box and trim box of the view's current page when they differ.
void BleedInvertArea(AVPageView view, bool remove);
// The host's page-view-drawn notification: outlines while the dialog is open.
void AVPageViewDraw_DrawBleedPosition(AVPageView view, void* clientData);
// True while a redraw is pending (tests).
bool BleedRedrawPending();
