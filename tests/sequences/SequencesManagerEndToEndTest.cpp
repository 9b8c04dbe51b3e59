// The sequences manager in pdfhost, headless: the sequences dialog's Manage
// button opens the manage page, every tab builds its page (pictures of the six
// pages), the backup page writes a dated backup, the export choice E4 opens
// the backup page, and Open file on the files page opens the PDF in a window
// once the manager has closed and the idle procedure ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/xml/ZvCabXML.h"

namespace {

// A library of one category holding a stick-on sequence that refers to the file.
std::string LibraryReferring(const std::string& file) {
  ZvCabPtr root(ZvCabNewInner());
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatOneCommand);
  ZvCabPutAtom(record, "Command", ASAtomFromString("StickOnPages"));
  ZvCabPutStringCopy(record, "Params:Path", file.c_str());
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  ZvCabPutCabAnon(list, record);
  SZvCab* memory = ZvCabNewInner();
  CmdItemSetCategory(memory, kCmdCatVFCatCollection);
  ZvCabPutStringCopy(memory, "0:Name", "My sequences");
  ZvCabPutAtom(memory, "0:Category", ASAtomFromString("VFCmdCollection_V1"));
  ZvCabPutStringCopy(memory, "0:Item:0:Name", "Stamp");
  ZvCabPutCab(memory, "0:Item:0:Item", list);
  ZvCabPutCab(root.get(), "Memory", memory);
  return ZvCabToXMLString(root.get());
}

TEST(SequencesManagerEndToEnd, ManageTabsBackupAndOpenFile) {
  const std::string folder = TestFolder("seq-manager");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  MakeNumberedTextPdf(folder + "/referred.pdf", 3, 612, 792);
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplusmemory5.xml") << LibraryReferring(folder + "/referred.pdf");
  const std::string shot = std::string("shot ") + ZV_BIN_DIR + "/sequences-manager-";
  std::string out;
  const int status = RunPdfhostScriptIn(
      folder,
      "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Manage...\n" + shot +
          "manage.png\nwindows\nlayout\nanswer Files\n" + shot + "files.png\nanswer Collect\n" + shot +
          "collect.png\nanswer Report\n" + shot + "report.png\nanswer Backup\n" + shot +
          "backup.png\nanswer \"Back up now\" Backup:Mode=1\n"
          "answer \"Back up now\" Backup:Mode=2\nanswer Save file=mine.xml\nanswer Restore\n" +
          shot +
          "restore.png\nwindows\nanswer Restore... Restore:Overwrite=1\nanswer Close\n"
          "press \"Import and Export...\"\nanswer OK Import=0 ExportType=E4\nwindows\nanswer Close\n"
          "press Manage...\nanswer Files\n"
          "answer @\"Sequences manager\" \"Open file\" 42=\"referred.pdf (1)\"\nidle 20\nsaveas opened.pdf\n",
      &out);
  ASSERT_EQ(status, 0) << out;
  // Manage first; E4 on the backup page.
  const std::size_t manage = out.find("Delete category");
  ASSERT_NE(manage, std::string::npos) << out;
  EXPECT_NE(out.find("Back up now", out.find("window \"Sequences manager\"", manage + 1)), std::string::npos) << out;
  EXPECT_NE(out.find("The backup was written into the folder of automatic backups."), std::string::npos) << out;
  // The backup into a file holds every part; no identity without its preference.
  EXPECT_EQ(RunCommand("xmllint --noout '" + folder + "/mine.xml'"), 0);
  ZvCabPtr mine(ZvCabReadFromZvFileName(ZvFileNamePtr(NewZvFileNameFromUtf8((folder + "/mine.xml").c_str())).get(),
                                        kZvfopenDefault, nullptr));
  ASSERT_TRUE(mine);
  EXPECT_EQ(CmdItemCategoryOf(mine.get()), kCmdCatVFBackup);
  for (const char* part : {"Sequences:Memory", "PageSize", "Main", "Info:Time", "Info:Provider"})
    EXPECT_TRUE(ZvCabKnown(mine.get(), part)) << part;
  EXPECT_STREQ(ZvCabGetString(mine.get(), "Info:Reason"), "Backup into a file on request");
  EXPECT_FALSE(ZvCabKnown(mine.get(), "Info:Host"));
  // The restore page lists the automatic backup with its date and reads its
  // reason; restoring it (replacing) writes a backup first and says so.
  EXPECT_NE(out.find("Backup on request"), std::string::npos) << out;
  EXPECT_NE(out.find("The restore is complete. Sequences imported: 1. "), std::string::npos) << out;
  // The idle procedure opened the referred file in front (3 pages; in.pdf has 2).
  std::string pages;
  EXPECT_EQ(RunCommand("qpdf --show-npages '" + folder + "/opened.pdf'", &pages), 0);
  EXPECT_EQ(pages, "3\n");
  int backups = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/data/Velmar/Backup/vfplusmemory5"))
    if (entry.is_regular_file()) {
      ++backups;
      EXPECT_EQ(RunCommand("xmllint --noout '" + entry.path().string() + "'"), 0);
    }
  EXPECT_GE(backups, 1);
  for (const char* page : {"manage", "files", "collect", "report", "backup", "restore"})
    EXPECT_TRUE(std::filesystem::exists(std::string(ZV_BIN_DIR) + "/sequences-manager-" + page + ".png")) << page;
}

