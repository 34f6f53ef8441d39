// ScreenModel: the palmtop's 40 x 8 text screen and 240 x 64 graphics screen.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/cp437.hpp"

namespace velk {

// Text is written as DOS console output to such a screen would be, the cursor moving on and the
// screen scrolling as the PC BIOS teletype does. Rows and columns count from 1.
class ScreenModel {
  public:
    static constexpr int Columns = 40;
    static constexpr int Rows = 8;
    static constexpr int PixelWidth = 240;
    static constexpr int PixelHeight = 64;
    static constexpr int TextMode = 3;
    static constexpr int GraphicsMode = 6;

    ScreenModel() { clear(); }

    // Switching the mode clears the text and the pixels and homes the cursor. Modes other than
    // the graphics mode are all shown as text.
    void setVideoMode(int mode);
    bool inGraphicsMode() const { return mode_ == GraphicsMode; }

    // Clamped to the screen.
    void gotoXY(int column, int row) {
        column_ = std::clamp(column, 1, Columns);
        row_ = std::clamp(row, 1, Rows);
        ++generation_;
    }
    void write(std::string_view bytes);
    // A plain character before the row's last column, the way of most echoed keys, is inline.
    void write(uint8_t byte) {
        if (column_ < Columns && !isObeyed(byte)) {
            cells_[index(column_, row_)] = byte;
            ++column_;
            ++generation_;
            return;
        }
        writeAnyByte(byte);
    }
    // Colour bit 0 sets (or clears) the pixel; with bit 7 set the pixel is toggled.
    void plotPixel(int colour, int x, int y);

    uint8_t cell(int column, int row) const { return cells_[index(column, row)]; }
    bool pixel(int x, int y) const { return pixels_[static_cast<size_t>(y * PixelWidth + x)]; }
    int cursorColumn() const { return column_; }
    int cursorRow() const { return row_; }
    // Grows whenever anything visible changes, so a front end can tell when to redraw.
    uint64_t generation() const { return generation_; }

    // The final screen for scripts: 8 text rows in UTF-8 without trailing blanks, or in graphics
    // mode 64 rows of '#' and '.'; each row ends with a line feed.
    std::string dump() const;
    // One text row as its bytes.
    std::string rowBytes(int row) const;

  private:
    static size_t index(int column, int row) {
        return static_cast<size_t>((row - 1) * Columns + (column - 1));
    }
    void clear();
    void lineFeed();
    // Moves the cursor on by the columns just written.
    void advance(int columns);
    void writeAnyByte(uint8_t byte);

    std::array<uint8_t, Columns * Rows> cells_{};
    std::bitset<PixelWidth * PixelHeight> pixels_;
    // Whether a pixel may have been set since the pixels were last cleared.
    bool pixelsTouched_ = true;
    int mode_ = TextMode;
    int column_ = 1;
    int row_ = 1;
    uint64_t generation_ = 0;
};

} // namespace velk
