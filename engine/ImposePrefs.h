// The imposition preferences the engine reads while it places pages. The
// preferences module sets them from the user's settings; they keep these
// defaults until then.
#pragma once
#include "host/api/ASTypes.h"

// Bleed handling: 0 Prompt (resolved before imposing), 1 Use, 2 Ignore.
extern ASInt32 gBleedImposingMode;
// Pages as form XObjects: 2 always, 0 automatic, any other value never (defined beside
// the page transforms in pdf/PageContents.cpp, which read it too).
extern ASInt32 gImpositionUseFormXObjects;
// Imposed pages record the user and computer names; off unless the user turns it on.
extern bool gStoreIdentityInCommandLists;
// Annotations flattened into sheets ("Flatten"): 0 OnlyForms, 1 ExceptForms, 2 FormsAndFields, 3 None.
extern ASInt32 gImpositionFieldsOption;
// The text-render-mode-2 workaround ("Acro5Tr2Fix"), on until set.
extern ASInt16 gApplyTr2Fix;
// How much larger than the usable sheet area a page may be and still fit, in points ("NupSheetTolerance").
extern double gNupSheetTolerance;
// Page sizes are often written rounded (to whole points, or from millimetres
// to a few decimals): pages up to this much (points) larger than the room a
// sheet leaves them fit it at full size in every imposition, whatever
// smaller tolerance the preference gives; the sheet keeps its size.
inline constexpr double kPageRoundingAllowance = 0.5;
// New documents made by impositions drop the logical structure ("RemoveTagsOnNewDoc"), on until set.
extern ASInt16 gRemoveStructureInNewDoc;
// Reordering pages may copy them and delete the originals instead of moving
// them one by one ("AllowPageDuplication"), on until set.
extern ASInt16 gAllowPageDuplication;
