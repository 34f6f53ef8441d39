// HeapModel: first fit and joining of free blocks over a bitmap of granules and a tree of runs.
#include "machine/heap_model.hpp"

#include <algorithm>
#include <bit>

namespace velk {

namespace {
constexpr uint32_t WordBits = 64;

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
} // namespace

HeapModel::HeapModel(uint32_t size, size_t smallHeapWords)
    : size_(size), granules_(size / Granule), partial_(size % Granule), freeGranules_(granules_) {
    size_t words = (granules_ + WordBits - 1) / WordBits;
    words_.assign(words, ~uint64_t{0});
    if (granules_ % WordBits != 0) words_.back() = (uint64_t{1} << (granules_ % WordBits)) - 1;
    searched_ = words <= smallHeapWords;
    if (searched_) return;
    leaves_ = std::bit_ceil(std::max<size_t>(words, 1));
    tree_.assign(2 * leaves_, Runs{});
    for (size_t word = 0; word < words; ++word) tree_[leaves_ + word] = wordRuns(word);
    for (size_t node = leaves_ - 1; node >= 1; --node)
        tree_[node] = join(tree_[2 * node], tree_[2 * node + 1]);
}

HeapModel::Runs HeapModel::join(const Runs& low, const Runs& high) {
    Runs joined;
    joined.length = low.length + high.length;
    joined.head = low.head == low.length ? low.length + high.head : low.head;
    joined.tail = high.tail == high.length ? high.length + low.tail : high.tail;
    joined.longest = std::max({low.longest, high.longest, low.tail + high.head});
    return joined;
}

HeapModel::Runs HeapModel::wordRuns(size_t word) const {
    uint32_t length = std::min<uint32_t>(WordBits, granules_ - static_cast<uint32_t>(word) * WordBits);
    uint64_t bits = words_[word];
    Runs runs;
    runs.length = length;
    runs.head = std::min<uint32_t>(static_cast<uint32_t>(std::countr_one(bits)), length);
    runs.tail = std::min<uint32_t>(
        static_cast<uint32_t>(std::countl_one(bits << (WordBits - length))), length);
    runs.longest = longestRun(bits);
    return runs;
}

void HeapModel::update(size_t word) {
    if (searched_) return;
    size_t node = leaves_ + word;
    tree_[node] = wordRuns(word);
    // Once a range's runs come out as they were, nothing above it changes either.
    for (node /= 2; node >= 1; node /= 2) {
        Runs joined = join(tree_[2 * node], tree_[2 * node + 1]);
        if (joined == tree_[node]) break;
        tree_[node] = joined;
    }
}

void HeapModel::mark(uint32_t first, uint32_t count, bool free) {
    if (free) lowestFreeWord_ = std::min<size_t>(lowestFreeWord_, first / WordBits);
    uint32_t end = first + count;
    for (uint32_t granule = first; granule < end;) {
        size_t word = granule / WordBits;
        uint32_t low = granule % WordBits;
        uint32_t high = std::min(WordBits, low + (end - granule));
        uint64_t bits = (high == WordBits ? ~uint64_t{0} : (uint64_t{1} << high) - 1) &
                        ~((uint64_t{1} << low) - 1);
        if (free)
            words_[word] |= bits;
        else
            words_[word] &= ~bits;
        update(word);
        granule += high - low;
    }
}

// The first granule of the leftmost free run of at least count granules; the root says there
// is one. A run within one half lies in it; one across the middle starts with the lower half's
// free tail.
uint32_t HeapModel::leftmostRun(uint32_t count) const {
    size_t node = 1;
    uint32_t start = 0;
    while (node < leaves_) {
        const Runs& low = tree_[2 * node];
        const Runs& high = tree_[2 * node + 1];
        if (low.longest >= count) {
            node = 2 * node;
        } else if (low.tail + high.head >= count) {
            return start + low.length - low.tail;
        } else {
            start += low.length;
            node = 2 * node + 1;
        }
    }
    uint64_t bits = words_[node - leaves_];
    uint64_t starts = bits;
    for (uint32_t i = 1; i < count; ++i) starts &= bits >> i;
    return start + static_cast<uint32_t>(std::countr_zero(starts));
}

// The leftmost free run of at least count granules, word by word: the starts of runs within a
// word and into the next one are the bits that stay set when the word is and-ed with itself
// moved down by 1 to count - 1 places, the next word's low bits moving in from above.
std::optional<uint32_t> HeapModel::firstRunBySearch(uint32_t count) const {
    if (count > WordBits) {
        Runs all = allRunsBySearch();
        if (all.longest < count) return std::nullopt;
        uint32_t run = 0;
        for (uint32_t granule = 0; granule < granules_; ++granule) {
            bool free = (words_[granule / WordBits] >> (granule % WordBits)) & 1;
            run = free ? run + 1 : 0;
            if (run == count) return granule + 1 - count;
        }
        return std::nullopt;
    }
    while (lowestFreeWord_ < words_.size() && words_[lowestFreeWord_] == 0) ++lowestFreeWord_;
    for (size_t word = lowestFreeWord_; word < words_.size(); ++word) {
        uint64_t bits = words_[word];
        if (bits == 0) continue;
        uint64_t next = word + 1 < words_.size() ? words_[word + 1] : 0;
        uint64_t starts = bits;
        for (uint32_t shift = 1; shift < count && starts; ++shift)
            starts &= (bits >> shift) | (next << (WordBits - shift));
        if (starts) return static_cast<uint32_t>(word * WordBits) + std::countr_zero(starts);
    }
    return std::nullopt;
}

HeapModel::Runs HeapModel::allRunsBySearch() const {
    Runs all;
    for (size_t word = 0; word < words_.size(); ++word) all = join(all, wordRuns(word));
    return all;
}

std::optional<uint32_t> HeapModel::allocate(uint32_t bytes) {
    uint32_t count = rounded(std::max<uint32_t>(bytes, 1)) / Granule;
    uint32_t first;
    if (searched_) {
        std::optional<uint32_t> found = firstRunBySearch(count);
        if (!found) return std::nullopt;
        first = *found;
    } else {
        if (tree_[1].longest < count) return std::nullopt;
        first = leftmostRun(count);
    }
    mark(first, count, false);
    freeGranules_ -= count;
    return first * Granule;
}

void HeapModel::release(uint32_t address, uint32_t bytes) {
    uint32_t count = rounded(std::max<uint32_t>(bytes, 1)) / Granule;
    mark(address / Granule, count, true);
    freeGranules_ += count;
}

uint32_t HeapModel::largestFree() const {
    // The free run at the end is the unused top, which has the odd bytes above it too.
    Runs all = searched_ ? allRunsBySearch() : tree_[1];
    return std::max(all.longest * Granule, all.tail * Granule + partial_);
}

} // namespace velk
