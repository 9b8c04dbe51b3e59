// Matrix arithmetic for page geometry, and the registered errors of the
// units-and-matrices module.
#include "pdf/Matrices.h"

#include <algorithm>
#include <cmath>

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"

namespace {

// Zero means not yet registered; the three codes stay zero until Util1_SetupModule runs, so code
// outside it should read them only after calling it.
ASErrorCode gErrCannotInvert = 0;
ASErrorCode gErrProtected = 0;
ASErrorCode gErrXFA = 0;

// Divides the adjugate by the determinant, with the translation carried back through the inverted
// linear part. For [2 0 0 4 10 20] the determinant is 8 and the result is [0.5 0 0 0.25 -5 -5],
// which takes (10, 20) back to (0, 0).
SZvDoubleMatrix InvertOrRaise(const SZvDoubleMatrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  // Only an exact zero is refused; a tiny determinant passes and gives very large entries.
  if (det == 0) {
    Util1_SetupModule();
    ASRaise(gErrCannotInvert);
  }
  return {m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.v - m.d * m.h) / det, (m.b * m.h - m.a * m.v) / det};
}

}  // namespace

// clang-format off
void Util1_SetupModule() {
  // This one code stands for all three, so they must be registered together.
  if (gErrCannotInvert != 0) return;
  gErrCannotInvert = ASRegisterErrorString(ErrAlways, "Cannot invert matrix - bad page in PDF");
  gErrProtected = ASRegisterErrorStringUTF8(ErrAlways, "<MREF:util1.protected>");
  gErrXFA = ASRegisterErrorStringUTF8(ErrAlways, "<MREF:util1.xfa>");
}
// clang-format on

ASErrorCode Util1ErrorCannotInvert() {
  Util1_SetupModule();
  return gErrCannotInvert;
}
ASErrorCode Util1ErrorProtected() {
  Util1_SetupModule();
  return gErrProtected;
}
ASErrorCode Util1ErrorXFA() {
  Util1_SetupModule();
  return gErrXFA;
}

// A float holds 24 significant bits, so larger raw values are rounded: raw 16777217 becomes
// exactly 256.
float FixedToFloat(ASFixed value) { return static_cast<float>(value) * (1.0f / 65536.0f); }

ASFixed FloatToFixed(double value) {
  const double scaled = value * 65536.0;
  // NaN fails both range tests below and has no integer value, so it is settled first. The range
  // tests then come before the cast, because casting an out-of-range double is undefined.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483648.0) return 0x7FFFFFFF;
  if (scaled <= -2147483648.0) return static_cast<ASFixed>(-0x7FFFFFFF - 1);
  return static_cast<ASFixed>(scaled);
}

ASFixedMatrix MatrixFromFloat(double a, double b, double c, double d, double h, double v) {
  return {FloatToFixed(a), FloatToFixed(b), FloatToFixed(c), FloatToFixed(d), FloatToFixed(h), FloatToFixed(v)};
}

SZvDoubleMatrix DoubleMatrixFromFloat(double a, double b, double c, double d, double h, double v) {
  return {a, b, c, d, h, v};
}

// Entries pass through single precision, so large ones can lose low bits here that MatrixInvert
// keeps by dividing in double.
SZvDoubleMatrix DoubleMatrixFromAcroFixedMatrix(const ASFixedMatrix& m) {
  return {FixedToFloat(m.a), FixedToFloat(m.b), FixedToFloat(m.c),
          FixedToFloat(m.d), FixedToFloat(m.h), FixedToFloat(m.v)};
}

SZvDoubleMatrix MakeIdentityDoubleMatrix() { return {1, 0, 0, 1, 0, 0}; }

