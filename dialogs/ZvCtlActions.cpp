// Dialog actions and element state: how action requests run, broadcasts,
// visibility and enabling with their four recorded states, check boxes and
// radio groups, ending the dialog, tooltips, per-element cabinets and the
// re-layout of a shown dialog.
#include "dialogs/ZvCtlActions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/mfutil/MFUtil.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {
// Lent to callbacks while ZvCtlBroadcastUserAction runs, and put back to the former pointer
// afterwards.
void* gBroadcastUserData = nullptr;
bool gTooltipsDisabled = false;

int IdOf(SZvCtlData* data, SZvCtlElem* e) { return ZvCtlPlatformGetElemControlId(data, e); }
}  // namespace

SZvCtlData* ZvCtlDataForDialog(SMacDialogInfo* window) {
  if (!window) return nullptr;
  SDialogTrace* trace = FindDialogTrace(window);
  if (!trace) return nullptr;
  // Slot 1 of the trace holds the address of the data pointer, not the data itself, hence the
  // extra step. A window without a trace or slot gives null, which callers test for.
  auto* slot = static_cast<SZvCtlData**>(DialogTraceGetData(trace, 1));
  return slot ? *slot : nullptr;
}

SZvCtlElem* ZvCtlElemFromId(SZvCtlData* data, int controlId) {
  return ZvCtlPlatformGetElemFromControlId(data, controlId);
}

// ---- Running actions ----

int ZvCtlDoAction(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int trigger) {
  // Answers 1 when the caller may go on and 0 when it must stop, because the dialog was asked to
  // end, a check failed or a callback said so. An element without matching requests answers 1.
  if (!elem) return 1;
  // Requests run in list order, and a stop skips those still to come.
  for (SZvCtlActionRequest* r = elem->actions; r; r = r->next) {
    if (r->trigger != trigger && r->trigger != zvCtlTrigAny) continue;
    // A target named by pointer wins over one named by id; looking up an id needs the dialog data.
    SZvCtlElem* target = r->targetElem ? r->targetElem : (data ? ZvCtlElemFromId(data, r->controlId) : nullptr);
    int targetId = r->targetElem ? (data ? IdOf(data, r->targetElem) : r->targetElem->controlId) : r->controlId;
    switch (r->actionType) {
      case zvCtlActHide:
        if (data && target) ZvCtlShowOrHideElem(window, data, target, false);
        break;
      case zvCtlActDisable:
        if (data && target) ZvCtlEnableOrDisableElem(window, data, target, false);
        break;
      case zvCtlActShow:
        if (data && target) ZvCtlShowOrHideElem(window, data, target, true);
        // Set even when no target was found, as long as there is a window.
        if (window) window->redrawAfterOpen = 1;
        break;
      case zvCtlActEnable:
        if (data && target) ZvCtlEnableOrDisableElem(window, data, target, true);
        break;
      case zvCtlActFocus:
        // A hidden element does not get the focus.
        if (data && target && ZvCtlElemIsVisible(data, target)) MacCocoaDialogSelectEditItem(window, targetId);
        break;
      case zvCtlActCheck:
        if (data) ZvCtlSetOrClearCheckBoxById(window, data, targetId, true);
        break;
      case zvCtlActUncheck:
        if (data) ZvCtlSetOrClearCheckBoxById(window, data, targetId, false);
        break;
      case zvCtlActSelectRadio:
        if (data) ZvCtlSetOneRadioButtonInGroupById(window, data, targetId);
        break;
      case zvCtlActHideKeepStoring:
        if (data && target) {
          ZvCtlShowOrHideElemByIdInner(window, data, target, false, true, true);
          ZvCtlShowOrHideElemByIdInner(window, data, target, false, true, false);
        }
        break;
      case zvCtlActSetFromListKey:
        if (data) ZvCtlSetElementFromListItemKeyById(window, data, targetId, r->keyAtom);
        break;
      case zvCtlActVerifyStoreEnd:
        // The answer is 0 even when verification fails and the dialog stays open, so the remaining
        // requests do not run in that case either.
        if (data) ZvCtlVerifyCommitTerminateDialog(window, data, targetId);
        return 0;
      case zvCtlActEnd:
        if (data) ZvCtlTerminateDialog(window, data, targetId);
        return 0;
      case zvCtlActVerifyThenStore:
      case zvCtlActStore:
        if (!data) break;
        // A failed check stops before anything is stored. Without a value cabinet there is no
        // verification, and the store is still called.
        if (r->actionType == zvCtlActVerifyThenStore && data->valueCab && !ZvCtlVerifyElements(window, data)) return 0;
        ZvCtlStoreElementsToCab(window, data, true);
        break;
      case zvCtlActLoadThenCallback:
      case zvCtlActCallback: {
        // Loading comes first so that the callback finds the loaded values in the controls.
        if (r->actionType == zvCtlActLoadThenCallback && data) ZvCtlLoadElementsFromCab(window, data, false);
        if (!r->callback) break;
        // The callback is told the element whose action runs, not the target of the request.
        int ownId = data ? IdOf(data, elem) : elem->controlId;
        int result = r->callback(window, ownId, trigger, r->userData);
        switch (result) {
          case zvCtlCbStop: return 0;
          case zvCtlCbEndWithRequestId:
            // Ends with the id named in the request; the two storing answers below use the id of
            // the acting element instead.
            if (data) ZvCtlTerminateDialog(window, data, r->controlId);
            return 0;
          case zvCtlCbVerifyStoreEnd:
            if (data) ZvCtlVerifyCommitTerminateDialog(window, data, ownId);
            return 0;
          case zvCtlCbStoreEnd:
            if (data) ZvCtlCommitTerminateDialog(window, data, ownId);
            return 0;
          default: break;
        }
        break;
      }
      default: break;
    }
  }
  return 1;
}

