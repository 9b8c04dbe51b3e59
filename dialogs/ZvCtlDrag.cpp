// Drag and drop: the process-wide drag state and the trigger sequences of
// internal drops (an element onto itself), external drops (onto another
// element or dialog) and drops onto a whole dialog.
#include "dialogs/ZvCtlDrag.h"

#include <vector>

#include "core/cabinet/ZvCab.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {
// The state of one drag. sourceWindow is a bare pointer that may outlive its window, so the
// trigger and flag helpers test it for a live window before they look inside. infoCab is owned
// here.
struct DragState {
  bool active = false;
  SMacDialogInfo* sourceWindow = nullptr;
  int sourceId = 0;
  SZvCab* infoCab = nullptr;
  std::vector<int> indexes;
  int insertPoint = -1;
  bool insertBefore = false;
  const char* deliverableClass = nullptr;
  int deliverableAction = 0;
  void* deliverableThing = nullptr;
};
DragState gDrag;

// Ends the drag without telling anyone, so callers send their triggers first, while the source is
// still recorded. The info cabinet is destroyed here, and pointers got from ZvCtlDragGetInfoCab
// end with it.
void ClearDrag() {
  gDrag.active = false;
  gDrag.sourceWindow = nullptr;
  gDrag.sourceId = 0;
  if (gDrag.infoCab) ZvCabDestroy(gDrag.infoCab);
  gDrag.infoCab = nullptr;
  gDrag.indexes.clear();
  gDrag.insertPoint = -1;
  gDrag.insertBefore = false;
}

// The element of a live window, or null.
SZvCtlElem* Elem(SMacDialogInfo* window, int id, SZvCtlData** data) {
  *data = DialogTraceWindowIsLive(window) ? ZvCtlDataForDialog(window) : nullptr;
  // The id is resolved anew on each call, so no element pointer is kept between two steps of a
  // drag.
  return *data ? ZvCtlElemFromId(*data, id) : nullptr;
}

// Runs a trigger on an element; a missing element refuses.
int Ask(SMacDialogInfo* window, int id, int trigger) {
  SZvCtlData* data = nullptr;
  SZvCtlElem* e = Elem(window, id, &data);
  return e ? ZvCtlDoAction(window, data, e, trigger) : 0;
}

bool HasFlag2(SMacDialogInfo* window, int id, std::uint32_t bit) {
  SZvCtlData* data = nullptr;
  SZvCtlElem* e = Elem(window, id, &data);
  return e && (e->flags2 & bit);
}

int AskDialog(SMacDialogInfo* window, int trigger) {
  return DialogTraceWindowIsLive(window) ? ZvCtlDoUserActionForDialog(window, trigger) : 0;
}
}  // namespace

bool ZvCtlDragAllowed(SMacDialogInfo* window, int controlId) {
  return HasFlag2(window, controlId, zvCtlFlag2_DragSource);
}

int ZvCtlDragStart(SMacDialogInfo* window, int controlId) {
  // The flag comes before the trigger, so an element without it is not asked. A refusal returns
  // before ClearDrag and leaves the present state alone.
  if (!ZvCtlDragAllowed(window, controlId) || !Ask(window, controlId, zvCtlTrigDragMayStart)) return 0;
  ClearDrag();
  gDrag.active = true;
  gDrag.sourceWindow = window;
  gDrag.sourceId = controlId;
  gDrag.infoCab = ZvCabNewInner();
  return 1;
}

int ZvCtlDragCancel() {
  if (!gDrag.active) return 0;
  // Sent before ClearDrag, so that the handler can still read the info cabinet and the dragged
  // indexes.
  Ask(gDrag.sourceWindow, gDrag.sourceId, zvCtlTrigDragCancelled);
  ClearDrag();
  return 1;
}

bool ZvCtlIsDragInProgress() { return gDrag.active; }

