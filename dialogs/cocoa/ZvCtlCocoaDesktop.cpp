// The desktop services the core library leaves to the platform layer: the
// text clipboard, the open and save panels, and alert windows for the
// message output. Alerts are dialogs of the framework itself (a text and one
// to three buttons). Panels and alerts are installed only where a window can
// be shown, so headless runs keep writing alerts to the standard error stream;
// their panels are small dialogs that a script's queued answer fills, and
// that report "not available" when nobody answers them. The clipboard works
// in both.
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageAlertIcon.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "core/platform/ZvPlatformUI.h"
#include "core/platform/ZvProcess.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"
#include "dialogs/status/StatusBox.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

// A typed panel offers its types only: a file of another type would be
// refused after it was chosen.
QString ZvCtlCocoaPanelFilter(unsigned flags) {
  QStringList filters;
  if (flags & kZvPanelTypePDF) filters << "PDF files (*.pdf *.PDF)";
  if (flags & kZvPanelTypeXML) filters << "XML files (*.xml)";
  if ((flags & kZvPanelTypeCSVText) == kZvPanelTypeCSVText) filters << "Text files (*.txt *.csv)";
  else if (flags & kZvPanelTypeText) filters << "Text files (*.txt)";
  return filters.join(";;");
}

namespace {

// The alert's suggested size and the resource number of its icon.
constexpr int kAlertWidth = 450;
constexpr int kAlertHeight = 110;
constexpr int kAlertIcon = 104;

// The status box's keyboard while long work runs: a poll lets Qt deliver the
// pending events (so the box repaints) and reports whether Escape was
// released among them. User input other than Escape is swallowed during the
// poll, so no menu item or button can start other work in the middle. (The
// host holds window closes and idle procedures while a command runs.) A
// question that stands up during the poll, after it started, is the one
// window that takes mouse and keys: it must be answerable.
class EscapePoller : public QObject {
 public:
  bool escapeReleased = false;
  QPointer<QWidget> modalAtStart;

 protected:
  static bool IsUserInput(QEvent::Type type) {
    switch (type) {
      case QEvent::KeyRelease:
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu: return true;
      default: return false;
    }
  }

  bool ForANewQuestion(QObject* watched) const {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == modalAtStart) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == modal;
    if (auto* window = qobject_cast<QWindow*>(watched)) return window == modal->windowHandle();
    return false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type()) || ForANewQuestion(watched)) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
      escapeReleased = true;
    return true;
  }
};

bool PollEscape(void*) {
  static EscapePoller* poller = new EscapePoller;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  poller->escapeReleased = false;
  poller->modalAtStart = QApplication::activeModalWidget();
  app->installEventFilter(poller);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, 20);
  app->removeEventFilter(poller);
  return poller->escapeReleased;
}

int CopyToClipboard(const char* text) {
  if (!text || !QGuiApplication::clipboard()) return 0;
  RaiseOutOfMemoryOnBadAlloc([text] { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); });
  return 1;
}

// The chosen path, whole (a cut path would name another file); false when none was chosen.
int PathChosen(const QString& chosen, std::string* path) {
  if (chosen.isEmpty() || path == nullptr) return 0;
  *path = chosen.toStdString();
  return 1;
}

int RunOpenPanel(const char* title, std::string* path, unsigned flags);
int RunSavePanel(const char* title, std::string* path, unsigned flags);

int GetOpenFileName(const char* title, std::string* path, unsigned flags) {
  return RaiseOutOfMemoryOnBadAlloc([&] { return RunOpenPanel(title, path, flags); });
}

int GetSaveFileName(const char* title, std::string* path, unsigned flags) {
  return RaiseOutOfMemoryOnBadAlloc([&] { return RunSavePanel(title, path, flags); });
}

// The entries of a panel that chooses a program: folders and the files the
// user may run.
class ProgramsOnly : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || (info.isFile() && info.isExecutable());
  }
};

