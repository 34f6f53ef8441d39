// ConsoleFont: reading the PSF1 and PSF2 console fonts and their Unicode tables.
#include "machine/console_font.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <zlib.h>

namespace velk {

namespace {

// Turns a console font file into a map from code points to glyph bitmaps. load reads the whole
// file into memory, picks a parser by the magic bytes, and the parser checks the header against
// the file's size before it fills the index. Glyph bitmaps are not copied out: glyph looks a
// character up in the index and hands back a view into the stored file, so the offsets and sizes
// that the parser accepted are what keeps later drawing within bounds.
constexpr std::array<uint8_t, 2> Psf1Magic = {0x36, 0x04};
constexpr uint8_t Psf1Has512Glyphs = 0x01;
constexpr uint8_t Psf1HasUnicodeTable = 0x02;
constexpr size_t Psf1HeaderSize = 4;
constexpr uint16_t Psf1EndOfGlyph = 0xFFFF;
constexpr uint16_t Psf1StartOfSequence = 0xFFFE;

constexpr std::array<uint8_t, 4> Psf2Magic = {0x72, 0xb5, 0x4a, 0x86};
constexpr uint32_t Psf2HasUnicodeTable = 0x01;
constexpr size_t Psf2HeaderSize = 32;
constexpr uint8_t Psf2EndOfGlyph = 0xFF;
constexpr uint8_t Psf2StartOfSequence = 0xFE;

// No console font is larger; anything beyond is a damaged header.
constexpr uint32_t LargestGlyphSide = 64;

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool startsWith(const std::vector<uint8_t>& file, std::span<const uint8_t> magic) {
    return file.size() >= magic.size() && std::equal(magic.begin(), magic.end(), file.begin());
}

// Low byte first, as in the file: 0x36 0x04 gives 0x0436. The caller makes sure that both bytes
// exist.
uint16_t readUint16(const std::vector<uint8_t>& file, size_t at) {
    return static_cast<uint16_t>(file[at] | file[at + 1] << 8);
}

uint32_t readUint32(const std::vector<uint8_t>& file, size_t at) {
    // Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
           static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
}

// gzread reads an uncompressed file as it is, so one reader serves both kinds of font file.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& reason) {
    gzFile file = gzopen(path.c_str(), "rbe");
    if (!file) {
        reason = "cannot read the console font " + path + ": " + std::strerror(errno);
        return false;
    }
    std::array<uint8_t, 4096> chunk;
    int count;
    // gzread gives 0 at the end of the data and a negative count on an error, so count still tells
    // the two apart after the loop.
    while ((count = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0)
        out.insert(out.end(), chunk.begin(), chunk.begin() + count);
    gzclose(file);
    if (count < 0) {
        reason = "cannot read the console font " + path;
        return false;
    }
    return true;
}

// One character of a PSF2 Unicode table; an ill-formed byte yields nothing and is stepped over.
std::optional<char32_t> decodeUtf8(const std::vector<uint8_t>& bytes, size_t& at, size_t end) {
    uint8_t lead = bytes[at++];
    // The lead byte tells how many bytes follow. For E2 82 AC it is 2, the mask 0x1F leaves 2 of
    // the lead, and two rounds of six bits give 0x82, then 0x20AC.
    int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead >= 0x80 && following == 0) return std::nullopt;
    char32_t codePoint = lead & (0x7F >> following);
    for (int i = 0; i < following; ++i) {
        // The byte that breaks the character is not consumed, so an end-of-glyph or
        // start-of-sequence marker there is still seen by the caller.
        if (at >= end || (bytes[at] & 0xC0) != 0x80) return std::nullopt;
        codePoint = codePoint << 6 | (bytes[at++] & 0x3F);
    }
    return codePoint;
}

} // namespace

bool Glyph::ink(int x, int y) const {
    // With 2 bytes per row, x = 10 and y = 3 reach byte 7 and the mask 0x20. Only the end of the
    // whole bitmap is checked, so x has to stay within the row.
    size_t at = static_cast<size_t>(y * bytesPerRow + x / 8);
    if (at >= bits.size()) return false;
    return (bits[at] & (0x80 >> (x % 8))) != 0;
}

std::optional<ConsoleFont> ConsoleFont::load(const std::string& path, std::string& reason) {
    ConsoleFont font;
    if (!readWholeFile(path, font.file_, reason)) return std::nullopt;
    bool parsed;
    if (startsWith(font.file_, Psf1Magic)) {
        parsed = font.parsePsf1(reason);
    } else if (startsWith(font.file_, Psf2Magic)) {
        parsed = font.parsePsf2(reason);
    } else {
        reason = "not a console font: " + path;
        return std::nullopt;
    }
    // The parsers give only the kind of damage; the path is added here for both.
    if (!parsed) {
        reason += ": " + path;
        return std::nullopt;
    }
    return font;
}

std::string ConsoleFont::defaultPath() {
    return VELK_CONSOLE_FONT;
}

