// The page-size picker element and its "More choices" dialogs (see
// PageSizePicker.h).
#include "shell/PageSizePicker.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/files/ZvPathConv.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MfDocPaths.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "host/api/HostException.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"
#include "shell/fileinfo/FileInfo.h"

namespace {

constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr short kBackId = 3;
constexpr int kBackgroundIcon = 138;

// The state of one picker, freed when its pull-down is destroyed.
struct SPageSizeCollectionElemInfo {
  ASInt32 flags = 0;
  std::string exportKey;
  SZvCtlElem* pullDown = nullptr;
  SZvCtlElem* orientationPage = nullptr;
  SZvCtlElem* tall = nullptr;
  SZvCtlElem* wide = nullptr;
  SZvCtlElem* best = nullptr;
  SZvCtlElem* feedbackPage = nullptr;
  SZvCtlElem* feedbackText = nullptr;
  SZvCtlElem* infoIcon = nullptr;  // backgrounds outside the classic interface
  ZvCtlActionCallback callback = nullptr;
  void* callbackData = nullptr;
  ZvCabPtr items;  // the list the pull-down shows; its items are attached to the entries
  // The key of the size chosen last (not "More choices"): what the list
  // shows again when the "More choices" dialogs are cancelled.
  ASAtom chosen = ASAtomNull;
};

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

std::string ShortFormat(SZvCab* size, std::size_t limit) {
  std::string text(limit + 1, '\0');
  PageSizeCabShortFormat(size, text.data(), text.size());
  text.resize(std::strlen(text.c_str()));
  return text;
}

SZvCab* AddItem(SZvCab* list, SZvCab* size, std::size_t limit) {
  const std::string text = ShortFormat(size, limit);
  SZvCab* item = ZvCtlAddListItemToCab(list, text.c_str(), ASAtomFromString(text.c_str()));
  SZvCab* copy = ZvCabDup(size);
  ZvCabRemove(copy, "VELMNoExport");
  ZvCabPutCab(item, "D", copy);
  return item;
}

int IdOf(SZvCtlData* data, SZvCtlElem* elem) { return ZvCtlPlatformGetElemControlId(data, elem); }

bool IsChecked(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* radio) {
  return radio != nullptr && MacCocoaDialogItemIsChecked(window, IdOf(data, radio)) != 0;
}

SZvCab* SelectedItem(SMacDialogInfo* window, SZvCtlData* data, SPageSizeCollectionElemInfo* info) {
  return ZvCtlGetSelectedPulldownItem(window, IdOf(data, info->pullDown));
}

bool IsMoreChoices(SZvCab* item) {
  const ASAtom key = ZvCabGetAtom(item, "E", ASAtomNull);
  const char* text = key == ASAtomNull ? nullptr : ASAtomGetString(key);
  return text != nullptr && text[0] == '?';
}

// Shows the orientation radios for a blank size (checking Tall or Wide by
// its shape unless Best is checked) and the feedback line for a background.
void PageSizeCollectionSelChangeFeedback(SMacDialogInfo* window, SZvCtlData* data, SPageSizeCollectionElemInfo* info) {
  SZvCab* item = SelectedItem(window, data, info);
  SZvCab* size = item != nullptr && !IsMoreChoices(item) ? ZvCabGetCab(item, "D") : nullptr;
  const bool blank = size != nullptr && PageSizeCabIsBlankPage(size);
  const bool background = size != nullptr && PageSizeCabIsBackground(size);
  if (blank && info->tall != nullptr && !IsChecked(window, data, info->best)) {
    const bool tall = ZvCabGetDouble(size, "Height", 0) >= ZvCabGetDouble(size, "Width", 0);
    ZvCtlSetOneRadioButtonInGroup(window, data, tall ? info->tall : info->wide);
  }
  if (info->orientationPage) ZvCtlShowOrHideElem(window, data, info->orientationPage, blank);
  if (background) {
    char text[1000];
    PageSizeCabFeedbackFormat(size, text, sizeof text);
    ZvCtlPlatformSetControlText(window, data, info->feedbackText, text);
  }
  ZvCtlShowOrHideElem(window, data, info->feedbackPage, background);
  if (info->infoIcon) ZvCtlShowOrHideElem(window, data, info->infoIcon, background);
}

void RegenerateList(SMacDialogInfo* window, SZvCtlData* data, SPageSizeCollectionElemInfo* info) {
  ZvCabPtr list(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), info->flags));
  ZvCtlFillPulldownFromZvCab(window, data, info->pullDown, list.get(), true, false);
  info->items = std::move(list);  // the old items are no longer attached
}

void SelectIndex(SMacDialogInfo* window, SZvCtlData* data, SPageSizeCollectionElemInfo* info, int index) {
  const int id = IdOf(data, info->pullDown);
  if (index >= 0 && index < MacCocoaMenuEtcCountItems(window, id)) MacCocoaMenuEtcSetCurSel(window, id, index);
}

// Keeps the key of the size selected now, unless it is "More choices".
void RememberChoice(SMacDialogInfo* window, SZvCtlData* data, SPageSizeCollectionElemInfo* info) {
  SZvCab* item = SelectedItem(window, data, info);
  if (item != nullptr && !IsMoreChoices(item)) info->chosen = ZvCabGetAtom(item, "E", ASAtomNull);
}

