// Controls realised as one widget (measuring, enabling, right clicks), push
// buttons, check boxes, radio buttons, the disclosure triangle and the
// clickable image.
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/cabinet/ZvCabValues.h"
#include "core/platform/ZvBundle.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"
#include "dialogs/cocoa/ZvCtlCocoaPictures.h"

namespace {

// Right presses on a control run the element's right-click trigger.
class RightClickFilter : public QObject {
 public:
  explicit RightClickFilter(std::function<void(QPoint)> onRight, QObject* parent)
      : QObject(parent), onRight_(std::move(onRight)) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      ZvCtlCocoaFromQt(object, [&] { onRight_(at); });
      return true;
    }
    // The release belongs to the press taken here: passed on, it would reach
    // the window as a second right click.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
      return true;
    return false;
  }

 private:
  std::function<void(QPoint)> onRight_;
};

// Hover buttons light up while the mouse is over them.
class HoverFilter : public QObject {
 public:
  explicit HoverFilter(std::function<void(bool)> onHover, QObject* parent)
      : QObject(parent), onHover_(std::move(onHover)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Enter) onHover_(true);
    else if (event->type() == QEvent::Leave) onHover_(false);
    return false;
  }

 private:
  std::function<void(bool)> onHover_;
};

int RoundUp(double v) { return static_cast<int>(v + 0.99); }

// The room before a check box's or radio button's title: its indicator and
// the gap after it.
int TitleIndent(const QAbstractButton* button) {
  return button->sizeHint().width() - QFontMetrics(button->font()).horizontalAdvance(button->text());
}

}  // namespace

// ---- Check boxes and radio buttons with wrapped titles ----

int ZvCtlWrappedButtonHeight(const QAbstractButton* button, int width) {
  const int oneLine = button->sizeHint().height();
  if (button->text().isEmpty()) return oneLine;
  const int indent = TitleIndent(button);
  return std::max(oneLine, ZvCtlCocoaTextSize(button->font(), button->text(), std::max(1, width - indent)).height());
}

bool ZvCtlPaintWrappedButton(QAbstractButton* button, bool radio) {
  if (button->text().isEmpty() || button->width() >= button->sizeHint().width()) return false;
  QStylePainter painter(button);
  QStyleOptionButton option;
  option.initFrom(button);
  option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
  if (button->isDown()) option.state |= QStyle::State_Sunken;
  // The indicator alone, then the title wrapped beside it; both centred on
  // the frame's height.
  painter.drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, option);
  // The title starts where the style puts it and wraps at the width the
  // dialog layer measured it with.
  option.text = button->text();
  const int left =
      button->style()
          ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button)
          .left();
  const QRect title(left, 0, button->width() - TitleIndent(button), button->height());
  button->style()->drawItemText(&painter, title,
                                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                button->palette(), button->isEnabled(), button->text(), QPalette::WindowText);
  return true;
}

// ---- ZvCtlCocoaControlNSControl ----

void ZvCtlCocoaControlNSControl::Make() {
  QWidget* w = MakeNSControl();
  nscontrol_ = w;
  if (!w) return;
  NameWidget(w);
  w->setGeometry(RectForFrame());
  if (elem_ && (elem_->flags2 & zvCtlFlag2_RightClick))
    w->installEventFilter(new RightClickFilter([this](QPoint at) { RightMouseDown(at); }, w));
}

void ZvCtlCocoaControlNSControl::GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth,
                                                              SZvCtlElemSizeInfo* info) {
  int w = 0, h = 0;
  if (QWidget* c = nscontrol_) {
    QSize hint = c->sizeHint();
    w = hint.width();
    h = hint.height();
    if (constrainWidth > 0 && c->hasHeightForWidth() && w > constrainWidth) {
      w = constrainWidth;
      h = c->heightForWidth(constrainWidth);
    }
  }
  if (width) *width = RoundUp(w);
  if (height) *height = RoundUp(h);
  if (info) {
    *info = SZvCtlElemSizeInfo{};
    info->v[3] = RoundUp(h);
  }
}

