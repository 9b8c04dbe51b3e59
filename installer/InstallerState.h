// The installer's state for the whole run: the mode, the chosen installation
// and plug-in group, and the plug-in files shown. It lives until the program
// ends.
#pragma once

#include "dialogs/ZvCtlDescription.h"
#include "installer/InstallerPlugins.h"

struct InstallerState {
  int installMode = 0;               // 0 install, 1 uninstall, 2 open the plug-in folder
  int installAcrobatNumber = 1;      // 1-based, kept across visits of the install dialog
  int installPluginGroupNumber = 1;  // 1-based
  PluginCollectionPtr installPluginCollection;
};

inline constexpr int kModeInstall = 0;
inline constexpr int kModeUninstall = 1;
inline constexpr int kModeOpenFolder = 2;

InstallerState& Installer();

// The install dialog's description (see InstallDialog.cpp); the caller owns it.
ZvCtlDialogPtr InstallDialogTemplate();
// Runs the install dialog in the given mode and carries out the chosen
// operation: 0 when the user pressed Back, else 1 (the program ends).
bool InstallDialog(int mode);
// Fills the system message table from the installer bundle's plain message
// resources in the system language (else "en"); tells the user once when the
// texts are missing and goes on. 1 when the texts were read soundly.
bool InstallerLoadMessages();
// The whole program: messages, discovery, the mode dialog and the install
// dialog until the user is done. Answers 0.
int InstallerRun();
