// ConsoleFont: a Linux console bitmap font (PSF1 or PSF2) and its map from Unicode to glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace velk {

// One glyph's bitmap: its rows top first, each a whole number of bytes, the leftmost pixel in the
// top bit of a row's first byte. A glyph without bits is blank.
struct Glyph {
    std::span<const uint8_t> bits;
    int bytesPerRow = 1;

    bool ink(int x, int y) const;
};

class ConsoleFont {
  public:
    // A font without glyphs: every character is blank, in cells of the console's usual 8 x 8.
    ConsoleFont() = default;

    // Reads a font file, gzip-compressed or plain; empty, with the reason, when it cannot.
    static std::optional<ConsoleFont> load(const std::string& path, std::string& reason);
    // The font that the build was configured with.
    static std::string defaultPath();

    int width() const { return width_; }
    int height() const { return height_; }
    bool hasGlyph(char32_t codePoint) const { return glyphIndex_.contains(codePoint); }
    // A character the font lacks is drawn as the replacement character, else as '?', else blank,
    // so that a missing glyph still shows that something is there.
    Glyph glyph(char32_t codePoint) const;

  private:
    bool parsePsf1(std::string& reason);
    bool parsePsf2(std::string& reason);
    void indexGlyphsByPosition();
    Glyph glyphAt(uint32_t index) const;

    std::vector<uint8_t> file_;
    size_t glyphsOffset_ = 0;
    uint32_t glyphCount_ = 0;
    uint32_t bytesPerGlyph_ = 0;
    int width_ = 8;
    int height_ = 8;
    std::unordered_map<char32_t, uint32_t> glyphIndex_;
};

} // namespace velk
