// The sequence editor: see SequenceEditor.h.
#include "sequences/SequenceEditor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdTypes.h"
#include "commands/ImportedSequence.h"
#include "commands/ProcMan.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "sequences/SequenceEditorImport.h"
#include "shell/GeneralPrefs.h"

namespace {

// Runs a modal editor with two trees: the commands on offer and the caller's command list. One
// SCommandEditorState on the stack of DisplayCommandEditorFromCab goes to the callbacks as user
// data and ties them together. Buttons, double clicks and drops change the list in place, then
// call Redraw for the tree and EnableButtons to match the buttons to the new selection. A new
// record comes from the command's own dialog or from a copy of a saved item.
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kBackId = 33;
constexpr int kSequencesPicture = 141;
// The deliverable a drag from the available list hands to the list.
constexpr char kDeliverable[] = "CmdRec";

// The state of the innermost open editor, null when none is open. DisplayCommandEditorFromCab sets
// it and puts the previous one back on return, so editors can nest.
SCommandEditorState* gActive = nullptr;

SCommandEditorState* StateOf(void* userData) { return static_cast<SCommandEditorState*>(userData); }

// A command is offered when it has a non-empty name, is not one of the two special collection
// entries and is not excluded by either property, both tested with its default parameters.
bool Offered(SZvCab* manager, const char* key) {
  if (manager == nullptr || key == nullptr) return false;
  if (std::strcmp(key, "_CollectionIdentity") == 0 || std::strcmp(key, "_Features") == 0) return false;
  const char* name = ZvCabGetString(manager, "Name");
  if (name == nullptr || *name == '\0') return false;
  SZvCab* params = ZvCabGetCab(manager, "DefaultParams");
  return !ProcManBoolProperty(manager, "Control:Props:UIMustBeAsync", params) &&
         !ProcManBoolProperty(manager, "Control:Props:NotInLeft", params);
}

// The available row selected (-1 for none).
int SelectedAvailableRow(SMacDialogInfo* window) { return MacCocoaMenuEtcGetCurSel(window, kCmdEditAvailableId); }

// A record for an available row: a command row runs the command's dialog,
// an item row gives a copy of its record. Null when none was made.
SZvCab* RecordForAvailableRow(SCommandEditorState* state, SMacDialogInfo* window, int row, bool* beeped) {
  *beeped = false;
  // availableKeys runs parallel to the tree's rows, so the row number indexes it directly. No
  // selection (-1) ends here too.
  if (row < 0 || row >= static_cast<int>(state->availableKeys.size())) return nullptr;
  const std::string& key = state->availableKeys[row];
  // An empty key marks a saved item's row; its record is kept under "R" in the cabinet attached to
  // that row.
  if (key.empty()) {
    SZvCab* item = MacCocoaMenuEtcGetAttachedCab(window, kCmdEditAvailableId, row);
    SZvCab* record = item ? ZvCabGetCab(item, "R") : nullptr;
    if (record == nullptr) {
      DebugBeep();
      *beeped = true;
      return nullptr;
    }
    // Copied, so that the row keeps its record and the same item can be added again.
    return ZvCabDup(record);
  }
  SZvCab* record = CreateCommandFromKeyWithUI(ASAtomFromString(key.c_str()), state->display->oneCommandRecords != 0);
  return record;
}

void Redraw(SCommandEditorState* state, SZvCab* select) {
  CmdListTreeRefresh(state->window, kCmdEditListId, state->display.get(), select);
}

void EnableButtons(SCommandEditorState* state) {
  SMacDialogInfo* window = state->window;
  // The window is null before the init callback has run and again once the dialog closes; there
  // are no buttons to set then.
  if (window == nullptr) return;
  SCommandListItemDesc* display = state->display.get();
  const std::vector<int> selected = CmdListSelectedCommands(display);
  // The fill of the available tree calls this as well, possibly before the list's tree exists, so
  // edit may still be null and the count is then 0.
  const int shown = display->edit ? display->edit->tree->commandsShown : 0;
  const int k = selected.empty() ? -1 : selected.front();
  MacCocoaControlEnableIf(window, kCmdEditEditId, !selected.empty());
  MacCocoaControlEnableIf(window, kCmdEditRemoveId, !selected.empty());
  // Moving goes by the first selected command. With 4 commands shown, command 0 can only go down
  // (0 < 3) and command 3 only up, as 3 < 3 fails.
  MacCocoaControlEnableIf(window, kCmdEditUpId, k > 0);
  MacCocoaControlEnableIf(window, kCmdEditDownId, k >= 0 && k < shown - 1);
  MacCocoaControlEnableIf(window, kCmdEditAddId, SelectedAvailableRow(window) >= 0);
}

// Appends a record made from the selected available row.
bool AddSelected(SCommandEditorState* state) {
  SMacDialogInfo* window = state->window;
  const int row = SelectedAvailableRow(window);
  if (row < 0) return false;
  bool beeped = false;
  const bool commandRow = !state->availableKeys[row].empty();
  SZvCab* record = RecordForAvailableRow(state, window, row, &beeped);
  if (record == nullptr) {
    // A null record also comes back when the user refuses the command's dialog, which needs no
    // message. Only a key that the collection doesn't know is reported.
    if (commandRow && !beeped &&
        CmdCollFindCommand(nullptr, ASAtomFromString(state->availableKeys[row].c_str())) == nullptr)
      ErrMessageUTF8(GetSystemMessage("cmd.list.4.a.1"));
    return false;
  }
  SZvCab* list = state->display->list;
  ZvCabArrayInsertCab(list, ZvCabArrayAppendIndex(list), record);
  Redraw(state, record);
  EnableButtons(state);
  return true;
}

// ---- Callbacks

int AvailableCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  switch (trigger) {
    case zvCtlTrigItemsFilled: {
      // The call fills the rows and availableKeys in one pass, which keeps them parallel.
      ZvCabPtr rows(CommandEditorAvailableRows(state->display->oneCommandRecords != 0, &state->availableKeys));
      if (data) ZvCtlFillTreeFromZvCab(window, data, ZvCtlElemFromId(data, controlId), rows.get(), true, false);
      EnableButtons(state);
      break;
    }
    case zvCtlTrigSelChanged:
      // Only a selection change after loading counts as the user's pick, not one caused by filling
      // the tree. CommandListOkCallback uses the flag to decide whether OK should first add the
      // picked command.
      if (data && data->ready && data->loadingDepth == 0) state->display->userPicked = 1;
      EnableButtons(state);
      break;
    case zvCtlTrigDoubleClick: AddSelected(state); break;
    case zvCtlTrigDragMayStart:
      // Noted when the drag starts, because the list handles drops from both trees and must tell a
      // move from an addition.
      state->dragFromList = false;
      return SelectedAvailableRow(window) >= 0 ? zvCtlCbGoOn : zvCtlCbStop;
    case zvCtlTrigDragMayDropOnOther:
    case zvCtlTrigDragBeforeDrop:
    case zvCtlTrigDragAfterDrop:
    case zvCtlTrigDragDelivered:
    case zvCtlTrigDragCancelled: break;
    case zvCtlTrigDragDeliver: {
      // CommandsDeliverCallback: the list asks for the dragged row's record.
      const char* name = nullptr;
      int number = 0;
      ZvCtlDragGetDeliverableParams(&name, &number);
      // Only a single record under the agreed name is delivered; a request for anything else gets
      // a beep and no record.
      if (name == nullptr || std::strcmp(name, kDeliverable) != 0 || number != 1) {
        DebugBeep();
        break;
      }
      int count = 0;
      const int* rows = nullptr;
      // The first row reported by the drag wins; the selection is only the fallback when the drag
      // reports none.
      const int row =
          ZvCtlDragListGetDragFromIndex(&count, &rows) && count > 0 ? rows[0] : SelectedAvailableRow(window);
      bool beeped = false;
      SZvCab* record = RecordForAvailableRow(state, window, row, &beeped);
      if (record == nullptr && !beeped && row >= 0 && !state->availableKeys[row].empty() &&
          CmdCollFindCommand(nullptr, ASAtomFromString(state->availableKeys[row].c_str())) == nullptr)
        ErrMessageUTF8(GetSystemMessage("cmd.list.4.a.1"));
      // A null record is handed over as well: the drop handler in ListCallback tests for it and
      // stops the drop. For a command row, that command's dialog has run before this point, in the
      // middle of the drop.
      ZvCtlDragSetDeliverableThing(record);
      break;
    }
    default: break;
  }
  return zvCtlCbGoOn;
}