int RunOpenPanel(const char* title, std::string* path, unsigned flags) {
  QString start = path != nullptr ? QString::fromStdString(*path) : QString();
  QString t = QString::fromUtf8(title ? title : "");
  QString chosen;
  if ((flags & kZvPanelFolders) && !(flags & kZvPanelFiles)) {
    chosen = QFileDialog::getExistingDirectory(nullptr, t, start);
  } else if (flags & kZvPanelApplications) {
    // Programs only: folders to walk through and the files the user may run.
    QFileDialog panel(nullptr, t, start);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setProxyModel(new ProgramsOnly(&panel));
    if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty()) chosen = panel.selectedFiles().first();
  } else {
    chosen = QFileDialog::getOpenFileName(nullptr, t, start, ZvCtlCocoaPanelFilter(flags));
  }
  return PathChosen(chosen, path);
}

int RunSavePanel(const char* title, std::string* path, unsigned flags) {
  QString proposed = path != nullptr ? QString::fromStdString(*path) : QString();
  QString chosen = QFileDialog::getSaveFileName(nullptr, QString::fromUtf8(title ? title : ""), proposed,
                                                ZvCtlCocoaPanelFilter(flags));
  return PathChosen(chosen, path);
}

// Headless panels: a dialog of the framework with the path field "file" and
// the buttons "Open" (or "Save") and "Cancel", so that a script answers it as
// it answers the host's own panels ("answer Save file=out.xml"). A script's
// queued answer reaches a dialog as soon as it shows, and a step that answers
// it runs from the panel's own event loop; a panel still unanswered after
// some turns of that loop is closed as a panel that is not available. The
// turns are counted from inside the loop, once the panel shows: on a busy
// machine the panel may take long to build and show, and the answer comes
// through the same loop however long each turn takes.
constexpr int kHeadlessPanelUnansweredTurns = 20;
constexpr int kHeadlessPanelTurnMs = 10;
constexpr short kHeadlessPanelUnansweredId = 3;

void CloseHeadlessPanelWhenUnanswered(std::shared_ptr<bool> running, SZvCtlData* run, int turnsLeft) {
  QTimer::singleShot(kHeadlessPanelTurnMs, [running, run, turnsLeft] {
    if (!*running) return;
    if (run->window == nullptr || turnsLeft > 0) {
      CloseHeadlessPanelWhenUnanswered(running, run, run->window == nullptr ? turnsLeft : turnsLeft - 1);
      return;
    }
    ZvCtlTerminateDialog(run->window, run, kHeadlessPanelUnansweredId);
  });
}

int HeadlessPanel(const char* title, std::string* path, bool save) {
  if (path == nullptr) return 0;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title ? title : "", 0));
  SZvCtlDialog* d = dialog.get();
  if (title && *title) ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, title, nullptr);
  SZvCtlElem* field = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, " ", nullptr);
  ZvCtlForceElementSize(400, 0, field);
  ZvCtlSetExportKeyEditString("file", 0, field);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, 1, save ? "Save" : "Open",
                     nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutStringCopy(values.get(), "file", save ? path->c_str() : "");
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  auto running = std::make_shared<bool>(true);
  SZvCtlData* run = data.get();
  CloseHeadlessPanelWhenUnanswered(running, run, kHeadlessPanelUnansweredTurns);
  const int result = ZvCtlPlatformTestModal(run, nullptr);
  *running = false;
  if (result == kHeadlessPanelUnansweredId) WarnMessageUTF8(GetSystemMessage("platform.err.nopanel"));
  const char* chosen = ZvCabGetString(values.get(), "file");
  if (result != 1 || !chosen || !*chosen) return 0;
  return PathChosen(QFileInfo(QString::fromUtf8(chosen)).absoluteFilePath(), path);
}

int HeadlessOpenFileName(const char* title, std::string* path, unsigned) { return HeadlessPanel(title, path, false); }

int HeadlessSaveFileName(const char* title, std::string* path, unsigned) { return HeadlessPanel(title, path, true); }

