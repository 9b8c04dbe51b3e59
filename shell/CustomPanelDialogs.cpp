// Custom panels: the small modal dialogs around panels; see CustomPanelEdit.h.
#include "shell/CustomPanelEdit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "shell/ControlPanel.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/PanelRequests.h"
#include "shell/TabbedDialogs.h"

namespace {

// Field limit for a typed panel name, cast to the int the edit field takes. The name buffers in
// CustomPanelEdit.cpp are sized from the same constant plus one byte for the terminating null.
constexpr int kNameLength = static_cast<int>(kPanelNameMaxBytes);

// The saved panel names as shown, sorted.
SZvCab* SavedPanelCaptionList() {
  // Each item's caption and key are made from the same shown name, so what the pull-down exports
  // is a shown name too; it has to go through InternalName before the panel's lines are looked up.
  SZvCab* list = ZvCabNewInner();
  for (const std::string& name : SavedPanelDisplayNamesSorted())
    ZvCtlAddListItemToCab(list, name.c_str(), ASAtomFromString(name.c_str()));
  return list;
}

// The stored name of a shown caption.
std::string InternalName(const char* caption) { return caption ? PanelTranslateDisplayToInternal(caption) : ""; }

// Copies text into a caller's buffer and ends it with a null. The limit handed to UTF8CutLength is
// size - 1, which keeps the last byte for the null: a buffer of 100 gets at most 99 bytes of text.
// A size of 0 returns first, since size - 1 would wrap to a huge number and there is no room even
// for the null.
void CopyOut(char* buffer, std::size_t size, const std::string& text) {
  if (size == 0) return;
  const std::size_t n = UTF8CutLength(text.c_str(), text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The new-panel dialog's OK: the name loses TAB, CR and LF; an empty name, a
// missing choice or a declined replacement keeps the dialog open.
int CreatePanelOkClick(SMacDialogInfo* window, int, int, void*) {
  // The click exports into a scratch cabinet that is freed on return, so the checks see the values
  // entered without going through the caller's settings.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  std::string name = ZvCabGetString(values.get(), ".E1") ? ZvCabGetString(values.get(), ".E1") : "";
  FlexibuttonBlankOutLineBreaks(name.data());
  // The cleaned name goes back into the scratch cabinet because CreatePanelRequestAcceptable reads
  // it from there, both for its empty test and for its search among the saved panels.
  ZvCabPutStringCopy(values.get(), ".E1", name.c_str());
  // An empty name is said beside the name field, which takes the focus.
  if ((name.empty() || name == " ") &&
      ZvCtlRefuseKey(window, ZvCtlDataForDialog(window), ".E1", GetSystemMessage("uivfctl2b.56")))
    return zvCtlCbStop;
  // An empty name also gets here when ZvCtlRefuseKey returned false; the check then shows the
  // message itself, so the dialog stays open either way.
  return CreatePanelRequestAcceptable(values.get()) ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

// The categories of the library with the all-categories item last.
SZvCab* CategoryListWithAll() {
  SZvCab* list = ItemListForCategoriesGivenFilter(nullptr, nullptr);
  if (!list) list = ZvCabNewInner();
  // The same atom is tested in NewFlexibuttonInfoFromCreateRequest, where it selects the groups of
  // all categories. An item that already has this key is given the new caption in place; one is
  // appended only when the list has none, so the entry does not appear twice.
  const ASAtom all = ASAtomFromString(kVFAddNewCategoryKey);
  bool found = false;
  ForEachSubCab(list, [&](const char*, SZvCab* item) {
    if (ZvCabGetAtom(item, "E", ASAtomNull) == all) {
      ZvCabPutStringCopy(item, "S", GetSystemMessage("uivfctl2b.58"));
      found = true;
    }
    return true;
  });
  if (!found) ZvCtlAddListItemToCab(list, GetSystemMessage("uivfctl2b.58"), all);
  return list;
}

// One run of the new-panel dialog; true on OK.
bool RunCreatePanelDialog(SZvCab* settings) {
  // The dialog is declared before its data, so at the end of the function the data is destroyed
  // first, while the dialog it was created from still exists.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivfctl2a.48"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2b.41"), nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2a.92"), nullptr);
  SZvCtlElem* name = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", nullptr);
  ZvCtlForceElementSize(260, 0, name);
  ZvCtlSetExportKeyEditString(".E1", kNameLength, name);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("uivfctl2b.32"), nullptr);
  // The four radio buttons share one key and differ in the atom they store.
  // NewFlexibuttonInfoFromCreateRequest and CreatePanelRequestAcceptable compare with these same
  // words, so a word changed here must be changed there as well.
  ZvCtlBuildMessageAtomRadio(d, box, "CreateContentsMode", "Blank", "uivfctl2a.24")->flags |= zvCtlFlag_Initially;
  ZvCtlBuildMessageAtomRadio(d, box, "CreateContentsMode", "Standard", "uivfctl2a.47");
  SZvCtlElem* other = ZvCtlBuildMessageAtomRadio(d, box, "CreateContentsMode", "Other", "uivfctl2b.70");
  SZvCtlElem* otherRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", box);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("uivfctl2b.68"), otherRow);
  SZvCtlElem* panels = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", otherRow);
  // With zvCtlFlag_OwnsItemList the list belongs to the pull-down, so it is not freed here.
  ZvCtlElemSetItemList(SavedPanelCaptionList(), panels);
  ZvCtlForceElementSize(200, 0, panels);
  ZvCtlSetExportKeyListString("CreateFromPanel", panels);
  ZvCtlElemSetInitialToolTip(GetSystemMessage("uivfctl2b.40"), panels);
  // The row with the pull-down can be used only while its radio button is checked; the sequence
  // row below is tied to its own button in the same way.
  ZvCtlSetActionEnabledIfCheckedElem(other, otherRow);
  SZvCtlElem* sequences = ZvCtlBuildMessageAtomRadio(d, box, "CreateContentsMode", "Sequences", "uivfctl2a.22");
  SZvCtlElem* sequenceRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", box);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.desc.category"), sequenceRow);
  SZvCtlElem* categories = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", sequenceRow);
  ZvCtlElemSetItemList(CategoryListWithAll(), categories);
  ZvCtlForceElementSize(200, 0, categories);
  ZvCtlSetExportKeyListAtom(".E2", categories);
  ZvCtlSetActionEnabledIfCheckedElem(sequences, sequenceRow);
  // The checks run on OK: a refused value keeps the dialog open with the values entered.
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor, 1, GetSystemMessage("common.button.ok"), nullptr);
  // The button has id 1, the result that counts as OK below, but its callback decides first
  // whether the click ends the dialog.
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, &CreatePanelOkClick, nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  // The settings cabinet works in both directions: it supplies the opening values, such as the
  // proposed name under .E1, and holds the entered ones after OK.
  ZvCtlDataSetExportCab(data.get(), settings, CustomPanelDialogPositions("NewPanel"));
  return ZvCtlPlatformTestModal(data.get(), nullptr) == 1;
}

