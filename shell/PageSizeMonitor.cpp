// The page-size monitor: see PageSizeMonitor.h.
#include "shell/PageSizeMonitor.h"

#include <algorithm>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "core/platform/ZvEarlyPrefs.h"
#include "core/platform/ZvPlatformVersion.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/DocHelpers.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "shell/fileinfo/FileInfo.h"
#include "engine/ImposeSettings.h"
#include "host/api/AVNotifications.h"
#include "pdf/PageAccess.h"
#include "pdf/pagesizes/PageSizeScan.h"
#include "shell/ControlPanel.h"
#include "shell/ImpCommands.h"
#include "shell/ImpMenus.h"
#include "shell/PlugInMain.h"

namespace {

// Limits in bytes. BuildReport applies the first after every piece it adds; SetTitle sizes its
// stack buffer with the second, plus one for the terminator.
constexpr std::size_t kLongestReport = 10000;
constexpr std::size_t kLongestTitle = 1000;
constexpr double kRedrawEvery = 0.9;     // seconds between redraws while scanning
constexpr double kStartupBoxFor = 60.0;  // seconds the start-up box stays
constexpr ASInt32 kScanBatch = 100;      // pages per idle slice, at least
constexpr double kScanSeconds = 0.06;    // work per idle slice

// Values of "OpenWithAcrobat".
enum : std::int32_t { kOpenNever = 0, kOpenChosen = 1, kOpenedByItself = 2, kClosedSafely = 3 };

// The one record behind the window, the idle procedure and the menu commands. The cache and the
// positions cabinet belong to it. The current record is only borrowed from the cache, and the
// window and element pointers are dropped in Terminate.
struct SMonitorState {
  std::uint32_t flags = 0;
  bool openFlagRead = false;
  std::int32_t openWithAcrobat = kOpenNever;
  bool markSafeNeeded = false;
  bool doneInitialOpenHandling = false;
  bool notificationsRegistered = false;
  SAVDocCacheList* cache = nullptr;
  SPageSizesInfo* current = nullptr;
  // Tells "the empty state is already shown" from "nothing was shown yet"; current is null in both
  // cases, so it alone cannot decide whether a redraw is due.
  bool noDocLastTime = false;
  SZvCab* positions = nullptr;  // "PosX", "PosY" for the run
  SMacDialogInfo* window = nullptr;
  SZvCtlElem* report = nullptr;
  SZvCtlElem* startupBox = nullptr;
  bool boxStarted = false;  // the window with the start-up box was shown in this run
  bool boxVisible = false;  // it is the window open now
  double boxOpenedAt = 0;
  double lastRedraw = 0;
  bool settingBox = false;  // the box is being set by the monitor, not by the user
  std::string reportText;
  double (*clock)() = nullptr;
};

SMonitorState& State() {
  static SMonitorState state;
  return state;
}

double Now() { return State().clock ? State().clock() : MacNSSecondsSince1970(); }

std::string CutWhole(std::string text, std::size_t limit) {
  text.resize(UTF8CutLength(text.c_str(), text.size(), limit));
  return text;
}

// ---- Start-up state ----

std::int32_t OpenFlag() {
  // The preference is read on the first call only, and the mark is set before reading, so a
  // missing preference is not looked up again and counts as 0. Later calls answer from the
  // mirrored value.
  SMonitorState& s = State();
  if (!s.openFlagRead) {
    s.openFlagRead = true;
    std::int32_t value = kOpenNever;
    if (ReadEarlyPrefInt32("OpenWithAcrobat", &value)) s.openWithAcrobat = value;
  }
  return s.openWithAcrobat;
}

void WriteOpenFlag(std::int32_t value) {
  // Called for its side effect: it marks the preference as read, so that a later first read cannot
  // replace the value assigned on the next line.
  OpenFlag();
  State().openWithAcrobat = value;
  WriteEarlyPrefInt32("OpenWithAcrobat", value);
}

// Writes 3 once when the monitor opened by itself and has now ended normally.
void MarkSafeIfNeeded() {
  // DocDidOpen stores 2 and arms this; the window's close, unchecking the box or the host's
  // termination turns the 2 into 3. A run that ends without any of these leaves 2 stored.
  // Elsewhere in this code 1, 2 and 3 all simply count as on.
  if (!State().markSafeNeeded) return;
  State().markSafeNeeded = false;
  WriteOpenFlag(kClosedSafely);
}

// ---- Scans ----

void FreeCacheEntry(AVDoc, ASUns16, SAVDocCacheEntryData* data, void*) {
  auto* info = reinterpret_cast<SPageSizesInfo*>(data);
  // Cleared before the record is destroyed, because the idle procedure and BuildReport would
  // otherwise go on reading freed memory through it.
  if (State().current == info) State().current = nullptr;
  DestroyPageSizesInfo(info);
}

// The pages of doc changed: the front document's record scans again; a
// document in the background loses its record, so that it is scanned anew
// when it comes to the front (its old count and sizes are never shown).
void PagesChanged(PDDoc doc) {
  SMonitorState& s = State();
  if (doc == nullptr) return;
  if (s.current != nullptr && s.current->doc == doc) {
    InvalidatePageSizesInfo(s.current);
    return;
  }
  if (s.cache == nullptr) return;
  // The cache is keyed by the view, not by the PDDoc, so the document is mapped back first;
  // without a view there is no entry to drop.
  if (AVDoc view = AVDocFromPDDoc(doc)) FreeAVDocCacheEntryForAVDoc(s.cache, view, false);
}

// The error code of these notifications is ignored: after an edit that failed the pages are merely
// scanned once more.
void DidInsertPages(PDDoc doc, ASInt32, PDDoc, ASInt32, ASInt32, ASErrorCode, void*) { PagesChanged(doc); }
void DidDeletePages(PDDoc doc, ASInt32, ASInt32, ASErrorCode, void*) { PagesChanged(doc); }
void DidMovePages(PDDoc doc, ASInt32, ASInt32, ASInt32, ASErrorCode, void*) { PagesChanged(doc); }
void ContentsDidChange(PDPage page, ASBool, void*) {
  if (page != nullptr) PagesChanged(PDPageGetDoc(page));
}

void IdleProc(void*) { PageSizeMonitorIdle(); }

void InitPageSizeMonitorNotifications() {
  SMonitorState& s = State();
  // Created ahead of the check below, because ResetPageSizeMonitorForTest destroys the cache but
  // keeps the registrations; the next opening then needs a new cache without registering again.
  if (s.cache == nullptr) s.cache = NewAVDocCacheList(&FreeCacheEntry, nullptr);
  if (s.notificationsRegistered) return;
  s.notificationsRegistered = true;
  const ASAtom owner = ASAtomFromString(kExtensionName);
  AVAppRegisterIdleProc(&IdleProc, nullptr, 3);
  // The casts drop the procedure types, so the compiler cannot check them: each procedure must
  // have exactly the parameters the host passes for its notification.
  AVAppRegisterNotification(PDPageContentsDidChangeExNSEL, owner, reinterpret_cast<void*>(&ContentsDidChange), nullptr);
  AVAppRegisterNotification(PDDocDidDeletePagesNSEL, owner, reinterpret_cast<void*>(&DidDeletePages), nullptr);
  AVAppRegisterNotification(PDDocDidInsertPagesNSEL, owner, reinterpret_cast<void*>(&DidInsertPages), nullptr);
  AVAppRegisterNotification(PDDocDidMovePagesNSEL, owner, reinterpret_cast<void*>(&DidMovePages), nullptr);
}

void SetTitle() {
  SMonitorState& s = State();
  if (s.window == nullptr) return;
  // Starts empty, so that without a front document the window gets an empty title instead of
  // keeping that of the document last shown.
  char title[kLongestTitle + 1] = "";
  if (AVDoc front = AVAppGetActiveDoc()) AVDocGetTrimmedTitleUTF8(front, title, sizeof title);
  ZvCtlDialogSetTitle(s.window, title);
}

// Points the monitor at the document (or none); true when that changed anything.
bool SetPageSizeInfoAVDoc(AVDoc doc) {
  SMonitorState& s = State();
  PDDoc pd = doc ? AVDocGetPDDoc(doc) : nullptr;
  // Skips the work when the same document, or again no document, is in front. With A shown, a call
  // for A returns false and one for B goes on; the first call with null goes on and sets
  // noDocLastTime, and the second returns false. Reopen clears both fields to force a pass.
  if ((s.current && pd == s.current->doc) || (doc == nullptr && s.noDocLastTime)) return false;
  s.noDocLastTime = doc == nullptr;
  if (doc) {
    if (s.cache == nullptr) s.cache = NewAVDocCacheList(&FreeCacheEntry, nullptr);
    auto* info = reinterpret_cast<SPageSizesInfo*>(FindAVDocCacheEntry(s.cache, doc));
    if (info == nullptr) {
      // User units read: a page in other units than points shows its size in points too.
      info = NewPageSizesInfo(pd, true);
      // From here on the cache owns the record and frees it through FreeCacheEntry. Coming back to
      // this document finds the record again, with the pages scanned so far.
      RegisterAVDocCacheEntry(s.cache, doc, reinterpret_cast<SAVDocCacheEntryData*>(info));
    }
    s.current = info;
  } else {
    s.current = nullptr;
  }
  SetTitle();
  return true;
}

// ---- Report ----

std::string BuildReport() {
  SMonitorState& s = State();
  AVDoc front = AVAppGetActiveDoc();
  SPageSizesInfo* info = s.current;
  if (front == nullptr || info == nullptr) return GetSystemMessage("common.err.nodocument");
  // These states replace the whole report with one message. Any other state, a scan still under
  // way included, falls through to the normal report, which shows what has been found so far.
  switch (info->state) {
    case kPageSizesXFA: return GetSystemMessage("uifile.rpt.err.designer");
    case kPageSizesProtected: return GetSystemMessage("uifile.rpt.pagesize.err.protected");
    case kPageSizesFailed: return GetSystemMessage("common.err.pageinfofailure");
    default: break;
  }
  std::string text;
  // Cutting after each piece, not once at the end, keeps the text within the limit however long
  // the path or the list of sizes is.
  auto append = [&text](const std::string& more) { text = CutWhole(text + more, kLongestReport); };
  if (s.flags & kMonitorPath) {
    const std::string path = ZvCtlGetHost().PDDocFilePath(info->doc);
    if (!path.empty()) append(GetSystemMessage("uifile.rpt.path") + path + "\n");
  }
  append(FormatSystemMessage("uifile.rpt.pages", {static_cast<int>(info->pageCount)}));
  // A document without pages has nothing left to scan: no share to show
  // (and nothing to divide by).
  if (!PageSizesInfoIsComplete(info) && info->pageCount > 0) {
    // Percentage scanned, from the index of the last scanned page: index 99 of 250 pages gives
    // 9900 / 250 = 39. A negative index counts as 0, and the clamp then shows 1 instead of 0. The
    // product is computed in long long because index times 100 could overflow 32 bits.
    const long long share = static_cast<long long>(std::max<ASInt32>(info->lastScannedPage, 0)) * 100 / info->pageCount;
    append(FormatSystemMessage("uifile.rpt.10", {static_cast<int>(std::clamp<long long>(share, 1, 99))}));
  }
  char pdfx[101] = "";
  if (PDFXClassFormat(info->doc, false, pdfx, sizeof pdfx)) append(std::string(" (") + pdfx + ")");
  append("\n");
  if ((s.flags & kMonitorAnnotStatus) && info->hasAnnotations)
    append(std::string(GetSystemMessage("uifile.rpt.11")) + "\n");
  ZvCabPtr lines(ZvCabNewInner());
  FillItemListFromPageSizesInfo(lines.get(), info, static_cast<int>(s.flags));
  bool first = true;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(lines.get())) {
    // The line break goes before each item but the first, so the report does not end with an empty
    // line.
    if (const char* line = ZvCabGetString(item.cab, "S")) append(std::string(first ? "" : "\n") + line);
    first = false;
  }
  return text;
}

