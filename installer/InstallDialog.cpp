// The install dialog: the installation box (previous, next, browse), the
// plug-in group box (previous, next) and the bottom buttons, brought in line
// with the installer's state after every change.
#include <algorithm>
#include <string>

#include "core/messages/MessageTable.h"
#include "core/platform/ZvPlatformUI.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerState.h"
#include "installer/InstallerUi.h"

namespace {

// Control ids of the dialog's elements.
enum : short {
  kIdMain = 1,
  kIdSelectHeading = 3,
  kIdInstance = 4,
  kIdPrevInstance = 5,
  kIdNextInstance = 6,
  kIdInstanceCount = 7,
  kIdBrowse = 8,
  kIdGroupHeading = 9,
  kIdGroup = 10,
  kIdPrevGroup = 11,
  kIdNextGroup = 12,
  kIdGroupCount = 13,
};

// Finds the element by its id on every call, so callers need to keep no element pointers between
// updates.
void SetText(SMacDialogInfo* window, SZvCtlData* data, int id, const std::string& text) {
  ZvCtlPlatformSetControlText(window, data, ZvCtlElemFromId(data, id), text.c_str());
}

void Show(SMacDialogInfo* window, SZvCtlData* data, int id, bool show) {
  ZvCtlShowOrHideElemById(window, data, id, show);
}

void Enable(SMacDialogInfo* window, SZvCtlData* data, int id, bool enable) {
  ZvCtlEnableOrDisableElemById(window, data, id, enable);
}

// In uninstall mode the collection is read from the chosen installation's plug-in folder, so it
// goes stale when that choice changes. In the other modes it does not come from the installation
// and must survive the change.
void DropCollectionInUninstallMode() {
  if (Installer().installMode == kModeUninstall) Installer().installPluginCollection.reset();
}

// Rebuilds the dialog's whole visible state from Installer(). The actions change only a number or
// drop the collection, then call this, so texts, visibility and enabling are decided in one place.
// The installation must be settled first, because the plug-in part reads its folder and version.
void InstallDialogUpdate2(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Without dialog data there are no elements to address, so the state is left untouched as well.
  if (!data) return;
  InstallerState& s = Installer();
  const int count = NumberAcrobatInstances();
  // Keeps the number within 1 to count: with 3 installations, 4 becomes 3 and 0 becomes 1. With
  // none it becomes 1, which is why instance is tested separately below.
  const int clamped = count == 0 ? 1 : std::max(1, std::min(s.installAcrobatNumber, count));
  if (clamped != s.installAcrobatNumber) {
    // A corrected number means another installation, so the collection read from the previous one
    // has to go too.
    s.installAcrobatNumber = clamped;
    DropCollectionInUninstallMode();
  }
  AcrobatInstance* instance = count > 0 ? NthAcrobatInstance(s.installAcrobatNumber) : nullptr;

  SetText(window, data, kIdSelectHeading, GetSystemMessage(count == 1 ? "oneacrobat" : "selectacrobat"));
  Show(window, data, kIdSelectHeading, count >= 1);
  // Three lines: name, joining text, folder. The placeholder in InstallDialogTemplate reserves the
  // same number.
  SetText(window, data, kIdInstance,
          instance ? instance->name + "\n" + GetSystemMessage("betweennameandpath") + "\n" + instance->pluginFolder
                   : std::string(GetSystemMessage("noacrobat")));
  // With a single installation there is nothing to step through, so the buttons and the counter
  // disappear together.
  for (int id : {kIdPrevInstance, kIdNextInstance, kIdInstanceCount}) Show(window, data, id, count >= 2);
  // At either end the matching button is disabled: of 3 installations, number 1 allows only next
  // and number 3 only previous.
  Enable(window, data, kIdPrevInstance, s.installAcrobatNumber > 1);
  Enable(window, data, kIdNextInstance, s.installAcrobatNumber < count);
  SetText(window, data, kIdInstanceCount, FormatSystemMessage("nofn", {s.installAcrobatNumber, count}));

  PluginGroup* group = nullptr;
  if (s.installMode != kModeOpenFolder) {
    // Reads the collection only when there is none, so stepping between plug-ins keeps both the
    // collection and the group number. A fresh read starts again at group 1, as the old number
    // belonged to another list.
    if (s.installMode == kModeUninstall && instance && !s.installPluginCollection &&
        PluginFolderExistsForInstance(*instance)) {
      s.installPluginCollection = MakePluginCollectionFromPathDir(instance->pluginFolder);
      s.installPluginGroupNumber = 1;
    }
    PluginCollection* c = s.installPluginCollection.get();
    group = PluginCollectionGetNthGroup(c, s.installPluginGroupNumber);
    const int groups = PluginCollectionGroupCount(c);
    const bool uninstall = s.installMode == kModeUninstall;
    // The singular text is for exactly one group; with no group the heading is hidden below, so
    // its text does not matter then.
    const char* heading = uninstall ? (groups == 1 ? "uninstall.oneplugin" : "uninstall.selectplugin")
                                    : (groups == 1 ? "install.oneplugin" : "install.selectplugin");
    SetText(window, data, kIdGroupHeading, GetSystemMessage(heading));
    Show(window, data, kIdGroupHeading, groups >= 1);
    std::string line;
    if (group) {
      // The version depends on the installation as well as the group. Without an installation, or
      // when no version is found, the line shows the number of files instead.
      const std::string version = instance ? GetPluginGroupVersionString(c, group, *instance) : std::string();
      line = group->name + " " +
             (version.empty() ? FormatSystemMessage("appendtogroupname", {NumFilesInPluginGroup(c, group)}) : version);
    } else {
      line = GetSystemMessage(uninstall ? "uninstall.noplugin" : "install.noplugin");
    }
    SetText(window, data, kIdGroup, line);
    for (int id : {kIdPrevGroup, kIdNextGroup, kIdGroupCount}) Show(window, data, id, groups >= 2);
    // These two conditions are what keeps the group number in range, since it is not clamped the
    // way the installation number is. With no groups both buttons are disabled, as 1 < 0 fails.
    Enable(window, data, kIdPrevGroup, groups > 0 && s.installPluginGroupNumber > 1);
    Enable(window, data, kIdNextGroup, s.installPluginGroupNumber < groups);
    SetText(window, data, kIdGroupCount, FormatSystemMessage("nofn", {s.installPluginGroupNumber, groups}));
  } else {
    // The group text itself stays visible, because it carries the message set below.
    for (int id : {kIdGroupHeading, kIdPrevGroup, kIdNextGroup, kIdGroupCount}) Show(window, data, id, false);
    SetText(window, data, kIdGroup, GetSystemMessage("folderopen"));
  }
  // The main button needs an installation in every mode, and a chosen group as well unless the
  // mode only opens the folder.
  Enable(window, data, kIdMain, count >= 1 && (s.installMode == kModeOpenFolder || group != nullptr));
}

// May step to 0; the update brings the number back to 1 before it is used.
int ActionPrevAcrobat(SMacDialogInfo* window, int, int, void*) {
  --Installer().installAcrobatNumber;
  DropCollectionInUninstallMode();
  InstallDialogUpdate2(window);
  return zvCtlCbGoOn;
}

int ActionNextAcrobat(SMacDialogInfo* window, int, int, void*) {
  ++Installer().installAcrobatNumber;
  DropCollectionInUninstallMode();
  InstallDialogUpdate2(window);
  return zvCtlCbGoOn;
}

// The folder a Browse panel starts in: that of the chosen installation's
// program, else the system's folder of programs.
std::string BrowseStartFolder() {
  // The count is tested first, so no installation is asked for when none was found.
  const AcrobatInstance* instance =
      NumberAcrobatInstances() > 0 ? NthAcrobatInstance(Installer().installAcrobatNumber) : nullptr;
  if (instance && !instance->folder.empty()) return instance->folder;
  return "/usr/bin";
}

int ActionBrowseAcrobat(SMacDialogInfo* window, int, int, void*) {
  // The panel lists programs only and starts where they are; after a refused
  // choice it opens again in the folder of that choice.
  std::string start = BrowseStartFolder();
  for (;;) {
    // Carries the start folder in and the chosen path out, so it is set anew for each round.
    std::string chosen = start;
    if (!MacNSGetOpenFileName(GetSystemMessage("promptheading"), &chosen, kZvPanelApplications | kZvPanelFiles))
      return zvCtlCbGoOn;
    // An accepted path leaves the loop; cancelling the panel returns earlier, with the installer's
    // state unchanged.
    if (UserSelectedAcrobatBundlePath(chosen.c_str())) break;
    const std::size_t slash = chosen.rfind('/');
    // "/opt/app/prog" makes the next panel start in "/opt/app". A path whose only slash is the
    // first character keeps the previous start folder.
    if (slash != std::string::npos && slash > 0) start = chosen.substr(0, slash);
    Message(GetSystemMessage("tryagain"), kAutoMessageWarning);
  }
  // After an accepted choice the selection goes back to the first installation, and a collection
  // read from another one is dropped.
  Installer().installAcrobatNumber = 1;
  DropCollectionInUninstallMode();
  InstallDialogUpdate2(window);
  return zvCtlCbGoOn;
}

// Leaves the collection alone, since only the position within it changes.
int ActionPrevPlugin(SMacDialogInfo* window, int, int, void*) {
  --Installer().installPluginGroupNumber;
  InstallDialogUpdate2(window);
  return zvCtlCbGoOn;
}

int ActionNextPlugin(SMacDialogInfo* window, int, int, void*) {
  ++Installer().installPluginGroupNumber;
  InstallDialogUpdate2(window);
  return zvCtlCbGoOn;
}

// Runs once after loading: it labels the main button, which depends on the mode alone, and leaves
// the rest to InstallDialogUpdate2.
int ActionPostInitialise(SMacDialogInfo* window, int, int, void*) {
  // Indexed by the install mode, so the order must follow the mode values 0 to 2; any other value
  // leaves the button's text as built.
  static const char* const kLabels[] = {"installbutton", "uninstallbutton", "openbutton"};
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const int mode = Installer().installMode;
  if (data && mode >= 0 && mode <= 2) SetText(window, data, kIdMain, GetSystemMessage(kLabels[mode]));
  InstallDialogUpdate2(window);
  return zvCtlCbGoOn;
}

}  // namespace