int ZvCtlDragGetInfo(SMacDialogInfo* window, SZvCtlDragInfo* info) {
  if (!gDrag.active || !info) return 0;
  return ZvCtlGetPlatform().GetDragPosition(window, &info->x, &info->y) ? 1 : 0;
}

SZvCab* ZvCtlDragGetInfoCab() { return gDrag.active ? gDrag.infoCab : nullptr; }

int ZvCtlTestIntDropAllowed(SMacDialogInfo* window, int controlId) {
  return HasFlag2(window, controlId, zvCtlFlag2_DragSource) && Ask(window, controlId, zvCtlTrigDragMayDropOnSelf);
}

int ZvCtlPerformIntDrop(SMacDialogInfo* window, int controlId) {
  // The test runs again here, so the element is asked a second time even when the caller has just
  // tested the drop.
  if (!ZvCtlTestIntDropAllowed(window, controlId)) return 0;
  return Ask(window, controlId, zvCtlTrigDragDropOnSelf);
}

int ZvCtlTestExtDropAllowed(SMacDialogInfo* sourceWindow, int sourceId, SMacDialogInfo* targetWindow, int targetId) {
  // Only the same id in the same window is a drop onto itself. Equal ids in two windows are an
  // external drop.
  if (sourceWindow == targetWindow && sourceId == targetId) return ZvCtlTestIntDropAllowed(sourceWindow, sourceId);
  // Both flags are read before either trigger goes out. Then the source is asked before the
  // target, whose answer is the result.
  if (!HasFlag2(sourceWindow, sourceId, zvCtlFlag2_DragSource)) return 0;
  if (!HasFlag2(targetWindow, targetId, zvCtlFlag2_AcceptsExtDrop)) return 0;
  if (!Ask(sourceWindow, sourceId, zvCtlTrigDragMayDropOnOther)) return 0;
  return Ask(targetWindow, targetId, zvCtlTrigDragMayTake);
}

int ZvCtlPerformExtDrop(SMacDialogInfo* sourceWindow, int sourceId, SMacDialogInfo* targetWindow, int targetId) {
  if (sourceWindow == targetWindow && sourceId == targetId) return ZvCtlPerformIntDrop(sourceWindow, sourceId);
  if (!ZvCtlTestExtDropAllowed(sourceWindow, sourceId, targetWindow, targetId)) return 0;
  // The chain stops at the first refusal: when the target refuses, the source has had the trigger
  // before the drop but gets none after it. The result is 0 or 1, while an internal drop returns
  // the trigger's own answer.
  return Ask(sourceWindow, sourceId, zvCtlTrigDragBeforeDrop) &&
         Ask(targetWindow, targetId, zvCtlTrigDragPerformDrop) && Ask(sourceWindow, sourceId, zvCtlTrigDragAfterDrop);
}

int ZvCtlTestDialogDropAllowed(SMacDialogInfo* window) {
  SZvCtlData* data = DialogTraceWindowIsLive(window) ? ZvCtlDataForDialog(window) : nullptr;
  if (!data || !(data->dialog->flags & zvCtlDialogFlag_AcceptsDrop)) return 0;
  return AskDialog(window, zvCtlTrigDragDialogMayTake);
}

int ZvCtlPerformDialogExtDrop(SMacDialogInfo* sourceWindow, int sourceId, SMacDialogInfo* targetWindow) {
  if (!ZvCtlTestDialogDropAllowed(targetWindow)) return 0;
  // The same three steps as for an element, with the dialog as the taker in the middle.
  return Ask(sourceWindow, sourceId, zvCtlTrigDragBeforeDrop) && AskDialog(targetWindow, zvCtlTrigDragDialogDrop) &&
         Ask(sourceWindow, sourceId, zvCtlTrigDragAfterDrop);
}

