// Tests of the text forms of numbers: formatNumber, parseNumber and parseInteger.
#include "values/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {
namespace {

// Checks the conversions between numbers and text against tables of exact expected results, in
// both directions. Values are built from long doubles or powers of two, so that a case can sit
// exactly on a limit or one representable step beside it. The format and parse tables go through
// shared loops that report a failing row and carry on with the next. One test joins the two
// directions by parsing what formatNumber wrote, and a last table covers parseInteger, which has
// rules of its own.
Real real(long double exact) {
    return Real::fromExact(exact);
}
// ldexp changes just the exponent, so the power is exact before it becomes a Real. The tests use
// it to move a value by one step.
Real twoToThe(int power) {
    return real(std::ldexp(1.0L, power));
}

// The Real nearest 0.001, just below it: the lower limit of the fixed form.
Real t1() {
    // 0.001 times 2^49 is 562949953421.312, so the whole number below it is the nearest. It needs
    // 40 bits, and one more unit of it is one step of Real, 2^-49.
    return real(std::ldexp(562949953421.0L, -49));
}
// The largest value below 10000000 that is not whole; the step there is 2^-16.
Real largestNonWhole() {
    // 10000000 lies between 2^23 and 2^24, where 40 significant bits leave a step of 2^(23 - 39).
    return Real(10000000) - twoToThe(-16);
}

struct FormatCase {
    Real x;
    std::string text;
};

void expectFormats(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) {
        // The comparison covers the padding as well. In the tables, whole numbers in the limits
        // have none, while the other forms are filled with blanks on the left to 17 characters, or
        // run longer where the digits need it.
        EXPECT_EQ(formatNumber(c.x), c.text) << "value " << c.x.toDouble();
    }
}

// Three forms appear here: plain digits for whole numbers below 10000000 in magnitude, eleven
// decimals for other values in the fixed range, and an exponent outside it. Pi shows the limit on
// digits: it is rounded to the eleven digits 3.1415926536, and a zero fills the last decimal.
TEST(FormatNumber, Examples) {
    expectFormats({
        {Real(42), "42"},
        {Real(-9999999), "-9999999"},
        {real(0.5L), "    0.50000000000"},
        {real(-2.25L), "   -2.25000000000"},
        {Real(1) / Real(3), "    0.33333333333"},
        {Real(2) / Real(3), "    0.66666666667"},
        {Real(-1) / Real(7), "   -0.14285714286"},
        {real(3.14159265358979L), "    3.14159265360"},
        {real(0.0011L), "    0.00110000000"},
        {real(1234567.891L), "1234567.89100000000"},
        {Real(), "0"},
        {real(0.001L), " 1.0000000000E-03"},
        {real(0.0005L), " 5.0000000000E-04"},
        {Real(10000000), " 1.0000000000E+07"},
        {Real(12345678), " 1.2345678000E+07"},
        {Real(-123456789), "-1.2345678900E+08"},
        {Real::smallest(), " 2.9387358771E-39"},
        {Real::largest(), " 1.7014118346E+38"},
    });
}

TEST(FormatNumber, WholeNumbersInsideTheLimits) {
    expectFormats({
        {Real(1), "1"},
        {Real(-1), "-1"},
        {Real(100000), "100000"},
        {Real(9999999), "9999999"},
        {Real(-10000000), "-1.0000000000E+07"},
        {Real(123456789), " 1.2345678900E+08"},
    });
}

// The limit itself belongs to the scientific form and the next Real above it to the fixed form.
// Both would show the digits of 0.001, so the form has to be chosen from the exact value and not
// from the rounded digits.
TEST(FormatNumber, LowerLimitOfTheFixedForm) {
    expectFormats({
        {t1(), " 1.0000000000E-03"},
        {-t1(), "-1.0000000000E-03"},
        {t1() + twoToThe(-49), "    0.00100000000"},
        {t1() - twoToThe(-49), " 1.0000000000E-03"},
        {real(0.00099999999998L), " 9.9999999998E-04"},
        {parseNumber("0.001").value, " 1.0000000000E-03"},
    });
}

// Two limits act together, eleven significant digits and eleven decimals. For 12.345678901234 the
// digits run out first, giving 12.345678901 and two zeros; for 0.0012345678951 the decimals do,
// giving 0.00123456790.
TEST(FormatNumber, FixedFormKeepsElevenDigitsAtMost) {
    expectFormats({
        {real(0.0012345678951L), "    0.00123456790"},
        {real(0.012345678951L), "    0.01234567895"},
        {real(0.12345678901234L), "    0.12345678901"},
        {real(12.345678901234L), "   12.34567890100"},
        {real(9999999.5L), "9999999.50000000000"},
        {real(-9999999.5L), "-9999999.50000000000"},
    });
}

