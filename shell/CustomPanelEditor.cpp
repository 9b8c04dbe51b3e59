// The two-tree panel editor: the dialog, its trees, buttons, pull-downs,
// drag and drop and the preview; see CustomPanelEditor.h. The edits of the
// record itself live in CustomPanelEditorPlace.cpp.
#include "shell/CustomPanelEditor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelSaveDialogs.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelTreeLists.h"
#include "shell/CustomPanelWindows.h"
#include "shell/PanelRequests.h"

namespace {

// Ties two places together: FlexibuttonEditor creates the check box with this id, and
// TreeControlPostSaveHandleShowAfterEditing reads it back by the same id after a save.
constexpr short kShowAfterEditingId = 333;
constexpr int kQuestionIcon = 104;
constexpr std::size_t kLabelBytes = 50;    // labels take at most 49 bytes
constexpr std::size_t kFilterBytes = 200;  // the filter text, at most 199 bytes
// Type tags under which the tree records are stored in the dialog's private cabinet, together with
// the functions that delete them.
constexpr char kTreeInfoType[] = "PFlexibuttonTreeInfo";
constexpr char kTwoTreeInfoType[] = "PFlexibuttonTwoTreeInfo";
// Names the kind of thing a tree drag delivers. DeliverLine answers only when the drag asks for
// exactly this name.
constexpr char kLinesDeliverable[] = "Flexibutton_Lines";
// The new-panel item's key: no panel name has it.
constexpr char kNewPanelKey[] = "\x01!DNnF&'\t";

// The editor whose dialog is running, or null. It is borrowed: the dialog's private cabinet owns
// the object, and FlexibuttonEditor puts the former value back when it leaves, so an editor opened
// inside another one does not lose the outer one.
SFlexibuttonTwoTreeInfo* gActive = nullptr;

// These casts check nothing. A callback that uses TreeOf must be registered with a tree as its
// user data, and one that uses TwoTreeOf with the two-tree record.
SFlexibuttonTreeInfo* TreeOf(void* p) { return static_cast<SFlexibuttonTreeInfo*>(p); }
SFlexibuttonTwoTreeInfo* TwoTreeOf(void* p) { return static_cast<SFlexibuttonTwoTreeInfo*>(p); }

void DestroyTreeInfo(void* p) { delete TreeOf(p); }
void DestroyTwoTreeInfo(void* p) { delete TwoTreeOf(p); }

// The stored name of a name as shown, and the other way round.
std::string InternalName(const char* shown) { return PanelTranslateDisplayToInternal(shown); }
std::string ShownName(const std::string& stored) { return PanelTranslateInternalToDisplay(stored.c_str()); }

// Gives -1 when the window has no dialog data or the element is null. Callers pass the result
// straight on to the control functions without testing it.
int IdOf(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data && elem ? ZvCtlPlatformGetElemControlId(data, elem) : -1;
}

bool Checked(SMacDialogInfo* window, short id) { return MacCocoaDialogItemIsChecked(window, id) != 0; }

// The selected item numbers of a tree in row order.
std::vector<int> SelectedIndexes(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree) {
  // The element's own flag decides how the selection is read: the right tree is built with
  // zvCtlFlag_Multi and can give several rows, the left one gives at most one.
  const int id = IdOf(window, tree->treeElem);
  if (tree->treeElem->flags & zvCtlFlag_Multi) {
    const int count = MacCocoaMenuEtcMultiGetSelCount(window, id, false);
    // A negative count is treated as none, since it would otherwise turn into a huge vector size.
    std::vector<int> list(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) MacCocoaMenuEtcMultiGetSelectedIndexList(window, id, list.data(), count, false);
    return list;
  }
  // A negative row means that nothing is selected and becomes an empty list, so callers need only
  // test for empty.
  const int index = MacCocoaMenuEtcGetCurSel(window, id);
  return index >= 0 ? std::vector<int>{index} : std::vector<int>{};
}

// The panel line of a tree's item (empty when none).
std::string ItemLine(SFlexibuttonTreeInfo* tree, int index) {
  // Looks the row up in tree->items, the list the tree was last filled from. With a filter active
  // that list is already the filtered one, so row numbers and items agree only as long as both are
  // replaced together, as FlexibuttonTreeControlUpdateTree does.
  SZvCab* item = tree->items && index >= 0 ? ZvCabArrayCabAtPlace(tree->items.get(), index) : nullptr;
  const char* line = item ? ZvCabGetString(item, kFlexTreeItemLineKey) : nullptr;
  return line ? line : "";
}

// The same cabinet is the dialog's export cabinet, so the pull-down choices and check boxes that
// have export keys are kept here from one run of the editor to the next.
SZvCab* Settings() { return InitOrLoadFlexibuttonsExportCab(); }

bool ShowPreview(SMacDialogInfo* window) { return Checked(window, kFlexEdShowPreviewId); }

// Queues the opening of the record's preview, placed beside the editor.
void QueuePreview(SMacDialogInfo* window, SFlexibuttonInfo* record) {
  // Only a request is queued, so the window does not exist yet on return. The position must be in
  // the record before that, because the opening reads it from there.
  if (!record) return;
  FlexibuttonEditPanelSetInitialExportCab(window, record);
  // A null value cabinet: the opening makes a new empty one.
  NewUIVFCtl2IdleRequest_OpenPanelRecord(record, nullptr, kFlexDisplayEditorPreview);
}

// Closes the record's preview and frees the record when the tree owns it.
void DropRecord(SFlexibuttonTreeInfo* tree) {
  // The preview is closed and queued requests are cancelled while the record still exists; a
  // request left in the queue would later work on a freed record. A record lent by the editor's
  // caller is not in ownedRecord and is merely forgotten here.
  if (tree->record) {
    FlexibuttonInfoCloseEditOrPreviewPanel(tree->record, false);
    CancelPanelRequestsForRecord(tree->record);
  }
  tree->record = nullptr;
  tree->ownedRecord.reset();
}

// Makes the tree the owner. The plain pointer is what the rest of the code reads; ownedRecord only
// says who frees it. Resetting it frees a record owned before, so call DropRecord first when that
// one may have a preview or queued requests.
void TakeRecord(SFlexibuttonTreeInfo* tree, SFlexibuttonInfo* record) {
  tree->ownedRecord.reset(record);
  tree->record = record;
}

// Selects the pull-down item of the key without running its handler.
void SelectPulldownKey(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, ASAtom key) {
  // The first item with the key wins. This matters for the new-panel key, which can be in the list
  // twice: the upper one gets selected. When no item has the key, the selection stays as it is.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !tree->pulldownElem) return;
  const int id = IdOf(window, tree->pulldownElem);
  const int count = MacCocoaMenuEtcCountItems(window, id);
  for (int i = 0; i < count; ++i) {
    SZvCab* item = MacCocoaMenuEtcGetAttachedCab(window, id, i);
    if (item && ZvCabGetAtom(item, "E", ASAtomNull) == key) {
      MacCocoaMenuEtcSetCurSel(window, id, i);
      return;
    }
  }
}

// Pull-down items are keyed by the name as shown, while the tree keeps the stored name, so the
// name has to be translated before the two can be compared.
ASAtom CurrentPanelKey(SFlexibuttonTreeInfo* tree) {
  return tree->panelName ? ASAtomFromString(ShownName(*tree->panelName).c_str()) : ASAtomNull;
}

// The new string is made before the old one is released, so the argument may refer to the name the
// tree holds now.
void SetPanelName(SFlexibuttonTreeInfo* tree, const std::string& name) {
  tree->panelName = std::make_unique<std::string>(name);
}

// ---- The unsaved-changes question ----

enum EUnsavedAnswer { kUnsavedSave, kUnsavedDiscard, kUnsavedCancel };

// Needs a tree with a panel name, which is used without a test. The answer is only reported;
// saving or dropping the edits is left to the caller.
EUnsavedAnswer AskUnsavedChanges(const SFlexibuttonTreeInfo* tree) {
  const std::string shown = ShownName(*tree->panelName);
  // Chooses the wording: one text for a panel that is already saved under this name, another for
  // one that is not.
  const bool saved = DoesSavedPanelExistWithName(tree->panelName->c_str());
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivfctl2b.46"), 0));
  SZvCtlDialog* d = dialog.get();
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kQuestionIcon, row);
  SZvCtlElem* texts = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", row);
  ZvCtlForceElementSize(
      340, 0,
      ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1,
                         FormatSystemMessage(saved ? "uivfctl2b.55" : "uivfctl2b.53", {shown.c_str()}).c_str(), texts));
  ZvCtlForceElementSize(340, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2b.57"), texts));
  // Closing the question's window (the framework's cancel, id 2) must not
  // save: Cancel takes id 2, Save the default id 1.
  const std::uint32_t flags = zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId;
  ZvCtlAddNewElement(d, zvCtlPushButton, flags, 3, GetSystemMessage("common.button.dontsave"), nullptr);
  ZvCtlAddNewElement(d, zvCtlPushButton, flags, 2, GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, 1,
                     GetSystemMessage("common.button.save"), nullptr);
  // Locals are destroyed in reverse order, so the running data goes first, then the values it was
  // given, and the dialog description it was made from last.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  // Only the two explicit answers lead to saving or discarding. Every other result counts as
  // Cancel, which keeps the edits.
  switch (ZvCtlPlatformTestModal(data.get(), nullptr)) {
    case 1: return kUnsavedSave;
    case 3: return kUnsavedDiscard;
    default: return kUnsavedCancel;
  }
}

