// The element wrappers of the dialog framework's Qt platform layer.
//
// Every element of a shown dialog gets one wrapper object that owns its Qt
// widget and answers one fixed set of element operations: sizes, visibility,
// enabling, checking, text, items, selection, focus, tooltips, images and
// values. ZvCtlCocoaControlBase answers the whole set neutrally (elements
// without a view of their own: spacers, icons, layout groups, alternative
// pages use it as it is); each subclass overrides what its element type needs.
// User actions on the widgets come back through ZvCtlCocoaSendWMCommand and
// ZvCtlCocoaSendWMNotify, or trigger actions directly (slider, right click).
//
// The wrapper lives in the element's run-time record (info->control), made by
// the factory MakeZvCtlCocoaControlNSControl and released with
// ReleaseZvCtlCocoaControlNSControl. Widgets are parented by the dialog window;
// the wrapper watches them with QPointer and deletes only a widget that was
// never placed in a window.
#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/mfutil/MFUtil.h"
#include "dialogs/ZvCtlControlClass.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlTypes.h"
#include "dialogs/cocoa/ZvCtlCocoaFocus.h"

class QEventLoop;
class QMimeData;

// ---- Errors at the layer's boundaries ----
// The entries from Qt into the dialog framework (signal handlers, event
// handlers and event filters of the layer) run through ZvCtlCocoaFromQt, so
// that no error crosses Qt. An error out of f (an allocation failure as the
// host's out-of-memory error) ends the innermost modal run of the layer,
// whose loop raises it again to the run's caller; outside a modal run it is
// reported as the failure of the task named by the window's title (context
// is a widget of that window, or null). Meanwhile that window is the one
// being served: a window that shows was opened from it (ZvCtlCocoaFocus.h).
void ZvCtlCocoaHoldError(const QObject* context, std::exception_ptr error) noexcept;
template <class F>
void ZvCtlCocoaFromQt(const QObject* context, F&& f) noexcept {
  const ZvCtlCocoaServing serving(context);
  try {
    RaiseOutOfMemoryOnBadAlloc(std::forward<F>(f));
  } catch (...) {
    ZvCtlCocoaHoldError(context, std::current_exception());
  }
}
// Runs the loop as the layer's modal loop; an error held meanwhile ends it
// and is raised again here once the loop has returned.
void ZvCtlCocoaRunModalEventLoop(QEventLoop& loop);

// The private MIME type of element drags, and the one of tree-item drags.
extern const char* const kZvCtlElementDragType;
extern const char* const kZvCtlOutlineItemDragType;

// Object-name helpers: the stable names that scripts find widgets by.
// The export key of an element, or empty.
std::string ZvCtlCocoaElemExportKey(SZvCtlElem* elem);
// The value a radio element stores when selected (its atom, "1"/"0" or its
// integer), or empty: scripts choose radio buttons and tabs by it.
QString ZvCtlCocoaElemExportValue(const SZvCtlElem* elem);

class ZvCtlCocoaControlBase {
 public:
  ZvCtlCocoaControlBase(SZvCtlElem* elem, SZvCtlData* data) : elem_(elem), data_(data) {}
  virtual ~ZvCtlCocoaControlBase();
  ZvCtlCocoaControlBase(const ZvCtlCocoaControlBase&) = delete;
  ZvCtlCocoaControlBase& operator=(const ZvCtlCocoaControlBase&) = delete;

  SZvCtlElem* Elem() const { return elem_; }
  SZvCtlData* Data() const { return data_; }
  // The element's run-time record (null when none yet).
  SZvCtlElemInfo* Info() const;
  // Builds the widgets; called once by the factory after construction.
  virtual void Make() {}

