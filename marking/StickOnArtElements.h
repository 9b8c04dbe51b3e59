// The dialog element groups of art placement: the position group (alignment
// point and offsets) and the scale-and-rotation group, each a disclosure
// group with a one-line summary shown while it is closed. The stick on art
// dialog and data merge's field dialog embed them; their refreshes are called
// from the embedding dialog's change callback.
#pragma once

#include "dialogs/ZvCtlTypes.h"

struct SZvCab;

// The position group (open-state key "E11"): the nine alignment radios bound
// to "Align", the "XOff" and "YOff" lengths with the sign the alignment gives
// them, and the unit's name. The summary text and the two sign labels go out
// through the pointers (any may be null). Returns the group's content.
SZvCtlElem* StickOnArtDialogV4WhereElements(SZvCtlDialog* dialog, SZvCtlElem* parent, SZvCtlElem** feedback,
                                            SZvCtlElem** horizontalSign, SZvCtlElem** verticalSign);
// Refreshes the summary and the signs from the values; null elements are skipped.
void StickOnArtInputChangedForWhereElements(SMacDialogInfo* window, SZvCab* values, SZvCtlElem* feedback,
                                            SZvCtlElem* horizontalSign, SZvCtlElem* verticalSign);

// The scale-and-rotation group (open-state key "E12"): "ScaleMode" "Fixed"
// with the percentage "ScaleBy", or "ToSize" with "ScaleToWidth" and
// "ScaleToHeight"; "PreserveAspectRatio"; the rotation radios bound to
// "Rotate" with "RotateDegrees" for a free angle. Returns the group's content.
SZvCtlElem* StickOnArtDialogV4ScaleAndRotateElements(SZvCtlDialog* dialog, SZvCtlElem* parent, SZvCtlElem** feedback);
// Refreshes the group's summary from the values (null feedback: nothing).
void StickOnArtInputChangedForScaleAndRotateElements(SMacDialogInfo* window, SZvCab* values, SZvCtlElem* feedback);
