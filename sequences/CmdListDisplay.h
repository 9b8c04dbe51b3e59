// A command list shown as an outline (one top-level row per command, its
// description lines nested below it in the detailed form; in the compact
// form a collapsed name row per command that unfolds into its description,
// "Ignore" records left out), the mapping from outline rows to
// the list's records, the list operations on the selected commands that the
// sequence editor builds on, the element group that shows a list with an
// optional export button, and the modal read-only display dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

enum EDisplayCommandListType : int {
  kDisplayCommandListDetailed = 0,
  kDisplayCommandListCompact = 1,
};

// The outline of one list: which rows belong to which command shown.
struct SCommandListTreeItemDesc {
  SZvCab* list = nullptr;  // borrowed
  int displayType = kDisplayCommandListDetailed;
  int commandsShown = 0;
  std::vector<int> rowStarts;            // k: first row of command k; the entry after the last: 999999999
  std::vector<std::string> commandKeys;  // k: the list key of command k
  std::vector<SZvCab*> commandRecords;   // k: the record of command k (owned by the list)
  SMacDialogInfo* window = nullptr;
  int controlId = 0;
};

struct SCommandListEditItemDesc {
  SZvCab* list = nullptr;  // borrowed
  std::unique_ptr<SCommandListTreeItemDesc> tree;
  ZvCabPtr available;  // the editor's list of available commands
};

// What a dialog showing a list keeps.
struct SCommandListItemDesc {
  int displayType = kDisplayCommandListDetailed;
  short applyToFile = 0, exportOption = 0, modify = 0, closeOption = 0;
  SZvCab* list = nullptr;  // owned when made by NewCommandListItemDesc
  bool ownsList = false;
  std::unique_ptr<SCommandListEditItemDesc> edit;
  // The sequence editor's: the user picked a command in the available list;
  // the list held a playable command when the editor opened; new commands
  // become one-command records; step mode.
  short userPicked = 0, hadPlayable = 0, oneCommandRecords = 0, stepMode = 0;
  SZvCtlElem* outline = nullptr;
  SZvCtlElem* exportButton = nullptr;
};

// A new edit state over the list with a new outline state.
SCommandListEditItemDesc* NewCommandListEditItemDesc(SZvCab* list, int displayType);
void DestroyCommandListEditItemDesc(SCommandListEditItemDesc* edit);
// A new display state owning the list (destroyed with it).
SCommandListItemDesc* NewCommandListItemDesc(SZvCab* list, bool modify, bool applyToFile, bool exportOption,
                                             bool closeOption, int displayType);
void DestroyCommandListItemDesc(SCommandListItemDesc* state);
struct CommandListItemDescDeleter {
  void operator()(SCommandListItemDesc* state) const { DestroyCommandListItemDesc(state); }
};
using CommandListItemDescPtr = std::unique_ptr<SCommandListItemDesc, CommandListItemDescDeleter>;
// Destroys the old list (when owned) and its outline state, takes the new list.
void CommandListItemDescChangeCommandList(SCommandListItemDesc* state, SZvCab* list);

// ---- The outline

// Rebuilds the outline's rows from the list and fills the tree element
// (control id) of the window; selects the first row of the command whose
// record is `select` when given.
void CmdListTreeRefresh(SMacDialogInfo* window, int controlId, SCommandListItemDesc* state, SZvCab* select);
// The first fill of the outline when the dialog opens: refreshes it and,
// when it shows commands, gives it the keyboard focus.
void CmdListTreeInitialFill(SMacDialogInfo* window, int controlId, SCommandListItemDesc* state);
// The outline's rows as an item list ({"S", "I"}), with the row starts and
// keys recorded in the outline state (the caller owns the list).
ZvCabPtr CmdListTreeBuildRows(SCommandListTreeItemDesc* tree);

// ---- Rows and commands

// The command shown at the selected (or given) row; -1 when there is none.
int GetDisplayIndexFromSelectedIndex(SCommandListItemDesc* state);
int GetDisplayIndexFromSpecificIndex(SCommandListItemDesc* state, int row);
// The selected command's record (owned by the list), or null.
SZvCab* CmdRecFromSelectedIndex(SCommandListItemDesc* state);
// Turns selected rows, in place, into the distinct commands they show, in
// order of first appearance; answers their count.
int ConvertSelectedMultiIndexesToDisplayIndexList(SCommandListItemDesc* state, std::vector<int>& rows);
// The distinct commands among the selected rows.
std::vector<int> CmdListSelectedCommands(SCommandListItemDesc* state);
int MultiSelectCmdRecsSelCount(SCommandListItemDesc* state);

// ---- Operations (each names the command by its number shown)

// Runs the dialog of the one selected command on its own parameters
// ("Velm:CommandEditor"); several selected: "common.err.selectone".
bool CmdRecRunUIFromSelectedIndex(SCommandListItemDesc* state);
// Swap the one selected command with the one shown before (after) it; true when moved.
bool CmdRecMoveSelectedItemUp(SCommandListItemDesc* state);
bool CmdRecMoveSelectedItemDown(SCommandListItemDesc* state);
// Takes both sub-cabinets out and puts each back under the other's key;
// nothing unless both exist.
bool ZvCabSwapCabs(SZvCab* cab, const char* keyA, const char* keyB);
// Deletes every selected command from the list; true when one was selected.
bool CmdRecDeleteSelected(SCommandListItemDesc* state);
// The same for given commands shown (distinct numbers).
bool CmdRecDeleteCommands(SCommandListItemDesc* state, std::vector<int> commands);
// Inserts the record (adopted) right after command k shown (at the start for -1).
void CmdRecInsertAfter(SCommandListItemDesc* state, SZvCab* record, int k);
// Moves command `from` shown to the item number of command `to` shown.
void CmdRecMove(SCommandListItemDesc* state, int from, int to);
// Selects the first row of the command whose record is that cabinet.
bool CmdRecSelect(SCommandListItemDesc* state, SZvCab* record);

// ---- Dialogs

// Adds the label (or "dlg.cmdlist.12" when null; nothing when empty), the
// outline (tree, control id 100) and, as the state asks, the export and
// close buttons; answers the last element.
SZvCtlElem* CommandListDialogElements(SZvCtlDialog* dialog, SZvCtlElem* parent, SCommandListItemDesc* state,
                                      const char* label, int width, int height);
// Asks for a file ("cmd%03d" proposed, counting up per export) and writes
// the list's XML form there; false when not written.
bool CommandListExportAsXML(SZvCab* list);
// The modal display dialog; takes ownership of the list. The window title
// is "dlg.cmdlist.title" unless one is given.
void DisplayCommandListFromCab(SZvCab* list, bool modify, bool applyToFile, bool exportOption, int displayType,
                               const char* label, const char* title = nullptr);
