// Small shared checks of the shell: whether a document's PDF version can be
// imposed, and alignment positions mirrored for the back of a sheet.
#pragma once

#include "engine/Alignment.h"
#include "host/api/HostCalls.h"

// The newest PDF version imposed without asking (1.7).
inline constexpr ASInt16 kImpositionCompatMajorVersion = 1;
inline constexpr ASInt16 kImpositionCompatMinorVersion = 7;

// True for a document of PDF version 1.7 or older; a newer one passes only
// when ask is set and the user answers yes to "imputil1.confirm.toonew".
bool ImpositionCompatibleDocument(PDDoc doc, bool ask);

// The alignment mirrored left to right (first) and then top to bottom;
// values outside 0..8 are answered unchanged.
EWhatPageAlign PossibleMirrorWhatPageAlign(EWhatPageAlign align, bool leftRight, bool topBottom);