// After a save under name: reopen, and the custom control panel switched on.
void AfterSaved(const char* name) {
  // Nothing is reopened here. The name is noted, if the user wants that, and FlexibuttonEditor
  // opens the noted panels once its dialog has ended. That happens before it looks at the dialog's
  // result, so a panel saved by Save As is reopened even when the editor is then cancelled.
  TreeControlPostSaveHandleShowAfterEditing(name);
  if (std::strcmp(name, kCustomControlPanelInternalName) == 0) {
    SetUseCustomControlPanel(true);
    // The switch to the custom control panel is committed at once and does not wait for OK,
    // because the panel itself has been saved already.
    CommitFlexibuttonsExportCab();
    gFlexibuttonReopenControlPanelAfterEditing = true;
  }
}

// ---- Pull-downs ----

void FinishPanelChange(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree) {
  // The tree comes first: the button states are worked out from its rows and selection, which the
  // refill changes.
  FlexibuttonTreeControlUpdateTree(window, tree, true);
  FlexibuttonTreeControlEnableDisableButtons(window, tree->twoTree);
}

// The right pull-down chose another panel (also once after load).
void RightPulldownChanged(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, ASAtom key) {
  // Runs in two stages. Unsaved edits of the panel being left are dealt with first, and a refusal
  // there puts the old choice back. Then one of four cases supplies the record: a new panel, the
  // panel shown already, a saved panel loaded afresh, or the present or an empty record when
  // nothing is saved under the name. The tree, the preview and the reopening page follow the
  // result.
  SFlexibuttonTwoTreeInfo* twoTree = tree->twoTree;
  const std::string chosen = key != ASAtomNull ? InternalName(ASAtomGetString(key)) : std::string();
  const bool newPanel = key == FlexibuttonNewPanelItemKey();
  // The new-panel item never counts as the same panel, even when the current one was just created
  // through it.
  const bool same = tree->panelName && !newPanel && *tree->panelName == chosen;
  // Back to the panel shown, after a refusal.
  auto keepCurrent = [&] {
    SelectPulldownKey(window, tree, CurrentPanelKey(tree));
    FinishPanelChange(window, tree);
  };
  // The question needs a record, a name and a real change of panel. Choosing the panel already
  // shown asks nothing, and neither does a tree without a name, which DeleteClick relies on when
  // it clears the name.
  if (tree->record && tree->panelName && !same &&
      !FlexibuttonRecordUnchangedFromSaved(tree->record, tree->panelName->c_str())) {
    const EUnsavedAnswer answer = AskUnsavedChanges(tree);
    bool keep = answer == kUnsavedCancel;
    if (answer == kUnsavedSave) {
      // A null result means that nothing was saved. It is handled like Cancel, so that the edits
      // are not lost by moving on to another panel.
      const char* saved = DoSaveFlexibutton(tree->record);
      if (saved) AfterSaved(saved);
      else keep = true;
    }
    if (keep) {
      // The pull-down already shows the new choice at this point, so after the warning it is set
      // back to the panel whose record is still being edited.
      WarnMessageUTF8(FormatSystemMessage("uivfctl2a.94", {ShownName(*tree->panelName).c_str()}).c_str());
      keepCurrent();
      return;
    }
  }
  if (newPanel) {
    // Asked before the old record is dropped, so that Cancel in the new-panel dialog finds the old
    // record, its preview and its name untouched.
    SFlexibuttonInfo* made = CreatePanelRequestedFromEditor();
    if (!made) {
      keepCurrent();
      return;
    }
    DropRecord(tree);
    TakeRecord(tree, made);
    SetPanelName(tree, made->panelName ? *made->panelName : std::string());
    if (ShowPreview(window)) QueuePreview(window, tree->record);
    // The list is rebuilt after the name is set, because a panel that is not saved yet gets into
    // it only as the tree's own name.
    FlexibuttonTreeControlUpdatePanelList(window, tree, false);
    // The rebuild selects again what was selected before, which is the new-panel item. The new
    // panel's own item has to be selected explicitly.
    SelectPulldownKey(window, tree, CurrentPanelKey(tree));
  } else if (same && tree->record) {
    // The panel shown already (the first run after load): its record stays.
    if (ShowPreview(window) && !tree->record->window) QueuePreview(window, tree->record);
  } else if (!chosen.empty() && DoesSavedPanelExistWithName(chosen.c_str())) {
    // The old record, its preview and its requests go before the windows showing the chosen panel
    // are asked to close and its saved contents are loaded into a record owned by the tree.
    DropRecord(tree);
    RequestCloseFlexibuttonDialogsForPanelName(chosen.c_str(), true);
    TakeRecord(tree, NewFlexibuttonInfoFromSavedPanel(chosen.c_str()));
    SetPanelName(tree, chosen);
    if (ShowPreview(window)) QueuePreview(window, tree->record);
    FlexibuttonTreeControlUpdatePanelList(window, tree, false);
  } else {
    // Reached with no name at all, or with a name that has no saved panel, for example a panel
    // still being made. A record that is already there keeps its edits; an empty one is made only
    // when there is none.
    if (!tree->record) TakeRecord(tree, NewFlexibuttonInfo());
    if (!chosen.empty()) {
      SetPanelName(tree, chosen);
      // A name the record already has is left alone; only an unnamed record takes the chosen one.
      if (!tree->record->panelName) FlexibuttonInfoSetPanelName(tree->record, chosen.c_str());
    }
    if (ShowPreview(window) && !tree->record->window) QueuePreview(window, tree->record);
    FlexibuttonTreeControlUpdatePanelList(window, tree, false);
  }
  // Depends on the name settled above, so it must come after all four cases.
  TreeControlPostLoadHandleShowAfterEditing(window, twoTree, tree->panelName ? tree->panelName->c_str() : nullptr);
  FinishPanelChange(window, tree);
}

