// The imposition preferences the layouts read (see ImposePrefs.h); the
// preferences module of the shell sets them.
#include "engine/ImposePrefs.h"

ASInt32 gImpositionFieldsOption = 3;
ASInt16 gApplyTr2Fix = 1;
double gNupSheetTolerance = 0.01;
ASInt16 gRemoveStructureInNewDoc = 1;
ASInt16 gAllowPageDuplication = 1;
