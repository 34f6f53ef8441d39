// Source forms as Print writes them into the output file: vectors over several lines with CR LF
// line ends and nested indents, every other value on the current line.
#include <gtest/gtest.h>

#include <string>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

const std::string Names = "{10} \"print\" -> {30} \"open\" -> {31} \"close\" -> {32} \"join\" -> "
                          "{44} \"char\" -> {1} \"load\" -> 5 \"x\" -> ";

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// What the output file holds after the script has run between opening and closing it.
std::string printed(const std::string& script) {
    ScratchFile output;
    TestMachine m;
    m.type(Names + quoted(output.path()) + " open " + script + " close ");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.depth(), 0);
    return output.contents();
}

TEST(VectorSource, NestedVectorByteForByte) {
    EXPECT_EQ(printed(R"([ 1 [ 2 3 ] "a" ] print)"), "\r\n"
                                                     "[\r\n"
                                                     "  1 \r\n"
                                                     "  [\r\n"
                                                     "    2 3 \r\n"
                                                     "  ]\r\n"
                                                     "  \"a\" \r\n"
                                                     "]\r\n");
}

TEST(VectorSource, EmptyVectorHasThreeLines) {
    EXPECT_EQ(printed("[ ] print"), "\r\n[\r\n  \r\n]\r\n");
}

TEST(VectorSource, EmptyVectorInsideAVector) {
    EXPECT_EQ(printed("[ [ ] ] print"), "\r\n[\r\n  \r\n  [\r\n    \r\n  ]\r\n  \r\n]\r\n");
}

TEST(VectorSource, TheNextValueGoesOnTheLineLeftOpen) {
    EXPECT_EQ(printed("[ 1 ] print 2 print"), "\r\n[\r\n  1 \r\n]\r\n2 ");
}

TEST(VectorSource, ElementsKeepTheirOwnForms) {
    EXPECT_EQ(printed(R"([ 0.5 'x' x {32} "b" ] print)"),
              "\r\n[\r\n      0.50000000000 'x' x {32} \"b\" \r\n]\r\n");
}

// The indent grows by two blanks a level, but a vector cuts the indent it receives to 40: the
// innermost three levels of 22 open and close at 40 blanks, their elements' lines at 42.
TEST(VectorSource, IndentIsCutToFortyBlanks) {
    std::string literal;
    for (int level = 0; level < 22; ++level)
        literal += "[ ";
    for (int level = 0; level < 22; ++level)
        literal += "] ";
    auto blanks = [](size_t n) { return std::string(n, ' '); };
    const std::string innermost = "\r\n" + blanks(38) + "[\r\n" + blanks(40) + // level 20
                                  "\r\n" + blanks(40) + "[\r\n" + blanks(42) + // level 21
                                  "\r\n" + blanks(40) + "[\r\n" + blanks(42) + // level 22
                                  "\r\n" + blanks(40) + "]\r\n" + blanks(40) + "\r\n" + blanks(40) +
                                  "]\r\n" + blanks(40) + "\r\n" + blanks(38) + "]\r\n" + blanks(38);
    std::string text = printed(literal + "print");
    EXPECT_NE(text.find(innermost), std::string::npos) << text;
    EXPECT_EQ(text.find(blanks(43)), std::string::npos);
}

TEST(ValueSource, OtherValuesWriteTheirDisplayTextAndOneBlank) {
    struct Case {
        std::string value;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"42", "42 "},
        {"0.5", "    0.50000000000 "},
        {R"("abc")", R"("abc" )"},
        {R"("")", R"("" )"},
        {"'x'", "'x' "},
        {"{32}", "{32} "},
        {"nothing", "<undefined> "},
        {"1 print 2", "1 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScratchFile output;
        TestMachine m;
        m.type(Names + quoted(output.path()) + " open " + c.value + " print close ");
        EXPECT_EQ(output.contents(), c.source);
    }
}

// A String is written so that it reads back as one literal: up to its first double quote, and
// at most the 38 characters a literal holds.
TEST(StringSource, WrittenAsOneLiteral) {
    const std::string a20(20, 'a'), b19(19, 'b'), b20(20, 'b'), b18(18, 'b');
    struct Case {
        std::string value;
        std::string source;
    };
    const std::vector<Case> cases = {
        {quoted(a20) + " " + quoted(b18) + " join", quoted(a20 + b18) + " "},
        {quoted(a20) + " " + quoted(b19) + " join", quoted(a20 + b18) + " "},
        {quoted(a20) + " " + quoted(b20) + " join", quoted(a20 + b18) + " "},
        {R"("ab" 34 char join "cd" join)", R"("ab" )"},
        {R"(34 char "cd" join)", R"("" )"},
        {"[ " + quoted(a20) + " ] " + quoted(b20) + " join",
         "\r\n[\r\n  " + quoted(a20 + b18) + " \r\n]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(printed(c.value + " print"), c.source);
    }
}

TEST(StringSource, LongTextAndQuoteReadBackAsSeparateLiterals) {
    ScratchFile output;
    {
        TestMachine m;
        m.type(Names + quoted(output.path()) + " open " + quoted(std::string(20, 'a')) + " " +
               quoted(std::string(20, 'b')) + " join print " +
               R"("ab" 34 char join "cd" join print 7 print close )");
    }
    TestMachine m;
    m.type(Names + quoted(output.path()) + " load ");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.stack(),
              quoted(std::string(20, 'a') + std::string(18, 'b')) + " " + quoted("ab") + " 7");
}

// The display on screen keeps the quotes and is only cut to 40 characters.
TEST(StringSource, DisplayTextIsNotCutToALiteral) {
    TestMachine m;
    m.type(Names + quoted(std::string(20, 'a')) + " " + quoted(std::string(18, 'b')) + " join " +
           R"("ab" 34 char join "cd" join )");
    EXPECT_EQ(m.stack(),
              quoted(std::string(20, 'a') + std::string(18, 'b')) + " " + quoted("ab\"cd"));
}

} // namespace
} // namespace velk::testing