// An unknown window or id counts as nothing to do and answers 1, unlike
// ZvCtlDoUserActionForDialog, which answers 0 for an unknown window.
int ZvCtlDoActionById(SMacDialogInfo* window, int controlId, int trigger) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return 1;
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  return e ? ZvCtlDoAction(window, data, e, trigger) : 1;
}

int ZvCtlDoUserActionForDialog(SMacDialogInfo* window, int trigger) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // A dialog that is already closing takes no further user actions.
  if (!data || data->closing) return 0;
  // Elements are asked in the order they were created, and the first one that answers 0 keeps the
  // rest from being asked.
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
    if (!ZvCtlDoAction(window, data, e, trigger)) return 0;
  return 1;
}

void* ZvCtlUserActionGetUserData(int trigger) { return gBroadcastUserData; }

// Hands back the former pointer so that the caller can restore it.
void* ZvCtlUserActionSwapUserData(void* userData) {
  void* old = gBroadcastUserData;
  gBroadcastUserData = userData;
  return old;
}

void ZvCtlBroadcastUserAction(int trigger, void* userData) {
  // The destructor restores the pointer also when an action raises, and a broadcast started inside
  // another one gives the outer one its data back.
  struct Restore {
    void* old;
    ~Restore() { gBroadcastUserData = old; }
  } restore{ZvCtlUserActionSwapUserData(userData)};
  DialogTraceEnumActiveDialogs(
      [](SMacDialogInfo* window, void* t) {
        // The dialog's answer is dropped, so one that stops its own actions does not end the
        // broadcast.
        ZvCtlDoUserActionForDialog(window, *static_cast<int*>(t));
        return 1;
      },
      &trigger);
}

int ZvCtlDoMenuClickActionForDialog(SMacDialogInfo* window, int menuItem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return 0;
  // Put before the actions run, so that their callbacks can read which menu item was chosen.
  ZvCabPutInt(data->runCab, "MenuId", menuItem);
  return ZvCtlDoUserActionForDialog(window, zvCtlTrigDialogMenuItem);
}

