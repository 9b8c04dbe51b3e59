// pdfhost's own steps of the headless script: documents, menus and toolbar
// buttons, the active tool's clicks and drags, modifier keys, idle time,
// saving and the page view's picture, on the host's Qt face. The steps every
// program shares are run by the script reader (QtScript.cpp).
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "QtHostUi.h"
#include "QtPageWidget.h"
#include "QtScript.h"
#include "host/HostControl.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"

namespace zvhost {

namespace {

bool ParseInt(const std::string& text, long min, long max, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

// Whether the window belongs to the owner, directly or through the window it
// was opened from.
bool OwnedBy(const QWindow* window, const QWindow* owner) {
  for (const QWindow* w = window ? window->transientParent() : nullptr; w; w = w->transientParent())
    if (w == owner) return true;
  return false;
}

// Brings the host's window to the front as a user's click on its page does
// under a window manager, and waits until the window system shows it above
// the program's windows that do not belong to it (which the window manager
// restacks on its own time). The windows that belong to it stay above it.
// Headless runs have no window system to ask.
void RaiseLikeAClick(QWidget* main) {
  if (main == nullptr || !main->isVisible() || main->windowHandle() == nullptr ||
      QGuiApplication::platformName() == "offscreen")
    return;
  main->raise();
  // A point of each overlap with a window that does not belong to it.
  std::vector<QPoint> points;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || !w->isVisible() || OwnedBy(w->windowHandle(), main->windowHandle())) continue;
    if (const QRect overlap = main->geometry() & w->geometry(); !overlap.isEmpty()) points.push_back(overlap.center());
  }
  // Each query is a round trip to the window system; the limit (5 s) is only
  // a hang guard for a window manager that refuses to raise.
  for (int tries = 0; tries < 500; ++tries) {
    bool raised = true;
    for (const QPoint& p : points) {
      const QWidget* at = QApplication::topLevelAt(p);
      raised = raised && at != nullptr && (at == main || OwnedBy(at->windowHandle(), main->windowHandle()));
    }
    if (raised) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class HostScriptProgram : public ScriptProgram {
 public:
  explicit HostScriptProgram(QtHostUi& ui) : ui_(ui) {}

  std::string Name() const override { return "pdfhost"; }
  QWidget* MainWindow() override { return ui_.Window(); }
  bool MainWindowInFront() override { return AVAppGetActiveDoc() != nullptr; }
  int ErrorAlerts() override { return ui_.ErrorAlerts(); }
  std::string LastErrorAlert() override { return ui_.LastErrorAlert(); }
  unsigned long OutOfMemoryCount() override { return HostOutOfMemoryCount(); }

  // The Qt modifiers of the keys the host reports as held (the script's
  // `modifiers`), for the events a step sends: the inverse of the keys the
  // host reads from Qt (QtHostUi::Modifiers), so a step's event carries the
  // keys the host would report for it.
  Qt::KeyboardModifiers HeldModifiers() override {
    const ASUns32 bits = AVSysGetModifiers();
    Qt::KeyboardModifiers m;
    if (bits & AV_SHIFT) m |= Qt::ShiftModifier;
    if (bits & AV_CONTROL) m |= Qt::ControlModifier;
    if (bits & AV_OPTION) m |= Qt::AltModifier;
    if (bits & AV_COMMAND) m |= Qt::MetaModifier;
    return m;
  }

  // The host's alerts, file panels and popup menus take the queued answers
  // and choices, so the queues are the host's.
  void QueueAnswer(PromptAnswer answer) override { HostQueuePromptAnswer(std::move(answer)); }
  bool TakeAnswer(PromptAnswer* answer) override { return HostTakePromptAnswer(answer); }
  std::size_t QueuedAnswers() override { return HostQueuedPromptAnswers(); }
  void QueueChoice(PopupChoice choice) override { HostQueuePopupChoice(std::move(choice)); }
  bool TakeChoice(PopupChoice* choice) override { return HostTakePopupChoice(choice); }
  std::size_t QueuedChoices() override { return HostQueuedPopupChoices(); }
  bool TakeChoiceFault(PopupChoice* choice) override { return HostTakePopupChoiceFault(choice); }

  // A save waits while a command runs, as the host's own Save and Save As
  // do (HostWhenNoCommandRuns): it saves the command's whole result once the
  // command has ended, never a document half changed.
  bool StepWaits(const ScriptStep& s) override {
    return (s.verb == "save" || s.verb == "saveas") && HostCommandRunning();
  }

  bool RunOwnStep(const ScriptStep& s, std::string* error, bool* handled) override {
    *handled = true;
    const auto& a = s.args;
    if (s.verb == "open") {
      return HostOpenFile(a[0], error) != nullptr;
    }
    if (s.verb == "menu") {
      AVMenuItem item = HostFindMenuItem(a[0]);
      std::string reason;
      if (item == nullptr) {
        // Else a toolbar button of that name, pressed as a click would.
        AVToolButton button = HostFindToolButton(a[0]);
        if (button == nullptr) {
          *error = "no menu item or toolbar button named \"" + a[0] + "\"";
          return false;
        }
        if (!HostRunToolButton(button, &reason)) {
          *error = "toolbar button \"" + a[0] + "\": " + reason;
          return false;
        }
        return true;
      }
      if (!HostRunMenuItem(item, &reason)) {
        *error = "menu item \"" + a[0] + "\": " + reason;
        return false;
      }
      return true;
    }
    if (s.verb == "click") {
      double x = 0, y = 0;
      long count = 1;
      if (!ParseScriptNumber(a[0], &x) || !ParseScriptNumber(a[1], &y) ||
          (a.size() > 2 && !ParseInt(a[2], 1, 3, &count))) {
        *error = "expected a page point in points and an optional click count 1 to 3";
        return false;
      }
      AVDoc doc = Front(error);
      if (doc == nullptr) return false;
      AVPageView view = AVDocGetPageView(doc);
      AVPageViewSetPageNum(view, AVPageViewGetFirstVisiblePageNum(view));
      ASFixedPoint point{DoubleToFixed(x), DoubleToFixed(y)};
      ASInt32 dx, dy;
      AVPageViewPointToDevice(view, &point, &dx, &dy);
      RaiseLikeAClick(ui_.Window());
      HostToolClick(view, dx, dy, static_cast<ASInt16>(AVSysGetModifiers()), static_cast<ASInt16>(count));
      return true;
    }
    if (s.verb == "drag") {
      // A click of the active tool at the first page point whose rectangle
      // drag is released at the second.
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (!ParseScriptNumber(a[0], &x1) || !ParseScriptNumber(a[1], &y1) || !ParseScriptNumber(a[2], &x2) ||
          !ParseScriptNumber(a[3], &y2)) {
        *error = "expected two page points in points: X1 Y1 X2 Y2";
        return false;
      }
      AVDoc doc = Front(error);
      if (doc == nullptr) return false;
      AVPageView view = AVDocGetPageView(doc);
      AVPageViewSetPageNum(view, AVPageViewGetFirstVisiblePageNum(view));
      const ASFixedPoint from{DoubleToFixed(x1), DoubleToFixed(y1)}, to{DoubleToFixed(x2), DoubleToFixed(y2)};
      ASInt32 fx, fy, tx, ty;
      AVPageViewPointToDevice(view, &from, &fx, &fy);
      AVPageViewPointToDevice(view, &to, &tx, &ty);
      RaiseLikeAClick(ui_.Window());
      HostSetDragEnd(tx, ty);
      struct ClearDrag {
        ~ClearDrag() { HostClearDragEnd(); }
      } clear;
      HostToolClick(view, fx, fy, static_cast<ASInt16>(AVSysGetModifiers()), 1);
      return true;
    }
    if (s.verb == "modifiers") {
      ASUns32 bits = 0;
      for (const std::string& key : a) {
        if (key == "shift") bits |= AV_SHIFT;
        else if (key == "control") bits |= AV_CONTROL;
        else if (key == "option") bits |= AV_OPTION;
        else if (key == "command") bits |= AV_COMMAND;
        else if (key != "none") {
          *error = "unknown modifier key \"" + key + "\" (shift, control, option, command or none)";
          return false;
        }
      }
      HostSetModifiers(bits);
      return true;
    }

    if (s.verb == "shot" && a.size() > 1 && a[1] == "page") return ShotFrontPage(a[0], error);

    if (s.verb == "idle") {
      long ticks = 0;
      if (!ParseInt(a[0], 0, 1000000, &ticks)) {
        *error = "expected a number of ticks from 0 to 1000000";
        return false;
      }
      HostIdleAdvance(static_cast<ASUns64>(ticks));
      return true;
    }
    if (s.verb == "save") {
      AVDoc doc = Front(error);
      if (doc == nullptr) return false;
      if (!HostSaveDoc(doc, false)) {
        *error = "the document was not saved";
        return false;
      }
      return true;
    }
    if (s.verb == "saveas") {
      AVDoc doc = Front(error);
      return doc != nullptr && HostSaveDocAs(doc, a[0], error);
    }
    if (s.verb == "close") {
      AVDoc doc = Front(error);
      return doc != nullptr && AVDocClose(doc, true);
    }

    if (s.verb == "dump") {
      const std::string text = HostDumpMenusAndToolBars();
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return true;
    }
    *handled = false;
    return false;
  }

 private:
  AVDoc Front(std::string* error) {
    AVDoc doc = AVAppGetActiveDoc();
    if (doc == nullptr) *error = "no document is open";
    return doc;
  }

  // Writes the front document's page view as it is drawn, client drawing
  // included, as a PNG picture: the page is rendered first when it is stale
  // (as in the headless face, where nothing is ever shown) and drawing that
  // is waiting is done.
  bool ShotFrontPage(const std::string& file, std::string* error) {
    AVDoc doc = Front(error);
    if (doc == nullptr) return false;
    QtPageWidget* page = ui_.PageWidget(doc);
    if (page == nullptr) {
      *error = "the front document has no page view";
      return false;
    }
    page->EnsureRendered();
    page->DrawNow();
    if (const std::string why = ScriptWritePng(page->Composed(), file); !why.empty()) {
      *error = "the picture could not be written to " + file + ": " + why;
      return false;
    }
    return true;
  }

  QtHostUi& ui_;
};

}  // namespace

int RunScript(QtHostUi& ui, const std::string& scriptName, const std::vector<ScriptStep>& steps) {
  HostScriptProgram program(ui);
  return RunScript(program, scriptName, steps);
}

}  // namespace zvhost
