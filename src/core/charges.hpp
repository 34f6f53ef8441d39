// Charges: the palmtop heap's bookkeeping of the objects that the interpreter makes and frees.
#pragma once

#include <cstdint>

#include "core/limits.hpp"
#include "machine/heap_model.hpp"

namespace velk {

// Sizes of the objects on the palmtop, in bytes before rounding: a table of virtual operations
// costs 2 bytes, a pointer 4, a Real 6, a 40-character text 41, a 9-character name 10.
namespace PalmtopBytes {
constexpr uint32_t Object = 2;
constexpr uint32_t Undefined = 2;
constexpr uint32_t Number = 8;
constexpr uint32_t String = 43;
constexpr uint32_t Primitive = 3;
constexpr uint32_t Vector = 8;
constexpr uint32_t Word = 6;
constexpr uint32_t VectorNode = 10;
constexpr uint32_t Definition = 16;
constexpr uint32_t DictionaryNode = 8;
} // namespace PalmtopBytes

// Every object that the interpreter makes takes a block of its palmtop size from the heap while
// it lives, in the order in which the objects are made; a request that the heap cannot meet
// abandons the step ("Out of memory").
//
// Up to 640 KiB the heap places every block, and each copy of a Vector is a copy of its own, so
// that every block has one owner that gives it back. A roomier heap keeps only the total: there a
// copy of a Vector shares its elements with the original on the host and is charged their sum at
// once, as the copy made element by element would be.
class Charges {
  public:
    static constexpr uint32_t NoBlock = HeapModel::NoSpace;

    explicit Charges(HeapModel& heap) : heap_(heap), sharesContents_(!heap.blockByBlock()) {}
    Charges(const Charges&) = delete;
    Charges& operator=(const Charges&) = delete;

    // The block's address; on a roomy heap any address will do.
    uint32_t take(uint32_t bytes) { return taken(heap_.take(bytes)); }
    // The same for a size that is rounded already, as the sizes of the values are.
    uint32_t takeRounded(uint32_t bytes) { return taken(heap_.takeRounded(bytes)); }
    void release(uint32_t address, uint32_t bytes) noexcept { heap_.release(address, bytes); }
    void releaseRounded(uint32_t address, uint32_t bytes) noexcept {
        heap_.releaseRounded(address, bytes);
    }
    // The same, all inline: for the loop that frees a vector's elements.
    void releaseRoundedInline(uint32_t address, uint32_t bytes) noexcept {
        heap_.releaseRoundedInline(address, bytes);
    }
    // Of a roomy heap: abandons the step as a request for the rounded bytes would, and takes
    // nothing.
    void checkRoom(uint32_t bytes) const {
        if (!hasRoom(bytes)) [[unlikely]] throw StepAbandoned{OutOfMemory};
    }
    // Of a roomy heap: whether blocks of these bytes, rounded, could be taken now.
    bool hasRoom(uint32_t bytes) const { return heap_.hasRoom(bytes); }
    // Of a roomy heap that has room for them (hasRoom): the block, taken as takeRounded would
    // take it, which then cannot fail.
    uint32_t takeFromRoom(uint32_t bytes) { return heap_.takeFromRoom(bytes); }
    // Whether copies of a Vector share their elements and are charged as a whole.
    bool sharesContents() const { return sharesContents_; }

    static constexpr uint32_t rounded(uint32_t bytes) { return HeapModel::rounded(bytes); }

  private:
    static uint32_t taken(uint32_t address) {
        if (address == HeapModel::NoSpace) [[unlikely]] throw StepAbandoned{OutOfMemory};
        return address;
    }

    HeapModel& heap_;
    bool sharesContents_;
};

// A block held for as long as the object that owns this lives.
class Charge {
  public:
    Charge(Charges& charges, uint32_t bytes)
        : charges_(&charges), address_(charges.take(bytes)), bytes_(bytes) {}
    ~Charge() { charges_->release(address_, bytes_); }
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;

  private:
    Charges* charges_;
    uint32_t address_;
    uint32_t bytes_;
};

} // namespace velk
