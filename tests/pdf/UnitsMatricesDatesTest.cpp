// Units, page-size texts, matrices and date stamps.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "PdfTestSupport.h"
#include "host/api/HostCalls.h"
#include "pdf/DateStamps.h"
#include "pdf/Matrices.h"
#include "pdf/Units.h"
#include "pdf/UtilText.h"

namespace {

// The tests write coordinates as ordinary numbers and this turns them into 16.16 fixed point,
// where one unit is 65536, so Fx(1) is 65536 and Fx(10.5) is 688128.
ASFixed Fx(double v) { return FloatToFixed(v); }

TEST(Units, Conversions) {
  EXPECT_EQ(CurrentUnits(), kUnitPoints) << "the host's page-units preference";
  EXPECT_EQ(ConvertPointsToPageDim2(72, kUnitInches), 1);
  // A point is 1/72 inch and an inch is 25.4 mm, so 210 mm gives 210 * 72 / 25.4 points.
  EXPECT_DOUBLE_EQ(ConvertPageDimToPoints2(210, kUnitMillimetres), 595.2755905511812);
  EXPECT_EQ(ConvertPageDimToPoints2(210, 7), 210) << "unknown units are points";
  EXPECT_EQ(ConvertPointsToPageDim2(24, kUnitPicas), 2);
  EXPECT_DOUBLE_EQ(ConvertPageDimToPoints2(1, kUnitCentimetres), 28.346456692913385);
  EXPECT_EQ(ConvertFixedPointsToPageDim2(Fx(144), kUnitInches), 2);
}

TEST(Units, FormatsLocaleFree) {
  UseEnglishMessages();
  // setlocale answers the name of the locale just set, or null when the machine lacks it. So old
  // only tells whether the locale changed, which decides the reset at the end; without that locale
  // the checks run under the one already set.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // commas would show if printf were used
  char b[64];
  const struct {
    double points;
    ASInt32 unit;
    const char* text;
  } dims[] = {
      {595.0, kUnitMillimetres, "209.9"}, {595.0, kUnitPoints, "595"},    {595.9, 9, "595"},
      {72, kUnitInches, "1.00"},          {30, kUnitCentimetres, "1.06"}, {30, kUnitPicas, "2.500"},
  };
  // Each unit has its own number of decimals: 30 points are 2.500 picas but 1.06 cm. Points are
  // cut, not rounded, so 595.9 gives "595", and the unknown unit 9 counts as points.
  for (const auto& d : dims) EXPECT_STREQ(FormatFloatPageDim2(b, sizeof b, d.points, d.unit), d.text);
  EXPECT_STREQ(FormatPageSize2(b, sizeof b, Fx(612), Fx(792), kUnitInches), "8.50 x 11.00 in");
  // Whole points are the nearest ones (A4 is 595.28 x 841.89 points).
  EXPECT_STREQ(FormatPageSize2(b, sizeof b, Fx(595.2755905511812), Fx(841.8897637795276), kUnitPoints), "595 x 842 pt");
  // Unlike FormatFloatPageDim2, which shows 595.9 as 595, a page size in points is rounded: 595.5
  // goes up to 596 and 842.4 down to 842.
  EXPECT_STREQ(FormatPageSize2(b, sizeof b, Fx(595.5), Fx(842.4), kUnitPoints), "596 x 842 pt");
  EXPECT_STREQ(FormatPageSize2(b, sizeof b, Fx(595.2755905511812), Fx(841.8897637795276), kUnitMillimetres),
               "210.0 x 297.0 mm");
  // The high-precision form drops trailing zeros, so 8.50 x 11.00 becomes 8.5 x 11.
  EXPECT_STREQ(HiPrecisionFormatPageSize2(b, sizeof b, Fx(612), Fx(792), kUnitInches), "8.5 x 11 in");
  EXPECT_STREQ(HiPrecisionFormatPageSize2(b, sizeof b, Fx(612.5), Fx(792), kUnitPoints), "612.5 x 792 pt");
  // Six bytes hold five characters and the terminator; longer text is cut there.
  EXPECT_STREQ(FormatPageSize2(b, 6, Fx(612), Fx(792), kUnitInches), "8.50 ");
  EXPECT_STREQ(PageSizeUnitLongString2(kUnitMillimetres), "millimetres");
  EXPECT_STREQ(PageSizeUnitLongString2(-3), "points");
  if (old) std::setlocale(LC_NUMERIC, "C");
}

// Content streams take numbers as printf's "%.Nf" in the "C" locale wrote
// them: the appending formatter must give the same bytes.
TEST(Units, FixedFormatterMatchesPrintf) {
  // Copied into a string because a later setlocale call may overwrite the text its result points
  // to.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // snprintf supplies the expected text, so it must write a point as the decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const double values[] = {
      0.0, -0.0, 1.0, -1.0, 0.05, 0.15, 0.25, 0.35, -0.25, 2.5, -2.5, 0.125, -0.125, 1.0005, -1.0005,
      0.00005, 0.00015, 0.4999999999, 0.5, -0.5, 9.95, -9.95, 99.99, 595.2755905511812, 841.8897637795276,
      -0.04, -0.000004, 1e15 + 0.5, 1e22, -1e22, 1.7976931348623157e308, -1.7976931348623157e308,
      4.9406564584124654e-324, 16777216.5, 65535.99998474121, static_cast<double>(static_cast<float>(812.3)),
      inf, -inf, nan, -nan, 0.0625, 0.03125, 0.015625, -0.015625, 0.75, 1.5, 3.5, -3.5, 32767.99998474121,
      -32768.0, 2147483647.9999847, -2147483648.0, 140737488355327.5, 1.52587890625e-05, -1.52587890625e-05};
  // clang-format on
  auto check = [](double value, int precision) {
    // The largest negative double takes 310 characters before its decimal point, which leaves 90
    // for the point, the fraction and the terminator. Precisions up to 88 therefore fit.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.*f", precision, value);
    // Starting from "x" shows that the formatter appends and keeps what the string already held.
    std::string text = "x";
    UtilAppendFixed(&text, value, precision);
    return text == std::string("x") + expected;
  };
  // The values mix exact ties with near ties. 0.125 at two places is a true tie, while 0.15 is
  // stored slightly below its decimal value, so at one place it rounds to 0.1. Scaling and
  // rounding in floating point can get such cases wrong.
  for (double value : values)
    for (int precision : {0, 1, 2, 3, 4, 5, 6, 17, 30, kUtilMostFixedPrecision})
      EXPECT_TRUE(check(value, precision)) << value << " at " << precision;
  // 16.16 numbers as they are written (through float, as the sheet writer
  // reads them), and doubles of every size.
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 20000; ++i) {
    const auto fixed = static_cast<std::int32_t>(random());
    // A float keeps 24 significant bits, so large fixed values change on the way: 0x7FFFFFFF
    // becomes 32768.0 here, while fixed / 65536.0 stays just below it.
    const double sixteenths = static_cast<double>(static_cast<float>(fixed) * (1.0f / 65536.0f));
    // The exponent runs from -100 to -21, so magnitudes reach at most 2^42 and many values round
    // to zero at these precisions.
    const double any =
        std::ldexp(static_cast<double>(static_cast<std::int64_t>(random())), static_cast<int>(random() % 80) - 100);
    for (int precision = 0; precision <= 5; ++precision) {
      EXPECT_TRUE(check(fixed / 65536.0, precision)) << fixed << " at " << precision;
      EXPECT_TRUE(check(sixteenths, precision)) << sixteenths << " at " << precision;
      EXPECT_TRUE(check(any, precision)) << any << " at " << precision;
    }
  }
  // The smallest long long matters because its magnitude does not fit in a positive long long, so
  // simply negating it would overflow.
  for (long long value :
       {0LL, -1LL, 42LL, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()}) {
    std::string text;
    UtilAppendInt(&text, value);
    EXPECT_EQ(text, std::to_string(value));
  }
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore and later
  // tests keep their locale.
  std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(Units, RoundingOnOldAndNewHosts) {
  EXPECT_TRUE(SupportsAcrobat4PageSizes());
  EXPECT_EQ(AcroRoundPageDim(Fx(10.5)), Fx(10.5)) << "new hosts keep the value";
  // With 3 as the second argument the value goes to a whole point, where AcroRoundPageDim above
  // left 10.5 alone.
  EXPECT_EQ(AcroRoundPageDimFor(Fx(10.5), 3), Fx(11));
  EXPECT_EQ(AcroRoundPageDimFor(Fx(10.4), 3), Fx(10));
  // Truncation goes towards minus infinity, not zero.
  EXPECT_EQ(AcroTruncPageDimFor(Fx(-10.5), 3), Fx(-11));
  EXPECT_EQ(AcroCeilPageDimFor(Fx(10.01), 3), Fx(11));
  // -32767.75 rounds to -32768, the lowest 16.16 value, whose bits are 0x80000000.
  EXPECT_EQ(AcroRoundPageDimFor(Fx(-32767.75), 3), static_cast<ASFixed>(0x80000000));
  // The input lies just below 32768, which 16.16 cannot hold, so the ceiling stops at 32767.
  EXPECT_EQ(AcroCeilPageDimFor(0x7FFFFFFF, 3), 0x7FFF0000) << "no overflow at the top";
  EXPECT_EQ(AcroCeilPageDimFor(static_cast<ASFixed>(0x80000000), 3), static_cast<ASFixed>(0x80000000));
}

