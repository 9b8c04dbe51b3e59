// Documents through the host calls: open, create, save (checked with qpdf
// from outside), flags and dirty marks, version, ID, Info, permissions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include "PdfFixtures.h"
#include "host/HostView.h"
#include "host/files/SafeFiles.h"

using namespace pdftest;

// The fixture gives every page its own width, so a box can be traced to the page it came from:
// page 3, counted from zero, is 615 wide here, and page 1 is 613 in the save-in-place test.
TEST(HostPDDoc, OpenCountSaveAndCheckFromOutside) {
  const std::string dir = ScratchDir("open-save");
  MakePdf(dir + "/in.pdf", 5);
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 5);
  EXPECT_FALSE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);
  ASInt16 major = 0, minor = 0;
  PDDocGetVersion(doc.get(), &major, &minor);
  EXPECT_EQ(major, 1);

  // An acquired page is held until PDPageRelease, so each path that acquires one has to give it
  // back before the document closes.
  PDPage page = PDDocAcquirePage(doc.get(), 3);
  ASFixedRect media{};
  PDPageGetMediaBox(page, &media);
  EXPECT_EQ(media.right, 615 * fixedOne);
  EXPECT_EQ(media.top, 792 * fixedOne);
  EXPECT_EQ(PDPageGetNumber(page), 3);
  // ASFixedRect takes left, top, right, bottom, while a PDF box array is left, bottom, right, top.
  // So {10, 700, 500, 20} has to come out of the saved file as [10, 20, 500, 700].
  PDPageSetBox(page, A("TrimBox"), ASFixedRect{10 * fixedOne, 700 * fixedOne, 500 * fixedOne, 20 * fixedOne});
  PDPageRelease(page);
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);

  // A save without PDSaveCopy does two things checked below: it clears the needs-save flag and
  // binds the document to the file just written.
  SaveDoc(doc.get(), dir + "/out.pdf");
  EXPECT_FALSE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);
  ASSERT_TRUE(QpdfCheck(dir + "/out.pdf"));
  EXPECT_EQ(QpdfPageKey(dir + "/out.pdf", 3, "/TrimBox"), "[10, 20, 500, 700]");
  EXPECT_EQ(QpdfPageKey(dir + "/out.pdf", 3, "/MediaBox"), "[0, 0, 615, 792]");

  // Saved in place: the document now belongs to the new file.
  char name[64] = {};
  // The acquired path belongs to the caller. The name is copied into a local buffer first, so the
  // path can be released before the comparison.
  ASPathName path = ASFileAcquirePathName(PDDocGetFile(doc.get()));
  ASFileSysGetNameFromPath(nullptr, path, name, sizeof name);
  ASFileSysReleasePath(nullptr, path);
  EXPECT_STREQ(name, "out.pdf");
}

TEST(HostPDDoc, CreateSaveCopyKeepsDirtyAndBinding) {
  const std::string dir = ScratchDir("create");
  DocPtr doc(PDDocCreate());
  EXPECT_EQ(PDDocGetFile(doc.get()), nullptr);
  // The rectangle is 100 wide and 200 high, since the top comes second. Inserting before the first
  // page of an empty document makes this page number 0.
  PDPage page = PDDocCreatePage(doc.get(), PDBeforeFirstPage, ASFixedRect{0, 200 * fixedOne, 100 * fixedOne, 0});
  EXPECT_EQ(PDPageGetNumber(page), 0);
  PDPageRelease(page);
  // A new document cannot be saved in place: it has no file.
  EXPECT_THROW(PDDocSave(doc.get(), PDSaveFull, nullptr, nullptr, nullptr, nullptr), HostException);
  // With PDSaveCopy the file is written, but the document stays as it was: still unsaved and still
  // without a file. Compare the plain save in the test above, which clears the flag and rebinds.
  SaveDoc(doc.get(), dir + "/copy.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/copy.pdf"));
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);
  EXPECT_EQ(PDDocGetFile(doc.get()), nullptr);
}

