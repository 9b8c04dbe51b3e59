// Files by path: file-name objects, open files, whole files, folder listing,
// simple operations.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "ScratchWrite.h"
#include "core/files/ZvFindFile.h"
#include "core/files/ZvFiles.h"
#include "core/files/ZvWholeFile.h"

// Drives the file calls against real files, with each test that touches the disk working in its
// own ScratchFolder, so none depends on what another left behind. Open, rename, delete and
// modification-time calls take a file-name object made from a UTF-8 path, while the whole-file and
// folder calls take plain path strings. Returned objects are held in owning pointers, but read
// buffers and find handles are given back by explicit calls. Failure shows as 0 or a null pointer,
// in some calls with a text in the caller's buffer.
TEST(FileName, PartsOfThePath) {
  ZvFileNamePtr name(NewZvFileNameFromUtf8("/data/in/file.pdf"));
  char out[64];
  ZvFileNameGetUtf8NamePartOnly(name.get(), out, sizeof out);
  EXPECT_STREQ(out, "file.pdf");
  // The size counts the terminator: 9 leaves room for the 8 characters of "/data/in", so the
  // 17-character path is cut there.
  ZvFileNameGetUtf8Name(name.get(), out, 9);
  EXPECT_STREQ(out, "/data/in");

  ZvFileNamePtr bare(NewZvFileNameFromUtf8("file.pdf"));
  ZvFileNameGetUtf8NamePartOnly(bare.get(), out, sizeof out);
  EXPECT_STREQ(out, "file.pdf");

  // A null path reads back as empty text. The buffer still holds "file.pdf" from the check above,
  // so the call must have written the terminator itself.
  ZvFileNamePtr none(NewZvFileNameFromUtf8(nullptr));
  ZvFileNameGetUtf8Name(none.get(), out, sizeof out);
  EXPECT_STREQ(out, "");

  ZvFileNamePtr copy(DuplicateZvFileName(name.get()));
  ASSERT_NE(copy.get(), name.get());
  EXPECT_EQ(copy->path, "/data/in/file.pdf");
}