// Each value is the Real next to a whole number, for instance 2 + 2^-38. It is not whole, so it
// keeps its decimals even though they round to zeros.
TEST(FormatNumber, RoundedDigitsThatLookWholeStayFixed) {
    expectFormats({
        {Real(2) + twoToThe(-38), "    2.00000000000"},
        {Real(2) - twoToThe(-39), "    2.00000000000"},
        {Real(-1000) - twoToThe(-30), "-1000.00000000000"},
    });
}

// A 5 in the first dropped digit rounds up even when nothing follows it.
TEST(FormatNumber, FiveInTheFirstDroppedDigitRoundsUp) {
    // These values are exact in binary, so the dropped part is exactly one half. Rounding half to
    // even would keep the 2 in 123456.89062 and in 12345678902; the expected texts end in 3.
    expectFormats({
        {real(123456.890625L), "123456.89063000000"},
        {real(-123456.890625L), "-123456.89063000000"},
        {real(12345678902.5L), " 1.2345678903E+10"},
        {real(-12345678902.5L), "-1.2345678903E+10"},
    });
}

// Rounding can add a digit in front. The largest value that is not whole is about 9999999.99998,
// which rounds up to 10000000 and still stays in the fixed form, because the form depends on the
// value before rounding. In the scientific form the carry raises the exponent, from 20 to 21 and
// from -21 to -20.
TEST(FormatNumber, CarryPastTheFirstDigit) {
    expectFormats({
        {real(9.99999999999L), "   10.00000000000"},
        {real(-9.99999999999L), "  -10.00000000000"},
        {real(0.999999999999L), "    1.00000000000"},
        {real(0.00999999999999L), "    0.01000000000"},
        {largestNonWhole(), "10000000.00000000000"},
        {-largestNonWhole(), "-10000000.00000000000"},
        {real(9.99999999999e20L), " 1.0000000000E+21"},
        {real(-9.99999999999e-21L), "-1.0000000000E-20"},
    });
}

// A positive number has a blank where a negative one has its minus, so both take the same width.
// The tenth decimal is rounded: 1.23456789012 loses its 2, while 1.23456789016 becomes
// 1.2345678902.
TEST(FormatNumber, ScientificFormShowsSignAndTwoExponentDigits) {
    expectFormats({
        {real(1e9L), " 1.0000000000E+09"},
        {real(-2.5e-9L), "-2.5000000000E-09"},
        {real(1.23456789012e-20L), " 1.2345678901E-20"},
        {real(1.23456789016e30L), " 1.2345678902E+30"},
        {-Real::smallest(), "-2.9387358771E-39"},
        {-Real::largest(), "-1.7014118346E+38"},
    });
}

// Digits are found one way for most magnitudes and another way for the smallest; around where
// the ways meet, and at the largest powers of two, the texts are alike.
TEST(FormatNumber, DigitsOfMagnitudesWhereTheirWaysMeet) {
    // The powers of two can be checked by hand: 2^-36 is 1.45519152283...E-11 and 2^126 is
    // 8.50705917302...E+37, and both round down at the tenth decimal.
    expectFormats({
        {real(7.77777777777e-10L), " 7.7777777778E-10"},
        {real(1.23456789012e-10L), " 1.2345678901E-10"},
        {real(1.23456789012e-11L), " 1.2345678901E-11"},
        {real(1.00000000005e-11L), " 1.0000000001E-11"},
        {twoToThe(-36), " 1.4551915228E-11"},
        {real(4.5e-12L), " 4.5000000000E-12"},
        {twoToThe(126), " 8.5070591730E+37"},
        {-twoToThe(126), "-8.5070591730E+37"},
    });
}

struct ParseCase {
    std::string text;
    bool ok;
    Real value;
};

void expectParses(const std::vector<ParseCase>& cases) {
    for (const ParseCase& c : cases) {
        ParsedNumber parsed = parseNumber(c.text);
        EXPECT_EQ(parsed.ok, c.ok) << '"' << c.text << '"';
        // The value is compared for refused texts too, so a refusal must also give zero, and its
        // row in the table holds Real().
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
    }
}

const bool Yes = true;
const bool No = false;

