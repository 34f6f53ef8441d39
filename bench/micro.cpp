// Micro-benchmarks of the interpreter's hot paths.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data_stack.hpp"
#include "core/interpreter.hpp"
#include "core/real.hpp"
#include "dictionary/dictionary.hpp"
#include "machine/emulated_portfolio.hpp"
#include "machine/heap_model.hpp"
#include "reader/reader.hpp"
#include "values/protocol.hpp"

namespace {

using namespace velk;

// Keys come from a script; boxes are not shown.
class QuietFrontEnd : public FrontEnd {
  public:
    // Hands out the script one byte at a time and answers nullopt once it is used up, which
    // Bench::type relies on to come back from runSteps.
    std::optional<uint8_t> nextKey(const ScreenModel&, const Box*) override {
        if (next >= keys.size()) return std::nullopt;
        return static_cast<uint8_t>(keys[next++]);
    }
    std::string keys;
    size_t next = 0;
    void messageBoxShown(const Box&) override {}
    void screenChanged(const ScreenModel&, const Box*) override {}
};

// A started interpreter on a roomy heap.
class Bench {
  public:
    // The default of 64 MiB is well above the 640 KiB up to which the heap places each block, so
    // benchmarks that name no size run on a heap that keeps only its total.
    explicit Bench(uint32_t heap = 64u << 20) : machine_(frontEnd_, settings(heap)) {
        interpreter_ = std::make_unique<Interpreter>(machine_, std::vector<std::string>{});
        interpreter_->StartUp();
    }
    Interpreter& interpreter() { return *interpreter_; }
    // Runs the steps of the keys until they are used up.
    void type(const std::string& keys) {
        // The new keys replace the old ones and reading starts again at the first, while the
        // interpreter stays the same, so what earlier keys defined is still there.
        frontEnd_.keys = keys;
        frontEnd_.next = 0;
        interpreter_->runSteps();
    }