TEST(Units, NoMacAmp) {
  const char* close = "Close";
  // Short text without an ampersand comes back as the same pointer, so it must not be freed. The
  // changed texts below are new blocks that the caller releases with ASfree.
  EXPECT_EQ(NoMacAmp(close), close);
  const char* saveAs = NoMacAmp("Save &As");
  EXPECT_STREQ(saveAs, "Save As");
  ASfree(const_cast<char*>(saveAs));
  // Text that is too long is also copied, even with no ampersand to remove, and is cut to 199
  // characters.
  const std::string longText(250, 'x');
  const char* cut = NoMacAmp(longText.c_str());
  EXPECT_EQ(std::strlen(cut), 199u);
  ASfree(const_cast<char*>(cut));
}

// Compares the six 16.16 entries as real numbers; the tolerance of 1e-4 allows about six units of
// the last fixed-point bit.
void ExpectMatrix(const ASFixedMatrix& m, double a, double b, double c, double d, double h, double v) {
  EXPECT_NEAR(m.a / 65536.0, a, 1e-4);
  EXPECT_NEAR(m.b / 65536.0, b, 1e-4);
  EXPECT_NEAR(m.c / 65536.0, c, 1e-4);
  EXPECT_NEAR(m.d / 65536.0, d, 1e-4);
  EXPECT_NEAR(m.h / 65536.0, h, 1e-4);
  EXPECT_NEAR(m.v / 65536.0, v, 1e-4);
}

