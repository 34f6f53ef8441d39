// HeapModel: the palmtop's heap as the memory line reports it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "machine/first_fit_heap.hpp"

namespace velk {

class PlainFirstFit;

// Every object is charged, while it lives, a block of its size rounded up to 8 bytes. Up to
// 640 KiB, the palmtop's own heap and the roomier ones alike, the blocks are placed first fit,
// one by one, and the figures are those of the free blocks they leave. Above that a heap is
// roomy: where the blocks lie is not followed, a request fails only when the charges in use and
// its own would exceed the heap, and both figures are the free total, so that a heap of a
// gigabyte costs no host memory beside its few numbers.
class HeapModel {
  public:
    static constexpr uint32_t PalmtopSize = 7008;
    static constexpr uint32_t LargestModelled = FirstFitHeap::LargestSize;
    static constexpr uint32_t Granule = FirstFitHeap::Granule;
    static constexpr uint32_t NoSpace = FirstFitHeap::NoSpace;

    explicit HeapModel(uint32_t size = PalmtopSize);
    ~HeapModel();
    HeapModel(const HeapModel&) = delete;
    HeapModel& operator=(const HeapModel&) = delete;

    static constexpr uint32_t rounded(uint32_t bytes) {
        return (bytes + Granule - 1) / Granule * Granule;
    }
    bool blockByBlock() const { return size_ <= LargestModelled; }

    // The address of a new block of at least `bytes`, or NoSpace when the request cannot be met.
    // (A plain number: an optional that crosses a call is put together in memory and read back,
    // which stalls the path of every value made.)
    uint32_t take(uint32_t bytes) { return takeRounded(rounded(bytes == 0 ? 1 : bytes)); }
    // The same for a size already rounded to granules (and not none), as the sizes of the
    // values are known beforehand: the roomy heap's path is then two instructions and a branch.
    uint32_t takeRounded(uint32_t bytes) {
        if (roomy_) {
            if (bytes > free_) return NoSpace;
            free_ -= bytes;
            return 0;
        }
        return takeBlock(bytes / Granule);
    }
    // Of a roomy heap: whether blocks of these bytes, rounded, could be taken now.
    bool hasRoom(uint32_t bytes) const { return bytes <= free_; }
    // Of a roomy heap that has room for them: takes blocks of these bytes, rounded, as
    // takeRounded would, which then cannot fail.
    uint32_t takeFromRoom(uint32_t bytes) {
        free_ -= bytes;
        return 0;
    }
    std::optional<uint32_t> allocate(uint32_t bytes) {
        uint32_t address = take(bytes);
        return address == NoSpace ? std::nullopt : std::optional<uint32_t>(address);
    }
    // Frees the block at `address` that take gave for `bytes`.
    void release(uint32_t address, uint32_t bytes) {
        releaseRounded(address, rounded(bytes == 0 ? 1 : bytes));
    }
    void releaseRounded(uint32_t address, uint32_t bytes) {
        if (roomy_) {
            free_ += bytes;
            return;
        }
        releaseBlock(address, bytes / Granule);
    }
    // The same with the free of the block inline too, for the loop that frees the elements of a
    // vector, two blocks for each, where the call would cost a third of the free.
    [[gnu::always_inline]] void releaseRoundedInline(uint32_t address, uint32_t bytes) {
        if (roomy_) {
            free_ += bytes;
            return;
        }
        freeBlock(address, bytes / Granule);
    }

    uint32_t totalFree() const;
    uint32_t largestFree() const;
    uint32_t size() const {
        return size_;
    }

  private:
    // The block placed by first fit; the short way of most requests is inline, and a free is
    // out of line, so that the roomy heap's path stays short where it is inlined.
    uint32_t takeBlock(uint32_t count) {
        uint32_t address = blocks_.take(count);
#ifdef VELK_VERIFY_HEAP
        checkTake(count, address);
#endif
        return address;
    }
    void releaseBlock(uint32_t address, uint32_t count);
    void freeBlock(uint32_t address, uint32_t count) {
        blocks_.release(address, count);
#ifdef VELK_VERIFY_HEAP
        checkRelease(address, count);
#endif
    }

    uint32_t size_;
    bool roomy_;
    uint32_t free_;        // of a roomy heap: the bytes that no block in use takes
    FirstFitHeap blocks_;  // of a heap modelled block by block
#ifdef VELK_VERIFY_HEAP
    // In the checking builds every request and free is made on plain first fit as well, and the
    // first answer or figure that differs ends the program.
    std::unique_ptr<PlainFirstFit> reference_;
    void checkTake(uint32_t count, uint32_t address);
    void checkRelease(uint32_t address, uint32_t count);
#endif
};

} // namespace velk
