// ObjectPool: host memory for the interpreter's small objects, which come and go by the million.
#pragma once

#include <array>
#include <cstddef>
#include <new>

namespace velk {

// Freed blocks are kept in a list per size and handed out again; the pool never gives memory
// back to the host, and holds at most what the most objects alive at once needed. In the
// sanitizer builds every object has memory of its own, so that a use after free is still found.
// Taking a block from its list and giving it back are inline: they happen for every value.
class ObjectPool {
  public:
#ifdef VELK_PLAIN_ALLOCATION
    static void* allocate(std::size_t bytes) {
        return ::operator new(bytes);
    }
    static void release(void* block, std::size_t) noexcept {
        ::operator delete(block);
    }
#else
    static void* allocate(std::size_t bytes) {
        if (bytes <= LargestPooled) {
            FreeBlock*& head = freeLists[sizeClass(bytes)];
            if (FreeBlock* block = head) {
                head = block->next;
                return block;
            }
        }
        return allocateNew(bytes);
    }
    static void release(void* block, std::size_t bytes) noexcept {
        if (!block) return;
        if (bytes > LargestPooled) {
            ::operator delete(block);
            return;
        }
        auto* freed = static_cast<FreeBlock*>(block);
        FreeBlock*& head = freeLists[sizeClass(bytes)];
        freed->next = head;
        head = freed;
    }

  private:
    // Every pooled class holds nothing more aligned than a pointer or a double.
    static constexpr std::size_t Alignment = alignof(double);
    // The elements of a Vector of up to 41 elements are pooled as well: on a heap modelled
    // block by block every copy of a vector has elements of its own, made and freed again by
    // the thousand, as every vector pushed is a copy.
    static constexpr std::size_t LargestPooled = 1024;
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t sizeClass(std::size_t bytes) {
        return (bytes + Alignment - 1) / Alignment;
    }
    // A block carved from the current chunk, or from the host for a large object.
    static void* allocateNew(std::size_t bytes);

    static inline std::array<FreeBlock*, LargestPooled / Alignment + 1> freeLists{};
#endif
};

// Gives a class its memory from the pool.
struct Pooled {
    static void* operator new(std::size_t bytes) { return ObjectPool::allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        ObjectPool::release(block, bytes);
    }
};

} // namespace velk
