// The heap model: first fit, joining of free blocks, both figures, exhaustion.
#include <gtest/gtest.h>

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
