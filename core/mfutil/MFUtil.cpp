// Memory that raises on failure, and the lazy registration of the
// memory-and-utility module's error codes.
#include "core/mfutil/MFUtil.h"

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"

// Allocation goes straight to the host, and the error codes come into play only when a block comes
// back null. RaiseMFUtilException then runs SetupModule_MFUtil, which fills these shared variables
// on its first run, and raises the requested one. Code that reads a variable directly must run the
// setup first.
ASErrorCode genExceptionCannotOpenTempFile = 0;
ASErrorCode genExceptionFileLogicError = 0;
ASErrorCode genExceptionOutOfMemory = 0;
ASErrorCode genExceptionCantWrite = 0;
ASErrorCode genExceptionCantWriteGB = 0;
ASErrorCode genExceptionCantWritePosFail = 0;

namespace {
bool gMFUtilSetUp = false;
}  // namespace

void SetupModule_MFUtil() {
  if (gMFUtilSetUp) return;
  // The order is part of the module's contract: codes are numbered by the
  // host in registration order.
  genExceptionCannotOpenTempFile =
      ASRegisterErrorStringUTF8(ErrSuppressable, "<MREF:mfutil.exception.cantopentempfile>");
  genExceptionFileLogicError = ASRegisterErrorString(ErrAlways, "Internal error - logic error accessing GenFileInfo");
  genExceptionOutOfMemory = ASRegisterErrorStringUTF8(ErrAlways, "<MREF:mfutil.exception.outofmemory>");
  genExceptionCantWrite = ASRegisterErrorStringUTF8(ErrAlways, "<MREF:mfutil.exception.cantwritefile>");
  genExceptionCantWriteGB = ASRegisterErrorStringUTF8(ErrAlways, "A file has reached 16GB and cannot be written");
  genExceptionCantWritePosFail = ASRegisterErrorStringUTF8(
      ErrAlways, "A file cannot be written; a 16GB limit may have been reached, or another system error occurred");
  // Set after the last registration, so a setup that is left early by an exception is run again
  // from the start.
  gMFUtilSetUp = true;
}

// The reference matters: on a first failed allocation genExceptionOutOfMemory is still 0 when
// passed in, and ASRaise reads it only after the setup has assigned it. Passing by value would
// raise 0.
void RaiseMFUtilException(const ASErrorCode& code) {
  SetupModule_MFUtil();
  ASRaise(code);
}

void* ASmallocWithException(ASSize_t size) {
  void* block = ASmalloc(size);
  if (block == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  return block;
}

void* ASreallocWithException(void* block, ASSize_t size) {
  void* moved = ASrealloc(block, size);
  if (moved == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  return moved;
}

void* UnfilteredASmalloc(ASSize_t size) { return ASmalloc(size); }

void ZvCabDestroyPointerWithZvfree(void* pointer) { ASfree(pointer); }

void ASfreeDeleter::operator()(void* block) const { ASfree(block); }