// The command shown at the drop row and whether the drop lies before it.
void DropCommand(SCommandEditorState* state, int* k, bool* before) {
  // The row of the tree is turned into a command number. The caller takes a negative number as a
  // drop below the last command.
  int row = -1;
  *before = false;
  ZvCtlDragListGetDropInsertPoint(&row, before);
  *k = GetDisplayIndexFromSpecificIndex(state->display.get(), row);
}

int ListCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  SCommandListItemDesc* display = state->display.get();
  switch (trigger) {
    case zvCtlTrigItemsFilled:
      CmdListTreeInitialFill(window, kCmdEditListId, display);
      EnableButtons(state);
      break;
    case zvCtlTrigSelChanged: EnableButtons(state); break;
    // Goes through the Edit button's own click action, so a double click and the button do the
    // same.
    case zvCtlTrigDoubleClick: ZvCtlDoActionById(window, kCmdEditEditId, zvCtlTrigClick); break;
    case zvCtlTrigDragMayStart:
      state->dragFromList = true;
      return CmdListSelectedCommands(display).empty() ? zvCtlCbStop : zvCtlCbGoOn;
    case zvCtlTrigDragMayTake:
    case zvCtlTrigDragMayDropOnSelf:
    case zvCtlTrigDragMayDropOnOther:
    case zvCtlTrigDragBeforeDrop:
    case zvCtlTrigDragAfterDrop:
    case zvCtlTrigDragCancelled: break;
    case zvCtlTrigDragDropOnSelf:
    case zvCtlTrigDragPerformDrop: {
      int k = -1;
      bool before = false;
      DropCommand(state, &k, &before);
      const int shown = display->edit->tree->commandsShown;
      if (state->dragFromList) {
        // CmdListEditorIntPerformDrop: one command moves to the drop place.
        int count = 0;
        const int* rows = nullptr;
        ZvCtlDragListGetDragFromIndex(&count, &rows);
        std::vector<int> dragged(rows, rows + count);
        // Rows become command numbers first, so the test for a single command counts commands and
        // not tree rows.
        ConvertSelectedMultiIndexesToDisplayIndexList(display, dragged);
        // An empty drag ends silently; several commands give a message, since only one can be
        // moved at a time.
        if (dragged.size() != 1) {
          if (dragged.size() > 1) ErrMessageUTF8(GetSystemMessage("common.err.selectone"));
          return zvCtlCbStop;
        }
        const int from = dragged.front();
        if (k < 0) k = shown - 1;  // below the last row: to the end
        // The command ends in front of the drop command (or after it), from
        // whichever side it comes.
        int to = k;
        // Taking the command out shifts the later ones up by one. Command 1 dropped before 4 must
        // therefore end at 3, and command 4 dropped after 1 at 2. In the other cases k is already
        // right: 1 dropped after 4 ends at 4, and 4 dropped before 1 ends at 1. Command 1 dropped
        // before 2 gives 1 and stays where it is.
        if (from < k && before) to = k - 1;
        if (from > k && !before) to = k + 1;
        // Fetched before the move, because the command numbers shift with it; the record still
        // identifies the command for Redraw.
        SZvCab* moved = display->edit->tree->commandRecords[from];
        CmdRecMove(display, from, to);
        Redraw(state, moved);
      } else {
        // CmdListEditorExtPerformDrop: the source makes the record.
        auto* record = static_cast<SZvCab*>(ZvCtlDragRequestDeliverable(kDeliverable, 1));
        if (record == nullptr) {
          DebugBeep();
          return zvCtlCbStop;
        }
        // The number of the command to insert behind. A drop before command 2 gives 1, after it 2,
        // before the first command -1, and below the last row the last command.
        int after = k < 0 ? shown - 1 : (before ? k - 1 : k);
        CmdRecInsertAfter(display, record, after);
        Redraw(state, record);
        ZvCtlDragCommitOrCancelDeliverable(kDeliverable, 1, record);
      }
      EnableButtons(state);
      break;
    }
    default: break;
  }
  return zvCtlCbGoOn;
}

