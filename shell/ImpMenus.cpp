// Building the plug-in's menus and toolbar; enable and mark procedures.
#include "shell/ImpMenus.h"

#include <iterator>
#include <string>

#include "commands/CmdListReplay.h"
#include "core/glue/HostGlue.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageAlertIcon.h"
#include "core/messages/MessageOutput.h"
#include "core/mfutil/MfDocPaths.h"
#include "core/platform/ZvBundle.h"
#include "host/api/HostException.h"
#include "core/glue/ViewGlue.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "pdf/Units.h"
#include "shell/CustomPanelWindows.h"
#include "shell/GeneralPrefs.h"
#include "shell/HelpDialogs.h"
#include "shell/HelpManuals.h"
#include "shell/PlugInMain.h"

namespace {

// Passed as the position wherever an item goes last, so the order in which the code adds items is
// the order in the menu.
constexpr ASInt32 kAppend = 9999;
constexpr ASUns32 kEditPermissions = 0x28;
// The permission bits travel as the client data pointer itself; nothing is allocated, and
// StandardComputeEnabled casts the value back to a number.
void* const kStandard = reinterpret_cast<void*>(static_cast<intptr_t>(kEditPermissions));

// Shared by the menu builders, the panels rebuild and the toolbar. The menu and the panels item
// stay null until InitImpMenus has made them, so readers test for null first.
struct SMenuState {
  AVMenu impositionMenu = nullptr;
  AVMenuItem panelsItem = nullptr;
  // Starts false, so the first RegeneratePanelsAVMenu(1) does a rebuild even if nobody marked the
  // submenu stale.
  bool panelsCurrent = false;
  SImpMenuHooks hooks;
};

// A function-local static is made on first use, so hooks can be set before any menu exists.
SMenuState& State() {
  static SMenuState state;
  return state;
}

ASAtom Owner() { return ASAtomFromString(kExtensionName); }
// Packs the command number into a client data pointer; GenericCmdExecuteMenuItem unpacks it with
// the reverse casts.
void* CommandData(EImpositionCommand c) { return reinterpret_cast<void*>(static_cast<intptr_t>(c)); }

// The caller owns the reference returned and releases it once a menu holds the item. The submenu
// may be null for a plain item.
AVMenuItem MakeItem(const char* title, const char* name, AVMenu submenu) {
  return AVMenuItemNewUTF8(NoMacAmp(title), name, submenu, false, 0, 0, nullptr, Owner());
}

// Where each command of the list sits in the menus, in menu order; a row
// without a command is a separator. Commands whose rows carry no title key
// record their enable procedure without an item of their own.
// clang-format off
constexpr SImpMenuPlace kMenuLayout[] = {
    {kImpMenuHead, kImpControlPanel, "impmenu1.menu.controlpanel", kImpEnableLateInit},
    {kImpMenuMain, kImpSequences, "impmenu1.menu.sequences", kImpEnableAlways},
    {kImpMenuMain, kImpUndo, "impmenu1.menu.undo", kImpEnableUndo},
    {kImpMenuMain, kImpRemember, "impmenu1.menu.record", kImpEnableRemember},
    {kImpMenuMain, kImpPlayback, "impmenu1.menu.playback", kImpEnableAlways},
    {kImpMenuPageMonitor, kImpPageMonitorShow, "impmenu1.menu.pagemonitor.show.now", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpPageMonitorShowAtStartup, "impmenu1.menu.pagemonitor.show.startup", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpNone, nullptr, kImpEnableAlways},
    {kImpMenuPageMonitor, kImpPageMonitorSizes, "impmenu1.menu.pagemonitor.sizes", kImpEnableMarkedNeverEnabled},
    {kImpMenuPageMonitor, kImpPageMonitorHighAccuracy, "impmenu1.menu.pagemonitor.accurate", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpPageMonitorInch, "impmenu1.menu.pagemonitor.inches", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpPageMonitorMm, "impmenu1.menu.pagemonitor.mm", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpPageMonitorPoint, "impmenu1.menu.pagemonitor.points", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpNone, nullptr, kImpEnableAlways},
    {kImpMenuPageMonitor, kImpPageMonitorPath, "impmenu1.menu.pagemonitor.path", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpPageMonitorAnnotStatus, "impmenu1.menu.pagemonitor.annots", kImpEnableMarked},
    {kImpMenuPageMonitor, kImpPageMonitorReset, "impmenu1.menu.pagemonitor.reset", kImpEnableAlways},
    {kImpMenuEasy, kImpBooklet, "impmenu1.menu.booklet", kImpEnableStandard},
    {kImpMenuEasy, kImpNup, "impmenu1.menu.nup", kImpEnableStandard},
    {kImpMenuEasy, kImpStepAndRepeat, "impmenu1.menu.stepandrepeat", kImpEnableStandard},
    {kImpMenuEasy, kImpJoinTwoPages, "impmenu1.menu.jointwopages", kImpEnableStandard},
    {kImpMenuEasy, kImpManual, "impmenu1.menu.manualimposition", kImpEnableAlways},
    {kImpMenuPageManagement, kImpShuffleEvenOdd, "impmenu1.menu.evenodd", kImpEnableStandard},
    {kImpMenuPageManagement, kImpShuffle, "impmenu1.menu.shuffle", kImpEnableStandard},
    {kImpMenuPageManagement, kImpReverse, "impmenu1.menu.reversepages", kImpEnableStandard},
    {kImpMenuPageManagement, kImpTrimAndShift, "impmenu1.menu.shiftandtrim", kImpEnableStandard},
    {kImpMenuPageManagement, kImpBleeds, "impmenu1.menu.bleeds", kImpEnableStandard},
    {kImpMenuPageManagement, kImpFixPages, "impmenu1.menu.fixpagesize", kImpEnableStandard},
    {kImpMenuPageManagement, kImpSplitPages, "impmenu1.menu.splitpages", kImpEnableStandard},
    {kImpMenuPageManagement, kImpImpDoc, "impmenu1.menu.impdoc", kImpEnableStandard},
    {kImpMenuPageManagement, kImpCreep, "impmenu1.menu.creep", kImpEnableStandard},
    {kImpMenuPageManagement, kImpNone, nullptr, kImpEnableAlways},
    {kImpMenuPageManagement, kImpInfo, "impmenu1.menu.info", kImpEnableAlways},
    {kImpMenuPageManagement, kImpInsertBlanks, "impmenu1.menu.insertblanksalt", kImpEnableAlways},
    {kImpMenuPageManagement, kImpCreateSample, "impmenu1.menu.sample", kImpEnableAlways},
    {kImpMenuAdvanced, kImpVariableData, "impmenu1.menu.datamerge", kImpEnableStandard},
    {kImpMenuAdvanced, kImpPartials, "impmenu1.menu.partials", kImpEnableStandard},
    {kImpMenuStickOn, kImpStickOnNumbers, "impmenu1.menu.stickontext", kImpEnableStandard},
    {kImpMenuStickOn, kImpStickOnArt, "impmenu1.menu.stickonpages", kImpEnableStandard},
    {kImpMenuStickOn, kImpStickOnTape, "impmenu1.menu.stickontape", kImpEnableStandard},
    {kImpMenuStickOn, kImpPeelOffNumbers, nullptr, kImpEnableStandard},
    {kImpMenuStickOn, kImpPeelOffArt, nullptr, kImpEnableStandard},
    {kImpMenuStickOn, kImpPeelOffTape, nullptr, kImpEnableStandard},
    {kImpMenuStickOn, kImpPeelOffMarks, nullptr, kImpEnableStandard},
    {kImpMenuStickOn, kImpPeelOffDataMerge, nullptr, kImpEnableStandard},
    {kImpMenuStickOn, kImpGenericPeel, "impmenu1.menu.genericpeel", kImpEnableStandard},
    {kImpMenuTail, kImpGuide, "dlg.abt.9", kImpEnableAlways},
    {kImpMenuTail, kImpPrefs, "dlg.controlpanel.47", kImpEnableAlways},
    // Commands without a command item: About is the host's About item; the panels submenu makes the panel items;
    // the toolbar button restarts the last dialog.
    {kImpMenuNone, kImpAbout, nullptr, kImpEnableAlways},
    {kImpMenuNone, kImpNewPanel, nullptr, kImpEnableAlways},
    {kImpMenuNone, kImpEditPanels, nullptr, kImpEnableAlways},
    {kImpMenuNone, kImpEditStandardPanel, nullptr, kImpEnableAlways},
    {kImpMenuNone, kImpLastTabbedDialog, nullptr, kImpEnableAlways},
};
// clang-format on

// A command's item as its place says: the enable procedure recorded for the
// command, and the item's own enable and mark procedures.
void PlaceItem(AVMenu m, const SImpMenuPlace& place) {
  // Two settings come out of one value: the procedure recorded for the command, and the one on the
  // menu item. They differ for kImpEnableLateInit and kImpEnableMarkedNeverEnabled, where the
  // command is recorded as always enabled and only the item behaves otherwise.
  const EImpMenuEnable enable = place.enable;
  AVComputeEnabledProc proc = &ComputeAlwaysEnabled;
  void* data = nullptr;
  // The undo procedure ignores its client data, so these bits decide only for
  // StandardComputeEnabled.
  if (enable == kImpEnableStandard || enable == kImpEnableUndo) data = kStandard;
  if (enable == kImpEnableStandard) proc = &StandardComputeEnabled;
  if (enable == kImpEnableUndo) proc = &ComputeUndoEnabled;
  if (enable == kImpEnableRemember) proc = &ComputeRememberEnabled;
  // A place without a title key still has to reach CmdItem, because that call records the enable
  // procedure. The peel-off commands such as kImpPeelOffNumbers depend on it.
  AVMenuItem made = CmdItem(m, place.titleKey ? GetSystemMessage(place.titleKey) : nullptr, place.command, proc, data);
  // Null means that no item was made: the command has no row, no title or nothing to start it. The
  // item settings below would have nothing to act on.
  if (made == nullptr) return;
  // Has to follow CmdItem, which has already put the recorded procedure on the item; this replaces
  // it on the item alone.
  if (enable == kImpEnableLateInit) AVMenuItemSetComputeEnabledProc(made, &LateInitialiseComputeEnabled, nullptr);
  if (enable == kImpEnableMarked || enable == kImpEnableMarkedNeverEnabled)
    AVMenuItemSetComputeMarkedProc(made, &ImpCommandIsMarkedCallback, CommandData(place.command));
  // The item shows its mark but stays grey, while the procedure recorded for the command still
  // answers true.
  if (enable == kImpEnableMarkedNeverEnabled) AVMenuItemSetComputeEnabledProc(made, &ComputeNeverEnabled, nullptr);
}

// Appends the group's items and separators in layout order.
void FillGroup(AVMenu m, EImpMenuGroup group) {
  // Goes through the whole layout for each group, so rows of one group need not be adjacent; only
  // their relative order counts.
  for (const SImpMenuPlace& place : kMenuLayout) {
    if (place.group != group) continue;
    // A separator row is only a request: Separator adds nothing to an empty menu or after another
    // separator.
    if (place.command == kImpNone) Separator(m);
    else PlaceItem(m, place);
  }
}

// A menu is worth showing only when it holds an item other than separators.
bool HasCommandItems(AVMenu menu) {
  // An empty menu gives a count of 0, skips the loop and answers false.
  const ASInt32 n = AVMenuGetNumMenuItems(menu);
  for (ASInt32 i = 0; i < n; ++i) {
    AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, i);
    // Separators are recognised by their internal name, so this string has to match the one
    // Separator gives them. The name is read before the item is released.
    const bool separator = AVMenuItemGetName(item) == ASAtomFromString("VELM:FolidorPlus5:Sep");
    AVMenuItemRelease(item);
    if (!separator) return true;
  }
  return false;
}

