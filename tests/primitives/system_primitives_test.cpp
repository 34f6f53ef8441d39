// The screen, keyboard, Portfolio and program primitives, checked through the machine trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

using namespace std::string_literals;

// Scripts are appended directly to this text, so it has to end in a blank. Number 19 has no word
// here, so the test that needs it defines its own.
const std::string Names =
    "{16} \"line\" -> {17} \"plot\" -> {18} \"at\" -> {20} \"call16\" -> "
    "{22} \"call17\" -> {23} \"call2d\" -> {12} \"key\" -> {13} \"banner\" -> "
    "{14} \"graphics\" -> {15} \"text\" -> {21} \"display\" -> "
    "{26} \"exec\" -> {3} \"drop\" -> ";

// The trace lines of the given service ("AH=0C" for pixels) after the names were typed.
std::vector<std::string> traced(const std::string& script, const std::string& service) {
    TestMachine m({.trace = true});
    // The return ends the last token of the script, which would otherwise stay unfinished and not
    // run.
    m.type(Names + script + "\r");
    std::vector<std::string> lines;
    std::istringstream trace(m.trace());
    for (std::string line; std::getline(trace, line);)
        if (line.find(service) != std::string::npos) lines.push_back(line);
    return lines;
}

// The points that a Line from a to b plots, as "(x,y)" in order.
std::string linePoints(const std::string& b, const std::string& a) {
    std::string points;
    // The colour 1 lies deepest, then b, then a on top. Swapping the two points changes the pixels
    // as well as their order.
    for (const std::string& line : traced("1 " + b + " " + a + " line", "AH=0C")) {
        // The four digits after the label are hexadecimal, so CX=000A gives 10. They are read
        // unsigned: FFFE would come out as 65534, not -2, so the cases keep to points on the
        // positive side.
        int x = std::stoi(line.substr(line.find("CX=") + 3, 4), nullptr, 16);
        int y = std::stoi(line.substr(line.find("DX=") + 3, 4), nullptr, 16);
        points += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
    return points;
}

TEST(Line, PlotsFromThePointPushedLast) {
    struct Case {
        std::string pushedFirst, pushedLast, points;
    };
    // The line steps along its longer axis from the point pushed last and cuts off the fraction of
    // the other offset. From (0,0) to (10,3), step 3 gives 3*3/10 = 0 and step 4 gives 12/10 = 1.
    // From (10,3) back, the offset is taken off 3, so x=3 is step 7 with 21/10 = 2 and y=1, where
    // the first line has y=0.
    const Case cases[] = {
        {"[ 10 3 ]", "[ 0 0 ]", "(0,0)(1,0)(2,0)(3,0)(4,1)(5,1)(6,1)(7,2)(8,2)(9,2)(10,3)"},
        {"[ 0 0 ]", "[ 10 3 ]", "(10,3)(9,3)(8,3)(7,3)(6,2)(5,2)(4,2)(3,1)(2,1)(1,1)(0,0)"},
        {"[ 3 10 ]", "[ 0 0 ]", "(0,0)(0,1)(0,2)(0,3)(1,4)(1,5)(1,6)(2,7)(2,8)(2,9)(3,10)"},
        {"[ 5 2 ]", "[ 5 5 ]", "(5,5)(5,4)(5,3)(5,2)"},
        {"[ 3 3 ]", "[ 0 0 ]", "(0,0)(1,1)(2,2)(3,3)"},
        {"[ 7 7 ]", "[ 7 7 ]", "(7,7)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linePoints(c.pushedFirst, c.pushedLast), c.points)
            << c.pushedFirst << " " << c.pushedLast;
}

TEST(Line, ThePixelLineCarriesColourAndRegisters) {
    // Both ends are the same point, so exactly one pixel line is expected. The colour 129 is 81 in
    // hexadecimal and reaches AL whole, with its high bit.
    EXPECT_EQ(traced("129 [ 2 1 ] [ 2 1 ] line", "AH=0C"),
              std::vector<std::string>{"INT 10h AH=0C AL=81 BH=00 CX=0002 DX=0001"});
}

TEST(GraphicsPrimitives, NeedTwoElementVectors) {
    // In both line cases the malformed point is the one pushed last, above a good one.
    const std::string cases[] = {"1 [ 1 2 3 ] plot",         "1 5 plot",        "[ 1 ] at", "7 at",
                                 "1 [ 1 2 ] [ 1 2 3 ] line", "1 [ 1 2 ] 5 line"};
    for (const std::string& script : cases) {
        TestMachine m({.trace = true});
        m.type(Names + script + "\r");
        EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Needs 2D Vector"}) << script;
        // The failing word still takes its arguments, the colour and the good point among them,
        // and reports only once.
        EXPECT_EQ(m.depth(), 0) << script;
        EXPECT_EQ(m.trace().find("AH=0C"), std::string::npos) << script;
    }
}

TEST(GraphicsPrimitives, PlotAndAtPassTheirIntegerArguments) {
    // Fractions are cut towards zero: -2.9 becomes -2, which is FFFE in 16 bits. Rounding down
    // would give FFFD.
    EXPECT_EQ(traced("1.9 [ 2.9 -2.9 ] plot", "AH=0C"),
              std::vector<std::string>{"INT 10h AH=0C AL=01 BH=00 CX=0002 DX=FFFE"});
    // With the display on, a later move takes the cursor to row 6, so the one made by at is
    // searched for among them. Column 1 and row 3 count from one and the registers from zero,
    // hence DL=00 and DH=02.
    std::vector<std::string> moves = traced("[ 65537 3 ] at", "AH=02");
    EXPECT_EQ(moves.back().substr(0, 30), "INT 10h AH=02 BH=00 DH=06 DL=0");
    EXPECT_NE(std::find(moves.begin(), moves.end(), "INT 10h AH=02 BH=00 DH=02 DL=00"), moves.end())
        << "65537 is 1 in 16 bits";
}

// The cursor goes where the registers that the trace shows put it, and only then is it kept on
// the screen: a position is a byte each way, so 257 comes round to 1 and 0 to 256.
TEST(GraphicsPrimitives, AtMovesTheCursorWhereItsRegistersSay) {
    // The kept screen is 40 columns by 8 rows. For -253 the byte comes round to 3 and for 260 to
    // 4, while 41 and 9 are merely held at the edges, 40 and 8.
    struct Case {
        const char* point;
        int column, row;
    } const cases[] = {{"[ 3 5 ]", 3, 5}, {"[ 257 2 ]", 1, 2},   {"[ 0 0 ]", 40, 8},
                       {"[ 41 9 ]", 40, 8}, {"[ -253 260 ]", 3, 4}, {"[ 40 1 ]", 40, 1}};
    for (const Case& c : cases) {
        TestMachine m;
        // The display is switched off before go runs, so the cursor is still where at left it when
        // the line ends.
        m.type(Names + "[ " + c.point + " at ] \"go\" -> \"false\" display go\r");
        EXPECT_EQ(m.screen().cursorColumn(), c.column) << c.point;
        EXPECT_EQ(m.screen().cursorRow(), c.row) << c.point;
    }
}

TEST(GraphicsPrimitives, GraphicsModeStaysWhileTheDisplayIsOff) {
    TestMachine m;
    // The display goes off before the mode changes, and the pixel is checked before text is typed
    // as a line of its own.
    m.type(Names + "\"false\" display graphics 1 [ 0 0 ] plot\r");
    EXPECT_TRUE(m.screen().inGraphicsMode());
    EXPECT_TRUE(m.screen().pixel(0, 0));
    m.type("text\r");
    EXPECT_FALSE(m.screen().inGraphicsMode());
}

TEST(PortfolioServices, PassWhatTheyAreGiven) {
    // The top of the stack goes to CX and the value below it to DX. A string of digits serves as a
    // number, so "12" gives 000C, and 3.7 is cut to 3.
    EXPECT_EQ(traced("\"12\" 3.7 call16", "INT 61h"),
              std::vector<std::string>{"INT 61h AX=16EE BX=0001 CX=0003 DX=000C"});
    // Saturation gives 7FFFFFFF, whose low half is FFFF. Merely keeping the low bits of 1e10 would
    // give E400.
    EXPECT_EQ(traced("1e10 -1 call16", "INT 61h"),
              std::vector<std::string>{"INT 61h AX=16EE BX=0001 CX=FFFF DX=FFFF"})
        << "beyond 32 bits the argument saturates before its low 16 bits are taken";
    // CX counts the characters without the two NULs after them, so the empty string still passes a
    // valid buffer with a count of 0.
    EXPECT_EQ(
        traced("\"ab\" call17 \"\" call17 call2d", "INT 61h"),
        (std::vector<std::string>{"INT 61h AH=17 CX=0002 DS:SI=61 62 00 00",
                                  "INT 61h AH=17 CX=0000 DS:SI=00 00", "INT 61h AH=2D DX=0000"}));
}

TEST(PortfolioServices, MessageBoxBufferEndsWithTwoNuls) {
    // The box holds 40 characters: "Error: " takes 7, which leaves room for 33 of the 38 typed.
    std::vector<std::string> boxes =
        traced("{19} \"fail\" -> \"" + std::string(38, 'x') + "\" fail", "AH=14");
    ASSERT_EQ(boxes.size(), 1u);
    std::string expected = "INT 60h AH=14 DX=0205 DS:SI=45 72 72 6F 72 3A 20";
    for (int i = 0; i < 33; ++i)
        expected += " 78";
    EXPECT_EQ(boxes[0], expected + " 00 00");
}

TEST(Key, PushesTheKeyUnechoedEvenEscape) {
    TestMachine m;
    // Each return runs key, which then takes the next character itself: first the z, then the
    // Escape, which would otherwise end the program.
    EXPECT_EQ(m.type(Names + "key\rz key\r\x1b"), 0);
    EXPECT_EQ(m.stack(), "\"z\" \"\x1b\"");
}

TEST(Banner, IsThirtyOneCharacters) {
    TestMachine m;
    m.type(Names + "banner\r");
    std::string top = m.stack();
    // Counting 33 back from the end must land on the opening quote, which is what fixes the length
    // at 31 characters and two quotes.
    EXPECT_EQ(top.substr(top.size() - 33, 10), "\"VELK 1.0\xE1");
    EXPECT_EQ(top.substr(top.size() - 33).size(), 33u) << "31 characters and the quotes";
}

TEST(Exec, RunsTheProgramWithSplitArgumentsAndNoShell) {
    // The script brackets each argument it receives, so the splitting can be read from the file it
    // writes beside itself.
    ScratchFile program("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.out\"\n");
    ::chmod(program.path().c_str(), 0700);
    TestMachine m({.trace = true});
    // The two blanks after a;b must count as one separator and give no empty argument. A shell
    // would have acted on the semicolon, the variable, the backquotes and the star.
    m.type(Names + "\"" + program.path() + "\" \"a;b  $HOME `x` *\" exec\r");
    std::string out;
    {
        // The file is opened as soon as type returns, so exec has to wait until the program has
        // finished.
        std::FILE* f = std::fopen((program.path() + ".out").c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buffer[256];
        size_t got = std::fread(buffer, 1, sizeof buffer, f);
        out.assign(buffer, got);
        std::fclose(f);
        std::remove((program.path() + ".out").c_str());
    }
    EXPECT_EQ(out, "[a;b][$HOME][`x`][*]");
    EXPECT_EQ(m.depth(), 0);
    EXPECT_NE(m.trace().find("INT 21h AX=4B00 PATH=2F 74 6D 70"), std::string::npos);
    // The tail starts with its length, 10 in hexadecimal for 16 characters, and keeps both blanks
    // although the arguments are split at them.
    EXPECT_NE(m.trace().find("TAIL=10 61 3B 62 20 20 24"), std::string::npos);
}

// The host would end the path or an argument at the NUL and so run another program, or this one
// with other arguments, than the one named.
TEST(Exec, APathOrCommandLineWithANulRunsNothing) {
    ScratchFile program("#!/bin/sh\ntouch \"$0.out\"\n");
    ::chmod(program.path().c_str(), 0700);
    const std::string ran = program.path() + ".out";
    // The s suffix makes the literals strings of known length. Without it they would end at the
    // NUL and the cases would test nothing.
    for (const std::string& call : {"\"" + program.path() + "\0x\" \"a\" exec"s,
                                    "\"" + program.path() + "\" \"a\0b\" exec"s}) {
        TestMachine m;
        m.type(Names + call + "\r");
        EXPECT_TRUE(m.messages().empty());
        EXPECT_NE(::access(ran.c_str(), F_OK), 0) << "the program ran";
        // A file left by the first case would make the second one fail too.
        std::remove(ran.c_str());
    }
    // The counterpart: the same program does leave its file when named plainly, so its absence
    // above means that exec refused.
    TestMachine m;
    m.type(Names + "\"" + program.path() + "\" \"a\" exec\r");
    EXPECT_EQ(::access(ran.c_str(), F_OK), 0) << "the program did not run when named plainly";
    std::remove(ran.c_str());
}

TEST(Exec, AProgramThatCannotRunIsNotReported) {
    TestMachine m;
    // Each of the two calls takes its path and its command line, so nothing is left on the stack.
    m.type(Names + "\"/nonexistent/program\" \"x\" exec \"ls\" \"\" exec\r");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.depth(), 0);
}

} // namespace
} // namespace velk::testing
