// The imposition info dialog and its Extract question: see
// ImpositionInfoDialog.h.
#include "shell/ImpositionInfoDialog.h"

#include <string>

#include "commands/CmdListDoc.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/AVDocTitleList.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/DocHelpers.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/status/StatusBox.h"
#include "pdf/PageAccess.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpositionInfoTool.h"
#include "shell/TabbedDialogs.h"

namespace {

constexpr char kInfoClass[] = "VFImpositionInfoDialog";
// Control numbers of the elements the dialog changes while open.
constexpr short kToolPageId = 10;
constexpr short kListId = 11;
constexpr short kDescriptionId = 12;
constexpr short kNoToolPageId = 13;
constexpr short kCloseBoxId = 14;
constexpr short kExtractId = 15;
constexpr short kDeleteId = 16;
constexpr short kLayoutPageId = 17;
constexpr short kCommandPageId = 18;
// Row texts of the list are cut to this buffer size.
constexpr std::size_t kRowSize = 40;

struct SInfoDialogState {
  SMacDialogInfo* window = nullptr;
  AVPageView lastListedPageView = nullptr;
  PDDoc lastListedDoc = nullptr;
  ASInt32 lastListedPageOffset = -1;
  ASInt32 rows = 0;
  bool settingList = false;  // the list is being changed by the dialog itself
};

SInfoDialogState& State() {
  static SInfoDialogState state;
  return state;
}

const SInfoCommandListDisplay* gCommandListDisplay = nullptr;

// The Commands mode is there outside the classic interface, when a display is installed.
bool HasCommandsMode() { return !gVFClassic && gCommandListDisplay != nullptr; }

// The dialog's values for the run: "Last:Info" the first time.
SZvCab* InfoValues() {
  static SZvCab* values = LoadVFParametersNoNull("Last:Info");
  return values;
}

// The Extract question's values, kept in memory for the run only.
SZvCab* ExtractParams() {
  static SZvCab* values = [] {
    SZvCab* cab = ZvCabNewInner();
    ZvCabPutBool(cab, "All", false);
    ZvCabPutBool(cab, "NewDoc", true);
    return cab;
  }();
  return values;
}

SZvCtlData* Data() { return State().window ? ZvCtlDataForDialog(State().window) : nullptr; }

void Redraw() {
  if (State().window) ZvCtlGetPlatform().RedrawNow(State().window);
}

// The last listed sheet, acquired again by its document and page number (the
// page may have gone); null when there is none. The caller releases it.
PDPage AcquireLastListed() {
  const SInfoDialogState& s = State();
  if (s.lastListedDoc == nullptr || s.lastListedPageOffset < 0) return nullptr;
  if (s.lastListedPageOffset >= PDDocGetNumPages(s.lastListedDoc)) return nullptr;
  return ZvPDDocAcquirePage(s.lastListedDoc, s.lastListedPageOffset);
}

void StoreLastInfo(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || data->valueCab == nullptr) return;
  ZvCtlStoreElementsToCab(window, data, true);
  MergeAndStoreVFParameters("Last:Info", data->valueCab);
}

int OpenCloseCallback(SMacDialogInfo* window, int, int trigger, void*) {
  if (trigger == zvCtlTrigInit) {
    State().window = window;
    TabbedVFDialogOpening(window, kSwitchedImpositionInfo);
    return zvCtlCbGoOn;
  }
  if (trigger != zvCtlTrigClosing) return zvCtlCbGoOn;
  StoreLastInfo(window);
  TabbedVFDialogClosing(window);
  State() = SInfoDialogState{};
  NotifyImpositionInfoDialogHasClosed();
  return zvCtlCbGoOn;
}

int CloseBoxChanged(SMacDialogInfo* window, int, int, void*) {
  StoreLastInfo(window);
  return zvCtlCbGoOn;
}

int SelectToolClick(SMacDialogInfo*, int, int, void*) {
  EnableImpositionInfoTool();
  return zvCtlCbStop;
}

int SelectedRow() { return State().window ? MacCocoaMenuEtcGetCurSel(State().window, kListId) : -1; }