int PulldownChanged(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  SFlexibuttonTreeInfo* tree = TreeOf(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return zvCtlCbGoOn;
  // The window is filled in here as well as in DialogCallback, so that it is known whichever of
  // the two callbacks runs first.
  if (tree->twoTree && !tree->twoTree->window) tree->twoTree->window = window;
  // Selection changes caused by filling the controls are not the user's. They are ignored until
  // the dialog is ready and no loading is under way; the after-load trigger is let through and
  // does the first fill.
  if (trigger == zvCtlTrigSelChanged && (!data->ready || data->loadingDepth > 0)) return zvCtlCbGoOn;
  ASAtom key = ZvCtlGetSelectedPulldownItemKey(window, controlId);
  // Opening on the new-panel item (no panel named) asks for nothing.
  if (trigger == zvCtlTrigAfterLoad && key == FlexibuttonNewPanelItemKey()) key = ASAtomNull;
  if (tree->listKind == kFlexListRecord) {
    // The change itself sets the pull-down and may run further dialogs, and either can bring
    // control back here. A nested call is ignored, so the record is not exchanged while an outer
    // call still works with it.
    static bool running = false;
    if (running) return zvCtlCbGoOn;
    running = true;
    // Requests queued meanwhile (closing the panel's windows, the preview)
    // wait until the change is complete.
    const bool blocked = gBlockIdleProcessing;
    SetPanelRequestsBlocked(true);
    // Puts both back on every way out, an exception included. The former blocking state is
    // restored, not simply cleared, because requests may already have been blocked by someone
    // else.
    struct Restore {
      bool blocked;
      ~Restore() {
        SetPanelRequestsBlocked(blocked);
        running = false;
      }
    } restore{blocked};
    RightPulldownChanged(window, tree, key);
    return zvCtlCbGoOn;
  }
  if (tree->listKind == kFlexListOnePanel) {
    const std::string chosen = key != ASAtomNull ? InternalName(ASAtomGetString(key)) : std::string();
    // A name without a saved panel leaves the tree on the panel it listed before.
    if (DoesSavedPanelExistWithName(chosen.c_str())) SetPanelName(tree, chosen);
  } else {
    // For the other lists the key chooses what the tree shows, so listKind changes while the
    // dialog runs. Code that tests it sees the current list, not the one the tree was built with.
    tree->listKind = FlexibuttonTreeListKindForKey(key);
  }
  FlexibuttonTreeControlUpdateTree(window, tree, true);
  FlexibuttonTreeControlEnableDisableButtons(window, tree->twoTree);
  return zvCtlCbGoOn;
}

// ---- The filter ----

int FilterGo(SMacDialogInfo* window, int, int, void* userData) {
  // The filter text is not passed along: FlexibuttonTreeControlUpdateTree reads it from the edit
  // field each time it fills the tree.
  FlexibuttonTreeControlUpdateTree(window, TreeOf(userData), false);
  FlexibuttonTreeControlEnableDisableButtons(window, TreeOf(userData)->twoTree);
  return zvCtlCbStop;
}

int FilterShowAll(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTreeInfo* tree = TreeOf(userData);
  // Emptying the field is enough to bring all rows back. The refill finds no text, skips the
  // filtering and disables the Show all button again.
  MacCocoaDialogSetItemText(window, IdOf(window, tree->filterEdit), "");
  FlexibuttonTreeControlUpdateTree(window, tree, false);
  FlexibuttonTreeControlEnableDisableButtons(window, tree->twoTree);
  return zvCtlCbStop;
}

// ---- Trees ----

void HighlightSelection(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree) {
  // Carries the right tree's selection over to the preview window. Without an open preview, or for
  // a tree that does not list a record, there is nothing to mark.
  SFlexibuttonInfo* record = tree->record;
  if (tree->listKind != kFlexListRecord || !record || !record->window) return;
  auto* preview = static_cast<SMacDialogInfo*>(record->window);
  SZvCtlData* data = ZvCtlDataForDialog(preview);
  if (!data) return;
  // Everything marked before is cleared first, then the selected rows are marked. The highlighted
  // flag remembers what was marked, so that only those controls are switched off; it is cleared
  // even for an element that has no control in the preview now.
  for (SFlexibuttonElem* e = record->first; e; e = e->next) {
    if (e->highlighted && e->ctlElem)
      MacCocoaDialogItemSetHighlight(preview, ZvCtlPlatformGetElemControlId(data, static_cast<SZvCtlElem*>(e->ctlElem)),
                                     false);
    e->highlighted = 0;
  }
  for (int index : SelectedIndexes(window, tree)) {
    // Row numbers of the right tree serve directly as element positions in the record. The tree
    // must therefore have been filled from the record's present order.
    SFlexibuttonElem* e = FlexibuttonElemAtIndex(record, index);
    if (!e || !e->ctlElem) continue;
    MacCocoaDialogItemSetHighlight(preview, ZvCtlPlatformGetElemControlId(data, static_cast<SZvCtlElem*>(e->ctlElem)),
                                   true);
    e->highlighted = 1;
  }
}

// A drag out of a tree hands over the line of its first dragged item.
void DeliverLine(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree) {
  const char* name = nullptr;
  int action = 0;
  ZvCtlDragGetDeliverableParams(&name, &action);
  // Other things a drag may ask for, and other actions, are left unanswered.
  if (!name || std::strcmp(name, kLinesDeliverable) != 0 || action != 1) return;
  int count = 0;
  const int* indexes = nullptr;
  int first = -1;
  // The drag's own list of rows comes first; the selection is used only when the drag has none. Of
  // several dragged rows, just the first one is delivered.
  if (ZvCtlDragListGetDragFromIndex(&count, &indexes) && count > 0) first = indexes[0];
  else if (std::vector<int> selected = SelectedIndexes(window, tree); !selected.empty()) first = selected.front();
  // Static because its address is handed to the drag, which reads it after this function has
  // returned. The next delivery overwrites it.
  static std::string delivered;
  delivered = ItemLine(tree, first);
  // A row without a panel line cannot be placed in a record, so the drag gets a beep and no
  // deliverable.
  if (first < 0 || delivered.empty()) {
    DebugBeep();
    return;
  }
  ZvCtlDragSetDeliverableThing(&delivered);
}

// The order matters: the element's row exists only after the refill. The element is passed as a
// pointer because its position may have changed through the edit; the row is worked out from it
// afterwards.
void RebuildAndSelect(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree, SFlexibuttonElem* select) {
  FlexibuttonTreeControlUpdateTree(window, twoTree->rightTree, true);
  FlexibuttonTwoTreeSelectElem(window, twoTree, select, twoTree->rightTree->record, true, true);
}

// A drop onto the right tree: from the left tree, or inside itself.
void RightTreeDrop(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, bool fromOther) {
  // Both ways end in RebuildAndSelect, and only when the record really changed. A drop that places
  // or moves nothing leaves the tree and the preview as they are.
  SFlexibuttonInfo* record = tree->record;
  if (!record) return;
  SFlexibuttonDropInfo drop;
  // Marks the target as a place in the list; the drop functions work out the exact position from
  // that and from the drag.
  drop.listDrop = 1;
  drop.record = record;
  if (fromOther) {
    SFlexibuttonElem* first = nullptr;
    if (FlexibuttonDropQuadLines(window, record, &drop, &first)) RebuildAndSelect(window, tree->twoTree, first);
    return;
  }
  int count = 0;
  const int* indexes = nullptr;
  if (!ZvCtlDragListGetDragFromIndex(&count, &indexes) || count <= 0) return;
  // Copied so that the positions do not depend on the drag's own array while the elements are
  // being moved.
  const std::vector<int> dragged(indexes, indexes + count);
  // Fetched before the move, since afterwards the same position may hold another element. The
  // pointer still names the moved element and is used to select it again.
  SFlexibuttonElem* first = FlexibuttonElemAtIndex(record, dragged.front());
  if (FlexibuttonMoveElemsAtIndexes(record, dragged.data(), count, &drop))
    RebuildAndSelect(window, tree->twoTree, first);
}

int TreeCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  // Registered for every trigger of both trees, so each case has to tell by the tree's kind, flags
  // or record whether it applies.
  SFlexibuttonTreeInfo* tree = TreeOf(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  switch (trigger) {
    case zvCtlTrigSelChanged:
      // Filling a tree changes its selection too. Those changes are ignored while the dialog is
      // loading.
      if (data && data->ready && data->loadingDepth == 0) {
        HighlightSelection(window, tree);
        FlexibuttonTreeControlEnableDisableButtons(window, tree->twoTree);
      }
      break;
    case zvCtlTrigDoubleClick:
      // A double click on an element acts like the Label button. In the left tree it does nothing
      // here.
      if (tree->listKind == kFlexListRecord) ZvCtlDoActionById(window, kFlexEdLabelId, zvCtlTrigClick);
      break;
    case zvCtlTrigDragMayStart: return SelectedIndexes(window, tree).empty() ? zvCtlCbStop : zvCtlCbGoOn;
    // Only a tree with a record can take a drop, as there is nothing to insert into otherwise.
    case zvCtlTrigDragMayTake: return tree->record ? zvCtlCbGoOn : zvCtlCbStop;
    case zvCtlTrigDragDeliver: DeliverLine(window, tree); break;
    case zvCtlTrigDragDropOnSelf:
      // A drop that started in the same tree rearranges elements, one from outside inserts new
      // ones; the last argument keeps the two apart.
      if (tree->treeFlags & kFlexTreeAcceptsDrops) RightTreeDrop(window, tree, false);
      break;
    case zvCtlTrigDragPerformDrop:
      if (tree->treeFlags & kFlexTreeAcceptsDrops) RightTreeDrop(window, tree, true);
      break;
    default: break;
  }
  return zvCtlCbGoOn;
}

// ---- Buttons ----

SFlexibuttonTwoTreeInfo* ButtonTwoTree(void* userData) { return TwoTreeOf(userData); }

// Copies the item selected on the left into the record, behind the element chosen by
// FlexibuttonRightTreeTargetForAdd. It does nothing without a record or a selection on the left,
// although the button should then be disabled anyway.
int AddClick(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonInfo* record = twoTree->rightTree->record;
  const std::vector<int> left = SelectedIndexes(window, twoTree->leftTree);
  if (!record || left.empty()) return zvCtlCbStop;
  const std::string line = ItemLine(twoTree->leftTree, left.front());
  SFlexibuttonDropInfo drop;
  drop.afterElement = 1;
  drop.record = record;
  // May be null, for instance in an empty record, where there is no element to add behind.
  drop.element = FlexibuttonRightTreeTargetForAdd(window, twoTree);
  SFlexibuttonElem* first = nullptr;
  if (FlexibuttonPlaceQuadLines(window, record, line.c_str(), &drop, &first)) RebuildAndSelect(window, twoTree, first);
  FlexibuttonTreeControlEnableDisableButtons(window, twoTree);
  return zvCtlCbStop;
}

int RemoveClick(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonInfo* record = twoTree->rightTree->record;
  const std::vector<int> selected = SelectedIndexes(window, twoTree->rightTree);
  if (!record || selected.empty()) return zvCtlCbStop;
  // Gives the position to select next. For example, with a result of 2 the element then at
  // position 2 becomes selected.
  const int next = FlexibuttonDeleteElemsAtIndexes(record, selected.data(), static_cast<int>(selected.size()));
  // A negative position normally means there is nothing to show anew. The exception is a record
  // that has just lost its last element: the tree must still be refilled, or the removed rows
  // would stay visible.
  if (next >= 0 || !record->first) RebuildAndSelect(window, twoTree, FlexibuttonElemAtIndex(record, next));
  FlexibuttonTreeControlEnableDisableButtons(window, twoTree);
  return zvCtlCbStop;
}

// Serves both Move buttons; the control id tells the direction. With several rows selected the
// helper shows a message and nothing moves.
int MoveClick(SMacDialogInfo* window, int controlId, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonElem* elem = nullptr;
  SFlexibuttonInfo* record = nullptr;
  if (!FlexibuttonTwoTreeGetSelectedElemAndInfo(window, twoTree, &elem, &record, true)) return zvCtlCbStop;
  const bool moved = controlId == kFlexEdMoveUpId ? FlexElemMoveUp(elem) : FlexElemMoveDown(elem);
  // The same element is selected again after the move, so that the button can be pressed
  // repeatedly to carry it further.
  if (moved) RebuildAndSelect(window, twoTree, elem);
  FlexibuttonTreeControlEnableDisableButtons(window, twoTree);
  return zvCtlCbStop;
}

int LabelClick(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonElem* elem = nullptr;
  SFlexibuttonInfo* record = nullptr;
  if (!FlexibuttonTwoTreeGetSelectedElemAndInfo(window, twoTree, &elem, &record, true)) return zvCtlCbStop;
  std::string initial = elem->label;
  // The prompt's buffer holds 50 bytes including the terminator, so a longer label is cut before
  // it is offered. A label of 60 bytes, for example, starts the prompt with at most 49 of them.
  initial.resize(UTF8CutLength(initial.c_str(), initial.size(), kLabelBytes - 1));
  char label[kLabelBytes] = "";
  if (!ZvCtlStock_RunStringPrompt(label, sizeof label, initial.c_str(), GetSystemMessage("uivfctl2a.74"),
                                  GetSystemMessage("uivfctl2a.28"), &ZvCtlStock_RunStringPrompt_Callback_NotEmpty,
                                  nullptr))
    return zvCtlCbStop;
  // Done before the label is stored, so that no line break from the prompt gets into the record.
  FlexibuttonBlankOutLineBreaks(label);
  elem->label = label;
  RebuildAndSelect(window, twoTree, elem);
  return zvCtlCbStop;
}

int NewGroupClick(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonInfo* record = twoTree->rightTree->record;
  if (!record) return zvCtlCbStop;
  char title[100] = "";
  if (!PromptForNewGroupName(title, sizeof title, record)) return zvCtlCbStop;
  // Without a selection this is the last element that is not automatic, so a new group goes in
  // front of the automatic element.
  SFlexibuttonElem* after = FlexibuttonRightTreeTargetForAdd(window, twoTree);
  // Behind the end of the target's group.
  if (after && (after->isGroup || after->inGroup))
    while (after->next && !after->next->isGroup && after->next->inGroup) after = after->next;
  // Created only after the title was confirmed and the place found, so the early returns above
  // leave nothing to free.
  SFlexibuttonElem* group = NewFlexibuttonElem(title, nullptr, "", 0, 1);
  AddFlexibuttonElem(record, group, after);
  // Run after the element is linked in and before the tree and the preview are built from the
  // record.
  FlexibuttonInfo_IntegrityCheck(record);
  RebuildAndSelect(window, twoTree, group);
  return zvCtlCbStop;
}

int SettingsClick(SMacDialogInfo*, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  // The record is passed as it is and may be null when the tree has none.
  FlexibuttonsRunSettingsDialog(twoTree->rightTree->record);
  return zvCtlCbStop;
}

int SaveAsClick(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonTreeInfo* tree = twoTree->rightTree;
  if (!tree->record) return zvCtlCbStop;
  // Null means that nothing was saved; the panel shown, its name and the lists then stay as they
  // were.
  const char* saved = DoSaveFlexibutton(tree->record);
  if (!saved) return zvCtlCbStop;
  // Kept in a string of its own, so that the steps below do not depend on how long the returned
  // pointer stays good.
  const std::string name = saved;
  AfterSaved(name.c_str());
  // Tree and record both take the saved name, which may differ from the one edited so far. This
  // comes before the list is rebuilt and the item selected, since both are derived from the tree's
  // name.
  SetPanelName(tree, name);
  FlexibuttonInfoSetPanelName(tree->record, name.c_str());
  // The preview shows the new name.
  FlexibuttonTreeControlUpdateTree(window, tree, true);
  FlexibuttonTreeControlUpdatePanelList(window, tree, false);
  SelectPulldownKey(window, tree, CurrentPanelKey(tree));
  // The panel may now be on the list of those to reopen, in which case the notice takes the place
  // of the check box.
  TreeControlPostLoadHandleShowAfterEditing(window, twoTree, name.c_str());
  return zvCtlCbStop;
}

int DeleteClick(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonTreeInfo* tree = twoTree->rightTree;
  if (!tree->panelName) return zvCtlCbStop;
  // Copied because the tree's own name is reset further down.
  const std::string name = *tree->panelName;
  bool customDeleted = false;
  DoDeletePanel(name.c_str(), &customDeleted);
  // Deleting the custom control panel ends the whole editor, with no other panel loaded in its
  // place.
  if (customDeleted) return zvCtlCbEndWithRequestId;
  // The first panel of the list takes the place of the one shown, also when the deletion was declined.
  FlexibuttonTreeControlUpdatePanelList(window, tree, false);
  // Whether the deletion took place is read from the store, not from the result of the call: a
  // panel still saved under the name counts as declined.
  const bool declined = DoesSavedPanelExistWithName(name.c_str());
  const int id = IdOf(window, tree->pulldownElem);
  SZvCab* first = MacCocoaMenuEtcGetAttachedCab(window, id, 0);
  ASAtom key = first ? ZvCabGetAtom(first, "E", ASAtomNull) : ASAtomNull;
  // With six or more names the new-panel item is also at the top of the list. The second item is
  // then the first real panel; choosing the top one would open the new-panel dialog.
  if (key == FlexibuttonNewPanelItemKey()) {
    SZvCab* second = MacCocoaMenuEtcGetAttachedCab(window, id, 1);
    if (second && ZvCabGetAtom(second, "E", ASAtomNull) != FlexibuttonNewPanelItemKey())
      key = ZvCabGetAtom(second, "E", ASAtomNull);
  }
  if (declined) {
    // The panel stays: the pull-down's usual change takes over (asking about unsaved edits).
    if (key != ASAtomNull && key != FlexibuttonNewPanelItemKey()) PulldownSelectFromKeyById(window, id, key);
    return zvCtlCbStop;
  }
  // The deleted panel's record is kept no longer: nothing is asked about it.
  DropRecord(tree);
  // Without a name RightPulldownChanged neither asks about unsaved changes nor takes the next
  // choice for the panel already shown.
  tree->panelName.reset();
  if (key != ASAtomNull && key != FlexibuttonNewPanelItemKey()) {
    PulldownSelectFromKeyById(window, id, key);
  } else {
    // No panel is left to choose, so the editor goes on with an empty, unnamed record.
    TakeRecord(tree, NewFlexibuttonInfo());
    FinishPanelChange(window, tree);
  }
  return zvCtlCbStop;
}

int PreviewCheck(SMacDialogInfo* window, int, int trigger, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonInfo* record = twoTree->rightTree->record;
  // Without a record there is nothing to preview. The check box still keeps its new state, and the
  // next record loaded follows it.
  if (!record) return zvCtlCbGoOn;
  // Both directions go through the request queue: the preview opens or closes after this callback
  // has returned, not during it.
  if (trigger == zvCtlTrigChecked) QueuePreview(window, record);
  else if (record->window) NewUIVFCtl2IdleRequest_CloseModelessDialog(static_cast<SMacDialogInfo*>(record->window));
  return zvCtlCbGoOn;
}

// Saves the record under the name it is edited as, without asking. Without a record or a name
// nothing is saved and the dialog just ends.
int OkClick(SMacDialogInfo*, int, int, void* userData) {
  SFlexibuttonTwoTreeInfo* twoTree = ButtonTwoTree(userData);
  SFlexibuttonTreeInfo* tree = twoTree->rightTree;
  if (tree->record && tree->panelName && !tree->panelName->empty()) {
    // The saved form is text made from the record's elements, so the record itself need not
    // outlive the dialog.
    const std::string lines = FlexElemGenerateQuadLinesFromInfo(tree->record, true);
    SavePanelGivenQuadLines(tree->panelName->c_str(), lines.c_str());
    TreeControlPostSaveHandleShowAfterEditing(tree->panelName->c_str());
    SetUseCustomControlPanel(true);
    CommitFlexibuttonsExportCab();
  }
  return zvCtlCbVerifyStoreEnd;
}

// ---- The dialog's own callbacks ----

int DialogCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  // Receives the triggers of the dialog as a whole through a hidden element. The numbered cases
  // are user actions; three of them carry a record and are acted on only when it is the one edited
  // here.
  SFlexibuttonTwoTreeInfo* twoTree = TwoTreeOf(userData);
  SFlexibuttonTreeInfo* right = twoTree->rightTree;
  switch (trigger) {
    case zvCtlTrigInit: twoTree->window = window; break;
    case zvCtlTrigClosing:
      // Happens while the record and the window still exist; the trees are deleted only later,
      // with the dialog description.
      if (right->record) {
        FlexibuttonInfoCloseEditOrPreviewPanel(right->record, false);
        // The caller's record outlives the editor; nothing queued may reach it.
        CancelPanelRequestsForRecord(right->record);
      }
      // From here on the check boxes can no longer be read, and
      // TreeControlPostSaveHandleShowAfterEditing falls back on the stored setting.
      twoTree->window = nullptr;
      break;
    case 39:
      FlexibuttonTreeControlUpdatePanelList(window, right, true);
      FlexibuttonTreeControlUpdatePanelList(window, twoTree->leftTree, true);
      // The left pull-down is set by what its tree lists now, so the two agree after the lists
      // were refilled.
      SelectPulldownKey(window, twoTree->leftTree, FlexibuttonTreeListKeyForKind(twoTree->leftTree->listKind));
      break;
    case 40:
      // The updating flag marks a notice that the editor's own refill has just caused; answering
      // it would fill the tree a second time. A change made elsewhere does refill it, but without
      // a further notice, so the two do not call each other in a circle.
      if (!twoTree->updating && ZvCtlUserActionGetUserData(40) == right->record)
        FlexibuttonTreeControlUpdateTree(window, right, false);
      break;
    case 41:
      // Clears the preview check box to match, unless the record itself is closing.
      if (right->record && ZvCtlUserActionGetUserData(41) == right->record && !right->record->closing)
        ZvCtlSetOrClearCheckBoxById(window, ZvCtlDataForDialog(window), kFlexEdShowPreviewId, false);
      break;
    case 42:
      // The marks belong to the preview's controls, so they are set again from the tree's
      // selection.
      if (ZvCtlUserActionGetUserData(42) == right->record) HighlightSelection(window, right);
      break;
    default: break;
  }
  return zvCtlCbGoOn;
}

