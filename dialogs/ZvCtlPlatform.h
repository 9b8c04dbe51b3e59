// The seam between the neutral dialog framework and its platform layer.
//
// The framework never touches a window system. It calls the operations of
// one installed ZvCtlPlatform object: measuring texts and controls, the screen
// size, button metrics and order, creating and closing windows, the modal
// loop, and the operations on one element's control. The Qt layer implements
// it for real windows; tests install a recording fake with a deterministic
// measurer. With no platform installed every operation does nothing and
// answers its neutral value, as the dispatch does for a foreign platform.
//
// Element controls are addressed through the element's run-time record
// (SZvCtlElemInfo): the platform keeps its control object in info->control.
// The operations by control number (MacCocoa...) below find the record for a
// number and call the platform only when the record has a control.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/ZvCtlTypes.h"

// Ten size-information values filled by the platform's measuring.
struct SZvCtlElemSizeInfo {
  int v[10];
};
enum {
  zvCtlSizeLeftInset = 0,
  zvCtlSizeRightInset = 1,
  zvCtlSizeBottomInset = 2,
  zvCtlSizeTopInset = 3,
  zvCtlSizeSpaceBefore = 4,
  zvCtlSizeSpaceAfter = 5,
  zvCtlSizeTrailingSpace = 6,
  zvCtlSizeLeftGap = 7,
  zvCtlSizeRightGap = 8,
  zvCtlSizeRowOffset = 9,
};

// Push-button spacing of a row.
struct SZvCtlButtonSpacing {
  int minWidth, preferredGap, minGap, rowGap, leadingMargin, trailingMargin;
};

class ZvCtlPlatform {
 public:
  virtual ~ZvCtlPlatform() = default;

  // ---- Metrics (automatic layout) ----
  // Size an element needs for a text within a width limit (0 = no limit);
  // fills the size information (zeroed first by the caller).
  virtual void GetElemSize(SZvCtlData* data, SZvCtlElem* elem, const char* text, int* width, int* height,
                           int constrainWidth, SZvCtlElemSizeInfo* info) {}
  // Width and height of a text in the element's font on one line, or wrapped
  // within the width limit (0 = one line). Used by text trimming.
  virtual void MeasureText(SMacDialogInfo* window, SZvCtlElem* elem, const char* text, int widthLimit, int* width,
                           int* height) {}
  // Live size of a shown element's control.
  virtual void GetElemLiveSize(SMacDialogInfo* window, SZvCtlElem* elem, int* width, int* height) {}
  // Spacing of a button row starting at this button.
  virtual void GetButtonSpacingInfo(SZvCtlData* data, SZvCtlElem* firstButton, SZvCtlButtonSpacing* spacing) {}
  // Largest usable dialog size (the main screen's visible frame); 0 by 0 when none.
  virtual void GetMaxDialogSize(int* width, int* height) {}
  // Reorders the buttons of one row into the platform's order.
  virtual void ShuffleButtonArray(SZvCtlData* data, SZvCtlElem** buttons, int count) {}
  // Extra window width beyond the content (a vertical scroller when scrolling).
  virtual int ExtraWidth(SZvCtlData* data) { return 0; }
  // Hooks before the first sizing of a description and after each sizing.
  virtual void BeforeSizeCalculations(SZvCtlData* data) {}
  virtual void AfterSizeCalculations(SZvCtlData* data) {}

  // ---- Run data ----
  virtual void DataInit(SZvCtlDialog* dialog, SZvCtlData* data) {}
  virtual void DataTerm(SZvCtlData* data) {}
  // Releases the element's control object (the record is freed by the caller).
  virtual void ElemTerm(SZvCtlData* data, SZvCtlElemInfo* info) {}