ZvCtlDialogPtr InstallDialogTemplate() {
  // The table is asked first, so that a missing caption gives a plain title.
  const char* title = KnownMessageInTableByKey(gSystemMessageTable, "installdialogcaption")
                          ? GetSystemMessage("installdialogcaption")
                          : "Installer";
  ZvCtlDialogPtr dialog(InstallerDialogCreateDialog(title));
  SZvCtlDialog* d = dialog.get();
  // Texts set after loading get widths of their own: the layout measures the
  // placeholders.
  ZvCtlForceElementSize(
      460, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kIdSelectHeading, GetSystemMessage("selectacrobat"), nullptr));
  SZvCtlElem* box1 = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  // Three lines of placeholder reserve the height for name, joining text and folder; the group
  // text below needs only two.
  ZvCtlForceElementSize(440, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kIdInstance, "M\nM\nM", box1));
  ZvCtlBuildMessageButton(d, box1, "prevbutton", 0, kIdPrevInstance, ActionPrevAcrobat);
  ZvCtlBuildMessageButton(d, box1, "nextbuton", zvCtlFlag_SameRow, kIdNextInstance, ActionNextAcrobat);
  // Reserves room for two digits on each side of the counter, as the real numbers arrive only
  // after layout.
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, kIdInstanceCount, "00 / 00", box1);
  ZvCtlBuildMessageButton(d, box1, "browsebutton", zvCtlFlag_SameRow, kIdBrowse, ActionBrowseAcrobat);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Hidden, -1, " ", nullptr);
  SZvCtlElem* box2 = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  ZvCtlForceElementSize(
      440, 0,
      ZvCtlAddNewElement(d, zvCtlStaticText, 0, kIdGroupHeading, GetSystemMessage("install.selectplugin"), box2));
  ZvCtlForceElementSize(440, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kIdGroup, "M\nM", box2));
  ZvCtlBuildMessageButton(d, box2, "prevbutton", 0, kIdPrevGroup, ActionPrevPlugin);
  ZvCtlBuildMessageButton(d, box2, "nextbuton", zvCtlFlag_SameRow, kIdNextGroup, ActionNextPlugin);
  SZvCtlElem* groupCount = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, kIdGroupCount, "00 / 00", box2);
  // The first update hangs on this element's after-load trigger because it needs a window with all
  // its elements in place.
  ZvCtlSetActionCallback(groupCount, zvCtlTrigAfterLoad, ActionPostInitialise, nullptr);
  InstallerDialogButtons(d, nullptr, kInstallerButtonQuit | kInstallerButtonBack | kInstallerButtonContinue);
  return dialog;
}
