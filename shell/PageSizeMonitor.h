// The page-size monitor: a small modeless window that always reports on the
// front document (its page count, the sizes of its pages in runs of equal
// size, and by option its file path, PDF/X class and whether pages carry
// annotations). It follows the front document by itself and scans large
// documents a slice at a time from an idle procedure (3 ticks), so the host
// stays responsive. Its options are early preferences ("MonitorOptions",
// "OpenWithAcrobat") changed from its submenu, which is also its right-click
// menu; it can open by itself with the first document of a run.
#pragma once

#include <cstdint>
#include <string>

#include "host/api/HostCalls.h"
#include "shell/ImpCommands.h"

struct SMacDialogInfo;

// The option bits of "MonitorOptions".
enum : std::uint32_t {
  kMonitorPath = 0x001,
  kMonitorPDFVersion = 0x002,  // carried unchanged: nothing reads it
  kMonitorAnnotStatus = 0x004,
  kMonitorNormalAccuracy = 0x008,  // clear: high accuracy
  kMonitorInch = 0x010,
  kMonitorMm = 0x020,
  kMonitorPoint = 0x040,
  kMonitorHostUnits = 0x080,  // never set here; the size formatter honours it
  kMonitorFileSize = 0x100,   // carried unchanged: nothing reads it
};

// The class name that keeps the monitor single (scripts name it by it).
inline constexpr const char* kPageSizeMonitorClass = "PageSizeMonitorModelessClass";

// Start-up: registers the document-opened and terminate notifications and
// reads the options; true.
bool InitPageSizeMonitorControl();
// Opens the monitor where it was last in this run, or brings the open one to
// the front (above a modal dialog that runs: it then belongs to that dialog
// until it closes), keeping its window, place and start-up box.
void StartPageSizeMonitor();
// Keeps the open monitor above the dialog (one not shown yet too) while
// that dialog is open: the dialog it serves (Fix page sizes) does not cover it.
void PageSizeMonitorServe(SMacDialogInfo* dialog);
// Sets the checked marks of the monitor's commands from the options.
void PageSizeMonitorSetMenuFromGlobal();
// True when "OpenWithAcrobat" is non-zero (read once, then mirrored).
bool PageSizeMonitorInitialOpenHandlingShowAsOn();
// Fills the start procedures of the monitor's commands (Show, ShowAtStartup,
// HighAccuracy, Sizes, Inch, Mm, Point, Path, AnnotStatus, Reset; each
// answers true) where none is installed yet.
void InstallPageSizeMonitorProcs(SImpCommandProcs* procs);

// The window's report text now ("" while it is closed), its title, and
// whether the start-up box is shown.
std::string PageSizeMonitorReportText();
bool PageSizeMonitorIsOpen();
bool PageSizeMonitorHasStartupBox();
std::uint32_t PageSizeMonitorOptions();

// Seconds since 1970 for the 0.9 s redraw and 60 s start-up-box timings;
// null restores the system clock (tests).
void SetPageSizeMonitorClock(double (*clock)());
// Runs the idle procedure once (tests; the host calls it every 3 ticks).
void PageSizeMonitorIdle();
// Forgets everything, as at the start of a run (tests).
void ResetPageSizeMonitorForTest();