  // ---- Windows ----
  // Creates the window and one control per element for the run data.
  virtual void CreateWindowAndElements(SZvCtlData* data, bool modal) {}
  // Orders a new window to the front and shows it.
  virtual void ShowWindow(SMacDialogInfo* window) {}
  // Runs the modal loop until StopModalLoop or the window closes.
  virtual void RunModalLoop(SMacDialogInfo* window) {}
  virtual void StopModalLoop(SMacDialogInfo* window, int code) {}
  // Tears the window and its controls down. Runs before the close event, so
  // nothing of the run data is freed yet.
  virtual void DestroyWindow(SMacDialogInfo* window, SZvCtlData* data) {}
  // Raises the window and gives it the focus; a modeless window raised while
  // a modal dialog runs belongs to that dialog from then on.
  virtual void WindowToFront(SMacDialogInfo* window) {}
  // The modeless window stays above the dialog (one not shown yet too) while
  // that dialog is open, and takes input while it runs modally.
  virtual void KeepAbove(SMacDialogInfo* window, SMacDialogInfo* owner) {}
  // Offers the shown modeless window to the next modeless dialog that opens:
  // that dialog shows in it (same frame, place and focus) instead of in a new
  // window, whether the window's own dialog closes before or after. Null
  // ends the offer; a window offered and not taken, whose dialog has closed,
  // closes then. See ZvCtlWindowHandover.
  virtual void HandWindowToNext(SMacDialogInfo* window) {}
  // Sets the window's title (UTF-8) while it is open.
  virtual void SetWindowTitle(SMacDialogInfo* window, const char* title) {}
  // The width a window needs for the whole title (UTF-8) in its title bar,
  // with the bar's icon and buttons beside it; 0 where windows have none.
  virtual int TitleBarWidth(const char* title) { return 0; }
  virtual void RedrawNow(SMacDialogInfo* window) {}
  // Window position (top-down screen coordinates) and interior size.
  virtual bool GetDialogPos(SMacDialogInfo* window, int* x, int* y) { return false; }
  virtual void SetDialogPos(SMacDialogInfo* window, int x, int y) {}
  virtual bool GetDialogInteriorSize(SMacDialogInfo* window, int* width, int* height) { return false; }
  virtual void SetDialogInteriorSize(SMacDialogInfo* window, int width, int height) {}
  virtual void CentreOnScreen(SMacDialogInfo* window) {}
  virtual void CentreOver(SMacDialogInfo* window, SMacDialogInfo* other) {}
  virtual void TooltipStatusChanged(bool enabled) {}
  // Called during open after the values were loaded (stage 1) and at its end (stage 2).
  virtual void OpenHook(SMacDialogInfo* window, SZvCtlData* data, int stage) {}

