// The wrapper classes per element type (the factory picks one), and the small
// widget classes they use. Declared together so the factory and the tests see
// them; implemented in ZvCtlCocoaButtons.cpp, ZvCtlCocoaLists.cpp and
// ZvCtlCocoaViews.cpp.
#pragma once

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>

#include "dialogs/cocoa/ZvCtlCocoaControl.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <cstdlib>
#include <type_traits>

// ---- Controls realised as one widget ----
class ZvCtlCocoaControlNSControl : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  bool IsVisible() override;
  void EnableOrDisable(bool enable) override;
  bool IsEnabled() override;
  QWidget* GetNSView() override { return nscontrol_; }

 protected:
  virtual QWidget* MakeNSControl() { return nullptr; }
  QPointer<QWidget> nscontrol_;
};

// Push buttons, check boxes, radio buttons.
class ZvCtlCocoaControlNSButton : public ZvCtlCocoaControlNSControl {
 public:
  using ZvCtlCocoaControlNSControl::ZvCtlCocoaControlNSControl;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  void CheckOrUncheck(bool check) override;
  bool IsChecked() override;
  QString GetTextNSString() override;
  bool HasText() override { return true; }
  void SetTextNSString(const QString& text) override;
  void SetAsDefault() override;
  void SetHighlight(bool on) override;
  void EnableOrDisable(bool enable) override;
  bool WrapNSViewNeeded() override;
  void ActionButtonPressed();
  QAbstractButton* Button() const;
  bool IsHoverButton() const;
  // A hover button's face under the mouse (white) or back as it was.
  void SetAlmostSquareHighlighted(bool on);

 protected:
  QWidget* MakeNSControl() override;
  QPalette savedPalette_;
};

class ZvCtlCocoaControlNSButtonDisclosure : public ZvCtlCocoaControlNSButton {
 public:
  using ZvCtlCocoaControlNSButton::ZvCtlCocoaControlNSButton;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;

 protected:
  QWidget* MakeNSControl() override;
};

class ZvCtlCocoaControlNSButtonForImage : public ZvCtlCocoaControlNSButton {
 public:
  using ZvCtlCocoaControlNSButton::ZvCtlCocoaControlNSButton;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  void SetNSImage(const QImage& image) override;
  QString GetTextNSString() override { return {}; }
  bool HasText() override { return false; }
  void SetTextNSString(const QString&) override {}
  bool HasPicture() const { return !nsimage_.isNull(); }

 protected:
  QWidget* MakeNSControl() override;
  QImage MakeNSImageForAlternate(bool alternate);
  void ShowNSImage(bool alternate);
  QImage nsimage_, altnsimage_;
  bool locking_ = false;
};

// The height of a check box's or radio button's title wrapped within the
// width, and the painting of the button with its title wrapped (false, and
// nothing painted, when the title fits on one line).
int ZvCtlWrappedButtonHeight(const QAbstractButton* button, int width);
bool ZvCtlPaintWrappedButton(QAbstractButton* button, bool radio);

// A check box or radio button whose title wraps within its width when the
// dialog layer gives it less than one line of the title needs (the layer
// measures such titles wrapped).
template <class Base>
class ZvCtlWrappingButton : public Base {
 public:
  using Base::Base;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return ZvCtlWrappedButtonHeight(this, width); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!ZvCtlPaintWrappedButton(this, std::is_base_of_v<QRadioButton, Base>)) Base::paintEvent(event);
  }
  // The whole frame takes clicks, the title's later lines too.
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

using ZvCtlNSCheckBox = ZvCtlWrappingButton<QCheckBox>;

// A radio button that never checks itself: the framework checks radio buttons.
// The arrow keys move through its group (the buttons of the window whose
// property "zvRadioGroup" is its own) and choose the button they reach, as
// in any radio group: Down and Right to the next button shown and enabled in
// reading order, Up and Left to the one before.
class ZvCtlNSRadioButton : public ZvCtlWrappingButton<QRadioButton> {
 public:
  using ZvCtlWrappingButton<QRadioButton>::ZvCtlWrappingButton;

