// Scripts reaching windows that no modal answer reaches: `answer @WINDOW`
// by title or modeless class name, `rightclick` and `choose` in a dialog's
// popup menu and in the host's popup, `windows` describing what is open,
// `shot` of a class-named window, and `menu` pressing a toolbar button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

#include "PdfFixtures.h"
#include "ViewTestSupport.h"
#include "host/HostControl.h"
#include "host/HostView.h"
#include "host/api/AVNotifications.h"
#include "host/api/HostCalls.h"
#include "host/qt/QtHostUi.h"
#include "host/qt/QtScript.h"

namespace {

struct Seen {
  int goPressed = 0;
  int goShift = 0;
  bool optionOn = false;
  int chosenTag = 0;
  Qt::KeyboardModifiers rightPressModifiers;
  int hostItem = 0;
  int toolPressed = 0;
  std::string hostPopupAnswer;
};
Seen gSeen;

// A target that pops a menu up on a right press, as the dialogs' elements do.
class PopupTarget : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::RightButton) return QLabel::mousePressEvent(e);
    gSeen.rightPressModifiers = e->modifiers();
    QMenu menu;
    const char* titles[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) menu.addAction(titles[i])->setData(i + 1);
    menu.actions()[2]->setEnabled(false);
    if (QAction* a = menu.exec(e->globalPosition().toPoint())) gSeen.chosenTag = a->data().toInt();
  }
};

std::unique_ptr<QWidget> gPanel;

// A modeless panel with a class name, as the dialog windows carry it.
void OpenPanel(void*) {
  gPanel = std::make_unique<QWidget>(nullptr, Qt::Dialog);
  gPanel->setWindowTitle("Panel");
  gPanel->setProperty("zvModelessClass", "TestPanel");
  auto* layout = new QVBoxLayout(gPanel.get());
  auto* option = new QCheckBox("Option", gPanel.get());
  option->setObjectName("Opt");
  QObject::connect(option, &QCheckBox::toggled, [](bool on) { gSeen.optionOn = on; });
  auto* go = new QPushButton("Go", gPanel.get());
  go->setObjectName("Go");
  go->setToolTip("Runs it");
  QObject::connect(go, &QPushButton::clicked, [] {
    ++gSeen.goPressed;
    if (AVSysGetModifiers() & AV_SHIFT) ++gSeen.goShift;
  });
  auto* target = new PopupTarget("Target", gPanel.get());
  target->setObjectName("Target");
  layout->addWidget(option);
  layout->addWidget(go);
  layout->addWidget(target);
  gPanel->show();
}

void HostItemRan(void* data) { gSeen.hostItem = static_cast<int>(reinterpret_cast<intptr_t>(data)); }

AVMenu gPopup = nullptr;
void PopHostMenu(void*) {
  AVMenuItem chosen = AVMenuDoPopUp(gPopup, 100, 100, true, 0);
  gSeen.hostPopupAnswer = chosen ? ASAtomGetString(AVMenuItemGetName(chosen)) : "(none)";
}

// Menu items that run out of memory: the host's error, or the C++ library's;
// one that catches the host's error and reports it in an alert of its own
// words, as a plug-in's command does; one whose library reports a failed
// allocation in its own words (as zlib says "insufficient memory"), after
// pdfhost noted the allocation failed.
void RaiseOutOfMemory(void*) { ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory)); }
void ThrowBadAlloc(void*) { throw std::bad_alloc(); }
void AlertOutOfMemory(void*) {
  try {
    RaiseOutOfMemory(nullptr);
  } catch (const HostException&) {
    AVAlert(kAVAlertStop, "Could not complete \"Test\": Out of memory", "OK", nullptr, nullptr, false);
  }
}
void AlertLibraryWords(void*) {
  zvhost::HostNoteOutOfMemory();
  AVAlert(kAVAlertStop, "The document could not be saved: deflate: Init: insufficient memory", "OK", nullptr, nullptr,
          false);
}

void ToolPressed(void*) { ++gSeen.toolPressed; }
ASBool Disabled(void*) { return false; }