// Selects the item of the key; false when the list has none.
bool SelectKey(SMacDialogInfo* window, SZvCtlData* data, SPageSizeCollectionElemInfo* info, ASAtom key) {
  const int id = IdOf(data, info->pullDown);
  for (int i = 0, n = MacCocoaMenuEtcCountItems(window, id); key != ASAtomNull && i < n; ++i) {
    SZvCab* entry = MacCocoaMenuEtcGetAttachedCab(window, id, i);
    if (entry != nullptr && ZvCabGetAtom(entry, "E", ASAtomNull) == key) {
      MacCocoaMenuEtcSetCurSel(window, id, i);
      return true;
    }
  }
  return false;
}

// The cabinet the "More choices" dialogs keep their values in for the run of the host.
SZvCab* MoreChoicesCab() {
  static SZvCab* cab = ZvCabNewInner();
  return cab;
}

int PageSizeCollectionControlSelChangeCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  auto* info = static_cast<SPageSizeCollectionElemInfo*>(userData);
  if (trigger == zvCtlTrigDestroyed) {
    delete info;
    return zvCtlCbGoOn;
  }
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr) return zvCtlCbGoOn;
  if (trigger == zvCtlTrigItemsFilled) {
    RegenerateList(window, data, info);
    PageSizeCollectionSelChangeFeedback(window, data, info);
    RememberChoice(window, data, info);
    return zvCtlCbGoOn;
  }
  if (trigger != zvCtlTrigSelChanged || data->loadingDepth > 0) return zvCtlCbGoOn;
  SZvCab* item = SelectedItem(window, data, info);
  if (item == nullptr) return zvCtlCbGoOn;
  if (info->callback) info->callback(window, controlId, trigger, info->callbackData);
  if (IsMoreChoices(item)) {
    const bool backgrounds = ZvCabGetAtom(item, "E", ASAtomNull) == ASAtomFromString("?More choices");
    SZvCab* more = MoreChoicesCab();
    ZvCabRemove(more, ".AddedKey");
    // The size added is shown; otherwise (Cancel, or a size deleted) the
    // size chosen before stays chosen, as long as the list still has it.
    bool shown = false;
    if (DoMoreSizesDialog(more, backgrounds, false)) {
      RegenerateList(window, data, info);
      shown = SelectKey(window, data, info, ZvCabGetAtom(more, ".AddedKey", ASAtomNull));
    }
    if (!shown && !SelectKey(window, data, info, info->chosen)) SelectIndex(window, data, info, 1);
  }
  RememberChoice(window, data, info);
  PageSizeCollectionSelChangeFeedback(window, data, info);
  if (info->callback) info->callback(window, controlId, zvCtlTrigSelChanged, info->callbackData);
  return zvCtlCbGoOn;
}

// The information icon: the file information of the chosen background's
// file, headed by the size's description; a beep without one.
int PageSizeInfoIconClick(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SPageSizeCollectionElemInfo*>(userData);
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  SZvCab* item = data ? SelectedItem(window, data, info) : nullptr;
  SZvCab* size = item != nullptr && !IsMoreChoices(item) ? ZvCabGetCab(item, "D") : nullptr;
  std::string path;
  if (size == nullptr || !PageSizeCabIsBackground(size) ||
      !GetUtf8PathNameFromDIPathPathPair(size, "DIPath", "Path", &path)) {
    ZvCtlGetHost().Beep();
    return zvCtlCbGoOn;
  }
  char heading[1000] = "";
  PageSizeCabLongFormat(size, heading, sizeof heading);
  RunModalFileInfoDialogOnPathnameUtf8(path.c_str(), heading, window);
  return zvCtlCbGoOn;
}

int PageSizeCollectionCheckCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  auto* info = static_cast<SPageSizeCollectionElemInfo*>(userData);
  if (info->callback) return info->callback(window, controlId, trigger, info->callbackData);
  return zvCtlCbGoOn;
}

int PageSizeCollectionExportCallback(SMacDialogInfo* window, int, int callType, SZvCab* cab, const char* key,
                                     void* userData) {
  auto* info = static_cast<SPageSizeCollectionElemInfo*>(userData);
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  if (data == nullptr || cab == nullptr || key == nullptr) return 0;
  if (callType == zvCtlExportStore) {
    SZvCab* item = SelectedItem(window, data, info);
    SZvCab* size = item != nullptr && !IsMoreChoices(item) ? ZvCabGetCab(item, "D") : nullptr;
    if (size == nullptr) return 0;
    SZvCab* copy = ZvCabDup(size);
    for (const char* k : {"E", "S", "System"}) ZvCabRemove(copy, k);
    ZvCabPutCab(cab, key, copy);
    return 0;
  }
  if (callType != zvCtlExportLoad) return 0;
  const int id = IdOf(data, info->pullDown);
  if (ZvCabGetType(cab, key) != zvCabTypeCab) {
    // Nothing chosen yet (fresh settings): the list shows its first size
    // rather than nothing, as after a "More choices" that added none.
    const int count = MacCocoaMenuEtcCountItems(window, id);
    if (MacCocoaMenuEtcGetCurSel(window, id) < 0 && count > 0) {
      MacCocoaMenuEtcSetCurSel(window, id, 0);
      if (IsMoreChoices(SelectedItem(window, data, info))) MacCocoaMenuEtcSetCurSel(window, id, count > 1 ? 1 : -1);
      PageSizeCollectionSelChangeFeedback(window, data, info);
    }
    RememberChoice(window, data, info);
    return 0;
  }
  SZvCab* stored = ZvCabGetCab(cab, key);
  int index = PageSizePickerFindStoredItem(info->items.get(), stored);
  if (index < 0) {
    // A size no longer in the collection stays offered, as the last item.
    SZvCab* item = AddItem(info->items.get(), stored, 500);
    ZvCtlPullDownAddItemFromCab(window, data, info->pullDown, item, true);
  } else {
    MacCocoaMenuEtcSetCurSel(window, id, index);
  }
  RememberChoice(window, data, info);
  PageSizeCollectionSelChangeFeedback(window, data, info);
  return 0;
}