TEST(HostPDDoc, FlagsAndCosDirtyMark) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj root = CosDocGetRoot(cos);
  // Editing the catalog through the Cos layer touches no PDDoc call, yet PDDocGetFlags has to
  // report it. The needs-save flag it returns therefore combines the document's own flag with the
  // Cos dirty mark.
  CosDictPut(root, A("VELM_Test"), CosNewInteger(cos, false, 7));
  EXPECT_TRUE(CosDocIsDirty(cos));
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);
  // Clearing the flag alone leaves the Cos mark; both clear make the document clean.
  PDDocClearFlags(doc.get(), PDDocNeedsSave);
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);
  // The document's own flag was already cleared above, so dropping the Cos mark removes the last
  // reason for the flag to be reported.
  CosDocSetDirty(cos, false);
  EXPECT_FALSE(PDDocGetFlags(doc.get()) & PDDocNeedsSave);
  PDDocSetFlags(doc.get(), PDDocDeleteOnClose);
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocDeleteOnClose);
}

TEST(HostPDDoc, InfoAndID) {
  const std::string dir = ScratchDir("info");
  MakePdf(dir + "/in.pdf", 1);
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  PDDocSetInfo(doc.get(), "Title", "Hello", 5);
  char buffer[8] = {};
  // A null buffer asks for the full length (5 for "Hello"). With a buffer, the result is the
  // number of bytes copied, so a size of 3 yields 3 and "Hel". Callers should use that count and
  // not look for a terminator.
  EXPECT_EQ(PDDocGetInfo(doc.get(), "Title", nullptr, 0), 5);
  EXPECT_EQ(PDDocGetInfo(doc.get(), "Title", buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "Hel");
  // A key that is not in the Info dictionary gives length 0 and raises nothing.
  EXPECT_EQ(PDDocGetInfo(doc.get(), "Author", buffer, sizeof buffer), 0);
  ASUns8 id[64] = {};
  EXPECT_EQ(PDDocGetID(doc.get(), 0, id, sizeof id), 16);
  // The value set through PDDocSetInfo is read again from the Cos dictionary, to show that both
  // layers work on the same object. The length comes back through n, because a PDF string may hold
  // zero bytes.
  CosObj info = CosDocGetInfoDict(PDDocGetCosDoc(doc.get()));
  ASTArraySize n = 0;
  const char* title = CosStringValue(CosDictGet(info, A("Title")), &n);
  EXPECT_EQ(std::string(title, n), "Hello");
}

TEST(HostPDDoc, ClosedDocumentAndItsObjectsRaise) {
  // The document is a bare handle and not a DocPtr, because the test closes it itself and goes on
  // using the dead handle.
  PDDoc doc = PDDocCreate();
  CosDoc cos = PDDocGetCosDoc(doc);
  // The dictionary and the page are made before the close, so what is tested afterwards is handles
  // that were once valid. Each layer has to notice this: the document, its Cos document, the page
  // and the Cos object.
  CosObj dict = CosNewDict(cos, true, 2);
  PDPage page = PDDocCreatePage(doc, -1, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0});
  PDDocClose(doc);
  EXPECT_THROW(PDDocGetNumPages(doc), HostException);
  EXPECT_THROW(CosNewDict(cos, false, 0), HostException);
  EXPECT_THROW(PDPageGetNumber(page), HostException);
  PDPageRelease(page);  // a page of a closed document: nothing happens
  // EXPECT_THROW would only prove the type of the exception. The try block also lets the test
  // check which error system raised it and which code it carries.
  try {
    CosDictGet(dict, A("Type"));
    FAIL() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.system(), ErrSysCos);
    EXPECT_EQ(ErrGetCode(e.code()), cosErrInvalidObj);
  }
}

TEST(HostPDDoc, DeleteOnCloseRemovesTheFile) {
  const std::string dir = ScratchDir("delete-on-close");
  MakePdf(dir + "/temp.pdf", 1);
  PDDoc doc = OpenDoc(dir + "/temp.pdf");
  // The flag is set on a document that is already open, so it has to be looked at when the
  // document closes, not when it is opened.
  PDDocSetFlags(doc, PDDocDeleteOnClose);
  PDDocClose(doc);
  EXPECT_FALSE(std::filesystem::exists(dir + "/temp.pdf"));
}

