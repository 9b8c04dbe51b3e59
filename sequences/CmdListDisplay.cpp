// Command lists as outlines, the list operations on selected commands, and
// the display dialog: see CmdListDisplay.h.
#include "sequences/CmdListDisplay.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "commands/CmdListDescribe.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdListWalk.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/files/ZvFiles.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {

// Turns a command list into outline rows and maps the rows the user selects back to the list's
// records. CmdListTreeRefresh is the hub: it rebuilds the row map through the describer's line
// procedure, remembers the window and control, and fills the tree. The selection functions and the
// operations read that map, so it has to be built first. Operations change the list but leave the
// map as it was, so a refresh must follow before the next selection is read. The dialog part
// builds the elements whose callbacks start the refresh.
constexpr int kOutlineId = 100;
constexpr int kCloseId = 1;
// The row start after the last command.
constexpr int kPastLastRow = 999999999;

// Collects the outline's rows from the describer's line procedure.
struct RowBuilder {
  SCommandListTreeItemDesc* tree;
  std::map<SZvCab*, std::string> keys;  // record -> its list key
  SZvCab* rows;
  // The record of the latest line, so that only the first line of a run for one record opens a new
  // command.
  SZvCab* current = nullptr;
  // Rows added so far, which is also the index the next row will get.
  int count = 0;
};

// Receives one description line at a time. With two lines for record A and then one for B, the row
// starts become 0 and 2. A line without a record adds a row but opens no command, so it counts
// towards the command before it.
void AddRowProc(SZvCab* record, const char* text, ASInt32 level, void* user) {
  auto* b = static_cast<RowBuilder*>(user);
  if (record && record != b->current) {
    b->current = record;
    b->tree->rowStarts.push_back(b->count);
    // A record that is not a direct item of the list is missing from the map and gets an empty key
    // here.
    b->tree->commandKeys.push_back(b->keys[record]);
    b->tree->commandRecords.push_back(record);
  }
  ZvCtlAddListItemToCabForTree(b->rows, text, ASAtomNull, level);
  ++b->count;
}

// The selected outline rows (several in a multiple-selection outline).
std::vector<int> SelectedRows(SCommandListTreeItemDesc* tree) {
  // Without a window or control id, as before the first refresh, nothing counts as selected.
  std::vector<int> rows;
  if (tree == nullptr || tree->window == nullptr || tree->controlId == 0) return rows;
  const int count = MacCocoaMenuEtcMultiGetSelCount(tree->window, tree->controlId, false);
  if (count > 0) {
    rows.resize(count);
    MacCocoaMenuEtcMultiGetSelectedIndexList(tree->window, tree->controlId, rows.data(), count, false);
    return rows;
  }
  // A multiple-selection count of zero or less falls back to the single current row, so both kinds
  // of outline are served.
  const int row = MacCocoaMenuEtcGetCurSel(tree->window, tree->controlId);
  if (row >= 0) rows.push_back(row);
  return rows;
}

SCommandListTreeItemDesc* TreeOf(SCommandListItemDesc* state) {
  return state && state->edit ? state->edit->tree.get() : nullptr;
}

// The list key of command k shown, or empty.
std::string KeyOf(SCommandListItemDesc* state, int k) {
  // The bounds check lets callers pass -1 or one past the end and get an empty key instead of
  // reading outside the vector.
  SCommandListTreeItemDesc* tree = TreeOf(state);
  if (tree == nullptr || k < 0 || k >= tree->commandsShown) return "";
  return tree->commandKeys[k];
}

int OutlineCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  // Filled when the dialog opens (with the focus), and again when its list changed (refresh).
  auto* state = static_cast<SCommandListItemDesc*>(userData);
  if (trigger == zvCtlTrigItemsFilled) CmdListTreeInitialFill(window, controlId, state);
  else if (trigger == zvCtlTrigRefresh) CmdListTreeRefresh(window, controlId, state, nullptr);
  return zvCtlCbGoOn;
}

int ExportButtonCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  auto* state = static_cast<SCommandListItemDesc*>(userData);
  // Load and refresh only set whether the button is enabled; the remaining trigger it is
  // registered for, the click, falls through to the export.
  if (trigger == zvCtlTrigAfterLoad || trigger == zvCtlTrigRefresh) {
    MacCocoaControlEnableIf(window, controlId, state->list != nullptr);
    return zvCtlCbGoOn;
  }
  if (state->list == nullptr) DebugBeep();
  else CommandListExportAsXML(state->list);
  return zvCtlCbStop;
}

}  // namespace

// ---- States

SCommandListEditItemDesc* NewCommandListEditItemDesc(SZvCab* list, int displayType) {
  // Both the edit state and its outline state borrow the list. The outline has no window yet, so
  // every selection query answers "none" until a refresh fills it in.
  auto* edit = new SCommandListEditItemDesc;
  edit->list = list;
  edit->tree = std::make_unique<SCommandListTreeItemDesc>();
  edit->tree->list = list;
  edit->tree->displayType = displayType;
  return edit;
}

void DestroyCommandListEditItemDesc(SCommandListEditItemDesc* edit) { delete edit; }

SCommandListItemDesc* NewCommandListItemDesc(SZvCab* list, bool modify, bool applyToFile, bool exportOption,
                                             bool closeOption, int displayType) {
  auto* state = new SCommandListItemDesc;
  state->displayType = displayType;
  state->modify = modify;
  state->applyToFile = applyToFile;
  state->exportOption = exportOption;
  state->closeOption = closeOption;
  state->list = list;
  // From here on the list belongs to the state, and the caller must not destroy it.
  state->ownsList = true;
  state->edit.reset(NewCommandListEditItemDesc(list, displayType));
  return state;
}

void DestroyCommandListItemDesc(SCommandListItemDesc* state) {
  if (state == nullptr) return;
  // The outline state still holds pointers to the list's records at this point, but deleting it
  // only drops the pointers and does not follow them.
  if (state->ownsList) ZvCabDestroy(state->list);
  delete state;
}

void CommandListItemDescChangeCommandList(SCommandListItemDesc* state, SZvCab* list) {
  // Passing the list already held keeps it alive and only resets the edit state. Ownership carries
  // over: a state that owned the old list owns the new one.
  if (state->ownsList && state->list != list) ZvCabDestroy(state->list);
  state->list = list;
  // The old row map points into the old list, so it is replaced as a whole. The new one is empty
  // and without a window until the next refresh.
  state->edit.reset(NewCommandListEditItemDesc(list, state->displayType));
}

// ---- The outline

ZvCabPtr CmdListTreeBuildRows(SCommandListTreeItemDesc* tree) {
  // Collects the key of each record first, since the describer hands over records and the
  // operations need keys. The number of commands shown can be lower than the number of items,
  // because the compact form leaves some out.
  ZvCabPtr rows(ZvCabNewInner());
  tree->rowStarts.clear();
  tree->commandKeys.clear();
  tree->commandRecords.clear();
  RowBuilder builder{tree, {}, rows.get()};
  if (tree->list) {
    for (const SZvCabArrayCab& record : ZvCabArrayCabs(tree->list))
      builder.keys[record.cab] = std::to_string(record.index);
    CommandInfoWriter_DoListTree(tree->list, tree->displayType == kDisplayCommandListCompact, AddRowProc, &builder);
  }
  tree->commandsShown = static_cast<int>(tree->commandKeys.size());
  // The extra entry gives the last command an end, so rowStarts has commandsShown + 1 entries and
  // k + 1 can be read for each k shown. A null list yields just this entry.
  tree->rowStarts.push_back(kPastLastRow);
  return rows;
}