// ---- The "More choices" dialogs

int RunModal(SZvCtlDialog* dialog, SZvCab* values) {
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

// OK of a dialog that needs a name (user data: its "Name" field): refuses
// while the name is empty, saying so beside the field.
int SizesOkNeedName(SMacDialogInfo* window, int, int, void* userData) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  if (!HasText(ZvCabGetString(values.get(), "Name"))) {
    ZvCtlRefuseElem(window, ZvCtlDataForDialog(window), static_cast<SZvCtlElem*>(userData),
                    GetSystemMessage("uicustsz.error.mustsetname"));
    return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

void SetReturnKeyForAddedSize(SZvCab* cab, SZvCab* size) {
  if (cab == nullptr) return;
  ZvCabPutAtom(cab, ".AddedKey", ASAtomFromString(ShortFormat(size, 4096).c_str()));
}

// Adds the size (taken) to the stored collection, replacing one of its name,
// saves it and names it in ".AddedKey"; a built-in name is refused (the size
// is then destroyed): false after the message.
bool AddSizeToCollection(SZvCab* cab, SZvCab* made) {
  ZvCabPtr size(made);
  SZvCab* collection = GetSystemDefaultPageSizeCollection();
  if (collection == nullptr || !PageSizeCollectionAddOrReplace(collection, made)) {
    ErrMessageUTF8(GetSystemMessage("pagesizes.err.cannotreplacesystemname"));
    return false;
  }
  size.release();  // the collection took it
  SaveSystemDefaultPageSizeCollection();
  SetReturnKeyForAddedSize(cab, made);
  return true;
}

// The OK button; with a name field given, the name is required.
SZvCtlElem* OkButton(SZvCtlDialog* d, SZvCtlElem* requiredName, std::uint32_t flags) {
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, flags, kOkId, GetSystemMessage("common.button.ok"), nullptr);
  if (requiredName != nullptr) ZvCtlSetActionCallback(ok, zvCtlTrigClick, SizesOkNeedName, requiredName);
  else ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kOkId);
  return ok;
}

// kOkId once a size was added, kBackId for the previous dialog, kCancelId to
// leave the page sizes altogether.
int DoAddBlankPageSizeDialog(SZvCab* cab, bool nameRequired) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.newcustomsize.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.newcustomsize.1"), nullptr);
  SZvCtlElem* width = nullptr;
  SZvCtlElem* height = nullptr;
  ZvCtlStock_Prompt2PageUnits(d, 0, nullptr, GetSystemMessage("common.label.width"),
                              GetSystemMessage("common.label.height"), "Width", "Height", &width, &height);
  // A page has a width and a height above 0: a field refuses anything else
  // with its reason, before the dialog closes.
  ZvCtlSetExportKeyProc("Width", ZvCtlPositivePageUnitsExportCallback, nullptr, width);
  ZvCtlSetExportKeyProc("Height", ZvCtlPositivePageUnitsExportCallback, nullptr, height);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.label.optionalname"), nullptr);
  SZvCtlElem* name = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", nullptr);
  ZvCtlSetExportKeyEditString("Name", 0, name);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.newcustomsize.6"), nullptr);
  OkButton(d, nameRequired ? name : nullptr, zvCtlFlag_SameRow);
  ZvCtlSetActionId(ZvCtlBuildMessageButton(d, nullptr, "common.button.back", zvCtlFlag_SameRow, kBackId),
                   zvCtlTrigClick, zvCtlActEnd, kBackId);
  ZvCtlSetActionId(ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", 0, kCancelId), zvCtlTrigClick,
                   zvCtlActEnd, kCancelId);
  // A refused size keeps the user in this dialog to mend it.
  for (;;) {
    const int result = RunModal(d, cab);
    if (result != kOkId) return result == kBackId ? kBackId : kCancelId;
    if (AddBlankPageSize(cab, ZvCabGetString(cab, "Name"), ZvCabGetDouble(cab, "Width", 0),
                         ZvCabGetDouble(cab, "Height", 0)))
      return kOkId;
  }
}

// A host path object, released when replaced or when the holder goes.
class OwnedPath {
 public:
  OwnedPath() = default;
  ~OwnedPath() { Reset(nullptr); }
  OwnedPath(const OwnedPath&) = delete;
  OwnedPath& operator=(const OwnedPath&) = delete;
  ASPathName Get() const { return path_; }
  // Hands the path object over; the holder is empty afterwards.
  ASPathName Release() {
    ASPathName path = path_;
    path_ = nullptr;
    return path;
  }
  void Reset(ASPathName path) {
    if (path_ != nullptr) ASFileSysReleasePath(nullptr, path_);
    path_ = path;
  }

 private:
  ASPathName path_ = nullptr;
};

