// The heap model: first fit, joining of free blocks, both figures, exhaustion, and the replay
// of loops that repeat themselves.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "machine/heap_model.hpp"

namespace velk {
namespace {

TEST(HeapModel, SizesRoundUpToEightBytes) {
    HeapModel heap(100);
    EXPECT_EQ(heap.allocate(2), 0u);
    EXPECT_EQ(heap.allocate(43), 8u);
    EXPECT_EQ(heap.allocate(8), 56u);
    EXPECT_EQ(heap.totalFree(), 100u - 64u);
}

TEST(HeapModel, FirstFitTakesTheLowestLargeEnoughBlock) {
    HeapModel heap(1000);
    uint32_t a = *heap.allocate(16), b = *heap.allocate(8), c = *heap.allocate(32);
    uint32_t d = *heap.allocate(8);
    heap.release(a, 16); // hole of 16 at 0
    heap.release(c, 32); // hole of 32 at 24
    EXPECT_EQ(heap.allocate(24), 24u) << "the first hole is too small";
    EXPECT_EQ(heap.allocate(16), 0u) << "the lowest hole that fits";
    EXPECT_EQ(heap.allocate(8), 48u) << "the rest of a split block stays free";
    EXPECT_EQ(heap.allocate(8), 64u) << "no hole left: above the highest block";
    (void)b;
    (void)d;
}

TEST(HeapModel, ALargeHeapFindsTheFirstFitFarAboveTheLowestHole) {
    // Ten words of one-granule blocks, with a one-granule hole in every other place of the
    // first eight words and one of two granules across the boundary of the ninth and tenth.
    // The lowest holes are looked at first; a request they cannot meet goes to the tree.
    for (size_t smallHeapWords : {size_t{0}, FirstFitHeap::SmallHeapWords}) {
        HeapModel heap(1 << 20, smallHeapWords);
        for (uint32_t granule = 0; granule < 640; ++granule)
            ASSERT_EQ(heap.allocate(8), granule * 8);
        for (uint32_t granule = 0; granule < 512; granule += 2)
            heap.release(granule * 8, 8);
        heap.release(575 * 8, 8);
        heap.release(576 * 8, 8);
        EXPECT_EQ(heap.allocate(16), 575u * 8) << "the only hole of two granules";
        EXPECT_EQ(heap.allocate(16), 640u * 8) << "none left below the top";
        EXPECT_EQ(heap.allocate(8), 0u) << "the lowest hole of one";
        EXPECT_EQ(heap.largestFree(), (1u << 20) - 642 * 8);
        for (uint32_t granule = 2; granule < 512; granule += 2)
            ASSERT_EQ(heap.allocate(8), granule * 8);
        EXPECT_EQ(heap.allocate(8), 642u * 8) << "every hole is filled";
        heap.release(600 * 8, 8);
        heap.release(3 * 8, 8);
        EXPECT_EQ(heap.allocate(8), 3u * 8);
        EXPECT_EQ(heap.allocate(8), 600u * 8) << "the next hole up, nine words above";
        EXPECT_EQ(heap.allocate(8), 643u * 8);
    }
}

TEST(HeapModel, FreedBlocksJoinTheirNeighboursAndTheTop) {
    HeapModel heap(200);
    uint32_t a = *heap.allocate(8), b = *heap.allocate(8), c = *heap.allocate(8);
    uint32_t d = *heap.allocate(8);
    heap.release(a, 8);
    heap.release(c, 8);
    EXPECT_EQ(heap.totalFree(), 200u - 16u);
    EXPECT_EQ(heap.largestFree(), 200u - 32u);
    heap.release(b, 8); // joins both holes into one of 24
    EXPECT_EQ(heap.allocate(24), 0u);
    heap.release(0, 24);
    heap.release(d, 8); // the top block goes: everything is one free space again
    EXPECT_EQ(heap.totalFree(), 200u);
    EXPECT_EQ(heap.largestFree(), 200u);
}

TEST(HeapModel, ExhaustionLeavesTheHeapAsItWas) {
    HeapModel heap(2000);
    while (heap.allocate(48)) {
    }
    uint32_t free = heap.totalFree();
    EXPECT_LT(free, 48u);
    EXPECT_FALSE(heap.allocate(48));
    EXPECT_EQ(heap.totalFree(), free);
    EXPECT_TRUE(heap.allocate(free)) << "a request that fits the rest is still met";
}

} // namespace
} // namespace velk

