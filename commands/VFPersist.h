// The four persistent stores of the commands: the main settings ("vfplus5":
// the commands' "Last:" keys, "Last:General", the dialogs' "UI:" keys and
// every other key), the sequences library ("vfplusmemory5"), the read-only
// extra library ("vfplusmemory.xtra") and the custom panels ("vfpanels5").
// Each is made on first use and kept for the rest of the process.
#pragma once

#include "core/persist/ZvCabPersist.h"

// Set by the sequences library around its reads of the extra library.
extern bool gVFPersistOemMem;

SZvCabPersist* VFMainPersist();
SZvCabPersist* VFMemPersist();
// Null when neither the settings folder nor the plug-in's folder can be used
// (decided once per process).
SZvCabPersist* VFOemMemPersist();
SZvCabPersist* VFPanelsPersist();
// The store that holds a key: "Memory..." (six characters or more) the
// sequences library, or the extra library while gVFPersistOemMem is set;
// "Panels..." the panels store; everything else the main store.
SZvCabPersist* SelectVFPersist(const char* key);
