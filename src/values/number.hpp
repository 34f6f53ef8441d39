// Number: the value class of the language's numbers.
#pragma once

#include "core/object.hpp"

namespace velk {

class Number : public Object {
  public:
    explicit Number(Real value) : Object(PalmtopBytes::Number, TypeCode::Number), value_(value) {}

    Text text() const override;
    Real realValue() const override { return value_; }
    Value clone() const override { return std::make_unique<Number>(value_); }
    bool isTrue() const override { return !value_.isZero(); }
    Value binary(Op op, const Object& right) const override;
    Value unary(Op op) const override;
    // Only for the rounds of a loop run on plain numbers, which write each result into the
    // Number that the rounds would have made in the same block.
    void assign(Real value) { value_ = value; }

  private:
    Value arithmetic(Op op, Real y) const;

    Real value_;
};

// An arithmetic operator (Sum to Quotient) on two Numbers' values, as Number::binary applies it;
// false for a division by zero, which the operator reports. The rounds of a loop worked out on
// plain numbers use it too, so that they compute exactly what the operators do.
inline bool arithmeticOf(Op op, Real x, Real y, Real& result) {
    switch (op) {
    case Op::Sum: result = x + y; return true;
    case Op::Difference: result = x - y; return true;
    case Op::Product: result = x * y; return true;
    case Op::Quotient:
        if (y.isZero()) return false;
        result = x / y;
        return true;
    default: return false;
    }
}

inline Value makeNumber(Real value) {
    return std::make_unique<Number>(value);
}

} // namespace velk
