// The imposition-info tool, its selection server and the operations on one
// placed page of a sheet: see ImpositionInfoTool.h.
#include "shell/ImpositionInfoTool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfFiles.h"
#include "core/text/Utf8.h"
#include "core/files/ZvPathConv.h"
#include "dialogs/status/StatusBox.h"
#include "commands/CommandSeams.h"
#include "core/glue/Holders.h"
#include "core/text/Utf8Cut.h"
#include "engine/ImposeSettings.h"
#include "engine/ImposedRead.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageContents.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/ImpositionInfoDialog.h"

namespace {

constexpr char kToolTypeName[] = "VELM_VelmarFolidorPlus5_ImpositionInfoTool";
constexpr char kSelectionTypeName[] = "VELM_VelmarFolidorPlus5_ImpositionSelection";
// The longest description the dialog shows, in bytes.
constexpr std::size_t kDescriptionLimit = 500;

// ---- Module state

struct SPlacedPageCache {
  PDDoc doc = nullptr;
  ASInt32 pageNum = -1;
  CosObj list{};
  ASInt32 status = 0;
};

SPlacedPageCache& Cache() {
  static SPlacedPageCache cache;
  return cache;
}

struct SToolState {
  ASAtom toolType = ASAtomNull;
  AVToolRec tool{};
  AVPageView currentFrontPageView = nullptr;
  bool appIsQuitting = false;
  std::time_t lastActivation = 0;
  int activationsThisSecond = 0;
  std::time_t (*clock)() = nullptr;
  ASAtom selectionType = ASAtomNull;
  AVDocSelectionServerRec server{};
  ASInt32 extractionCounter = 1;
};

SToolState& Tool() {
  static SToolState state;
  return state;
}

// The selection handed to the host: the sheet page (a reference of its own),
// its number and the placed page's rectangle in the sheet's user space.
struct SImpositionSelection {
  PDPage page = nullptr;
  ASInt32 pageNum = 0;
  ASFixedRect rect{};
};

bool ToolIsActive() { return Tool().tool.size != 0 && AVAppGetActiveTool() == &Tool().tool; }

// ---- Cos helpers

bool NumberOf(CosObj object, double* value) {
  const CosType type = CosObjGetType(object);
  if (type == CosInteger) {
    *value = CosIntegerValue(object);
    return true;
  }
  if (type == CosFixed || type == CosReal) {
    *value = CosFloatValue(object);
    return std::isfinite(*value);
  }
  return false;
}

// Four finite numbers of an array; false otherwise.
bool FourNumbers(CosObj array, double out[4]) {
  if (CosObjGetType(array) != CosArray || CosArrayLength(array) < 4) return false;
  for (ASTArraySize i = 0; i < 4; ++i)
    if (!NumberOf(CosArrayGet(array, i), &out[i])) return false;
  return true;
}

ASFixedRect FixedRect(double left, double bottom, double right, double top) {
  return ASFixedRect{FloatToFixed(left), FloatToFixed(top), FloatToFixed(right), FloatToFixed(bottom)};
}

// The corners of "UseBBox" in order: {left, bottom, right, top}.
bool OrderedBox(CosObj entry, double box[4]) {
  if (CosObjGetType(entry) != CosDict) return false;
  double v[4];
  if (!FourNumbers(CosDictGet(entry, ASAtomFromString("UseBBox")), v)) return false;
  box[0] = std::min(v[0], v[2]);
  box[1] = std::min(v[1], v[3]);
  box[2] = std::max(v[0], v[2]);
  box[3] = std::max(v[1], v[3]);
  return true;
}

// The entry of the list at index, or the null object.
CosObj EntryAt(CosObj list, ASInt32 index) {
  if (CosObjGetType(list) != CosArray || index < 0 || index >= static_cast<ASInt32>(CosArrayLength(list)))
    return CosNewNull();
  const CosObj entry = CosArrayGet(list, static_cast<ASTArraySize>(index));
  return CosObjGetType(entry) == CosDict ? entry : CosNewNull();
}

std::string CutOnCharacter(std::string text, std::size_t limit) {
  text = UTF8Cut(std::move(text), limit);
  return text;
}

// The source file's name from the identity stamp: "UF" when it converts,
// else "F" taken as UTF-8 (the platform's encoding here); both whole.
bool StampFileName(CosObj stamp, std::string* name) {
  const CosObj uf = CosDictGet(stamp, ASAtomFromString("UF"));
  if (CosObjGetType(uf) == CosString) {
    ASTArraySize units = 0;
    CosStringValue(uf, &units);
    // Two bytes of UTF-16 become at most three bytes of UTF-8 (four for a pair of four).
    std::string buffer(2 * static_cast<std::size_t>(units) + 16, '\0');
    if (UnicodeCosStringToUTF8(uf, buffer.data(), buffer.size())) {
      *name = buffer.c_str();
      return true;
    }
  }
  const CosObj f = CosDictGet(stamp, ASAtomFromString("F"));
  if (CosObjGetType(f) != CosString) return false;
  ASTArraySize length = 0;
  const char* bytes = CosStringValue(f, &length);
  *name = std::string(bytes, length);
  return true;
}

std::string Leaf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/:\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The source page number ("P" plus one) of the stamp.
bool StampPage(CosObj stamp, ASInt32* page) {
  const CosObj p = CosDictGet(stamp, ASAtomFromString("P"));
  if (CosObjGetType(p) != CosInteger) return false;
  *page = CosIntegerValue(p) + 1;
  return true;
}

// ---- Cache

void EmptyCache() {
  SPlacedPageCache& c = Cache();
  if (CosObjGetType(c.list) != CosNull) {
    try {
      DestroyDirectObject(c.list);
    } catch (const HostException&) {
      // The document went away with the list.
    }
  }
  c = SPlacedPageCache{};
}

// ---- Selection server

void InvertSelection(AVPageView view, const SImpositionSelection& s, const AVDevRect* clip) {
  const ASInt32 kept = AVPageViewGetPageNum(view);
  if (kept != s.pageNum) AVPageViewSetPageNum(view, s.pageNum);
  const auto restorePage = [&] {
    if (kept != s.pageNum) AVPageViewSetPageNum(view, kept);
  };
  AVDevRect r{};
  {
    // On an error the page goes back here; on success below, where its own
    // errors may pass on.
    auto restoreOnError = ScopeGuard(restorePage);
    AVPageViewRectToDevice(view, &s.rect, &r);
    restoreOnError.Dismiss();
  }
  restorePage();
  if (clip != nullptr) {
    // A partial redraw restores only the area asked for: inverting beyond it
    // would undo the inversion that stays on screen there.
    r = AVDevRect{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
                  std::min(r.bottom, clip->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
  }
  AVPageViewInvertRect(view, &r, true);
}

void DrawImpositionSelection(AVPageView view, AVDevRect* update, void* data) {
  const auto* s = static_cast<SImpositionSelection*>(data);
  // The selection's sheet may be any page the view shows (a two-page or continuous layout).
  if (s == nullptr || !AVPageViewPageNumIsVisible(view, s->pageNum)) return;
  if (AVDocGetSelection(AVPageViewGetAVDoc(view)) != data) return;
  InvertSelection(view, *s, update);
}

ASAtom SelectionGetType() { return Tool().selectionType; }

void SelectionGetting(AVDoc doc, void* data, ASBool highlight) {
  auto* s = static_cast<SImpositionSelection*>(data);
  AVPageView view = AVDocGetPageView(doc);
  if (highlight && view != nullptr && AVPageViewPageNumIsVisible(view, s->pageNum)) InvertSelection(view, *s, nullptr);
  AVAppRegisterForPageViewDrawing(&DrawImpositionSelection, data);
}

void SelectionLosing(AVDoc doc, void* data, ASBool highlight) {
  auto* s = static_cast<SImpositionSelection*>(data);
  try {
    AVAppUnregisterForPageViewDrawing(&DrawImpositionSelection);
    AVPageView view = AVDocGetPageView(doc);
    if (highlight && view != nullptr && AVPageViewPageNumIsVisible(view, s->pageNum))
      InvertSelection(view, *s, nullptr);
  } catch (const HostException&) {
    // Undoing the highlight may fail while the window closes.
  }
  if (s->page) PDPageRelease(s->page);
  delete s;
}

void SelectionShow(AVDoc doc, void* data) {
  auto* s = static_cast<SImpositionSelection*>(data);
  if (s == nullptr) return;
  AVPageView view = AVDocGetPageView(doc);
  if (view == nullptr) return;
  try {
    AVPageViewBeginOperation(view);
    AVPageViewGoTo(view, s->pageNum);
    AVDevRect r{};
    AVPageViewRectToDevice(view, &s->rect, &r);
    AVPageViewScrollToRect(view, &r, true, true, 5);
  } catch (const HostException&) {
  }
  try {
    AVPageViewEndOperation(view);
  } catch (const HostException&) {
  }
}

void DocDeactivated(AVDoc, void*) {
  EnableImpositionInfoControls(false);
  EnableImpositionInfoButtons(false);
}

// ---- Tool callbacks

ASAtom ToolGetType(AVTool) { return Tool().toolType; }
ASBool ToolIsEnabled(AVTool) { return true; }

std::time_t Now() { return Tool().clock ? Tool().clock() : std::time(nullptr); }

void ToolActivate(AVTool, ASBool) {
  SToolState& t = Tool();
  const std::time_t now = Now();
  if (now == t.lastActivation) {
    if (++t.activationsThisSecond > 2) return;
  } else {
    t.lastActivation = now;
    t.activationsThisSecond = 1;
  }
  if (t.appIsQuitting) return;
  ImpositionInfoDialogToolChange(true);
  if (AVDoc front = AVAppGetActiveDoc()) {
    AVPageView view = AVDocGetPageView(front);
    t.currentFrontPageView = view;
    AVDocClearSelection(front, true);
    if (view != nullptr) {
      if (PDPage page = AVPageViewGetPage(view)) FillImpositionInfoDialogFromPDPage(view, page);
    }
  }
}

void ToolDeactivate(AVTool) {
  if (Tool().appIsQuitting) return;
  ImpositionInfoDialogToolChange(false);
  if (AVDoc front = AVAppGetActiveDoc()) AVDocClearSelection(front, true);
}

ASBool ToolAdjustCursor(AVTool, AVPageView view, ASInt32 x, ASInt32 y) {
  if (AVPageViewIsAnnotAtPoint(view, x, y)) return false;
  AVSysSetCursor(AVSysGetStandardCursor(kAVCursorArrow));
  return true;
}

ASBool ToolDoClick(AVTool, AVPageView view, ASInt32 x, ASInt32 y, ASInt16, ASInt16) {
  if (AVPageViewIsAnnotAtPoint(view, x, y)) return false;
  if (!SelectedImpositionInfoAt32(view, x, y)) AVDocClearSelection(AVPageViewGetAVDoc(view), true);
  return true;
}

// ---- Notifications of the tool

void PageViewChanged(AVPageView view, ASInt32 how, void*) {
  if (!ToolIsActive() || !ImpositionInfoDialogExists() || view != Tool().currentFrontPageView) return;
  if ((how & kAVPageViewPageNumChanged) == 0) return;
  if (PDPage page = AVPageViewGetPage(view)) FillImpositionInfoDialogFromPDPage(view, page);
}

void AVDocWillClose(AVDoc doc, void*) {
  AVPageView view = AVDocGetPageView(doc);
  if (view != nullptr && view == Tool().currentFrontPageView) Tool().currentFrontPageView = nullptr;
  InvalidateCacheImpositionInfo(AVDocGetPDDoc(doc));
}

void PageContentsDidChange(PDPage page, void*) { InvalidateCacheImpositionInfoforPage(page); }

void FrontDocDidChange(AVDoc doc, void*) {
  if (!ToolIsActive() || !ImpositionInfoDialogExists()) return;
  AVPageView view = doc ? AVDocGetPageView(doc) : nullptr;
  if (view == nullptr) {
    EnableImpositionInfoControls(false);
    return;
  }
  Tool().currentFrontPageView = view;
  EnableImpositionInfoControls(true);
  if (PDPage page = AVPageViewGetPage(view)) FillImpositionInfoDialogFromPDPage(view, page);
}

void DocWillSave(PDDoc doc, void*) { InvalidateCacheImpositionInfo(doc); }

void AppWillQuit(void*) { Tool().appIsQuitting = true; }

// ---- Extraction

// The page size an entry's box gives: four finite numbers of non-zero area,
// else the placed page's own size on the sheet.
// The four numbers of a box that has an area, or none: the box and whether
// there is one travel together, so no caller can read a box that was never
// filled.
std::optional<std::array<double, 4>> UsableBox(CosObj box) {
  std::array<double, 4> v{};
  if (!FourNumbers(box, v.data()) || v[0] == v[2] || v[1] == v[3]) return std::nullopt;
  return v;
}

// Keys of an entry that never reach the extracted page: the read-back's own
// and those that would break the page tree or replace its content.
bool KeyStaysBehind(ASAtom key) {
  static const char* const kKeys[] = {"ID",   "Order",  "UseBBox", "VELM_imposetime", "MediaBox",
                                      "Type", "Parent", "Kids",    "Count",           "Contents"};
  const char* name = ASAtomGetString(key);
  for (const char* k : kKeys)
    if (std::strcmp(name, k) == 0) return true;
  return false;
}

// Rebuilds one placed page after page `after` of the target: false when the
// list or the entry cannot be read or the scan does not find the placed page.
bool ExtractOne(PDPage sheetRead, ASInt32 index, PDDoc target, ASInt32 after) {
  CosObj list;
  SetCacheImpositionInfoPDPage(sheetRead, &list);
  const CosObj entry = EntryAt(list, index);
  if (CosObjGetType(entry) != CosDict) return false;
  const CosObj id = CosDictGet(entry, ASAtomFromString("ID"));
  if (CosObjGetType(id) != CosName) return false;
  GenFileInfoPtr temp(NewTempFile());
  try {
    if (ScanContentsForImposedPages(sheetRead, kScanExtractID, CosNewNull(), CosNameValue(id), nullptr, temp->file) !=
        1) {
      ErrMessageUTF8("Internal error - could not find page to extract");
      return false;
    }
    const ASInt64 size = ASFileGetEOF(temp->file);
    std::string bytes(static_cast<std::size_t>(std::max<ASInt64>(0, size)), '\0');
    ASFileSetPos(temp->file, 0);
    if (!bytes.empty()) bytes.resize(ASFileRead(temp->file, bytes.data(), static_cast<ASTArraySize>(bytes.size())));
    const CosDoc cos = PDDocGetCosDoc(target);
    CosObj stream;
    {
      ASStm stm = ASMemStmRdOpen(bytes.data(), bytes.size());
      auto closeStream = ScopeGuard([stm] { ASStmClose(stm); });
      stream = CosNewStream(cos, true, stm, 0, false, CosNewNull(), CosNewNull(), -1);
    }

    // Everything the new page takes from the entry is read before the page
    // is made: making it changes page numbers, which empties the cache that
    // owns the entry.
    std::array<double, 4> box{};
    double use[4];
    if (const auto media = UsableBox(CosDictGet(entry, ASAtomFromString("MediaBox")))) {
      box = *media;
    } else if (OrderedBox(entry, use)) {
      box[2] = use[2] - use[0];
      box[3] = use[3] - use[1];
    }
    const std::optional<std::array<double, 4>> crop = UsableBox(CosDictGet(entry, ASAtomFromString("CropBox")));
    CosObj copy = CosObjGetDoc(entry) == cos ? CopyDict(entry, true) : CloneObject(cos, entry);
    // Only the stamp, the source's keys and the imposing computer and user
    // come back; keys the page tree and the content own are left behind.
    std::vector<ASAtom> drop;
    CosObjEnum(
        copy,
        [](CosObj key, CosObj, void* data) -> ASBool {
          if (KeyStaysBehind(CosNameValue(key))) static_cast<std::vector<ASAtom>*>(data)->push_back(CosNameValue(key));
          return true;
        },
        &drop);
    for (ASAtom key : drop) CosDictRemove(copy, key);
    PDPagePtr made;
    {
      auto destroyCopy = ScopeGuard([copy] { DestroyDirectObject(copy); });
      made.reset(ZvPDDocCreatePage(target, after,
                                   FixedRect(std::min(box[0], box[2]), std::min(box[1], box[3]),
                                             std::max(box[0], box[2]), std::max(box[1], box[3]))));
      MergeDict(PDPageGetCosObj(made.get()), copy);
    }
    const CosObj pageDict = PDPageGetCosObj(made.get());
    // A new page starts with an empty resource dictionary: that counts as none.
    const CosObj own = CosDictGet(pageDict, ASAtomFromString("Resources"));
    if (CosObjGetType(own) != CosDict || DictCountElements(own) == 0) {
      const CosObj resources = PDPageGetCosResources(sheetRead);
      if (CosObjGetType(resources) != CosNull)
        CosDictPut(pageDict, ASAtomFromString("Resources"),
                   CosObjGetDoc(resources) == cos ? CopyObjIfDirect(resources) : CloneObject(cos, resources));
    }
    if (crop)
      PDPageSetCropBox(made.get(), FixedRect(std::min((*crop)[0], (*crop)[2]), std::min((*crop)[1], (*crop)[3]),
                                             std::max((*crop)[0], (*crop)[2]), std::max((*crop)[1], (*crop)[3])));
    ZvPDPageReplaceCosContents(made.get(), stream);
    return true;
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("imptool1.task.extractpage"), e.code());
    return false;
  }
}

// Extracts one placed page (index >= 0) or all (-1) after page `after` of
// the target; a sheet of another document is first copied into the target
// and removed again afterwards, so the extracted pages take its place.
bool ExtractOneOrAll(PDPage borrowed, ASInt32 index, PDDoc target, ASInt32 after) {
  // The caller's page may be one the view lends until its next call: the
  // run holds a reference of its own.
  const PDPagePtr own(PDPageAcquire(borrowed));
  PDPage sheet = own.get();
  const ASInt32 pagesBefore = PDDocGetNumPages(target);
  PDPage sheetRead = sheet;
  PDPage copy = nullptr;
  ASInt32 copyAt = -1;
  if (PDPageGetDoc(sheet) != target) {
    void* monitorData = nullptr;
    void* cancelData = nullptr;
    ASProgressMonitor monitor = GetNullProgressMonitor(&monitorData);
    ASCancelProc cancel = GetNullCancelProc(&cancelData);
    PDDocInsertPagesWithBadStructRecovery(target, after, PDPageGetDoc(sheet), PDPageGetNumber(sheet), 1, 0, monitor,
                                          monitorData, cancel, cancelData);
    copyAt = after + 1;
    copy = ZvPDDocAcquirePage(target, copyAt);
    sheetRead = copy;
  }
  bool ok = true;
  std::exception_ptr error;
  try {
    if (index >= 0) {
      ok = ExtractOne(sheetRead, index, target, after);
    } else {
      CosObj list;
      SetCacheImpositionInfoPDPage(sheetRead, &list);
      const ASInt32 n = CosObjGetType(list) == CosArray ? CosArrayLength(list) : 0;
      if (n == 0) {
        WarnMessageUTF8(GetSystemMessage("imptool1.nopagestoreplace"));
        ok = false;
      }
      // From the last to the first, each after the same page: the new pages
      // end up in list order.
      for (ASInt32 i = n - 1; ok && i >= 0; --i) ok = ExtractOne(sheetRead, i, target, after);
    }
  } catch (...) {
    // Cleaned up below, then passed on: the caller reports it as its failed task.
    ok = false;
    error = std::current_exception();
  }
  if (copy != nullptr) {
    // The copy moved down by the pages put in front of it.
    const ASInt32 at = PDPageGetNumber(copy);
    InvalidateCacheImpositionInfoforPage(copy);
    PDPageRelease(copy);
    void* monitorData = nullptr;
    ASProgressMonitor monitor = GetNullProgressMonitor(&monitorData);
    PDDocDeletePagesWithBadStructRecovery(target, at, at, monitor, monitorData);
  }
  // A run that failed part way takes back the pages it made, so the target
  // is left as it was.
  const ASInt32 added = PDDocGetNumPages(target) - pagesBefore;
  if (!ok && added > 0) {
    void* monitorData = nullptr;
    ASProgressMonitor monitor = GetNullProgressMonitor(&monitorData);
    PDDocDeletePagesWithBadStructRecovery(target, after + 1, after + added, monitor, monitorData);
  }
  if (error) std::rethrow_exception(error);
  return ok;
}

}  // namespace

// ---- Start-up

bool InitImpositionInfoTool() {
  SToolState& t = Tool();
  t.toolType = ASAtomFromString(kToolTypeName);
  t.tool = AVToolRec{};
  t.tool.size = sizeof(AVToolRec);
  t.tool.Activate = &ToolActivate;
  t.tool.Deactivate = &ToolDeactivate;
  t.tool.DoClick = &ToolDoClick;
  t.tool.AdjustCursor = &ToolAdjustCursor;
  t.tool.GetType = &ToolGetType;
  t.tool.IsEnabled = &ToolIsEnabled;
  AVAppRegisterTool(&t.tool);
  const ASAtom owner = ASAtomFromString("VelmarFolidorPlus5");
  AVAppRegisterNotification(AVPageViewDidChangeNSEL, owner, reinterpret_cast<void*>(&PageViewChanged), nullptr);
  AVAppRegisterNotification(AVDocWillCloseNSEL, owner, reinterpret_cast<void*>(&AVDocWillClose), nullptr);
  AVAppRegisterNotification(PDPageContentsDidChangeNSEL, owner, reinterpret_cast<void*>(&PageContentsDidChange),
                            nullptr);
  AVAppRegisterNotification(AVAppFrontDocDidChangeNSEL, owner, reinterpret_cast<void*>(&FrontDocDidChange), nullptr);
  AVAppRegisterNotification(PDDocWillSaveNSEL, owner, reinterpret_cast<void*>(&DocWillSave), nullptr);
  AVAppRegisterNotification(AVAppWillQuitNSEL, owner, reinterpret_cast<void*>(&AppWillQuit), nullptr);
  return true;
}

bool InitImpositionSelectionServer() {
  SToolState& t = Tool();
  t.selectionType = ASAtomFromString(kSelectionTypeName);
  const ASAtom owner = ASAtomFromString("VelmarFolidorPlus5");
  AVAppRegisterNotification(AVDocDidDeactivateNSEL, owner, reinterpret_cast<void*>(&DocDeactivated), nullptr);
  t.server = AVDocSelectionServerRec{};
  t.server.size = sizeof(AVDocSelectionServerRec);
  t.server.GetType = &SelectionGetType;
  t.server.GettingSelection = &SelectionGetting;
  t.server.LosingSelection = &SelectionLosing;
  t.server.ShowSelection = &SelectionShow;
  AVDocRegisterSelectionServer(&t.server);
  return true;
}

// ---- The tool

void EnableImpositionInfoTool() {
  if (Tool().tool.size != 0) AVAppSetActiveTool(&Tool().tool, false);
}

ASBool StartImpositionInfoCommand(ASInt16) {
  if (Tool().tool.size == 0) return false;
  if (!ToolIsActive()) {
    EnableImpositionInfoTool();
    return true;
  }
  // The host does not activate a tool that is active already: the dialog
  // (closed by another tabbed dialog, say) opens as an activation opens it.
  ImpositionInfoDialogToolChange(true);
  if (AVDoc front = AVAppGetActiveDoc()) {
    AVPageView view = AVDocGetPageView(front);
    Tool().currentFrontPageView = view;
    if (PDPage page = view ? AVPageViewGetPage(view) : nullptr) FillImpositionInfoDialogFromPDPage(view, page);
  }
  return true;
}

void NotifyImpositionInfoDialogHasClosed() {
  if (!ToolIsActive()) return;
  AVTool last = AVAppGetLastActiveTool();
  if (last == nullptr || last == &Tool().tool) last = AVAppGetDefaultTool();
  if (last != nullptr) AVAppSetActiveTool(last, true);
}

AVTool ImpositionInfoTool() { return Tool().tool.size != 0 ? &Tool().tool : nullptr; }

void ImpositionInfoToolSetClock(std::time_t (*clock)()) {
  Tool().clock = clock;
  Tool().lastActivation = 0;
  Tool().activationsThisSecond = 0;
}

// ---- Cache

ASInt32 SetCacheImpositionInfoPDPage(PDPage page, CosObj* list) {
  SPlacedPageCache& c = Cache();
  *list = CosNewNull();
  if (page == nullptr) {
    EmptyCache();
    return 0;
  }
  const PDDoc doc = PDPageGetDoc(page);
  const ASInt32 number = PDPageGetNumber(page);
  if (doc != c.doc || number != c.pageNum) {
    EmptyCache();
    CosObj info, read;
    const ASInt32 status = GetImposedPagesInfo(page, &info, &read, true);
    if (CosObjGetType(info) != CosNull) DestroyDirectObject(info);
    c.doc = doc;
    c.pageNum = number;
    c.list = read;
    c.status = status;
  }
  *list = c.list;
  return c.status;
}

void InvalidateCacheImpositionInfo(PDDoc doc) {
  if (doc == nullptr || Cache().doc == doc) EmptyCache();
}

void InvalidateCacheImpositionInfoforPage(PDPage page) {
  if (page == nullptr || Cache().doc == nullptr) return;
  if (PDPageGetDoc(page) == Cache().doc && PDPageGetNumber(page) == Cache().pageNum) EmptyCache();
}

// ---- Placed pages

bool ImpositionInfoEntryRect(CosObj entry, ASFixedRect* rect) {
  double b[4];
  if (!OrderedBox(entry, b)) return false;
  *rect = FixedRect(b[0], b[1], b[2], b[3]);
  return true;
}

ASInt32 ImpositionInfoHitIndex(CosObj list, double x, double y) {
  if (CosObjGetType(list) != CosArray) return -1;
  ASInt32 winner = -1;
  double smallest = 0;
  const ASInt32 n = CosArrayLength(list);
  for (ASInt32 i = 0; i < n; ++i) {
    double b[4];
    if (!OrderedBox(CosArrayGet(list, static_cast<ASTArraySize>(i)), b)) continue;
    if (x < b[0] || x > b[2] || y < b[1] || y > b[3]) continue;
    const double area = (b[2] - b[0]) * (b[3] - b[1]);
    if (winner < 0 || area < smallest) {
      winner = i;
      smallest = area;
    }
  }
  return winner;
}

bool SelectedImpositionInfoAt32(AVPageView pageView, ASInt32 x, ASInt32 y) {
  PDPage shown = AVPageViewGetPage(pageView);
  if (shown == nullptr) return false;
  const PDPagePtr own(PDPageAcquire(shown));
  PDPage sheet = own.get();
  CreateImpositionInfoDialog();
  EnableImpositionInfoButtons(false);
  ASFixedPoint point{};
  AVPageViewDevicePointToPage(pageView, x, y, &point);
  CosObj list;
  SetCacheImpositionInfoPDPage(sheet, &list);
  if (CosObjGetType(list) != CosArray || CosArrayLength(list) == 0) return false;
  const ASInt32 hit = ImpositionInfoHitIndex(list, FixedToFloat(point.h), FixedToFloat(point.v));
  if (hit < 0) return false;
  SimulateSelectFromInfoDialogList(pageView, sheet, hit);
  return true;
}

void SelectFromImpositionInfo(AVPageView pageView, PDPage sheet, ASInt32 index) {
  CosObj list;
  SetCacheImpositionInfoPDPage(sheet, &list);
  const CosObj entry = EntryAt(list, index);
  if (CosObjGetType(entry) != CosDict) return;
  auto s = std::make_unique<SImpositionSelection>();
  s->pageNum = PDPageGetNumber(sheet);
  ImpositionInfoEntryRect(entry, &s->rect);
  s->page = ZvPDDocAcquirePage(PDPageGetDoc(sheet), s->pageNum);
  // From here the host owns the selection and frees it through the server.
  AVDocSetSelection(AVPageViewGetAVDoc(pageView), Tool().selectionType, s.release(), true);
  FillImpositionInfoDialogFromInfoDict(entry);
  EnableImpositionInfoButtons(true);
}

// ---- Texts

// The data merge record the placed page was made for (its page dictionary's
// copy in the entry says), or 0.
static ASInt32 MergeRecordOf(CosObj entry) {
  const CosObj record = CosDictGet(entry, ASAtomFromString(kPageMergeRecordKey));
  return CosObjGetType(record) == CosInteger ? std::max<ASInt32>(0, CosIntegerValue(record)) : 0;
}

std::string FormatShortFromInfoDict(CosObj entry, std::size_t size) {
  const std::size_t limit = size > 0 ? size - 1 : 0;
  try {
    const CosObj stamp =
        CosObjGetType(entry) == CosDict ? CosDictGet(entry, ASAtomFromString("VELM_pageid")) : CosNewNull();
    ASInt32 page = 0;
    std::string name;
    if (CosObjGetType(stamp) == CosDict && StampPage(stamp, &page) && StampFileName(stamp, &name)) {
      // Copies of one master page made for the records of a data merge carry
      // the same stamp: the record tells them apart.
      std::string text = FormatSystemMessage("imptool1.info.short1", {page}) + Leaf(name);
      if (const ASInt32 record = MergeRecordOf(entry); record > 0)
        text += FormatSystemMessage("imptool1.info.record", {record});
      return CutOnCharacter(text, limit);
    }
  } catch (const HostException&) {
  }
  return CutOnCharacter(GetSystemMessage("imptool1.info.shortmissing"), limit);
}

std::string ImpositionInfoDescription(CosObj entry) {
  std::string text;
  bool complete = false;
  try {
    do {
      const CosObj stamp =
          CosObjGetType(entry) == CosDict ? CosDictGet(entry, ASAtomFromString("VELM_pageid")) : CosNewNull();
      if (CosObjGetType(stamp) != CosDict) break;
      std::string name;
      if (!StampFileName(stamp, &name)) break;
      text = GetSystemMessage("imptool1.info.fromfile");
      if (name != GetSystemMessage("stamp1.anonfile")) {
        std::string posix;
        PathConv_Utf8DIPath_To_Utf8Path(name.c_str(), &posix, kPathConvFailDIPath);
        name = posix;
      }
      text = CutOnCharacter(text + name, kDescriptionLimit);
      const CosObj info = CosDictGet(stamp, ASAtomFromString("I"));
      if (CosObjGetType(info) == CosDict) {
        const CosObj mod = CosDictGet(info, ASAtomFromString("ModDate"));
        if (CosObjGetType(mod) == CosString) {
          char date[128];
          FormatAcrobatTimeStamp(mod, date, sizeof date);
          text += std::string(GetSystemMessage("imptool1.info.modified")) + date;
        }
      }
      ASInt32 page = 0;
      if (!StampPage(stamp, &page)) break;
      if (const ASInt32 record = MergeRecordOf(entry); record > 0)
        text += FormatSystemMessage("imptool1.info.recordlong", {record});
      text += FormatSystemMessage("imptool1.info.pageimposed", {page});
      const CosObj when = CosDictGet(entry, ASAtomFromString("VELM_imposetime"));
      if (CosObjGetType(when) == CosString) {
        char date[128];
        FormatAcrobatTimeStamp(when, date, sizeof date);
        text += date;
      } else {
        text += GetSystemMessage("imptool1.info.unknown");
      }
      text += "\n";
      for (const auto& [key, format] : {std::pair{"VELM_imposecomputer", "imptool1.info.computer"},
                                        std::pair{"VELM_imposeuser", "imptool1.info.user"}}) {
        const CosObj value = CosDictGet(entry, ASAtomFromString(key));
        if (CosObjGetType(value) != CosString) continue;
        ASTArraySize length = 0;
        const char* bytes = CosStringValue(value, &length);
        text += FormatSystemMessage(format, {std::string(bytes, length)});
      }
      complete = true;
    } while (false);
  } catch (const HostException&) {
  }
  if (!complete) text += GetSystemMessage("imptool1.info.missing");
  return CutOnCharacter(text, kDescriptionLimit);
}

void FillImpositionInfoDialogFromInfoDict(CosObj entry) {
  SetImpositionInfoDesc(ImpositionInfoDescription(entry).c_str());
}

// ---- Operations

void DeleteFromImpositionInfo(AVPageView pageView, PDPage borrowed, ASInt32 index) {
  try {
    const PDPagePtr own(PDPageAcquire(borrowed));
    PDPage sheet = own.get();
    if (ConfirmMessageUTF8(GetSystemMessage("imptool1.confirm.undo"), 1) != 1) return;
    CosObj list;
    SetCacheImpositionInfoPDPage(sheet, &list);
    const CosObj entry = EntryAt(list, index);
    if (CosObjGetType(entry) != CosDict) return;
    const CosObj id = CosDictGet(entry, ASAtomFromString("ID"));
    if (CosObjGetType(id) != CosName) return;
    const ASAtom key = CosNameValue(id);
    AVDocClearSelection(AVPageViewGetAVDoc(pageView), true);
    if (ScanContentsForImposedPages(sheet, kScanDeleteID, CosNewNull(), key, nullptr, nullptr) != 1)
      ErrMessageUTF8("Internal error - could not find page to delete");
    InvalidateCacheImpositionInfoforPage(sheet);
    FillImpositionInfoDialogFromPDPage(pageView, sheet);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("imptool1.task.deletepage"), e.code());
  }
}

