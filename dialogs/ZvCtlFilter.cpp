// The dialog event filter: what happens at open, on control hits, on tree and
// slider events and at close; the registry of single-instance modeless
// dialogs; user-draw events; and the front-document hook.
#include "dialogs/ZvCtlFilter.h"

#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"

namespace {
// Maps a class name to its open window. It stays null until the first registration, so lookup and
// removal test it first. The pointers are raw, which is why the lookup checks that a window is
// still live.
SZvCab* gModelessRegistry = nullptr;
const char* const kLParamNull = "Internal error, please report: lParam NULL";

int IdOf(SZvCtlData* data, SZvCtlElem* e) { return ZvCtlPlatformGetElemControlId(data, e); }

// The dialog was ended (or its close asked for) by what just ran.
bool Ended(SMacDialogInfo* window) { return window->stopRequested || window->closePending || window->closing; }

// Ignores the triggers' results, so a handler that answers 0 does not keep later elements from
// getting theirs.
void AllElements(SMacDialogInfo* window, SZvCtlData* data, int trigger) {
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) ZvCtlDoAction(window, data, e, trigger);
}

// The order matters: init triggers run before any item list is filled, the lists are filled before
// values are loaded into them, and the after-load triggers see the loaded values.
void Open(SMacDialogInfo* window, SZvCtlData* data) {
  ZvCtlDialogDeferResize(window, data);
  // Run data that outlives a close can be shown again. Clearing the mark lets Close do its work
  // for the new showing too.
  data->closing = 0;
  data->open = 1;
  data->window = window;
  if (data->windowSlot) *data->windowSlot = window;
  AllElements(window, data, zvCtlTrigInit);
  SZvCtlDialog* dialog = data->dialog;
  // Hidden elements that still export when collapsed are hidden here, in a pass of their own. The
  // test further down excludes them, so a hidden element takes just one of the two routes.
  for (SZvCtlElem* e = dialog->firstCreated; e; e = e->nextCreated)
    if ((e->flags & zvCtlFlag_Hidden) && (e->flags2 & zvCtlFlag2_ExportWhenCollapsed))
      ZvCtlShowOrHideElemByIdInner(window, data, e, false, true, true);
  for (SZvCtlElem* e = dialog->firstCreated; e; e = e->nextCreated) {
    int id = IdOf(data, e);
    switch (e->type) {
      case zvCtlCheckBox:
        if (e->flags & zvCtlFlag_Initially) MacCocoaDialogItemCheckIf(window, id, true);
        break;
      case zvCtlPullDown:
        if (e->itemList) {
          ZvCtlFillPulldownFromZvCab(window, data, e, e->itemList, true, false);
          // Comes before the items-filled trigger, so a selection made by that handler is not
          // reset by this call.
          MacCocoaMenuEtcSetCurSel(window, id, -1);
        }
        ZvCtlDoAction(window, data, e, zvCtlTrigItemsFilled);
        break;
      case zvCtlList:
        if (e->itemList) ZvCtlFillListBoxFromZvCab(window, data, e, e->itemList, true, false);
        ZvCtlDoAction(window, data, e, zvCtlTrigItemsFilled);
        break;
      case zvCtlTree:
        if (e->flags & zvCtlFlag_Multi) MacCocoaMenuEtcMultiInit(window, id, (e->flags & zvCtlFlag_Initially) != 0);
        if (e->itemList) ZvCtlFillTreeFromZvCab(window, data, e, e->itemList, true, false);
        ZvCtlDoAction(window, data, e, zvCtlTrigItemsFilled);
        break;
      case zvCtlAlternativePage:
        if (!(e->flags & zvCtlFlag_Initially)) ZvCtlShowOrHideElem(window, data, e, false);
        break;
      default: break;
    }
    // Hiding wins over disabling: with both flags set only the first branch runs. An element that
    // is hidden but exports when collapsed fails this test, so its disabled flag is still applied.
    if ((e->flags & zvCtlFlag_Hidden) && !(e->flags2 & zvCtlFlag2_ExportWhenCollapsed))
      ZvCtlShowOrHideElem(window, data, e, false);
    else if (e->flags & zvCtlFlag_Disabled) ZvCtlEnableOrDisableElem(window, data, e, false);
    if (e->tooltip) {
      ZvCtlSetTooltipForElem(window, data, e, e->tooltip);
    } else if (const std::string range = ZvCtlElemRangeText(e); !range.empty()) {
      // A number field without a tooltip of its own tells the range it takes.
      ZvCtlSetTooltipForElem(window, data, e, range.c_str());
    }
  }
  // Defaults go in before the load so that stored values can replace them. The pass over empty
  // groups follows the load because it has to judge what the load left.
  ZvCtlSetDefaultRadioButtons(window, data);
  ZvCtlLoadElementsFromCab(window, data, true);
  ZvCtlSelectRadioInEmptyGroups(window, data);
  // The platform hook runs twice: phase 1 with values loaded but before the after-load triggers,
  // phase 2 once those have run and the front-document callback is registered.
  ZvCtlGetPlatform().OpenHook(window, data, 1);
  AllElements(window, data, zvCtlTrigAfterLoad);
  // The window passed here comes back as the callback's clientData. The returned handle is kept
  // for Close to unregister.
  data->frontDocNotification = ZvCtlGetHost().RegisterFrontDocChanged(ZvCtl2_FrontDocDidChange, window);
  ZvCtlGetPlatform().OpenHook(window, data, 2);
  ZvCtlDialogResumeResize(window, data);
  // Set last, so text changes made while opening raise the text-changed trigger but not the typed
  // one.
  data->ready = 1;
}

