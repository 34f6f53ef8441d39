// The binary and unary operators of every value type, applied through the operator primitives as
// a user applies them, with the messages each reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interpreter.hpp"
#include "support/test_machine.hpp"
#include "values/protocol.hpp"

namespace velk::testing {
namespace {

// Must spell the name exactly as prelude() binds it, which covers codes 32 to 52; a code outside
// them would be typed as an unknown token.
std::string opName(Op op) {
    return "op" + std::to_string(static_cast<int>(op));
}

// Names for the operator primitives (op32 to op52) and the few others the cases use, and
// operands that are awkward to type: x is bound to 5, aWord pushes the Word x, undef pushes an
// Undefined (the unknown token that makes it reports itself while the names are bound).
std::string prelude() {
    // The order matters: x and op39 have to be bound before the body of aWord is typed, or they
    // would be unknown tokens in it.
    std::string names;
    for (int code = 32; code <= 52; ++code)
        names += "{" + std::to_string(code) + "} \"op" + std::to_string(code) + "\" -> ";
    names += "{7} \"ifelse\" -> {24} \"putat\" -> ";
    // Running aWord pushes the vector [ x ] and takes its first element with op39. Inside a vector
    // x stays a Word, which is how the Word itself reaches the stack and not the 5 it is bound to.
    names += "5 \"x\" -> [ [ x ] 1 op39 ] \"aWord\" -> nothing \"undef\" -> ";
    return names;
}

// The stack is its one-line text with the bottom value first, so a case also sees values left
// under the result.
struct Outcome {
    std::string stack;
    std::vector<std::string> messages;
};

// Types the script into a fresh interpreter that knows the prelude's names.
Outcome run(const std::string& script) {
    TestMachine m;
    m.type(prelude());
    // Drops the report made by the unknown token in the prelude, so that the outcome holds just
    // what the script itself reported.
    m.takeMessages();
    // The added space ends the last token of the script.
    m.type(script + " ");
    return {m.stack(), m.takeMessages()};
}

// Cases give the bare message; the prefix is what the machine puts before it when it reports.
std::vector<std::string> errors(const std::vector<std::string>& messages) {
    std::vector<std::string> boxes;
    for (const std::string& message : messages)
        boxes.push_back("Error: " + message);
    return boxes;
}

// Serves both to type a String and to expect its display. Nothing is escaped, so the text must not
// contain a quote.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Shown without quotes, which tells the Undefined value from a String of the same characters, such
// as the type name that an Undefined gives.
const std::string Undef = "<undefined>";
const std::string Invalid = "Invalid operator";
// Comparisons and the logical operators answer with Strings, hence the quotes.
const std::string True = quoted("true");
const std::string False = quoted("false");

// One operator application: the operands are typed left to right, so the last one is the right
// operand. Leaving the messages out is itself a demand: the operator must then be silent.
struct Case {
    std::string operands;
    Op op;
    std::string result;
    std::vector<std::string> messages = {};
};

// Each case gets its own machine, so no value, binding or message carries over from one to the
// next. The trace names the script, as the failing line is the same for all cases.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string script = c.operands + " " + opName(c.op);
        SCOPED_TRACE(script);
        Outcome outcome = run(script);
        EXPECT_EQ(outcome.stack, c.result);
        EXPECT_EQ(outcome.messages, errors(c.messages));
    }
}