int AddCallback(SMacDialogInfo*, int, int, void* userData) {
  AddSelected(StateOf(userData));
  return zvCtlCbStop;
}

int EditCallback(SMacDialogInfo*, int, int, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  SCommandListItemDesc* display = state->display.get();
  const std::vector<int> selected = CmdListSelectedCommands(display);
  if (selected.empty()) return zvCtlCbStop;
  // Kept only for a single selection. With several commands the record is null, and Redraw is
  // given nothing to select.
  SZvCab* record = selected.size() == 1 ? display->edit->tree->commandRecords[selected.front()] : nullptr;
  // The command's key in the list array, which is its index written as text. The expansion below
  // needs that index, not the number in the display.
  const std::string listKey = selected.size() == 1 ? display->edit->tree->commandKeys[selected.front()] : "";
  if (CmdRecRunUIFromSelectedIndex(display)) {
    // An imported sequence the user chose to make editable gives way to its commands.
    if (record != nullptr && ZvCabGetBool(record, "Params:.Expand", false) &&
        ExpandImportedSequenceInCmdList(display->list, std::atoi(listKey.c_str())))
      record = nullptr;
    // After an expansion the record is null here, because the sequence's commands have taken its
    // place and its pointer must not be used again.
    Redraw(state, record);
  }
  EnableButtons(state);
  return zvCtlCbStop;
}