void ControlHit(SMacDialogInfo* window, SZvCtlData* data, SMacControlHitInfo* hit) {
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    int type = e->type;
    // The range test depends on the order of the type constants: types up to zvCtlList take hits,
    // later ones only if named here. A new clickable type after zvCtlList must be added to this
    // line as well as to the switch.
    bool needsHit = type <= zvCtlList || type == zvCtlIcon || type == zvCtlImage;
    if (!needsHit) continue;
    if (!hit) {
      ZvCtlGetHost().ErrorAlert(kLParamNull);
      continue;
    }
    int id = IdOf(data, e);
    if (hit->controlId != id) continue;
    int goOn = 1;
    switch (type) {
      case zvCtlStaticText:
      case zvCtlIcon:
      case zvCtlImage:
        if (hit->subCode == zvCtlHitClick || hit->subCode == zvCtlHitStaticClick)
          goOn = ZvCtlDoAction(window, data, e, zvCtlTrigClick);
        break;
      case zvCtlEditText:
        if (hit->subCode != zvCtlHitTextChanged) break;
        goOn = ZvCtlDoAction(window, data, e, zvCtlTrigTextChanged);
        // The typed trigger is meant for the user's own edits. For example, a change that arrives
        // while loadingDepth is 1 raises text-changed only. A handler that answers 0 to
        // text-changed also suppresses it.
        if (goOn && data->ready && data->loadingDepth == 0) goOn = ZvCtlDoAction(window, data, e, zvCtlTrigTyped);
        break;
      case zvCtlPushButton:
        goOn = ZvCtlDoAction(window, data, e, zvCtlTrigClick);
        // The click handler has the first say: answering 0, or ending the dialog itself, skips the
        // automatic close. Of the two closing flags, CloseWithId is tested first, so a button with
        // both closes without verifying or storing.
        if (!goOn || Ended(window) || (e->flags & zvCtlFlag_NoAutoClose)) break;
        if (e->flags & zvCtlFlag_CloseWithId) ZvCtlTerminateDialog(window, data, id);
        else if (e->flags & zvCtlFlag_VerifyStoreClose) ZvCtlVerifyCommitTerminateDialog(window, data, id);
        break;
      case zvCtlCheckBox:
        goOn = ZvCtlSetOrClearCheckBoxById(window, data, id, MacCocoaDialogItemIsChecked(window, id) != 0);
        break;
      case zvCtlRadioButton:
        if (hit->subCode == zvCtlHitClick) goOn = ZvCtlSetOneRadioButtonInGroup(window, data, e);
        break;
      case zvCtlPullDown:
        if (hit->subCode == zvCtlHitPopupChoice) goOn = ZvCtlDoAction(window, data, e, zvCtlTrigSelChanged);
        break;
      case zvCtlList:
        // While this counter is above zero, both double-clicks and selection changes in lists
        // raise no trigger.
        if (data->quietListSelection > 0) break;
        if (hit->subCode == zvCtlHitDoubleClick) goOn = ZvCtlDoAction(window, data, e, zvCtlTrigDoubleClick);
        else if (hit->subCode == zvCtlHitSelChanged) goOn = ZvCtlDoAction(window, data, e, zvCtlTrigSelChanged);
        break;
      default: break;
    }
    // Leaves before stepping to the next element once a handler answered 0 or the dialog has
    // ended. Otherwise the walk goes on, so another element with the same control id would be
    // served too.
    if (!goOn || Ended(window)) return;
  }
}

