// The sequences dialog: see SequencesDialog.h.
#include "sequences/SequencesDialog.h"

#include <string>

#include "commands/ExecuteCommand.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvPlatformUI.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPlatform.h"
#include "sequences/SequencesActions.h"
#include "sequences/SequencesElements.h"
#include "shell/GeneralPrefs.h"
#include "shell/TabbedDialogs.h"

namespace {

// Used both to find an open dialog and to name a new one. The two must match, or a second window
// would open.
constexpr char kSequencesClass[] = "VFSequencesDialog";
constexpr int kSequencesPicture = 141;
// This page and the messages page share one place in the dialog; SequencesDialogShowPlayResults
// shows one and hides the other.
constexpr int kStatsPageId = 105;
constexpr int kMessagesPageId = 106;
constexpr int kMessagesListId = 104;
// The copied messages are cut to this many bytes, on a whole character.
constexpr std::size_t kLongestCopiedMessages = 60000;

// Set at the init trigger and cleared at closing together with the state below, so null means that
// no sequences dialog is open.
SMacDialogInfo* gSequencesWindow = nullptr;
// The element group of the open dialog.
SSequencesElementInfo* gSequencesState = nullptr;

// The dialog's values for the run: "Last:Sequences" the first time.
SZvCab* SequencesValues() {
  // Loaded once and then kept, so reopening the dialog starts from the values in memory and
  // doesn't read the parameters again.
  static SZvCab* values = LoadVFParametersNoNull("Last:Sequences");
  return values;
}

// The messages of the last batch play, kept for copying.
ZvCabPtr& LastMessages() {
  static ZvCabPtr messages;
  return messages;
}

// Serves both ends of the dialog's life. Opening publishes the window and state to the rest of the
// program; closing saves the values and withdraws both pointers.
int OpenCloseCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  if (trigger == zvCtlTrigInit) {
    gSequencesWindow = window;
    gSequencesState = state;
    TabbedVFDialogOpening(window, kSwitchedSequences);
    return zvCtlCbGoOn;
  }
  if (trigger != zvCtlTrigClosing) return zvCtlCbGoOn;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data && data->valueCab) {
    // The order matters: the elements are written to the cabinet first, then the selected name is
    // added, and only then is the whole merged into "Last:Sequences". With nothing selected,
    // "Name" isn't touched.
    ZvCtlStoreElementsToCab(window, data, true);
    const std::string name = SequencesElementsSelectedItemName(window, state);
    if (!name.empty()) ZvCabPutStringCopy(data->valueCab, "Name", name.c_str());
    MergeAndStoreVFParameters("Last:Sequences", data->valueCab);
  }
  TabbedVFDialogClosing(window);
  // Cleared before the dialog and its data go away, so SequencesDialogWindow and
  // SequencesDialogState don't hand out dead pointers.
  gSequencesWindow = nullptr;
  gSequencesState = nullptr;
  return zvCtlCbGoOn;
}

int CopyMessagesCallback(SMacDialogInfo*, int, int, void*) {
  std::string text;
  // Reads the kept messages and not the list box, so the copy has each text in full, one per line.
  for (const SZvCabArrayCab& message : ZvCabArrayCabs(LastMessages().get())) {
    const char* line = ZvCabGetString(message.cab, "S");
    if (line) text += std::string(line) + "\n";
  }
  // Text within the limit keeps its length. Longer text ends at or just below 60000 bytes, for
  // example at 59999 if a two-byte character would straddle the limit.
  text.resize(UTF8CutLength(text.c_str(), text.size(), kLongestCopiedMessages));
  // The beep covers both an empty text and a clipboard that refused it.
  if (text.empty() || !MacNSCopyUtf8ToClipboard(text.c_str())) DebugBeep();
  return zvCtlCbStop;
}

}  // namespace