// The next alert opens where the last one of its kind was left: one
// position cabinet for alerts and one for questions, kept for the process.
SZvCab* Positions(bool question) {
  static ZvCabPtr alerts(ZvCabNewInner());
  static ZvCabPtr questions(ZvCabNewInner());
  return question ? questions.get() : alerts.get();
}

int AlertHook(const char* title, const char* text, const char* const* buttons, int count) {
  return ZvCtlCocoaAlertWithPositions(title, text, buttons, count, Positions(false), MessageAlertKind());
}

// A question's informative text is the product's name: it titles the
// question's window, as the product titles the alerts' windows, rather than
// standing under the question as a paragraph of its own.
int ConfirmHook(const char* question, const char* informative, const char* okText, const char* cancelText) {
  const char* buttons[2] = {okText && *okText ? okText : "OK", cancelText && *cancelText ? cancelText : "Cancel"};
  return ZvCtlCocoaAlertWithPositions(informative, question ? question : "", buttons, 2, Positions(true),
                                      kAutoMessageConfirm) == 1
             ? 1
             : 0;
}

// Headless runs: an alert with a choice of buttons goes to the host's alert,
// which a script answers with a queued answer (else its first button); a
// plain message, and any alert where the host offers none, goes to the
// standard error stream and answers its first button.
int HeadlessAlertHook(const char*, const char* text, const char* const* buttons, int count) {
  if (count >= 2) {
    try {
      return AVAlert(MessageAlertIcon(kAutoMessageConfirm), text, buttons[0], buttons[1],
                     count > 2 ? buttons[2] : nullptr, false);
    } catch (const HostException&) {
      // No alert in this host: the stream below.
    }
  }
  std::fprintf(stderr, "%s\n", text ? text : "");
  return 1;
}

bool gAlertsInstalled = false;
bool gNoUserInstalled = false;

// Every file panel of the application (the host's, the plug-in's, the
// installer's) opens wide enough for its list's columns: Qt's own panel opens
// at about 600 pixels, which cuts the last of them (the date). In its list of
// details the size, type and date columns take the room their texts need and
// the name takes the rest, rather than the name a fixed share that leaves the
// others cut while part of the list stays empty.
class FilePanelsWideEnough : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || event->spontaneous()) return false;
    if (auto* panel = qobject_cast<QFileDialog*>(watched)) {
      constexpr int kWidth = 840, kHeight = 500;
      if (panel->width() < kWidth || panel->height() < kHeight)
        panel->resize(std::max(panel->width(), kWidth), std::max(panel->height(), kHeight));
      for (QTreeView* details : panel->findChildren<QTreeView*>()) {
        QHeaderView* header = details->header();
        if (header == nullptr || header->count() < 2) continue;
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
          header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
      }
    }
    return false;
  }
};
FilePanelsWideEnough* gPanelSizes = nullptr;

}  // namespace

int ZvCtlCocoaAlert(const char* title, const char* text, const char* const* buttons, int count, EAutoMessageType kind) {
  return ZvCtlCocoaAlertWithPositions(title, text, buttons, count, nullptr, kind);
}

// The picture of the icon the kind has (MessageAlertIcon), so that the
// alert windows and the host's alerts never disagree on a kind's icon.
const char* ZvCtlCocoaAlertPicture(EAutoMessageType kind) {
  switch (MessageAlertIcon(kind)) {
    case kAVAlertNote: return "alert-note.svg";
    case kAVAlertCaution: return "alert-caution.svg";
    case kAVAlertStop: return "alert-stop.svg";
    default: return "";
  }
}

