// The element wrapper base class: neutral answers for the whole operation set,
// measuring for a text, tooltips, menus, object names for scripts, the
// element-drag state with its overlay, the checked UTF-8 conversion and the
// control factory.
#include "dialogs/cocoa/ZvCtlCocoaControl.h"

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"

const char* const kZvCtlElementDragType = "application/x-velmar-zvctl.VF-1";
const char* const kZvCtlOutlineItemDragType = "application/x-velmar-zvctl.VF-2";

namespace {

// One element drag at a time in the process.
struct DragState {
  bool active = false;
  ZvCtlCocoaControlBase* source = nullptr;
  SZvCtlData* sourceData = nullptr;
} gDrag;

// A transparent view over a draggable element: a press starts a drag.
class ZvCtlCocoaDragSourceOverlay : public QWidget {
 public:
  ZvCtlCocoaDragSourceOverlay(ZvCtlCocoaControlBase* overlaying, QWidget* parent)
      : QWidget(parent), overlaying_(overlaying) {
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("ZvCtlCocoaDragSourceOverlay");
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->ignore();
      return;
    }
    int handled = 1;
    ZvCtlCocoaFromQt(this, [&] { handled = overlaying_->MouseDraggedBeganDragForEvent(parentWidget()); });
    if (!handled) event->ignore();
  }

 private:
  ZvCtlCocoaControlBase* overlaying_;
};

// Makes widgets of an element accept element drops.
class DropFilter : public QObject {
 public:
  DropFilter(ZvCtlCocoaControlBase* control, QObject* parent) : QObject(parent), control_(control) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        bool taken = false;
        ZvCtlCocoaFromQt(object, [&] { taken = control_->DraggingEntered(e->mimeData()); });
        if (taken) e->acceptProposedAction();
        else e->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        bool taken = false;
        ZvCtlCocoaFromQt(object, [&] { taken = control_->PerformDragOperation(e->mimeData()); });
        if (taken) e->acceptProposedAction();
        else e->ignore();
        return true;
      }
      default: return false;
    }
  }

 private:
  ZvCtlCocoaControlBase* control_;
};

// The area tooltip of a view: shows its text while the mouse rests inside
// its rectangle. It belongs to the view, which may outlive the wrapper.
class AreaTooltipWatcher : public QObject {
 public:
  AreaTooltipWatcher(QWidget* view, const QString& text, const QRect& rect) : QObject(view), text_(text), rect_(rect) {
    setObjectName("ZvCtlAreaTooltip");
    view->installEventFilter(this);
  }
  const QString& Text() const { return text_; }
  const QRect& Rect() const { return rect_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || object != parent()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    auto* view = static_cast<QWidget*>(parent());
    if (rect_.contains(help->pos())) QToolTip::showText(help->globalPos(), text_, view, rect_);
    else QToolTip::hideText();
    return true;
  }

 private:
  QString text_;
  QRect rect_;
};

}  // namespace

std::string ZvCtlCocoaElemExportKey(SZvCtlElem* elem) {
  if (!elem || !elem->exportInfo || !elem->exportInfo->key) return {};
  return elem->exportInfo->key;
}

QString ZvCtlCocoaElemExportValue(const SZvCtlElem* elem) {
  if (!elem || elem->type != zvCtlRadioButton || !elem->exportInfo) return {};
  const SZvCtlElemExportInfo* ex = elem->exportInfo;
  if (ex->kind == zvCtlExportAtom && ex->intFirst != -1)
    return QString::fromUtf8(ASAtomGetString(static_cast<ASAtom>(ex->intFirst)));
  if (ex->kind == zvCtlExportBoolean) return ex->intFirst ? QStringLiteral("1") : QStringLiteral("0");
  if (ex->kind == zvCtlExportSetInteger) return QString::number(ex->intFirst);
  return {};
}

