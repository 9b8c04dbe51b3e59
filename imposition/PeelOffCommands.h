// The peel-off commands: five commands that remove what the marking commands
// stuck onto pages (page numbers and text, masking tape, stuck-on art,
// merged data, printer's marks), and the chooser that picks one of them from
// a single menu entry. This module holds their command managers, their
// page-range dialogs and their describer; the removal itself is done by the
// process callbacks of the page-marking library, which sits above this one
// and hands them in through SPeelOffFillers when it installs the commands.
#pragma once

#include <optional>

#include "host/api/ASTypes.h"

struct SZvCab;
struct SZvCtlDialog;

// Puts a peel-off command's process callbacks ("Control:CheckSource",
// "Control:Start", "Control:PerPage", "Control:Finish") into its manager.
using PeelOffProcessFiller = void (*)(SZvCab* manager);
struct SPeelOffFillers {
  PeelOffProcessFiller pageNumbers = nullptr, art = nullptr, mask = nullptr, marks = nullptr, dataMerge = nullptr;
};

// Keeps the fillers, registers the constructor of every command whose
// filler is given, and installs the chooser as the shell's generic peel-off
// procedure when any is (keeping the other procedures). Call it before
// start-up builds the registry and the menus.
void InstallPeelOffCommands(const SPeelOffFillers& fillers);

// The constructors (the caller owns the manager): "Name", "Key", empty
// "DefaultParams", the dialog, the common describer, the process callbacks
// of the installed filler (none before InstallPeelOffCommands), "CanHandleAToA"
// and an empty "StatusTitle" (so that the per-page loop shows its progress).
// No "CanUndo": a peel-off cannot be undone.
SZvCab* NewCmdMgrForDelPageNumbers();
SZvCab* NewCmdMgrForDelArt();
SZvCab* NewCmdMgrForDelMask();
SZvCab* NewCmdMgrForDelMarks();
SZvCab* NewCmdMgrForDelDataMerge();

// A peel-off's own parameter beside its page range (which the page-range
// dialog and describer read): whether a user is there to have a current
// page ("Interactive"; absent reads as true). ToCab writes it when set and
// removes it when not.
struct SPeelOffParams {
  std::optional<bool> interactive;

  bool Interactive() const { return interactive.value_or(true); }
  static SPeelOffParams FromCab(SZvCab* cab);
  void ToCab(SZvCab* cab) const;
  bool operator==(const SPeelOffParams&) const = default;
};

// The dialogs: the page range of the run; 1 on OK (the range is then in params).
ASBool CmdMgrDelPageNumbersUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrDelArtUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrDelMaskUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrDelMarksUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrDelDataMergeUI(SZvCab* manager, SZvCab* params);
// Runs the built description modally on params (import and export) with
// their "Interactive" (default true); destroys the description; 1 on OK.
ASBool CmdMgrDelMarkCommonUI(SZvCab* params, SZvCtlDialog* dialog);
// One line: the page range of params.
SZvCab* CmdMgrDelMarkCommonDescriber(SZvCab* manager, SZvCab* params);

// The chooser: with modifier set and a command chosen before, runs that
// command again at once without its dialog; otherwise asks which of the five
// to run, remembers the choice and runs it. Answers the command's result, 0
// when nothing ran. The choice is kept until the plug-in unloads.
ASBool GenericPeelOffFrontEnd(ASInt16 modifier);
// Test control: forgets the last choice.
void ResetPeelOffChoiceForTest();
