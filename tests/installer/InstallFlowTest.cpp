// The installer from the mode dialog to the last message, offscreen, with
// pdfhost programs on a PATH of the test's own, the plug-in folders in the
// test's XDG folders, and a recording stand-in for pkexec.
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "InstallerTestSupport.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvLaunch.h"
#include "core/platform/ZvProcess.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"
#include "core/privileged/ZvPriv.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerShipped.h"
#include "installer/InstallerState.h"
#include "installer/InstallerUi.h"
#include "tests/support/OtherWriters.h"

namespace fs = std::filesystem;

namespace {

const std::string kPdfhost = std::string(ZV_BIN_DIR) + "/pdfhost";
const std::string kBundleName = "VelmarFolidorPlus5";

std::string Text(const char* key) { return GetSystemMessage(key); }

// Runs the program with the arguments; answers its standard output.
std::string RunAndRead(const std::string& program, const QStringList& args) {
  QProcess p;
  p.start(QString::fromStdString(program), args);
  EXPECT_TRUE(p.waitForFinished(120000));
  return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
}

using InstallFlow = InstallerWorld;

// The picture the alert window's icon shows.
QImage IconIn(ZvCtlCocoaWindow* w) {
  for (QWidget* c : w->findChildren<QWidget*>())
    if (c->property("zvPicture").toBool()) return c->grab().toImage();
  return {};
}

// The icon of the next alert that show opens, which is then answered with
// its first button.
QImage IconOfAlert(const std::function<void()>& show) {
  QImage icon;
  DialogDriver driver;
  driver.Then(Check([&icon](ZvCtlCocoaWindow* w) { icon = IconIn(w); }, Press("101")));
  show();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  return icon;
}

// The icon the alert windows show for a kind.
QImage IconOfKind(EAutoMessageType kind) {
  return IconOfAlert([kind] {
    const char* buttons[2] = {"OK", "Cancel"};
    ZvCtlCocoaAlert("Installer", "Reference", buttons, kind == kAutoMessageConfirm ? 2 : 1, kind);
  });
}

}  // namespace

// The installer's alerts show the icon of their kind, as the plug-in's do:
// a failure the error's, a note the note's, a question the question's.
TEST_F(InstallFlow, EachAlertShowsTheIconOfItsKind) {
  struct Case {
    const char* what;
    std::function<void()> show;
    EAutoMessageType kind;
  };
  const Case cases[] = {
      {"error", [] { Message("The plug-in could not be installed (error 5).", kAutoMessageError); }, kAutoMessageError},
      {"warning", [] { Message("pdfhost is running. Quit pdfhost and try again.", kAutoMessageWarning); },
       kAutoMessageWarning},
      {"note", [] { Message("The report is on the clipboard.", kAutoMessageNote); }, kAutoMessageNote},
      {"question", [] { Confirm("Do you want to create the folder?"); }, kAutoMessageConfirm},
  };
  for (const Case& c : cases) {
    const QImage shown = IconOfAlert(c.show);
    EXPECT_FALSE(shown.isNull()) << c.what;
    EXPECT_EQ(shown, IconOfKind(c.kind)) << c.what;
    for (EAutoMessageType other : {kAutoMessageNote, kAutoMessageWarning, kAutoMessageError, kAutoMessageConfirm})
      if (other != c.kind) {
        EXPECT_NE(shown, IconOfKind(other)) << c.what << " looks like kind " << other;
      }
  }
}

TEST_F(InstallFlow, ForThisUserInstallsWhereAPdfhostWithNothingBesideItLoadsIt) {
  const std::string host = AddHost(kPdfhost);
  DialogDriver driver;
  driver.Then(Shot("installer_mode", Press("1")))
      .Then(Shot("installer_install", Check(
                                          [](ZvCtlCocoaWindow* w) {
                                            EXPECT_NE(WindowTexts(w).find("for this user"), std::string::npos)
                                                << WindowTexts(w);
                                          },
                                          Press("1"))))
      .Then(Shot("installer_success", UntickAndQuit()));
  EXPECT_EQ(InstallerRun(), 0);
  EXPECT_EQ(driver.StepsLeft(), 0u);
  EXPECT_NE(driver.AllSeen().find(Text("installok")), std::string::npos) << driver.AllSeen();

  const std::string installed = UserPlugIns() + "/" + kBundleName;
  EXPECT_EQ(ModeOf(UserPlugIns()), 0755u);
  EXPECT_EQ(ModeOf(installed), 0755u);
  EXPECT_EQ(ModeOf(installed + "/Info.plist"), 0644u);
  EXPECT_EQ(ModeOf(installed + "/" + kBundleName + ".so"), 0755u);
  EXPECT_FALSE(PathExists(dir / "elevator.log"));  // the user's own folder needs no rights

  const std::string out = RunAndRead(host, {"--headless"});
  EXPECT_NE(out.find("loaded plug-in VELM_VelmarFolidorPlus5 from " + installed), std::string::npos) << out;
}

