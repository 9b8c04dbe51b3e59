// Dialog actions and element state of a shown dialog: running action
// requests, broadcasts, showing and hiding, enabling, check boxes and radio
// groups, ending the dialog, tooltips, per-element cabinets and re-layout.
//
// Every operation takes the window record and the run data (or finds the run
// data from the window record); unknown control ids do nothing and answer the
// values given below. "Goes on" answers are 1, "stopped" answers 0.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// ---- Running actions ----
// Runs the element's requests for the trigger; 1 when all ran, 0 when stopped.
int ZvCtlDoAction(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int trigger);
// The same for the element with that id; an unknown id answers 1.
int ZvCtlDoActionById(SMacDialogInfo* window, int controlId, int trigger);
// Runs the trigger on every element in creation order; 0 at the first stop,
// and 0 without running anything when the dialog is closing or has no run data.
int ZvCtlDoUserActionForDialog(SMacDialogInfo* window, int trigger);
// Sends a trigger to every open dialog, continuing past stops; the user data
// is readable meanwhile through ZvCtlUserActionGetUserData. Broadcasts nest.
void ZvCtlBroadcastUserAction(int trigger, void* userData);
void* ZvCtlUserActionGetUserData(int trigger);
// Sets the broadcast user data and answers the previous one (used by the
// front-document hook, which restores it afterwards).
void* ZvCtlUserActionSwapUserData(void* userData);
// "MenuId" = item, then trigger 29 to all elements / trigger 30 to one (0 for an unknown id).
int ZvCtlDoMenuClickActionForDialog(SMacDialogInfo* window, int menuItem);
int ZvCtlDoMenuClickActionForControl(SMacDialogInfo* window, int controlId, int menuItem);
// The run data of a shown dialog, or null (also for a window that has closed).
SZvCtlData* ZvCtlDataForDialog(SMacDialogInfo* window);
// The element with a control number in the run data (null when none).
SZvCtlElem* ZvCtlElemFromId(SZvCtlData* data, int controlId);

// ---- Visibility and enabling ----
// Show or hide directly; 1 when the element was not hidden directly before.
int ZvCtlShowOrHideElemById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool show);
int ZvCtlShowOrHideElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool show);
// The full operation: direct or through a parent, with the keep-storing mark.
int ZvCtlShowOrHideElemByIdInner(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool show, bool direct,
                                 bool keepStoring);
void ZvCtlShowOrHideElemChildrenById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool show,
                                     bool keepStoring);
// Records the state, changes the control when disabling or visible, also for
// the children; answers the previous disabled state.
int ZvCtlEnableOrDisableElemById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool enable);
int ZvCtlEnableOrDisableElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool enable);
void ZvCtlEnableOrDisableElemChildrenById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool enable);
// Every element whose export key is in the null-terminated list, except one key.
void ZvCtlEnableOrDisableElemGroupByKey(SMacDialogInfo* window, SZvCtlData* data, bool enable, const char* const* keys,
                                        const char* exceptKey);
void ZvCtlFixupstillexportifhiddenindirectly(SMacDialogInfo* window, int controlId, bool mark);
// Whether the element is visible (neither hidden directly nor through a parent).
bool ZvCtlElemIsVisible(SZvCtlData* data, SZvCtlElem* elem);

// ---- Check boxes, radio buttons, lists ----
int ZvCtlSetOrClearCheckBoxById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool check);
int ZvCtlSetOneRadioButtonInGroup(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem);
int ZvCtlSetOneRadioButtonInGroupById(SMacDialogInfo* window, SZvCtlData* data, int controlId);
void ZvCtlSetDefaultRadioButtons(SMacDialogInfo* window, SZvCtlData* data);
// Selects the first radio button (in creation order) of every group in which
// none is selected, so that no group shows without a value after its values
// are loaded (a value matching no button, or none stored, leaves it empty).
void ZvCtlSelectRadioInEmptyGroups(SMacDialogInfo* window, SZvCtlData* data);
int ZvCtlSetElementFromListItemKeyById(SMacDialogInfo* window, SZvCtlData* data, int controlId, ASAtom key);

// ---- Ending the dialog ----
void ZvCtlTerminateDialog(SMacDialogInfo* window, SZvCtlData* data, int id);
int ZvCtlVerifyCommitTerminateDialog(SMacDialogInfo* window, SZvCtlData* data, int id);
void ZvCtlCommitTerminateDialog(SMacDialogInfo* window, SZvCtlData* data, int id);

// ---- Tooltips ----
void ZvCtlSetTooltipForElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* text);
const char* ZvCtlGetTooltipForElem(SZvCtlData* data, SZvCtlElem* elem);
void ZvCtlDisableAllTooltips(bool disable, void* platformArgument);
bool ZvCtlAllTooltipsDisabled();

// ---- Cabinets kept with the description ----
// The element's cabinet for a name, created on first use; owned by the description.
SZvCab* ZvCtlFindPerElemCabDesignTime(SZvCtlDialog* dialog, const char* name, SZvCtlElem* elem);
SZvCab* ZvCtlFindPerElemCab(SMacDialogInfo* window, const char* name, SZvCtlElem* elem);
SZvCab* ZvCtlFindPerElemCabById(SMacDialogInfo* window, const char* name, int controlId);
// A pointer slot (null at first) living until the description is destroyed.
void** ZvCtlGetDialogPrivatePointer(SZvCtlDialog* dialog);
SZvCab* ZvCtlGetDialogAnonPrivateCabinet(SZvCtlDialog* dialog);

// ---- Sizes ----
inline constexpr int zvCtlResizeFitContent = -3;
inline constexpr int zvCtlResizeUser = -2;
void ZvCtlResizeDialog(SMacDialogInfo* window, int width, int height, bool relayout);
void ZvCtlDialogDeferResize(SMacDialogInfo* window, SZvCtlData* data);
void ZvCtlDialogResumeResize(SMacDialogInfo* window, SZvCtlData* data);
void ZvCtlElemResizeToFitText(SMacDialogInfo* window, SZvCtlElem* elem, bool relayout);
// Gives the open dialog a new title (UTF-8); a window too narrow for it is
// laid out again as wide as its title bar needs, so the title is never cut
// short (the layout takes the title's width as the least width).
void ZvCtlDialogSetTitle(SMacDialogInfo* window, const char* title);