void CmdListTreeRefresh(SMacDialogInfo* window, int controlId, SCommandListItemDesc* state, SZvCab* select) {
  if (state == nullptr) return;
  if (!state->edit) state->edit.reset(NewCommandListEditItemDesc(state->list, state->displayType));
  SCommandListTreeItemDesc* tree = state->edit->tree.get();
  // Taken again on each refresh, so the outline follows the state's list. Window and control id
  // are kept for later selection queries, which receive only the state.
  tree->list = state->list;
  tree->window = window;
  tree->controlId = controlId;
  ZvCabPtr rows(CmdListTreeBuildRows(tree));
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Without dialog data only the tree is left unfilled; the row map has been rebuilt all the same.
  if (data) ZvCtlFillTreeFromZvCab(window, data, ZvCtlElemFromId(data, controlId), rows.get(), true, false);
  // Comes after the fill, because it needs the new row starts and the rows must exist to be
  // selected.
  if (select) CmdRecSelect(state, select);
}

void CmdListTreeInitialFill(SMacDialogInfo* window, int controlId, SCommandListItemDesc* state) {
  CmdListTreeRefresh(window, controlId, state, nullptr);
  SCommandListTreeItemDesc* tree = TreeOf(state);
  if (window && tree && tree->commandsShown > 0) MacCocoaDialogSelectEditItem(window, controlId);
}

// ---- Rows and commands

int GetDisplayIndexFromSpecificIndex(SCommandListItemDesc* state, int row) {
  // Finds the first command whose successor starts after the row. With starts 0, 4, 6 and the end
  // mark, row 5 is not below 4 but is below 6, so it belongs to command 1. A row beyond the last
  // description line still maps to the last command.
  SCommandListTreeItemDesc* tree = TreeOf(state);
  if (tree == nullptr || state->list == nullptr || row < 0) return -1;
  for (int k = 0; k < tree->commandsShown; ++k)
    if (row < tree->rowStarts[k + 1]) return k;
  return -1;
}

int GetDisplayIndexFromSelectedIndex(SCommandListItemDesc* state) {
  const std::vector<int> rows = SelectedRows(TreeOf(state));
  // With several rows selected, the first one reported decides.
  return rows.empty() ? -1 : GetDisplayIndexFromSpecificIndex(state, rows.front());
}

SZvCab* CmdRecFromSelectedIndex(SCommandListItemDesc* state) {
  const int k = GetDisplayIndexFromSelectedIndex(state);
  // The pointer comes from the last built map, so it is good only while that record is still in
  // the list.
  return k < 0 ? nullptr : TreeOf(state)->commandRecords[k];
}

// With starts 0, 4, 6, the rows 1, 2 and 5 become the commands 0 and 1: rows 1 and 2 both lie in
// command 0, which is entered once.
int ConvertSelectedMultiIndexesToDisplayIndexList(SCommandListItemDesc* state, std::vector<int>& rows) {
  std::vector<int> commands;
  for (int row : rows) {
    const int k = GetDisplayIndexFromSpecificIndex(state, row);
    if (k >= 0 && std::find(commands.begin(), commands.end(), k) == commands.end()) commands.push_back(k);
  }
  rows = commands;
  return static_cast<int>(rows.size());
}

std::vector<int> CmdListSelectedCommands(SCommandListItemDesc* state) {
  std::vector<int> rows = SelectedRows(TreeOf(state));
  ConvertSelectedMultiIndexesToDisplayIndexList(state, rows);
  return rows;
}

int MultiSelectCmdRecsSelCount(SCommandListItemDesc* state) {
  return static_cast<int>(CmdListSelectedCommands(state).size());
}

// ---- Operations

namespace {

// The one selected command, or -1 (several: "common.err.selectone").
int SingleSelected(SCommandListItemDesc* state) {
  // Counts commands, not rows, so several selected lines of one command pass as a single
  // selection. An empty selection gives -1 without a message.
  const std::vector<int> commands = CmdListSelectedCommands(state);
  if (commands.size() > 1) {
    ErrMessageUTF8(GetSystemMessage("common.err.selectone"));
    return -1;
  }
  return commands.empty() ? -1 : commands.front();
}

}  // namespace

