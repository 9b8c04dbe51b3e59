// The processor time that a piece of work takes, for tests that bound how
// its cost grows (linear, not quadratic) or that stop a runaway loop.
//
// Processor time, not the wall clock: on a busy machine other programs take
// turns on the processor and the wall clock runs on while the work waits,
// but the time the work itself spends computing stays about the same.
#pragma once

#include <time.h>

// Seconds of processor time the calling thread has used so far.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
