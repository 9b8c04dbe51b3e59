// The sequences manager: a modal window of six pages switched by a tab strip
// (manage, files, collect, report, backup, restore), built one page at a
// time over one export cabinet kept for the run of the manager. A tab click
// stores the page's values and ends the page; the manager then builds the
// page of the tab ("Next"). Close ends the manager ("Next" stays "X").
#pragma once

#include "commands/VFMemory.h"
#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

// Tab codes of the pages; "NA" asks for none in particular (the manage page).
inline constexpr char kManagerTabManage[] = "M";
inline constexpr char kManagerTabFiles[] = "Fi";
inline constexpr char kManagerTabCollect[] = "Coll";
inline constexpr char kManagerTabReport[] = "R";
inline constexpr char kManagerTabBackup[] = "Backup";
inline constexpr char kManagerTabRestore[] = "Rest";
inline constexpr char kManagerTabNone[] = "NA";

// Runs the manager until it is closed, on the category (kVFNoCategory: none)
// and sequence given, starting with the page of the tab code.
void RunSequencesManager(ASAtom category, const char* sequenceName, const char* tabCode);

// The sequences dialog's Manage button (user data: the element group): the
// manager on the selected category and sequence, then a deep refresh.
int SequencesCtlManageCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// ---- Pages (each adds its elements below the tab strip)

void SequencesManagerAddManagePage(SZvCtlDialog* dialog);
void SequencesManagerAddReportPage(SZvCtlDialog* dialog);
void SequencesManagerAddBackupPage(SZvCtlDialog* dialog);
void SequencesManagerAddRestorePage(SZvCtlDialog* dialog);
void SequencesManagerAddFilesPage(SZvCtlDialog* dialog);
void SequencesManagerAddCollectPage(SZvCtlDialog* dialog);

// Stores the page's values for a button of the page (the manager still ends
// on Close); answers the manager's export cabinet, null without one.
SZvCab* SequencesManagerStoreValues(SMacDialogInfo* window);
// Ends the open manager page without storing (as Close does).
void SequencesManagerClosePage(SMacDialogInfo* window);

// The files page's idle procedure: opens the document the page queued in a
// window. Registered (10 ticks) the first time a file is opened from there.
void UIZvSeq4_IdleProc(void* clientData);
