// FirstFitHeap: the parts of first fit off the path of most requests and frees, and the figures.
#include "machine/first_fit_heap.hpp"

#include <algorithm>

namespace velk {

// One word more than the granules need, never free, so that a run's search may look into the
// next word. A fresh heap is one free run, which every search starts at.
FirstFitHeap::FirstFitHeap(uint32_t size)
    : granules_(size / Granule), partial_(size % Granule), free_(0),
      groups_((granules_ / WordBits + WordBits) / WordBits),
      noRun_(static_cast<Word>(granules_ / WordBits)), startWord_{}, topWord_(0) {
    std::fill_n(words_.begin(), granules_ / WordBits + 1, 0);
    std::fill_n(summary_.begin(), groups_, 0);
    if (granules_ > 0) markFree(0, granules_);
}

// A block lies in one word or runs from a word's top into the next: the words between, which
// only a long block has, are wholly its own.
template <typename Mark>
void FirstFitHeap::forEachWordOf(uint32_t first, uint32_t count, Mark mark) {
    size_t word = first / WordBits;
    size_t last = (first + count - 1) / WordBits;
    uint64_t from = AllBits << (first % WordBits);
    uint64_t to = AllBits >> (WordBits - 1 - (first + count - 1) % WordBits);
    if (word == last) {
        mark(word, from & to);
        return;
    }
    mark(word, from);
    for (size_t between = word + 1; between < last; ++between)
        mark(between, AllBits);
    mark(last, to);
}

void FirstFitHeap::markUsed(uint32_t first, uint32_t count) {
    forEachWordOf(first, count, [this](size_t word, uint64_t mask) { clearBits(word, mask); });
    free_ -= count;
}

void FirstFitHeap::markFree(uint32_t first, uint32_t count) {
    forEachWordOf(first, count, [this](size_t word, uint64_t mask) { setBits(word, mask); });
    free_ += count;
}

void FirstFitHeap::releaseAcross(uint32_t first, uint32_t count) {
    markFree(first, count);
    lowerStarts(lowestStart(first));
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
            bits &= AllBits << (low + ones);
        }
    }
    if (length > 0) visit(start, length);
}

uint32_t FirstFitHeap::takeSearching(uint32_t count) {
    uint32_t first;
    switch (count) {
    case 1: first = takeShort<1>(); break;
    case 2: first = takeShort<2>(); break;
    case 3: first = takeShort<3>(); break;
    case 4: first = takeShort<4>(); break;
    case 5: first = takeShort<5>(); break;
    case 6: first = takeShort<6>(); break;
    case 7: first = takeShort<7>(); break;
    case 8: first = takeShort<8>(); break;
    default: first = takeLong(count); break;
    }
    return first == NoSpace ? NoSpace : first * Granule;
}

// The first granule of a new block of Count granules, or NoSpace, looked for word by word from
// the word of its size, within which take found no run: there only a run from its top on into
// the next word is left. In every word after it a run within the word comes before the one from
// its top (there is always a next word, of zeros at the end).
template <uint32_t Count> uint32_t FirstFitHeap::takeShort() {
    auto word = static_cast<size_t>(startWord_[Count - 1]);
    uint64_t bits = words_[word];
    uint32_t first;
    for (;;) {
        if (Count > 1) {
            auto tail = static_cast<uint32_t>(std::countl_one(bits));
            if (tail != 0 &&
                tail + static_cast<uint32_t>(std::countr_one(words_[word + 1])) >= Count) {
                first = static_cast<uint32_t>((word + 1) * WordBits) - tail;
                markUsed(first, Count);
                break;
            }
        }
        word = nextFreeWord(word + 1);
        if (word == NoWord) {
            raiseStarts(Count, noRun_);
            return NoSpace;
        }
        bits = words_[word];
        uint64_t starts = runStarts(bits, Count);
        if (starts != 0) {
            first = cutLowest(word, bits, starts, Count);
            break;
        }
    }
    raiseStarts(Count, static_cast<Word>(word));
    topWord_ = std::max(topWord_, static_cast<uint32_t>(word + 1));
    return first;
}

uint32_t FirstFitHeap::takeLong(uint32_t count) {
    uint32_t found = NoSpace;
    eachFreeRun([&](uint32_t start, uint32_t length) {
        if (length < count) return false;
        found = start;
        return true;
    });
    if (found == NoSpace) return NoSpace;
    markUsed(found, count);
    topWord_ = std::max(topWord_, (found + count - 1) / WordBits);
    return found;
}

// The unused top is found first, from the top of the highest word that a block may be in down
// to the first granule in use. No hole is larger than all of them together: while they add up
// to no more than the unused top, the top is the largest free block, and the holes need not be
// looked at.
uint32_t FirstFitHeap::largestFree() const {
    uint32_t reach = std::min(granules_, (topWord_ + 1) * WordBits);
    while (reach > 0) {
        uint32_t below = (reach - 1) % WordBits + 1; // granules of this word under the reach
        uint64_t bits = words_[(reach - 1) / WordBits] << (WordBits - below);
        auto free = static_cast<uint32_t>(std::countl_one(bits));
        reach -= free;
        if (free < below) break;
    }
    // The next figures start from the word of the highest block, or higher where a request of
    // a kept size may yet be met without a search.
    uint32_t top = reach == 0 ? 0 : (reach - 1) / WordBits;
    for (size_t size = 0; size < KeptSizes; ++size)
        if (startWord_[size] != noRun_)
            top = std::max(top, static_cast<uint32_t>(startWord_[size]));
    topWord_ = top;
    uint32_t topFree = (granules_ - reach) * Granule + partial_;
    uint32_t holes = free_ - (granules_ - reach);
    if (holes * Granule <= topFree) return topFree;
    uint32_t longest = 0;
    eachFreeRun([&](uint32_t, uint32_t length) {
        longest = std::max(longest, length);
        return false;
    });
    return std::max(longest * Granule, topFree);
}

} // namespace velk