bool CmdRecRunUIFromSelectedIndex(SCommandListItemDesc* state) {
  const int k = SingleSelected(state);
  if (k < 0) return false;
  return CmdRecRunUIFromCmdRecOwnParams(TreeOf(state)->commandRecords[k], "Velm:CommandEditor");
}

bool ZvCabSwapCabs(SZvCab* cab, const char* keyA, const char* keyB) {
  // Both are checked before either is taken out, so a refusal leaves the cabinet untouched. The
  // keys must differ, since the second detach would look for what the first had already removed.
  if (ZvCabGetType(cab, keyA) != zvCabTypeCab || ZvCabGetType(cab, keyB) != zvCabTypeCab) return false;
  SZvCab* a = ZvCabDetachCab(cab, keyA);
  SZvCab* b = ZvCabDetachCab(cab, keyB);
  ZvCabPutCab(cab, keyA, b);
  ZvCabPutCab(cab, keyB, a);
  return true;
}

bool CmdRecMoveSelectedItemUp(SCommandListItemDesc* state) {
  const int k = SingleSelected(state);
  // Covers both no selection (-1) and the first command (0), which has nothing above it.
  if (k <= 0) return false;
  // Swaps with the neighbour shown, not the neighbour in the list. If keys 0 and 2 are shown and 1
  // is left out, moving the second command up exchanges 0 and 2 and leaves 1 in place.
  return ZvCabSwapCabs(state->list, KeyOf(state, k).c_str(), KeyOf(state, k - 1).c_str());
}

bool CmdRecMoveSelectedItemDown(SCommandListItemDesc* state) {
  const int k = SingleSelected(state);
  if (k < 0 || k >= TreeOf(state)->commandsShown - 1) return false;
  return ZvCabSwapCabs(state->list, KeyOf(state, k).c_str(), KeyOf(state, k + 1).c_str());
}

bool CmdRecDeleteCommands(SCommandListItemDesc* state, std::vector<int> commands) {
  std::vector<int> items;
  for (int k : commands) {
    const std::string key = KeyOf(state, k);
    // Numbers that match no command shown have an empty key and are skipped.
    if (!key.empty()) items.push_back(ZvCabGetNumericKeyFromString(key.c_str()));
  }
  // From the highest item down, so the numbers still to go stay valid.
  std::sort(items.rbegin(), items.rend());
  for (int item : items) ZvCabArrayDelete(state->list, item);
  return !items.empty();
}

bool CmdRecDeleteSelected(SCommandListItemDesc* state) {
  return CmdRecDeleteCommands(state, CmdListSelectedCommands(state));
}

void CmdRecInsertAfter(SCommandListItemDesc* state, SZvCab* record, int k) {
  const std::string key = KeyOf(state, k);
  // A command with key "4" puts the new record at item 5. Any k outside the commands shown, not
  // just -1, gives 0, the start of the list.
  const int at = key.empty() ? 0 : ZvCabGetNumericKeyFromString(key.c_str()) + 1;
  ZvCabArrayInsertCab(state->list, at, record);
}

void CmdRecMove(SCommandListItemDesc* state, int from, int to) {
  const std::string fromKey = KeyOf(state, from);
  if (fromKey.empty()) return;
  const std::string toKey = KeyOf(state, to);
  // The move numbers the items 0 to count-1 first, so it takes their places
  // in the list, not their keys (a list may start at 1 or have gaps); past
  // the last item moves it to the end.
  const std::vector<ASInt32> keys = ZvCabArrayKeys(state->list);
  // Turns a key into its position among the list's keys. With keys 1, 2 and 4, key "4" has place
  // 2; a key not found gives the number of keys.
  const auto placeOf = [&](const std::string& key) {
    const ASInt32 number = ZvCabGetNumericKeyFromString(key.c_str());
    return static_cast<int>(std::find(keys.begin(), keys.end(), number) - keys.begin());
  };
  // A target without a key is clamped: a negative one becomes the first place, any other the place
  // past the last item.
  const int target = toKey.empty() ? (to < 0 ? 0 : static_cast<int>(keys.size())) : placeOf(toKey);
  ZvCabArrayMove(state->list, placeOf(fromKey), target);
}

