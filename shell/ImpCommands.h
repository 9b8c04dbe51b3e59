// The plug-in's command numbers, the table that says how each command starts
// (by its key in the command registry or through a start procedure of its
// own), the checked marks and enable procedures of commands, and the main
// dispatch that every menu item, toolbar button and panel button ends in.
#pragma once

#include "host/api/HostCalls.h"
#include "shell/ImpCommandList.h"

// The command numbers, from the command list (shell/ImpCommandList.h).
#define ZV_IMP_COMMAND_ENUMERATOR(id, ...) id,
enum EImpositionCommand : ASInt32 { ZV_IMP_COMMAND_LIST(ZV_IMP_COMMAND_ENUMERATOR) };
#undef ZV_IMP_COMMAND_ENUMERATOR

// How many commands the list holds (the last command's number plus one).
#define ZV_IMP_COMMAND_ONE(id, ...) +1
inline constexpr int kImpCommandCount = 0 ZV_IMP_COMMAND_LIST(ZV_IMP_COMMAND_ONE);
#undef ZV_IMP_COMMAND_ONE

// A command's own start procedure; the argument is the dispatch's skip-dialog flag.
using ImpStartProc = ASBool (*)(ASInt16 skipDialog);

// One row of the command table (the texts are not owned).
struct SImpositionCommandTableEntry {
  const char* itemName;
  EImpositionCommand command;  // 0 ends the table
  ImpStartProc startProc;      // or null
  const char* displayText;
  ASInt16 completed;    // 1 once the command succeeded in this run
  ASAtom cmdKey;        // ASAtomNull when the row starts through its procedure
  const char* tooltip;  // or null
};

// The start procedures of commands whose subsystems are built elsewhere,
// installed by them (null: the row has no procedure yet; its menu item stays
// out and dispatching it answers false).
struct SImpCommandProcs {
  ImpStartProc rememberLast = nullptr, startPlay = nullptr, prefsDialog = nullptr, aboutDialog = nullptr,
               helpCentre = nullptr, controlPanel = nullptr, manualImposition = nullptr, impositionInfo = nullptr,
               sequences = nullptr, restartLastTabbed = nullptr, genericPeel = nullptr,
               customizeStandardPanel = nullptr, newPanel = nullptr, editPanels = nullptr;
  ImpStartProc pageMonitor[10] = {};  // commands 43 to 50, 53, 54 in that order
};
// What starts a command of the list (shell/ImpCommandList.h): its key in the
// command registry, or a start procedure, taken from the installed
// procedures (one member, or one of the page-size monitor's), else the
// fallback. A start with nothing set belongs to a command without a row.
struct SImpCommandStart {
  const char* key = nullptr;
  ImpStartProc SImpCommandProcs::*proc = nullptr;
  int pageMonitor = -1;  // index into SImpCommandProcs::pageMonitor, or -1
  ImpStartProc fallback = nullptr;
};
constexpr SImpCommandStart ImpStartByKey(const char* key) { return {key, nullptr, -1, nullptr}; }
constexpr SImpCommandStart ImpStartByProc(ImpStartProc SImpCommandProcs::*proc, ImpStartProc fallback = nullptr) {
  return {nullptr, proc, -1, fallback};
}
constexpr SImpCommandStart ImpStartByPageMonitor(int index) { return {nullptr, nullptr, index, nullptr}; }
constexpr SImpCommandStart ImpStartOwn(ImpStartProc proc) { return {nullptr, nullptr, -1, proc}; }
inline constexpr SImpCommandStart kImpNoStart{};

// One row of the command list as data (texts are message keys).
struct SImpCommandListRow {
  EImpositionCommand command;
  const char* name;
  const char* word;  // null: the command has no row in the command table
  SImpCommandStart start;
  const char* textKey;  // null only without a row
  const char* tipKey;   // or null
};
// The rows of the command list, one per command in number order.
const SImpCommandListRow* ImpCommandListRows();

