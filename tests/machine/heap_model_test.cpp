// The heap model: first fit, joining of free blocks, both figures, exhaustion, the roomy heap,
// and agreement with plain first fit.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "machine/heap_model.hpp"
#include "machine/plain_first_fit.hpp"

namespace velk {
namespace {

TEST(HeapModel, SizesRoundUpToEightBytes) {
    HeapModel heap(100);
    EXPECT_EQ(heap.allocate(2), 0u);
    EXPECT_EQ(heap.allocate(43), 8u);
    EXPECT_EQ(heap.allocate(8), 56u);
    EXPECT_EQ(heap.allocate(0), 64u) << "a request of nothing takes a granule";
    EXPECT_EQ(heap.allocate(1), 72u);
    EXPECT_EQ(heap.totalFree(), 100u - 80u);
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
    HeapModel heap(HeapModel::LargestModelled);
    for (uint32_t granule = 0; granule < 640; ++granule)
        ASSERT_EQ(heap.allocate(8), granule * 8);
    for (uint32_t granule = 0; granule < 512; granule += 2)
        heap.release(granule * 8, 8);
    heap.release(575 * 8, 8);
    heap.release(576 * 8, 8);
    EXPECT_EQ(heap.allocate(16), 575u * 8) << "the only hole of two granules";
    EXPECT_EQ(heap.allocate(16), 640u * 8) << "none left below the top";
    EXPECT_EQ(heap.allocate(8), 0u) << "the lowest hole of one";
    EXPECT_EQ(heap.largestFree(), HeapModel::LargestModelled - 642 * 8);
    for (uint32_t granule = 2; granule < 512; granule += 2)
        ASSERT_EQ(heap.allocate(8), granule * 8);
    EXPECT_EQ(heap.allocate(8), 642u * 8) << "every hole is filled";
    heap.release(600 * 8, 8);
    heap.release(3 * 8, 8);
    EXPECT_EQ(heap.allocate(8), 3u * 8);
    EXPECT_EQ(heap.allocate(8), 600u * 8) << "the next hole up, nine words above";
    EXPECT_EQ(heap.allocate(8), 643u * 8);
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

TEST(HeapModel, TheTopJoinsHolesAcrossWords) {
    // A hole of 150 granules below the top block, reaching over three words of the bitmap,
    // goes into the unused top with it.
    HeapModel heap(2001);
    uint32_t low = *heap.allocate(8);
    uint32_t hole = *heap.allocate(1200);
    uint32_t top = *heap.allocate(16);
    heap.release(hole, 1200);
    EXPECT_EQ(heap.largestFree(), 1200u) << "the hole, larger than the top";
    heap.release(top, 16);
    EXPECT_EQ(heap.totalFree(), 2001u - 8u);
    EXPECT_EQ(heap.largestFree(), 2001u - 8u) << "with the byte above the last granule";
    EXPECT_EQ(heap.allocate(2000 - 8), 8u) << "all of it one block above the first";
    heap.release(8, 2000 - 8);
    heap.release(low, 8);
    EXPECT_EQ(heap.largestFree(), 2001u);
}

TEST(HeapModel, TheTopIsFoundAboveABlockMetWhereTheLastOfItsSizeWas) {
    // Three words of one-granule blocks; in the fourth, a block of eight granules above seven
    // holes. Once both go, the fourth word is free, yet the next block of eight is met there
    // without a search, above every block that the last figures saw.
    HeapModel heap(2048);
    for (uint32_t granule = 0; granule < 200; ++granule)
        ASSERT_EQ(heap.allocate(8), granule * 8);
    for (uint32_t granule = 192; granule < 199; ++granule)
        heap.release(granule * 8, 8);
    ASSERT_EQ(heap.allocate(64), 200u * 8);
    heap.release(199 * 8, 8);
    heap.release(200 * 8, 64);
    EXPECT_EQ(heap.largestFree(), 2048u - 192 * 8);
    EXPECT_EQ(heap.allocate(64), 192u * 8);
    EXPECT_EQ(heap.largestFree(), 2048u - 200 * 8);
}

TEST(HeapModel, ExhaustionLeavesTheHeapAsItWas) {
    for (uint32_t size : {2000u, 2001u, HeapModel::LargestModelled + 1}) {
        HeapModel heap(size);
        while (heap.allocate(48)) {
        }
        uint32_t free = heap.totalFree();
        EXPECT_LT(free, 48u) << size;
        EXPECT_FALSE(heap.allocate(48)) << size;
        EXPECT_EQ(heap.totalFree(), free) << size;
        EXPECT_EQ(heap.largestFree(), free) << size;
        EXPECT_TRUE(heap.allocate(free / 8 * 8)) << "a request that fits the rest is still met";
    }
}

TEST(HeapModel, BeyondSixHundredFortyKibibytesTheHeapIsRoomy) {
    struct Case {
        uint32_t size;
        bool blockByBlock;
    };
    for (Case c : {Case{2000, true}, Case{HeapModel::PalmtopSize, true},
                   Case{HeapModel::LargestModelled, true},
                   Case{HeapModel::LargestModelled + 1, false}, Case{1u << 30, false}}) {
        HeapModel heap(c.size);
        EXPECT_EQ(heap.blockByBlock(), c.blockByBlock) << c.size;
        EXPECT_EQ(heap.size(), c.size);
        EXPECT_EQ(heap.totalFree(), c.size);
        EXPECT_EQ(heap.largestFree(), c.size);
    }
}

TEST(HeapModel, ARoomyHeapChargesEveryBlockAndNothingElse) {
    const uint32_t size = HeapModel::LargestModelled + 1;
    HeapModel heap(size);
    // Every other block of one granule given back: block by block the largest free block would
    // be the rest above them, here it is all that is free.
    std::vector<uint32_t> kept;
    for (int i = 0; i < 1000; ++i) {
        uint32_t address = heap.take(i % 2 == 0 ? 8 : 43);
        ASSERT_NE(address, HeapModel::NoSpace);
        if (i % 2 == 0)
            kept.push_back(address);
        else
            heap.release(address, 43);
    }
    EXPECT_EQ(heap.totalFree(), size - 500 * 8);
    EXPECT_EQ(heap.largestFree(), size - 500 * 8);
    EXPECT_TRUE(heap.allocate(size - 500 * 8 - 1)) << "the rest, rounded, fits the budget";
    EXPECT_EQ(heap.totalFree(), 1u);
    EXPECT_EQ(heap.take(0), HeapModel::NoSpace) << "even a granule is past the budget";
    heap.release(0, size - 500 * 8 - 1);
    for (uint32_t address : kept)
        heap.release(address, 8);
    EXPECT_EQ(heap.totalFree(), size);
    EXPECT_EQ(heap.largestFree(), size);
    EXPECT_EQ(heap.take(size), HeapModel::NoSpace) << "rounded up, the whole heap is too much";
    EXPECT_NE(heap.take(size - 1), HeapModel::NoSpace);
    EXPECT_EQ(heap.totalFree(), 1u);
}

// The heap as the palmtop's run time describes it, a list of free blocks: the model must give
// the same addresses and figures for any sequence of requests and frees.
class BlockListHeap {
  public:
    explicit BlockListHeap(uint32_t size) : size_(size) {}
    std::optional<uint32_t> allocate(uint32_t bytes) {
        uint32_t need = HeapModel::rounded(bytes == 0 ? 1 : bytes);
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
        auto [it, added] = free_.emplace(address, HeapModel::rounded(bytes == 0 ? 1 : bytes));
        if (auto next = std::next(it);
            next != free_.end() && it->first + it->second == next->first) {
            it->second += next->second;
            free_.erase(next);
        }
        if (it != free_.begin()) {
            auto previous = std::prev(it);
            if (previous->first + previous->second == it->first) {
                previous->second += it->second;
                free_.erase(it);
                it = previous;
            }
        }
        if (it->first + it->second == top_) {
            top_ = it->first;
            free_.erase(it);
        }
    }
    uint32_t totalFree() const {
        uint32_t total = size_ - top_;
        for (const auto& block : free_)
            total += block.second;
        return total;
    }
    uint32_t largestFree() const {
        uint32_t largest = size_ - top_;
        for (const auto& block : free_)
            largest = std::max(largest, block.second);
        return largest;
    }

  private:
    uint32_t size_;
    uint32_t top_ = 0;
    std::map<uint32_t, uint32_t> free_;
};

// Requests and frees as an interpreter makes them, on the model, on plain first fit (which the
// checking builds compare with at every step) and on the list of free blocks: the heap fills up
// in bursts, with blocks freed mostly near the top of the stack of blocks in use and now and
// then anywhere, and empties again. Every address is compared, and the figures after every step
// on the small heaps and every few steps on the larger ones, whose figures plain first fit works
// out granule by granule.
TEST(HeapModel, AgreesWithPlainFirstFitAndTheListOfFreeBlocks) {
    struct Case {
        uint32_t size;
        int steps;
        int figuresEvery; // steps between comparisons of the figures
    };
    for (Case c : {Case{2000, 20000, 1}, Case{2001, 20000, 1}, Case{7008, 40000, 1},
                   Case{65536, 60000, 4}, Case{HeapModel::LargestModelled, 150000, 256}}) {
        SCOPED_TRACE(testing::Message() << "heap " << c.size);
        HeapModel model(c.size);
        PlainFirstFit plain(c.size);
        BlockListHeap list(c.size);
        std::vector<std::pair<uint32_t, uint32_t>> live; // address, bytes
        uint32_t seed = c.size;
        auto random = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        // One to six granules, as the interpreter asks for, and now and then more.
        const uint32_t sizes[] = {0, 2, 8, 10, 16, 43, 48, 8, 10, 43, 200, 700};
        bool filling = true;
        for (int step = 0; step < c.steps; ++step) {
            if (random() % 1000 == 0) filling = !filling;
            if (live.empty() || random() % 8 < (filling ? 6u : 2u)) {
                uint32_t bytes = sizes[random() % 64 == 0 ? 10 + random() % 2 : random() % 10];
                uint32_t address = model.take(bytes);
                std::optional<uint32_t> expected = list.allocate(bytes);
                ASSERT_EQ(address, expected.value_or(HeapModel::NoSpace)) << "step " << step;
                ASSERT_EQ(plain.take(HeapModel::rounded(bytes == 0 ? 1 : bytes) / 8), address);
                if (expected)
                    live.emplace_back(address, bytes);
                else
                    filling = false;
            } else {
                size_t below = random() % 16 == 0 ? random() % live.size() : random() % 3;
                size_t which = live.size() - 1 - std::min(below, live.size() - 1);
                auto [address, bytes] = live[which];
                model.release(address, bytes);
                list.release(address, bytes);
                ASSERT_TRUE(plain.release(address, HeapModel::rounded(bytes == 0 ? 1 : bytes) / 8));
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(which));
            }
            if (step % c.figuresEvery != 0) continue;
            ASSERT_EQ(model.totalFree(), list.totalFree()) << "step " << step;
            ASSERT_EQ(model.largestFree(), list.largestFree()) << "step " << step;
            ASSERT_EQ(plain.totalFree(), list.totalFree()) << "step " << step;
            ASSERT_EQ(plain.largestFree(), list.largestFree()) << "step " << step;
        }
    }
}

} // namespace
} // namespace velk
