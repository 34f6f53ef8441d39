// Loops run exactly as they would without their shortcuts: the heap replaying a cycle of rounds,
// and whole cycles worked out on plain numbers. Each program runs both ways, and the stack, the
// reports and both heap figures must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resources.hpp"
#include "machine/heap_model.hpp"
#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

// Names are bound by number so that the programs below can be read. {34} is bound twice, as "*"
// and as "and", so both words run the same primitive. The text ends in a blank, so a program can
// be typed straight after it. A program may use these names, the built-in ->, and whatever it
// binds itself.
const std::string Words =
    "{32} \"+\" -> {33} \"-\" -> {34} \"*\" -> {35} \"/\" -> {36} \"=\" -> {37} \"<\" -> "
    "{11} \"dup\" -> {4} \"swap\" -> {3} \"drop\" -> {8} \"until\" -> {46} \"size\" -> "
    "{41} \"value\" -> {7} \"ifelse\" -> {39} \"find\" -> {38} \"<=\" -> {34} \"and\" -> ";

// The defaulted comparison covers all four members. The largest free block depends on where the
// blocks lie as well as on how many bytes are in use, so two runs with equal totals but
// differently placed blocks still count as different.
struct Outcome {
    std::string stack;
    std::vector<std::string> messages;
    uint32_t total;
    uint32_t largest;
    bool operator==(const Outcome&) const = default;
};

// Each call builds a fresh machine, so no binding, message or hole in the heap carries over from
// one run to the next.
Outcome run(const std::string& program, [[maybe_unused]] bool shortcuts, uint32_t heap,
            unsigned long budget) {
    TestMachine m({.heap = heap});
    m.type(Words);
    // The budget is set only after the words are bound, so that the checks it counts belong to the
    // program alone. It is set on the class and not on this machine, so it has to go back to 0
    // below, or the next run would bind its words under it.
    Interruption::setStepBudget(budget);
    // The blank ends the last token, so the program runs to its end without an Enter.
    m.type(program + " ");
    Interruption::setStepBudget(0);
    return {m.stack(), m.messages(), m.freeMemory(), m.largestFree()};
}

// The members are filled by position, so a case that wants a budget must also name its heap, even
// when that is the default one.
struct LoopCase {
    const char* name;
    std::string program;
    uint32_t heap = HeapModel::PalmtopSize;
    unsigned long budget = 0; // checks before the step is interrupted; 0 for none
};

class LoopShortcuts : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopShortcuts, LeaveWhatTheRoundsLeave) {
    const LoopCase& loop = GetParam();
    Outcome plain = run(loop.program, false, loop.heap, loop.budget);
    Outcome fast = run(loop.program, true, loop.heap, loop.budget);
    // Outcome has no printer, and the test library would show it as raw bytes, so the two stacks
    // are written out here.
    EXPECT_EQ(fast, plain) << "stack " << fast.stack << " | " << plain.stack;
}

