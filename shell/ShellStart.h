// The order in which the plug-in comes up inside the host, with the steps
// whose subsystems are built elsewhere behind named seams.
#pragma once

#include <string>
#include <vector>

// The start-up steps of subsystems not built here; each answers true when
// it registered. A null seam counts as done (the subsystem adds nothing yet).
struct SShellStartSeams {
  bool (*initPageSizeMonitorControl)() = nullptr;     // page-size monitor
  bool (*initAVDocTitleList)() = nullptr;             // document titles for dialogs
  bool (*initImpositionInfoTool)() = nullptr;         // imposition-info tool
  bool (*initMaskTool)() = nullptr;                   // mask tool
  bool (*initImpositionSelectionServer)() = nullptr;  // imposition selection server
};
void SetShellStartSeams(const SShellStartSeams& seams);
// The seams set now (a library fills its own and sets them back).
const SShellStartSeams& ShellStartSeams();

// The names of the steps the last MasterInit ran, in order.
const std::vector<std::string>& ShellStartTrace();
void ClearShellStartTrace();

// The lowest host major version the plug-in runs in.
inline constexpr int kMinimumHostMajorVersion = 12;

// Installs the dialog framework's host interface from the host tables.
void InstallShellCtlHost();