 protected:
  void nextCheckState() override {}
  void keyPressEvent(QKeyEvent* event) override;
};

// ---- Pop-up, text, slider, table, image ----
// An image element without actions: its picture drawn at the element's size
// (ZvCtlPictureView, ZvCtlCocoaPictures.h).
class ZvCtlCocoaControlNSImageView : public ZvCtlCocoaControlNSControl {
 public:
  using ZvCtlCocoaControlNSControl::ZvCtlCocoaControlNSControl;
  void SetNSImage(const QImage& image) override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  // Whether a picture loaded (an element without one shows an empty frame).
  bool HasPicture();

 protected:
  QWidget* MakeNSControl() override;
};

// An icon element: drawn like an image, clickable when it has actions.
class ZvCtlCocoaControlIconView : public ZvCtlCocoaControlNSImageView {
 public:
  using ZvCtlCocoaControlNSImageView::ZvCtlCocoaControlNSImageView;

 protected:
  QWidget* MakeNSControl() override;
};

class ZvCtlCocoaControlNSPopUpButton : public ZvCtlCocoaControlNSControl {
 public:
  using ZvCtlCocoaControlNSControl::ZvCtlCocoaControlNSControl;
  ~ZvCtlCocoaControlNSPopUpButton() override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  void GetElemDesignSizeForText(const char* text, int* width, int* height, int constrainWidth,
                                SZvCtlElemSizeInfo* info) override;
  QString GetTextNSString() override;
  bool HasText() override { return true; }
  void SetTextNSString(const QString& text) override;
  void ClearItems() override;
  int AddItemUtf8(const char* text) override;
  int CurrentItemCount() override;
  int CurrentSelectedItem() override;
  void SetSelectedItem(int index) override;
  void EndUpdateItems() override;

 protected:
  QWidget* MakeNSControl() override;
  QComboBox* Combo() const;
  QComboBox* sizingcontrol_ = nullptr;  // never shown: measures texts; made when first needed
};

class ZvCtlCocoaControlNSTextField : public ZvCtlCocoaControlNSControl {
 public:
  using ZvCtlCocoaControlNSControl::ZvCtlCocoaControlNSControl;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  QString GetTextNSString() override;
  bool HasText() override { return true; }
  void SetTextNSString(const QString& text) override;
  void SetTooltipNSString(const QString& text) override;
  void SendTextToEditUTF8(const char* text, bool insertAtEnd) override;
  void ShowOrHide(bool show) override;

 protected:
  QWidget* MakeNSControl() override;
};

class ZvCtlCocoaControlNSSlider : public ZvCtlCocoaControlNSControl {
 public:
  using ZvCtlCocoaControlNSControl::ZvCtlCocoaControlNSControl;
  void SliderChanged();
  int GetValue32() override;
  void SetValue32(int value) override;
  void SetRange32(int low, int high) override;

 protected:
  QWidget* MakeNSControl() override;
};

class ZvCtlCocoaControlNSTableView : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  QWidget* GetNSView() override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  void EndUpdateItems() override;
  void ClearItems() override;
  int AddItemUtf8(const char* text) override;
  int CurrentItemCount() override { return stringarray_.size(); }
  int CurrentSelectedItem() override;
  void SetSelectedItem(int index) override;

 protected:
  QPointer<QListWidget> list_;
  QStringList stringarray_;
};

