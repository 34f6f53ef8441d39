// The token reader and vector literals: key scripts, the stack they leave and the boxes they show.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// Types key scripts into a fresh interpreter and compares what they leave behind: the exit code,
// the stack as one joined text, the message boxes and, in three tests, rows of the screen. Two
// tables feed the parameterised tests, one with keys alone and one with a start-up file that is
// read before the keys. Each case builds its own TestMachine, so nothing carries over from one
// case to the next. The tests that look at a half-finished token or literal leave out the key that
// would close it.
const std::string Escape = "\x1b";
const std::string Rule(40, '\xC4');
const std::string BlankRow(40, ' ');

// A stack row as the display draws it: right-justified in 39 columns, column 40 blank.
std::string stackRow(const std::string& text) {
    // The text may have at most 39 characters, since the subtraction is unsigned. "1" gives 38
    // blanks, the digit and the closing blank, 40 in all.
    return std::string(39 - text.size(), ' ') + text + " ";
}

struct Script {
    const char* name;
    std::string keys;
    std::string stack;                 // display texts, bottom first
    std::vector<std::string> messages; // after "Error: "
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

class Typed : public ::testing::TestWithParam<Script> {};

TEST_P(Typed, LeavesStackAndMessages) {
    const Script& script = GetParam();
    TestMachine m;
    EXPECT_EQ(m.type(script.keys), 0);
    EXPECT_EQ(m.stack(), script.stack);
    // The whole list is compared, so an extra box, a missing one or a different order fails too.
    EXPECT_EQ(m.messages(), errorBoxes(script.messages));
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// An unknown ordinary token is reported with the separator that ended it, hence the \r or blank at
// the end of its message. LongNumberKeeps39 types 38 zeros and 789999: the 39th character is the
// 7, the 9s are dropped and the value is 7. PrimitiveBeyond16Bits uses 65568, which is 65536 + 32
// and would pass for 32 if it were cut to 16 bits. BackspacePastTheStart sends three backspaces
// after two characters, so just the third one reports.
const std::vector<Script> Tokens = {
    // Separators
    {"LeadingBlanks", "  12\r", "12", {}},
    {"EmptyLinesAndLineFeeds", "\r\n\r\n 12\n", "12", {}},
    {"EachSeparatorEndsAToken", "1 2\r3\n4 ", "1 2 3 4", {}},
    {"UnknownKeepsItsEnter", "foo\r", "<undefined>", {"Unknown foo\r"}},
    {"UnknownKeepsItsBlank", "foo 1\r", "<undefined> 1", {"Unknown foo "}},
    {"TabIsATokenCharacter", "a\tb\r", "<undefined>", {"Unknown a\tb\r"}},
    {"TabInADefinedName", "5 \"a\tb\" -> a\tb\r", "5", {}},
    {"LoneCloseBracket", "]\r", "<undefined>", {}},
    {"CloseBracketIgnoresTheRest", "]abc\r", "<undefined>", {}},
    // String literals
    {"EmptyString", "\"\"\r", "\"\"", {}},
    {"StringKeepsBlanks", "\"a b\"\r", "\"a b\"", {}},
    {"StringKeepsLeadingBlanks", "\"  x\"\r", "\"  x\"", {}},
    {"StringKeepsEnter", "\"a\rb\"\r", "\"a\rb\"", {}},
    {"StringThenNumber", "\"abc\"12\r", "\"abc\" 12", {}},
    {"StringThenUnknown", "\"abc\"def\r", "\"abc\" <undefined>", {"Unknown def\r"}},
    {"String38Kept", quoted(std::string(38, 's')) + "\r", quoted(std::string(38, 's')), {}},
    {"String39Cut", quoted(std::string(39, 's')) + "\r", quoted(std::string(38, 's')), {}},
    {"String45Cut", quoted(std::string(45, 's')) + "\r", quoted(std::string(38, 's')), {}},
    {"DroppedQuoteStillEnds",
     quoted(std::string(39, 's')) + "5\r",
     quoted(std::string(38, 's')) + " 5",
     {}},
    // Primitive literals
    {"PrimitiveDecimal", "{32}\r", "{32}", {}},
    {"PrimitiveHexadecimal", "{$20}\r", "{32}", {}},
    {"PrimitiveBlankAndSign", "{ +32}\r", "{32}", {}},
    {"PrimitiveLowerCaseHex", "{$2e}\r", "{46}", {}},
    {"PrimitiveLowest", "{0}\r", "{0}", {}},
    {"PrimitiveHighest", "{52}\r", "{52}", {}},
    {"PrimitiveTrailingBlank", "{32 }\r", "<undefined>", {"Incorrect primitive: {32 }"}},
    {"PrimitiveEmpty", "{}\r", "<undefined>", {"Incorrect primitive: {}"}},
    {"PrimitiveTooHigh", "{53}\r", "<undefined>", {"Incorrect primitive: {53}"}},
    {"PrimitiveNegative", "{-1}\r", "<undefined>", {"Incorrect primitive: {-1}"}},
    {"PrimitiveNotANumber", "{x}\r", "<undefined>", {"Incorrect primitive: {x}"}},
    {"PrimitiveBeyond16Bits", "{65568}\r", "<undefined>", {"Incorrect primitive: {65568}"}},
    // Word references and parenthesised tokens
    {"WordRefToDefined", "5 \"foo\" -> 'foo'\r", "'foo'", {}},
    {"WordRefUnknown", "'foo'\r", "<undefined>", {"Unknown 'foo'"}},
    {"WordRefByNineCharacters", "5 \"abcdefghi\" -> 'abcdefghijkl'\r", "'abcdefghi'", {}},
    {"ParenthesisedUnknown", "(just a note)\r", "<undefined>", {"Unknown (just a note)"}},
    {"ParenthesisedNamesNine", "5 \"(just a n\" -> (just a note)\r", "5", {}},
    // Long ordinary tokens keep 39 characters and are looked up by 9
    {"LongNumberKeeps39", std::string(38, '0') + "789999\r", "7", {}},
    {"LongNameLooksUpNine", "5 \"abcdefghi\" -> abcdefghi" + std::string(36, 'x') + "\r", "5", {}},
    // Names before numbers
    {"DefinitionHidesNumber", "5 \"1\" -> 1\r", "5", {}},
    // Backspace
    {"BackspaceOnEmptyToken", "\b12\r", "12", {"No input"}},
    {"BackspaceRemovesLast", "12\b3\r", "13", {}},
    {"BackspaceInsideString", "\"ab\bc\"\r", "\"ac\"", {}},
    {"BackspaceEmptiesThenBlanksSkipped", "a\b 5\r", "5", {}},
    {"BackspaceEmptiesThenNewKind", "a\b\"x y\"\r", "\"x y\"", {}},
    {"BackspacePastTheStart", "ab\b\b\b5\r", "5", {"No input"}},
    // Vector literals
    {"EmptyVector", "[ ]\r", "[ ]", {}},
    {"ThreeElements", "[ 1 2 3 ]\r", "[ 1 2 3 ]", {}},
    {"StackBelowComesBack", "9 8 [ 1 2 3 ]\r", "9 8 [ 1 2 3 ]", {}},
    {"Nested", "[ 1 [ 2 3 ] 4 ]\r", "[ 1 [ 2 3 ] 4 ]", {}},
    {"NestedEmpty", "[ [ ] ]\r", "[ [ ] ]", {}},
    {"LiteralsSpanLines", "[\r1\n2\r]\r", "[ 1 2 ]", {}},
    {"OpenBracketLosesTheRest", "[1 2 ]\r", "[ 2 ]", {}},
    {"GluedCloseDoesNotClose", "[ 1 2] ]\r", "[ 1 <undefined> ]", {"Unknown 2] "}},
    {"GluedCloseStaysOpen", "[ 1 2]\r3 ]\r", "[ 1 <undefined> 3 ]", {"Unknown 2]\r"}},
    {"CloseIgnoresTheRest", "[ 1 ]x 2\r", "[ 1 ] 2", {}},
    {"WordIsNotExecuted", "7 \"foo\" -> [ foo ]\r", "[ foo ]", {}},
    {"StoreIsNotExecuted", "[ 1 \"x\" -> ]\r", "[ 1 \"x\" -> ]", {}},
    {"StringHidesBracket", "[ \"a ] b\" ]\r", "[ \"a ] b\" ]", {}},
    {"ErrorsBecomeUndefined",
     "[ {53} 'zz' 1 ]\r",
     "[ <undefined> <undefined> 1 ]",
     {"Incorrect primitive: {53}", "Unknown 'zz'"}},
};

// GoogleTest builds test names from these, so they must be unique within the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reader, Typed, ::testing::ValuesIn(Tokens),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Reader, EscapeMidTokenEndsTheProgram) {
    TestMachine m;
    // Escape is joined on as a separate string because "cd" are hexadecimal digits too and would
    // be taken into the \x escape within one literal. The unfinished ab leaves neither a value nor
    // a message.
    EXPECT_EQ(m.type("12 ab" + Escape + "cd\r"), 0);
    EXPECT_EQ(m.stack(), "12");
    EXPECT_TRUE(m.messages().empty());
}

TEST(Reader, BackspaceErasesTheEcho) {
    TestMachine m;
    m.type("ab\b");
    EXPECT_EQ(m.screenRow(7), "a" + std::string(39, ' '));
    // Columns count from 1: the a that is left fills column 1, so the cursor stands in column 2.
    EXPECT_EQ(m.screen().cursorColumn(), 2);
}

TEST(Reader, OpenLiteralShowsItsElementsOnly) {
    TestMachine m;
    // The blank after the 2 ends that token and makes it an element. Five rows lie above the rule,
    // and 7 8 9 1 2 would fill them exactly, so an outer stack that is still drawn shows up in
    // rows 1 to 3.
    m.type("7 8 9 [ 1 2 ");
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(m.screenRow(row), BlankRow) << "row " << row;
    EXPECT_EQ(m.screenRow(4), stackRow("1"));
    EXPECT_EQ(m.screenRow(5), stackRow("2"));
    EXPECT_EQ(m.screenRow(6), Rule);
}

TEST(Reader, NestedOpenLiteralShowsTheInnermostLevel) {
    TestMachine m;
    m.type("[ 1 [ 2 ");
    // The outer 1 would stand here, right above the 2, if the enclosing level were drawn as well.
    EXPECT_EQ(m.screenRow(4), BlankRow);
    EXPECT_EQ(m.screenRow(5), stackRow("2"));
}

struct Load {
    const char* name;
    std::string file;
    std::string keys;
    std::string stack;
    std::vector<std::string> messages;
};

void PrintTo(const Load& load, std::ostream* out) {
    *out << load.name;
}

class Loaded : public ::testing::TestWithParam<Load> {};

TEST_P(Loaded, ThenTheKeyboard) {
    const Load& load = GetParam();
    // Declared before the machine, the file exists when its path is handed over and is removed
    // after the machine is destroyed.
    ScratchFile file(load.file);
    TestMachine m({.arguments = {file.path()}});
    // The first type() starts the interpreter even without keys, so a case with empty keys still
    // runs its file.
    EXPECT_EQ(m.type(load.keys), 0);
    EXPECT_EQ(m.stack(), load.stack);
    EXPECT_EQ(m.messages(), errorBoxes(load.messages));
}

// StringContinuesFromKeyboard shows a line feed between the end of the file and the first key:
// neither part holds one, yet the string does.
const std::vector<Load> Loads = {
    {"LiteralContinuesFromKeyboard", "[ 1 2", " 3 ]\r", "[ 1 2 3 ]", {}},
    {"StringContinuesFromKeyboard", "\"ab", "c\"\r", "\"ab\nc\"", {}},
    {"StringKeepsCarriageReturnLineFeed", "\"a\r\nb\"\r\n", "", "\"a\r\nb\"", {}},
    {"UnknownInFileGoesOn", "1 zz 2\r\n", "", "1 <undefined> 2", {"Unknown zz "}},
};

INSTANTIATE_TEST_SUITE_P(Reader, Loaded, ::testing::ValuesIn(Loads),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace velk::testing