TEST_F(InstallFlow, ForAllUsersRunsTheHelperThroughTheElevator) {
  AddHost(kPdfhost);
  MacPrivSetElevatorForTesting(RecordingElevator(0), true);
  DialogDriver driver;
  driver.Then(Press("1"))
      .Then(Together({[](ZvCtlCocoaWindow* w) {
                        EXPECT_FALSE(ButtonIn(w, "5")->isEnabled());
                        EXPECT_NE(WindowTexts(w).find("1 of 2"), std::string::npos) << WindowTexts(w);
                      },
                      Press("6"),  // the second record: for all users
                      [](ZvCtlCocoaWindow* w) {
                        EXPECT_NE(WindowTexts(w).find("for all users"), std::string::npos) << WindowTexts(w);
                        EXPECT_FALSE(ButtonIn(w, "6")->isEnabled());
                        EXPECT_TRUE(ButtonIn(w, "5")->isEnabled());
                      },
                      Press("1")}))
      .Then(UntickAndQuit());
  InstallerRun();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  EXPECT_NE(driver.AllSeen().find(Text("installok")), std::string::npos) << driver.AllSeen();
  EXPECT_TRUE(PathExists(SystemPlugIns() + "/" + kBundleName + "/Info.plist"));
  EXPECT_EQ(ModeOf(SystemPlugIns()), 0755u);
  // One elevation for the whole install (the folder made, then every file
  // copied): the elevator started the helper's serving mode once, with an
  // argument vector.
  // It names the user's data folder, which pkexec would not hand on in the
  // environment; the folder for all users the helper takes from its own.
  EXPECT_EQ(ReadText(dir / "elevator.log"), kTestHelper + "\nserve\n" + (dir / "home/.local/share") + "\n");
}

// Two pdfhost programs give four installations, each named by its
// program's version and path; the installation for all users is offered
// only where only its owner can change the system's data folder.
TEST_F(InstallFlow, EachInstallationNamesItsProgramAndAllUsersOnlyInAFolderOthersCannotChange) {
  const std::string first = AddHost(kPdfhost);
  fs::create_directories(dir / "bin2");
  fs::copy_file(kPdfhost, dir / "bin2/pdfhost");
  setenv("PATH", (dir.path() + "/bin:" + dir.path() + "/bin2").c_str(), 1);
  LoadAcrobatInstances();
  ASSERT_EQ(NumberAcrobatInstances(), 4);
  std::vector<std::string> names;
  for (int n = 1; n <= 4; ++n) {
    const AcrobatInstance* record = NthAcrobatInstance(n);
    EXPECT_NE(record->name.find("pdfhost " + FormatAcrobatVersion(*record) + " (" + record->bundlePath + ")"),
              std::string::npos)
        << record->name;
    EXPECT_EQ(std::count(names.begin(), names.end(), record->name), 0) << record->name;
    names.push_back(record->name);
  }
  EXPECT_EQ(NthAcrobatInstance(3)->bundlePath, first);
  // Writable by others: not a folder for all users.
  ClearAcrobatInstances();
  ASSERT_EQ(chmod((dir / "usr/share").c_str(), 0777), 0);
  LoadAcrobatInstances();
  ASSERT_EQ(NumberAcrobatInstances(), 2);
  EXPECT_FALSE(NthAcrobatInstance(1)->forAllUsers);
  EXPECT_FALSE(NthAcrobatInstance(2)->forAllUsers);
}

