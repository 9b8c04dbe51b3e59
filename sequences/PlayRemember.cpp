// The play and remember dialogs: see PlayRemember.h.
#include "sequences/PlayRemember.h"

#include <cstring>
#include <vector>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdListDoc.h"
#include "commands/ExecuteCommand.h"
#include "commands/PalettePlace.h"
#include "commands/CmdListReplay.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"
#include "pdf/DateStamps.h"
#include "sequences/SequencesActions.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesElements.h"
#include "shell/ImpCommands.h"

namespace {

// Shared by both dialogs: it is the id of the play dialog's Close button and of the remember
// dialog's OK button, and DoRememberLast compares the modal result with it.
constexpr int kOkId = 1;
constexpr int kSequencesPicture = 141;
// The name field has a fixed id so that RememberOKCallback can find and focus it without holding
// an element pointer.
constexpr int kRememberNameId = 101;
// StartPlay both searches for an open window by this class name and gives it to the new dialog,
// which is what keeps the play dialog to a single window.
constexpr char kPlayClass[] = "VFPlayDialog";
// The history summary shown in the remember dialog, in bytes.
constexpr std::size_t kSummaryBytes = 201;

// The open play window, or null. The command pulldown's callback sets it on the init trigger and
// clears it on closing, so PlayDialogSelectCommand can use it from outside the dialog.
SMacDialogInfo* gPlayWindow = nullptr;

// State shared by the play dialog's callbacks. StartPlay allocates it, and the dialog's private
// cabinet holds it under the type name "SPlayInfo" with DestroyPlayInfo as its destructor. The
// element pointers are filled in while the dialog is built.
struct SPlayInfo {
  SSequencesElementInfo* sequences = nullptr;
  SZvCtlElem* command = nullptr;
  SZvCtlElem* name = nullptr;
  SZvCtlElem* dates = nullptr;
  SZvCtlElem* play = nullptr;
  SZvCtlElem* remove = nullptr;
};

// Gives 0 when the window has no dialog data or the element is null, so callers pass 0 on as the
// control id in those cases.
int IdOf(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data && elem ? ZvCtlPlatformGetElemControlId(data, elem) : 0;
}

// A missing stamp is formatted as an empty string, so the formatter does not receive a null
// pointer.
std::string DisplayStamp(SZvCab* list, const char* key) {
  const char* stamp = ZvCabGetString(list, key);
  char text[200] = "";
  FormatAcrobatTimeStampString(stamp ? stamp : "", -1, text, sizeof text);
  return text;
}

// The front document's history summary (empty when it has none).
std::string FrontHistorySummary(ZvCabPtr* list) {
  AVDoc view = AVAppGetActiveDoc();
  PDDoc doc = view ? AVDocGetPDDoc(view) : nullptr;
  if (doc == nullptr) return "";
  // The smart pointer owns the history from here on, so it is released on return unless the caller
  // asks for it below.
  ZvCabPtr history(PDDocGetCommandListAsZvCab(doc, nullptr));
  if (history == nullptr) return "";
  char summary[kSummaryBytes] = "";
  CommandList_DisplayCommands(history.get(), summary, sizeof summary);
  // Hands the history over only to a caller that passed a pointer. RememberOKCallback does,
  // because it stores the history; DoRememberLast passes null, because it needs just the text.
  if (list) *list = std::move(history);
  return summary;
}

// ---- Play dialog

ASAtom SelectedCommand(SMacDialogInfo* window, SPlayInfo* info) {
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, IdOf(window, info->command));
  return item ? ZvCabGetAtom(item, "E", ASAtomNull) : ASAtomNull;
}

// The caption itself is the result, since the memory functions look an item up by command atom and
// name text. No selection gives an empty string, which callers treat as nothing chosen.
std::string SelectedItemName(SMacDialogInfo* window, SPlayInfo* info) {
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, IdOf(window, info->name));
  const char* caption = item ? ZvCabGetString(item, "S") : nullptr;
  return caption ? caption : "";
}