// The padding in results such as the one for 1 3 belongs to the display of a fraction, and it goes
// along when the number turns into text. That is why 0.5 does not equal the String "0.5" while 5
// equals "5".
TEST(NumberOperators, Binary) {
    // With a String on the right, Product acts as a logical and, Quotient as a logical or, and
    // Index searches: "34" starts at position 3 of 12345. With a Vector on the right the operands
    // change places, so 10 [ 1 2 3 ] with Difference works out 1 - 10, 2 - 10 and 3 - 10.
    expectCases({
        {"3 4", Op::Sum, "7"},
        {"3 4", Op::Difference, "-1"},
        {"7 2", Op::Difference, "5"},
        {"2 7", Op::Difference, "-5"},
        {"6 7", Op::Product, "42"},
        {"1 3", Op::Quotient, "    0.33333333333"},
        {"2 3", Op::Quotient, "    0.66666666667"},
        {"1 0", Op::Quotient, Undef, {"Division by zero"}},
        {"0 0", Op::Quotient, Undef, {"Division by zero"}},
        {"2 2", Op::Equal, True},
        {"2 2", Op::Less, False},
        {"2 2", Op::LessOrEqual, True},
        {"2 3", Op::Less, True},
        {"3 2", Op::LessOrEqual, False},
        {"2 3", Op::Equal, False},
        {"1 2", Op::Index, Undef, {Invalid}},
        {"1 2", Op::Join, Undef, {Invalid}},
        // A String on the right: the number takes part as its text.
        {R"(3 "abc")", Op::Sum, quoted("3abc")},
        {R"(0.5 "x")", Op::Sum, quoted("    0.50000000000x")},
        {R"(5 "5")", Op::Equal, True},
        {R"(0.5 "0.5")", Op::Equal, False},
        {R"(12345 "34")", Op::Index, "3"},
        // Truth too is the text's: the text 1 is not true.
        {R"(1 "true")", Op::Product, False},
        {R"(1 "true")", Op::Quotient, True},
        // A Vector on the right does the work with the number as its right operand.
        {"10 [ 1 2 3 ]", Op::Difference, "[ -9 -8 -7 ]"},
        {"5 [ 1 2 ]", Op::Join, "[ 5 1 2 ]"},
        {"2 [ 10 20 30 ]", Op::Index, "20"},
        {"0 [ 10 20 30 ]", Op::Index, "10"},
        {"5 [ 10 20 30 ]", Op::Index, "30", {"Vector is empty"}},
        // Words are no operands of arithmetic; the placeholders give nothing, silently.
        {"1 aWord", Op::Sum, Undef, {Invalid}},
        {"1 'x'", Op::Sum, Undef, {Invalid}},
        {"1 {32}", Op::Sum, Undef},
        {"1 undef", Op::Equal, Undef},
        // Beyond the largest Real the result is the largest Real; below the smallest it is 0.
        {"1e38 10", Op::Product, " 1.7014118346E+38"},
        {"-1e38 10", Op::Product, "-1.7014118346E+38"},
        {"1e38 1e38", Op::Sum, " 1.7014118346E+38"},
        {"1e-30 1e-30", Op::Product, "0"},
    });
}

// Character truncates the number and keeps its low 8 bits: 65.9 gives 65, 321 is 256 + 65 and
// gives A too, and -1 gives 255. 1e10 first stops at 2147483647, whose low byte is again 255.
TEST(NumberOperators, Unary) {
    // Numbers are shown to eleven significant digits, so the Exponential of 1 appears as
    // 2.7182818285 with a 0 filling the last place. The character of code 0 is expected through
    // std::string(1, '\0') because a plain "\0" literal would convert to an empty string.
    expectCases({
        {"5", Op::Value, "5"},
        {"5", Op::AsNumber, "5"},
        {"5", Op::AsText, quoted("5")},
        {"0.5", Op::AsText, quoted("    0.50000000000")},
        {"65.9", Op::Character, quoted("A")},
        {"321", Op::Character, quoted("A")},
        {"-1", Op::Character, quoted("\xFF")},
        {"0", Op::Character, quoted(std::string(1, '\0'))},
        {"-2.7", Op::Truncate, "-2"},
        {"2.7", Op::Truncate, "2"},
        {"1", Op::Size, "1"},
        {"0", Op::Size, "1"},
        {"5", Op::TypeName, quoted("Number")},
        {"0", Op::Sine, "0"},
        {"1", Op::Sine, "    0.84147098481"},
        {"1", Op::ArcTangent, "    0.78539816340"},
        {"1", Op::Exponential, "    2.71828182850"},
        {"1", Op::Logarithm, "0"},
        {"0", Op::Logarithm, Undef, {Invalid}},
        {"-1", Op::Logarithm, Undef, {Invalid}},
        {"1", Op::Rest, Undef, {Invalid}},
        {"100", Op::Exponential, " 1.7014118346E+38"},
        // Truncation beyond 32 bits gives the nearer end of the 32-bit range.
        {"1e10", Op::Truncate, " 2.1474836470E+09"},
        {"-1e10", Op::Truncate, "-2.1474836480E+09"},
        {"1e10", Op::Character, quoted("\xFF")},
    });
}

