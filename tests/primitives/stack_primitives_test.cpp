// The stack, control and dictionary primitives, each reached through a word bound to it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/data_stack.hpp"
#include "core/definition.hpp"
#include "core/interpreter.hpp"
#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// Every script starts by binding the primitives it uses to names.
const std::string Prelude = "{2} \"clear\" -> {3} \"drop\" -> {4} \"swap\" -> {5} \"next\" -> "
                            "{7} \"ifelse\" -> {8} \"until\" -> {11} \"dup\" -> {19} \"fail\" -> "
                            "{21} \"display\" -> {24} \"putat\" -> {25} \"depth\" -> "
                            "{27} \"exec\" -> {28} \"tovector\" -> {32} \"plus\" -> {36} \"eq\" -> "
                            "{39} \"at\" -> ";

const std::string Underflow = "Stack Underflow";

// The messages are bare texts in the order they were reported; errorBoxes gives them the form in
// which the machine returns them. An empty stack is the empty string.
struct Picture {
    const char* name;
    std::string script; // typed after the prelude, then Enter
    std::string stack;  // display texts, bottom first
    std::vector<std::string> messages;
};

// The test library finds this by the type of the parameter and prints the name instead of raw
// bytes.
void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.name;
}

class StackPicture : public ::testing::TestWithParam<Picture> {};

// The stack and the messages are compared whole, so a value or an error left by the prelude itself
// would fail every picture.
TEST_P(StackPicture, LeavesStackAndMessages) {
    const Picture& picture = GetParam();
    TestMachine m;
    m.type(Prelude + picture.script + "\r");
    EXPECT_EQ(m.stack(), picture.stack);
    EXPECT_EQ(m.messages(), errorBoxes(picture.messages));
}

