// Tests of Real: its range, the rounding of exact results, arithmetic and conversion to integers.
#include "core/real.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace velk {
namespace {

// Operands built here have already passed through fromExact, so the arithmetic, comparison and
// conversion tests below rest on the rounding that the FromExact tests check.
Real real(long double exact) {
    return Real::fromExact(exact);
}
// ldexp only moves the exponent, so the power is exact and the expected values below carry no
// rounding of their own.
long double twoToThe(int power) {
    return std::ldexp(1.0L, power);
}

TEST(Real, Range) {
    EXPECT_EQ(Real::largest().toDouble(), (2 - twoToThe(-39)) * twoToThe(126));
    EXPECT_EQ(Real::smallest().toDouble(), twoToThe(-128));
    EXPECT_TRUE(Real().isZero());
}

TEST(Real, FromExactRoundsToFortyBitsTiesAwayFromZero) {
    struct Case {
        long double exact;
        long double rounded;
    };
    // Between 1 and 2 neighbouring Reals lie 2^-39 apart, so 1 + 2^-40 is a tie and moves away
    // from zero, while 1 + 2^-41 is a quarter step and falls back to 1. From 2^40 the step is 2:
    // 2^40 + 1 must give 2^40 + 2, where ties-to-even would give 2^40. The smallest Real is a hard
    // edge tested before rounding: 2^-128 * (1 - 2^-50) would round up to 2^-128, yet it must give
    // 0.
    std::vector<Case> cases = {
        {1 + twoToThe(-40), 1 + twoToThe(-39)},
        {-(1 + twoToThe(-40)), -(1 + twoToThe(-39))},
        {1 + twoToThe(-41), 1},
        {1 + 3 * twoToThe(-41), 1 + twoToThe(-39)},
        {1 - twoToThe(-42), 1},
        {twoToThe(40) - 1, twoToThe(40) - 1},
        {twoToThe(40) + 1, twoToThe(40) + 2},
        {twoToThe(40) + 3, twoToThe(40) + 4},
        {-(twoToThe(40) + 1), -(twoToThe(40) + 2)},
        {2147483647, 2147483647},
        {-2147483648.0L, -2147483648.0L},
        {1.0L / 3, 733007751851 * twoToThe(-41)},
        {2.0L / 3, 733007751851 * twoToThe(-40)},
        {twoToThe(-128), twoToThe(-128)},
        {twoToThe(-129), 0},
        {-twoToThe(-129), 0},
        {twoToThe(-128) * (1 - twoToThe(-50)), 0},
        {0, 0},
        {-0.0L, 0},
    };
    for (const Case& c : cases) {
        Real r = real(c.exact);
        EXPECT_EQ(r.toDouble(), c.rounded) << "exact " << static_cast<double>(c.exact);
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check; it is what
        // catches a negative underflow that keeps its minus.
        EXPECT_EQ(std::signbit(r.toDouble()), std::signbit(c.rounded))
            << "exact " << static_cast<double>(c.exact);
    }
}

// The rounding written out the plain way, with the library's long double functions: every exact
// result, near a tie or not, at every exponent of the range, rounds the same.
TEST(Real, FromExactRoundsAsThePlainWay) {
    // The reference for one value: the fraction from frexp lies in [0.5, 1), so scaling it by 2^40
    // leaves the kept bits before the point, and roundl takes ties away from zero. For 2^40 + 1
    // the exponent is 41 and the scaled fraction 2^39 + 0.5; it rounds to 2^39 + 1 and scales back
    // to 2^40 + 2.
    auto plain = [](long double exact) {
        long double magnitude = std::fabs(exact);
        if (magnitude < twoToThe(-128)) return 0.0L;
        int exponent = 0;
        long double fraction = std::frexp(magnitude, &exponent);
        long double rounded = std::ldexp(std::roundl(std::ldexp(fraction, 40)), exponent - 40);
        rounded = std::fmin(rounded, Real::largest().toDouble());
        return exact < 0 ? -rounded : rounded;
    };
    // The fixed seed draws the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(14);
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = random();
        // A significand of 64 bits, or one whose bits below the 40-bit format's half are clear
        // (a tie when that half is set), or one next to it.
        long double significand = static_cast<long double>(bits | (uint64_t{1} << 63));
        // Rounding 64 bits to 40 drops the low 24, of which bit 23 is the half. Clearing the 23
        // bits under it and adding -1, 0 or 1, for i % 4 of 1, 2 or 3, lands just below, on or
        // just above a tie whenever bit 23 is set.
        if (i % 4 != 0)
            significand = std::ldexp(std::truncl(std::ldexp(significand, -23)), 23) + (i % 4 - 2);
        // Next to a power of two, where the double nearest the magnitude is that power.
        if (i % 1000 == 0) significand = twoToThe(64) - static_cast<long double>(bits % 1024);
        // Runs from -192 to 64. With a significand of about 2^63 to 2^64 the magnitudes reach from
        // 2^-129, under the smallest Real, to 2^128, past the largest.
        int exponent = static_cast<int>(random() % 257) - 128 - 64;
        long double exact = std::ldexp(significand, exponent) * ((bits & 1) != 0 ? -1 : 1);
        // Saturation has a test of its own below.
        if (std::fabs(exact) >= Real::largest().toDouble()) continue;
        ASSERT_EQ(real(exact).toDouble(), plain(exact)) << static_cast<double>(exact);
    }
}