int ZvCtlDoMenuClickActionForControl(SMacDialogInfo* window, int controlId, int menuItem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return 0;
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  if (!e) return 0;
  // The item is recorded as for the dialog menu, but only the one control's actions run.
  ZvCabPutInt(data->runCab, "MenuId", menuItem);
  return ZvCtlDoAction(window, data, e, zvCtlTrigControlMenuItem);
}

// ---- Visibility and enabling ----

bool ZvCtlElemIsVisible(SZvCtlData* data, SZvCtlElem* elem) {
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  // An element carries two separate reasons for being hidden, and both must be clear. The parent's
  // state need not be looked up, because hiding a parent marks its children.
  return !info->hiddenDirectly && !info->hiddenThroughParent;
}

// With direct set, the element's own hidden mark changes; otherwise the mark inherited from its
// parent does. Because the two are kept apart, a child hidden by itself stays hidden when its
// parent is hidden and shown again. Answers whether the element's own mark was clear before the
// call.
int ZvCtlShowOrHideElemByIdInner(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool show, bool direct,
                                 bool keepStoring) {
  if (!data || !elem) return 0;
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  bool wasVisible = !info->hiddenDirectly && !info->hiddenThroughParent;
  bool wasVisibleDirect = !info->hiddenDirectly;
  bool fitNow = false;
  // A dynamic element changes the layout only when its own mark really flips. While resizing is
  // deferred this is noted for ZvCtlDialogResumeResize; otherwise the dialog is fitted at the end
  // of this call.
  if (direct && (elem->flags2 & zvCtlFlag2_Dynamic) && wasVisibleDirect != show) {
    if (data->deferralCount > 0) data->relayoutPending = 1;
    else fitNow = true;
  }
  // Recorded only for hiding that comes through the parent, so a direct call leaves the element's
  // own mark alone and passes the value on to its children.
  if (!direct) info->keepStoring = keepStoring ? 1 : 0;
  if (direct) info->hiddenDirectly = show ? 0 : 1;
  else info->hiddenThroughParent = show ? 0 : 1;
  bool nowVisible = !info->hiddenDirectly && !info->hiddenThroughParent;
  // The neighbours are hidden with show false, so the nested calls do not enter this branch again.
  // Each walk ends at the first sibling of another type, which separates one run of pages from the
  // next.
  if (!info->hiddenDirectly && show && elem->type == zvCtlAlternativePage) {
    // Only one page of a run of alternative pages is visible.
    for (SZvCtlElem* s = elem->prevSibling; s && s->type == zvCtlAlternativePage; s = s->prevSibling)
      ZvCtlShowOrHideElemByIdInner(window, data, s, false, true, false);
    for (SZvCtlElem* s = elem->nextSibling; s && s->type == zvCtlAlternativePage; s = s->nextSibling)
      ZvCtlShowOrHideElemByIdInner(window, data, s, false, true, false);
  }
  // The control, the children and the actions are touched only when the combined state changes.
  // Showing an element whose parent is still hidden just clears its mark.
  if (nowVisible != wasVisible) {
    ZvCtlPlatformShowOrHideSingleControl(window, data, elem, nowVisible);
    for (SZvCtlElem* c = elem->firstChild; c; c = c->nextSibling)
      ZvCtlShowOrHideElemByIdInner(window, data, c, show, false, keepStoring);
    if (nowVisible) {
      // ZvCtlEnableOrDisableElem puts off enabling a hidden control, so the recorded state is
      // applied now.
      ZvCtlPlatformEnableOrDisableSingleControl(window, data, elem, !info->disabled);
      ZvCtlDoAction(window, data, elem, zvCtlTrigShown);
    } else {
      ZvCtlDoAction(window, data, elem, zvCtlTrigHidden);
    }
  }
  // Fitted last, when the children and the neighbouring pages have their final state.
  if (fitNow && window) ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
  return wasVisibleDirect ? 1 : 0;
}

int ZvCtlShowOrHideElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool show) {
  return ZvCtlShowOrHideElemByIdInner(window, data, elem, show, true, false);
}