TEST(NumberOperators, CharacterZeroIsOneCharacterLong) {
    // Feeds the character straight into Size; a String measured up to its first zero byte would
    // give 0 here.
    Outcome outcome = run("0 " + opName(Op::Character) + " " + opName(Op::Size));
    EXPECT_EQ(outcome.stack, "1");
}

TEST(StringOperators, Binary) {
    // Together 50 characters, so the cut to 40 keeps the 30 a's and 10 b's. The display has room
    // for 9 of those b's, and so Index at 40 and 41 is used to show that the tenth is stored and
    // nothing follows it.
    const std::string a30(30, 'a'), b20(20, 'b');
    // Difference removes the right text as a whole, again and again until it no longer occurs:
    // "aabb" without "ab" becomes "ab" and then "", while "aaab" leaves "aa". Comparison goes by
    // unsigned bytes, so \xE1 (225) comes after a (97), and "10" is less than 9 because 1 sorts
    // before 9. Index with a number outside the text gives an empty String silently, unlike a
    // Vector, which falls back on an end element.
    expectCases({
        {R"("abc" "def")", Op::Sum, quoted("abcdef")},
        {R"("ab" "cd")", Op::Join, quoted("abcd")},
        {R"("abc" 5)", Op::Sum, quoted("abc5")},
        {R"("abc" 0.5)", Op::Sum, quoted("abc    0.50000000000")},
        // A joined text is cut to 40 characters; its display shows the opening quote and 39.
        {quoted(a30) + " " + quoted(b20), Op::Sum, "\"" + a30 + std::string(9, 'b')},
        {quoted(a30) + " " + quoted(b20) + " op32 40", Op::Index, quoted("b")},
        {quoted(a30) + " " + quoted(b20) + " op32 41", Op::Index, quoted("")},
        {R"("banana" "a")", Op::Difference, quoted("bnn")},
        {R"("abc" "xyz")", Op::Difference, quoted("abc")},
        {R"("aabb" "ab")", Op::Difference, quoted("")},
        {R"("aaab" "ab")", Op::Difference, quoted("aa")},
        {R"("a1b1" 1)", Op::Difference, quoted("ab")},
        {R"("abc" "")", Op::Difference, quoted("abc")},
        {R"("" "")", Op::Difference, quoted("")},
        {R"("true" 1)", Op::Product, True},
        {R"("true" 0)", Op::Product, False},
        {R"("true" -0.5)", Op::Product, True},
        {R"("TRUE" "true")", Op::Product, False},
        {R"("false" "true")", Op::Quotient, True},
        {R"("false" 0)", Op::Quotient, False},
        {R"("abc" "abc")", Op::Equal, True},
        {R"("abc" "abc")", Op::Less, False},
        {R"("abc" "abc")", Op::LessOrEqual, True},
        {R"("abc" "abd")", Op::Less, True},
        {R"("B" "a")", Op::Less, True},
        {R"("ab" "abc")", Op::Less, True},
        {R"("abc" "ab")", Op::LessOrEqual, False},
        {"\"\xE1\" \"a\"", Op::Less, False},
        {R"("5" 5)", Op::Equal, True},
        {R"("5.0" 5)", Op::Equal, False},
        {R"("10" 9)", Op::Less, True},
        {R"("hello" 2)", Op::Index, quoted("e")},
        {R"("hello" 2.9)", Op::Index, quoted("e")},
        {R"("hello" 5)", Op::Index, quoted("o")},
        {R"("hello" 0)", Op::Index, quoted("")},
        {R"("hello" 6)", Op::Index, quoted("")},
        {R"("hello" -1)", Op::Index, quoted("")},
        {R"("hello" "ll")", Op::Index, "3"},
        {R"("hello" "x")", Op::Index, "0"},
        {R"("hello" "")", Op::Index, "1"},
        {R"("" "")", Op::Index, "0"},
        {R"("x" [ 1 2 ])", Op::Join, R"([ "x" 1 2 ])"},
        {R"("x" [ 1 2 ])", Op::Sum, R"([ "1x" "2x" ])"},
        {R"("a" aWord)", Op::Sum, Undef, {Invalid}},
        {R"("a" 'x')", Op::Equal, Undef, {Invalid}},
        {R"("a" {32})", Op::Sum, Undef},
        {R"("a" undef)", Op::Equal, Undef},
    });
}

