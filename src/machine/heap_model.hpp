// HeapModel: the palmtop's heap, kept as a model so that the memory line shows its figures.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace velk {

// Blocks are handed out as the palmtop's run time hands them out: sizes rounded up to 8 bytes,
// the first free block from the lowest address that is large enough, else the space above the
// highest block in use. Freed blocks join their free neighbours, and free space at the top joins
// the unused top. Only the figures matter; no memory is behind the addresses.
class HeapModel {
  public:
    static constexpr uint32_t PalmtopSize = 7008;
    static constexpr uint32_t Granule = 8;

    explicit HeapModel(uint32_t size = PalmtopSize) : size_(size) {}
    HeapModel(const HeapModel&) = delete;
    HeapModel& operator=(const HeapModel&) = delete;

    static constexpr uint32_t rounded(uint32_t bytes) {
        return (bytes + Granule - 1) / Granule * Granule;
    }

    // The address of a new block of at least `bytes`, or nothing when no space is large enough.
    std::optional<uint32_t> allocate(uint32_t bytes);
    // Frees the block at `address` that allocate gave for `bytes`.
    void release(uint32_t address, uint32_t bytes);

    uint32_t totalFree() const;
    uint32_t largestFree() const;
    uint32_t size() const { return size_; }

  private:
    uint32_t size_;
    uint32_t top_ = 0;                  // everything from here to size_ is unused
    std::map<uint32_t, uint32_t> free_; // free blocks below top_: address -> size
};

} // namespace velk
