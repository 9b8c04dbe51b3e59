// The sequences manager's library work on a fixture library: the files
// report and tree (references of each kind of command, also nested and in
// page sizes, ignored records left out), changing a missing folder, collect
// (same-named files, refused names, the stored library unchanged) and the
// restore of the collected folder after it moved, and the restores by kind of
// file (refusals change nothing; replacing restores write a backup first).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/xml/ZvCabXML.h"
#include "host/HostView.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesBackupRestore.h"
#include "sequences/SequencesFiles.h"
#include "sequences/SequencesReport.h"
#include "tests/support/CpuTime.h"

namespace {

// A folder that is not on disk. It is written without a closing slash because the code under test
// is given it, and compared with it, in that form.
constexpr char kGone[] = "/nonexistent-vf/old";

// Builds one command the way the library stores it: the command's name as an atom beside its
// "Params" cab. The params are handed over as a raw pointer that callers do not free or use again,
// so one params cab must not go into two records.
SZvCab* Record(const char* command, SZvCab* params) {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatOneCommand);
  ZvCabPutAtom(record, "Command", ASAtomFromString(command));
  ZvCabPutCab(record, "Params", params);
  return record;
}

// Joins records into a command list. They are added without names and so get the keys 0, 1, 2 in
// the order given, which is why the tests can fetch the second record with ZvCabGetCabNumKey(list,
// 1).
SZvCab* List(std::initializer_list<SZvCab*> records) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  for (SZvCab* r : records) ZvCabPutCabAnon(list, r);
  return list;
}

SZvCab* Params() { return ZvCabNewInner(); }

// Sets one path and returns the same cab, so a call can stand inside Record(). The key may itself
// be a path: "Fields:1:Path" makes the nested cabs, and once wrapped in a record it is read back
// as "Params:Fields:1:Path".
SZvCab* WithPath(SZvCab* params, const char* key, const std::string& path) {
  ZvCabPutStringCopy(params, key, path.c_str());
  return params;
}

// Stores a nameless page size with a background file under the key, so the file's path ends one
// level deeper than with WithPath: key "Page" is read back as "Params:Page:Path".
SZvCab* WithBackground(SZvCab* params, const char* key, const std::string& path) {
  ZvCabPutCab(params, key, NewPageSizeBackgroundFromUtf8Path(nullptr, path.c_str(), 0, 0, 1, true));
  return params;
}

