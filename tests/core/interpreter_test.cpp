// Start-up, the main loop, the screen refresh and the error road.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_machine.hpp"
#include "values/protocol.hpp"

namespace velk::testing {
namespace {

TEST(StartUp, FirstScreenShowsRuleLineAndMemory) {
    TestMachine m;
    EXPECT_EQ(m.type("\x1b"), 0);
    EXPECT_EQ(m.screenRow(6), std::string(40, '\xC4'));
    EXPECT_EQ(m.screenRow(8), "Memory: 6944, max: 6944" + std::string(17, ' '));
    EXPECT_EQ(m.screen().cursorRow(), 7);
    EXPECT_EQ(m.screen().cursorColumn(), 1);
}

TEST(StartUp, TraceOfFirstStep) {
    TestMachine m({.trace = true});
    m.type("\x1b");
    EXPECT_EQ(m.trace(), "INT 10h AH=00 AL=03\n"
                         "INT 10h AH=02 BH=00 DH=05 DL=00\n"
                         "INT 10h AH=02 BH=00 DH=07 DL=00\n"
                         "INT 10h AH=02 BH=00 DH=06 DL=00\n"
                         "INT 21h AH=08 AL=1B\n");
}

TEST(MainLoop, UnknownTokenReportsAndLeavesUndefined) {
    TestMachine m;
    m.type("foo\r");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Unknown foo\r"});
    EXPECT_EQ(m.stack(), "<undefined>");
}

TEST(MainLoop, StoreAndUseAWord) {
    TestMachine m;
    m.type("{32} \"plus\" -> 3 4 plus\r");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.stack(), "7");
    m.type("");
    EXPECT_EQ(m.screenRow(5), std::string(39, ' ').replace(38, 1, "7") + " ");
}

// The stack rows as the display texts of the top five values make them, right-justified in 39
// columns; the rows above a shallow stack stay blank.
void expectRowsShowTheStack(TestMachine& m, const std::string& after) {
    const std::vector<Element>& elements = m.interpreter().dataStack().elements();
    for (int i = 0; i < 5; ++i) {
        std::string expected(40, ' ');
        if (static_cast<size_t>(i) < elements.size()) {
            std::string text = displayText(elements[elements.size() - 1 - i].value).str();
            expected.replace(std::max<int>(0, 39 - static_cast<int>(text.size())), text.size(),
                             text);
        }
        EXPECT_EQ(m.screenRow(5 - i), expected) << "row " << 5 - i << " after " << after;
    }
}

// The rows of values shown before are kept by content and found again: a value changed in place,
// values that return after more than the kept rows were shown, Strings of every length, Vectors
// too large to keep and values alike in text but not in type must each show their own text.
TEST(StackDisplay, EveryRowShowsItsValueAsItIsNow) {
    TestMachine m;
    m.type("{32} \"+\" -> {3} \"drop\" -> {11} \"dup\" -> {24} \"putat\" -> {2} \"clear\" -> "
           "{40} \"join\" -> ");
    std::vector<std::string> tokens = {
        "[ 1 2 ]", "9",    "1",   "putat", "dup",   "5",     "2",   "putat", "1.5",
        "1",       "+",    "0.1", "dup",   "\"x\"", "'dup'", "dup", "{3}",   "[ [ 1 ] [ \"1\" ] ]",
        "unknown", "clear"};
    for (int i = 1; i <= 12; ++i)
        tokens.push_back(std::to_string(i * 7) + ".25");
    for (int i = 0; i < 6; ++i)
        tokens.push_back("drop");
    tokens.push_back("[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 ]");
    tokens.push_back("dup");
    tokens.push_back("0");
    tokens.push_back("99");
    tokens.push_back("putat");
    tokens.push_back("\"\"");
    for (int length = 1; length <= 40; ++length) {
        tokens.push_back("\"" + std::string(1, static_cast<char>('a' + length % 26)) + "\"");
        tokens.push_back("join");
    }
    for (const std::string& token : tokens) {
        m.type(token + " ");
        expectRowsShowTheStack(m, token);
    }
}

TEST(ReportError, MessageIsCutToTheBox) {
    TestMachine m;
    // Fail shows the top value's text; a 40-character text shows only its first 33.
    m.type("{19} \"fail\" -> \"" + std::string(38, 'x') + "\" fail\r");
    ASSERT_EQ(m.messages().size(), 1u);
    EXPECT_EQ(m.messages()[0], "Error: " + std::string(33, 'x'));
}

} // namespace
} // namespace velk::testing

