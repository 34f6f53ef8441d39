// The screen as a picture: rendering the text and graphics screens, and writing them with libpng.
#include "machine/screen_image.hpp"

#include <cerrno>
#include <cstring>

#include <png.h>

#include "machine/code_page_font.hpp"
#include "machine/host_files.hpp"

namespace velk {

namespace {

// Turns the state of a ScreenModel into an RGB picture in memory and encodes it as PNG. The
// screen's mode picks one of two renderers; both start from an image filled with the background
// and paint just the inked pixels, working in unscaled screen pixels until the call to fill. The
// writer that takes a path opens the file and passes it to the one that takes an open file, and
// failures come back as false with a text in reason.
constexpr int BytesPerPixel = 3;
constexpr uint8_t NoCharacter = 0;
constexpr uint8_t Blank = ' ';

RgbImage renderGraphics(const ScreenModel& screen) {
    constexpr int scale = GraphicsScale;
    // The margin is scaled with the screen: (240 + 2 * 8) * 4 by (64 + 2 * 8) * 4 gives 1024 x
    // 320.
    RgbImage image((ScreenModel::PixelWidth + 2 * ImageMargin) * scale,
                   (ScreenModel::PixelHeight + 2 * ImageMargin) * scale, LcdBackground);
    for (int y = 0; y < ScreenModel::PixelHeight; ++y) {
        for (int x = 0; x < ScreenModel::PixelWidth; ++x) {
            if (screen.pixel(x, y))
                image.fill((ImageMargin + x) * scale, (ImageMargin + y) * scale, scale, scale,
                           LcdInk);
        }
    }
    return image;
}

RgbImage renderText(const ScreenModel& screen) {
    constexpr int scale = TextScale;
    constexpr int cellWidth = GlyphWidth;
    constexpr int cellHeight = GlyphHeight;
    RgbImage image((ScreenModel::Columns * cellWidth + 2 * ImageMargin) * scale,
                   (ScreenModel::Rows * cellHeight + 2 * ImageMargin) * scale, LcdBackground);
    for (int row = 1; row <= ScreenModel::Rows; ++row) {
        for (int column = 1; column <= ScreenModel::Columns; ++column) {
            uint8_t byte = screen.cell(column, row);
            // A skipped cell keeps the background that the image was filled with.
            if (byte == NoCharacter || byte == Blank) continue;
            // Cells count from 1 and pixels from 0: with glyphs 8 wide, column 40 starts at 8 + 39
            // * 8 = 320.
            int left = ImageMargin + (column - 1) * cellWidth;
            int top = ImageMargin + (row - 1) * cellHeight;
            for (int y = 0; y < cellHeight; ++y) {
                for (int x = 0; x < cellWidth; ++x) {
                    if (glyphInk(byte, x, y))
                        image.fill((left + x) * scale, (top + y) * scale, scale, scale, LcdInk);
                }
            }
        }
    }
    return image;
}

} // namespace

RgbImage::RgbImage(int imageWidth, int imageHeight, Rgb colour)
    : width(imageWidth), height(imageHeight),
      bytes(static_cast<size_t>(imageWidth * imageHeight * BytesPerPixel)) {
    // Needs width, height and bytes set already; until then the zeroed bytes are black.
    fill(0, 0, width, height, colour);
}

Rgb RgbImage::at(int x, int y) const {
    // Rows lie end to end without padding, so in an image 1024 wide pixel (2, 1) starts at byte
    // (1024 + 2) * 3 = 3078. Nothing is clamped: x and y must lie inside the image.
    size_t at = static_cast<size_t>((y * width + x) * BytesPerPixel);
    return Rgb{bytes[at], bytes[at + 1], bytes[at + 2]};
}

void RgbImage::fill(int x, int y, int fillWidth, int fillHeight, Rgb colour) {
    for (int row = y; row < y + fillHeight; ++row) {
        for (int column = x; column < x + fillWidth; ++column) {
            size_t at = static_cast<size_t>((row * width + column) * BytesPerPixel);
            bytes[at] = colour.red;
            bytes[at + 1] = colour.green;
            bytes[at + 2] = colour.blue;
        }
    }
}

RgbImage renderScreen(const ScreenModel& screen) {
    return screen.inGraphicsMode() ? renderGraphics(screen) : renderText(screen);
}

bool writePng(const RgbImage& image, std::FILE* file, std::string& reason) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The second 0, the row stride, tells libpng that rows are tightly packed, as fill lays them
    // out.
    if (!png_image_write_to_stdio(&png, file, 0, image.bytes.data(), 0, nullptr)) {
        // libpng's message is the system's reason (such as "No space left on device").
        reason = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writeScreenPng(const ScreenModel& screen, std::FILE* file, std::string& reason) {
    return writePng(renderScreen(screen), file, reason);
}

bool writeScreenPng(const ScreenModel& screen, const std::string& path, std::string& reason) {
    // Opening empties a picture already there, so a later failure leaves neither the old one nor
    // the new.
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bool written = writeScreenPng(screen, file, reason);
    // closeCompleted stands first so that it is called after a failed write too; testing written
    // then keeps the earlier reason.
    if (!closeCompleted(file) && written) {
        reason = std::strerror(errno);
        written = false;
    }
    // No picture is left half made.
    if (!written) std::remove(path.c_str());
    return written;
}

} // namespace velk
