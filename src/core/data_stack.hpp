// DataStack: the one data stack, with the padding rule for a stack that holds too few values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/value.hpp"

namespace velk {

// Position 1 is the top. Every value on the stack sits in a list node of its own on the palmtop,
// which is charged when the value is pushed and given back when it is dropped. The data stack
// itself is one of the long-lived objects, which cost the heap nothing.
class DataStack {
  public:
    explicit DataStack(Context& context) : context_(context) {}
    ~DataStack() { clear(); }
    DataStack(const DataStack&) = delete;
    DataStack& operator=(const DataStack&) = delete;

    int count() const { return static_cast<int>(elements_.size()); }
    // Whether the stack holds at least n values, told by the bytes they take, without the count
    // divided out: every primitive asks it.
    bool holds(int n) const {
        auto bytes = reinterpret_cast<const char*>(std::to_address(elements_.end())) -
                     reinterpret_cast<const char*>(elements_.data());
        return bytes >= static_cast<ptrdiff_t>(n) * static_cast<ptrdiff_t>(sizeof(Element));
    }
    // Makes sure the stack holds at least n values: when it holds fewer, reports "Stack
    // Underflow" once and pushes Undefined values on top until it does.
    void ensure(int n) {
        if (!holds(n)) padTo(n);
    }
    // The value is made, and charged, before its node. The host's memory for its place is had
    // first, so that a value that finds none takes no node. Inline everywhere: a variable's read
    // and every operator's result are pushed.
    [[gnu::always_inline]] void push(Value&& value) {
        makeRoom();
        uint32_t node = context_.charges().take(PalmtopBytes::VectorNode);
        elements_.emplace_back(std::move(value), node);
    }
    // A copy of value, which may be one of the stack's own.
    void pushCopy(const Value& value) {
        if (context_.charges().sharesContents())
            pushCopyOnRoomyHeap(value);
        else
            pushCopyMadeInTurn(value);
    }
    // A value whose node was taken beforehand, onto a stack that has room for it (after makeRoom,
    // or takeAll).
    void pushWithNode(Value&& value, uint32_t node) {
        elements_.emplace_back(std::move(value), node);
    }
    // Room for one more value, had from the host now.
    void makeRoom() {
        if (elements_.size() == elements_.capacity())
            elements_.reserve(std::max<size_t>(MinimumRoom, 2 * elements_.capacity()));
    }
    Value& top() {
        ensure(1);
        return elements_.back().value;
    }
    // Position n, which the stack is known to hold (after ensure).
    Value& held(int n) { return (elements_.end() - n)->value; }
    // Positions below 1 are taken as 1, also on an empty stack, where the report and the padding
    // then give an Undefined to hand out.
    Value& nth(int n) {
        if (n < 1) n = 1;
        ensure(n);
        return held(n);
    }
    void drop() {
        ensure(1);
        dropTop();
    }
    void swap() {
        ensure(2);
        auto top = elements_.end() - 1;
        Element::exchange(*top, *(top - 1));
    }
    void dropN(int n) {
        ensure(n);
        dropHeld(n);
    }
    // Drops n values that the stack is known to hold (after ensure).
    void dropHeld(int n) {
        for (int i = 0; i < n; ++i)
            dropTop();
    }
    void clear() { dropN(count()); }
    // Drops the top n values (n of at least 1, known to be held) and pushes value, which was made
    // before they went. On a roomy heap a node costs the same wherever it lies, so the value
    // takes the place of the last one dropped.
    void replaceHeld(int n, Value&& value) {
        if (context_.charges().sharesContents()) {
            dropHeld(n - 1);
            elements_.back().value = std::move(value);
            return;
        }
        dropHeld(n);
        push(std::move(value));
    }

    // The copies that a primitive keeps of positions first to last once they leave the stack.
    // On a roomy heap a copy costs what its value costs and the value goes at once, so there the
    // values themselves can be taken instead: this makes the checks that making the copies
    // would make, in their order (nesting, then room, for each), and says whether they can.
    // The stack stays as it was when a check fails.
    bool copiesAreTheValues(int first, int last) {
        Charges& charges = context_.charges();
        if (!charges.sharesContents()) return false;
        for (int n = first; n <= last; ++n)
            if (!held(n).charged()) return false;
        uint32_t bytes = 0;
        for (int n = first; n <= last; ++n) {
            const Value& value = held(n);
            if (value.is(TypeCode::Vector)) value.body().checkNesting();
            bytes += Value::bytesOf(value, true);
            charges.checkRoom(bytes);
        }
        return true;
    }
    // The copy of position n, or the value itself when copiesAreTheValues said so.
    Value copyOf(int n, bool takeTheValue) {
        return takeTheValue ? Value(std::move(held(n))) : held(n).clone(context_.charges());
    }
    void reportEmpty() { context_.ReportError("Stack Underflow"); }

    // The whole stack, top last, handed over or taken back without touching the values. The
    // stack that is left has room for one value; without the host's memory for that, nothing is
    // handed over.
    std::vector<Element> takeAll() {
        std::vector<Element> all;
        all.reserve(1);
        all.swap(elements_);
        return all;
    }
    void restore(std::vector<Element> elements) { elements_ = std::move(elements); }
    const std::vector<Element>& elements() const { return elements_; }

  private:
    static constexpr size_t MinimumRoom = 16;
    static constexpr uint32_t NodeBytes = Charges::rounded(PalmtopBytes::VectorNode);
    void padTo(int n);
    // Most copies pushed are of values that are no Vector onto a roomy heap with room for the
    // copy and its node, and onto a stack with room for one more: there both blocks are taken at
    // once, as nothing can fail, and nothing has to be kept for a failure on the way.
    [[gnu::noinline]] void pushCopyOnRoomyHeap(const Value& value) {
        if (value.is(TypeCode::Vector)) [[unlikely]] {
            pushVectorCopyOnRoomyHeap(value);
            return;
        }
        Charges& charges = context_.charges();
        uint32_t bytes = Value::bytesOf(value, true);
        if (!charges.hasRoom(bytes + NodeBytes) || elements_.size() == elements_.capacity())
            [[unlikely]] {
            pushCopyMadeInTurn(value);
            return;
        }
        uint32_t block = charges.takeFromRoom(bytes);
        uint32_t node = charges.takeFromRoom(NodeBytes);
        elements_.emplace_back(value.copyInBlock(charges, block), node);
    }
    // The same for a Vector, whose copy shares the elements and is charged all that it costs at
    // once, as its clone is, once it is known to nest within the limit.
    [[gnu::noinline]] void pushVectorCopyOnRoomyHeap(const Value& vector) {
        Charges& charges = context_.charges();
        uint32_t bytes = Value::bytesOf(vector, true);
        if (!vector.body().nestsWithinLimit() || !charges.hasRoom(bytes + NodeBytes) ||
            elements_.size() == elements_.capacity()) [[unlikely]] {
            pushCopyMadeInTurn(vector);
            return;
        }
        uint32_t block = charges.takeFromRoom(bytes);
        uint32_t node = charges.takeFromRoom(NodeBytes);
        elements_.emplace_back(vector.sharedCopyInBlock(charges, block), node);
    }
    [[gnu::noinline]] void pushCopyMadeInTurn(const Value& value);
    void dropTop() {
        Element& last = elements_.back();
        context_.charges().release(last.node, PalmtopBytes::VectorNode);
        elements_.pop_back();
    }

    Context& context_;
    std::vector<Element> elements_;
};

} // namespace velk
