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

} // namespace
} // namespace velk::testing
