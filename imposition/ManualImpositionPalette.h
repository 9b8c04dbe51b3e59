// The manual imposition palette and its modal dialogs.
//
// The palette is the modeless window (a tabbed main dialog) in which the
// user picks or makes the target and the source, edits the placement
// settings, adds the current source page to the current sheet (one side,
// front, back or both), goes to the next sheet, repeats the pattern, undoes,
// and brings either document to the front. Its elements read and write the
// manual imposition state cabinet directly (its export cabinet), so the
// settings outlive the window; closing it stores them as
// "Last:ManualImposition". The same settings groups make up the modal
// dialogs that edit a Start or an Add step of a command list.
#pragma once

#include <string>

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// ---- The palette
// Builds and shows the palette (closing the other tabbed dialogs); when it
// is open already, just answers true.
bool CreateModelessManualImpositionDialogV4();
// Closes it (its settings are stored as it closes).
void CloseModelessManualImpositionDialogV4();
bool ModelessManualImpositionDialogExistsV4();
// Its window, or null while closed.
SMacDialogInfo* ModelessManualImpositionDialogHandleV4();
// Reloads the elements from the state cabinet and refreshes the screen.
void UpdateModelessManualImpositionDialogFromParamsV4();
// Refreshes the current screen of the open palette (nothing while closed).
void ManualImpositionUIUpdateScreenIfAnyV4();
// Sets the source page number (state "FromPage", both page edits); with
// followView the source's view goes to that page.
void ManualImpositionUISetSourcePageNumber(ASInt32 page, bool followView);

// The entry points other subsystems call.
inline bool CreateModelessManualImpositionDialog() { return CreateModelessManualImpositionDialogV4(); }
inline void CloseModelessManualImpositionDialog() { CloseModelessManualImpositionDialogV4(); }
inline bool ModelessManualImpositionDialogExists() { return ModelessManualImpositionDialogExistsV4(); }
inline SMacDialogInfo* ModelessManualImpositionDialogHandle() { return ModelessManualImpositionDialogHandleV4(); }

// The palette's window class (a single-instance modeless dialog).
inline constexpr char kManualImpositionPaletteClass[] = "ManualImpositionModelessClass";

// ---- The closed-heading summary of the double-sided group ("E2": the
// mirror mode's sentence; the other two are ManualImpositionPlan's).
std::string ManualImpositionMirrorSummary(SZvCab* params);

// ---- The modal dialogs (the commands' UI procedures)
// New descriptions (the caller owns them).
SZvCtlDialog* AddManualImpositionModalDialogV4();
SZvCtlDialog* StartManualImpositionModalDialogV4();
// The remembered group states moved into the parameters before a dialog
// and out of them after it.
void AddManualImpositionDialogV4PreprocessParams(SZvCab* params);
void AddManualImpositionDialogV4PostprocessParams(SZvCab* params);
void StartManualImpositionDialogV4PreprocessParams(SZvCab* params);
void StartManualImpositionDialogV4PostprocessParams(SZvCab* params);
// Show the dialog on the parameters; true on OK (with the "Requires" label
// set).
ASBool CmdMgrManualImpositionStartUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrManualImpositionAddUI(SZvCab* manager, SZvCab* params);

// Installs the palette as the shell's manual imposition procedure and its
// closer for the tabbed dialogs. Call before the command table is built.
void InstallManualImpositionPalette();
