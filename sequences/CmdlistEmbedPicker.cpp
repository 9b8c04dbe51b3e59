// The embedded command-list picker: see CmdlistEmbedPicker.h.
#include "sequences/CmdlistEmbedPicker.h"

#include <vector>

#include "commands/CmdListDescribe.h"
#include "commands/CmdTypes.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlBuild.h"
#include "host/api/HostCalls.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "sequences/NestedLists.h"
#include "sequences/SequenceEditor.h"
#include "sequences/SequenceEditorImport.h"

namespace {

// The summary of a list is at most this long (the terminator included).
constexpr std::size_t kSummaryBytes = 400;

// The category marks the bare cabinet as a command list even while it holds no commands.
SZvCab* NewEmptyCommandList() {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  return list;
}

// Runs the sequence editor on the list (edited in place); true when confirmed.
bool EditList(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker, SZvCab* list, const std::string& title,
              const char* defaultKey) {
  SDisplayCommandEditorParams options;
  // A local copy, because the options keep only a pointer to the text and it has to last through
  // the editor call.
  const std::string text = title.empty() ? GetSystemMessage(defaultKey) : title;
  options.title = text.c_str();
  // The caller's parameters take precedence over the dialog's export cabinet; with neither
  // parameters nor a window the editor gets null.
  SZvCab* exportCab = picker->params ? picker->params : (window ? ZvCtlExportCabForDialog(window) : nullptr);
  return DisplayCommandEditorFromCab(list, exportCab, options);
}

int PickerElemCallback(SMacDialogInfo* window, int, int trigger, void* user) {
  auto* picker = static_cast<SCmdlistEmbedPickerInfo*>(user);
  // The picker's life ends here, with its outer element. A pointer kept by the code that created
  // the picker must not be used after the dialog is gone.
  if (trigger == zvCtlTrigDestroyed) {
    delete picker;
    return zvCtlCbGoOn;
  }
  if (trigger == zvCtlTrigAfterLoad) CmdlistEmbedPickerRefresh(window, picker);
  return zvCtlCbGoOn;
}

// Carries the list between the dialog's values and the picker. Each direction makes a duplicate,
// so the picker and the cabinet own separate lists and a later edit or clear in one does not reach
// the other.
int PickerExport(SMacDialogInfo* window, int, int callType, SZvCab* cab, const char* key, void* user) {
  auto* picker = static_cast<SCmdlistEmbedPickerInfo*>(user);
  if (cab == nullptr || key == nullptr) return 0;
  if (callType == zvCtlExportLoad) {
    SZvCab* stored = ZvCabGetCab(cab, key);
    // A missing entry empties the picker, so a list from an earlier load does not linger.
    picker->list.reset(stored ? ZvCabDup(stored) : nullptr);
    CmdlistEmbedPickerRefresh(window, picker);
  } else if (callType == zvCtlExportStore) {
    if (picker->list) ZvCabPutCab(cab, key, ZvCabDup(picker->list.get()));
    else ZvCabRemove(cab, key);
  }
  return 0;
}

// This and the four handlers after it only unpack the user data and pass the click on, so the same
// actions can also be called directly with a window and a picker.
int CreateClicked(SMacDialogInfo* window, int, int, void* user) {
  CmdlistEmbedPickerCreate(window, static_cast<SCmdlistEmbedPickerInfo*>(user));
  return zvCtlCbGoOn;
}
int ImportClicked(SMacDialogInfo* window, int, int, void* user) {
  CmdlistEmbedPickerImport(window, static_cast<SCmdlistEmbedPickerInfo*>(user));
  return zvCtlCbGoOn;
}
int MessageClicked(SMacDialogInfo* window, int, int, void* user) {
  CmdlistEmbedPickerMessage(window, static_cast<SCmdlistEmbedPickerInfo*>(user));
  return zvCtlCbGoOn;
}
int EditClicked(SMacDialogInfo* window, int, int, void* user) {
  CmdlistEmbedPickerEdit(window, static_cast<SCmdlistEmbedPickerInfo*>(user));
  return zvCtlCbGoOn;
}
int ClearClicked(SMacDialogInfo* window, int, int, void* user) {
  CmdlistEmbedPickerClear(window, static_cast<SCmdlistEmbedPickerInfo*>(user));
  return zvCtlCbGoOn;
}

void AddExtraButton(SZvCtlDialog* dialog, SZvCtlElem* page, SCmdlistEmbedPickerInfo* picker) {
  // A label without a callback, or a callback without a label, adds nothing.
  if (picker->extraLabel.empty() || picker->extraCallback == nullptr) return;
  ZvCtlBuildButton(dialog, page, picker->extraLabel.c_str(), zvCtlFlag_SameRow, -1, picker->extraCallback,
                   picker->extraUserData);
}

}  // namespace

