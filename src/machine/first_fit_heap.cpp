// FirstFitHeap: the parts of first fit off the path of most requests and frees, and the figures.
#include "machine/first_fit_heap.hpp"

#include <algorithm>

namespace velk {

// One word more than the granules need, never free, so that a run's search may look into the
// next word. A fresh heap is one free run, which every search starts at.
FirstFitHeap::FirstFitHeap(uint32_t size)
    : granules_(size / Granule), partial_(size % Granule), free_(granules_),
      words_(granules_ / WordBits + 1), summary_((words_.size() + WordBits - 1) / WordBits),
      groups_(summary_.size()), noRun_(static_cast<Word>(words_.size() - 1)) {
    if (granules_ > 0) markFreeAcross(0, granules_);
}

void FirstFitHeap::markUsedAcross(uint32_t first, uint32_t count) {
    for (uint32_t granule = first, end = first + count; granule < end;) {
        size_t word = granule / WordBits;
        uint32_t low = granule % WordBits;
        uint32_t length = std::min(WordBits - low, end - granule);
        words_[word] &= ~bitsOf(low, length);
        if (words_[word] == 0) summary_[word / WordBits] &= ~(uint64_t{1} << (word % WordBits));
        granule += length;
    }
}

void FirstFitHeap::markFreeAcross(uint32_t first, uint32_t count) {
    for (uint32_t granule = first, end = first + count; granule < end;) {
        size_t word = granule / WordBits;
        uint32_t low = granule % WordBits;
        uint32_t length = std::min(WordBits - low, end - granule);
        words_[word] |= bitsOf(low, length);
        summary_[word / WordBits] |= uint64_t{1} << (word % WordBits);
        granule += length;
    }
}

// A run that fills a word to its end goes on in the next word if that starts with a free
// granule; a word with no free granule ends every run.
template <typename Visit> void FirstFitHeap::eachFreeRun(Visit visit) const {
    uint32_t start = 0;
    uint32_t length = 0;
    for (size_t word = nextFreeWord(0); word != NoWord; word = nextFreeWord(word + 1)) {
        auto base = static_cast<uint32_t>(word * WordBits);
        uint64_t bits = words_[word];
        while (bits != 0) {
            auto low = static_cast<uint32_t>(std::countr_zero(bits));
            auto ones = static_cast<uint32_t>(std::countr_one(bits >> low));
            if (length > 0 && start + length == base + low) {
                length += ones;
            } else {
                if (length > 0 && visit(start, length)) return;
                start = base + low;
                length = ones;
            }
            if (low + ones == WordBits) break;
            bits &= bitsFrom(low + ones);
        }
    }
    if (length > 0) visit(start, length);
}

uint32_t FirstFitHeap::takeSearching(uint32_t count) {
    uint32_t first = count <= KeptSizes ? takeShort(count) : takeLong(count);
    if (first == NoSpace) return NoSpace;
    reach_ = reach_ > first + count ? reach_ : first + count;
    return first * Granule;
}

uint32_t FirstFitHeap::takeLong(uint32_t count) {
    uint32_t found = NoSpace;
    eachFreeRun([&](uint32_t start, uint32_t length) {
        if (length < count) return false;
        found = start;
        return true;
    });
    if (found != NoSpace) markUsed(found, count);
    return found;
}

// The unused top is found first, from the highest granule that a block has reached down to
// the first one in use. No hole is larger than all of them together: while they add up to no
// more than the unused top, the top is the largest free block, and the holes need not be
// looked at.
uint32_t FirstFitHeap::largestFree() const {
    while (reach_ > 0) {
        uint32_t below = (reach_ - 1) % WordBits + 1; // granules of this word under the reach
        uint64_t bits = words_[(reach_ - 1) / WordBits] << (WordBits - below);
        auto free = static_cast<uint32_t>(std::countl_one(bits));
        reach_ -= free;
        if (free < below) break;
    }
    uint32_t topFree = (granules_ - reach_) * Granule + partial_;
    uint32_t holes = free_ - (granules_ - reach_);
    if (holes * Granule <= topFree) return topFree;
    uint32_t longest = 0;
    eachFreeRun([&](uint32_t, uint32_t length) {
        longest = std::max(longest, length);
        return false;
    });
    return std::max(longest * Granule, topFree);
}

} // namespace velk