// Appends the submenu under an item unless nothing in it can run yet.
void GroupSubmenu(AVMenu parent, const char* title, const char* name, const char* itemKey, const char* itemName,
                  EImpMenuGroup group) {
  // The menu is filled before its parent item exists, since only the filled menu tells whether it
  // deserves one. Filling also records the enable procedures of the group's commands, which
  // therefore happens even when the submenu is then dropped.
  AVMenu menu = AVMenuNew(title, name, Owner());
  FillGroup(menu, group);
  if (HasCommandItems(menu)) {
    AVMenuItem item = MakeItem(GetSystemMessage(itemKey), itemName, menu);
    AVMenuAddMenuItem(parent, item, kAppend);
    AVMenuItemRelease(item);
  }
  // Gives up the reference from AVMenuNew on both paths; when an item was made, that item keeps
  // the submenu in use.
  AVMenuRelease(menu);
}

// The host's Help and About items run their procedures directly, not
// through the dispatch.
void HelpMenuItem(void*) { StartHelpCentre(0); }
void AboutMenuItem(void*) { AboutProduct(0); }

// Sets a button's label (the host copies the text).
void SetLabel(AVToolButton button, const std::string& text) {
  ASText label = ASTextNewFromUTF8(text.c_str());
  AVToolButtonSetLabelText(button, label, 800);
  ASTextDestroy(label);
}

