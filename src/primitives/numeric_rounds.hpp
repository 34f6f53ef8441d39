// NumericRounds: the rounds of an Until loop that only computes with Numbers and Strings, run on
// plain numbers and texts while the heap replays the loop's cycle.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/object.hpp"
#include "core/short_string.hpp"
#include "values/real.hpp"

namespace velk {

class DataStack;
class Definition;

// A body made only of Number and String literals, WordRefs, words bound to Numbers, Strings or
// vectors of Numbers, words bound to the binary operators, Size, Value, Store, Dup, Swap and
// Drop, and IfElse choosing between two vector literals of the body that hold no vector and no
// IfElse themselves, makes, round after round, the same objects from the same requests as long
// as it takes the same parts. Once the heap has found the cycle of the loop (the rounds after
// which the heap is as it was) and one whole cycle has left every value it works on (at the top
// of the stack and bound to its words) in the very blocks where the cycle before left it, every
// later cycle does the same with other numbers and texts. Such cycles are run here on plain
// values, with the same operations as the operators use, and only their results are written
// into the Numbers and Strings on the stack and in the words: the objects, the heap and every
// figure stay exactly as running the rounds would leave them. A body with IfElse must take,
// cycle after cycle, the parts that the rounds took in the cycle that the heap replays. A cycle
// that would end the loop, report an error or meet a pending interruption is left to run for
// real.
class NumericRounds {
  public:
    explicit NumericRounds(const Object& body);
    // At the start of a round: runs as many whole cycles as it can.
    void runCycles(DataStack& stack);

  private:
    // A value of a round: a Number, a truth (the String "true" or "false"), any other String, a
    // WordRef to one of the words that the body names, a vector of Numbers, or a copy of one of
    // the body's vector literals, which only IfElse takes.
    enum class Kind : uint8_t { Number, False, True, String, Reference, Vector, Part };
    struct Cell {
        Kind kind = Kind::Number;
        uint32_t index = 0; // the word of a WordRef; the elements of a vector; the text of a
                            // String; the literal of a part
        Real number;
    };
    struct Span {
        uint32_t first;
        uint32_t count;
    };
    // What a round works on: the values read from the top of the stack (the deepest first) with
    // those it pushes, the values of the words, and the elements of the vectors among them,
    // which are never changed in place, so that a copy is the same span.
    static constexpr int MaxRead = 8;
    static constexpr int MaxCells = 64;
    // The stack's cells by field, which keeps the counting loops' rounds short.
    struct Cells {
        std::array<Kind, MaxCells> kinds;
        std::array<uint32_t, MaxCells> indices;
        std::array<Real, MaxCells> numbers;
        Cell operator[](int i) const { return {kinds[i], indices[i], numbers[i]}; }
        void set(int i, const Cell& cell) {
            kinds[i] = cell.kind;
            indices[i] = cell.index;
            numbers[i] = cell.number;
        }
        void copy(const Cells& from, int count) {
            for (int i = 0; i < count; ++i) {
                kinds[i] = from.kinds[i];
                indices[i] = from.indices[i];
                numbers[i] = from.numbers[i];
            }
        }
    };
    struct State {
        int count = 0;
        Cells stack;
        std::vector<Cell> words;
        std::vector<Real> elements;
        std::vector<Span> vectors;
        std::vector<Text> texts; // never changed in place either
    };

    enum class Code : uint8_t {
        Push,          // a Number
        PushReference, // a WordRef to word `index`
        PushWordValue, // the value of word `index`, as a word bound to a value pushes it
        Operator,      // an arithmetic or comparison operator
        OperatorWith,  // a Number pushed and an operator after it, in one
        ValueOf,
        StoreInto,
        Dup,
        Swap,
        Drop,
        PushText, // the String literal `index`
        PushPart, // the vector literal `index`
        Unary,    // Size
        IfElse,
    };
    struct Step {
        Code code;
        uint8_t op = 0;
        uint32_t index = 0;
        Real number;
    };

