// The text forms of numbers: formatNumber, parseNumber and parseInteger.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/real.hpp"

namespace velk {

// The text of a number, 1 to 21 characters: whole numbers plainly, others in a 17-character
// fixed form or in scientific form.
std::string formatNumber(Real x);

struct ParsedNumber {
    bool ok = false;
    Real value; // 0 when not ok
};
// Which texts are numbers, and their values. Pure; reports nothing.
ParsedNumber parseNumber(std::string_view text);

struct ParsedInteger {
    bool ok = false;
    int32_t value = 0; // 0 when not ok
};
// The 32-bit integer text of primitive tokens: decimal, or "$" and hexadecimal.
ParsedInteger parseInteger(std::string_view text);

} // namespace velk
