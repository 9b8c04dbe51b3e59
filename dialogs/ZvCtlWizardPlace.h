// Where the pages of a wizard open: where the user last left a page of that
// wizard, for the rest of the run and after a restart, whichever wizard it
// is. A page's run data name its wizard (ZvCtlDataSetWizard, or the name of
// the dialog group they are given, ZvCtlDataSetGroup); the framework opens
// each such page at the wizard's place as it loads its values
// (ZvCtlLoadElementsFromCab) and keeps the place of the page as it closes
// (ZvCtlCloseDialogWindow). The places live in the process and, through the
// host (ZvCtlHost::LoadPlace, StorePlace), in its settings.
#pragma once

struct SZvCtlData;

// Marks the run data as a page of the named wizard (a name the caller keeps
// alive, such as a literal; null: no wizard).
void ZvCtlDataSetWizard(SZvCtlData* data, const char* wizard);
// The top left of the frame where the wizard's pages open; false when none
// is known yet (the page is placed as any new window).
bool ZvCtlWizardPlace(const char* wizard, int* x, int* y);
// Keeps the place for the wizard's next page, and stores it with the host
// when it changed.
void ZvCtlKeepWizardPlace(const char* wizard, int x, int y);
// Forgets the places kept in the process (the host's stay): tests start anew.
void ZvCtlForgetWizardPlaces();