// The last file chosen in a classic add-background dialog, offered by the
// next one for the rest of the run (kept until then: never released at exit,
// when the host may be gone).
ASPathName& LastAddBackgroundASPathNameV3() {
  static ASPathName last = nullptr;
  return last;
}

std::string Utf8PathOf(ASPathName path) {
  std::string text;
  PathConv_ASPathName_To_Utf8Path(nullptr, path, &text);
  return text;
}

struct SBackgroundDialogInfo {
  SZvCtlElem* range = nullptr;
  SZvCtlElem* from = nullptr;
  SZvCtlElem* to = nullptr;
  SZvCtlElem* count = nullptr;
  SZvCtlElem* repeat = nullptr;
  SZvCtlElem* ok = nullptr;
  SZvCtlElem* path = nullptr;  // the file list
  SZvCtlElem* icon = nullptr;  // its information icon
  std::string countedPath;
  // The classic form: the text that shows the chosen file, and that file.
  SZvCtlElem* fileText = nullptr;
  OwnedPath file;
  OwnedPath loaded;  // the file the values hold, shown once the dialog has loaded them
};

// A file was chosen: count its pages; with pages, the range part and OK are
// enabled and filled for the whole file. False when it has none.
bool CountChosenFile(SMacDialogInfo* window, SZvCtlData* data, SBackgroundDialogInfo* info, const std::string& path) {
  const ASInt32 pages = PdfFilePageCount(path.c_str(), true);
  const bool good = pages > 0;
  ZvCtlEnableOrDisableElem(window, data, info->ok, good);
  ZvCtlEnableOrDisableElem(window, data, info->range, good);
  if (!good) {
    info->countedPath.clear();
    return false;
  }
  MacCocoaDialogSetItemText(window, IdOf(data, info->from), "1");
  MacCocoaDialogSetItemText(window, IdOf(data, info->to), std::to_string(pages).c_str());
  MacCocoaDialogSetItemText(window, IdOf(data, info->repeat), "1");
  ZvCtlPlatformSetControlText(window, data, info->count, FormatSystemMessage("uicustsz.ofpages", {pages}).c_str());
  info->countedPath = path;
  return true;
}

// The chosen file changed: count its pages and fill the range part.
int AddBackgroundDialogV4FileChanged(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* info = static_cast<SBackgroundDialogInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  const char* chosen = ZvCabGetString(values.get(), "Path");
  const std::string path =
      chosen != nullptr && std::strcmp(chosen, GetSystemMessage("common.pulldown.browse")) != 0 ? chosen : "";
  if (path.empty() || path == info->countedPath) return zvCtlCbGoOn;
  FileListMruElemInfoChanged(window, "Path", info->path, info->icon);
  CountChosenFile(window, data, info, path);
  return zvCtlCbGoOn;
}

// The classic form shows a file (the dialog takes the path object): a file
// other than the one shown (any file when shown anew) is counted and shown,
// its path cut to fit.
void AddBackgroundSetFileInDialogV3(SMacDialogInfo* window, SBackgroundDialogInfo* info, ASPathName chosen,
                                    bool anew = false) {
  OwnedPath taken;
  taken.Reset(chosen);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const std::string path = Utf8PathOf(chosen);
  if (data == nullptr || path.empty() || (!anew && info->file.Get() != nullptr && path == Utf8PathOf(info->file.Get())))
    return;
  info->file.Reset(nullptr);
  if (!CountChosenFile(window, data, info, path)) {
    ZvCtlInfoElementSetInfoText(window, info->fileText, GetSystemMessage("dlg.newbackground.5"), nullptr, true);
    return;
  }
  info->file.Reset(taken.Release());
  // The shown text may be cut; its tooltip holds the whole path.
  ZvCtlInfoElementSetInfoText(window, info->fileText, path.c_str(), path.c_str(), true);
}

// Browse: an existing PDF file.
int UIPageSz_ASPathNamePDF_ButtonActions_V3(SMacDialogInfo* window, int, int, void* userData) {
  ASPathName chosen = GetExistingPDFPathName(GetSystemMessage("uicustsz.backgroundnameprompt"));
  if (chosen != nullptr) AddBackgroundSetFileInDialogV3(window, static_cast<SBackgroundDialogInfo*>(userData), chosen);
  return zvCtlCbGoOn;
}

// The classic form's file under "File", a host path object: stored when one
// is shown; loaded from the values, else the last file chosen in the run,
// and shown once every element has its value (below).
int UIPageSz_ASPathNamePDF_Export_V3(SMacDialogInfo*, int, int callType, SZvCab* cab, const char* key, void* userData) {
  auto* info = static_cast<SBackgroundDialogInfo*>(userData);
  if (cab == nullptr || key == nullptr) return 0;
  if (callType == zvCtlExportStore) {
    if (info->file.Get() != nullptr) ZvCabPutASPathName(cab, key, ASFileSysCopyPathName(nullptr, info->file.Get()));
    return 0;
  }
  if (callType != zvCtlExportLoad) return 0;
  auto* stored = static_cast<ASPathName>(ZvCabGetPointerNamedType(cab, key, "ASPathName"));
  if (stored == nullptr) stored = LastAddBackgroundASPathNameV3();
  info->loaded.Reset(stored != nullptr ? ASFileSysCopyPathName(nullptr, stored) : nullptr);
  return 0;
}