void ForceRedraw() {
  SMonitorState& s = State();
  SZvCtlData* data = s.window ? ZvCtlDataForDialog(s.window) : nullptr;
  if (data == nullptr || s.report == nullptr) return;
  // Kept in the state as well as in the control, since PageSizeMonitorReportText answers from this
  // copy. The element is resized only after the new text is set, because its size follows from
  // that text.
  s.reportText = BuildReport();
  ZvCtlPlatformSetControlText(s.window, data, s.report, s.reportText.c_str());
  ZvCtlElemResizeToFitText(s.window, s.report, true);
  ZvCtlGetPlatform().RedrawNow(s.window);
  SetTitle();
}

// ---- Window ----

void PopupAt(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  int x = 0, y = 0;
  ZvCtlGetPlatform().GetDialogPos(window, &x, &y);
  if (data && data->runCab) {
    // The click is stored relative to the window, while the menu needs the sum: a window at
    // 200,100 clicked at 15,30 pops the menu up at 215,130. Without a run cabinet the menu appears
    // at the window's own position.
    x += ZvCabGetInt(data->runCab, "RClickX", 0);
    y += ZvCabGetInt(data->runCab, "RClickY", 0);
  }
  AVMenu menu = PopupMenuForPageMonitor();
  AVMenuDoPopUp(menu, x, y, true, -1);
  AVMenuRelease(menu);
}

