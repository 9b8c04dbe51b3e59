// The plug-in's entries in the host's menus (the "Imposition" menu and its
// submenus, the help, about and preferences items) and its toolbar, and the
// enable procedures that decide when a command's item can be chosen.
#pragma once

#include <span>

#include "host/api/HostCalls.h"
#include "shell/ImpCommands.h"

// The groups of command items in the menus: the Imposition menu's first item
// (before the panels submenu), its items after the panels submenu, its
// submenus, and its last items; kImpMenuNone for commands with no command
// item.
enum EImpMenuGroup : int {
  kImpMenuNone,
  kImpMenuHead,
  kImpMenuMain,
  kImpMenuPageMonitor,
  kImpMenuEasy,
  kImpMenuPageManagement,
  kImpMenuAdvanced,
  kImpMenuStickOn,
  kImpMenuTail
};
// How a command's item is enabled: the procedure recorded for the command
// (standard: needs a document whose permissions allow changes), and what the
// item adds (LateInit: the item itself runs the late initialisation; Marked:
// the item shows the command's mark; MarkedNeverEnabled: marked, and the item
// can never be chosen).
enum EImpMenuEnable : int {
  kImpEnableStandard,
  kImpEnableAlways,
  kImpEnableUndo,
  kImpEnableRemember,
  kImpEnableLateInit,
  kImpEnableMarked,
  kImpEnableMarkedNeverEnabled
};
// One place in the menu layout: a command's item (no title key: the enable
// procedure is recorded but no item made), or a separator (kImpNone).
struct SImpMenuPlace {
  EImpMenuGroup group;
  EImpositionCommand command;
  const char* titleKey;
  EImpMenuEnable enable;
};
// Every place, in menu order within each group.
std::span<const SImpMenuPlace> ImpMenuLayout();

// Builds every menu entry; true (also when the host has no "Extensions" menu).
bool InitImpMenus();
// The Imposition menu, or null before the menus exist.
AVMenu VFMainAVMenuForTools();
// A command item: with a title, made, appended and enabled by proc; in every
// case the enable procedure is recorded for the command. Null (and nothing
// recorded) for a command without a row; null also when the command is not
// built yet, so that no item does nothing.
AVMenuItem CmdItem(AVMenu menu, const char* title, EImpositionCommand command, AVComputeEnabledProc proc,
                   void* clientData);
// An always-enabled item running proc.
AVMenuItem NewItem(AVMenu menu, const char* title, const char* itemName, AVExecuteProc proc, void* clientData);
void Separator(AVMenu menu);

// Fills a menu with the page-size monitor's items.
void InitMenusForPageMonitor(AVMenu menu);
// A new menu "ImpositionPageMonitor" ("VELM:FolidorPlus5:PageMonPopup")
// filled the same way, for the monitor's right-click menu; the caller
// releases it.
AVMenu PopupMenuForPageMonitor();
// Flag 0 marks the panels submenu stale; flag 1 rebuilds it when stale.
void RegeneratePanelsAVMenu(ASInt16 flag);

// Execute procedures.
void GenericCmdExecuteMenuItem(void* clientData);
void MainPulldownExecuteMenuItem(void* clientData);

// Enable procedures.
ASBool ComputeAlwaysEnabled(void* clientData);
ASBool StandardComputeEnabled(void* requiredPermissions);
ASBool ComputeNeverEnabled(void* clientData);
ASBool ComputeEnabledOnceInitialized(void* clientData);
ASBool ComputeUndoEnabled(void* clientData);
ASBool ComputeRememberEnabled(void* clientData);
ASBool LateInitialiseComputeEnabled(void* clientData);

// The toolbar with its main button and its page-size monitor button, with
// their icons; true (also when icons are missing: the buttons then have the
// PNG icon or none).
bool InitVFToolbutton();
// The bundle's toolbar icon file.
inline constexpr const char* kToolButtonIconFile = "vfplus5.png";
// The icon made from the bundle's PNG file (made once); null, after a host
// alert, when the file is missing or unreadable.
AVIcon GetVFToolButtonIcon();
// Makes the four icons of the icon document (the bundle's "icons.pdf") once, when the host offers icons from PDF
// pages; a host error is reported and leaves them out.
void InitVFDCIcons();
void vfToolButtonExecute(void* clientData);
ASBool vfToolButtonIsEnabled(void* clientData);
ASBool vfToolButtonIsMarked(void* clientData);

// Procedures of neighbours not built here: the page-size monitor's window
// and its menu marks, and the saved custom panels.
struct SImpMenuHooks {
  void (*startPageSizeMonitor)() = nullptr;
  void (*pageSizeMonitorSetMenuFromGlobal)() = nullptr;
};
void SetImpMenuHooks(const SImpMenuHooks& hooks);
