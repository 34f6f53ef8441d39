// Transcript: screen bytes into lines of UTF-8.
#include "machine/transcript.hpp"

#include <cstdint>

#include "machine/cp437.hpp"

namespace velk {

// Turns each screen byte into a line feed, a UTF-8 glyph or nothing, looking back one byte at
// most.
std::string Transcript::take(std::string_view bytes) {
    std::string lines;
    for (char c : bytes) {
        auto byte = static_cast<uint8_t>(c);
        bool afterReturn = afterReturn_;
        afterReturn_ = byte == CarriageReturn;
        switch (byte) {
        case CarriageReturn: lines += '\n'; break;
        case LineFeed:
            // CR LF LF gives two line feeds: the first LF clears the flag, so the second counts.
            if (!afterReturn) lines += '\n';
            break;
        case Backspace:
        case Bell: break;
        default: appendUtf8(lines, cp437Glyph(byte));
        }
    }
    return lines;
}

} // namespace velk
