// Text fields, the slider, the image view, the scrolling text view, the group
// box, the tab row (segmented control) and the user-drawn element.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStyle>
#include <QShortcut>
#include <QTabBar>

#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"

namespace {

// The document view of a user-drawn element: paints through the element's
// callbacks and reports the mouse in drawing-area pixels from the top left.
class ZvCtlNSViewForScrollableUserDraw : public QWidget {
 public:
  explicit ZvCtlNSViewForScrollableUserDraw(ZvCtlCocoaScrollableUserDraw* master) : master_(master) {
    setMouseTracking(true);
    setObjectName("ZvCtlNSViewForScrollableUserDraw");
  }
  QPainter* painter() const { return painter_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    painter_ = &p;
    QRect r = event->rect();
    SScrollableDrawEvent e{};
    e.event = 1;
    e.left = r.left();
    e.top = r.top();
    e.right = r.left() + r.width();
    e.bottom = r.top() + r.height();
    e.pointer = &p;  // the painter the callbacks draw with
    ZvCtlCocoaFromQt(this, [&] { master_->SendEvent(&e); });
    painter_ = nullptr;
  }
  void Mouse(QMouseEvent* event, int which) {
    SScrollableDrawEvent e{};
    e.event = which;
    e.x = static_cast<int>(event->position().x());
    e.y = static_cast<int>(event->position().y());
    ZvCtlCocoaFromQt(this, [&] { master_->SendEvent(&e); });
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, e->button() == Qt::RightButton ? 7 : 5); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, e->button() == Qt::RightButton ? 8 : 6); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, 9); }
  void enterEvent(QEnterEvent*) override {
    ZvCtlCocoaFromQt(this, [this] { master_->SendParameterlessEvent(10); });
  }
  void leaveEvent(QEvent*) override {
    ZvCtlCocoaFromQt(this, [this] { master_->SendParameterlessEvent(11); });
  }

 private:
  ZvCtlCocoaScrollableUserDraw* master_;
  QPainter* painter_ = nullptr;
};
}  // namespace

// ---- Text field ----

QWidget* ZvCtlCocoaControlNSTextField::MakeNSControl() {
  if (elem_ && elem_->type == zvCtlEditText) {
    auto* e = new QLineEdit;
    QObject::connect(e, &QLineEdit::textChanged, e, [this, e] { ZvCtlCocoaFromQt(e, [this] { SendCommand(1); }); });
    return e;
  }
  auto* l = new QLabel;
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  // A summary beside a disclosure title (feedback) reads in the title's font,
  // on its baseline, in the colour of a secondary text.
  if (elem_ && (elem_->flags & zvCtlFlag_Feedback)) l->setForegroundRole(QPalette::PlaceholderText);
  return l;
}

void ZvCtlCocoaControlNSTextField::GetElemDesignSizeCurrentText(int* width, int* height, int constrainWidth,
                                                                SZvCtlElemSizeInfo* info) {
  if (auto* l = qobject_cast<QLabel*>(nscontrol_)) {
    // A label measures its text on one line, or wrapped within the limit.
    QFontMetrics fm(l->font());
    QSize s = ZvCtlCocoaTextSize(l->font(), l->text(), constrainWidth);
    if (width) *width = s.width() + 1;
    if (height) *height = std::max(s.height(), fm.height());
    if (info) *info = SZvCtlElemSizeInfo{};
    int h = std::max(s.height(), fm.height());
    ZvCtlCocoaFillSizeInfo(info, {10, 0, 0, h, 6, 6, 0, 8, 8, 3});
    return;
  }
  ZvCtlCocoaControlNSControl::GetElemDesignSizeCurrentText(width, height, constrainWidth, info);
  // An edit text is as wide as its text (the sizing sample while the layout
  // measures) with the field's frame and margins: Qt's own hint is a fixed
  // 17 "x" wide whatever the text. An empty field keeps Qt's hint.
  auto* e = qobject_cast<QLineEdit*>(nscontrol_);
  if (e && width && !e->text().isEmpty()) {
    const int chrome = e->sizeHint().width() - 17 * QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('x'));
    const int cursor = 2;  // room for the insertion point after the last character
    *width = std::max(0, chrome) + ZvCtlCocoaTextSize(e->font(), e->text(), 0).width() + cursor;
  }
  int h = height ? *height : 0;
  if (info) ZvCtlCocoaFillSizeInfo(info, {5, 5, 3, h, 6, 6, 0, 8, 8, 0});
}

