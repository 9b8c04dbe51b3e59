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
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "host/api/HostException.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/ControlPanel.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpositionInfoTool.h"

namespace {

struct SNameEntry {
  const char* name;
  EImpositionCommand command;
};

#define ZV_IMP_COMMAND_NAME_ENTRY(id, name) {name, id},
constexpr SNameEntry kCommandNames[] = {ZV_IMP_COMMAND_LIST(ZV_IMP_COMMAND_NAME_ENTRY){nullptr, kImpNone}};
#undef ZV_IMP_COMMAND_NAME_ENTRY

// Every row of the list is at its own number, so the enum, the name table
// and the counts below agree by construction.
constexpr bool NamesFollowNumbers() {
  for (int i = 0; i < kImpCommandCount; ++i)
    if (kCommandNames[i].command != i) return false;
  return true;
}
static_assert(std::size(kCommandNames) == kImpCommandCount + 1, "one name per command and the end row");
static_assert(NamesFollowNumbers(), "the command list's rows are in number order from 0");

// One mark and enable procedure per command, and one spare slot beyond the
// last command as the mark array has always had.
constexpr int kCheckedCount = kImpCommandCount + 1;
static_assert(kCheckedCount >= kImpCommandCount, "every command has a mark and an enable procedure");

struct SEnableEntry {
  AVComputeEnabledProc proc = nullptr;
  void* clientData = nullptr;
  bool set = false;
};

struct SCommandState {
  std::vector<SImpositionCommandTableEntry> table;  // ends with a row whose command is 0
  bool built = false;
  ASInt16 checked[kCheckedCount] = {};
  SEnableEntry enable[kCheckedCount];
  EImpositionCommand latest = kImpNone;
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

void AddKeyed(const char* word, EImpositionCommand command, const char* key, const char* textKey,
              const char* tipKey) {
  AddToCommandTable(ItemName(word), command, nullptr, GetSystemMessage(textKey), ASAtomFromString(key),
                    tipKey ? GetSystemMessage(tipKey) : nullptr);
}

void AddProc(const char* word, EImpositionCommand command, ImpStartProc proc, const char* textKey,
             const char* tipKey) {
  AddToCommandTable(ItemName(word), command, proc, GetSystemMessage(textKey), ASAtomNull, tipKey ? GetSystemMessage(tipKey) : nullptr);
}

ASBool StartUndo(ASInt16 flag) { return PerformUndo(flag); }

}  // namespace

void SetImpCommandProcs(const SImpCommandProcs& procs) { State().procs = procs; }

const SImpCommandProcs& GetImpCommandProcs() { return State().procs; }

void AddToCommandTable(const char* itemName, EImpositionCommand command, ImpStartProc proc, const char* displayText,
                       ASAtom cmdKey, const char* tooltip) {
  auto& table = State().table;
  if (table.empty()) table.push_back(SImpositionCommandTableEntry{nullptr, kImpNone, nullptr, nullptr, 0, ASAtomNull, nullptr});
  table.insert(table.end() - 1, SImpositionCommandTableEntry{itemName, command, proc, displayText, 0, cmdKey, tooltip});
}

void InitCommandTable() {
  SCommandState& s = State();
  if (s.built) return;
  s.built = true;
  // The imposition-info tool is the shell's own unless another is installed;
  // the tab strip starts it through the procedures too.
  if (s.procs.impositionInfo == nullptr) s.procs.impositionInfo = &StartImpositionInfoCommand;
  const SImpCommandProcs& p = s.procs;
  AddKeyed("Booklet", kImpBooklet, "SimpleBooklet", "impmenu1.cmd.booklet", "dlg.bookletprepare.1");
  AddKeyed("nUpPages", kImpNup, "Nup", "impmenu1.cmd.nup", "dlg.nup1.1");
  AddKeyed("JoinTwoPages", kImpJoinTwoPages, "Join2Pages", "impmenu1.cmd.jointwopages", "impmenu1.tip.join");
  AddKeyed("ReversePages", kImpReverse, "ReversePageOrder", "impmenu1.cmd.reversepages", "impmenu1.confirm.reverse");
  AddKeyed("ShuffleEvenOdd", kImpShuffleEvenOdd, "EvenOddShuffle", "impmenu1.cmd.evenodd", "dlg.evenodd1.1");
  AddKeyed("ShufflePagesForImposing", kImpShuffle, "Shuffle", "impmenu1.cmd.shuffle", "dlg.shuffle1.1");
  AddKeyed("CreateSample", kImpCreateSample, "CreateSample", "impmenu1.cmd.sample", "impmenu1.tip.sample");
  AddKeyed("InsertBlankPages", kImpInsertBlanks, "InsertBlanks", "impmenu1.cmd.insertblanks", "impmenu1.tip.insertblanks");
  AddKeyed("TrimAndShift", kImpTrimAndShift, "TrimAndShift", "impmenu1.cmd.shiftandtrim", "dlg.trim1.1");
  AddProc("Remember", kImpRemember, p.rememberLast, "impmenu1.cmd.record", "impmenu1.tip.record");
  AddProc("Playback", kImpPlayback, p.startPlay, "impmenu1.cmd.playback", "impmenu1.tip.playback");
  // The preferences dialog is the shell's own unless another is installed.
  AddProc("Prefs", kImpPrefs, p.prefsDialog ? p.prefsDialog : &DoPrefsDialog, "impmenu1.cmd.prefs", "impmenu1.tip.prefs");
  AddProc("About", kImpAbout, p.aboutDialog, "impmenu1.cmd.about", "impmenu1.tip.about");
  AddProc("Help", kImpGuide, p.helpCentre, "impmenu1.cmd.help", "dlg.help.title");
  AddProc("ControlPanel", kImpControlPanel, p.controlPanel, "impmenu1.cmd.controlpanel", nullptr);
  AddKeyed("DefineBleeds", kImpBleeds, "DefineBleed", "impmenu1.cmd.bleeds", "dlg.bleed1.1");
  AddProc("ManualImposition", kImpManual, p.manualImposition, "impmenu1.cmd.manualimposition", nullptr);
  AddProc("InfoAndModify", kImpInfo, p.impositionInfo, "impmenu1.cmd.info", nullptr);
  AddKeyed("StepAndRepeat", kImpStepAndRepeat, "StepAndRepeat", "impmenu1.cmd.stepandrepeat", "dlg.step1.1");
  AddKeyed("StickOnPageNumbers", kImpStickOnNumbers, "AddNumbers", "impmenu1.cmd.stickontext", "impmenu1.tip.stickontext");
  AddKeyed("StickOnMaskingTape", kImpStickOnTape, "AddMaskingTape", "impmenu1.cmd.stickontape", "dlg.addmaskingtape.1");
  AddKeyed("PeelOffPageNumbers", kImpPeelOffNumbers, "DelPageNumbers", "impmenu1.cmd.peelofftext", nullptr);
  AddKeyed("StickOnArt", kImpStickOnArt, "StickOnPages", "impmenu1.cmd.stickonpages", "impmenu1.tip.stickonpages");
  AddProc("Undo", kImpUndo, &StartUndo, "impmenu1.cmd.undo", nullptr);
  AddKeyed("PeelOffMaskingTape", kImpPeelOffTape, "DelMaskingTape", "impmenu1.cmd.peelofftape", nullptr);
  AddKeyed("PeelOffArt", kImpPeelOffArt, "DelStickOnPages", "impmenu1.cmd.peeloffpages", nullptr);
  AddKeyed("PeelOffRegMarks", kImpPeelOffMarks, "DelMarks", "impmenu1.cmd.peeloffmarks", nullptr);
  AddKeyed("PeelOffDataMerge", kImpPeelOffDataMerge, "DelVariableData", "impmenu1.cmd.peeloffdatamege", nullptr);
  AddProc("Sequences", kImpSequences, p.sequences, "impmenu1.cmd.sequences", "dlg.sequences.1");
  AddKeyed("Creep", kImpCreep, "Creep", "impmenu1.cmd.creep", "impmenu1.tip.creep");
  AddProc("LastTabbedDialog", kImpLastTabbedDialog, p.restartLastTabbed, "impmenu1.cmd.vfbutton", nullptr);
  AddProc("LastTabbedDialog", kImpGenericPeel, p.genericPeel, "dlg.controlpanel.53", "impmenu1.tip.peeloff");
  AddKeyed("ImpDoc", kImpImpDoc, "PageTools", "impmenu1.cmd.impdoc", "impmenu1.tip.impdoc");
  AddKeyed("FixPageSize", kImpFixPages, "PageSizes", "impmenu1.cmd.fixpagesize", "impmenu1.tip.fixpagesize");
  AddKeyed("SplitPages", kImpSplitPages, "Splitter", "impmenu1.menu.splitpages", "dlg.splitpages.1");
  // Customising the standard panel carries the split command's name on purpose, as the established command table
  // gives it; menu items and panel buttons are told apart by the command numbers they carry as client data.
  AddProc("SplitPages", kImpEditStandardPanel, p.customizeStandardPanel, "impmenu1.customize", nullptr);
  AddProc("NewPanel", kImpNewPanel, p.newPanel, "impmenu.menu.new.panel", nullptr);
  AddProc("EditPanels", kImpEditPanels, p.editPanels, "impmenu.menu.customize.panels", nullptr);
  AddKeyed("VariableData", kImpVariableData, "VariableData", "impmenu1.cmd.datamerge", "impmenu1.tip.datamerge");
  AddKeyed("Partials", kImpPartials, "SplitAndMerge", "impmenu1.cmd.partials", "impmenu1.tip.partials");
  static const EImpositionCommand kMonitor[10] = {
      kImpPageMonitorShow, kImpPageMonitorShowAtStartup, kImpPageMonitorHighAccuracy, kImpPageMonitorSizes,
      kImpPageMonitorInch, kImpPageMonitorMm, kImpPageMonitorPoint, kImpPageMonitorPath,
      kImpPageMonitorAnnotStatus, kImpPageMonitorReset};
  for (int i = 0; i < 10; ++i)
    AddProc(ImpCommandEnumToName(kMonitor[i]), kMonitor[i], p.pageMonitor[i], "impmenu1.cmd.pagemonitor",
            i == 0 ? "impmenu1.tip.pagemonitor" : nullptr);
}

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
  for (const SNameEntry* e = kCommandNames; e->name; ++e)
    if (strcasecmp(e->name, name) == 0) return e->command;
  return kImpNone;
}