// Reads the chosen item's stamps from memory and writes them into the dates text. With no command,
// no name or no such item it returns early and leaves the old text standing, which is why
// FillNames blanks the text first.
void ShowDates(SMacDialogInfo* window, SPlayInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const ASAtom command = SelectedCommand(window, info);
  const std::string name = SelectedItemName(window, info);
  if (data == nullptr || command == ASAtomNull || name.empty()) return;
  ZvCabPtr list(VFMemoryGetItemCopy(command, name.c_str()));
  if (list == nullptr) return;
  const std::string created = DisplayStamp(list.get(), "Stats:Created");
  const std::string updated = DisplayStamp(list.get(), "Stats:Updated");
  ZvCtlPlatformSetControlText(window, data, info->dates,
                              FormatSystemMessage("uiimp.mem.lastused", {created.c_str(), updated.c_str()}).c_str());
}

// Exports the dialog's current values into a temporary cabinet and reads "Mode" from it: 1 is a
// remembered item of a command, 2 is a sequence. A missing value counts as 1.
int PlayModeOf(SMacDialogInfo* window) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  return ZvCabGetInt(values.get(), "Mode", 1);
}

// Play and Delete act on the chosen item (or sequence): without one they
// are disabled rather than answering a click with a beep.
void EnablePlayButtons(SMacDialogInfo* window, SPlayInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  // Only the visible page counts. In mode 2 a chosen sequence is enough; in mode 1 both a command
  // and an item name are needed, so a command without remembered items leaves the buttons
  // disabled.
  const bool chosen = PlayModeOf(window) == 2
                          ? !SequencesElementsSelectedItemName(window, info->sequences).empty()
                          : SelectedCommand(window, info) != ASAtomNull && !SelectedItemName(window, info).empty();
  for (SZvCtlElem* button : {info->play, info->remove}) ZvCtlEnableOrDisableElem(window, data, button, chosen);
}

// Rebuilds the name list for the chosen command, then brings the dates and buttons in line with
// it. It must run after the command selection has changed, because it reads the command from the
// pulldown.
void FillNames(SMacDialogInfo* window, SPlayInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  // With no command chosen this is a new empty list, not null, so the pulldown is emptied by the
  // same call.
  SZvCab* names = ItemListOfAllNames(SelectedCommand(window, info));
  ZvCtlFillPulldownFromZvCab(window, data, info->name, names, true, true);
  const int id = IdOf(window, info->name);
  // Chooses the last item: three names give index 2, and an empty list gives -1.
  MacCocoaMenuEtcSetCurSel(window, id, MacCocoaMenuEtcCountItems(window, id) - 1);
  // Blanks the previous command's dates before ShowDates, which writes nothing when the new list
  // is empty.
  ZvCtlPlatformSetControlText(window, data, info->dates, "\n\n\n");
  ShowDates(window, info);
  EnablePlayButtons(window, info);
}

// The item the loaded values name ("Name", its key), when the command's list
// has it; the list's last item stays chosen otherwise.
void SelectStoredName(SMacDialogInfo* window, SPlayInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // A null atom stands for no dialog data, no loaded values or no stored name; in each case the
  // choice made by FillNames stays.
  const ASAtom stored = data && data->valueCab ? ZvCabGetAtom(data->valueCab, "Name", ASAtomNull) : ASAtomNull;
  if (stored == ASAtomNull || !PulldownSelectFromKey(window, data, info->name, stored)) return;
  // FillNames showed the dates of the last item, so they are shown again for the item selected
  // here.
  ShowDates(window, info);
  EnablePlayButtons(window, info);
}

