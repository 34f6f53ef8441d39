// FirstFitHeap: the palmtop's heap block by block, as its run time hands out blocks.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace velk {

// Blocks are whole granules of 8 bytes; a request takes the first free block from the lowest
// address that is large enough, else the space above the highest block in use. Freed blocks join
// their free neighbours, and free space at the top joins the unused top. Only addresses and
// figures matter; no memory is behind the addresses.
//
// That is first fit over the granules themselves, with the unused top no more than the free run
// that reaches the end: each granule is a bit, set while it is free, so that a block freed joins
// its neighbours without being told and a request makes no difference between a hole and the
// top. A second bitmap marks the words of the first that have a free granule, so that a search
// passes over the words in use 64 at a time; a heap of 640 KiB has 1280 words and 20 of the
// second kind. For each small size of block a word is kept below which no run of free granules
// that long begins, so that a request starts where the last one of its size was met, past the
// holes too small for it.
class FirstFitHeap {
  public:
    static constexpr uint32_t Granule = 8;
    static constexpr uint32_t NoSpace = UINT32_MAX;
    static constexpr uint32_t WordBits = 64;
    // The sizes of block, in granules, that keep a word to start from: every block that the
    // interpreter makes is one of them. Larger blocks are looked for from the lowest free word.
    static constexpr uint32_t KeptSizes = 8;
    // The largest heap placed block by block.
    static constexpr uint32_t LargestSize = 655360;

    // size: at most LargestSize.
    explicit FirstFitHeap(uint32_t size);

    // The address of a new block of `count` granules (at least one), or NoSpace. Most requests
    // are met within the word where the last one of their size was: that way is short enough
    // to be inline, and the search goes on out of line.
    uint32_t take(uint32_t count) {
        if (count <= KeptSizes) {
            auto word = static_cast<size_t>(startWord_[count - 1]);
            uint64_t bits = words_[word];
            uint64_t starts = runStarts(bits, count);
            if (starts != 0) return cutLowest(word, bits, starts, count) * Granule;
        }
        return takeSearching(count);
    }
    // Frees the block of `count` granules that take gave at `address`.
    void release(uint32_t address, uint32_t count) {
        uint32_t first = address / Granule;
        uint32_t offset = first % WordBits;
        if (offset + count > WordBits) return releaseAcross(first, count);
        size_t word = first / WordBits;
        words_[word] |= LowBits[count] << offset;
        summary_[word / WordBits] |= uint64_t{1} << (word % WordBits);
        free_ += count;
        // A run of a kept size that was not free before holds a granule of this block, so it
        // begins at most KeptSizes - 1 granules below it. The start words rise with the size:
        // where the largest size's is no higher, none has to come down. The test reckons the
        // word without the bound at 0 (two instructions fewer): for the lowest granules it finds
        // word -1 and lets lowerStarts(0) through, which changes only the starts above 0.
        auto lowest = static_cast<int>((first + WordBits - (KeptSizes - 1)) / WordBits) - 1;
        if (lowest < startWord_[KeptSizes - 1]) lowerStarts(lowestStart(first));
    }

    uint32_t totalFree() const { return free_ * Granule + partial_; }
    uint32_t largestFree() const;

