// Memory and the error codes of the memory-and-utility module.
//
// Every record of the system is allocated through ASmallocWithException,
// which never answers null: when the host's allocator fails, the registered
// out-of-memory code is raised instead. Blocks from these functions are freed
// with the host's ASfree.
//
// The module's error codes are registered with the host lazily, all at once,
// the first time any of them is needed (SetupModule_MFUtil); until then the
// variables hold 0.
#pragma once

#include <new>
#include <utility>

#include "host/api/ASTypes.h"

// The module's codes, in the order they are registered.
extern ASErrorCode genExceptionCannotOpenTempFile;
extern ASErrorCode genExceptionFileLogicError;
extern ASErrorCode genExceptionOutOfMemory;
extern ASErrorCode genExceptionCantWrite;
extern ASErrorCode genExceptionCantWriteGB;
extern ASErrorCode genExceptionCantWritePosFail;

// Registers the module's codes with the host, once per process; later calls do nothing.
void SetupModule_MFUtil();

// Runs the module's setup if needed, then raises the code held in the
// variable (read after the setup). Never returns.
[[noreturn]] void RaiseMFUtilException(const ASErrorCode& code);

// Host allocation of size bytes (not initialised); never null: raises
// genExceptionOutOfMemory when the host has no memory. Zero bytes are asked of
// the host as they are.
void* ASmallocWithException(ASSize_t size);

// Host reallocation; answers the (possibly moved) block. On failure raises
// genExceptionOutOfMemory and the old block is untouched.
void* ASreallocWithException(void* block, ASSize_t size);

// Runs f and answers what it answers. An allocation failure of the C++
// library inside it (std::bad_alloc: new, the containers, Qt) leaves as
// genExceptionOutOfMemory, the error every allocation of the system raises;
// other errors pass unchanged. For the boundaries where code that allocates
// with new meets callers that expect the host's errors.
template <class F>
decltype(auto) RaiseOutOfMemoryOnBadAlloc(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const std::bad_alloc&) {
    RaiseMFUtilException(genExceptionOutOfMemory);
  }
}

// Host allocation that answers null on failure and raises nothing.
void* UnfilteredASmalloc(ASSize_t size);

// Stock destroy procedure for named pointers: frees the block with ASfree.
void ZvCabDestroyPointerWithZvfree(void* pointer);

// Deleter for std::unique_ptr of blocks from these functions.
struct ASfreeDeleter {
  void operator()(void* block) const;
};