// Builds and runs a small dialog from optional parts: texts in the given order, the saved panels,
// and up to two check boxes, each left out when its key is null. Returns the modal result, 1 for
// OK, with the answers in values. The panel choice uses the key .E1, so a caller that sets
// withPanels must give its check boxes other keys: the panel selection uses .E2 for its box, while
// the reset dialog, without panels, is free to use .E1 and .E2.
int RunPanelPickDialog(const char* title, SZvCab* values, const std::vector<const char*>& texts, const char* checkKey,
                       const char* checkLabel, const char* secondCheckKey, const char* secondCheckLabel,
                       const char* positions, bool withPanels) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title, 0));
  SZvCtlDialog* d = dialog.get();
  for (const char* text : texts) ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, text, nullptr);
  if (withPanels) {
    SZvCtlElem* panels = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr);
    SZvCab* list = SavedPanelCaptionList();
    // The first panel is chosen when the dialog opens.
    SZvCab* firstItem = ZvCabArrayCabAtPlace(list, 0);
    // The caption is copied into values before the list is handed to the pull-down. With no saved
    // panels the list is empty, .E1 stays unset and RunSelectPanelDialog later returns false for
    // the missing name.
    if (const char* first = firstItem ? ZvCabGetString(firstItem, "S") : nullptr)
      ZvCabPutStringCopy(values, ".E1", first);
    ZvCtlElemSetItemList(list, panels);
    ZvCtlForceElementSize(220, 0, panels);
    ZvCtlSetExportKeyListString(".E1", panels);
  }
  if (checkKey)
    ZvCtlSetExportKeyBoolean(checkKey, true, ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, checkLabel, nullptr));
  if (secondCheckKey)
    ZvCtlSetExportKeyBoolean(secondCheckKey, true,
                             ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, secondCheckLabel, nullptr));
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, CustomPanelDialogPositions(positions));
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

}  // namespace