// Beyond the largest Real the result is ours to choose; it stays the largest, never infinite.
TEST(Real, FromExactSaturatesBeyondTheLargest) {
    EXPECT_EQ(real(1e39L), Real::largest());
    EXPECT_EQ(real(-1e39L), -Real::largest());
    // Lies between the largest Real and 2^127 and nearer to the latter, so plain rounding would
    // carry out of the range; the carry has to be caught as well as inputs that start far beyond
    // it.
    EXPECT_EQ(real((2 - twoToThe(-41)) * twoToThe(126)), Real::largest());
    EXPECT_EQ(Real::largest() * Real(2), Real::largest());
}

TEST(Real, ArithmeticRoundsTheExactResult) {
    struct Case {
        Real result;
        long double expected;
    };
    const Real big = real(twoToThe(40));
    // The exact result is rounded once: 1048577 squared is 1099513724929, odd where Reals lie 2
    // apart, so the tie goes to 1099513724930.
    std::vector<Case> cases = {
        {big + Real(1), twoToThe(40) + 2},
        // Whole sums on either side of 2^39 and 2^40, where the whole numbers' quick way ends.
        {real(twoToThe(39) - 1) + Real(1), twoToThe(39)},
        {real(twoToThe(39)) + Real(1), twoToThe(39) + 1},
        {real(twoToThe(40) - 1) + Real(1), twoToThe(40)},
        {real(twoToThe(40) - 1) + Real(2), twoToThe(40) + 2},
        {real(-twoToThe(39) + 1) - Real(1), -twoToThe(39)},
        {Real(3) + real(0.5L), 3.5},
        {big - Real(3), twoToThe(40) - 3},
        {Real() - big - Real(1), -(twoToThe(40) + 2)},
        {Real(1048577) * Real(1048577), 1099513724930},
        {Real(-1048577) * Real(1048577), -1099513724930},
        {Real(1) / Real(3), 733007751851 * twoToThe(-41)},
        {Real(-2) / Real(3), -733007751851 * twoToThe(-40)},
        {Real(7) / Real(2), 3.5},
        {Real::smallest() / Real(2), 0},
        {Real::smallest() * Real::smallest(), 0},
        {Real::smallest() * Real(3) / Real(2), 1.5L * twoToThe(-128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.toDouble(), c.expected);
}

TEST(Real, NoOperationYieldsNegativeZero) {
    // Zero is reached by cancelling, by a negative factor or divisor, and by underflow from below;
    // plain IEEE arithmetic would give -0 for several of these.
    for (Real r : {Real(1) - Real(1), Real(-1) * Real(), Real() / Real(-5), Real(-3) + Real(3),
                   -Real::smallest() / Real(4)}) {
        EXPECT_TRUE(r.isZero());
        EXPECT_FALSE(std::signbit(r.toDouble()));
    }
}

TEST(Real, ComparisonsAreExact) {
    const Real one = Real(1);
    // The very next Real after 1, so a comparison with any tolerance would fail here.
    const Real nextAboveOne = real(1 + twoToThe(-39));
    EXPECT_TRUE(one < nextAboveOne);
    EXPECT_FALSE(nextAboveOne < one);
    EXPECT_FALSE(one == nextAboveOne);
    EXPECT_TRUE(one <= one);
    EXPECT_TRUE(-nextAboveOne <= -one);
    EXPECT_FALSE(-one <= -nextAboveOne);
}

TEST(Real, ConversionToInt32) {
    struct Case {
        Real x;
        int32_t truncated;
        int32_t rounded;
    };
    // Truncation goes toward zero and rounding takes halves away from it, so -0.5 gives 0 and -1.
    // The last case fits because its whole part is INT32_MIN, but rounding would reach
    // -2147483649, so roundToInt32 must stop at the end of the range.
    std::vector<Case> cases = {
        {real(2.7L), 2, 3},
        {real(-2.7L), -2, -3},
        {real(2.5L), 2, 3},
        {real(-2.5L), -2, -3},
        {real(2.4999L), 2, 2},
        {real(-0.5L), 0, -1},
        {real(0.25L), 0, 0},
        {Real(INT32_MAX), INT32_MAX, INT32_MAX},
        {Real(INT32_MIN), INT32_MIN, INT32_MIN},
        {real(-2147483648.75L), INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.x.truncateToInt32(), c.truncated) << c.x.toDouble();
        EXPECT_EQ(c.x.roundToInt32(), c.rounded) << c.x.toDouble();
        EXPECT_TRUE(c.x.fitsInt32()) << c.x.toDouble();
    }
    EXPECT_FALSE(real(2147483648.0L).fitsInt32());
    EXPECT_FALSE(real(-2147483649.0L).fitsInt32());
}

TEST(Real, Wholeness) {
    EXPECT_TRUE(Real(-7).isWhole());
    EXPECT_TRUE(Real().isWhole());
    EXPECT_TRUE(Real::largest().isWhole());
    EXPECT_FALSE(real(0.5L).isWhole());
    // Between 2^38 and 2^39 the lowest of the 40 bits is worth 0.5, so this is the last stretch
    // where a Real can have a fraction.
    EXPECT_FALSE(real(twoToThe(38) + 0.5L).isWhole());
    EXPECT_FALSE(Real::smallest().isWhole());
}

} // namespace
} // namespace velk
