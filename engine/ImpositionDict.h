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
// The next placement ID: "S" and one more than the largest number among the
// dictionary's keys that are "S" and digits only (S1 for an empty dictionary).
ASAtom NextPlacementID(CosObj impositionDict);