    // A cycle of a body of Numbers and truths alone, with no word and no vector, compiled once
    // its start is known: the kinds of the values never depend on the numbers, so every check
    // of kinds and depths is made here once, and the steps left work on fixed places.
    // EqualAndTest to LessOrEqualAndTest are a round's usual end in one: Dup, a Number, the
    // comparison and the test; SumWith is a Number added or taken away. The usual rounds thus
    // choose no operator as they run.
    enum class Slot : uint8_t {
        Set,
        Copy,
        Swap,
        Arithmetic,
        ArithmeticWith,
        SumWith,
        Compare,
        CompareWith,
        TestNumber,
        TestTruth,
        EqualAndTest,
        LessAndTest,
        LessOrEqualAndTest,
        SumAndTest // SumWith and a test of the sum against `bound`, `op` the comparison
    };
    struct SlotStep {
        Slot code;
        uint8_t op = 0;
        uint8_t to = 0;
        uint8_t from = 0;
        Real number;
        Real bound;
    };
    bool compileCycle(const State& start, unsigned long rounds);
    // Runs the compiled cycle: false where a round would report or end the loop.
    bool runCompiled(Real* numbers, bool* truths) const;
    void runCompiledCycles(DataStack& stack, State& state, unsigned long checks);
    // Whether every step of the compiled cycle is the same SumAndTest, and running such cycles.
    bool countsOnly() const;
    void runCounter(DataStack& stack, State& state, unsigned long checks);
    // Runs cycles while `cycle` runs one, each passing `checks` interruption checks, in batches
    // between which a request to interrupt is seen; whether any ran.
    template <typename Cycle> static bool runInBatches(unsigned long checks, Cycle cycle);
    // The same with `cycles(most)`, which runs up to `most` cycles and says how many it ran.
    template <typename Cycles> static bool runBatchesOf(unsigned long checks, Cycles cycles);
    static constexpr unsigned long Batch = 4096;
    // The rounds, up to `most`, that a whole counter passes before the comparison holds.
    template <Op Comparison>
    static unsigned long countRounds(int64_t counter, int32_t added, double bound,
                                     unsigned long most);

    uint32_t wordIndex(Definition& word);
    // Compiles one element of the body, or of one of its vector literals when `part` is set.
    bool compileElement(const Object& element, std::vector<Step>& steps, unsigned long& checks,
                        bool part);
    // The step of a primitive that takes no operand in its step; false for any other primitive.
    static bool compilePlain(uint8_t number, std::vector<Step>& steps);
    // Reads a value as a cell; false when it is none of the kinds above.
    bool readValue(const Object& value, State& state, Cell& cell,
                   std::vector<uint32_t>& blocks) const;
    bool readState(const DataStack& stack, State& state, std::vector<uint32_t>& blocks) const;
    // A round: the parts that its IfElse took are added to `taken`.
    bool runRound(State& state, std::vector<uint32_t>& taken) const;
    bool runSteps(const std::vector<Step>& steps, State& state, int& count,
                  std::vector<uint32_t>& taken) const;
    bool binary(State& state, uint8_t op, const Cell& left, const Cell& right, Cell& result) const;
    static Cell textCell(State& state, std::string_view text);
    static std::string_view textOf(const State& state, const Cell& cell);
    static bool isText(Kind kind);
    static bool onTexts(State& state, uint8_t op, const Cell& left, const Cell& right,
                        Cell& result);
    // Whether the cycle from `before` takes the parts that it took to reach `after`; they are
    // kept in pattern_, and the interruption checks that the cycle passes in partChecks.
    bool learnPattern(const State& before, const State& after, unsigned long rounds,
                      unsigned long& partChecks);
    // Whether a cycle left the values as the stack and the words can take them: in the same
    // kinds, vectors as long as they were, truths unchanged (only Numbers and Strings are
    // written back).
    static bool fits(const State& before, const State& after);
    static bool same(const State& a, const State& b);
    // The state with only the elements and texts still in use.
    static void compact(const State& from, State& to);
    void writeValue(Object& value, const State& state, const Cell& cell) const;
    void writeState(DataStack& stack, const State& state) const;

    bool runnable_ = true;
    std::vector<Step> steps_;
    std::vector<SlotStep> compiled_;
    // The places whose truth a test of the compiled cycle leaves, false when the cycle ends.
    std::array<bool, MaxCells> endsFalse_{};
    // The places whose number a step of the compiled cycle may change.
    std::array<bool, MaxCells> writes_{};
    std::vector<Definition*> words_;
    std::vector<Text> literals_;
    // The body's vector literals, compiled, with the interruption checks of a run of each.
    std::vector<std::vector<Step>> parts_;
    std::vector<unsigned long> partChecks_;
    std::vector<uint32_t> pattern_;
    std::vector<uint32_t> taken_;
    // Interruption checks of a round: Until's own, the body's run, and one for each word run.
    unsigned long checksPerRound_ = 2;
    uint64_t cycle_ = 0; // the cycle seen at the last cycle start, or 0
    std::vector<uint32_t> lastBlocks_;
    State buffers_[3];
    // The state read at the last cycle start, from which the parts of a cycle are learnt.
    State previous_;
#ifdef VELK_VERIFY_HEAP
    // In the checking builds no round is skipped: each cycle that could have been is worked
    // out beforehand and compared with what the rounds left.
    bool expecting_ = false;
    State expected_;
#endif
};

} // namespace velk
