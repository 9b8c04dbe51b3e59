// Custom panels: the settings cabinet every panel dialog shares ("Last:Panels"),
// the custom control panel's existence and switch, panels made from the
// sequences library, deleting elements with their questions, and the store
// operations that ask the user or touch windows (delete all).
#pragma once

#include <cstddef>

#include "core/cabinet/ZvCab.h"
#include "shell/CustomPanelModel.h"

// ---- Settings ----
// The one settings cabinet of the panel dialogs, loaded from "Last:Panels" on
// first use (defaults: BorderlessButtons, Standard) and kept for the run; every
// call sets ".IsInteractive". Lent.
SZvCab* InitOrLoadFlexibuttonsExportCab();
// Stores the settings back under "Last:Panels".
void CommitFlexibuttonsExportCab();
// 0 for SimpleButtons, 1 for BorderlessButtons (also when unset).
int CurrentControlPanelStyle();
// The "UseCustomControlPanel" switch (not committed).
bool UseCustomControlPanel();
void SetUseCustomControlPanel(bool on);
// Test control: forgets the loaded settings.
void ResetFlexibuttonSettingsForTest();

// ---- Saved panels as records ----
// A new record (the caller owns it) filled from the saved lines of the panel
// and named with it; null when the panel is not saved.
SFlexibuttonInfo* NewFlexibuttonInfoFromSavedPanel(const char* name);
// Writes the record with its loaded position and saves it under its name;
// false for a record without a name.
bool SaveFlexibuttonInfo(const SFlexibuttonInfo* info);
// Makes and saves the custom control panel from the standard panel when none
// is saved (".E1" of the settings becomes its internal name); true when made.
bool CreateAndSaveCustomControlPanelIfNeeded();
// Asks "uivfctl2a.63"; on yes closes every panel window and deletes every
// saved panel. True when deleted.
bool DeleteAllPanelDefinitions();

// ---- Deleting ----
// Deletes an element, or a group header with its members, asking first as
// asked ("uivfctl2a.64" for a group, "common.confirm.deletenamed" for one
// element; "uivfctl2a.66" before removing a group left empty). True when
// deleted, false when declined.
bool DropRequestOnBin(SFlexibuttonElem* elem, bool confirmSingle, bool confirmGroup);

// ---- Sequences as buttons ----
// Categories are given by their key in the sequences library's category list
// (ItemListForCategories: "*" + key for the extra library), which every
// play-sequence button stores with the category's whole name
// (CommandStringForPlaySequence), so that two categories of one name, or a
// name too long for a caption, still lead each button to its own sequence.

// A detached chain of one button per sequence of the category (sorted), put
// behind `after` when given; the first button (null when none) and the last
// through lastOut.
SFlexibuttonElem* CreateFlexElemsFromSequencesInCategory(SFlexibuttonInfo* info, ASAtom categoryKey,
                                                         SFlexibuttonElem** lastOut, ASInt32 inGroup,
                                                         SFlexibuttonElem* after);
// A detached group header with the title and the category's buttons as members.
SFlexibuttonElem* CreateFlexElemsGroupFromSequencesInCategory(SFlexibuttonInfo* info, ASAtom categoryKey,
                                                              const char* title, SFlexibuttonElem** lastOut);
// One group per category of the library (sorted by caption), chained; null when none.
SFlexibuttonElem* CreateFlexElemsGroupsFromAllSequencesInAllCategories(SFlexibuttonInfo* info,
                                                                       SFlexibuttonElem** lastOut);
// True when a button of the panel plays that sequence of the category: one
// storing the category's key, or (stored before keys were) its name.
bool FlexibuttonsContainsSequenceButton(const SFlexibuttonInfo* info, ASAtom categoryKey, const char* sequence);
// A new empty group after the last group element, so that trailing top-level
// buttons stay last (first when the panel has no group).
SFlexibuttonElem* FlexibuttonsCreateGroupNearEnd(SFlexibuttonInfo* info, const char* title);
// Adds a member button for the sequence to the group titled with the
// category's caption in the category list (made near the end when missing);
// false when the panel has that button already or the category is missing.
bool AddSequenceToFlexElems(SFlexibuttonInfo* info, ASAtom categoryKey, const char* sequence);
// Adds every sequence of the category; countOut the number added.
bool AddSequenceCategoryToFlexElems(SFlexibuttonInfo* info, ASAtom categoryKey, int* countOut);
// The same on a saved panel, saved when a button was added.
bool AddSequenceToSavedPanel(const char* panel, ASAtom categoryKey, const char* sequence);
// The sequences dialog's entry: adds the sequence to the custom control panel
// (made when missing); with switchOn the control panel switches to it.
bool AddSequenceToControlPanel(ASAtom categoryKey, const char* sequence, bool switchOn);

// The sequences library's choosers, installed by the plug-in's entry (the
// sequences dialogs sit above the shell); null: the menu items do nothing.
// Each answers the chosen category's key in the category list and the
// sequence's whole name.
struct SCustomPanelSequenceChoosers {
  bool (*categoryAndSequence)(const char* title, const char* text, ASAtom* categoryKey,
                              std::string* sequence) = nullptr;
  bool (*category)(const char* title, const char* text, ASAtom* categoryKey) = nullptr;
};
void SetCustomPanelSequenceChoosers(const SCustomPanelSequenceChoosers& choosers);
const SCustomPanelSequenceChoosers& GetCustomPanelSequenceChoosers();

// TAB, CR and LF, which panel lines cannot carry, become blanks.
void FlexibuttonBlankOutLineBreaks(char* text);
