// The installer program: no document. It runs on its own Core table (no
// host), finds its bundle from its own program's folder, uses the privileged
// file helper of its bundle, and asks what to do.
//
// Usage: VelmarFolidorPlus5-installer [--headless] [--script FILE]
//        VelmarFolidorPlus5-installer --help
// With --script FILE the steps of the script (the headless script language of
// pdfhost, without pdfhost's document steps) answer the installer's dialogs;
// with --headless nothing is shown (Qt's offscreen platform) and a script is
// needed, since no person can answer. The exit status is then 0 when every
// step succeeded, 1 otherwise, with the messages on standard error.
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "core/platform/ZvBundle.h"
#include "core/privileged/ZvPriv.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"
#include "host/folders/HostLibraryEnvironment.h"
#include "host/qt/QtScript.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerCore.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerState.h"
#include "installer/InstallerUi.h"

// In sanitizer builds: fontconfig keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr const char* kProgram = "VelmarFolidorPlus5-installer";

// The installer adds no steps of its own to the shared ones.
class InstallerScriptProgram : public zvhost::ScriptProgram {
 public:
  std::string Name() const override { return kProgram; }
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: %s [--headless] [--script FILE]\n"
               "       %s --help\n"
               "Installs the plug-in into a pdfhost's plug-in folder, or moves it to the trash.\n"
               "  --script FILE  answer the installer's dialogs with the steps of FILE (answer, press,\n"
               "                 choose, rightclick, windows, shot, layout, wait; see README.md)\n"
               "  --headless     show nothing (needs --script); exit status 0 when every step succeeded\n",
               kProgram, kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
      scriptPath = argv[++i];
    } else {
      PrintUsage(stderr);
      return 2;
    }
  }
  if (headless && scriptPath.empty()) {
    std::fprintf(stderr, "%s: --headless needs --script FILE: no one could answer the dialogs\n", kProgram);
    return 2;
  }

  // A bad script stops the run before anything is shown.
  std::vector<zvhost::ScriptStep> steps;
  if (!scriptPath.empty()) {
    std::string error;
    if (!zvhost::LoadScript(scriptPath, &steps, &error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return 1;
    }
    for (const zvhost::ScriptStep& step : steps) {
      if (zvhost::IsSharedScriptStep(step.verb)) continue;
      std::fprintf(stderr, "%s: %s:%d: the installer has no step \"%s\" (it opens no documents)\n", kProgram,
                   scriptPath.c_str(), step.line, step.verb.c_str());
      return 1;
    }
  }

  if (headless) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zvhost::InstallHeadlessMessageFilter();
    InstallerSetAlertsToStandardError(true);
  }
  // The libraries read the environment as they start (Qt's plug-ins as the
  // application is made, fontconfig at the first font): only what no other
  // user can change reaches them (the rest is named and ignored).
  if (!HostHoldLibraryEnvironment(kProgram).themeFromDesktop) QApplication::setDesktopSettingsAware(false);
  QApplication app(argc, argv);
  QApplication::setApplicationName("VelmarFolidorPlus5 Installer");
  // Qt takes the user's locale for the C library too; settings files are
  // written and read with printf/strtod and keep '.' as their point.
  std::setlocale(LC_NUMERIC, "C");
  InstallerStartCoreTable();
  gPluginBundle = GetAppBundleName();
  MacPrivSetHelperPath(JoinPathName(gPluginBundle, "VelmarFolidorPlus5-fileops"));
  ZvCtlCocoaInstall();
  // Internal errors of the shared libraries are shown in an alert.
  SetAlertZvCtlMode("Installer");
  int status = 0;
  if (scriptPath.empty()) {
    InstallerLoadMessages();
    InstallerRun();
  } else {
    // The steps answer the dialogs of the whole run, the first alert too.
    InstallerScriptProgram program;
    status = zvhost::RunScript(program, scriptPath, steps, [] {
      InstallerLoadMessages();
      InstallerRun();
    });
  }
  InstallerDialogsEnd();
  ZvCtlCloseAllCocoaWindows();
  ZvCtlCocoaUninstall();
  return status;
}
