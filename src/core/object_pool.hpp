// ObjectPool: host memory for the interpreter's small objects, which come and go by the million.
#pragma once

#include <cstddef>

namespace velk {

// Freed blocks are kept in a list per size and handed out again; the pool never gives memory
// back to the host, and holds at most what the most objects alive at once needed. In the
// sanitizer builds every object has memory of its own, so that a use after free is still found.
class ObjectPool {
public:
    static void* allocate(std::size_t bytes);
    static void release(void* block, std::size_t bytes) noexcept;
};

// Gives a class its memory from the pool.
struct Pooled {
    static void* operator new(std::size_t bytes) { return ObjectPool::allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        ObjectPool::release(block, bytes);
    }
};

} // namespace velk
