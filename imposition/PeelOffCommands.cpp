// The peel-off commands and their chooser (see PeelOffCommands.h).
#include "imposition/PeelOffCommands.h"

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "imposition/DialogValues.h"
#include "shell/DescriberPhrases.h"
#include "shell/ImpCommands.h"

namespace {

// Drives five commands from one table of SPeelOff rows: a row names the message keys, the icon,
// the filler slot and the UI proc, and NewManager and BuildDialog turn it into a manager and a
// dialog. The constructors and UI procs are thin wrappers because a plain function pointer cannot
// carry its row. InstallPeelOffCommands has to run before a manager is built, since NewManager
// reads the fillers from gFillers at that moment. The chooser uses the other global, gLastPeelOff,
// to repeat the previous choice.
constexpr short kOkId = 1;
constexpr int kNoIcon = 0;
// Current page, whole document (chosen at first) and a range, in a plain group, no even/odd choice.
constexpr unsigned kScopeOptions = 37;

// Replaced as a whole on each install. Until then its members are null and NewManager adds no
// process callbacks.
SPeelOffFillers gFillers;
// The chooser's last choice (none until the user picks one).
EImpositionCommand gLastPeelOff = kImpNone;

// What tells the five commands apart.
// clang-format off
struct SPeelOff {
  // One string in three roles: the manager's key, the key the constructor is registered under and
  // the atom of the dialog's parameter check. They must agree.
  const char* key;
  const char* nameKey;
  // A member pointer, not the filler itself: the rows are constants, while the fillers arrive at
  // install time and are looked up late.
  PeelOffProcessFiller SPeelOffFillers::*filler;
  CmdMgrUIProc ui;
  const char* titleKey;
  int icon;
  const char* textKey;
  const char* groupKey;
  const char* extraKey;  // a text in the group after the page range, or null
};

const SPeelOff kPageNumbers{"DelPageNumbers", "impmenu1.cmd.peelofftext", &SPeelOffFillers::pageNumbers,
                            CmdMgrDelPageNumbersUI, "dlg.delnumbers1.title2", 124, "dlg.delnumbers1.1",
                            "dlg.delnumbers1.3", "dlg.delnumbers1.12"};
// The group title dlg.delmask1.3 is shared with the tape, marks-free and data-merge dialogs'
// wording, so check the other rows that name it before changing that message.
const SPeelOff kArt{"DelStickOnPages", "impmenu1.cmd.peeloffpages", &SPeelOffFillers::art, CmdMgrDelArtUI,
                    "dlg.delpages.title", kNoIcon, "dlg.delpages.1", "dlg.delmask1.3", nullptr};
const SPeelOff kMask{"DelMaskingTape", "impmenu1.cmd.peelofftape", &SPeelOffFillers::mask, CmdMgrDelMaskUI,
                     "dlg.delmask1.title", 129, "dlg.delmask1.1", "dlg.delmask1.3", nullptr};
const SPeelOff kMarks{"DelMarks", "impmenu1.cmd.peeloffmarks", &SPeelOffFillers::marks, CmdMgrDelMarksUI,
                      "dlg.delmark1.title", 129, "dlg.delmark1.1", "dlg.delmark1.3", nullptr};
const SPeelOff kDataMerge{"DelVariableData", "impmenu1.cmd.peeloffdatamege", &SPeelOffFillers::dataMerge,
                          CmdMgrDelDataMergeUI, "dlg.deldatamerge.title", kNoIcon, "dlg.deldatamerge.1",
                          "dlg.delmask1.3", nullptr};
// clang-format on

SZvCab* NewManager(const SPeelOff& p) {
  SZvCab* manager = NewCmdMgr(p.nameKey, p.key);
  if (PeelOffProcessFiller fill = gFillers.*p.filler) fill(manager);
  CmdMgrSetUI(manager, p.ui);
  CmdMgrSetDescriber(manager, CmdMgrDelMarkCommonDescriber);
  // The pages to peel are their one setting.
  CmdMgrSetParamsCheck(manager, CmdCheckSourceRange);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  ZvCabPutStringCopy(manager, "Control:Props:StatusTitle", "");
  return manager;
}

// Gives an unowned description; CmdMgrDelMarkCommonUI takes it over and destroys it.
SZvCtlDialog* BuildDialog(const SPeelOff& p) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(p.titleKey), 0);
  if (p.icon != kNoIcon) ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, p.icon, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage(p.textKey), nullptr);
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage(p.groupKey), nullptr);
  ZvCtlStock_PageScope2(d, 0, group, nullptr, kScopeOptions, nullptr, nullptr);
  if (p.extraKey) ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage(p.extraKey), group);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  CmdDialogCheckParams(d, ASAtomFromString(p.key), true);
  return d;
}

ASBool RunDialog(const SPeelOff& p, SZvCab* params) { return CmdMgrDelMarkCommonUI(params, BuildDialog(p)); }

}  // namespace