// Gives a button the captions of a set of buttons, so that it is sized like
// the widest of them.
SZvCtlElem* SizedLike(SZvCtlElem* button, std::initializer_list<const char*> captionKeys) {
  SZvCab* captions = ZvCabNewInner();
  for (const char* key : captionKeys) ZvCtlAddListItemToCab(captions, GetSystemMessage(key), ASAtomNull);
  // With this flag the button owns the caption list made above; nothing else here frees it.
  button->flags |= zvCtlFlag_OwnsItemList;
  ZvCtlElemSetItemList(captions, button);
  return button;
}

// The buttons between the trees are sized alike.
SZvCtlElem* ColumnButton(SZvCtlDialog* d, SZvCtlElem* parent, short id, const char* key, const char* tip,
                         ZvCtlActionCallback callback, SFlexibuttonTwoTreeInfo* twoTree) {
  // Every button of the column gets the same seven captions, so all come out with the same width
  // in any language. A button added to the column needs its caption in this list too.
  return SizedLike(ZvCtlBuildMessageButtonWithTip(d, parent, key, tip, zvCtlFlag_LoneButton, id, callback, twoTree),
                   {"common.button.edit", "common.button.movedown", "common.button.addarrow", "common.button.delarrow",
                    "common.button.moveup", "common.button.label", "common.button.addgroup"});
}

}  // namespace

