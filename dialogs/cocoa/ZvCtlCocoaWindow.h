// The dialog windows of the Qt platform layer and the platform object that
// the neutral dialog framework calls (ZvCtlPlatform).
//
// Every shown dialog is one ZvCtlCocoaWindow: a top-level widget holding one
// widget per element at the frame that the automatic layout computed, inside
// a scroll area for scrollable (tall) dialogs. A modal run is a local event
// loop that ends with the ending element's id. The window's close button
// ends a modal run with 2; outside a run it closes the dialog. Escape presses
// the Cancel button and Return the default (OK) button. A right click on the
// dialog runs the right-click triggers with "RClickX"/"RClickY" in the run
// cabinet. Widgets carry stable object names (export key, else control
// number) so that scripts find them; the window is named "ZvCtlCocoaWindow".
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "dialogs/ZvCtlPlatform.h"

class QEventLoop;
class QScrollArea;

class ZvCtlCocoaWindow : public QWidget {
 public:
  explicit ZvCtlCocoaWindow(SZvCtlData* data);
  ~ZvCtlCocoaWindow() override;

  SZvCtlData* Data() const { return data_; }
  // The view that holds the element views (the content, or the scroll area's document).
  QWidget* ElementContainer() const { return container_; }
  QScrollArea* ScrollView() const { return scroll_; }
  // The view below the scroll area that holds the elements flagged to stay in sight
  // (zvCtlFlag2_BelowScroller) while the window scrolls; null otherwise.
  QWidget* FooterView() const { return footer_; }
  void SetScrollable(int documentWidth, int documentHeight);
  // Puts the element container back into the window itself (no scroll area).
  void ClearScrollable();
  // Forgets the run data: the window then only closes.
  void Detach() { data_ = nullptr; }
  // Gives the window to the next dialog (a tabbed window's other page, a
  // window built again for new options): a dialog still shown here moves
  // with its elements to a hidden window of its own, which closes with it,
  // and this window keeps its frame, place and focus for the next one. The
  // caller builds the next dialog's elements into the new container.
  void TakeFor(SZvCtlData* next);
  // Set from TakeFor until the next dialog shows in the window.
  bool takenOver = false;
  // The local loop of a modal run (null outside one).
  QEventLoop* modalLoop = nullptr;
  // Ends the modal run with the code and hides the window at once, as a
  // dialog that is done does: the loop returns only once control is back in
  // it, and whatever runs until then (timers due in the same pass, work that
  // polls events) must not find the window still waiting for an answer.
  void EndModalLoop(int code);
  // Hides the window, keeping its frame's place for FramePosition.
  void KeepFrameAndHide();
  // The place of the frame, title bar included: while hidden, where it was
  // when it was last hidden.
  QPoint FramePosition() const;
  bool destroying = false;
  bool applyingSize = false;  // the program resizes: no refit
  // The window's right click at a point of the element container.
  void RightClickAt(QPoint containerPoint);
  // Places the window's frame (title bar included) with its top left at the
  // point, also before the window manager has framed it.
  void PlaceFrameAt(QPoint topLeft);
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  SZvCtlData* data_;
  // Where the frame goes when the window is shown (see PlaceFrameAt).
  std::optional<QPoint> frameAtShow_;
  // The frame's place when the window was last hidden (see FramePosition).
  std::optional<QPoint> keptFrame_;
  QWidget* container_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* footer_ = nullptr;
  int documentHeight_ = 0;
  // The frame's place asked for before the frame was known.
  // Moves the flagged elements below the scroll area (or back into the container) and
  // shares the window's height between the two.
  void ArrangeFooter();
  void ReleaseFooter();
};

// Makes the window a transient of its owner (null: of none), the one place
// that sets a window's owner: the window manager keeps it above its owner,
// and a window owned by a modal dialog takes input while that dialog runs. A
// window on screen that changes owner is shown again quietly (X learns an
// owner only as a window shows).
void ZvCtlCocoaSetOwner(QWidget* w, QWidget* owner);
// Whether the window belongs to the owner: the owner stands in its chain of
// window owners (transient parents).
bool ZvCtlCocoaIsOwnedBy(const QWidget* w, const QWidget* owner);

// The window of a run data (null when not shown).
ZvCtlCocoaWindow* ZvCtlCocoaWindowOf(SZvCtlData* data);
// Every open dialog window, oldest first.
std::vector<ZvCtlCocoaWindow*> ZvCtlCocoaAllWindows();
// Closes every dialog window, newest first (at unload): a modal run answers 2.
void ZvCtlCloseAllCocoaWindows();
// The element under a point of the container (creation order, edges
// included): filter 0x1 skips hidden, 0x2 disabled, 0x8 box/group/page, 0x10
// keeps only right-click elements.
SZvCtlElem* ZvCtlCocoaElemFromPoint(SZvCtlData* data, int x, int y, int filter);

// Converts a point between the dialog's content (direction 1: from the
// screen to the content; 2: from the content to the screen), both top-down.
// 1 when converted; 0 (point unchanged) for another direction or no window.
int ZvCtlPlatformConvertCoordinatesPoint(SMacDialogInfo* window, int* x, int* y, int direction);

// Installs the Qt platform layer: the dialog platform, the clipboard and file
// panel hooks and the message alert hooks. Needs a QApplication. Answers the
// platform object (lives until the process ends).
ZvCtlPlatform* ZvCtlCocoaInstall();
// Removes what ZvCtlCocoaInstall installed (the hooks go back to their defaults).
void ZvCtlCocoaUninstall();

// Whether the system colour picker opens where nobody can answer it (the
// offscreen platform, or no user to ask). Off: it answers "cancelled" at once
// without a window. Tests that answer the picker themselves switch it on.
void ZvCtlCocoaSetPickerWithoutUser(bool open);
