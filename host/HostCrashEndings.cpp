// A crash that follows running out of memory, ended as running out of memory
// is ended everywhere else (HostControl.h).
//
// Under an address-space limit an allocation fails wherever the program is:
// a C library given a null pointer by malloc may use it (fontconfig reading
// its configuration did), a library that cannot go on aborts (GLib's
// allocator), and the main thread's stack cannot grow into pages the limit
// no longer leaves. None of these can be caught as an exception; each ends
// in a signal. The handler below runs on a stack of its own and, when the
// program has run out of memory before (HostOutOfMemoryCount) or the fault
// lies where the main thread's stack would have grown, writes the one line
// "pdfhost: Out of memory: WHAT" and ends with status 1. Any other crash
// keeps the system's default, so that a fault of the program's own is never
// reported as short memory.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "HostControl.h"

namespace zvhost {
namespace {

// What the handler reads, set before it is installed.
struct CrashEndings {
  const char* program = "pdfhost";
  const char* outOfMemory = "Out of memory";
  std::uintptr_t stackTop = 0;    // the end of the main thread's stack mapping
  std::uintptr_t stackLimit = 0;  // how far below it the stack may grow
};

CrashEndings gEndings;

// The handler's own stack: a fault of an exhausted stack could not run it.
alignas(16) char gSignalStack[64 * 1024];

void WriteAll(const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// True when a fault at address lies below the main thread's stack, within
// the size its limit lets it grow to: the kernel could not grow it there, for
// want of address space. A fault beyond the limit is a stack overflow.
bool StackCouldNotGrow(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  return gEndings.stackTop != 0 && a < gEndings.stackTop && gEndings.stackTop - a < gEndings.stackLimit;
}

void OnCrash(int signal, siginfo_t* info, void*) {
  const char* what = nullptr;
  if (signal != SIGABRT && info != nullptr && StackCouldNotGrow(info->si_addr)) what = "the stack could not grow";
  else if (HostOutOfMemoryCount() > 0) what = "an allocation failed";
  if (what != nullptr) {
    WriteAll(gEndings.program);
    WriteAll(": ");
    WriteAll(gEndings.outOfMemory);
    WriteAll(": ");
    WriteAll(what);
    WriteAll("\n");
    _exit(1);
  }
  // Any other crash: the system's default. A fault returns to the faulting
  // instruction and meets it again; a signal sent is sent again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

// A C++ allocation that failed is noted before it is thrown as bad_alloc.
void OnFailedNew() {
  HostNoteOutOfMemory();
  throw std::bad_alloc();
}

// The end of the mapping of the main thread's stack, from the process's map.
std::uintptr_t MainStackTop() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("[stack]") == std::string::npos) continue;
    const std::size_t dash = line.find('-');
    if (dash == std::string::npos) return 0;
    return static_cast<std::uintptr_t>(std::strtoull(line.c_str() + dash + 1, nullptr, 16));
  }
  return 0;
}

}  // namespace

void HostEndCrashesForWantOfMemory(const char* program) {
  std::set_new_handler(&OnFailedNew);
  gEndings.program = program;
  gEndings.outOfMemory = HostOutOfMemoryText();
  gEndings.stackTop = MainStackTop();
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0)
    gEndings.stackLimit = limit.rlim_cur == RLIM_INFINITY ? 0 : static_cast<std::uintptr_t>(limit.rlim_cur);
  stack_t stack{};
  stack.ss_sp = gSignalStack;
  stack.ss_size = sizeof gSignalStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGABRT}) sigaction(signal, &action, nullptr);
}

}  // namespace zvhost