void SequencesDialogShowPlayResults(SMacDialogInfo* window, SZvCab* messages) {
  // Ownership is taken before any check, so the messages are freed even when the function returns
  // early without a dialog.
  ZvCabPtr adopted(messages);
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  // The window may be another dialog that hosts the same element group. Without the messages list
  // there is no place to show results.
  if (data == nullptr || ZvCtlElemFromId(data, kMessagesListId) == nullptr) return;
  // Must be noted before the move below, which leaves the local pointer null.
  const bool any = adopted != nullptr;
  // Replaces the previous play's messages even when there are none now, so Copy can't return old
  // text.
  LastMessages() = std::move(adopted);
  if (any) {
    // The list box gets its own items, built from the texts; the kept messages stay separate for
    // copying.
    SZvCab* items = ZvCabNewInner();
    for (const SZvCabArrayCab& message : ZvCabArrayCabs(LastMessages().get()))
      if (const char* line = ZvCabGetString(message.cab, "S")) ZvCtlAddListItemToCab(items, line, ASAtomNull);
    ZvCtlFillListBoxFromZvCab(window, data, ZvCtlElemFromId(data, kMessagesListId), items, true, true);
  }
  // Exactly one of the two pages is visible: messages after a batch play that reported some,
  // otherwise the statistics.
  ZvCtlShowOrHideElemById(window, data, kStatsPageId, !any);
  ZvCtlShowOrHideElemById(window, data, kMessagesPageId, any);
}

SMacDialogInfo* SequencesDialogWindow() { return gSequencesWindow; }

// Does nothing when the dialog isn't open. The globals aren't cleared here; that is left to the
// closing trigger.
void CloseSequencesDialog() {
  if (SMacDialogInfo* window = gSequencesWindow) {
    if (SZvCtlData* data = ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, 2);
  }
}

ASBool StartSequencesDialog(ASInt16) {
  // An open dialog is brought to the front and keeps its state; nothing below runs.
  if (SMacDialogInfo* open = ZvCtlModelessDialogByClass(kSequencesClass)) {
    ZvCtlGetPlatform().WindowToFront(open);
    return true;
  }
  const char* defaultName = GetSystemMessage("uivf.seq.defaultcategory");
  const ASAtom defaultKey = VFMemoryGetOrAddCategoryByName(defaultName, false);
  SZvCab* values = SequencesValues();
  // Only a missing category is filled in, so a choice remembered from an earlier run wins over the
  // default category.
  if (!ZvCabKnown(values, "Type")) ZvCabPutAtom(values, "Type", defaultKey);
  // One tabbed main dialog is open at a time.
  CloseAllTabbedVFDialogs();

  // Both flags hand the dialog and its data to the close, so nothing here frees them.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.sequences.title"),
                                   zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  d->modelessClassName = kSequencesClass;
  ZvCtlDialogSuggestSize(d, 350, 200);
  // The state is created before the elements because each group of them, and the open and close
  // callback, is given this same pointer.
  SSequencesElementInfo* state = NewSequencesElementInfo(d, nullptr, nullptr, "Type", ".Name", false, defaultName);
  TabbedVFDialogControl(d, nullptr, kImpSequences);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
  SZvCtlElem* intro = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.sequences.1"), nullptr);
  // The two triggers belong to the dialog as a whole, but callbacks hang on elements, so the intro
  // text carries them.
  ZvCtlSetActionCallback(intro, zvCtlTrigInit, OpenCloseCallback, state);
  ZvCtlSetActionCallback(intro, zvCtlTrigClosing, OpenCloseCallback, state);
  std::uint32_t rows = kSeqElemCategory | kSeqElemSequence;
  // The search row is left out in the classic mode.
  if (!gVFClassic4) rows |= kSeqElemSearch;
  SequencesDialogElements(d, nullptr, rows, state);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  SequencesDialogElements(d, nullptr, kSeqElemStats | kSeqElemStatsNote, state);
  // The elements that follow name this page as their parent, so showing or hiding it switches the
  // text, the Copy button and the list together.
  SZvCtlElem* messages = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kMessagesPageId, "", nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.sequences.4"), messages);
  SZvCtlElem* copy = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("common.button.copy"), messages);
  ZvCtlSetActionCallback(copy, zvCtlTrigClick, CopyMessagesCallback, nullptr);
  // The list owns its items, which lets each batch play hand over a new set.
  ZvCtlForceElementSize(300, 100,
                        ZvCtlAddNewElement(d, zvCtlList, zvCtlFlag_OwnsItemList, kMessagesListId, "", messages));
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  SequencesDialogElements(d, nullptr, kSeqElemCreate, state);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  // Renaming, copying, moving and deleting are on the sequences manager's
  // manage page, which Manage opens.
  SequencesDialogElements(d, nullptr, kSeqElemPlay | kSeqElemEdit | kSeqElemManage, state);
  SZvCtlData* data = ZvCtlCreateData(d);
  // The window takes the place the tabbed dialogs share.
  ZvCtlDataSetExportCab(data, values, ImposingTabbedVFDialogPosCabinet());
  ZvCtlPlatformTestModeless(data, nullptr);
  return true;
}

SSequencesElementInfo* SequencesDialogState() { return gSequencesState; }