// A file that cannot be opened gives an empty string and no error, so a test that must tell a
// missing file from an empty one checks for its existence as well.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "a-a" into "aa-aa" and stops. The searched text must not
// be empty, since an empty one matches at any position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Runs each test on an emptied sequence library and puts the former content back afterwards. The
// library and the page sizes are stores shared by the whole process, so whatever a test adds to
// them must be undone here or in the test itself. Tests fill the library through the VFMemory
// calls, run the code under test, and then read copies back with StoredList() or a fresh copy of
// the collection.
class SequencesManagerTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InitVFCommands();
    // The folder is named after the running test, so tests do not find each other's files.
    folder_ = ShellTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The copy has to be taken before Empty(), or TearDown() would put back an empty library.
    saved_ = VFMemoryGetCategoryCollectionCopy();
    Empty();
  }
  void TearDown() override {
    // The library is cleared first so that nothing the test stored is left when the saved copy
    // goes back in.
    Empty();
    {
      // The braces end the write before the page sizes are changed and saved below.
      VFMemoryWrite write;
      ZvCabCopy(saved_.get(), write.cab());
      write.Store();
    }
    // Page sizes lie outside the saved library copy, so the one MakeFixture() adds is removed by
    // name. This also runs after tests that never added it.
    PageSizeCollectionDeleteByName(GetSystemDefaultPageSizeCollection(), "Letterhead");
    SaveSystemDefaultPageSizeCollection();
    CocoaTest::TearDown();
  }
  // Empties the library through a write of its own. It must not be called while another
  // VFMemoryWrite is in use, which is why callers close theirs in a block first.
  static void Empty() {
    VFMemoryWrite write;
    ZvCabPersistMakeWritableEmpty(write.cab());
    write.Store();
  }
  // The fixture library: references of each kind, in a missing folder and in
  // the test's folder.
  void MakeFixture() {
    // These two files exist; the paths below kGone do not. The fixture thus has both a folder that
    // is there and one that is missing.
    MakeNumberedTextPdf(folder_ + "/insert.pdf", 1, 612, 792);
    MakeNumberedTextPdf(folder_ + "/field1.pdf", 1, 612, 792);
    const std::string gone = kGone;
    const ASAtom work = VFMemoryGetOrAddCategoryByName("Work", false);
    // ASSERT can be used here because the method returns void, but a failure leaves only
    // MakeFixture(), not the test that called it.
    ASSERT_TRUE(VFMemoryAddItem2(work, "Nup on letterhead",
                                 List({Record("Nup", WithBackground(Params(), "Page", gone + "/back.pdf"))}), nullptr));
    // Field 1 lies in the test's folder between two fields in the missing one, so a folder change
    // has to pass over it and still reach field 2.
    SZvCab* fields = Params();
    WithPath(fields, "File", gone + "/data.csv");
    WithPath(fields, "Fields:0:Path", gone + "/f0.pdf");
    WithPath(fields, "Fields:1:Path", folder_ + "/field1.pdf");
    WithPath(fields, "Fields:2:Path", gone + "/f2.pdf");
    ASSERT_TRUE(VFMemoryAddItem2(work, "Mail merge", List({Record("VariableData", fields)}), nullptr));
    // A condition holding an insert of a file; an ignored stick-on; a blank
    // insert whose file is kept only for the file action.
    SZvCab* insert = WithPath(Params(), "Path", folder_ + "/insert.pdf");
    // The action decides whether the path counts: this insert uses its file, while the "Blank" one
    // further down carries a path that the folder change is expected to drop.
    ZvCabPutAtom(insert, "Action", ASAtomFromString("File"));
    SZvCab* condition = Params();
    // The insert sits in a command list inside the condition's parameters, so it is found only by
    // a scan that goes down into nested lists.
    ZvCabPutCab(condition, "Subcommands", List({Record("InsertBlanks", insert)}));
    SZvCab* ignored = Record("StickOnPages", WithPath(Params(), "Path", "/nonexistent-vf/ignored.pdf"));
    // The flag belongs to the record itself, beside "Command" and "Params", and not to the
    // parameters.
    ZvCabPutBool(ignored, "Ignore", true);
    SZvCab* blank = WithPath(Params(), "Path", gone + "/unused.pdf");
    ZvCabPutAtom(blank, "Action", ASAtomFromString("Blank"));
    ASSERT_TRUE(VFMemoryAddItem2(
        work, "Cover", List({Record("Condition", condition), ignored, Record("InsertBlanks", blank)}), nullptr));
    const ASAtom art = VFMemoryGetOrAddCategoryByName("Art", false);
    // Only "DIPath" is set here, with no "Path", so the reference is found only if the
    // device-independent path is read as well.
    ASSERT_TRUE(VFMemoryAddItem2(
        art, "Stamp", List({Record("StickOnPages", WithPath(Params(), "DIPath", gone + "/art.pdf"))}), nullptr));
    SZvCab* sizes = GetSystemDefaultPageSizeCollection();
    ASSERT_TRUE(PageSizeCollectionAddOrReplace(
        sizes, NewPageSizeBackgroundFromUtf8Path("Letterhead", (gone + "/letterhead.pdf").c_str(), 0, 0, 1, false)));
    SaveSystemDefaultPageSizeCollection();
  }
  // Writes the files report, or another mode, to disk and returns its text with the test's folder
  // shown as <DIR>, so that it can be compared with a stored text wherever the tests run. The
  // checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
  std::string Report(int mode) {
    const std::string path = folder_ + "/report.txt";
    {
      ZvFileNamePtr name(NewZvFileNameFromUtf8(path.c_str()));
      char error[200] = "";
      ZvOpenFilePtr file(OpenZvFileToWrite(name.get(), error, sizeof error));
      EXPECT_TRUE(file) << error;
      EXPECT_TRUE(SequencesWriteReport(file.get(), mode));
      // release() gives up the pointer so that the file is not closed a second time at the end of
      // the block. The close must come before ReadWhole(), or text still in a buffer could be
      // missing from what is read.
      EXPECT_EQ(CloseAndDestroyZvFile(file.release()), 1);
    }
    return Replaced(ReadWhole(path), folder_, "<DIR>");
  }
  // Returns a copy of a stored sequence as it is at the time of the call, so it must be called
  // after the change to be checked. The copy is owned by lists_, which keeps the returned pointer
  // valid until the test ends, even when later calls add more copies.
  SZvCab* StoredList(const char* category, const char* name) {
    lists_.emplace_back(VFMemoryGetItemCopyByCategoryString(category, name));
    return lists_.back().get();
  }
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // when its path is returned.
  std::string WriteXML(const char* name, SZvCab* cab) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << ZvCabToXMLString(cab);
    return path;
  }
  std::string folder_;
  // The library as it was before the test; read again only in TearDown().
  ZvCabPtr saved_;
  // Owners of the copies StoredList() hands out as raw pointers.
  std::vector<ZvCabPtr> lists_;
};

TEST_F(SequencesManagerTest, FilesReportListsEveryReferenceByFolderAndFile) {
  MakeFixture();
  // The whole text is compared, so a change to the order, the headings or the wording of the
  // report needs a new golden file too.
  EXPECT_EQ(Report(kSequencesReportFiles),
            ReadWhole(std::string(ZV_SOURCE_DIR) + "/tests/sequences/golden/report-files.txt"));
  // The tree's items: a missing folder flagged and not existing, a file with
  // its references collapsed below it.
  SZvCab* result = nullptr;
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  ZvCabPtr items(SequencesFilesMakeItemList(library.get(), GetSystemDefaultPageSizeCollection(), &result));
  // The second result comes back through the out-parameter; it is put into an owner at once so
  // that it is freed even if a check below ends the test.
  ZvCabPtr tree(result);
  SZvCab* folder = ZvCabGetCabNumKey(items.get(), 1);
  EXPECT_STREQ(ZvCabGetString(folder, "D"), kGone);
  // The default is the opposite of what is expected, so an entry without the key fails the check
  // instead of passing by accident. The zero defaults below work the same way.
  EXPECT_FALSE(ZvCabGetBool(folder, "E", true));
  SZvCab* file = ZvCabGetCabNumKey(items.get(), 2);
  EXPECT_EQ(ZvCabGetInt(file, "I", 0), -3);
  EXPECT_NE(ZvCabGetPointerNamedType(file, "K", "ZvCab"), nullptr);
  SZvCab* reference = ZvCabGetCabNumKey(items.get(), 3);
  EXPECT_EQ(ZvCabGetInt(reference, "I", 0), -4);
  EXPECT_EQ(ZvCabGetInt(tree.get(), "B", 0), 7);
  EXPECT_EQ(ZvCabGetInt(tree.get(), "A", 0), 2);
}