TEST(HostPDDoc, OpenAndCloseNotificationsInOrder) {
  const std::string dir = ScratchDir("close-notify");
  MakePdf(dir + "/doc.pdf", 1);
  // The callbacks are lambdas turned into plain function pointers by the unary plus, so they can
  // capture nothing and need a static list. It is cleared first because a static outlives one run
  // of the test when tests are repeated in the same process.
  static std::vector<std::string> events;
  events.clear();
  struct Reg {
    NSelector nsel;
    void* proc;
  } regs[] = {
      {PDDocDidOpenNSEL, reinterpret_cast<void*>(+[](PDDoc, void*) { events.push_back("DidOpen"); })},
      {PDDocWillCloseNSEL, reinterpret_cast<void*>(+[](PDDoc doc, void*) {
         // The document is still usable while it is about to close.
         events.push_back("WillClose " + std::to_string(PDDocGetNumPages(doc)));
       })},
      {PDDocDidCloseNSEL, reinterpret_cast<void*>(+[](PDDoc, void*) { events.push_back("DidClose"); })},
  };
  // Registration comes before OpenDoc, otherwise DidOpen would be missed.
  for (const Reg& r : regs) AVAppRegisterNotification(r.nsel, A("HostTests"), r.proc, nullptr);
  PDDoc doc = OpenDoc(dir + "/doc.pdf");
  PDDocClose(doc);
  // Unregistering takes the same selector, owner, procedure and data as registering. Without it
  // the callbacks would go on recording the documents of later tests.
  for (const Reg& r : regs) AVAppUnregisterNotification(r.nsel, A("HostTests"), r.proc, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"DidOpen", "WillClose 1", "DidClose"}));
}

