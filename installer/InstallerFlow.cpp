// The installer's flow: start-up, the mode dialog, the install dialog and
// the operation its main button starts, with a message for every outcome.
#include <cerrno>
#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/platform/ZvProcess.h"
#include "core/privileged/ZvPriv.h"
#include "core/privileged/ZvPrivProtocol.h"
#include "dialogs/ZvCtlDescription.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerChecks.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerFiles.h"
#include "installer/InstallerState.h"
#include "installer/InstallerUi.h"

namespace {

// Drives one installer session: it loads the instances, alternates between the mode dialog and the
// install dialog, and runs at most one operation. InstallDialog keeps the mode and the collection
// in the state that Installer() hands out, and DoInstall, DoUninstall and DoOpenFolder take what
// they work on from there. Each operation turns its result code into messages: ReportRightsProblem
// takes a dismissed, impossible or refused rights request, ErrorReport a privileged run without
// effect, and the operation words the rest. InstallerLoadMessages has to come first, since
// GetSystemMessage reads the table it fills.
constexpr std::int32_t kResultFileLocked = -5000;
constexpr std::int32_t kResultFileInUse = -47;
constexpr std::int32_t kResultDuplicateName = -48;

// The message for a privileged operation that did not have its effect for
// a cause the user can mend (a full disk, no permission, a symbolic link or a
// folder outside the plug-in's folders refused), with the helper's reason;
// empty for any other failure.
std::string CauseMessage(bool uninstalling) {
  // The status belongs to the last helper run, so this has to be asked before another privileged
  // operation replaces it. A status other than the three below leaves key null, and the empty
  // answer tells the caller to use its own wording.
  const SMacPrivHelperResult& helper = MacPrivLastHelperResult();
  const char* key = nullptr;
  if (helper.status == kZvPrivDiskFull) key = uninstalling ? "uninstall.priv.diskfull" : "install.priv.diskfull";
  if (helper.status == kZvPrivNoPermission) key = uninstalling ? "uninstall.priv.noaccess" : "install.priv.noaccess";
  if (helper.status == kZvPrivRefused) key = uninstalling ? "uninstall.priv.refused" : "install.priv.refused";
  return key ? FormatSystemMessage(key, {helper.reason}) : std::string();
}

// The report of a privileged operation that did not have its effect: a
// cause the user can mend is named; any other failure is offered as a
// report, the log going to the clipboard with the trailer when the user agrees.
void ErrorReport(const std::string& trailer, bool uninstalling) {
  // The order of the outcomes matters. A cause that can be named ends here and drops the log, as
  // no report is offered for it; without a log there is nothing to copy, so a plain message
  // follows; only what remains asks about the clipboard.
  const std::string cause = CauseMessage(uninstalling);
  if (!cause.empty()) {
    MacPrivClearErrorLog();
    Message(cause.c_str(), kAutoMessageError);
    return;
  }
  if (!MacPrivLogExists()) {
    Message(GetSystemMessage("install.priv.failed"), kAutoMessageError);
    return;
  }
  std::string question = uninstalling
                             ? "A problem happened while removing the plug-in that should be reported to its maker.\n"
                               "Press OK to copy a report to the clipboard, ready to paste into a report."
                             : "A problem happened while installing the plug-in that should be reported to its maker.\n"
                               "Press OK to copy a report to the clipboard, ready to paste.";
  const std::string& reason = MacPrivLastHelperResult().reason;
  if (!reason.empty()) question += "\n\n(" + reason + ")";
  if (!Confirm(question.c_str())) return;
  if (!MacPrivLogCopyToClipboard(trailer.c_str())) {
    Message(
        "Sorry, even copying the report to the clipboard failed. Please write to the support address "
        "and describe what happened.",
        kAutoMessageError);
  } else {
    Message("The report is on the clipboard: paste it into an e-mail to the support address.", kAutoMessageNote);
  }
}

// The message of a failed privileged run that has no result of its own.
bool ReportRightsProblem(std::int32_t code) {
  // True means the user has been told, which is why the callers' branches for it are empty. They
  // ask this before their general branch, or a dismissed prompt (-60006) would be shown as a
  // failed copy or move.
  if (code == kMacPrivStatusCanceled) {
    Message(GetSystemMessage("install.authcancelled"), kAutoMessageNote);
  } else if (code == kMacPrivStatusToolFailed) {
    Message(GetSystemMessage("install.nopkexec"), kAutoMessageError);
  } else if (code == kMacPrivStatusDenied) {
    Message(GetSystemMessage("install.notauthorised"), kAutoMessageError);
  } else {
    return false;
  }
  return true;
}

void OfferToStart(const char* key, bool ticked) {
  AcrobatInstance* instance = NthAcrobatInstance(Installer().installAcrobatNumber);
  // A run that may start no program (headless) offers the start unticked.
  bool start = ticked && !ZvProgramStartsRefused();
  // The conditions run from left to right: the launch is tried only when the dialog answered true
  // and an instance was found, and the message appears only when the launch answers non-zero.
  if (SuccessDialog(GetSystemMessage(key), &start) && instance && LaunchAcrobatInstance(*instance) != 0)
    Message(GetSystemMessage("couldnotlaunch"), kAutoMessageError);
}

void DoInstall(unsigned modifiers) {
  InstallerState& s = Installer();
  PluginCollection* c = s.installPluginCollection.get();
  PluginGroup* group = PluginCollectionGetNthGroup(c, s.installPluginGroupNumber);
  AcrobatInstance* instance = NthAcrobatInstance(s.installAcrobatNumber);
  // Control shows the summary instead of installing. This comes before the null checks, so
  // PluginSummary may receive null pointers. Shift is the key for clearing the quarantine here,
  // while in DoUninstall it is Shift that shows the summary.
  if (modifiers & kInstallerControlKey) {
    PluginSummary(c, group, instance);
    return;
  }
  if (!c || !group || !instance || NumberAcrobatInstances() == 0) return;
  // The tests run in this order and the first that fails ends the install before anything is
  // copied.
  if (!PassedPluginClashTest(c, group, *instance) || !PassedAcrobatRunningTest(*instance) ||
      !PassedPluginCompatibilityTest(c, group, *instance) || !PassedPluginLanguageTest(c, group, *instance) ||
      !PassedShippedFilesTest(c, group, *instance))
    return;
  // The copy chooses files by decimal version, with its split at 12, while the instance's major is
  // written with hexadecimal digits (0x11 for 11). Unconverted, version 11 would arrive as 17 and
  // get the files meant for 12 and later.
  const int major = AcrobatMajorDecimal(instance->major);
  const std::int32_t code =
      CopyPluginCollectionToPath(c, group, instance->pluginFolder, major, (modifiers & kInstallerShiftKey) != 0);
  if (code == 0) {
    OfferToStart("installok", true);
  } else if (ReportRightsProblem(code)) {
  } else if (code == kMacPrivCheckFailed) {
    ErrorReport("\nAcrobat ver=" + FormatAcrobatVersion(*instance), false);
  } else if (code == kResultFileLocked) {
    Message(GetSystemMessage("install.filelocked"), kAutoMessageError);
  } else if (code == kResultFileInUse) {
    Message(GetSystemMessage("install.fileinuse"), kAutoMessageError);
  } else {
    Message(FormatSystemMessage("install.copyfailed", {code}).c_str(), kAutoMessageError);
  }
}

// What made a move to the trash fail, for the user: the system's text of an
// error number, or what the installer's own code stands for.
std::string TrashFailureCause(std::int32_t code) {
  // 42 is tested first because on Linux it is also a system error number (ENOMSG), whose text
  // would mislead here. The system's texts serve 1 to 512 apart from the two codes above; negative
  // codes and those from 513 on get the last line.
  if (code == kInstallerNoTrash) return "there is no trash folder for the disk that holds the plug-in";
  if (code == ENOTDIR) return "a file that is not a folder stands where a folder of the trash belongs";
  if (code > 0 && code < kInstallerNoWritePermission) return std::strerror(code);
  return "an unexpected failure";
}

void DoUninstall(unsigned modifiers) {
  InstallerState& s = Installer();
  PluginCollection* c = s.installPluginCollection.get();
  PluginGroup* group = PluginCollectionGetNthGroup(c, s.installPluginGroupNumber);
  AcrobatInstance* instance = NthAcrobatInstance(s.installAcrobatNumber);
  if (modifiers & kInstallerShiftKey) {
    PluginSummary(c, group, instance);
    return;
  }
  if (!c || !group || !instance || NumberAcrobatInstances() == 0) return;
  if (!PassedAcrobatRunningTest(*instance)) return;
  if (!Confirm(GetSystemMessage("uninstall.confirm"))) return;
  const std::string trash = GetTrashPathForPath(instance->pluginFolder);
  // The trash was chosen once, from the plug-in folder, and serves all files of the group. An
  // empty choice becomes 42 without any move. The final true passes over files that have vanished
  // since the collection was read, so they do not stop the rest.
  const std::int32_t code = trash.empty() ? kInstallerNoTrash : MovePluginCollectionToPath(c, group, trash, true);
  if (code == 0) {
    OfferToStart("uninstallok", false);
  } else if (ReportRightsProblem(code)) {
  } else if (code == kMacPrivCheckFailed) {
    ErrorReport("\nError while Uninstalling", true);
  } else if (code == kResultFileLocked) {
    Message(GetSystemMessage("uninstall.filelocked"), kAutoMessageError);
  } else if (code == kResultDuplicateName || code == kInstallerTrashDuplicate) {
    // 516 comes from MoveOneFileByPath when the trash already has info/NAME.trashinfo or
    // files/NAME. The move stops there, and files moved before it stay in the trash.
    Message(GetSystemMessage("uninstall.dupname"), kAutoMessageError);
  } else if (code == kResultFileInUse) {
    Message(GetSystemMessage("uninstall.fileinuse"), kAutoMessageError);
  } else {
    Message(FormatSystemMessage("uninstall.movefailed", {TrashFailureCause(code), code}).c_str(), kAutoMessageError);
  }
}

void DoOpenFolder() {
  AcrobatInstance* instance = NthAcrobatInstance(Installer().installAcrobatNumber);
  if (!instance || NumberAcrobatInstances() == 0) return;
  const std::string& folder = instance->pluginFolder;
  if (!PluginFolderExistsForInstance(*instance)) {
    if (!Confirm("The plug-in folder does not exist yet. Do you want to create it?")) return;
    MacPrivReset();
    const std::int32_t code = MakePluginFolder(folder);
    if (code != 0) {
      if (ReportRightsProblem(code)) return;
      // Only -30582 says that a helper ran without effect. For other codes the last helper result
      // need not belong to this failure, so the number is shown instead.
      const std::string cause = code == kMacPrivCheckFailed ? CauseMessage(false) : std::string();
      // The text is a temporary string that lives until the Message call ends, so it must stay
      // inside this expression. The cast to short keeps -30582 as it is but would change -60006,
      // which ReportRightsProblem has already taken.
      Message(cause.empty()
                  ? ("Error " + std::to_string(static_cast<short>(code)) + " creating folder " + folder).c_str()
                  : cause.c_str(),
              kAutoMessageError);
      return;
    }
  }
  if (!MacNSOpenFileWithDefaultApp(folder.c_str()))
    Message(FormatSystemMessage("nofolderopen", {42}).c_str(), kAutoMessageError);
}

}  // namespace