QString ZvCtlCocoaControlNSTextField::GetTextNSString() {
  if (auto* e = qobject_cast<QLineEdit*>(nscontrol_)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(nscontrol_)) return l->text();
  return {};
}

void ZvCtlCocoaControlNSTextField::SetTextNSString(const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(nscontrol_)) {
    bool measuring = data_ && data_->measuring;
    if (measuring) {
      QSignalBlocker block(e);
      e->setText(text);
    } else {
      QSignalBlocker block(e);
      e->setText(text);
      // A program that sets the value gets the event the user's typing gives.
      SendCommand(1);
    }
  } else if (auto* l = qobject_cast<QLabel*>(nscontrol_)) {
    l->setText(text);
  }
}

void ZvCtlCocoaControlNSTextField::SetTooltipNSString(const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(nscontrol_)) {
    e->setPlaceholderText(text);  // the hint inside the empty field
    return;
  }
  ZvCtlCocoaControlNSControl::SetTooltipNSString(text);
}

void ZvCtlCocoaControlNSTextField::SendTextToEditUTF8(const char* text, bool insertAtEnd) {
  auto* e = qobject_cast<QLineEdit*>(nscontrol_);
  if (!e || !text) return;
  if (insertAtEnd) e->end(false);
  e->insert(NSStringFromUTF8StringChecked(text));
}

// The focus that moves is the window's own (its focus widget), whether or
// not the window is the active one.
void ZvCtlCocoaControlNSTextField::ShowOrHide(bool show) {
  auto* e = qobject_cast<QLineEdit*>(nscontrol_);
  QWidget* window = e ? e->window() : nullptr;
  if (!show) {
    if (e && data_ && data_->window && window && window->focusWidget() == e) {
      e->clearFocus();
      data_->parkedFocus = 1;
    }
    ZvCtlCocoaControlNSControl::ShowOrHide(false);
    return;
  }
  ZvCtlCocoaControlNSControl::ShowOrHide(true);
  if (e && data_ && data_->parkedFocus && window && IsEnabled()) {
    data_->parkedFocus = 0;
    if (!window->focusWidget() || window->focusWidget() == window) e->setFocus(Qt::OtherFocusReason);
  }
}

// ---- Slider ----

QWidget* ZvCtlCocoaControlNSSlider::MakeNSControl() {
  auto* s = new QSlider(Qt::Horizontal);
  QObject::connect(s, &QSlider::valueChanged, s, [this, s] { ZvCtlCocoaFromQt(s, [this] { SliderChanged(); }); });
  return s;
}

void ZvCtlCocoaControlNSSlider::SliderChanged() {
  SZvCtlElemInfo* info = Info();
  if (!info || info->disabled || !data_ || !data_->window) return;
  ZvCtlDoAction(data_->window, data_, elem_, zvCtlTrigSlider);
}

int ZvCtlCocoaControlNSSlider::GetValue32() {
  auto* s = qobject_cast<QSlider*>(nscontrol_);
  return s ? s->value() : 0;
}

void ZvCtlCocoaControlNSSlider::SetValue32(int value) {
  if (auto* s = qobject_cast<QSlider*>(nscontrol_)) {
    QSignalBlocker block(s);  // setting the value never raises the trigger
    s->setValue(value);
  }
}

void ZvCtlCocoaControlNSSlider::SetRange32(int low, int high) {
  if (auto* s = qobject_cast<QSlider*>(nscontrol_)) {
    QSignalBlocker block(s);
    s->setRange(low, high);
  }
}