// When the program ends, documents are closed without freeing their objects
// one by one (the sanitizer build frees them): every other step of closing
// stays, so the notifications come in order, a delete-on-close file goes and
// the closed document's handles raise, before and after the switch.
TEST(HostPDDoc, ClosingAtTheProgramsEndKeepsEveryStep) {
  const std::string dir = ScratchDir("close-at-end");
  static std::vector<std::string> events;
  // Calling PDDocGetNumPages inside the callback proves that the pages are still there at this
  // point. The fixture has 2 pages, hence "WillClose 2" below.
  const auto willClose =
      +[](PDDoc doc, void*) { events.push_back("WillClose " + std::to_string(PDDocGetNumPages(doc))); };
  const auto didClose = +[](PDDoc, void*) { events.push_back("DidClose"); };
  AVAppRegisterNotification(PDDocWillCloseNSEL, A("HostTests"), reinterpret_cast<void*>(willClose), nullptr);
  AVAppRegisterNotification(PDDocDidCloseNSEL, A("HostTests"), reinterpret_cast<void*>(didClose), nullptr);
  // The order matters: the switch is process-wide and this test never turns it back, so the round
  // before it has to run first.
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "at the end" : "before");
    if (atEnd) zvhost::HostLeaveClosedDocsToExit();
    events.clear();
    const std::string path = dir + (atEnd ? "/end.pdf" : "/before.pdf");
    MakePdf(path, 2);
    PDDoc doc = OpenDoc(path);
    PDDocSetFlags(doc, PDDocDeleteOnClose);
    // Taken before the close, so that the checks below use handles whose objects may still be in
    // memory in the second round. They have to raise there just as they do in the first.
    PDPage page = PDDocAcquirePage(doc, 1);
    CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
    PDDocClose(doc);
    EXPECT_EQ(events, (std::vector<std::string>{"WillClose 2", "DidClose"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THROW(PDDocGetNumPages(doc), HostException);
    EXPECT_THROW(PDPageGetNumber(page), HostException);
    EXPECT_THROW(CosDictGet(root, A("Pages")), HostException);
    PDPageRelease(page);
  }
  AVAppUnregisterNotification(PDDocWillCloseNSEL, A("HostTests"), reinterpret_cast<void*>(willClose), nullptr);
  AVAppUnregisterNotification(PDDocDidCloseNSEL, A("HostTests"), reinterpret_cast<void*>(didClose), nullptr);
}

TEST(HostPDDoc, SaveInPlaceKeepsTheDocumentUsable) {
  const std::string dir = ScratchDir("save-in-place");
  MakePdf(dir + "/doc.pdf", 3);
  // Mode 0640 is chosen to tell a kept mode from a default one: a new file under the common umask
  // 022 gets 0644, and one from mkstemp gets 0600.
  std::filesystem::permissions(dir + "/doc.pdf", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write |
                                                     std::filesystem::perms::group_read);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  // Deleting page 0 makes the old page 1 the first, so the saved file must show its width, 613, at
  // index 0.
  PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
  PDDocSave(doc.get(), PDSaveFull, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(QpdfCheck(dir + "/doc.pdf"));
  EXPECT_EQ(QpdfPageKey(dir + "/doc.pdf", 0, "/MediaBox"), "[0, 0, 613, 792]");
  // The file keeps its mode, and no temporary file stays behind.
  EXPECT_EQ(
      std::filesystem::status(dir + "/doc.pdf").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
  // The folder held only doc.pdf, so exactly one entry may be left after the save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  // The document still reads its data after its file was replaced, and saves again.
  PDPage page = PDDocAcquirePage(doc.get(), 1);
  // After the deletion, page 1 is the fixture's third page, whose text says "Page 2" because the
  // fixture counts from zero. Its content is read only now, after the file it came from was
  // replaced.
  ASStm stm = CosStreamOpenStm(CosDictGet(PDPageGetCosObj(page), A("Contents")), cosOpenFiltered);
  char buffer[64] = {};
  // One byte less than the buffer is read, so the zeroed last byte ends the string that is built
  // from it.
  EXPECT_GT(ASStmRead(buffer, 1, sizeof buffer - 1, stm), 0u);
  EXPECT_NE(std::string(buffer).find("Page 2"), std::string::npos);
  ASStmClose(stm);
  PDPageRelease(page);
  // The second save starts from a document whose file was already replaced once, and asks for
  // another layout, which qpdf checks separately from the general check.
  PDDocSave(doc.get(), PDSaveFull | PDSaveLinearized, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(QpdfCheck(dir + "/doc.pdf"));
  EXPECT_EQ(RunCommand("qpdf --check-linearization '" + dir + "/doc.pdf' >/dev/null 2>&1"), 0);
}

namespace {

// The host error a save raises (0 when it succeeds).
ASErrorCode SaveError(PDDoc doc, const std::string& path) {
  // Only HostException is turned into a code. Anything else passes through and fails the test, so
  // an unexpected kind of error is not mistaken for a refused save.
  try {
    SaveDoc(doc, path);
  } catch (const HostException& e) {
    return e.code();
  }
  return 0;
}

// The buffer starts zeroed, so a code without a text yields an empty string, which the callers
// test for.
std::string PDDocErrorText(ASErrorCode code) {
  char text[200] = {};
  ASGetErrorString(code, text, sizeof text);
  return text;
}

// Lists the host's own temporaries and also everything that starts with "zvhost-", whether or not
// SafeFileIsTemporaryName accepts it. The wider net lets the killed-save test see that look-alike
// user files survived. The order is that of the directory, so callers that compare lists must
// sort.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (SafeFileIsTemporaryName(name) || name.rfind("zvhost-", 0) == 0) names.push_back(name);
  }
  return names;
}

// A file that cannot be opened gives an empty string and no error, so a missing file and an empty
// one look the same here.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True when the file keeps some of its objects in object streams.
bool HasObjectStreams(const std::string& path) {
  std::string xref;
  // A failed qpdf run also answers false. Where false is the expected answer for a saved file, the
  // callers run QpdfCheck on it first.
  if (RunCommand("qpdf --show-xref '" + path + "'", &xref) != 0) return false;
  return xref.find(": compressed") != std::string::npos;
}

}  // namespace

TEST(HostSave, ASymbolicLinkIsWrittenThroughToItsTarget) {
  const std::string dir = ScratchDir("save-link");
  MakePdf(dir + "/real.pdf", 2);
  MakePdf(dir + "/other.pdf", 3);
  // This target is relative and counts from the folder of the link, while the second link is
  // absolute. The save through link2.pdf has to follow both kinds to reach real.pdf.
  ASSERT_EQ(symlink("real.pdf", (dir + "/link.pdf").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/link.pdf").c_str(), (dir + "/link2.pdf").c_str()), 0);  // a link to the link
  DocPtr doc(OpenDoc(dir + "/other.pdf"));
  SaveDoc(doc.get(), dir + "/link2.pdf");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.pdf"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link2.pdf"));
  ASSERT_TRUE(QpdfCheck(dir + "/real.pdf"));
  DocPtr saved(OpenDoc(dir + "/real.pdf"));
  // real.pdf had 2 pages and other.pdf has 3, so a count of 3 proves that the target's content was
  // replaced and not only that the links survived.
  EXPECT_EQ(PDDocGetNumPages(saved.get()), 3);
  EXPECT_TRUE(Temporaries(dir).empty());
}

TEST(HostSave, FailedSavesSayWhyAndChangeNothing) {
  const std::string dir = ScratchDir("save-fail");
  MakePdf(dir + "/source.pdf", 2);
  MakePdf(dir + "/readonly.pdf", 1);
  // The mode bits do not stop root from writing, so the system alone would let such a save
  // through. The host has to look at the mode itself for this case to hold for every user.
  ASSERT_EQ(chmod((dir + "/readonly.pdf").c_str(), 0444), 0);
  const std::string before = FileBytes(dir + "/readonly.pdf");
  DocPtr doc(OpenDoc(dir + "/source.pdf"));
  // Makes the document dirty, so that the needs-save check after the failed saves has something to
  // keep.
  PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);

  struct Case {
    const char* what;
    std::string path;
    ASInt32 code;
  } cases[] = {
      {"read-only file (refused also for root)", dir + "/readonly.pdf", fileErrReadOnly},
      {"folder missing", dir + "/no/such/folder/x.pdf", fileErrFolderMissing},
  };
  // All cases use the same document, so each failed save also has to leave it fit for the next
  // attempt.
  for (const Case& c : cases) {
    const ASErrorCode error = SaveError(doc.get(), c.path);
    EXPECT_EQ(ErrGetSystem(error), ErrSysASFile) << c.what;
    EXPECT_EQ(ErrGetCode(error), c.code) << c.what << ": " << PDDocErrorText(error);
    EXPECT_FALSE(PDDocErrorText(error).empty()) << c.what;
  }
  EXPECT_EQ(FileBytes(dir + "/readonly.pdf"), before);
  EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocNeedsSave) << "a failed save leaves the document unsaved";
  // Root may create files in a folder of mode 0555, so this refusal can only be seen as an
  // ordinary user.
  if (geteuid() != 0) {
    // A folder this user may not write to.
    std::filesystem::create_directories(dir + "/locked");
    ASSERT_EQ(chmod((dir + "/locked").c_str(), 0555), 0);
    EXPECT_EQ(ErrGetCode(SaveError(doc.get(), dir + "/locked/x.pdf")), fileErrPermission);
  }
  EXPECT_TRUE(Temporaries(dir).empty());
}