bool ZvCtlCocoaControlNSControl::IsVisible() {
  QWidget* v = GetNSView();
  return !v || !(viewToMove_ ? viewToMove_->isHidden() : v->isHidden());
}

void ZvCtlCocoaControlNSControl::EnableOrDisable(bool enable) {
  if (nscontrol_) nscontrol_->setEnabled(enable);
}

bool ZvCtlCocoaControlNSControl::IsEnabled() { return nscontrol_ ? nscontrol_->isEnabled() : true; }

// ---- Radio buttons ----

void ZvCtlNSRadioButton::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  if (!(event->modifiers() & ~Qt::KeypadModifier)) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right) step = 1;
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left) step = -1;
  }
  const QVariant group = property("zvRadioGroup");
  if (step == 0 || !group.isValid()) {
    ZvCtlWrappingButton<QRadioButton>::keyPressEvent(event);
    return;
  }
  QWidget* top = window();
  std::vector<ZvCtlNSRadioButton*> members;
  for (ZvCtlNSRadioButton* r : top->findChildren<ZvCtlNSRadioButton*>())
    if (r == this || (r->property("zvRadioGroup") == group && r->isVisibleTo(top) && r->isEnabled()))
      members.push_back(r);
  const auto place = [top](const QWidget* w) { return w->mapTo(top, QPoint(0, 0)); };
  std::stable_sort(members.begin(), members.end(), [&](const QWidget* a, const QWidget* b) {
    const QPoint pa = place(a), pb = place(b);
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  const auto at = std::find(members.begin(), members.end(), this) - members.begin();
  const auto to = at + step;
  event->accept();
  if (to < 0 || to >= static_cast<std::ptrdiff_t>(members.size())) return;
  ZvCtlNSRadioButton* next = members[static_cast<std::size_t>(to)];
  next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  next->click();
}

// ---- ZvCtlCocoaControlNSButton ----

QAbstractButton* ZvCtlCocoaControlNSButton::Button() const { return qobject_cast<QAbstractButton*>(nscontrol_); }

bool ZvCtlCocoaControlNSButton::IsHoverButton() const {
  return elem_ && elem_->type == zvCtlPushButton && (elem_->flags & zvCtlFlag_StoreHidden) &&
         (elem_->flags & zvCtlFlag_Compact);
}

QWidget* ZvCtlCocoaControlNSButton::MakeNSControl() {
  QAbstractButton* b = nullptr;
  int type = elem_ ? elem_->type : zvCtlPushButton;
  if (type == zvCtlCheckBox) {
    b = new ZvCtlNSCheckBox;
  } else if (type == zvCtlRadioButton) {
    auto* r = new ZvCtlNSRadioButton;
    r->setAutoExclusive(false);  // the framework checks radio buttons
    if (elem_ && elem_->resourceOrRadioGroup >= 0) r->setProperty("zvRadioGroup", elem_->resourceOrRadioGroup);
    b = r;
  } else {
    auto* p = new QPushButton;
    p->setAutoDefault(false);
    if (elem_ && (elem_->flags & zvCtlFlag_Compact)) {
      QFont f = p->font();
      f.setPointSizeF(f.pointSizeF() * 0.85);
      p->setFont(f);
      p->setFlat(IsHoverButton());
    }
    if (IsHoverButton())
      p->installEventFilter(new HoverFilter([this](bool in) { SetAlmostSquareHighlighted(in && IsEnabled()); }, p));
    b = p;
  }
  QObject::connect(b, &QAbstractButton::clicked, b,
                   [this, b] { ZvCtlCocoaFromQt(b, [this] { ActionButtonPressed(); }); });
  if (elem_ && (elem_->flags & zvCtlFlag_VerifyStoreClose)) {
    nscontrol_ = b;
    SetAsDefault();
    // A lone button stands where its description puts it, not in the row of
    // buttons that ends the dialog (the layout check tells the two apart).
    if (elem_->flags & zvCtlFlag_LoneButton) b->setProperty("zvLoneButton", true);
  } else if (elem_ && (elem_->flags & zvCtlFlag_CloseWithId)) {
    b->setProperty("zvCancelButton", true);  // the window's Escape key presses it
  }
  return b;
}

void ZvCtlCocoaControlNSButton::GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth,
                                                             SZvCtlElemSizeInfo* info) {
  int type = elem_ ? elem_->type : zvCtlPushButton;
  int w = 0, h = 0;
  if (QAbstractButton* b = Button()) {
    QSize hint = b->sizeHint();
    w = hint.width();
    h = hint.height();
    // Check boxes and radio buttons wrap their title within a width limit;
    // push-button titles never wrap.
    if (type != zvCtlPushButton && constrainWidth > 0 && w > constrainWidth) {
      int indicator = w - QFontMetrics(b->font()).horizontalAdvance(b->text());
      QSize text = ZvCtlCocoaTextSize(b->font(), b->text(), std::max(1, constrainWidth - indicator));
      w = text.width() + indicator;
      h = std::max(h, text.height());
    }
  }
  w += 1;
  if (width) *width = w;
  if (height) *height = h;
  if (!info) return;
  *info = SZvCtlElemSizeInfo{};
  bool compact = elem_ && (elem_->flags & zvCtlFlag_Compact);
  static const int push[10] = {6, 14, 6, 0, 12, 12, 0, 12, 12, 0};
  static const int compactPush[10] = {6, 5, 6, 0, 3, 3, 0, 6, 6, 0};
  static const int check[10] = {20, 0, 0, 0, 6, 6, 0, 0, 0, 3};
  static const int radio[10] = {20, 0, 0, 0, 6, 6, 0, 8, 8, 3};
  const int* table = type == zvCtlCheckBox ? check : type == zvCtlRadioButton ? radio : compact ? compactPush : push;
  for (int i = 0; i < 10; ++i) info->v[i] = table[i];
  info->v[3] = h;
}