int RightClick(SMacDialogInfo* window, int, int, void*) {
  PopupAt(window);
  return zvCtlCbStop;
}

void SetBoxFromState() {
  SMonitorState& s = State();
  SZvCtlData* data = s.window ? ZvCtlDataForDialog(s.window) : nullptr;
  if (data == nullptr || s.startupBox == nullptr) return;
  // Setting the box can run its Checked and Unchecked callbacks. UserChangesBox sees this mark and
  // makes them do nothing; otherwise merely showing the box could overwrite a stored 2 with 1.
  s.settingBox = true;
  ZvCtlSetOrClearCheckBoxById(s.window, data, ZvCtlPlatformGetElemControlId(data, s.startupBox),
                              OpenFlag() != kOpenNever);
  s.settingBox = false;
}

int PostInitialise(SMacDialogInfo* window, int, int, void*) {
  // Must come first: SetBoxFromState and ForceRedraw both find the window through the state and
  // return at once while it is null.
  State().window = window;
  SetBoxFromState();
  ForceRedraw();
  SetImpCommandChecked(kImpPageMonitorShow, 1);
  return zvCtlCbGoOn;
}

int Terminate(SMacDialogInfo* window, int, int, void*) {
  SMonitorState& s = State();
  // The place is stored while the dialog data still exists, and for a replaced window too;
  // RunFileInfoMonitor hands the same cabinet to the next window, which opens there.
  if (SZvCtlData* data = ZvCtlDataForDialog(window)) ZvCtlStorePosToAltCab(window, data, s.positions);
  // Reopen closes the window as well, so rebuilding it, for instance when the start-up box's time
  // is over, already counts as a normal end.
  MarkSafeIfNeeded();
  // A window built again whose close came after its successor opened (the
  // close waited for a callback of its own) leaves the successor's state.
  if (s.window != nullptr && s.window != window) return zvCtlCbGoOn;
  SetImpCommandChecked(kImpPageMonitorShow, 0);
  s.window = nullptr;
  s.report = nullptr;
  s.startupBox = nullptr;
  s.boxVisible = false;
  s.reportText.clear();
  return zvCtlCbGoOn;
}