// The dialog's values are loaded (the range fields and texts among them): the
// loaded file is shown, counted and its range filled.
int AddBackgroundShowLoadedFileV3(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SBackgroundDialogInfo*>(userData);
  if (info->loaded.Get() != nullptr) AddBackgroundSetFileInDialogV3(window, info, info->loaded.Release(), true);
  return zvCtlCbGoOn;
}

// The classic file part: Browse and the text that shows the chosen file.
void AddBackgroundDialogV3Core(SZvCtlDialog* d, SBackgroundDialogInfo* info) {
  SZvCtlElem* browse = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("common.button.browse"), nullptr);
  ZvCtlSetActionCallback(browse, zvCtlTrigClick, UIPageSz_ASPathNamePDF_ButtonActions_V3, info);
  ZvCtlSetExportKeyProc("File", UIPageSz_ASPathNamePDF_Export_V3, info, browse);
  ZvCtlSetActionCallback(browse, zvCtlTrigAfterLoad, AddBackgroundShowLoadedFileV3, info);
  info->fileText = ZvCtlForceElementSize(
      400, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.newbackground.5"), nullptr));
}

// The current file part: recent files with Browse, and the information icon.
void AddBackgroundDialogV4Core(SZvCtlDialog* d, SBackgroundDialogInfo* info) {
  info->path = ZvCtlNewFileListMruElem(d, nullptr, zvCtlFlag_SameRow, "Path", 400, "MRU:File", nullptr, nullptr);
  // After the list's own callback, so that a file chosen through Browse is
  // the one counted.
  ZvCtlSetActionCallback(info->path, zvCtlTrigSelChanged, AddBackgroundDialogV4FileChanged, info);
  ZvCtlSetActionCallback(info->path, zvCtlTrigAfterElemLoad, AddBackgroundDialogV4FileChanged, info);
  info->icon = InfoIconElem(d, nullptr, 0);
  ZvCtlSetActionCallback(info->icon, zvCtlTrigClick, FileListMruElemInfoClickAsCallback, const_cast<char*>("Path"));
}

bool DoAddBackgroundDialog(SZvCab* cab, bool nameRequired) {
  SBackgroundDialogInfo info;
  const bool classic = gVFClassic3 != 0;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.newbackground.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kBackgroundIcon, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.newbackground.1"), nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.label.optionalname"), nullptr);
  SZvCtlElem* name = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", nullptr);
  ZvCtlSetExportKeyEditString("Name", 0, name);
  // The classic Browse button follows the label on its row.
  ZvCtlAddNewElement(d, zvCtlStaticText, classic ? zvCtlFlag_SameRow : 0, -1, GetSystemMessage("dlg.newbackground.3"),
                     nullptr);
  if (classic) AddBackgroundDialogV3Core(d, &info);
  else AddBackgroundDialogV4Core(d, &info);
  info.range = ZvCtlAddNewElement(d, zvCtlGroupBox, zvCtlFlag_Disabled, -1, "", nullptr);
  ZvCtlBuildMessageAtomRadio(d, info.range, "Top", "E1", "dlg.newbackground.6", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, info.range, "Top", "E2", "dlg.newbackground.7");
  SZvCtlElem* range = ZvCtlBuildMessageAtomRadio(d, info.range, "Top", "E3", "dlg.newbackground.8");
  SZvCtlElem* rangeGroup = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", info.range);
  ZvCtlSetActionVisibleIfCheckedElem(range, rangeGroup);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.newbackground.9"), rangeGroup);
  info.from = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", rangeGroup);
  ZvCtlSetExportKeyEditInt("From", 0, 999999, info.from);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.newbackground.10"), rangeGroup);
  info.to = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", rangeGroup);
  ZvCtlSetExportKeyEditInt("To", 0, 999999, info.to);
  info.count = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, " ", rangeGroup);
  ZvCtlBuildMessageAtomRadio(d, rangeGroup, "Inner", "E1", "dlg.newbackground.12", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, rangeGroup, "Inner", "E2", "dlg.newbackground.13");
  SZvCtlElem* last =
      ZvCtlBuildMessageAtomRadio(d, rangeGroup, "Inner", "E3", "dlg.newbackground.14", zvCtlFlag_SameRow);
  info.repeat = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", rangeGroup);
  ZvCtlSetExportKeyEditInt("Repeat", 0, 999999, info.repeat);
  ZvCtlSetActionEnabledIfCheckedElem(last, info.repeat);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.newbackground.15"), info.range);
  info.ok = OkButton(d, nameRequired ? name : nullptr, zvCtlFlag_SameRow | zvCtlFlag_Disabled);
  ZvCtlSetActionId(ZvCtlBuildMessageButton(d, nullptr, "common.button.back", 0, kBackId), zvCtlTrigClick, zvCtlActEnd,
                   kBackId);
  for (;;) {
    if (RunModal(d, cab) != kOkId) return false;
    // The classic form names the file by a path object, the current one by
    // its POSIX path.
    auto* chosen = classic ? static_cast<ASPathName>(ZvCabGetPointerNamedType(cab, "File", "ASPathName")) : nullptr;
    const std::string file = classic ? Utf8PathOf(chosen) : std::string(ZvCabGetStringR(cab, "Path"));
    if (file.empty()) {
      ErrMessageUTF8(GetSystemMessage("dlg.newbackground.5"));
      continue;
    }
    const ASInt32 pages = PdfFilePageCount(file.c_str(), true);
    if (pages < 1) continue;
    ASInt32 from = 0, to = 0, repeat = 0;
    const char* errorKey = nullptr;
    const char* noteKey = nullptr;
    if (!BackgroundRangeFromChoices(cab, pages, &from, &to, &repeat, &errorKey, &noteKey)) {
      ErrMessageUTF8(GetSystemMessage(errorKey));
      continue;
    }
    if (noteKey) ErrMessageUTF8(GetSystemMessage(noteKey));
    const char* name = ZvCabGetString(cab, "Name");
    if (classic) {
      // The classic background names its file by the device-independent
      // path; the file is offered again by the next classic dialog.
      std::string diPath;
      if (!PathConv_ASPathName_To_DIPathUtf8(nullptr, chosen, &diPath)) continue;
      ASPathName& remembered = LastAddBackgroundASPathNameV3();
      if (remembered != nullptr) ASFileSysReleasePath(nullptr, remembered);
      remembered = ASFileSysCopyPathName(nullptr, chosen);
      return AddSizeToCollection(
          cab, NewPageSizeBackgroundFromUtf8DIPath(name, diPath.c_str(), from, to, repeat, !HasText(name)));
    }
    // The file heads the recent files next time.
    StringMruAddString(FileListMru(), file.c_str());
    return AddSizeToCollection(cab,
                               NewPageSizeBackgroundFromUtf8Path(name, file.c_str(), from, to, repeat, !HasText(name)));
  }
}