ZvCtlCocoaControlBase::~ZvCtlCocoaControlBase() {
  if (gDrag.source == this) gDrag.source = nullptr;
  for (auto& v : ownedViews_) {
    if (!v) continue;
    // The widget's signal handlers call into this record. A click whose
    // handler closes the dialog leaves the widgets alive for a while: a
    // further click on one of them (a second value of a script's answer, a
    // quick double click) must not reach the record once it is gone.
    QObject::disconnect(v.data(), nullptr, nullptr, nullptr);
    // Widgets placed in a window go with the window; the others go here.
    if (!v->parent()) delete v.data();
  }
}

SZvCtlElemInfo* ZvCtlCocoaControlBase::Info() const {
  if (!data_ || !elem_) return nullptr;
  return ZvCtlElemInfoIfMade(data_, elem_);
}

void ZvCtlCocoaControlBase::NameWidget(QWidget* w) { ownedViews_.emplace_back(w); }

void ZvCtlCocoaControlBase::GetElemDesignSizeCurrentText(int* width, int* height, int, SZvCtlElemSizeInfo* info) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (info) *info = SZvCtlElemSizeInfo{};
}

void ZvCtlCocoaControlBase::GetElemDesignSizeForText(const char* text, int* width, int* height, int constrainWidth,
                                                     SZvCtlElemSizeInfo* info) {
  bool kept = HasText();
  QString copy = kept ? GetTextNSString() : QString();
  std::uint16_t oldMeasuring = data_ ? data_->measuring : 0;
  if (data_) data_->measuring = 1;
  if (text) SetTextUTF8(text);
  GetElemDesignSizeCurrentText(width, height, constrainWidth, info);
  if (text && kept) SetTextNSString(copy);
  if (data_) data_->measuring = oldMeasuring;
}

void ZvCtlCocoaControlBase::ShowOrHide(bool show) {
  if (QWidget* v = PlacedView()) v->setVisible(show);
}

bool ZvCtlCocoaControlBase::IsVisible() {
  QWidget* v = GetNSView();
  return !v || !v->isHidden();
}

void ZvCtlCocoaControlBase::SetTextUTF8(const char* text) {
  if (text) SetTextNSString(NSStringFromUTF8StringChecked(text));
}

std::string ZvCtlCocoaControlBase::GetTextUTF8() { return GetTextNSString().toStdString(); }

void ZvCtlCocoaControlBase::SetAsFocus() {
  if (QWidget* v = GetNSView()) v->setFocus(Qt::OtherFocusReason);
}

bool ZvCtlCocoaControlBase::HasFocus() {
  QWidget* v = GetNSView();
  if (!v) return false;
  QWidget* focus = v->window()->focusWidget();
  return focus && (focus == v || v->isAncestorOf(focus));
}

void ZvCtlCocoaControlBase::SetTooltipUTF8(const char* text) {
  SetTooltipNSString(NSStringFromUTF8StringChecked(text ? text : ""));
}

void ZvCtlCocoaControlBase::SetTooltipNSString(const QString& text) {
  if (ZvCtlAllTooltipsDisabled()) return;
  if (QWidget* v = GetNSView()) v->setToolTip(text);
}

void ZvCtlCocoaControlBase::SetTooltipText(const char* text, int left, int top, int right, int bottom) {
  if (ZvCtlAllTooltipsDisabled()) return;
  QWidget* view = scrollableDocumentView_ ? scrollableDocumentView_.data() : GetNSView();
  if (!view) return;
  // Every tooltip of the view goes: its own and an earlier area's.
  view->setToolTip(QString());
  delete areaTooltip_.data();
  if (!text) return;
  areaTooltip_ =
      new AreaTooltipWatcher(view, NSStringFromUTF8StringChecked(text), QRect(left, top, right - left, bottom - top));
}

QString ZvCtlCocoaControlBase::AreaTooltip(QRect* rect) const {
  const auto* tip = static_cast<const AreaTooltipWatcher*>(areaTooltip_.data());
  if (rect) *rect = tip ? tip->Rect() : QRect();
  return tip ? tip->Text() : QString();
}

