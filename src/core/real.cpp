// Real: rounding of exact results to the 40-bit format, truncation and the functions.
#include "core/real.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace velk {

namespace {

constexpr int SignificandBits = 40;
// Largest magnitude (2 - 2^-39) * 2^126, smallest 2^-128.
constexpr long double LargestMagnitude = 0x1.fffffffffep+126L;
constexpr long double SmallestMagnitude = 0x1p-128L;

// 2^power, for a power within the range of a double's normal numbers.
double powerOfTwo(int power) {
    return __builtin_bit_cast(double, static_cast<uint64_t>(1023 + power) << 52);
}
// The power of two at or below a double's normal, positive magnitude.
int binaryExponent(double magnitude) {
    return static_cast<int>(__builtin_bit_cast(uint64_t, magnitude) >> 52) - 1023;
}

} // namespace

Real Real::fromExact(long double exact) {
    // Most results (sums of whole numbers, say) are Reals already: a double that holds the value
    // exactly, with no more than 40 significant bits, within the range.
    auto quick = static_cast<double>(exact);
    if (quick == exact && std::fabs(quick) >= static_cast<double>(SmallestMagnitude) &&
        std::fabs(quick) <= static_cast<double>(LargestMagnitude)) {
        uint64_t bits;
        std::memcpy(&bits, &quick, sizeof bits);
        constexpr uint64_t BeyondSignificand = (uint64_t{1} << (52 - (SignificandBits - 1))) - 1;
        if ((bits & BeyondSignificand) == 0) return Real(quick, Exact{});
    }
    if (quick == 0.0 && exact == 0) return Real();
    if (std::isnan(exact)) return Real();
    long double magnitude = std::fabs(exact);
    if (magnitude < SmallestMagnitude) return Real();
    if (magnitude >= LargestMagnitude) {
        double largestValue = static_cast<double>(LargestMagnitude);
        return Real(exact < 0 ? -largestValue : largestValue, Exact{});
    }
    // The significand is rounded as a whole number between 2^39 and 2^40, scaled there and back
    // by powers of two, which is exact; the library's long double functions cost several times
    // as much. The double nearest the magnitude has its exponent, or one more when it rounded
    // up to a power of two: then the magnitude lies so near that power that it rounds to it
    // with a significand of 39 bits as well.
    int exponent = binaryExponent(std::fabs(quick));
    long double scaled = magnitude * powerOfTwo(SignificandBits - 1 - exponent);
    // The whole part is cut off by conversion, which is exact at any precision of long double
    // (Valgrind works them out as doubles).
    auto whole = static_cast<int64_t>(scaled);
    // Halves go away from zero, as the format rounds ties.
    if (scaled - static_cast<long double>(whole) >= 0.5L) ++whole;
    double result = static_cast<double>(whole) * powerOfTwo(exponent - (SignificandBits - 1));
    if (result > static_cast<double>(LargestMagnitude))
        result = static_cast<double>(LargestMagnitude);
    return Real(exact < 0 ? -result : result, Exact{});
}

Real Real::largest() {
    return Real(static_cast<double>(LargestMagnitude), Exact{});
}
Real Real::smallest() {
    return Real(static_cast<double>(SmallestMagnitude), Exact{});
}

bool Real::isWhole() const {
    return std::trunc(value_) == value_;
}

bool Real::fitsInt32() const {
    double t = std::trunc(value_);
    return t >= -2147483648.0 && t <= 2147483647.0;
}

int32_t Real::truncateToInt32() const {
    double t = std::trunc(value_);
    if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

int32_t Real::roundToInt32() const {
    double r = std::round(value_);
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

Real Real::roundedSum(Real a, Real b) {
    return fromExact(static_cast<long double>(a.value_) + b.value_);
}
Real operator*(Real a, Real b) {
    return Real::fromExact(static_cast<long double>(a.value_) * b.value_);
}
// The double quotient, rounded once from the exact one, lies on the same side of every halfway
// point between two Reals as the exact and the long double quotients, unless it is such a point
// itself: the points are doubles. Within the range, away from its ends, it then rounds to the
// same Real by its own bits, which costs a fraction of the long double's way.
Real operator/(Real a, Real b) {
    double quotient = a.value_ / b.value_;
    double magnitude = std::fabs(quotient);
    auto bits = __builtin_bit_cast(uint64_t, quotient);
    constexpr uint64_t BeyondSignificand = (uint64_t{1} << (52 - (SignificandBits - 1))) - 1;
    constexpr uint64_t Half = (BeyondSignificand + 1) / 2;
    if (magnitude > Real::SmallestValue && magnitude < Real::LargestValue &&
        (bits & BeyondSignificand) != Half)
        return Real(__builtin_bit_cast(double, (bits + Half) & ~BeyondSignificand), Real::Exact{});
    return Real::fromExact(static_cast<long double>(a.value_) / b.value_);
}

Real sine(Real x) {
    return Real::fromExact(std::sin(static_cast<long double>(x.toDouble())));
}
Real arcTangent(Real x) {
    return Real::fromExact(std::atan(static_cast<long double>(x.toDouble())));
}
Real exponential(Real x) {
    return Real::fromExact(std::exp(static_cast<long double>(x.toDouble())));
}
Real naturalLog(Real x) {
    return Real::fromExact(std::log(static_cast<long double>(x.toDouble())));
}

} // namespace velk