void InstallPeelOffCommands(const SPeelOffFillers& fillers) {
  gFillers = fillers;
  struct {
    PeelOffProcessFiller filler;
    const char* key;
    SZvCab* (*construct)();
  } const rows[] = {{fillers.pageNumbers, kPageNumbers.key, NewCmdMgrForDelPageNumbers},
                    {fillers.art, kArt.key, NewCmdMgrForDelArt},
                    {fillers.mask, kMask.key, NewCmdMgrForDelMask},
                    {fillers.marks, kMarks.key, NewCmdMgrForDelMarks},
                    {fillers.dataMerge, kDataMerge.key, NewCmdMgrForDelDataMerge}};
  bool any = false;
  for (const auto& row : rows) {
    // Without a filler the command would have nothing to run, so its constructor is not
    // registered.
    if (row.filler == nullptr) continue;
    SetVFCommandConstructor(row.key, row.construct);
    any = true;
  }
  if (any) {
    // The record is read, changed in one member and written back whole; building a fresh one would
    // drop the other procedures.
    SImpCommandProcs procs = GetImpCommandProcs();
    procs.genericPeel = &GenericPeelOffFrontEnd;
    SetImpCommandProcs(procs);
  }
}

SZvCab* NewCmdMgrForDelPageNumbers() { return NewManager(kPageNumbers); }
SZvCab* NewCmdMgrForDelArt() { return NewManager(kArt); }
SZvCab* NewCmdMgrForDelMask() { return NewManager(kMask); }
SZvCab* NewCmdMgrForDelMarks() { return NewManager(kMarks); }
SZvCab* NewCmdMgrForDelDataMerge() { return NewManager(kDataMerge); }

ASBool CmdMgrDelPageNumbersUI(SZvCab*, SZvCab* params) { return RunDialog(kPageNumbers, params); }
ASBool CmdMgrDelArtUI(SZvCab*, SZvCab* params) { return RunDialog(kArt, params); }
ASBool CmdMgrDelMaskUI(SZvCab*, SZvCab* params) { return RunDialog(kMask, params); }
ASBool CmdMgrDelMarksUI(SZvCab*, SZvCab* params) { return RunDialog(kMarks, params); }
ASBool CmdMgrDelDataMergeUI(SZvCab*, SZvCab* params) { return RunDialog(kDataMerge, params); }

namespace {
constexpr char kInteractiveKey[] = "Interactive";
}  // namespace

SPeelOffParams SPeelOffParams::FromCab(SZvCab* cab) {
  SPeelOffParams p;
  // A missing key leaves the member empty instead of true, so ToCab can tell an unset value from a
  // stored one.
  if (cab != nullptr && ZvCabKnown(cab, kInteractiveKey)) p.interactive = ZvCabGetBool(cab, kInteractiveKey, true) != 0;
  return p;
}

void SPeelOffParams::ToCab(SZvCab* cab) const {
  // An equal value is not written again. With the key absent, a set true still differs from the
  // empty optional and is written.
  if (!interactive) ZvCabRemove(cab, kInteractiveKey);
  else if (FromCab(cab).interactive != interactive) ZvCabPutBool(cab, kInteractiveKey, *interactive);
}

ASBool CmdMgrDelMarkCommonUI(SZvCab* params, SZvCtlDialog* dialog) {
  ZvCtlDialogPtr owned(dialog);
  // The run cabinet's "Interactive" lets the page range disable the current
  // page when no user is there to have one.
  return DialogRunModal(owned.get(), params, SPeelOffParams::FromCab(params).Interactive()) == kOkId;
}

SZvCab* CmdMgrDelMarkCommonDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  DescribeRange(lines, params);
  return lines;
}

ASBool GenericPeelOffFrontEnd(ASInt16 modifier) {
  // A set modifier before any choice was made falls through to the prompt.
  if (modifier != 0 && gLastPeelOff != kImpNone)
    return ExecuteImpositionCommand(gLastPeelOff, "Velm:DirectUI", modifier) != 0;
  // The order of the choices: page numbers, masking tape, art, data merge, marks.
  static const char* const kLabelKeys[] = {kPageNumbers.textKey, kMask.textKey, kArt.textKey, kDataMerge.textKey,
                                           kMarks.textKey};
  // Runs parallel to kLabelKeys: the prompt's answer indexes this array, so a reordering must
  // change both.
  static const EImpositionCommand kCommands[] = {kImpPeelOffNumbers, kImpPeelOffTape, kImpPeelOffArt,
                                                 kImpPeelOffDataMerge, kImpPeelOffMarks};
  // The prompt gets no count; the sixth entry stays null behind the five labels.
  const char* labels[6] = {};
  for (int i = 0; i < 5; ++i) labels[i] = GetSystemMessage(kLabelKeys[i]);
  const int answer = ZvCtlStock_RunRadioPrompt(nullptr, nullptr, labels, 0, GetSystemMessage("dlg.delgeneric.title"));
  if (answer < 0 || answer > 4) return false;
  // Kept before the command runs, so the choice is remembered even when the run fails or is
  // cancelled. An answer out of range leaves the old choice as it was.
  gLastPeelOff = kCommands[answer];
  // The dialog is wanted after a fresh choice, hence 0 in place of the caller's modifier.
  return ExecuteImpositionCommand(gLastPeelOff, "Velm:DirectUI", 0) != 0;
}

void ResetPeelOffChoiceForTest() { gLastPeelOff = kImpNone; }