void ZvCtlCocoaControlBase::SetNSImageFromBuffer(const void* bytes, int length) {
  if (!bytes || length <= 0) return;
  QImage image;
  image.loadFromData(static_cast<const uchar*>(bytes), length);
  SetNSImage(image);
}

QRect ZvCtlCocoaControlBase::RectForFrame() const {
  SZvCtlElemInfo* info = Info();
  if (!info) return {};
  return QRect(info->x, info->y, info->width, info->height);
}

namespace {
// Elements kept in sight below a window's scroll area sit in a view whose top is a point further
// down the layout (its property zvLayoutTop); their frames stay in the layout's coordinates.
int LayoutTopOfParent(const QWidget* view) {
  const QWidget* parent = view ? view->parentWidget() : nullptr;
  return parent ? parent->property("zvLayoutTop").toInt() : 0;
}
}  // namespace

QRect ZvCtlCocoaControlBase::CurrentFrame() {
  QWidget* v = PlacedView();
  return v ? v->geometry().translated(0, LayoutTopOfParent(v)) : RectForFrame();
}

void ZvCtlCocoaControlBase::SetFrame(const QRect& layoutRect) {
  const QRect rect = layoutRect.translated(0, -LayoutTopOfParent(PlacedView()));
  if (viewToMove_) {
    viewToMove_->setGeometry(rect);
    if (QWidget* v = GetNSView()) v->setGeometry(0, 0, rect.width(), rect.height());
    for (QObject* child : viewToMove_->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && w != GetNSView())
        w->setGeometry(0, 0, rect.width(), rect.height());
  } else if (QWidget* v = GetNSView()) {
    v->setGeometry(rect);
    for (QObject* child : v->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && w->objectName() == "ZvCtlCocoaDragSourceOverlay")
        w->setGeometry(0, 0, rect.width(), rect.height());
  }
}

void ZvCtlCocoaControlBase::AssignedToNSWindow() {
  if (!elem_ || elem_->type == zvCtlTree) return;
  QWidget* v = GetNSView();
  if (!v) return;
  if ((elem_->flags2 & zvCtlFlag2_DragSource) && elem_->type != zvCtlGroupBox) {
    auto* overlay = new ZvCtlCocoaDragSourceOverlay(this, v);
    overlay->setGeometry(0, 0, v->width(), v->height());
    overlay->raise();
    overlay->show();
  }
  if (elem_->flags2 & zvCtlFlag2_AcceptsExtDrop) {
    v->setAcceptDrops(true);
    v->installEventFilter(new DropFilter(this, v));
  }
}

void ZvCtlCocoaControlBase::ExecuteMenuItem(int tag) {
  if (!data_ || !data_->window) return;
  if (elem_ && (elem_->flags2 & zvCtlFlag2_RightClick))
    ZvCtlDoMenuClickActionForControl(data_->window, ControlNumber(), tag);
  else ZvCtlDoMenuClickActionForDialog(data_->window, tag);
}

int ZvCtlCocoaControlBase::ControlNumber() const {
  return data_ && elem_ ? ZvCtlPlatformGetElemControlId(data_, elem_) : -1;
}

void ZvCtlCocoaControlBase::ApplyObjectNames() {
  QWidget* v = GetNSView();
  if (!v || !elem_) return;
  int number = ControlNumber();
  std::string key = ZvCtlCocoaElemExportKey(elem_);
  // Scripts find an element by its export key, else by its control number.
  v->setObjectName(QString::fromStdString(key.empty() ? std::to_string(number) : key));
  v->setProperty("zvControlNumber", number);
  if (!key.empty()) v->setProperty("zvExportKey", QString::fromStdString(key));
  // A picture shows no text: the element's text describes it instead (an
  // information icon is "Info"), for screen readers and scripts.
  if ((elem_->type == zvCtlImage || elem_->type == zvCtlIcon) && elem_->text && *elem_->text)
    v->setAccessibleName(QString::fromUtf8(elem_->text));
  // Scripts may also name an element by the label that leads its row ("Margin"
  // for the field after "Margin:"), which tells apart elements that have no
  // key or number of their own, such as two "Set..." buttons.
  const SZvCtlElem* before = elem_->prevSibling;
  if (elem_->type != zvCtlStaticText && before && before->type == zvCtlStaticText &&
      (before->flags & zvCtlFlag_SameRow) && before->text) {
    QString label = QString::fromUtf8(before->text).trimmed();
    while (label.endsWith(':') || label.endsWith(QChar(0x2026)) || label.endsWith('.')) label.chop(1);
    if (!label.trimmed().isEmpty()) v->setProperty("zvLabel", label.trimmed());
  }
  // Radio buttons sharing a key are told apart by the value each exports.
  if (const QString value = ZvCtlCocoaElemExportValue(elem_); !value.isEmpty()) v->setProperty("zvExportValue", value);
  if (viewToMove_) viewToMove_->setObjectName(QStringLiteral("wrap-%1").arg(number));
}

