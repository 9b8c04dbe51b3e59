// The imposition preferences the layouts read (see ImposePrefs.h); the
// preferences module of the shell sets them.
#include "engine/ImposePrefs.h"

ASInt16 gRemoveStructureInNewDoc = 1;
ASInt16 gAllowPageDuplication = 1;
