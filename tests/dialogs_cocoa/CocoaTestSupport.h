// Support for the tests of the Qt platform layer: the QApplication on Qt's
// offscreen platform, a fixture that installs the layer, trigger logging and
// helpers that find an element's widget the way a script does.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"

inline QApplication* TestApp() {
  static QApplication* app = [] {
    // One application per program: another test's may be running already.
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return running;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "dialogs_cocoa_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

// Deletes windows whose deletion was posted.
inline void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// The Qt control that stands for a dialog element.
inline ZvCtlCocoaControlBase* WrapperOf(SZvCtlData* data, SZvCtlElem* e) {
  return static_cast<ZvCtlCocoaControlBase*>(ZvCtlElemFindInfo(data, e)->control);
}

// The window's button with the title (its mnemonic mark left out); null
// when it has none.
inline QAbstractButton* ButtonTitled(QWidget* window, const QString& title) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->text().remove('&') == title) return b;
  return nullptr;
}

// The open dialog windows (not being destroyed).
inline std::vector<ZvCtlCocoaWindow*> OpenWindows() { return ZvCtlCocoaAllWindows(); }

class CocoaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ZvCtlCocoaInstall();
  }
  void TearDown() override {
    ZvCtlCloseAllCocoaWindows();
    FlushDeletes();
    ZvCtlCocoaUninstall();
  }
};

// Records "id:trigger" for every trigger an element's callback sees.
struct TriggerLog {
  std::vector<std::string> entries;
  static int Record(SMacDialogInfo*, int id, int trigger, void* user) {
    static_cast<TriggerLog*>(user)->entries.push_back(std::to_string(id) + ":" + std::to_string(trigger));
    return zvCtlCbGoOn;
  }
  int Count(int id, int trigger) const {
    std::string key = std::to_string(id) + ":" + std::to_string(trigger);
    int n = 0;
    for (const auto& e : entries) n += e == key;
    return n;
  }
};

// The widget of an element as a script finds it (export key, else number).
template <class W = QWidget>
W* FindWidget(SZvCtlData* data, const std::string& name) {
  ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data);
  return w ? w->findChild<W*>(QString::fromStdString(name)) : nullptr;
}

template <class W = QWidget>
W* FindWidget(SZvCtlData* data, int number) {
  return FindWidget<W>(data, std::to_string(number));
}
