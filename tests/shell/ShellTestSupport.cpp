// Test environment of the shell: a settings folder per process, English
// messages, messages collected into a cabinet when asked.
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../core/EnglishMessages.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "host/HostView.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// Redirects the settings and data folders before any test body runs, because gtest calls SetUp of
// its global environments first. The tests' own process then neither reads nor changes the user's
// real settings.
class ShellEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id keeps test programs running side by side apart: ShellTestFolder deletes the
    // folder it is asked for, so a shared name would let one wipe another's settings.
    const std::string home = ShellTestFolder("home-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    LoadEnglishMessagesForTest();
    gAutoMessageMode = 1;
  }
};

// Registered during static initialisation, so it is in place before the tests run. gtest owns the
// object and deletes it; the pointer must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

// The state is saved before the output is redirected; the other way round, the destructor would
// restore the redirection itself.
CollectShellMessages::CollectShellMessages() : cab_(ZvCabNewInner()), saved_(new SAutoMessageState) {
  SaveAutoMessageState(saved_.get());
  AutoMessageSetZvCabListDest(cab_.get(), 1);
}

// Runs before the members are destroyed, so messages no longer go to the cabinet when it is freed.
CollectShellMessages::~CollectShellMessages() { RestoreAutoMessageState(saved_.get()); }

// Reads the keys "0:S", "1:S" and so on, and stops at the first number without a string.
std::vector<std::string> CollectShellMessages::Texts() const {
  std::vector<std::string> texts;
  for (ASInt32 i = 0;; ++i) {
    const char* s = ZvCabGetString(cab_.get(), (std::to_string(i) + ":S").c_str());
    if (s == nullptr) break;
    texts.emplace_back(s);
  }
  return texts;
}

// Asking twice for one name empties the folder again, so a test that needs its files from an
// earlier run must keep the path instead.
std::string ShellTestFolder(const std::string& name) {
  const std::string dir = std::string(ZV_BIN_DIR) + "/shell_test_files/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

int RunPdfhostScript(const std::string& name, const std::string& script, std::string* out) {
  return RunPdfhostScriptIn(ShellTestFolder("script-" + name), script, out);
}

// display_ is set only once the window manager answers. Every earlier return leaves it empty,
// while the process ids already noted still let the destructor end what was started.
XServer::XServer(const std::string& dir) {
  if (RunCommand("command -v Xvfb && command -v openbox && command -v xprop") != 0) return;
  // The server picks a free display and writes its number to the file.
  std::string pid;
  // The status is that of echo, not of the server, so a server that fails to start is noticed only
  // by its number never arriving.
  if (RunCommand(
          "Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>'" + dir + "/display' >/dev/null 2>&1 & echo $!",
          &pid) != 0)
    return;
  server_ = std::atoi(pid.c_str());
  std::string number;
  // A hang guard only: the server writes its number at once.
  for (int i = 0; i < 300 && number.empty(); ++i) {
    std::ifstream in(dir + "/display");
    std::getline(in, number);
    if (number.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (number.empty()) return;
  const std::string display = ":" + number;
  if (RunCommand("DISPLAY=" + display + " openbox >/dev/null 2>&1 & echo $!", &pid) != 0) return;
  manager_ = std::atoi(pid.c_str());
  // Windows shown before the manager runs are not managed: wait until it says it runs.
  for (int i = 0; i < 300; ++i) {
    if (RunCommand("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") == 0) {
      display_ = display;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The guards matter: kill with process id 0 would signal the whole process group, the test
// included.
XServer::~XServer() {
  if (manager_ > 0) kill(manager_, SIGTERM);
  if (server_ > 0) kill(server_, SIGTERM);
}

// The caller must have written script.txt to the folder before this; RunPdfhostScriptIn does so
// itself.
int RunScriptUnderX(const std::string& dir, const XServer& x, std::string* out) {
  // The desktop's message bus library keeps a buffer to the end under X; nothing of ours.
  std::ofstream(dir + "/lsan.supp") << "leak:libdbus-1.so\n";
  return RunCommand("cd '" + dir + "' && env -u XDG_RUNTIME_DIR LSAN_OPTIONS=suppressions='" + dir +
                        "/lsan.supp' DISPLAY=" + x.Display() + " QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME='" + dir +
                        "/config' XDG_DATA_HOME='" + dir +
                        "/data' '" ZV_BIN_DIR "/pdfhost' --plugins '" ZV_BIN_DIR "/plug_ins' --script script.txt 2>&1",
                    out);
}

int RunPdfhostScriptIn(const std::string& dir, const std::string& script, std::string* out, bool windowed) {
  std::ofstream(dir + "/script.txt") << script;
  // Without XDG_RUNTIME_DIR, as in a fresh container: Qt's notice about it must not show.
  std::string output;
  const int status =
      RunCommand("cd '" + dir + "' && env -u XDG_RUNTIME_DIR " + (windowed ? "QT_QPA_PLATFORM=offscreen " : "") +
                     "XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" + dir + "/data' '" ZV_BIN_DIR "/pdfhost' " +
                     (windowed ? "" : "--headless ") + "--plugins '" ZV_BIN_DIR "/plug_ins' --script script.txt 2>&1",
                 &output);
  // Appended, not replaced: a caller that reuses its string for several runs must clear it in
  // between to see one run's output alone.
  out->append(output);
  return status;
}

std::string SinglePageStream(const std::string& path, int page) {
  QPDF q;
  q.processFile(path.c_str());
  auto pages = QPDFPageDocumentHelper(q).getAllPages();
  // Page 0 must be refused here, since the index below is page - 1.
  if (page < 1 || static_cast<std::size_t>(page) > pages.size()) return "<no such page>";
  auto streams = pages[page - 1].getPageContents();
  if (streams.size() != 1) return "<" + std::to_string(streams.size()) + " streams>";
  auto data = streams[0].getStreamData(qpdf_dl_all);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The frames follow from the margins: 612 - 2 x 72 = 468 and 792 - 2 x 72 = 648 for the inch, and
// 20 mm = 56.7 points gives 498.6 x 678.6. The number goes in unescaped, so it must hold no
// brackets or backslashes.
std::string LetterSamplePageStream(const char* number) {
  return std::string(
             "/VELM_testdata BMC\n"
             "q 10 w 0.9 g 0 G\n"
             "0 0 612.00 792.00 re B\n"
             "0 g\n"
             "BT\n"
             "/HB 100 Tf\n"
             "72 642 TD\n"
             "(") +
         number +
         ") Tj\n"
         "ET\n"
         "Q q\n"
         ".3 w 72 72 468.0 648.0 re S\n"
         "BT\n"
         "/HB 12 Tf 74 74 TD (1 inch = 72 points) Tj\n"
         "ET\n"
         "Q q\n"
         ".3 w 56.7 56.7 498.6 678.6 re S\n"
         "BT\n"
         "/HB 12 Tf 58.5 58.5 TD (20 millimetres) Tj\n"
         "ET\n"
         "Q\n"
         "EMC\n";
}

// The failed expectation does not stop the test, so the caller can still get a null document back.
AVDoc OpenInHostWindow(const std::string& path) {
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(path, &error);
  EXPECT_NE(doc, nullptr) << error;
  QCoreApplication::processEvents();
  return doc;
}
