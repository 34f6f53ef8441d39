// HeapModel: first fit over an address-ordered list of free blocks.
#include "machine/heap_model.hpp"

#include <algorithm>

namespace velk {

std::optional<uint32_t> HeapModel::allocate(uint32_t bytes) {
    uint32_t need = rounded(std::max<uint32_t>(bytes, 1));
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < need) continue;
        uint32_t address = it->first;
        uint32_t rest = it->second - need;
        free_.erase(it);
        if (rest > 0) free_.emplace(address + need, rest);
        return address;
    }
    if (size_ - top_ < need) return std::nullopt;
    uint32_t address = top_;
    top_ += need;
    return address;
}

void HeapModel::release(uint32_t address, uint32_t bytes) {
    uint32_t start = address;
    uint32_t length = rounded(std::max<uint32_t>(bytes, 1));
    auto next = free_.lower_bound(start);
    if (next != free_.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start) {
            start = previous->first;
            length += previous->second;
            free_.erase(previous);
        }
    }
    if (next != free_.end() && start + length == next->first) {
        length += next->second;
        next = free_.erase(next);
    }
    if (start + length == top_) {
        top_ = start;
        return;
    }
    free_.emplace(start, length);
}

uint32_t HeapModel::totalFree() const {
    uint32_t total = size_ - top_;
    for (const auto& [address, length] : free_)
        total += length;
    return total;
}

uint32_t HeapModel::largestFree() const {
    uint32_t largest = size_ - top_;
    for (const auto& [address, length] : free_)
        largest = std::max(largest, length);
    return largest;
}

} // namespace velk