ASFixedMatrix MatrixMultiply(const ASFixedMatrix& m1, const ASFixedMatrix& m2) {
  const float a = FixedToFloat(m1.a), b = FixedToFloat(m1.b), c = FixedToFloat(m1.c), d = FixedToFloat(m1.d),
              h = FixedToFloat(m1.h), v = FixedToFloat(m1.v);
  const float A = FixedToFloat(m2.a), B = FixedToFloat(m2.b), C = FixedToFloat(m2.c), D = FixedToFloat(m2.d),
              H = FixedToFloat(m2.h), V = FixedToFloat(m2.v);
  // Order matters: a shift of 10 followed by a scale of 2 gives h = 20, the reverse gives h = 10.
  return {FloatToFixed(a * A + b * C), FloatToFixed(a * B + b * D),     FloatToFixed(c * A + d * C),
          FloatToFixed(c * B + d * D), FloatToFixed(h * A + v * C + H), FloatToFixed(h * B + v * D + V)};
}

SZvDoubleMatrix DoubleMatrixMultiply(const SZvDoubleMatrix& m1, const SZvDoubleMatrix& m2) {
  return {m1.a * m2.a + m1.b * m2.c, m1.a * m2.b + m1.b * m2.d,        m1.c * m2.a + m1.d * m2.c,
          m1.c * m2.b + m1.d * m2.d, m1.h * m2.a + m1.v * m2.c + m2.h, m1.h * m2.b + m1.v * m2.d + m2.v};
}

// Results beyond the fixed range saturate: a scale of raw 1 (1/65536) inverts to 65536, stored as
// just under 32768.
ASFixedMatrix MatrixInvert(const ASFixedMatrix& m) {
  const SZvDoubleMatrix in{m.a / 65536.0, m.b / 65536.0, m.c / 65536.0, m.d / 65536.0, m.h / 65536.0, m.v / 65536.0};
  const SZvDoubleMatrix r = InvertOrRaise(in);
  return MatrixFromFloat(r.a, r.b, r.c, r.d, r.h, r.v);
}

SZvDoubleMatrix DoubleMatrixInvert(const SZvDoubleMatrix& m) { return InvertOrRaise(m); }

ASFixedPoint TransformPointByMatrix(const ASFixedPoint& point, const ASFixedMatrix& m) {
  double x = point.h / 65536.0, y = point.v / 65536.0;
  const SZvDoubleMatrix dm{m.a / 65536.0, m.b / 65536.0, m.c / 65536.0, m.d / 65536.0, m.h / 65536.0, m.v / 65536.0};
  TransformDoublePointAsXYByMatrix(&x, &y, dm);
  return {FloatToFixed(x), FloatToFixed(y)};
}

void TransformDoublePointAsXYByMatrix(double* x, double* y, const SZvDoubleMatrix& m) {
  // Both results are computed before either is stored, since ny still needs the old x.
  const double nx = m.a * *x + m.c * *y + m.h;
  const double ny = m.b * *x + m.d * *y + m.v;
  *x = nx;
  *y = ny;
}

ASFixedRect TransformRectByMatrix(const ASFixedRect& rect, const ASFixedMatrix& m) {
  const ASFixedPoint corners[4] = {
      TransformPointByMatrix({rect.left, rect.bottom}, m), TransformPointByMatrix({rect.right, rect.top}, m),
      TransformPointByMatrix({rect.left, rect.top}, m), TransformPointByMatrix({rect.right, rect.bottom}, m)};
  // Starting from a real corner rather than zero keeps the origin out of the box. A quarter turn
  // [0 1 -1 0 0 0] of the rectangle from (0, 0) to (2, 1) gives left -1, right 0, bottom 0, top 2.
  ASFixedRect out{corners[0].h, corners[0].v, corners[0].h, corners[0].v};
  for (const ASFixedPoint& p : corners) {
    out.left = std::min(out.left, p.h);
    out.right = std::max(out.right, p.h);
    out.bottom = std::min(out.bottom, p.v);
    out.top = std::max(out.top, p.v);
  }
  return out;
}

// The comparison has no tolerance, so a product that is off by rounding counts as a real
// transformation.
bool IsIdentityDoubleMatrix(const SZvDoubleMatrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.h == 0 && m.v == 0;
}