TEST(HostSave, AFullDiskLeavesTheOldFileAndSaysDiskFull) {
  // A tiny file system of its own when this process may mount one; else a
  // file-size limit in a child process makes the write fail the same way.
  const std::string dir = ScratchDir("save-full");
  const std::string small = dir + "/small";
  std::filesystem::create_directories(small);
  // 64 KiB is enough for the two small documents and is quickly filled up later. If the mount is
  // refused, the folder stays an ordinary one and the child uses the size limit instead.
  const bool mounted = geteuid() == 0 && mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
  // Unmounts in the destructor, so the file system also goes away when an ASSERT returns early
  // from the test.
  struct Unmount {
    bool mounted;
    std::string path;
    ~Unmount() {
      if (mounted) umount(path.c_str());
    }
  } unmount{mounted, small};
  if (!mounted) std::fprintf(stderr, "no tmpfs could be mounted here: a file-size limit stands for the full disk\n");
  MakePdf(dir + "/big.pdf", 60);
  MakePdf(small + "/doc.pdf", 1);
  MakePdf(small + "/own.pdf", 40);  // the user's only copy, saved in place
  const std::string before = FileBytes(small + "/doc.pdf");
  const std::string ownBefore = FileBytes(small + "/own.pdf");
  // The saves run in a child because the size limit and the ignored signal apply to a whole
  // process, and an unprivileged process cannot raise a lowered hard limit again.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (mounted) {
      // Fill what is left of the disk.
      std::ofstream filler(small + "/filler", std::ios::binary);
      const std::string block(4096, 'x');
      // 64 blocks of 4096 bytes are 256 KiB, four times the size of the mounted disk, so the loop
      // ends when a write fails. The count only bounds it.
      for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
      }
    } else {
      // Going over RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. When it is
      // ignored, the write fails with an error that the save can report.
      signal(SIGXFSZ, SIG_IGN);
      // No file written by the child may grow beyond 8192 bytes, so both saves below have to
      // produce more than that to fail.
      const struct rlimit limit = {8192, 8192};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    DocPtr doc(OpenDoc(dir + "/big.pdf"));
    const ASErrorCode error = SaveError(doc.get(), small + "/doc.pdf");
    const bool diskFull =
        ErrGetCode(error) == fileErrDiskFull && PDDocErrorText(error).find("Disk full") != std::string::npos;
    // A plain Save of a document on the full disk, changed first.
    DocPtr own(OpenDoc(small + "/own.pdf"));
    // Without a change there would be nothing new to save. The original on the full disk is the
    // file being replaced, which makes this the case where a half-done save would lose the user's
    // data.
    PDDocDeletePages(own.get(), 0, 0, nullptr, nullptr);
    ASErrorCode ownError = 0;
    try {
      PDDocSave(own.get(), PDSaveFull, nullptr, nullptr, nullptr, nullptr);
    } catch (const HostException& e) {
      ownError = e.code();
    }
    // Leaves by _exit, so no destructor of the copied process runs: Unmount would otherwise take
    // the file system away before the parent has read the files. The exit status is 0 only if both
    // saves failed with "disk full".
    _exit(diskFull && ErrGetCode(ownError) == fileErrDiskFull ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save must fail with \"disk full\"";
  EXPECT_EQ(FileBytes(small + "/doc.pdf"), before);
  EXPECT_EQ(FileBytes(small + "/own.pdf"), ownBefore) << "the only copy is kept whole";
  EXPECT_TRUE(Temporaries(small).empty());
}

TEST(HostSave, AKilledSaveLeavesOldOrNewAndTheNextSaveRemovesItsTemporary) {
  const std::string dir = ScratchDir("save-kill");
  MakePdf(dir + "/doc.pdf", 2);
  // 200 pages make each save long enough for the kill to have a good chance of landing in the
  // middle of one.
  MakePdf(dir + "/big.pdf", 200);
  // Saves again and again until killed part way.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DocPtr doc(OpenDoc(dir + "/big.pdf"));
    // The loop never ends, so the child cannot run on into the rest of the test. PDSaveCopy keeps
    // the document bound to big.pdf, so every round writes the same content over doc.pdf.
    for (;;) SaveDoc(doc.get(), dir + "/doc.pdf", PDSaveFull | PDSaveCopy);
  }
  usleep(300000);
  kill(child, SIGKILL);
  int status = 0;
  // Once the child has been reaped, the system has dropped its file locks. Its temporary, if there
  // is one, is then unlocked, which is how the next save tells it from that of a running save.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(QpdfCheck(dir + "/doc.pdf")) << "the old or the new complete file";

  // The temporary of the killed save (no lock held), one of a save still
  // running (locked), as a later save finds them, and the user's own files
  // whose names look like temporaries (one exactly of an earlier form of
  // theirs): only the killed save's goes.
  SSafeFileWrite running;
  // Starts a write in this process and leaves it open, so its temporary stays locked during the
  // save below. It is named after other.pdf, but stands in the same folder that the save tidies.
  ASSERT_EQ(SafeFileBegin(dir + "/other.pdf", &running), 0);
  const std::string live = running.temp.substr(running.temp.rfind('/') + 1);
  std::ofstream(dir + "/.zvhost-save-k1LLed.tmp") << "the user's file";
  std::ofstream(dir + "/zvhost-notours.pdf") << "another name";
  std::ofstream(dir + "/zvhost-k1LLed") << "the user's file";
  std::ofstream(dir + "/zvhost-Report") << "the user's file";
  DocPtr doc(OpenDoc(dir + "/big.pdf"));
  SaveDoc(doc.get(), dir + "/doc.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/doc.pdf"));
  std::vector<std::string> left = Temporaries(dir);
  // Directory order is not defined, and the generated name of the live temporary can sort
  // anywhere, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {live, "zvhost-Report", "zvhost-k1LLed", "zvhost-notours.pdf"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(FileBytes(dir + "/zvhost-k1LLed"), "the user's file");
  // This name starts with a dot and is no temporary by the host's present rule, so it does not
  // show up in the list above. Reading its content is what proves that it was left alone.
  EXPECT_EQ(FileBytes(dir + "/.zvhost-save-k1LLed.tmp"), "the user's file");
  // Given up only after the checks, because the temporary has to be live and locked while the save
  // looks through the folder.
  SafeFileAbandon(&running);
}

