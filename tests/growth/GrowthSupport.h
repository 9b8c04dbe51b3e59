// The growth check: a reader runs on generated input of size n and of size
// 4n (or 16n), and its processor time may grow about linearly, never by a
// power: a factor below kMaxGrowth for four times the input (linear work
// gives about 4, n log n a little more, quadratic work 16), and below twice
// the factor for 16 times (linear 16, quadratic 256).
//
// Each run measures the processor time of the calling thread (a busy
// machine does not stretch it) and takes the least of a few runs, each on
// input made afresh (a reader may change what it reads), the two sizes in
// turns. A size whose run
// takes too little time to measure is doubled first, so that n takes at
// least kMinSeconds and the growth is measured on the reader's work, not on
// the clock's steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/CpuTime.h"

namespace growth {

inline constexpr double kMaxGrowth = 8.0;
inline constexpr double kMinSeconds = 0.1;
// What a run may take beyond the growth allowed, for readers whose work
// stops at a bound of their own and takes a few milliseconds at any size:
// there a page fault or a cache's refill is a large part of the time.
inline constexpr double kSlackSeconds = 0.02;
inline constexpr int kRuns = 3;
// Runs taken while the least times still exceed the growth allowed: a busy
// machine's caches can stretch one size's runs alike, which more runs at
// different moments undo, while work that grows by a power keeps its ratio.
inline constexpr int kMaxRuns = 6;
// The largest size of inputs whose names or numbered keys are atoms: a
// process has at most 65,534 atoms, and the cases share theirs.
inline constexpr std::size_t kLargestNamed = 20000;

// Prepares the input of the given size (not measured) and answers the work
// to measure, which may check what it read.
using Prepare = std::function<std::function<void()>(std::size_t size)>;

struct Measured {
  std::size_t n = 0;
  std::size_t factor = 4;       // the large size is factor times n
  double small = 0, large = 0;  // seconds at n and at factor times n
  double Ratio() const { return small > 0 ? large / small : 0; }
};

// The same reader over `times` inputs of the size, prepared alike: for
// readers too quick on one input of the largest size a process can make.
inline Prepare Times(int times, const Prepare& prepare) {
  return [times, prepare](std::size_t size) {
    std::vector<std::function<void()>> works;
    for (int i = 0; i < times; ++i) works.push_back(prepare(size));
    return [works] {
      for (const auto& work : works) work();
    };
  };
}

// The processor time of one run at the size.
inline double Seconds(const Prepare& prepare, std::size_t size) {
  const std::function<void()> work = prepare(size);
  const double start = ThreadCpuSeconds();
  work();
  return ThreadCpuSeconds() - start;
}

// Measures the reader at n (doubled up to eight times while too quick to
// measure, as long as factor times 2n stays within largest) and at factor
// times n: the least of kRuns runs at each size (up to kMaxRuns while the
// large size takes more than `allowed` times n), taken in turns so that a
// change in the machine's load meets both alike.
inline Measured Measure(const Prepare& prepare, std::size_t n, std::size_t largest, double allowed,
                        std::size_t factor = 4) {
  Measured m;
  m.n = n;
  m.factor = factor;
  m.small = Seconds(prepare, n);
  for (int doubled = 0; doubled < 8 && m.small < kMinSeconds && 2 * factor * m.n <= largest; ++doubled) {
    m.n *= 2;
    m.small = Seconds(prepare, m.n);
  }
  m.large = Seconds(prepare, factor * m.n);
  for (int run = 1; (run < kRuns || (run < kMaxRuns && m.large >= allowed * m.small + kSlackSeconds)) &&
                    !::testing::Test::HasFatalFailure();
       ++run) {
    m.small = std::min(m.small, Seconds(prepare, m.n));
    m.large = std::min(m.large, Seconds(prepare, factor * m.n));
  }
  return m;
}

// Measures the reader and requires about linear growth; prints the figures
// ("growth: READER n=... ratio=...") for the record. Inputs whose names or
// keys are atoms keep within a largest size: a process has at most 65,534
// atoms.
inline void ExpectLinear(const std::string& reader, const Prepare& prepare, std::size_t n,
                         std::size_t largest = SIZE_MAX) {
  SCOPED_TRACE(reader);
  const Measured m = Measure(prepare, n, largest, kMaxGrowth);
  std::printf("growth: %s n=%zu %.3f s, 4n %.3f s, ratio %.2f\n", reader.c_str(), m.n, m.small, m.large, m.Ratio());
  std::fflush(stdout);
  EXPECT_LT(m.large, kMaxGrowth * m.small + kSlackSeconds)
      << reader << ": " << m.small << " s at n = " << m.n << ", " << m.large << " s at 4n (ratio " << m.Ratio() << ")";
}

// The same over sixteen times the input, where work that grows by a power
// stands out further from linear work (16 against 256 for quadratic work):
// the time at 16n must stay below kMaxGrowthOver16 times the time at n.
inline constexpr double kMaxGrowthOver16 = 32.0;
inline void ExpectLinearOver16(const std::string& reader, const Prepare& prepare, std::size_t n,
                               std::size_t largest = SIZE_MAX) {
  SCOPED_TRACE(reader);
  const Measured m = Measure(prepare, n, largest, kMaxGrowthOver16, 16);
  std::printf("growth: %s n=%zu %.3f s, 16n %.3f s, ratio %.2f\n", reader.c_str(), m.n, m.small, m.large, m.Ratio());
  std::fflush(stdout);
  EXPECT_LT(m.large, kMaxGrowthOver16 * m.small + kSlackSeconds)
      << reader << ": " << m.small << " s at n = " << m.n << ", " << m.large << " s at 16n (ratio " << m.Ratio() << ")";
}

// A stored count that the reader shows or refuses costs the same whatever
// its value: its processor time may not grow by kMaxGrowthOfCount for four
// times the count (it grew fourfold when the reader made something per
// number up to it).
inline constexpr double kMaxGrowthOfCount = 2.0;
inline void ExpectFlat(const std::string& reader, const Prepare& prepare, std::size_t n) {
  SCOPED_TRACE(reader);
  const Measured m = Measure(prepare, n, 4 * n, kMaxGrowthOfCount);
  std::printf("growth: %s count=%zu %.3f s, 4x count %.3f s, ratio %.2f\n", reader.c_str(), m.n, m.small, m.large,
              m.Ratio());
  std::fflush(stdout);
  EXPECT_LT(m.large, kMaxGrowthOfCount * m.small + kSlackSeconds)
      << reader << ": " << m.small << " s at count " << m.n << ", " << m.large << " s at 4 times the count";
}

}  // namespace growth