SCmdlistEmbedPickerInfo* CreateCmdlistEmbedPicker(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                                  const SCmdlistEmbedPickerInfo& templ) {
  // The settings are copied one by one from the template, which may therefore be a temporary. The
  // list and the element pointers are not taken over, so the picker starts empty. A setting added
  // to the structure must be added here too, or it is silently lost.
  auto* picker = new SCmdlistEmbedPickerInfo;
  picker->exportKey = templ.exportKey;
  picker->boxed = templ.boxed;
  picker->title = templ.title;
  // Only the pointer is copied, so this cabinet has to live as long as the picker may open the
  // editor.
  picker->params = templ.params;
  picker->emptyLabel = templ.emptyLabel;
  picker->listLabel = templ.listLabel;
  picker->changeCallback = templ.changeCallback;
  picker->extraLabel = templ.extraLabel;
  picker->extraCallback = templ.extraCallback;
  picker->extraUserData = templ.extraUserData;
  // A context that pointed at the template points at the copy.
  picker->context = templ.context == &templ ? picker : templ.context;
  picker->contextNumber = templ.contextNumber;
  picker->createTitle = templ.createTitle;
  picker->editTitle = templ.editTitle;

  // The outer element holds two alternative pages, one for the empty state and one for a list. A
  // boxed picker shows its title on the frame; an unboxed one shows it as text on the list page.
  SZvCtlElem* outer =
      ZvCtlAddNewElement(dialog, picker->boxed ? zvCtlGroupBox : zvCtlLayoutGroup, flags | zvCtlFlag_OwnsExportKey, -1,
                         picker->boxed ? picker->title.c_str() : "", parent);
  picker->outer = outer;
  // The record goes with the outer element: its destroy trigger frees it.
  ZvCtlSetActionCallback(outer, zvCtlTrigAny, PickerElemCallback, picker);
  // The key is handled by PickerExport, which loads and stores the whole list as one value.
  ZvCtlSetExportKeyProc(picker->exportKey.c_str(), PickerExport, picker, outer);

  // Shown first because a new picker has no list; each refresh then picks the page that fits.
  picker->emptyPage = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, zvCtlFlag_Initially, -1, "", outer);
  if (!picker->emptyLabel.empty())
    ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, picker->emptyLabel.c_str(), picker->emptyPage);
  picker->createButton = ZvCtlBuildMessageButton(dialog, picker->emptyPage, "common.button.create", zvCtlFlag_SameRow,
                                                 -1, CreateClicked, picker);
  picker->importButton = ZvCtlBuildMessageButton(dialog, picker->emptyPage, "common.button.import", zvCtlFlag_SameRow,
                                                 -1, ImportClicked, picker);
  picker->messageButton = ZvCtlBuildMessageButton(dialog, picker->emptyPage, "common.button.message", zvCtlFlag_SameRow,
                                                  -1, MessageClicked, picker);
  // The extra button is added to both pages, since only one of them is visible at a time.
  AddExtraButton(dialog, picker->emptyPage, picker);

  picker->listPage = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", outer);
  if (!picker->listLabel.empty())
    ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, picker->listLabel.c_str(), picker->listPage);
  if (!picker->boxed && !picker->title.empty())
    ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, picker->title.c_str(), picker->listPage);
  // The blank is a placeholder until a refresh sets the summary; the forced width of 420 gives the
  // text its room whatever it says.
  picker->summary = ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, " ", picker->listPage);
  ZvCtlForceElementSize(420, 0, picker->summary);
  picker->editButton = ZvCtlBuildMessageButton(dialog, picker->listPage, "common.button.edit", zvCtlFlag_SameRow, -1,
                                               EditClicked, picker);
  picker->clearButton = ZvCtlBuildMessageButton(dialog, picker->listPage, "common.button.clear", zvCtlFlag_SameRow, -1,
                                                ClearClicked, picker);
  AddExtraButton(dialog, picker->listPage, picker);
  return picker;
}

bool CmdlistEmbedPickerSequenceEmpty(const SCmdlistEmbedPickerInfo* picker) {
  // A missing picker, like a list that NestedListEmpty reports as empty, counts as empty. Summary
  // and refresh both rely on this test, so the text and the visible page agree.
  return picker == nullptr || NestedListEmpty(picker->list.get());
}