bool CmdRecSelect(SCommandListItemDesc* state, SZvCab* record) {
  SCommandListTreeItemDesc* tree = TreeOf(state);
  if (tree == nullptr) return false;
  for (int k = 0; k < tree->commandsShown; ++k) {
    // Compares addresses, so a record left out of the outline, or added since the last refresh, is
    // not found. Without a window the answer is still true, though nothing is selected on screen.
    if (tree->commandRecords[k] != record) continue;
    if (tree->window) MacCocoaMenuEtcSetCurSel(tree->window, tree->controlId, tree->rowStarts[k]);
    return true;
  }
  return false;
}

// ---- Dialogs

SZvCtlElem* CommandListDialogElements(SZvCtlDialog* d, SZvCtlElem* parent, SCommandListItemDesc* state,
                                      const char* label, int width, int height) {
  const char* text = label ? label : GetSystemMessage("dlg.cmdlist.12");
  if (*text) ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, text, parent);
  SZvCtlElem* outline = ZvCtlAddNewElement(d, zvCtlTree, 0, kOutlineId, "", parent);
  ZvCtlForceElementSize(width, height, outline);
  // The callback receives the state as its user data, so the state must outlive the dialog.
  ZvCtlSetActionCallback(outline, zvCtlTrigAny, OutlineCallback, state);
  state->outline = outline;
  SZvCtlElem* last = outline;
  if (state->exportOption) {
    state->exportButton = last =
        ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.cmdlist.2"), parent);
    // The click exports, while the other two triggers keep the button's enabled state in step with
    // the list.
    for (int trigger : {zvCtlTrigClick, zvCtlTrigAfterLoad, zvCtlTrigRefresh})
      ZvCtlSetActionCallback(last, trigger, ExportButtonCallback, state);
  }
  if (state->closeOption)
    last = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, kCloseId,
                              GetSystemMessage("common.button.close"), parent);
  return last;
}

bool CommandListExportAsXML(SZvCab* list) {
  if (list == nullptr) {
    DebugBeep();
    return false;
  }
  // One counter for the plug-in's life: cmd001, cmd002, ...
  static int exports = 0;
  char name[32];
  // The number is used up before the prompt appears, so a cancelled export still moves the next
  // proposal on, from cmd001 to cmd002.
  std::snprintf(name, sizeof name, "cmd%03d", ++exports);
  return WriteZvCabToXMLPrompt(list, GetSystemMessage("cmd.list.2.a.1"), name, kZvfopenDefault, "cmd.list.2.a.2");
}

void DisplayCommandListFromCab(SZvCab* list, bool modify, bool applyToFile, bool exportOption, int displayType,
                               const char* label, const char* title) {
  // Declared before the dialog so that it is destroyed after it: the element callbacks hold a
  // pointer to this state.
  CommandListItemDescPtr state(NewCommandListItemDesc(list, modify, applyToFile, exportOption, true, displayType));
  // The window's place for the plug-in's life (not stored on disk).
  static SZvCab* positions = ZvCabNewInner();
  ZvCtlDialogPtr dialog(
      ZvCtlNewDialog(title ? title : GetSystemMessage("dlg.cmdlist.title"), zvCtlDialogFlag_Resizable));
  CommandListDialogElements(dialog.get(), nullptr, state.get(), label, 500, 400);
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  // The values go to a cabinet dropped on return, so nothing but the window's place carries over
  // to the next display.
  ZvCtlDataSetExportCab(data.get(), values.get(), positions);
  ZvCtlPlatformTestModal(data.get(), nullptr);
}
