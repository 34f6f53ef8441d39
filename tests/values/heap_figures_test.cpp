// The heap figures of the memory line: what values cost while they live, that they give it all
// back, and a heap too small for the next value.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

const std::string Names = "{3} \"drop\" -> {32} \"op32\" -> {39} \"op39\" -> {44} \"op44\" -> "
                          "5 \"x\" -> [ [ x ] 1 op39 ] \"aWord\" -> ";

struct Figures {
    uint32_t free;
    uint32_t largest;
    bool operator==(const Figures&) const = default;
};
void PrintTo(const Figures& f, std::ostream* out) {
    *out << "Memory: " << f.free << ", max: " << f.largest;
}
Figures figures(const TestMachine& m) {
    return {m.freeMemory(), m.largestFree()};
}

TEST(HeapFigures, FreshInterpreter) {
    TestMachine m;
    m.type("");
    EXPECT_EQ(figures(m), (Figures{6944, 6944}));
}

// A definition (16), its dictionary node (8) and its value (8) are made while the stored value
// and its name are still on the stack, so dropping those leaves a hole of 32 below the new word.
TEST(HeapFigures, StoringAWordLeavesAHoleBelowIt) {
    TestMachine m;
    m.type(R"(5 "x" -> )");
    EXPECT_EQ(figures(m), (Figures{6944 - 32, 6944 - 64}));
}

// What a value pushed by the script costs (its blocks and the node that holds it), and that
// dropping it gives back exactly what it took.
TEST(HeapFigures, ValuesCostTheirBlocksAndGiveThemBack) {
    struct Case {
        std::string script;
        uint32_t cost;
    };
    const std::vector<Case> cases = {
        {"5", 8 + 16},
        {R"("abc")", 48 + 16},
        {"{32}", 8 + 16},
        {"'x'", 8 + 16},
        {"aWord", 8 + 16},
        {"nothing", 8 + 16},
        {"[ ]", 8 + 16},
        {R"([ 1 "a" ])", 8 + 16 + (8 + 16) + (48 + 16)},
        {"[ [ 1 ] ]", 8 + 16 + (8 + 16) + (8 + 16)},
        {"3 4 op32", 8 + 16},
        {"65 op44", 48 + 16},
        {"[ 1 2 ] 10 op32", 8 + 16 + 2 * (8 + 16)},
        {"[ 10 20 ] 5 op39", 8 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TestMachine m;
        m.type(Names);
        Figures before = figures(m);
        m.type(c.script + " ");
        EXPECT_EQ(m.depth(), 1);
        EXPECT_EQ(m.freeMemory(), before.free - c.cost);
        m.type("drop ");
        EXPECT_EQ(figures(m), before);
    }
}

// With a small heap, the step is repeated until the heap cannot hold what it makes: that step
// reports once and gives back all it had taken, the data stack is as it was before it, and the
// next token works.
TEST(HeapFigures, OutOfMemoryLeavesTheStackWhole) {
    struct Case {
        std::string setup;
        std::string step;
    };
    const std::vector<Case> cases = {
        {"", R"("abc")"},
        // The copy fails part of the way through the vector's elements.
        {R"([ "a" "b" "c" "d" "e" "f" "g" "h" ])", "dup"},
        {"[ [ 1 2 ] [ 3 4 ] [ 5 6 ] [ 7 8 ] ]", "dup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TestMachine m({.heap = 2000});
        m.type(Names + "{11} \"dup\" -> " + c.setup + " ");
        ASSERT_TRUE(m.takeMessages().empty());
        std::vector<std::string> shown;
        for (int i = 0; i < 100 && shown.empty(); ++i) {
            std::string stackBefore = m.stack();
            int depthBefore = m.depth();
            Figures before = figures(m);
            m.type(c.step + " ");
            shown = m.takeMessages();
            if (shown.empty()) continue;
            EXPECT_EQ(shown, std::vector<std::string>{"Error: Out of memory"});
            EXPECT_EQ(m.depth(), depthBefore);
            EXPECT_EQ(m.stack(), stackBefore);
            EXPECT_EQ(figures(m), before) << "the failed step gave back what it had taken";
        }
        ASSERT_FALSE(shown.empty()) << "the heap never ran out";
        int depth = m.depth();
        m.type("drop 7 ");
        EXPECT_TRUE(m.messages().empty());
        EXPECT_EQ(m.depth(), depth);
        EXPECT_EQ(m.stack().substr(m.stack().size() - 2), " 7");
    }
}

} // namespace
} // namespace velk::testing