// Checks the name first and the contents after it, telling the user about whatever is refused. A
// declined replacement returns false without a further message, as the user has just answered. It
// changes nothing in values, so the dialog can go on with them.
bool CreatePanelRequestAcceptable(SZvCab* values) {
  const char* name = ZvCabGetString(values, ".E1");
  if (!name || !*name || std::strcmp(name, " ") == 0) {
    ErrMessageUTF8(GetSystemMessage("uivfctl2b.56"));
    return false;
  }
  if (DoesSavedPanelExistWithName(name)) {
    std::string question = FormatSystemMessage("uivfctl2b.61", {name});
    // The question contains the panel's name and can grow long, so it is cut to at most 499 bytes.
    question.resize(UTF8CutLength(question.c_str(), question.size(), 499));
    if (ConfirmMessageUTF8(question.c_str(), 2) != 1) return false;
  }
  // Only two modes need a further choice: Sequences a category and Other a source panel. Blank,
  // Standard and a missing mode pass without one. The mode is a single atom, so at most one of the
  // two problems can be set.
  const ASAtom mode = ZvCabGetAtom(values, "CreateContentsMode", ASAtomNull);
  const char* problem = nullptr;
  if (mode == ASAtomFromString("Sequences") && ZvCabGetAtom(values, ".E2", ASAtomNull) == ASAtomNull)
    problem = "uivfctl2b.15";
  if (mode == ASAtomFromString("Other")) {
    const char* from = ZvCabGetString(values, "CreateFromPanel");
    if (!from || !*from) problem = "uivfctl2a.78";
  }
  if (problem) ErrMessageUTF8(GetSystemMessage(problem));
  return problem == nullptr;
}

// Returns the position cabinet kept under the dialog's name, making an empty one at the first
// request. It belongs to the static store, so callers must not free it. Different names, such as
// NewPanel and SelectPanel, keep their positions apart.
SZvCab* CustomPanelDialogPositions(const char* dialog) {
  // Each dialog opens where it was last closed, for the run.
  static ZvCabPtr positions(ZvCabNewInner());
  SZvCab* cab = ZvCabGetCab(positions.get(), dialog);
  if (!cab) {
    ZvCabPutCab(positions.get(), dialog, ZvCabNewInner());
    // Fetched again after the put, so that the pointer returned is the one the store holds.
    cab = ZvCabGetCab(positions.get(), dialog);
  }
  return cab;
}

// Asks for a group name and proposes a numbered one. With a panel the numbers are tried from 1
// until one is free there: if the names with 1 and 2 exist, 3 is proposed. Without a panel there
// is nothing to compare with, so a counter runs on through the session, also after Cancel. On
// Cancel the caller's buffer is left as it was.
bool PromptForNewGroupName(char* buffer, std::size_t size, const SFlexibuttonInfo* info) {
  static int counter = 0;
  std::string proposal;
  if (info) {
    for (int n = 1;; ++n) {
      proposal = FormatSystemMessage("uivfctl2a.90", {n});
      if (!FlexInfoBoxNameExists(info, proposal.c_str())) break;
    }
  } else {
    proposal = FormatSystemMessage("uivfctl2a.90", {++counter});
  }
  char answer[100] = "";
  if (!ZvCtlStock_RunStringPrompt(answer, sizeof answer, proposal.c_str(), GetSystemMessage("uivfctl2b.71"),
                                  GetSystemMessage("uivfctl2a.51"), nullptr, nullptr))
    return false;
  FlexibuttonBlankOutLineBreaks(answer);
  CopyOut(buffer, size, answer);
  return true;
}