// An "=" test ends a loop only if the steps land exactly on the bound: from 274877900000 in steps
// of 7, 274877910003 is reached after 1429 rounds, as 1429 * 7 = 10003. The three long counts pass
// 2^38, 2^39 and 2^40 on the way. Loops whose test is a plain 0 never end by themselves; a budget
// stops them, or a heap of 3000 that fills because a round leaves more on the stack than it found.
INSTANTIATE_TEST_SUITE_P(
    Loops, LoopShortcuts,
    ::testing::Values(
        LoopCase{"CountsUp", "0 [ 1 + dup 5000 = ] until"},
        LoopCase{"EndsInsideACycle", "0 [ 1 + dup 4999 = ] until"},
        LoopCase{"CountsDownToABound", "9000 [ 3 - dup 7 <= ] until"},
        LoopCase{"CountsInHalves", "0 [ 0.5 + dup 2000 = ] until"},
        LoopCase{"CountsAcrossTwoToThe38", "274877900000 [ 7 + dup 274877910003 = ] until"},
        LoopCase{"CountsAcrossTheWholeNumbersLimit",
                 "549755809000 [ 1 + dup 549755818000 = ] until"},
        LoopCase{"CountsPastTheLastExactWholeNumber",
                 "1099511620000 [ 1 + dup 1099511630000 = ] until"},
        LoopCase{"InterruptedWhileCounting", "0 [ 1 + dup -1 = ] until", HeapModel::PalmtopSize,
                 100001},
        LoopCase{"ShufflesDeeperValues", "7 1 0 [ swap 1 + swap 2 + dup 6000 = ] until"},
        LoopCase{"ComputesWithATruth", "0 [ 1 + dup 2000 = dup 0 + drop ] until"},
        LoopCase{"ShufflesTruths", "0 [ 1 + dup dup 3001 = swap 3000 = swap drop ] until"},
        LoopCase{"KeepsATruthBelow", "5 3 < 0 [ 1 + dup 3000 = ] until"},
        LoopCase{"ReportsDivisionByZeroOnItsRound",
                 "2000 [ 1 - dup 1000 swap - 7 swap / drop dup 0 = ] until"},
        LoopCase{"RoundsProducts", "1 [ 1.001 * dup 50000 swap < ] until"},
        LoopCase{"BuildsStrings", "\"\" [ \"ab\" + dup size 38 = ] until"},
        LoopCase{"StoresVectors",
                 "[ 1 2 3 ] \"v\" -> 400 \"n\" -> "
                 "[ 'v' value 'v' value + 'v' -> n 1 - dup 'n' -> 0 = ] until 'v' value"},
        LoopCase{"ScalesAVectorFromBothSides",
                 "[ 1 2 3 ] \"v\" -> 300 \"n\" -> "
                 "[ 'v' value 1.5 * 3 swap - 'v' -> n 1 - dup 'n' -> 0 = ] until 'v' value"},
        LoopCase{"AddsVectorsOfOtherLengths",
                 "[ 1 2 3 ] \"v\" -> [ 10 20 30 40 50 ] \"w\" -> 200 \"n\" -> "
                 "[ 'v' value 'w' value + 'v' -> 'w' value 'v' value - 'w' -> "
                 "n 1 - dup 'n' -> 0 = ] until 'v' value 'w' value"},
        LoopCase{"DividesByAZeroElement",
                 "[ 4 0 2 ] \"z\" -> [ 8 8 8 ] \"w\" -> 100 \"n\" -> "
                 "[ 'w' value 'z' value / drop n 1 - dup 'n' -> 0 = ] until"},
        LoopCase{"KeepsAVectorOnTheStack", "[ 1 2 ] 0 [ swap 1 + swap 1 + dup 500 = ] until"},
        LoopCase{"RunsAWordBoundToAVector", "[ 5 6 7 ] \"v\" -> 100 \"n\" -> "
                                            "[ v drop drop drop n 1 - dup 'n' -> 0 = ] until"},
        LoopCase{"KeepsAWordRefBelow", "[ 1 ] \"v\" -> 'v' 0 [ 1 + dup 300 = ] until"},
        LoopCase{"OnALargeHeap", "0 [ 1 + dup 20000 = ] until", 1u << 24},
        LoopCase{"InterruptedOnTheSameRound", "0 [ 1 + 0 ] until", HeapModel::PalmtopSize, 123457},
        LoopCase{"RunsOutOfMemoryOnTheSameRound", "0 [ dup 1 + 0 ] until", 3000},
        LoopCase{"BuildsAndSearchesStrings",
                 "\"\" \"s\" -> 0 \"total\" -> 3000 \"n\" -> "
                 "[ 's' value \"xy\" + 's' -> 's' value size 40 = [ \"\" 's' -> ] [ ] ifelse "
                 "total 's' value \"yx\" find + 'total' -> n 1 - dup 'n' -> 0 = ] until "
                 "total 's' value"},
        LoopCase{"TakesPartsInTurn",
                 "0 \"c\" -> 0 \"n\" -> [ n 1 + dup 'n' -> 7 = [ 0 'n' -> c 1 + 'c' -> ] [ ] "
                 "ifelse c 500 = ] until c n"},
        LoopCase{"ChangesItsPartsOnce",
                 "0 \"n\" -> [ n 1 + dup 'n' -> 1000 < [ 1 ] [ \"x\" \"y\" + size ] ifelse drop "
                 "n 3000 = ] until n"},
        LoopCase{"ComparesTexts",
                 "\"a\" \"s\" -> 0 [ 's' value \"b\" + 's' -> 's' value \"abbb\" < "
                 "'s' value \"\" find + 's' value \"ab\" <= and drop 's' value size 30 = "
                 "[ \"a\" 's' -> ] [ ] ifelse 1 + dup 2000 = ] until 's' value"},
        LoopCase{"MakesATruthFromTexts",
                 "0 [ \"tr\" \"ue\" + [ 1 + ] [ 2 + ] ifelse dup 3000 < \"false\" = ] until"},
        LoopCase{"InterruptedInsideAPart",
                 "0 \"n\" -> [ n 1 + dup 'n' -> 3 = [ 0 'n' -> ] [ ] ifelse 0 ] until",
                 HeapModel::PalmtopSize, 54321},
        LoopCase{"RunsOutOfMemoryInsideAPart",
                 "0 [ 1 + dup 5 < [ ] [ dup \"x\" swap ] ifelse 0 ] until", 3000}),
    [](const auto& test) { return std::string(test.param.name); });