// A text is read as a number with leading spaces allowed, but anything after the digits makes it
// 0, as "12 " shows. Character and Truncate accept such a text, whereas Sine and the other
// functions refuse even "1". Rest of an empty String stays empty without a report; an empty Vector
// reports.
TEST(StringOperators, Unary) {
    expectCases({
        {R"("abc")", Op::Value, quoted("abc")},
        {R"("  12")", Op::AsNumber, "12"},
        {R"("12 ")", Op::AsNumber, "0"},
        {R"("abc")", Op::AsNumber, "0"},
        {R"("abc")", Op::AsText, quoted("abc")},
        {R"("65")", Op::Character, quoted("A")},
        {R"("2.7")", Op::Truncate, "2"},
        {R"("hello")", Op::Size, "5"},
        {R"("")", Op::Size, "0"},
        {R"("abc")", Op::TypeName, quoted("String")},
        {R"("1")", Op::Sine, Undef, {Invalid}},
        {R"("1")", Op::ArcTangent, Undef, {Invalid}},
        {R"("1")", Op::Exponential, Undef, {Invalid}},
        {R"("1")", Op::Logarithm, Undef, {Invalid}},
        {R"("abc")", Op::Rest, quoted("bc")},
        {R"("a")", Op::Rest, quoted("")},
        {R"("")", Op::Rest, quoted("")},
    });
}

// Operators other than Join and Index go element by element, with the vector's element on the
// left, and into nested vectors. Two vectors pair up to the shorter length: the rest of the left
// one is kept and the rest of the right one ignored. An Undefined on the right is the exception,
// giving one Undefined for the whole vector.
TEST(VectorOperators, Binary) {
    // Join puts the right vector's elements in front one at a time, so 3 and then 4 before [ 1 2 ]
    // give [ 4 3 1 2 ]. For Index, 65538 is 65536 + 2 and selects position 2, while 40000 wraps to
    // -25536 and so selects the first element. A Word element is silent on the left but reported
    // on the right, because the left operand's type chooses the rule.
    expectCases({
        {"[ 1 2 3 ] 10", Op::Sum, "[ 11 12 13 ]"},
        {"[ 1 2 3 ] 10", Op::Difference, "[ -9 -8 -7 ]"},
        {"[ 1 2 ] 2", Op::Equal, R"([ "false" "true" ])"},
        {R"([ 1 2 ] "2")", Op::Equal, R"([ "false" "true" ])"},
        {R"([ "a" 1 ] "b")", Op::Sum, R"([ "ab" "1b" ])"},
        {"[ [ 1 2 ] 3 ] 10", Op::Sum, "[ [ 11 12 ] 13 ]"},
        {"[ 1 2 3 ] [ 10 20 ]", Op::Sum, "[ 11 22 3 ]"},
        {"[ 1 2 3 ] [ 10 20 30 40 ]", Op::Sum, "[ 11 22 33 ]"},
        {"[ 1 2 ] [ ]", Op::Sum, "[ 1 2 ]"},
        {"[ ] [ 1 ]", Op::Sum, "[ ]"},
        {R"([ "hello" "abc" ] [ 2 "c" ])", Op::Index, R"([ "e" 3 ])"},
        {"[ 1 2 ] [ 3 4 ]", Op::Index, "[ <undefined> <undefined> ]", {Invalid, Invalid}},
        {"[ 1 2 ] 3", Op::Join, "[ 3 1 2 ]"},
        {"[ 1 2 ] [ 3 4 ]", Op::Join, "[ 4 3 1 2 ]"},
        {"[ 1 2 ] 'x'", Op::Join, "[ 'x' 1 2 ]"},
        {"[ 1 2 ] aWord", Op::Join, "[ x 1 2 ]"},
        {"[ 10 20 30 ] 2", Op::Index, "20"},
        {"[ 10 20 30 ] 0", Op::Index, "10"},
        {"[ 10 20 30 ] -3", Op::Index, "10"},
        {"[ 10 20 30 ] 5", Op::Index, "30", {"Vector is empty"}},
        {"[ 10 20 30 ] 200", Op::Index, "30", {"Vector is empty"}},
        // The position is a 16-bit signed number: the low 16 bits of the index.
        {"[ 10 20 30 ] 65538", Op::Index, "20"},
        {"[ 10 20 30 ] 65541", Op::Index, "30", {"Vector is empty"}},
        {"[ 10 20 30 ] 40000", Op::Index, "10"},
        {"[ 10 20 30 ] 32768", Op::Index, "10"},
        {"[ 10 20 30 ] -65534", Op::Index, "20"},
        {R"([ 10 20 30 ] "2")", Op::Index, "20"},
        {R"("2" [ 10 20 30 ])", Op::Index, "20"},
        {"[ 10 20 30 ] {32}", Op::Index, "10"},
        {"[ ] 1", Op::Index, Undef, {"Vector is empty"}},
        {"[ ] 0", Op::Index, Undef, {"Vector is empty"}},
        // Each element reports for itself, and keeps an Undefined in its place.
        {"[ 1 2 ] 0",
         Op::Quotient,
         "[ <undefined> <undefined> ]",
         {"Division by zero", "Division by zero"}},
        {"[ 1 2 ] 'x'", Op::Sum, "[ <undefined> <undefined> ]", {Invalid, Invalid}},
        {"[ 1 2 ] {32}", Op::Sum, "[ <undefined> <undefined> ]"},
        {"[ 1 2 ] undef", Op::Sum, Undef},
        {"[ x ] [ 1 ]", Op::Sum, "[ <undefined> ]"},
        {"[ 1 ] [ x ]", Op::Sum, "[ <undefined> ]", {Invalid}},
    });
}