TEST(HostPDDoc, ObjectStreamsOfTheSourceCarryOverToWhatIsSaved) {
  const std::string dir = ScratchDir("object-streams");
  MakePdf(dir + "/plain.pdf", 3, true);
  ASSERT_EQ(RunCommand("qpdf --object-streams=generate '" + dir + "/plain.pdf' '" + dir + "/packed.pdf'"), 0);
  // Checks the inputs first: if qpdf had not packed the one, or the fixture had packed the other,
  // the comparisons below would prove nothing.
  ASSERT_TRUE(HasObjectStreams(dir + "/packed.pdf"));
  ASSERT_FALSE(HasObjectStreams(dir + "/plain.pdf"));

  struct Case {
    const char* input;
    bool expected;
  };
  for (const Case& c : {Case{"packed", true}, Case{"plain", false}}) {
    SCOPED_TRACE(c.input);
    DocPtr src(OpenDoc(dir + "/" + c.input + ".pdf"));
    PDPage page = PDDocAcquirePage(src.get(), 1);
    // A small edit, so that the file is written from a changed document, and the object that
    // changed is looked up again in the result.
    PDPageSetBox(page, A("TrimBox"), ASFixedRect{10 * fixedOne, 700 * fixedOne, 500 * fixedOne, 20 * fixedOne});
    PDPageRelease(page);
    const std::string same = dir + "/" + c.input + "-saved.pdf";
    SaveDoc(src.get(), same, PDSaveFull | PDSaveCopy);
    ASSERT_TRUE(QpdfCheck(same));
    EXPECT_EQ(HasObjectStreams(same), c.expected);
    EXPECT_EQ(QpdfPageKey(same, 1, "/TrimBox"), "[10, 20, 500, 700]");

    // A new document takes the form of the document its pages came from.
    DocPtr made(PDDocCreate());
    // Inserts 3 pages, starting at page 0 of the source, before the first page of the empty
    // document. The new document has no file of its own whose form it could follow.
    PDDocInsertPages(made.get(), -1, src.get(), 0, 3, 0, nullptr, nullptr, nullptr, nullptr);
    const std::string copy = dir + "/" + c.input + "-new.pdf";
    SaveDoc(made.get(), copy, PDSaveFull | PDSaveCopy);
    ASSERT_TRUE(QpdfCheck(copy));
    EXPECT_EQ(HasObjectStreams(copy), c.expected);
    // Both rounds compare with plain.pdf, since packing must not change how a page looks. Page 2
    // is used because the edit above touched only page 1.
    EXPECT_EQ(RenderPage(copy, 2), RenderPage(dir + "/plain.pdf", 2));
  }
}

