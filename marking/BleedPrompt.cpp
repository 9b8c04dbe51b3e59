// The bleed prompt (see BleedPrompt.h).
#include "marking/BleedPrompt.h"

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "engine/ImposeSettings.h"
#include "imposition/DialogValues.h"
#include "marking/PageToolsDialogParts.h"
#include "shell/GeneralPrefs.h"

using namespace prep;

namespace {

// Asks whether a bleed is used or ignored and turns the answer into preferences. The imposition
// engine reaches the prompt through the installed hook; the prompt seeds the caller's cabinet with
// the remembered default, runs the dialog on it and, after OK, has the store step update the
// globals and the saved preferences together. The globals hold an index into these names while the
// cabinets hold the atom, so the order of the names must stay.
constexpr const char* kModeNames[] = {"Prompt", "Use", "Ignore"};
constexpr short kOkId = 1;
constexpr int kQuestionIcon = 104;

ASInt32 ModeIndex(SZvCab* values) { return PrefsAtomIndex(values, "BleedMode", kModeNames, 3, 0); }

// Both radio buttons share the key "BleedMode" and differ in their atom, so the answer is read
// from one place; "Prompt" has no button. The caller owns the dialog.
SZvCtlDialog* BuildBleedPrompt() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.bleedprompt.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kQuestionIcon, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.bleedprompt.1");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageAtomRadio(d, nullptr, "BleedMode", "Ignore", "dlg.bleedprompt.2");
  ZvCtlBuildMessageAtomRadio(d, nullptr, "BleedMode", "Use", "dlg.bleedprompt.3", zvCtlFlag_Initially);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageCheckBox(d, nullptr, "DontShowAgain", "common.donotshowmessageagain");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  return d;
}

bool PromptHook(SZvCab* values) { return ImpositionBleedPrompt(values); }

}  // namespace

bool ImpositionBleedPromptStore(SZvCab* values) {
  const ASInt32 choice = ModeIndex(values);
  const bool dontShowAgain = ZvCabGetBool(values, "DontShowAgain", false);
  if (!dontShowAgain && choice == gBleedImposingPromptDefault) return false;
  ZvCabPtr prefs(LoadGeneralPrefsCab());
  gBleedImposingPromptDefault = choice;
  ZvCabPutAtom(prefs.get(), "BleedPromptDefault", ASAtomFromString(kModeNames[choice]));
  // With a default of 1, choosing "Ignore" makes the default 2; only with the box ticked does the
  // mode become 2 as well.
  if (dontShowAgain) {
    gBleedImposingMode = choice;
    ZvCabPutAtom(prefs.get(), "BleedMode", ASAtomFromString(kModeNames[choice]));
  }
  CommitGeneralPrefsCab(prefs.get());
  return dontShowAgain;
}

bool ImpositionBleedPrompt(SZvCab* values) {
  const ASInt32 def =
      gBleedImposingPromptDefault >= 0 && gBleedImposingPromptDefault < 3 ? gBleedImposingPromptDefault : 0;
  // Written before the dialog runs, so it replaces the caller's value even when the user cancels.
  ZvCabPutAtom(values, "BleedMode", ASAtomFromString(kModeNames[def]));
  ZvCtlDialogPtr dialog(BuildBleedPrompt());
  if (DialogRunModal(dialog.get(), values, true) != kOkId) return false;
  if (ImpositionBleedPromptStore(values)) NoteMessageUTF8(GetSystemMessage("dlg.bleedprompt.msg"));
  return true;
}

void InstallImpositionBleedPrompt() {
  // Static because the engine is given its address, which must outlive this call. A repeated call
  // finds its own table and skips the copy.
  static SImposeSettingsHooks hooks{};
  if (const SImposeSettingsHooks* current = GetImposeSettingsHooks(); current != nullptr && current != &hooks)
    hooks = *current;
  hooks.bleedPrompt = &PromptHook;
  SetImposeSettingsHooks(&hooks);
}