TEST(Matrices, InverseProductAndTransforms) {
  // Undoing a scale of 2 also halves and negates the shift: (10, 20) becomes (-5, -10).
  ExpectMatrix(MatrixInvert(MatrixFromFloat(2, 0, 0, 2, 10, 20)), 0.5, 0, 0, 0.5, -5, -10);
  try {
    // The determinant is 1 * 4 - 2 * 2 = 0. A try block is used because the error's code and text
    // are checked too, and ADD_FAILURE catches a call that returns.
    MatrixInvert(MatrixFromFloat(1, 2, 2, 4, 0, 0));
    ADD_FAILURE() << "no error";
  } catch (const HostException& e) {
    char text[100];
    ASGetErrorString(e.code(), text, sizeof text);
    EXPECT_STREQ(text, "Cannot invert matrix - bad page in PDF");
    EXPECT_EQ(e.code(), Util1ErrorCannotInvert());
  }
  EXPECT_THROW(DoubleMatrixInvert({0, 0, 0, 0, 1, 1}), HostException);
  const SZvDoubleMatrix inv = DoubleMatrixInvert({0, 1, -1, 0, 3, 4});
  const SZvDoubleMatrix back = DoubleMatrixMultiply({0, 1, -1, 0, 3, 4}, inv);
  EXPECT_TRUE(IsIdentityDoubleMatrix(back));

  // The left matrix applies first: the shift moves the origin to (10, 0), then the quarter turn
  // takes it to (0, 10). The other order would leave the shift at (10, 0).
  ExpectMatrix(MatrixMultiply(MatrixFromFloat(1, 0, 0, 1, 10, 0), MatrixFromFloat(0, 1, -1, 0, 0, 0)), 0, 1, -1, 0, 0,
               10);
  const SZvDoubleMatrix dm = DoubleMatrixMultiply({1, 0, 0, 1, 10, 0}, {0, 1, -1, 0, 0, 0});
  EXPECT_EQ(dm.h, 0);
  EXPECT_EQ(dm.v, 10);

  // The rectangle's fields are left, top, right, bottom. The quarter turn maps (x, y) to (-y, x),
  // so a box 100 wide and 50 high becomes 50 wide and 100 high, left of the origin.
  const ASFixedRect r = TransformRectByMatrix({0, Fx(50), Fx(100), 0}, MatrixFromFloat(0, 1, -1, 0, 0, 0));
  EXPECT_EQ(r.left, Fx(-50));
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.top, Fx(100));
  // A skew: the bounding box of all four corners.
  const ASFixedRect s = TransformRectByMatrix({0, Fx(100), Fx(100), 0}, MatrixFromFloat(1, 0, 1, 1, 0, 0));
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.right, Fx(200));
  // 45 degrees: the corners (0,100) and (100,0) set the box.
  const double c = 0.7071067811865476;
  // Turning only (0,0) and (100,100) would give a box of no width, since both land on x = 0.
  const ASFixedRect t = TransformRectByMatrix({0, Fx(100), Fx(100), 0}, MatrixFromFloat(c, c, -c, c, 0, 0));
  EXPECT_NEAR(t.left / 65536.0, -70.71, 0.01);
  EXPECT_NEAR(t.right / 65536.0, 70.71, 0.01);
  EXPECT_NEAR(t.top / 65536.0, 141.42, 0.01);

  const ASFixedPoint p = TransformPointByMatrix({Fx(1), Fx(2)}, MatrixFromFloat(2, 0, 0, 3, 5, 7));
  EXPECT_EQ(p.h, Fx(7));
  EXPECT_EQ(p.v, Fx(13));
  // Values beyond the 16.16 range stop at its limit instead of wrapping round.
  EXPECT_EQ(FloatToFixed(40000), 0x7FFFFFFF);
  EXPECT_EQ(FloatToFixed(-1.5), -98304);
  EXPECT_FALSE(IsIdentityDoubleMatrix({1, 0, 0, 1, 0, 1e-9}));
}