// Serves five triggers of the command pulldown, all registered in StartPlay. Besides filling the
// lists it keeps gPlayWindow up to date, so the init and closing triggers must stay registered.
int CommandPulldownCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* info = static_cast<SPlayInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  switch (trigger) {
    case zvCtlTrigInit: gPlayWindow = window; break;
    case zvCtlTrigClosing: gPlayWindow = nullptr; break;
    case zvCtlTrigItemsFilled:
      // Passing false lists commands whether or not they have completed, since an item remembered
      // earlier can be played without running its command first.
      if (data) ZvCtlFillPulldownFromZvCab(window, data, info->command, ItemListOfAllVFCommands(false), true, true);
      break;
    case zvCtlTrigAfterLoad:
      // Nothing remembered yet: the first command.
      if (SelectedCommand(window, info) == ASAtomNull) PulldownSelectFirst(window, info->command);
      // The names must be in the pulldown before SelectStoredName can look for the stored key
      // among them.
      FillNames(window, info);
      // The item chosen last (or just remembered), while the command still has it.
      SelectStoredName(window, info);
      break;
    case zvCtlTrigSelChanged:
      // Changes that arrive while loadingDepth is not 0 are skipped; the after-load case fills the
      // names once the values are in place.
      if (data && data->loadingDepth == 0) FillNames(window, info);
      break;
    default: break;
  }
  return zvCtlCbGoOn;
}

// Choosing another item changes the stamps to show and may change whether Play and Delete have
// something to act on.
int NamePulldownCallback(SMacDialogInfo* window, int, int, void* userData) {
  ShowDates(window, static_cast<SPlayInfo*>(userData));
  EnablePlayButtons(window, static_cast<SPlayInfo*>(userData));
  return zvCtlCbGoOn;
}

// The two modes look at different choices, so switching between them can enable or disable the
// buttons without any selection changing.
int PlayModeCallback(SMacDialogInfo* window, int, int, void* userData) {
  EnablePlayButtons(window, static_cast<SPlayInfo*>(userData));
  return zvCtlCbGoOn;
}

// The sequence group's statistics follow every change of its choice.
void PlaySequenceChanged(SMacDialogInfo* window, void* userData, SSequencesElementInfo*) {
  EnablePlayButtons(window, static_cast<SPlayInfo*>(userData));
}

// Plays the chosen sequence in mode 2, or the chosen remembered item otherwise. Every path returns
// zvCtlCbStop, refusals included, so the dialog stays open for another play.
int PlayCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SPlayInfo*>(userData);
  if (PlayModeOf(window) == 2) {
    SequencesPlaybackProcessor(window, info->sequences, false);
    return zvCtlCbStop;
  }
  const ASAtom command = SelectedCommand(window, info);
  const std::string name = SelectedItemName(window, info);
  // A missing command is checked before a missing name because the name list depends on the
  // command, so the message names the first thing to choose.
  if (command == ASAtomNull) {
    ErrMessageUTF8(GetSystemMessage("dlg.play.error.2"));
    return zvCtlCbStop;
  }
  if (name.empty()) {
    DebugBeep();
    ZvCtlElemRefused(window, ZvCtlDataForDialog(window), info->name, GetSystemMessage("dlg.play.error.noitem"));
    return zvCtlCbStop;
  }
  // The pulldown shows the items as they were when it was filled, so the item is looked up again
  // before it is played.
  if (!VFMemoryItemExists(command, name.c_str())) {
    ErrMessageUTF8(GetSystemMessage("dlg.play.error.1"));
    return zvCtlCbStop;
  }
  VFMemoryPlaybackItem(command, name.c_str(), nullptr, "Velm:PlaybackItem");
  // The mark comes before ShowDates, which reads the item from memory again and so shows its
  // stamps as they stand after the play.
  VFMemoryMarkItemPlayed(command, name.c_str());
  ShowDates(window, info);
  return zvCtlCbStop;
}