// Trees are matched by the event's item number, not by the controlId in the hit record, which
// supplies only the subCode.
void TreeEvent(SMacDialogInfo* window, SZvCtlData* data, int item, SMacControlHitInfo* hit) {
  if (!hit) {
    ZvCtlGetHost().ErrorAlert(kLParamNull);
    return;
  }
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    if (e->type != zvCtlTree || IdOf(data, e) != item) continue;
    int goOn = 1;
    if (hit->subCode == zvCtlHitTreeDoubleClick) goOn = ZvCtlDoAction(window, data, e, zvCtlTrigDoubleClick);
    else if (hit->subCode == zvCtlHitTreeSelChanged) goOn = ZvCtlDoAction(window, data, e, zvCtlTrigSelChanged);
    if (!goOn || Ended(window)) return;
  }
}

void Close(SMacDialogInfo* window, SZvCtlData* data) {
  if (data->closing) return;  // once per showing
  // Set before any trigger runs, so a handler that causes another close event finds it already
  // set.
  data->closing = 1;
  SZvCtlDialog* dialog = data->dialog;
  // Copied up front because the last test below runs after the run data may be gone, and so that
  // handlers cannot change how this close proceeds.
  std::uint32_t flags = dialog->flags;
  // Sent to the first created element only, as one notice for the whole dialog, while the closing
  // trigger below goes to every element.
  if (dialog->firstCreated) ZvCtlDoAction(window, data, dialog->firstCreated, zvCtlTrigAboutToClose);
  if (data->frontDocNotification) {
    ZvCtlGetHost().UnregisterFrontDocChanged(data->frontDocNotification);
    data->frontDocNotification = nullptr;
  }
  AllElements(window, data, zvCtlTrigClosing);
  // Destroyed only after the closing triggers, so their handlers can still read the values.
  if ((flags & zvCtlDialogFlag_DestroyExportCabOnClose) && data->valueCab) {
    ZvCabDestroy(data->valueCab);
    data->valueCab = nullptr;
  }
  // Must precede the destruction of the run data, since the slot's address is stored in it.
  if (data->windowSlot) *data->windowSlot = nullptr;
  if (flags & zvCtlDialogFlag_DestroyDataOnClose) {
    // Clears the trace's copy of the pointer, and then the window's, before the data is destroyed,
    // so neither is left dangling.
    if (auto* slot = static_cast<SZvCtlData**>(DialogTraceGetData(window->trace, 1))) *slot = nullptr;
    window->runData = nullptr;
    ZvCtlDestroyData(data);
  } else {
    data->open = 0;
    data->ready = 0;
    data->window = nullptr;  // the window record goes after this event
  }
  if (flags & zvCtlDialogFlag_DestroyDialogOnClose) ZvCtlDestroyDialog(dialog);
}
}  // namespace

SDialogTrace* NewDialogTraceForZvCtl(SZvCtlData* data) {
  SDialogTrace* trace = NewDialogTrace();
  // Stores the pointer itself, not the run data: the size is that of a pointer, 8 bytes on a
  // 64-bit build. Close reads the slot back as a pointer to that pointer.
  DialogTraceSetData(trace, 1, sizeof data, &data);
  DialogTraceAddFilter(trace, ZvCtlDialogFilter);
  return trace;
}

