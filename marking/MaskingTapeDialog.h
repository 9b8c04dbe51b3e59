// The masking-tape dialogs: the modeless dialog that works with the mask tool
// (Apply tapes the drawn areas, Undo takes back the last area or else the
// last taping, Last masks brings the last areas back onto the page shown) and
// the modal dialog in which the boxes are typed as numbers. At most one
// modeless dialog is open; it is registered under kAddMaskModelessClass, and
// opening it closes the modeless stick-on text and stick-on art dialogs.
#pragma once

#include "dialogs/ZvCtlTypes.h"

struct SZvCab;

// Opens the modeless dialog, or brings the open one to the front. The dialog
// takes the parameters (may be null) as its import and export cabinet. With
// reload, their "XYWHList" is loaded as remembered masks and attached to the
// page the front document shows (an open dialog cancels its masks first).
// Makes the mask tool active.
void StartAddMaskModelessDialog(SZvCab* params, bool reload);
// Refreshes the open modeless dialog's buttons and status text.
void UpdateAddMaskModelessDialog();
// Closes the modeless dialog when it is open.
void CloseAddMaskModelessDialog();
// The open modeless dialog, or null.
SMacDialogInfo* AddMaskModelessDialog();

// Runs the modal dialog on the parameters (import and export cabinet): a
// missing "XYWHList" is made from "Positions", a missing "Origin" is BL. True
// when confirmed.
bool RunAddMaskModalDialog(SZvCab* params);
// The check of the modal dialog's OK: "uimask.err.1" without a box,
// "uimask.err.2" when the number of values is not a multiple of four; false
// (the dialog stays) in both cases.
bool ModalAddMaskModelessDialogOk(SZvCab* values);
// Turns a "Positions" list (x1, y1, x2, y2 groups, at most 10000 values)
// into "XYWHList" (x1, y1, x2 - x1, y2 - y1) when "XYWHList" is missing;
// "Positions" is removed then.
void AddMaskPositionsToXYWH(SZvCab* params);