bool UserChangesBox(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // A change counts as the user's only once the dialog is ready, no values are being loaded and
  // SetBoxFromState is not at work.
  return data && data->ready && data->loadingDepth == 0 && !State().settingBox;
}

int BoxCheckedOn(SMacDialogInfo* window, int, int, void*) {
  if (!UserChangesBox(window)) return zvCtlCbGoOn;
  WriteOpenFlag(kOpenChosen);
  PageSizeMonitorSetMenuFromGlobal();
  return zvCtlCbGoOn;
}

int BoxCheckedOff(SMacDialogInfo* window, int, int, void*) {
  if (!UserChangesBox(window)) return zvCtlCbGoOn;
  // Comes before the 0 is written, since it also disarms the pending mark. Left armed, closing the
  // window later would write 3 over the 0 and turn opening at start-up on again.
  MarkSafeIfNeeded();
  WriteOpenFlag(kOpenNever);
  PageSizeMonitorSetMenuFromGlobal();
  return zvCtlCbGoOn;
}

int BoxRefresh(SMacDialogInfo*, int, int, void*) {
  SetBoxFromState();
  return zvCtlCbGoOn;
}

void RunFileInfoMonitor(bool withStartupBox, bool byItself) {
  SMonitorState& s = State();
  if (s.positions == nullptr) s.positions = ZvCabNewInner();
  // Opened with the first document of a run, it leaves the focus on the page.
  SZvCtlDialog* d = ZvCtlNewDialog("", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose |
                                           (byItself ? zvCtlDialogFlag_OpensByItself : 0));
  d->modelessClassName = kPageSizeMonitorClass;
  SZvCtlElem* report = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "Bleah\n\n\n", nullptr);
  ZvCtlOrFlags2(report, zvCtlFlag2_RightClick);
  ZvCtlSetExportKey("Report", report);
  ZvCtlSetActionCallback(report, zvCtlTrigControlRightClick, &RightClick, nullptr);
  ZvCtlSetActionCallback(report, zvCtlTrigWindowRightClick, &RightClick, nullptr);
  // The window's own start and end hang on the report element, because it exists both with and
  // without the start-up box.
  ZvCtlSetActionCallback(report, zvCtlTrigAfterLoad, &PostInitialise, nullptr);
  ZvCtlSetActionCallback(report, zvCtlTrigClosing, &Terminate, nullptr);
  s.report = report;
  // Cleared explicitly: a predecessor that closes late leaves the state alone in Terminate, and
  // the pointer would then still name the old window's box.
  s.startupBox = nullptr;
  if (withStartupBox) {
    SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uifile.rpt.20"), nullptr);
    ZvCtlOrFlags2(box, zvCtlFlag2_RightClick);
    ZvCtlSetActionCallback(box, zvCtlTrigControlRightClick, &RightClick, nullptr);
    ZvCtlSetActionCallback(box, zvCtlTrigChecked, &BoxCheckedOn, nullptr);
    ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, &BoxCheckedOff, nullptr);
    ZvCtlSetActionCallback(box, zvCtlTrigRefresh, &BoxRefresh, nullptr);
    s.startupBox = box;
  }
  SZvCtlData* data = ZvCtlCreateData(d);
  ZvCtlDataSetExportCab(data, nullptr, s.positions);
  ZvCtlPlatformTestModeless(data, nullptr);
}