namespace velk {
namespace {

// The heap as the palmtop's run time describes it, block by block: the model must give the same
// addresses and figures for any sequence of requests and frees.
class BlockListHeap {
public:
    explicit BlockListHeap(uint32_t size) : size_(size) {}
    std::optional<uint32_t> allocate(uint32_t bytes) {
        uint32_t need = HeapModel::rounded(bytes);
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if (it->second < need) continue;
            uint32_t address = it->first;
            uint32_t rest = it->second - need;
            free_.erase(it);
            if (rest) free_[address + need] = rest;
            return address;
        }
        if (size_ - top_ < need) return std::nullopt;
        top_ += need;
        return top_ - need;
    }
    void release(uint32_t address, uint32_t bytes) {
        free_[address] = HeapModel::rounded(bytes);
        for (auto it = free_.begin(); std::next(it) != free_.end();) {
            auto next = std::next(it);
            if (it->first + it->second == next->first) {
                it->second += next->second;
                free_.erase(next);
            } else {
                ++it;
            }
        }
        auto last = std::prev(free_.end());
        if (last->first + last->second == top_) {
            top_ = last->first;
            free_.erase(last);
        }
    }
    uint32_t totalFree() const {
        uint32_t total = size_ - top_;
        for (const auto& block : free_) total += block.second;
        return total;
    }
    uint32_t largestFree() const {
        uint32_t largest = size_ - top_;
        for (const auto& block : free_) largest = std::max(largest, block.second);
        return largest;
    }

private:
    uint32_t size_;
    uint32_t top_ = 0;
    std::map<uint32_t, uint32_t> free_;
};

TEST(HeapModel, AgreesWithTheBlockByBlockDescription) {
    // Small heaps are searched word by word, large ones through a tree: both are checked at
    // every size, with the tree forced on the small ones.
    for (auto [size, smallHeapWords] : {std::pair{2000u, 64u}, {2001u, 64u}, {7008u, 64u},
                                        {2001u, 0u}, {7008u, 0u}, {100000u, 64u},
                                        {1048576u, 512u}}) {
        HeapModel model(size, smallHeapWords);
        BlockListHeap reference(size);
        std::vector<std::pair<uint32_t, uint32_t>> live;
        uint32_t seed = size;
        auto random = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        const uint32_t sizes[] = {2, 8, 10, 16, 43, 48, 200, 700};
        for (int i = 0; i < 20000; ++i) {
            if (live.empty() || random() % 3 != 0) {
                uint32_t bytes = sizes[random() % 8];
                std::optional<uint32_t> mine = model.allocate(bytes);
                ASSERT_EQ(mine, reference.allocate(bytes)) << "size " << size << " step " << i;
                if (mine) live.emplace_back(*mine, bytes);
            } else {
                size_t which = random() % live.size();
                model.release(live[which].first, live[which].second);
                reference.release(live[which].first, live[which].second);
                live.erase(live.begin() + static_cast<long>(which));
            }
            ASSERT_EQ(model.totalFree(), reference.totalFree()) << "step " << i;
            ASSERT_EQ(model.largestFree(), reference.largestFree()) << "step " << i;
        }
    }
}

// A loop as the interpreter runs one: each round frees and requests blocks through a stack of
// blocks in use, in the same order every round, except in the rounds where it does something
// else. The replaying model must give every address and figure that first fit alone gives.
struct LoopScript {
    // Positive: request that many bytes and push the block; zero or negative: free the block
    // that many places below the top of the stack.
    std::vector<int> steady;
    std::vector<int> other; // a round now and then that differs from the steady ones
    int otherEvery;
    int askEvery; // how often the figures are asked for in the middle of a round
};

void runLoop(uint32_t size, const LoopScript& script, int rounds, bool* replayed) {
    HeapModel model(size);
    FirstFitHeap reference(size);
    std::vector<std::pair<uint32_t, uint32_t>> stack; // address, bytes
    auto request = [&](uint32_t bytes) {
        std::optional<uint32_t> mine = model.allocate(bytes);
        ASSERT_EQ(mine, reference.allocate(bytes));
        if (mine) stack.emplace_back(*mine, bytes);
    };
    auto free = [&](int below) {
        if (stack.size() <= static_cast<size_t>(below)) return;
        auto block = stack.end() - 1 - below;
        model.release(block->first, block->second);
        reference.release(block->first, block->second);
        stack.erase(block);
    };
    // Blocks in use before the loop, with holes between them.
    for (uint32_t bytes : {16u, 48u, 8u, 16u, 8u, 48u, 16u})
        request(bytes);
    free(5);
    free(2);
    model.loopBegins();
    for (int round = 0; round < rounds; ++round) {
        model.checkpoint();
        bool other = script.otherEvery > 0 && round % script.otherEvery == script.otherEvery - 1;
        int step = 0;
        for (int action : other ? script.other : script.steady) {
            if (action > 0)
                request(static_cast<uint32_t>(action));
            else
                free(-action);
            if (script.askEvery > 0 && ++step % script.askEvery == 0 &&
                round % 7 == 3) {
                ASSERT_EQ(model.totalFree(), reference.totalFree()) << "round " << round;
                ASSERT_EQ(model.largestFree(), reference.largestFree()) << "round " << round;
            }
            *replayed = *replayed || model.replaying();
        }
    }
    EXPECT_EQ(model.totalFree(), reference.totalFree());
    EXPECT_EQ(model.largestFree(), reference.largestFree());
}

TEST(HeapModel, ReplaysLoopsWithTheFiguresOfFirstFit) {
    // A counting round: the old test value goes, 1 comes, + makes its result before its operands
    // go, and so on; its values take turns between places in the heap.
    const std::vector<int> counting = {0, 0, 8, 10, 8, 0, 0, 0, 0, 10, 8, 10, 8, 10,
                                       8, 0, 0, 0, 0, 10};
    const std::vector<int> growing = {8, 10, 48, 43, 0, -2};
    const std::vector<int> strings = {0, 43, 10, 43, 0, 0, 48, 10, 8, 10, 0, 0};
    const LoopScript scripts[] = {
        {counting, {}, 0, 0},
        {counting, counting, 0, 5},
        {counting, {0, 43, 10, 8}, 9, 0},
        {strings, {0, 0, 43, 10}, 20, 3},
        {growing, {0, 0, 0, 0, 0, 0}, 30, 0}, // grows, then shrinks back now and then
        {{8, 0, 48, 16, -1, 0}, {}, 0, 2},
    };
    for (uint32_t size : {2000u, 7008u, 1u << 20}) {
        int index = 0;
        for (const LoopScript& script : scripts) {
            SCOPED_TRACE(testing::Message() << "heap " << size << " script " << index++);
            bool replayed = false;
            runLoop(size, script, 3000, &replayed);
            if (script.otherEvery == 0 && script.askEvery == 0) {
                EXPECT_TRUE(replayed) << "a loop that repeats itself is replayed";
            }
        }
    }
}

} // namespace
} // namespace velk