// Installs the procedures; must be called before the table is first built.
// Without prefsDialog the shell's own preferences dialog starts command 23.
void SetImpCommandProcs(const SImpCommandProcs& procs);
// The procedures installed so far, so that each subsystem can add its own
// without dropping the others' (copy, fill your members, set).
const SImpCommandProcs& GetImpCommandProcs();

// Builds the table once (texts from the current message language).
void InitCommandTable();
// Appends a row (texts not copied).
void AddToCommandTable(const char* itemName, EImpositionCommand command, ImpStartProc proc, const char* displayText,
                       ASAtom cmdKey, const char* tooltip);
// The row of a command, or null.
SImpositionCommandTableEntry* ImpCommandTableRow(EImpositionCommand command);
// True when the command can start: its key is registered or its procedure is installed.
bool ImpCommandIsBuilt(EImpositionCommand command);

// The command number of a name, ignoring case; 0 for null or unknown names.
EImpositionCommand ImpCommandNameToEnum(const char* name);
// The name of a number ("none" for unknown numbers).
const char* ImpCommandEnumToName(EImpositionCommand command);

// Checked marks, commands 0 to 57; others read 0 and are never changed.
ASInt16 IsImpCommandChecked(ASInt32 command);
ASInt16 SetImpCommandChecked(ASInt32 command, ASInt16 flag);
ASInt16 SwitchImpCommandChecked(ASInt32 command);
void ClearAllImpCommandChecked();
// Mark procedure of menu items; the client data is the command number. The
// mark is the command's checked mark, unless a mark procedure is recorded for
// the command: then that procedure's answer (an option whose mark shows what
// is in effect, which its checked mark alone does not tell).
ASBool ImpCommandIsMarkedCallback(void* clientData);
// Records (null: removes) the command's mark procedure.
void ImpositionCommandSetIsMarkedProc(EImpositionCommand command, AVComputeMarkedProc proc, void* clientData);

// The row's tooltip, or null.
const char* ToolTipForCommand(EImpositionCommand command);

// Enable procedures by command: recording replaces; calling answers true when none is recorded.
void ImpositionCommandSetIsEnabledProc(EImpositionCommand command, AVComputeEnabledProc proc, void* clientData);
ASBool ImpositionCommandCallIsEnabledProc(EImpositionCommand command);
ASBool MenuItemEnabledForCommand(EImpositionCommand command);
// The reason text of the last refusal of a standard enable procedure, and the
// command key the undo enable procedure found last.
const char* ReasonLastCommandDisabled();
void SetReasonLastCommandDisabled(const char* reason);
ASAtom LastCommandTestedForUndo();
void SetLastCommandTestedForUndo(ASAtom key);

ASInt16 HasCommandCompleted(EImpositionCommand command);
ASAtom ImpositionCommandToCmdKey(EImpositionCommand command);
EImpositionCommand CmdKeyToImpositionCommand(ASAtom key);
// The last command with a key in the registry that succeeded through the
// dispatch or a modeless dialog (0 at start): what Remember offers. Procedure
// rows (palettes and windows that open, Help, Play, Undo, Remember itself)
// never count: their start runs no command.
EImpositionCommand LatestKeyedImpositionCommand();

// The main dispatch: runs the command and answers its result; refused with
// "impmenu1.mustclosedialog" while one of the plug-in's modal dialogs runs.
ASInt16 ExecuteImpositionCommand(EImpositionCommand command, const char* caller, ASInt16 skipDialog);
// Called by modeless dialogs when their command succeeded. Every success
// brings the control panel's buttons up to date.
void RegisterSuccessfulModelessCommand(EImpositionCommand command);
// The Undo command's procedure; always true.
ASBool PerformUndo(ASInt16 flag);
// Builds the table and reads the general preferences once; true.
ASBool AdHocInitialiseVF(ASInt16 flag);

// Test control: forgets the table, the marks, the enable procedures and the
// latest command, as at start.
void ResetImpCommandsForTest();
