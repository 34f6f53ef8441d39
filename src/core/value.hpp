// Value: the small tagged value that the interpreter passes and stores by value, with the shared
// contents of Strings and Vectors.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "core/charges.hpp"
#include "core/object_pool.hpp"
#include "core/real.hpp"
#include "core/short_string.hpp"

namespace velk {

class Definition;

enum class TypeCode : uint8_t {
    Number = 0,
    String = 1,
    Primitive = 2,
    Vector = 3,
    Word = 4,
    WordRef = 5,
    Object = 6,
    Undefined = 7,
};

extern const std::array<std::string_view, 8> TypeNames;
inline std::string_view typeName(TypeCode code) {
    return TypeNames[static_cast<size_t>(code)];
}

// The operator codes. Each is also the code of a character, from the blank to "4", and the number
// of the operator primitive that applies it: 32 to 40 are binary, 41 to 52 unary.
enum class Op : uint8_t {
    Sum = 32,         // " "
    Difference = 33,  // "!"
    Product = 34,     // '"'
    Quotient = 35,    // "#"
    Equal = 36,       // "$"
    Less = 37,        // "%"
    LessOrEqual = 38, // "&"
    Index = 39,       // "'"
    Join = 40,        // "("
    Value = 41,       // ")"
    AsNumber = 42,    // "*"
    AsText = 43,      // "+"
    Character = 44,   // ","
    Truncate = 45,    // "-"
    Size = 46,        // "."
    TypeName = 47,    // "/"
    Sine = 48,        // "0"
    ArcTangent = 49,  // "1"
    Exponential = 50, // "2"
    Logarithm = 51,   // "3"
    Rest = 52,        // "4"
};
constexpr uint8_t FirstBinaryOp = 32;
constexpr uint8_t FirstUnaryOp = 41;
constexpr uint8_t LastOp = 52;

// The text of a String, shared by its copies until one of them is changed.
struct StringText : Pooled {
    StringText() = default;
    constexpr explicit StringText(Text::Constant constant, std::string_view fixed)
        : text(constant, fixed) {}
    uint32_t refs = 1;
    Text text;
};

// Held by the booleans as well, so their counts never come down to none.
extern thread_local constinit StringText BooleanTexts[2];

struct VectorBody;
struct Element;

// A value: its type code and what it holds, a Real, a primitive's number, a definition, or the
// shared text or elements, with the block that the palmtop's heap charges for it. Values are
// moved, never copied implicitly: clone makes the copy that the language means, which takes its
// own charges even where it shares the host's memory with the original. An element of a Vector
// on a roomy heap is charged as part of its Vector and carries no charge of its own.
class Value {
  public:
    // An Undefined that nothing has charged.
    Value() noexcept = default;
    // Inline everywhere: every value made is let go, most of them where they are used.
    [[gnu::always_inline]] ~Value() {
        if (charges_ != nullptr) charges_->releaseRounded(block(), chargedBytes());
        if (type() == TypeCode::String || type() == TypeCode::Vector) dropContents();
    }
    Value(Value&& other) noexcept
        : payload_(other.payload_), charges_(other.charges_), tag_(other.tag_) {
        other.charges_ = nullptr;
        other.tag_ = tagOf(0, TypeCode::Undefined);
    }
    // Member by member, as an element's node may lie in the value's last bytes.
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            Value old(std::move(*this));
            payload_ = other.payload_;
            charges_ = other.charges_;
            tag_ = other.tag_;
            other.charges_ = nullptr;
            other.tag_ = tagOf(0, TypeCode::Undefined);
        }
        return *this;
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Exchanges two values, charges and all: nothing is made or let go.
    static void exchange(Value& a, Value& b) noexcept {
        std::swap(a.payload_, b.payload_);
        std::swap(a.charges_, b.charges_);
        std::swap(a.tag_, b.tag_);
    }

