// Memory that raises on failure, the lazily registered error codes of the
// memory-and-utility module, and its temporary file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfFiles.h"
#include "tests/core/ScratchFolder.h"
#include "host/HostControl.h"
#include "host/api/HostCalls.h"

namespace {

// The text is written to a local buffer, and returning a std::string copies it before that buffer
// goes away.
std::string ErrorText(ASErrorCode code) {
  char text[200];
  return ASGetErrorString(code, text, sizeof text);
}

TEST(MFUtil, TheFirstRaiseRegistersEveryCodeAndRaisesTheRegisteredOne) {
  // In a fresh process the code is 0 until the first raise; the raise sets
  // up the module first and raises the freshly registered code, never 0.
  try {
    RaiseMFUtilException(genExceptionOutOfMemory);
    ADD_FAILURE() << "no raise";
  } catch (const HostException& e) {
    EXPECT_NE(e.code(), 0);
    // The code is read again after the raise, so the thrown value is compared with what the set-up
    // stored, not with the 0 a fresh process starts from.
    EXPECT_EQ(e.code(), genExceptionOutOfMemory);
    EXPECT_EQ(ErrorText(e.code()), "<MREF:mfutil.exception.outofmemory>");
  }
}

TEST(MFUtil, CodesAreRegisteredOnceInTheirOrder) {
  // The set-up has to come before the array below, which copies the values: in a fresh process
  // copies taken earlier would all be 0.
  SetupModule_MFUtil();
  const ASErrorCode codes[] = {genExceptionCannotOpenTempFile, genExceptionFileLogicError,
                               genExceptionOutOfMemory,        genExceptionCantWrite,
                               genExceptionCantWriteGB,        genExceptionCantWritePosFail};
  const char* texts[] = {
      "<MREF:mfutil.exception.cantopentempfile>",
      "Internal error - logic error accessing GenFileInfo",
      "<MREF:mfutil.exception.outofmemory>",
      "<MREF:mfutil.exception.cantwritefile>",
      "A file has reached 16GB and cannot be written",
      "A file cannot be written; a 16GB limit may have been reached, or another system error occurred",
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ErrGetSystem(codes[i]), ErrSysXtn);
    EXPECT_EQ(ErrorText(codes[i]), texts[i]);
    if (i > 0) {
      EXPECT_EQ(ErrGetCode(codes[i]), ErrGetCode(codes[i - 1]) + 1) << "registered in order";
    }
    // Only the first code, for the temporary file that cannot be opened, is suppressable; the
    // other five have the severity that is always shown.
    EXPECT_EQ(ErrGetSeverity(codes[i]), i == 0 ? ErrSuppressable : ErrAlways);
  }
  SetupModule_MFUtil();  // a second set-up registers nothing
  // The globals are compared with the copies taken before the second set-up; the first and the
  // last stand for the whole run of six.
  EXPECT_EQ(genExceptionCannotOpenTempFile, codes[0]);
  EXPECT_EQ(genExceptionCantWritePosFail, codes[5]);
  try {
    RaiseMFUtilException(genExceptionCantWrite);
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), codes[3]);
  }
}

TEST(MFUtil, AllocationFailureRaisesOutOfMemory) {
  void* zero = ASmallocWithException(0);  // asked of the host as it is
  EXPECT_NE(zero, nullptr);
  ASfree(zero);

  void* block = ASmallocWithException(8);
  // With 0 the very next allocation fails and so do those after it, until -1 ends the failing
  // below. The block to be reallocated must therefore exist before this call.
  zvhost::HostSetAllocationFailureAfter(0);
  EXPECT_EQ(UnfilteredASmalloc(8), nullptr);
  try {
    ASmallocWithException(8);
    ADD_FAILURE() << "no raise";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), genExceptionOutOfMemory);
  }
  try {
    ASreallocWithException(block, 64);
    ADD_FAILURE() << "no raise";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), genExceptionOutOfMemory);
  }
  zvhost::HostSetAllocationFailureAfter(-1);
  block = ASreallocWithException(block, 64);  // the old block was untouched
  // Ownership is taken only now because reallocating may move the block; an owner of the old
  // address would free the wrong one.
  std::unique_ptr<void, ASfreeDeleter> owned(block);
  ZvCabDestroyPointerWithZvfree(ASmallocWithException(4));
}

}  // namespace

TEST(MFUtil, TheTemporaryFileHasNoNameSoAKilledRunLeavesNone) {
  ScratchFolder dir;
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string savedValue = saved ? saved : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child looks into the folder while its file is still open and reports through its exit
  // status, 0 for empty. Leaving by _exit runs no destructors, so the file is not tidied up, as in
  // a killed run, and the scratch folder stays for the parent to check.
  if (child == 0) {
    // A run killed while its temporary file is in use.
    SGenFileInfo* info = NewTempFile();
    ASFileWrite(info->file, "section", 7);
    ::_exit(std::filesystem::is_empty(dir.path()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only after a normal exit, so a child ended by a signal fails
  // here as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the file had a name while in use";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // The nameless file serves as before.
  GenFileInfoPtr info(NewTempFile());
  ASSERT_EQ(ASFileWrite(info->file, "section", 7), 7);
  ASFileSetPos(info->file, 0);
  // Eight zeroed bytes for seven read: back[7] stays 0 and ends the string for the comparison.
  char back[8] = "";
  EXPECT_EQ(ASFileRead(info->file, back, 7), 7);
  EXPECT_STREQ(back, "section");
  info.reset();
  // The pointer now only tells whether the variable was set at all, so that an empty value is
  // restored as empty and an absent one is removed again.
  if (saved) ::setenv("TMPDIR", savedValue.c_str(), 1);
  else ::unsetenv("TMPDIR");
}