int ZvCtlShowOrHideElemById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool show) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  return e ? ZvCtlShowOrHideElem(window, data, e, show) : 0;
}

void ZvCtlShowOrHideElemChildrenById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool show,
                                     bool keepStoring) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  if (!e) return;
  // Treats the children as if their parent had been shown or hidden, while the element itself
  // keeps its state.
  for (SZvCtlElem* c = e->firstChild; c; c = c->nextSibling)
    ZvCtlShowOrHideElemByIdInner(window, data, c, show, false, keepStoring);
}

int ZvCtlEnableOrDisableElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool enable) {
  if (!data || !elem) return 0;
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  // The answer is the former disabled mark: 1 means the element was disabled before.
  int previous = info->disabled;
  info->disabled = enable ? 0 : 1;
  // A hidden control is enabled only when it is shown again.
  if (!enable || ZvCtlElemIsVisible(data, elem)) ZvCtlPlatformEnableOrDisableSingleControl(window, data, elem, enable);
  // The children take the same state without regard to their own, so enabling a parent also
  // enables a child that was disabled by itself.
  for (SZvCtlElem* c = elem->firstChild; c; c = c->nextSibling) ZvCtlEnableOrDisableElem(window, data, c, enable);
  return previous;
}

int ZvCtlEnableOrDisableElemById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool enable) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  return e ? ZvCtlEnableOrDisableElem(window, data, e, enable) : 0;
}

void ZvCtlEnableOrDisableElemChildrenById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool enable) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  if (!e) return;
  for (SZvCtlElem* c = e->firstChild; c; c = c->nextSibling) ZvCtlEnableOrDisableElem(window, data, c, enable);
}

void ZvCtlEnableOrDisableElemGroupByKey(SMacDialogInfo* window, SZvCtlData* data, bool enable, const char* const* keys,
                                        const char* exceptKey) {
  if (!data || !keys) return;
  // The key list ends with a null pointer. Elements without an export key are passed over, and
  // exceptKey wins even when it is also in the list.
  ZvCtlForEachInTree(data->dialog->firstElem, [&](SZvCtlElem* e) {
    if (!e->exportInfo || !e->exportInfo->key) return;
    const char* key = e->exportInfo->key;
    if (exceptKey && std::strcmp(key, exceptKey) == 0) return;
    for (const char* const* k = keys; *k; ++k)
      if (std::strcmp(*k, key) == 0) {
        ZvCtlEnableOrDisableElem(window, data, e, enable);
        // Leaves only the procedure for this element; the walk goes on with the next one.
        return;
      }
  });
}

// Marks what lies below an element flagged zvCtlFlag2_ExportWhenCollapsed, at any depth, but not
// that element itself. If A is flagged, with child B and grandchild C, then B and C get the mark;
// A gets it only when something above it in the walk is flagged.
static void FixupKeepStoring(SZvCtlData* data, SZvCtlElem* elem, bool under, bool mark) {
  bool below = under || (elem->flags2 & zvCtlFlag2_ExportWhenCollapsed);
  for (SZvCtlElem* c = elem->firstChild; c; c = c->nextSibling) {
    if (below) ZvCtlElemFindInfo(data, c)->keepStoring = mark ? 1 : 0;
    FixupKeepStoring(data, c, below, mark);
  }
}

void ZvCtlFixupstillexportifhiddenindirectly(SMacDialogInfo* window, int controlId, bool mark) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* e = data ? ZvCtlElemFromId(data, controlId) : nullptr;
  // The starting element's own mark is not changed, whatever its flags.
  if (e) FixupKeepStoring(data, e, false, mark);
}

// ---- Check boxes, radio buttons, lists ----

static void EnableChildren(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool enable) {
  // With this flag the children keep their state when the button or box changes.
  if (elem->flags2 & zvCtlFlag2_NoChildEnable) return;
  for (SZvCtlElem* c = elem->firstChild; c; c = c->nextSibling) ZvCtlEnableOrDisableElem(window, data, c, enable);
}