// ---- Trees ----

SFlexibuttonTreeInfo* NewFlexibuttonTreeControl(SZvCtlDialog* d, std::uint32_t treeElemFlags, SZvCtlElem* parent,
                                                ASInt32 listKind, ASInt32 treeFlags, const char* exportKey) {
  // Only builds the elements. The rows come later, when the pull-down's after-load trigger calls
  // PulldownChanged. The caller still has to set twoTree, which the callbacks use.
  auto* tree = new SFlexibuttonTreeInfo;
  tree->listKind = listKind;
  tree->treeFlags = treeFlags;
  tree->exportKey = exportKey ? exportKey : "";
  const bool right = listKind == kFlexListRecord;
  // The dialog's private cabinet becomes the owner and deletes the tree together with the
  // description. The returned pointer, and the one given to the callbacks, hold no longer than
  // that.
  ZvCabPutPointerNamedType(ZvCtlGetDialogAnonPrivateCabinet(d), right ? "Right" : "Left", kTreeInfoType, tree,
                           &DestroyTreeInfo);
  if (treeFlags & kFlexTreeHasPulldown) {
    const bool panels = listKind == kFlexListOnePanel || listKind == kFlexListRecord;
    tree->rowElem = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
    ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1,
                       GetSystemMessage(panels ? "uivfctl2b.68" : "uivfctl2b.24"), tree->rowElem);
    tree->pulldownElem = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList | zvCtlFlag_SameRow,
                                            right ? kFlexEdRightPulldownId : kFlexEdLeftPulldownId, "", tree->rowElem);
    // At this point the tree has no panel name, so the list contains saved panels only.
    // FlexibuttonEditor replaces the right tree's list once the name is known.
    ZvCtlElemSetItemList(panels ? FlexibuttonPanelPulldownItems(tree) : FlexibuttonTreeListKindItemList(),
                         tree->pulldownElem);
    ZvCtlForceElementSize(200, 0, tree->pulldownElem);
    ZvCtlElemSetInitialToolTip(GetSystemMessage(panels ? "uivfctl2b.39" : "uivfctl2a.36"), tree->pulldownElem);
    if (!tree->exportKey.empty()) ZvCtlSetExportKeyListAtom(tree->exportKey.c_str(), tree->pulldownElem);
    // One function handles both triggers: the first load after the dialog opens and each later
    // choice.
    ZvCtlSetActionCallback(tree->pulldownElem, zvCtlTrigAfterLoad, &PulldownChanged, tree);
    ZvCtlSetActionCallback(tree->pulldownElem, zvCtlTrigSelChanged, &PulldownChanged, tree);
  }
  if (treeFlags & kFlexTreeHasFilter) {
    SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
    ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.desc.search"), row);
    tree->filterEdit = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, kFlexEdLeftFilterId, "", row);
    ZvCtlForceElementSize(100, 0, tree->filterEdit);
    // The limit is one less than the buffer FlexibuttonTreeControlUpdateTree reads the text into,
    // which leaves room for the terminator: 199 bytes for a buffer of 200.
    ZvCtlSetExportKeyEditString(".E4", static_cast<int>(kFilterBytes - 1), tree->filterEdit);
    SZvCtlElem* go = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_LoneButton, kFlexEdLeftGoId,
                                        GetSystemMessage("common.button.go"), row);
    ZvCtlSetActionCallback(go, zvCtlTrigClick, &FilterGo, tree);
    // Starts disabled, as there is no filter yet; each refill then enables it only while the field
    // has text.
    tree->showAllButton = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_LoneButton | zvCtlFlag_Disabled,
                                             kFlexEdLeftShowAllId, GetSystemMessage("common.button.showall"), row);
    ZvCtlSetActionCallback(tree->showAllButton, zvCtlTrigClick, &FilterShowAll, tree);
  }
  tree->treeElem = ZvCtlAddNewElement(d, zvCtlTree, treeElemFlags | zvCtlFlag_OwnsItemList,
                                      right ? kFlexEdRightTreeId : kFlexEdLeftTreeId, "", parent);
  ZvCtlForceElementSize(280, 340, tree->treeElem);
  // Both trees can be dragged from, but only a tree with the accepting flag takes drops from
  // outside, which here is the right one.
  tree->treeElem->flags2 |= zvCtlFlag2_DragSource;
  if (treeFlags & kFlexTreeAcceptsDrops) tree->treeElem->flags2 |= zvCtlFlag2_AcceptsExtDrop;
  ZvCtlSetActionCallback(tree->treeElem, zvCtlTrigAny, &TreeCallback, tree);
  return tree;
}

