// Saves that fail part way and paths that are not regular files: a save
// whose write, sync or close fails leaves the target as it was, removes its
// temporary file and says "Disk full"; a save onto a device, pipe or socket
// and the opening of one are refused before anything is written or read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "host/HostDocument.h"
#include "tests/support/DeepFolders.h"

using namespace pdftest;

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ErrorText(ASErrorCode code) {
  char text[400] = {};
  ASGetErrorString(code, text, sizeof text);
  return text;
}

bool HasTemporaries(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (SafeFileIsTemporaryName(entry.path().filename().string())) return true;
  return false;
}

template <class F>
ASErrorCode ErrorOf(F&& f) {
  try {
    f();
  } catch (const HostException& e) {
    return e.code();
  }
  return 0;
}

// The save's system calls fail from a chosen byte offset of the temporary
// file on, or at its sync or its close, as a full disk makes them fail.
std::size_t gFailAt = 0;
ssize_t WriteFailingAt(int fd, const void* data, std::size_t size) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || static_cast<std::size_t>(at) >= gFailAt) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, std::min(size, gFailAt - static_cast<std::size_t>(at)));
}
int SyncFailing(int) {
  errno = ENOSPC;
  return -1;
}
int CloseFailing(int fd) {
  ::close(fd);
  errno = ENOSPC;
  return -1;
}

// Puts the save's system calls back however a test ends.
struct FaultyCalls {
  explicit FaultyCalls(const zvhost::SaveFileCalls& calls) { zvhost::SaveFileCallsForTesting() = calls; }
  ~FaultyCalls() { zvhost::SaveFileCallsForTesting() = zvhost::SaveFileCalls{}; }
};

}  // namespace

// Gathered writes keep the order of the pieces: small ones gathered, a piece
// of a block or more written as it is after what was gathered before it.
TEST(HostSaveFaults, GatheredWritesKeepTheOrderOfSmallAndLargePieces) {
  const std::string dir = ScratchDir("gathered");
  const std::string path = dir + "/out.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  SSafeFileBuffer buffer;
  buffer.fd = fd;
  const std::string large(kSafeFileWriteBlock + 7, 'L');
  const std::string pieces[] = {"head ", large, " middle ", std::string(kSafeFileWriteBlock - 3, 's'), "tail"};
  std::string expected;
  for (const std::string& piece : pieces) {
    EXPECT_EQ(SafeFileBufferWrite(&buffer, piece.data(), piece.size()), 0);
    expected += piece;
  }
  EXPECT_EQ(SafeFileBufferFlush(&buffer), 0);
  EXPECT_TRUE(buffer.pending.empty());
  ::close(fd);
  EXPECT_EQ(Bytes(path), expected);
}

