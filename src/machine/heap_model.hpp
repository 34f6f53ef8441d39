// HeapModel: the palmtop's heap as the memory line reports it, with loops that repeat
// themselves replayed instead of searched again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/first_fit_heap.hpp"

namespace velk {

// Every request and free goes to the first-fit model, except while a loop repeats itself.
// A loop marks the start of each of its rounds (checkpoint). The requests and frees of the last
// few rounds are kept in a journal; when those of the last one to MaxCycleRounds rounds leave
// exactly the blocks in use that were in use before them, the heap is back in the state it was
// in, so the same requests and frees from here give the same addresses again. From then on each
// request and free is only compared with the journal (the cycle) and answered from it, while the
// first-fit model stays as it was at the cycle's start. The first one that differs, and any
// question about the figures, brings the model up to date by applying the part of the cycle
// already answered, and the model takes over again. Whatever the program does, every address
// and every figure is the one that the first-fit model alone gives.
class HeapModel {
  public:
    static constexpr uint32_t PalmtopSize = FirstFitHeap::PalmtopSize;
    static constexpr uint32_t Granule = FirstFitHeap::Granule;
    // The rounds that a cycle may span: a loop whose values take turns between two places in the
    // heap repeats itself every second round.
    static constexpr size_t MaxCycleRounds = 32;
    // Requests and frees kept for the rounds being watched; rounds beyond this are not watched.
    static constexpr size_t MaxJournal = size_t{1} << 20;

    explicit HeapModel(uint32_t size = PalmtopSize,
                       size_t smallHeapWords = FirstFitHeap::SmallHeapWords);
    HeapModel(const HeapModel&) = delete;
    HeapModel& operator=(const HeapModel&) = delete;

    static constexpr uint32_t rounded(uint32_t bytes) { return FirstFitHeap::rounded(bytes); }

    static constexpr uint32_t NoSpace = FirstFitHeap::NoSpace;

    // The address of a new block of at least `bytes`, or NoSpace when no space is large enough.
    uint32_t take(uint32_t bytes) {
        uint32_t count = granules(bytes);
        if (replaying_) {
            const Entry& next = cycle_[position_];
            if (next.count == count && next.isRequest) {
                advance();
#ifdef VELK_VERIFY_HEAP
                verify(shadow_.take(bytes), next.granule * Granule);
#endif
                return next.granule * Granule;
            }
            leaveCycle();
        }
        return takeFromModel(bytes, count);
    }
    std::optional<uint32_t> allocate(uint32_t bytes) {
        uint32_t address = take(bytes);
        return address == NoSpace ? std::nullopt : std::optional<uint32_t>(address);
    }
    // Frees the block at `address` that allocate gave for `bytes`.
    void release(uint32_t address, uint32_t bytes) {
        uint32_t count = granules(bytes);
        if (replaying_) {
            const Entry& next = cycle_[position_];
            if (next.granule * Granule == address && next.count == count && !next.isRequest) {
                advance();
#ifdef VELK_VERIFY_HEAP
                shadow_.release(address, bytes);
#endif
                return;
            }
            leaveCycle();
        }
        releaseInModel(address, bytes, count);
    }
    // Whether cycles are looked for at all (the tests compare runs with and without them).
    static void allowReplay(bool allowed) { replayAllowed = allowed; }

    // A loop begins: it is watched from its first rounds, whatever the loops before it did.
    void loopBegins();
    // The start of a round of a loop, where a cycle may begin.
    void checkpoint();

    uint32_t totalFree() const;
    uint32_t largestFree() const;
    uint32_t size() const { return model_.size(); }
    bool blockByBlock() const { return true; }
    // Whether requests are being answered from a cycle, and whether the next one is the first
    // of the cycle; the rounds of the loop that the cycle spans, and its number (one more for
    // each cycle found).
    bool replaying() const { return replaying_; }
    bool atCycleStart() const { return replaying_ && position_ == 0; }
    size_t cycleRounds() const { return cycleRounds_; }
    uint64_t cycleNumber() const { return cycleNumber_; }

  private:
    struct Entry {
        uint32_t granule;
        uint32_t count;
        bool isRequest;
    };
    static constexpr uint32_t granules(uint32_t bytes) { return FirstFitHeap::granules(bytes); }
    void advance() {
        if (++position_ == cycle_.size()) position_ = 0;
    }
    uint32_t takeFromModel(uint32_t bytes, uint32_t count);
    void releaseInModel(uint32_t address, uint32_t bytes, uint32_t count);
    void record(uint32_t granule, uint32_t count, bool isRequest);
    void stopWatching();
    // Applies the answered part of the cycle to the model and leaves the cycle.
    void catchUp() const;
    // The program no longer does what the cycle did.
    void leaveCycle();
    // Whether the entries from `first` to the journal's end leave the blocks in use as they were.
    bool leavesHeapAsItWas(size_t first) const;

    static inline bool replayAllowed = true;
    mutable FirstFitHeap model_;
    // The rounds being watched: journal_ holds their entries, roundStarts_ where each begins.
    // Every entry folds its block into trail_; the blocks in use are the same at two points
    // only if trail_ is too (a request and the free of the same block cancel out), so the
    // full comparison runs only for rounds whose trails agree.
    struct RoundStart {
        size_t entry;
        uint64_t trail;
    };
    bool watching_ = false;
    std::vector<Entry> journal_;
    std::vector<RoundStart> roundStarts_;
    uint64_t trail_ = 0;
    // Rounds not to watch before trying again, after rounds that never repeated themselves.
    unsigned misses_ = 0;
    unsigned roundsToSkip_ = 0;
    // A loop that does something else every so many rounds leaves a short cycle there each
    // time: once a cycle has been left, cycles shorter than the rounds between the last two
    // times are not taken, so that the longer cycle that holds those rounds is found.
    size_t rounds_ = 0;
    size_t lastLeft_ = 0;
    size_t shortestSpan_ = 1;
    mutable bool replaying_ = false;
    mutable std::vector<Entry> cycle_;
    mutable size_t position_ = 0;
    size_t cycleRounds_ = 0;
    uint64_t cycleNumber_ = 0;
#ifdef VELK_VERIFY_HEAP
    // In the checking builds a second model takes every request and free as well, and each
    // answer from a cycle is compared with its answer.
    FirstFitHeap shadow_;
    static void verify(uint32_t expected, uint32_t given);
#endif
};

} // namespace velk