// A stored record may number a data-merge field 999999999 (an import or a
// restore brings it): the scan walks the fields the record holds, so the
// files report and the tree cost a step per field, and both fields' files
// are listed.
TEST_F(SequencesManagerTest, FilesScanWalksTheFieldsARecordHolds) {
  SZvCab* fields = Params();
  WithPath(fields, "Fields:0:Path", std::string(kGone) + "/near.pdf");
  WithPath(fields, "Fields:999999999:Path", std::string(kGone) + "/far.pdf");
  ASSERT_TRUE(VFMemoryAddItem2(VFMemoryGetOrAddCategoryByName("Work", false), "Far field",
                               List({Record("VariableData", fields)}), nullptr));
  // Processor time of this thread is measured, not time on the clock, so a busy machine does not
  // fail the test. The span covers both scans, the report's and the tree's; counting up to the
  // highest field number would take about a thousand million steps in each.
  const double before = ThreadCpuSeconds();
  const std::string report = Report(kSequencesReportFiles);
  SZvCab* result = nullptr;
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  ZvCabPtr items(SequencesFilesMakeItemList(library.get(), nullptr, &result));
  ZvCabPtr tree(result);
  EXPECT_LT(ThreadCpuSeconds() - before, 5.0) << "a step per field, not per number up to the highest";
  EXPECT_NE(report.find("near.pdf"), std::string::npos) << report;
  EXPECT_NE(report.find("far.pdf"), std::string::npos) << report;
  EXPECT_EQ(ZvCabGetInt(tree.get(), "B", 0), 2);
}

TEST_F(SequencesManagerTest, ALibraryWithoutReferencesShowsOnlyTheNoFilesHeading) {
  ASSERT_TRUE(VFMemoryAddItem2(VFMemoryGetOrAddCategoryByName("Work", false), "Plain", List({Record("Nup", Params())}),
                               nullptr));
  // Equality with the heading and one line end also proves that nothing follows it, such as an
  // empty folder or file entry.
  EXPECT_EQ(Report(kSequencesReportFiles), std::string(GetSystemMessage("uivf.seq.rpt.12")) + "\n");
}

TEST_F(SequencesManagerTest, ChangingAMissingFolderRepointsSequencesAndPageSizes) {
  MakeFixture();
  // This folder is never made: the change rewrites the stored paths and does not need the new
  // place to exist.
  const std::string now = folder_ + "/moved";
  {
    VFMemoryWrite write;
    // The old folder is given without a closing slash and the new one with it, and the results
    // must still have exactly one: "/nonexistent-vf/old/back.pdf" becomes "<test
    // folder>/moved/back.pdf". The page sizes are passed as the live collection, so they change in
    // place, while the sequences change in the write's cab.
    const SFindAllFilesChanges changes =
        UpdateSequencesForSingleNewFile(write.cab(), GetSystemDefaultPageSizeCollection(), kGone, (now + "/").c_str(),
                                        kFindAllFilesReplaceFolder, write.cab());
    // Without the store the checks below would read the old paths, since StoredList() copies from
    // the stored library.
    write.Store();
    EXPECT_EQ(changes.sequences, 4);
    EXPECT_EQ(changes.pageSizes, 1);
  }
  const std::string label = kRepointedRecordRequirement;
  SZvCab* nup = ZvCabGetCabNumKey(StoredList("Work", "Nup on letterhead"), 0);
  EXPECT_EQ(std::string(ZvCabGetString(nup, "Params:Page:Path")), now + "/back.pdf");
  // The requirement is put on the repointed record only for some commands: the Nup gets it, the
  // data merge and the stick-on below do not.
  EXPECT_EQ(std::string(ZvCabGetString(nup, "Requires")), label);
  SZvCab* merge = ZvCabGetCabNumKey(StoredList("Work", "Mail merge"), 0);
  EXPECT_EQ(std::string(ZvCabGetString(merge, "Params:File")), now + "/data.csv");
  EXPECT_EQ(std::string(ZvCabGetString(merge, "Params:Fields:2:Path")), now + "/f2.pdf");
  // This field's file was not in the missing folder, so its path must come through unchanged
  // although its neighbours moved.
  EXPECT_EQ(std::string(ZvCabGetString(merge, "Params:Fields:1:Path")), folder_ + "/field1.pdf");
  EXPECT_EQ(ZvCabGetString(merge, "Requires"), nullptr) << "not for variable data";
  SZvCab* stamp = ZvCabGetCabNumKey(StoredList("Art", "Stamp"), 0);
  // The new path is written as "Path" and the old "DIPath" is removed, so the record does not go
  // on naming two different files.
  EXPECT_EQ(std::string(ZvCabGetString(stamp, "Params:Path")), now + "/art.pdf");
  EXPECT_FALSE(ZvCabKnown(stamp, "Params:DIPath"));
  EXPECT_EQ(ZvCabGetString(stamp, "Requires"), nullptr) << "not for stick-on";
  // The blank insert keeps no file; the ignored record is left alone.
  SZvCab* cover = StoredList("Work", "Cover");
  // Records keep their numbers: 0 is the condition, 1 the ignored stick-on and 2 the blank insert.
  EXPECT_FALSE(ZvCabKnown(ZvCabGetCabNumKey(cover, 2), "Params:Path"));
  EXPECT_STREQ(ZvCabGetString(ZvCabGetCabNumKey(cover, 1), "Params:Path"), "/nonexistent-vf/ignored.pdf");
  SZvCab* letterhead = nullptr;
  // The walk returns true each time and so goes to the end. The pointer it keeps leads into the
  // live collection, not into a copy. Sizes may have no name, hence the test for null.
  ForEachSubCab(GetSystemDefaultPageSizeCollection(), [&](const char*, SZvCab* size) {
    const char* name = PageSizeCabGetName(size);
    if (name && std::string(name) == "Letterhead") letterhead = size;
    return true;
  });
  ASSERT_NE(letterhead, nullptr);
  EXPECT_EQ(std::string(ZvCabGetString(letterhead, "Path")), now + "/letterhead.pdf");
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  ZvCabPtr tree(VFCommandListFindAllFiles(library.get(), GetSystemDefaultPageSizeCollection()));
  // A second scan of the changed library and page sizes must no longer list the old folder. The
  // loop ends at the first number that has no entry.
  for (ASInt32 i = 0; SZvCab* entry = ZvCabGetCabNumKey(tree.get(), i); ++i)
    EXPECT_STRNE(ZvCabGetString(entry, "D"), kGone);
}