// Puts the list's selection ("Item") into the dialog's values at once: the
// list may be emptied before the dialog's values are stored when it closes,
// and a list without a selection leaves the value as it is.
void StoreListSelection() {
  SMacDialogInfo* window = State().window;
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  SZvCtlElem* list = data ? ZvCtlElemFromId(data, kListId) : nullptr;
  if (list != nullptr && data->valueCab != nullptr) ZvCtlStoreElementsToCabForOneElem(window, data, list, 0);
}

int ListSelectionChanged(SMacDialogInfo*, int, int, void*) {
  if (State().settingList) return zvCtlCbGoOn;
  StoreListSelection();
  try {
    PDPagePtr page(AcquireLastListed());
    const int row = SelectedRow();
    if (page && row >= 0) SelectFromImpositionInfo(State().lastListedPageView, page.get(), row);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.inf.task.selectpagefromlist"), e.code());
  }
  return zvCtlCbGoOn;
}

int DeleteClick(SMacDialogInfo*, int, int, void*) {
  try {
    PDPagePtr page(AcquireLastListed());
    const int row = SelectedRow();
    if (page && row >= 0) DeleteFromImpositionInfo(State().lastListedPageView, page.get(), row);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.inf.task.deleteimposedpage"), e.code());
  }
  return zvCtlCbStop;
}

int ExtractClick(SMacDialogInfo*, int, int, void*) {
  try {
    PDPagePtr page(AcquireLastListed());
    const int row = SelectedRow();
    if (page) ImpositionExtractUIAndExecute(State().lastListedPageView, page.get(), row);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.inf.task.extractpages"), e.code());
  }
  return zvCtlCbStop;
}

// The info elements: the heading, the list and description while the tool
// is active, the invitation to pick the tool while it is not, the close box
// and the buttons.
void ImpositionInfoDialogElements(SZvCtlDialog* d, SZvCtlElem* parent) {
  if (!gVFClassic) ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.info.20"), parent);
  SZvCtlElem* toolPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kToolPageId, "", parent);
  SZvCtlElem* list = ZvCtlAddNewElement(d, zvCtlList, zvCtlFlag_OwnsItemList, kListId, "", toolPage);
  ZvCtlForceElementSize(380, 120, list);
  ZvCtlSetExportKeyListAtom("Item", list);
  ZvCtlSetActionCallback(list, zvCtlTrigSelChanged, ListSelectionChanged, nullptr);
  SZvCtlElem* description =
      ZvCtlAddNewElement(d, zvCtlStaticText, 0, kDescriptionId, GetSystemMessage("dlg.info.7"), toolPage);
  ZvCtlForceElementSize(380, 90, description);
  SZvCtlElem* noToolPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kNoToolPageId, "", parent);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.info.11"), noToolPage);
  ZvCtlBuildMessageButton(d, noToolPage, "dlg.info.6", 0, -1, SelectToolClick);
  SZvCtlElem* closeBox = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kCloseBoxId, GetSystemMessage("dlg.info.8"), parent);
  ZvCtlSetExportKeyBoolean("CloseOnToolChange", true, closeBox);
  ZvCtlSetActionCallback(closeBox, zvCtlTrigInit, OpenCloseCallback, nullptr);
  ZvCtlSetActionCallback(closeBox, zvCtlTrigClosing, OpenCloseCallback, nullptr);
  ZvCtlSetActionCallback(closeBox, zvCtlTrigChecked, CloseBoxChanged, nullptr);
  ZvCtlSetActionCallback(closeBox, zvCtlTrigUnchecked, CloseBoxChanged, nullptr);
  ZvCtlBuildMessageButton(d, parent, "dlg.info.9", zvCtlFlag_Disabled, kExtractId, ExtractClick);
  ZvCtlBuildMessageButton(d, parent, "dlg.info.10", zvCtlFlag_Disabled | zvCtlFlag_SameRow, kDeleteId, DeleteClick);
}

// ---- The command page

