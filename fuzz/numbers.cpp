// Fuzz target: parseNumber and formatNumber on any text. Every number that formatNumber writes
// parses back to the same number rounded to the digits shown, and that rounded number is written
// and read back unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "values/number_text.hpp"

namespace {

// Half a unit of the last digit that the text of x shows.
long double halfShownUnit(velk::Real x) {
    long double a = std::fabs(static_cast<long double>(x.toDouble()));
    if (a == 0) return 0;
    int e = static_cast<int>(std::floor(std::log10(a)));
    bool fixed = a > 0.001L && a < 1e7L;
    int kept = fixed ? std::min(11, e + 12) : 11;
    if (fixed && x.isWhole()) return 0;
    return 0.5L * std::pow(10.0L, e - kept + 1);
}

void checkRoundTrip(velk::Real x) {
    std::string text = velk::formatNumber(x);
    if (text.empty() || text.size() > 21) std::abort();
    velk::ParsedNumber back = velk::parseNumber(text);
    if (!back.ok) std::abort();
    long double error = std::fabs(static_cast<long double>(back.value.toDouble()) - x.toDouble());
    // The digits shown, with room for the last bit of the format and of the decimal exponent.
    long double allowed = halfShownUnit(x) * 1.02L + std::ldexp(std::fabs(x.toDouble()), -38);
    if (error > allowed) std::abort();
    velk::ParsedNumber again = velk::parseNumber(velk::formatNumber(back.value));
    if (!again.ok || !(again.value == back.value)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 255));
    velk::ParsedNumber parsed = velk::parseNumber(text);
    if (parsed.ok)
        checkRoundTrip(parsed.value);
    else if (!parsed.value.isZero())
        std::abort();
    velk::ParsedInteger integer = velk::parseInteger(text);
    if (!integer.ok && integer.value != 0) std::abort();
    // The raw bytes as a number too, to reach every exponent.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkRoundTrip(velk::Real::fromExact(raw));
    }
    return 0;
}