// Puts a fresh unused name in .E1 before every run, replacing the one from the last time; the
// other entries in settings stay as the dialog's opening values. Nothing is committed here: both
// callers do that themselves, and only after true.
bool CreatePanelRequestOk(SZvCab* settings) {
  ZvCabPutStringCopy(settings, ".E1", GetUniquePanelNameNotAlreadySaved(GetSystemMessage("uivfctl2a.88")).c_str());
  if (!RunCreatePanelDialog(settings)) return false;
  // The OK click checked the values; the name is stored without line breaks.
  std::string name = ZvCabGetString(settings, ".E1") ? ZvCabGetString(settings, ".E1") : "";
  // The OK click cleaned only its scratch copy of the name, so the same cleaning is repeated on
  // the value the dialog stored.
  FlexibuttonBlankOutLineBreaks(name.data());
  ZvCabPutStringCopy(settings, ".E1", name.c_str());
  return true;
}

// Turns the dialog's choice into a new panel record, which both callers take into a
// FlexibuttonInfoPtr. A missing mode counts as Standard. Blank matches none of the branches and so
// leaves the record without added elements. The record has no name yet and is not saved; that is
// left to the caller.
SFlexibuttonInfo* NewFlexibuttonInfoFromCreateRequest(SZvCab* settings) {
  SFlexibuttonInfo* info = NewFlexibuttonInfo();
  const ASAtom mode = ZvCabGetAtom(settings, "CreateContentsMode", ASAtomFromString("Standard"));
  if (mode == ASAtomFromString("Standard")) {
    CreateFlexibuttonsFromFlexiQuads(info, FlexibuttonStandardControlPanelQuads(), nullptr);
  } else if (mode == ASAtomFromString("Other")) {
    // The pull-down exported the shown caption, while the panel's lines are looked up by the
    // stored name. If they can't be read, the user gets a message and the record is still
    // returned, without elements.
    const std::string from = InternalName(ZvCabGetString(settings, "CreateFromPanel"));
    std::unique_ptr<std::string> lines = GetSavedPanelLines(from.c_str());
    if (lines) FlexibuttonGenerateElemsFromFlexiQuadLines(info, lines->c_str(), nullptr, nullptr);
    else ErrMessageUTF8(GetSystemMessage("uivfctl2a.83"));
  } else if (mode == ASAtomFromString("Sequences")) {
    const ASAtom key = ZvCabGetAtom(settings, ".E2", ASAtomNull);
    SFlexibuttonElem* first = nullptr;
    if (key == ASAtomFromString(kVFAddNewCategoryKey)) {
      first = CreateFlexElemsGroupsFromAllSequencesInAllCategories(info, nullptr);
    } else if (key != ASAtomNull) {
      // A category without a name still needs a title for its group, so the word Sequences stands
      // in for it.
      const std::string name = VFMemoryCategoryNameOfListKey(key);
      first =
          CreateFlexElemsGroupFromSequencesInCategory(info, key, name.empty() ? "Sequences" : name.c_str(), nullptr);
    }
    if (first) AddFlexibuttonElem(info, first, nullptr);
  }
  return info;
}

