// Saved custom panels: the panels store ("Panels:Panels", a collection of
// {"Name", "Lines"} sub-cabinets) with save, rename, duplicate and delete,
// and the look-ups that dialogs and menus use.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The sequences library's backups, which panel writes run first; installed
// by the plug-in's entry (the sequences library sits above the shell).
struct SCustomPanelBackupProcs {
  bool (*autobackupOncePerRun)() = nullptr;
  bool (*internalBackupNow)(const char* reason) = nullptr;
};
void SetCustomPanelBackupProcs(const SCustomPanelBackupProcs& procs);

void SavePanelGivenQuadLines(const char* name, const char* lines);
void DeleteSavedPanel(const char* name);
bool RenameSavedPanel(const char* oldName, const char* newName);
bool DuplicateSavedPanel(const char* name, const char* newName);
// Writes a sequences backup first, then empties the whole store.
void DeleteAllSavedPanels();
// The saved lines of a panel (null when none or without lines).
std::unique_ptr<std::string> GetSavedPanelLines(const char* name);
bool DoesSavedPanelExistWithName(const char* name);
// The saved names in stored order, as stored (the custom control panel
// under its internal name).
std::vector<std::string> SavedPanelNames();
// The saved names as shown (the custom control panel by its caption), sorted
// in byte order.
std::vector<std::string> SavedPanelDisplayNamesSorted();
// The longest panel name stored, in bytes: every field and buffer that holds
// a panel name (the name prompts, the panel choosers, a button that opens a
// panel) takes this many bytes, so a name that was saved can be named again.
inline constexpr std::size_t kPanelNameMaxBytes = 199;

// The base cut to kPanelNameMaxBytes when no saved panel shows that caption,
// else the base cut 30 bytes shorter, a blank and the first free number from 2.
std::string GetUniquePanelNameNotAlreadySaved(const char* base);
bool CustomControlPanelExists();
void DeleteCustomControlPanelDefinition();

// Replaces the whole panels store by a copy of cab (the "Panels" part of a
// sequences backup) and rebuilds the panels submenu; true when written.
struct SZvCab;
bool RestorePanelsCollectionFromCab(SZvCab* cab);
