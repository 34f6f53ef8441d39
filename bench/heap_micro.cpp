// Micro-benchmark of the heap model: the requests and frees of a recursive Fibonacci, replayed
// from a list of them, and made at once by the recursion itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/heap_model.hpp"

namespace {

using namespace velk;

// The requests and frees that an interpreter makes running `fib` on a Number, as
//   dup 2 < [ ] [ dup 1 - fib swap 2 - fib + ] ifelse
// does it: each level holds the node of the vector it runs, each operator makes its result
// before its operands go, and a comparison leaves a truth, a String. Every seventh call also
// keeps a block that lives on while the last `kept` of them do, which leaves holes below the
// blocks of the calls after it. They are made through Blocks, which records them or makes them
// on a heap, each request and free from a place of its own with its size known there, as the
// interpreter's are.
template <typename Blocks> class Fibonacci {
  public:
    using Block = typename Blocks::Block;

    Fibonacci(Blocks& blocks, size_t kept) : blocks_(blocks), kept_(kept + 1) {}
    // Each run makes the same requests and frees.
    void run(int n) {
        calls_ = 0;
        keptFirst_ = 0;
        Block result = fib(n, blocks_.request(8));
        for (; keptCount_ > 0; --keptCount_) {
            blocks_.release(kept_[keptFirst_]);
            keptFirst_ = (keptFirst_ + 1) % kept_.size();
        }
        blocks_.release(result);
    }

  private:
    // The result made from two operands, which then go.
    Block operate(Block left, Block right, uint8_t resultBytes) {
        Block result = blocks_.request(resultBytes);
        blocks_.release(right);
        blocks_.release(left);
        return result;
    }
    Block fib(int n, Block argument) {
        Block node = blocks_.request(10);
        Block truth = operate(blocks_.request(8), blocks_.request(8), 43);
        blocks_.release(truth);
        if (n < 2) {
            blocks_.release(node);
            return argument;
        }
        Block first = fib(n - 1, operate(blocks_.request(8), blocks_.request(8), 8));
        Block second = fib(n - 2, operate(argument, blocks_.request(8), 8));
        Block sum = operate(first, second, 8);
        if (++calls_ % 7 == 0) keep(blocks_.request(10));
        blocks_.release(node);
        return sum;
    }
    // The kept blocks are a ring of the last ones, so that keeping one costs the same however
    // many there are.
    void keep(Block block) {
        kept_[(keptFirst_ + keptCount_) % kept_.size()] = block;
        if (++keptCount_ < kept_.size()) return;
        blocks_.release(kept_[keptFirst_]);
        keptFirst_ = (keptFirst_ + 1) % kept_.size();
        --keptCount_;
    }

    Blocks& blocks_;
    std::vector<Block> kept_;
    size_t keptFirst_ = 0;
    size_t keptCount_ = 0;
    unsigned long calls_ = 0;
};

// One request or free of a run, the block named by a slot that holds its address meanwhile.
struct Step {
    uint32_t slot;
    uint8_t bytes;
    bool isRequest;
};

// Writes the requests and frees down, each block a slot, reused once freed.
class Recorder {
  public:
    using Block = uint32_t;
    Block request(uint8_t bytes) {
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
    void release(Block slot) {
        steps_.push_back(Step{slot, bytes_[slot], false});
        freeSlots_.push_back(slot);
    }
    const std::vector<Step>& steps() const { return steps_; }
    uint32_t slots() const { return slots_; }

  private:
    std::vector<Step> steps_;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> freeSlots_;
    uint32_t slots_ = 0;
};

// Makes the requests and frees on a heap that is known to have room for them.
class OnHeap {
  public:
    struct Block {
        uint32_t address;
        uint8_t bytes;
    };
    explicit OnHeap(HeapModel& heap) : heap_(heap) {}
    Block request(uint8_t bytes) { return Block{heap_.take(bytes), bytes}; }
    void release(Block block) { heap_.release(block.address, block.bytes); }

  private:
    HeapModel& heap_;
};

constexpr int Argument = 18;

// The time of one request or free, of `steps` in each iteration.
void countSteps(benchmark::State& state, size_t steps) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps));
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Replays the recorded run once on heap; false when a request is not met.
bool replayFits(HeapModel& heap, const Recorder& recorder, std::vector<uint32_t>& addresses) {
    for (const Step& step : recorder.steps()) {
        if (!step.isRequest)
            heap.release(addresses[step.slot], step.bytes);
        else if ((addresses[step.slot] = heap.take(step.bytes)) == HeapModel::NoSpace)
            return false;
    }
    return true;
}

// The recorded run, replayed from its list; the list's own reading and the choice between a
// request and a free at each step count in the time. Arguments: the heap's size, and how many
// kept blocks live at once.
void RecursionRequestsAndFrees(benchmark::State& state) {
    HeapModel heap(static_cast<uint32_t>(state.range(0)));
    Recorder recorder;
    Fibonacci<Recorder>(recorder, static_cast<size_t>(state.range(1))).run(Argument);
    const std::vector<Step>& steps = recorder.steps();
    std::vector<uint32_t> addresses(recorder.slots());
    if (!replayFits(heap, recorder, addresses)) {
        state.SkipWithError("the run does not fit the heap");
        return;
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
    countSteps(state, steps.size());
}
BENCHMARK(RecursionRequestsAndFrees)
    ->ArgNames({"heap", "kept"})
    ->Args({HeapModel::PalmtopSize, 16})
    ->Args({65536, 16})
    ->Args({65536, 1024});

// The same run made by the recursion itself, as an interpreter makes it: the recursion's own
// calls count in the time. A replay shows beforehand that the run fits, as the requests are
// then not checked.
void RecursionMakingItsRequests(benchmark::State& state) {
    HeapModel heap(static_cast<uint32_t>(state.range(0)));
    auto kept = static_cast<size_t>(state.range(1));
    Recorder recorder;
    Fibonacci<Recorder>(recorder, kept).run(Argument);
    std::vector<uint32_t> addresses(recorder.slots());
    if (!replayFits(heap, recorder, addresses)) {
        state.SkipWithError("the run does not fit the heap");
        return;
    }
    OnHeap blocks(heap);
    Fibonacci<OnHeap> fibonacci(blocks, kept);
    for (auto _ : state) {
        fibonacci.run(Argument);
        benchmark::ClobberMemory();
    }
    if (heap.totalFree() != heap.size()) std::abort();
    countSteps(state, recorder.steps().size());
}
BENCHMARK(RecursionMakingItsRequests)
    ->ArgNames({"heap", "kept"})
    ->Args({HeapModel::PalmtopSize, 16})
    ->Args({65536, 16})
    ->Args({65536, 1024});

} // namespace

BENCHMARK_MAIN();