TEST(OpenFile, WriteReadSizeAndPosition) {
  ScratchFolder dir;
  ZvFileNamePtr name(NewZvFileNameFromUtf8((dir / "data.bin").c_str()));
  {
    ZvOpenFilePtr out(OpenZvFileToWrite(name.get(), nullptr, 0));
    ASSERT_TRUE(out);
    EXPECT_EQ(ZvFileWriteBytes(out.get(), "0123456789", 10), 10u);
    // Closing also destroys the object, so the pointer releases it first; otherwise it would be
    // destroyed a second time at the end of the block.
    EXPECT_EQ(CloseAndDestroyZvFile(out.release()), 1);
  }
  ZvOpenFilePtr in(OpenZvFileToRead(name.get(), nullptr, 0));
  ASSERT_TRUE(in);
  char buf[8] = {};
  EXPECT_EQ(ZvFileReadBytes(in.get(), buf, 3), 3u);
  // Measuring leaves the position where it was.
  EXPECT_EQ(ZvFileGetSize(in.get()), 10);
  // Three bytes are already read, so the next two are "34"; a size call that left the position at
  // the end would give 0 bytes here.
  EXPECT_EQ(ZvFileReadBytes(in.get(), buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "34");
  EXPECT_EQ(ZvFileSetPos(in.get(), 8), 1);
  // Reading past the end transfers only what is there.
  EXPECT_EQ(ZvFileReadBytes(in.get(), buf, 5), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  ZvFileNamePtr back(ZvFileGetZvFileNameCopy(in.get()));
  EXPECT_EQ(back->path, name->path);
}

TEST(OpenFile, SizesBeyondFourGigabytes) {
  ScratchFolder dir;
  const std::string path = WriteIn(dir, "big.bin", "x");
  // The LL suffix makes the whole product 64-bit, as it would overflow an int. The size is
  // 5368709127, which cut to 32 bits would come out as 1073741831.
  const long long big = 5LL * 1024 * 1024 * 1024 + 7;
  // Lengthening the one-byte file leaves a hole instead of writing gigabytes; where that is
  // refused the test is skipped, not failed.
  if (truncate(path.c_str(), big) != 0) GTEST_SKIP() << "no sparse files here";
  ZvFileNamePtr name(NewZvFileNameFromUtf8(path.c_str()));
  ZvOpenFilePtr in(OpenZvFileToRead(name.get(), nullptr, 0));
  ASSERT_TRUE(in);
  EXPECT_EQ(ZvFileGetSize(in.get()), big);
  EXPECT_EQ(ZvFileSetPos(in.get(), big - 1), 1);
}

TEST(OpenFile, AFolderIsNotOpenedAsAFile) {
  ScratchFolder dir;
  ZvFileNamePtr name(NewZvFileNameFromUtf8(dir.path().c_str()));
  char error[256] = "";
  // The system lets a folder be opened for reading, so a successful open alone does not show that
  // the path is a file.
  EXPECT_EQ(OpenZvFileToRead(name.get(), error, sizeof error), nullptr);
  EXPECT_STRNE(error, "");
}

TEST(FileName, RenameDeleteAndModificationTime) {
  ScratchFolder dir;
  const std::string a = WriteIn(dir, "a.txt", "A");
  ZvFileNamePtr from(NewZvFileNameFromUtf8(a.c_str()));
  ZvFileNamePtr to(NewZvFileNameFromUtf8((dir / "b.txt").c_str()));
  EXPECT_GT(ZvFileNameGetModificationTime(from.get()), 1000000000);
  EXPECT_EQ(RenameFileByZvFileName(from.get(), to.get()), 1);
  // The object still holds the old path after the rename, and a path with no file gives time 0.
  EXPECT_EQ(ZvFileNameGetModificationTime(from.get()), 0);
  EXPECT_EQ(FileExistsUtf8(to->path.c_str()), 1);
  EXPECT_EQ(DeleteFileByZvFileName(to.get()), 1);
  EXPECT_EQ(DeleteFileByZvFileName(to.get()), 0);
  // A link to nothing is no file.
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_EQ(FileExistsUtf8((dir / "dangling").c_str()), 0);
}

TEST(WholeFile, ReadsEverythingTerminated) {
  ScratchFolder dir;
  // The explicit length keeps the zero byte and what follows; without it the string would end
  // after "abc".
  const std::string content("abc\0def", 7);
  const std::string path = WriteIn(dir, "w.bin", content);
  std::size_t length = 0;
  char* buffer = GetFileAsBuffer(path.c_str(), &length);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(std::string(buffer, length), content);
  FreeFileBuffer(buffer);

  const std::string empty = WriteIn(dir, "empty.txt", "");
  buffer = GetFileUtf8AsBuffer(empty.c_str(), &length);
  // An empty file gives a buffer holding just the terminator, which keeps it apart from the null
  // of a failed read.
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], '\0');
  FreeFileBuffer(buffer);
  FreeFileBuffer(nullptr);
}

TEST(WholeFile, WhatCannotBeOpenedOrMeasuredGivesNone) {
  ScratchFolder dir;
  // A marker value: the last check shows that none of the three failures wrote to the length.
  std::size_t length = 99;
  EXPECT_EQ(GetFileAsBuffer((dir / "missing").c_str(), &length), nullptr);
  EXPECT_EQ(GetFileAsBuffer(dir.path().c_str(), &length), nullptr);
  // A pipe has no size to measure.
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Holding the pipe open for both reading and writing keeps a blocking open inside the next call
  // from waiting for a writer.
  const int keepOpen = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  EXPECT_EQ(GetFileAsBuffer(fifo.c_str(), &length), nullptr);
  close(keepOpen);
  EXPECT_EQ(length, 99u);
}