void FlexibuttonTreeControlUpdateTree(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, bool notify) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  // The list is made anew from the tree's kind, panel name and record, so any of these must be
  // changed before the call and not after it.
  ZvCabPtr items(FlexibuttonTreeListForControl(tree->listKind, tree->panelName ? tree->panelName->c_str() : nullptr,
                                               tree->record));
  if (tree->filterEdit) {
    char text[kFilterBytes] = "";
    MacCocoaDialogGetItemText(window, IdOf(window, tree->filterEdit), text, sizeof text);
    const bool filtered = *text != '\0';
    if (filtered) {
      ZvCabTreeItemListFilterForCaptionText(items.get(), text);
      // When the filter leaves no rows, a single explaining row takes their place.
      if (!ZvCabArrayCabAtPlace(items.get(), 0))
        ZvCtlAddListItemToCabForTree(items.get(), "Nothing matches filter. Click Show all", ASAtomFromString("XD"), 1);
    }
    MacCocoaControlEnableIf(window, IdOf(window, tree->showAllButton), filtered);
  }
  // Kept in the tree because ItemLine looks up the panel lines by row number; the list must stay
  // the one the rows were filled from.
  tree->items = std::move(items);
  ZvCtlFillTreeFromZvCab(window, data, tree->treeElem, tree->items.get(), true, false);
  // Only a tree whose record has an open preview has anyone to tell.
  if (notify && tree->record && tree->record->window) {
    SFlexibuttonTwoTreeInfo* twoTree = tree->twoTree;
    const bool updating = twoTree && twoTree->updating;
    // Marks the notice as the editor's own, so that DialogCallback does not refill the tree again
    // because of it. The old value is put back afterwards, which keeps an outer call's mark in
    // place.
    if (twoTree) twoTree->updating = true;
    NotifyFlexibuttonFlexInfoChanged(tree->record);
    if (twoTree) twoTree->updating = updating;
    // The notice can bring the preview to the front, so the editor asks to have the front place
    // back.
    NewUIVFCtl2IdleRequest_WindowToFront(window);
  }
}

ASAtom FlexibuttonNewPanelItemKey() { return ASAtomFromString(kNewPanelKey); }

SZvCab* FlexibuttonPanelPulldownItems(const SFlexibuttonTreeInfo* tree) {
  std::vector<std::string> names = SavedPanelDisplayNamesSorted();
  if (tree->panelName && !tree->panelName->empty()) {
    // The edited panel may not be saved yet.
    const std::string own = ShownName(*tree->panelName);
    // Added only when missing, so a saved panel is not listed twice, and inserted at its place in
    // the order.
    if (std::find(names.begin(), names.end(), own) == names.end())
      names.insert(std::upper_bound(names.begin(), names.end(), own), own);
  }
  SZvCab* list = ZvCabNewInner();
  const bool right = tree->listKind == kFlexListRecord;
  const std::string newPanel = GetSystemMessage("uivfctl2a.93");
  // In a long list the new-panel item is also offered at the top. With five names it appears once,
  // at the end; with six it appears at both ends.
  if (right && names.size() >= 6) ZvCtlAddListItemToCab(list, newPanel.c_str(), FlexibuttonNewPanelItemKey());
  for (const std::string& name : names) ZvCtlAddListItemToCab(list, name.c_str(), ASAtomFromString(name.c_str()));
  // The trailing blank makes this caption differ from the one at the top. The key is the same for
  // both, so the handlers treat them alike.
  if (right) ZvCtlAddListItemToCab(list, (newPanel + " ").c_str(), FlexibuttonNewPanelItemKey());
  // The caller takes over the list; in this code it goes to a pull-down that owns its items.
  return list;
}

void FlexibuttonTreeControlUpdatePanelList(SMacDialogInfo* window, SFlexibuttonTreeInfo* tree, bool updateTree) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !tree->pulldownElem) return;
  const int id = IdOf(window, tree->pulldownElem);
  // Read before the refill, which loses the selection, and selected again afterwards. If no item
  // has the key any more, the selection is whatever the refill left.
  const ASAtom key = ZvCtlGetSelectedPulldownItemKey(window, id);
  const bool panels = tree->listKind == kFlexListOnePanel || tree->listKind == kFlexListRecord;
  SZvCab* list = panels ? FlexibuttonPanelPulldownItems(tree) : FlexibuttonTreeListKindItemList();
  // The element keeps the list it shows.
  ZvCtlFillPulldownFromZvCab(window, data, tree->pulldownElem, list, true, true);
  SelectPulldownKey(window, tree, key);
  // Refills without telling the preview, since only the lists changed and not the record.
  if (updateTree) FlexibuttonTreeControlUpdateTree(window, tree, false);
}

void FlexibuttonTreeControlEnableDisableButtons(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree) {
  if (!window || !twoTree) return;
  const std::vector<int> right = SelectedIndexes(window, twoTree->rightTree);
  const bool leftSelected = !SelectedIndexes(window, twoTree->leftTree).empty();
  SFlexibuttonInfo* record = twoTree->rightTree->record;
  // Label and the two Move buttons work on a single element, so with none or several rows selected
  // they are all disabled.
  SFlexibuttonElem* one = right.size() == 1 ? FlexibuttonElemAtIndex(record, right.front()) : nullptr;
  bool downOk = false;
  if (one) {
    // A member of a group can always be moved down, even when it is the last element of the
    // record.
    if (one->inGroup && !one->isGroup) {
      downOk = true;
    } else {
      // A group moves with its members, so what counts is whether anything follows the last of
      // them. With a heading G, members A and B and nothing behind them, the search ends at B and
      // Move down stays disabled.
      SFlexibuttonElem* end = one;
      if (one->isGroup)
        while (end->next && !end->next->isGroup && end->next->inGroup) end = end->next;
      downOk = end->next != nullptr;
    }
  }
  // Adding needs one clear place: with several rows selected on the right there would be more than
  // one, with none the end is used.
  MacCocoaControlEnableIf(window, kFlexEdAddId, leftSelected && right.size() <= 1 && record);
  MacCocoaControlEnableIf(window, kFlexEdRemoveId, !right.empty());
  MacCocoaControlEnableIf(window, kFlexEdLabelId, one != nullptr);
  MacCocoaControlEnableIf(window, kFlexEdMoveUpId, one && one->prev);
  MacCocoaControlEnableIf(window, kFlexEdMoveDownId, downOk);
  MacCocoaControlEnableIf(window, kFlexEdNewGroupId, right.size() <= 1 && record);
}

