// The dictionary as a user meets it: storing names, finding them, listing them, and words that
// refer to their definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_stack.hpp"
#include "core/definition.hpp"
#include "core/interpreter.hpp"
#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

std::string padded(const std::string& row) {
    return row + std::string(40 - row.size(), ' ');
}

// The listing, after the given definitions, as Words writes it: "->" is rebound to Words through
// a WordRef, so no name is added for it. The input ends while Words waits for its key.
struct Listing {
    std::string row7;
    std::string row8;
    int cursorRow;
    int cursorColumn;
};
Listing listAfter(const std::string& definitions) {
    TestMachine m;
    m.type(definitions + "{9} '->' -> -> ");
    EXPECT_TRUE(m.messages().empty());
    return {m.screenRow(7), m.screenRow(8), m.screen().cursorRow(), m.screen().cursorColumn()};
}

// The echo of the "->" token comes before the listing on the input row.
const std::string Echo = "-> ";

TEST(Listing, FreshDictionaryHasOnlyTheStoreWord) {
    Listing listing = listAfter("");
    EXPECT_EQ(listing.row7, padded(Echo + "        ->"));
    EXPECT_EQ(listing.row8.substr(0, 13), "Press any key");
    EXPECT_EQ(listing.cursorRow, 8);
    EXPECT_EQ(listing.cursorColumn, 14) << "waiting for a key";
}

TEST(Listing, NewestFirstInTenColumnFields) {
    EXPECT_EQ(listAfter(R"(1 "one" -> 2 "two" -> )").row7,
              padded(Echo + "       two       one        ->"));
    EXPECT_EQ(listAfter(R"(1 "abcdefghijk" -> 2 "B" -> )").row7,
              padded(Echo + "         B abcdefghi        ->"));
}

TEST(Listing, WordsShowsTheKeyItWasGiven) {
    TestMachine m;
    // "->" runs a vector that lists twice; the key "k" ends the first pause.
    m.type("{9} \"w\" -> [ w w ] '->' -> -> k");
    const std::string names = "         w        ->";
    EXPECT_EQ(m.screenRow(6), padded(Echo + names));
    EXPECT_EQ(m.screenRow(7), padded("Press any keyk" + names));
    EXPECT_EQ(m.screenRow(8), padded("Press any key"));
    EXPECT_EQ(m.depth(), 0);
}

// The pause takes one key while the display is on, and none while it is off.
TEST(Listing, ThePauseTakesAKeyOnlyWhileTheDisplayIsOn) {
    struct Case {
        std::string display;
        std::string stack;
    };
    for (const Case& c : std::vector<Case>{{"true", "6"}, {"false", "5 6"}}) {
        SCOPED_TRACE(c.display);
        TestMachine m;
        m.type("{21} \"display\" -> {9} '->' -> \"" + c.display + "\" display -> 5 6 ");
        EXPECT_TRUE(m.messages().empty());
        EXPECT_EQ(m.stack(), c.stack);
    }
}

struct Outcome {
    std::string stack;
    std::vector<std::string> messages;
};

const std::string Names = "{3} \"drop\" -> {4} \"swap\" -> {11} \"dup\" -> {27} \"exec\" -> "
                          "{24} \"putat\" -> {39} \"at\" -> {41} \"value\" -> ";

Outcome run(const std::string& script) {
    TestMachine m;
    m.type(Names + script + " ");
    return {m.stack(), m.messages()};
}

struct Case {
    std::string script;
    std::string stack;
    std::vector<std::string> messages = {};
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Outcome outcome = run(c.script);
        EXPECT_EQ(outcome.stack, c.stack);
        EXPECT_EQ(outcome.messages, c.messages);
    }
}

TEST(Lookup, FindsNamesByTheirFirstNineCharactersAndCase) {
    expectCases({
        {R"(1 "abcdefghijk" -> abcdefghi)", "1"},
        {R"(1 "abcdefghijk" -> abcdefghiXYZ)", "1"},
        {R"(1 "abcdefghijk" -> 'abcdefghijk')", "'abcdefghi'"},
        {R"(1 "abcdefghi" -> abcdefgh)", "<undefined>", {"Error: Unknown abcdefgh "}},
        {R"(1 "Abc" -> Abc)", "1"},
        {R"(1 "Abc" -> abc)", "<undefined>", {"Error: Unknown abc "}},
        {R"(1 "Abc" -> 'ABC')", "<undefined>", {"Error: Unknown 'ABC'"}},
        // Names come before numbers.
        {R"(7 "5" -> 5)", "7"},
        // The sentinel that ends the dictionary is never found, though it is named NoWord.
        {"NoWord", "<undefined>", {"Error: Unknown NoWord "}},
        {"'NoWord'", "<undefined>", {"Error: Unknown 'NoWord'"}},
        {R"(7 "NoWord" -> NoWord 'NoWord')", "7 'NoWord'"},
    });
}

