// The imposition dictionary: the page dictionary entry "VELM_imposed_1" that
// describes every source page placed on a sheet, keyed by placement ID.
#pragma once
#include "host/api/HostCalls.h"

// Puts under id a copy of the placed page's dictionary (contents, type,
// parent, annotations and resources removed; inherited boxes, rotation and
// actions added), with "VELM_imposetime" (the stamp when it is a string, else
// the current time) and, only when identity storing is on, the computer and
// user names. Replaces an entry of the same ID.
void AddPageInfoToImpositionDict(CosObj impositionDict, ASAtom id, CosObj timeStamp, CosObj pageDict);
// The largest number among the dictionary's keys that are "S" and digits
// only (at most 8 digits); 0 for none. A new placement's ID is one more. The
// page-merge record reads it once per page it prepares and counts on from
// there, since reading the whole dictionary for every placement would cost
// the square of the placements on a sheet.
long LargestPlacementNumber(CosObj impositionDict);
// The placement ID "S" followed by the number.
ASAtom PlacementID(long number);