// The icons of the toolbar, made once: the four from the icon document and
// the one from the bundle's PNG file.
struct SToolbarIcons {
  // The tried flags are separate from the icons because a null icon alone can't tell "not tried
  // yet" from "tried and failed".
  bool documentTried = false;
  AVIcon toolbar = nullptr, highlighted = nullptr, mainButton = nullptr, monitorButton = nullptr;
  bool pngTried = false;
  AVIcon png = nullptr;
};

SToolbarIcons& Icons() {
  static SToolbarIcons icons;
  return icons;
}

// The hook is looked up at each click, so it may be installed after the toolbar was built; until
// then a click does nothing.
void vfToolPageSizeMonitorExecute(void*) {
  if (State().hooks.startPageSizeMonitor) State().hooks.startPageSizeMonitor();
}

}  // namespace

// Replaces both hooks together: a member left null in the argument clears the one set earlier.
void SetImpMenuHooks(const SImpMenuHooks& hooks) { State().hooks = hooks; }

AVMenu VFMainAVMenuForTools() { return State().impositionMenu; }

AVMenuItem CmdItem(AVMenu menu, const char* title, EImpositionCommand command, AVComputeEnabledProc proc,
                   void* clientData) {
  // Also protects the row lookup further down, which uses the row's item name without another
  // test.
  if (ImpCommandTableRow(command) == nullptr) return nullptr;
  // Recorded before the title and start tests, so that commands without an item of their own can
  // still be asked whether they are enabled.
  ImpositionCommandSetIsEnabledProc(command, proc, clientData);
  if (title == nullptr || !ImpCommandIsBuilt(command)) return nullptr;
  AVMenuItem item = MakeItem(title, ImpCommandTableRow(command)->itemName, nullptr);
  // One execute procedure serves all command items; the client data tells it which command to
  // dispatch.
  AVMenuItemSetExecuteProc(item, &GenericCmdExecuteMenuItem, CommandData(command));
  AVMenuItemSetComputeEnabledProc(item, proc, clientData);
  AVMenuAddMenuItem(menu, item, kAppend);
  // The menu holds the item from here on. The pointer returned is for further settings, as in
  // PlaceItem, and carries no reference for the caller to release.
  AVMenuItemRelease(item);
  return item;
}