TEST_F(SequencesManagerTest, CollectCopiesSameNamedFilesAndTheMovedFolderRestoresToItsNewPlace) {
  // Two different folders hold a file of the same name, so the copies would collide in the one
  // folder that collect writes.
  for (const char* sub : {"a", "b"}) {
    std::filesystem::create_directories(folder_ + "/" + sub);
    MakeNumberedTextPdf(folder_ + "/" + sub + "/x.pdf", 1, 612, 792);
  }
  const ASAtom work = VFMemoryGetOrAddCategoryByName("Work", false);
  ASSERT_TRUE(VFMemoryAddItem2(
      work, "First", List({Record("StickOnPages", WithPath(Params(), "Path", folder_ + "/a/x.pdf"))}), nullptr));
  ASSERT_TRUE(VFMemoryAddItem2(
      work, "Second", List({Record("StickOnPages", WithPath(Params(), "Path", folder_ + "/b/x.pdf"))}), nullptr));
  ZvCabPtr before(VFMemoryGetCategoryCollectionCopy());

  CollectShellMessages messages;
  // The first name would lead into the folder "a" made above, the others to the parent or to the
  // chosen folder itself. All three must be refused before anything is written.
  for (const char* bad : {"a/b", "..", "."}) {
    EXPECT_FALSE(SequencesCollectInto(folder_.c_str(), bad)) << bad;
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/a/b/collect.xml")) << bad;
  }
  ASSERT_TRUE(SequencesCollectInto(folder_.c_str(), "Coll"));
  const std::string coll = folder_ + "/Coll";
  EXPECT_TRUE(std::filesystem::exists(coll + "/x.pdf"));
  EXPECT_TRUE(std::filesystem::exists(coll + "/x-2.pdf"));
  EXPECT_FALSE(SequencesCollectInto(folder_.c_str(), "Coll")) << "the folder exists now";
  const std::vector<std::string> texts = messages.Texts();
  // The success text is the fifth of the six messages, so four come before it and one after it. A
  // change that adds or drops a message in any of these calls shifts the index.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[4], "The files were collected into \"" + coll + "\".");
  EXPECT_EQ(RunCommand("xmllint --noout '" + coll + "/collect.xml'"), 0);
  bool damaged = true;
  const std::string xml = ReadWhole(coll + "/collect.xml");
  ZvCabPtr backup(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
  ASSERT_TRUE(backup);
  EXPECT_EQ(CmdItemCategoryOf(backup.get()), kCmdCatVFBackup);
  EXPECT_STREQ(ZvCabGetString(backup.get(), "Info:Reason"), GetSystemMessage("uivf.seq.backup.reason.collect"));
  EXPECT_EQ(std::string(ZvCabGetString(backup.get(), "Info:Collected:ToDir")), coll);
  EXPECT_EQ(ZvCabGetInt(backup.get(), "Info:Collected:TotalFiles", 0), 2);
  ZvCabPtr after(VFMemoryGetCategoryCollectionCopy());
  EXPECT_TRUE(ZvCabIdentical(before.get(), after.get())) << "collect leaves the stored library";

  // The folder moves; its restore (replacing) points the sequences at it.
  const std::string moved = folder_ + "/Moved";
  // collect.xml still names the old folder, which is gone after the renaming. The restored paths
  // can therefore be right only if they are built from the folder given in the choice.
  std::filesystem::rename(coll, moved);
  SSequencesRestoreChoice choice;
  choice.overwrite = true;
  choice.collectedFolder = moved.c_str();
  ASSERT_TRUE(SequencesRestoreFromFile(nullptr, (moved + "/collect.xml").c_str(), choice));
  std::vector<std::string> paths;
  for (const char* name : {"First", "Second"})
    paths.push_back(ZvCabGetString(ZvCabGetCabNumKey(StoredList("Work", name), 0), "Params:Path"));
  // Which sequence gets "x.pdf" and which "x-2.pdf" is left open, so the paths are sorted before
  // they are compared. "x-2.pdf" comes first because '-' sorts before '.'.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{moved + "/x-2.pdf", moved + "/x.pdf"}));
}

// Collect copies the file a link names (never the link), writes only inside
// the chosen folder however long its path (a path of about 1,000 bytes was
// cut, and the copies went to a sibling folder), and refuses a folder path
// the system cannot take, naming the cause, without making anything.
TEST_F(SequencesManagerTest, CollectCopiesWhatLinksNameAndWritesOnlyInsideTheChosenFolder) {
  std::filesystem::create_directories(folder_ + "/src");
  MakeNumberedTextPdf(folder_ + "/src/real.pdf", 1, 612, 792);
  std::filesystem::create_symlink(folder_ + "/src/real.pdf", folder_ + "/src/linked.pdf");
  const ASAtom work = VFMemoryGetOrAddCategoryByName("Work", false);
  ASSERT_TRUE(VFMemoryAddItem2(work, "Linked",
                               List({Record("StickOnPages", WithPath(Params(), "Path", folder_ + "/src/linked.pdf"))}),
                               nullptr));
  // Parent folders whose paths end near 1,000 bytes and far past the limit.
  auto deep = [&](std::size_t bytes, char letter) {
    // Adds parts of 101 bytes, slash included, and then one part of 'e' that fills up to the exact
    // length. With a test folder of 60 bytes and 995 wanted, nine parts give 969, and a slash with
    // 25 letters gives 995. No added name is longer than 100 bytes, so only the length of the
    // whole path can be the reason for a refusal.
    std::string path = folder_;
    while (path.size() + 101 < bytes) path += "/" + std::string(100, letter);
    if (path.size() + 1 < bytes) path += "/" + std::string(bytes - path.size() - 1, 'e');
    return path;
  };
  // The parents are made 5 bytes shorter than the named length because "/Coll" is added to them,
  // so the target folder's path has exactly 1,000 or 4,400 bytes.
  struct Case {
    const char* what;
    std::string parent;
    bool collected;
  } const cases[] = {
      {"a short path", folder_, true},
      {"a path of about 1,000 bytes", deep(1000 - 5, 'd'), true},
      {"a path of 4,400 bytes", deep(4400 - 5, 'f'), false},
  };
  for (const Case& c : cases) {
    // The refused parent is not made: the system would not take a path of that length here either,
    // and the check below needs to see that collect left nothing behind.
    if (c.collected) std::filesystem::create_directories(c.parent);
    const std::string target = c.parent + "/Coll";
    std::vector<std::string> texts;
    {
      CollectShellMessages messages;
      EXPECT_EQ(SequencesCollectInto(c.parent.c_str(), "Coll"), c.collected) << c.what;
      texts = messages.Texts();
    }
    if (!c.collected) {
      // This is the first part of the refused path, so even a chain of folders given up halfway
      // would show here.
      EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + std::string(100, 'f'))) << c.what << ": nothing made";
      ASSERT_FALSE(texts.empty()) << c.what;
      EXPECT_NE(texts.back().find("too long"), std::string::npos) << texts.back();
      continue;
    }
    const std::string copy = target + "/linked.pdf";
    // is_symlink looks at the entry itself, while is_regular_file follows a link to its target.
    // The second check alone would also pass for a link.
    EXPECT_FALSE(std::filesystem::is_symlink(copy)) << c.what << ": a copy, not a link";
    EXPECT_TRUE(std::filesystem::is_regular_file(copy)) << c.what;
    EXPECT_EQ(ReadWhole(copy), ReadWhole(folder_ + "/src/real.pdf")) << c.what;
    EXPECT_TRUE(std::filesystem::exists(target + "/collect.xml")) << c.what;
    // Nothing beside the chosen folder: its parent holds only it.
    std::vector<std::string> beside;
    // The names let through are those the test itself puts below its folder. Anything else beside
    // "Coll" means that a copy went to a wrong place.
    for (const auto& entry : std::filesystem::directory_iterator(c.parent))
      if (entry.path().filename() != "Coll" && entry.path().filename() != "src" &&
          entry.path().filename() != std::string(100, 'd'))
        beside.push_back(entry.path().filename().string());
    EXPECT_TRUE(beside.empty()) << c.what << ": " << (beside.empty() ? "" : beside.front());
  }
}

