// Documents by path and small platform helpers.
#include "core/mfutil/MfDocPaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/files/ZvFileError.h"
#include "core/files/ZvPathConv.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvSystemInfo.h"
#include "core/text/Utf8.h"

namespace {

// Opens the document at the path object, which it releases; reports as asked.
PDDoc OpenAndRelease(ASFileSys fs, ASPathName pathName, const char* path, bool report) {
  // Null stands for two cases here: the caller had no path, or the conversion to a path object
  // failed. There is nothing to release in either.
  if (pathName == nullptr) {
    if (report) {
      char text[2048];
      FormatFileError(text, sizeof text, GetSystemMessage("common.err.cannotopen"), path, 0);
      ErrMessagePlatform(text);
    }
    return nullptr;
  }
  PDDoc doc = nullptr;
  try {
    doc = PDDocOpen(pathName, fs, nullptr, true);
  } catch (const HostException& e) {
    // The exception ends here, so the release below runs for a failed open too and the caller sees
    // only null. Exceptions of other types are not caught and would skip that release.
    if (report) AutoExceptionMessageUTF8(path, e.code());
    doc = nullptr;
  }
  ASFileSysReleasePath(fs, pathName);
  return doc;
}

// The device-independent text of a path object in its file system; empty
// when the file system cannot give it.
std::string PathText(ASFileSys fs, ASPathName path) {
  char* text = nullptr;
  try {
    text = ASFileSysDIPathFromPath(fs, path, nullptr);
  } catch (const HostException&) {
    return "";
  }
  if (text == nullptr) return "";
  // The text is copied so that the host's block can be freed here and callers have nothing to
  // release.
  std::string out(text);
  ASfree(text);
  return out;
}

// What FindProc needs through the host's untyped pointer: the file system and path text to match,
// and the slot for the result. It lives on the stack of FindOpenPDDocForASPathName for the length
// of one enumeration.
struct FindContext {
  ASFileSys fs;
  std::string wanted;
  PDDoc found;
};

// True continues with the next document and false ends the enumeration, so the first match wins.
// Documents without a file, with a file in another file system or without a readable path are
// passed over.
ASBool FindProc(PDDoc doc, void* clientData) {
  auto* ctx = static_cast<FindContext*>(clientData);
  ASFile file = PDDocGetFile(doc);
  // The file systems must agree before the texts are compared, since ctx->fs is also used to read
  // and release this file's path.
  if (file == nullptr || ASFileGetFileSys(file) != ctx->fs) return true;
  ASPathName path = ASFileAcquirePathName(file);
  if (path == nullptr) return true;
  const std::string text = PathText(ctx->fs, path);
  ASFileSysReleasePath(ctx->fs, path);
  if (!text.empty() && text == ctx->wanted) {
    ctx->found = doc;
    return false;
  }
  return true;
}

// Takes over the path object and releases it whether or not a document is found. The null file
// system makes the search use the default one, the same that releases the path, so callers must
// create the path there.
PDDoc FindAndRelease(ASPathName path) {
  if (path == nullptr) return nullptr;
  PDDoc doc = FindOpenPDDocForASPathName(nullptr, path);
  ASFileSysReleasePath(ASGetDefaultFileSys(), path);
  return doc;
}

void CopyName(const std::string& name, char* buffer, std::size_t size) {
  SafeCFStringGetCString(name.c_str(), buffer, size, 0);
}

}  // namespace

PDDoc OpenExistingPDDocFromUtf8DIPath(const char* path, bool report) {
  ASFileSys fs = ASGetDefaultFileSys();
  return OpenAndRelease(fs, path ? PathConv_Utf8DIPath_To_ASPathName(fs, path) : nullptr, path ? path : "", report);
}

PDDoc OpenExistingPDDocFromPlatformPath(const char* path, bool report) {
  ASFileSys fs = ASGetDefaultFileSys();
  return OpenAndRelease(fs, path ? PathConv_PlatformPath_To_ASPathName(fs, path) : nullptr, path ? path : "", report);
}

PDDoc OpenExistingPDDocFromUtf8Path(const char* path, bool report) {
  ASFileSys fs = ASGetDefaultFileSys();
  return OpenAndRelease(fs, path ? ASFileSysCreatePathNameUtf8(fs, path) : nullptr, path ? path : "", report);
}

PDDoc FindOpenPDDocForASPathName(ASFileSys fileSys, ASPathName path) {
  if (path == nullptr) return nullptr;
  FindContext ctx{fileSys != nullptr ? fileSys : ASGetDefaultFileSys(), "", nullptr};
  ctx.wanted = PathText(ctx.fs, path);
  // Without a text there is nothing to compare, so the enumeration is not started.
  if (ctx.wanted.empty()) return nullptr;
  PDEnumDocs(&FindProc, &ctx);
  return ctx.found;
}

PDDoc FindOpenPDDocForUtf8DIPath(const char* path) {
  return path ? FindAndRelease(PathConv_Utf8DIPath_To_ASPathName(ASGetDefaultFileSys(), path)) : nullptr;
}

PDDoc FindOpenPDDocForUtf8Path(const char* path) {
  return path ? FindAndRelease(ASFileSysCreatePathNameUtf8(ASGetDefaultFileSys(), path)) : nullptr;
}

// Only absolute paths reach stat, so the answer never depends on the current directory.
bool PlatformStringIsExistingFile(const char* path) {
  if (path == nullptr || path[0] != '/') return false;
  struct stat info {};
  return stat(path, &info) == 0;
}

// A null source gives false and leaves the buffer as it was; a missing buffer still gives true, so
// the call can serve as a null test. With size 5, "abcdef" is cut to min(6, 4) = 4 bytes, "abcd",
// with the terminator at index 4.
bool SafeCFStringGetCString(const char* platformString, char* buffer, std::size_t size, ASInt32) {
  if (platformString == nullptr) return false;
  if (buffer == nullptr || size == 0) return true;
  const std::size_t n = std::min(std::strlen(platformString), size - 1);
  std::memcpy(buffer, platformString, n);
  buffer[n] = '\0';
  // The cut counts bytes and can fall inside a multi-byte character, so the end of the text is
  // tidied after the terminator is in place.
  CleanedUpFinalUTF8BytesTerm(buffer);
  return true;
}

void GetTheComputerName(char* buffer, std::size_t size) { CopyName(ZvMachineName(), buffer, size); }
void GetTheComputerNameUtf8(char* buffer, std::size_t size) { CopyName(ZvMachineName(), buffer, size); }
void GetTheUserName(char* buffer, std::size_t size) { CopyName(ZvUserName(), buffer, size); }
void GetTheUserNameUtf8(char* buffer, std::size_t size) { CopyName(ZvUserName(), buffer, size); }