  private:
    static MachineSettings settings(uint32_t heap) {
        MachineSettings s;
        s.heapBytes = heap;
        return s;
    }
    // The order of these members matters: the machine is built on the front end and the
    // interpreter on the machine, and they are destroyed in reverse.
    QuietFrontEnd frontEnd_;
    EmulatedPortfolio machine_;
    std::unique_ptr<Interpreter> interpreter_;
};

void PushAndDrop(benchmark::State& state) {
    Bench bench(static_cast<uint32_t>(state.range(0)));
    DataStack& stack = bench.interpreter().dataStack();
    Charges& charges = bench.interpreter().charges();
    for (auto _ : state) {
        stack.push(Value::number(charges, Real(42)));
        stack.drop();
    }
}
BENCHMARK(PushAndDrop)->Arg(65536)->Arg(64 << 20);

// The first argument is the depth, the second the heap's size. Each level wraps the vector so far
// behind a number: depth 2 gives [ 1 [ 0 [ ] ] ].
void CloneOfADeepVector(benchmark::State& state) {
    Bench bench(static_cast<uint32_t>(state.range(1)));
    Charges& charges = bench.interpreter().charges();
    Value vector = VectorBuilder(charges, 0).finish();
    for (int level = 0; level < state.range(0); ++level) {
        VectorBuilder outer(charges, 2);
        outer.append(Value::number(charges, Real(level)));
        outer.append(std::move(vector));
        vector = outer.finish();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vector.clone(charges));
}
// On 65536 bytes a clone copies every level; on 64 << 20 it shares the elements and is charged
// their sum at once, so the two sizes time different ways through the code.
BENCHMARK(CloneOfADeepVector)->Args({10, 65536})->Args({100, 65536})->Args({100, 64 << 20});

void BinaryOnNumbers(benchmark::State& state) {
    Bench bench;
    Context& context = bench.interpreter().context();
    Value left = Value::number(context.charges(), Real(1234));
    Value right = Value::number(context.charges(), Real(5678));
    // Both operands outlive the loop and each result is a temporary that goes at the end of its
    // statement, so results do not pile up on the heap.
    for (auto _ : state)
        benchmark::DoNotOptimize(binary(context, Op::Sum, left, right));
}
BENCHMARK(BinaryOnNumbers);

// Quotients that the 40-bit format does not hold, so that each is rounded from the exact one.
void QuotientsRounded(benchmark::State& state) {
    Real divisor(7);
    Real dividend(1);
    for (auto _ : state) {
        Real quotient = dividend / divisor;
        benchmark::DoNotOptimize(quotient);
        // Moving the dividend on, 1/7 then 2/7 then 3/7, keeps the loop from repeating one
        // division; this addition counts in the time too.
        dividend = dividend + Real(1);
    }
}
BENCHMARK(QuotientsRounded);

void BinaryOnStrings(benchmark::State& state) {
    Bench bench;
    Context& context = bench.interpreter().context();
    Value left = Value::string(context.charges(), "hello, ");
    Value right = Value::string(context.charges(), "world");
    for (auto _ : state) {
        benchmark::DoNotOptimize(binary(context, Op::Sum, left, right));
        benchmark::DoNotOptimize(binary(context, Op::Index, left, right));
    }
}
BENCHMARK(BinaryOnStrings);

// Whole steps of a program: a recursive Fibonacci through ifelse, typed as keys.
void FibonacciSteps(benchmark::State& state) {
    Bench bench(static_cast<uint32_t>(state.range(0)));
    // Typed once, before the timing. The name fib is first defined as 0, so it exists by the time
    // the vector that mentions it is typed, and then gets that vector as its value.
    bench.type("{21} \"display\" -> 0 display {32} \"+\" -> {33} \"-\" -> {37} \"<\" -> "
               "{11} \"dup\" -> {4} \"swap\" -> {7} \"ifelse\" -> {3} \"drop\" -> "
               "0 \"fib\" -> [ dup 2 < [ ] [ dup 1 - fib swap 2 - fib + ] ifelse ] 'fib' -> ");
    uint64_t calls = 0;
    for (auto _ : state) {
        // The drop removes the result, so each iteration starts from the same stack.
        bench.type("20 fib drop ");
        // A call for n below 2 counts as 1, any other as 1 plus the calls for n - 1 and n - 2: 3
        // for fib 2, 5 for fib 3, 21891 for fib 20.
        calls += 21891; // the calls of fib 20
    }
    state.SetItemsProcessed(static_cast<int64_t>(calls));
}
BENCHMARK(FibonacciSteps)->Arg(65536)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Reading the tokens of a long source file (numbers, strings, names), loaded from a scratch file.
void ReadTokenOnALongSource(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 2000; ++i)
        source += std::to_string(i) + " \"text\" 1.5e3 -> {3}\r\n";
    source += "end"; // the end of the file ends the last token
    // A writable array, since mkstemp puts the real name in place of the X's; startLoading and
    // unlink then use that name.
    char name[] = "/tmp/velk-bench-XXXXXX";
    int descriptor = ::mkstemp(name);
    (void)!::write(descriptor, source.data(), source.size());
    ::close(descriptor);
    Bench bench;
    Reader& reader = bench.interpreter().reader();
    size_t tokens = 0;
    for (auto _ : state) {
        // Each iteration loads the file afresh, as the inner loop ends only when loading has
        // turned false. Tokens are read but no steps are run.
        reader.startLoading(name);
        while (reader.loading) {
            reader.readToken();
            reader.tokenValue = Value();
            ++tokens;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(tokens));
    ::unlink(name);
}
BENCHMARK(ReadTokenOnALongSource);

void LookupInTenThousandNames(benchmark::State& state) {
    Bench bench;
    Dictionary& dictionary = bench.interpreter().dictionary();
    // Ten thousand definitions at 16 bytes each are already 160000 bytes, more than a 65536-byte
    // heap holds, hence the default roomy one.
    for (int i = 0; i < 10000; ++i) {
        auto definition = std::make_unique<Definition>(bench.interpreter().charges());
        definition->setName("w" + std::to_string(i));
        dictionary.define(std::move(definition));
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&dictionary.lookup("w" + std::to_string(i)));
        benchmark::DoNotOptimize(&dictionary.lookup("nothere"));
        // 7919 and 10000 share no factor, so i goes 0, 7919, 5838, 3757 and meets every name once
        // before it repeats, without walking them in the order of definition.
        i = (i + 7919) % 10000;
    }
}
BENCHMARK(LookupInTenThousandNames);

// First fit in a heap whose every other block is free: the worst fragmentation for requests
// larger than one hole.
void HeapModelUnderFragmentation(benchmark::State& state) {
    HeapModel heap(static_cast<uint32_t>(state.range(0)));
    std::vector<uint32_t> blocks;
    // Fills the heap with 8-byte blocks until a request is not met, so that the only free room is
    // what the next two loops open.
    while (auto block = heap.allocate(8))
        blocks.push_back(*block);
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.release(blocks[i], 8);
    // Also frees the odd blocks up to index 199. With the even ones gone already, blocks 0 to 200
    // are then all free, and beyond them free and taken blocks alternate.
    for (size_t i = 1; i + 1 < blocks.size() && i < 200; i += 2)
        heap.release(blocks[i], 8);
    for (auto _ : state) {
        // Both blocks are held together before either goes back, so the large request is met with
        // the small one in place; releasing both restores the free room for the next iteration.
        auto small = heap.allocate(8);
        auto large = heap.allocate(48);
        if (small) heap.release(*small, 8);
        if (large) heap.release(*large, 48);
        benchmark::DoNotOptimize(heap.largestFree());
    }
}
// Only the 7008-byte heap is small enough to place each block; the two larger ones keep a total,
// so holes play no part there.
BENCHMARK(HeapModelUnderFragmentation)->Arg(7008)->Arg(1 << 20)->Arg(1 << 30);

} // namespace

BENCHMARK_MAIN();