// ---- Selection ----

bool FlexibuttonTwoTreeGetSelectedElemAndInfo(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree,
                                              SFlexibuttonElem** elementOut, SFlexibuttonInfo** recordOut,
                                              bool singleOnly) {
  // Both results are set before anything can fail. The record is given even when the function
  // returns false, so only the element depends on the selection.
  if (elementOut) *elementOut = nullptr;
  if (recordOut) *recordOut = twoTree->rightTree->record;
  const std::vector<int> selected = SelectedIndexes(window, twoTree->rightTree);
  if (selected.empty()) return false;
  // Several rows are refused with a message when the caller can handle just one; otherwise the
  // first selected row is used.
  if (singleOnly && selected.size() > 1) {
    ErrMessageUTF8(GetSystemMessage("uivfctl2b.16"));
    return false;
  }
  SFlexibuttonElem* e = FlexibuttonElemAtIndex(twoTree->rightTree->record, selected.front());
  if (elementOut) *elementOut = e;
  return e != nullptr;
}

void FlexibuttonTwoTreeSelectElem(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree, SFlexibuttonElem* element,
                                  SFlexibuttonInfo* record, bool highlight, bool updateButtons) {
  // An element of another record has no row in this tree. In that case, and for null, the
  // selection stays as it is, but the marks and buttons are still brought up to date.
  if (element && element->panel == record) {
    MacCocoaMenuEtcSetCurSel(window, kFlexEdRightTreeId, FlexibuttonElemIndex(element));
  }
  if (highlight) HighlightSelection(window, twoTree->rightTree);
  if (updateButtons) FlexibuttonTreeControlEnableDisableButtons(window, twoTree);
}

SFlexibuttonElem* FlexibuttonRightTreeTargetForAdd(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo* twoTree) {
  SFlexibuttonInfo* record = twoTree->rightTree->record;
  if (!record) return nullptr;
  const std::vector<int> selected = SelectedIndexes(window, twoTree->rightTree);
  // Without a selection, additions go to the end of the record; with several rows selected, the
  // first one counts.
  SFlexibuttonElem* target = selected.empty() ? record->last : FlexibuttonElemAtIndex(record, selected.front());
  // The automatic element stays last: additions go in front of it.
  while (target && target->isAutomatic) target = target->prev;
  // On a group heading the target moves to the group's last member, so the addition ends up at the
  // end of the group and not directly under the heading. With G, A and B and G selected, the
  // target is B.
  if (target && target->isGroup)
    while (target->next && !target->next->isGroup && target->next->inGroup) target = target->next;
  // Null when the record is empty or has nothing but automatic elements.
  return target;
}

// ---- Preview and reopening ----

void FlexibuttonEditPanelSetInitialExportCab(SMacDialogInfo* editorWindow, SFlexibuttonInfo* record) {
  SZvCtlData* data = ZvCtlDataForDialog(editorWindow);
  if (!record || !data) return;
  // The size stored in the dialog data is the starting value; the platform's own measurements are
  // written over it.
  int x = 0, y = 0, width = data->windowWidth, height = data->windowHeight;
  ZvCtlGetPlatform().GetDialogPos(editorWindow, &x, &y);
  ZvCtlGetPlatform().GetDialogInteriorSize(editorWindow, &width, &height);
  // One unit to the right of the editor: with the editor at 100 and 700 wide, the preview starts
  // at 801, level with its top edge.
  ZvCabPutInt(record->posCab.get(), "PosX", x + width + 1);
  ZvCabPutInt(record->posCab.get(), "PosY", y);
  // A record without a size of its own is sized by its content.
  ZvCabRemove(record->posCab.get(), ".Width");
  ZvCabRemove(record->posCab.get(), ".Height");
  // Both measures must be positive; a record with only one of them is sized by its content as
  // well.
  if (record->width > 0 && record->height > 0) {
    ZvCabPutInt(record->posCab.get(), ".Width", record->width);
    ZvCabPutInt(record->posCab.get(), ".Height", record->height);
  }
}

void TreeControlPostLoadHandleShowAfterEditing(SMacDialogInfo* window, SFlexibuttonTwoTreeInfo*, const char* name) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  // True when there is no name to ask about, or when the panel is already on the list to be
  // reopened. The check box would have no effect then, so the notice is shown in its place.
  // Exactly one of the two pages is visible afterwards.
  const bool notice = !name || !*name || ReopenPanelListContainsName(name);
  ZvCtlShowOrHideElemById(window, data, kFlexEdAfterEditingPageId, !notice);
  ZvCtlShowOrHideElemById(window, data, kFlexEdReopenNoticePageId, notice);
}

void TreeControlPostSaveHandleShowAfterEditing(const char* name) {
  // The check box counts only while it can be seen. When the notice has replaced it, or no editor
  // window is open, the stored setting decides, which is on by default.
  SFlexibuttonTwoTreeInfo* twoTree = gActive;
  const bool show = twoTree && twoTree->window && MacCocoaDialogItemIsVisible(twoTree->window, kShowAfterEditingId)
                        ? Checked(twoTree->window, kShowAfterEditingId)
                        : ZvCabGetBool(Settings(), "ShowAfterEditing", true);
  if (show && name) AddToReopenPanelList(name);
}

// ---- The editor ----

SFlexibuttonTwoTreeInfo* FlexibuttonEditorActive() { return gActive; }

// Must run before anything asks for the editor through the installed function.
void InstallFlexibuttonEditor() { SetFlexibuttonEditorProc(&FlexibuttonEditor); }