int ZvCtlSetOrClearCheckBoxById(SMacDialogInfo* window, SZvCtlData* data, int controlId, bool check) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  if (!e) return 1;
  // A check box takes its children along before its actions run, so callbacks find them already
  // enabled or disabled.
  if (e->type == zvCtlCheckBox) {
    MacCocoaDialogItemCheckIf(window, controlId, check);
    EnableChildren(window, data, e, check);
    // The state is read back from the control, and what it really shows decides which action runs.
    bool now = MacCocoaDialogItemIsChecked(window, controlId) != 0;
    return ZvCtlDoAction(window, data, e, now ? zvCtlTrigChecked : zvCtlTrigUnchecked);
  }
  // A radio button can only be switched on here; clearing one does nothing and answers 1.
  if (e->type == zvCtlRadioButton && check) return ZvCtlSetOneRadioButtonInGroup(window, data, e);
  return 1;
}

// Selects one button in three steps. In a group of A, B and C, choosing B first sets all three
// controls, then runs the unchecked actions of A and C, then the checked action of B. Callbacks
// therefore see the finished group.
int ZvCtlSetOneRadioButtonInGroup(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem) {
  if (!data || !elem) return 1;
  int group = elem->resourceOrRadioGroup;
  auto inGroup = [&](SZvCtlElem* e) { return e->type == zvCtlRadioButton && e->resourceOrRadioGroup == group; };
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    if (!inGroup(e)) continue;
    MacCocoaDialogItemCheckIf(window, IdOf(data, e), e == elem);
    EnableChildren(window, data, e, e == elem);
  }
  // Runs for every other button of the group, also for those that were off already. An answer of 0
  // ends the call before the checked action of the chosen button.
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
    if (inGroup(e) && e != elem && !ZvCtlDoAction(window, data, e, zvCtlTrigUnchecked)) return 0;
  return ZvCtlDoAction(window, data, elem, zvCtlTrigChecked);
}

int ZvCtlSetOneRadioButtonInGroupById(SMacDialogInfo* window, SZvCtlData* data, int controlId) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  return e ? ZvCtlSetOneRadioButtonInGroup(window, data, e) : 1;
}

void ZvCtlSetDefaultRadioButtons(SMacDialogInfo* window, SZvCtlData* data) {
  std::set<int> groups;
  // Negative group numbers are left out. The set visits each remaining group once, in rising
  // order.
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
    if (e->type == zvCtlRadioButton && e->resourceOrRadioGroup >= 0) groups.insert(e->resourceOrRadioGroup);
  for (int g : groups)
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
      if (e->type == zvCtlRadioButton && e->resourceOrRadioGroup == g && (e->flags & zvCtlFlag_Initially)) {
        // The first created button flagged zvCtlFlag_Initially wins; a group without one is left
        // as it is.
        ZvCtlSetOneRadioButtonInGroup(window, data, e);
        break;
      }
}

void ZvCtlSelectRadioInEmptyGroups(SMacDialogInfo* window, SZvCtlData* data) {
  std::map<int, SZvCtlElem*> firstOfGroup;
  std::set<int> selected;
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    if (e->type != zvCtlRadioButton || e->resourceOrRadioGroup < 0) continue;
    // emplace keeps the entry that is there, so each group remembers its first created button.
    firstOfGroup.emplace(e->resourceOrRadioGroup, e);
    if (MacCocoaDialogItemIsChecked(window, IdOf(data, e))) selected.insert(e->resourceOrRadioGroup);
  }
  // Only groups with no checked button get their first one, so a loaded choice is kept.
  for (const auto& [group, first] : firstOfGroup)
    if (!selected.count(group)) ZvCtlSetOneRadioButtonInGroup(window, data, first);
}

