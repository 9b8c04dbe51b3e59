// The user's page unit and conversions between points and that unit.
#include "core/mfutil/PageUnits.h"

#include <cstdint>

#include "core/messages/MessageTable.h"
#include "host/api/HostCalls.h"

// Turns the host's pointer-sized preference value into a unit code; the other functions take that
// code as an argument and treat anything outside 1 to 4 as points.
ASInt32 CurrentUnits() { return static_cast<ASInt32>(reinterpret_cast<std::intptr_t>(AVAppGetPreference(39))); }

double PointsPerUnit(ASInt32 unit) {
  switch (unit) {
    case kUnitInches: return 72.0;
    // 72 points per inch over 25.4 mm per inch, so 25.4 mm converts to 72 points.
    case kUnitMillimetres: return 2.834645669291339;
    case kUnitCentimetres: return 28.346456692913385;
    case kUnitPicas: return 12.0;
    default: return 1.0;
  }
}

double ConvertPageDimToPoints2(double value, ASInt32 unit) {
  return unit >= 1 && unit <= 4 ? value * PointsPerUnit(unit) : value;
}

double ConvertPointsToPageDim2(double points, ASInt32 unit) {
  return unit >= 1 && unit <= 4 ? points / PointsPerUnit(unit) : points;
}

const char* PageSizeUnitLongString2(ASInt32 unit) {
  // Indexed by unit code, so the order must follow the enum.
  static const char* const keys[5] = {ZV_MSGKEY("util1.longpts"), ZV_MSGKEY("util1.longin"), ZV_MSGKEY("util1.longmm"),
                                      ZV_MSGKEY("util1.longcm"), ZV_MSGKEY("util1.longpica")};
  // Keeps the index inside the array: 7 or -1 gives the points name.
  const int i = unit >= 1 && unit <= 4 ? unit : 0;
  return GetSystemMessage(keys[i]);
}