// Runs the dialog, commits the choices, builds the record and then takes one of two ways. With
// editAfter, the modifiers held and an editor registered, the unsaved record goes to the editor
// and nothing is saved here. Otherwise the record is saved and released, and the panel is opened
// by its name; the save must therefore come before the opening.
void UserRequestCreatePanel(bool editAfter) {
  SZvCab* settings = InitOrLoadFlexibuttonsExportCab();
  if (!CreatePanelRequestOk(settings)) return;
  CommitFlexibuttonsExportCab();
  const std::string name = ZvCabGetString(settings, ".E1");
  FlexibuttonInfoPtr info(NewFlexibuttonInfoFromCreateRequest(settings));
  FlexibuttonInfoSetPanelName(info.get(), name.c_str());
  if (editAfter && FlexibuttonEditorModifiersHeld() && GetFlexibuttonEditorProc()) {
    GetFlexibuttonEditorProc()(info.get(), nullptr, nullptr);
    CommitFlexibuttonsExportCab();
    return;
  }
  SaveFlexibuttonInfo(info.get());
  info.reset();
  OpenNamedFlexibuttonPanel(name.c_str(), kFlexDisplayPanelWindow, nullptr, true);
}

// Same request as above, but the named record is returned unsaved and the caller owns it. Null
// means that the dialog was cancelled.
SFlexibuttonInfo* CreatePanelRequestedFromEditor() {
  SZvCab* settings = InitOrLoadFlexibuttonsExportCab();
  if (!CreatePanelRequestOk(settings)) return nullptr;
  FlexibuttonInfoPtr info(NewFlexibuttonInfoFromCreateRequest(settings));
  FlexibuttonInfoSetPanelName(info.get(), ZvCabGetString(settings, ".E1"));
  CommitFlexibuttonsExportCab();
  return info.release();
}

// Asks for one of the saved panels. The buffer receives the caption as shown, cut to its size. On
// false neither output is touched; replaceOut may be null.
bool RunSelectPanelDialog(char* buffer, std::size_t size, bool* replaceOut) {
  ZvCabPtr values(ZvCabNewInner());
  // The check box starts clear each time, because the values are new for every run.
  ZvCabPutBool(values.get(), ".E2", false);
  if (RunPanelPickDialog(GetSystemMessage("uivfctl2a.84"), values.get(),
                         {GetSystemMessage("uivfctl2b.49"), GetSystemMessage("uivfctl2b.68")}, ".E2",
                         GetSystemMessage("uivfctl2b.63"), nullptr, nullptr, "SelectPanel", true) != 1)
    return false;
  const char* name = ZvCabGetString(values.get(), ".E1");
  if (!name || !*name) return false;
  CopyOut(buffer, size, name);
  if (replaceOut) *replaceOut = ZvCabGetBool(values.get(), ".E2", false);
  return true;
}

// Only collects the answers; switching and deleting are left to the caller. The texts depend on
// whether the custom control panel is in use now. Either output may be null, and both keep their
// values after Cancel.
bool RunResetControlPanelDialog(bool* deleteCustomOut, bool* deleteAllOut) {
  ZvCabPtr values(ZvCabNewInner());
  const bool custom = UseCustomControlPanel();
  if (RunPanelPickDialog(GetSystemMessage("uivfctl2b.64"), values.get(),
                         {GetSystemMessage(custom ? "uivfctl2a.68" : "uivfctl2b.35")}, ".E1",
                         GetSystemMessage(custom ? "uivfctl2b.31" : "uivfctl2b.42"), ".E2",
                         GetSystemMessage("uivfctl2a.58"), "Reset", false) != 1)
    return false;
  if (deleteCustomOut) *deleteCustomOut = ZvCabGetBool(values.get(), ".E1", false);
  if (deleteAllOut) *deleteAllOut = ZvCabGetBool(values.get(), ".E2", false);
  return true;
}

