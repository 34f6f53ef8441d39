// The text forms of numbers: formatNumber, parseNumber and parseInteger.
#include "values/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace velk {

namespace {

// ---- formatNumber ----------------------------------------------------------------------------

// Magnitudes strictly between these print as whole numbers or in the fixed form; the lower one
// is the Real nearest 0.001, which itself lies just below 0.001 and so prints in scientific form.
constexpr long double FixedFormLow = 562949953421.0L / (1LL << 49);
constexpr long double FixedFormHigh = 10000000;

constexpr int FractionDigits = 11;    // digits after the point in the fixed form
constexpr int SignificantDigits = 11; // digits kept by either non-integer form
constexpr std::size_t FixedFormWidth = 17;

// Every Real is a 40-bit integer times a power of two no lower than 2^-167, so its decimal
// expansion ends within about 130 significant digits. Printing more than that makes glibc write
// the exact expansion, and the rounding below then sees the value's true digits, not digits
// already rounded by the host.
constexpr int ExactPrecision = 160;

// The significant digits d1 d2 ... of a magnitude and its decimal exponent E, so that the
// magnitude is 0.d1d2... * 10^(E+1).
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

// Only the first digits of the expansion are ever looked at: the rounding to SignificantDigits
// digits sees the digit after them, and the digits beyond read as zeros.
constexpr int LookedAtDigits = SignificantDigits + 1;

__extension__ typedef unsigned __int128 Wide;

// The digits by 128-bit integer arithmetic, for the magnitudes where that is exact: the double
// is m * 2^k, and floor(m * 2^k * 10^Scale) holds the leading digits exactly, truncated, as the
// full expansion has them. Nothing when the magnitude is too small or too large for it.
constexpr int Scale = 22; // 10^22 * m stays below 2^127 for any double's significand
std::optional<DecimalDigits> wideDigits(double magnitude) {
    int binaryExponent;
    double fraction = std::frexp(magnitude, &binaryExponent);
    // magnitude = significand * 2^shift, the significand a whole number below 2^53.
    auto significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = binaryExponent - 53;
    Wide whole;
    int decimalShift = 0;
    if (shift >= 0) {
        if (shift > 127 - 53) return std::nullopt;
        whole = Wide{significand} << shift;
    } else {
        if (-shift > 127) return std::nullopt;
        Wide scaled = Wide{significand};
        for (int i = 0; i < Scale; ++i)
            scaled *= 10;
        whole = scaled >> -shift;
        decimalShift = Scale;
    }
    // The count of the whole number's digits; fewer than those looked at would not be exact.
    // A whole number below 2^127 has at most 39 digits; the power past the last wraps round
    // unused.
    int count = 1;
    for (Wide power = 10; count < 39 && whole >= power; power *= 10)
        ++count;
    if (decimalShift != 0 && count < LookedAtDigits) return std::nullopt;
    Wide cut = 1;
    for (int i = LookedAtDigits; i < count; ++i)
        cut *= 10;
    auto leading = static_cast<uint64_t>(whole / cut);
    char buffer[24];
    char* end = std::to_chars(std::begin(buffer), std::end(buffer), leading).ptr;
    DecimalDigits result;
    result.digits.assign(buffer, end);
    result.digits.resize(LookedAtDigits, '0');
    result.exponent = count - 1 - decimalShift;
    return result;
}

DecimalDigits exactDigits(long double magnitude) {
    if (std::optional<DecimalDigits> wide = wideDigits(static_cast<double>(magnitude)))
        return *std::move(wide);
    char buffer[ExactPrecision + 32];
    std::snprintf(buffer, sizeof buffer, "%.*Le", ExactPrecision, magnitude);
    // The text is "d.ddd...e+XX".
    std::string_view text(buffer);
    std::size_t exponentMark = text.find('e');
    DecimalDigits result;
    result.digits = std::string(1, text[0]);
    result.digits += text.substr(2, exponentMark - 2);
    std::string_view exponentText = text.substr(exponentMark + 1);
    if (exponentText.front() == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(),
                    result.exponent);
    return result;
}

// Keeps the first `kept` digits and rounds up when the next digit is 5 or more. A carry out of
// the first digit leaves the single digit "1" and raises the exponent.
DecimalDigits roundToDigits(DecimalDigits number, int kept) {
    bool roundUp = number.digits[kept] >= '5';
    number.digits.resize(kept);
    if (!roundUp) return number;
    for (int i = kept - 1; i >= 0; --i) {
        if (number.digits[i] != '9') {
            ++number.digits[i];
            return number;
        }
        number.digits[i] = '0';
    }
    number.digits = "1";
    ++number.exponent;
    return number;
}

// Digits beyond those kept read as zeros.
std::string digitRange(const std::string& digits, std::size_t from, std::size_t count) {
    std::string range = from < digits.size() ? digits.substr(from, count) : std::string();
    range.resize(count, '0');
    return range;
}

std::string fixedForm(bool negative, const DecimalDigits& exact) {
    // Never more than 11 significant digits, and never more than 11 after the point.
    int kept = std::min(SignificantDigits, exact.exponent + 12);
    DecimalDigits rounded = roundToDigits(exact, kept);
    int e = rounded.exponent;
    std::string integerPart;
    std::string fraction;
    if (e < 0) {
        integerPart = "0";
        fraction = std::string(-e - 1, '0') + rounded.digits;
    } else {
        integerPart = digitRange(rounded.digits, 0, e + 1);
        fraction = digitRange(rounded.digits, e + 1, FractionDigits);
    }
    fraction.resize(FractionDigits, '0');
    std::string text = (negative ? "-" : "") + integerPart + "." + fraction;
    if (text.size() < FixedFormWidth) text.insert(0, FixedFormWidth - text.size(), ' ');
    return text;
}

std::string scientificForm(bool negative, const DecimalDigits& exact) {
    DecimalDigits rounded = roundToDigits(exact, SignificantDigits);
    std::string digits = digitRange(rounded.digits, 0, SignificantDigits);
    int e = rounded.exponent;
    std::string exponentDigits = std::to_string(std::abs(e));
    if (exponentDigits.size() < 2) exponentDigits.insert(0, 1, '0');
    return std::string(negative ? "-" : " ") + digits[0] + "." + digits.substr(1) + "E" +
           (e >= 0 ? "+" : "-") + exponentDigits;
}

// ---- parseNumber -----------------------------------------------------------------------------

constexpr int ExponentLimit = 63;
constexpr long long LowestScale = -74;
constexpr long long HighestScale = 38;
// Below this scale the whole number is divided by 10^36 first and then by the rest, the way the
// format's own arithmetic must do it: 10^74 itself lies beyond the largest Real.
constexpr long long SplitScale = -36;

// Reads characters of a text from left to right.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    bool accept(char c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }
    void skipBlanks() {
        while (peek() == ' ')
            ++position_;
    }
    // The value of the next character as a digit of the given base, or nothing.
    std::optional<int> acceptDigit(int base) {
        std::optional<int> digit = digitValue(peek(), base);
        if (digit) ++position_;
        return digit;
    }

