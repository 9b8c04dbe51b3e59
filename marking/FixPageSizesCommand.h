// The "PageSizes" command: its command manager, its dialog (a simple form
// with the target size, the scaling choice and the rotation, and an advanced
// form that also offers the action, the close-to-size window, separate scale
// and rotate choices and the bleed and normalise options; a check box
// switches between them) and its describer. The engine is FixPageSizesEngine.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;

SZvCab* NewCmdMgrForFixPageSize();
ASBool CmdMgrFixPageSizeUI(SZvCab* manager, SZvCab* params);
// Runs the dialog on params until it closes other than by a switch of
// forms; true when confirmed with OK.
bool RunFixPageSizesDialog(SZvCab* params, bool hideNewDoc, bool interactive);
// True when only the advanced form can show the parameters.
bool FixPageSizesNeedsAdvancedDialog(SZvCab* params);
// After a confirmed dialog: a "ScaleFactor" run drops "Action", "Rotate",
// "Scale" and "Normalise"; anything but a plain custom size sets "Requires".
void FixPageSizesConfirmedParams(SZvCab* params);
// The size checks of OK ("Custom" needs a size, a factor must be positive
// and not 1); false after showing the error.
bool FixPageSizesSizeValuesOk(SZvCab* values);
// The command's check of its parameters (its dialog's too): the page range,
// the size (above), the page whose size the pages take, and the similar-size
// tolerances (lengths of 0 or more).
void FixPageSizeCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);

SZvCab* CmdMgrFixPageSizeDescriber(SZvCab* manager, SZvCab* params);
// Appends the scale and rotation lines (the parameters are not changed).
void FixPageSizeScaleAndBleedDescriber(SZvCab* lines, SZvCab* params);
