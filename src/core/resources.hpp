// The host's resource limits: the heap charge of every object, the nesting depth, and the one
// exception that abandons a step when a limit is met.
#pragma once

#include <cstdint>

#include "machine/heap_model.hpp"

namespace velk {

// Thrown only where a limit of the host abandons the rest of a step; caught once, by the main
// loop, which reports the message and reads the next token. Everything the step had made and
// not stored is freed on the way out, so the data stack and the dictionary stay whole.
struct StepAbandoned {
    const char* message;
};

// Sizes of the objects on the palmtop, in bytes before rounding.
namespace PalmtopBytes {
constexpr uint32_t Object = 2;
constexpr uint32_t Undefined = 2;
constexpr uint32_t Number = 8;
constexpr uint32_t String = 43;
constexpr uint32_t Primitive = 3;
constexpr uint32_t Vector = 8;
constexpr uint32_t Word = 6;
constexpr uint32_t VectorNode = 10;
constexpr uint32_t Definition = 16;
constexpr uint32_t DictionaryNode = 8;
} // namespace PalmtopBytes

// The block that an object occupies in the palmtop's heap while it lives. It is the first member
// of every charged object, so the block is taken before anything the object makes in its own
// construction, and given back after everything it owned. The size of a palmtop object fits in a
// byte, so the charge takes five bytes of the host object and the members after it may use the
// rest of its eight.
class HeapCharge {
  public:
    static constexpr uint32_t LargestObject = 255;

    // Inline: every value and node takes and gives back a block.
    explicit HeapCharge(uint32_t bytes) {
        HeapModel* heap = activeHeap;
        if (bytes == 0 || heap == nullptr) return;
        uint32_t address = heap->take(bytes);
        if (address == HeapModel::NoSpace) outOfMemory();
        address_ = address;
        bytes_ = static_cast<uint8_t>(bytes);
    }
    ~HeapCharge() {
        if (bytes_ != 0 && activeHeap != nullptr) activeHeap->release(address_, bytes_);
    }
    HeapCharge(const HeapCharge&) = delete;
    HeapCharge& operator=(const HeapCharge&) = delete;

    // The heap that new objects are charged to; none for objects made outside an interpreter.
    static void use(HeapModel* heap);
    static HeapModel* heap();
    uint32_t address() const { return address_; }

  private:
    [[noreturn]] static void outOfMemory();

    static inline HeapModel* activeHeap = nullptr;
    uint32_t address_ = 0;
    uint8_t bytes_ = 0;
};

static_assert(PalmtopBytes::String <= HeapCharge::LargestObject);

// One level of execution (a Vector or a Definition running); too many abandon the step.
class NestingLevel {
  public:
    static constexpr int ExecutionLimit = 10000;
    static constexpr int LiteralLimit = 1000;

    NestingLevel();
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    static int depth();
    static void reset();
};

// A request from outside the running program to abandon the step that runs: Ctrl-C in the
// terminal, or a step budget that has run out. The request is only a flag, set from a signal
// handler or a front end; the running step notices it where it loops or nests and abandons
// itself the way the resource limits do.
class Interruption {
  public:
    static void request();
    // Abandons the step ("Interrupted") when a request is pending, and clears it.
    static void check();
    // A budget of checks after which every step is interrupted; 0 for none.
    static void setStepBudget(unsigned long checks);
    static void startStep();
    // For rounds that are worked out instead of run: how many groups of `checks` checks, up to
    // `most`, could pass now without abandoning the step; and passing checks.
    static unsigned long passable(unsigned long checks, unsigned long most);
    static void pass(unsigned long checks);
};

// One level of vector literal being read.
class LiteralLevel {
  public:
    LiteralLevel();
    ~LiteralLevel();
    LiteralLevel(const LiteralLevel&) = delete;
    LiteralLevel& operator=(const LiteralLevel&) = delete;
    static void reset();
};

} // namespace velk
