// Custom panels: the two-tree panel editor. A modal dialog whose left tree
// offers what can go on a panel (standard commands, sequences, saved panels
// and their elements, special elements) and whose right tree shows the
// elements of the panel being edited; buttons between them add, remove, move
// and relabel elements and add groups, and items move from left to right by
// Add or by dragging. A preview window (display mode 2) shows the edited
// panel and mirrors the right tree's selection. The editor saves panels under
// a name or as the custom control panel, deletes them, and opens the panels
// it closed again when it ends.
//
// The item lists come from CustomPanelTreeLists.h, the save and settings
// dialogs from CustomPanelSaveDialogs.h, the windows from
// CustomPanelWindows.h. The editor reaches the menus and panel buttons
// through SetFlexibuttonEditorProc (InstallFlexibuttonEditor).
#pragma once

#include <memory>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"
#include "shell/CustomPanelModel.h"

struct SFlexibuttonTwoTreeInfo;

// Control ids of the editor's elements (scripts name elements by them).
enum EFlexibuttonEditorIds : short {
  kFlexEdLeftTreeId = 301,
  kFlexEdLeftPulldownId = 302,
  kFlexEdLeftFilterId = 303,
  kFlexEdLeftGoId = 304,
  kFlexEdLeftShowAllId = 305,
  kFlexEdRightTreeId = 311,
  kFlexEdRightPulldownId = 312,
  kFlexEdAddId = 321,
  kFlexEdRemoveId = 322,
  kFlexEdMoveUpId = 323,
  kFlexEdMoveDownId = 324,
  kFlexEdLabelId = 325,
  kFlexEdNewGroupId = 326,
  kFlexEdSettingsId = 327,
  kFlexEdSaveAsId = 328,
  kFlexEdDeleteId = 329,
  kFlexEdShowPreviewId = 330,
  kFlexEdAfterEditingPageId = 331,
  kFlexEdReopenNoticePageId = 332,
};

// tree flags
inline constexpr ASInt32 kFlexTreeHasPulldown = 0x1;
inline constexpr ASInt32 kFlexTreeAcceptsDrops = 0x4;
inline constexpr ASInt32 kFlexTreeHasFilter = 0x8;

// One tree of the editor with its controls. Kept in the dialog's private
// cabinet ("PFlexibuttonTreeInfo"); the record it edits goes with it.
struct SFlexibuttonTreeInfo {
  SZvCtlElem* treeElem = nullptr;
  SZvCtlElem* pulldownElem = nullptr;
  SZvCtlElem* filterEdit = nullptr;
  SZvCtlElem* showAllButton = nullptr;
  SZvCtlElem* rowElem = nullptr;
  ASInt32 listKind = 1;
  ASInt32 treeFlags = 0;
  // The item list last shown (filtered when a filter is on).
  ZvCabPtr items;
  // The saved panel the tree shows (stored form; right tree).
  std::unique_ptr<std::string> panelName;
  std::string exportKey;
  // The record edited (right tree): the caller's, or ownedRecord.
  SFlexibuttonInfo* record = nullptr;
  SFlexibuttonTwoTreeInfo* twoTree = nullptr;
  FlexibuttonInfoPtr ownedRecord;
};

// The editor. Kept in the dialog's private cabinet ("PFlexibuttonTwoTreeInfo").
struct SFlexibuttonTwoTreeInfo {
  SFlexibuttonTreeInfo* leftTree = nullptr;
  SFlexibuttonTreeInfo* rightTree = nullptr;
  SZvCtlElem* leftColumn = nullptr;
  SZvCtlElem* buttonColumn = nullptr;
  SZvCtlElem* rightColumn = nullptr;
  SZvCtlElem* addButton = nullptr;
  SZvCtlElem* removeButton = nullptr;
  SZvCtlElem* moveUpButton = nullptr;
  SZvCtlElem* moveDownButton = nullptr;
  SZvCtlElem* labelButton = nullptr;
  SZvCtlElem* newGroupButton = nullptr;
  SZvCtlElem* showPreviewCheck = nullptr;
  SZvCtlElem* afterEditingPage = nullptr;
  SZvCtlElem* reopenNoticePage = nullptr;
  // The editor's window while it is open.
  SMacDialogInfo* window = nullptr;
  // A tree update of the editor's own is under way (broadcast 40 is its echo).
  bool updating = false;
};

// Where a drop or an addition goes: with listDrop, the drop point the dialog
// framework reports for the right tree (ZvCtlDragListGetDropInsertPoint);
// with afterElement, behind element (at the head when element is null).
struct SFlexibuttonDropInfo {
  ASInt16 listDrop = 0;
  ASInt16 afterElement = 0;
  SFlexibuttonInfo* record = nullptr;
  SFlexibuttonElem* element = nullptr;
};

// ---- The editor ----
// Runs the editor modally on the record (the caller's, never freed here) or
// on the saved panel name; either may be null. windowOut, when given, holds
// the editor's window while it is open. True when it ended with OK.
bool FlexibuttonEditor(SFlexibuttonInfo* record, const char* name, SMacDialogInfo** windowOut);
// Installs FlexibuttonEditor as the panels' editor (SetFlexibuttonEditorProc).
void InstallFlexibuttonEditor();
// The editor open now, or null (for tests and the request handler).
SFlexibuttonTwoTreeInfo* FlexibuttonEditorActive();