AVMenuItem NewItem(AVMenu menu, const char* title, const char* itemName, AVExecuteProc proc, void* clientData) {
  AVMenuItem item = MakeItem(title, itemName, nullptr);
  AVMenuItemSetExecuteProc(item, proc, clientData);
  // ComputeAlwaysEnabled also reads the general preferences, so asking whether such an item is
  // enabled has that side effect.
  AVMenuItemSetComputeEnabledProc(item, &ComputeAlwaysEnabled, nullptr);
  AVMenuAddMenuItem(menu, item, kAppend);
  AVMenuItemRelease(item);
  // As with CmdItem, the reference is already released; the caller must not release it again.
  return item;
}

void Separator(AVMenu menu) {
  // No separator at the top or right after another (items of commands not
  // built yet are left out, which would leave them side by side).
  const ASInt32 count = AVMenuGetNumMenuItems(menu);
  // Besides keeping a separator off the top, this keeps the index count - 1 below from becoming
  // -1.
  if (count == 0) return;
  AVMenuItem last = AVMenuAcquireMenuItemByIndex(menu, count - 1);
  // Example: if every item between two separator rows was left out, the last item is still the
  // first separator, and the second is not added.
  const bool afterSeparator = AVMenuItemGetName(last) == ASAtomFromString("VELM:FolidorPlus5:Sep");
  AVMenuItemRelease(last);
  if (afterSeparator) return;
  // The internal name, not the "-" title, is what this function and HasCommandItems test for.
  AVMenuItem item = AVMenuItemNewUTF8("-", "VELM:FolidorPlus5:Sep", nullptr, false, 0, 0, nullptr, Owner());
  AVMenuAddMenuItem(menu, item, kAppend);
  AVMenuItemRelease(item);
}

