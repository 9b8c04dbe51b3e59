// The installer program: no command line and no document. It runs on its
// own Core table (no host), finds its bundle from its own program's folder,
// uses the privileged file helper of its bundle, and asks what to do.
#include <QApplication>

#include "core/messages/MessageOutput.h"
#include "core/platform/ZvBundle.h"
#include "core/privileged/ZvPriv.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerCore.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerState.h"
#include "installer/InstallerUi.h"

// In sanitizer builds: fontconfig keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VelmarFolidorPlus5 Installer");
  InstallerStartCoreTable();
  gPluginBundle = GetAppBundleName();
  MacPrivSetHelperPath(JoinPathName(gPluginBundle, "VelmarFolidorPlus5-fileops"));
  ZvCtlCocoaInstall();
  // Internal errors of the shared libraries are shown in an alert.
  SetAlertZvCtlMode("Installer");
  InstallerLoadMessages();
  InstallerRun();
  InstallerDialogsEnd();
  ZvCtlCloseAllCocoaWindows();
  ZvCtlCocoaUninstall();
  return 0;
}
