// The glyphs that the screen's pictures draw its characters with: the IBM PC's 8 x 8 font for the
// 256 bytes of code page 437, built into the program.
#pragma once

#include <array>
#include <cstdint>

namespace velk {

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 8;

// The glyph of byte b is rows 8b to 8b + 7, top first, each a byte with the leftmost pixel in its
// top bit. Bytes 0, 32 and 255 are blank.
extern const std::array<uint8_t, 256 * GlyphHeight> CodePageGlyphs;

inline bool glyphInk(uint8_t byte, int x, int y) {
    return (CodePageGlyphs[byte * GlyphHeight + y] & (0x80 >> x)) != 0;
}

} // namespace velk
