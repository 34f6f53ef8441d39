// FirstFitHeap: the palmtop's heap, kept as a model so that the memory line shows its figures.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>

namespace velk {

// Blocks are handed out as the palmtop's run time hands them out: sizes rounded up to 8 bytes,
// the first free block from the lowest address that is large enough, else the space above the
// highest block in use. Freed blocks join their free neighbours, and free space at the top joins
// the unused top. Only the figures matter; no memory is behind the addresses.
//
// The unused top is one number, where it begins: most blocks are taken from it and given back
// to it, which costs nothing more. The free blocks below it are runs of set bits, one bit per
// 8-byte granule, in 64-bit words; the first block large enough is the leftmost run that long.
// A small heap (the palmtop's has 14 words) is searched word by word. A large one has a tree
// above its words that knows for every range its longest free run and the free runs at its two
// ends: the tree finds the leftmost run in one descent, so every request costs the height of the
// tree, however fragmented the heap, up to a gigabyte. Most requests are met by the lowest
// holes, where the last blocks were freed: a few words there are looked at first, and the tree
// takes in the words changed since it was last asked only when it is asked again.
class FirstFitHeap {
  public:
    static constexpr uint32_t PalmtopSize = 7008;
    static constexpr uint32_t Granule = 8;
    // Granules per word of the bitmap.
    static constexpr uint32_t WordBits = 64;
    // A heap of more than this many words of granules is searched through the tree.
    static constexpr size_t SmallHeapWords = 512;

    explicit FirstFitHeap(uint32_t size = PalmtopSize, size_t smallHeapWords = SmallHeapWords);
    FirstFitHeap(const FirstFitHeap&) = delete;
    FirstFitHeap& operator=(const FirstFitHeap&) = delete;

    // The granules of a block for a request of `bytes` (a request of none still takes one).
    static constexpr uint32_t granules(uint32_t bytes) {
        return rounded(bytes == 0 ? 1 : bytes) / Granule;
    }
    static constexpr uint32_t rounded(uint32_t bytes) {
        return (bytes + Granule - 1) / Granule * Granule;
    }

    // What take gives when no space is large enough.
    static constexpr uint32_t NoSpace = UINT32_MAX;

    // The address of a new block of at least `bytes`, or NoSpace. (A plain number: an optional
    // that crosses a call is put together in memory and read back, which stalls the hot path.)
    uint32_t take(uint32_t bytes);
    std::optional<uint32_t> allocate(uint32_t bytes) {
        uint32_t address = take(bytes);
        return address == NoSpace ? std::nullopt : std::optional<uint32_t>(address);
    }
    // Frees the block at `address` that allocate gave for `bytes`.
    void release(uint32_t address, uint32_t bytes);

    uint32_t totalFree() const { return (holeGranules_ + granules_ - top_) * Granule + partial_; }
    uint32_t largestFree() const;
    uint32_t size() const { return size_; }

  private:
    // Free runs of a range of granules, counted in granules. A range with no free granule is all
    // zeros, as a fresh heap is everywhere; the length of a range follows from its place.
    struct Runs {
        uint32_t head = 0; // free run at the range's low end
        uint32_t tail = 0; // free run at its high end
        uint32_t longest = 0;
        friend bool operator==(const Runs&, const Runs&) = default;
    };
    // Memory that starts as zeros and is taken from the host only where it is written, so that
    // a large heap costs the host only the part that its blocks have reached.
    template <typename T> class Zeroed {
      public:
        explicit Zeroed(size_t count)
            : items_(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)))),
              count_(count) {
            if (!items_) throw std::bad_alloc();
        }
        ~Zeroed() { std::free(items_); }
        Zeroed(const Zeroed&) = delete;
        Zeroed& operator=(const Zeroed&) = delete;
        T& operator[](size_t i) { return items_[i]; }
        const T& operator[](size_t i) const { return items_[i]; }
        size_t size() const { return count_; }

      private:
        T* items_;
        size_t count_;
    };
    static Runs join(const Runs& low, uint32_t lowLength, const Runs& high, uint32_t highLength) {
        Runs joined;
        joined.head = low.head == lowLength ? lowLength + high.head : low.head;
        joined.tail = high.tail == highLength ? highLength + low.tail : high.tail;
        uint32_t across = low.tail + high.head;
        joined.longest = low.longest > high.longest ? low.longest : high.longest;
        if (across > joined.longest) joined.longest = across;
        return joined;
    }
    // The granules under a node at a depth of the tree (the root's is 0). The granules past the
    // last one are never free, so every node of a depth covers as many, and the runs of a range
    // never reach beyond the heap.
    uint32_t nodeLength(unsigned depth) const { return uint32_t{WordBits} << (leafDepth_ - depth); }
    Runs wordRuns(size_t word) const;
    void mark(uint32_t first, uint32_t count, bool free);
    // Notes that a word's bits have changed, for the tree to take in when it is next asked.
    void update(size_t word);
    void bringTreeUpToDate() const;
    uint32_t firstHole(uint32_t count) const; // a granule, or NoSpace
    uint32_t leftmostRunInTree(uint32_t count) const;
    uint32_t firstRunBySearch(uint32_t count) const;
    uint32_t firstRunNearLowestHole(uint32_t count) const;
    uint32_t firstRunInWord(size_t word, uint32_t count) const;
    uint32_t longestHole() const;
    bool isFree(uint32_t granule) const {
        return (words_[granule / WordBits] >> (granule % WordBits)) & 1;
    }

    uint32_t size_;
    uint32_t granules_;
    uint32_t partial_;            // bytes above the last whole granule, free but never large enough
    uint32_t top_ = 0;            // first granule of the unused top
    uint32_t holeGranules_ = 0;   // free granules below the top
    Zeroed<uint64_t> words_;      // bit set: granule of a free block below the top
    bool searched_;               // a small heap, searched without the tree
    mutable size_t lowestHoleWord_ = 0; // no hole below this word
    size_t leaves_ = 0;                 // leaf count of the tree, a power of two
    unsigned leafDepth_ = 0;            // the depth of the leaves
    // Node i has children 2i and 2i + 1; the leaves begin at leaves_. Brought up to date only
    // when it is asked, as most requests are met near the lowest hole without it.
    mutable Zeroed<Runs> tree_;
    // The words changed since, each once in a row; taken in when the list is full.
    static constexpr size_t PendingLimit = 64;
    mutable std::array<uint32_t, PendingLimit> pendingWords_{};
    mutable size_t pending_ = 0;
};

} // namespace velk