int ZvCtlSetElementFromListItemKeyById(SMacDialogInfo* window, SZvCtlData* data, int controlId, ASAtom key) {
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  // Answers 0 when nothing could be set: no element, no item list, a null key or, below, a key
  // that is not in the list.
  if (!e || !e->itemList || key == ASAtomNull) return 0;
  SZvCab* item = ZvCtlSearchItemListForKey(e->itemList, key);
  if (!item) return 0;
  switch (e->type) {
    case zvCtlStaticText:
    case zvCtlCheckBox:
    // These types have no selection in a list, so they show the caption of the found item as their
    // text.
    case zvCtlRadioButton: ZvCtlPlatformSetControlText(window, data, e, ZvCabGetString(item, "S")); return 1;
    case zvCtlPullDown: return PulldownSelectFromKey(window, data, e, key);
    case zvCtlList:
      // A list with multiple selection is refused, since one key does not describe its state.
      if (e->flags & zvCtlFlag_Multi) return 0;
      return ListBoxSingleSelectFromKey(window, data, e, key);
    default: return 0;
  }
}

// ---- Ending the dialog ----

void ZvCtlTerminateDialog(SMacDialogInfo* window, SZvCtlData* data, int id) {
  if (!data) return;
  // Recorded before the actions run, so that they can already see the result. Their answers are
  // ignored below: an element can react to the ending but not prevent it.
  data->resultId = id;
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
    ZvCtlDoAction(window, data, e, zvCtlTrigEndRequested);
  // Without a window only the result and the actions remain, as there is nothing to close.
  if (!window) return;
  if (data->modal) MacCocoaEndModalDialog(window, id);
  else MacCocoaDestroyModelessDialog(window);
}

int ZvCtlVerifyCommitTerminateDialog(SMacDialogInfo* window, SZvCtlData* data, int id) {
  if (!data) return 0;
  // A failed check answers 0 and neither stores nor ends. Without a value cabinet the check is
  // left out.
  if (data->valueCab && !ZvCtlVerifyElements(window, data)) return 0;
  ZvCtlCommitTerminateDialog(window, data, id);
  return 1;
}

void ZvCtlCommitTerminateDialog(SMacDialogInfo* window, SZvCtlData* data, int id) {
  if (!data) return;
  // Stored while the controls still exist, as ending the dialog may destroy the window.
  ZvCtlStoreElementsToCab(window, data, true);
  ZvCtlTerminateDialog(window, data, id);
}

// ---- Tooltips ----

static std::string NumericKey(int n) { return std::to_string(n); }

void ZvCtlSetTooltipForElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* text) {
  if (!data || !elem) return;
  // The cabinet is made with the first tooltip, so a dialog without any has none.
  if (!data->tooltipCab) data->tooltipCab = ZvCabNewInner();
  std::string key = NumericKey(IdOf(data, elem));
  // Asked before the text is put, since afterwards the key is known in every case.
  bool wasNone = !ZvCabKnown(data->tooltipCab, key.c_str());
  ZvCabPutStringCopy(data->tooltipCab, key.c_str(), text ? text : "");
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  // An element whose control does not exist yet just has its text kept in the cabinet.
  if (info->control) ZvCtlGetPlatform().SetTooltip(window, info, text ? text : "", wasNone);
}

const char* ZvCtlGetTooltipForElem(SZvCtlData* data, SZvCtlElem* elem) {
  if (!data || !elem || !data->tooltipCab) return nullptr;
  return ZvCabGetString(data->tooltipCab, NumericKey(IdOf(data, elem)).c_str());
}

void ZvCtlDisableAllTooltips(bool disable, void*) {
  // The platform is told only about a real change.
  if (gTooltipsDisabled == disable) return;
  gTooltipsDisabled = disable;
  // The platform receives the opposite sense: true means that tooltips are on.
  ZvCtlGetPlatform().TooltipStatusChanged(!disable);
}

bool ZvCtlAllTooltipsDisabled() { return gTooltipsDisabled; }

// ---- Cabinets kept with the description ----

