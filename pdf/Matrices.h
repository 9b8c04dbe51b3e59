// Transformation matrices in the PDF convention [a b c d h v]: a point (x, y)
// goes to (a x + c y + h, b x + d y + v), and the product of M1 and M2 maps a
// point first by M1 and then by M2. Two forms exist side by side: the host's
// 16.16 fixed-point ASFixedMatrix and the double-precision SZvDoubleMatrix.
#pragma once

#include "host/api/ASTypes.h"

struct SZvDoubleMatrix {
  double a, b, c, d, h, v;
};

// Fixed to float in single precision (value times 2^-16).
float FixedToFloat(ASFixed value);
// Float to fixed: times 65,536 truncated towards zero, saturating at the
// largest and smallest fixed values.
ASFixed FloatToFixed(double value);

ASFixedMatrix MatrixFromFloat(double a, double b, double c, double d, double h, double v);
SZvDoubleMatrix DoubleMatrixFromFloat(double a, double b, double c, double d, double h, double v);
SZvDoubleMatrix DoubleMatrixFromAcroFixedMatrix(const ASFixedMatrix& m);
SZvDoubleMatrix MakeIdentityDoubleMatrix();

// m1 then m2; the fixed form is computed in single precision.
ASFixedMatrix MatrixMultiply(const ASFixedMatrix& m1, const ASFixedMatrix& m2);
SZvDoubleMatrix DoubleMatrixMultiply(const SZvDoubleMatrix& m1, const SZvDoubleMatrix& m2);

// Inverses (computed in double precision); a determinant of exactly zero
// raises "Cannot invert matrix - bad page in PDF".
ASFixedMatrix MatrixInvert(const ASFixedMatrix& m);
SZvDoubleMatrix DoubleMatrixInvert(const SZvDoubleMatrix& m);

ASFixedPoint TransformPointByMatrix(const ASFixedPoint& point, const ASFixedMatrix& m);
void TransformDoublePointAsXYByMatrix(double* x, double* y, const SZvDoubleMatrix& m);

// The bounding box of the four transformed corners of the rectangle, so that
// skews and free angles give the whole transformed area.
ASFixedRect TransformRectByMatrix(const ASFixedRect& rect, const ASFixedMatrix& m);

bool IsIdentityDoubleMatrix(const SZvDoubleMatrix& m);

// Registers the module's error strings on its first call; later calls do
// nothing. The codes: singular matrix, protected document, XFA document.
void Util1_SetupModule();
ASErrorCode Util1ErrorCannotInvert();
ASErrorCode Util1ErrorProtected();
ASErrorCode Util1ErrorXFA();
