// The host's limits: nesting of executions and of literals, heap exhaustion, a word that
// replaces itself while it runs, and steps run inside steps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

constexpr uint32_t LargeHeap = 1u << 20;

// Deep runs need no redraw before every token.
const std::string DisplayOff = "{21} \"display\" -> 0 display ";

const std::vector<std::string> NestingTooDeep = {"Error: Nesting too deep"};

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

struct HeapFigures {
    uint32_t total;
    uint32_t largest;
    bool operator==(const HeapFigures&) const = default;
};

void PrintTo(const HeapFigures& heap, std::ostream* out) {
    *out << "Memory: " << heap.total << ", max: " << heap.largest;
}

HeapFigures heapOf(const TestMachine& m) {
    return {m.freeMemory(), m.largestFree()};
}

// A word bound to a vector that runs the word itself: declared first, so that its own
// name can be read inside the literal.
const std::string SelfRunning = "0 \"r\" -> [ r ] 'r' ->\r";

TEST(Nesting, SelfRunningWordIsStoppedOnce) {
    TestMachine m;
    m.type(SelfRunning + "7\r");
    HeapFigures before = heapOf(m);
    m.type("r\r");
    EXPECT_EQ(m.messages(), NestingTooDeep);
    EXPECT_EQ(m.stack(), "7");
    EXPECT_EQ(heapOf(m), before) << "the abandoned step left something behind";
    m.type("8\r");
    EXPECT_EQ(m.stack(), "7 8");
    EXPECT_EQ(m.messages(), NestingTooDeep);
}

struct DeepRun {
    const char* name;
    std::string start; // what sets the self-running word going
    int pushed;
};

void PrintTo(const DeepRun& run, std::ostream* out) {
    *out << run.name;
}

class ExecutionsNest : public ::testing::TestWithParam<DeepRun> {};

// Each round of r is two levels, its definition and its vector, and the vector pushes one
// value: the 10000th level still runs, the 10001st does not. Started from the word, the
// vectors are the even levels and the one at 10000 pushes; started through exec, whose own
// definition is the first level, they are the odd ones and the last to push is at 9999.
// What the rounds pushed was stored before the limit was met and stays.
TEST_P(ExecutionsNest, TenThousandLevels) {
    TestMachine m({.heap = LargeHeap});
    m.type(DisplayOff + "{27} \"exec\" -> 0 \"r\" -> [ 1 r ] 'r' -> " + GetParam().start + "\r");
    EXPECT_EQ(m.messages(), NestingTooDeep);
    EXPECT_EQ(m.depth(), GetParam().pushed);
}

INSTANTIATE_TEST_SUITE_P(Nesting, ExecutionsNest,
                         ::testing::Values(DeepRun{"FromTheWord", "r", 5000},
                                           DeepRun{"ThroughExecute", "'r' exec", 4999}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Nesting, LiteralsNestAThousandLevels) {
    TestMachine m({.heap = LargeHeap});
    m.type(DisplayOff + "5 " + repeated("[ ", 1000) + repeated("] ", 1000) + "\r");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.depth(), 2);
}

TEST(Nesting, TooDeepLiteralGivesTheStackBack) {
    TestMachine m({.heap = LargeHeap});
    m.type("5 6\r");
    HeapFigures before = heapOf(m);
    m.type(repeated("[ 1 ", 1000) + "[\r");
    EXPECT_EQ(m.messages(), NestingTooDeep);
    EXPECT_EQ(m.stack(), "5 6");
    EXPECT_EQ(heapOf(m), before) << "the elements gathered were not all freed";
    m.type("7\r");
    EXPECT_EQ(m.stack(), "5 6 7");
}

TEST(Heap, ExhaustedDuringALiteralGivesTheStackBack) {
    // One more element each time, until the heap runs out at the last one typed; nothing is
    // read after it, so the stack shows what the abandoned literal left.
    const std::string element = "\"" + std::string(38, 'x') + "\" ";
    for (int elements = 1; elements <= 100; ++elements) {
        TestMachine m({.heap = 2000});
        m.type("1 2\r");
        HeapFigures before = heapOf(m);
        m.type("[ " + repeated(element, elements));
        if (m.messages().empty()) continue;
        EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Out of memory"});
        EXPECT_EQ(m.stack(), "1 2");
        EXPECT_EQ(heapOf(m), before);
        return;
    }
    FAIL() << "the heap never ran out";
}

struct SelfStore {
    const char* name;
    std::string body;
    std::string firstRun;  // the stack after the word's first run
    std::string secondRun; // after running it again, with its new value
};

void PrintTo(const SelfStore& store, std::ostream* out) {
    *out << store.name;
}

class StoreIntoOwnName : public ::testing::TestWithParam<SelfStore> {};

TEST_P(StoreIntoOwnName, OldValueRunsToTheEnd) {
    const SelfStore& store = GetParam();
    TestMachine m;
    m.type("0 \"w\" -> " + store.body + " 'w' -> w\r");
    EXPECT_EQ(m.stack(), store.firstRun);
    m.type("w\r");
    EXPECT_EQ(m.stack(), store.secondRun);
    EXPECT_TRUE(m.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, StoreIntoOwnName,
                         ::testing::Values(SelfStore{"ThenGoesOn", "[ 1 [ 2 ] 'w' -> 3 ]", "1 3",
                                                     "1 3 2"},
                                           SelfStore{"ThenRunsTheNewValue",
                                                     "[ 1 [ 2 ] 'w' -> w 3 ]", "1 2 3", "1 2 3 2"}),
                         [](const auto& c) { return std::string(c.param.name); });

uint32_t freeMemoryAfter(const std::string& keys) {
    TestMachine m;
    m.type(keys);
    return m.freeMemory();
}

TEST(Limits, ReplacedValueIsFreedOnceItHasRun) {
    // Total free memory depends only on what lives: both runs end with w bound to [ 2 ] and
    // 1 and 3 on the stack.
    EXPECT_EQ(freeMemoryAfter("0 \"w\" -> [ 1 [ 2 ] 'w' -> 3 ] 'w' -> w\r"),
              freeMemoryAfter("0 \"w\" -> [ 2 ] 'w' -> 1 3\r"));
}

struct Following {
    const char* name;
    std::string tokens; // typed after the word that runs NextToken
    std::string stack;
    std::vector<std::string> messages;
};

void PrintTo(const Following& following, std::ostream* out) {
    *out << following.name;
}

class NextTokenInsideAWord : public ::testing::TestWithParam<Following> {};

TEST_P(NextTokenInsideAWord, DestroysEachTokenValueOnce) {
    const Following& following = GetParam();
    TestMachine m;
    m.type("{2} \"clear\" -> {5} \"next\" -> [ next ] \"q\" ->\r");
    HeapFigures before = heapOf(m);
    m.type(following.tokens + "\r");
    EXPECT_EQ(m.stack(), following.stack);
    EXPECT_EQ(m.messages(), following.messages);
    m.type("clear\r");
    EXPECT_EQ(heapOf(m), before);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, NextTokenInsideAWord,
    ::testing::Values(Following{"Number", "q 5", "5", {}},
                      Following{"String", "q \"abc\"", "\"abc\"", {}},
                      Following{"Literal", "q [ 1 [ 2 ] ]", "[ 1 [ 2 ] ]", {}},
                      Following{"Unknown", "q zz", "<undefined>", {"Error: Unknown zz\r"}},
                      Following{"NestedSteps", "q q q 7", "7", {}}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace velk::testing