void ZvCtlCocoaControlBase::SendCommand(int subEvent) {
  if (data_ && data_->measuring && subEvent == 1) return;
  ZvCtlCocoaSendWMCommand(data_, elem_, subEvent);
}

void ZvCtlCocoaControlBase::RightMouseDown(QPoint at) {
  SZvCtlElemInfo* info = Info();
  if (!info || info->disabled || !(elem_->flags2 & zvCtlFlag2_RightClick) || !data_->window) return;
  // The press never reaches the window, so the point the trigger's menu opens
  // at is stored here, in the element's own top-down coordinates.
  if (data_->runCab) {
    ZvCabPutInt(data_->runCab, "RClickX", at.x());
    ZvCabPutInt(data_->runCab, "RClickY", at.y());
  }
  ZvCtlDoAction(data_->window, data_, elem_, zvCtlTrigControlRightClick);
}

// ---- Dragging ----

int ZvCtlCocoaControlBase::BeginElementDrag() {
  if (!data_ || !data_->window) return 0;
  int number = ControlNumber();
  if (!ZvCtlDragAllowed(data_->window, number) || !ZvCtlDragStart(data_->window, number)) return 0;
  gDrag.active = true;
  gDrag.source = this;
  gDrag.sourceData = data_;
  return 1;
}

void ZvCtlCocoaControlBase::EndElementDrag() {
  gDrag.active = false;
  gDrag.source = nullptr;
}

int ZvCtlCocoaControlBase::MouseDraggedBeganDragForEvent(QWidget* source) {
  if (!BeginElementDrag()) return 1;
  auto* drag = new QDrag(source);
  auto* mime = new QMimeData;
  mime->setData(kZvCtlElementDragType, QByteArray());  // only its presence matters
  drag->setMimeData(mime);
  if (source) drag->setPixmap(source->grab());
  drag->exec(Qt::MoveAction);
  // A drag that ended without a drop leaves the framework's drag to cancel.
  if (ZvCtlIsDragInProgress()) ZvCtlDragCancel();
  EndElementDrag();
  return 1;
}

bool ZvCtlCocoaControlBase::DraggingEntered(const QMimeData* mime) {
  // Only our own drags: the private type and a drag started in this process.
  if (!gDrag.active || !mime || !mime->hasFormat(kZvCtlElementDragType) || !data_ || !data_->window) return false;
  SMacDialogInfo* sourceWindow = ZvCtlCocoaGetDragSourceActiveDialog();
  if (!sourceWindow) return false;
  return ZvCtlTestExtDropAllowed(sourceWindow, ZvCtlCocoaGetDragSourceId(), data_->window, ControlNumber()) != 0;
}

bool ZvCtlCocoaControlBase::PerformDragOperation(const QMimeData* mime) {
  if (!DraggingEntered(mime)) return false;
  return ZvCtlDragDropOrCancel(data_->window, ControlNumber(), false) != 0;
}

void ZvCtlCocoaFillSizeInfo(SZvCtlElemSizeInfo* info, std::initializer_list<int> values) {
  if (!info) return;
  *info = SZvCtlElemSizeInfo{};
  int i = 0;
  for (int v : values)
    if (i < 10) info->v[i++] = v;
}