    static Value undefined(Charges& charges) {
        return Value(charges, TypeCode::Undefined, Charges::rounded(PalmtopBytes::Undefined));
    }
    static Value object(Charges& charges) {
        return Value(charges, TypeCode::Object, Charges::rounded(PalmtopBytes::Object));
    }
    static Value number(Charges& charges, Real real) {
        Value v(charges, TypeCode::Number, Charges::rounded(PalmtopBytes::Number));
        v.payload_.real = real;
        return v;
    }
    static Value string(Charges& charges, std::string_view text);
    // Every comparison makes one: the two texts are made once on each thread and shared by
    // every boolean, as the texts of copies are.
    static Value boolean(Charges& charges, bool truth) {
        Value v(charges, TypeCode::String, Charges::rounded(PalmtopBytes::String));
        v.payload_.text = &BooleanTexts[truth];
        ++v.payload_.text->refs;
        return v;
    }
    static Value primitive(Charges& charges, uint8_t number) {
        Value v(charges, TypeCode::Primitive, Charges::rounded(PalmtopBytes::Primitive));
        v.payload_.primitive = number;
        return v;
    }
    static Value word(Charges& charges, Definition& definition) {
        Value v(charges, TypeCode::Word, Charges::rounded(PalmtopBytes::Word));
        v.payload_.definition = &definition;
        return v;
    }
    static Value wordRef(Charges& charges, Definition& definition) {
        Value v(charges, TypeCode::WordRef, Charges::rounded(PalmtopBytes::Word));
        v.payload_.definition = &definition;
        return v;
    }

    // The tag's top byte, read alone: the type is tested everywhere.
    TypeCode type() const {
        if constexpr (std::endian::native == std::endian::little)
            return static_cast<TypeCode>(reinterpret_cast<const unsigned char*>(&tag_)[3]);
        return static_cast<TypeCode>(tag_ >> 24);
    }
    bool is(TypeCode code) const { return type() == code; }
    Real real() const { return payload_.real; }
    // Of a Number: now holds another, at the same charge.
    void replaceReal(Real real) { payload_.real = real; }
    // Of a Number: now the boolean of this truth, charged as one. The boolean's block is taken
    // before the Number's goes, as a comparison's result is made before its operand goes; the
    // Number has no contents to let go.
    void replaceNumberByBoolean(Charges& charges, bool truth) {
        uint32_t made = charges.takeRounded(RoundedBytes[static_cast<size_t>(TypeCode::String)]);
        if (charges_ != nullptr)
            charges_->releaseRounded(block(), RoundedBytes[static_cast<size_t>(TypeCode::Number)]);
        charges_ = &charges;
        tag_ = tagOf(made, TypeCode::String);
        payload_.text = &BooleanTexts[truth];
        ++payload_.text->refs;
    }
    std::string_view text() const { return payload_.text->text.view(); }
    uint8_t primitiveNumber() const { return payload_.primitive; }
    Definition& definition() const { return *payload_.definition; }
    const VectorBody& body() const { return *payload_.body; }
    int count() const;

    // The copy that the language means: a new value of the same type with equal content, a
    // Vector's elements copied with it. A Vector nested deeper than the nesting limit is not
    // copied: the step is abandoned. Inline everywhere, as most copies are of scalars and
    // Strings, whose copies share the text.
    [[gnu::always_inline]] Value clone(Charges& charges) const {
        if (type() == TypeCode::Vector) return cloneContents(charges);
        return copyInBlock(charges, charges.takeRounded(RoundedBytes[static_cast<size_t>(type())]));
    }
    // The copy that clone makes of a value that is no Vector, charged at a block already taken
    // for it.
    [[gnu::always_inline]] Value copyInBlock(Charges& charges, uint32_t block) const {
        Value copy;
        copy.payload_ = payload_;
        copy.charges_ = &charges;
        copy.tag_ = tagOf(block, type());
        if (type() == TypeCode::String) ++payload_.text->refs;
        return copy;
    }
    // The copy that clone makes of a Vector within the nesting limit on a roomy heap, which
    // shares the elements, charged at a block already taken for all that it costs (bytesOf).
    [[gnu::always_inline]] Value sharedCopyInBlock(Charges& charges, uint32_t block) const;

    // The same contents held without a charge, by a run of this vector: the run goes on with
    // what it began even when the vector itself goes meanwhile.
    Value heldForRun() const;

    // The String's text, or the Vector's elements, of this value alone, copied first when other
    // values share them.
    Text& mutableText();
    VectorBody& mutableBody();