TEST_F(InstallFlow, AHelperFailureNamesItsCause) {
  AddHost(kPdfhost);
  struct Case {
    int status;
    const char* reason;
    const char* key;
  } cases[] = {
      {5, "cannot copy the bundle: No space left on device", "install.priv.diskfull"},
      {6, "cannot copy the bundle: Permission denied", "install.priv.noaccess"},
      {3, "symbolic links are refused inside the bundle", "install.priv.refused"},
  };
  const QImage errorIcon = IconOfKind(kAutoMessageError);
  for (const Case& c : cases) {
    const std::string failing = dir / "failing-helper";
    WriteText(failing, "#!/bin/sh\necho 'VelmarFolidorPlus5-fileops: " + std::string(c.reason) + "' >&2\nexit " +
                           std::to_string(c.status) + "\n");
    chmod(failing.c_str(), 0755);
    MacPrivSetHelperPath(failing);
    Installer() = InstallerState();
    DialogDriver driver;
    QImage failureIcon;
    driver.Then(Press("1"))
        .Then(Press("1"))
        .Then(Check([&failureIcon](ZvCtlCocoaWindow* w) { failureIcon = IconIn(w); }, Press("OK")));
    InstallerRun();
    EXPECT_EQ(driver.StepsLeft(), 0u) << c.key;
    ASSERT_EQ(driver.Seen().size(), 3u) << driver.AllSeen();
    // A failure: the error's icon.
    EXPECT_EQ(failureIcon, errorIcon) << c.key;
    const std::string said = driver.Seen()[2];
    const std::string expected = FormatSystemMessage(c.key, {c.reason});
    EXPECT_NE(said.find(expected.substr(0, expected.find('\n'))), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(said.find("reported"), std::string::npos) << said;
    EXPECT_FALSE(MacPrivLogExists());
  }
}

TEST_F(InstallFlow, AUserWhoseDataFolderIsReachedThroughALinkInstallsForHimself) {
  AddHost(kPdfhost);
  // ~/.local lies on "another disk".
  fs::remove_all(dir / "home/.local");
  fs::create_directories(dir / "disk2/local/share");
  fs::create_symlink(dir / "disk2/local", dir / "home/.local");
  {
    DialogDriver driver;
    driver.Then(Press("1")).Then(Press("1")).Then(UntickAndQuit());
    InstallerRun();
    EXPECT_EQ(driver.StepsLeft(), 0u);
    EXPECT_NE(driver.AllSeen().find(Text("installok")), std::string::npos) << driver.AllSeen();
    EXPECT_TRUE(PathExists(dir / "disk2/local/share/pdfhost/plug_ins/" + kBundleName + "/Info.plist"));
  }

  // And removes it again: the trash lies behind the same link.
  Installer() = InstallerState();
  DialogDriver remove;
  remove.Then(ChooseMode(1)).Then(Press("1")).Then(Press("OK")).Then(Press("2"));
  InstallerRun();
  EXPECT_NE(remove.AllSeen().find(Text("uninstallok")), std::string::npos) << remove.AllSeen();
  EXPECT_FALSE(PathExists(dir / "disk2/local/share/pdfhost/plug_ins/" + kBundleName));
  EXPECT_TRUE(PathExists(dir / "disk2/local/share/Trash/files/" + kBundleName + "/Info.plist"));
}

TEST_F(InstallFlow, ADismissedPromptChangesNothing) {
  AddHost(kPdfhost);
  MacPrivSetElevatorForTesting(RecordingElevator(126), true);
  DialogDriver driver;
  driver.Then(Press("1")).Then(Together({Press("6"), Press("1")})).Then(Press("OK"));
  InstallerRun();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  ASSERT_EQ(driver.Seen().size(), 3u);
  EXPECT_NE(driver.Seen()[2].find(Text("install.authcancelled")), std::string::npos) << driver.AllSeen();
  EXPECT_FALSE(PathExists(SystemPlugIns()));
  EXPECT_FALSE(PathExists(dir / "usr/share/pdfhost"));
}

TEST_F(InstallFlow, AStrayFileInTheGroupStopsTheInstallBeforeAnyCopy) {
  AddHost(kPdfhost);
  // Products of the test's own: a plug-in bundle that was shipped, and a
  // file that joins its group only by its name.
  fs::remove(bundle + "/Resources/Products");
  const std::string products = bundle + "/Resources/Products";
  WritePlugInBundle(products + "/Binder", "Binder");
  WriteText(products + "/Binder Extra", "not shipped");
  InstallerSetShippedFilesForTesting({{"Binder/Info.plist", InstallerFileSha256(products + "/Binder/Info.plist")},
                                      {"Binder/library.so", InstallerFileSha256(products + "/Binder/library.so")}},
                                     false);
  {
    DialogDriver driver;
    driver.Then(Press("1")).Then(Press("1")).Then(Press("OK"));
    InstallerRun();
    ASSERT_EQ(driver.Seen().size(), 3u);
    EXPECT_NE(driver.Seen()[2].find("\"Binder Extra\""), std::string::npos) << driver.AllSeen();
    EXPECT_FALSE(PathExists(UserPlugIns()));
  }

  // An altered shipped file is refused the same way, naming it.
  fs::remove(products + "/Binder Extra");
  WriteText(products + "/Binder/library.so", "changed after the build");
  Installer() = InstallerState();
  DialogDriver again;
  again.Then(Press("1")).Then(Press("1")).Then(Press("OK"));
  InstallerRun();
  ASSERT_EQ(again.Seen().size(), 3u);
  EXPECT_NE(again.Seen()[2].find("\"Binder/library.so\""), std::string::npos) << again.AllSeen();
  EXPECT_FALSE(PathExists(UserPlugIns()));
}

TEST_F(InstallFlow, AFailingReinstallKeepsTheOldBundleAndOffersTheReport) {
  AddHost(kPdfhost);
  const std::string installed = UserPlugIns() + "/" + kBundleName;
  WritePlugInBundle(installed, kBundleName);
  WriteText(installed + "/old-marker", "old");
  // A helper that fails without doing anything.
  const std::string failing = dir / "failing-helper";
  WriteText(failing, "#!/bin/sh\nexit 4\n");
  chmod(failing.c_str(), 0755);
  MacPrivSetHelperPath(failing);
  std::string clipboard;
  DialogDriver driver;
  driver.Then(Press("1")).Then(Press("1")).Then(Press("OK")).Then(Press("OK"));
  InstallerRun();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  EXPECT_EQ(ReadText(installed + "/old-marker"), "old");
  ASSERT_EQ(driver.Seen().size(), 4u);
  EXPECT_NE(driver.Seen()[2].find("reported"), std::string::npos) << driver.AllSeen();
  EXPECT_FALSE(MacPrivLogExists());  // handed over (or at least emptied)
}

TEST_F(InstallFlow, UninstallFillsTheTrashAndASameNamedItemIsReported) {
  AddHost(kPdfhost);
  const std::string installed = UserPlugIns() + "/" + kBundleName;
  WritePlugInBundle(installed, kBundleName);
  WriteText(UserPlugIns() + "/Unrelated", "not ours");

  // A same-named item already in the trash: nothing moves, no record is left.
  WriteText(TrashFolder() + "/files/" + kBundleName, "older");
  {
    DialogDriver first;
    first.Then(ChooseMode(1)).Then(Press("1")).Then(Press("OK")).Then(Press("OK"));
    InstallerRun();
    ASSERT_EQ(first.Seen().size(), 4u);
    EXPECT_NE(first.Seen()[3].find(Text("uninstall.dupname")), std::string::npos) << first.AllSeen();
  }
  EXPECT_TRUE(PathExists(installed));
  EXPECT_FALSE(PathExists(TrashFolder() + "/info/" + kBundleName + ".trashinfo"));

  fs::remove(TrashFolder() + "/files/" + kBundleName);
  Installer() = InstallerState();
  DialogDriver driver;
  driver.Then(ChooseMode(1))
      .Then(Shot("installer_uninstall", Press("1")))
      .Then(Press("OK"))
      .Then(Check([](ZvCtlCocoaWindow* w) { EXPECT_FALSE(ButtonIn(w, "StartAcrobat")->isChecked()); }, Press("2")));
  InstallerRun();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  EXPECT_NE(driver.AllSeen().find(Text("uninstallok")), std::string::npos) << driver.AllSeen();
  EXPECT_FALSE(PathExists(installed));
  EXPECT_TRUE(PathExists(UserPlugIns() + "/Unrelated"));
  EXPECT_TRUE(PathExists(TrashFolder() + "/files/" + kBundleName + "/Info.plist"));
  const std::string info = ReadText(TrashFolder() + "/info/" + kBundleName + ".trashinfo");
  EXPECT_EQ(info.find("[Trash Info]\nPath=" + installed + "\nDeletionDate="), 0u) << info;
}

TEST_F(InstallFlow, AMoveToTheTrashThatFailsNamesItsCause) {
  AddHost(kPdfhost);
  const std::string installed = UserPlugIns() + "/" + kBundleName;
  WritePlugInBundle(installed, kBundleName);
  fs::create_directories(TrashFolder());
  WriteText(TrashFolder() + "/files", "a file where the trash keeps its files");
  DialogDriver driver;
  driver.Then(ChooseMode(1)).Then(Press("1")).Then(Press("OK")).Then(Press("OK"));
  InstallerRun();
  ASSERT_EQ(driver.Seen().size(), 4u) << driver.AllSeen();
  EXPECT_NE(driver.Seen()[3].find("not a folder"), std::string::npos) << driver.AllSeen();
  EXPECT_TRUE(PathExists(installed + "/Info.plist"));
}

// A pdfhost the user runs stops the install; one another user runs (seen
// only by root) does not: the answer never depends on who else runs the
// program.
TEST_F(InstallFlow, ARunningPdfhostStopsTheInstall) {
  const std::string host = AddHost(kPdfhost);
  fs::create_directories(dir / "no-plug-ins");
  const struct {
    const char* who;
    uid_t user;  // the user that runs pdfhost
    bool stops;
  } cases[] = {
      {"this user", ::geteuid(), true},
      {"another user", 65534, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    if (c.user != ::geteuid() && ::geteuid() != 0) continue;  // only root starts another user's program
    // Another user must reach the program to run it.
    for (const fs::path& folder : {fs::path(dir.path()), fs::path(dir / "bin"), fs::path(dir / "no-plug-ins")})
      ::chmod(folder.c_str(), 0755);
    // pdfhost's windowed face (offscreen here) runs until it is ended.
    QProcess running;
    const uid_t user = c.user;
    running.setChildProcessModifier([user] {
      if (user != ::geteuid() && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(126);
    });
    running.start(QString::fromStdString(host), {"--plugins", QString::fromStdString(dir / "no-plug-ins")});
    ASSERT_TRUE(running.waitForStarted());
    // Its program is the one the installer looks for once the process runs it.
    for (int tries = 0; tries < 1000 && running.state() == QProcess::Running; ++tries) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(running.processId()) + "/exe", ec) == fs::canonical(host)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(running.state(), QProcess::Running) << running.readAllStandardError().toStdString();
    // The third dialog is the alert that stops the install, or the last one.
    DialogDriver driver;
    driver.Then(Press("1")).Then(Press("1")).Then([](ZvCtlCocoaWindow* w) {
      if (ButtonIn(w, "StartAcrobat") != nullptr) UntickAndQuit()(w);
      else Press("OK")(w);
    });
    InstallerRun();
    running.kill();
    running.waitForFinished();
    ASSERT_EQ(driver.Seen().size(), 3u) << driver.AllSeen();
    EXPECT_EQ(driver.Seen()[2].find(Text("acrobatrunning")) != std::string::npos, c.stops) << driver.AllSeen();
    EXPECT_EQ(PathExists(UserPlugIns() + "/" + kBundleName), !c.stops) << driver.AllSeen();
  }
}

TEST_F(InstallFlow, TheSameInternalNameInAnotherGroupClashes) {
  AddHost(kPdfhost);
  WritePlugInBundle(UserPlugIns() + "/Renamed Copy", kBundleName);
  {
    DialogDriver driver;
    driver.Then(Press("1")).Then(Press("1")).Then(Press("OK"));
    InstallerRun();
    ASSERT_EQ(driver.Seen().size(), 3u);
    EXPECT_NE(driver.Seen()[2].find("\"Renamed Copy\""), std::string::npos) << driver.AllSeen();
    EXPECT_FALSE(PathExists(UserPlugIns() + "/" + kBundleName));
  }

  // A hidden installed file never clashes; the same group name is replaced.
  fs::remove_all(UserPlugIns() + "/Renamed Copy");
  WritePlugInBundle(UserPlugIns() + "/.Hidden Copy", kBundleName);
  WritePlugInBundle(UserPlugIns() + "/" + kBundleName, kBundleName);
  Installer() = InstallerState();
  DialogDriver again;
  again.Then(Press("1")).Then(Press("1")).Then(UntickAndQuit());
  InstallerRun();
  EXPECT_NE(again.AllSeen().find(Text("installok")), std::string::npos) << again.AllSeen();
  EXPECT_TRUE(PathExists(UserPlugIns() + "/" + kBundleName + "/" + kBundleName + ".so"));
}

TEST_F(InstallFlow, WithoutPdfhostTheMainButtonIsDisabledInEveryMode) {
  for (int mode : {0, 1, 2}) {
    Installer() = InstallerState();
    DialogDriver driver;
    driver.Then(ChooseMode(mode))
        .Then(Shot("installer_nohost_mode" + std::to_string(mode),
                   Check(
                       [](ZvCtlCocoaWindow* w) {
                         EXPECT_FALSE(ButtonIn(w, "1")->isEnabled());
                         EXPECT_TRUE(ButtonIn(w, "8")->isEnabled());  // Browse still works
                         EXPECT_NE(WindowTexts(w).find(Text("noacrobat")), std::string::npos) << WindowTexts(w);
                       },
                       Press("2"))));
    InstallerRun();
    EXPECT_EQ(driver.StepsLeft(), 0u) << mode;
  }
}

TEST_F(InstallFlow, BackReturnsToTheModeDialogWithTheLastMode) {
  AddHost(kPdfhost);
  DialogDriver driver;
  driver.Then(ChooseMode(2))
      .Then(Shot("installer_openfolder", Press("16")))
      .Then(Check(
          [](ZvCtlCocoaWindow* w) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
              if (b->objectName() == "Mode") {
                EXPECT_EQ(b->isChecked(), b->property("zvExportValue") == "2");
              }
          },
          Press("2")));
  InstallerRun();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  EXPECT_FALSE(driver.Unexpected());
}

TEST_F(InstallFlow, ControlHeldShowsOnlyTheSummaryWithTheShippedFilesCheck) {
  AddHost(kPdfhost);
  InstallerSetModifierFlagsForTesting(0x40000);
  DialogDriver driver;
  driver.Then(Press("1")).Then(Press("1")).Then(Press("OK")).Then(Press("OK")).Then(Press("OK")).Then(Press("OK"));
  InstallerRun();
  EXPECT_EQ(driver.StepsLeft(), 0u);
  // The bundle and the two manuals beside it, each checked against the build's digests.
  ASSERT_EQ(driver.Seen().size(), 6u) << driver.AllSeen();
  EXPECT_NE(driver.Seen()[2].find("Debugging information follows"), std::string::npos) << driver.AllSeen();
  EXPECT_NE(driver.Seen()[3].find("Plug-in file 1 of 3 is VelmarFolidorPlus5\nCategory:MachO plug-in (A12) "
                                  "InternalName:VelmarFolidorPlus5 Lang:en SigMatch=1"),
            std::string::npos)
      << driver.AllSeen();
  EXPECT_NE(driver.Seen()[4].find("Plug-in file 2 of 3 is VelmarFolidorPlus5 gd en.pdf\nCategory:Unknown "
                                  "InternalName:? Lang:? SigMatch=1"),
            std::string::npos)
      << driver.AllSeen();
  EXPECT_FALSE(PathExists(UserPlugIns()));
}

namespace {
std::string gOpened;
int RecordOpen(const char* target) {
  gOpened = target;
  return 1;
}
}  // namespace

TEST_F(InstallFlow, OpeningAMissingPlugInFolderCreatesItFirst) {
  AddHost(kPdfhost);
  const ZvSystemOpener previous = ZvSetSystemOpener(&RecordOpen);
  gOpened.clear();
  DialogDriver driver;
  driver.Then(ChooseMode(2))
      .Then(Press("1"))
      .Then(Check(
          [](ZvCtlCocoaWindow* w) {
            EXPECT_NE(WindowTexts(w).find("does not exist yet"), std::string::npos) << WindowTexts(w);
          },
          Press("OK")));
  InstallerRun();
  ZvSetSystemOpener(previous);
  EXPECT_EQ(driver.StepsLeft(), 0u);
  EXPECT_EQ(ModeOf(UserPlugIns()), 0755u);
  EXPECT_EQ(gOpened, UserPlugIns());
}

TEST_F(InstallFlow, AProgramChosenByHandIsCheckedAndPutFirst) {
  const std::string host = AddHost(kPdfhost);
  const std::string other = dir / "bin/notpdfhost";
  WriteText(other, "#!/bin/sh\n");
  chmod(other.c_str(), 0755);
  {
    DialogDriver driver;
    driver.Then(Press("OK")).Then(Press("OK")).Then(Press("OK"));
    EXPECT_EQ(UserSelectedAcrobatBundlePath(other.c_str()), 0);
    const std::string missing = dir / "missing";
    EXPECT_EQ(UserSelectedAcrobatBundlePath(missing.c_str()), 0);
    // A path that is not UTF-8 text names that cause, not only that the file cannot be used.
    const std::string notText = dir / "bin/pdf\xffhost";
    EXPECT_EQ(UserSelectedAcrobatBundlePath(notText.c_str()), 0);
    ASSERT_EQ(driver.Seen().size(), 3u);
    EXPECT_NE(driver.Seen()[0].find(Text("notacrobat") + " (Internal details: Type or creator unknown)\n" + other),
              std::string::npos)
        << driver.AllSeen();
    EXPECT_NE(driver.Seen()[1].find(FormatSystemMessage("installer.browse.why", {missing, std::strerror(ENOENT)})),
              std::string::npos)
        << driver.AllSeen();
    EXPECT_NE(driver.Seen()[2].find("bytes that are not UTF-8 text"), std::string::npos) << driver.AllSeen();
  }
  EXPECT_EQ(NumberAcrobatInstances(), 0);
  EXPECT_EQ(UserSelectedAcrobatBundlePath(host.c_str()), 1);
  ASSERT_EQ(NumberAcrobatInstances(), 2);
  EXPECT_EQ(NthAcrobatInstance(1)->pluginFolder, UserPlugIns());
  EXPECT_EQ(NthAcrobatInstance(2)->pluginFolder, SystemPlugIns());
  EXPECT_EQ(FormatAcrobatVersion(*NthAcrobatInstance(1)), "24.1.0");
  EXPECT_EQ(NthAcrobatInstance(1)->major, 0x24);
  // The version shown is the one the program says.
  EXPECT_EQ(RunAndRead(host, {"--version"}), "pdfhost " + FormatAcrobatVersion(*NthAcrobatInstance(1)) + "\n");
  // Discovery finds the same program once, however often it is on PATH.
  ClearAcrobatInstances();
  setenv("PATH", ((dir / "bin") + ":" + (dir / "bin") + "/:relative").c_str(), 1);
  LoadAcrobatInstances();
  EXPECT_EQ(NumberAcrobatInstances(), 2);
}

// A pdfhost is what it says it is: a stand-in that answers "--version" with
// another version is classified by it, and one whose answer is no version is
// not listed (chosen by hand, the reason is shown).
TEST_F(InstallFlow, EachPdfhostIsClassifiedByTheVersionItSays) {
  const std::string host = dir / "bin/pdfhost";
  auto fake = [&](const std::string& body) {
    WriteText(host, "#!/bin/sh\n" + body + "\n");
    chmod(host.c_str(), 0755);
    ClearAcrobatInstances();
    LoadAcrobatInstances();
  };
  fake("[ \"$1\" = --version ] && echo 'pdfhost 11.0.23'");
  ASSERT_EQ(NumberAcrobatInstances(), 2);
  EXPECT_EQ(NthAcrobatInstance(1)->major, 0x11);
  EXPECT_EQ(FormatAcrobatVersion(*NthAcrobatInstance(1)), "11.0.23");
  {
    // This plug-in is for 12 and later: the compatibility test names the version.
    DialogDriver driver;
    driver.Then(Press("1")).Then(Press("1")).Then(Press("OK"));
    InstallerRun();
    ASSERT_EQ(driver.Seen().size(), 3u) << driver.AllSeen();
    EXPECT_NE(driver.Seen()[2].find(FormatSystemMessage("nosuitableplugin", {"11.0.23"})), std::string::npos)
        << driver.AllSeen();
    EXPECT_FALSE(PathExists(UserPlugIns() + "/" + kBundleName));
  }
  fake("echo 'pdfhost 30.2'");
  ASSERT_EQ(NumberAcrobatInstances(), 2);
  EXPECT_EQ(FormatAcrobatVersion(*NthAcrobatInstance(1)), "30.2.0");
  EXPECT_EQ(NthAcrobatInstance(1)->major, 0x30);

  struct Refused {
    const char* body;
    const char* details;
  };
  for (const Refused& r : {Refused{"echo 'otherhost 24.1.0'", "Parse version (otherhost 24.1.0) fail"},
                           Refused{"echo 'pdfhost 0.9'", "Parse version (pdfhost 0.9) fail"},
                           Refused{"echo 'pdfhost 24.1.0'; exit 3", "No version from --version"},
                           Refused{"exec /usr/bin/yes pdfhost 24.1.0", "No version from --version"}}) {
    fake(r.body);
    EXPECT_EQ(NumberAcrobatInstances(), 0) << r.body;
    DialogDriver driver;
    driver.Then(Press("OK"));
    EXPECT_EQ(UserSelectedAcrobatBundlePath(host.c_str()), 0);
    ASSERT_EQ(driver.Seen().size(), 1u) << r.body;
    EXPECT_NE(driver.Seen()[0].find(std::string("(Internal details: ") + r.details + ")"), std::string::npos)
        << driver.AllSeen();
  }
}

// A pdfhost is asked for its version only when its path passes the rule of
// code: one in a folder on $PATH that another user owns or may write (an
// ACL entry) is never run, and standard error names the part refused.
TEST_F(InstallFlow, OnlyProgramsNoOtherUserCouldChangeAreAskedForTheirVersion) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  struct Case {
    const char* what;
    uid_t owner;
    bool acl;
    bool asked;
  } const cases[] = {
      {"a folder of root's", 0, false, true},
      {"a folder of another user", 65534, false, false},
      {"a folder another user may write through an ACL entry", 0, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = dir / ("otherbin" + std::to_string(++n));
    const std::string marker = dir / ("asked" + std::to_string(n));
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.acl ? 0775 : 0755), 0);
    if (c.acl) {
      ASSERT_TRUE(GiveAclWriter(folder, 65534));
    }
    WriteText(folder + "/pdfhost", "#!/bin/sh\n/usr/bin/touch '" + marker + "'\necho 'pdfhost 24.1.0'\n");
    chmod((folder + "/pdfhost").c_str(), 0755);
    setenv("PATH", folder.c_str(), 1);
    ClearAcrobatInstances();
    testing::internal::CaptureStderr();
    LoadAcrobatInstances();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PathExists(marker), c.asked) << c.what << "\n" << said;
    EXPECT_EQ(NumberAcrobatInstances() > 0, c.asked) << c.what;
    if (!c.asked) {
      EXPECT_NE(said.find("the program " + folder + "/pdfhost is not started: " + folder + " (owner " +
                          (c.owner == 0 ? "root" : "nobody") + ")"),
                std::string::npos)
          << c.what << "\n"
          << said;
    }
  }
}

