// Start-up and shut-down: MasterInit brings the subsystems up in a fixed
// order and decides whether the plug-in runs at all; MyUnload closes the
// plug-in's windows.
#include "shell/ShellStart.h"

#include <QApplication>
#include <string>
#include <cstring>

#include "commands/CmdColl.h"
#include "commands/VFPersist.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "dialogs/AVDocTitleList.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"
#include "shell/fileinfo/FileInfo.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposeSettings.h"
#include "pdf/PdfAtoms.h"
#include "pdf/fonts/FontChooser.h"
#include "pdf/memfile/cocoa/PdfPreviewImage.h"
#include "pdf/stamps/AutoStamping.h"
#include "shell/ControlPanel.h"
#include "shell/CustomPanelEditor.h"
#include "shell/CustomPanelWindows.h"
#include "shell/GeneralPrefs.h"
#include "shell/HelpDialogs.h"
#include "shell/ImpMenus.h"
#include "shell/ImpositionInfoTool.h"
#include "host/api/PlugInEntry.h"
#include "shell/PlugInMain.h"
#include "shell/PageSizeMonitor.h"
#include "shell/PanelRequests.h"
#include "shell/ShellSeams.h"
#include "shell/TabbedDialogs.h"
#include "shell/Templates.h"

namespace {

SShellStartSeams gSeams;
std::vector<std::string> gTrace;

void Step(const char* name) { gTrace.emplace_back(name); }

bool RunSeam(const char* name, bool (*seam)()) {
  Step(name);
  return seam == nullptr || seam();
}

// The start procedures of the shell's own windows: the control panel, help,
// about and the last tabbed dialog. Procedures another subsystem installed
// stay.
void InstallShellWindowProcs() {
  SImpCommandProcs procs = GetImpCommandProcs();
  if (procs.controlPanel == nullptr) procs.controlPanel = &StartControlPanelCommand;
  if (procs.helpCentre == nullptr) procs.helpCentre = &StartHelpCentre;
  if (procs.aboutDialog == nullptr) procs.aboutDialog = &AboutProduct;
  if (procs.restartLastTabbed == nullptr) procs.restartLastTabbed = &RestartLastTabbedVFDialog;
  InstallPageSizeMonitorProcs(&procs);
  SetImpCommandProcs(procs);
  SImpMenuHooks hooks;
  hooks.startPageSizeMonitor = &StartPageSizeMonitor;
  hooks.pageSizeMonitorSetMenuFromGlobal = &PageSizeMonitorSetMenuFromGlobal;
  SetImpMenuHooks(hooks);
  if (gSeams.initPageSizeMonitorControl == nullptr) gSeams.initPageSizeMonitorControl = &InitPageSizeMonitorControl;
  SPanelRequestHandlers handlers = GetPanelRequestHandlers();
  handlers.openControlPanel = +[] { CreateImpositionControlPanel(); };
  SetPanelRequestHandlers(handlers);
  InstallCustomPanels();
  InstallFlexibuttonEditor();
}

}  // namespace

void SetShellStartSeams(const SShellStartSeams& seams) { gSeams = seams; }
const SShellStartSeams& ShellStartSeams() { return gSeams; }
const std::vector<std::string>& ShellStartTrace() { return gTrace; }
void ClearShellStartTrace() { gTrace.clear(); }

ASBool PIHandshake(ASUns32 handshakeVersion, void* handshakeData) {
  if (handshakeVersion != kHandshakeVersion2 || handshakeData == nullptr) return false;
  auto* record = static_cast<PIHandshakeRecord*>(handshakeData);
  record->extensionName = ASAtomFromString(kExtensionName);
  record->exportHFTsCallback = nullptr;
  record->importReplaceAndRegisterCallback = nullptr;
  record->initCallback = ASCallbackCreate(record->extensionName, reinterpret_cast<void*>(&MasterInit));
  record->unloadCallback = ASCallbackCreate(record->extensionName, reinterpret_cast<void*>(&MyUnload));
  return true;
}