// Value, AsText, Size, TypeName and Rest treat the vector as one value; the remaining operators
// here are applied to each element, nested ones included. An element that fails becomes Undefined
// and reports by itself, as the "a" under Sine does, while its neighbours still get their results.
TEST(VectorOperators, Unary) {
    expectCases({
        {"[ 1 2 ]", Op::Value, "[ 1 2 ]"},
        {R"([ "7" 8 ])", Op::AsNumber, "[ 7 8 ]"},
        {"[ 1 2 ]", Op::AsText, quoted("[ 1 2 ]")},
        {"[ 65 66 ]", Op::Character, R"([ "A" "B" ])"},
        {"[ 1.5 -2.5 ]", Op::Truncate, "[ 1 -2 ]"},
        {"[ [ 1.5 ] 2.5 ]", Op::Truncate, "[ [ 1 ] 2 ]"},
        {"[ 1.5 -2.5 ]", Op::Size, "2"},
        {"[ ]", Op::Size, "0"},
        {"[ 1 ]", Op::TypeName, quoted("Vector")},
        {R"([ 1 "a" ])", Op::Sine, "[     0.84147098481 <undefined> ]", {Invalid}},
        {"[ ]", Op::Sine, "[ ]"},
        {"[ 1.5 -2.5 ]", Op::Rest, "[    -2.50000000000 ]"},
        {"[ ]", Op::Rest, "[ ]", {"Vector is empty"}},
    });
}

// Undefined, Primitive, Word and WordRef keep the generic operators.
TEST(DefaultOperators, BinaryGivesUndefinedSilently) {
    // The left operand decides alone: even a Vector on the right, which would take over from a
    // Number or a String, leaves the result Undefined. A Word is silent here on either side,
    // though a Number on the left would report it.
    expectCases({
        {"undef 5", Op::Sum, Undef},
        {"undef undef", Op::Equal, Undef},
        {"{32} 5", Op::Sum, Undef},
        {R"({32} "a")", Op::Join, Undef},
        {"aWord 5", Op::Sum, Undef},
        {"'x' 5", Op::Difference, Undef},
        {"'x' [ 1 ]", Op::Join, Undef},
        {"undef 'x'", Op::Sum, Undef},
        {"{32} aWord", Op::Equal, Undef},
    });
}

