// A heap that runs out at each kind of allocation: the step is abandoned with "Out of memory",
// and the next token meets the data stack and the dictionary as they were.
#include <gtest/gtest.h>

#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

const std::string Names =
    "{11} \"dup\" -> {28} \"tv\" -> {32} \"+\" -> {3} \"drop\" -> {41} \"value\" -> ";

// Pushes values until less than `room` bytes are free, or no more fit: Strings (64 bytes with
// their node), then Numbers (24).
void fillHeap(TestMachine& m, uint32_t room) {
    for (const char* value : {"\"s\" ", "7 "}) {
        uint32_t need = value[0] == '"' ? 64 : 24;
        while (m.freeMemory() >= room + need) {
            uint32_t before = m.freeMemory();
            m.type(value);
            if (m.freeMemory() == before) break;
        }
    }
}

// How much typing setup takes, measured on a heap that has room to spare.
uint32_t roomyUse(const std::string& setup) {
    TestMachine m({.heap = 2 * HeapModel::LargestModelled});
    m.type(setup);
    return 2 * HeapModel::LargestModelled - m.freeMemory();
}

struct Exhaustion {
    const char* kind;
    std::string prelude;  // typed before the heap is filled
    std::string operands; // typed after, into the room left
    std::string step;     // the token whose step is to run out
};

// For each kind, the room left free is narrowed until the operands still fit and the step does
// not: that step must fail alone, and leave everything as it was before it.
TEST(HeapExhaustion, EveryKindOfAllocationLeavesTheStateWhole) {
    const Exhaustion cases[] = {
        {"push", "", "", "5\r"},
        {"clone of a deep vector", "1 tv tv tv tv tv tv tv tv tv tv \"deep\" -> ", "'deep' ",
         "value\r"},
        {"concatenation", "", "\"abc\" 5 ", "+\r"},
        {"store", "", "5 \"five\" ", "->\r"},
        {"stack to vector", "", "", "tv\r"},
    };
    for (const Exhaustion& c : cases) {
        bool ranOut = false;
        for (uint32_t room = 400; room >= 8 && !ranOut; room -= 8) {
            TestMachine m({.heap = 2000});
            m.type(Names + "1 \"one\" -> " + c.prelude);
            fillHeap(m, room);
            m.takeMessages(); // the filling may meet the end of the heap itself
            m.type(c.operands);
            if (!m.takeMessages().empty()) continue;
            std::string stack = m.stack();
            uint32_t free = m.freeMemory();
            uint32_t largest = m.largestFree();
            m.type(c.step);
            std::vector<std::string> messages = m.takeMessages();
            if (messages.empty()) continue;
            ranOut = true;
            EXPECT_EQ(messages, std::vector<std::string>{"Error: Out of memory"}) << c.kind;
            EXPECT_EQ(m.stack(), stack) << c.kind;
            EXPECT_EQ(m.freeMemory(), free) << c.kind << ": everything the step made is freed";
            EXPECT_EQ(m.largestFree(), largest) << c.kind;
            m.type("drop drop one\r");
            EXPECT_TRUE(m.takeMessages().empty()) << c.kind << ": the dictionary is whole";
            EXPECT_EQ(m.stack().substr(m.stack().size() - 2), " 1") << c.kind;
        }
        EXPECT_TRUE(ranOut) << c.kind << " never ran out";
    }
}

// The machine as it was before a step.
struct Before {
    std::string stack;
    uint32_t free;
    uint32_t largest;
};

// For each room left free, from 400 bytes down, a machine is set up, filled up to that room and
// given the operands; where they fit, the step is typed, and check sees the step's messages and
// the machine before it. Gives how many times check said the step ran out.
template <typename Check>
int eachRoom(const std::string& setup, const std::string& operands, const std::string& step,
             Check check) {
    int ranOut = 0;
    for (uint32_t room = 400; room >= 8; room -= 8) {
        TestMachine m({.heap = 2000});
        m.type(setup);
        fillHeap(m, room);
        m.takeMessages();
        m.type(operands);
        if (!m.takeMessages().empty()) continue;
        Before before{m.stack(), m.freeMemory(), m.largestFree()};
        m.type(step);
        std::vector<std::string> messages = m.takeMessages();
        if (!messages.empty() && check(m, messages, before, room)) ++ranOut;
    }
    return ranOut;
}

// The padding of an index past the end takes an Undefined and a node for each missing place:
// the heap may run out at either, and everything taken is given back.
TEST(HeapExhaustion, PaddingPastTheEndThatRunsOutGivesEveryBlockBack) {
    int ranOut = eachRoom(
        Names + "{39} \"nth\" -> ", "[ 1 ] 40 ", "nth\r",
        [](TestMachine& m, const std::vector<std::string>& messages, const Before& before,
           uint32_t room) {
            if (messages.size() != 2) return false;
            EXPECT_EQ(messages,
                      (std::vector<std::string>{"Error: Vector is empty", "Error: Out of memory"}));
            EXPECT_EQ(m.freeMemory(), before.free) << "room " << room;
            EXPECT_EQ(m.largestFree(), before.largest) << "room " << room;
            return true;
        });
    EXPECT_GE(ranOut, 2) << "the heap should run out at an Undefined and at a node";
}