class ScriptWindows : public testing::Test {
 protected:
  void SetUp() override {
    viewtest::EnsureQtApp();
    gSeen = Seen{};
    prefs_ = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Prefs");
    AddItem("Test:Panel", &OpenPanel, nullptr);
    AddItem("Test:PopHost", &PopHostMenu, nullptr);
    AddItem("Test:RaiseOom", &RaiseOutOfMemory, nullptr);
    AddItem("Test:ThrowOom", &ThrowBadAlloc, nullptr);
    AddItem("Test:AlertOom", &AlertOutOfMemory, nullptr);
    AddItem("Test:LibraryOom", &AlertLibraryWords, nullptr);
    gPopup = AVMenuNew("Popup", "Test:HostPopup", ASAtomNull);
    const char* names[] = {"Test:HostOne", "Test:HostTwo"};
    const char* titles[] = {"Host &one", "Host two"};
    for (int i = 0; i < 2; ++i) {
      AVMenuItem item = AVMenuItemNew(titles[i], names[i], nullptr, false, 0, 0, nullptr, ASAtomNull);
      AVMenuItemSetExecuteProc(item, &HostItemRan, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
      AVMenuAddMenuItem(gPopup, item, 9999);
      AVMenuItemRelease(item);
    }
    bar_ = AVToolBarNew("TestBar", "Test bar");
    AVToolButton go = AVToolButtonNew(ASAtomFromString("Test:ToolGo"), nullptr, false, false);
    AVToolButtonSetExecuteProc(go, &ToolPressed, nullptr);
    AVToolBarAddButton(bar_, go, false, nullptr);
    AVToolButton off = AVToolButtonNew(ASAtomFromString("Test:ToolOff"), nullptr, false, false);
    AVToolButtonSetExecuteProc(off, &ToolPressed, nullptr);
    AVToolButtonSetComputeEnabledProc(off, &Disabled, nullptr);
    AVToolBarAddButton(bar_, off, false, nullptr);
    buttons_ = {go, off};
  }
  void TearDown() override {
    gPanel.reset();
    for (AVToolButton b : buttons_) {
      AVToolButtonRemove(b);
      AVToolButtonDestroy(b);
    }
    for (AVMenuItem item : items_) {
      AVMenuItemRemove(item);
      AVMenuItemRelease(item);
    }
    AVMenuRelease(gPopup);
    AVMenuRelease(prefs_);
    viewtest::CloseAll();
  }
  void AddItem(const char* name, AVExecuteProc proc, void* data) {
    AVMenuItem item = AVMenuItemNew(name, name, nullptr, false, 0, 0, nullptr, ASAtomNull);
    AVMenuItemSetExecuteProc(item, proc, data);
    AVMenuAddMenuItem(prefs_, item, 9999);
    items_.push_back(item);
  }
  // Runs the script in this process; answers the exit status and what went
  // to standard output and error.
  int Run(const std::string& text, std::string* out) {
    std::vector<zvhost::ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(zvhost::ParseScript(text, &steps, &error)) << error;
    zvhost::QtHostUi ui(true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = zvhost::RunScript(ui, "windows.txt", steps);
    *out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    zvhost::HostSetModifiers(0);
    return status;
  }
  AVMenu prefs_ = nullptr;
  AVToolBar bar_ = nullptr;
  std::vector<AVMenuItem> items_;
  std::vector<AVToolButton> buttons_;
};

TEST_F(ScriptWindows, AnswersRightClicksAndChoicesReachAnOpenModelessWindow) {
  const std::string dir = pdftest::ScratchDir("script-windows");
  std::string out;
  const int status =
      Run("menu Test:Panel\n"
          "modifiers shift\n"
          "answer @TestPanel Go Opt=1\n"
          "modifiers none\n"
          "answer @Panel - Opt=0\n"
          "answer @Panel - Opt=1\n"
          "windows\n"
          "modifiers control option\n"
          "rightclick Panel Target\n"
          "modifiers none\n"
          "choose second\n"
          "shot " +
              dir + "/panel.png TestPanel\n",
          &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(gSeen.goPressed, 1);
  EXPECT_EQ(gSeen.goShift, 1) << "the modifier keys held when the button was pressed";
  EXPECT_TRUE(gSeen.optionOn);
  EXPECT_EQ(gSeen.chosenTag, 2);
  // The keys the script holds reach the event as the host reads them back
  // from Qt: control is Qt's Control, option its Alt.
  EXPECT_EQ(gSeen.rightPressModifiers, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(std::filesystem::exists(dir + "/panel.png"));
  for (const char* line : {"window \"Panel\" class=TestPanel modeless", "  checkbox Opt \"Option\" on",
                           "  button Go \"Go\" tip=\"Runs it\"", "  text Target \"Target\""})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ScriptWindows, AChoiceIsTakenByTitleOrTagAndRefusedWhenWrong) {
  struct Case {
    const char* choice;
    int status;
    int tag;
    const char* message;
  };
  const Case cases[] = {
      {"First", 0, 1, ""},
      {"2", 0, 2, ""},  // by tag
      {"Third", 1, 0, "the popup menu's item \"Third\" is disabled"},
      {"Fourth", 1, 0, "the popup menu has no item \"Fourth\""},
  };
  for (const Case& c : cases) {
    gSeen.chosenTag = 0;
    std::string out;
    // The choice is queued before the menu opens and taken when it shows.
    const int status =
        Run(std::string("menu Test:Panel\nchoose \"") + c.choice + "\"\nrightclick TestPanel Target\n", &out);
    EXPECT_EQ(status, c.status) << c.choice << "\n" << out;
    EXPECT_EQ(gSeen.chosenTag, c.tag) << c.choice;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    gPanel.reset();
  }
  // A popup nobody chooses in fails the script instead of waiting for ever.
  std::string out;
  EXPECT_EQ(Run("menu Test:Panel\nrightclick Panel Target\n", &out), 1);
  EXPECT_NE(out.find("a popup menu was left without a choice"), std::string::npos) << out;
}

TEST_F(ScriptWindows, HostPopupsAndToolbarButtonsTakeTheScriptsChoices) {
  std::string out;
  EXPECT_EQ(Run("choose \"host one\"\nmenu Test:PopHost\nchoose Test:HostTwo\nmenu Test:PopHost\n"
                "menu Test:ToolGo\n",
                &out),
            0)
      << out;
  EXPECT_EQ(gSeen.hostItem, 2);
  EXPECT_EQ(gSeen.hostPopupAnswer, "Test:HostTwo");
  EXPECT_EQ(gSeen.toolPressed, 1);

  struct Case {
    const char* script;
    const char* message;
  };
  const Case failures[] = {
      {"menu Test:ToolOff\n", "toolbar button \"Test:ToolOff\": the item is disabled"},
      {"menu Test:Nothing\n", "no menu item or toolbar button named \"Test:Nothing\""},
      {"choose Anything\n", "no popup menu came to take the choice \"Anything\""},
      {"choose Nothing\nmenu Test:PopHost\n", "windows.txt:1: choose: the popup menu has no item \"Nothing\""},
      {"answer @Nowhere OK\n", "no open window is titled or of the class \"Nowhere\""},
      {"rightclick Nowhere\n", "no open window is titled or of the class \"Nowhere\""},
      {"menu Test:Panel\nrightclick Panel Missing\n", "the window has no element named \"Missing\""},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(Run(c.script, &out), 1) << c.script;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.script << out;
    gPanel.reset();
  }
  EXPECT_EQ(gSeen.toolPressed, 1);
}

int gTerminations = 0;
void CountTermination(void*) { ++gTerminations; }

// Raised once, however often the host announces it.
TEST(HostNotifications, WillTerminateExtensionsIsRaisedOnce) {
  AVAppRegisterNotification(AVAppWillTerminateExtensionsNSEL, ASAtomFromString("Test"),
                            reinterpret_cast<void*>(&CountTermination), nullptr);
  zvhost::NotifyAppWillTerminateExtensions();
  zvhost::NotifyAppWillTerminateExtensions();
  EXPECT_EQ(gTerminations, 1);
  AVAppUnregisterNotification(AVAppWillTerminateExtensionsNSEL, ASAtomFromString("Test"),
                              reinterpret_cast<void*>(&CountTermination), nullptr);
}

}  // namespace

// A step stopped for want of memory says so in the one wording of both faces,
// "pdfhost: Out of memory: SCRIPT:LINE: STEP" (not "SCRIPT:LINE: menu: Out of
// memory"), and the run ends with status 1 without running the steps after it:
// also when the command reported it in an alert of its own, or a library in
// words of its own.
TEST_F(ScriptWindows, AStepThatRunsOutOfMemorySaysSoInTheOneWording) {
  for (const char* item : {"Test:RaiseOom", "Test:ThrowOom", "Test:AlertOom", "Test:LibraryOom"}) {
    SCOPED_TRACE(item);
    std::string out;
    EXPECT_EQ(Run(std::string("modifiers none\nmenu ") + item + "\nmenu Test:NoSuchItem\n", &out), 1);
    EXPECT_NE(out.find(": Out of memory: windows.txt:2: menu\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("menu: Out of memory"), std::string::npos) << out;
    EXPECT_EQ(out.find("NoSuchItem"), std::string::npos) << "the step after it did not run: " << out;
  }
}
