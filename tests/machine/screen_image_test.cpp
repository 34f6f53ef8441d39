// The screen as a picture: where pixels and glyphs land, the glyphs of code page 437, and the PNG
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <png.h>
#include <unistd.h>

#include "machine/code_page_font.hpp"
#include "machine/screen_image.hpp"
#include "machine/screen_model.hpp"

namespace velk {
namespace {

// Puts known content on a ScreenModel, turns it into an RgbImage or a PNG file, and checks the
// result by counting pixels in the ink colour inside chosen rectangles. The tests share one
// geometry: a margin of 8 screen pixels on each side, then enlargement by 4 for graphics and by 3
// for text. PNG files, from a direct call or from a run of the program, come back through libpng
// and are measured with the same helpers. The glyph table is also examined directly, without
// rendering.
constexpr int GraphicsImageWidth = (240 + 2 * 8) * 4;
constexpr int GraphicsImageHeight = (64 + 2 * 8) * 4;
constexpr int TextImageWidth = (40 * 8 + 2 * 8) * 3;
constexpr int TextImageHeight = (8 * 8 + 2 * 8) * 3;

// Counts exact matches with the ink colour, so a blended shade would not count. The rectangle is
// not clipped here and must lie inside the image.
int inkIn(const RgbImage& image, int left, int top, int width, int height) {
    int count = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x)
            count += image.at(x, y) == LcdInk;
    }
    return count;
}

// The image area of a text cell, columns and rows counted from 1.
int inkInCell(const RgbImage& image, int column, int row) {
    // Column 3 of row 1 starts at x (8 + 16) * 3 = 72 and y 8 * 3 = 24, and covers 24 x 24 image
    // pixels.
    return inkIn(image, (8 + (column - 1) * 8) * 3, (8 + (row - 1) * 8) * 3, 8 * 3, 8 * 3);
}

// The process id keeps test processes running at the same time from sharing a file.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "velk-screen-image-" + std::to_string(::getpid()) + "-" + name;
}

std::optional<RgbImage> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // Set between the two libpng calls: it makes libpng convert to three bytes per pixel, the
    // layout of the buffer handed over below, whatever the file stores.
    png.format = PNG_FORMAT_RGB;
    RgbImage image(static_cast<int>(png.width), static_cast<int>(png.height), Rgb{});
    // A row stride of 0 means rows packed without padding. libpng releases its read state here on
    // failure too, so neither way out needs a cleanup call.
    if (!png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr)) return std::nullopt;
    return image;
}

TEST(ScreenImage, APixelIsDrawnScaledInInkOnTheBackground) {
    ScreenModel screen;
    screen.setVideoMode(ScreenModel::GraphicsMode);
    screen.plotPixel(1, 10, 20);
    RgbImage image = renderScreen(screen);
    ASSERT_EQ(image.width, GraphicsImageWidth);
    ASSERT_EQ(image.height, GraphicsImageHeight);
    EXPECT_EQ(inkIn(image, (8 + 10) * 4, (8 + 20) * 4, 4, 4), 16) << "the pixel, 4 x 4";
    EXPECT_EQ(inkIn(image, 0, 0, image.width, image.height), 16) << "and nothing else";
    EXPECT_EQ(image.at(0, 0), LcdBackground);
}

TEST(ScreenImage, ATextCellShowsItsGlyphAndABlankCellNothing) {
    ScreenModel screen;
    screen.write("A B");
    // Byte 0 needs the single byte overload, as a plain string literal would end at it.
    screen.write(uint8_t{0});
    RgbImage image = renderScreen(screen);
    ASSERT_EQ(image.width, TextImageWidth);
    ASSERT_EQ(image.height, TextImageHeight);
    EXPECT_GT(inkInCell(image, 1, 1), 0) << "A";
    EXPECT_EQ(inkInCell(image, 2, 1), 0) << "the blank";
    EXPECT_GT(inkInCell(image, 3, 1), 0) << "B";
    EXPECT_EQ(inkInCell(image, 4, 1), 0) << "byte 0";
    EXPECT_EQ(inkIn(image, 0, 0, image.width, 8 * 3), 0) << "the margin";
}

// The table is flat, one byte per glyph row, so byte 2 starts at index 2 * GlyphHeight. The
// argument must be 0 to 255; a negative char value would index before the table.
std::array<uint8_t, GlyphHeight> glyphOf(int byte) {
    std::array<uint8_t, GlyphHeight> rows{};
    std::copy_n(CodePageGlyphs.begin() + byte * GlyphHeight, GlyphHeight, rows.begin());
    return rows;
}