// A missing operand is reported once and padded on top with <undefined>: "1 swap" becomes 1
// <undefined>, then <undefined> 1. For putat, 65537 is 65536 + 1 and counts as position 1, and
// 65539 as 3, but 4294967297, which is 2^32 + 1, changes nothing. A string is changed only if the
// whole replacement fits, so "XY" goes in at 4 of five characters but not at 5. A vector takes
// positions below 1 as 1. Names are cut to nine characters, so "abcdefghijk" and "abcdefghiXY"
// collide.
const std::vector<Picture> Pictures = {
    // Store
    {"StoreUnderString", "5 \"five\" -> five five", "5 5", {}},
    {"StoreThroughWordRef", "5 \"five\" -> 6 'five' -> five", "6", {}},
    {"StoreExisting", "5 \"five\" -> 6 \"five\" ->", "6 \"five\"", {"five exists"}},
    {"StoreCutsNameToNine", "5 \"abcdefghijk\" -> abcdefghi", "5", {}},
    {"StoreCutNameExists",
     "5 \"abcdefghijk\" -> 6 \"abcdefghiXY\" ->",
     "6 \"abcdefghiXY\"",
     {"abcdefghi exists"}},
    {"StoreIntoNumber", "5 6 ->", "5 6", {"Cannot store into: 6"}},
    {"StoreIntoVector", "5 [ 1 ] ->", "5 [ 1 ]", {"Cannot store into: [ 1 ]"}},
    {"StoreOnEmptyStack",
     "->",
     "<undefined> <undefined>",
     {Underflow, "Cannot store into: <undefined>"}},
    {"StoreOnOneValue",
     "\"x\" ->",
     "\"x\" <undefined>",
     {Underflow, "Cannot store into: <undefined>"}},
    {"StoreKeepsACopy", "\"abc\" dup \"v\" -> \"X\" 1 putat v", "\"Xbc\" \"abc\"", {}},
    {"WordPushesACopy", "\"abc\" \"v\" -> v \"X\" 1 putat drop v", "\"abc\"", {}},
    {"WordSeesLaterValue", "5 \"x\" -> [ x ] \"y\" -> 6 'x' -> y", "6", {}},
    // Clear, Drop, Swap, Dup
    {"Clear", "1 2 3 clear", "", {}},
    {"ClearEmpty", "clear", "", {}},
    {"Drop", "1 2 drop", "1", {}},
    {"DropEmpty", "drop", "", {Underflow}},
    {"Swap", "1 2 3 swap", "1 3 2", {}},
    {"SwapOne", "1 swap", "<undefined> 1", {Underflow}},
    {"SwapEmpty", "swap", "<undefined> <undefined>", {Underflow}},
    {"Dup", "1 2 dup", "1 2 2", {}},
    {"DupEmpty", "dup", "<undefined> <undefined>", {Underflow}},
    {"DupMakesACopy", "\"abc\" dup \"X\" 1 putat", "\"abc\" \"Xbc\"", {}},
    // NextToken
    {"NextTokenConsumesTheFollowing", "[ next 2 ] \"q\" -> 1 q 3 4", "1 3 2 4", {}},
    {"NextTokenRunsAWord", "[ 10 next ] \"q\" -> 1 q dup", "1 10 10", {}},
    // IfElse
    {"IfElseTrueVectors", "\"true\" [ 1 ] [ 2 ] ifelse", "1", {}},
    {"IfElseFalseVectors", "\"false\" [ 1 ] [ 2 ] ifelse", "2", {}},
    {"IfElseNonZeroNumber", "-0.5 10 20 ifelse", "10", {}},
    {"IfElseZero", "0 10 20 ifelse", "20", {}},
    {"IfElseOtherStringIsFalse", "\"yes\" 10 20 ifelse", "20", {}},
    {"IfElseVectorIsFalse", "[ 1 ] 10 20 ifelse", "20", {}},
    {"IfElseSeesTheStackBelow", "7 1 [ dup ] [ drop ] ifelse", "7 7", {}},
    {"IfElseElseSeesTheStackBelow", "7 0 [ dup ] [ drop ] ifelse", "", {}},
    {"IfElseWordRefs", "5 1 'dup' 'drop' ifelse", "5 5", {}},
    {"IfElseEmpty", "ifelse", "<undefined>", {Underflow}},
    // Until
    {"UntilTrueAtOnce", "[ 5 \"true\" ] until", "5", {}},
    {"UntilNumberTrueAtOnce", "[ 1 ] until", "", {}},
    {"UntilCounts", "0 [ 1 plus dup 3 eq ] until", "3", {}},
    {"UntilConsumesEachTest", "0 [ 1 plus dup dup 3 eq ] until", "1 2 3 3", {}},
    {"UntilEmpty", "until", "", {Underflow}},
    // Fail
    {"FailString", "1 \"oops\" fail", "1", {"oops"}},
    {"FailNumber", "42 fail", "", {"42"}},
    {"FailEmpty", "fail", "", {Underflow, "<undefined>"}},
    // SetDisplay
    {"SetDisplayDrops", "1 \"false\" display", "1", {}},
    {"SetDisplayEmpty", "display", "", {Underflow}},
    // PutAt on a String of five characters
    {"PutAtStringFirst", "\"abcde\" \"X\" 1 putat", "\"Xbcde\"", {}},
    {"PutAtStringLast", "\"abcde\" \"X\" 5 putat", "\"abcdX\"", {}},
    {"PutAtStringPastEnd", "\"abcde\" \"X\" 6 putat", "\"abcde\"", {}},
    {"PutAtStringZero", "\"abcde\" \"X\" 0 putat", "\"abcde\"", {}},
    {"PutAtStringNegative", "\"abcde\" \"X\" -1 putat", "\"abcde\"", {}},
    {"PutAtStringTwoAtFour", "\"abcde\" \"XY\" 4 putat", "\"abcXY\"", {}},
    {"PutAtStringTwoAtFive", "\"abcde\" \"XY\" 5 putat", "\"abcde\"", {}},
    {"PutAtStringNumberText", "\"abcde\" 42 2 putat", "\"a42de\"", {}},
    {"PutAtIndexTruncated", "\"abcde\" \"X\" 2.9 putat", "\"aXcde\"", {}},
    {"PutAtIndexLow16Bits", "\"abcde\" \"X\" 65537 putat", "\"Xbcde\"", {}},
    {"PutAtIndexBeyond32Bits", "\"abcde\" \"X\" 4294967297 putat", "\"abcde\"", {}},
    {"PutAtLeavesTheRest", "7 \"ab\" \"X\" 2 putat", "7 \"aX\"", {}},
    // PutAt on a Vector of three elements
    {"PutAtVectorLast", "[ 1 2 3 ] 9 3 putat", "[ 1 2 9 ]", {}},
    {"PutAtVectorPastEnd", "[ 1 2 3 ] 9 4 putat", "[ 1 2 3 ]", {}},
    {"PutAtVectorZero", "[ 1 2 3 ] 9 0 putat", "[ 9 2 3 ]", {}},
    {"PutAtVectorNegative", "[ 1 2 3 ] 9 -5 putat", "[ 9 2 3 ]", {}},
    {"PutAtVectorVector", "[ 1 2 3 ] [ 8 ] 2 putat", "[ 1 [ 8 ] 3 ]", {}},
    {"PutAtVectorLow16Bits", "[ 1 2 3 ] 9 65539 putat", "[ 1 2 9 ]", {}},
    {"PutAtVectorBeyond32Bits", "[ 1 2 3 ] 9 4294967297 putat", "[ 1 2 3 ]", {}},
    {"PutAtEmptyVector", "[ ] 9 1 putat", "[ ]", {}},
    {"PutAtEmptyVectorZero", "[ ] 9 0 putat", "[ ]", {}},
    {"PutAtNumber", "5 \"x\" 1 putat", "5", {"Invalid operator"}},
    {"PutAtEmpty", "putat", "<undefined>", {Underflow, "Invalid operator"}},
    // Depth
    {"DepthEmpty", "depth", "0", {}},
    {"DepthTwo", "1 2 depth", "1 2 2", {}},
    // Execute
    {"ExecuteWordRefRunsTheWord", "2 'dup' exec", "2 2", {}},
    {"ExecuteWordRefToValue", "5 \"five\" -> 'five' exec", "5", {}},
    {"ExecuteNumber", "7 exec", "7", {}},
    {"ExecuteString", "\"s\" exec", "\"s\"", {}},
    {"ExecuteVector", "[ 1 2 ] exec", "1 2", {}},
    {"ExecutePrimitive", "3 {11} exec", "3 3", {}},
    {"ExecuteSeesTheStackWithoutItself", "[ depth ] exec", "0", {}},
    {"ExecuteEmpty", "exec", "<undefined>", {Underflow}},
    // StackToVector
    {"StackToVector", "1 2 3 tovector", "[ 3 2 1 ]", {}},
    {"StackToVectorEmpty", "tovector depth", "[ ] 1", {}},
    {"StackToVectorTwice", "1 tovector tovector", "[ [ 1 ] ]", {}},
    // Positions below 1 are position 1, also in an empty list, which is reported and padded
    {"AtPositionZero", "[ 10 20 30 ] 0 at", "10", {}},
    {"AtPastTheEnd", "[ 10 20 30 ] 5 at", "30", {"Vector is empty"}},
    {"AtZeroInEmptyVector", "[ ] 0 at", "<undefined>", {"Vector is empty"}},
    {"AtNegativeInEmptyVector", "[ ] -3 at", "<undefined>", {"Vector is empty"}},
};