// Serves the pop-up menu. Filling a second menu with the same group records the same enable
// procedures again, which merely replaces equal entries.
void InitMenusForPageMonitor(AVMenu menu) { FillGroup(menu, kImpMenuPageMonitor); }

std::span<const SImpMenuPlace> ImpMenuLayout() { return kMenuLayout; }

AVMenu PopupMenuForPageMonitor() {
  AVMenu menu = AVMenuNew("ImpositionPageMonitor", "VELM:FolidorPlus5:PageMonPopup", Owner());
  InitMenusForPageMonitor(menu);
  return menu;
}

// The start procedures have to be installed by now: the table is built here, and commands that
// cannot start get no item.
bool InitImpMenus() {
  ClearAllImpCommandChecked();
  // Has to come before any item is made, because CmdItem takes the item's name from the command's
  // row and makes nothing without one.
  InitCommandTable();
  AVMenubar bar = AVAppGetMenubar();
  AVMenu extensions = bar ? AVMenubarAcquireMenuByName(bar, "Extensions") : nullptr;
  if (extensions) {
    AVMenu imp = AVMenuNew("Imposition", "VELM:FolidorPlus5:Impose", Owner());
    // The reference from AVMenuNew is kept on purpose: the toolbar button and the panels rebuild
    // use this menu later.
    State().impositionMenu = imp;
    AVMenuItem top = MakeItem(CurrentProductString(kCurrentProductShortName), "VELM:FolidorPlus5:ImposeSub", imp);
    AVMenuItemSetExecuteProc(top, &MainPulldownExecuteMenuItem, nullptr);
    // The host asks this procedure when it is about to show the item, which is how the preferences
    // get read and the panels submenu brought up to date before the user goes further in.
    AVMenuItemSetComputeEnabledProc(top, &LateInitialiseComputeEnabled, nullptr);
    AVMenuAddMenuItem(extensions, top, kAppend);
    AVMenuItemRelease(top);

    // The head group goes in alone so that the panels submenu can follow it directly; a rebuild
    // puts that submenu back at position 1.
    FillGroup(imp, kImpMenuHead);
    if (!gNoCustomPanels) {
      AVMenu panels = AVMenuNew("ImpositionPanes", "VELM:FolidorPlus5:ImposePanels", Owner());
      PanelsSubMenuFill(panels);
      AVMenuItem item = MakeItem(GetSystemMessage("impmenu.menu.my.panels"), "VELM:FolidorPlus5:PanelsSub", panels);
      // The submenu stays grey until gVFPrefsLoaded is set.
      AVMenuItemSetComputeEnabledProc(item, &ComputeEnabledOnceInitialized, nullptr);
      AVMenuAddMenuItem(imp, item, kAppend);
      // Kept (with the reference of its making) so that rebuilds can take it out and put it back.
      State().panelsItem = item;
      // The item keeps the submenu; RegeneratePanelsAVMenu gets it back through the item instead
      // of a stored pointer.
      AVMenuRelease(panels);
    }
    FillGroup(imp, kImpMenuMain);
    // The item's name holds a space on purpose: it is the established name scripts choose it by.
    GroupSubmenu(imp, "PageMonitorSubMenu", "VELM:FolidorPlus5:PageMonitorGroup", "impmenu1.menu.pagemonitor.group",
                 "VELM:FolidorPlus5:Page monitor", kImpMenuPageMonitor);
    Separator(imp);
    // With this flag set, page management and stick-on items stand directly in the Imposition menu
    // instead of in submenus.
    if (gNoCollapseMenus) {
      FillGroup(imp, kImpMenuPageManagement);
      Separator(imp);
      FillGroup(imp, kImpMenuStickOn);
    } else {
      GroupSubmenu(imp, "EasyImpAVMenu", "VELM:FolidorPlus5:EasyImpGroup", "dlg.controlpanel.2",
                   "VELM:FolidorPlus5:EasyImpSub", kImpMenuEasy);
      GroupSubmenu(imp, "PageMgmtAVMenu", "VELM:FolidorPlus5:PageMgmtGroup", "dlg.controlpanel.20",
                   "VELM:FolidorPlus5:PageMgmtSub", kImpMenuPageManagement);
      // "AfvancedGroup" is spelled so on purpose: it is the submenu's established name, which scripts and other
      // plug-ins look the menu up by.
      GroupSubmenu(imp, "AdvancedAVMenu", "VELM:FolidorPlus5:AfvancedGroup", "dlg.controlpanel.50",
                   "VELM:FolidorPlus5:AdvancedSub", kImpMenuAdvanced);
      GroupSubmenu(imp, "StickOnAVMenu", "VELM:FolidorPlus5:StickOnGroup", "dlg.controlpanel.37",
                   "VELM:FolidorPlus5:StickOnSub", kImpMenuStickOn);
      // If all four submenus above were dropped as empty, the previous separator is still the last
      // item and this call adds nothing.
      Separator(imp);
      FillGroup(imp, kImpMenuTail);
    }
    AVMenuRelease(extensions);
  }
  const char* ellipsis = CurrentProductString(kCurrentProductShortNameEllipsis);
  if (ImpCommandIsBuilt(kImpGuide)) {
    AVMenu help = AVMenubarAcquireMenuByName(bar, "UsingExtensions");
    // The plain Help menu is used only when the host has no "UsingExtensions" menu.
    if (!help) help = AVMenubarAcquireMenuByName(bar, "Help");
    if (help) {
      NewItem(help, ellipsis, "VELM:FolidorPlus5:Help", &HelpMenuItem, nullptr);
      AVMenuRelease(help);
    }
  }
  if (ImpCommandIsBuilt(kImpAbout)) {
    if (AVMenu about = AVMenubarAcquireMenuByName(bar, "AboutExtensions")) {
      NewItem(about, ellipsis, "VELM:FolidorPlus5:About", &AboutMenuItem, nullptr);
      AVMenuRelease(about);
    }
  }
  // Unlike Help and About, this item goes through the main dispatch, so it is refused while one of
  // the plug-in's modal dialogs runs.
  if (ImpCommandIsBuilt(kImpPrefs)) {
    if (AVMenu prefs = AVMenubarAcquireMenuByName(bar, "Prefs")) {
      NewItem(prefs, CurrentProductString(kCurrentProductShortName), "VELM:FolidorPlus5:Prefs",
              &GenericCmdExecuteMenuItem, CommandData(kImpPrefs));
      AVMenuRelease(prefs);
    }
  }
  return true;
}