// The import choices, remembered from one import to the next for the plug-in's life.
SZvCab* ImportChoices() {
  static SZvCab* choices = ZvCabNewInner();
  return choices;
}

int ImportCallback(SMacDialogInfo*, int, int, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  bool editable = false;
  ZvCabPtr imported(CmdlistToImportToSequenceEditor(ImportChoices(), &editable));
  // Ends when nothing was imported, or when the editor's window is gone and there is no tree left
  // to redraw.
  if (!imported || state->window == nullptr) return zvCtlCbStop;
  SZvCab* list = state->display->list;
  SZvCab* last = nullptr;
  for (const SZvCabArrayCab& record : ZvCabArrayCabs(imported.get())) {
    // Copied, because the imported list is destroyed when this function returns while the edited
    // list lives on. The last copy is the one selected; after an empty import it is null.
    last = ZvCabDup(record.cab);
    ZvCabArrayInsertCab(list, ZvCabArrayAppendIndex(list), last);
  }
  Redraw(state, last);
  EnableButtons(state);
  return zvCtlCbStop;
}

int RemoveCallback(SMacDialogInfo*, int, int, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  CmdRecDeleteSelected(state->display.get());
  Redraw(state, nullptr);
  EnableButtons(state);
  return zvCtlCbStop;
}