// A copy of a vector whose elements are no vectors takes its own block, then each element's and
// that element's node: the heap may run out at any of them, and everything taken is given back.
TEST(HeapExhaustion, ACopyOfAFlatVectorThatRunsOutGivesEveryBlockBack) {
    int ranOut = eachRoom(Names + "[ 1 \"ab\" 2 \"cd\" 3 ] \"flat\" -> ", "'flat' ", "value\r",
                          [](TestMachine& m, const std::vector<std::string>& messages,
                             const Before& before, uint32_t room) {
                              EXPECT_EQ(messages, std::vector<std::string>{"Error: Out of memory"})
                                  << "room " << room;
                              EXPECT_EQ(m.stack(), before.stack) << "room " << room;
                              EXPECT_EQ(m.freeMemory(), before.free) << "room " << room;
                              EXPECT_EQ(m.largestFree(), before.largest) << "room " << room;
                              return true;
                          });
    EXPECT_GE(ranOut, 8) << "the heap should run out at the vector, the elements and the nodes";
}

// On a roomy heap the operators on two Numbers put their result where the left operand was, and
// those on one Number with a Number for a result where the operand was: they must still run out
// exactly where making the result beside the operands would, and leave the heap as the result
// made and pushed in their place would.
TEST(HeapExhaustion, OnARoomyHeapOperatorsOnNumbersRunOutWhereTheirResultWould) {
    const std::string Setup = Names + "{4} \"swap\" -> {8} \"until\" -> {36} \"=\" -> "
                                      "{37} \"<\" -> {35} \"/\" -> {45} \"int\" -> "
                                      "{46} \"size\" -> "
                                      "0 [ 7 swap 1 + dup 30000 = ] until drop "
                                      // more than the loop takes while it runs and gives back after
                                      "5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 6 3 ";
    struct Case {
        const char* step;
        uint32_t resultBytes; // a Number, or a boolean String
        const char* shows;
        uint32_t operandBytes; // the operands and the nodes of those that leave the stack
    };
    const Case cases[] = {{"+\r", 8, "9", 32},          {"/\r", 8, "2", 32},
                          {"<\r", 48, "\"false\"", 32}, {"=\r", 48, "\"false\"", 32},
                          {"int\r", 8, "3", 8},         {"size\r", 8, "1", 8},
                          {"value\r", 8, "3", 8}};
    uint32_t used = roomyUse(Setup);
    ASSERT_GT(used, HeapModel::LargestModelled) << "the heaps below must be roomy";
    for (const Case& c : cases) {
        // The step's own token, a Word, takes 8 bytes while the step runs.
        for (uint32_t room : {8 + c.resultBytes - 8, 8 + c.resultBytes}) {
            TestMachine m({.heap = used + room});
            m.type(Setup);
            ASSERT_EQ(m.freeMemory(), room) << c.step;
            std::string stack = m.stack();
            m.type(c.step);
            if (room < 8 + c.resultBytes) {
                EXPECT_EQ(m.takeMessages(), std::vector<std::string>{"Error: Out of memory"})
                    << c.step;
                EXPECT_EQ(m.stack(), stack) << c.step;
                EXPECT_EQ(m.freeMemory(), room) << c.step;
            } else {
                EXPECT_TRUE(m.takeMessages().empty()) << c.step;
                EXPECT_EQ(m.stack().substr(m.stack().rfind(' ') + 1), c.shows) << c.step;
                // The operands and their nodes go, and the result comes.
                EXPECT_EQ(m.freeMemory(), room + c.operandBytes - c.resultBytes) << c.step;
            }
        }
    }
}

