// ObjectPool: new blocks carved from large chunks.
#include "core/object_pool.hpp"

#include <memory>
#include <vector>

namespace velk {

#ifndef VELK_PLAIN_ALLOCATION
namespace {

// Supplies a block when the free list of its size is empty: a large request goes to the host, a
// small one is cut from the front of the current chunk.
constexpr std::size_t ChunkBytes = 16 * 1024;

struct Chunks {
    std::vector<std::unique_ptr<std::byte[]>> all;
    std::byte* unused = nullptr;
    std::size_t unusedBytes = 0;
};

Chunks& chunks() {
    static Chunks* const instance = new Chunks; // lives as long as any object might
    return *instance;
}

} // namespace

void* ObjectPool::allocateNew(std::size_t bytes) {
    if (bytes > LargestPooled) return ::operator new(bytes);
    // Rounded to the same size class that release files it under, so a freed block fits any later
    // request of that class: with 8-byte alignment, 20 bytes take 24.
    bytes = sizeClass(bytes) * Alignment;
    Chunks& c = chunks();
    if (c.unusedBytes < bytes) {
        c.all.push_back(std::make_unique<std::byte[]>(ChunkBytes));
        c.unused = c.all.back().get();
        c.unusedBytes = ChunkBytes;
    }
    void* block = c.unused;
    c.unused += bytes;
    c.unusedBytes -= bytes;
    return block;
}
#endif

} // namespace velk
