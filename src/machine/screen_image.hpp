// The screen as a picture: the final screen drawn in the palmtop's LCD colours, and written as PNG.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/screen_model.hpp"

namespace velk {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

// The LCD's dark blue-grey ink on its pale green-grey glass.
inline constexpr Rgb LcdInk{67, 71, 151};
inline constexpr Rgb LcdBackground{142, 193, 172};

// The screen's pixels are tiny on a host's display, so the picture scales them up; text cells
// hold the 8 x 8 glyphs of the PC's font, wider than the LCD's, so text needs a little less scaling
// to be read.
inline constexpr int TextScale = 3;
inline constexpr int GraphicsScale = 4;
// A border of glass around the screen, in screen pixels before scaling.
inline constexpr int ImageMargin = 8;

// An 8-bit RGB picture, rows top first, three bytes a pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    RgbImage(int imageWidth, int imageHeight, Rgb colour);
    Rgb at(int x, int y) const;
    void fill(int x, int y, int fillWidth, int fillHeight, Rgb colour);
};

// Graphics mode as its pixels; text mode as its cells, each drawn as its byte's glyph of code
// page 437.
RgbImage renderScreen(const ScreenModel& screen);

// Writes the image as PNG into a file opened beforehand, which the caller closes; false, with
// the reason, when it cannot.
bool writePng(const RgbImage& image, std::FILE* file, std::string& reason);

// The two together, into a file of that path or one opened beforehand.
bool writeScreenPng(const ScreenModel& screen, const std::string& path, std::string& reason);
bool writeScreenPng(const ScreenModel& screen, std::FILE* file, std::string& reason);

} // namespace velk
