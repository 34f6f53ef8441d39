// The value protocol: what every value answers, by its type code.
#pragma once

#include <string_view>

#include "core/context.hpp"
#include "core/definition.hpp"
#include "core/value.hpp"
#include "machine/machine.hpp"

namespace velk {

// The plain text: a String's characters, a Number's number text, a Word's name, a Primitive in
// braces, a Vector's one-line form.
Text text(const Value& value);
// The text for the screen and for source files: a String in double quotes, a WordRef in
// apostrophes, everything else its text.
Text displayText(const Value& value);
// The numeric value that arithmetic, coordinates and indices use.
Real realValue(const Value& value);
// A non-zero Number and the String "true" are true; every other value is false. Inline
// everywhere: every round of a loop and every ifelse asks it, and a call costs what the test does.
[[gnu::always_inline]] inline bool isTrue(const Value& value) {
    switch (value.type()) {
    case TypeCode::Number: return !value.real().isZero();
    case TypeCode::String: return value.text() == "true";
    default: return false;
    }
}
// What the value stands for: a copy of it, or for a Word or WordRef a copy of its word's value.
// The operator Value of every type; inline, as it is how programs read their variables.
inline Value valueOf(Context& context, const Value& value) {
    if (value.is(TypeCode::Word) || value.is(TypeCode::WordRef))
        return value.definition().boundValue().clone(context.charges());
    return value.clone(context.charges());
}
// Reports "Invalid operator" and yields an Undefined.
Value invalidOperator(Context& context);

// The operators, 32 to 40 binary and 41 to 52 unary. They always yield a new value: the operator
// primitives let the operands go right after.
Value binaryOfValues(Context& context, Op op, const Value& left, const Value& right);
// Two Numbers, the operators' most common operands: sums and comparisons are made in place,
// products and quotients out of line.
Value arithmeticOfNumbers(Context& context, Op op, Real x, Real y);
// A comparison (Equal to LessOrEqual) of two Numbers.
inline bool comparisonOf(Op op, Real x, Real y) {
    switch (op) {
    case Op::Equal: return x == y;
    case Op::Less: return x < y;
    default: return x <= y;
    }
}
// A comparison's truth in place of its left operand, a Number, which goes after the truth is
// made, as it goes after the operator's result.
inline void putTruth(Charges& charges, Value& left, bool truth) {
    left.replaceNumberByBoolean(charges, truth);
}
inline Value binaryOfNumbers(Context& context, Op op, Real x, Real y) {
    Charges& charges = context.charges();
    switch (op) {
    case Op::Sum: return Value::number(charges, x + y);
    case Op::Difference: return Value::number(charges, x - y);
    case Op::Product:
    case Op::Quotient: return arithmeticOfNumbers(context, op, x, y);
    case Op::Equal:
    case Op::Less:
    case Op::LessOrEqual: return Value::boolean(charges, comparisonOf(op, x, y));
    default: return invalidOperator(context);
    }
}
inline Value binary(Context& context, Op op, const Value& left, const Value& right) {
    if (left.is(TypeCode::Number) && right.is(TypeCode::Number))
        return binaryOfNumbers(context, op, left.real(), right.real());
    return binaryOfValues(context, op, left, right);
}
Value unary(Context& context, Op op, const Value& operand);

// The source form at the file's current position: the display text and one blank, a Vector
// over several lines.
void writeSource(OutputFile& file, const Value& value);

} // namespace velk