    // The bytes that the value costs the heap: on a roomy heap a Vector costs its elements too.
    static uint32_t bytesOf(const Value& value, bool sharing) {
        if (value.type() == TypeCode::Vector && sharing) return vectorBytes(value);
        return RoundedBytes[static_cast<size_t>(value.type())];
    }
    // Only a Vector's charge depends on the heap, so the others need not look at it.
    uint32_t chargedBytes() const {
        if (type() != TypeCode::Vector) return RoundedBytes[static_cast<size_t>(type())];
        return bytesOf(*this, charges_->sharesContents());
    }
    // The bytes charged for the value, which the caller gives back to the heap in its place
    // (none when it is not charged); the value is charged no more.
    uint32_t handOverCharge() {
        if (charges_ == nullptr) return 0;
        uint32_t bytes = chargedBytes();
        charges_ = nullptr;
        return bytes;
    }
    bool charged() const { return charges_ != nullptr; }
    // Gives the value's block back now, all inline, as the loop that frees a vector's elements
    // does for each before the element goes; the value is charged no more.
    void releaseChargeInline() noexcept {
        if (charges_ == nullptr) return;
        charges_->releaseRoundedInline(block(), chargedBytes());
        charges_ = nullptr;
    }

  private:
    friend class VectorBuilder;
    friend struct VectorBody;
    friend void replaceElement(Value& vector, uint32_t index, Value element);
    friend void absorbCharge(VectorBody& body, Value& element);
    friend void placeElement(Value& vector, uint32_t index, Value element);
    friend void dropFirstElement(Value& vector);
    friend void openFront(Value& vector, uint32_t slots);
    friend void adoptElements(Value& vector, std::vector<Element>&& elements);

    // bytes: rounded to the heap's granules already. Every address lies below the largest heap
    // modelled block by block, and a roomy heap's is 0, so it fits the tag as it is.
    Value(Charges& charges, TypeCode type, uint32_t bytes)
        : charges_(&charges), tag_(tagOf(charges.takeRounded(bytes), type)) {}
    // Inline, as most contents that a value lets go are still held by others.
    void dropContents() noexcept;
    static void freeText(StringText* text) noexcept;
    // The copy of a Vector.
    Value cloneContents(Charges& charges) const;
    static uint32_t vectorBytes(const Value& vector);
    static constexpr uint32_t OwnBytes[8] = {PalmtopBytes::Number,    PalmtopBytes::String,
                                             PalmtopBytes::Primitive, PalmtopBytes::Vector,
                                             PalmtopBytes::Word,      PalmtopBytes::Word,
                                             PalmtopBytes::Object,    PalmtopBytes::Undefined};
    // The same, as the heap charges them: every value let go gives back one of these.
    static constexpr std::array<uint32_t, 8> RoundedBytes = [] {
        std::array<uint32_t, 8> rounded{};
        for (size_t i = 0; i < rounded.size(); ++i)
            rounded[i] = Charges::rounded(OwnBytes[i]);
        return rounded;
    }();

    union Payload {
        Real real;
        uint8_t primitive;
        Definition* definition;
        StringText* text;
        VectorBody* body;
        Payload() : body(nullptr) {}
    } payload_;
    // Where the value's block is charged; none when nothing is charged for it.
    Charges* charges_ = nullptr;
    // The tag: the address of the block in the low 24 bits, which hold it as a heap is modelled
    // block by block only up to 640 KiB, and the type in the top 8, so that a value ends with
    // these four bytes and an element's node follows it without padding. The tag is always
    // written whole: a store of the type alone followed by a read of the whole tag would wait
    // for the store to reach memory.
    static constexpr uint32_t BlockBits = (1u << 24) - 1;
    static_assert(HeapModel::LargestModelled <= BlockBits);
    static constexpr uint32_t tagOf(uint32_t block, TypeCode type) {
        return block | static_cast<uint32_t>(type) << 24;
    }
    uint32_t block() const { return tag_ & BlockBits; }
    uint32_t tag_ = tagOf(0, TypeCode::Undefined);
};

// One element of a Vector or of the data stack, with the block of the list node that holds it
// on the palmtop.
struct Element {
    Element() = default;
    Element(Value&& v, uint32_t n) : value(std::move(v)), node(n) {}
    // A copy of v in a node of its own, the copy charged before the node, as a push of a copy
    // charges them; made in place.
    Element(const Value& v, Charges& charges)
        : value(v.clone(charges)), node(charges.take(PalmtopBytes::VectorNode)) {}
    // The node lies in what would be the value's padding: an element takes 24 bytes, not 32.
    [[no_unique_address]] Value value;
    uint32_t node = Charges::NoBlock;
    static void exchange(Element& a, Element& b) noexcept {
        Value::exchange(a.value, b.value);
        std::swap(a.node, b.node);
    }
};
static_assert(sizeof(Element) == 24);

