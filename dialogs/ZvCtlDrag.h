// Drag and drop between elements, dialogs and whole dialogs. The platform
// layer sees the mouse and calls these operations; element flags and triggers
// 46 to 58 decide whether a drag starts, whether a drop is allowed and what it
// does. There is at most one drag at a time in the process. A source or
// target window that has closed meanwhile counts as missing: it gets no
// trigger and refuses.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// The drag position in a dialog's content (top-down), filled by the platform.
struct SZvCtlDragInfo {
  int x, y;
};

bool ZvCtlDragAllowed(SMacDialogInfo* window, int controlId);
// Starts a drag when the element may be dragged and trigger 46 goes on.
int ZvCtlDragStart(SMacDialogInfo* window, int controlId);
// Cancels an active drag (trigger 47 to the source); 0 when none was active.
int ZvCtlDragCancel();
bool ZvCtlIsDragInProgress();
int ZvCtlDragGetInfo(SMacDialogInfo* window, SZvCtlDragInfo* info);
// The drag information cabinet of the active drag (null when none).
SZvCab* ZvCtlDragGetInfoCab();

int ZvCtlTestIntDropAllowed(SMacDialogInfo* window, int controlId);
int ZvCtlPerformIntDrop(SMacDialogInfo* window, int controlId);
int ZvCtlTestExtDropAllowed(SMacDialogInfo* sourceWindow, int sourceId, SMacDialogInfo* targetWindow, int targetId);
int ZvCtlPerformExtDrop(SMacDialogInfo* sourceWindow, int sourceId, SMacDialogInfo* targetWindow, int targetId);
int ZvCtlTestDialogDropAllowed(SMacDialogInfo* window);
int ZvCtlPerformDialogExtDrop(SMacDialogInfo* sourceWindow, int sourceId, SMacDialogInfo* targetWindow);

// While the mouse moves over an element: may the active drag drop there.
int ZvCtlDragMove(SMacDialogInfo* window, int controlId);
// Drops the active drag there; 1 and the drag ends on success, else 0 and it stays.
int ZvCtlDragPerhapsDrop(SMacDialogInfo* window, int controlId, bool ontoDialog);
// Drops, or else cancels the drag. A release outside any target (null
// window) cancels.
int ZvCtlDragDropOrCancel(SMacDialogInfo* window, int controlId, bool ontoDialog);

// Deliverables requested by a target from the source.
void* ZvCtlDragRequestDeliverable(const char* className, int action);
void ZvCtlDragSetDeliverableThing(void* thing);
void ZvCtlDragGetDeliverableParams(const char** className, int* action);
int ZvCtlDragCommitOrCancelDeliverable(const char* className, int action, void* thing);
void* ZvCtlDragGetDeliverableThing();

// Items of a list or tree being dragged and the insert point of a drop.
void ZvCtlDragListSetDragFromIndex(int count, const int* indexes);
void ZvCtlDragListSetDragFromSingleIndex(int index);
void ZvCtlDragListSetDropInsertPoint(int index, bool before);
int ZvCtlDragListGetDragFromIndex(int* count, const int** indexes);
int ZvCtlDragListGetDropInsertPoint(int* index, bool* before);
