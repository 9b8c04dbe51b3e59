// Restoring the sequences library from files: a backup (replacing the
// library, and when asked the page sizes and the panels, or merging its
// library through the import dialogs), a library export, a raw library-store
// file, a page-size collection file or a collected folder ("collect.xml",
// whose references are re-pointed to where the folder is now).
//
// Every restore that replaces writes an internal backup first. A file that is
// missing, unreadable or of the wrong kind changes nothing; a replace stores
// the library in one write at its end, so a failure leaves it as it was.
#pragma once

#include <string>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

// Replaces the library with the backup's "Sequences" (or with a library
// cabinet itself); from a backup also the page sizes and the panels when
// asked and present. False (nothing changed) for any other cabinet or a
// backup without a library.
bool CompleteSequenceRestoreFromCab(SZvCab* cab, bool pageSizes, bool panels);
// Restores a library cabinet: replacing (after the confirmation and an
// internal backup) or merging through the import dialogs. False when the
// user declined.
bool SequenceRestoreCategoryListCollection(SMacDialogInfo* window, SZvCab* library, bool replace, bool pageSizes,
                                           bool panels);

// How the restore page restores.
struct SSequencesRestoreChoice {
  bool overwrite = false;
  bool pageSizes = false;
  bool panels = false;
  const char* collectedFolder = nullptr;  // a collected folder's place now (mode 3), else null
};
// Restores the file by the kind of record it holds (see the top of this
// file); true when something was restored.
bool SequencesRestoreFromFile(SMacDialogInfo* window, const char* path, const SSequencesRestoreChoice& choice);

// The restore page's information line of a backup file: its "Info" reason,
// provider name and time for display, cut to 199 bytes; empty when the file
// is no backup.
std::string SequencesBackupInfoLine(const char* path);