// Answers 0 for every event, handled or not. A window without run data is ignored.
ASInt8 ZvCtlDialogFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return 0;
  switch (eventCode) {
    case 1: Open(window, data); break;
    case 2: ControlHit(window, data, hit); break;
    case 3: Close(window, data); break;
    case 5: TreeEvent(window, data, item, hit); break;
    case 6:
      // The item number is not consulted: sliders get the trigger in turn until one answers 0 or
      // the dialog ends.
      for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
        if (e->type == zvCtlSlider && (!ZvCtlDoAction(window, data, e, zvCtlTrigSlider) || Ended(window))) break;
      break;
    default: break;
  }
  return 0;
}

// ---- Single-instance modeless dialogs ----

SMacDialogInfo* ZvCtlModelessDialogByClass(const char* className) {
  if (!gModelessRegistry || !className) return nullptr;
  auto* window = static_cast<SMacDialogInfo*>(ZvCabGetPointerNamedType(gModelessRegistry, className, "ACTIVEDIALOG"));
  if (window && !DialogTraceWindowIsLive(window)) {
    // A closed window is never handed out: the entry goes, the answer is "none".
    ZvCabRemove(gModelessRegistry, className);
    return nullptr;
  }
  return window;
}

// Answers 1 when a live window was told to terminate, 0 when there was none. The registry entry is
// not removed here; a later lookup drops it once the window is no longer live.
int ZvCtlCloseModelessDialogByClass(const char* className) {
  SMacDialogInfo* window = ZvCtlModelessDialogByClass(className);
  if (!window) return 0;
  ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
  return 1;
}

void ZvCtlModelessDialogRegisterClass(const char* className, SMacDialogInfo* window) {
  if (!className) return;
  if (!gModelessRegistry) gModelessRegistry = ZvCabNewInner();
  ZvCabPutPointerNamedType(gModelessRegistry, className, "ACTIVEDIALOG", window, nullptr);
}

void ZvCtlModelessDialogUnregisterClass(const char* className) {
  if (gModelessRegistry && className) ZvCabRemove(gModelessRegistry, className);
}

// ---- Scrollable user-drawn elements ----

int ScrollableDrawElementSendEvent(SMacDialogInfo* window, SZvCtlElem* elem, SScrollableDrawEvent* event) {
  // Without run data or a draw cabinet for the element there is no handler to ask, and the answer
  // is 1, the same value that means "go on" for triggers.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!window || !data) return 1;
  SZvCab* cab = ZvCtlFindPerElemCab(window, "ScrollableDraw", elem);
  if (!cab) return 1;
  ZvCabPutPointerNamedType(cab, "ScrollableDrawEvent", "PScrollableDrawEvent", event, nullptr);
  // The event often lives on the caller's stack, as in the parameterless variant below, so its
  // pointer must not stay in the cabinet. The destructor removes it on every way out, including an
  // exception.
  struct Remove {
    SZvCab* cab;
    ~Remove() { ZvCabRemove(cab, "ScrollableDrawEvent"); }
  } remove{cab};
  return ZvCtlDoAction(window, data, elem, zvCtlTrigUserDrawEvent);
}

int ScrollableDrawElementSendParameterlessEvent(SMacDialogInfo* window, SZvCtlElem* elem, int eventKind) {
  SScrollableDrawEvent event{};
  event.event = eventKind;
  return ScrollableDrawElementSendEvent(window, elem, &event);
}

// For use by a handler during the user-draw trigger, as the entry exists only while
// ScrollableDrawElementSendEvent runs.
SScrollableDrawEvent* ScrollableDrawElementGetEvent(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCab* cab = ZvCtlFindPerElemCab(window, "ScrollableDraw", elem);
  return cab ? static_cast<SScrollableDrawEvent*>(
                   ZvCabGetPointerNamedType(cab, "ScrollableDrawEvent", "PScrollableDrawEvent"))
             : nullptr;
}

void ZvCtl2_FrontDocDidChange(AVDoc doc, void* clientData) {
  auto* window = static_cast<SMacDialogInfo*>(clientData);
  if (!ZvCtlDataForDialog(window)) return;
  // The document becomes the user data just for the triggers below. The swap hands back the
  // previous value, and the destructor puts it back even when a handler throws.
  struct Restore {
    void* old;
    ~Restore() { ZvCtlUserActionSwapUserData(old); }
  } restore{ZvCtlUserActionSwapUserData(doc)};
  ZvCtlDoUserActionForDialog(window, zvCtlTrigFrontDocChanged);
}
