// NumericRounds: the rounds of an Until loop that only computes with Numbers, run on plain
// numbers while the heap replays the loop's cycle.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "values/real.hpp"

namespace velk {

class DataStack;
class Object;

// A body made only of Number literals and of words bound to the arithmetic and comparison
// operators, Dup, Swap and Drop makes, round after round, the same objects from the same
// requests; once the heap has found the cycle of the loop (the rounds after which the heap is
// as it was) and one whole cycle has left every value at the top of the stack in the very
// blocks where the cycle before left it, every later cycle does the same with other numbers.
// Such cycles are run here on plain numbers, with the same operations on Reals as the
// operators use, and only their results are written into the Numbers on the stack: the
// objects, the heap and every figure stay exactly as running the rounds would leave them. A
// cycle that would end the loop, report an error or meet a pending interruption is left to
// run for real.
class NumericRounds {
  public:
    explicit NumericRounds(const Object& body);
    // At the start of a round: runs as many whole cycles as it can.
    void runCycles(DataStack& stack);

  private:
    // A value of a round: a Number, or a truth (the String "true" or "false" that the
    // comparisons give).
    enum class Kind : uint8_t { Number, False, True };
    // Push and an operator after it become one step: an operator with that number on the right.
    enum class Code : uint8_t { Push, Operator, OperatorWith, Dup, Swap, Drop };
    struct Step {
        Code code;
        uint8_t op;
        Real number;
    };
    // The values read from the top of the stack, and the values a round works on: the deepest
    // first.
    static constexpr int MaxRead = 8;
    static constexpr int MaxCells = 64;
    struct Cells {
        int count = 0;
        std::array<Kind, MaxCells> kinds;
        std::array<Real, MaxCells> numbers; // of the Numbers
        void copy(const Cells& from) {
            count = from.count;
            for (int i = 0; i < count; ++i) {
                kinds[i] = from.kinds[i];
                numbers[i] = from.numbers[i];
            }
        }
    };
    struct Top {
        Cells values;
        std::array<uint32_t, 2 * MaxRead> blocks{}; // of each value and its node, the top first
        friend bool sameBlocks(const Top& a, const Top& b) {
            return a.values.count == b.values.count && a.blocks == b.blocks;
        }
    };

    static void readTop(const DataStack& stack, Top& top);
    // One round on the cells: false when it can not be run here or would end the loop.
    bool runRound(Cells& cells) const;
    // Whether a cycle left the values as the stack can take them: in the same kinds, with the
    // truths unchanged (only Numbers are written back).
    static bool fits(const Cells& before, const Cells& after);
    static void writeTop(DataStack& stack, const Cells& values);

    bool runnable_ = true;
    std::vector<Step> steps_;
    // Interruption checks of a round: Until's own, the body's run, and one for each word run.
    unsigned long checksPerRound_ = 2;
    uint64_t cycle_ = 0;               // the cycle seen at the last cycle start, or 0
    Top last_;
#ifdef VELK_VERIFY_HEAP
    // In the checking builds no round is skipped: each cycle that could have been is worked
    // out beforehand and compared with what the rounds left.
    bool expecting_ = false;
    Cells expected_;
#endif
};

} // namespace velk