// The front document's history goes to the display (none without a front
// document or history), and the display redraws.
void CommandListFrontDocChanged(SMacDialogInfo* window, void* display, AVDoc front) {
  if (display == nullptr || gCommandListDisplay == nullptr) return;
  PDDoc doc = front ? AVDocGetPDDoc(front) : nullptr;
  gCommandListDisplay->changeList(display, doc ? PDDocGetCommandListAsZvCab(doc, nullptr) : nullptr);
  ZvCtlDoUserActionForDialog(window, zvCtlTrigRefresh);
}

// The tab strip's callback keeps the command page in step with the front
// document; the display's state goes with the dialog.
int InfoTriggerCommandListEvent(SMacDialogInfo* window, int, int trigger, void* display) {
  switch (trigger) {
    case zvCtlTrigAfterLoad: CommandListFrontDocChanged(window, display, AVAppGetActiveDoc()); break;
    case zvCtlTrigFrontDocChanged:
      CommandListFrontDocChanged(window, display,
                                 static_cast<AVDoc>(ZvCtlUserActionGetUserData(zvCtlTrigFrontDocChanged)));
      break;
    case zvCtlTrigDestroyed:
      if (display && gCommandListDisplay) gCommandListDisplay->destroy(display);
      break;
    default: break;
  }
  return zvCtlCbGoOn;
}

int ModeChecked(SMacDialogInfo*, int, int, void*) {
  Redraw();
  return zvCtlCbGoOn;
}

// A radio button of the "Mode" group exporting its atom.
SZvCtlElem* ModeRadio(SZvCtlDialog* d, const char* mode, const char* label, std::uint32_t flags) {
  SZvCtlElem* radio = ZvCtlBuildMessageAtomRadio(d, nullptr, "Mode", mode, label, flags);
  return ZvCtlSetActionCallback(radio, zvCtlTrigChecked, ModeChecked, nullptr);
}

void ShowToolPage(bool tool) {
  SZvCtlData* data = Data();
  if (data == nullptr) return;
  ZvCtlShowOrHideElemById(State().window, data, kToolPageId, tool);
  ZvCtlShowOrHideElemById(State().window, data, kNoToolPageId, !tool);
}

// A radio button of its own group (its key) that exports the value.
void BoolRadio(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, bool value, const char* label,
               std::uint32_t flags) {
  SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, -1, GetSystemMessage(label), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(key), d, radio);
  ZvCtlSetExportKeyBoolean(key, value, radio);
}

// The Extract question; false when it was not answered with OK.
bool AskExtract() {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.extract1.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, 133, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.extract1.1"), nullptr);
  SZvCtlElem* pages = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.extract1.2"), nullptr);
  BoolRadio(d, pages, "All", false, "dlg.extract1.3", zvCtlFlag_Initially);
  BoolRadio(d, pages, "All", true, "dlg.extract1.4", 0);
  SZvCtlElem* where = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.extract1.5"), nullptr);
  BoolRadio(d, where, "NewDoc", true, "dlg.extract1.6", zvCtlFlag_Initially);
  BoolRadio(d, where, "NewDoc", false, "dlg.extract1.7", 0);
  ZvCtlStock_WindowList(d, zvCtlFlag_SameRow, where, "To");
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), ExtractParams(), nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr) == 1;
}

// The remembered "To" window while it is still open; else the pointer is
// dropped and null answered.
AVDoc OpenToWindow(SZvCab* params) {
  void* to = ZvCabGetPointerNamedType(params, "To", "ZvAVDoc");
  if (to == nullptr) return nullptr;
  struct Find {
    void* wanted;
    bool found;
  } find{to, false};
  AVAppEnumDocs(
      [](AVDoc doc, void* data) -> ASBool {
        auto* f = static_cast<Find*>(data);
        if (doc == f->wanted) f->found = true;
        return !f->found;
      },
      &find);
  if (find.found) return static_cast<AVDoc>(to);
  ZvCabRemove(params, "To");
  return nullptr;
}

}  // namespace