// The elements of a Vector, shared by the copies of a Vector on a roomy heap. Element 1 comes
// first. Once shared, the elements never change: PutAt changes a copy of its own.
struct VectorBody {
    uint32_t refs = 1;
    uint32_t count = 0; // the elements made so far
    uint32_t capacity = 0;
    // On a block-by-block heap, where the nodes of the elements are charged; none on a roomy
    // heap, where the Vector that holds the elements is charged for them.
    Charges* nodeCharges = nullptr;
    // On a roomy heap, what a copy of the Vector costs: its own block, each node and element.
    uint32_t bytes = 0;
    // How deep the vectors nest: 1 for a vector of no vectors.
    uint32_t depth = 1;

    Element* elements() { return reinterpret_cast<Element*>(this + 1); }
    const Element* elements() const { return reinterpret_cast<const Element*>(this + 1); }
    const Value& at(uint32_t index) const { return elements()[index].value; }

    static VectorBody* make(uint32_t capacity, Charges* nodeCharges);
    static void release(VectorBody* body) noexcept {
        if (--body->refs == 0) freeUnshared(body);
    }
    // The elements that nothing holds any more, with the vectors among them.
    static void freeUnshared(VectorBody* body) noexcept;
    // A body of one's own with the same elements, each a shared copy that costs nothing more,
    // behind frontSlots empty places.
    static VectorBody* duplicate(const VectorBody& original, uint32_t frontSlots);
    // A vector nested deeper than the nesting limit is not copied, compared or written: the step
    // is abandoned.
    void checkNesting() const {
        if (!nestsWithinLimit()) throw StepAbandoned{NestingTooDeep};
    }
    bool nestsWithinLimit() const { return depth <= static_cast<uint32_t>(ExecutionLimit); }
};
static_assert(sizeof(VectorBody) % alignof(Element) == 0);

inline void Value::dropContents() noexcept {
    if (type() == TypeCode::String) {
        if (--payload_.text->refs == 0) freeText(payload_.text);
    } else {
        VectorBody::release(payload_.body);
    }
}

inline uint32_t Value::vectorBytes(const Value& vector) {
    return vector.payload_.body->bytes;
}

inline int Value::count() const {
    return static_cast<int>(payload_.body->count);
}

inline Value Value::sharedCopyInBlock(Charges& charges, uint32_t block) const {
    ++payload_.body->refs;
    return copyInBlock(charges, block);
}

inline Value Value::heldForRun() const {
    Value held;
    held.tag_ = tagOf(0, TypeCode::Vector);
    held.payload_ = payload_;
    ++payload_.body->refs;
    return held;
}

// Makes a new Vector value element by element, charging as the palmtop charges a vector that is
// built: its own block first, then each element and the node that holds it.
class VectorBuilder {
  public:
    VectorBuilder(Charges& charges, uint32_t capacity);
    // Adds an element after the others; the element is already made and charged.
    void append(Value&& element);
    // The element appended last, whose node is taken only once it is complete.
    void appendPending(Value&& element);
    void completePending();
    VectorBody& body() { return *vector_.payload_.body; }
    Value finish() { return std::move(vector_); }

  private:
    Charges& charges_;
    Value vector_;
};

// Puts element into place index of vector, whose elements are its own, and lets the old
// element go afterwards, charging as the replacement in place of a list node's value does.
void replaceElement(Value& vector, uint32_t index, Value element);
// Makes room for slots elements in front of the vector's own, to be put in with placeElement.
void openFront(Value& vector, uint32_t slots);
// Puts a new element into an empty place, then takes its node, as a push in front does.
void placeElement(Value& vector, uint32_t index, Value element);
// Lets element 1 go with its node.
void dropFirstElement(Value& vector);
// Takes over a list's elements, the last of them as element 1, with the nodes that hold them.
// When the host's memory for them cannot be had, the list is left as it was.
void adoptElements(Value& vector, std::vector<Element>&& elements);

} // namespace velk