void RegeneratePanelsAVMenu(ASInt16 flag) {
  SMenuState& s = State();
  // Marking stale is all that happens here; the work waits for the next call with flag 1, which
  // LateInitialiseComputeEnabled makes. Several changes in a row thus cost one rebuild.
  if (flag == 0) {
    s.panelsCurrent = false;
    return;
  }
  if (s.panelsCurrent) return;
  s.panelsCurrent = true;
  // Before the menus exist there is nothing to take out or put back.
  if (!s.panelsItem || !s.impositionMenu) return;
  // The item survives its removal from the menu because panelsItem still holds the reference from
  // its making.
  AVMenuItemRemove(s.panelsItem);
  // Leaves the item out of the menu if custom panels are turned off by now.
  if (gNoCustomPanels) return;
  // Until the preferences are loaded the submenu is not refilled; the item goes back with the
  // contents it had.
  if (gVFPrefsLoaded) {
    if (AVMenu panels = AVMenuItemAcquireSubmenu(s.panelsItem)) {
      PanelsSubMenuFill(panels);
      AVMenuRelease(panels);
    }
  }
  // Right after the control panel's item.
  AVMenuAddMenuItem(s.impositionMenu, s.panelsItem, 1);
}

void GenericCmdExecuteMenuItem(void* clientData) {
  // The last argument is the skip-dialog flag; 0 means that a command chosen from a menu shows its
  // dialog.
  ExecuteImpositionCommand(static_cast<EImpositionCommand>(reinterpret_cast<intptr_t>(clientData)), "Velm:DirectUI", 0);
}

void MainPulldownExecuteMenuItem(void*) { ReadGeneralPrefs(); }

ASBool ComputeAlwaysEnabled(void*) {
  ReadGeneralPrefs();
  return true;
}