  // ---- One element's control (info->control is set) ----
  virtual void CheckOrUncheck(SMacDialogInfo* window, SZvCtlElemInfo* info, bool on) {}
  virtual bool IsChecked(SMacDialogInfo* window, SZvCtlElemInfo* info) { return false; }
  virtual void SetHighlight(SMacDialogInfo* window, SZvCtlElemInfo* info, bool on) {}
  virtual void ShowOrHide(SMacDialogInfo* window, SZvCtlElemInfo* info, bool show) {}
  virtual void EnableOrDisable(SMacDialogInfo* window, SZvCtlElemInfo* info, bool enable) {}
  virtual bool IsVisible(SMacDialogInfo* window, SZvCtlElemInfo* info) { return false; }
  virtual std::string GetText(SMacDialogInfo* window, SZvCtlElemInfo* info) { return {}; }
  virtual void SetText(SMacDialogInfo* window, SZvCtlElemInfo* info, const char* text) {}
  // Gives the control the keyboard focus with its text selected.
  virtual void SelectEdit(SMacDialogInfo* window, SZvCtlElemInfo* info) {}
  // Types text into the control: at its selection when it has the window's
  // keyboard focus, else it takes the focus and the text goes at the end.
  virtual void SendTextToEdit(SMacDialogInfo* window, SZvCtlElemInfo* info, const char* text) {}
  virtual int CountItems(SMacDialogInfo* window, SZvCtlElemInfo* info) { return 0; }
  virtual int GetCurSel(SMacDialogInfo* window, SZvCtlElemInfo* info) { return -1; }
  virtual void SetCurSel(SMacDialogInfo* window, SZvCtlElemInfo* info, int index) {}
  virtual void ClearItems(SMacDialogInfo* window, SZvCtlElemInfo* info) {}
  // Appends an item; answers its index (0 when refused).
  virtual int AddItem(SMacDialogInfo* window, SZvCtlElemInfo* info, const char* text, int level) { return 0; }
  virtual void MultiInit(SMacDialogInfo* window, SZvCtlElemInfo* info, bool notATree) {}
  // Selected items of a multiple-selection list or tree; with includingHidden
  // a selected closed tree item stands for its descendants too.
  virtual int MultiGetSelCount(SMacDialogInfo* window, SZvCtlElemInfo* info, bool includingHidden) { return 0; }
  // Writes at most max item numbers in row order; answers how many.
  virtual int MultiGetSelectedIndexList(SMacDialogInfo* window, SZvCtlElemInfo* info, int* list, int max,
                                        bool includingHidden) {
    return 0;
  }
  virtual void StartUpdateItems(SMacDialogInfo* window, SZvCtlElemInfo* info) {}
  virtual void EndUpdateItems(SMacDialogInfo* window, SZvCtlElemInfo* info) {}
  virtual void SetFrame(SMacDialogInfo* window, SZvCtlElemInfo* info, int x, int y, int width, int height) {}
  virtual bool GetFrame(SMacDialogInfo* window, SZvCtlElemInfo* info, int* x, int* y, int* width, int* height) {
    return false;
  }
  virtual void SetTooltip(SMacDialogInfo* window, SZvCtlElemInfo* info, const char* text, bool wasNone) {}
  // A check refused what the element holds (a field that failed its check,
  // or a choice a button had nothing to act on); reason says what is
  // expected, or is null. The user has had the beep and the focus; the
  // platform keeps the refusal where a script driving the dialog can read it.
  virtual void ElemRefused(SMacDialogInfo* window, SZvCtlElemInfo* info, const char* reason) {}
  // The value (its key atom's name) that the item at index of a list or
  // pull-down exports, so that a script can choose the item by it.
  virtual void SetItemValue(SMacDialogInfo* window, SZvCtlElemInfo* info, int index, const char* value) {}
  // Drag position in the dialog's content, while a drag is active.
  virtual bool GetDragPosition(SMacDialogInfo* window, int* x, int* y) { return false; }

  // ---- System panels ----
  // Runs the system colour picker modally over the window, starting on the
  // colour in (red, green, blue, 0..65535). True with the chosen colour in
  // out; false when the user cancelled or there is no picker.
  virtual bool PickColour(SMacDialogInfo* window, const std::uint16_t in[3], std::uint16_t out[3]) { return false; }
};

// While it lives, the next modeless dialog that opens shows in the window of
// the dialog given (a tabbed window's other page, a window built again): the
// user keeps one window, where it was, with the focus it had.
class ZvCtlWindowHandover {
 public:
  explicit ZvCtlWindowHandover(SMacDialogInfo* window);
  ~ZvCtlWindowHandover();
  ZvCtlWindowHandover(const ZvCtlWindowHandover&) = delete;
  ZvCtlWindowHandover& operator=(const ZvCtlWindowHandover&) = delete;
};

// Installs the platform (not owned; null restores the neutral one) and
// returns the one installed before.
ZvCtlPlatform* ZvCtlSetPlatform(ZvCtlPlatform* platform);
// The installed platform, or the neutral one.
ZvCtlPlatform& ZvCtlGetPlatform();

// The language of the user texts (a code such as "en"), as start-up tells
// it; the layout reads it for language-dependent metrics. Empty until set.
void ZvCtlPlatformSetDominantLanguage(const char* language);
const std::string& ZvCtlPlatformDominantLanguage();

// ---- Dispatch used by the framework ----
void ZvCtlDataInitPlatform(SZvCtlDialog* dialog, SZvCtlData* data);
void ZvCtlDataTermPlatform(SZvCtlData* data);
void ZvCtlElemTermPlatform(SZvCtlData* data, SZvCtlElemInfo* info);
void ZvCtlGetMaxDialogSizePlatform(SZvCtlData* data, int* width, int* height);

