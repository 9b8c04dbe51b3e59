// The progress record of page insertions (see InsertProgress.h).
#include "shell/InsertProgress.h"

#include "dialogs/status/StatusBox.h"
#include "pdf/docutil/DocUtilities.h"

// Chooses the monitor and cancel pair once, at construction, so later updates go through one
// pointer with or without status, all inside a single begun operation.
SInsertProgress::SInsertProgress(bool showStatus, const std::string& text, ASInt32 duration) : shown_(showStatus) {
  if (shown_) {
    SetStatusBoxTextUtf8(text.c_str());
    monitor = StatusBoxGetProgressMonitor(&monitorData, false);
    cancel = StatusBoxGetCancelProc(&cancelData);
  } else {
    monitor = GetNullProgressMonitor(&monitorData);
    cancel = GetNullCancelProc(&cancelData);
  }
  monitor->beginOperation(monitorData);
  monitor->setDuration(duration, monitorData);
}

SInsertProgress::~SInsertProgress() {
  // Ends the operation before the box closes, since a shown monitor comes from that box.
  monitor->endOperation(monitorData);
  if (shown_) CloseStatusBox();
}

// Stays in the operation already begun; each further pass counts from 0 again.
void SInsertProgress::Restart(const std::string& text, ASInt32 duration) {
  if (shown_) SetStatusBoxTextUtf8(text.c_str());
  monitor->setDuration(duration, monitorData);
  monitor->setCurrValue(0, monitorData);
}

void SInsertProgress::Set(ASInt32 value) { monitor->setCurrValue(value, monitorData); }

// Without status the box is never asked.
bool SInsertProgress::Cancelled() { return shown_ && CheckStatusBoxCancel(nullptr); }
