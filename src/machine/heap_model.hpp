// HeapModel: the palmtop's heap, kept as a model so that the memory line shows its figures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velk {

// Blocks are handed out as the palmtop's run time hands them out: sizes rounded up to 8 bytes,
// the first free block from the lowest address that is large enough, else the space above the
// highest block in use. Freed blocks join their free neighbours, and free space at the top joins
// the unused top. Only the figures matter; no memory is behind the addresses.
//
// The heap is kept as one bit per 8-byte granule, in 64-bit words. A free block is a maximal run
// of free granules, so the first block large enough is the leftmost run that long. A small heap
// (the palmtop's has 14 words) is simply searched word by word. A large one has a tree above its
// words that knows for every range its longest free run and the free runs at its two ends: the
// tree finds the leftmost run in one descent and gives both figures at its root, so every
// operation costs the height of the tree, however fragmented the heap, up to a gigabyte.
class HeapModel {
public:
    static constexpr uint32_t PalmtopSize = 7008;
    static constexpr uint32_t Granule = 8;

    // A heap of more than this many words of granules is searched through the tree.
    static constexpr size_t SmallHeapWords = 64;

    explicit HeapModel(uint32_t size = PalmtopSize, size_t smallHeapWords = SmallHeapWords);
    HeapModel(const HeapModel&) = delete;
    HeapModel& operator=(const HeapModel&) = delete;

    static constexpr uint32_t rounded(uint32_t bytes) {
        return (bytes + Granule - 1) / Granule * Granule;
    }

    // The address of a new block of at least `bytes`, or nothing when no space is large enough.
    std::optional<uint32_t> allocate(uint32_t bytes);
    // Frees the block at `address` that allocate gave for `bytes`.
    void release(uint32_t address, uint32_t bytes);

    uint32_t totalFree() const { return freeGranules_ * Granule + partial_; }
    uint32_t largestFree() const;
    uint32_t size() const { return size_; }

private:
    // Free runs of a range of granules, counted in granules.
    struct Runs {
        uint32_t length = 0; // granules in the range
        uint32_t head = 0;   // free run at the range's low end
        uint32_t tail = 0;   // free run at its high end
        uint32_t longest = 0;
        friend bool operator==(const Runs&, const Runs&) = default;
    };
    static Runs join(const Runs& low, const Runs& high);
    Runs wordRuns(size_t word) const;
    void mark(uint32_t first, uint32_t count, bool free);
    void update(size_t word);
    uint32_t leftmostRun(uint32_t count) const;
    std::optional<uint32_t> firstRunBySearch(uint32_t count) const;
    Runs allRunsBySearch() const;

    uint32_t size_;
    uint32_t granules_;
    uint32_t partial_; // bytes above the last whole granule, free but never large enough
    uint32_t freeGranules_;
    std::vector<uint64_t> words_; // bit set: granule free
    bool searched_;               // a small heap: no tree
    mutable size_t lowestFreeWord_ = 0; // no free granule below this word
    size_t leaves_ = 0;           // leaf count of the tree, a power of two
    std::vector<Runs> tree_;      // node i has children 2i and 2i + 1; leaves from leaves_
};

} // namespace velk
