// The primitives: the one list of their numbers, standard names, handlers and descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "primitives/runtime.hpp"

namespace velk {

using Handler = void (*)(Runtime& runtime, uint8_t number);

struct PrimitiveEntry {
    uint8_t number;
    // The name that the standard vocabulary gives it.
    std::string_view name;
    Handler handler;
    // The stack before and after, deepest value first.
    std::string_view stack;
    std::string_view description;
};

constexpr int PrimitiveCount = 53;
constexpr int32_t HighestPrimitive = PrimitiveCount - 1;

// Indexed by number.
extern const std::array<PrimitiveEntry, PrimitiveCount> Primitives;

// Runs primitive n with n as its argument. Every Primitive holds 0 to 52: the reader refuses
// other numbers, so no check is made here.
inline void dispatch(Runtime& runtime, uint8_t n) {
    Primitives[n].handler(runtime, n);
}

} // namespace velk