// ---- Scrolling text view ----

void ZvCtlCocoaControlScrollableNSTextView::Make() {
  auto* t = new QPlainTextEdit;
  text_ = t;
  NameWidget(t);
  t->setGeometry(RectForFrame());
  t->setReadOnly(elem_ && elem_->type == zvCtlStaticText);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QObject::connect(t, &QPlainTextEdit::textChanged, t, [this, t] {
    if (!settingText_) ZvCtlCocoaFromQt(t, [this] { ZvCtlCocoaSendWMCommand(data_, elem_, 1); });
  });
  scrollableDocumentView_ = t->viewport();
}

QWidget* ZvCtlCocoaControlScrollableNSTextView::GetNSView() { return text_; }

void ZvCtlCocoaControlScrollableNSTextView::GetElemDesignSizeCurrentText(int* width, int* height, int,
                                                                         SZvCtlElemSizeInfo* info) {
  ZvCtlCocoaLaidOutBySize(width, height, info);
}

QString ZvCtlCocoaControlScrollableNSTextView::GetTextNSString() { return text_ ? text_->toPlainText() : QString(); }

void ZvCtlCocoaControlScrollableNSTextView::SetTextNSString(const QString& text) {
  if (!text_) return;
  settingText_ = true;
  text_->setPlainText(text);
  settingText_ = false;
  // Also while the framework measures texts, unlike the text field.
  ZvCtlCocoaSendWMCommand(data_, elem_, 1);
}

void ZvCtlCocoaControlScrollableNSTextView::SendTextToEditUTF8(const char* text, bool insertAtEnd) {
  if (!text_ || !text) return;
  if (insertAtEnd) text_->moveCursor(QTextCursor::End);
  text_->insertPlainText(NSStringFromUTF8StringChecked(text));
}

void ZvCtlCocoaControlScrollableNSTextView::EnableOrDisable(bool enable) {
  if (text_) text_->setEnabled(enable);
}

bool ZvCtlCocoaControlScrollableNSTextView::IsEnabled() { return !text_ || text_->isEnabled(); }

// ---- Group box ----

void ZvCtlCocoaControlNSBox::Make() {
  auto* b = new QGroupBox;
  box_ = b;
  NameWidget(b);
  b->setGeometry(RectForFrame());
  if (elem_ && elem_->text) b->setTitle(NSStringFromUTF8StringChecked(elem_->text));
}

QWidget* ZvCtlCocoaControlNSBox::GetNSView() { return box_; }

void ZvCtlCocoaControlNSBox::AssignedToNSWindow() {
  // The box lies under the elements it holds.
  if (box_) box_->lower();
  ZvCtlCocoaControlBase::AssignedToNSWindow();
}

void ZvCtlCocoaControlNSBox::GetElemDesignSizeCurrentText(int* width, int* height, int, SZvCtlElemSizeInfo* info) {
  if (info) *info = SZvCtlElemSizeInfo{};
  if (!box_) {
    if (width) *width = 0;
    if (height) *height = 0;
    return;
  }
  QStyle* style = box_->style();
  int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box_) + 1;
  if (!box_->title().isEmpty()) {
    QSize hint = box_->minimumSizeHint();
    QRect contents = box_->contentsRect();
    int titleHeight = QFontMetrics(box_->font()).height();
    if (width) *width = hint.width();
    if (height) *height = titleHeight + 2 * frame + 6;
    int top = titleHeight + frame;
    ZvCtlCocoaFillSizeInfo(info, {frame + 8, frame + 8, frame + 4, top + 4, 0, frame, 0, 0, 0, 0});
    (void)contents;
  } else {
    if (width) *width = 2 * frame;
    if (height) *height = 12;
    ZvCtlCocoaFillSizeInfo(info, {16, 10, 16, 4, 6, 0, 0, 0, 0, 0});
  }
}

QString ZvCtlCocoaControlNSBox::GetTextNSString() { return box_ ? box_->title() : QString(); }

