// The user's page unit and conversion between points and that unit, with the
// unit's long name. Unit codes: 0 points, 1 inches, 2 millimetres,
// 3 centimetres, 4 picas; any other code is treated as points.
#pragma once

#include "host/api/ASTypes.h"

enum : ASInt32 { kUnitPoints = 0, kUnitInches = 1, kUnitMillimetres = 2, kUnitCentimetres = 3, kUnitPicas = 4 };

// The host's page-units preference (preference 39).
ASInt32 CurrentUnits();

// Points per unit (1 for points and unknown codes).
double PointsPerUnit(ASInt32 unit);

double ConvertPageDimToPoints2(double value, ASInt32 unit);
double ConvertPointsToPageDim2(double points, ASInt32 unit);

// The long name of a unit ("util1.longin" ... "util1.longpts").
const char* PageSizeUnitLongString2(ASInt32 unit);
