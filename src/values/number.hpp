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

inline Value makeNumber(Real value) {
    return std::make_unique<Number>(value);
}

} // namespace velk