bool ExtractFromImpositionInfoToNewDoc(AVPageView pageView, PDPage sheet, ASInt32 index) {
  try {
    PDDocPtr made(PDDocCreatePerhapsClonePDFX(PDPageGetDoc(sheet)));
    if (made == nullptr) return false;
    if (!ExtractOneOrAll(sheet, index, made.get(), -1) || PDDocGetNumPages(made.get()) == 0) return false;
    const std::string title = FormatSystemMessage("imptool1.title.extracted", {Tool().extractionCounter});
    AVDocOpenFromPDDocUTF8(made.get(), title.c_str());
    (void)made.release();  // the window owns it once it opened
    ++Tool().extractionCounter;
    return true;
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("imptool1.task.extracttonew"), e.code());
    return false;
  }
}

bool ExtractFromImpositionInfoAppendToExistingDoc(AVPageView pageView, PDPage sheet, ASInt32 index, PDDoc target) {
  try {
    if (gPDFXMode == 1 && !VerifyPDFBeforeImposition(PDPageGetDoc(sheet), target)) return false;
    const bool ok = ExtractOneOrAll(sheet, index, target, PDDocGetNumPages(target) - 1);
    if (!ok) ErrMessageUTF8(GetSystemMessage("imptool1.cantextract"));
    return ok;
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("imptool1.task.extracttoexisting"), e.code());
    return false;
  }
}

ASInt32 ImpositionInfoExtractionCounter() { return Tool().extractionCounter; }
