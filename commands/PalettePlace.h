// Where a command's palette (the modeless dialog that runs the command on
// the front document, with Apply) and the Play window open: where the user
// left them, in this run and after a restart. The place travels in the
// remembered parameters they open on ("PosX", "PosY"), where Apply (and
// Play's close) store it too.
#pragma once

#include "host/api/HostCalls.h"

struct SZvCab;
struct SZvCtlData;
struct SMacDialogInfo;

// Gives the palette's run data its cabinets: the parameters it opens on (a
// copy of the remembered ones; the run keeps them as before) are its value
// cabinet and its position cabinet, so that the place stored with them comes
// back when it opens.
void VFCommandPaletteSetExportCab(SZvCtlData* data, SZvCab* values);
// For the palette's closing action: keeps the place where it closed (the
// framework stores it into the position cabinet as the window goes) in the
// command's remembered parameters. Nothing for a run without a position
// cabinet (the command's modal dialog).
void VFCommandPaletteKeepPlace(ASAtom key, SMacDialogInfo* window);