namespace {

// What a remembered size was measured for. Fonts are told apart by number
// in the list of fonts met (a few: the dialogs' and the pop-ups'), which is
// far cheaper than their key text.
struct SMeasuredFor {
  char what = 0;
  int font = 0;
  qreal dpi = 0;
  int width = 0;
  QString text;
  bool operator==(const SMeasuredFor& other) const {
    return what == other.what && font == other.font && dpi == other.dpi && width == other.width && text == other.text;
  }
};

struct SMeasuredForHash {
  size_t operator()(const SMeasuredFor& key) const {
    return qHashMulti(0, key.what, key.font, key.dpi, key.width, key.text);
  }
};

// The sizes remembered and the fonts they were measured in. Bounded: texts
// shown by dialogs (file names, sample cells) are many over a long session,
// and a font chooser shows samples in many fonts; forgetting all of them now
// and then costs a measurement each.
struct SRememberedSizes {
  // A standard container: QHash's rehash cannot pass an allocation failure
  // on (it ends the program), and the layer turns those into the host's
  // out-of-memory error.
  std::unordered_map<SMeasuredFor, QSize, SMeasuredForHash> sizes;
  std::vector<QFont> fonts;
  static constexpr std::size_t kMostSizes = 4096;
  static constexpr std::size_t kMostFonts = 64;

  int FontNumber(const QFont& font) {
    for (std::size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == font) return static_cast<int>(i);
    if (fonts.size() >= kMostFonts) {
      fonts.clear();
      sizes.clear();  // their font numbers are given anew
    }
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
  }
};

}  // namespace

QSize ZvCtlCocoaRememberedSize(char what, const QFont& font, const QString& text, int width,
                               const std::function<QSize()>& measure) {
  static SRememberedSizes remembered;
  const QScreen* screen = QGuiApplication::primaryScreen();
  SMeasuredFor key{what, remembered.FontNumber(font), screen ? screen->logicalDotsPerInchY() : 0, width, text};
  if (const auto it = remembered.sizes.find(key); it != remembered.sizes.end()) return it->second;
  const QSize size = measure();
  if (remembered.sizes.size() >= SRememberedSizes::kMostSizes) remembered.sizes.clear();
  remembered.sizes.emplace(std::move(key), size);
  return size;
}

QSize ZvCtlCocoaTextSize(const QFont& font, const QString& text, int width) {
  if (width < 0) width = 0;
  return ZvCtlCocoaRememberedSize('T', font, text, width, [&] {
    const QFontMetrics fm(font);
    if (width == 0) return fm.size(0, text);
    return fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).size();
  });
}

void ZvCtlCocoaLaidOutBySize(int* width, int* height, SZvCtlElemSizeInfo* info) {
  if (width) *width = 0;
  if (height) *height = 0;
  ZvCtlCocoaFillSizeInfo(info, {0, 0, 0, 0, 6, 6, 0, 8, 8, 0});
}

bool ZvCtlCocoaIsDragActive() { return gDrag.active; }

SMacDialogInfo* ZvCtlCocoaGetDragSourceActiveDialog() {
  if (!gDrag.source || !gDrag.sourceData) return nullptr;
  return gDrag.sourceData->window;
}

int ZvCtlCocoaGetDragSourceId() { return gDrag.source ? gDrag.source->ControlNumber() : 0; }

// ---- Checked UTF-8 ----

QString NSStringFromUTF8StringChecked(const char* text) {
  if (!text) return {};
  std::size_t length = std::strlen(text);
  if (ValidUTF8String(text, static_cast<long>(length), 0))
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
  std::string buffer = "Internal error bad utf8 after '";
  std::size_t prefix = buffer.size();
  buffer.append(text, length > 0 ? length - 1 : 0);
  while (buffer.size() > prefix && !ValidUTF8String(buffer.c_str(), static_cast<long>(buffer.size()), 0))
    buffer.pop_back();
  if (buffer.size() == prefix) return QStringLiteral("Internal error 2 in utf8 proc");
  std::size_t kept = buffer.size() - prefix;
  auto byteAt = [&](std::size_t i) { return i < length ? static_cast<unsigned char>(text[i]) : 0u; };
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02x%02x", byteAt(kept), byteAt(kept + 1));
  buffer += "' 0x";
  buffer += hex;
  if (!ValidUTF8String(buffer.c_str(), static_cast<long>(buffer.size()), 0))
    return QStringLiteral("Internal error 1 in utf8 proc");
  return QString::fromStdString(buffer);
}