// Deletes the chosen sequence or remembered item, depending on the mode. Like PlayCallback it
// returns zvCtlCbStop on every path.
int DeleteCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SPlayInfo*>(userData);
  if (PlayModeOf(window) == 2) {
    SequencesDeleteProcessor(window, info->sequences);
    return zvCtlCbStop;
  }
  const ASAtom command = SelectedCommand(window, info);
  const std::string name = SelectedItemName(window, info);
  if (command == ASAtomNull || name.empty()) {
    DebugBeep();
    ZvCtlElemRefused(window, ZvCtlDataForDialog(window), info->name, GetSystemMessage("dlg.play.error.noitem"));
    return zvCtlCbStop;
  }
  // Any answer but 1 leaves the item alone.
  if (ConfirmMessageUTF8(GetSystemMessage("uiimp.mem.confirm.deleteselectedaction"), 1) != 1) return zvCtlCbStop;
  // The backup has to precede the deletion to contain the item, and it follows the question so
  // that a declined deletion does not cause one.
  SequencesPerformAutobackupOncePerRun();
  VFMemoryDeleteItem(command, name.c_str());
  // Refills the list and chooses its last item: deleting B from A, B, C leaves C chosen. Deleting
  // the only item leaves no name, and the buttons are disabled.
  FillNames(window, info);
  return zvCtlCbStop;
}

// Attached to the closing trigger of the intro text and not to a button, so storing the values
// does not depend on a click on Close.
int PlayClosingCallback(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data && data->valueCab) {
    // The position goes into the dialog's values first, so that the merge below saves it under
    // "Last:Play" with the rest.
    ZvCtlStorePos(window, data);
    MergeAndStoreVFParameters("Last:Play", data->valueCab);
  }
  return zvCtlCbGoOn;
}

// The private cabinet holds a void pointer, so the cast is needed for delete to run the destructor
// of SPlayInfo.
void DestroyPlayInfo(void* pointer) { delete static_cast<SPlayInfo*>(pointer); }

// ---- Remember dialog

// The item just remembered becomes the play dialog's choice: selected in the
// open dialog, and stored as its last values ("Mode" 1, "Command", "Name"),
// so that the dialog opened next opens on it.
void PlayChooseRemembered(ASAtom command, const char* name) {
  ZvCabPtr choice(ZvCabNewInner());
  ZvCabPutInt(choice.get(), "Mode", 1);
  ZvCabPutAtom(choice.get(), "Command", command);
  // The caller knows the item by its text, but "Name" is stored as a key atom. The item with the
  // same caption supplies the atom; when none matches, "Name" is left out of the choice.
  ZvCabPtr names(ItemListOfAllNames(command));
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(names.get())) {
    const char* caption = ZvCabGetString(item.cab, "S");
    if (caption && std::strcmp(caption, name) == 0)
      ZvCabPutAtom(choice.get(), "Name", ZvCabGetAtom(item.cab, "E", ASAtomNull));
  }
  // Stored before the window is updated, because PlayDialogSelectCommand does nothing when no play
  // dialog is open.
  MergeAndStoreVFParameters("Last:Play", choice.get());
  PlayDialogSelectCommand(command, name);
}

// Lives on the stack of DoRememberLast, which is enough because that function does not return
// until its modal dialog has ended.
struct SRememberInfo {
  SSequencesElementInfo* sequences = nullptr;
  std::string summary;
};