void ZvCtlCocoaControlNSButton::CheckOrUncheck(bool check) {
  QAbstractButton* b = Button();
  if (b && b->isCheckable()) b->setChecked(check);
}

bool ZvCtlCocoaControlNSButton::IsChecked() {
  QAbstractButton* b = Button();
  return b && b->isChecked();
}

QString ZvCtlCocoaControlNSButton::GetTextNSString() {
  QAbstractButton* b = Button();
  return b ? b->text() : QString();
}

void ZvCtlCocoaControlNSButton::SetTextNSString(const QString& text) {
  if (QAbstractButton* b = Button()) b->setText(text);
}

void ZvCtlCocoaControlNSButton::SetAsDefault() {
  if (auto* p = qobject_cast<QPushButton*>(Button())) p->setDefault(true);
  if (QAbstractButton* b = Button()) b->setProperty("zvDefaultButton", true);  // the window's Return key presses it
}

void ZvCtlCocoaControlNSButton::SetAlmostSquareHighlighted(bool on) {
  auto* p = qobject_cast<QPushButton*>(Button());
  if (!p) return;
  // The face turns white under the mouse; the saved palette comes back after.
  if (on && !p->property("zvHovered").toBool()) {
    savedPalette_ = p->palette();
    QPalette lit = savedPalette_;
    lit.setColor(QPalette::Button, Qt::white);
    lit.setColor(QPalette::Window, Qt::white);
    p->setPalette(lit);
    p->setAutoFillBackground(true);
  } else if (!on && p->property("zvHovered").toBool()) {
    p->setPalette(savedPalette_);
    p->setAutoFillBackground(false);
  } else {
    return;
  }
  p->setProperty("zvHovered", on);
  p->update();
}

void ZvCtlCocoaControlNSButton::EnableOrDisable(bool enable) {
  if (!enable && IsHoverButton()) SetAlmostSquareHighlighted(false);
  ZvCtlCocoaControlNSControl::EnableOrDisable(enable);
}

void ZvCtlCocoaControlNSButton::SetHighlight(bool on) {
  if (!IsHoverButton()) return;
  if (auto* p = qobject_cast<QPushButton*>(Button())) p->setFlat(!on);
}

bool ZvCtlCocoaControlNSButton::WrapNSViewNeeded() { return elem_ && elem_->type == zvCtlRadioButton; }