// Returns true only when the custom control panel's definition was replaced by the lines of the
// named panel. Opening the panel in its own window, cancelling and unreadable lines all return
// false. With the lowest modifier bit set the panel opens at once, without the question.
bool ControlPanelSelectedCustomName(const char* name) {
  if (AVSysGetModifiers() & 1) {
    OpenNamedFlexibuttonPanel(name, kFlexDisplayPanelWindow, nullptr, true);
    return false;
  }
  const std::string first = FormatSystemMessage("uivfctl2b.26", {name});
  const std::string second = FormatSystemMessage("uivfctl2b.47", {name});
  // The labels point into first and second, so both strings must live until the prompt has
  // returned. The result is the index of the label: 0 opens the panel and 1 copies it.
  const char* labels[] = {first.c_str(), second.c_str(), nullptr};
  const int choice =
      ZvCtlStock_RunRadioPrompt(GetSystemMessage("uivfctl2b.50"), nullptr, labels, 0, GetSystemMessage("uivfctl2a.89"));
  if (choice == 1) {
    std::unique_ptr<std::string> lines = GetSavedPanelLines(InternalName(name).c_str());
    if (!lines) {
      ErrMessageUTF8(FormatSystemMessage("uivfctl2b.44", {PanelTranslateInternalToDisplay(name)}).c_str());
      return false;
    }
    // The lines are stored as a copy under the custom control panel's own name, so the panel they
    // came from keeps its separate definition.
    SavePanelGivenQuadLines(kCustomControlPanelInternalName, lines->c_str());
    return true;
  }
  if (choice == 0) OpenNamedFlexibuttonPanel(name, kFlexDisplayPanelWindow, nullptr, true);
  return false;
}

// Deletes a panel by its stored name after a confirmation; false means nothing was deleted.
// customDeletedOut is written only for the custom control panel, so a caller has to set it to
// false beforehand.
bool DoDeletePanel(const char* name, bool* customDeletedOut) {
  if (!name) return false;
  if (std::strcmp(name, kCustomControlPanelInternalName) == 0) {
    if (ConfirmMessageUTF8(GetSystemMessage("uivfctl2a.68"), 2) != 1) return false;
    DeleteCustomControlPanelDefinition();
    // With its definition gone the custom control panel must not stay switched on, so the setting
    // is cleared and committed in the same step.
    SetUseCustomControlPanel(false);
    CommitFlexibuttonsExportCab();
    if (customDeletedOut) *customDeletedOut = true;
    return true;
  }
  if (ConfirmMessageUTF8(FormatSystemMessage("uivfctl2a.65", {PanelTranslateInternalToDisplay(name)}).c_str(), 2) != 1)
    return false;
  DeleteSavedPanel(name);
  ZvCtlBroadcastUserAction(39, nullptr);
  return true;
}

// The definition is made, if missing, before the opening is requested, so it is there when the
// control panel opens at the next idle moment. The dialogs are closed before that, so the panel is
// built anew with the changed setting. False means that the user declined and nothing changed.
bool SimpleCustomizeStandardControlPanel() {
  if (ConfirmMessageUTF8(GetSystemMessage("uivfctl2a.62"), 2) != 1) return false;
  SetUseCustomControlPanel(true);
  CommitFlexibuttonsExportCab();
  CloseAllTabbedVFDialogs();
  CreateAndSaveCustomControlPanelIfNeeded();
  NewUIVFCtl2IdleRequest_OpenControlPanel();
  return true;
}

// Opens the editor on the custom control panel when one is registered and the modifiers are held;
// otherwise the simple switch with its confirmation runs.
void CustomizeStandardControlPanel() {
  FlexibuttonEditorProc editor = GetFlexibuttonEditorProc();
  if (!FlexibuttonEditorModifiersHeld() || !editor) {
    SimpleCustomizeStandardControlPanel();
    return;
  }
  CloseAllTabbedVFDialogs();
  // Set before the editor is called, so that the request is already in place while it runs.
  gFlexibuttonReopenControlPanelAfterEditing = true;
  if (CustomControlPanelExists()) {
    editor(nullptr, kCustomControlPanelInternalName, nullptr);
    return;
  }
  // No definition is saved yet, so the editor gets a record instead of a name, and the reserved
  // name is put in .E1. The record belongs to this function and is freed when it returns.
  FlexibuttonInfoPtr info(FlexibuttonInfoForNewUnsavedCustomControlPanel());
  ZvCabPutStringCopy(InitOrLoadFlexibuttonsExportCab(), ".E1", kCustomControlPanelInternalName);
  editor(info.get(), nullptr, nullptr);
}