// Checks the entries and stores either a command's last parameters (mode 1) or the front
// document's history (mode 2). A refusal returns zvCtlCbStop and keeps the dialog open;
// zvCtlCbVerifyStoreEnd is returned only after the item has been added.
int RememberOKCallback(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  const char* name = ZvCabGetString(values.get(), "Name");
  const bool named = name != nullptr && *name != '\0';
  // A null text means no further message is shown, as after a declined question or a failed add;
  // the focus still moves to the name field.
  auto refuse = [&](const char* text) {
    if (text) ErrMessageUTF8(text);
    MacCocoaDialogSelectEditItem(window, kRememberNameId);
    return zvCtlCbStop;
  };
  // An empty name is said beside the name field, which takes the focus.
  auto refuseName = [&] {
    SZvCtlData* data = ZvCtlDataForDialog(window);
    ZvCtlRefuseElem(window, data, ZvCtlPlatformGetElemFromControlId(data, kRememberNameId),
                    GetSystemMessage("uiimp.mem.entername"));
    return zvCtlCbStop;
  };
  // Any mode other than 2, a missing one included, is handled as the first mode.
  if (ZvCabGetInt(values.get(), "Mode", 1) != 2) {
    const ASAtom command = ZvCabGetAtom(values.get(), "Command", ASAtomNull);
    if (command == ASAtomNull) return refuse(GetSystemMessage("uiimp.mem.noactiontype"));
    if (!HasCommandCompleted(CmdKeyToImpositionCommand(command)))
      return refuse(GetSystemMessage("uiimp.mem.actionnotdone"));
    if (!named) return refuseName();
    const bool hide = ZvCabGetBool(values.get(), "HideUI", false);
    // The record is built before the question about reusing the name. If the user declines, the
    // smart pointer releases it and nothing has been stored.
    ZvCabPtr record(VFSingleCommandFromLast(command, hide ? kCmdUINone : kCmdUIFull));
    if (VFMemoryItemExists(command, name) &&
        ConfirmMessageUTF8(FormatSystemMessage("uiimp.mem.confirm.reusename", {name}).c_str(), 1) != 1)
      return refuse(nullptr);
    const char* prompt = ZvCabGetString(values.get(), "PromptText");
    // The flag and the text are written together, and only when the text is not empty, so a record
    // does not get a prompt flag from here without something to show.
    if (ZvCabGetBool(values.get(), "DoPrompt", false) && prompt && *prompt) {
      ZvCabPutBool(record.get(), "DoPrompt", true);
      ZvCabPutStringCopy(record.get(), "PromptText", prompt);
    }
    // Placed after the last check and question, so a refused entry does not cause a backup, and
    // before the first change to the memory.
    SequencesPerformAutobackupOncePerRun();
    // A command's items are kept in a category whose key is the command atom itself; the same atom
    // is used above to test whether the name exists.
    const ASAtom category = VFMemoryGetOrAddCategoryByKeyAndName(command, ASAtomGetString(command), true);
    // release() gives up ownership of the record whatever the result, so it must not be used after
    // this call.
    if (!VFMemoryAddItem2(category, name, record.release(), nullptr)) return refuse(nullptr);
    // Needs the item to be in memory already, because it looks up the new item's key by its name.
    PlayChooseRemembered(command, name);
    return zvCtlCbVerifyStoreEnd;
  }
  ZvCabPtr history;
  // Reads the history afresh instead of relying on the summary shown in the dialog, and keeps the
  // cabinet for storing below. An empty summary is refused even if a history exists.
  if (FrontHistorySummary(&history).empty()) return refuse(GetSystemMessage("uivf.seq.2.6"));
  const ASAtom listKey = ZvCabGetAtom(values.get(), "Type", kVFNoCategory);
  // The target must be a chosen category, not an OEM one, and must still exist in memory.
  const bool library =
      listKey != kVFNoCategory && !VFCategoryListKeyIsOem(listKey) && VFMemoryCategoryExistsByKey(listKey);
  if (!library) {
    // Does not go through refuse, which would move the focus to the name field although the
    // category is what has to be chosen.
    ErrMessageUTF8(GetSystemMessage("hf.err.choose.category"));
    return zvCtlCbStop;
  }
  if (!named) return refuseName();
  // Same question as in the first mode, but the name is looked up in the chosen category and not
  // under a command.
  if (VFMemoryItemExists(listKey, name) &&
      ConfirmMessageUTF8(FormatSystemMessage("uiimp.mem.confirm.reusename", {name}).c_str(), 1) != 1)
    return refuse(nullptr);
  SequencesPerformAutobackupOncePerRun();
  // A library that could not be written said why; the dialog stays open.
  if (!VFMemoryAddItem2(listKey, name, history.release(), nullptr)) return refuse(nullptr);
  return zvCtlCbVerifyStoreEnd;
}

}  // namespace