  private:
    // Word indices fit 16 bits, so that the words of all the kept sizes are one vector.
    using Word = int16_t;
    using Words = Word __attribute__((vector_size(KeptSizes * sizeof(Word))));
    static constexpr Words Sizes = {1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr size_t NoWord = SIZE_MAX;
    static constexpr uint64_t AllBits = ~uint64_t{0};
    // The lowest `count` bits, for a count from 0 to 64.
    static constexpr std::array<uint64_t, WordBits + 1> LowBits = [] {
        std::array<uint64_t, WordBits + 1> bits{};
        for (uint32_t count = 1; count <= WordBits; ++count)
            bits[count] = AllBits >> (WordBits - count);
        return bits;
    }();

    // The first word from `word` on that has a free granule, or NoWord.
    size_t nextFreeWord(size_t word) const {
        size_t group = word / WordBits;
        if (group >= groups_) return NoWord;
        uint64_t marks = summary_[group] & (AllBits << (word % WordBits));
        while (marks == 0) {
            if (++group == groups_) return NoWord;
            marks = summary_[group];
        }
        return group * WordBits + static_cast<size_t>(std::countr_zero(marks));
    }
    // The granules of a word that begin a run of `count` (at most KeptSizes) free granules
    // within it. A granule begins a run of 2 when it and the next are free, one of 4 when it and
    // the one 2 further on begin runs of 2; and it begins a run of count when it and the one
    // count - 4 further on begin runs of 4 (count - 2 and 2 for fewer). The sizes the
    // interpreter asks for most are worked out with the fewest steps.
    static uint64_t runStarts(uint64_t bits, uint32_t count) {
        if (count == 1) return bits;
        uint64_t pairs = bits & (bits >> 1);
        if (count <= 4) {
            if (count == 2) return pairs;
            return pairs & (pairs >> (count - 2));
        }
        uint64_t quads = pairs & (pairs >> 2);
        return quads & (quads >> (count - 4));
    }
    // The first granule of the block cut at the lowest of the starts of runs within word, whose
    // bits are bits. It is cut out by the lowest start alone, so that the next request or free
    // of the word need not wait for the start's number.
    uint32_t cutLowest(size_t word, uint64_t bits, uint64_t starts, uint32_t count) {
        uint64_t lowest = starts & (0 - starts);
        // The bits shifted out are those of granules past the word's end.
        uint64_t left = bits & ~((lowest << count) - lowest);
        words_[word] = left;
        if (left == 0) summary_[word / WordBits] &= ~(uint64_t{1} << (word % WordBits));
        free_ -= count;
        return static_cast<uint32_t>(word * WordBits) +
               static_cast<uint32_t>(std::countr_zero(starts));
    }
    uint32_t takeSearching(uint32_t count);
    template <uint32_t Count> uint32_t takeShort();
    uint32_t takeLong(uint32_t count);
    // Calls mark(word, mask) for each word that granules first to first + count - 1 lie in,
    // with the mask of those granules in it.
    template <typename Mark> static void forEachWordOf(uint32_t first, uint32_t count, Mark mark);
    void markUsed(uint32_t first, uint32_t count);
    // The granules of `mask` in `word` are in use now, or free.
    void clearBits(size_t word, uint64_t mask) {
        words_[word] &= ~mask;
        if (words_[word] == 0) summary_[word / WordBits] &= ~(uint64_t{1} << (word % WordBits));
    }
    void setBits(size_t word, uint64_t mask) {
        words_[word] |= mask;
        summary_[word / WordBits] |= uint64_t{1} << (word % WordBits);
    }
    void markFree(uint32_t first, uint32_t count);
    void releaseAcross(uint32_t first, uint32_t count);
    // The word of the lowest granule where a run of a kept size through `first` may begin.
    static Word lowestStart(uint32_t first) {
        return static_cast<Word>((first < KeptSizes - 1 ? 0 : first - (KeptSizes - 1)) / WordBits);
    }
    // Runs of every kept size may now begin in `word`.
    void lowerStarts(Word word) {
        Words lower = startWord_ > word;
        startWord_ = (startWord_ & ~lower) | (word & lower);
    }
    // The lowest run of `count` granules begins in `word`, so no longer one begins below it.
    void raiseStarts(uint32_t count, Word word) {
        Words raise = (Sizes >= static_cast<Word>(count)) & (startWord_ < word);
        startWord_ = (startWord_ & ~raise) | (word & raise);
    }
    // Calls visit(first granule, granules) for each free run from the lowest up, until it
    // returns true.
    template <typename Visit> void eachFreeRun(Visit visit) const;

    uint32_t granules_;
    uint32_t partial_; // bytes above the last whole granule, free but never large enough
    uint32_t free_;    // free granules
    // The words are held in the heap itself, with room for the largest heap, so that a request
    // or a free reaches them without first reading where they are. Only the words that the
    // heap's granules need are ever read, and only those are cleared.
    static constexpr size_t MostWords = LargestSize / Granule / WordBits + 1;
    std::array<uint64_t, MostWords> words_; // bit set: free granule
    // bit set: word of words_ with a free granule
    std::array<uint64_t, (MostWords + WordBits - 1) / WordBits> summary_;
    size_t groups_; // words of summary_ in use
    // Where no run of a size begins at all: the word past the granules, never free.
    Word noRun_;
    // For blocks of 1 to KeptSizes granules: no run of free granules that long begins in a word
    // below this one. They rise with the size, as a longer run holds shorter ones.
    Words startWord_;
    // No block in use lies in a word above this one: the searches raise it, and a request met
    // in the word of its size is no higher.
    mutable uint32_t topWord_;
};

} // namespace velk
