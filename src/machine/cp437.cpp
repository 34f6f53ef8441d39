// Code page 437 glyphs as Unicode code points.
#include "machine/cp437.hpp"

#include <array>

namespace velk {

namespace {

// The glyphs of the control codes; 0 shows as an empty cell.
constexpr std::array<char32_t, 32> LowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte less 128, twelve to a row: byte 0xB0 is entry 48, the first of the fifth
// row, 0x2591.
constexpr std::array<char32_t, 128> HighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

} // namespace

// Bytes 32 to 126 are ASCII and stand for themselves. 127 has to be caught before that range,
// since it shows a glyph of its own here rather than a control code.
char32_t cp437Glyph(uint8_t byte) {
    if (byte < 32) return LowGlyphs[byte];
    if (byte == 127) return 0x2302;
    if (byte < 128) return byte;
    return HighGlyphs[byte - 128];
}

// The lead byte carries the length and the top bits, each later byte six more bits: 0x2591 becomes
// E2 96 91. The tables above stay below 0x10000, so their glyphs take at most three bytes.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Control bytes become glyphs as well: a line feed comes out as U+25D9 and does not break the
// line.
std::string cp437ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes)
        appendUtf8(out, cp437Glyph(static_cast<uint8_t>(c)));
    return out;
}

namespace {

// The bytes with 0 to 31 and 127 in caret notation, and those above 127 as highByte writes them.
template <typename HighByte>
std::string withControlsAsCarets(std::string_view bytes, HighByte highByte) {
    std::string out;
    for (char c : bytes) {
        // char may be signed; without the cast, bytes from 128 up could be negative and pass for
        // control codes.
        auto byte = static_cast<uint8_t>(c);
        if (byte < 32 || byte == 127) {
            out += '^';
            // Flipping bit 6 gives the caret letter for both ranges: 13 becomes 77, 'M', and 127
            // becomes 63, '?'.
            out += static_cast<char>(byte ^ 0x40);
        } else if (byte < 128) {
            out += c;
        } else {
            highByte(out, byte);
        }
    }
    return out;
}

} // namespace

std::string caretNotation(std::string_view bytes) {
    return withControlsAsCarets(
        bytes, [](std::string& out, uint8_t byte) { appendUtf8(out, cp437Glyph(byte)); });
}

// A file name in UTF-8 keeps its bytes, such as C3 A9, whereas caretNotation would turn each of
// the two into a separate glyph.
std::string hostCaretNotation(std::string_view bytes) {
    return withControlsAsCarets(
        bytes, [](std::string& out, uint8_t byte) { out += static_cast<char>(byte); });
}

} // namespace velk