TEST(DefaultOperators, Unary) {
    // These types count as the number 0, which is why the Character of an Undefined is the one
    // with code 0. Their Size is 0, where a Number has 1. AsText of 'x' drops the quotes of its
    // display, so a Word and a WordRef give the same text.
    expectCases({
        {"undef", Op::Value, Undef},
        {"undef", Op::AsNumber, "0"},
        {"undef", Op::AsText, quoted(Undef)},
        {"undef", Op::Character, quoted(std::string(1, '\0'))},
        {"undef", Op::Truncate, "0"},
        {"undef", Op::Size, "0"},
        {"undef", Op::TypeName, quoted(Undef)},
        {"undef", Op::Sine, Undef, {Invalid}},
        {"undef", Op::Rest, Undef, {Invalid}},
        {"{32}", Op::Value, "{32}"},
        {"{32}", Op::AsText, quoted("{32}")},
        {"{32}", Op::Size, "0"},
        {"{32}", Op::AsNumber, "0"},
        {"{32}", Op::TypeName, quoted("Primitive")},
        {"{32}", Op::Sine, Undef, {Invalid}},
        // The value of a word is a copy of its bound value, got without running it.
        {"aWord", Op::Value, "5"},
        {"aWord", Op::AsNumber, "0"},
        {"aWord", Op::AsText, quoted("x")},
        {"aWord", Op::TypeName, quoted("Word")},
        {"'x'", Op::Value, "5"},
        {"'x'", Op::AsText, quoted("x")},
        {"'x'", Op::Size, "0"},
        {"'x'", Op::AsNumber, "0"},
        {"'x'", Op::TypeName, quoted("WordRef")},
        {"'x'", Op::ArcTangent, Undef, {Invalid}},
    });
}

// Object itself cannot be typed; its defaults are asked directly.
TEST(DefaultOperators, Object) {
    TestMachine m;
    m.type("");
    Context& context = m.interpreter().context();
    // The operators are called through the context without the stack or the primitives, so the
    // results are read with text() and have no quotes.
    Value object = Value::object(context.charges());
    EXPECT_EQ(text(object).str(), "<abstract>");
    EXPECT_EQ(object.type(), TypeCode::Object);
    EXPECT_EQ(text(unary(context, Op::TypeName, object)).str(), "Object");
    EXPECT_EQ(text(unary(context, Op::Size, object)).str(), "0");
    EXPECT_EQ(binary(context, Op::Sum, object, object).type(), TypeCode::Undefined);
    EXPECT_FALSE(isTrue(object));
    // Looked at before the Logarithm below; messages() leaves the list in place, so this is what
    // proves that the one report at the end comes from Logarithm.
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(unary(context, Op::Logarithm, object).type(), TypeCode::Undefined);
    EXPECT_EQ(m.messages(), errors({Invalid}));
}

TEST(OperatorPrimitives, TooFewValuesReportOnceAndUseUndefined) {
    // However many operands are missing, there is one underflow report. The operator then runs
    // with Undefined in the empty places and may add a report of its own, so Sine gives two, in
    // that order. A value that was present is consumed all the same.
    expectCases({
        {"", Op::Sum, Undef, {"Stack Underflow"}},
        {"5", Op::Sum, Undef, {"Stack Underflow"}},
        {R"("a")", Op::Join, Undef, {"Stack Underflow"}},
        {"", Op::TypeName, quoted(Undef), {"Stack Underflow"}},
        {"", Op::Size, "0", {"Stack Underflow"}},
        {"", Op::Sine, Undef, {"Stack Underflow", Invalid}},
    });
}

TEST(OperatorPrimitives, TakeOnlyTheirOperands) {
    // What lies below the operands stays in place: Sum takes 2 and 3 and leaves the 1. The 3 after
    // Truncate and the final 1 after Size are results, not leftovers.
    expectCases({
        {"1 2 3", Op::Sum, "1 5"},
        {"1 2 3", Op::Truncate, "1 2 3"},
        {"1 [ 2 ]", Op::Size, "1 1"},
    });
}