// ---- Trees ----
// Builds one tree with its pull-down row and filter row; the tree info is
// kept in the dialog's private cabinet.
SFlexibuttonTreeInfo* NewFlexibuttonTreeControl(SZvCtlDialog* dialog, std::uint32_t treeElemFlags, SZvCtlElem* parent,
                                                ASInt32 listKind, ASInt32 treeFlags, const char* exportKey);
// Builds the tree's item list again (filtered by the filter text when one
// is set) and shows it; with notify, the record's window is rebuilt and the
// editor brought to the front afterwards.
void FlexibuttonTreeControlUpdateTree(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, bool notify);
// Refills the tree's pull-down keeping its choice; with updateTree the tree too.
void FlexibuttonTreeControlUpdatePanelList(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, bool updateTree);
// The right pull-down's items: the saved names sorted with the tree's own
// name, and the new-panel item (first too when there are six or more).
SZvCab* FlexibuttonPanelPulldownItems(const SFlexibuttonTreeInfo* tree);
// The reserved key of the new-panel item (no panel name has it).
ASAtom FlexibuttonNewPanelItemKey();
void FlexibuttonTreeControlEnableDisableButtons(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree);

// ---- The right tree's selection as elements ----
// The element at index n of the record (the automatic element counts), or null.
SFlexibuttonElem* FlexibuttonElemAtIndex(const SFlexibuttonInfo* record, int index);
int FlexibuttonElemIndex(const SFlexibuttonElem* elem);
// The selected element and the record. With singleOnly, no selection answers
// false and several selected give the error "uivfctl2b.16" and false.
bool FlexibuttonTwoTreeGetSelectedElemAndInfo(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree,
                                              SFlexibuttonElem** elementOut, SFlexibuttonInfo** recordOut,
                                              bool singleOnly);
void FlexibuttonTwoTreeSelectElem(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree, SFlexibuttonElem* element,
                                  SFlexibuttonInfo* record, bool highlight, bool updateButtons);
// The element behind which Add and New group place: the selected one (a group
// header stands for its last member), or the record's last element.
SFlexibuttonElem* FlexibuttonRightTreeTargetForAdd(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree);

// ---- Placing elements (also without a window) ----
// Places element (and, with several, the elements after it in its list or
// chain; else a group header's members) as the drop info says, moving them
// or, with duplicate, copies. True when anything moved.
bool FlexibuttonManageDropGivenFlexElem(SMacDialogInfo* window, SFlexibuttonInfo* record, SFlexibuttonElem* element,
                                        const void* dragInfo, const SFlexibuttonDropInfo* dropInfo, bool duplicate,
                                        bool several);
// Places one element; false when its neighbours and panel stayed the same.
bool DropProcessForFirstOrOnlyElem(SMacDialogInfo* window, SFlexibuttonInfo* record, SFlexibuttonElem* element,
                                   const void* dragInfo, const SFlexibuttonDropInfo* dropInfo);
// Reads panel lines into a scratch record and places what they made as the
// drop info says; the first placed element through firstOut (null when the
// lines made nothing). True when anything was placed.
bool FlexibuttonPlaceQuadLines(SMacDialogInfo* window, SFlexibuttonInfo* record, const char* lines,
                               const SFlexibuttonDropInfo* dropInfo, SFlexibuttonElem** firstOut);
// A drop from another tree: asks the drag's source for "Flexibutton_Lines"
// and places them as FlexibuttonPlaceQuadLines does.
bool FlexibuttonDropQuadLines(SMacDialogInfo* window, SFlexibuttonInfo* record, const SFlexibuttonDropInfo* dropInfo,
                              SFlexibuttonElem** firstOut);
// Moves the elements at the indexes (in that order) to the drop point, as a
// drag inside the right tree does; true when anything moved.
bool FlexibuttonMoveElemsAtIndexes(SFlexibuttonInfo* record, const int* indexes, int count,
                                   const SFlexibuttonDropInfo* dropInfo);
// Deletes the elements at the (ascending) indexes: one through the group
// questions, several without any question. The index to select afterwards
// (-1 when nothing was deleted).
int FlexibuttonDeleteElemsAtIndexes(SFlexibuttonInfo* record, const int* indexes, int count);

// ---- Saving, previews, reopening ----
// The record's lines equal the saved panel's (also after the saved lines were
// read and written again); a panel not saved is unchanged only while empty.
bool FlexibuttonRecordUnchangedFromSaved(const SFlexibuttonInfo* record, const char* name);
// Places the preview right of the editor window, at its top, with the record's size.
void FlexibuttonEditPanelSetInitialExportCab(SMacDialogInfo* editorWindow, SFlexibuttonInfo* record);
// Shows the notice or the "ShowAfterEditing" check box below the preview check.
void TreeControlPostLoadHandleShowAfterEditing(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree,
                                               const char* name);
// After a save: the name goes on the reopen list when "ShowAfterEditing" is set.
void TreeControlPostSaveHandleShowAfterEditing(const char* name);
