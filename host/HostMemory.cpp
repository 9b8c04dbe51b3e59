// Memory: the C library's allocator, with a switch that makes allocation
// fail after a number of calls so that the out-of-memory paths can be tested.
#include <cstdlib>

#include "HostControl.h"
#include "HostImpl.h"

namespace zvhost {
namespace {
long gFailAfter = -1;

bool ShouldFail() {
  if (gFailAfter < 0) return false;
  if (gFailAfter == 0) return true;
  --gFailAfter;
  return false;
}
}  // namespace

void HostSetAllocationFailureAfter(long n) { gFailAfter = n; }

void* ASmalloc(ASSize_t nBytes) {
  if (ShouldFail()) return nullptr;
  // malloc(0) may answer null; hand out a unique block instead so that a
  // zero-byte request is not mistaken for a failure.
  return std::malloc(nBytes == 0 ? 1 : nBytes);
}

void* ASrealloc(void* ptr, ASSize_t newNBytes) {
  if (ShouldFail()) return nullptr;
  return std::realloc(ptr, newNBytes == 0 ? 1 : newNBytes);
}

void ASfree(void* ptr) { std::free(ptr); }

}  // namespace zvhost