void ZvCtlCocoaControlNSBox::SetTextNSString(const QString& text) {
  if (box_) box_->setTitle(text);
}

// ---- Tab row ----

QWidget* ZvCtlCocoaControlNSSegmentedControlParent::MakeNSControl() {
  auto* bar = new QTabBar;
  bar->setExpanding(false);
  nscontrol_ = bar;
  // Every way the user moves to another tab (a click, the arrow keys, the
  // wheel, Ctrl+Tab) changes the page: the bar's own change of its current
  // tab is the radio's click. A click on the tab already current changes
  // nothing in the bar and is passed on as a click all the same.
  QObject::connect(bar, &QTabBar::currentChanged, bar,
                   [this, bar](int index) { ZvCtlCocoaFromQt(bar, [this, index] { ActionSegmentPressed(index); }); });
  QObject::connect(bar, &QTabBar::tabBarClicked, bar, [this, bar](int index) {
    if (index == bar->currentIndex()) ZvCtlCocoaFromQt(bar, [this, index] { ActionSegmentPressed(index); });
  });
  // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs of the row that holds
  // the focus, else of the window's first row in sight.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
    auto* shortcut = new QShortcut(keys, bar, nullptr, nullptr, Qt::WindowShortcut);
    const bool forward = keys == QKeySequence(Qt::CTRL | Qt::Key_Tab);
    // Whichever row's shortcut Qt picks when a window has several, the step
    // goes to the row chosen here.
    auto step = [bar, forward] {
      QWidget* window = bar->window();
      QTabBar* chosen = nullptr;
      for (QTabBar* b : window->findChildren<QTabBar*>()) {
        if (!b->isVisibleTo(window) || !b->isEnabled() || b->count() < 2) continue;
        if (!chosen || b->hasFocus()) chosen = b;
      }
      if (!chosen) return;
      const int n = chosen->count();
      for (int k = 1; k < n; ++k) {
        const int i = ((chosen->currentIndex() + (forward ? k : -k)) % n + n) % n;
        if (chosen->isTabEnabled(i) && chosen->isTabVisible(i)) {
          chosen->setCurrentIndex(i);
          return;
        }
      }
    };
    QObject::connect(shortcut, &QShortcut::activated, bar, step);
    QObject::connect(shortcut, &QShortcut::activatedAmbiguously, bar, step);
  }
  // The children find this wrapper in the group's record and add their segments.
  if (SZvCtlElemInfo* info = Info()) info->control = this;
  for (SZvCtlElem* child = elem_ ? elem_->firstChild : nullptr; child; child = child->nextSibling)
    ZvCtlCocoaWrapperFor(data_, child);
  return bar;
}

QTabBar* ZvCtlCocoaControlNSSegmentedControlParent::GetNSSegmentedControl() const {
  return qobject_cast<QTabBar*>(nscontrol_);
}

int ZvCtlCocoaControlNSSegmentedControlParent::AddSegment() {
  QTabBar* bar = GetNSSegmentedControl();
  if (!bar) return -1;
  QSignalBlocker block(bar);
  return bar->addTab(QString());
}

void ZvCtlCocoaControlNSSegmentedControlParent::ActionSegmentPressed(int index) {
  if (index < 0) return;
  if (SZvCtlElem* child = PZvCtlElemGetNthChildZeroBased(elem_, index)) ZvCtlCocoaSendWMCommand(data_, child, 0);
}

void ZvCtlCocoaControlNSSegmentedControlParent::GetElemDesignSizeCurrentText(int* width, int* height, int,
                                                                             SZvCtlElemSizeInfo* info) {
  ZvCtlCocoaControlNSControl::GetElemDesignSizeCurrentText(width, height, 0, info);
  if (info) *info = SZvCtlElemSizeInfo{};
}

