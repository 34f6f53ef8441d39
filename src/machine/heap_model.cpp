// HeapModel: the choice between first fit and the roomy heap, the figures, and their checking.
#include "machine/heap_model.hpp"

#include <cstdio>
#include <cstdlib>

#include "machine/plain_first_fit.hpp"

namespace velk {

#ifdef VELK_VERIFY_HEAP
namespace {
[[noreturn]] void differs(const char* what) {
    std::fprintf(stderr, "heap model: %s differs from plain first fit\n", what);
    std::abort();
}
} // namespace
#endif

// A roomy heap gives its block-by-block model no granule at all.
HeapModel::HeapModel(uint32_t size)
    : size_(size), roomy_(size > LargestModelled), free_(size), blocks_(roomy_ ? 0 : size) {
#ifdef VELK_VERIFY_HEAP
    if (!roomy_) reference_ = std::make_unique<PlainFirstFit>(size);
#endif
}

HeapModel::~HeapModel() = default;

void HeapModel::releaseBlock(uint32_t address, uint32_t count) {
    freeBlock(address, count);
}

#ifdef VELK_VERIFY_HEAP
void HeapModel::checkTake(uint32_t count, uint32_t address) {
    if (reference_->take(count) != address) differs("a placement");
}

void HeapModel::checkRelease(uint32_t address, uint32_t count) {
    if (!reference_->release(address, count)) differs("a block freed");
}
#endif

uint32_t HeapModel::totalFree() const {
    if (roomy_) return free_;
#ifdef VELK_VERIFY_HEAP
    if (reference_->totalFree() != blocks_.totalFree()) differs("the free total");
#endif
    return blocks_.totalFree();
}

uint32_t HeapModel::largestFree() const {
    if (roomy_) return free_;
#ifdef VELK_VERIFY_HEAP
    if (reference_->largestFree() != blocks_.largestFree()) differs("the largest free block");
#endif
    return blocks_.largestFree();
}

} // namespace velk
