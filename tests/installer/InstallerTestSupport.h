// Support for the installer's tests: a scratch world (home, system data
// folder, PATH, an installer bundle folder) set up through the environment,
// bundles written with their Info.plist, and a driver that answers the
// installer's dialogs and alerts one after another as they open offscreen.
#pragma once

#include <string>

// The privileged helper's test build, whose allowed folders lie under the
// folder named by ZV_FILEOPS_TEST_ROOT (the test's scratch folder).
inline const std::string kTestHelper = std::string(ZV_BIN_DIR) + "/zv_fileops_for_tests";

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/cocoa/ZvCtlCocoaWindow.h"

// A scratch folder, removed with all it holds at the end.
class InstallerScratch {
 public:
  InstallerScratch();
  ~InstallerScratch();
  InstallerScratch(const InstallerScratch&) = delete;
  InstallerScratch& operator=(const InstallerScratch&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);  // makes the folders above
bool PathExists(const std::string& path);
unsigned ModeOf(const std::string& path);  // permission bits, 0 when missing

// A bundle folder with an Info.plist of the given keys and values and one file.
void WriteBundle(const std::string& path, const std::vector<std::pair<std::string, std::string>>& keys);
// A plug-in bundle for hosts 12 and later with that internal name.
void WritePlugInBundle(const std::string& path, const std::string& internalName, const std::string& languages = "en");

// Answers windows as they open: each step gets the newest window that no
// earlier step had. A window that opens with no step left is recorded as
// unexpected and dismissed with its cancel (else first) button.
class DialogDriver {
 public:
  using Step = std::function<void(ZvCtlCocoaWindow*)>;
  DialogDriver();
  ~DialogDriver();
  DialogDriver& Then(Step step);
  // Every text (labels and buttons) of each window met, joined with "|".
  const std::vector<std::string>& Seen() const { return seen_; }
  std::string AllSeen() const;
  bool Unexpected() const { return unexpected_; }
  std::size_t StepsLeft() const { return steps_.size(); }

 private:
  void Poll();
  QTimer timer_;
  std::deque<Step> steps_;
  std::vector<QPointer<QWidget>> handled_;
  std::vector<std::string> seen_;
  bool unexpected_ = false;
};

// Steps.
DialogDriver::Step Press(const std::string& objectNameOrText);
DialogDriver::Step ChooseMode(int mode);                                    // the mode radio, then Continue
DialogDriver::Step Shot(const std::string& name, DialogDriver::Step then);  // bin/screenshots/<name>.png
DialogDriver::Step UntickAndQuit();  // the success dialog's check box off, then Quit
DialogDriver::Step Check(std::function<void(ZvCtlCocoaWindow*)> check, DialogDriver::Step then);
// Several steps on the same window, in order (the last one closes it).
DialogDriver::Step Together(std::vector<DialogDriver::Step> steps);

QAbstractButton* ButtonIn(QWidget* window, const std::string& objectNameOrText);
std::string WindowTexts(QWidget* window);

// The installer's world for one test: XDG folders, HOME and PATH inside the
// scratch folder, the installer's bundle folder (its products by default the
// build's), messages loaded, the build's helper, and no real pkexec.
class InstallerWorld : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Puts a copy of a program named pdfhost into the scratch bin folder (on PATH).
  std::string AddHost(const std::string& program);
  std::string UserPlugIns() const;
  std::string SystemPlugIns() const;
  std::string TrashFolder() const;
  // A recording stand-in for pkexec: writes its arguments, one a line, to
  // the file "elevator.log" and runs them, or exits with status.
  std::string RecordingElevator(int status);

  InstallerScratch dir;
  std::string bundle;  // the installer bundle folder of this test
  std::string savedPath;
};