// Truth, as IfElse asks it: only a non-zero Number and the String "true" are true.
TEST(ValueTruth, AskedByIfElse) {
    struct TruthCase {
        std::string value;
        bool isTrue;
    };
    // A number is not truncated before the question, or -0.5 would be false. A Vector is false
    // even when its first element is 1, so its truth does not follow its numeric value.
    const std::vector<TruthCase> cases = {
        {"1", true},          {"-0.5", true},        {"0", false},     {R"("true")", true},
        {R"("TRUE")", false}, {R"("false")", false}, {R"("")", false}, {"[ 1 ]", false},
        {"[ ]", false},       {"{32}", false},       {"aWord", false}, {"'x'", false},
        {"undef", false},
    };
    for (const TruthCase& c : cases) {
        SCOPED_TRACE(c.value);
        // IfElse leaves the 1 when the value is true and the 2 otherwise.
        Outcome outcome = run(c.value + " 1 2 ifelse");
        EXPECT_EQ(outcome.stack, c.isTrue ? "1" : "2");
        EXPECT_TRUE(outcome.messages.empty());
    }
}

// A vector counts as the number of its first element (of that element's first, when nested);
// PutAt reads its index this way.
TEST(VectorValue, NumericValueIsThatOfTheFirstElement) {
    struct IndexCase {
        std::string index;
        std::string result;
    };
    // The index is found by going down the first elements: [ [ 3 ] 1 ] gives 3 and replaces the
    // third character, and the String "4" is read as the number 4. An empty vector has no first
    // element, and the text stays as it was.
    const std::vector<IndexCase> cases = {
        {"[ 2 3 ]", quoted("hXllo")},
        {"[ [ 3 ] 1 ]", quoted("heXlo")},
        {R"([ "4" ])", quoted("helXo")},
        {"[ ]", quoted("hello")},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(run(R"("hello" "X" )" + c.index + " putat").stack, c.result);
    }
}

TEST(VectorText, OneLineForm) {
    std::string oneToTwenty = "[";
    for (int i = 1; i <= 20; ++i)
        oneToTwenty += " " + std::to_string(i);
    oneToTwenty += " ]";
    struct TextCase {
        std::string literal;
        std::string text;
    };
    // After 14 the long list's text is 34 characters, and 15 would bring it to 36, so it is left
    // out; a 5 in that place makes 35 and still fits. Once an element is left out, dots fill the
    // text up to 37 characters and the closing " ]" makes 39, however many elements are missing.
    const std::vector<TextCase> cases = {
        {"[ ]", "[ ]"},
        {"[ 1 2 3 ]", "[ 1 2 3 ]"},
        {"[ 1 [ 2 3 ] ]", "[ 1 [ 2 3 ] ]"},
        {oneToTwenty, "[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14... ]"},
        {"[ 0.5 0.33333333333 ]", "[     0.50000000000.................. ]"},
        {R"([ "a" 'x' x {32} ])", R"([ "a" 'x' x {32} ])"},
        // An element is shown while the text before it and the element come to 35 at most.
        {"[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 5 ]", "[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 5 ]"},
        {"[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 5 6 ]", "[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 5. ]"},
        {"[ " + quoted(std::string(38, 'a')) + " ]", "[" + std::string(36, '.') + " ]"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.literal);
        // The literal is typed without an operator, so the stack's text is the display form
        // itself.
        Outcome outcome = run(c.literal);
        EXPECT_EQ(outcome.stack, c.text);
        EXPECT_TRUE(outcome.messages.empty());
    }
}

// On the screen a value is right-justified in 39 columns; a 40-character form fills the row.
TEST(ValueOnScreen, RightJustifiedInThirtyNineColumns) {
    TestMachine m;
    m.type(prelude() + "undef ");
    // 28 spaces and the 11 characters of <undefined> make 39; the last of the 40 columns stays
    // blank.
    EXPECT_EQ(m.screenRow(5), std::string(28, ' ') + Undef + " ");
    std::string text39(39, 'q');
    // The joined text has 39 characters and would need 41 with both quotes. The form is cut at 40,
    // which loses the closing quote and leaves no blank column on the row.
    m.type(quoted(std::string(20, 'q')) + " " + quoted(std::string(19, 'q')) + " op32 ");
    EXPECT_EQ(m.stack(), "<undefined> \"" + text39);
    EXPECT_EQ(m.screenRow(5), "\"" + text39);
}

} // namespace
} // namespace velk::testing