// The state is made at the first call and lives until the program ends, so references to it stay
// valid across dialogs.
InstallerState& Installer() {
  static InstallerState state;
  return state;
}

// Answers true when the session is over, either by quitting or because the main button's operation
// has run, successful or not. False sends InstallerRun back to the mode dialog.
bool InstallDialog(int mode) {
  InstallerState& s = Installer();
  s.installMode = mode;
  // Installing starts from the plug-ins shipped with the program and their first group, as groups
  // count from 1. Uninstalling drops that collection, so one left from an earlier visit cannot
  // pass for installed files; DoUninstall does nothing while it is null. Opening the folder needs
  // no collection.
  if (mode == kModeInstall) {
    s.installPluginCollection = MakePluginCollectionFromAppDir();
    s.installPluginGroupNumber = 1;
  } else if (mode == kModeUninstall) {
    s.installPluginCollection.reset();
  }
  int result = 0;
  {
    // The block ends the lives of the values and the dialog, in that order, before the operation
    // shows its own messages.
    ZvCtlDialogPtr dialog(InstallDialogTemplate());
    ZvCabPtr values(ZvCabNewInner());
    result = InstallerDialogRun(dialog.get(), values.get());
  }
  if (result == kInstallerResultQuit) return true;
  if (result != kInstallerResultMain) return false;
  const unsigned modifiers = InstallerModifierFlags();
  if (mode == kModeInstall) DoInstall(modifiers);
  else if (mode == kModeUninstall) DoUninstall(modifiers);
  else DoOpenFolder();
  return true;
}

