// The heap charge of objects and the nesting limits.
#include "core/resources.hpp"

#include <algorithm>
#include <csignal>

#include "machine/heap_model.hpp"

namespace velk {

namespace {
// Holds the counters that bound a step and turns a limit met into StepAbandoned. Level objects
// raise a depth while they live. The budget counts down in check, or in bulk through passable and
// pass, and startStep refills it.
int executionDepth = 0;
int literalDepth = 0;
volatile std::sig_atomic_t interruptRequested = 0;
unsigned long stepBudget = 0;
unsigned long checksLeft = 0;
} // namespace

void HeapCharge::use(HeapModel* heap) {
    activeHeap = heap;
}
HeapModel* HeapCharge::heap() {
    return activeHeap;
}

void HeapCharge::outOfMemory() {
    throw StepAbandoned{"Out of memory"};
}

NestingLevel::NestingLevel() {
    // Tested before counting, since a constructor that throws gets no destructor call to take the
    // level back.
    if (executionDepth >= ExecutionLimit) throw StepAbandoned{"Nesting too deep"};
    ++executionDepth;
}
NestingLevel::~NestingLevel() {
    --executionDepth;
}
int NestingLevel::depth() {
    return executionDepth;
}
void NestingLevel::reset() {
    executionDepth = 0;
}

void Interruption::request() {
    interruptRequested = 1;
}

void Interruption::check() {
    if (stepBudget != 0 && --checksLeft == 0) interruptRequested = 1;
    if (!interruptRequested) return;
    interruptRequested = 0;
    throw StepAbandoned{"Interrupted"};
}

void Interruption::setStepBudget(unsigned long checks) {
    stepBudget = checks;
    checksLeft = checks;
}

unsigned long Interruption::passable(unsigned long checks, unsigned long most) {
    if (interruptRequested) return 0;
    if (stepBudget == 0) return most;
    if (checksLeft <= checks) return 0;
    // One check is held back for check to act on: with 10 left and groups of 3, (10 - 1) / 3 gives
    // 3 groups and leaves 1. checks must not be 0 here.
    return std::min(most, (checksLeft - 1) / checks);
}

void Interruption::pass(unsigned long checks) {
    // Passing more than passable allowed would wrap the unsigned count around.
    if (stepBudget != 0) checksLeft -= checks;
}

void Interruption::startStep() {
    checksLeft = stepBudget;
}

LiteralLevel::LiteralLevel() {
    if (literalDepth >= NestingLevel::LiteralLimit) throw StepAbandoned{"Nesting too deep"};
    ++literalDepth;
}
LiteralLevel::~LiteralLevel() {
    --literalDepth;
}
void LiteralLevel::reset() {
    literalDepth = 0;
}

} // namespace velk