SZvCab* ZvCtlFindPerElemCabDesignTime(SZvCtlDialog* dialog, const char* name, SZvCtlElem* elem) {
  if (!dialog || !elem || !name) return nullptr;
  SZvCab* coll = ZvCabGetCab(dialog->privateCab, "PerControlCab");
  if (!coll) {
    ZvCabPutCab(dialog->privateCab, "PerControlCab", ZvCabNewInner());
    // Fetched again so that the code below works with the collection as it is held in the private
    // cabinet.
    coll = ZvCabGetCab(dialog->privateCab, "PerControlCab");
  }
  char pointer[32];
  // The element's address is part of the member name, so two elements using the same name get
  // separate cabinets. The name fits only as long as the element stays at that address.
  std::snprintf(pointer, sizeof pointer, "_%p", static_cast<void*>(elem));
  std::string member = std::string(name) + pointer;
  if (SZvCab* found = ZvCabCollGetCab(coll, ".ElemKey", member.c_str(), nullptr)) return found;
  // Made on the first request, so callers with valid arguments get a cabinet, perhaps an empty
  // one. It belongs to the dialog description and must not be destroyed by the caller.
  SZvCab* cab = ZvCabNewInner();
  ZvCabCollAddCab(coll, ".ElemKey", member.c_str(), cab);
  return cab;
}

SZvCab* ZvCtlFindPerElemCab(SMacDialogInfo* window, const char* name, SZvCtlElem* elem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Uses the description of the shown dialog, so it finds the cabinets that were filled while the
  // dialog was being built.
  return data ? ZvCtlFindPerElemCabDesignTime(data->dialog, name, elem) : nullptr;
}

SZvCab* ZvCtlFindPerElemCabById(SMacDialogInfo* window, const char* name, int controlId) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return nullptr;
  SZvCtlElem* e = ZvCtlElemFromId(data, controlId);
  return e ? ZvCtlFindPerElemCabDesignTime(data->dialog, name, e) : nullptr;
}

static void FreeSlot(void* slot) { std::free(slot); }

void** ZvCtlGetDialogPrivatePointer(SZvCtlDialog* dialog) {
  // The slot starts as null and is lent to the caller. FreeSlot releases the slot alone; whatever
  // the caller stores in it remains the caller's to free.
  void** slot = static_cast<void**>(std::calloc(1, sizeof(void*)));
  if (!slot) RaiseMFUtilException(genExceptionOutOfMemory);
  ZvCabPutPointerNamedType(dialog->privateCab, "", "void**", slot, FreeSlot);
  return slot;
}

SZvCab* ZvCtlGetDialogAnonPrivateCabinet(SZvCtlDialog* dialog) {
  SZvCab* cab = ZvCabNewInner();
  // The private cabinet takes the new one over, so the answer is lent.
  ZvCabPutCabAnon(dialog->privateCab, cab);
  return cab;
}

// ---- Sizes ----

static bool Differs(int a, int b) { return a - b > 1 || b - a > 1; }

// Compares the control's real frame with the one the layout recorded. A shift from 100 to 101 does
// not count, one to 102 does. A control whose frame cannot be read counts as unchanged.
static bool FrameDiffers(SMacDialogInfo* window, SZvCtlElemInfo* info) {
  int x = 0, y = 0, w = 0, h = 0;
  if (!ZvCtlGetPlatform().GetFrame(window, info, &x, &y, &w, &h)) return false;
  return Differs(x, info->x) || Differs(y, info->y) || Differs(w, info->width) || Differs(h, info->height);
}

// Moves the controls whose frames changed by more than 1 and resizes the window.
static void ApplyFrames(SMacDialogInfo* window, SZvCtlData* data, int windowWidth, int windowHeight) {
  ZvCtlPlatform& platform = ZvCtlGetPlatform();
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
    // All elements that will move are told before the first one moves, so their actions still find
    // the old arrangement.
    if (info->control && FrameDiffers(window, info)) ZvCtlDoAction(window, data, e, zvCtlTrigWillMove);
  }
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
    // Compared anew, because the actions of the first pass may have changed frames.
    if (info->control && FrameDiffers(window, info)) {
      platform.SetFrame(window, info, info->x, info->y, info->width, info->height);
      ZvCtlDoAction(window, data, e, zvCtlTrigMoved);
    }
  }
  // A negative width leaves the window as it is and moves only the controls.
  if (windowWidth >= 0) {
    data->windowWidth = windowWidth;
    data->windowHeight = windowHeight;
    platform.SetDialogInteriorSize(window, windowWidth, windowHeight);
  }
}