TEST(HostSaveFaults, AFailedWriteSyncOrCloseLeavesTheOldFileAndSaysDiskFull) {
  const std::string dir = ScratchDir("save-faults");
  MakePdf(dir + "/doc.pdf", 30);
  MakePdf(dir + "/other.pdf", 2);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
  SaveDoc(doc.get(), dir + "/size.pdf", PDSaveFull | PDSaveCopy);
  const std::size_t size = Bytes(dir + "/size.pdf").size();
  ASSERT_GT(size, 1000u);

  zvhost::SaveFileCalls failAtOffset;
  failAtOffset.write = WriteFailingAt;
  zvhost::SaveFileCalls failAtSync;
  failAtSync.fsync = SyncFailing;
  zvhost::SaveFileCalls failAtClose;
  failAtClose.close = CloseFailing;
  struct Case {
    const char* what;
    zvhost::SaveFileCalls calls;
    std::size_t failAt;
  } const cases[] = {
      {"the first byte", failAtOffset, 0},  {"inside the header", failAtOffset, 9},
      {"part way", failAtOffset, size / 2}, {"the last byte", failAtOffset, size - 1},
      {"the sync", failAtSync, 0},          {"the close", failAtClose, 0},
  };
  for (const Case& c : cases) {
    for (const bool inPlace : {true, false}) {
      const std::string target = inPlace ? dir + "/doc.pdf" : dir + "/other.pdf";
      const std::string before = Bytes(target);
      gFailAt = c.failAt;
      ASErrorCode error = 0;
      {
        FaultyCalls faulty(c.calls);
        error = ErrorOf([&] {
          if (inPlace) PDDocSave(doc.get(), PDSaveFull, nullptr, nullptr, nullptr, nullptr);  // the user's only copy
          else SaveDoc(doc.get(), target);
        });
      }
      const std::string what = std::string(c.what) + (inPlace ? ", Save" : ", Save As");
      EXPECT_EQ(ErrGetSystem(error), ErrSysASFile) << what;
      EXPECT_EQ(ErrGetCode(error), fileErrDiskFull) << what << ": " << ErrorText(error);
      EXPECT_NE(ErrorText(error).find("Disk full"), std::string::npos) << what;
      EXPECT_EQ(Bytes(target), before) << what << ": the target is untouched";
      EXPECT_FALSE(HasTemporaries(dir)) << what;
      EXPECT_TRUE(PDDocGetFlags(doc.get()) & PDDocNeedsSave) << what;
    }
  }
  // Bytes saved the same way (settings and other files) fail the same way.
  const std::string before = Bytes(dir + "/other.pdf");
  gFailAt = 3;
  {
    FaultyCalls faulty(failAtOffset);
    EXPECT_EQ(ErrGetCode(ErrorOf([&] { zvhost::SaveFileSafely(dir + "/other.pdf", std::string(5000, 'x')); })),
              fileErrDiskFull);
  }
  EXPECT_EQ(Bytes(dir + "/other.pdf"), before);
  EXPECT_FALSE(HasTemporaries(dir));

  // With the calls working again, the same document saves in place.
  PDDocSave(doc.get(), PDSaveFull, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(QpdfCheck(dir + "/doc.pdf"));
  DocPtr saved(OpenDoc(dir + "/doc.pdf"));
  EXPECT_EQ(PDDocGetNumPages(saved.get()), 29);
}

namespace {

// Paths that are not regular files, made in dir: a FIFO, a socket, a folder
// and links to device nodes.
struct Special {
  const char* what;
  std::string path;
};

std::vector<Special> SpecialPaths(const std::string& dir) {
  EXPECT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir + "/socket";
  if (socketPath.size() < sizeof address.sun_path) {
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  close(sock);
  std::filesystem::create_directories(dir + "/folder.pdf");
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.pdf");
  std::filesystem::create_symlink("/dev/urandom", dir + "/urandom.pdf");
  std::filesystem::create_symlink("/dev/null", dir + "/null.pdf");
  std::vector<Special> paths = {
      {"a FIFO", dir + "/fifo"},
      {"a folder", dir + "/folder.pdf"},
      {"a link to /dev/zero", dir + "/zero.pdf"},
      {"a link to /dev/urandom", dir + "/urandom.pdf"},
      {"a link to /dev/null", dir + "/null.pdf"},
  };
  if (socketPath.size() < sizeof address.sun_path) paths.push_back({"a socket", socketPath});
  return paths;
}

}  // namespace

TEST(HostSaveFaults, PathsThatAreNotRegularFilesAreNeitherSavedOverNorOpened) {
  const std::string dir = ScratchDir("not-regular");
  MakePdf(dir + "/doc.pdf", 2);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  for (const Special& s : SpecialPaths(dir)) {
    struct stat before {};
    ASSERT_EQ(stat(s.path.c_str(), &before), 0) << s.what;
    const ASErrorCode saved = ErrorOf([&] { SaveDoc(doc.get(), s.path); });
    EXPECT_EQ(ErrGetCode(saved), fileErrNotRegular) << s.what << ": " << ErrorText(saved);
    struct stat after {};
    ASSERT_EQ(stat(s.path.c_str(), &after), 0) << s.what;
    EXPECT_EQ(after.st_mode, before.st_mode) << s.what << " is still what it was";
    EXPECT_EQ(after.st_rdev, before.st_rdev) << s.what;

    // Opening it answers at once (a FIFO without a writer does not block, a
    // device is not read for ever).
    const ASErrorCode opened = ErrorOf([&] { DocPtr other(OpenDoc(s.path)); });
    EXPECT_EQ(ErrGetCode(opened), fileErrNotRegular) << s.what << ": " << ErrorText(opened);
    EXPECT_NE(ErrorText(opened).find("not a regular file"), std::string::npos) << s.what;
    ASFile file = nullptr;
    ASPathName path = ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), s.path.c_str(), nullptr);
    EXPECT_EQ(ErrGetCode(ASFileSysOpenFile(nullptr, path, ASFILE_READ, &file)), fileErrNotRegular) << s.what;
    ASFileSysReleasePath(nullptr, path);
  }
  EXPECT_FALSE(HasTemporaries(dir));
}

