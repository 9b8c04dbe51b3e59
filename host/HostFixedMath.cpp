// Fixed-point geometry of the host: transforming points by 16.16 matrices.
// Products are formed in 64 bits and rounded to the nearest 1/65536;
// results beyond the 16.16 range saturate instead of wrapping around.
#include <cstdint>

#include "HostDocument.h"

namespace zvhost {
namespace {

ASFixed Saturate(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < -INT32_MAX) return -INT32_MAX;
  return static_cast<ASFixed>(v);
}

// a * x in 16.16, rounded to nearest.
std::int64_t Mul(ASFixed a, ASFixed x) {
  const std::int64_t p = static_cast<std::int64_t>(a) * x;
  return p >= 0 ? (p + 0x8000) >> 16 : -((-p + 0x8000) >> 16);
}

}  // namespace

void ASFixedMatrixTransform(ASFixedPoint* result, const ASFixedMatrix* m, const ASFixedPoint* p) {
  if (result == nullptr || m == nullptr || p == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const ASFixedPoint in = *p;  // result may be the same point
  result->h = Saturate(Mul(m->a, in.h) + Mul(m->c, in.v) + m->h);
  result->v = Saturate(Mul(m->b, in.h) + Mul(m->d, in.v) + m->v);
}

}  // namespace zvhost