void CloseMonitorWindow() {
  SMonitorState& s = State();
  if (s.window == nullptr) return;
  if (SZvCtlData* data = ZvCtlDataForDialog(s.window)) ZvCtlTerminateDialog(s.window, data, 0);
}

// Opens the window, or builds it again when it is open (for new options,
// or without the start-up box after its time): in the same window at the
// same place, which it keeps for the run.
void Reopen(bool byItself) {
  SMonitorState& s = State();
  // Lives until the function returns, so it spans both the close of the old window and the opening
  // of the new one.
  const ZvCtlWindowHandover sameWindow(s.window);
  CloseMonitorWindow();
  // The start-up box shows only in the first monitor window of a run.
  const bool box = !s.boxStarted;
  RunFileInfoMonitor(box, byItself);
  if (box) {
    s.boxStarted = true;
    s.boxVisible = true;
    s.boxOpenedAt = Now();
  }
  // Both are reset so that SetPageSizeInfoAVDoc cannot return early for an unchanged document. The
  // cached record survives, so a scan under way continues instead of starting again.
  s.noDocLastTime = false;
  s.current = nullptr;
  SetPageSizeInfoAVDoc(AVAppGetActiveDoc());
  ForceRedraw();
}

// ---- Options and menu ----

struct SOptionBit {
  EImpositionCommand command;
  std::uint32_t bit;
};
// Serves both directions: marks to bits in PageSizeSetMonitorGlobalFromMenu, bits to marks in
// PageSizeMonitorSetMenuFromGlobal. The accuracy bit is not listed because its mark has the
// opposite sense.
constexpr SOptionBit kOptionBits[] = {
    {kImpPageMonitorPath, kMonitorPath},
    {kImpPageMonitorPDFVersion, kMonitorPDFVersion},
    {kImpPageMonitorAnnotStatus, kMonitorAnnotStatus},
    {kImpPageMonitorInch, kMonitorInch},
    {kImpPageMonitorMm, kMonitorMm},
    {kImpPageMonitorPoint, kMonitorPoint},
    {kImpPageMonitorFileSize, kMonitorFileSize},
};