int ZvCtlDragMove(SMacDialogInfo* window, int controlId) {
  if (!gDrag.active) return 0;
  // Each call asks source and target anew, so their handlers run again and again while the mouse
  // moves.
  return ZvCtlTestExtDropAllowed(gDrag.sourceWindow, gDrag.sourceId, window, controlId);
}

int ZvCtlDragPerhapsDrop(SMacDialogInfo* window, int controlId, bool ontoDialog) {
  if (!gDrag.active || !window) return 0;
  // The source goes in by value, so the sequence keeps its source even if a handler ends the drag
  // meanwhile.
  int ok = ontoDialog ? ZvCtlPerformDialogExtDrop(gDrag.sourceWindow, gDrag.sourceId, window)
                      : ZvCtlPerformExtDrop(gDrag.sourceWindow, gDrag.sourceId, window, controlId);
  // The source must stay recorded here: ZvCtlDragDropOrCancel still needs it to send the cancel
  // trigger.
  if (!ok) return 0;
  ClearDrag();
  return 1;
}

int ZvCtlDragDropOrCancel(SMacDialogInfo* window, int controlId, bool ontoDialog) {
  if (ZvCtlDragPerhapsDrop(window, controlId, ontoDialog)) return 1;
  ZvCtlDragCancel();
  return 0;
}

void* ZvCtlDragRequestDeliverable(const char* className, int action) {
  gDrag.deliverableClass = className;
  gDrag.deliverableAction = action;
  // Cleared first, so that a source that hands over nothing yields null and not the thing of an
  // earlier request. During the trigger the source reads the request with
  // ZvCtlDragGetDeliverableParams and answers with ZvCtlDragSetDeliverableThing. The class name is
  // kept as a pointer, not copied.
  gDrag.deliverableThing = nullptr;
  if (gDrag.active) Ask(gDrag.sourceWindow, gDrag.sourceId, zvCtlTrigDragDeliver);
  return gDrag.deliverableThing;
}

void ZvCtlDragSetDeliverableThing(void* thing) { gDrag.deliverableThing = thing; }

void ZvCtlDragGetDeliverableParams(const char** className, int* action) {
  if (className) *className = gDrag.deliverableClass;
  if (action) *action = gDrag.deliverableAction;
}

int ZvCtlDragCommitOrCancelDeliverable(const char* className, int action, void* thing) {
  gDrag.deliverableClass = className;
  gDrag.deliverableAction = action;
  gDrag.deliverableThing = thing;
  return gDrag.active ? Ask(gDrag.sourceWindow, gDrag.sourceId, zvCtlTrigDragDelivered) : 0;
}

void* ZvCtlDragGetDeliverableThing() { return gDrag.deliverableThing; }

void ZvCtlDragListSetDragFromIndex(int count, const int* indexes) {
  // The indexes are copied. A null array or a count of zero or less gives an empty range, so the
  // list is emptied.
  gDrag.indexes.assign(indexes, indexes + (count > 0 && indexes ? count : 0));
  gDrag.insertPoint = -1;
}

void ZvCtlDragListSetDragFromSingleIndex(int index) { ZvCtlDragListSetDragFromIndex(1, &index); }

void ZvCtlDragListSetDropInsertPoint(int index, bool before) {
  gDrag.insertPoint = index;
  gDrag.insertBefore = before;
}

int ZvCtlDragListGetDragFromIndex(int* count, const int** indexes) {
  if (count) *count = static_cast<int>(gDrag.indexes.size());
  // The pointer leads into the stored vector and holds until the indexes are set again or the drag
  // is cleared.
  if (indexes) *indexes = gDrag.indexes.empty() ? nullptr : gDrag.indexes.data();
  return gDrag.indexes.empty() ? 0 : 1;
}

int ZvCtlDragListGetDropInsertPoint(int* index, bool* before) {
  if (index) *index = gDrag.insertPoint;
  if (before) *before = gDrag.insertBefore;
  // The result is 1 even when no insert point was set; an index of -1 tells that case.
  return 1;
}
