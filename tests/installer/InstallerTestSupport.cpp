// Support for the installer's tests (see InstallerTestSupport.h).
#include "InstallerTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "core/privileged/ZvPriv.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerShipped.h"
#include "installer/InstallerState.h"
#include "installer/InstallerUi.h"

namespace fs = std::filesystem;

// mkdtemp replaces the X's in the string it is given, so path_ is taken only after the call. A
// failure aborts the run: with an empty path_, dir / "home" would give "/home", and tests would
// write outside any scratch folder.
InstallerScratch::InstallerScratch() {
  std::string name = (fs::temp_directory_path() / "zvinst.XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) std::abort();
  path_ = name;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
InstallerScratch::~InstallerScratch() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// A missing file reads as an empty string, the same as an empty file; use PathExists to tell them
// apart.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces an existing file. The unnamed stream closes at the end of its statement, so the text is
// on disk when this returns.
void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool PathExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The mask drops the file type and keeps the set-id and sticky bits: st_mode 0100755 gives 0755.
// For a link these are the link's own bits, not its target's.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

// Keys and values go into the XML unescaped, so a value with & or < must come already escaped.
// library.so holds the bundle's path, which lets a test tell from which bundle a copy came.
void WriteBundle(const std::string& path, const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : keys) plist += "  <key>" + key + "</key>\n  <string>" + value + "</string>\n";
  plist += "</dict>\n</plist>\n";
  WriteText(path + "/Info.plist", plist);
  WriteText(path + "/library.so", "code of " + path);
}

void WritePlugInBundle(const std::string& path, const std::string& internalName, const std::string& languages) {
  WriteBundle(path, {{"CFBundlePackageType", "BNDL"},
                     {"CFBundleSignature", "CARO"},
                     {"VELMPluginCode", internalName},
                     {"VELMPluginModel", "5"},
                     {"VELMLanguages", languages},
                     {"CFBundleShortVersionString", "5.0"}});
}

// ---- The driver ----

DialogDriver::DialogDriver() {
  // A timer also fires inside the nested event loop of a modal dialog, so the steps run while the
  // call that opened the dialog is still waiting.
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(10);
}

DialogDriver::~DialogDriver() { timer_.stop(); }

DialogDriver& DialogDriver::Then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

std::string DialogDriver::AllSeen() const {
  std::string all;
  for (const std::string& s : seen_) all += s + "\n";
  return all;
}

// Handles at most one new window per tick, searching from the back of the window list.
void DialogDriver::Poll() {
  std::vector<ZvCtlCocoaWindow*> windows = ZvCtlCocoaAllWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    ZvCtlCocoaWindow* w = *it;
    if (!w->isVisible()) continue;
    bool known = false;
    // A QPointer turns null when its window is deleted, so a later window that gets the same
    // address is not mistaken for a handled one.
    for (const QPointer<QWidget>& h : handled_) known = known || h.data() == w;
    if (known) continue;
    // Marked before anything is clicked: a step may open another dialog whose event loop calls
    // Poll again, and this window must not be taken twice.
    handled_.emplace_back(w);
    seen_.push_back(WindowTexts(w));
    if (steps_.empty()) {
      unexpected_ = true;
      ADD_FAILURE() << "unexpected window: " << seen_.back();
      // Dismissing the window lets a waiting modal call return, so the test fails with a message
      // instead of hanging.
      QAbstractButton* cancel = nullptr;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->property("zvCancelButton").toBool()) cancel = b;
      if (!cancel && !w->findChildren<QAbstractButton*>().isEmpty())
        cancel = w->findChildren<QAbstractButton*>().front();
      if (cancel) cancel->click();
      return;
    }
    // Taken off the queue before it runs, because a nested Poll during the step must find the next
    // step at the front. The local copy keeps the function alive meanwhile.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(w);
    // The step may have closed windows, so the pointers left in this list are not used again; the
    // next tick fetches a new list.
    return;
  }
}

// Matches the whole object name or the whole text, and the first match wins. Hidden buttons are
// found too.
QAbstractButton* ButtonIn(QWidget* window, const std::string& name) {
  const QString q = QString::fromStdString(name);
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->objectName() == q || b->text() == q) return b;
  return nullptr;
}

// isVisibleTo asks whether a child would show if the window did, so hidden controls are left out
// even when the window itself is not on screen.
std::string WindowTexts(QWidget* window) {
  QStringList texts;
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(window)) continue;
    if (auto* l = qobject_cast<QLabel*>(child)) texts << l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(child)) texts << b->text();
  }
  return texts.join("|").toStdString();
}

DialogDriver::Step Press(const std::string& name) {
  return [name](ZvCtlCocoaWindow* w) {
    QAbstractButton* b = ButtonIn(w, name);
    if (!b) {
      ADD_FAILURE() << "no button " << name << " in " << WindowTexts(w);
      return;
    }
    // Qt ignores click() on a disabled button, so without this check the dialog would stay open
    // with no reason given.
    EXPECT_TRUE(b->isEnabled()) << name;
    b->click();
  };
}

DialogDriver::Step ChooseMode(int mode) {
  return [mode](ZvCtlCocoaWindow* w) {
    // The export value is compared as text, so mode 2 matches a button whose property reads "2".
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->objectName() == "Mode" && b->property("zvExportValue").toString() == QString::number(mode)) b->click();
    Press("1")(w);
  };
}