// Takes the check marks as the truth, so a caller must have set them first. Only bits that have a
// menu item are changed; others, such as kMonitorHostUnits, keep the value read from the
// preference.
void PageSizeSetMonitorGlobalFromMenu() {
  SMonitorState& s = State();
  for (const SOptionBit& o : kOptionBits) {
    if (IsImpCommandChecked(o.command)) s.flags |= o.bit;
    else s.flags &= ~o.bit;
  }
  if (IsImpCommandChecked(kImpPageMonitorHighAccuracy)) s.flags &= ~kMonitorNormalAccuracy;
  else s.flags |= kMonitorNormalAccuracy;
  // Only the marked case is written here; the 0 is written by ProcShowAtStartup, ProcReset and
  // BoxCheckedOff. With the mark set, changing any option turns a stored 2 or 3 into 1.
  if (IsImpCommandChecked(kImpPageMonitorShowAtStartup)) WriteOpenFlag(kOpenChosen);
  // An open window is rebuilt to show the new options; a closed one stays closed.
  if (IsImpCommandChecked(kImpPageMonitorShow)) Reopen(false);
  WriteEarlyPrefInt32("MonitorOptions", static_cast<std::int32_t>(s.flags));
}

// Showing the monitor (its item, the control panel's button) never closes
// it: an open monitor comes to the front with the focus. Its window's close
// box closes it; the item's mark follows the window.
ASBool ProcShow(ASInt16) {
  StartPageSizeMonitor();
  return true;
}

ASBool ProcShowAtStartup(ASInt16) {
  WriteOpenFlag(SwitchImpCommandChecked(kImpPageMonitorShowAtStartup) ? kOpenChosen : kOpenNever);
  ControlPanelEnableDisableButtons();
  PageSizeSetMonitorGlobalFromMenu();
  return true;
}

// A start procedure is not told which command called it, so each command gets its own instance.
// Each unit has its own bit and switching one leaves the others alone, so inches and millimetres
// can both be on.
template <EImpositionCommand C>
ASBool ProcToggle(ASInt16) {
  SwitchImpCommandChecked(C);
  PageSizeSetMonitorGlobalFromMenu();
  return true;
}

ASBool ProcReset(ASInt16) {
  State().flags = 0;
  WriteOpenFlag(kOpenNever);
  ControlPanelEnableDisableButtons();
  // The marks have to follow the cleared flags before the next call reads them back; in the other
  // order the old marks would restore the old options. That call also saves the options and
  // rebuilds an open window.
  PageSizeMonitorSetMenuFromGlobal();
  PageSizeSetMonitorGlobalFromMenu();
  return true;
}

