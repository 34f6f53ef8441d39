// HeapModel: the journal of the rounds of a loop, the search for a cycle in it, and the replay.
#include "machine/heap_model.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace velk {

namespace {
// A 64-bit mark of a block, mixed from its place and size (the finaliser of splitmix64).
uint64_t blockMark(uint32_t granule, uint32_t count) {
    uint64_t mark = (uint64_t{granule} << 32 | count) + 0x9E3779B97F4A7C15u;
    mark = (mark ^ (mark >> 30)) * 0xBF58476D1CE4E5B9u;
    mark = (mark ^ (mark >> 27)) * 0x94D049BB133111EBu;
    return mark ^ (mark >> 31);
}
} // namespace

HeapModel::HeapModel(uint32_t size, size_t smallHeapWords)
    : model_(size, smallHeapWords)
#ifdef VELK_VERIFY_HEAP
      ,
      shadow_(size, smallHeapWords)
#endif
{
}

#ifdef VELK_VERIFY_HEAP
void HeapModel::verify(uint32_t expected, uint32_t given) {
    if (expected == given) return;
    std::fprintf(stderr, "heap model: a replayed request differs from first fit\n");
    std::abort();
}
#endif

uint32_t HeapModel::takeFromModel(uint32_t bytes, uint32_t count) {
    uint32_t address = model_.take(bytes);
#ifdef VELK_VERIFY_HEAP
    verify(shadow_.take(bytes), address);
#endif
    // A request that fails changes nothing, and abandons the round anyway.
    if (watching_ && address != NoSpace) record(address / Granule, count, true);
    return address;
}

void HeapModel::releaseInModel(uint32_t address, uint32_t bytes, uint32_t count) {
    model_.release(address, bytes);
#ifdef VELK_VERIFY_HEAP
    shadow_.release(address, bytes);
#endif
    if (watching_) record(address / Granule, count, false);
}

void HeapModel::record(uint32_t granule, uint32_t count, bool isRequest) {
    if (journal_.size() == MaxJournal) {
        stopWatching();
        return;
    }
    journal_.push_back(Entry{granule, count, isRequest});
    trail_ ^= blockMark(granule, count);
}

void HeapModel::stopWatching() {
    watching_ = false;
    journal_.clear();
    roundStarts_.clear();
}

void HeapModel::loopBegins() {
    misses_ = 0;
    roundsToSkip_ = 0;
    shortestSpan_ = 1;
    lastLeft_ = rounds_;
}

void HeapModel::leaveCycle() {
    catchUp();
    shortestSpan_ = std::clamp<size_t>(rounds_ - lastLeft_, 1, MaxCycleRounds);
    lastLeft_ = rounds_;
}

void HeapModel::checkpoint() {
    ++rounds_;
    if (replaying_ || !replayAllowed) return; // a cycle checks itself at every request and free
    if (!watching_) {
        if (roundsToSkip_ > 0) {
            --roundsToSkip_;
            return;
        }
        watching_ = true;
        journal_.clear();
        roundStarts_.assign(1, RoundStart{0, trail_});
        return;
    }
    // The round that ends here, alone or with the rounds before it.
    size_t rounds = std::min(MaxCycleRounds, roundStarts_.size());
    for (size_t span = shortestSpan_; span <= rounds; ++span) {
        const RoundStart& start = roundStarts_[roundStarts_.size() - span];
        size_t first = start.entry;
        if (first == journal_.size() || start.trail != trail_ || !leavesHeapAsItWas(first))
            continue;
        cycle_.assign(journal_.begin() + static_cast<std::ptrdiff_t>(first), journal_.end());
        position_ = 0;
        replaying_ = true;
        cycleRounds_ = span;
        ++cycleNumber_;
        misses_ = 0;
        stopWatching();
        return;
    }
    roundStarts_.push_back(RoundStart{journal_.size(), trail_});
    if (roundStarts_.size() <= MaxCycleRounds) return;
    size_t oldest = roundStarts_[1].entry;
    journal_.erase(journal_.begin(), journal_.begin() + static_cast<std::ptrdiff_t>(oldest));
    roundStarts_.erase(roundStarts_.begin());
    for (RoundStart& start : roundStarts_)
        start.entry -= oldest;
    // A loop whose rounds never come back to the same heap is watched less and less often, so
    // that watching it costs little beside running it.
    shortestSpan_ = 1;
    if (++misses_ >= 8) {
        stopWatching();
        roundsToSkip_ = 1u << std::min(misses_ - 8, 10u);
    }
}

bool HeapModel::leavesHeapAsItWas(size_t first) const {
    using Block = std::pair<uint32_t, uint32_t>; // first granule, granules
    std::unordered_map<uint32_t, uint32_t> made; // requested in these rounds and still in use
    std::vector<Block> freed;                    // in use before these rounds, freed in them
    for (size_t i = first; i < journal_.size(); ++i) {
        const Entry& entry = journal_[i];
        if (entry.isRequest) {
            made.emplace(entry.granule, entry.count);
        } else if (auto it = made.find(entry.granule); it != made.end()) {
            made.erase(it);
        } else {
            freed.emplace_back(entry.granule, entry.count);
        }
    }
    // The heap is as it was when the granules in use are: the blocks made and kept must cover
    // exactly the blocks freed, however they are cut.
    auto granuleRanges = [](std::vector<Block> blocks) {
        std::sort(blocks.begin(), blocks.end());
        std::vector<Block> joined;
        for (const Block& block : blocks) {
            if (!joined.empty() && joined.back().first + joined.back().second == block.first)
                joined.back().second += block.second;
            else
                joined.push_back(block);
        }
        return joined;
    };
    return granuleRanges(std::vector<Block>(made.begin(), made.end())) == granuleRanges(freed);
}

void HeapModel::catchUp() const {
    for (size_t i = 0; i < position_; ++i) {
        const Entry& entry = cycle_[i];
        if (entry.isRequest) {
            [[maybe_unused]] uint32_t address = model_.take(entry.count * Granule);
#ifdef VELK_VERIFY_HEAP
            verify(entry.granule * Granule, address);
#endif
        } else {
            model_.release(entry.granule * Granule, entry.count * Granule);
        }
    }
    replaying_ = false;
    cycle_.clear();
    position_ = 0;
}

uint32_t HeapModel::totalFree() const {
    if (replaying_) catchUp();
    return model_.totalFree();
}

uint32_t HeapModel::largestFree() const {
    if (replaying_) catchUp();
    return model_.largestFree();
}

} // namespace velk