TEST(HostSaveFaults, AFileThatCannotBeReadSaysNoPermission) {
  const std::string dir = ScratchDir("no-permission");
  MakePdf(dir + "/secret.pdf", 1);
  ASSERT_EQ(chmod((dir + "/secret.pdf").c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // Root reads every file: the check runs as another user in a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const ASErrorCode error = ErrorOf([&] { DocPtr doc(OpenDoc(dir + "/secret.pdf")); });
    _exit(ErrGetCode(error) == fileErrPermission && ErrorText(error).find("No permission") != std::string::npos ? 0
                                                                                                                : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become another user here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the file must be refused for want of permission";
}

namespace {

// A two-page PDF written byte by byte, its first page object replaced by
// firstPage (the cross-reference table made to match).
std::string TwoPagePdf(const std::string& firstPage, const std::string& kids = "[3 0 R 5 0 R]") {
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids " + kids + " /Count 2 >>",
      firstPage,
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

TEST(HostDamagedPages, APageThatCannotBeReadSaysWhy) {
  const std::string dir = ScratchDir("damaged-pages");
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R ";
  struct Case {
    const char* what;
    std::string bytes;
    ASInt32 code;
  } const cases[] = {
      {"arrays nested 5000 deep", TwoPagePdf(page + "/Foo " + std::string(5000, '[') + std::string(5000, ']') + " >>"),
       pdErrPageNestedTooDeep},
      {"dictionaries nested 3000 deep",
       TwoPagePdf(page + "/Foo " +
                  [] {
                    std::string nested;
                    for (int i = 0; i < 3000; ++i) nested += "<< /A ";
                    for (int i = 0; i < 3000; ++i) nested += ">> ";
                    return nested;
                  }() +
                  ">>"),
       pdErrPageNestedTooDeep},
      {"a media box number of 20 digits",
       TwoPagePdf("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 61234567890123456789 792] /Contents 4 0 R >>"),
       pdErrPageNumberTooLarge},
      {"/Kids naming a missing object", TwoPagePdf(page + ">>", "[9 0 R 5 0 R]"), pdErrPageMissing},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/damaged.pdf";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    DocPtr doc(OpenDoc(path));
    const ASErrorCode error = ErrorOf([&] { PDPageRelease(PDDocAcquirePage(doc.get(), 0)); });
    EXPECT_EQ(ErrGetSystem(error), ErrSysPDDoc) << c.what;
    EXPECT_EQ(ErrGetCode(error), c.code) << c.what << ": " << ErrorText(error);
    // The sound page stays readable.
    PDPage second = PDDocAcquirePage(doc.get(), 1);
    EXPECT_EQ(PDPageGetNumber(second), 1) << c.what;
    PDPageRelease(second);
  }
}

TEST(HostSaveFaults, LinkLoopsPlantedLinksLongNamesAndUnknownEncryptionAreNamed) {
  const std::string dir = ScratchDir("named-causes");
  MakePdf(dir + "/doc.pdf", 2);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  std::filesystem::create_symlink(dir + "/loop2.pdf", dir + "/loop1.pdf");
  std::filesystem::create_symlink(dir + "/loop1.pdf", dir + "/loop2.pdf");
  const std::string longName = std::string(300, 'n') + ".pdf";
  struct Case {
    std::string path;
    ASInt32 code;
    std::string words;
  } const cases[] = {
      {dir + "/loop1.pdf", fileErrLinkLoop, "loop"},
      // The name is named, with the limit its file system measures.
      {dir + "/" + longName, fileErrNameTooLong,
       "longer than its file system allows: \"" + longName + "\" (the limit is 255 bytes)"},
  };
  for (const Case& c : cases) {
    const ASErrorCode saved = ErrorOf([&] { SaveDoc(doc.get(), c.path); });
    EXPECT_EQ(ErrGetCode(saved), c.code) << c.words << ": " << ErrorText(saved);
    EXPECT_NE(ErrorText(saved).find(c.words), std::string::npos) << ErrorText(saved);
    const ASErrorCode opened = ErrorOf([&] { DocPtr other(OpenDoc(c.path)); });
    EXPECT_EQ(ErrGetCode(opened), c.code) << c.words << ": " << ErrorText(opened);
  }
  // A deep folder whose every name fits: a file of 4,076 bytes of path (its
  // temporary name beside it over 4,096) and one far beyond are saved and
  // opened again.
  {
    const std::vector<std::string> paths = MakeDeepFolders(dir, "f.pdf");
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(paths.front().size(), 4076u);
    for (const std::string& path : paths) {
      const ASErrorCode saved = ErrorOf([&] { SaveDoc(doc.get(), path); });
      EXPECT_EQ(saved, 0) << path.size() << ": " << ErrorText(saved);
      const ASErrorCode opened = ErrorOf([&] { DocPtr other(OpenDoc(path)); });
      EXPECT_EQ(opened, 0) << path.size() << ": " << ErrorText(opened);
    }
  }
  EXPECT_FALSE(HasTemporaries(dir));

  // A link another user could have put on the way, naming a file or a
  // folder of the saving user's: refused, naming the link and its owner,
  // the file untouched. The folder that holds the link: a shared sticky
  // folder, another user's own folder, another user's sticky folder that
  // all may write; the link as the last part or as a folder on the way.
  if (geteuid() == 0) {
    constexpr uid_t kOther = 65534;
    const std::string victim = dir + "/victim.pdf";
    std::filesystem::copy_file(dir + "/doc.pdf", victim);
    const std::string before = Bytes(victim);
    const std::string victims = dir + "/victims";
    std::filesystem::create_directories(victims);
    std::filesystem::copy_file(dir + "/doc.pdf", victims + "/out.pdf");
    struct Holder {
      const char* what;
      uid_t owner;
      mode_t mode;
    } const holders[] = {
        {"a shared sticky folder", 0, 01777},
        {"another user's folder", kOther, 0755},
        {"another user's sticky folder all may write", kOther, 01777},
    };
    for (const Holder& h : holders) {
      struct Place {
        const char* what;
        std::string link, linkTarget, path, victim;
      };
      const std::string holder = dir + "/holder";
      const Place places[] = {
          {"the last part", holder + "/out.pdf", victim, holder + "/out.pdf", victim},
          {"a folder on the way", holder + "/d2", victims, holder + "/d2/out.pdf", victims + "/out.pdf"},
      };
      for (const Place& p : places) {
        const std::string what = std::string(h.what) + ", " + p.what;
        std::filesystem::remove_all(holder);
        std::filesystem::create_directories(holder);
        ASSERT_EQ(symlink(p.linkTarget.c_str(), p.link.c_str()), 0);
        ASSERT_EQ(lchown(p.link.c_str(), kOther, kOther), 0);
        ASSERT_EQ(chown(holder.c_str(), h.owner, h.owner), 0);
        ASSERT_EQ(chmod(holder.c_str(), h.mode), 0);
        const std::string victimBefore = Bytes(p.victim);
        const ASErrorCode saved = ErrorOf([&] { SaveDoc(doc.get(), p.path); });
        EXPECT_EQ(ErrGetCode(saved), fileErrLinkRefused) << what << ": " << ErrorText(saved);
        EXPECT_NE(ErrorText(saved).find("not followed"), std::string::npos) << ErrorText(saved);
        EXPECT_NE(ErrorText(saved).find(p.link + " (owner nobody)"), std::string::npos) << ErrorText(saved);
        EXPECT_EQ(Bytes(p.victim), victimBefore) << what;
        EXPECT_TRUE(std::filesystem::is_symlink(p.link)) << what;
        EXPECT_FALSE(HasTemporaries(holder)) << what;
        EXPECT_FALSE(HasTemporaries(victims)) << what;
      }
    }
    EXPECT_EQ(Bytes(victim), before);

    // Another user's file in a shared sticky folder: replacing it would leave
    // root's document in a file that user owns (or give them its name), so
    // the save is refused naming the owner, and the file stays theirs.
    const std::string sticky = dir + "/sticky";
    std::filesystem::create_directories(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string theirs = sticky + "/theirs.pdf";
    std::filesystem::copy_file(dir + "/victim.pdf", theirs);
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    const std::string theirsBefore = Bytes(theirs);
    const ASErrorCode saved = ErrorOf([&] { SaveDoc(doc.get(), theirs); });
    EXPECT_EQ(ErrGetCode(saved), fileErrOwnedByOther) << ErrorText(saved);
    EXPECT_NE(ErrorText(saved).find(theirs + " (owner nobody)"), std::string::npos) << ErrorText(saved);
    EXPECT_EQ(Bytes(theirs), theirsBefore);
    struct stat st {};
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_FALSE(HasTemporaries(sticky));
  }

  // A security handler other than the standard one.
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 -- '" + dir + "/doc.pdf' '" + dir + "/enc.pdf'"), 0);
  std::string bytes = Bytes(dir + "/enc.pdf");
  const std::size_t at = bytes.find("/Standard");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 9, "/FooBarXy");
  std::ofstream(dir + "/unknown.pdf", std::ios::binary) << bytes;
  const ASErrorCode unknown = ErrorOf([&] { DocPtr other(OpenDoc(dir + "/unknown.pdf")); });
  EXPECT_EQ(ErrGetSystem(unknown), ErrSysPDDoc);
  EXPECT_EQ(ErrGetCode(unknown), pdErrUnknownSecurity) << ErrorText(unknown);
  EXPECT_NE(ErrorText(unknown).find("security handler"), std::string::npos) << ErrorText(unknown);
}