std::string CmdlistEmbedPickerSummary(const SCmdlistEmbedPickerInfo* picker) {
  if (CmdlistEmbedPickerSequenceEmpty(picker)) return {};
  // The describer gets a duplicate, so whatever it does to its argument cannot change the picker's
  // list.
  ZvCabPtr copy(ZvCabDup(picker->list.get()));
  // Filled with zeros, so the result is a valid empty string even if nothing is written.
  std::vector<char> text(kSummaryBytes, '\0');
  CommandList_DisplayCommands(copy.get(), text.data(), text.size());
  return text.data();
}

// Brings the dialog in line with the list and then reports the change. The actions below replace
// the list first and call this last. Without a window or its data it does nothing, and the change
// callback is not called either.
void CmdlistEmbedPickerRefresh(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker) {
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr || picker == nullptr) return;
  const bool empty = CmdlistEmbedPickerSequenceEmpty(picker);
  // The text is set before the page is shown, so the old summary does not appear. For an empty
  // list it stays as it was, on the hidden page.
  if (!empty) ZvCtlPlatformSetControlText(window, data, picker->summary, CmdlistEmbedPickerSummary(picker).c_str());
  ZvCtlShowOrHideElem(window, data, picker->listPage, !empty);
  ZvCtlShowOrHideElem(window, data, picker->emptyPage, empty);
  if (data->loadingDepth > 0) return;  // the dialog refreshes its rows once the values are in
  // The callback gets -1 in place of a control id, because the change belongs to the picker as a
  // whole; the picker itself is passed as the user data.
  if (picker->changeCallback) picker->changeCallback(window, -1, zvCtlTrigSelChanged, picker);
}

SZvCtlElem* CmdlistEmbedPickerGetInfoElem(SCmdlistEmbedPickerInfo* picker) { return picker->summary; }
SZvCtlElem* CmdlistEmbedPickerGetTopLevelElem(SCmdlistEmbedPickerInfo* picker) { return picker->outer; }

void CmdlistEmbedPickerCreate(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker) {
  // Edits a fresh list that replaces the picker's only on confirmation; on cancel it is dropped
  // and the picker stays as it was.
  ZvCabPtr list(NewEmptyCommandList());
  if (!EditList(window, picker, list.get(), picker->createTitle, "uivf.seq.embed.create.title")) return;
  picker->list = std::move(list);
  CmdlistEmbedPickerRefresh(window, picker);
}

void CmdlistEmbedPickerImport(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker) {
  // The import dialog keeps its choices in the dialog's values, so the next
  // import from this dialog starts where the last one ended.
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  ZvCabPtr scratch;
  // Without dialog values a scratch cabinet takes the choices, and they are lost on return. It is
  // declared outside the expression so that it lasts through the import.
  SZvCab* choices = data && data->valueCab ? data->valueCab : (scratch.reset(ZvCabNewInner()), scratch.get());
  bool editable = false;
  ZvCabPtr imported(CmdlistToImportToSequenceEditor(choices, &editable));
  // No list came back, so the present one is kept and no change is reported.
  if (!imported) return;
  picker->list = std::move(imported);
  CmdlistEmbedPickerRefresh(window, picker);
}

void CmdlistEmbedPickerMessage(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker) {
  SZvCab* record = CreateCommandFromKeyWithUI(ASAtomFromString("Message"), false);
  // Without a record from the command's dialog the current list stays.
  if (record == nullptr) return;
  ZvCabPtr list(NewEmptyCommandList());
  // The record becomes the first and only item of a new list, which replaces the whole previous
  // list rather than adding to it.
  ZvCabPutCab(list.get(), "0", record);
  picker->list = std::move(list);
  CmdlistEmbedPickerRefresh(window, picker);
}

void CmdlistEmbedPickerEdit(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker) {
  // The editor changes its list in place, so it works on a duplicate, and cancelling leaves the
  // original intact. Without a list, editing starts from an empty one.
  ZvCabPtr copy(picker->list ? ZvCabDup(picker->list.get()) : NewEmptyCommandList());
  if (!EditList(window, picker, copy.get(), picker->editTitle, "uivf.seq.embed.edit.title")) return;
  picker->list = std::move(copy);
  CmdlistEmbedPickerRefresh(window, picker);
}

void CmdlistEmbedPickerClear(SMacDialogInfo* window, SCmdlistEmbedPickerInfo* picker) {
  // Nothing is asked first. The refresh turns to the empty page, and the next store removes the
  // key from the values.
  picker->list.reset();
  CmdlistEmbedPickerRefresh(window, picker);
}
