// Micro-benchmark of the heap model: the requests and frees of a recursive Fibonacci.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/heap_model.hpp"

namespace {

using namespace velk;

// One request or free of a run, the block named by a slot that holds its address meanwhile.
struct Step {
    uint32_t slot;
    uint8_t bytes;
    bool isRequest;
};

// The requests and frees that an interpreter makes running `fib` on a Number, as
//   dup 2 < [ ] [ dup 1 - fib swap 2 - fib + ] ifelse
// does it: each level holds the node of the vector it runs, each operator makes its result
// before its operands go, and a comparison leaves a truth, a String. Every seventh call also
// keeps a block that lives on while the last `kept` of them do, which leaves holes below the
// blocks of the calls after it.
class FibonacciRun {
  public:
    FibonacciRun(int n, size_t kept) : kept_(kept) {
        uint32_t result = fib(n, request(8));
        for (uint32_t slot : keptSlots_)
            release(slot);
        release(result);
    }
    const std::vector<Step>& steps() const { return steps_; }
    uint32_t slots() const { return slots_; }

  private:
    uint32_t request(uint8_t bytes) {
        uint32_t slot;
        if (freeSlots_.empty()) {
            slot = slots_++;
            bytes_.push_back(bytes);
        } else {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
            bytes_[slot] = bytes;
        }
        steps_.push_back(Step{slot, bytes, true});
        return slot;
    }
    void release(uint32_t slot) {
        steps_.push_back(Step{slot, bytes_[slot], false});
        freeSlots_.push_back(slot);
    }
    // The result made from two operands, which then go.
    uint32_t operate(uint32_t left, uint32_t right, uint8_t resultBytes) {
        uint32_t result = request(resultBytes);
        release(right);
        release(left);
        return result;
    }
    uint32_t fib(int n, uint32_t argument) {
        uint32_t node = request(10);
        uint32_t truth = operate(request(8), request(8), 43);
        release(truth);
        if (n < 2) {
            release(node);
            return argument;
        }
        uint32_t first = fib(n - 1, operate(request(8), request(8), 8));
        uint32_t second = fib(n - 2, operate(argument, request(8), 8));
        uint32_t sum = operate(first, second, 8);
        if (++calls_ % 7 == 0) {
            keptSlots_.push_back(request(10));
            if (keptSlots_.size() > kept_) {
                release(keptSlots_.front());
                keptSlots_.erase(keptSlots_.begin());
            }
        }
        release(node);
        return sum;
    }

    size_t kept_;
    std::vector<Step> steps_;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> keptSlots_;
    uint32_t slots_ = 0;
    unsigned long calls_ = 0;
};

// Arguments: the heap's size, and how many kept blocks live at once.
void RecursionRequestsAndFrees(benchmark::State& state) {
    HeapModel heap(static_cast<uint32_t>(state.range(0)));
    FibonacciRun run(18, static_cast<size_t>(state.range(1)));
    const std::vector<Step>& steps = run.steps();
    std::vector<uint32_t> addresses(run.slots());
    for (const Step& step : steps) {
        if (!step.isRequest) {
            heap.release(addresses[step.slot], step.bytes);
        } else if ((addresses[step.slot] = heap.take(step.bytes)) == HeapModel::NoSpace) {
            state.SkipWithError("the run does not fit the heap");
            return;
        }
    }
    for (auto _ : state) {
        for (const Step& step : steps) {
            if (step.isRequest)
                addresses[step.slot] = heap.take(step.bytes);
            else
                heap.release(addresses[step.slot], step.bytes);
        }
        benchmark::DoNotOptimize(addresses.data());
        benchmark::ClobberMemory();
    }
    if (heap.totalFree() != heap.size()) std::abort();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps.size()));
    // The time of one request or free.
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(RecursionRequestsAndFrees)
    ->ArgNames({"heap", "kept"})
    ->Args({HeapModel::PalmtopSize, 16})
    ->Args({65536, 16})
    ->Args({65536, 1024});

} // namespace

BENCHMARK_MAIN();
