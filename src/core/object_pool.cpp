// ObjectPool: free lists by size, carved from large chunks.
#include "core/object_pool.hpp"

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace velk {

#ifdef VELK_PLAIN_ALLOCATION

void* ObjectPool::allocate(std::size_t bytes) { return ::operator new(bytes); }
void ObjectPool::release(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t Alignment = alignof(std::max_align_t);
constexpr std::size_t LargestPooled = 128;
constexpr std::size_t ChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::array<FreeBlock*, LargestPooled / Alignment + 1> free{};
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* unused = nullptr;
    std::size_t unusedBytes = 0;

    void* carve(std::size_t bytes) {
        if (unusedBytes < bytes) {
            chunks.push_back(std::make_unique<std::byte[]>(ChunkBytes));
            unused = chunks.back().get();
            unusedBytes = ChunkBytes;
        }
        void* block = unused;
        unused += bytes;
        unusedBytes -= bytes;
        return block;
    }
};

Pool& pool() {
    static Pool* const instance = new Pool; // lives as long as any object might
    return *instance;
}

std::size_t sizeClass(std::size_t bytes) { return (bytes + Alignment - 1) / Alignment; }

} // namespace

void* ObjectPool::allocate(std::size_t bytes) {
    if (bytes > LargestPooled) return ::operator new(bytes);
    Pool& p = pool();
    std::size_t index = sizeClass(bytes);
    if (FreeBlock* block = p.free[index]) {
        p.free[index] = block->next;
        return block;
    }
    return p.carve(index * Alignment);
}

void ObjectPool::release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes > LargestPooled) {
        ::operator delete(block);
        return;
    }
    Pool& p = pool();
    std::size_t index = sizeClass(bytes);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = p.free[index];
    p.free[index] = freed;
}

#endif

} // namespace velk