struct SReviewInfo {
  SZvCtlElem* entry = nullptr;
  SZvCtlElem* description = nullptr;
  ZvCabPtr items;
  bool deleted = false;
};

int ReviewPageSizeSelChangeCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SReviewInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, IdOf(data, info->entry));
  char text[1000] = "";
  if (SZvCab* size = item ? ZvCabGetCab(item, "D") : nullptr) PageSizeCabLongFormat(size, text, sizeof text);
  ZvCtlPlatformSetControlText(window, data, info->description, text);
  return zvCtlCbGoOn;
}

int ReviewFillCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SReviewInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  ZvCtlFillPulldownFromZvCab(window, data, info->entry, info->items.get(), true, false);
  MacCocoaMenuEtcSetCurSel(window, IdOf(data, info->entry), 0);
  return ReviewPageSizeSelChangeCallback(window, 0, 0, userData);
}

int ReviewDeleteCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SReviewInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, IdOf(data, info->entry));
  SZvCab* size = item ? ZvCabGetCab(item, "D") : nullptr;
  if (size == nullptr) return zvCtlCbStop;
  const char* name = PageSizeCabGetName(size);
  const std::string question = FormatSystemMessage("uicustsz.confirm.deletesize",
                                                   {HasText(name) ? name : GetSystemMessage("uicustsz.unnamedentry")});
  if (ConfirmMessageUTF8(question.c_str(), 2) != 1) return zvCtlCbStop;
  if (!DeleteChosenPageSize(GetSystemDefaultPageSizeCollection(), size)) {
    ErrMessageUTF8(GetSystemMessage("uicustsz.cantdelete"));
    return zvCtlCbStop;
  }
  info->deleted = true;
  ZvCtlTerminateDialog(window, data, kOkId);
  return zvCtlCbStop;
}

bool DoReviewPageSizeDialog(SZvCab*) {
  SReviewInfo info;
  info.items.reset(
      PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), kPickerBlank | kPickerBackgrounds));
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.delsize1.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.delsize1.1"), nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.delsize1.2"), nullptr);
  info.entry = ZvCtlAddNewElement(d, zvCtlPullDown, 0, -1, "", nullptr);
  // The list's items come when the dialog opens: room for the longest size names.
  ZvCtlForceElementSize(320, 0, info.entry);
  ZvCtlSetExportKey("Entry", info.entry);
  ZvCtlSetActionCallback(info.entry, zvCtlTrigItemsFilled, ReviewFillCallback, &info);
  ZvCtlSetActionCallback(info.entry, zvCtlTrigSelChanged, ReviewPageSizeSelChangeCallback, &info);
  info.description = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, " ", nullptr);
  ZvCtlForceElementSize(400, 0, info.description);
  SZvCtlElem* del = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, kOkId,
                                       GetSystemMessage("common.button.delete"), nullptr);
  ZvCtlSetActionCallback(del, zvCtlTrigClick, ReviewDeleteCallback, &info);
  ZvCtlSetActionId(ZvCtlBuildMessageButton(d, nullptr, "common.button.back", 0, kBackId), zvCtlTrigClick, zvCtlActEnd,
                   kBackId);
  ZvCabPtr values(ZvCabNewInner());
  RunModal(d, values.get());
  return info.deleted;
}

}  // namespace

const char* PickerMoreChoicesKey(ASInt32 pickerFlags) {
  return (pickerFlags & kPickerBackgrounds) ? "?More choices" : "?More choices2";
}

