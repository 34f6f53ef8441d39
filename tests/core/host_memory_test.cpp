// Host memory that cannot be had: whichever allocation of a step fails, the step is abandoned
// with "Out of memory" as on a full palmtop heap, and the data stack, the dictionary and the
// heap's figures are as they were. The allocations of this test program can be made to fail one
// at a time, so that every allocation of a step is tried in turn; in the sanitizer build too,
// where no limit of the host can make an allocation fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/test_machine.hpp"

namespace {

// How many allocations succeed before one fails; negative for none that fails.
long allocationsBeforeFailure = -1;

void* allocate(std::size_t bytes) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    throw std::bad_alloc();
}

void* allocateOrNothing(std::size_t bytes) noexcept {
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// Every form but the aligned ones, which this program does not use, so that each block is
// allocated and freed by the same pair.
void* operator new(std::size_t bytes) {
    return allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocateOrNothing(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocateOrNothing(bytes);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace velk::testing {
namespace {

const std::string Names = "{11} \"dup\" -> {28} \"tv\" -> {32} \"+\" -> {41} \"value\" -> "
                          "{27} \"execute\" -> {2} \"clear\" -> {43} \"text\" -> 1 \"one\" -> ";

// What a step that fails leaves on the stack: the stack as it found it; the values that a run
// (taken from an otherwise empty stack) pushed before it failed; the stack it found and the
// tokens after an abandoned literal.
enum class Leaves { TheStack, WhatTheRunPushed, TheLiteralsTokens };

struct Step {
    const char* name;
    std::string before; // typed first, with nothing failing
    std::string step;   // the step whose allocations fail in turn
    Leaves leaves = Leaves::TheStack;
};

void PrintTo(const Step& step, std::ostream* out) {
    *out << step.name;
}

const Step Steps[] = {
    {"Number", "", "5\r"},
    {"String", "", "\"abc\"\r"},
    {"Concatenation", "\"abc\" 5 ", "+\r"},
    {"TextOfANumber", "5 ", "text\r"},
    {"Store", "5 \"five\" ", "->\r"},
    {"StackToVector", "1 \"two\" 3 3 ", "tv\r"},
    {"NestedLiteral", "", "[ 1 [ \"x\" [ 2 ] ] 3 ]\r", Leaves::TheLiteralsTokens},
    {"CloneOfADeepVector", "1 tv tv tv tv tv \"deep\" -> 'deep' ", "value\r"},
    {"ARunThatPushesMany", "[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 ] ", "execute\r",
     Leaves::WhatTheRunPushed},
};

// The heap's free figures once the data stack is cleared: what the dictionary and nothing else
// holds.
uint32_t freeWhenCleared(TestMachine& m) {
    m.type("clear\r");
    return m.freeMemory();
}

class HostMemory : public ::testing::TestWithParam<std::tuple<Step, uint32_t>> {};

// Tried for each allocation of the step in turn, the first failing, then the second, until
// one beyond the last. The step fails alone, as a full heap fails it: its values are freed (the
// heap's figures show none left over), the stack below it is whole, and the dictionary has the
// new definition or not, whole either way. The allocation that fails may also be one of the
// refresh after the step, which has then run to its end; a run keeps the values that it pushed
// before it failed; a literal abandoned is followed by its remaining tokens, read as tokens of
// their own.
TEST_P(HostMemory, EveryAllocationOfAStepMayFail) {
    const auto& [step, heap] = GetParam();
    TestMachine reference({.heap = heap});
    reference.type(Names + step.before);
    std::string stackBefore = reference.stack();
    reference.type(step.step);
    ASSERT_TRUE(reference.takeMessages().empty());
    std::string stackAfter = reference.stack();
    uint32_t freeAfter = freeWhenCleared(reference);
    TestMachine unchanged({.heap = heap});
    unchanged.type(Names + step.before);
    uint32_t freeBefore = freeWhenCleared(unchanged);
    bool failed = true;
    for (long allowed = 0; failed; ++allowed) {
        SCOPED_TRACE("allocation " + std::to_string(allowed) + " of the step fails");
        TestMachine m({.heap = heap});
        m.type(Names + step.before);
        m.typeAhead(step.step);
        allocationsBeforeFailure = allowed;
        m.type("");
        failed = allocationsBeforeFailure < 0;
        allocationsBeforeFailure = -1;
        std::vector<std::string> messages = m.takeMessages();
        if (messages.empty()) {
            EXPECT_EQ(m.stack(), stackAfter);
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{"Error: Out of memory"});
            // As the step left it where the refresh after it failed; else what the step leaves.
            std::string stack = m.stack();
            bool left = stack == stackAfter || stack == stackBefore;
            if (step.leaves == Leaves::WhatTheRunPushed)
                left = left || stack.empty() || (stackAfter + " ").starts_with(stack + " ");
            if (step.leaves == Leaves::TheLiteralsTokens)
                left = left || stack.starts_with(stackBefore.empty() ? "" : stackBefore + " ");
            EXPECT_TRUE(left) << "before: " << stackBefore << "; after: " << stackAfter
                              << "; failed: " << stack;
        }
        uint32_t free = freeWhenCleared(m);
        EXPECT_TRUE(free == freeBefore || free == freeAfter)
            << free << " free; " << freeBefore << " before the step, " << freeAfter << " after";
        m.type("one\r");
        EXPECT_TRUE(m.takeMessages().empty()) << "the dictionary is whole";
        EXPECT_EQ(m.stack(), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    , HostMemory,
    ::testing::Combine(::testing::ValuesIn(Steps),
                       // A palmtop's heap, placed block by block, and a roomier one.
                       ::testing::Values(uint32_t{65536}, uint32_t{1048576})),
    [](const auto& c) {
        return std::string(std::get<0>(c.param).name) +
               (std::get<1>(c.param) == 65536 ? "OnAPalmtopHeap" : "OnARoomyHeap");
    });

} // namespace
} // namespace velk::testing