// The picture's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(StackPrimitives, StackPicture, ::testing::ValuesIn(Pictures),
                         [](const auto& c) { return std::string(c.param.name); });

// No script can name a definition that is missing from the dictionary, so the WordRef is
// made here, to a definition that was never stored.
TEST(Store, ThroughWordRefToMissingDefinition) {
    // The definition gets a heap and charges of its own, so its memory is not drawn from the
    // machine under test. All three are declared before the machine and so destroyed after it,
    // which matters because the WordRef is still on the machine's stack at the end.
    HeapModel elsewhere(HeapModel::LargestModelled + 1);
    Charges uncharged(elsewhere);
    Definition missing(uncharged);
    missing.setName("ghost");
    TestMachine m;
    m.type("6\r");
    // The reference is pushed straight onto the data stack, above the 6 that was typed, so ->
    // finds its two operands in the usual order. The value itself is made with the interpreter's
    // own charges.
    m.interpreter().dataStack().push(Value::wordRef(m.interpreter().charges(), missing));
    m.type("->\r");
    EXPECT_EQ(m.messages(), errorBoxes({"ghost doesn't exist"}));
    // A store that fails leaves both of its operands where they were.
    EXPECT_EQ(m.stack(), "6 'ghost'");
}

// A screen row is 40 characters wide, and byte C4 is the horizontal line of CP437.
const std::string Rule(40, '\xC4');
const std::string BlankRow(40, ' ');