// Refuses with a reason text that can be shown to the user. The text is set only on refusal and
// not cleared on success, so it is meaningful only right after an answer of false.
ASBool StandardComputeEnabled(void* requiredPermissions) {
  const auto required = static_cast<ASUns32>(reinterpret_cast<intptr_t>(requiredPermissions));
  AVDoc view = AVAppGetActiveDoc();
  if (view == nullptr) {
    SetReasonLastCommandDisabled(GetSystemMessage("impmenu1.tip.nodoc"));
    return false;
  }
  const ASUns32 perms = static_cast<ASUns32>(PDDocGetPermissions(AVDocGetPDDoc(view)));
  // All the required bits must be present, not just one. With 0x28 required, permissions of 0x2C
  // pass because the masked value is 0x28, while 0x08 alone gives 0x08 and is refused. A
  // requirement of 0 accepts any open document.
  if (required == 0 || (perms & required) == required) return true;
  SetReasonLastCommandDisabled(GetSystemMessage("impmenu1.tip.protected"));
  return false;
}

ASBool ComputeNeverEnabled(void*) { return false; }

ASBool ComputeEnabledOnceInitialized(void*) { return gVFPrefsLoaded != 0; }

ASBool ComputeUndoEnabled(void*) {
  AVDoc view = AVAppGetActiveDoc();
  if (view == nullptr) {
    // Without a document the recorded key is the atom "Z" instead of ASAtomNull, so the key of a
    // document tested earlier does not linger.
    SetLastCommandTestedForUndo(ASAtomFromString("Z"));
    return false;
  }
  ASAtom key = ASAtomNull;
  const bool undoable = PDDocHasUndoableCommand(AVDocGetPDDoc(view), &key);
  // Recorded whatever the answer is; the key stays ASAtomNull if the host call fills in none.
  SetLastCommandTestedForUndo(key);
  return undoable;
}

ASBool ComputeRememberEnabled(void*) {
  // False until a command with a registry key has succeeded in this run; opening palettes or
  // windows does not count.
  if (LatestKeyedImpositionCommand() != kImpNone) return true;
  SetReasonLastCommandDisabled(GetSystemMessage("impmenu1.tip.nocommand"));
  return false;
}

ASBool LateInitialiseComputeEnabled(void*) {
  // Comes first because the panels rebuild on the next line refills the submenu only when
  // gVFPrefsLoaded is set.
  ReadGeneralPrefs();
  RegeneratePanelsAVMenu(1);
  // Lets the page-size monitor set its menu marks before the user sees them; skipped while no hook
  // is installed.
  if (State().hooks.pageSizeMonitorSetMenuFromGlobal) State().hooks.pageSizeMonitorSetMenuFromGlobal();
  return true;
}

void vfToolButtonExecute(void*) { ExecuteImpositionCommand(kImpLastTabbedDialog, "Velm:DirectUI", 0); }

// The button can always be pressed; the procedure is there for its side effect of reading the
// general preferences.
ASBool vfToolButtonIsEnabled(void*) {
  ReadGeneralPrefs();
  return true;
}

ASBool vfToolButtonIsMarked(void*) { return false; }

AVIcon GetVFToolButtonIcon() {
  SToolbarIcons& icons = Icons();
  // Returns the stored result even when it is null, so a failed load alerts the user once and not
  // at every call.
  if (icons.pngTried) return icons.png;
  icons.pngTried = true;
  std::string bytes;
  if (!ZvBundleReadResource(kToolButtonIconFile, &bytes)) {
    MessageHostAlert(kAutoMessageError, "VF: Failed to find icon resource");
    return nullptr;
  }
  // A file that exists but holds no bytes gets its own message and never reaches the decoder.
  if (bytes.empty()) {
    MessageHostAlert(kAutoMessageError, "VF: Failed to read icon resource");
    return nullptr;
  }
  icons.png = AVIconCreateFromPNGData(bytes.data(), bytes.size());
  if (icons.png == nullptr) MessageHostAlert(kAutoMessageError, "VF: Failed to read icon bundle");
  return icons.png;
}