// ---- Item lists

SZvCab* ItemListOfAllVFCommands(bool completedOnly) {
  // The caller takes over this list. It is returned empty, not null, when there is no command
  // collection, so the pulldowns can use it without a check.
  SZvCab* list = ZvCabNewInner();
  SZvCab* collection = GetDefaultCmdColl();
  if (collection == nullptr) return list;
  // The enumeration takes a plain function and a user pointer, so the list and the filter travel
  // in this local struct.
  struct Walk {
    SZvCab* list;
    bool completedOnly;
    static ASInt32 Proc(SZvCab* coll, const char* key, EZvCabValueType type, void* user) {
      auto* w = static_cast<Walk*>(user);
      // The collection holds other entries besides commands: values that are not cabinets and
      // these two named cabinets are passed over. The result is 1 for skipped entries too, just as
      // for listed ones.
      if (type != zvCabTypeCab || std::strcmp(key, "_CollectionIdentity") == 0 || std::strcmp(key, "_Features") == 0)
        return 1;
      const char* name = ZvCabGetString(ZvCabGetCab(coll, key), "Name");
      const ASAtom atom = ASAtomFromString(key);
      // An entry without a name has nothing to show in a pulldown. The completion test is made
      // only when completedOnly is set.
      if (name == nullptr || (w->completedOnly && !HasCommandCompleted(CmdKeyToImpositionCommand(atom)))) return 1;
      ZvCtlAddListItemToCab(w->list, name, atom);
      return 1;
    }
  } walk{list, completedOnly};
  ZvCabConstEnum(collection, &Walk::Proc, &walk);
  // Sorting waits until the enumeration has added its last entry.
  ZvCtlSortItemList(list);
  return list;
}

// Returns a new list that the caller must own: FillNames passes it to the pulldown,
// PlayChooseRemembered holds it in a smart pointer. A null key gives an empty list.
SZvCab* ItemListOfAllNames(ASAtom commandKey) {
  if (commandKey == ASAtomNull) return ZvCabNewInner();
  return ItemListOfNonBuiltinNames(commandKey, nullptr);
}

// ---- Play dialog

SMacDialogInfo* PlayDialogWindow() { return gPlayWindow; }

// Brings an open play dialog to the given command and item, and does nothing when none is open. A
// null name leaves the last item chosen, as FillNames selects it.
void PlayDialogSelectCommand(ASAtom commandKey, const char* name) {
  SMacDialogInfo* window = gPlayWindow;
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr) return;
  // The window alone does not lead to the callbacks' state, so it is fetched from the dialog's
  // private cabinet. The type name must match the one StartPlay stores it under.
  const std::vector<SZvCabArrayPointer> held =
      ZvCabArrayPointers(ZvCtlGetDialogAnonPrivateCabinet(data->dialog), "SPlayInfo");
  if (held.empty() || held.front().pointer == nullptr) return;
  auto* info = static_cast<SPlayInfo*>(held.front().pointer);
  // The order matters: FillNames reads the command chosen here, and the name can be selected only
  // once its list is filled.
  PulldownSelectFromKey(window, data, info->command, commandKey);
  FillNames(window, info);
  if (name) PulldownSelectFromString(window, data, info->name, name, false);
  // Repeated after FillNames because the selected name may differ from the last item it showed.
  ShowDates(window, info);
  EnablePlayButtons(window, info);
}