int MoveCallback(SMacDialogInfo*, int controlId, int, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  SCommandListItemDesc* display = state->display.get();
  // Taken before the move so that the same command can be selected after it, and a further click
  // moves that command on.
  SZvCab* record = CmdRecFromSelectedIndex(display);
  if (record == nullptr) return zvCtlCbStop;
  const bool moved =
      controlId == kCmdEditUpId ? CmdRecMoveSelectedItemUp(display) : CmdRecMoveSelectedItemDown(display);
  if (moved) Redraw(state, record);
  EnableButtons(state);
  return zvCtlCbStop;
}

// OK: a list without a playable command either takes the command the user
// picked, or asks before closing.
int CommandListOkCallback(SMacDialogInfo*, int, int, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  SCommandListItemDesc* display = state->display.get();
  if (CommandListCheckSomePlayableElements(display->list)) return zvCtlCbVerifyStoreEnd;
  if (display->userPicked) {
    // Cleared first, so that another OK without a new pick reaches the question below instead of
    // adding again. The dialog stays open and shows the added command.
    display->userPicked = 0;
    AddSelected(state);
    return zvCtlCbStop;
  }
  // hadPlayable dates from the opening of the editor: a list that lost its playable commands here
  // gets the question about deleting all, one that never had any the question about saving it
  // empty. Only answer 1 closes the dialog.
  const char* question =
      GetSystemMessage(display->hadPlayable ? "uivf.seq.deleteall.confirm" : "uivf.seq.saveempty.confirm");
  return ConfirmMessageUTF8(question, 1) == 1 ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

// Next in step mode: the list must hold a playable command.
int VFTreeNextCallback(SMacDialogInfo*, int, int, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  if (CommandListCheckSomePlayableElements(state->display->list)) return zvCtlCbVerifyStoreEnd;
  ErrMessageUTF8(GetSystemMessage("cmd.list.4.a.2"));
  return zvCtlCbStop;
}

int WindowCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  SCommandEditorState* state = StateOf(userData);
  // Clearing the window on closing makes a late EnableButtons return at once and keeps the import
  // from touching a tree that is gone.
  if (trigger == zvCtlTrigInit) state->window = window;
  else if (trigger == zvCtlTrigClosing) state->window = nullptr;
  return zvCtlCbGoOn;
}

}  // namespace

// Lets the command's dialog, if it has one, change a copy of the default parameters and wraps the
// result in a record. Returns null for an unknown key or a refused dialog.
SZvCab* CreateCommandFromKeyWithUI(ASAtom key, bool oneCommand) {
  SZvCab* manager = CmdCollFindCommand(nullptr, key);
  if (manager == nullptr) return nullptr;
  SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams");
  // A copy, so that the user's changes don't reach the defaults in the collection. A command
  // without defaults starts with an empty cabinet.
  SZvCab* params = defaults ? ZvCabDup(defaults) : ZvCabNewInner();
  if (ZvCabKnown(manager, "UI")) {
    // Put in for the run of the dialog and taken out after it, so that this setting doesn't end up
    // in the stored record.
    ZvCabPutBool(params, "Interactive", false);
    params = CmdMgrRunUI(manager, params);  // destroys the parameters when refused
    if (params == nullptr) return nullptr;
    ZvCabRemove(params, "Interactive");
  }
  // Ownership is taken only now. Held during the dialog, the parameters would be destroyed a
  // second time after a refusal.
  ZvCabPtr owned(params);
  return CommandListBuildCommandRecord(nullptr, oneCommand ? kCmdCatOneCommand : kCmdCatHistoryItem,
                                       ASAtomGetString(key), params);
}

