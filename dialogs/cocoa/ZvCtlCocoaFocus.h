// The one rule for the keyboard focus of every window of the application:
// the plug-in's dialogs, palettes, panels and alerts, and the host's own
// alerts, file panels and dialogs, the colour picker.
//
// - A window that shows takes the focus, whoever opened it (a menu, a key, a
//   toolbar button, a panel's button, another window). Only a window that
//   asks nothing of its user does not (Qt::WA_ShowWithoutActivating: the
//   status and wait boxes, a window that opens by itself, a window shown
//   again only because its owner changed).
// - When a window that has the focus closes, the focus goes back to the
//   window that had it when this one opened (an alert's, a file panel's or a
//   sub-dialog's opener), else to that window's own opener when it has
//   closed meanwhile.
// - A palette (a tool window of the host's main window) leaves the host's
//   menus and their shortcuts working while it has the focus, as tool windows
//   of desktop applications do: Alt with a menu's letter, F10 and the menu
//   items' keys with Ctrl reach the main window's menus. Keys without Ctrl,
//   Alt or Meta (the arrows, Home, End, Page Up and Down, Return, Escape)
//   stay with the palette's own elements.
#pragma once

// Installs the rule on the application (once; where no QApplication exists,
// nothing). ZvCtlCocoaInstall calls it.
void ZvCtlCocoaInstallFocusRule();
// Removes it again (at unload).
void ZvCtlCocoaRemoveFocusRule();