DialogDriver::Step Shot(const std::string& name, DialogDriver::Step then) {
  return [name, then](ZvCtlCocoaWindow* w) {
    QDir().mkpath(ZV_BIN_DIR "/screenshots");
    const std::string path = std::string(ZV_BIN_DIR) + "/screenshots/" + name + ".png";
    // Grabbed before the next step, which may close the window.
    EXPECT_TRUE(w->grab().save(QString::fromStdString(path))) << path;
    then(w);
  };
}

DialogDriver::Step UntickAndQuit() {
  return [](ZvCtlCocoaWindow* w) {
    QAbstractButton* box = ButtonIn(w, "StartAcrobat");
    ASSERT_NE(box, nullptr);
    // A click toggles the box, so it is clicked only when ticked.
    if (box->isChecked()) box->click();
    Press("2")(w);
  };
}

DialogDriver::Step Check(std::function<void(ZvCtlCocoaWindow*)> check, DialogDriver::Step then) {
  return [check, then](ZvCtlCocoaWindow* w) {
    check(w);
    then(w);
  };
}

DialogDriver::Step Together(std::vector<DialogDriver::Step> steps) {
  return [steps](ZvCtlCocoaWindow* w) {
    for (const DialogDriver::Step& step : steps) step(w);
  };
}

// ---- The world ----

void InstallerWorld::SetUpTestSuite() {
  setenv("LANGUAGE", "en", 1);
  // Message resources are looked up under gPluginBundle, so it is set before they are loaded.
  gPluginBundle = ZV_INSTALLER_DIR;
  InstallerLoadMessages();
}

void InstallerWorld::SetUp() {
  ZvCtlCocoaInstall();
  const char* path = std::getenv("PATH");
  savedPath = path ? path : "";
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "home/.local/share");
  fs::create_directories(dir / "usr/share");
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir / "usr/share").c_str(), 1);
  // The privileged helper's test build: its allowed folders (the user's and
  // the system's plug-in folders, the user's trash) lie under this folder.
  setenv("ZV_FILEOPS_TEST_ROOT", dir.path().c_str(), 1);
  // PATH is replaced, not extended, so programs installed on the machine are not found through it.
  setenv("PATH", (dir / "bin").c_str(), 1);
  // The installer's bundle: its products are the build's unless a test
  // writes its own.
  bundle = dir / "apps/VelmarFolidorPlus5-installer";
  fs::create_directories(bundle + "/Resources");
  // A test with its own products has to remove this link first; writing through it would change
  // the build's folder.
  fs::create_symlink(std::string(ZV_INSTALLER_DIR) + "/Resources/Products", bundle + "/Resources/Products");
  InstallerSetAppBundleName(bundle);
  MacPrivSetHelperPath(kTestHelper);
  MacPrivSetElevatorForTesting("", false);
  MacPrivReset();
  MacPrivClearErrorLog();
  ClearAcrobatInstances();
  Installer() = InstallerState();
  InstallerSetModifierFlagsForTesting(0);
  // The scratch system data folder is the test's account's, not root's.
  InstallerSetSystemFolderOwnerForTesting(static_cast<unsigned>(geteuid()));
}

void InstallerWorld::TearDown() {
  ZvCtlCloseAllCocoaWindows();
  // Outside a running event loop processEvents does not deliver deferred deletes, so they are sent
  // explicitly, before the window layer is uninstalled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ZvCtlCocoaUninstall();
  Installer() = InstallerState();
  ClearAcrobatInstances();
  InstallerSetShippedFilesForTesting({}, true);
  InstallerSetAppBundleName("");
  MacPrivSetHelperPath("");
  MacPrivSetElevatorForTesting("", false);
  MacPrivReset();
  setenv("PATH", savedPath.c_str(), 1);
  unsetenv("ZV_FILEOPS_TEST_ROOT");
  InstallerSetSystemFolderOwnerForTesting(0);
}

// A second call replaces the earlier host. The mode is set so that the copy can be executed
// whatever mode the source had.
std::string InstallerWorld::AddHost(const std::string& program) {
  const std::string host = dir / "bin/pdfhost";
  fs::copy_file(program, host, fs::copy_options::overwrite_existing);
  chmod(host.c_str(), 0755);
  return host;
}

std::string InstallerWorld::UserPlugIns() const { return dir / "home/.local/share/pdfhost/plug_ins"; }
std::string InstallerWorld::SystemPlugIns() const { return dir / "usr/share/pdfhost/plug_ins"; }
std::string InstallerWorld::TrashFolder() const { return dir / "home/.local/share/Trash"; }

// printf repeats its format for each argument, and >> keeps the lines of earlier calls. With
// status 0, exec hands over to the command, whose exit status the caller then sees; with 126 the
// arguments are logged, nothing is run and the script exits with 126.
std::string InstallerWorld::RecordingElevator(int status) {
  const std::string log = dir / "elevator.log";
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n";
  script += status == 0 ? "exec \"$@\"\n" : "exit " + std::to_string(status) + "\n";
  const std::string path = dir / "elevator";
  WriteText(path, script);
  chmod(path.c_str(), 0755);
  return path;
}