void ZvCtlResizeDialog(SMacDialogInfo* window, int width, int height, bool relayout) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  int extra = ZvCtlGetPlatform().ExtraWidth(data);
  // Here the content decides the window's size: content 300 wide and 100 high with no extra width
  // gives 320 by 120. The height argument is not used.
  if (width == zvCtlResizeFitContent) {
    if (relayout) ZvCtlDialogSizeCalculations(data, true, 0, 0);
    ApplyFrames(window, data, data->contentWidth + ZvCtlGetPlatform().ExtraWidth(data) + 20, data->contentHeight + 20);
    EnsureVisibleDialogPos(window);
    return;
  }
  int contentWidth;
  if (width == zvCtlResizeUser) {
    // The user has already sized the window, so its size is read and the content is fitted to it:
    // 420 wide with no extra width leaves 400.
    ZvCtlGetPlatform().GetDialogInteriorSize(window, &data->windowWidth, &data->windowHeight);
    contentWidth = data->windowWidth - extra - 20;
    height = data->windowHeight;
  } else {
    contentWidth = width - extra - 20;
  }
  if (relayout) ZvCtlDialogSizeCalculations(data, true, contentWidth, height - 20);
  if (width == zvCtlResizeUser) {
    // The negative sizes keep the window at the size the user gave it.
    ApplyFrames(window, data, -2, -2);
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
      ZvCtlDoAction(window, data, e, zvCtlTrigDialogResized);
  } else {
    // The relayout may have started or ended scrolling, which changes the room the scroller takes.
    ApplyFrames(window, data, data->contentWidth + ZvCtlGetPlatform().ExtraWidth(data) + 20, data->contentHeight + 20);
  }
}

void ZvCtlDialogDeferResize(SMacDialogInfo* window, SZvCtlData* data) {
  // Deferrals nest, and each needs its own ZvCtlDialogResumeResize.
  if (data) ++data->deferralCount;
}

void ZvCtlDialogResumeResize(SMacDialogInfo* window, SZvCtlData* data) {
  // A resume without a matching deferral is ignored, so the count cannot fall below 0.
  if (!data || data->deferralCount <= 0) return;
  // Only the outermost resume fits the dialog: after two deferrals the first resume goes from 2 to
  // 1 and does nothing. However many elements changed meanwhile, there is one relayout.
  if (--data->deferralCount == 0 && data->relayoutPending) {
    // Cleared first, so that a request made during the resize is not wiped out afterwards.
    data->relayoutPending = 0;
    if (window) ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
  }
}

void ZvCtlDialogSetTitle(SMacDialogInfo* window, const char* title) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  // Copied before the old title is freed, so the caller may pass the current title itself.
  char* copy = ZvCtlCopyString(title ? title : "");
  std::free(data->dialog->title);
  data->dialog->title = copy;
  ZvCtlPlatform& platform = ZvCtlGetPlatform();
  platform.SetWindowTitle(window, copy);
  int width = 0, height = 0;
  // The dialog is fitted again only when the title needs more room than the window's interior has.
  if (platform.GetDialogInteriorSize(window, &width, &height) && platform.TitleBarWidth(copy) > width)
    ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
}

void ZvCtlElemResizeToFitText(SMacDialogInfo* window, SZvCtlElem* elem, bool relayout) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !elem) return;
  // Takes the text the control shows now into the description, where it replaces the element's old
  // text.
  std::string text = MacCocoaDialogGetItemTextString(window, IdOf(data, elem));
  char* copy = ZvCtlCopyString(text.c_str());
  std::free(elem->text);
  elem->text = copy;
  // With relayout false a caller can update several elements and fit the dialog once at the end.
  if (relayout) ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
}
