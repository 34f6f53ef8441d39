// The screen as a picture: where pixels and glyphs land, the font's fallback, and the PNG file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <png.h>
#include <unistd.h>

#include "machine/console_font.hpp"
#include "machine/screen_image.hpp"
#include "machine/screen_model.hpp"

namespace velk {
namespace {

constexpr int GraphicsImageWidth = (240 + 2 * 8) * 4;
constexpr int GraphicsImageHeight = (64 + 2 * 8) * 4;
constexpr int TextImageWidth = (40 * 8 + 2 * 8) * 3;
constexpr int TextImageHeight = (8 * 8 + 2 * 8) * 3;

ConsoleFont defaultFont() {
    std::string reason;
    std::optional<ConsoleFont> font = ConsoleFont::load(ConsoleFont::defaultPath(), reason);
    EXPECT_TRUE(font) << reason;
    return font ? *font : ConsoleFont{};
}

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
    return inkIn(image, (8 + (column - 1) * 8) * 3, (8 + (row - 1) * 8) * 3, 8 * 3, 8 * 3);
}

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "velk-screen-image-" + std::to_string(::getpid()) + "-" + name;
}

std::optional<RgbImage> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    RgbImage image(static_cast<int>(png.width), static_cast<int>(png.height), Rgb{});
    if (!png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr)) return std::nullopt;
    return image;
}

TEST(ScreenImage, APixelIsDrawnScaledInInkOnTheBackground) {
    ScreenModel screen;
    screen.setVideoMode(ScreenModel::GraphicsMode);
    screen.plotPixel(1, 10, 20);
    RgbImage image = renderScreen(screen, ConsoleFont{});
    ASSERT_EQ(image.width, GraphicsImageWidth);
    ASSERT_EQ(image.height, GraphicsImageHeight);
    EXPECT_EQ(inkIn(image, (8 + 10) * 4, (8 + 20) * 4, 4, 4), 16) << "the pixel, 4 x 4";
    EXPECT_EQ(inkIn(image, 0, 0, image.width, image.height), 16) << "and nothing else";
    EXPECT_EQ(image.at(0, 0), LcdBackground);
}

TEST(ScreenImage, ATextCellShowsItsGlyphAndABlankCellNothing) {
    ScreenModel screen;
    screen.write("A B");
    screen.write(uint8_t{0});
    RgbImage image = renderScreen(screen, defaultFont());
    ASSERT_EQ(image.width, TextImageWidth);
    ASSERT_EQ(image.height, TextImageHeight);
    EXPECT_GT(inkInCell(image, 1, 1), 0) << "A";
    EXPECT_EQ(inkInCell(image, 2, 1), 0) << "the blank";
    EXPECT_GT(inkInCell(image, 3, 1), 0) << "B";
    EXPECT_EQ(inkInCell(image, 4, 1), 0) << "byte 0";
    EXPECT_EQ(inkIn(image, 0, 0, image.width, 8 * 3), 0) << "the margin";
}

TEST(ScreenImage, ACharacterTheFontLacksIsDrawnAsTheReplacementCharacter) {
    ConsoleFont font = defaultFont();
    char32_t privateUse = 0xE000;
    ASSERT_FALSE(font.hasGlyph(privateUse));
    Glyph fallback = font.glyph(privateUse);
    Glyph replacement = font.glyph(0xFFFD);
    ASSERT_FALSE(replacement.bits.empty());
    EXPECT_TRUE(std::ranges::equal(fallback.bits, replacement.bits));

    ScreenModel screen;
    screen.write(uint8_t{158}); // the peseta sign, which the console font does not draw
    EXPECT_GT(inkInCell(renderScreen(screen, font), 1, 1), 0);
}

TEST(ScreenImage, AFileThatCannotBeWrittenOrAMissingFontFailsWithAReason) {
    ScreenModel screen;
    std::string reason;
    EXPECT_FALSE(writeScreenPng(screen, tempPath("no-such-folder/screen.png"), reason));
    EXPECT_NE(reason, "");

    reason.clear();
    std::string path = tempPath("fontless.png");
    EXPECT_FALSE(writeScreenPng(screen, path, reason, "/no-such-folder/font.psf.gz"));
    EXPECT_NE(reason.find("/no-such-folder/font.psf.gz"), std::string::npos) << reason;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ScreenImage, AWrittenPngReadsBackAtTheTextImageSize) {
    ScreenModel screen;
    screen.write("hello");
    std::string path = tempPath("text.png");
    std::string reason;
    ASSERT_TRUE(writeScreenPng(screen, path, reason)) << reason;
    std::optional<RgbImage> image = readPng(path);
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
    std::ofstream(source)
        << "{14} \"g\" -> {17} \"plot\" -> {12} \"key\" -> g 1 [ 10 10 ] plot key\n";
    std::string command =
        std::string(VELK_BINARY) + " --png " + png + " " + source + " < /dev/null > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::optional<RgbImage> image = readPng(png);
    std::filesystem::remove(source);
    std::filesystem::remove(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, GraphicsImageWidth);
    EXPECT_EQ(image->height, GraphicsImageHeight);
    EXPECT_EQ(inkIn(*image, (8 + 10) * 4, (8 + 10) * 4, 4, 4), 16);
}

} // namespace
} // namespace velk