ASBool MasterInit() {
  gTrace.clear();
  Step("InitGlobalAtomTable");
  InitGlobalAtomTable();
  InstallShellWindowProcs();
  Step("AVAppGetVersion");
  ASInt16 major = 0, minor = 0;
  AVAppGetVersion(&major, &minor);
  // An older host is refused without an alert, on purpose: its dialogs
  // cannot be shown before the framework is installed below.
  if (major < kMinimumHostMajorVersion) return false;
  // The dialog framework's host and, when the host runs a Qt application,
  // real windows, pictures rendered by poppler and the alerts: the
  // translator's question below is asked through them.
  Step("InstallShellCtlHost");
  InstallShellCtlHost();
  if (QApplication::instance()) {
    ZvCtlCocoaInstall();
    PdfPreviewQtInstall();
  }
  // The message table, the user's language (else the host's, else "en")
  // and the translator's folder, in that order.
  Step("LoadSystemMessageTable");
  std::string language;
  if (!LoadSystemMessageTable(&language)) {
    ErrMessageUTF8("Internal error. Failed to load messages. Please report");
    return false;
  }
  // A command whose constructor found no row in the registry would be
  // missing without a word: the load stops before any menu is built.
  if (const char* key = VFCommandConstructorFailure()) {
    ErrMessageUTF8(FormatSystemMessage("impmenu1.commandnotregistered", {key}).c_str());
    return false;
  }
  // The recent-font list lives in the commands' persistent stores.
  SetFontListPersistSelector(SelectVFPersist);
  Step("ZvCtlPlatformSetDominantLanguage");
  ZvCtlPlatformSetDominantLanguage(language.c_str());
  Step("SetStatusBoxTitleUtf8");
  SetStatusBoxTitleUtf8(CurrentProductString(kCurrentProductShortName));
  RegisterStatusBoxSeams();
  Step("SetAlertZvCtlMode");
  // Alerts take the title questions and the status box have: the short
  // product name, one name on every message window.
  SetAlertZvCtlMode(CurrentProductString(kCurrentProductShortName));
  Step("DefineStampPageMode");
  DefineStampPageMode(3);
  Step("ReadGeneralPrefs");
  ReadGeneralPrefs();
  // The engine reaches the per-imposition preferences and the template
  // documents, and background feedback texts the template services, through these.
  RegisterTemplateServices();
  RegisterStampingSeams();
  RegisterLanguageSeams();
  Step("InitImpMenus");
  if (!InitImpMenus()) return false;
  Step("InitVFToolbutton");
  InitVFToolbutton();
  if (!RunSeam("InitPageSizeMonitorControl", gSeams.initPageSizeMonitorControl)) return false;
  Step("InitVFCommands");
  InitVFCommands();
  bool (*initTitles)() = +[] {
    InitAVDocTitleList();
    return true;
  };
  if (!RunSeam("InitAVDocTitleList", gSeams.initAVDocTitleList ? gSeams.initAVDocTitleList : initTitles)) return false;
  if (!RunSeam("InitImpositionInfoTool",
               gSeams.initImpositionInfoTool ? gSeams.initImpositionInfoTool : &InitImpositionInfoTool))
    return false;
  if (!RunSeam("InitMaskTool", gSeams.initMaskTool)) return false;
  if (!RunSeam("InitImpositionSelectionServer", gSeams.initImpositionSelectionServer
                                                    ? gSeams.initImpositionSelectionServer
                                                    : &InitImpositionSelectionServer))
    return false;
  Step("InitAutoStamping");
  return InitAutoStamping();
}

namespace {

// Runs one step of the unload; true when it ended without an exception. The
// host calls the unload as its program ends and can take no exception from
// it (one raised there ends the program at once), so a host exception, such
// as a full atom table met while a window stores its place, ends only the
// step it was raised in.
template <typename Step>
bool UnloadStep(Step&& step) noexcept {
  try {
    step();
    return true;
  } catch (const HostException&) {
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace

ASBool MyUnload() {
  // No dialog window may outlive the plug-in's code; every persistent
  // cabinet has written its file already. The template document cache holds
  // a file open, which is let go.
  UnloadStep(&ReleaseTemplateDocumentCache);
  if (QApplication::instance()) {
    // Closing goes on past a window whose close raised: each pass closes
    // what is left, and a window once closing is not closed again.
    for (int pass = 0; pass < 8 && !UnloadStep(&ZvCtlCloseAllCocoaWindows); ++pass) {
    }
    UnloadStep(&PdfPreviewQtUninstall);
    UnloadStep(&ZvCtlCocoaUninstall);
  }
  UnloadStep(&ReleaseFontChooserState);
  UnloadStep(&ReleaseFileInfoState);
  return true;
}