// Collect takes every referenced path whole: a file named only by a
// device-independent path of over 1,000 bytes is copied and its reference
// pointed at the copy (such a path was cut by a fixed buffer, the file left
// out without a word and "The files were collected" said). A file that cannot
// be taken (it is missing) fails the run, naming it, after the others were
// copied and collect.xml was written.
TEST_F(SequencesManagerTest, CollectTakesLongPathsWholeAndFailsNamingWhatItLeftOut) {
  // Each step adds 121 bytes until at least 1,200 are reached, so the path ends between 1,200 and
  // 1,320 bytes: over 1,000, but still short enough for the system to make the folder.
  std::string deep = folder_;
  while (deep.size() < 1200) deep += "/" + std::string(120, 'd');
  std::filesystem::create_directories(deep);
  const std::string file = deep + "/far.pdf";
  MakeNumberedTextPdf(file, 1, 612, 792);
  const ASAtom work = VFMemoryGetOrAddCategoryByName("Work", false);
  ASSERT_TRUE(
      VFMemoryAddItem2(work, "Far", List({Record("StickOnPages", WithPath(Params(), "DIPath", file))}), nullptr));
  const std::string target = folder_ + "/Coll";
  {
    CollectShellMessages messages;
    ASSERT_TRUE(SequencesCollectInto(folder_.c_str(), "Coll"))
        << (messages.Texts().empty() ? "" : messages.Texts().back());
    EXPECT_EQ(messages.Texts().back(), FormatSystemMessage("uivf.seq.dlog.collect.74", {target}));
  }
  EXPECT_EQ(ReadWhole(target + "/far.pdf"), ReadWhole(file));
  const std::string xml = ReadWhole(target + "/collect.xml");
  EXPECT_NE(xml.find(target + "/far.pdf"), std::string::npos) << "the reference points at the copy";

  const std::string gone = folder_ + "/gone.pdf";
  ASSERT_TRUE(
      VFMemoryAddItem2(work, "Gone", List({Record("StickOnPages", WithPath(Params(), "Path", gone))}), nullptr));
  std::vector<std::string> texts;
  {
    CollectShellMessages messages;
    // The library now holds both "Far" and "Gone", so one run meets a file it can copy and one it
    // cannot. It returns false although its folder and collect.xml are there, so false does not
    // mean that nothing was written.
    EXPECT_FALSE(SequencesCollectInto(folder_.c_str(), "Again"));
    texts = messages.Texts();
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find(FormatSystemMessage("uivf.seq.dlog.collect.79", {gone})), std::string::npos)
      << texts.back();
  // No message of the run may claim success, not just the last one.
  for (const std::string& text : texts) EXPECT_EQ(text.find("were collected into"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/Again/far.pdf")) << "the others are copied";
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/Again/collect.xml"));
}

// Two categories of one name are listed "Work" and "Work 2"; collect finds
// each reference's sequence through that caption, so the copies are pointed
// at in both (by name, the second category's sequence kept the old path).
TEST_F(SequencesManagerTest, CollectRepointsSequencesOfCategoriesWhoseNamesRepeat) {
  std::filesystem::create_directories(folder_ + "/src");
  const ASAtom first = VFMemoryGetOrAddCategoryByName("Work", false);
  // The category is added under an atom of its own, because asking for "Work" by name again would
  // give back the first one. Both sequences below are called "Stamp", so nothing but the category
  // tells them apart.
  const ASAtom second = VFMemoryAddCategory(ASAtomFromString("7"), "Work", false);
  ASSERT_NE(first, second);
  for (const auto& [category, file] : {std::pair{first, "one.pdf"}, std::pair{second, "two.pdf"}}) {
    MakeNumberedTextPdf(folder_ + "/src/" + file, 1, 612, 792);
    ASSERT_TRUE(VFMemoryAddItem2(category, "Stamp",
                                 List({Record("StickOnPages", WithPath(Params(), "Path", folder_ + "/src/" + file))}),
                                 nullptr));
  }
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  const std::string coll = folder_ + "/Coll";
  // DoCollect works on the library it is given and repoints the sequences in it. The checks
  // therefore look into this copy and not into the stored library.
  ASSERT_TRUE(DoCollect(library.get(), nullptr, coll.c_str()));
  for (const auto& [category, file] : {std::pair{first, "one.pdf"}, std::pair{second, "two.pdf"}}) {
    // The lookup goes by the category's atom, since its name would fit both.
    SZvCab* list = VFMemoryGetItemFromColl(category, "Stamp", library.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(ZvCabGetString(ZvCabGetCabNumKey(list, 0), "Params:Path")), coll + "/" + file)
        << ASAtomGetString(category);
  }
}

// The reasons of the automatic backups written so far.
std::vector<std::string> BackupReasons() {
  // Returns an empty list when there is no backup folder yet, and skips files that cannot be read
  // or carry no reason. The order is that of the directory walk, which is not fixed, so callers
  // search the list instead of relying on positions.
  std::vector<std::string> reasons;
  std::string folder;
  if (!MacGetOrCreateAppSupportBackupFolder(&folder)) return reasons;
  // The name is added without a slash, so the folder must come back with one at its end.
  const std::filesystem::path root = folder + "vfplusmemory5";
  if (!std::filesystem::exists(root)) return reasons;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string xml = ReadWhole(entry.path().string());
    bool damaged = true;
    ZvCabPtr cab(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
    const char* reason = cab ? ZvCabGetString(cab.get(), "Info:Reason") : nullptr;
    if (reason) reasons.push_back(reason);
  }
  return reasons;
}

// Restores one file of each kind over the same small library. Refused files must leave the library
// identical; accepted ones must replace it as a whole and leave an automatic backup with the
// reason for a replacing restore.
TEST_F(SequencesManagerTest, RestoresByKindOfFile) {
  const ASAtom work = VFMemoryGetOrAddCategoryByName("Work", false);
  ASSERT_TRUE(VFMemoryAddItem2(work, "Present", List({Record("Nup", Params())}), nullptr));
  // A library of one category "Old" with two sequences.
  ZvCabPtr items(ZvCabNewInner());
  for (const char* name : {"One", "Two"}) {
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "Name", name);
    ZvCabPutCab(entry, "Item", List({Record("Nup", Params())}));
    ZvCabPutCabAnon(items.get(), entry);
  }
  ZvCabPtr library(NewSingleMemberCategoryCollection(items.get(), "Old"));
  ZvCabPtr backup(NewBackupCabForVFBackup(library.get(), nullptr, nullptr, nullptr, nullptr, "fixture"));
  ZvCabPtr raw(ZvCabNewInner());
  // A copy is put in because the library itself stays in use for the backup and the export. This
  // makes the shape of the store file, with the collection under "Memory".
  ZvCabPutCab(raw.get(), "Memory", ZvCabDup(library.get()));
  ZvCabPtr history(List({Record("Nup", Params())}));
  // Turns the command list into a history list by overwriting the category List() has set; the
  // content stays that of a usable sequence, so the category alone can cause the refusal.
  CmdItemSetCategory(history.get(), kCmdCatHistoryList);
  ZvCabPtr single(Record("Nup", Params()));
  ZvCabPtr sizes(ZvCabNewInner());
  ZvCabPutCab(sizes.get(), "Sizes:0", NewPageSizeCabBlankPoints("Odd", false, 100, 200));
  ZvCabPutStringCopy(sizes.get(), "Sizes:0:Created", "D:20250101000000");

  struct Case {
    const char* name;
    std::string path;
    bool overwrite;
    bool restored;
    const char* message;  // the first message, or a key whose text it is
  } cases[] = {
      {"history", WriteXML("history.xml", history.get()), true, false, "uivf.seq.restore.single"},
      {"missing", folder_ + "/none.xml", true, false, "uivf.seq.2.8"},
      {"one command", WriteXML("single.xml", single.get()), true, false, nullptr},
      {"page sizes (declined)", WriteXML("sizes.xml", sizes.get()), true, false, "uivf.seq.dlog.collect.40"},
      {"backup", WriteXML("backup.xml", backup.get()), true, true, "uivf.seq.restore.confirm.4"},
      {"library export", WriteXML("library.xml", library.get()), true, true, "uivf.seq.restore.confirm.3"},
      {"store file", WriteXML("store.xml", raw.get()), true, true, "uivf.seq.restore.confirm.3"},
  };
  for (const Case& c : cases) {
    // An accepted case leaves "Old" in place of "Work", so each case has to start again from the
    // one sequence "Present".
    Empty();
    ASSERT_TRUE(VFMemoryAddItem2(VFMemoryGetOrAddCategoryByName("Work", false), "Present",
                                 List({Record("Nup", Params())}), nullptr));
    ZvCabPtr present(VFMemoryGetCategoryCollectionCopy());
    const std::size_t backupsBefore = BackupReasons().size();
    CollectShellMessages messages;
    SSequencesRestoreChoice choice;
    choice.overwrite = c.overwrite;
    EXPECT_EQ(SequencesRestoreFromFile(nullptr, c.path.c_str(), choice), c.restored) << c.name;
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_FALSE(texts.empty()) << c.name;
    // Without a key the case only asks that some message appeared, not which.
    if (c.message) {
      EXPECT_EQ(texts[0], GetSystemMessage(c.message)) << c.name;
    }
    ZvCabPtr now(VFMemoryGetCategoryCollectionCopy());
    if (!c.restored) {
      EXPECT_TRUE(ZvCabIdentical(present.get(), now.get())) << c.name << " changes nothing";
      continue;
    }
    // The two are "One" and "Two" from the file. Had the restore merged instead, "Present" would
    // make it three, and "Work" would still be there.
    EXPECT_EQ(CatCollNumItems(now.get()), 2) << c.name;
    EXPECT_NE(VFMemoryGetCategoryByName("Old"), kVFNoCategory) << c.name;
    EXPECT_EQ(VFMemoryGetCategoryByName("Work"), kVFNoCategory) << c.name;
    const std::vector<std::string> reasons = BackupReasons();
    EXPECT_GE(reasons.size(), backupsBefore) << c.name;
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), GetSystemMessage("uivf.seq.backup.reason.restore.2")),
              reasons.end())
        << c.name;
  }
}

