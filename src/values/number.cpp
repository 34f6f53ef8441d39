// Number: arithmetic, comparisons, the mathematical functions and the hand-overs to String and
// Vector operands.
#include "values/number.hpp"

#include "core/errors.hpp"
#include "values/number_text.hpp"
#include "values/string.hpp"

namespace velk {

Text Number::text() const {
    return formatNumber(value_);
}

Value Number::binary(Op op, const Object& right) const {
    switch (right.typeCode()) {
    case TypeCode::Number: return arithmetic(op, right.realValue());
    case TypeCode::String: {
        // A number meets a text as its own text.
        String self(text());
        return self.binary(op, right);
    }
    // The vector does the work, with this number as its right operand.
    case TypeCode::Vector: return right.binary(op, *this);
    case TypeCode::Word:
    case TypeCode::WordRef: return invalidOperator();
    default: return makeUndefined();
    }
}

Value Number::arithmetic(Op op, Real y) const {
    Real x = value_;
    switch (op) {
    case Op::Sum:
    case Op::Difference:
    case Op::Product:
    case Op::Quotient: {
        Real result;
        if (arithmeticOf(op, x, y, result)) return makeNumber(result);
        ReportError("Division by zero");
        return makeUndefined();
    }
    case Op::Equal: return makeBoolean(x == y);
    case Op::Less: return makeBoolean(x < y);
    case Op::LessOrEqual: return makeBoolean(x <= y);
    default: return invalidOperator();
    }
}

Value Number::unary(Op op) const {
    switch (op) {
    case Op::Size: return makeNumber(Real(1));
    case Op::Sine: return makeNumber(sine(value_));
    case Op::ArcTangent: return makeNumber(arcTangent(value_));
    case Op::Exponential: return makeNumber(exponential(value_));
    case Op::Logarithm:
        // The logarithm has no value at 0 and below; the operator has no meaning there.
        if (value_ <= Real(0)) return invalidOperator();
        return makeNumber(naturalLog(value_));
    default: return Object::unary(op);
    }
}

} // namespace velk
