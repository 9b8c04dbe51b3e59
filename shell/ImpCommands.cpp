// The command numbering, the run-time command table, marks, enable
// procedures and the main dispatch.
#include "shell/ImpCommands.h"
#include "shell/PrefsDialogs.h"

#include <strings.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdListReplay.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "host/api/HostException.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/ControlPanel.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpositionInfoTool.h"

namespace {

#define ZV_IMP_COMMAND_ROW(id, name, word, start, textKey, tipKey) {id, name, word, start, textKey, tipKey},
constexpr SImpCommandListRow kCommandRows[] = {ZV_IMP_COMMAND_LIST(ZV_IMP_COMMAND_ROW)};
#undef ZV_IMP_COMMAND_ROW

// Every row of the list is at its own number, so the enum, the rows and the
// counts below agree by construction.
constexpr bool RowsFollowNumbers() {
  for (int i = 0; i < kImpCommandCount; ++i)
    if (kCommandRows[i].command != i) return false;
  return true;
}
static_assert(std::size(kCommandRows) == kImpCommandCount, "one row per command");
static_assert(RowsFollowNumbers(), "the command list's rows are in number order from 0");

// The procedure that starts a row: the installed one, else the fallback.
ImpStartProc StartProcOf(const SImpCommandStart& start, const SImpCommandProcs& procs) {
  ImpStartProc installed = nullptr;
  if (start.proc != nullptr) installed = procs.*start.proc;
  if (start.pageMonitor >= 0) installed = procs.pageMonitor[start.pageMonitor];
  return installed ? installed : start.fallback;
}

// One mark and enable procedure per command, and one spare slot beyond the
// last command as the mark array has always had.
constexpr int kCheckedCount = kImpCommandCount + 1;
static_assert(kCheckedCount >= kImpCommandCount, "every command has a mark and an enable procedure");

struct SEnableEntry {
  AVComputeEnabledProc proc = nullptr;
  void* clientData = nullptr;
  bool set = false;
};

struct SMarkEntry {
  AVComputeMarkedProc proc = nullptr;
  void* clientData = nullptr;
};

struct SCommandState {
  std::vector<SImpositionCommandTableEntry> table;  // ends with a row whose command is 0
  bool built = false;
  ASInt16 checked[kCheckedCount] = {};
  SEnableEntry enable[kCheckedCount];
  SMarkEntry mark[kCheckedCount];
  // The last command with a registry key that succeeded: a procedure row
  // (a palette, a window, Help, Undo) is not a command to remember.
  EImpositionCommand latestKeyed = kImpNone;
  std::string reasonDisabled;
  ASAtom lastTestedForUndo = ASAtomNull;
  SImpCommandProcs procs;
};

SCommandState& State() {
  static SCommandState state;
  return state;
}

constexpr const char* kPrefix = "VELM:FolidorPlus5:";

// Item names live for the process: the table does not copy its texts.
const char* ItemName(const char* word) {
  static std::vector<std::unique_ptr<std::string>> names;
  names.push_back(std::make_unique<std::string>(std::string(kPrefix) + word));
  return names.back()->c_str();
}

}  // namespace

void SetImpCommandProcs(const SImpCommandProcs& procs) { State().procs = procs; }

const SImpCommandProcs& GetImpCommandProcs() { return State().procs; }

void AddToCommandTable(const char* itemName, EImpositionCommand command, ImpStartProc proc, const char* displayText,
                       ASAtom cmdKey, const char* tooltip) {
  auto& table = State().table;
  if (table.empty())
    table.push_back(SImpositionCommandTableEntry{nullptr, kImpNone, nullptr, nullptr, 0, ASAtomNull, nullptr});
  table.insert(table.end() - 1, SImpositionCommandTableEntry{itemName, command, proc, displayText, 0, cmdKey, tooltip});
}

