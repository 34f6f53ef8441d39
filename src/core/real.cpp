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
    int exponent = 0;
    long double fraction = std::frexp(magnitude, &exponent); // 0.5 <= fraction < 1
    // roundl rounds halves away from zero, which is the format's rule for ties.
    long double significand = std::roundl(std::ldexp(fraction, SignificandBits));
    long double rounded = std::ldexp(significand, exponent - SignificandBits);
    if (rounded > LargestMagnitude) rounded = LargestMagnitude;
    double result = static_cast<double>(rounded);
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
Real operator/(Real a, Real b) {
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