bool ConsoleFont::parsePsf1(std::string& reason) {
    if (file_.size() < Psf1HeaderSize) {
        reason = "a damaged console font";
        return false;
    }
    uint8_t mode = file_[2];
    width_ = 8;
    height_ = file_[3];
    bytesPerGlyph_ = file_[3];
    glyphCount_ = (mode & Psf1Has512Glyphs) ? 512 : 256;
    glyphsOffset_ = Psf1HeaderSize;
    // The glyphs lie between the header and the table: 256 glyphs of 16 bytes put the table at 4 +
    // 4096 = 4100. A file that ends before this offset lacks glyphs and is refused.
    size_t tableOffset = glyphsOffset_ + size_t{glyphCount_} * bytesPerGlyph_;
    if (height_ == 0 || tableOffset > file_.size()) {
        reason = "a damaged console font";
        return false;
    }
    if (!(mode & Psf1HasUnicodeTable)) {
        indexGlyphsByPosition();
        return true;
    }
    // Each glyph lists the characters it draws, then the sequences it draws, which a single
    // screen cell never needs.
    uint32_t glyph = 0;
    bool inSequences = false;
    // Entries are two bytes long, so at + 1 must exist too; an odd last byte is ignored. The glyph
    // bound keeps surplus table entries from indexing bitmaps that are not there.
    for (size_t at = tableOffset; at + 1 < file_.size() && glyph < glyphCount_; at += 2) {
        uint16_t entry = readUint16(file_, at);
        if (entry == Psf1EndOfGlyph) {
            ++glyph;
            inSequences = false;
        } else if (entry == Psf1StartOfSequence) {
            inSequences = true;
        } else if (!inSequences) {
            // emplace keeps the first entry, so when two glyphs claim a character the earlier one
            // draws it.
            glyphIndex_.emplace(entry, glyph);
        }
    }
    return true;
}

bool ConsoleFont::parsePsf2(std::string& reason) {
    if (file_.size() < Psf2HeaderSize) {
        reason = "a damaged console font";
        return false;
    }
    uint32_t headerSize = readUint32(file_, 8);
    uint32_t flags = readUint32(file_, 12);
    glyphCount_ = readUint32(file_, 16);
    bytesPerGlyph_ = readUint32(file_, 20);
    uint32_t height = readUint32(file_, 24);
    uint32_t width = readUint32(file_, 28);
    // Worked out in 64 bits, because the product of two 32-bit header fields could wrap to a small
    // number and pass the size check below.
    uint64_t tableOffset = uint64_t{headerSize} + uint64_t{glyphCount_} * bytesPerGlyph_;
    // The order matters: both sides are known to be at most 64 before they are multiplied, so that
    // product cannot overflow. A glyph 12 wide and 24 high needs 2 bytes per row, thus at least 48
    // bytes.
    if (headerSize < Psf2HeaderSize || width == 0 || width > LargestGlyphSide || height == 0 ||
        height > LargestGlyphSide || bytesPerGlyph_ < height * ((width + 7) / 8) ||
        tableOffset > file_.size()) {
        reason = "a damaged console font";
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    glyphsOffset_ = headerSize;
    if (!(flags & Psf2HasUnicodeTable)) {
        indexGlyphsByPosition();
        return true;
    }
    uint32_t glyph = 0;
    bool inSequences = false;
    size_t at = static_cast<size_t>(tableOffset);
    // Each round moves at forward by at least one byte, ill-formed input included, so the loop
    // ends. The markers 0xFF and 0xFE are looked for before decoding, as neither occurs in UTF-8.
    // Characters inside sequences are decoded too, but only to step over them.
    while (at < file_.size() && glyph < glyphCount_) {
        if (file_[at] == Psf2EndOfGlyph) {
            ++at;
            ++glyph;
            inSequences = false;
        } else if (file_[at] == Psf2StartOfSequence) {
            ++at;
            inSequences = true;
        } else if (auto codePoint = decodeUtf8(file_, at, file_.size());
                   codePoint && !inSequences) {
            glyphIndex_.emplace(*codePoint, glyph);
        }
    }
    return true;
}

// A font without a Unicode table is taken to hold its characters in code point order, as the
// console itself assumes.
void ConsoleFont::indexGlyphsByPosition() {
    for (uint32_t glyph = 0; glyph < glyphCount_; ++glyph)
        glyphIndex_.emplace(glyph, glyph);
}

// The index must be below glyphCount_, which holds for what the parsers put into glyphIndex_. The
// result points into file_, so it must not outlive the font.
Glyph ConsoleFont::glyphAt(uint32_t index) const {
    std::span<const uint8_t> all(file_);
    return Glyph{all.subspan(glyphsOffset_ + size_t{index} * bytesPerGlyph_, bytesPerGlyph_),
                 (width_ + 7) / 8};
}

Glyph ConsoleFont::glyph(char32_t codePoint) const {
    for (char32_t candidate : {codePoint, ReplacementCharacter, char32_t{'?'}}) {
        if (auto found = glyphIndex_.find(candidate); found != glyphIndex_.end())
            return glyphAt(found->second);
    }
    return Glyph{};
}

} // namespace velk