SZvCab* PageSizeCollectionMakeItemList(SZvCab* collection, ASInt32 pickerFlags) {
  SZvCab* list = ZvCabNewInner();
  if (pickerFlags & kPickerMoreChoices) {
    const std::string text = std::string(" ") + GetSystemMessage("uicustsz.morechoices");
    ZvCtlAddListItemToCab(list, text.c_str(), ASAtomFromString(PickerMoreChoicesKey(pickerFlags)));
  }
  struct SEnum {
    SZvCab* list;
    ASInt32 flags;
  } state{list, pickerFlags};
  if (collection != nullptr)
    ZvCabConstEnum(
        collection,
        [](SZvCab* coll, const char* key, EZvCabValueType type, void* user) -> ASInt32 {
          auto* s = static_cast<SEnum*>(user);
          if (type != zvCabTypeCab) return 1;
          SZvCab* size = ZvCabGetCab(coll, key);
          const bool wanted =
              PageSizeCabIsBackground(size) ? (s->flags & kPickerBackgrounds) != 0 : (s->flags & kPickerBlank) != 0;
          if (wanted) AddItem(s->list, size, 4096);
          return 1;
        },
        &state);
  ZvCtlSortItemList(list);
  return list;
}

int PageSizePickerFindStoredItem(SZvCab* list, SZvCab* stored) {
  if (list == nullptr || stored == nullptr) return -1;
  std::vector<SZvCab*> sizes;
  ZvCabConstEnum(
      list,
      [](SZvCab* l, const char* key, EZvCabValueType type, void* user) -> ASInt32 {
        if (type == zvCabTypeCab)
          static_cast<std::vector<SZvCab*>*>(user)->push_back(ZvCabGetCab(ZvCabGetCab(l, key), "D"));
        return 1;
      },
      &sizes);
  const auto find = [&](auto&& matches) -> int {
    for (std::size_t i = 0; i < sizes.size(); ++i)
      if (sizes[i] != nullptr && matches(sizes[i])) return static_cast<int>(i);
    return -1;
  };
  // Same name and same contents.
  int index = find([&](SZvCab* s) { return PageSizeCabNameEqual(stored, s) && PageSizeCabContentsEqual(stored, s); });
  if (index >= 0) return index;
  // An unnamed size equal to a named one turned sideways takes its name.
  if (PageSizeCabIsAnon(stored)) {
    index = find([&](SZvCab* s) { return !PageSizeCabIsAnon(s) && PageSizeCabContentsEqualSwapped(stored, s); });
    if (index >= 0) ZvCabPutStringCopy(stored, "Name", PageSizeCabGetName(sizes[index]));
  }
  // Same contents.
  return find([&](SZvCab* s) { return PageSizeCabContentsEqual(stored, s); });
}

bool AddBlankPageSize(SZvCab* cab, const char* name, double width, double height) {
  if (!(width > 0) || !(height > 0)) {
    ErrMessageUTF8(GetSystemMessage("pagesizes.err.badsize"));
    return false;
  }
  return AddSizeToCollection(cab, NewPageSizeCabBlankPoints(name, !HasText(name), width, height));
}

bool BackgroundRangeFromChoices(SZvCab* values, ASInt32 pageCount, ASInt32* from, ASInt32* to, ASInt32* repeat,
                                const char** errorKey, const char** noteKey) {
  *errorKey = nullptr;
  *noteKey = nullptr;
  const ASAtom top = ZvCabGetAtom(values, "Top", ASAtomFromString("E1"));
  if (top == ASAtomFromString("E1") || top == ASAtomFromString("E2")) {
    *from = 0;
    *to = pageCount - 1;
    *repeat = top == ASAtomFromString("E1") ? pageCount : 0;
    return true;
  }
  const long long first = static_cast<long long>(ZvCabGetInt(values, "From", 1)) - 1;
  const long long last = static_cast<long long>(ZvCabGetInt(values, "To", 1)) - 1;
  if (last < first || last >= pageCount || first < 0) {
    *errorKey = "uicustsz.badrange";
    return false;
  }
  const long long length = last - first + 1;
  const ASAtom inner = ZvCabGetAtom(values, "Inner", ASAtomFromString("E1"));
  long long count = length;
  if (inner == ASAtomFromString("E2")) {
    count = 0;
  } else if (inner == ASAtomFromString("E3")) {
    count = ZvCabGetInt(values, "Repeat", 1);
    if (count < 1) {
      *errorKey = "uicustsz.repeatlessthanone";
      return false;
    }
    if (count > length) {
      count = length;
      *noteKey = "uicustsz.repeatreduced";
    }
  }
  *from = static_cast<ASInt32>(first);
  *to = static_cast<ASInt32>(last);
  *repeat = static_cast<ASInt32>(count);
  return true;
}

ASInt32 PdfFilePageCount(const char* utf8Path, bool report) {
  if (!HasText(utf8Path)) return -1;
  try {
    const PDDocPtr doc(OpenExistingPDDocFromUtf8Path(utf8Path, false));
    if (doc == nullptr) {
      if (report)
        AutoExceptionMessageUTF8(GetSystemMessage("imputil2.task.getpagecount"),
                                 ASRegisterErrorString(ErrAlways, "<MREF:common.err.cannotopen>"));
      return -1;
    }
    return PDDocGetNumPages(doc.get());
  } catch (const HostException& e) {
    if (report) AutoExceptionMessageUTF8(GetSystemMessage("imputil2.task.getpagecount"), e.code());
    return -1;
  }
}

bool DeleteChosenPageSize(SZvCab* collection, SZvCab* size) {
  if (collection == nullptr || size == nullptr || PageSizeCabIsSystem(size)) return false;
  if (!PageSizeCabIsAnon(size)) {
    if (!PageSizeCollectionDeleteByName(collection, PageSizeCabGetName(size))) return false;
    SaveSystemDefaultPageSizeCollection();
    return true;
  }
  return PageSizeCollectionDeleteAnonByContents(collection, size);
}

