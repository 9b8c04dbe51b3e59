// The sequence editor: the modal dialog in which a command list is put
// together from the available commands (and, with one-command records, the
// saved items of each command in the library), by buttons, double clicks
// and drags. It edits the list it is given in place; callers pass a copy and
// use it only when the editor answers true.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"
#include "sequences/CmdListDisplay.h"

struct SDisplayCommandEditorParams {
  // One step of a sequence of dialogs: an icon and an explanation at the
  // top, Next and Back instead of OK.
  bool stepMode = false;
  // New commands become "OneCommand_V1" records (else "HistoryItem_V1"),
  // and the available list also offers the library items of each command.
  bool oneCommandRecords = false;
  // Else "dlg.cmdedit.title.1" (step mode) or "dlg.cmdedit.title.2".
  const char* title = nullptr;
};

// Control ids of the editor.
enum : int {
  kCmdEditAvailableId = 99,
  kCmdEditListId = 100,
  kCmdEditEditId = 101,
  kCmdEditUpId = 102,
  kCmdEditDownId = 103,
  kCmdEditRemoveId = 104,
  kCmdEditAddId = 105,
  kCmdEditImportId = 108,
};

// The editor's state: the display state of the list and the available list.
struct SCommandEditorState {
  CommandListItemDescPtr display;
  std::vector<std::string> availableKeys;  // per available row: the command key, "" for item rows
  bool dragFromList = false;               // the running drag started in the list
  SMacDialogInfo* window = nullptr;
};

// Runs the editor on the list (edited in place); true when it ended with OK
// or Next. The export cabinet is the caller's (may be null).
bool DisplayCommandEditorFromCab(SZvCab* list, SZvCab* exportCab, const SDisplayCommandEditorParams& options);
// A new record for the command of the key after its dialog was confirmed
// ("Interactive" false while it runs); null when the key is not registered,
// the dialog was cancelled or the record could not be made.
SZvCab* CreateCommandFromKeyWithUI(ASAtom key, bool oneCommand);
// The available list's rows ({"S", "I"}) and their command keys.
SZvCab* CommandEditorAvailableRows(bool oneCommandRecords, std::vector<std::string>* keys);
// The editor's state while it is shown (null otherwise); for tests.
SCommandEditorState* CommandEditorActiveState();