// A console font's Unicode table may draw one character with another's glyph (the double-line
// box characters with the single ones, a triangle with an arrow) or lack it; code page 437 has
// no two characters alike.
TEST(ScreenImage, EveryCharacterButTheBlanksHasAGlyphOfItsOwn) {
    std::set<std::array<uint8_t, GlyphHeight>> seen;
    for (int byte = 0; byte < 256; ++byte) {
        // The three blanks share the empty glyph, so they stay out of the set of glyphs seen.
        bool blank = byte == 0 || byte == ' ' || byte == 255;
        auto rows = glyphOf(byte);
        EXPECT_EQ(std::ranges::all_of(rows, [](uint8_t row) { return row == 0; }), blank)
            << "byte " << byte;
        if (!blank) {
            EXPECT_TRUE(seen.insert(rows).second) << "byte " << byte << " repeats a glyph";
        }
    }
}

TEST(ScreenImage, TheGlyphsAreThoseOfTheirCharacters) {
    auto fullRows = [](int byte) {
        auto rows = glyphOf(byte);
        return std::ranges::count_if(rows, [](uint8_t row) { return row == 0xFF; });
    };
    EXPECT_EQ(fullRows(0xC4), 1) << "the single line";
    EXPECT_EQ(fullRows(0xCD), 2) << "the double line";
    EXPECT_EQ(fullRows(0xDB), GlyphHeight) << "the full block";
    // The three places where the Nordic code page that the glyphs come from differs.
    EXPECT_EQ(glyphOf(0x9B),
              (std::array<uint8_t, GlyphHeight>{0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}))
        << "the cent sign";
    EXPECT_EQ(glyphOf(0x9D),
              (std::array<uint8_t, GlyphHeight>{0x66, 0x66, 0x3C, 0x7E, 0x18, 0x7E, 0x18, 0x18}))
        << "the yen sign";
    EXPECT_EQ(glyphOf(0xAF),
              (std::array<uint8_t, GlyphHeight>{0x00, 0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00}))
        << "the right guillemet";
}

TEST(ScreenImage, AFileThatCannotBeWrittenFailsWithAReason) {
    ScreenModel screen;
    std::string reason;
    // The prefix becomes part of the folder name, and no such folder is created, so the file
    // cannot be opened.
    EXPECT_FALSE(writeScreenPng(screen, tempPath("no-such-folder/screen.png"), reason));
    EXPECT_NE(reason, "");
}

TEST(ScreenImage, AWrittenPngReadsBackAtTheTextImageSize) {
    ScreenModel screen;
    screen.write("hello");
    std::string path = tempPath("text.png");
    std::string reason;
    ASSERT_TRUE(writeScreenPng(screen, path, reason)) << reason;
    std::optional<RgbImage> image = readPng(path);
    // Removed before the assertions, so that a failing one leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, TextImageWidth);
    EXPECT_EQ(image->height, TextImageHeight);
    EXPECT_GT(inkInCell(*image, 1, 1), 0);
}

// The whole way: the command line option, the program's end and the final graphics screen. The
// key wait keeps the drawing until the end of input ends the program.
TEST(ScreenImage, ThePngOptionWritesTheFinalGraphicsScreen) {
    std::string source = tempPath("plot.vlk");
    std::string png = tempPath("plot.png");
    // The unnamed stream closes at the end of this statement, so the source is complete on disk
    // before the program starts.
    std::ofstream(source)
        << "{14} \"g\" -> {17} \"plot\" -> {12} \"key\" -> g 1 [ 10 10 ] plot key\n";
    // The shell splits this line at spaces, so the paths must contain none.
    std::string command =
        std::string(VELK_BINARY) + " --png " + png + " " + source + " < /dev/null > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::optional<RgbImage> image = readPng(png);
    std::filesystem::remove(source);
    std::filesystem::remove(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, GraphicsImageWidth);
    EXPECT_EQ(image->height, GraphicsImageHeight);
    // The program plots at 10, 10, which lands at (8 + 10) * 4 = 72 both ways and fills 4 x 4 = 16
    // image pixels.
    EXPECT_EQ(inkIn(*image, (8 + 10) * 4, (8 + 10) * 4, 4, 4), 16);
}

} // namespace
} // namespace velk