TEST(PdfhostVersion, TheFirstLineNamesTheProgramAndUpToThreeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int major, minor, patch;
  };
  for (const Case& c :
       {Case{"pdfhost 24.1.0\n", true, 24, 1, 0}, Case{"pdfhost 11.0.23", true, 11, 0, 23},
        Case{"pdfhost 9\nmore\n", true, 9, 0, 0}, Case{"pdfhost 24.1 (build 7)\n", true, 24, 1, 0},
        Case{"pdfhost 24.1.0\r\n", true, 24, 1, 0}, Case{"pdfhost 124.1.0\n", false, 0, 0, 0},
        Case{"pdfhost 24.1.100\n", true, 24, 1, 100}, Case{"pdfhost 24.123.4567\n", true, 24, 123, 4567},
        Case{"pdfhost 24.1.1234567890\n", false, 0, 0, 0}, Case{"pdfhost v24\n", false, 0, 0, 0},
        Case{"pdfhost 24.x\n", false, 0, 0, 0}, Case{"pdfhost\n", false, 0, 0, 0},
        Case{"\npdfhost 24.1.0\n", false, 0, 0, 0}, Case{"Pdfhost 24.1.0\n", false, 0, 0, 0},
        Case{"", false, 0, 0, 0}}) {
    int major = -1, minor = -1, patch = -1;
    EXPECT_EQ(ParsePdfhostVersion(c.text, &major, &minor, &patch), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(major, c.major) << c.text;
      EXPECT_EQ(minor, c.minor) << c.text;
      EXPECT_EQ(patch, c.patch) << c.text;
    }
  }
}