void InitCommandTable() {
  SCommandState& s = State();
  if (s.built) return;
  s.built = true;
  // The imposition-info tool is the shell's own unless another is installed;
  // the tab strip starts it through the procedures too.
  if (s.procs.impositionInfo == nullptr) s.procs.impositionInfo = &StartImpositionInfoCommand;
  for (const SImpCommandListRow& row : kCommandRows) {
    if (row.word == nullptr) continue;
    const SImpCommandStart& start = row.start;
    AddToCommandTable(ItemName(row.word), row.command, start.key ? nullptr : StartProcOf(start, s.procs),
                      GetSystemMessage(row.textKey), start.key ? ASAtomFromString(start.key) : ASAtomNull,
                      row.tipKey ? GetSystemMessage(row.tipKey) : nullptr);
  }
}

const SImpCommandListRow* ImpCommandListRows() { return kCommandRows; }

SImpositionCommandTableEntry* ImpCommandTableRow(EImpositionCommand command) {
  InitCommandTable();
  if (command == kImpNone) return nullptr;
  for (auto& row : State().table)
    if (row.command == command) return &row;
  return nullptr;
}

bool ImpCommandIsBuilt(EImpositionCommand command) {
  const SImpositionCommandTableEntry* row = ImpCommandTableRow(command);
  if (row == nullptr) return false;
  if (row->cmdKey != ASAtomNull) return VFCommandIsBuilt(row->cmdKey);
  return row->startProc != nullptr;
}

EImpositionCommand ImpCommandNameToEnum(const char* name) {
  if (name == nullptr) return kImpNone;
  for (const SImpCommandListRow& row : kCommandRows)
    if (strcasecmp(row.name, name) == 0) return row.command;
  return kImpNone;
}

const char* ImpCommandEnumToName(EImpositionCommand command) {
  return command >= 0 && command < kImpCommandCount ? kCommandRows[command].name : "none";
}

ASInt16 IsImpCommandChecked(ASInt32 command) {
  return command >= 0 && command < kCheckedCount ? State().checked[command] : 0;
}

ASInt16 SetImpCommandChecked(ASInt32 command, ASInt16 flag) {
  if (command >= 0 && command < kCheckedCount) State().checked[command] = flag;
  return flag;
}

ASInt16 SwitchImpCommandChecked(ASInt32 command) {
  if (command < 0 || command >= kCheckedCount) return 0;
  ASInt16& mark = State().checked[command];
  mark = mark ? 0 : 1;
  return mark;
}

void ClearAllImpCommandChecked() {
  for (ASInt16& mark : State().checked) mark = 0;
}

ASBool ImpCommandIsMarkedCallback(void* clientData) {
  const auto command = static_cast<ASInt32>(reinterpret_cast<intptr_t>(clientData));
  if (command >= 0 && command < kCheckedCount)
    if (const SMarkEntry& m = State().mark[command]; m.proc != nullptr) return m.proc(m.clientData);
  return IsImpCommandChecked(command) != 0;
}

void ImpositionCommandSetIsMarkedProc(EImpositionCommand command, AVComputeMarkedProc proc, void* clientData) {
  if (command < 0 || command >= kCheckedCount) return;
  State().mark[command] = SMarkEntry{proc, clientData};
}

const char* ToolTipForCommand(EImpositionCommand command) {
  const SImpositionCommandTableEntry* row = ImpCommandTableRow(command);
  return row ? row->tooltip : nullptr;
}

void ImpositionCommandSetIsEnabledProc(EImpositionCommand command, AVComputeEnabledProc proc, void* clientData) {
  if (command < 0 || command >= kCheckedCount) return;
  State().enable[command] = SEnableEntry{proc, clientData, true};
}

ASBool ImpositionCommandCallIsEnabledProc(EImpositionCommand command) {
  if (command < 0 || command >= kCheckedCount) return true;
  const SEnableEntry& e = State().enable[command];
  if (!e.set || e.proc == nullptr) return true;
  return e.proc(e.clientData);
}

ASBool MenuItemEnabledForCommand(EImpositionCommand command) {
  InitCommandTable();
  return ImpositionCommandCallIsEnabledProc(command);
}

