// PlainFirstFit: first fit granule by granule, slow and plainly right, to check the heap model by.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velk {

// Every granule of the heap is in use or free, and a request takes the lowest run of free
// granules that is long enough. The unused top is no more than the free run that reaches the end,
// so it joins whatever is freed next to it without being told.
class PlainFirstFit {
  public:
    static constexpr uint32_t Granule = 8;
    static constexpr uint32_t NoSpace = UINT32_MAX;

    explicit PlainFirstFit(uint32_t size)
        : granules_(size / Granule), partial_(size % Granule), free_(granules_), store_(granules_),
          inUse_(store_.data()) {}
    PlainFirstFit(const PlainFirstFit&) = delete;
    PlainFirstFit& operator=(const PlainFirstFit&) = delete;

    // The address of a new block of `count` granules, or NoSpace.
    uint32_t take(uint32_t count) {
        uint32_t run = 0;
        bool seenFree = false;
        for (uint32_t granule = firstFree_; granule < granules_; ++granule) {
            if (inUse_[granule]) {
                run = 0;
                continue;
            }
            if (!seenFree) firstFree_ = granule;
            seenFree = true;
            if (++run < count) continue;
            uint32_t first = granule + 1 - count;
            std::fill_n(inUse_ + first, count, uint8_t{1});
            free_ -= count;
            return first * Granule;
        }
        return NoSpace;
    }
    // Frees the block of `count` granules at `address`; false when any of them was free already.
    bool release(uint32_t address, uint32_t count) {
        uint32_t first = address / Granule;
        if (address % Granule != 0 || first + count > granules_) return false;
        for (uint32_t granule = first; granule < first + count; ++granule) {
            if (!inUse_[granule]) return false;
            inUse_[granule] = 0;
        }
        firstFree_ = std::min(firstFree_, first);
        free_ += count;
        return true;
    }
    uint32_t totalFree() const { return free_ * Granule + partial_; }
    // The bytes above the last whole granule belong to the free run that reaches the end. It is
    // asked for at every memory line, so eight granules that are all free or all in use are
    // passed at once.
    uint32_t largestFree() const {
        constexpr uint64_t AllInUse = 0x0101010101010101;
        uint32_t largest = 0;
        uint32_t run = 0;
        uint32_t granule = 0;
        auto single = [&](uint32_t at) {
            run = inUse_[at] ? 0 : run + 1;
            largest = std::max(largest, run);
        };
        for (; granule + 8 <= granules_; granule += 8) {
            uint64_t eight;
            std::memcpy(&eight, inUse_ + granule, sizeof eight);
            if (eight == 0) {
                run += 8;
                largest = std::max(largest, run);
            } else if (eight == AllInUse) {
                run = 0;
            } else {
                for (uint32_t at = granule; at < granule + 8; ++at)
                    single(at);
            }
        }
        for (; granule < granules_; ++granule)
            single(granule);
        return std::max(largest * Granule, run * Granule + partial_);
    }

  private:
    uint32_t granules_;
    uint32_t partial_;
    uint32_t free_;          // free granules
    uint32_t firstFree_ = 0; // no free granule below this one
    // One byte a granule, 1 while it is in use: read through a plain pointer, so that the checking
    // builds, which are not optimised, go through it quickly.
    std::vector<uint8_t> store_;
    uint8_t* inUse_;
};

} // namespace velk