// The mark of a unit item: the unit is shown. Without a unit chosen, the
// sizes are shown in the host's current unit, whose item is marked then (a
// current unit without an item, such as centimetres, marks none).
struct SUnitItem {
  EImpositionCommand command;
  std::uint32_t bit;
  ASInt32 unit;
};
constexpr SUnitItem kUnitItems[] = {{kImpPageMonitorInch, kMonitorInch, kUnitInches},
                                    {kImpPageMonitorMm, kMonitorMm, kUnitMillimetres},
                                    {kImpPageMonitorPoint, kMonitorPoint, kUnitPoints}};
constexpr std::uint32_t kAnyUnit = kMonitorInch | kMonitorMm | kMonitorPoint;

ASBool UnitShown(void* clientData) {
  const auto* item = static_cast<const SUnitItem*>(clientData);
  if (IsImpCommandChecked(item->command)) return true;
  // Example: with no unit bit set and millimetres as the current unit, only the millimetre item
  // answers true. Once the inch bit is set, the current unit no longer matters.
  return (State().flags & kAnyUnit) == 0 && CurrentUnits() == item->unit;
}

// Opens the monitor. An open monitor keeps its window, its place and its
// start-up box: it comes to the front, above the modal dialog that asks for
// it (Fix page sizes' "Page sizes...").
void OpenMonitor(bool byItself) {
  AdHocInitialiseVF(0);
  // Left until the first opening, so a run that does not open the monitor has neither the idle
  // procedure nor the page notifications.
  InitPageSizeMonitorNotifications();
  PageSizeMonitorSetMenuFromGlobal();
  if (State().window != nullptr) {
    ZvCtlGetPlatform().WindowToFront(State().window);
    return;
  }
  Reopen(byItself);
}

// ---- Notifications ----

void DocDidOpen(AVDoc, ASErrorCode error, void*) {
  SMonitorState& s = State();
  // A document that failed to open does not use up the one chance. The first that succeeds does,
  // even with the option off, so switching it on later in the run opens nothing with the next
  // document.
  if (error != 0 || s.doneInitialOpenHandling) return;
  s.doneInitialOpenHandling = true;
  if (s.window != nullptr || OpenFlag() == kOpenNever) return;
  // Written before the window is built, so that a run ending abnormally during or after the
  // opening leaves the 2 behind.
  WriteOpenFlag(kOpenedByItself);
  s.markSafeNeeded = true;
  OpenMonitor(true);
}

void DocDidClose(AVDoc, void*) {}

void WillTerminateExtensions(void*) { MarkSafeIfNeeded(); }

}  // namespace

bool InitPageSizeMonitorControl() {
  const ASAtom owner = ASAtomFromString(kExtensionName);
  AVAppRegisterNotification(AVDocDidCloseNSEL, owner, reinterpret_cast<void*>(&DocDidClose), nullptr);
  AVAppRegisterNotification(AVDocDidOpenNSEL, owner, reinterpret_cast<void*>(&DocDidOpen), nullptr);
  AVAppRegisterNotification(AVAppWillTerminateExtensionsNSEL, owner, reinterpret_cast<void*>(&WillTerminateExtensions),
                            nullptr);
  // The host keeps the address of each table entry as client data, which works because the table
  // has static storage. UnitShown only reads it, so casting const away changes nothing.
  for (const SUnitItem& item : kUnitItems)
    ImpositionCommandSetIsMarkedProc(item.command, &UnitShown, const_cast<SUnitItem*>(&item));
  State().flags = 0;
  std::int32_t options = 0;
  if (ReadEarlyPrefInt32("MonitorOptions", &options)) State().flags = static_cast<std::uint32_t>(options);
  return true;
}

void StartPageSizeMonitor() { OpenMonitor(false); }

void PageSizeMonitorServe(SMacDialogInfo* dialog) {
  if (State().window != nullptr && dialog != nullptr) ZvCtlGetPlatform().KeepAbove(State().window, dialog);
}

