// The installer program run headless from a script, as an administrator's
// script would run it: it installs the plug-in and its manuals for one user,
// a pdfhost started elsewhere loads the plug-in from there and opens the
// Guide from the help centre, and the uninstall moves everything to the
// user's trash. Also what headless runs refuse or fail.
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "InstallerTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kInstaller = std::string(ZV_INSTALLER_DIR) + "/VelmarFolidorPlus5-installer";
const std::string kBundleName = "VelmarFolidorPlus5";

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

ProgramRun RunIn(const std::string& folder, const std::string& program, const QStringList& args,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(folder));
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(program), args);
  ProgramRun r;
  if (!p.waitForFinished(240000)) {
    p.kill();
    p.waitForFinished();
    r.err = "(did not finish)";
    return r;
  }
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err += p.readAllStandardError().toStdString();
  return r;
}

// The installer's products: the manuals shipped beside the bundle.
std::vector<std::string> ShippedManuals() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(std::string(ZV_INSTALLER_DIR) + "/Resources/Products")) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kBundleName + " ", 0) == 0 && e.path().extension() == ".pdf") names.push_back(name);
  }
  return names;
}

using HeadlessInstall = InstallerWorld;

TEST_F(HeadlessInstall, InstallsForOneUserThenPdfhostOpensTheGuideThenUninstallsIntoTheTrash) {
  const std::string host = AddHost(std::string(ZV_BIN_DIR) + "/pdfhost");
  const std::vector<std::string> manuals = ShippedManuals();
  ASSERT_NE(std::find(manuals.begin(), manuals.end(), kBundleName + " gd en.pdf"), manuals.end());

  fs::create_directories(dir / "admin");
  WriteText(dir / "admin/install.txt",
            "# install for this user, do not start pdfhost afterwards\n"
            "answer Continue Mode=0\n"
            "answer Install\n"
            "layout\n"
            "answer Quit StartAcrobat=0\n");
  ProgramRun install = RunIn(dir / "admin", kInstaller, {"--headless", "--script", "install.txt"});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string installed = UserPlugIns() + "/" + kBundleName;
  EXPECT_TRUE(PathExists(installed + "/Info.plist"));
  for (const std::string& manual : manuals) {
    EXPECT_EQ(ReadText(UserPlugIns() + "/" + manual),
              ReadText(std::string(ZV_INSTALLER_DIR) + "/Resources/Products/" + manual))
        << manual;
    EXPECT_EQ(ModeOf(UserPlugIns() + "/" + manual), 0644u) << manual;
  }

  // pdfhost from another folder with settings of its own: nothing beside the
  // program, so the plug-in comes from the user's plug-in folder.
  fs::create_directories(dir / "work");
  WriteText(dir / "work/help.txt",
            "menu VELM:FolidorPlus5:Help\n"
            "answer Guide\n"
            "wait\n"
            "saveas guide.pdf\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "config"));
  ProgramRun help = RunIn(dir / "work", host, {"--headless", "--script", "help.txt"}, env);
  ASSERT_EQ(help.status, 0) << help.out << help.err;
  EXPECT_NE(help.out.find("loaded plug-in VELM_VelmarFolidorPlus5 from " + installed), std::string::npos) << help.out;
  // The document in front was the installed Guide.
  ProgramRun saved = RunIn(dir / "work", "/usr/bin/pdftotext", {"guide.pdf", "-"});
  const std::string guide = UserPlugIns() + "/" + kBundleName + " gd en.pdf";
  ProgramRun shipped = RunIn(dir / "work", "/usr/bin/pdftotext", {QString::fromStdString(guide), "-"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_FALSE(saved.out.empty());
  EXPECT_EQ(saved.out, shipped.out);

  WriteText(dir / "admin/uninstall.txt",
            "answer Continue Mode=1\n"
            "answer Remove\n"
            "answer OK\n"
            "answer Quit StartAcrobat=0\n");
  ProgramRun uninstall = RunIn(dir / "admin", kInstaller, {"--headless", "--script", "uninstall.txt"});
  ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  EXPECT_NE(uninstall.err.find("alert: "), std::string::npos) << uninstall.err;  // the question, written out
  EXPECT_FALSE(PathExists(installed));
  std::vector<std::string> moved = manuals;
  moved.push_back(kBundleName);
  for (const std::string& name : moved) {
    EXPECT_FALSE(PathExists(UserPlugIns() + "/" + name)) << name;
    EXPECT_TRUE(PathExists(TrashFolder() + "/files/" + name)) << name;
    // The original path, its blanks percent-encoded as the trash wants them.
    const std::string info = ReadText(TrashFolder() + "/info/" + name + ".trashinfo");
    const std::string path = QString::fromStdString(UserPlugIns() + "/" + name).replace(" ", "%20").toStdString();
    EXPECT_EQ(info.find("[Trash Info]\nPath=" + path + "\nDeletionDate="), 0u) << info;
  }
}

// A new account may have no data folder at all: installing for this user
// makes it (only the user may read it) and the plug-in folder below it.
TEST_F(HeadlessInstall, InstallsForOneUserWhoseDataFolderDoesNotExistYet) {
  AddHost(std::string(ZV_BIN_DIR) + "/pdfhost");
  fs::remove_all(dir / "home/.local");
  WriteText(dir / "install.txt", "answer Continue Mode=0\nanswer Install\nanswer Quit StartAcrobat=0\n");
  ProgramRun install = RunIn(dir.path(), kInstaller, {"--headless", "--script", "install.txt"});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  EXPECT_TRUE(PathExists(UserPlugIns() + "/" + kBundleName + "/Info.plist"));
  EXPECT_EQ(ModeOf(dir / "home/.local/share"), 0700u);
}

// "Open the plug-in folder" on a new account makes the folder as an install
// does (the missing data folder first, by the user) before it is opened;
// headless, the opening itself is refused, as every start of a program is.
TEST_F(HeadlessInstall, OpeningThePlugInFolderOfANewAccountMakesItFirst) {
  AddHost(std::string(ZV_BIN_DIR) + "/pdfhost");
  fs::remove_all(dir / "home/.local");
  WriteText(dir / "open.txt", "answer Continue Mode=2\nanswer \"Open folder\"\nanswer OK\n");
  ProgramRun open = RunIn(dir.path(), kInstaller, {"--headless", "--script", "open.txt"});
  EXPECT_EQ(open.err.find("creating folder"), std::string::npos) << open.out << open.err;
  EXPECT_TRUE(fs::is_directory(UserPlugIns())) << open.out << open.err;
  EXPECT_EQ(ModeOf(dir / "home/.local/share"), 0700u);
  EXPECT_EQ(ModeOf(UserPlugIns()), 0755u);
  EXPECT_NE(open.err.find("The plug-in folder could not be opened"), std::string::npos) << open.err;
}

// Headless, nothing waits for a person: a dialog no step answers fails the
// run at once, and so do a wrong answer, a step the installer has no use for
// and a headless run without a script.
TEST_F(HeadlessInstall, ADialogWithoutAnAnswerOrAWrongStepFailsTheRun) {
  AddHost(std::string(ZV_BIN_DIR) + "/pdfhost");
  struct Case {
    const char* script;
    const char* message;
  };
  for (const Case& c :
       {Case{"windows\n", "install.txt:1: the dialog \"Velmar Folidor Diri 5 Installer\" was left unanswered"},
        Case{"answer Continue Mode=0\n",
             "install.txt:1: the dialog \"Velmar Folidor Diri 5 Installer\" was left unanswered"},
        Case{"answer Continue Mode=7\n", "install.txt:1: answer: the radio buttons \"Mode\" have no value \"7\""},
        Case{"answer Continue\nanswer Install\nanswer Quit StartAcrobat=0\nanswer OK\n",
             "install.txt:4: answer: no dialog, alert or file panel came to take the answer \"OK\""},
        // A failure inside a dialog opened from another (Browse's panel, or
        // the alert refusing its choice, over the install dialog) ends them
        // all, and the run.
        Case{"answer Continue Mode=0\nanswer Browse...\nanswer Bogus\n",
             "install.txt:3: answer: the dialog has no button \"Bogus\""},
        Case{"answer Continue Mode=0\nanswer Open file=/bin/ls\nanswer Browse...\nanswer Bogus\n",
             "install.txt:4: answer: the dialog has no button \"Bogus\""},
        Case{"open in.pdf\n", "install.txt:1: the installer has no step \"open\""},
        Case{"answer Continue \"Mode=0\n", "install.txt: line 1: a quoted argument is not closed"}}) {
    WriteText(dir / "install.txt", c.script);
    ProgramRun r = RunIn(dir.path(), kInstaller, {"--headless", "--script", "install.txt"});
    EXPECT_EQ(r.status, 1) << c.script << r.err;
    EXPECT_NE(r.err.find(std::string("VelmarFolidorPlus5-installer: ") + c.message), std::string::npos)
        << c.script << r.err;
    fs::remove_all(UserPlugIns());
  }
  ProgramRun bare = RunIn(dir.path(), kInstaller, {"--headless"});
  EXPECT_EQ(bare.status, 2) << bare.err;
  EXPECT_NE(bare.err.find("--headless needs --script FILE"), std::string::npos) << bare.err;
  ProgramRun help = RunIn(dir.path(), kInstaller, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: VelmarFolidorPlus5-installer [--headless] [--script FILE]"), std::string::npos)
      << help.out;
}

}  // namespace