TEST(FolderListing, ListsAFixtureFolder) {
  ScratchFolder dir;
  WriteIn(dir, "a.pdf", "1");
  WriteIn(dir, "notes.txt", "2");
  WriteIn(dir, "noext", "3");
  ASSERT_EQ(mkdir((dir / "sub.d").c_str(), 0700), 0);
  // A relative target is resolved from the link's own folder, so this points at the sub.d made
  // above.
  ASSERT_EQ(symlink("sub.d", (dir / "link").c_str()), 0);

  struct Seen {
    std::string ext;
    bool folder;
  };
  std::map<std::string, Seen> seen;
  SZvFindFileData entry;
  // A trailing "/" on the folder makes no double slash.
  SMacFindFileHandle* h = MacFindFirstFileInFolder((dir.path() + "/").c_str(), &entry);
  ASSERT_NE(h, nullptr);
  // The first call has already filled the entry, so it is checked before the next one is asked
  // for; a while loop would lose it.
  do {
    EXPECT_EQ(entry.path, dir / entry.name);
    // The emplace reports false for a name already in the map, so an entry listed twice fails
    // here.
    EXPECT_TRUE(seen.emplace(entry.name, Seen{entry.ext, entry.isFolder}).second) << entry.name;
  } while (MacFindNextFileInFolder(h, &entry));
  EXPECT_EQ(MacFindNextFileInFolder(h, &entry), 0);
  EXPECT_EQ(MacFindClose(h), 1);

  // Checked before the lookups, because indexing the map with a missing name would quietly add a
  // blank entry.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen["a.pdf"].ext, "pdf");
  EXPECT_FALSE(seen["a.pdf"].folder);
  EXPECT_EQ(seen["noext"].ext, "");
  EXPECT_EQ(seen["sub.d"].ext, "d");
  EXPECT_TRUE(seen["sub.d"].folder);
  EXPECT_FALSE(seen["link"].folder);  // a link to a folder is not walked into
}

TEST(FolderListing, NoHandleWithoutEntries) {
  ScratchFolder dir;
  SZvFindFileData entry;
  EXPECT_EQ(MacFindFirstFileInFolder(dir.path().c_str(), &entry), nullptr);  // empty
  const std::string file = WriteIn(dir, "f", "x");
  EXPECT_EQ(MacFindFirstFileInFolder(file.c_str(), &entry), nullptr);  // not a folder
  EXPECT_EQ(MacFindFirstFileInFolder((dir / "missing").c_str(), &entry), nullptr);
  EXPECT_EQ(MacFindClose(nullptr), 1);
}

TEST(SimpleFileOps, CreateCopyAndGroupWrite) {
  ScratchFolder dir;
  const std::string folder = dir / "made";
  char error[200] = "";
  EXPECT_EQ(CreateFolderUtf8(folder.c_str(), error, sizeof error), 1);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file-type bits and leaves the permissions, here access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(FolderExistsUtf8(folder.c_str()), 1);
  // A second time the folder exists: the text names the error and the path.
  EXPECT_EQ(CreateFolderUtf8(folder.c_str(), error, sizeof error), 0);
  EXPECT_EQ(std::string(error), "Create folder failed, code " + std::to_string(EEXIST) + ", " + folder);

  const std::string file = WriteIn(dir, "made/f.txt", "content");
  const std::string copy = dir / "copy";
  // The source is a folder, and the file inside it must arrive too.
  EXPECT_EQ(CopyFileUtf8(folder.c_str(), copy.c_str(), 0, error, sizeof error), 1);
  EXPECT_EQ(FileExistsUtf8((copy + "/f.txt").c_str()), 1);
  // Copying onto an existing item fails and leaves it alone.
  EXPECT_EQ(CopyFileUtf8(file.c_str(), copy.c_str(), 0, error, sizeof error), 0);
  EXPECT_STRNE(error, "");
  EXPECT_EQ(FolderExistsUtf8(copy.c_str()), 1);
}