void PageSizeMonitorSetMenuFromGlobal() {
  // The mark of the Show item is left out on purpose of this pass: PostInitialise and Terminate
  // set it, so that it follows the window and not the options.
  const std::uint32_t f = State().flags;
  SetImpCommandChecked(kImpPageMonitorShowAtStartup, OpenFlag() != kOpenNever);
  SetImpCommandChecked(kImpPageMonitorHighAccuracy, (f & kMonitorNormalAccuracy) == 0);
  SetImpCommandChecked(kImpPageMonitorSizes, 1);
  for (const SOptionBit& o : kOptionBits) SetImpCommandChecked(o.command, (f & o.bit) != 0);
}

bool PageSizeMonitorInitialOpenHandlingShowAsOn() { return OpenFlag() != kOpenNever; }

void InstallPageSizeMonitorProcs(SImpCommandProcs* procs) {
  // The order is that of the pageMonitor slots, which are filled by index. A slot that already has
  // a procedure keeps it.
  const ImpStartProc mine[10] = {&ProcShow,
                                 &ProcShowAtStartup,
                                 &ProcToggle<kImpPageMonitorHighAccuracy>,
                                 &ProcToggle<kImpPageMonitorSizes>,
                                 &ProcToggle<kImpPageMonitorInch>,
                                 &ProcToggle<kImpPageMonitorMm>,
                                 &ProcToggle<kImpPageMonitorPoint>,
                                 &ProcToggle<kImpPageMonitorPath>,
                                 &ProcToggle<kImpPageMonitorAnnotStatus>,
                                 &ProcReset};
  for (int i = 0; i < 10; ++i)
    if (procs->pageMonitor[i] == nullptr) procs->pageMonitor[i] = mine[i];
}

void PageSizeMonitorIdle() {
  SMonitorState& s = State();
  bool changed = SetPageSizeInfoAVDoc(AVAppGetActiveDoc());
  SPageSizesInfo* info = s.current;
  // Pages are scanned only while the window is open; with it closed, this procedure still follows
  // the front document but does no page work. Each slice starts behind the last scanned page.
  if (info && s.window && !PageSizesInfoIsComplete(info)) {
    PageSizesInfoScanMorePagesWithTimeLimit(info, info->lastScannedPage + 1, info->pageCount - 1, kScanBatch,
                                            kScanSeconds);
    changed = true;
  }
  if (changed) {
    const double now = Now();
    // A finished scan is shown at once, an unfinished one at most every 0.9 seconds: after a
    // redraw at 100.0, a pass at 100.05 is skipped and one at 100.95 draws. A skipped redraw is
    // not lost, since the next slice sets changed again. The test for 0 lets a clock that starts
    // at 0 draw, where the difference would be 0.
    if (PageSizesInfoIsComplete(s.current) || now - s.lastRedraw > kRedrawEvery || now == 0) {
      ForceRedraw();
      s.lastRedraw = now;
    }
  }
  // Passed as opened by itself, so that the rebuilt window does not take the focus from the page
  // while the user works.
  if (s.window && s.boxVisible && Now() - s.boxOpenedAt > kStartupBoxFor) Reopen(true);
}

std::string PageSizeMonitorReportText() { return State().reportText; }
bool PageSizeMonitorIsOpen() { return State().window != nullptr; }
bool PageSizeMonitorHasStartupBox() { return State().window != nullptr && State().startupBox != nullptr; }
std::uint32_t PageSizeMonitorOptions() { return State().flags; }
void SetPageSizeMonitorClock(double (*clock)()) { State().clock = clock; }

void ResetPageSizeMonitorForTest() {
  // Closed before the positions are destroyed, because Terminate stores the window's place in that
  // cabinet.
  CloseMonitorWindow();
  SMonitorState& s = State();
  if (s.cache) DestroyAVDocCacheList(s.cache);
  if (s.positions) ZvCabDestroy(s.positions);
  // The host still holds the registrations, so the mark has to survive the reset; otherwise the
  // next opening would register every procedure a second time.
  const bool registered = s.notificationsRegistered;
  double (*clock)() = s.clock;
  s = SMonitorState{};
  s.notificationsRegistered = registered;
  s.clock = clock;
}