void CtlCocoaControlNSSegmentedControlChild::Make() {
  SZvCtlElem* parent = data_ ? ZvCtlElemGetParent(data_->dialog, elem_) : nullptr;
  SZvCtlElemInfo* parentInfo = parent ? ZvCtlElemFindInfo(data_, parent) : nullptr;
  parentcontrol_ = parentInfo ? dynamic_cast<ZvCtlCocoaControlNSSegmentedControlParent*>(
                                    static_cast<ZvCtlCocoaControlBase*>(parentInfo->control))
                              : nullptr;
  if (parentcontrol_) mySegmentNumber_ = parentcontrol_->AddSegment();
  // Scripts pick a tab by its caption or by the value its radio exports
  // under the tab set's key (a tab's radio has no view of its own).
  if (QTabBar* bar = parentcontrol_ ? parentcontrol_->GetNSSegmentedControl() : nullptr; bar && mySegmentNumber_ >= 0) {
    bar->setTabData(mySegmentNumber_, ZvCtlCocoaElemExportValue(elem_));
    if (const std::string key = ZvCtlCocoaElemExportKey(elem_); !key.empty())
      bar->setProperty("zvTabKey", QString::fromStdString(key));
  }
  // Labelled at once: the row is measured before the window is built.
  if (elem_ && elem_->text) SetTextUTF8(elem_->text);
}

void CtlCocoaControlNSSegmentedControlChild::CheckOrUncheck(bool check) {
  QTabBar* bar = parentcontrol_ ? parentcontrol_->GetNSSegmentedControl() : nullptr;
  if (!bar || !check) return;
  QSignalBlocker block(bar);  // checking by code raises no click
  bar->setCurrentIndex(mySegmentNumber_);
}

bool CtlCocoaControlNSSegmentedControlChild::IsChecked() {
  QTabBar* bar = parentcontrol_ ? parentcontrol_->GetNSSegmentedControl() : nullptr;
  return bar && bar->currentIndex() == mySegmentNumber_;
}

QString CtlCocoaControlNSSegmentedControlChild::GetTextNSString() {
  QTabBar* bar = parentcontrol_ ? parentcontrol_->GetNSSegmentedControl() : nullptr;
  return bar ? bar->tabText(mySegmentNumber_) : QString();
}

void CtlCocoaControlNSSegmentedControlChild::SetTextNSString(const QString& text) {
  if (QTabBar* bar = parentcontrol_ ? parentcontrol_->GetNSSegmentedControl() : nullptr)
    bar->setTabText(mySegmentNumber_, text);
}

// ---- User-drawn element ----

void ZvCtlCocoaScrollableUserDraw::Make() {
  auto* scroll = new QScrollArea;
  scroll_ = scroll;
  NameWidget(scroll);
  scroll->setGeometry(RectForFrame());
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* view = new ZvCtlNSViewForScrollableUserDraw(this);
  view->resize(1000, 1000);
  scroll->setWidget(view);
  scrollableDocumentView_ = view;
}

QWidget* ZvCtlCocoaScrollableUserDraw::GetNSView() { return scroll_; }

void ZvCtlCocoaScrollableUserDraw::RedrawRect(int left, int right, int top, int bottom) {
  if (scrollableDocumentView_) scrollableDocumentView_->update(QRect(left, top, right - left, bottom - top));
}

void ZvCtlCocoaScrollableUserDraw::RedrawAll() {
  if (scrollableDocumentView_) scrollableDocumentView_->update();
}

void ZvCtlCocoaScrollableUserDraw::SetViewSizePixels(int left, int right, int top, int bottom) {
  info_.values[3] = bottom;
  if (scrollableDocumentView_) scrollableDocumentView_->setGeometry(left, top, right - left, bottom - top);
  SendParameterlessEvent(0);
}

int ZvCtlCocoaScrollableUserDraw::SendEvent(SScrollableDrawEvent* event) {
  if (!data_ || !data_->window) return 1;
  return ScrollableDrawElementSendEvent(data_->window, elem_, event);
}

int ZvCtlCocoaScrollableUserDraw::SendParameterlessEvent(int which) {
  SScrollableDrawEvent e{};
  e.event = which;
  return SendEvent(&e);
}