// The text may stand anywhere in a row, but it has to lie within one; text that runs over from one
// row to the next is not found.
bool screenShows(const TestMachine& m, const std::string& text) {
    for (int row = 1; row <= 8; ++row)
        if (m.screenRow(row).find(text) != std::string::npos) return true;
    return false;
}

TEST(Words, ListsNamesAndWaitsForAKey) {
    TestMachine m;
    m.type("{9} \"words\" -> words\r");
    // Names are set to the right in fields of ten characters: five blanks before the five letters
    // of words, then eight before the two of ->.
    EXPECT_TRUE(screenShows(m, "     words        ->"));
    // The prompt has 13 characters, and 27 blanks fill the row to 40.
    EXPECT_EQ(m.screenRow(8), "Press any key" + std::string(27, ' '));
}

// The x is the key that ends the pause and must not reach the input line. If it did, the token
// would be x5, and an unknown word would be reported instead of 5 being pushed.
TEST(Words, PauseTakesOneKey) {
    TestMachine m;
    m.type("{9} \"words\" -> words\rx5\r");
    EXPECT_EQ(m.stack(), "5");
    EXPECT_TRUE(m.messages().empty());
}

// Escape ends the pause as x does above, and has no further effect: the 5 after it is read as
// usual.
TEST(Words, EscapeAtThePauseIsAnOrdinaryKey) {
    TestMachine m;
    // The escape character is a string of its own because a hex escape takes in all the hex digits
    // that follow, and would swallow the 5.
    m.type("{9} \"words\" -> words\r" + std::string("\x1b") + "5\r");
    EXPECT_EQ(m.stack(), "5");
}

// The 5 shows that nothing waited: a pause would have taken it as its key, and the stack would be
// empty.
TEST(Words, NoPauseWhileTheDisplayIsOff) {
    TestMachine m;
    m.type("{9} \"words\" -> {21} \"display\" -> 0 display words 5\r");
    EXPECT_EQ(m.stack(), "5");
    EXPECT_FALSE(screenShows(m, "Press any key"));
}

// The switch is turned off and then on again in one machine, so the test also shows that the
// values pushed while nothing was drawn, 1 and 2, are on the stack when drawing resumes.
TEST(SetDisplay, OffClearsTheScreenAndStopsRedraws) {
    TestMachine m;
    m.type("{21} \"display\" -> \"false\" display 1 2\r");
    // Only the echo of what was typed after the switch is left.
    EXPECT_EQ(m.screenRow(1), "1 2" + std::string(37, ' '));
    for (int row = 2; row <= 8; ++row)
        EXPECT_EQ(m.screenRow(row), BlankRow) << "row " << row;
    m.type("\"true\" display\r");
    // The top of the stack stands at the right edge of row 5, just above the rule: 38 blanks, the
    // 2 and one more blank make 40.
    EXPECT_EQ(m.screenRow(5), std::string(38, ' ') + "2 ");
    EXPECT_EQ(m.screenRow(6), Rule);
}

// The value is written as it would be typed, quotes included, because it goes into the script
// unchanged.
struct Flag {
    const char* name;
    std::string value;
    bool displayOn;
};

void PrintTo(const Flag& flag, std::ostream* out) {
    *out << flag.name;
}

class DisplayFlag : public ::testing::TestWithParam<Flag> {};

// The 5 is typed after the switch so that there is something to redraw. Row 6 then tells the two
// states apart: it holds the rule when the display is drawn, and stays blank once switching off
// has cleared the screen.
TEST_P(DisplayFlag, IsTheValuesTruth) {
    TestMachine m;
    m.type("{21} \"display\" -> " + GetParam().value + " display 5\r");
    EXPECT_EQ(m.screenRow(6), GetParam().displayOn ? Rule : BlankRow);
}

// Truth follows the same rule as for ifelse: the string "true" and numbers other than zero are
// true, while another string such as "yes" and a vector are false.
INSTANTIATE_TEST_SUITE_P(SetDisplay, DisplayFlag,
                         ::testing::Values(Flag{"True", "\"true\"", true},
                                           Flag{"False", "\"false\"", false},
                                           Flag{"NonZero", "1", true}, Flag{"Zero", "0", false},
                                           Flag{"OtherString", "\"yes\"", false},
                                           Flag{"Vector", "[ 1 ]", false}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace velk::testing