// ---- Factory ----

ZvCtlCocoaControlBase* MakeZvCtlCocoaControlNSControl(SZvCtlElem* elem, SZvCtlData* data) {
  ZvCtlCocoaControlBase* c = nullptr;
  if (!elem) {
    c = new ZvCtlCocoaControlBase(elem, data);
  } else if (elem->controlClass) {
    switch (static_cast<int>(reinterpret_cast<std::intptr_t>(elem->controlClass))) {
      case zvCocoaClassButtonDisclosure: c = new ZvCtlCocoaControlNSButtonDisclosure(elem, data); break;
      case zvCocoaClassImageView: c = new ZvCtlCocoaControlNSImageView(elem, data); break;
      case zvCocoaClassSegmentedParent: c = new ZvCtlCocoaControlNSSegmentedControlParent(elem, data); break;
      case zvCocoaClassSegmentedChild: c = new CtlCocoaControlNSSegmentedControlChild(elem, data); break;
      case zvCocoaClassScrollableUserDraw: c = new ZvCtlCocoaScrollableUserDraw(elem, data); break;
      default: c = new ZvCtlCocoaControlBase(elem, data); break;
    }
  } else {
    switch (elem->type) {
      case zvCtlStaticText:
      case zvCtlEditText:
        if (elem->flags & zvCtlFlag_Multi) c = new ZvCtlCocoaControlScrollableNSTextView(elem, data);
        else c = new ZvCtlCocoaControlNSTextField(elem, data);
        break;
      case zvCtlPushButton:
      case zvCtlCheckBox:
      case zvCtlRadioButton: c = new ZvCtlCocoaControlNSButton(elem, data); break;
      case zvCtlPullDown: c = new ZvCtlCocoaControlNSPopUpButton(elem, data); break;
      case zvCtlList: c = new ZvCtlCocoaControlNSTableView(elem, data); break;
      case zvCtlTree: c = new ZvCtlCocoaControlNSOutlineView(elem, data); break;
      case zvCtlSlider: c = new ZvCtlCocoaControlNSSlider(elem, data); break;
      case zvCtlImage:
        if (elem->actions) c = new ZvCtlCocoaControlNSButtonForImage(elem, data);
        else c = new ZvCtlCocoaControlNSImageView(elem, data);
        break;
      case zvCtlIcon: c = new ZvCtlCocoaControlIconView(elem, data); break;
      case zvCtlGroupBox: c = new ZvCtlCocoaControlNSBox(elem, data); break;
      default: c = new ZvCtlCocoaControlBase(elem, data); break;
    }
  }
  return c;
}

ZvCtlCocoaControlBase* ZvCtlCocoaWrapperFor(SZvCtlData* data, SZvCtlElem* elem) {
  if (!data || !elem) return nullptr;
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  if (!info) return nullptr;
  if (!info->control) {
    ZvCtlCocoaControlBase* c = MakeZvCtlCocoaControlNSControl(elem, data);
    info->control = c;  // kept before Make: segmented children find their parent
    // A wrapper whose widgets could not all be made is not kept.
    const auto undo = OnFailure([info] { ReleaseZvCtlCocoaControlNSControl(info, nullptr); });
    c->Make();
  }
  return static_cast<ZvCtlCocoaControlBase*>(info->control);
}

void ReleaseZvCtlCocoaControlNSControl(SZvCtlElemInfo* info, SZvCtlData*) {
  if (!info) return;
  delete static_cast<ZvCtlCocoaControlBase*>(info->control);
  info->control = nullptr;
}
