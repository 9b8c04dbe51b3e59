// Page-view geometry: the page-to-device mapping for every rotation and zoom.
#include "HostPageGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvhost {

ASInt32 NormaliseRotation(ASInt32 degrees) {
  if (degrees % 90 != 0) return 0;
  ASInt32 r = degrees % 360;
  // The C++ remainder keeps the sign of the dividend, so -90 gives -90 here and becomes 270.
  if (r < 0) r += 360;
  return r;
}

ASDoubleMatrix PageToDeviceMatrix(const PageGeometry& g) {
  // The crop box may name its corners in either order; every case below relies on x0 <= x1 and y0
  // <= y1.
  const double x0 = std::min(g.cropBox.left, g.cropBox.right);
  const double x1 = std::max(g.cropBox.left, g.cropBox.right);
  const double y0 = std::min(g.cropBox.bottom, g.cropBox.top);
  const double y1 = std::max(g.cropBox.bottom, g.cropBox.top);
  const double z = g.zoom;
  ASDoubleMatrix m{};
  switch (NormaliseRotation(g.rotation)) {
    case 90:  // dx = (y - y0) z, dy = (x - x0) z
      m = {0, z, z, 0, -y0 * z, -x0 * z};
      break;
    case 180:  // dx = (x1 - x) z, dy = (y - y0) z
      m = {-z, 0, 0, z, x1 * z, -y0 * z};
      break;
    case 270:  // dx = (y1 - y) z, dy = (x1 - x) z
      m = {0, -z, -z, 0, y1 * z, x1 * z};
      break;
    default:  // dx = (x - x0) z, dy = (y1 - y) z
      m = {z, 0, 0, -z, -x0 * z, y1 * z};
      break;
  }
  // Origin and scroll are device pixels, so they are added after zoom and rotation. For the
  // default box at zoom 2, page point (0, 792) lands at (0, 0), and a scrollY of 100 moves it to
  // (0, -100).
  m.h += g.originX - g.scrollX;
  m.v += g.originY - g.scrollY;
  return m;
}

namespace {

ASInt32 RoundToDevice(double d) {
  // Halves go upwards for negative values too: 2.5 gives 3 and -2.5 gives -2.
  const double r = std::floor(d + 0.5);
  // Limits are checked while still a double, because casting an out-of-range double to an integer
  // is undefined.
  if (r <= static_cast<double>(std::numeric_limits<ASInt32>::min())) return std::numeric_limits<ASInt32>::min();
  if (r >= static_cast<double>(std::numeric_limits<ASInt32>::max())) return std::numeric_limits<ASInt32>::max();
  return static_cast<ASInt32>(r);
}

}  // namespace

void PageToDevice(const PageGeometry& g, double x, double y, ASInt32* dx, ASInt32* dy) {
  const ASDoubleMatrix m = PageToDeviceMatrix(g);
  *dx = RoundToDevice(m.a * x + m.c * y + m.h);
  *dy = RoundToDevice(m.b * x + m.d * y + m.v);
}

void DeviceToPage(const PageGeometry& g, double dx, double dy, double* x, double* y) {
  const ASDoubleMatrix m = PageToDeviceMatrix(g);
  // Works out to minus the zoom squared at each of the four rotations.
  const double det = m.a * m.d - m.b * m.c;
  if (det == 0) {  // a zero zoom: every device point is the page origin
    *x = 0;
    *y = 0;
    return;
  }
  // Takes the translation off first, then applies the inverse of the 2x2 part; the result is not
  // rounded.
  const double px = dx - m.h, py = dy - m.v;
  *x = (m.d * px - m.c * py) / det;
  *y = (-m.b * px + m.a * py) / det;
}

AVDevRect PageRectToDevice(const PageGeometry& g, const ASDoubleRect& r) {
  ASInt32 x1, y1, x2, y2;
  // Two opposite corners are enough because rotations are quarter turns, but which one ends up top
  // left varies, hence the min and max.
  PageToDevice(g, r.left, r.top, &x1, &y1);
  PageToDevice(g, r.right, r.bottom, &x2, &y2);
  return AVDevRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

ASDoubleRect DeviceRectToPage(const PageGeometry& g, const AVDevRect& r) {
  double x1, y1, x2, y2;
  DeviceToPage(g, r.left, r.top, &x1, &y1);
  DeviceToPage(g, r.right, r.bottom, &x2, &y2);
  // Page y grows upwards, so the larger y is the top.
  return ASDoubleRect{std::min(x1, x2), std::max(y1, y2), std::max(x1, x2), std::min(y1, y2)};
}

void PageDeviceSize(const PageGeometry& g, ASInt32* width, ASInt32* height) {
  const double w = std::fabs(g.cropBox.right - g.cropBox.left) * g.zoom;
  const double h = std::fabs(g.cropBox.top - g.cropBox.bottom) * g.zoom;
  // A quarter turn swaps the sides: 612 by 792 becomes 792 by 612.
  const bool sideways = NormaliseRotation(g.rotation) % 180 != 0;
  *width = RoundToDevice(sideways ? h : w);
  *height = RoundToDevice(sideways ? w : h);
}

ASFixed DoubleToFixed(double d) {
  // 16 fraction bits: 1.5 becomes 98304, while 32768.0 is past the range and is held at the
  // maximum.
  const double f = std::floor(d * 65536.0 + 0.5);
  if (f >= 2147483647.0) return 0x7FFFFFFF;
  if (f <= -2147483648.0) return static_cast<ASFixed>(0x80000000U);
  return static_cast<ASFixed>(f);
}

}  // namespace zvhost
