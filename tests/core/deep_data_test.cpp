// Values nested far deeper than any program nests its runs: shown, copied, saved and freed
// without the host's stack growing with them.
#include <gtest/gtest.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// A vector nested `depth` levels deep, made by moving the stack into a vector again and again.
std::string nestedVector(int depth) {
    std::string script = "{28} \"tv\" -> {11} \"dup\" -> {3} \"drop\" -> {10} \"print\" -> 1 ";
    for (int i = 0; i < depth; ++i)
        script += "tv ";
    return script;
}

TEST(DeepData, IsShownAndFreedAtAnyDepth) {
    TestMachine m({.heap = 64u << 20});
    m.type(nestedVector(0) + "drop\r");
    uint32_t before = m.freeMemory();
    m.type(nestedVector(30000).substr(nestedVector(0).size() - 2) + "\r");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.stack(), "[.................................... ]");
    m.type("drop\r");
    EXPECT_EQ(m.freeMemory(), before) << "every level was freed";
}

TEST(DeepData, TheTextIsExactWhileItCanShow) {
    TestMachine m;
    m.type(nestedVector(8) + "\r");
    EXPECT_EQ(m.stack(), "[ [ [ [ [ [ [ [ 1 ] ] ] ] ] ] ] ]");
    m.type("tv\r");
    EXPECT_EQ(m.stack(), "[ [ [ [ [ [ [ [ [ 1 ] ] ] ] ] ] ] ] ]");
    m.type("tv\r");
    EXPECT_EQ(m.stack(), "[.................................... ]");
}

TEST(DeepData, CopyingBeyondTheNestingLimitAbandonsTheStep) {
    TestMachine m({.heap = 64u << 20});
    m.type(nestedVector(20000) + "dup\r");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Nesting too deep"});
    EXPECT_EQ(m.depth(), 1) << "the vector stays; the copy is gone";
    m.type("drop 5\r");
    EXPECT_EQ(m.stack(), "5");
}

TEST(DeepData, PrintingBeyondTheNestingLimitAbandonsTheStep) {
    ScratchFile output;
    TestMachine m({.heap = 64u << 20});
    m.type("{30} \"open\" -> {31} \"close\" -> \"" + output.path() + "\" open " +
           nestedVector(20000) + "print 5 print close\r");
    EXPECT_EQ(m.messages(), std::vector<std::string>{"Error: Nesting too deep"});
    EXPECT_EQ(m.depth(), 1) << "the vector stays, and the rest of the line is read as usual";
    EXPECT_EQ(output.contents().substr(output.contents().size() - 2), "5 ");
}

// The nesting limit holds for data as for runs: a vector nested as deep as the limit is copied
// and compared; one level more is too deep. Both heaps: a roomy one shares what it copies.
TEST(DeepData, TheLimitHoldsForCopiesAndComparisons) {
    for (uint32_t heap : {640u << 10, 64u << 20}) {
        SCOPED_TRACE(heap);
        TestMachine atTheLimit({.heap = heap});
        atTheLimit.type(nestedVector(10000) + "dup\r");
        EXPECT_TRUE(atTheLimit.messages().empty());
        EXPECT_EQ(atTheLimit.depth(), 2);
        TestMachine beyond({.heap = heap});
        beyond.type(nestedVector(10001) + "dup\r");
        EXPECT_EQ(beyond.messages(), std::vector<std::string>{"Error: Nesting too deep"});
        EXPECT_EQ(beyond.depth(), 1);
    }
    // Each level of a comparison compares copies of the level below, so a comparison of vectors
    // nested n deep takes a heap that grows as n squared: a thousand levels fit here.
    TestMachine m({.heap = 64u << 20});
    m.type(nestedVector(1000) + "{36} \"=\" -> dup dup = 7\r");
    EXPECT_TRUE(m.messages().empty());
    EXPECT_EQ(m.depth(), 3);
}

// A vector beyond the nesting limit as the condition of an ifelse, and as the value that ->
// stores, inside runs where these are one step on a roomy heap: each abandons the step as the
// elements run one by one do ("either" and "set" reach the same primitives through a
// reference, which never runs as one with what comes before).
TEST(DeepData, BeyondTheNestingLimitElementsRunAsOneAbandonTheStepAsApart) {
    const std::string Words =
        "{7} \"ifelse\" -> 'ifelse' \"either\" -> '->' \"set\" -> "
        "0 \"v\" -> "
        "[ [ 1 ] [ 2 ] ifelse ] \"pick\" -> [ [ 1 ] [ 2 ] either ] \"pick2\" -> "
        "[ 'v' -> ] \"put\" -> [ 'v' set ] \"put2\" -> ";
    struct Case {
        const char* fused;
        const char* apart;
    };
    for (Case c : {Case{"pick\r", "pick2\r"}, Case{"put\r", "put2\r"}}) {
        SCOPED_TRACE(c.fused);
        TestMachine fused({.heap = 64u << 20});
        TestMachine apart({.heap = 64u << 20});
        fused.type(Words + nestedVector(10001) + c.fused);
        apart.type(Words + nestedVector(10001) + c.apart);
        EXPECT_EQ(fused.messages(), std::vector<std::string>{"Error: Nesting too deep"});
        EXPECT_EQ(fused.messages(), apart.messages());
        EXPECT_EQ(fused.depth(), apart.depth());
        EXPECT_EQ(fused.freeMemory(), apart.freeMemory());
    }
}

// On a roomy heap copies share their contents: a change to one is made on a copy of its own.
TEST(SharedContents, AChangeToACopyLeavesTheOthers) {
    const std::string names = "{24} \"putat\" -> {11} \"dup\" -> {41} \"value\" -> ";
    for (uint32_t heap : {7008u, 64u << 20}) {
        SCOPED_TRACE(heap);
        TestMachine m({.heap = heap});
        m.type(names + "[ 1 [ 2 ] ] dup 9 1 putat \"abc\" dup \"X\" 2 putat\r");
        EXPECT_EQ(m.stack(), "[ 1 [ 2 ] ] [ 9 [ 2 ] ] \"abc\" \"aXc\"");
        m.type("[ 5 6 ] \"v\" -> 'v' value 0 2 putat 'v' value\r");
        EXPECT_EQ(m.stack().substr(m.stack().rfind("[ 5")), "[ 5 6 ]") << m.stack();
        EXPECT_TRUE(m.messages().empty());
    }
}

// Two interpreters in one process keep their heaps, stacks and dictionaries apart.
TEST(TwoInterpreters, RunSideBySide) {
    TestMachine a, b({.heap = 64u << 20});
    a.type("{32} \"+\" -> 3 4 +\r");
    b.type("{33} \"+\" -> 3 4 +\r");
    a.type("10 +\r");
    b.type("10 +\r");
    EXPECT_EQ(a.stack(), "17");
    EXPECT_EQ(b.stack(), "-11");
    EXPECT_EQ(b.freeMemory(), b.largestFree()) << "a roomy heap shows the free total twice";
}

} // namespace
} // namespace velk::testing