const char* ImpCommandEnumToName(EImpositionCommand command) {
  for (const SNameEntry* e = kCommandNames; e->name; ++e)
    if (e->command == command) return e->name;
  return "none";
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
  return IsImpCommandChecked(static_cast<ASInt32>(reinterpret_cast<intptr_t>(clientData))) != 0;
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

EImpositionCommand LatestImpositionCommand() { return State().latest; }
EImpositionCommand LatestKeyedImpositionCommand() { return State().latestKeyed; }

namespace {

// Restores the stamping suspension flag it found, also when an error passes.
struct SSuspendStamping {
  ASInt16 saved = suspendAutoStamping;
  ~SSuspendStamping() { suspendAutoStamping = saved; }
};

}  // namespace

ASInt16 ExecuteImpositionCommand(EImpositionCommand command, const char* caller, ASInt16 skipDialog) {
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
        State().latest = command;
        State().latestKeyed = command;
        row->completed = 1;
        ControlPanelEnableDisableButtons();
      }
    } else if (row->startProc) {
      // The panel is not refreshed here: procedures that change what it
      // shows refresh it themselves, and its idle procedure catches the rest.
      result = row->startProc(skipDialog) ? 1 : 0;
      if (result) {
        State().latest = command;
        row->completed = 1;
      }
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
  State().latest = command;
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
