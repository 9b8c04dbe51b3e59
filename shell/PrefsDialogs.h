// The dialogs of the general preferences: the preferences dialog with its
// hidden dialog of more options and the language button, the small dialog
// of per-imposition overrides that commands offer, and the overrides row
// that command dialogs add.
#pragma once

#include <cstdint>

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// ---- Per-imposition overrides
// The overrides dialog on a command's parameters: true when confirmed (the
// four keys "RegColour", "BleedMode", "PDFX", "Flatten" then set or
// removed as their boxes say); false leaves the parameters as they were.
bool PerImpositionPrefsDialog(SZvCab* params);
// The dialog's values made from the parameters (a new cabinet the caller
// owns): "E1".."E4" for the keys present, the four atoms ("?" when missing).
SZvCab* PerImpositionPrefsValuesFromParams(SZvCab* params);
// Applies confirmed values to the parameters (checked: the atom, "?" when
// none was chosen; unchecked: the key removed).
void PerImpositionPrefsApplyValues(SZvCab* values, SZvCab* params);
// Sets the element's text to the overrides' description ("prefs.override.none"
// when there are none); true when there are overrides.
bool AnyPerImpositionOverridesFeedbackElem(SZvCab* params, SMacDialogInfo* window, SZvCtlElem* elem);
// Adds the overrides row under parent: a text, a "Set" button running
// clickProc (with clickData, else the information element), a spacer and an
// information element (handed out) refreshed by initProc after loading.
void PerImpositionPrefsControls(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                ZvCtlActionCallback clickProc, void* clickData, ZvCtlActionCallback initProc,
                                void* initData, SZvCtlElem** infoElem);

// ---- The preferences dialog (command 23)
// Runs it on a copy of "Last:General"; when confirmed applies and stores
// the values and answers true.
ASBool DoPrefsDialog(ASInt16 flag);
// The OK callback: with Shift held first shows the dialog of more options.
int PrefsOk(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// The new "UIOptions" from the more-options values (".E1" bit 2, ".E2" bit 4)
// and the old options; the old ones when neither key is present.
ASInt32 PrefsMoreOptions(SZvCab* values, ASInt32 oldOptions);

// The language dialogs of the core library, installed by the start-up once
// they exist (the language button is left out without them).
struct SPrefsLanguageHooks {
  // The language dialog: true when the language changed.
  bool (*runLanguageDialog)() = nullptr;
  // The translator's message dialog for the owner.
  void (*runMessageDialog)(const char* owner) = nullptr;
};
void SetPrefsLanguageHooks(const SPrefsLanguageHooks& hooks);
// Adds the language button (nothing without the language dialog).
void SetLanguagePrefsButton(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, bool cancelParent,
                            const char* owner);