TEST(Lookup, FindsEveryNameOfALargeDictionary) {
    // Enough names for the index to grow several times, each found with its own value.
    TestMachine m({.heap = 1u << 20});
    std::string definitions;
    for (int i = 0; i < 3000; ++i)
        definitions += std::to_string(i) + " \"n" + std::to_string(i) + "\" -> ";
    m.type(definitions + "n0 n1499 n2999 n77 n3000 ");
    EXPECT_EQ(m.stack(), "0 1499 2999 77 <undefined>");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Unknown n3000 "});
}

TEST(Store, RefusesWhatItCannotBind) {
    expectCases({
        {R"(1 "x" -> 2 "x" ->)", R"(2 "x")", {"Error: x exists"}},
        {R"(1 "->" ->)", R"(1 "->")", {"Error: -> exists"}},
        {R"(1 "abcdefghijk" -> 2 "abcdefghiZ" ->)",
         R"(2 "abcdefghiZ")",
         {"Error: abcdefghi exists"}},
        {"1 2 ->", "1 2", {"Error: Cannot store into: 2"}},
        // The box holds 40 characters.
        {"1 0.5 ->", "1     0.50000000000", {"Error: Cannot store into:     0.50000000"}},
        {"1 {32} ->", "1 {32}", {"Error: Cannot store into: {32}"}},
        {"1 [ 2 ] ->", "1 [ 2 ]", {"Error: Cannot store into: [ 2 ]"}},
        {R"(1 "x" -> 2 [ x ] 1 at ->)", "2 x", {"Error: Cannot store into: x"}},
        {"->",
         "<undefined> <undefined>",
         {"Error: Stack Underflow", "Error: Cannot store into: <undefined>"}},
    });
}

// A WordRef whose definition is not in the dictionary cannot be reached by typing; it is
// pushed directly.
TEST(Store, ReportsAWordRefThatNamesNoDefinition) {
    TestMachine m;
    m.type("");
    HeapModel elsewhere(HeapModel::LargestModelled + 1);
    Charges uncharged(elsewhere);
    Definition stray(uncharged);
    stray.setName("ghost");
    Charges& charges = m.interpreter().charges();
    m.interpreter().dataStack().push(Value::number(charges, Real(1)));
    m.interpreter().dataStack().push(Value::wordRef(charges, stray));
    m.type("-> ");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: ghost doesn't exist"});
    EXPECT_EQ(m.stack(), "1 'ghost'");
}

TEST(Words, ReferToTheDefinitionNotToItsValue) {
    expectCases({
        {R"(1 "x" -> x x 'x')", "1 1 'x'"},
        {R"(1 "x" -> 2 'x' -> x)", "2"},
        {R"(1 "x" -> [ x ] "w" -> 2 'x' -> w)", "2"},
        {R"(1 "x" -> 'x' exec)", "1"},
        // A primitive met as a token, or inside a running vector, is only pushed.
        {"{0}", "{0}"},
        {R"([ 3 4 {32} ] exec)", "3 4 {32}"},
        {R"({32} "plus" -> [ 3 4 plus ] exec)", "7"},
        // A word bound to a WordRef runs the other word, and follows its redefinitions.
        {R"(1 "x" -> 'x' "y" -> 2 'x' -> y)", "2"},
        // The stored value is a copy: the value left on the stack is not the word's.
        {R"([ 1 ] dup "v" -> 9 1 putat 'v' value)", "[ 9 ] [ 1 ]"},
    });
}

// Copies of a Word or WordRef refer to the same definition; dropping one leaves the others,
// and the definition, working.
TEST(Words, CopiesReferToTheSameDefinition) {
    expectCases({
        {R"(1 "x" -> 'x' dup drop 2 'x' -> exec x)", "2 2"},
        {R"(1 "x" -> [ x ] 1 at dup drop 2 'x' -> exec x)", "2 2"},
        {R"(1 "x" -> [ x ] 1 at dup 3 'x' -> exec swap exec)", "3 3"},
    });
}

} // namespace
} // namespace velk::testing