// Builds the rows and, in step with them, one key for each row: the command's key at level 1 and
// an empty string for a saved item at level 2. Commands A and B with one item saved under A give
// the keys A, empty, B. Whoever adds a row here must add a key too, or the row numbers used by the
// callbacks point at the wrong command.
SZvCab* CommandEditorAvailableRows(bool oneCommandRecords, std::vector<std::string>* keys) {
  keys->clear();
  SZvCab* rows = ZvCabNewInner();
  SZvCab* collection = GetDefaultCmdColl();
  if (collection == nullptr) return rows;
  ZvCabPtr index(GetSortedIndexToCmdColl(collection));
  for (const SZvCabArrayAtom& item : ZvCabArrayAtoms(index.get())) {
    const ASAtom key = item.atom;
    if (key == ASAtomNull) continue;
    SZvCab* manager = CmdCollFindCommand(collection, key);
    if (!Offered(manager, ASAtomGetString(key))) continue;
    ZvCtlAddListItemToCabForTree(rows, ZvCabGetString(manager, "Name"), key, 1);
    keys->push_back(ASAtomGetString(key));
    if (!oneCommandRecords) continue;
    // The command's saved items (its system category of the library).
    ZvCabPtr names(ItemListOfNonBuiltinNames(key, nullptr));
    for (const SZvCabArrayCab& name : ZvCabArrayCabs(names.get())) {
      const char* caption = ZvCabGetString(name.cab, "S");
      SZvCab* item = ZvCtlAddListItemToCabForTree(rows, caption, ASAtomNull, 2);
      // An item whose record can't be fetched still gets its row and empty key, so the numbering
      // holds. Choosing it leads to the beep in RecordForAvailableRow.
      if (SZvCab* record = VFMemoryGetItemCopy(key, caption)) ZvCabPutCab(item, "R", record);
      keys->push_back("");
    }
  }
  return rows;
}

SCommandEditorState* CommandEditorActiveState() { return gActive; }

namespace {

// The commands' list is as wide as its longest command name needs, with the
// name's indent, the scroll bar and the frame (at least 220): no command is
// cut short. The names are the ones the list is filled with.
int AvailableTreeWidth() {
  // The extra width is 2 * 20 + 20 + 8 = 68. A longest name of 150 gives 218, so the minimum of
  // 220 applies; one of 200 gives 268.
  constexpr int kNarrowest = 220, kIndentScrollerAndFrame = 2 * 20 + 20 + 8;
  std::vector<std::string> keys;
  // Asked for without saved items, so only command names are measured. The keys are not needed
  // here, but the function requires a place for them.
  ZvCabPtr rows(CommandEditorAvailableRows(false, &keys));
  int widest = 0;
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(rows.get())) {
    const char* caption = ZvCabGetString(row.cab, "S");
    int width = 0, height = 0;
    ZvCtlGetPlatform().MeasureText(nullptr, nullptr, caption ? caption : "", 0, &width, &height);
    widest = std::max(widest, width);
  }
  return std::max(kNarrowest, widest + kIndentScrollerAndFrame);
}

}  // namespace