bool CreateImpositionInfoDialog() {
  if (ImpositionInfoDialogExists()) return true;
  SZvCab* values = InfoValues();
  // One tabbed dialog is open at a time; this one closes the others.
  SetTabbedVFDialogCloser(kSwitchedImpositionInfo, &CloseImpositionInfoDialog);
  CloseAllTabbedVFDialogs();
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.info.title"),
                                   zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  d->modelessClassName = kInfoClass;
  SZvCtlElem* tabs = TabbedVFDialogControl(d, nullptr, kImpInfo);
  if (HasCommandsMode()) {
    SZvCtlElem* layout = ModeRadio(d, "Layout", "dlg.info.21", zvCtlFlag_Initially | zvCtlFlag_SameRow);
    SZvCtlElem* commands = ModeRadio(d, "Commands", "dlg.info.22", 0);
    // The two pages share their place; the mode's radio button shows one.
    SZvCtlElem* layoutPage =
        ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kLayoutPageId, "", nullptr);
    ZvCtlSetActionVisibleIfCheckedElem(layout, layoutPage);
    ImpositionInfoDialogElements(d, layoutPage);
    SZvCtlElem* commandPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kCommandPageId, "", nullptr);
    ZvCtlSetActionVisibleIfCheckedElem(commands, commandPage);
    void* display = gCommandListDisplay->add(d, commandPage, GetSystemMessage("dlg.info.24"));
    // The tab strip carries the page's callback (the page itself when there is no strip).
    ZvCtlSetActionCallback(tabs ? tabs : commandPage, zvCtlTrigAny, InfoTriggerCommandListEvent, display);
  } else {
    ImpositionInfoDialogElements(d, nullptr);
  }
  SZvCtlData* data = ZvCtlCreateData(d);
  // The window takes the place the tabbed dialogs share.
  ZvCtlDataSetExportCab(data, values, ImposingTabbedVFDialogPosCabinet());
  ZvCtlPlatformTestModeless(data, nullptr);
  return true;
}

void SetImpositionInfoCommandListDisplay(const SInfoCommandListDisplay* display) { gCommandListDisplay = display; }

bool ImpositionInfoDialogExists() { return State().window != nullptr; }

SMacDialogInfo* ImpositionInfoDialogWindow() { return State().window; }

void CloseImpositionInfoDialog() {
  if (SZvCtlData* data = Data()) ZvCtlTerminateDialog(State().window, data, 2);
}

void ImpositionInfoDialogToolChange(bool active) {
  if (active) {
    CreateImpositionInfoDialog();
    ShowToolPage(true);
  } else if (ImpositionInfoDialogExists()) {
    if (MacCocoaDialogItemIsChecked(State().window, kCloseBoxId)) {
      CloseImpositionInfoDialog();
      return;
    }
    ShowToolPage(false);
  }
  Redraw();
}

namespace {

// The listed sheet's document closed: its list and buttons act on nothing.
void ListedDocumentClosed(SMacDialogInfo* window, AVDoc) {
  SInfoDialogState& s = State();
  if (window != s.window) return;
  s.lastListedPageView = nullptr;
  s.lastListedDoc = nullptr;
  s.lastListedPageOffset = -1;
  s.rows = 0;
  MacCocoaMenuEtcClear(s.window, kListId);
  EnableImpositionInfoButtons(false);
  EnableImpositionInfoControls(false);
}

}  // namespace