// Whether the stored page-size collection holds a size of that name.
bool HasPageSize(const char* name) {
  bool found = false;
  ForEachSubCab(GetSystemDefaultPageSizeCollection(), [&](const char*, SZvCab* size) {
    const char* own = PageSizeCabGetName(size);
    found = own != nullptr && std::string(own) == name;
    // The walk must stop at the match, because found is set anew for each size and the next one
    // would overwrite it with false.
    return !found;
  });
  return found;
}

// With no user to ask (headless runs), the page-size file's question (no by
// default) takes an answer queued for it: OK replaces the page sizes, Cancel
// or no answer leaves them.
TEST_F(SequencesManagerTest, PageSizeFileRestoresWhenItsQuestionIsAnsweredOk) {
  ZvCabPtr sizes(ZvCabNewInner());
  ZvCabPutCab(sizes.get(), "Sizes:0", NewPageSizeCabBlankPoints("Odd", false, 100, 200));
  ZvCabPutStringCopy(sizes.get(), "Sizes:0:Created", "D:20250101000000");
  const std::string path = WriteXML("sizes.xml", sizes.get());
  // The setting outlasts this test, so the former value is kept and put back after the loop.
  const bool noUser = MessageNoUserToAsk();
  SetMessageNoUserToAsk(true);
  const struct Case {
    const char* answer;  // null: none queued
    bool restored;
  } cases[] = {{nullptr, false}, {"Cancel", false}, {"OK", true}};
  // The order of the cases matters: "OK" comes last because it puts "Odd" into the collection, and
  // the cases before it check that the size is absent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "none");
    // The answer has to be in the queue before the restore starts, as the question is asked and
    // answered within that call.
    if (c.answer) zvhost::HostQueuePromptAnswer(zvhost::PromptAnswer{c.answer, {}, 0});
    // Messages are collected (mode 5); questions are still asked.
    SAutoMessageState saved;
    // The state is saved before messages are sent to the list and put back before the list is
    // freed at the end of the pass, so the message system never points to a freed cab.
    SaveAutoMessageState(&saved);
    ZvCabPtr messages(ZvCabNewInner());
    AutoMessageSetZvCabListDest(messages.get(), 0);
    testing::internal::CaptureStderr();
    const bool restored = SequencesRestoreFromFile(nullptr, path.c_str(), SSequencesRestoreChoice{});
    // This also ends the capture, which must happen in each pass: gtest allows only one capture of
    // stderr at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    RestoreAutoMessageState(&saved);
    EXPECT_EQ(restored, c.restored);
    EXPECT_NE(err.find(GetSystemMessage("uivf.seq.dlog.collect.40")), std::string::npos) << err;
    EXPECT_EQ(zvhost::HostQueuedPromptAnswers(), 0u) << "the question took the answer";
    EXPECT_EQ(HasPageSize("Odd"), c.restored);
  }
  SetMessageNoUserToAsk(noUser);
  // TearDown() removes only "Letterhead", so this test takes out its own page size and saves the
  // collection.
  PageSizeCollectionDeleteByName(GetSystemDefaultPageSizeCollection(), "Odd");
  SaveSystemDefaultPageSizeCollection();
  // The collections the restore replaced are kept for the process: free them.
  PageSizeStoreResetForTesting();
}