  private:
    static std::optional<int> digitValue(char c, int base) {
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        if (value >= base) return std::nullopt;
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

long double largestMagnitude() {
    return Real::largest().toDouble();
}

// Accumulates all digits of a number as one whole number. A long double holds it exactly up to
// 19 digits and to within 2^-63 beyond, and it is rounded to a Real only once, after scaling.
// Rounding to a Real at every digit would drift by several units in the last place over the
// trailing zeros of a fixed-form text, which would then no longer read back as the number shown.
class WholeNumber {
  public:
    // False once the number has grown beyond the largest Real.
    bool append(int digit) {
        value_ = value_ * 10 + digit;
        return value_ <= largestMagnitude();
    }
    long double value() const { return value_; }

  private:
    long double value_ = 0;
};

// Reads the exponent after "E" or "e": an optional sign, then decimal digits or "$" and
// hexadecimal digits. Nothing when the syntax is wrong or the value is beyond +-63.
std::optional<int> readExponent(Cursor& cursor) {
    bool negative = cursor.accept('-');
    if (!negative) cursor.accept('+');
    int base = cursor.accept('$') ? 16 : 10;
    int magnitude = 0;
    bool anyDigit = false;
    while (std::optional<int> digit = cursor.acceptDigit(base)) {
        anyDigit = true;
        // Growing stops once out of range, so long runs of digits cannot overflow.
        if (magnitude <= ExponentLimit) magnitude = magnitude * base + *digit;
    }
    if (!anyDigit || magnitude > ExponentLimit) return std::nullopt;
    return negative ? -magnitude : magnitude;
}

long double powerOfTen(long long n) {
    long double power = 1;
    for (long long i = 0; i < n; ++i)
        power *= 10;
    return power;
}

// The whole number times 10^scale, or nothing when that is above the largest Real.
std::optional<Real> scaleWhole(long double whole, long long scale) {
    long double value = whole;
    if (scale >= 0) {
        value *= powerOfTen(scale);
    } else if (scale >= SplitScale) {
        value /= powerOfTen(-scale);
    } else {
        value /= powerOfTen(-SplitScale);
        value /= powerOfTen(SplitScale - scale);
    }
    // Checked before rounding, because rounding saturates at the largest Real.
    if (value > largestMagnitude()) return std::nullopt;
    return Real::fromExact(value);
}

ParsedNumber numberFrom(Cursor& cursor) {
    const ParsedNumber notANumber;
    cursor.skipBlanks();
    if (cursor.atEnd()) return notANumber;
    bool negative = cursor.accept('-');
    if (!negative) cursor.accept('+');

    WholeNumber whole;
    bool anyIntegerDigit = false;
    while (std::optional<int> digit = cursor.acceptDigit(10)) {
        anyIntegerDigit = true;
        if (!whole.append(*digit)) return notANumber;
    }
    bool point = cursor.accept('.');
    if (!anyIntegerDigit && !point) return notANumber;
    long long fractionDigits = 0;
    if (point) {
        while (std::optional<int> digit = cursor.acceptDigit(10)) {
            ++fractionDigits;
            if (!whole.append(*digit)) return notANumber;
        }
    }

    int exponent = 0;
    if (cursor.accept('E') || cursor.accept('e')) {
        std::optional<int> read = readExponent(cursor);
        if (!read) return notANumber;
        exponent = *read;
    }
    if (!cursor.atEnd()) return notANumber;

    long long scale = exponent - fractionDigits;
    if (scale < LowestScale || scale > HighestScale) return notANumber;
    std::optional<Real> value = scaleWhole(whole.value(), scale);
    if (!value) return notANumber;
    // Subtracting from zero rather than negating keeps "-0" and "-." from giving a negative zero.
    return ParsedNumber{true, negative ? Real() - *value : *value};
}

// ---- parseInteger ----------------------------------------------------------------------------

constexpr uint64_t DecimalLimit = 2147483647;
constexpr uint64_t HexadecimalLimit = 0xFFFFFFFF;

ParsedInteger integerFrom(Cursor& cursor) {
    const ParsedInteger notAnInteger;
    cursor.skipBlanks();
    bool negative = cursor.accept('-');
    if (!negative) cursor.accept('+');
    bool hexadecimal = cursor.accept('$');
    int base = hexadecimal ? 16 : 10;
    uint64_t limit = hexadecimal ? HexadecimalLimit : DecimalLimit;

    uint64_t magnitude = 0;
    bool anyDigit = false;
    while (std::optional<int> digit = cursor.acceptDigit(base)) {
        anyDigit = true;
        magnitude = magnitude * base + *digit;
        if (magnitude > limit) return notAnInteger;
    }
    if (!anyDigit || !cursor.atEnd()) return notAnInteger;

    // The 32 bits are two's complement; negating them unsigned keeps "-$80000000" defined.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return ParsedInteger{true, static_cast<int32_t>(bits)};
}

} // namespace

std::string formatNumber(Real x) {
    if (x.isZero()) return "0";
    bool negative = x.isNegative();
    long double magnitude = std::fabs(static_cast<long double>(x.toDouble()));
    bool fixedRange = FixedFormLow < magnitude && magnitude < FixedFormHigh;
    if (fixedRange && x.isWhole()) return std::to_string(x.truncateToInt32());
    DecimalDigits exact = exactDigits(magnitude);
    return fixedRange ? fixedForm(negative, exact) : scientificForm(negative, exact);
}

ParsedNumber parseNumber(std::string_view text) {
    Cursor cursor(text);
    return numberFrom(cursor);
}

ParsedInteger parseInteger(std::string_view text) {
    Cursor cursor(text);
    return integerFrom(cursor);
}

} // namespace velk
