// Geometry of a page view: how a page's crop box appears in device space at
// a zoom, a rotation and a scroll position. Pure functions, no state; the
// page views, the Qt page widget and the tests share them, so what is drawn
// and what the conversion calls answer always agree.
//
// Device space has its origin at the top left of the view's aperture and y
// growing downwards; at scroll (0, 0) the rotated page's top left corner sits
// at the origin (at its place among the pages shown, when a view shows
// several: originX, originY). Rotation is clockwise, in degrees (0, 90, 180, 270).
#pragma once

#include "api/ASTypes.h"
#include "api/AVTypes.h"

namespace zvhost {

struct PageGeometry {
  ASDoubleRect cropBox{0, 792, 612, 0};  // left, top, right, bottom in points
  ASInt32 rotation = 0;                  // normalised to 0, 90, 180 or 270
  double zoom = 1.0;                     // device pixels per point
  ASInt32 scrollX = 0, scrollY = 0;      // device offset of the aperture
  ASInt32 originX = 0, originY = 0;      // where the page's top left corner lies among the pages shown
};

// Normalises any multiple of 90 degrees to 0..270; others become 0.
ASInt32 NormaliseRotation(ASInt32 degrees);

// The page-to-device matrix (x' = a x + c y + h, y' = b x + d y + v).
ASDoubleMatrix PageToDeviceMatrix(const PageGeometry& g);

// Converts a page point to device space (rounded to the nearest pixel).
void PageToDevice(const PageGeometry& g, double x, double y, ASInt32* dx, ASInt32* dy);
// Converts a device point to page space.
void DeviceToPage(const PageGeometry& g, double dx, double dy, double* x, double* y);
// Converts a page rectangle (any corner order) to a normalised device
// rectangle that covers it.
AVDevRect PageRectToDevice(const PageGeometry& g, const ASDoubleRect& rect);
// Converts a device rectangle to a page rectangle (left < right, bottom < top,
// stored as left, top, right, bottom).
ASDoubleRect DeviceRectToPage(const PageGeometry& g, const AVDevRect& rect);
// Size of the rotated page in device pixels at the zoom.
void PageDeviceSize(const PageGeometry& g, ASInt32* width, ASInt32* height);

// Fixed-point helpers.
inline double FixedToDouble(ASFixed f) { return static_cast<double>(f) / 65536.0; }
ASFixed DoubleToFixed(double d);

}  // namespace zvhost
