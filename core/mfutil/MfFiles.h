// Checked writes to host files and the temporary file in which streams are
// built section by section (the editors write their output there, stream
// clones park large data there).
//
// A section is started at the file's end, written, ended, and then read back
// from its start position for its length. TempStreamReset2 keeps the file
// below 1 GB between documents by replacing it with a fresh one.
#pragma once

#include <memory>

#include "host/api/HostCalls.h"

// Writes length bytes with the host's file write. A short write raises
// genExceptionCantWrite. A host error is shown ("Failure in
// ASFileWriteWithException: error 0x%08x") and then: for 0x400D0000 the
// file's size decides (exactly 16 GB less one byte: genExceptionCantWriteGB;
// the size cannot be had: genExceptionCantWritePosFail; otherwise
// genExceptionCantWrite); any other host error is raised again unchanged.
ASTArraySize ASFileWriteWithException(ASFile file, const char* bytes, ASTArraySize length);

// Closes *stm when it is not null, setting it to null first.
void SafeASStmClose(ASStm* stm);

// The temporary file record.
struct SGenFileInfo {
  ASInt32 state = 0;      // 97 while the record is valid
  ASFile file = nullptr;  // open for reading and writing
  ASFileSys fileSys = nullptr;
  ASPathName path = nullptr;  // null once the name is removed (the default file system)
  ASInt64 start = 0;          // start of the current section
  ASInt64 end = 0;            // end of the file's used part
  ASStm writeStm = nullptr;   // write stream over the file
};

// A new record with a new, empty temporary file in the host's default file
// system, whose name is removed as soon as it is open (nothing is left
// behind by a process that is killed). Raises genExceptionCannotOpenTempFile
// when the file cannot be made.
SGenFileInfo* NewTempFile();

// Closes and removes the file and frees the record; a record whose state is
// not 97 raises genExceptionFileLogicError.
void DestroyTempFile(SGenFileInfo* info);

struct GenFileInfoDeleter {
  void operator()(SGenFileInfo* info) const { DestroyTempFile(info); }
};
using GenFileInfoPtr = std::unique_ptr<SGenFileInfo, GenFileInfoDeleter>;

// A new section starts at the current end; the file position is set there.
void StartTempStream(SGenFileInfo* info);
// The section ends at the file's current position.
void EndTempStream(SGenFileInfo* info);

ASInt64 TempStreamStartPos(SGenFileInfo* info);
// End minus start.
ASInt64 TempStreamLength(SGenFileInfo* info);
ASStm TempStreamGetStm(SGenFileInfo* info);
ASFile TempStreamGetASFile(SGenFileInfo* info);

// Does nothing (kept for callers that reset between runs).
void TempStreamReset(SGenFileInfo* info);
// When the file has grown beyond 1 GB, replaces it by a fresh temporary
// file (positions back to 0); answers the host file in use.
ASFile TempStreamReset2(SGenFileInfo* info);