namespace velk::testing {
namespace {

TEST(Interruption, AnEndlessLoopIsAbandonedAndTheSessionGoesOn) {
    TestMachine m;
    m.interpreter().setStepBudget(100000);
    m.type("{8} \"until\" -> {3} \"drop\" -> 1 2 [ 0 ] until 3\r");
    m.interpreter().setStepBudget(0);
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Interrupted"});
    // The loop's own leftovers go with the step; what was below it stays.
    EXPECT_EQ(m.stack().substr(0, 3), "1 2");
    EXPECT_EQ(m.stack().substr(m.stack().size() - 1), "3");
}

// A budget of checks ends a loop after as many rounds on a roomy heap, where a reference and
// the word after it, a Number and the operator after it, and the parts of an ifelse and the
// ifelse run as one, as on a heap placed block by block, where they run one by one.
TEST(Interruption, ElementsRunAsOneCountAsTheyWould) {
    const std::string Loop =
        "{8} \"until\" -> {32} \"+\" -> {41} \"value\" -> {37} \"<\" -> {3} \"drop\" -> "
        "{7} \"ifelse\" -> 0 \"n\" -> "
        "[ 'n' value 1 + 'n' -> 5 2 < drop 1 [ 2 ] [ ] ifelse drop 0 ] until n\r";
    std::string counted;
    for (uint32_t heap : {HeapModel::LargestModelled, HeapModel::LargestModelled + 8}) {
        for (unsigned long budget : {1000ul, 1001ul, 1002ul, 1003ul}) {
            TestMachine m({.heap = heap});
            m.interpreter().setStepBudget(budget);
            m.type(Loop);
            m.interpreter().setStepBudget(0);
            EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Interrupted"});
            counted += m.stack() + ";";
        }
        counted += "|";
    }
    std::string blockByBlock = counted.substr(0, counted.find('|'));
    EXPECT_EQ(counted, blockByBlock + "|" + blockByBlock + "|");
}

// A recursion through ifelse meets the nesting limit after as many calls on a roomy heap, where
// the parts and the ifelse run as one, as on a heap placed block by block.
TEST(Interruption, ARecursionThroughIfElseNestsAsDeepOnEveryHeap) {
    const std::string Deep = "{32} \"+\" -> {41} \"value\" -> {7} \"ifelse\" -> 0 \"n\" -> "
                             "0 \"r\" -> [ 'n' value 1 + 'n' -> 1 [ r ] [ ] ifelse ] 'r' -> "
                             "r n\r";
    std::vector<std::string> stacks;
    for (uint32_t heap : {HeapModel::LargestModelled, 16u << 20}) {
        TestMachine m({.heap = heap});
        m.type(Deep);
        EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Nesting too deep"}) << heap;
        stacks.push_back(m.stack());
    }
    EXPECT_EQ(stacks[0], stacks[1]);
}

// A part that ifelse begins as the last element of a run, and a word bound to a vector as the
// last element of such a part, take over the frame of the run they end on a roomy heap; the
// copies of the parts that the runs held are still charged while they run, as where every run
// keeps a frame of its own. Nexttoken draws the memory line in the middle of the innermost run.
TEST(TailRuns, AKeptCopyIsChargedUntilTheRunThatTookItsFrameEnds) {
    const std::string Program = "{5} \"nexttoken\" -> {7} \"ifelse\" -> [ nexttoken ] \"w\" -> "
                                "[ 1 [ 1 [ 2 3 w ] [ ] ifelse ] [ ] ifelse ] \"t\" -> t 5\r";
    std::vector<long> freeThen;
    for (uint32_t heap : {HeapModel::LargestModelled, HeapModel::LargestModelled + 8}) {
        TestMachine m({.heap = heap});
        m.watchMemoryLineAt(Program.find('5', Program.find(" t ")));
        m.type(Program);
        EXPECT_EQ(m.stack(), "2 3 5");
        const std::string& line = m.watchedMemoryLine();
        ASSERT_EQ(line.substr(0, 8), "Memory: ");
        freeThen.push_back(std::stol(line.substr(8)) - static_cast<long>(heap));
    }
    EXPECT_EQ(freeThen[0], freeThen[1]);
}

} // namespace
} // namespace velk::testing