const char* ReasonLastCommandDisabled() { return State().reasonDisabled.c_str(); }
void SetReasonLastCommandDisabled(const char* reason) { State().reasonDisabled = reason ? reason : ""; }
ASAtom LastCommandTestedForUndo() { return State().lastTestedForUndo; }
void SetLastCommandTestedForUndo(ASAtom key) { State().lastTestedForUndo = key; }

ASInt16 HasCommandCompleted(EImpositionCommand command) {
  const SImpositionCommandTableEntry* row = ImpCommandTableRow(command);
  return row ? row->completed : 0;
}

ASAtom ImpositionCommandToCmdKey(EImpositionCommand command) {
  const SImpositionCommandTableEntry* row = ImpCommandTableRow(command);
  return row ? row->cmdKey : ASAtomNull;
}

EImpositionCommand CmdKeyToImpositionCommand(ASAtom key) {
  InitCommandTable();
  if (key == ASAtomNull) return kImpNone;
  for (const auto& row : State().table)
    if (row.command != kImpNone && row.cmdKey == key) return row.command;
  return kImpNone;
}

EImpositionCommand LatestKeyedImpositionCommand() { return State().latestKeyed; }

namespace {

// Restores the stamping suspension flag it found, also when an error passes.
struct SSuspendStamping {
  ASInt16 saved = suspendAutoStamping;
  ~SSuspendStamping() { suspendAutoStamping = saved; }
};

}  // namespace

ASInt16 ExecuteImpositionCommand(EImpositionCommand command, const char* caller, ASInt16 skipDialog) {
  // Every source of a command (menu, toolbar, control panel, custom panel,
  // peel-off) comes through here: the host holds closes and saves until it ends.
  const ZvGlueCommandScope busy;
  SSuspendStamping restore;
  InitCommandTable();
  ReadGeneralPrefs();
  if (ZvCtlModalDepth() > 0) {
    ErrMessageUTF8(GetSystemMessage("impmenu1.mustclosedialog"));
    return 0;
  }
  suspendAutoStamping = 1;
  SImpositionCommandTableEntry* row = ImpCommandTableRow(command);
  if (row == nullptr) return 0;
  ASInt16 result = 0;
  try {
    if (row->cmdKey != ASAtomNull) {
      // "NewDoc" stays as the parameters hold it: a command set to make a new
      // document never imposes the user's own document in place.
      result = static_cast<ASInt16>(ExecuteVFCommand(row->cmdKey, false, skipDialog == 0, true, nullptr, true, true,
                                                     false, nullptr, nullptr, caller) != 0);
      if (result) {
        State().latestKeyed = command;
        row->completed = 1;
        ControlPanelEnableDisableButtons();
      }
    } else if (row->startProc) {
      // The panel is not refreshed here: procedures that change what it
      // shows refresh it themselves, and its idle procedure catches the rest.
      // A procedure that started (a window opened, Help shown) is no command
      // that ran: it is not the latest command.
      result = row->startProc(skipDialog) ? 1 : 0;
      if (result) row->completed = 1;
    }
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(row->displayText, e.code());
  }
  return result;
}

void RegisterSuccessfulModelessCommand(EImpositionCommand command) {
  SImpositionCommandTableEntry* row = ImpCommandTableRow(command);
  if (row == nullptr) return;
  row->completed = 1;
  if (row->cmdKey != ASAtomNull) State().latestKeyed = command;
  ControlPanelEnableDisableButtons();
}

ASBool PerformUndo(ASInt16 flag) {
  AVDoc view = AVAppGetActiveDoc();
  if (view == nullptr) return true;
  if (PerformUndoOnPDDoc(AVDocGetPDDoc(view), flag != 0)) ControlPanelEnableDisableButtons();
  return true;
}

ASBool AdHocInitialiseVF(ASInt16) {
  InitCommandTable();
  ReadGeneralPrefs();
  return true;
}

void ResetImpCommandsForTest() {
  SImpCommandProcs procs = State().procs;
  State() = SCommandState{};
  State().procs = procs;
}