// A point without digits counts as zero, but a sign alone is refused. A $ starts a hexadecimal
// exponent, so 1e$A is 1e10. Results too small for a Real become zero and are accepted, whereas
// results too large are refused. The power of ten left after counting the decimals matters even
// for zero: 0.1e39 leaves 38 and passes, 0e39 leaves 39 and fails.
TEST(ParseNumber, Table) {
    expectParses({
        {"3", Yes, Real(3)},
        {"+3", Yes, Real(3)},
        {"-3", Yes, Real(-3)},
        {"5.", Yes, Real(5)},
        {".5", Yes, real(0.5L)},
        {".", Yes, Real()},
        {"-.", Yes, Real()},
        {".e3", Yes, Real()},
        {"1e5", Yes, Real(100000)},
        {"1E+05", Yes, Real(100000)},
        {"1e$A", Yes, real(1e10L)},
        {"1e$a", Yes, real(1e10L)},
        {"0.1e39", Yes, real(1e38L)},
        {"1e38", Yes, real(1e38L)},
        {"1e-50", Yes, Real()},
        {"  5", Yes, Real(5)},
        {"", No, Real()},
        {"-", No, Real()},
        {"+", No, Real()},
        {"e3", No, Real()},
        {"$5", No, Real()},
        {"--5", No, Real()},
        {"5 ", No, Real()},
        {"1.5.2", No, Real()},
        {"1e5.0", No, Real()},
        {"1e", No, Real()},
        {"1e+", No, Real()},
        {"1e$", No, Real()},
        {"1e63", No, Real()},
        {"1e64", No, Real()},
        {"0e39", No, Real()},
        {"2e38", No, Real()},
        {std::string(39, '9'), No, Real()},
    });
}

// Blanks may lead, but tabs may not, nor may a blank follow the sign. Leading zeros of an exponent
// do not count against it, while an exponent with far too many digits must be refused and not wrap
// round to a small one.
TEST(ParseNumber, Syntax) {
    expectParses({
        {"   ", No, Real()},
        {"\t5", No, Real()},
        {"- 5", No, Real()},
        {"+-5", No, Real()},
        {"5e3e2", No, Real()},
        {"1e+-2", No, Real()},
        {"1e$g", No, Real()},
        {"1e$-A", No, Real()},
        {"5x", No, Real()},
        {"1,5", No, Real()},
        {"0x10", No, Real()},
        {"0.001", Yes, t1()},
        {"   -0.0011", Yes, real(-0.0011L)},
        {"1.25E-2", Yes, real(0.0125L)},
        {"-0.5e+1", Yes, Real(-5)},
        {"007", Yes, Real(7)},
        {"1e-$A", Yes, real(1e-10L)},
        {"1e$10", Yes, real(1e16L)},
        {"1e+$f", Yes, real(1e15L)},
        {"1e0000000000000000000000000005", Yes, Real(100000)},
        {"1e99999999999999999999999999999", No, Real()},
        {"1e$FFFFFFFFFFFFFFFFFFFFFFFFFFFF", No, Real()},
    });
}

// The written exponent may go down to -63, and with the decimals subtracted the scale may go down
// to -74: e-63 with eleven decimals passes, with twelve it fails. A hundred zeros and a 1 before
// e63 make 63 - 101 = -38, which is in range. 2e-39 becomes zero although it is nearer to the
// smallest Real, about 2.94e-39, than to zero.
TEST(ParseNumber, ExponentAndScaleLimits) {
    expectParses({
        {"1e-63", Yes, Real()},
        {"1e-64", No, Real()},
        {"1e$3F", No, Real()},
        {"1000e-63", Yes, Real()},
        {"1e-38", Yes, real(1e-38L)},
        {"3e-39", Yes, real(3e-39L)},
        {"2e-39", Yes, Real()},
        {"-2e-39", Yes, Real()},
        {"0.00000000000e-63", Yes, Real()},
        {"0.000000000000e-63", No, Real()},
        {"0." + std::string(74, '0'), Yes, Real()},
        {"0." + std::string(75, '0'), No, Real()},
        {"0." + std::string(100, '0') + "1e63", Yes, real(1e-38L)},
        {"1" + std::string(38, '0') + ".0", No, Real()},
        {"1.7014118346e38", Yes, real(1.7014118346e38L)},
        {"1.7014118347e38", No, Real()},
        {"-1.7014118347e38", No, Real()},
    });
}

// The digits are taken as one whole number before the point and the exponent scale it, and that
// number must itself fit in a Real. So 0. followed by 39 nines is refused although its value is
// below 1, and a 1 with 39 zeros is refused although e-2 would bring it back into range.
TEST(ParseNumber, WholeNumberOfAllDigitsMustFit) {
    expectParses({
        {std::string(12, '9'), Yes, real(999999999999L)},
        {std::string(38, '9'), Yes, real(1e38L)},
        {"1234567.89100000000", Yes, real(1234567.891L)},
        {"7654321.98765000000", Yes, real(7654321.98765L)},
        {"-5555555.55555000000", Yes, real(-5555555.55555L)},
        {"170141183460314489226776631181521715200", Yes, Real::largest()},
        {"170141183460469231731687303715884105728", No, Real()},
        {std::string(38, '9') + ".9e-10", No, Real()},
        {"1" + std::string(39, '0') + "e-2", No, Real()},
        {"0." + std::string(39, '9'), No, Real()},
    });
}

