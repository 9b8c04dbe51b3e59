// Tabs and disclosure-triangle groups.
//
// Tabs are radio buttons shown as the segments of one segmented control;
// each exports its entry's atom under the key. A tab set is kept in the
// description's private cabinet under its id.
//
// A triangle group folds part of a dialog: a disclosure check box bound to a
// bool key shows or hides its content group; a click with the shift key held
// opens or closes every triangle group of the dialog.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// ---- Tabs ----
// entries holds numbered entry cabinets with "S" (label), "E" (atom), "D"
// (default tab, bool) and "Tip" (tooltip); the tab set takes ownership.
// Without any default the first entry becomes the default. The callback,
// when given, runs on each tab's checked trigger with the entry cabinet.
// Returns the tab set id; the tab group goes out through group (may be null).
int ZvCtlStockTabCreate(SZvCtlDialog* dialog, SZvCtlElem* parent, SZvCab* entries, ZvCtlActionCallback callback,
                        const char* key, SZvCtlElem** group);
// The tab element of the entry whose "E" is key, or null.
SZvCtlElem* ZvCtlStockTabGetElemForAction(SZvCtlDialog* dialog, int tabSetId, ASAtom key);
// Add an action on the tab's checked trigger; nothing when the tab is unknown.
void ZvCtlStockTabSetActionId(SZvCtlDialog* dialog, int tabSetId, ASAtom key, int actionType, short targetId);
void ZvCtlStockTabSetActionElem(SZvCtlDialog* dialog, int tabSetId, ASAtom key, int actionType, SZvCtlElem* target);
void ZvCtlStockTabSetActionCallback(SZvCtlDialog* dialog, int tabSetId, ASAtom key, ZvCtlActionCallback callback,
                                    void* userData);

// ---- Triangle groups ----
// Adds the triangle (bound to key as a bool) and the title, and returns the
// content group to fill. With feedback non-null a one-line summary text is
// added that shows while the group is closed; it goes out through feedback.
SZvCtlElem* ZvCtlStockTriangleGroup(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* title,
                                    const char* key, SZvCtlElem** triangle, SZvCtlElem** feedback);
// Gives a static text the feedback appearance (flag 0x40).
void ZvCtlSetTriangleFeedbackAppearance(SZvCtlElem* elem);
// Opens or closes the group whose triangle is bound to key.
void ShowHideTriangleGroupByKey(SMacDialogInfo* window, const char* key, bool open);
// Sets the summary text of a closed group.
void SetTriangleGroupFeedbackText(SMacDialogInfo* window, SZvCtlElem* feedback, const char* text);
// Closes every triangle group of the dialog but the one of elem.
void ZvCtlStockCloseAllDialogTriangleGroupsExcept(SMacDialogInfo* window, SZvCtlElem* elem);

// Callbacks of the triangle (user data: the triangle element).
int ZvCtlStockBoxWithTriangleDraw(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int ZvCtlStockBoxWithTriangleCheck(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int ZvCtlStockBoxWithTriangleUncheck(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int ZvCtlStockBoxWithTriangleOpenAll(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int ZvCtlStockBoxWithTriangleCloseAll(SMacDialogInfo* window, int controlId, int trigger, void* userData);
