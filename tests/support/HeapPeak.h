// The peak of heap memory that a piece of work takes, for tests that bound
// what hostile input may cost.
//
// In the sanitizer build (the one the tests run in) every allocation and
// free is seen through the sanitizer's malloc hooks, so the answer is the
// exact peak of bytes held beyond what was held before. Elsewhere the work
// runs in a child process and the answer is the growth of its peak resident
// size, which is coarser but bounds the same thing.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_HEAP_PEAK_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_HEAP_PEAK_HOOKS 1
#endif
#endif

#ifdef ZV_HEAP_PEAK_HOOKS
// The sanitizer runtime's allocator interface (declared here: not every
// compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace heappeak {

#ifdef ZV_HEAP_PEAK_HOOKS
inline std::atomic<bool> gCounting{false};
inline std::atomic<long long> gHeld{0};
inline std::atomic<long long> gPeak{0};

inline void OnMalloc(const volatile void*, std::size_t size) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  const long long held = gHeld.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = gPeak.load();
  while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
  }
}

inline void OnFree(const volatile void* p) {
  if (!gCounting.load(std::memory_order_relaxed) || p == nullptr) return;
  gHeld.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
}
#endif

// The most bytes that work held on the heap at once (beyond what was held
// when it began; memory it freed that was allocated before may lower the
// count, never below zero at the peak).
inline long long PeakHeapBytes(const std::function<void()>& work) {
#ifdef ZV_HEAP_PEAK_HOOKS
  static const bool installed = [] {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return true;
  }();
  (void)installed;
  gHeld = 0;
  gPeak = 0;
  gCounting = true;
  work();
  gCounting = false;
  return gPeak.load();
#else
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    const long long before = static_cast<long long>(resident) * ::sysconf(_SC_PAGESIZE);
    work();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long long grown = static_cast<long long>(usage.ru_maxrss) * 1024 - before;
    (void)!::write(fds[1], &grown, sizeof grown);
    ::_exit(0);
  }
  ::close(fds[1]);
  long long grown = -1;
  if (::read(fds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return grown;
#endif
}

}  // namespace heappeak
