// The heap model: first fit, joining of free blocks, both figures, exhaustion.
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

} // namespace
} // namespace velk
