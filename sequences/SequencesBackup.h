// The backup cabinet ("VFBackup_V4") of the sequences library, the page
// sizes, the main settings and the panels, and the automatic backup that
// every change of the library asks for: written into the backup folder
// (vfplusmemory5/<year>/<mm-dd-HHMMSS>.xml) the first time on each day of a
// run of the host.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "core/files/ZvFiles.h"

// A new backup cabinet (the caller owns it). Each part not given is a copy
// of the running system's: the library store's "Memory", the page-size
// collection, the root of the main store, the root of the panels store
// (reloaded first when its file changed; left out when empty). A library
// that already has a "Memory" key is taken as the whole "Sequences" part.
// "Info" holds "Time", "Reason" (when given), "Provider", "Host" and "User"
// (only with the store-identity preference) and every entry of extraInfo.
ZvCabPtr NewBackupCabForVFBackup(SZvCab* library, SZvCab* pageSizes, SZvCab* mainSettings, SZvCab* panels,
                                 SZvCab* extraInfo, const char* reason);
// Builds a backup cabinet as above and writes it as XML to the file; true
// when written. With report, a failure shows the XML writer's message.
bool VFBackupProcessor(SZvCab* library, SZvCab* pageSizes, SZvCab* mainSettings, SZvCab* panels, SZvCab* extraInfo,
                       const char* reason, const SZvFileName* file, bool report);
// Writes a backup of the running system with the reason text as an automatic
// backup; true when written. The library store's backup date becomes today
// once the folder was found (also when writing failed); no folder reports
// "zvcab.bkup.nodir".
bool SequencesPerformInternalBackupNow(const char* reason);
// Nothing (true) when the automatic backup was taken today in this run;
// otherwise SequencesPerformInternalBackupNow with "uivf.seq.backup.reason.auto".
bool SequencesPerformAutobackupOncePerRun();

// The parts of a backup cabinet of one of the three backup categories,
// lent; null for any other cabinet. The library is "Memory" inside
// "Sequences", or the whole "Sequences" when asked.
SZvCab* VFRestoreGetSequences(SZvCab* backup, bool whole);
SZvCab* VFRestoreGetPageSizes(SZvCab* backup);
SZvCab* VFRestoreGetPanels(SZvCab* backup);