// Runs the editor as a modal dialog and returns true only for OK. The record is optional and stays
// the caller's property. All the work happens in the callbacks while the dialog runs; afterwards
// this function frees the trees and reopens the panels noted meanwhile.
bool FlexibuttonEditor(SFlexibuttonInfo* record, const char* name, SMacDialogInfo** windowOut) {
  SZvCab* settings = Settings();
  // The preview is opened by a queued request, so requests must be let through while the dialog
  // runs.
  SetPanelRequestsBlocked(false);
  // The name given by the caller goes before the record's own name. Without either the editor
  // starts unnamed.
  std::string panel = name ? name : (record && record->panelName ? *record->panelName : std::string());
  // The right pull-down loads its choice from this key, so the panel is preselected by writing its
  // shown name here before the dialog is made.
  if (!panel.empty()) ZvCabPutAtom(settings, "ToPulldown", ASAtomFromString(ShownName(panel).c_str()));
  if (ZvCabGetAtom(settings, "FromPulldown", ASAtomNull) == ASAtomNull)
    ZvCabPutAtom(settings, "FromPulldown", ASAtomFromString("E"));
  // Written only when missing, so that a user's choice to switch it off is kept.
  if (!ZvCabKnown(settings, "ShowPreview")) ZvCabPutBool(settings, "ShowPreview", true);
  if (!ZvCabKnown(settings, "ShowAfterEditing")) ZvCabPutBool(settings, "ShowAfterEditing", true);
  if (name) RequestCloseFlexibuttonDialogsForPanelName(name, true);

  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivfctl2a.71"), 0));
  SZvCtlDialog* d = dialog.get();
  // Owned by the dialog's private cabinet from the next statement on. The callbacks get the plain
  // pointer, so it must not be used after the dialog description is released.
  auto* twoTree = new SFlexibuttonTwoTreeInfo;
  ZvCabPutPointerNamedType(ZvCtlGetDialogAnonPrivateCabinet(d), "TwoTree", kTwoTreeInfoType, twoTree,
                           &DestroyTwoTreeInfo);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2a.69"), nullptr);
  SZvCtlElem* columns = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);

  // Left column.
  twoTree->leftColumn = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", columns);
  // Built without the multiple-selection flag, so the code for Add and for drags can count on one
  // selected item at most.
  twoTree->leftTree = NewFlexibuttonTreeControl(d, 0, twoTree->leftColumn, kFlexListEverything,
                                                kFlexTreeHasPulldown | kFlexTreeHasFilter, "FromPulldown");
  // The tree's callbacks reach the button states and the other tree through this link, so it must
  // be set before the dialog runs.
  twoTree->leftTree->twoTree = twoTree;
  ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", twoTree->leftColumn);
  ZvCtlBuildMessageButtonWithTip(d, twoTree->leftColumn, "common.button.settings", nullptr, zvCtlFlag_LoneButton,
                                 kFlexEdSettingsId, &SettingsClick, twoTree);

  // Button column.
  twoTree->buttonColumn = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", columns);
  ZvCtlSetExportKeyListAtom(
      ".EE1", ZvCtlElemSetItemList(ZvCabNewInner(),
                                   ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_Hidden | zvCtlFlag_OwnsItemList, -1,
                                                      "", twoTree->buttonColumn)));
  ZvCtlSetExportKeyBoolean(".EE2", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_Hidden, -1, "", twoTree->buttonColumn));
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", twoTree->buttonColumn)->spaceBefore = 60;
  twoTree->addButton = ColumnButton(d, twoTree->buttonColumn, kFlexEdAddId, "common.button.addarrow", "uivfctl2a.38",
                                    &AddClick, twoTree);
  twoTree->removeButton = ColumnButton(d, twoTree->buttonColumn, kFlexEdRemoveId, "common.button.delarrow",
                                       "uivfctl2a.43", &RemoveClick, twoTree);
  twoTree->moveUpButton = ColumnButton(d, twoTree->buttonColumn, kFlexEdMoveUpId, "common.button.moveup",
                                       "uivfctl2a.42", &MoveClick, twoTree);
  twoTree->moveDownButton = ColumnButton(d, twoTree->buttonColumn, kFlexEdMoveDownId, "common.button.movedown",
                                         "uivfctl2a.41", &MoveClick, twoTree);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", twoTree->buttonColumn);
  twoTree->labelButton = ColumnButton(d, twoTree->buttonColumn, kFlexEdLabelId, "common.button.label", "uivfctl2a.39",
                                      &LabelClick, twoTree);
  twoTree->newGroupButton = ColumnButton(d, twoTree->buttonColumn, kFlexEdNewGroupId, "common.button.addgroup",
                                         "uivfctl2a.37", &NewGroupClick, twoTree);

  // Right column.
  twoTree->rightColumn = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", columns);
  twoTree->rightTree = NewFlexibuttonTreeControl(d, zvCtlFlag_Multi, twoTree->rightColumn, kFlexListRecord,
                                                 kFlexTreeHasPulldown | kFlexTreeAcceptsDrops, "ToPulldown");
  SFlexibuttonTreeInfo* right = twoTree->rightTree;
  right->twoTree = twoTree;
  if (!panel.empty()) SetPanelName(right, panel);
  // Lent, so ownedRecord stays empty and DropRecord only forgets it. When the pull-down reports
  // its first choice, RightPulldownChanged finds this record in place and does not load the saved
  // one over it.
  right->record = record;
  // The pull-down's items know the panel's own name now.
  ZvCabDestroy(right->pulldownElem->itemList);
  // The element owned the first list, which is why that one is destroyed before the new list takes
  // its place.
  ZvCtlElemSetItemList(FlexibuttonPanelPulldownItems(right), right->pulldownElem);
  SZvCtlElem* saveRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", twoTree->rightColumn);
  SZvCtlElem* saveAs =
      SizedLike(ZvCtlBuildMessageButtonWithTip(d, saveRow, "common.button.saveas", "uivfctl2a.44", zvCtlFlag_LoneButton,
                                               kFlexEdSaveAsId, &SaveAsClick, twoTree),
                {"common.button.saveas", "common.button.deletepanel"});
  saveAs->flags |= zvCtlFlag_SameRow;
  ZvCtlBuildMessageButtonWithTip(d, saveRow, "common.button.deletepanel", "uivfctl2a.40", zvCtlFlag_LoneButton,
                                 kFlexEdDeleteId, &DeleteClick, twoTree);
  // Goes into the row of the right tree's pull-down, which NewFlexibuttonTreeControl has kept for
  // this.
  twoTree->showPreviewCheck = ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_SameRow, kFlexEdShowPreviewId,
                                                 GetSystemMessage("uivfctl2b.28"), right->rowElem);
  ZvCtlSetExportKeyBoolean("ShowPreview", true, twoTree->showPreviewCheck);
  ZvCtlSetActionCallback(twoTree->showPreviewCheck, zvCtlTrigChecked, &PreviewCheck, twoTree);
  ZvCtlSetActionCallback(twoTree->showPreviewCheck, zvCtlTrigUnchecked, &PreviewCheck, twoTree);
  // Shown first; TreeControlPostLoadHandleShowAfterEditing switches between this page and the
  // notice when a panel is loaded or saved.
  twoTree->afterEditingPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially,
                                                 kFlexEdAfterEditingPageId, "", twoTree->rightColumn);
  ZvCtlSetExportKeyBoolean("ShowAfterEditing", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kShowAfterEditingId,
                                              GetSystemMessage("uivfctl2b.27"), twoTree->afterEditingPage));
  twoTree->reopenNoticePage =
      ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kFlexEdReopenNoticePageId, "", twoTree->rightColumn);
  ZvCtlForceElementSize(
      280, 0,
      ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2b.65"), twoTree->reopenNoticePage));

  // OK and Cancel.
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, 1,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, &OkClick, twoTree);
  ZvCtlStock_CancelButton(d);
  // A hidden element that only carries callbacks for the triggers of the dialog as a whole.
  SZvCtlElem* carrier = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", nullptr);
  if (windowOut) ZvCtlSetActionCallback(carrier, zvCtlTrigAny, &ZvCtlCallbackAutoActiveDialogPtr, windowOut);
  ZvCtlSetActionCallback(carrier, zvCtlTrigAny, &DialogCallback, twoTree);

  // Set before the dialog runs, since saving looks for the check box through gActive, and restored
  // on every way out of the function.
  SFlexibuttonTwoTreeInfo* previous = gActive;
  gActive = twoTree;
  struct Restore {
    SFlexibuttonTwoTreeInfo* previous;
    ~Restore() { gActive = previous; }
  } restore{previous};
  int result = 0;
  {
    // An error drops the panels asked to reopen.
    auto forgetReopening = ScopeGuard([] {
      FlexibuttonReopenList().clear();
      gFlexibuttonReopenControlPanelAfterEditing = false;
    });
    // Lives in this inner block so that the running data is gone before the dialog description it
    // was made from is released.
    ZvCtlDataPtr data(ZvCtlCreateData(d));
    ZvCtlDataSetExportCab(data.get(), settings, settings);
    result = ZvCtlPlatformTestModal(data.get(), nullptr);
    // Reached only when the dialog ended normally. OK and Cancel both keep the list of panels to
    // reopen.
    forgetReopening.Dismiss();
  }
  // The trees, with the records they own, go with the description.
  dialog.reset();
  std::vector<std::string> reopen;
  // The shared list is emptied before any panel is opened, so names added while panels open go to
  // a fresh list and not into the one being walked through.
  reopen.swap(FlexibuttonReopenList());
  if (!reopen.empty()) {
    for (const std::string& again : reopen)
      OpenNamedFlexibuttonPanel(again.c_str(), kFlexDisplayPanelWindow, nullptr, true);
    // The control panel is asked for after the other panels, and the mark is cleared so that the
    // next run of the editor does not open it again.
    if (gFlexibuttonReopenControlPanelAfterEditing) NewUIVFCtl2IdleRequest_OpenControlPanel();
    gFlexibuttonReopenControlPanelAfterEditing = false;
  } else if (gFlexibuttonReopenControlPanelAfterEditing) {
    gFlexibuttonReopenControlPanelAfterEditing = false;
    NewUIVFCtl2IdleRequest_OpenControlPanel();
  }
  // Only the dialog's settings depend on OK. Panels saved while the editor was open stay saved and
  // have been reopened by now.
  if (result != 1) return false;
  CommitFlexibuttonsExportCab();
  return true;
}
