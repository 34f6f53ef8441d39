// Micro-benchmarks of the interpreter's hot paths.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data_stack.hpp"
#include "core/interpreter.hpp"
#include "dictionary/dictionary.hpp"
#include "machine/emulated_portfolio.hpp"
#include "machine/heap_model.hpp"
#include "primitives/primitive_table.hpp"
#include "reader/reader.hpp"
#include "values/number.hpp"
#include "values/string.hpp"
#include "values/vector.hpp"

namespace {

using namespace velk;

// Keys never come; boxes are not shown.
class QuietFrontEnd : public FrontEnd {
public:
    std::optional<uint8_t> nextKey(const ScreenModel&, const Box*) override { return std::nullopt; }
    void messageBoxShown(const Box&) override {}
    void screenChanged(const ScreenModel&, const Box*) override {}
};

// A started interpreter on a roomy heap.
class Bench {
public:
    explicit Bench(uint32_t heap = 64u << 20) : machine_(frontEnd_, settings(heap)) {
        interpreter_ = std::make_unique<Interpreter>(machine_, std::vector<std::string>{});
        interpreter_->StartUp();
    }
    Interpreter& interpreter() { return *interpreter_; }

private:
    static MachineSettings settings(uint32_t heap) {
        MachineSettings s;
        s.heapBytes = heap;
        return s;
    }
    QuietFrontEnd frontEnd_;
    EmulatedPortfolio machine_;
    std::unique_ptr<Interpreter> interpreter_;
};

void PushAndDrop(benchmark::State& state) {
    Bench bench;
    DataStack& stack = bench.interpreter().dataStack();
    for (auto _ : state) {
        stack.push(makeNumber(Real(42)));
        stack.drop();
    }
}
BENCHMARK(PushAndDrop);

void CloneOfADeepVector(benchmark::State& state) {
    Bench bench;
    auto vector = std::make_unique<Vector>();
    for (int level = 0; level < state.range(0); ++level) {
        auto outer = std::make_unique<Vector>();
        outer->push(makeNumber(Real(level)));
        outer->push(std::move(vector));
        vector = std::move(outer);
    }
    for (auto _ : state) benchmark::DoNotOptimize(vector->clone());
}
BENCHMARK(CloneOfADeepVector)->Arg(10)->Arg(100);

void BinaryOnNumbers(benchmark::State& state) {
    Bench bench;
    Number left(Real(1234)), right(Real(5678));
    for (auto _ : state) benchmark::DoNotOptimize(left.binary(Op::Sum, right));
}
BENCHMARK(BinaryOnNumbers);

void BinaryOnStrings(benchmark::State& state) {
    Bench bench;
    String left("hello, "), right("world");
    for (auto _ : state) {
        benchmark::DoNotOptimize(left.binary(Op::Sum, right));
        benchmark::DoNotOptimize(left.binary(Op::Index, right));
    }
}
BENCHMARK(BinaryOnStrings);

// Reading the tokens of a long source file (numbers, strings, names), loaded from a scratch file.
void ReadTokenOnALongSource(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 2000; ++i) source += std::to_string(i) + " \"text\" 1.5e3 -> {3}\r\n";
    source += "end"; // the end of the file ends the last token
    char name[] = "/tmp/velk-bench-XXXXXX";
    int descriptor = ::mkstemp(name);
    (void)!::write(descriptor, source.data(), source.size());
    ::close(descriptor);
    Bench bench;
    Reader& reader = bench.interpreter().reader();
    size_t tokens = 0;
    for (auto _ : state) {
        reader.startLoading(name);
        while (reader.loading) {
            reader.readToken();
            reader.tokenValue.reset();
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
    for (int i = 0; i < 10000; ++i) {
        auto definition = std::make_unique<Definition>();
        definition->setName("w" + std::to_string(i));
        dictionary.define(std::move(definition));
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&dictionary.lookup("w" + std::to_string(i)));
        benchmark::DoNotOptimize(&dictionary.lookup("nothere"));
        i = (i + 7919) % 10000;
    }
}
BENCHMARK(LookupInTenThousandNames);

// First fit in a heap whose every other block is free: the worst fragmentation for requests
// larger than one hole.
void HeapModelUnderFragmentation(benchmark::State& state) {
    HeapModel heap(static_cast<uint32_t>(state.range(0)));
    std::vector<uint32_t> blocks;
    while (auto block = heap.allocate(8)) blocks.push_back(*block);
    for (size_t i = 0; i < blocks.size(); i += 2) heap.release(blocks[i], 8);
    for (size_t i = 1; i + 1 < blocks.size() && i < 200; i += 2) heap.release(blocks[i], 8);
    for (auto _ : state) {
        auto small = heap.allocate(8);
        auto large = heap.allocate(48);
        if (small) heap.release(*small, 8);
        if (large) heap.release(*large, 48);
        benchmark::DoNotOptimize(heap.largestFree());
    }
}
BENCHMARK(HeapModelUnderFragmentation)->Arg(7008)->Arg(1 << 20)->Arg(1 << 30);

} // namespace

BENCHMARK_MAIN();
