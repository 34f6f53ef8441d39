// Real: the one number format of the language, a binary float with a 40-bit significand.
#pragma once

#include <cstdint>

namespace velk {

// A Real is held in a double whose significand never has more than 40 bits and whose magnitude
// is zero or lies between the smallest and the largest value of the palmtop's 6-byte format.
// Every operation works on the exact (long double) result and rounds it back with fromExact, so
// the figures are those of the 6-byte format and not of the host's doubles.
class Real {
  public:
    constexpr Real() = default;
    constexpr Real(int32_t whole) : value_(whole) {}

    // Rounds to a 40-bit significand, to nearest with ties away from zero. Magnitudes below the
    // smallest Real become 0; magnitudes beyond the largest saturate to the largest, so overflow
    // never leaves the format (and never becomes an infinity or a NaN).
    static Real fromExact(long double exact);
    // A whole number below 2^40 in magnitude, which a Real holds as it stands.
    static Real whole(int64_t number) { return Real(static_cast<double>(number), Exact{}); }

    static Real largest();
    static Real smallest();

    double toDouble() const { return value_; }
    bool isZero() const { return value_ == 0.0; }
    bool isNegative() const { return value_ < 0.0; }
    bool isWhole() const;

    // Toward zero, and to nearest with halves away from zero. Values beyond the 32-bit range
    // saturate to its ends.
    int32_t truncateToInt32() const;
    int32_t roundToInt32() const;
    // Truncation that tells whether the value fitted into 32 bits at all.
    bool fitsInt32() const;

    // A sum or difference that a double holds exactly and that is a Real already (whole numbers,
    // mostly) needs no rounding; the others are rounded from the exact result.
    friend Real operator+(Real a, Real b) {
        // Whole numbers below 2^39 add exactly to a whole number below 2^40, which a Real holds
        // as it stands: the way of every counter, and the quickest to tell.
        if (a.value_ > -WholeLimit && a.value_ < WholeLimit && b.value_ > -WholeLimit &&
            b.value_ < WholeLimit) {
            auto wholeA = static_cast<int64_t>(a.value_);
            auto wholeB = static_cast<int64_t>(b.value_);
            if (static_cast<double>(wholeA) == a.value_ && static_cast<double>(wholeB) == b.value_)
                return whole(wholeA + wholeB);
        }
        double sum = a.value_ + b.value_;
        // The double sum is exact when taking either operand away gives the other: the
        // difference with the larger operand is always exact, so it decides.
        if (sum - a.value_ == b.value_ && sum - b.value_ == a.value_ && holds(sum))
            return Real(sum + 0.0, Exact{});
        return roundedSum(a, b);
    }
    friend Real operator-(Real a, Real b) { return a + -b; }
    friend Real operator*(Real a, Real b);
    friend Real operator/(Real a, Real b); // b must not be zero
    // Negating zero gives zero: no operation yields a negative zero.
    friend Real operator-(Real a) { return Real(a.value_ == 0.0 ? 0.0 : -a.value_, Exact{}); }
    friend bool operator==(Real a, Real b) { return a.value_ == b.value_; }
    friend bool operator<(Real a, Real b) { return a.value_ < b.value_; }
    friend bool operator<=(Real a, Real b) { return a.value_ <= b.value_; }

  private:
    struct Exact {};
    // Whether a double is a Real as it stands: zero, or within the range with no more than 40
    // significant bits.
    static bool holds(double v) {
        if (v == 0.0) return true;
        double magnitude = v < 0 ? -v : v;
        if (magnitude < SmallestValue || magnitude > LargestValue) return false;
        uint64_t bits = __builtin_bit_cast(uint64_t, v);
        return (bits & ((uint64_t{1} << (52 - 39)) - 1)) == 0;
    }
    static Real roundedSum(Real a, Real b);
    static constexpr double LargestValue = 0x1.fffffffffep+126;
    static constexpr double WholeLimit = 0x1p39;
    static constexpr double SmallestValue = 0x1p-128;
    constexpr Real(double v, Exact) : value_(v) {}
    double value_ = 0.0;
};

// The functions of the Number operators; results rounded to a Real.
Real sine(Real x);
Real arcTangent(Real x);
Real exponential(Real x);
Real naturalLog(Real x); // x must be above 0

} // namespace velk