bool InstallerLoadMessages() {
  InitSystemMessageTable();
  char language[20] = "";
  GetSystemLanguage(language, sizeof language);
  // Set before the reading it governs. An empty system language makes the read below fall back to
  // "en".
  SetMessageResourcesPlainOnly(true);
  const bool sound =
      ReadMessagesFromControlResource(kMessageControlResource, *language ? language : "en", gSystemMessageTable);
  // This one caption stands for the whole table: when it is unknown or empty, loading has failed.
  // The alert's words are written out because the table cannot supply them. Otherwise the reader's
  // own verdict is answered, which may be false although the caption is there.
  if (!KnownMessageInTableByKey(gSystemMessageTable, "modedialogcaption") || !*GetSystemMessage("modedialogcaption")) {
    Message("Installer will fail - could not load messages", kAutoMessageError);
    return false;
  }
  return sound;
}

int InstallerRun() {
  InstallerState& s = Installer();
  s.installMode = kModeInstall;
  LoadAcrobatInstances();
  int mode = s.installMode;
  if (!ModeDialog(&mode)) return 0;
  while (!InstallDialog(mode)) {
    // The mode dialog opens again with the mode stored last as its starting value.
    mode = Installer().installMode;
    if (!ModeDialog(&mode)) return 0;
  }
  return 0;
}
