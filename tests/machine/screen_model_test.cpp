// The screen model: console writing, wrap, scroll, control characters, graphics and the dump.
#include <gtest/gtest.h>

#include "machine/cp437.hpp"
#include "machine/screen_model.hpp"

namespace velk {
namespace {

// Drives a ScreenModel through its writing, cursor, mode and pixel calls and compares cells,
// cursor and dumps with what the screen should hold, then checks the caret notation of log lines.
// Text positions count from 1 on 40 columns and 8 rows, while pixels count from 0 on 240 x 64.
// This helper drops trailing blanks so that a row compares with just its visible text; for a blank
// row the search gives npos, and adding 1 wraps to 0, leaving an empty string.
std::string row(const ScreenModel& screen, int r) {
    std::string text = screen.rowBytes(r);
    return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(ScreenModel, WritingIntoColumn40MovesToTheNextRowAtOnce) {
    ScreenModel screen;
    screen.write(std::string(40, 'a'));
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(row(screen, 1), std::string(40, 'a'));
}

TEST(ScreenModel, TheLastCellScrollsTheScreenAtOnce) {
    ScreenModel screen;
    screen.write("top");
    screen.gotoXY(1, 8);
    // Filling row 8 scrolls once: the z row moves up to 7, and "top" leaves the screen from row 1.
    screen.write(std::string(40, 'z'));
    EXPECT_EQ(row(screen, 7), std::string(40, 'z'));
    EXPECT_EQ(row(screen, 8), "");
    EXPECT_EQ(row(screen, 1), "");
    EXPECT_EQ(screen.cursorRow(), 8);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenModel, ControlCharacters) {
    ScreenModel screen;
    // The c overwrites the a and leaves the cursor in column 2, the column that the line feed
    // below must keep.
    screen.write("ab\rc");
    EXPECT_EQ(row(screen, 1), "cb") << "carriage return goes to column 1";
    screen.write("\n");
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 2) << "line feed keeps the column";
    screen.write("\b\b\bx");
    EXPECT_EQ(row(screen, 2), "x") << "backspace stops at column 1 and erases nothing";
    screen.write("\a");
    EXPECT_EQ(screen.cursorColumn(), 2) << "the bell changes no cell";
    // The length is given because the text ends in a zero byte, which would otherwise be lost. The
    // three bytes land in columns 2 to 4.
    screen.write(std::string("\x01\x1b\x00", 3));
    EXPECT_EQ(screen.cell(2, 2), 0x01) << "other control codes are stored as glyphs";
    EXPECT_EQ(screen.cell(3, 2), 0x1b);
    EXPECT_EQ(screen.cell(4, 2), 0x00);
}

TEST(ScreenModel, LineFeedOnTheLastRowScrolls) {
    ScreenModel screen;
    screen.write("first");
    screen.gotoXY(3, 8);
    screen.write("\nx");
    EXPECT_EQ(row(screen, 8), "  x") << "the column is kept across the scroll";
    EXPECT_EQ(row(screen, 1), "");
}

TEST(ScreenModel, PositionsAreClampedAndModesClear) {
    ScreenModel screen;
    screen.gotoXY(0, 99);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cursorRow(), 8);
    screen.write("x");
    // Setting the mode clears the cells and also sends the cursor home, from row 8 to row 1.
    screen.setVideoMode(ScreenModel::TextMode);
    EXPECT_EQ(row(screen, 8), "");
    EXPECT_EQ(screen.cursorRow(), 1);
}

// A text written at once lands where its bytes written one by one would, from any column:
// runs that end before, at and past the row's end, control bytes among them, and scrolling.
TEST(ScreenModel, ATextLandsAsItsBytesOneByOne) {
    const std::string texts[] = {
        "plain",
        std::string(39, 'a'),
        std::string(40, 'b'),
        std::string(41, 'c') + "\rd",
        "ab\bc\x07d\ne",
        std::string(20, 'p') + "\r" + std::string(11, 'q') + "\b\b" + std::string(9, 'r'),
        std::string(45, '\xC4') + "\x0E\x1F\x7F\xFF" + std::string(12, ' ') + "\n",
        std::string(200, 'x') + "\n\n\n" + std::string(95, 'y'),
        "\r\n",
        "",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    // A row's worth with one byte below 14 at each place that the looking at many bytes at once
    // may miss: obeyed ones, the others shown as glyphs, and the blank row beside them.
    for (size_t at : {0, 7, 8, 15, 16, 17, 23, 31, 32, 38}) {
        // Backspace and 0x0D are obeyed, 0x01 and 0x0E are stored; 0x0D and 0x0E lie on the two
        // sides of the limit of 14.
        for (char low : {'\b', '\x01', '\x0D', '\x0E'}) {
            // From column 1, 39 stored bytes end just short of the wrap; from column 2 they fill
            // the row and cause it.
            std::string text(39, '\x80');
            text[at] = low;
            all.push_back(text);
        }
    }
    all.push_back(std::string(39, ' '));
    for (const std::string& text : all) {
        for (int column : {1, 2, 20, 39, 40}) {
            ScreenModel whole, bytewise;
            // Starting on row 7 lets the first wrap reach row 8 without scrolling and the second
            // one scroll.
            for (ScreenModel* screen : {&whole, &bytewise})
                screen->gotoXY(column, 7);
            whole.write(text);
            for (char c : text)
                bytewise.write(static_cast<uint8_t>(c));
            EXPECT_EQ(whole.dump(), bytewise.dump()) << text << " from column " << column;
            // The dump leaves out the cursor, so a difference there has to be looked for
            // separately.
            EXPECT_EQ(whole.cursorColumn(), bytewise.cursorColumn()) << text << " from column " << column;
            EXPECT_EQ(whole.cursorRow(), bytewise.cursorRow()) << text << " from column " << column;
        }
    }
}

TEST(ScreenModel, PixelsSetClearToggleAndIgnoreOutside) {
    ScreenModel screen;
    screen.setVideoMode(ScreenModel::GraphicsMode);
    screen.plotPixel(1, 0, 0);
    screen.plotPixel(1, 239, 63);
    screen.plotPixel(1, 240, 0);
    screen.plotPixel(1, -1, 5);
    EXPECT_TRUE(screen.pixel(0, 0));
    EXPECT_TRUE(screen.pixel(239, 63));
    // The pixel is on before 0x80 and off before 0x81, so each call has to change it.
    screen.plotPixel(0x80, 0, 0);
    EXPECT_FALSE(screen.pixel(0, 0)) << "bit 7 toggles";
    screen.plotPixel(0x81, 0, 0);
    EXPECT_TRUE(screen.pixel(0, 0));
    screen.plotPixel(2, 0, 0);
    EXPECT_FALSE(screen.pixel(0, 0)) << "bit 0 clear turns the pixel off";
    std::string dump = screen.dump();
    // Each of the 64 rows is 240 characters and a newline. Row 63 therefore starts at 63 * 241 =
    // 15183, and its last pixel is the character before the newline.
    EXPECT_EQ(dump.size(), 64u * 241u);
    EXPECT_EQ(dump.substr(63 * 241, 241), std::string(239, '.') + "#\n");
}

// The pixels drawn are gone after every change of mode, however many clears came between.
TEST(ScreenModel, EveryModeChangeClearsThePixelsDrawnBefore) {
    ScreenModel screen;
    for (int round = 0; round < 3; ++round) {
        screen.setVideoMode(ScreenModel::GraphicsMode);
        EXPECT_FALSE(screen.pixel(10, 10)) << "round " << round;
        screen.plotPixel(1, 10, 10);
        EXPECT_TRUE(screen.pixel(10, 10));
        // Clears once, twice and then three times over the rounds. The check after the return to
        // graphics mode would catch old pixels that show up again.
        for (int clears = 0; clears <= round; ++clears)
            screen.setVideoMode(ScreenModel::TextMode);
        EXPECT_FALSE(screen.pixel(10, 10)) << "round " << round;
    }
}

TEST(ScreenModel, TextDumpIsUtf8WithoutTrailingBlanks) {
    ScreenModel screen;
    screen.write("a\xC4\xE1 ");
    std::string dump = screen.dump();
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "a\u2500\u00DF");
    // Eight newlines, one for each row, even where the row is blank.
    EXPECT_EQ(dump, "a\u2500\u00DF\n\n\n\n\n\n\n\n");
}

TEST(Cp437, CaretNotationForLogLines) {
    // A control byte shows as the character 64 above it, so 13 gives M (77) and 27 gives [ (91);
    // 127 is written as ^?. The length keeps the zero byte in the text.
    EXPECT_EQ(caretNotation(std::string("a\0\r\n\x1b\x7f", 6)), "a^@^M^J^[^?");
    // Bytes from 0x80 up come out as the UTF-8 of their code page 437 characters, not in caret
    // form.
    EXPECT_EQ(caretNotation("\x80\xE1\xFF"), "\u00C7\u00DF\u00A0");
}

} // namespace
} // namespace velk