// Opens the modeless play dialog, or brings the open one to the front, and returns 1 either way.
ASBool StartPlay(ASInt16) {
  if (SMacDialogInfo* open = ZvCtlModelessDialogByClass(kPlayClass)) {
    ZvCtlGetPlatform().WindowToFront(open);
    return 1;
  }
  // Not held by a smart pointer: the values become the dialog's export cabinet and have to outlive
  // this function, and the flags below have them destroyed on close.
  SZvCab* values = LoadVFParametersNoNull("Last:Play");
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.play.title"), zvCtlDialogFlag_DestroyDialogOnClose |
                                                                           zvCtlDialogFlag_DestroyDataOnClose |
                                                                           zvCtlDialogFlag_DestroyExportCabOnClose);
  d->modelessClassName = kPlayClass;
  // On the heap, because the callbacks use it long after this function has returned; the private
  // cabinet takes ownership on the next line.
  auto* info = new SPlayInfo;
  ZvCabPutPointerNamedType(ZvCtlGetDialogAnonPrivateCabinet(d), "", "SPlayInfo", info, &DestroyPlayInfo);
  // Registered with info as its user data, so info must exist first; PlaySequenceChanged gets it
  // back on each change of the sequence choice.
  info->sequences = NewSequencesElementInfo(d, PlaySequenceChanged, info, "Type", ".Name", false,
                                            GetSystemMessage("uivf.seq.defaultcategory"));
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
  SZvCtlElem* intro = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.play.1"), nullptr);
  ZvCtlSetActionCallback(intro, zvCtlTrigClosing, PlayClosingCallback, nullptr);
  SZvCtlElem* one =
      ZvCtlBuildMessageIntRadio(d, nullptr, "Mode", 1, "uiimp.mem.mode.1", zvCtlFlag_SameRow | zvCtlFlag_Initially);
  SZvCtlElem* two = ZvCtlBuildMessageIntRadio(d, nullptr, "Mode", 2, "uiimp.mem.mode.2");
  for (SZvCtlElem* mode : {one, two}) ZvCtlSetActionCallback(mode, zvCtlTrigChecked, PlayModeCallback, info);
  SZvCtlElem* page1 = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  // Each radio button shows its own group box, so the command page and the sequence page share the
  // dialog without being visible together.
  ZvCtlSetActionVisibleIfCheckedElem(one, page1);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.play.2"), page1);
  info->command = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", page1);
  ZvCtlForceElementSize(250, 0, info->command);
  // "Command" and "Name" are exported as atoms, the form in which PlayChooseRemembered stores them
  // and SelectStoredName reads them back.
  ZvCtlSetExportKeyListAtom("Command", info->command);
  for (int trigger : {zvCtlTrigInit, zvCtlTrigClosing, zvCtlTrigItemsFilled, zvCtlTrigAfterLoad, zvCtlTrigSelChanged})
    ZvCtlSetActionCallback(info->command, trigger, CommandPulldownCallback, info);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.play.3"), page1);
  info->name = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", page1);
  ZvCtlForceElementSize(250, 0, info->name);
  ZvCtlSetExportKeyListAtom("Name", info->name);
  ZvCtlSetActionCallback(info->name, zvCtlTrigSelChanged, NamePulldownCallback, info);
  info->dates = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "\n\n\n", page1);
  ZvCtlForceElementSize(350, 0, info->dates);
  SZvCtlElem* page2 = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(two, page2);
  // The play dialog shows the category, the sequence and its statistics; the remember dialog asks
  // for the category alone, since it creates the entry.
  SequencesDialogElements(d, page2, kSeqElemCategory | kSeqElemSequence | kSeqElemStats, info->sequences);
  // Play is the default button (Return plays the chosen item) without
  // closing the window; while nothing is chosen it is disabled and Close
  // takes Return.
  info->play = ZvCtlAddNewElement(
      d, zvCtlPushButton,
      zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, -1,
      GetSystemMessage("dlg.play.5"), nullptr);
  ZvCtlSetActionCallback(info->play, zvCtlTrigClick, PlayCallback, info);
  info->remove = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, -1,
                                    GetSystemMessage("dlg.play.6"), nullptr);
  ZvCtlSetActionCallback(info->remove, zvCtlTrigClick, DeleteCallback, info);
  SZvCtlElem* close = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor, kOkId,
                                         GetSystemMessage("common.button.close"), nullptr);
  ZvCtlSetActionId(close, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kOkId);
  SZvCtlData* data = ZvCtlCreateData(d);
  // "Last:Play" keeps the window's place too: it opens where it was closed.
  VFCommandPaletteSetExportCab(data, values);
  ZvCtlPlatformTestModeless(data, nullptr);
  return 1;
}