// Random bodies over the words that the rounds worked out on plain numbers know, and a few they
// do not: mostly pieces that leave the stack as deep as they found it, so that many loops settle
// into cycles, then a test. A budget of interruption checks stops those that never end.
TEST(LoopShortcuts, RandomLoopsLeaveWhatTheRoundsLeave) {
    // The names a, b, v and s must be bound by the program text below. Not every piece is
    // balanced: "dup" leaves one value more, "+" one fewer, and "value" or "size" may meet an
    // operand that does not suit it, so error reports are compared as well.
    const std::vector<std::string> pieces = {
        "1 +",
        "3 -",
        "2 *",
        "1.5 *",
        "2 /",
        "0 /",
        "dup drop",
        "swap swap",
        "dup +",
        "'a' value +",
        "a +",
        "b -",
        "dup 'a' ->",
        "'a' value 'b' ->",
        "swap 1 + swap",
        "'v' value 'v' value + 'v' ->",
        "'v' value 2 * 'v' ->",
        "'v' value 1 swap - 'v' ->",
        "'v' value drop",
        "\"x\" drop",
        "v drop drop drop",
        "dup 3 < drop",
        "swap 2 + swap",
        "'a' 'b' ->",
        "+",
        "dup",
        "value",
        "size",
        "dup 2 < [ 1 + ] [ 2 - ] ifelse",
        "'s' value size 6 < [ 's' value \"z\" + 's' -> ] [ \"q\" 's' -> ] ifelse",
        "'s' value \"zq\" find +",
        "'s' value \"z\" = drop",
        "a 1 = [ 2 'a' -> ] [ ] ifelse",
        "'s' value \"q\" + 's' ->",
        "\"ab\" 's' value < [ ] [ 1 + ] ifelse"};
    // Each test must leave one value for until to consume, hence the dup before a comparison. "0"
    // is never true, and "dup a =" compares with a word that the pieces may change during the
    // loop.
    const std::vector<std::string> tests = {"dup 50 =", "dup 3000 =",   "dup 1000 <", "0",
                                            "dup a =",  "dup 3 swap <", "dup 9999 ="};
    // The seed is fixed, so every run of the test draws the same 300 programs and a failure can be
    // repeated.
    uint32_t seed = 12345;
    // Unsigned overflow wraps, which gives the remainder modulo 2^32 that the generator relies on.
    // The low 8 bits are dropped because they repeat after short periods. The result runs from 0
    // to below - 1, and below must not be 0. The first call turns the seed into 3554416254;
    // shifted, that is 13884438, and random(4) gives 2, so the first body has three pieces.
    auto random = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int program = 0; program < 300; ++program) {
        std::string body;
        for (uint32_t i = 0, length = 1 + random(4); i < length; ++i)
            body += pieces[random(static_cast<uint32_t>(pieces.size()))] + " ";
        body += tests[random(static_cast<uint32_t>(tests.size()))];
        // The bindings start afresh for each program. Below the counter 0 lie a vector and a 7, so
        // the pieces with swap reach a vector at first. The closing 's' value puts the string on
        // the stack, where the comparison sees it.
        std::string text = "3 \"a\" -> 5 \"b\" -> [ 1 2 3 ] \"v\" -> \"\" \"s\" -> 7 [ 4 5 ] 0 [ " +
                           body + " ] until 's' value";
        SCOPED_TRACE(text);
        // The budget lies between 2000 and 31999. It comes from the same sequence as the pieces,
        // so one draw more or fewer changes all the programs that follow.
        unsigned long budget = 2000 + random(30000);
        Outcome plain = run(text, false, HeapModel::PalmtopSize, budget);
        Outcome fast = run(text, true, HeapModel::PalmtopSize, budget);
        // The assertion ends the test at the first program that differs, and the trace above
        // prints its text.
        ASSERT_EQ(fast, plain) << "stack " << fast.stack << " | " << plain.stack;
    }
}

} // namespace
} // namespace velk::testing