// ---- Tree ----
class ZvCtlCocoaControlNSOutlineView : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  QWidget* GetNSView() override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  void EndUpdateItems() override;
  void ClearItems() override;
  int AddItemUtf8WithLevel(const char* text, int level) override;
  int AddItemUtf8(const char* text) override { return AddItemUtf8WithLevel(text, 0); }
  int CurrentItemCount() override { return static_cast<int>(titles_.size()); }
  int CurrentSelectedItem() override;
  void SetSelectedItem(int index) override;
  void MultiInitWithNotATree(bool notATree) override;
  int MultiGetSelCount() override;
  int MultiGetSelectedIndexList(int* list, int max) override;
  int MultiGetSelectedIndexListIncludingHidden(int* list, int max) override;
  int MultiGetSelCountIncludingHidden() override {
    return MultiGetSelectedIndexListIncludingHidden(nullptr, 999999999);
  }
  void AssignedToNSWindow() override {}

  // The n-th child of item p (-1 for the root); n = -1 answers p; a negative
  // n other than -1 counts the children.
  int ChildFinder(int n, int parent) const;
  int NumberOfTopLevelItems() const;
  // Whether item i is expanded in the view (false when it has no row).
  bool IsItemExpanded(int item) const;
  QTreeWidget* Tree() const { return tree_; }
  // The insertion point of a drop onto item (-1 the root) at child index.
  void DropInsertPoint(int item, int childIndex, int* insertItem, bool* before) const;

 protected:
  void Rebuild();
  void OpenNodesAsNeeded();
  // Item numbers of the visible rows in row order.
  std::vector<int> RowItems() const;
  QTreeWidgetItem* ItemWidget(int item) const;
  int Depth(int item) const { return std::abs(levels_[item]); }
  QPointer<QTreeWidget> tree_;
  std::vector<QString> titles_;
  std::vector<int> levels_;
  std::vector<QTreeWidgetItem*> rowsByItem_;
};

// ---- Multi-line text, group box, tabs, user draw ----
class ZvCtlCocoaControlScrollableNSTextView : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  QWidget* GetNSView() override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  QString GetTextNSString() override;
  bool HasText() override { return true; }
  void SetTextNSString(const QString& text) override;
  void SendTextToEditUTF8(const char* text, bool insertAtEnd) override;
  void EnableOrDisable(bool enable) override;
  bool IsEnabled() override;

 protected:
  QPointer<QPlainTextEdit> text_;
  bool settingText_ = false;
};

class ZvCtlCocoaControlNSBox : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  QWidget* GetNSView() override;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  QString GetTextNSString() override;
  bool HasText() override { return true; }
  void SetTextNSString(const QString& text) override;
  void AssignedToNSWindow() override;

 protected:
  QPointer<QGroupBox> box_;
};

class ZvCtlCocoaControlNSSegmentedControlParent : public ZvCtlCocoaControlNSControl {
 public:
  using ZvCtlCocoaControlNSControl::ZvCtlCocoaControlNSControl;
  void GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth, SZvCtlElemSizeInfo* info) override;
  QTabBar* GetNSSegmentedControl() const;
  void ActionSegmentPressed(int index);
  int AddSegment();

 protected:
  QWidget* MakeNSControl() override;
};

class CtlCocoaControlNSSegmentedControlChild : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  void CheckOrUncheck(bool check) override;
  bool IsChecked() override;
  QString GetTextNSString() override;
  bool HasText() override { return true; }
  void SetTextNSString(const QString& text) override;
  int SegmentNumber() const { return mySegmentNumber_; }

 protected:
  ZvCtlCocoaControlNSSegmentedControlParent* parentcontrol_ = nullptr;
  int mySegmentNumber_ = -1;
};

// The user-draw record kept by the user-draw wrapper.
struct SScrollableDrawInfo {
  double scale = 1.0;
  int values[11] = {};
};

class ZvCtlCocoaScrollableUserDraw : public ZvCtlCocoaControlBase {
 public:
  using ZvCtlCocoaControlBase::ZvCtlCocoaControlBase;
  void Make() override;
  QWidget* GetNSView() override;
  void RedrawRect(int left, int right, int top, int bottom) override;
  void RedrawAll() override;
  void SetVScrollPixels(int pixels) override { info_.values[8] = pixels; }
  void SetViewSizePixels(int left, int right, int top, int bottom) override;
  // Hands an event record to the element's callbacks (trigger 23).
  int SendEvent(struct SScrollableDrawEvent* event);
  int SendParameterlessEvent(int which);
  QWidget* DocumentView() const { return scrollableDocumentView_; }

 protected:
  QPointer<QScrollArea> scroll_;
  SScrollableDrawInfo info_;
};