// Write report... and Back up now into a folder that does not exist, also
// at the end of a path of 4,400 bytes (which the file panel once turned into
// a cancel, so that nothing was written and nothing said): the alert names
// the cause and the press is refused, so the script fails (pdfhost
// exits with 1) instead of passing for done.
TEST(SequencesManagerEndToEnd, AReportOrBackupThatCannotBeWrittenFailsTheScript) {
  const std::string folder = TestFolder("seq-manager-unwritten");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  std::string deep;
  for (int i = 0; i < 44; ++i) deep += std::string(99, 'p') + "/";
  struct Case {
    const char* what;
    std::string steps;
    std::string file;
    const char* cause;
  } const cases[] = {
      {"the report", "answer Report\nanswer \"Write report...\" Report:Mode=1\nanswer Save file=missing/report.txt\n",
       "missing/report.txt", "the folder does not exist"},
      {"the backup", "answer Backup\nanswer \"Back up now\" Backup:Mode=2\nanswer Save file=missing/backup.xml\n",
       "missing/backup.xml", "the folder does not exist"},
      {"a report to a path of 4,400 bytes",
       "answer Report\nanswer \"Write report...\" Report:Mode=1\nanswer Save file=" + deep + "report.txt\n",
       deep + "report.txt", "the folder does not exist"},
      {"a backup to a path of 4,400 bytes",
       "answer Backup\nanswer \"Back up now\" Backup:Mode=2\nanswer Save file=" + deep + "backup.xml\n",
       deep + "backup.xml", "the folder does not exist"},
  };
  for (const Case& c : cases) {
    std::string out;
    const int status = RunPdfhostScriptIn(
        folder, "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Manage...\n" + c.steps + "answer Close\n", &out);
    EXPECT_NE(status, 0) << c.what << ": " << out;
    EXPECT_NE(out.find("Nothing was written to"), std::string::npos) << c.what << ": " << out;
    EXPECT_NE(out.find(c.cause), std::string::npos) << c.what << ": " << out;
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + c.file.substr(0, c.file.find('/')))) << c.what;
  }
}

// A headless run starts no other program: Write report... writes the report
// and does not ask whether to open it (its default, yes, started the
// desktop's opener). An opener on the PATH that would leave a mark stays
// unstarted.
TEST(SequencesManagerEndToEnd, AHeadlessReportStartsNoProgram) {
  const std::string folder = TestFolder("seq-manager-no-opener");
  MakeNumberedTextPdf(folder + "/in.pdf", 1, 612, 792);
  std::filesystem::create_directories(folder + "/bin");
  const std::string opener = folder + "/bin/xdg-open";
  std::ofstream(opener) << "#!/bin/sh\ntouch '" << folder << "/opened-by-xdg-open'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  setenv("PATH", (folder + "/bin:" + oldPath).c_str(), 1);
  std::string out;
  const int status = RunPdfhostScriptIn(folder,
                                        "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Manage...\n"
                                        "answer Report\nanswer \"Write report...\" Report:Mode=1\n"
                                        "answer Save file=report.txt\nanswer Close\n",
                                        &out);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(std::filesystem::exists(folder + "/report.txt"));
  EXPECT_EQ(out.find("Open it now?"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(folder + "/opened-by-xdg-open"));
}

}  // namespace

namespace {

TEST(SequencesManagerEndToEnd, ThePagesChoicesAreOfferedAgainInTheSameRun) {
  const std::string folder = TestFolder("seq-manager-values");
  MakeNumberedTextPdf(folder + "/in.pdf", 1, 612, 792);
  std::string out;
  // The report mode chosen before the manager closed is chosen when it opens again.
  const int status = RunPdfhostScriptIn(folder,
                                        "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Manage...\n"
                                        "answer Report\nanswer Backup Report:Mode=2\nanswer Close\n"
                                        "press Manage...\nanswer Report\nwindows\nanswer Close\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("radio Report:Mode \"The sequences with their commands\" on value=2"), std::string::npos) << out;
  EXPECT_NE(out.find("radio Report:Mode \"The names of the sequences in each category\" off value=1"),
            std::string::npos)
      << out;
}

}  // namespace