TEST(ParseNumber, NoNegativeZero) {
    for (const char* text : {"-0", "-.", "-0e5", "-1e-50"}) {
        ParsedNumber parsed = parseNumber(text);
        EXPECT_TRUE(parsed.ok) << text;
        // Negative zero compares equal to zero, so the sign bit has to be looked at directly.
        // -1e-50 gets to zero by underflow and must lose its sign as well.
        EXPECT_FALSE(std::signbit(parsed.value.toDouble())) << text;
    }
}

// Reading back the text of a number gives the number rounded to the digits shown.
TEST(ParseNumber, ReadsBackFormattedText) {
    struct RoundTrip {
        Real x;
        Real shown;
    };
    // The second value is what the eleven digits say, not the original: 2 + 2^-38 comes back as 2,
    // and the largest value that is not whole as 10000000. The two extremes stay readable because
    // of the way they round: the smallest goes up in its last digit and the largest goes down, so
    // neither text leaves the range.
    std::vector<RoundTrip> cases = {
        {Real(42), Real(42)},
        {Real(-9999999), Real(-9999999)},
        {real(-2.25L), real(-2.25L)},
        {Real(1) / Real(3), real(0.33333333333L)},
        {Real(2) / Real(3), real(0.66666666667L)},
        {Real(-1) / Real(7), real(-0.14285714286L)},
        {real(3.14159265358979L), real(3.1415926536L)},
        {real(0.0011L), real(0.0011L)},
        {real(1234567.891L), real(1234567.891L)},
        {real(9876543.21L), real(9876543.21L)},
        {real(0.0012345678951L), real(0.0012345679L)},
        {t1(), t1()},
        {Real(2) + twoToThe(-38), Real(2)},
        {real(9.99999999999L), Real(10)},
        {largestNonWhole(), Real(10000000)},
        {-largestNonWhole(), Real(-10000000)},
        {Real(-123456789), Real(-123456789)},
        {real(1.23456789016e30L), real(1.2345678902e30L)},
        {Real::smallest(), real(2.9387358771e-39L)},
        {-Real::largest(), real(-1.7014118346e38L)},
    };
    for (const RoundTrip& c : cases) {
        std::string text = formatNumber(c.x);
        // The text goes in with its padding, which works because parseNumber skips leading blanks;
        // blanks at the end would be refused.
        ParsedNumber parsed = parseNumber(text);
        EXPECT_TRUE(parsed.ok) << '"' << text << '"';
        EXPECT_EQ(parsed.value, c.shown) << '"' << text << '"';
    }
}

struct IntegerCase {
    std::string text;
    bool ok;
    int32_t value;
};

// Decimal digits must stay within 2147483647 before the sign is applied, so -2147483648 is
// refused. Hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1, and with a minus in front it
// becomes 1. Negating $80000000 gives the same pattern again, hence INT32_MIN for both signs. The
// sign stands before the $, and a point or an exponent is refused.
TEST(ParseInteger, Table) {
    std::vector<IntegerCase> cases = {
        {"12", Yes, 12},
        {" +7", Yes, 7},
        {"-3", Yes, -3},
        {"$1F", Yes, 31},
        {"$ff", Yes, 255},
        {"12 ", No, 0},
        {"2147483648", No, 0},
        {"$100000000", No, 0},
        {"", No, 0},
        {"$", No, 0},
        {"0", Yes, 0},
        {"-0", Yes, 0},
        {"2147483647", Yes, 2147483647},
        {"-2147483647", Yes, -2147483647},
        {"-2147483648", No, 0},
        {"99999999999999999999999", No, 0},
        {"$FFFFFFFF", Yes, -1},
        {"$80000000", Yes, INT32_MIN},
        {"-$80000000", Yes, INT32_MIN},
        {"-$FFFFFFFF", Yes, 1},
        {"+$7fffffff", Yes, INT32_MAX},
        {"$0000000000001", Yes, 1},
        {"$FFFFFFFFFFFFFFFFFFFFFFFF", No, 0},
        {"   ", No, 0},
        {"-", No, 0},
        {"+", No, 0},
        {"-$", No, 0},
        {"- 5", No, 0},
        {"\t5", No, 0},
        {"1F", No, 0},
        {"$1G", No, 0},
        {"1.0", No, 0},
        {"1e3", No, 0},
        {"$-1", No, 0},
        {"--1", No, 0},
    };
    for (const IntegerCase& c : cases) {
        ParsedInteger parsed = parseInteger(c.text);
        EXPECT_EQ(parsed.ok, c.ok) << '"' << c.text << '"';
        // As with parseNumber, a refused text must give 0 besides the false flag.
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace velk