// Inside a run, a reference followed by -> or value, a Number followed by an arithmetic operator
// or a comparison, and the parts of an ifelse written before it, are one step on a roomy heap:
// each must run out, report and leave the stack and the heap exactly as its elements run one by
// one would. The words "set", "val", "plus", "less", "over" and "either" reach the same
// primitives through a reference, which the interpreter does not run as one with what comes
// before, so they show the elements apart.
TEST(HeapExhaustion, OnARoomyHeapTwoElementsRunAsOneRunOutWhereTheTwoWould) {
    const std::string Setup = Names +
                              "{4} \"swap\" -> {8} \"until\" -> {36} \"=\" -> "
                              "{37} \"<\" -> {35} \"/\" -> "
                              "'->' \"set\" -> 'value' \"val\" -> '+' \"plus\" -> "
                              "'<' \"less\" -> '/' \"over\" -> 0 \"v\" -> "
                              "[ 'v' -> ] \"put\" -> [ 'v' set ] \"put2\" -> "
                              "[ 'v' value ] \"get\" -> [ 'v' val ] \"get2\" -> "
                              "[ 1 + ] \"inc\" -> [ 1 plus ] \"inc2\" -> "
                              "[ 2 < ] \"small\" -> [ 2 less ] \"small2\" -> "
                              "[ 0 / ] \"nought\" -> [ 0 over ] \"nought2\" -> "
                              "{7} \"ifelse\" -> 'ifelse' \"either\" -> "
                              "[ [ 1 2 ] [ 3 ] ifelse ] \"pick\" -> "
                              "[ [ 1 2 ] [ 3 ] either ] \"pick2\" -> "
                              "[ [ 4 5 ] ifelse ] \"maybe\" -> [ [ 4 5 ] either ] \"maybe2\" -> "
                              // a vector of 1000 Numbers, whose copies fill more than 640 KiB
                              "0 [ 7 swap 1 + dup 1000 = ] until drop tv "
                              "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
                              "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup ";
    struct Case {
        const char* before; // typed after the heap is filled, before the step
        const char* fused;
        const char* apart;
    };
    const Case cases[] = {
        {"5 ", "put\r", "put2\r"},
        {"\"text\" ", "put\r", "put2\r"},
        {"[ 1 [ 2 3 ] ] ", "put\r", "put2\r"},
        {"", "put\r", "put2\r"},
        {"[ 1 2 3 4 ] put ", "get\r", "get2\r"},
        {"\"text\" put ", "get\r", "get2\r"},
        {"5 put ", "get get get\r", "get2 get2 get2\r"},
        {"5 ", "inc\r", "inc2\r"},
        {"5 ", "inc inc inc\r", "inc2 inc2 inc2\r"},
        {"5 ", "small\r", "small2\r"},
        {"1 ", "small small\r", "small2 small2\r"},
        {"5 ", "nought\r", "nought2\r"},
        {"\"5\" ", "inc\r", "inc2\r"},
        {"", "small\r", "small2\r"},
        {"1 ", "pick\r", "pick2\r"},
        {"0 ", "pick\r", "pick2\r"},
        {"\"true\" ", "pick pick\r", "pick2 pick2\r"},
        {"", "pick\r", "pick2\r"},
        {"1 [ 6 7 8 ] ", "maybe\r", "maybe2\r"},
        {"0 [ 6 7 8 ] ", "maybe\r", "maybe2\r"},
        {"1 5 ", "maybe\r", "maybe2\r"},
        {"[ 6 ] ", "maybe\r", "maybe2\r"},
    };
    uint32_t used = roomyUse(Setup);
    ASSERT_GT(used, HeapModel::LargestModelled) << "the heaps below must be roomy";
    for (const Case& c : cases) {
        int ranOut = 0;
        for (uint32_t room = 0; room <= 240; room += 8) {
            TestMachine fused({.heap = used + room});
            TestMachine apart({.heap = used + room});
            for (TestMachine* m : {&fused, &apart}) {
                m->type(Setup + c.before);
                m->takeMessages();
            }
            ASSERT_EQ(fused.freeMemory(), apart.freeMemory());
            fused.type(c.fused);
            apart.type(c.apart);
            std::vector<std::string> messages = fused.takeMessages();
            if (!messages.empty() && messages.back() == "Error: Out of memory") ++ranOut;
            SCOPED_TRACE(::testing::Message()
                         << c.before << c.fused << " with " << room << " free");
            EXPECT_EQ(messages, apart.takeMessages());
            EXPECT_EQ(fused.stack(), apart.stack());
            EXPECT_EQ(fused.freeMemory(), apart.freeMemory());
            fused.type("v\r");
            apart.type("v\r");
            EXPECT_EQ(fused.stack(), apart.stack()) << "the word's value";
        }
        if (*c.before != '\0') {
            EXPECT_GT(ranOut, 0) << c.before << c.fused << " never ran out";
        }
    }
}

TEST(HeapExhaustion, AVectorLiteralThatRunsOutPutsTheSetAsideStackBack) {
    TestMachine m({.heap = 2000});
    m.type(Names);
    fillHeap(m, 200);
    std::string stack = m.stack();
    m.type("[ 1 2 3 4 5 6 7 8 9 10 ]\r");
    EXPECT_EQ(m.messages().front(), "Error: Out of memory");
    // The tokens after the one that ran out are read as tokens of their own.
    EXPECT_EQ(m.stack().substr(0, stack.size()), stack);
}

TEST(HeapExhaustion, LoadingGoesOnAfterTheStepThatRanOut) {
    std::string source;
    for (int i = 0; i < 80; ++i)
        source += "[ " + std::to_string(i) + " ] \"w" + std::to_string(i) + "\" -> ";
    source += "42\r\n";
    ScratchFile file(source);
    TestMachine m({.heap = 2000, .arguments = {file.path()}});
    m.type("");
    std::vector<std::string> messages = m.takeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Error: Out of memory");
    // The file was read to its end: its last token is there, and the screen is back.
    EXPECT_EQ(m.stack().substr(m.stack().size() - 2), "42");
    EXPECT_TRUE(m.screenRow(8).starts_with("Memory: "));
}

} // namespace
} // namespace velk::testing
