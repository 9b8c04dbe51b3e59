// Checked host file writes and the temporary stream file.
#include "core/mfutil/MfFiles.h"

#include <cstdio>
#include <memory>
#include <new>

#include "core/messages/MessageOutput.h"
#include "core/mfutil/MFUtil.h"

namespace {

constexpr ASInt32 kTempFileValid = 97;
constexpr ASErrorCode kHostErrFileTooBig = 0x400D0000;

void CheckRecord(SGenFileInfo* info) {
  if (info == nullptr || info->state != kTempFileValid) RaiseMFUtilException(genExceptionFileLogicError);
}

// Makes and opens a temporary file into the record (start and end at 0).
void OpenTempFileInto(SGenFileInfo* info) {
  ASFileSys fs = ASGetDefaultFileSys();
  if (fs == nullptr || fs->getTempPathName == nullptr) {
    ErrMessageUTF8("Library missing getTempPathName");
    RaiseMFUtilException(genExceptionCannotOpenTempFile);
  }
  ASPathName path = ASFileSysGetTempPathName(fs, nullptr);
  if (path == nullptr) RaiseMFUtilException(genExceptionCannotOpenTempFile);
  ASFile file = nullptr;
  ASErrorCode error = 0;
  try {
    error = ASFileSysOpenFile(fs, path, ASFILE_READ | ASFILE_WRITE | ASFILE_CREATE, &file);
  } catch (const HostException& e) {
    error = e.code();
  }
  if (error != 0 || file == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "ASFileSysOpenFile error %08x", static_cast<unsigned>(error));
    ErrMessageUTF8(text);
    ASFileSysReleasePath(fs, path);
    RaiseMFUtilException(genExceptionCannotOpenTempFile);
  }
  // The open file needs no name: removed at once, it goes with its last
  // descriptor, so that a run that is killed leaves no temporary file behind.
  // The default file system can do so; another keeps the name until closed.
  if (fs == ASGetDefaultFileSys() && ASFileSysRemoveFile(fs, path) == 0) {
    ASFileSysReleasePath(fs, path);
    path = nullptr;
  }
  info->fileSys = fs;
  info->path = path;
  info->file = file;
  info->start = 0;
  info->end = 0;
  info->writeStm = ASFileStmWrOpen(file, 0);
}

// Closes the write stream and the file, removes the file, releases the path.
void CloseAndRemove(SGenFileInfo* info) {
  SafeASStmClose(&info->writeStm);
  if (info->file != nullptr) {
    ASFileClose(info->file);
    info->file = nullptr;
  }
  if (info->path != nullptr) {
    ASFileSysRemoveFile(info->fileSys, info->path);
    ASFileSysReleasePath(info->fileSys, info->path);
    info->path = nullptr;
  }
}

}  // namespace

ASTArraySize ASFileWriteWithException(ASFile file, const char* bytes, ASTArraySize length) {
  ASTArraySize written = 0;
  try {
    written = ASFileWrite(file, bytes, length);
  } catch (const HostException& e) {
    char text[80];
    std::snprintf(text, sizeof text, "Failure in ASFileWriteWithException: error 0x%08x",
                  static_cast<unsigned>(e.code()));
    ErrMessageUTF8(text);
    if (e.code() != kHostErrFileTooBig) throw;
    ASInt64 size = 0;
    try {
      size = ASFileGetEOF64(file);
    } catch (const HostException&) {
      RaiseMFUtilException(genExceptionCantWritePosFail);
    }
    if (size == 0x3FFFFFFFFLL) RaiseMFUtilException(genExceptionCantWriteGB);
    RaiseMFUtilException(genExceptionCantWrite);
  }
  if (written != length) RaiseMFUtilException(genExceptionCantWrite);
  return written;
}

void SafeASStmClose(ASStm* stm) {
  if (stm == nullptr || *stm == nullptr) return;
  ASStm s = *stm;
  *stm = nullptr;
  ASStmClose(s);
}

SGenFileInfo* NewTempFile() {
  std::unique_ptr<SGenFileInfo> info(new (std::nothrow) SGenFileInfo);
  if (info == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  OpenTempFileInto(info.get());
  info->state = kTempFileValid;
  return info.release();
}

void DestroyTempFile(SGenFileInfo* info) {
  CheckRecord(info);
  info->state = 0;
  CloseAndRemove(info);
  delete info;
}

void StartTempStream(SGenFileInfo* info) {
  CheckRecord(info);
  info->start = info->end;
  ASFileSetPos(info->file, info->start);
}

void EndTempStream(SGenFileInfo* info) {
  CheckRecord(info);
  info->end = ASFileGetPos(info->file);
}

ASInt64 TempStreamStartPos(SGenFileInfo* info) {
  CheckRecord(info);
  return info->start;
}

ASInt64 TempStreamLength(SGenFileInfo* info) {
  CheckRecord(info);
  return info->end - info->start;
}

ASStm TempStreamGetStm(SGenFileInfo* info) {
  CheckRecord(info);
  return info->writeStm;
}

ASFile TempStreamGetASFile(SGenFileInfo* info) {
  CheckRecord(info);
  return info->file;
}

void TempStreamReset(SGenFileInfo*) {}

ASFile TempStreamReset2(SGenFileInfo* info) {
  CheckRecord(info);
  if (ASFileGetEOF64(info->file) > 0x40000000LL) {
    CloseAndRemove(info);
    // When no fresh file can be made the record stays valid without a file,
    // so that its owner can still destroy it.
    OpenTempFileInto(info);
  }
  return info->file;
}
