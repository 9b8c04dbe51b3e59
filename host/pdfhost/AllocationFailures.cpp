// The C library's allocator as pdfhost uses it, with every failure noted.
//
// A C library given a null pointer by malloc under a memory limit may report
// it in words of its own ("deflate: Init: insufficient memory", "cannot get
// parse buffer") or use it and crash. The program learns of each failure here
// (HostNoteOutOfMemory), so that a step that then fails, or a crash that
// follows (HostEndCrashesForWantOfMemory), is reported as running out of
// memory. The allocator itself is the C library's: these functions replace
// malloc, free, calloc and realloc for every library of the process, as the C
// library lets a program do, and hand each call to its own implementation.
// The sanitizers replace the allocator themselves: this file is left out of
// their builds.
#include <cstddef>

#include "host/HostControl.h"

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  if (block == nullptr && size != 0) zvhost::HostNoteOutOfMemory();
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  if (block == nullptr && count != 0 && size != 0) zvhost::HostNoteOutOfMemory();
  return block;
}

void* realloc(void* block, std::size_t size) {
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr && size != 0) zvhost::HostNoteOutOfMemory();
  return moved;
}

void free(void* block) { __libc_free(block); }

}  // extern "C"