// Asking a program for its version never waits long nor reads without end.
TEST(PdfhostVersion, TheProgramIsStoppedWhenItTakesTooLongOrSaysTooMuch) {
  std::string out;
  int status = -1;
  EXPECT_TRUE(ZvRunProgramForOutput({"/bin/sh", "-c", "echo pdfhost 24.1.0; exit 4"}, 100, 10000, &out, &status));
  EXPECT_EQ(out, "pdfhost 24.1.0\n");
  EXPECT_EQ(status, 4);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ZvRunProgramForOutput({"/bin/sleep", "30"}, 100, 300, &out, &status));
  EXPECT_FALSE(ZvRunProgramForOutput({"/usr/bin/yes"}, 100, 10000, &out, &status));
  EXPECT_LE(out.size(), 100u);
  // Output closed, but the program lingers: stopped at the deadline. The
  // three runs take about a second: far less than one sleep of 30 s, which
  // a run not stopped at its deadline would wait out.
  EXPECT_FALSE(ZvRunProgramForOutput({"/bin/sh", "-c", "exec >&-; sleep 30"}, 100, 300, &out, &status));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Never through a shell: a relative or empty program name is refused.
  EXPECT_FALSE(ZvRunProgramForOutput({"sh", "-c", "echo no"}, 100, 1000, &out, &status));
}