  // ---- Sizes ----
  virtual void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info);
  // Measures as if the element showed the text (shown text put back after).
  virtual void GetElemDesignSizeForText(const char* text, int* width, int* height, int constrainWidth,
                                        SZvCtlElemSizeInfo* info);
  // ---- Visibility, enabling, checking ----
  virtual void ShowOrHide(bool show);
  virtual bool IsVisible();
  virtual void EnableOrDisable(bool enable) {}
  virtual bool IsEnabled() { return true; }
  virtual void CheckOrUncheck(bool check) {}
  virtual bool IsChecked() { return false; }
  virtual void SetHighlight(bool on) {}
  // ---- Text ----
  void SetTextUTF8(const char* text);
  std::string GetTextUTF8();
  virtual QString GetTextNSString() { return {}; }
  virtual bool HasText() { return false; }
  virtual void SetTextNSString(const QString& text) {}
  virtual void SendTextToEditUTF8(const char* text, bool insertAtEnd) {}
  // ---- Items ----
  virtual void StartUpdateItems() {}
  virtual void EndUpdateItems() {}
  virtual void ClearItems() {}
  virtual int AddItemUtf8(const char* text) { return 0; }
  virtual int AddItemUtf8WithLevel(const char* text, int level) { return AddItemUtf8(text); }
  virtual int CurrentItemCount() { return 0; }
  virtual int CurrentSelectedItem() { return -1; }
  virtual void SetSelectedItem(int index) {}
  virtual void MultiInitWithNotATree(bool notATree) {}
  virtual int MultiGetSelCount() { return 0; }
  virtual int MultiGetSelectedIndexList(int* list, int max) { return 0; }
  virtual int MultiGetSelectedIndexListIncludingHidden(int* list, int max) { return 0; }
  virtual int MultiGetSelCountIncludingHidden() { return 0; }
  // ---- Focus, tooltips, images ----
  virtual void SetAsFocus();
  // True when the control's view (or a view inside it) is its window's focus widget.
  bool HasFocus();
  virtual void SetAsDefault() {}
  void SetTooltipUTF8(const char* text);
  virtual void SetTooltipNSString(const QString& text);
  virtual void SetNSImage(const QImage& image) {}
  void SetNSImageFromBuffer(const void* bytes, int length);
  // An area tooltip: the text shows while the mouse rests inside the
  // rectangle (top-down, in the element's scrolling view, else its view).
  // Every earlier tooltip of that view goes; a null text only removes them.
  // Nothing happens while all tooltips are switched off.
  void SetTooltipText(const char* text, int left, int top, int right, int bottom);
  // The area tooltip in force (empty text when none).
  QString AreaTooltip(QRect* rect = nullptr) const;
  // ---- The view ----
  virtual QWidget* GetNSView() { return nullptr; }
  virtual bool WrapNSViewNeeded() { return false; }
  // The widget placed in the window: the wrapping view when there is one.
  QWidget* PlacedView() { return viewToMove_ ? viewToMove_.data() : GetNSView(); }
  void SetViewToMove(QWidget* view) { viewToMove_ = view; }
  // The frame of the element's record (top-down, in the layout's coordinates: the element container's,
  // also for an element kept below a scroll area).
  QRect RectForFrame() const;
  QRect CurrentFrame();
  void SetFrame(const QRect& rect);
  // Called once the view is in the window: drag overlay and drop registration.
  virtual void AssignedToNSWindow();
  // ---- Menus, values, redraw ----
  void ExecuteMenuItem(int tag);
  virtual int GetValue32() { return 0; }
  virtual void SetValue32(int value) {}
  virtual void SetRange32(int low, int high) {}
  virtual void RedrawRect(int left, int right, int top, int bottom) {}
  virtual void RedrawAll() {}
  virtual void VScrollToPixel(int pixel) {}
  virtual void SetVScrollPixels(int pixels) {}
  virtual void SetViewSizePixels(int left, int right, int top, int bottom) {}
  // ---- Dragging and dropping ----
  // Starts an element drag of this element (state only, no mouse): 1 when
  // the framework allowed and started it.
  int BeginElementDrag();
  // Ends the drag state (the drag session ended, dropped or not).
  static void EndElementDrag();
  // A drag entering this element: whether the drop would be taken.
  bool DraggingEntered(const QMimeData* mime);
  // A drop on this element: whether the framework took it.
  bool PerformDragOperation(const QMimeData* mime);
  // Starts a real drag from a mouse press (overlay): 1 when handled.
  int MouseDraggedBeganDragForEvent(QWidget* source);

  // Control number and object names (after the controls are numbered).
  int ControlNumber() const;
  virtual void ApplyObjectNames();

 protected:
  // Sends a control hit for the element (sub-event: 0 click, 1 text, ...).
  void SendCommand(int subEvent);
  // Runs trigger 31 when the element reports right clicks and is enabled.
  // A right press at a point of the control's view (its own coordinates).
  void RightMouseDown(QPoint at);
  // Remembers a widget this wrapper made: deleted with it unless a window took it.
  void NameWidget(QWidget* w);

  SZvCtlElem* elem_;
  SZvCtlData* data_;
  QPointer<QWidget> viewToMove_;
  QPointer<QWidget> scrollableDocumentView_;
  std::vector<QPointer<QWidget>> ownedViews_;  // deleted when never placed
  QPointer<QObject> areaTooltip_;              // the area tooltip's watcher, owned by its view
};

// Size answers shared by the classes: the ten values in index order, and the
// answer of elements the layout sizes itself (0 by 0; lists, trees, scrolling texts).
void ZvCtlCocoaFillSizeInfo(SZvCtlElemSizeInfo* info, std::initializer_list<int> values);
void ZvCtlCocoaLaidOutBySize(int* width, int* height, SZvCtlElemSizeInfo* info);

// A size measured for a text in a font, remembered by what (the kind of
// measurement), the font, the screen's resolution, the width and the text: a
// dialog measures its texts when it is made and again when it is laid out
// anew, and every dialog of a kind measures the same texts. measure is called
// only for what is not remembered; it must depend on nothing else.
QSize ZvCtlCocoaRememberedSize(char what, const QFont& font, const QString& text, int width,
                               const std::function<QSize()>& measure);
// The size of a text in the font, on one line (width 0 or less) or wrapped
// within the width, as QFontMetrics measures it (remembered as above).
QSize ZvCtlCocoaTextSize(const QFont& font, const QString& text, int width);

// The process-wide drag state.
bool ZvCtlCocoaIsDragActive();
SMacDialogInfo* ZvCtlCocoaGetDragSourceActiveDialog();
int ZvCtlCocoaGetDragSourceId();

// Text of invalid UTF-8 replaced by a diagnostic text; never empty for bad bytes.
QString NSStringFromUTF8StringChecked(const char* text);

// The factory: a new wrapper for the element (the caller owns it). A custom
// class named on the element (controlClass) is a ZvCtlCocoaClassId value.
ZvCtlCocoaControlBase* MakeZvCtlCocoaControlNSControl(SZvCtlElem* elem, SZvCtlData* data);
// Releases the wrapper of the record and clears the slot.
void ReleaseZvCtlCocoaControlNSControl(SZvCtlElemInfo* info, SZvCtlData* data);
// The wrapper of the record, made by the factory when missing (null without a record).
ZvCtlCocoaControlBase* ZvCtlCocoaWrapperFor(SZvCtlData* data, SZvCtlElem* elem);