void ZvCtlCocoaControlNSButton::ActionButtonPressed() { SendCommand(0); }

// ---- Disclosure triangle ----

QWidget* ZvCtlCocoaControlNSButtonDisclosure::MakeNSControl() {
  auto* b = new QToolButton;
  b->setCheckable(true);
  b->setArrowType(Qt::RightArrow);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The layout may make the element as wide as the group it discloses: only
  // the arrow is drawn, at the left, never a button face across that width.
  b->setStyleSheet("QToolButton { border: none; background: transparent; }");
  // The title after the arrow lies inside the element (a click on it opens
  // or closes the group too): a layout check counts it as held, not overlapped.
  b->setProperty("zvHoldsOthers", true);
  QObject::connect(b, &QToolButton::toggled, b, [b](bool on) { b->setArrowType(on ? Qt::DownArrow : Qt::RightArrow); });
  QObject::connect(b, &QAbstractButton::clicked, b,
                   [this, b] { ZvCtlCocoaFromQt(b, [this] { ActionButtonPressed(); }); });
  return b;
}

void ZvCtlCocoaControlNSButtonDisclosure::GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth,
                                                                       SZvCtlElemSizeInfo* info) {
  ZvCtlCocoaControlNSButton::GetElemDesignSizeCurrentText(width, height, constrainWidth, info);
  if (height) *height += 4;
  if (info) info->v[3] += 4;
}

// ---- Clickable image ----

QImage ZvCtlCocoaControlNSButtonForImage::MakeNSImageForAlternate(bool alternate) {
  return ZvCtlCocoaLoadElemImage(elem_, alternate);
}

QWidget* ZvCtlCocoaControlNSButtonForImage::MakeNSControl() {
  if (elem_ && elem_->privateCab && ZvCabGetBool(elem_->privateCab, "Locking", false)) locking_ = true;
  altnsimage_ = MakeNSImageForAlternate(true);
  nsimage_ = MakeNSImageForAlternate(false);
  auto* b = new QToolButton;
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setProperty("zvPicture", true);
  b->setProperty("zvHasPicture", !nsimage_.isNull());
  nscontrol_ = b;
  ShowNSImage(false);
  if (locking_ && !altnsimage_.isNull()) {
    // A locking button turns its alternate picture on and off with each click.
    b->setCheckable(true);
    QObject::connect(b, &QToolButton::toggled, b, [this](bool on) { ShowNSImage(on); });
  } else if (!altnsimage_.isNull()) {
    // Another button shows its alternate picture only while it is pressed.
    QObject::connect(b, &QToolButton::pressed, b, [this] { ShowNSImage(true); });
    QObject::connect(b, &QToolButton::released, b, [this] { ShowNSImage(false); });
  }
  QObject::connect(b, &QAbstractButton::clicked, b,
                   [this, b] { ZvCtlCocoaFromQt(b, [this] { ActionButtonPressed(); }); });
  return b;
}

void ZvCtlCocoaControlNSButtonForImage::ShowNSImage(bool alternate) {
  QAbstractButton* b = Button();
  if (!b) return;
  const QImage& image = alternate && !altnsimage_.isNull() ? altnsimage_ : nsimage_;
  if (image.isNull()) {
    b->setIcon(QIcon());
    return;
  }
  b->setIcon(QIcon(QPixmap::fromImage(image)));
  b->setIconSize((QSizeF(image.size()) / image.devicePixelRatio()).toSize());
  b->setProperty("zvShowsAlternate", alternate && !altnsimage_.isNull());
}

void ZvCtlCocoaControlNSButtonForImage::SetNSImage(const QImage& image) {
  nsimage_ = image.isNull() ? MakeNSImageForAlternate(false) : image;
  if (QAbstractButton* b = Button()) b->setProperty("zvHasPicture", !nsimage_.isNull());
  ShowNSImage(false);
}

void ZvCtlCocoaControlNSButtonForImage::GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth,
                                                                     SZvCtlElemSizeInfo* info) {
  ZvCtlCocoaControlNSControl::GetElemDesignSizeCurrentText(width, height, constrainWidth, info);
}