// ---- Control numbers ----
// The element's control number: its run-time number when above 0, else its fixed id.
int ZvCtlPlatformGetElemControlId(SZvCtlData* data, SZvCtlElem* elem);
// The element with that number (creation order), or null for 0 and below.
SZvCtlElem* ZvCtlPlatformGetElemFromControlId(SZvCtlData* data, int number);
// Highest control number over a sibling list and its descendants (0 when empty).
int ZvCtlMacCocoaFindHighestControlIdForList(SZvCtlData* data, SZvCtlElem* first);
// Numbers every element without a number, depth first, from *next upwards.
void ZvCtlMacCocoaSetControlIdsForList(SZvCtlData* data, SZvCtlElem* first, int* next);

// ---- Single elements (by element) ----
void ZvCtlPlatformShowOrHideSingleControl(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool on);
void ZvCtlPlatformEnableOrDisableSingleControl(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool on);
void ZvCtlPlatformSetControlText(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* text);

// ---- Element operations by control number (neutral value when missing) ----
void MacCocoaDialogItemCheckIf(SMacDialogInfo* window, int number, bool on);
int MacCocoaDialogItemIsChecked(SMacDialogInfo* window, int number);
void MacCocoaDialogItemSetHighlight(SMacDialogInfo* window, int number, bool on);
void MacCocoaControlShowIf(SMacDialogInfo* window, int number, bool show);
void MacCocoaControlEnableIf(SMacDialogInfo* window, int number, bool enable);
int MacCocoaDialogItemIsVisible(SMacDialogInfo* window, int number);
// Copies the text into the buffer, terminated; a text that does not fit
// whole leaves the buffer empty, and a length of 0 leaves the buffer alone.
// Returns the buffer.
char* MacCocoaDialogGetItemText(SMacDialogInfo* window, int number, char* buffer, int length);
// The control's whole text (empty when missing).
std::string MacCocoaDialogGetItemTextString(SMacDialogInfo* window, int number);
int MacCocoaDialogGetTextUTF8MaxBytesNeeded(SMacDialogInfo* window, int number);
void MacCocoaDialogSetItemText(SMacDialogInfo* window, int number, const char* text);
void MacCocoaDialogSelectEditItem(SMacDialogInfo* window, int number);
// Inserts UTF-8 text at the selection of the control when it has the keyboard
// focus; otherwise gives it the focus and appends the text at its end.
void MacCocoaDialogSendTextToEditUtf8(SMacDialogInfo* window, int number, const char* text);
int MacCocoaMenuEtcCountItems(SMacDialogInfo* window, int number);
int MacCocoaMenuEtcGetCurSel(SMacDialogInfo* window, int number);
void MacCocoaMenuEtcSetCurSel(SMacDialogInfo* window, int number, int index);
void MacCocoaMenuEtcClear(SMacDialogInfo* window, int number);
int MacCocoaMenuEtcAddItemUTF8(SMacDialogInfo* window, int number, const char* text);
int MacCocoaMenuEtcAddItemUTF8WithLevel(SMacDialogInfo* window, int number, const char* text, int level);
void MacCocoaMenuEtcMultiInit(SMacDialogInfo* window, int number, bool notATree);
int MacCocoaMenuEtcMultiGetSelCount(SMacDialogInfo* window, int number, bool includingHidden);
// Fills at most max entries of the list (nothing for a null list or max <= 0).
void MacCocoaMenuEtcMultiGetSelectedIndexList(SMacDialogInfo* window, int number, int* list, int max,
                                              bool includingHidden);
void MacCocoaMenuEtcUpdateStart(SMacDialogInfo* window, int number);
int MacCocoaMenuEtcUpdateComplete(SMacDialogInfo* window, int number);
// Item data kept in the element's "AttachedData" cabinet as a named pointer
// at the item's index; the getter answers -1 (as a pointer) when there is none.
void MacCocoaMenuEtcAttachData(SMacDialogInfo* window, int number, int index, void* pointer);
void* MacCocoaMenuEtcGetAttachedData(SMacDialogInfo* window, int number, int index);
// The same for item cabinets; the getter answers
// the cabinet attached (null when none). An owned cabinet is destroyed with
// its item data.
void MacCocoaMenuEtcAttachCab(SMacDialogInfo* window, int number, int index, SZvCab* cab, bool owned);
SZvCab* MacCocoaMenuEtcGetAttachedCab(SMacDialogInfo* window, int number, int index);
void MacCocoaMenuEtcClearAttached(SMacDialogInfo* window, int number);
