// DrawLine: the points of a line, one per step along its major axis.
#include <cstdlib>

#include "primitives/handlers.hpp"

namespace velk {

namespace {

// The palmtop computes in 16-bit registers: every intermediate result wraps to 16 bits.
int16_t wrap(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Truncating division of the wrapped values; the one quotient that does not fit (-32768 by -1)
// wraps as well.
int16_t divide(int16_t numerator, int16_t denominator) {
    return wrap(static_cast<int32_t>(numerator) / denominator);
}

} // namespace

void DrawLine(Machine& screen, int16_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t dx = wrap(x2 - x1);
    int16_t dy = wrap(y2 - y1);
    if (dx == 0 && dy == 0) {
        // Both ends coincide: the line is that one point.
        screen.PlotPixel(colour, x1, y1);
        return;
    }
    if (std::abs(static_cast<int32_t>(dx)) > std::abs(static_cast<int32_t>(dy))) {
        int step = x1 < x2 ? 1 : -1;
        for (int32_t x = x1;; x += step) {
            int16_t y = wrap(y1 + divide(wrap(wrap(x - x1) * dy), dx));
            screen.PlotPixel(colour, static_cast<int16_t>(x), y);
            if (x == x2) break;
        }
    } else {
        int step = y1 < y2 ? 1 : -1;
        for (int32_t y = y1;; y += step) {
            int16_t x = wrap(x1 + divide(wrap(wrap(y - y1) * dx), dy));
            screen.PlotPixel(colour, x, static_cast<int16_t>(y));
            if (y == y2) break;
        }
    }
}

} // namespace velk