TEST(DateStamps, FormatAndRead) {
  UseEnglishMessages();
  char out[100];
  // A one-digit day is padded with a space, hence the leading blank in the expected text.
  FormatAcrobatTimeStampString("D:20240305143000", -1, out, sizeof out);
  EXPECT_STREQ(out, " 5 Mar 2024 14:30:00");
  FormatAcrobatTimeStampString("D:20241225", -1, out, sizeof out);
  EXPECT_STREQ(out, "25 Dec 2024");
  FormatAcrobatTimeStampString("D:2024", -1, out, sizeof out);
  EXPECT_STREQ(out, "unknown");
  FormatAcrobatTimeStampString("D:20241305", -1, out, sizeof out);
  EXPECT_STREQ(out, " 5  2024") << "month 13 has no name";
  FormatAcrobatTimeStampString("X:20240305143000", -1, out, sizeof out);
  EXPECT_STREQ(out, "unknown");
  // Ten characters cover "D:20240305", so the time is left out.
  FormatAcrobatTimeStampString("D:20240305143000", 10, out, sizeof out);
  EXPECT_STREQ(out, " 5 Mar 2024") << "only the given length counts";

  char stamp[40];
  GetAcrobatTimeStamp(stamp, sizeof stamp);
  // "D:" and fourteen digits, from the year down to the seconds.
  EXPECT_EQ(std::strlen(stamp), 16u);
  std::tm tm{};
  const std::time_t now = AcrobatTimeStampToTime_t(stamp, &tm);
  // The clock may tick between writing the stamp and reading the time, so two seconds of
  // difference are allowed.
  EXPECT_LE(std::labs(static_cast<long>(now - std::time(nullptr))), 2);
  EXPECT_EQ(AcrobatTimeStampToTime_t("D:2024", nullptr), 0);
  // Four characters and the terminator fit, so the stamp is cut after the century.
  char tiny[5];
  GetAcrobatTimeStamp(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "D:20");
}

