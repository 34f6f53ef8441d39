// Value: copies, the shared contents and their copy on write, and the freeing of vectors.
#include "core/value.hpp"

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

namespace velk {

const std::array<std::string_view, 8> TypeNames = {"Number", "String",  "Primitive", "Vector",
                                                   "Word",   "WordRef", "Object",    "<undefined>"};

namespace {

constexpr uint32_t NodeBytes = Charges::rounded(PalmtopBytes::VectorNode);

} // namespace

// The text's host memory is had before the String is charged, so that a text that cannot be
// had leaves nothing half made.
Value Value::string(Charges& charges, std::string_view text) {
    std::unique_ptr<StringText> shared(new StringText);
    shared->text.assign(text);
    Value v(charges, TypeCode::String, Charges::rounded(PalmtopBytes::String));
    v.payload_.text = shared.release();
    return v;
}

thread_local constinit StringText BooleanTexts[2] = {StringText(Text::Constant{}, "false"),
                                                     StringText(Text::Constant{}, "true")};

void Value::freeText(StringText* text) noexcept {
    delete text;
}

Text& Value::mutableText() {
    StringText*& shared = payload_.text;
    if (shared->refs > 1) {
        auto* own = new StringText;
        own->text = shared->text;
        --shared->refs;
        shared = own;
    }
    return shared->text;
}

VectorBody& Value::mutableBody() {
    VectorBody*& shared = payload_.body;
    if (shared->refs > 1) {
        // Only a roomy heap shares elements between values; on a block-by-block heap the only
        // other holder is a run of the vector, and no run changes what it runs.
        assert(shared->nodeCharges == nullptr);
        VectorBody* own = VectorBody::duplicate(*shared, 0);
        VectorBody::release(shared);
        shared = own;
    }
    return *shared;
}

namespace {

// A vector whose copy is being made, element by element.
struct Copying {
    const VectorBody* from;
    uint32_t next;
    VectorBuilder to;
};

// A copy of its own of every vector inside, charged element by element in the order in which
// the elements are copied: a vector's own block, then each element and its node, an element
// vector's elements before its node. The nesting is followed on a list, not on the host's stack.
Value copyDeep(Charges& charges, const VectorBody& body) {
    if (body.depth == 1) {
        // No element is a vector, so each is copied into its node in place, as a push of a copy
        // is; an element whose node cannot be had lets its own charge go before the vector.
        VectorBuilder copy(charges, body.count);
        VectorBody& to = copy.body();
        Element* place = to.elements();
        for (const Element *from = body.elements(), *end = from + body.count; from != end; ++from) {
            new (place++) Element(from->value, charges);
            ++to.count;
        }
        return copy.finish();
    }
    std::vector<Copying> copying;
    copying.push_back({&body, 0, VectorBuilder(charges, body.count)});
    for (;;) {
        Copying& top = copying.back();
        if (top.next == top.from->count) {
            Value done = top.to.finish();
            copying.pop_back();
            if (copying.empty()) return done;
            copying.back().to.append(std::move(done));
            ++copying.back().next;
            continue;
        }
        const Value& element = top.from->at(top.next);
        if (element.is(TypeCode::Vector) && element.body().depth > 1) {
            const VectorBody& inner = element.body();
            copying.push_back({&inner, 0, VectorBuilder(charges, inner.count)});
            continue;
        }
        top.to.append(element.clone(charges));
        ++top.next;
    }
}

} // namespace

Value Value::cloneContents(Charges& charges) const {
    VectorBody* body = payload_.body;
    body->checkNesting();
    if (!charges.sharesContents()) return copyDeep(charges, *body);
    Value copy(charges, TypeCode::Vector, body->bytes);
    copy.payload_.body = body;
    ++body->refs;
    return copy;
}

VectorBody* VectorBody::make(uint32_t capacity, Charges* nodeCharges) {
    void* memory = ObjectPool::allocate(sizeof(VectorBody) + capacity * sizeof(Element));
    auto* body = new (memory) VectorBody;
    body->capacity = capacity;
    body->nodeCharges = nodeCharges;
    return body;
}

VectorBody* VectorBody::duplicate(const VectorBody& original, uint32_t frontSlots) {
    VectorBody* body = make(frontSlots + original.count, nullptr);
    body->bytes = original.bytes;
    body->depth = original.depth;
    Element* to = body->elements();
    for (uint32_t i = 0; i < frontSlots; ++i)
        new (&to[i]) Element;
    for (uint32_t i = 0; i < original.count; ++i) {
        const Value& from = original.at(i);
        Value& copy = (new (&to[frontSlots + i]) Element)->value;
        copy.tag_ = Value::tagOf(0, from.type());
        copy.payload_ = from.payload_;
        if (from.is(TypeCode::String)) ++from.payload_.text->refs;
        if (from.is(TypeCode::Vector)) ++from.payload_.body->refs;
    }
    body->count = frontSlots + original.count;
    return body;
}

namespace {

void destroyBody(VectorBody* body) noexcept {
    Element* elements = body->elements();
    for (uint32_t i = 0; i < body->count; ++i) {
        if (elements[i].node != Charges::NoBlock)
            body->nodeCharges->releaseRoundedInline(elements[i].node, NodeBytes);
        elements[i].value.releaseChargeInline();
        elements[i].~Element();
    }
    size_t bytes = sizeof(VectorBody) + body->capacity * sizeof(Element);
    body->~VectorBody();
    ObjectPool::release(body, bytes);
}

} // namespace

void VectorBody::freeUnshared(VectorBody* body) noexcept {
    // Elements that are no vectors free nothing else.
    if (body->depth == 1) {
        destroyBody(body);
        return;
    }
    // A vector freed inside another waits on this list, so that freeing a deeply nested vector
    // never nests on the host's stack. Once all is freed the heap is the same in any order.
    thread_local std::vector<VectorBody*> waiting;
    thread_local bool freeing = false;
    waiting.push_back(body);
    if (freeing) return;
    freeing = true;
    while (!waiting.empty()) {
        VectorBody* freed = waiting.back();
        waiting.pop_back();
        destroyBody(freed);
    }
    freeing = false;
}

// The elements' host memory is had before the Vector is charged, so that elements that cannot be
// had leave nothing half made.
VectorBuilder::VectorBuilder(Charges& charges, uint32_t capacity)
    : charges_(charges), vector_([&] {
          bool sharing = charges.sharesContents();
          std::unique_ptr<VectorBody, void (*)(VectorBody*)> body(
              VectorBody::make(capacity, sharing ? nullptr : &charges), &VectorBody::release);
          body->bytes = sharing ? Charges::rounded(PalmtopBytes::Vector) : 0;
          Value vector(charges, TypeCode::Vector, Charges::rounded(PalmtopBytes::Vector));
          vector.payload_.body = body.release();
          return vector;
      }()) {}

void VectorBuilder::appendPending(Value&& element) {
    VectorBody& b = body();
    assert(b.count < b.capacity);
    if (element.is(TypeCode::Vector)) b.depth = std::max(b.depth, element.body().depth + 1);
    new (&b.elements()[b.count]) Element{std::move(element), Charges::NoBlock};
    ++b.count;
}

// On a roomy heap an element's charge becomes part of what the vector that holds it costs.
void absorbCharge(VectorBody& body, Value& element) {
    if (!element.charged()) return;
    body.bytes += element.chargedBytes();
    element.charges_ = nullptr;
}

// The node that holds an element now in place is taken. On a roomy heap the node and the
// element become part of what the vector costs.
void chargeNode(Charges& charges, VectorBody& body, Element& place) {
    if (body.nodeCharges != nullptr) {
        place.node = charges.take(PalmtopBytes::VectorNode);
        return;
    }
    charges.take(PalmtopBytes::VectorNode);
    body.bytes += NodeBytes;
    absorbCharge(body, place.value);
}

void VectorBuilder::completePending() {
    VectorBody& b = body();
    chargeNode(charges_, b, b.elements()[b.count - 1]);
}

void VectorBuilder::append(Value&& element) {
    appendPending(std::move(element));
    completePending();
}

namespace {

uint32_t nestingOf(const VectorBody& body) {
    uint32_t depth = 1;
    for (uint32_t i = 0; i < body.count; ++i)
        if (body.at(i).is(TypeCode::Vector)) depth = std::max(depth, body.at(i).body().depth + 1);
    return depth;
}

} // namespace

void replaceElement(Value& vector, uint32_t index, Value element) {
    VectorBody& body = vector.mutableBody();
    Value& place = body.elements()[index].value;
    uint32_t depth = element.is(TypeCode::Vector) ? element.body().depth + 1 : 1;
    // Only the deepest element, given way to a shallower one, can leave the vector less deep;
    // only then are the other elements looked at again.
    bool shallower =
        place.is(TypeCode::Vector) && place.body().depth + 1 == body.depth && depth < body.depth;
    if (body.nodeCharges == nullptr) {
        absorbCharge(body, element);
        uint32_t old = Value::bytesOf(place, true);
        body.bytes -= old;
        vector.charges_->release(0, old);
    }
    place = std::move(element);
    body.depth = shallower ? nestingOf(body) : std::max(body.depth, depth);
}

void openFront(Value& vector, uint32_t slots) {
    VectorBody* old = vector.payload_.body;
    VectorBody* body;
    if (old->refs > 1) {
        body = VectorBody::duplicate(*old, slots);
    } else {
        // The elements move over with their nodes, behind the empty places.
        body = VectorBody::make(slots + old->count, old->nodeCharges);
        body->bytes = old->bytes;
        body->depth = old->depth;
        Element* to = body->elements();
        for (uint32_t i = 0; i < slots; ++i)
            new (&to[i]) Element;
        for (uint32_t i = 0; i < old->count; ++i)
            new (&to[slots + i]) Element(std::move(old->elements()[i]));
        body->count = slots + old->count;
        old->count = 0;
    }
    VectorBody::release(old);
    vector.payload_.body = body;
}

void placeElement(Value& vector, uint32_t index, Value element) {
    VectorBody& body = *vector.payload_.body;
    Element& place = body.elements()[index];
    place.value = std::move(element);
    if (place.value.is(TypeCode::Vector))
        body.depth = std::max(body.depth, place.value.body().depth + 1);
    chargeNode(*vector.charges_, body, place);
}

void dropFirstElement(Value& vector) {
    VectorBody& body = vector.mutableBody();
    Element* elements = body.elements();
    bool deepest =
        elements[0].value.is(TypeCode::Vector) && elements[0].value.body().depth + 1 == body.depth;
    if (body.nodeCharges != nullptr) {
        body.nodeCharges->release(elements[0].node, PalmtopBytes::VectorNode);
    } else {
        uint32_t old = NodeBytes + Value::bytesOf(elements[0].value, true);
        body.bytes -= old;
        vector.charges_->release(0, old);
    }
    elements[0].~Element();
    for (uint32_t i = 1; i < body.count; ++i) {
        new (&elements[i - 1]) Element(std::move(elements[i]));
        elements[i].~Element();
    }
    --body.count;
    if (deepest) body.depth = nestingOf(body);
}

void adoptElements(Value& vector, std::vector<Element>&& elements) {
    VectorBody* old = vector.payload_.body;
    auto count = static_cast<uint32_t>(elements.size());
    VectorBody* body = VectorBody::make(count, old->nodeCharges);
    body->bytes = old->bytes;
    for (uint32_t i = 0; i < count; ++i) {
        Element& from = elements[count - 1 - i];
        Element& to = *new (&body->elements()[i]) Element(std::move(from));
        if (to.value.is(TypeCode::Vector))
            body->depth = std::max(body->depth, to.value.body().depth + 1);
        if (body->nodeCharges == nullptr) {
            // On a roomy heap the vector takes over the charges of the nodes and the values.
            body->bytes += NodeBytes;
            absorbCharge(*body, to.value);
            to.node = Charges::NoBlock;
        }
    }
    body->count = count;
    vector.payload_.body = body;
    VectorBody::release(old);
}

} // namespace velk