bool DoMoreSizesDialog(SZvCab* cab, bool backgroundsAllowed, bool nameRequired) {
  for (;;) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.moresizes.title"), 0));
    SZvCtlDialog* d = dialog.get();
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.moresizes.1"), nullptr);
    ZvCtlBuildMessageAtomRadio(d, nullptr, "What", "NewBlank", "dlg.moresizes.2", zvCtlFlag_Initially);
    ZvCtlBuildMessageAtomRadio(d, nullptr, "What", "NewBackground", "dlg.moresizes.3",
                               backgroundsAllowed ? 0 : zvCtlFlag_Disabled);
    ZvCtlBuildMessageAtomRadio(d, nullptr, "What", "Review", "dlg.moresizes.4");
    ZvCtlSetActionId(ZvCtlBuildMessageButton(d, nullptr, "common.button.next", 0, kOkId), zvCtlTrigClick,
                     zvCtlActVerifyStoreEnd, kOkId);
    ZvCtlSetActionId(ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", 0, kCancelId), zvCtlTrigClick,
                     zvCtlActEnd, kCancelId);
    if (RunModal(d, cab) != kOkId) return false;
    const ASAtom what = ZvCabGetAtom(cab, "What", ASAtomFromString("NewBlank"));
    if (what == ASAtomFromString("NewBackground") && backgroundsAllowed) {
      if (DoAddBackgroundDialog(cab, nameRequired)) return true;
    } else if (what == ASAtomFromString("Review")) {
      if (DoReviewPageSizeDialog(cab)) return true;
    } else {
      const int result = DoAddBlankPageSizeDialog(cab, nameRequired);
      if (result != kBackId) return result == kOkId;
    }
  }
}

SZvCtlElem* ZvCtlElemFromPageSizeCollection(SZvCtlDialog* dialog, std::uint32_t elemFlags, SZvCtlElem* parent,
                                            ASInt32 pickerFlags, short id, const char* exportKey,
                                            ZvCtlActionCallback callback, void* callbackData) {
  auto* info = new SPageSizeCollectionElemInfo;
  info->flags = pickerFlags;
  info->exportKey = exportKey ? exportKey : "";
  info->callback = callback;
  info->callbackData = callbackData;
  info->items.reset(ZvCabNewInner());
  // Backgrounds outside the classic interface have an information icon
  // beside the pull-down, which then keeps the row open for it.
  const bool infoIcon = (pickerFlags & kPickerBackgrounds) && !gVFClassic3;
  SZvCtlElem* pull = ZvCtlAddNewElement(
      dialog, zvCtlPullDown, elemFlags | zvCtlFlag_OwnsExportKey | (infoIcon ? zvCtlFlag_SameRow : 0), id, "", parent);
  info->pullDown = pull;
  if (infoIcon) {
    info->infoIcon = InfoIconElem(dialog, parent, (elemFlags & zvCtlFlag_SameRow) | zvCtlFlag_Hidden);
    ZvCtlSetActionCallback(info->infoIcon, zvCtlTrigClick, PageSizeInfoIconClick, info);
  }
  // The state goes with the pull-down: its destroy trigger frees it.
  ZvCtlSetActionCallback(pull, zvCtlTrigAny, PageSizeCollectionControlSelChangeCallback, info);
  ZvCtlSetExportKeyProc(info->exportKey.c_str(), PageSizeCollectionExportCallback, info, pull);
  const bool fixed = (pickerFlags & kPickerFixedIds) != 0 && id > 0;
  auto fixedId = [&](int offset) { return static_cast<short>(fixed ? id + offset : -1); };
  if (pickerFlags & kPickerOrientation) {
    const std::string key = ExportedPageSizeOrientationKey(exportKey);
    info->orientationPage =
        ZvCtlAddNewElement(dialog, zvCtlAlternativePage, zvCtlFlag_Initially, fixedId(3), "", parent);
    auto radio = [&](int offset, const char* value, const char* label, std::uint32_t flags) {
      // The element keeps its own copy of the key.
      SZvCtlElem* r = ZvCtlAddNewElement(dialog, zvCtlRadioButton, flags | zvCtlFlag_SameRow | zvCtlFlag_OwnsExportKey,
                                         fixedId(offset), GetSystemMessage(label), info->orientationPage);
      ZvCtlRadioButtonSetGroup2(ASAtomFromString(key.c_str()), dialog,
                                ZvCtlSetExportKeyAtom(key.c_str(), ASAtomFromString(value), r));
      ZvCtlSetActionCallback(r, zvCtlTrigChecked, PageSizeCollectionCheckCallback, info);
      return r;
    };
    info->tall = radio(1, "Tall", "pagesizes.orient.tall", zvCtlFlag_Initially);
    info->wide = radio(2, "Wide", "pagesizes.orient.wide", 0);
    if (pickerFlags & kPickerBest) info->best = radio(4, "Best", "pagesizes.orient.best", 0);
  }
  info->feedbackPage = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", parent);
  info->feedbackText = ZvCtlAddNewElement(dialog, zvCtlStaticText, 0, -1, " ", info->feedbackPage);
  ZvCtlForceElementSize(400, 0, info->feedbackText);
  return pull;
}