TEST_F(SequencesManagerTest, MergingABackupRunsTheImportDialogsAndKeepsThePresentSequences) {
  ASSERT_TRUE(VFMemoryAddItem2(VFMemoryGetOrAddCategoryByName("Work", false), "Present",
                               List({Record("Nup", Params())}), nullptr));
  ZvCabPtr items(ZvCabNewInner());
  SZvCab* entry = ZvCabNewInner();
  ZvCabPutStringCopy(entry, "Name", "One");
  ZvCabPutCab(entry, "Item", List({Record("Nup", Params())}));
  ZvCabPutCabAnon(items.get(), entry);
  ZvCabPtr library(NewSingleMemberCategoryCollection(items.get(), "Old"));
  ZvCabPtr backup(NewBackupCabForVFBackup(library.get(), nullptr, nullptr, nullptr, nullptr, "fixture"));
  const std::string path = WriteXML("merge.xml", backup.get());
  // The category dialog: into the category of its own name.
  QTimer::singleShot(0, [] {
    std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
    ASSERT_FALSE(windows.empty());
    for (QAbstractButton* b : windows.back()->findChildren<QAbstractButton*>())
      if (b->text() == "OK") b->click();
  });
  CollectShellMessages messages;
  EXPECT_TRUE(SequencesRestoreFromFile(nullptr, path.c_str(), SSequencesRestoreChoice{}));
  FlushDeletes();
  ZvCabPtr now(VFMemoryGetCategoryCollectionCopy());
  // "Present" and the imported "One" stand side by side here, where a replacing restore would
  // leave only the latter.
  EXPECT_EQ(CatCollNumItems(now.get()), 2);
  EXPECT_TRUE(VFMemoryItemExists(VFMemoryGetCategoryByName("Old"), "One"));
  EXPECT_TRUE(VFMemoryItemExists(VFMemoryGetCategoryByName("Work"), "Present"));
  const std::vector<std::string> texts = messages.Texts();
  ASSERT_FALSE(texts.empty());
  // The number counts what was imported and not what the library now holds, which is two.
  EXPECT_EQ(texts.back(), "The restore is complete. Sequences imported: 1. ");
  const std::vector<std::string> reasons = BackupReasons();
  // A merging restore writes a backup as well, under a reason different from that of the replacing
  // one.
  EXPECT_NE(std::find(reasons.begin(), reasons.end(), GetSystemMessage("uivf.seq.backup.reason.restore.1")),
            reasons.end());
}

}  // namespace
