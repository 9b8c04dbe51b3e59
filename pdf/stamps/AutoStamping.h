// Automatic page identity stamps from the host's page notifications: before
// the first page change in a document all its pages get their own identity
// (once until the document is saved or closed), and pages the user inserts
// or replaces get the identity of the document they came from. Ranges over
// 50 pages show the status box.
#pragma once

#include "pdf/stamps/PageStamps.h"

// Registers the notifications with the host; true.
bool InitAutoStamping();
// Switches automatic stamping; answers the previous setting. Off empties the
// list of documents already stamped.
bool SetAutoStamping(bool on);
// Stamps a range through the status box when count is over 50; failures are
// reported, never passed on.
void AutoStampPageRange(PDDoc doc, ASInt32 firstPage, ASInt32 count, SStampPageDocInfo* record, ASInt32 offset,
                        bool overwrite);
// Stamps every page with its own identity unless done since the document
// was opened or last saved.
void AutoStampWholeDocument(PDDoc doc);

// The status box that long automatic stamping shows, installed by the dialog
// framework; without it nothing is shown and stamping cannot be cancelled.
struct SStampStatusBox {
  void (*push)();  // saves the current box
  void (*setText)(const char* utf8);
  ASProgressMonitor (*getProgressMonitor)(void** clientData);
  ASCancelProc (*getCancelProc)(void** clientData);
  void (*pop)();  // restores the saved box
};
void SetStampStatusBox(const SStampStatusBox* box);

// Whether the general preferences could be read (the shell installs its
// reader); without a reader the defaults stand and stamping goes on.
void SetGeneralPrefsReader(bool (*readGeneralPrefs)());
