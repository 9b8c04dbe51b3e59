// The general preferences: the cabinet "Last:General" of the main settings
// store and the plug-in-wide globals it sets, and the per-imposition keys
// that a command's parameters may carry to override them for one run.
#pragma once

#include "engine/ImposePrefs.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// Globals set by the preferences (initial values as at load). The engine
// owns "BleedMode" (gBleedImposingMode), "UseFormXObjects"
// (gImpositionUseFormXObjects), "Acro6OPIFix" (gApplyOPIFix), "StoreIdentity"
// (gStoreIdentityInCommandLists), "RegColour" (SetRegColour), "RemoveTagsOnNewDoc"
// (gRemoveStructureInNewDoc) and "AllowPageDuplication" (gAllowPageDuplication).
extern ASInt32 gImpositionFieldsOption;  // "Flatten": 0 OnlyForms, 1 ExceptForms, 2 FormsAndFields, 3 None
extern ASInt16 gApplyTr2Fix, gApplyPageSizeBleedBugFix;
extern ASInt32 gBleedImposingPromptDefault;  // 1 until "BleedPromptDefault" says otherwise
extern double gNupSheetTolerance;
extern ASInt16 gHideWebPageAccess, gCloneBlankPageBoxes;
extern ASInt16 gNoToolButtonMenu, gNoTooltips, gVFClassic, gVFClassic2, gVFClassic3, gVFClassic4;
extern ASInt16 gNoCollapseMenus, gNoCustomPanels;
extern ASInt32 gUIOptions;
extern ASInt16 gVFPrefsLoaded;  // 1 once the general preferences were read

// Reads and applies "Last:General" once; later calls answer the first result.
bool ReadGeneralPrefs();
// Applies a preferences cabinet; interactive shows the note when classic mode switches on.
void VFPrefsFromCab(SZvCab* cab, bool interactive);
// A copy of "Last:General" (an empty cabinet when none); the caller owns it.
SZvCab* LoadGeneralPrefsCab();
// Stores the cabinet under "Last:General" (merging).
void CommitGeneralPrefsCab(SZvCab* cab);

// The per-imposition keys: write the current values, apply the keys present,
// remove them, and tell whether any of the four user-visible ones is present.
void FillCabForPerImpositionPrefs(SZvCab* cab);
void SetPerImpositionPrefsFromCab(SZvCab* cab);
void ClearPerImpositionPrefsInCab(SZvCab* cab);
bool AnyPerImpositionOverrides(SZvCab* cab);
// Appends one description line per override present (entries with an empty key).
void PerImpositionOverridesDescriber(SZvCab* description, SZvCab* params);

// The index of the atom stored under key among names (count entries), or
// fallback when the value is missing, not an atom, or not among them.
ASInt32 PrefsAtomIndex(SZvCab* cab, const char* key, const char* const* names, int count, ASInt32 fallback);

// Hooks of neighbours not built here: the panels submenu rebuild.
struct SGeneralPrefsHooks {
  void (*regeneratePanelsMenu)(ASInt16 flag) = nullptr;
};
void SetGeneralPrefsHooks(const SGeneralPrefsHooks& hooks);

// Test control: forgets that the preferences were read and restores the initial globals.
void ResetGeneralPrefsForTest();