int ZvCtlCocoaAlertWithPositions(const char* title, const char* text, const char* const* buttons, int count,
                                 SZvCab* positions, EAutoMessageType kind) {
  if (count < 1) count = 1;
  if (count > 3) count = 3;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title ? title : "", 0));
  ZvCtlDialogSuggestSize(dialog.get(), kAlertWidth, kAlertHeight);
  SZvCtlElem* row = ZvCtlAddNewElement(dialog.get(), zvCtlLayoutGroup, 0, 0, "", nullptr);
  SZvCtlElem* icon = ZvCtlAddNewElementWithResourceRef(dialog.get(), zvCtlIcon, zvCtlFlag_SameRow, -1, kAlertIcon, row);
  if (const char* picture = ZvCtlCocoaAlertPicture(kind); *picture) {
    if (icon->privateCab == nullptr) icon->privateCab = ZvCabNewInner();
    ZvCabPutStringCopy(icon->privateCab, "Resource", picture);
  }
  ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, zvCtlFlag_FillRight, -1, text ? text : "", row);
  for (int i = 0; i < count; ++i) {
    const char* label = buttons && buttons[i] ? buttons[i] : "OK";
    // The first is the default button (Return), the last of two or more the
    // cancel button (Escape); a middle one ends the run with its number.
    std::uint32_t flags = i == 0 ? zvCtlFlag_VerifyStoreClose : i == count - 1 ? zvCtlFlag_CloseWithId : 0;
    SZvCtlElem* b = ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, flags | zvCtlFlag_BottomAnchor,
                                       static_cast<short>(101 + i), label, nullptr);
    if (flags == 0) ZvCtlSetActionId(b, zvCtlTrigClick, zvCtlActEnd, static_cast<short>(101 + i));
  }
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  if (positions) ZvCtlDataSetExportCab(data.get(), nullptr, positions);
  int result = ZvCtlPlatformTestModal(data.get(), nullptr);
  return result >= 101 && result < 101 + count ? result - 100 : 7;
}

// One keyboard poll of long work, as the status box makes it in a window
// (the tests run on the offscreen platform, where it is not installed).
bool ZvCtlCocoaPollEscapeOnce() { return PollEscape(nullptr); }

void ZvCtlCocoaInstallDesktopHooks() {
  ZvPlatformUIHooks hooks;
  hooks.copyToClipboard = &CopyToClipboard;
  // Panels and alert windows only where windows can be seen and answered: a
  // headless run has panels that a script answers, and alerts on the
  // standard error.
  bool windows = QGuiApplication::platformName() != QLatin1String("offscreen");
  hooks.getOpenFileName = windows ? &GetOpenFileName : &HeadlessOpenFileName;
  hooks.getSaveFileName = windows ? &GetSaveFileName : &HeadlessSaveFileName;
  ZvSetPlatformUIHooks(hooks);
  // Nobody sees a window in a headless run: a question goes to the host's
  // alert, which a script's queued answer answers (else the question takes
  // its default, as during automation), instead of waiting for a window.
  if (!windows && !MessageNoUserToAsk()) {
    SetMessageNoUserToAsk(true);
    gNoUserInstalled = true;
  }
  // Nor does anyone see a program started for him: a headless run starts none.
  ZvRefuseProgramStarts(!windows);
  // Long work: Escape cancels in a window; a headless run reports its
  // progress on the standard error instead.
  if (windows) StatusBoxSetKeySource(&PollEscape, nullptr);
  else StatusBoxSetStderrReport(true);
  SMessageAlertHooks alerts{};
  alerts.alert = windows ? &AlertHook : &HeadlessAlertHook;
  if (windows) alerts.confirm = &ConfirmHook;
  SetMessageAlertHooks(&alerts);
  gAlertsInstalled = true;
  if (windows && gPanelSizes == nullptr && qApp != nullptr) {
    gPanelSizes = new FilePanelsWideEnough;
    qApp->installEventFilter(gPanelSizes);
  }
}

void ZvCtlCocoaRemoveDesktopHooks() {
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
  StatusBoxSetKeySource(nullptr, nullptr);
  StatusBoxSetStderrReport(false);
  if (gAlertsInstalled) SetMessageAlertHooks(nullptr);
  gAlertsInstalled = false;
  if (gNoUserInstalled) SetMessageNoUserToAsk(false);
  gNoUserInstalled = false;
  ZvRefuseProgramStarts(false);
  delete gPanelSizes;  // a deleted filter leaves the application's list
  gPanelSizes = nullptr;
}
