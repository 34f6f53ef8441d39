// FirstFitHeap: first fit and joining of free blocks, with the unused top apart and the free
// blocks below it as runs of bits.
#include "machine/first_fit_heap.hpp"

#include <algorithm>
#include <bit>

namespace velk {

namespace {
constexpr uint32_t WordBits = FirstFitHeap::WordBits;

// The longest run of set bits in a word, run by run (a word holds few).
uint32_t longestRun(uint64_t bits) {
    uint32_t longest = 0;
    while (bits) {
        bits >>= std::countr_zero(bits);
        auto run = static_cast<uint32_t>(std::countr_one(bits));
        longest = std::max(longest, run);
        if (run == WordBits) break;
        bits >>= run;
    }
    return longest;
}

uint64_t bitsBetween(uint32_t low, uint32_t high) { // bits low to high - 1 of a word
    uint64_t upTo = high == WordBits ? ~uint64_t{0} : (uint64_t{1} << high) - 1;
    return upTo & ~((uint64_t{1} << low) - 1);
}
} // namespace

namespace {
size_t wordsOf(uint32_t granules) {
    return (granules + WordBits - 1) / WordBits;
}
size_t leavesOf(size_t words, size_t smallHeapWords) {
    return words <= smallHeapWords ? 0 : std::bit_ceil(std::max<size_t>(words, 1));
}
} // namespace

// One word more than the granules need, so that a search may look past the last. A fresh heap
// has no free block below its top: the bitmap and the tree start as zeros.
FirstFitHeap::FirstFitHeap(uint32_t size, size_t smallHeapWords)
    : size_(size), granules_(size / Granule), partial_(size % Granule),
      words_(wordsOf(size / Granule) + 1), searched_(wordsOf(size / Granule) <= smallHeapWords),
      leaves_(leavesOf(wordsOf(size / Granule), smallHeapWords)),
      leafDepth_(leaves_ == 0 ? 0 : static_cast<unsigned>(std::countr_zero(leaves_))),
      tree_(2 * leaves_) {}

// The bits past the last granule are never set, so a run never reaches beyond the heap.
FirstFitHeap::Runs FirstFitHeap::wordRuns(size_t word) const {
    uint64_t bits = words_[word];
    Runs runs;
    runs.head = static_cast<uint32_t>(std::countr_one(bits));
    runs.tail = static_cast<uint32_t>(std::countl_one(bits));
    runs.longest = longestRun(bits);
    return runs;
}

void FirstFitHeap::update(size_t word) {
    if (searched_) return;
    if (pending_ > 0 && pendingWords_[pending_ - 1] == word) return;
    if (pending_ == PendingLimit) bringTreeUpToDate();
    pendingWords_[pending_++] = static_cast<uint32_t>(word);
}

// The words are taken in one after the other, each as if it alone had changed: the tree stays
// true to the runs of the words it has taken in.
void FirstFitHeap::bringTreeUpToDate() const {
    for (size_t i = 0; i < pending_; ++i) {
        size_t node = leaves_ + pendingWords_[i];
        tree_[node] = wordRuns(pendingWords_[i]);
        // Once a range's runs come out as they were, nothing above it changes either.
        for (unsigned childDepth = leafDepth_; node > 1; --childDepth) {
            node /= 2;
            uint32_t length = nodeLength(childDepth);
            Runs joined = join(tree_[2 * node], length, tree_[2 * node + 1], length);
            if (joined == tree_[node]) break;
            tree_[node] = joined;
        }
    }
    pending_ = 0;
}

void FirstFitHeap::mark(uint32_t first, uint32_t count, bool free) {
    if (free) lowestHoleWord_ = std::min<size_t>(lowestHoleWord_, first / WordBits);
    uint32_t offset = first % WordBits;
    if (offset + count <= WordBits) {
        // Within one word, as every block of a value or node is unless it crosses a word.
        size_t word = first / WordBits;
        uint64_t bits = bitsBetween(offset, offset + count);
        if (free)
            words_[word] |= bits;
        else
            words_[word] &= ~bits;
        update(word);
        return;
    }
    uint32_t end = first + count;
    for (uint32_t granule = first; granule < end;) {
        size_t word = granule / WordBits;
        uint32_t low = granule % WordBits;
        uint32_t high = std::min(WordBits, low + (end - granule));
        if (free)
            words_[word] |= bitsBetween(low, high);
        else
            words_[word] &= ~bitsBetween(low, high);
        update(word);
        granule += high - low;
    }
}

// The first granule of the leftmost free run of at least count granules; the root says there
// is one. A run within one half lies in it; one across the middle starts with the lower half's
// free tail.
uint32_t FirstFitHeap::leftmostRunInTree(uint32_t count) const {
    size_t node = 1;
    uint32_t start = 0;
    for (unsigned childDepth = 1; node < leaves_; ++childDepth) {
        const Runs& low = tree_[2 * node];
        const Runs& high = tree_[2 * node + 1];
        uint32_t lowLength = nodeLength(childDepth);
        if (low.longest >= count) {
            node = 2 * node;
        } else if (low.tail + high.head >= count) {
            return start + lowLength - low.tail;
        } else {
            start += lowLength;
            node = 2 * node + 1;
        }
    }
    uint64_t bits = words_[node - leaves_];
    uint64_t starts = bits;
    for (uint32_t i = 1; i < count; ++i)
        starts &= bits >> i;
    return start + static_cast<uint32_t>(std::countr_zero(starts));
}

// The first granule of a run of count granules, at most a word's, that starts in this word and
// may reach into the next, or NoSpace. The starts are the bits that stay set when the word is
// and-ed with itself moved down by 1 to count - 1 places, the next word's low bits moving in
// from above. The word must lie below the top: there is always a word after it.
uint32_t FirstFitHeap::firstRunInWord(size_t word, uint32_t count) const {
    uint64_t bits = words_[word];
    uint64_t next = words_[word + 1];
    uint64_t starts = bits;
    for (uint32_t shift = 1; shift < count && starts; ++shift)
        starts &= (bits >> shift) | (next << (WordBits - shift));
    if (!starts) return NoSpace;
    return static_cast<uint32_t>(word * WordBits) + static_cast<uint32_t>(std::countr_zero(starts));
}

// The leftmost run word by word.
uint32_t FirstFitHeap::firstRunBySearch(uint32_t count) const {
    size_t lastWord = top_ / WordBits; // holes lie below the top
    while (lowestHoleWord_ <= lastWord && words_[lowestHoleWord_] == 0)
        ++lowestHoleWord_;
    if (count > WordBits) {
        uint32_t run = 0;
        for (uint32_t granule = 0; granule < top_; ++granule) {
            run = isFree(granule) ? run + 1 : 0;
            if (run == count) return granule + 1 - count;
        }
        return NoSpace;
    }
    for (size_t word = lowestHoleWord_; word <= lastWord; ++word) {
        if (words_[word] == 0) continue;
        if (uint32_t start = firstRunInWord(word, count); start != NoSpace) return start;
    }
    return NoSpace;
}

// Most requests are met by the lowest hole or one just above it, where the last blocks were
// freed: a few words from there are looked at before the tree is asked for the request. No word
// below the lowest hole's has a free granule, so the first run found this way is the leftmost.
// When the lowest hole has been taken, the tree finds the next one up, as a run of one granule;
// there is one, as the caller has made sure that there are holes.
uint32_t FirstFitHeap::firstRunNearLowestHole(uint32_t count) const {
    constexpr size_t WordsLookedAt = 4;
    if (words_[lowestHoleWord_] == 0) {
        bringTreeUpToDate();
        lowestHoleWord_ = leftmostRunInTree(1) / WordBits;
    }
    size_t lastWord = top_ / WordBits;
    for (size_t word = lowestHoleWord_, end = word + WordsLookedAt; word < end && word <= lastWord;
         ++word) {
        if (uint32_t start = firstRunInWord(word, count); start != NoSpace) return start;
    }
    return NoSpace;
}

uint32_t FirstFitHeap::firstHole(uint32_t count) const {
    if (holeGranules_ < count) return NoSpace;
    if (searched_) return firstRunBySearch(count);
    if (count <= WordBits) {
        if (uint32_t start = firstRunNearLowestHole(count); start != NoSpace) return start;
    }
    bringTreeUpToDate();
    if (tree_[1].longest < count) return NoSpace;
    return leftmostRunInTree(count);
}

uint32_t FirstFitHeap::take(uint32_t bytes) {
    uint32_t count = granules(bytes);
    if (uint32_t hole = firstHole(count); hole != NoSpace) {
        mark(hole, count, false);
        holeGranules_ -= count;
        return hole * Granule;
    }
    if (granules_ - top_ < count) return NoSpace;
    top_ += count;
    return (top_ - count) * Granule;
}

void FirstFitHeap::release(uint32_t address, uint32_t bytes) {
    uint32_t first = address / Granule;
    uint32_t count = granules(bytes);
    if (first + count != top_) {
        mark(first, count, true);
        holeGranules_ += count;
        return;
    }
    // The top grows down over the block, and over the free block just below it.
    top_ = first;
    uint32_t hole = 0;
    while (top_ > 0 && isFree(top_ - 1)) {
        uint32_t word = (top_ - 1) / WordBits;
        uint32_t below = (top_ - 1) % WordBits + 1; // bits of this word under the top
        uint64_t bits = words_[word] << (WordBits - below);
        auto run = std::min<uint32_t>(static_cast<uint32_t>(std::countl_one(bits)), below);
        top_ -= run;
        hole += run;
    }
    if (hole > 0) {
        mark(top_, hole, false);
        holeGranules_ -= hole;
    }
}

uint32_t FirstFitHeap::longestHole() const {
    if (!searched_) {
        bringTreeUpToDate();
        return tree_[1].longest;
    }
    uint32_t longest = 0;
    uint32_t run = 0;
    size_t lastWord = top_ / WordBits;
    for (size_t word = 0; word <= lastWord && word < words_.size(); ++word) {
        uint64_t bits = words_[word];
        if (bits == ~uint64_t{0}) {
            run += WordBits;
            continue;
        }
        longest = std::max(
            {longest, run + static_cast<uint32_t>(std::countr_one(bits)), longestRun(bits)});
        run = static_cast<uint32_t>(std::countl_one(bits));
    }
    return std::max(longest, run);
}

uint32_t FirstFitHeap::largestFree() const {
    uint32_t topFree = (granules_ - top_) * Granule + partial_;
    // No hole is larger than all of them together: while they add up to no more than the unused
    // top, the top is the largest free block, and the holes need not be looked at.
    if (holeGranules_ * Granule <= topFree) return topFree;
    return std::max(longestHole() * Granule, topFree);
}

} // namespace velk