void InitVFDCIcons() {
  SToolbarIcons& icons = Icons();
  // When the host offers no such icons, documentTried stays false and a later call checks again.
  // Once the document has been tried, nothing is repeated, whether it worked or not.
  if (icons.documentTried || !ZvGlue_AVMethodsDec2015_Available()) return;
  icons.documentTried = true;
  // Declared outside the try block so that the document can still be closed after a host error.
  PDDoc doc = nullptr;
  try {
    doc = OpenVFManualAsPDDoc(kManualIcons, "", true);
    if (doc == nullptr) return;
    // The page number selects the icon, so the order of pages in the icon document matters: 0 and
    // 1 are the toolbar's pair, 2 the main button, 3 the monitor button.
    icons.toolbar = ZvGlueAVIconCreateFromPDF(doc, 0, 32, 32);
    icons.highlighted = ZvGlueAVIconCreateFromPDF(doc, 1, 200, 200);
    icons.mainButton = ZvGlueAVIconCreateFromPDF(doc, 2, 24, 24);
    icons.monitorButton = ZvGlueAVIconCreateFromPDF(doc, 3, 24, 24);
  } catch (const HostException& e) {
    // Icons made before the error are kept and the rest stay null. If page 2 fails, the toolbar
    // still gets its pair, and both buttons fall back to the PNG icon.
    AutoExceptionMessageUTF8("Load Acrobat Icons", e.code());
  }
  // Reached after success and after a caught error alike.
  if (doc) PDDocClose(doc);
}

// Should run after InitImpMenus: the Imposition menu is attached to the main button only if it
// exists by then.
bool InitVFToolbutton() {
  AVIcon png = GetVFToolButtonIcon();
  AVToolBar bar = AVToolBarNew(kExtensionName, "Velmar Folidor Diri 5");
  InitVFDCIcons();
  const SToolbarIcons& icons = Icons();
  // The host call takes the two icons as a pair, so the toolbar's icon is set only when both were
  // made.
  if (icons.toolbar && icons.highlighted && !ZvGlueAVToolBarSetIcon(bar, icons.toolbar, icons.highlighted))
    ErrMessageUTF8("AVToolBarSetIcon failure, internal error, please report");
  const std::string label = std::string(" ") + CurrentProductString(kCurrentProductNameVersion);

  AVToolButton main =
      AVToolButtonNew(ASAtomFromString(kExtensionName), icons.mainButton ? icons.mainButton : png, true, false);
  AVToolButtonSetExecuteProc(main, &vfToolButtonExecute, nullptr);
  AVToolButtonSetComputeEnabledProc(main, &vfToolButtonIsEnabled, nullptr);
  AVToolButtonSetComputeMarkedProc(main, &vfToolButtonIsMarked, nullptr);
  AVToolButtonSetHelpText(main, CurrentProductString(kCurrentProductNameVersion));
  SetLabel(main, label);
  // Attaches the very menu that hangs under "Extensions", not a copy, so rebuilding the panels
  // submenu shows up in both places.
  if (!gNoToolButtonMenu && State().impositionMenu) AVToolButtonSetMenu(main, State().impositionMenu);
  AVToolBarAddButton(bar, main, false, nullptr);

  // Built like the main button, but its click goes through the hook instead of the dispatch, and
  // it gets no menu.
  AVToolButton monitor = AVToolButtonNew(ASAtomFromString("VELM_VelmarFolidorPlus5_PageSizeMonitor"),
                                         icons.monitorButton ? icons.monitorButton : png, true, false);
  AVToolButtonSetExecuteProc(monitor, &vfToolPageSizeMonitorExecute, nullptr);
  AVToolButtonSetComputeEnabledProc(monitor, &vfToolButtonIsEnabled, nullptr);
  AVToolButtonSetComputeMarkedProc(monitor, &vfToolButtonIsMarked, nullptr);
  AVToolButtonSetHelpText(monitor, GetSystemMessage("common.tooltip.pagesizemonitor"));
  // Uses the same message as the title of the page monitor submenu, so the two texts stay alike in
  // every language.
  const std::string monitorLabel = std::string(" ") + GetSystemMessage("impmenu1.menu.pagemonitor.group");
  SetLabel(monitor, monitorLabel);
  AVToolBarAddButton(bar, monitor, false, nullptr);

  // The braces set every field to zero, so only the fields assigned afterwards carry a value.
  AVToolBarPositionRec position{};
  position.size = 64;
  AVAppRegisterToolBarPosition(kExtensionName, false, &position);
  return true;
}
