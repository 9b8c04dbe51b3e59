// The progress of a page insertion: the status box's text, progress monitor
// and cancel test when status is shown, the do-nothing ones otherwise. The
// progress ends and the box closes when the record goes, also when an error
// passes.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

class SInsertProgress {
 public:
  SInsertProgress(bool showStatus, const std::string& text, ASInt32 duration);
  ~SInsertProgress();
  SInsertProgress(const SInsertProgress&) = delete;
  SInsertProgress& operator=(const SInsertProgress&) = delete;

  // A new text (with status only) and duration.
  void Restart(const std::string& text, ASInt32 duration);
  void Set(ASInt32 value);
  // True when status is shown and the user cancelled.
  bool Cancelled();
  bool shown() const { return shown_; }
  ASProgressMonitor monitor;
  void* monitorData = nullptr;
  ASCancelProc cancel;
  void* cancelData = nullptr;

 private:
  bool shown_;
};