// Builds the dialog, runs it and returns true for OK or Next. Edits go straight into the given
// list and are not taken back here on Cancel, so a caller that needs the old state must keep its
// own copy.
bool DisplayCommandEditorFromCab(SZvCab* list, SZvCab* exportCab, const SDisplayCommandEditorParams& options) {
  SCommandEditorState state;
  state.display.reset(NewCommandListItemDesc(list, true, false, false, false, kDisplayCommandListCompact));
  state.display->ownsList = false;  // the caller's list, edited in place
  state.display->oneCommandRecords = options.oneCommandRecords;
  state.display->stepMode = options.stepMode;
  // Recorded before any edit, since the list's later state can't tell whether it was empty from
  // the start.
  state.display->hadPlayable = CommandListCheckSomePlayableElements(list);
  SCommandEditorState* previous = gActive;
  gActive = &state;
  // Puts the outer editor's state back however the function is left, so gActive doesn't keep
  // pointing at a state that has gone with this stack frame.
  struct Restore {
    SCommandEditorState* previous;
    ~Restore() { gActive = previous; }
  } restore{previous};

  const char* title = options.title
                          ? options.title
                          : GetSystemMessage(options.stepMode ? "dlg.cmdedit.title.1" : "dlg.cmdedit.title.2");
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title, zvCtlDialogFlag_Resizable));
  SZvCtlDialog* d = dialog.get();
  if (options.stepMode) {
    ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.cmdedit.1"), nullptr);
  }
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  SZvCtlElem* available = ZvCtlAddNewElement(d, zvCtlTree, zvCtlFlag_SameRow, kCmdEditAvailableId, "", row);
  ZvCtlForceElementSize(AvailableTreeWidth(), 300, available);
  available->flags2 |= zvCtlFlag2_DragSource;
  ZvCtlSetActionCallback(available, zvCtlTrigAny, AvailableCallback, &state);
  SZvCtlElem* buttons = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", row);
  if (!gVFClassic4)
    ZvCtlBuildMessageButton(d, buttons, "common.button.import", zvCtlFlag_LoneButton, kCmdEditImportId, ImportCallback,
                            &state);
  ZvCtlBuildMessageButton(d, buttons, "common.button.edit", zvCtlFlag_LoneButton, kCmdEditEditId, EditCallback, &state);
  ZvCtlBuildMessageButton(d, buttons, "common.button.addarrow", zvCtlFlag_LoneButton, kCmdEditAddId, AddCallback,
                          &state);
  ZvCtlBuildMessageButton(d, buttons, "common.button.delarrow", zvCtlFlag_LoneButton, kCmdEditRemoveId, RemoveCallback,
                          &state);
  ZvCtlBuildMessageButton(d, buttons, "common.button.moveup", zvCtlFlag_LoneButton, kCmdEditUpId, MoveCallback, &state);
  ZvCtlBuildMessageButton(d, buttons, "common.button.movedown", zvCtlFlag_LoneButton, kCmdEditDownId, MoveCallback,
                          &state);
  SZvCtlElem* outline =
      ZvCtlAddNewElement(d, zvCtlTree, zvCtlFlag_Multi | zvCtlFlag_Initially, kCmdEditListId, "", row);
  ZvCtlForceElementSize(260, 300, outline);
  // The list is a drag source so that its own commands can be reordered, and it accepts outside
  // drops so that commands can come from the available tree.
  outline->flags2 |= zvCtlFlag2_DragSource | 0x2 | zvCtlFlag2_AcceptsExtDrop;
  ZvCtlSetActionCallback(outline, zvCtlTrigAny, ListCallback, &state);
  state.display->outline = outline;
  SZvCtlElem* ok = nullptr;
  // Both variants use kOkId, so the test of the result at the end serves both. They differ in the
  // check: Next refuses a list without a playable command, while OK lets the user confirm it.
  if (options.stepMode) {
    ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, kOkId,
                            GetSystemMessage("common.button.next"), nullptr);
    ZvCtlSetActionCallback(ok, zvCtlTrigClick, VFTreeNextCallback, &state);
    ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor | zvCtlFlag_Disabled, kBackId,
                       GetSystemMessage("common.button.back"), nullptr);
  } else {
    ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, kOkId,
                            GetSystemMessage("common.button.ok"), nullptr);
    ZvCtlSetActionCallback(ok, zvCtlTrigClick, CommandListOkCallback, &state);
  }
  SZvCtlElem* cancel = ZvCtlStock_CancelButton(d);
  ZvCtlSetActionCallback(cancel, zvCtlTrigInit, WindowCallback, &state);
  ZvCtlSetActionCallback(cancel, zvCtlTrigClosing, WindowCallback, &state);
  // The window is known before the trees fill.
  ZvCtlSetActionCallback(available, zvCtlTrigInit, WindowCallback, &state);

  // Without a cabinet from the caller the dialog's values go into a temporary one and are dropped
  // on return.
  ZvCabPtr ownValues(exportCab ? nullptr : ZvCabNewInner());
  // Declared after the state, the dialog and the value cabinet and therefore destroyed before
  // them, as it refers to them while it exists.
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), exportCab ? exportCab : ownValues.get(), nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr) == kOkId;
}