// ---- Remember dialog

ASBool DoRememberLast(ASInt16) {
  // Runs the modal remember dialog and returns true when it ended with OK. Unlike the play
  // dialog's, its objects belong to this function and are released when it returns.
  ZvCabPtr values(LoadVFParametersNoNull("Last:Record"));
  SRememberInfo info;
  info.summary = FrontHistorySummary(nullptr);
  if (info.summary.empty()) info.summary = GetSystemMessage("uivf.seq.2.6");
  // Without a latest keyed command there is nothing to record, so the function reports that and
  // returns before building a dialog.
  const ASAtom latest = ImpositionCommandToCmdKey(LatestKeyedImpositionCommand());
  if (latest == ASAtomNull) {
    ErrMessageUTF8(GetSystemMessage("uiimp.mem.nothingtorecord"));
    MergeAndStoreVFParameters("Last:Record", values.get());
    return false;
  }
  // Overrides the stored values before they are loaded: the dialog opens on the latest command
  // with an empty name, whatever was entered last time.
  ZvCabPutAtom(values.get(), "Command", latest);
  ZvCabPutStringCopy(values.get(), "Name", "");

  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.remember.title"), 0));
  SZvCtlDialog* d = dialog.get();
  info.sequences = NewSequencesElementInfo(d, nullptr, nullptr, "Type", ".Name", false,
                                           GetSystemMessage("uivf.seq.defaultcategory"));
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.remember.1"), nullptr);
  SZvCtlElem* one = ZvCtlBuildMessageIntRadio(d, nullptr, "Mode", 1, "dlg.remember.mode.1", zvCtlFlag_Initially);
  SZvCtlElem* two = ZvCtlBuildMessageIntRadio(d, nullptr, "Mode", 2, "dlg.remember.mode.2");
  SZvCtlElem* summary = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Feedback, -1, info.summary.c_str(), nullptr);
  ZvCtlForceElementSize(400, 0, summary);
  SZvCtlElem* page1 = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(one, page1);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.remember.2"), page1);
  SZvCtlElem* command = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", page1);
  // Passing true limits the choice to completed commands, because RememberOKCallback stores a
  // command's last parameters and refuses one that has not completed.
  ZvCtlElemSetItemList(ItemListOfAllVFCommands(true), command);
  ZvCtlForceElementSize(250, 0, command);
  ZvCtlSetExportKeyListAtom("Command", command);
  SZvCtlElem* page2 = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(two, page2);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.remember.22"), page2);
  SequencesDialogElements(d, page2, kSeqElemCategory, info.sequences);
  // One name field serves both modes (its label is the first mode's).
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.remember.3"), nullptr);
  SZvCtlElem* name = ZvCtlAddNewElement(d, zvCtlEditText, 0, kRememberNameId, "", nullptr);
  ZvCtlForceElementSize(300, 0, name);
  ZvCtlSetExportKeyEditString("Name", 0, name);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.remember.4"), nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  // A pointer to a local is enough here, because the modal run below ends before info goes out of
  // scope.
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, RememberOKCallback, &info);
  ZvCtlStock_CancelButton(d);
  // Declared after the dialog and the values, so it is destroyed before both of them.
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  const bool stored = ZvCtlPlatformTestModal(data.get(), nullptr) == kOkId;
  // Runs after OK and Cancel alike; the return value alone tells the caller which it was.
  MergeAndStoreVFParameters("Last:Record", values.get());
  return stored;
}