void FillImpositionInfoDialogFromPDPage(AVPageView pageView, PDPage page) {
  SInfoDialogState& s = State();
  if (s.window == nullptr || page == nullptr) return;
  const bool newView = pageView != s.lastListedPageView;
  s.lastListedPageView = pageView;
  s.lastListedDoc = PDPageGetDoc(page);
  s.lastListedPageOffset = PDPageGetNumber(page);
  // The list and its buttons act on the sheet's own document, kept until it closes.
  PaletteSetDocument(s.window, pageView != nullptr ? AVPageViewGetAVDoc(pageView) : nullptr, ListedDocumentClosed);
  MacCocoaMenuEtcUpdateStart(s.window, kListId);
  MacCocoaMenuEtcClear(s.window, kListId);
  s.rows = 0;
  CosObj list;
  const ASInt32 status = SetCacheImpositionInfoPDPage(page, &list);
  if (status == 0) {
    SetImpositionInfoDesc(GetSystemMessage("uiimp.inf.noinfo"));
  } else if (status == 1) {
    SetImpositionInfoDesc(GetSystemMessage("uiimp.inf.lostinfo"));
  } else {
    const ASInt32 n = CosObjGetType(list) == CosArray ? CosArrayLength(list) : 0;
    for (ASInt32 i = 0; i < n; ++i) {
      const std::string row = FormatShortFromInfoDict(CosArrayGet(list, static_cast<ASTArraySize>(i)), kRowSize);
      MacCocoaMenuEtcAddItemUTF8(s.window, kListId, row.c_str());
      // The row's key is its index: the selection is stored under "Item".
      ZvCabPtr item(ZvCabNewInner());
      ZvCabPutStringCopy(item.get(), "S", row.c_str());
      ZvCabPutAtom(item.get(), "E", ASAtomFromString(std::to_string(i).c_str()));
      MacCocoaMenuEtcAttachCab(s.window, kListId, s.rows, item.release(), true);
      ++s.rows;
    }
  }
  {
    // Refilling the list is no choice of the user's.
    const bool was = s.settingList;
    s.settingList = true;
    MacCocoaMenuEtcUpdateComplete(s.window, kListId);
    s.settingList = was;
  }
  if (status != 0 && status != 1 && newView) SetImpositionInfoDesc(nullptr);
  EnableImpositionInfoButtons(false);
}

void SimulateSelectFromInfoDialogList(AVPageView pageView, PDPage page, ASInt32 index) {
  if (!ImpositionInfoDialogExists()) return;
  FillImpositionInfoDialogFromPDPage(pageView, page);
  State().settingList = true;
  MacCocoaMenuEtcSetCurSel(State().window, kListId, index);
  State().settingList = false;
  StoreListSelection();
  SelectFromImpositionInfo(pageView, page, index);
}

void SetImpositionInfoDesc(const char* text) {
  SInfoDialogState& s = State();
  if (s.window == nullptr) return;
  if (text == nullptr) text = GetSystemMessage(s.rows > 0 ? "uiimp.inf.pleaseclick" : "uiimp.inf.noinfo");
  MacCocoaDialogSetItemText(s.window, kDescriptionId, text);
  Redraw();
}

void EnableImpositionInfoControls(bool on) {
  SInfoDialogState& s = State();
  if (s.window == nullptr) return;
  MacCocoaDialogSetItemText(s.window, kDescriptionId, on ? "" : GetSystemMessage("uiimp.info.noopendoc"));
  MacCocoaControlShowIf(s.window, kListId, on);
  Redraw();
}

void EnableImpositionInfoButtons(bool on) {
  SInfoDialogState& s = State();
  if (s.window == nullptr) return;
  MacCocoaControlEnableIf(s.window, kExtractId, on);
  MacCocoaControlEnableIf(s.window, kDeleteId, on);
}

bool ImpositionExtractUIAndExecute(AVPageView pageView, PDPage sheet, ASInt32 index) {
  if (!AskExtract()) return false;
  SZvCab* params = ExtractParams();
  const bool all = ZvCabGetBool(params, "All", false);
  const bool newDoc = ZvCabGetBool(params, "NewDoc", true);
  AVDoc to = OpenToWindow(params);
  OpenStatusBox();
  // Closed however the extraction ends, also when an error passes through.
  const ScopeGuard closeBox([] { CloseStatusBox(); });
  SetStatusBoxTextUtf8(GetSystemMessage("uiimp.inf.status.extracting"));
  bool done = false;
  try {
    if (all) index = -1;
    if (newDoc || to == nullptr) {
      done = ExtractFromImpositionInfoToNewDoc(pageView, sheet, index);
    } else {
      done = ExtractFromImpositionInfoAppendToExistingDoc(pageView, sheet, index, AVDocGetPDDoc(to));
    }
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.inf.task.extractpages"), e.code());
  }
  return done;
}