// Save writes every stream as it is stored: a stream under a chain of
// filters keeps its filters and its bytes (decoding it would bypass the
// decode limit: a small file can hold streams that decode to gigabytes),
// while new content without a filter is still compressed.
TEST(HostSave, StreamsAreWrittenAsStoredNotDecoded) {
  const std::string dir = ScratchDir("streams-as-stored");
  const std::string in = dir + "/in.pdf";
  // 4 << 20 is 4,194,304 zero bytes. Their deflated form is itself repetitive, so deflating it
  // again shrinks it further, and a tiny stream stands for a large one.
  const std::string zeros(4 << 20, '\0');
  std::string once, twice;
  {
    Pl_Buffer b1("once");
    Pl_Flate f1("f1", &b1, Pl_Flate::a_deflate);
    f1.write(reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size());
    // finish() flushes what the compressor still holds. The buffer can only be taken after it.
    f1.finish();
    auto d1 = b1.getBufferSharedPointer();
    once.assign(reinterpret_cast<const char*>(d1->getBuffer()), d1->getSize());
    Pl_Buffer b2("twice");
    Pl_Flate f2("f2", &b2, Pl_Flate::a_deflate);
    f2.write(reinterpret_cast<const unsigned char*>(once.data()), once.size());
    f2.finish();
    auto d2 = b2.getBufferSharedPointer();
    twice.assign(reinterpret_cast<const char*>(d2->getBuffer()), d2->getSize());
  }
  MakePdf(in, 1);
  {
    QPDF q;
    q.processFile(in.c_str());
    QPDFObjectHandle page = QPDFObjectHandle(q.getAllPages().at(0));
    QPDFObjectHandle chained = QPDFObjectHandle::newStream(&q);
    // The data was deflated twice, so the filter is named twice, one entry for each layer to undo.
    chained.replaceStreamData(twice, QPDFObjectHandle::parse("[/FlateDecode /FlateDecode]"),
                              QPDFObjectHandle::newNull());
    QPDFObjectHandle hex = QPDFObjectHandle::newStream(&q);
    // The hex digits spell "Hello" and ">" ends the data, so decoding must give 5 bytes.
    hex.replaceStreamData("48656c6c6f>", QPDFObjectHandle::parse("/ASCIIHexDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle unused = QPDFObjectHandle::newDictionary();
    unused.replaceKey("/A", chained);
    unused.replaceKey("/B", hex);
    // No page content names these streams, but hanging them on the page's resources keeps them
    // reachable, so a save has to write them.
    page.getKey("/Resources").replaceKey("/Unused", unused);
    QPDFWriter w(q, in.c_str());
    // Together with the next setting this keeps qpdf from decoding or compressing anything, so the
    // input holds the streams just as built above and the page's own content has no filter.
    w.setDecodeLevel(qpdf_dl_none);
    w.setCompressStreams(false);
    w.write();
  }
  DocPtr doc(OpenDoc(in));
  PDPage page = PDDocAcquirePage(doc.get(), 0);
  PDPageSetBox(page, A("TrimBox"), ASFixedRect{10 * fixedOne, 700 * fixedOne, 500 * fixedOne, 20 * fixedOne});
  // A stream made in this session from bytes already encoded (as the
  // commands make their text), in stored deflate blocks that the writer's
  // own compression would write otherwise: it too leaves as it is.
  const std::string text(3000, 'm');
  // compressBound gives the largest size the result can have. compress2 then puts the real size
  // into madeSize, and the string is cut to it so that no padding goes into the stream.
  std::string made(compressBound(text.size()), '\0');
  uLongf madeSize = made.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(made.data()), &madeSize, reinterpret_cast<const Bytef*>(text.data()),
                      text.size(), 0),
            Z_OK);
  made.resize(madeSize);
  CosDoc cos = PDDocGetCosDoc(doc.get());
  // The dictionary says how the bytes are already encoded. Without the Filter entry a reader would
  // take the deflated bytes for the content itself.
  CosObj attributes = CosNewDict(cos, false, 1);
  CosDictPut(attributes, A("Filter"), CosNewName(cos, false, A("FlateDecode")));
  ASStm source = ASMemStmRdOpen(made.data(), made.size());
  CosObj stream = CosNewStream(cos, true, source, 0, true, attributes, CosNewNull(), -1);
  ASStmClose(source);
  CosDictPut(CosDictGet(PDPageGetCosResources(page), A("Unused")), A("C"), stream);
  PDPageRelease(page);
  const std::string out = dir + "/out.pdf";
  SaveDoc(doc.get(), out, PDSaveFull | PDSaveCopy);
  ASSERT_TRUE(QpdfCheck(out));

  QPDF q;
  q.processFile(out.c_str());
  QPDFObjectHandle outPage = q.getAllPages().at(0);
  QPDFObjectHandle unused = outPage.getKey("/Resources").getKey("/Unused");
  QPDFObjectHandle a = unused.getKey("/A");
  EXPECT_EQ(a.getDict().getKey("/Filter").unparse(), "[ /FlateDecode /FlateDecode ]");
  // The raw size shows that the stored form was kept, and the decoded size on the next line that
  // both layers can still be undone to the full 4 MiB.
  EXPECT_EQ(a.getRawStreamData()->getSize(), twice.size());
  EXPECT_EQ(a.getStreamData(qpdf_dl_generalized)->getSize(), zeros.size());
  QPDFObjectHandle b = unused.getKey("/B");
  EXPECT_EQ(b.getDict().getKey("/Filter").unparse(), "/ASCIIHexDecode");
  EXPECT_EQ(b.getStreamData(qpdf_dl_generalized)->getSize(), 5u);
  QPDFObjectHandle c = unused.getKey("/C");
  auto cRaw = c.getRawStreamData();
  // Compares the bytes and not just the size: 3000 equal letters in stored blocks take more than
  // 3000 bytes, while real compression would leave a few dozen, so any recompression shows.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cRaw->getBuffer()), cRaw->getSize()), made);
  // The page's own content, written without a filter, leaves compressed.
  EXPECT_EQ(outPage.getKey("/Contents").getDict().getKey("/Filter").unparse(), "/FlateDecode");
}