TEST(DateStamps, CosStamps) {
  UseEnglishMessages();
  DocPtr doc(PDDocCreate());
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  const CosObj stamp = NewAcrobatTimeStampObj(cos, false);
  ASTArraySize n = 0;
  const char* text = CosStringValue(stamp, &n);
  EXPECT_EQ(n, 16u);
  EXPECT_EQ(std::string(text, 2), "D:");
  char out[64];
  const CosObj known = CosNewString(cos, false, "D:20240305143000", 16);
  FormatAcrobatTimeStamp(known, out, sizeof out);
  EXPECT_STREQ(out, " 5 Mar 2024 14:30:00");
  // An object that is not a string reads as unknown and raises no error.
  FormatAcrobatTimeStamp(CosNewInteger(cos, false, 3), out, sizeof out);
  EXPECT_STREQ(out, "unknown");
}

TEST(DateStamps, Differences) {
  UseEnglishMessages();
  char out[64];
  const struct {
    const char* a;
    const char* b;
    const char* text;
  } cases[] = {
      {"D:20240305143000", "D:20240305153001", "1 hour"},    {"D:20240305143000", "D:20240305143001", "1 second"},
      {"D:20240305143000", "D:20240305143130", "2 minutes"}, {"D:20240101000000", "D:20240302000000", "61 days"},
      {"D:20200101000000", "D:20240101000000", "4 years"},   {"D:20240305143000", "D:20240305143000", "0 seconds"},
      {"D:20240305143000", "D:20240305142959", "unknown"},   {"bad", "D:20240305142959", "unknown"},
  };
  // The largest fitting unit is used and rounded: 3601 seconds give 1 hour, 90 seconds give 2
  // minutes. January 1 to March 2, 2024 is 31 + 29 + 1 = 61 days. A second stamp earlier than the
  // first, or an unreadable one, gives unknown.
  for (const auto& c : cases) {
    DescribeAcrobatTimeStampDifference(out, sizeof out, c.a, c.b);
    EXPECT_STREQ(out, c.text) << c.a << " " << c.b;
  }
  // Stamps across a change of daylight saving time still differ by their
  // wall-clock distance in days.
  DescribeAcrobatTimeStampDifference(out, sizeof out, "D:20240301120000", "D:20240401120000");
  // Where clocks go forward in March only 743 hours pass, an hour short of 31 full days.
  EXPECT_STREQ(out, "31 days");
}

}  // namespace
