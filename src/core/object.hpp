// Object: the root of every value, the value protocol with its defaults, and Undefined.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/object_pool.hpp"
#include "core/resources.hpp"
#include "core/short_string.hpp"
#include "values/real.hpp"

namespace velk {

class OutputFile;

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

using Value = std::unique_ptr<class Object>;

// Every value answers this protocol. Operations that yield a value always yield a new one that
// the caller owns; binary and unary never yield an operand or anything that refers to one, since
// the operator primitives destroy the operands right after the call.
class Object : public Pooled {
  public:
    Object() : Object(PalmtopBytes::Object, TypeCode::Object) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The on-screen form, right-justified in width columns (a longer text is written whole).
    virtual void show(int width) const;
    virtual Text displayText() const { return text(); }
    virtual Text text() const { return "<abstract>"; }
    virtual Real realValue() const { return Real(); }
    Value invalidOperator() const;
    virtual Value value() const { return clone(); }
    virtual void execute() const;
    // The source form at the file's current position: the display text and one blank.
    virtual void writeSource(OutputFile& file, std::string_view indent) const;
    virtual void interpret() const;
    // Kept in the object rather than asked of its class: it is asked of every value often.
    TypeCode typeCode() const { return type_; }
    virtual Value clone() const { return std::make_unique<Object>(); }
    virtual bool isTrue() const { return false; }
    virtual Value binary(Op op, const Object& right) const;
    // The generic conversions; value types call it for the codes they leave to it.
    virtual Value unary(Op op) const;
    // Where the object lies in the palmtop's heap.
    uint32_t heapAddress() const { return charge_.address(); }

  protected:
    Object(uint32_t palmtopBytes, TypeCode type) : charge_(palmtopBytes), type_(type) {}

  private:
    // The type code and the members of the value classes fill the rest of the charge's eight
    // bytes: a Number is a third smaller for it.
    [[no_unique_address]] HeapCharge charge_;
    TypeCode type_;
};

// The placeholder for anything missing or meaningless.
class Undefined : public Object {
  public:
    Undefined() : Object(PalmtopBytes::Undefined, TypeCode::Undefined) {}
    Text text() const override { return "<undefined>"; }
    Value clone() const override { return std::make_unique<Undefined>(); }
};

inline Value makeUndefined() {
    return std::make_unique<Undefined>();
}

} // namespace velk
