// The operators of each value type, which the value protocol dispatches to by type code.
#pragma once

#include <string_view>

#include "core/context.hpp"
#include "core/value.hpp"
#include "machine/machine.hpp"

namespace velk {

// An arithmetic operator (Sum to Quotient) on two Numbers' values; false for a division by zero,
// which the operator reports.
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

// A unary operator whose result from a Number's value is a Number; false for the others, and
// for the logarithm at 0 and below, which has no value there and is reported.
inline bool numberOfNumber(Op op, Real x, Real& result) {
    switch (op) {
    case Op::Value:
    case Op::AsNumber: result = x; return true;
    case Op::Truncate: result = Real(x.truncateToInt32()); return true;
    case Op::Size: result = Real(1); return true;
    case Op::Sine: result = sine(x); return true;
    case Op::ArcTangent: result = arcTangent(x); return true;
    case Op::Exponential: result = exponential(x); return true;
    case Op::Logarithm:
        if (x <= Real(0)) return false;
        result = naturalLog(x);
        return true;
    default: return false;
    }
}

// A binary operator where neither operand is a Vector that takes the operation over.
Value binaryOfScalars(Context& context, Op op, const Value& left, const Value& right);
// A String's operators with a Number or String on the right; truth is the left operand's isTrue.
Value textBinary(Context& context, Op op, std::string_view left, bool truth, const Value& right);

// The conversions of the root of the protocol, which the value types leave to it.
Value genericUnary(Context& context, Op op, const Value& operand);
Value numberUnary(Context& context, Op op, const Value& operand);
Value stringUnary(Context& context, Op op, const Value& operand);

// The element-wise operators; the Vector is the left operand of the work whichever side it stood
// on.
Value vectorBinary(Context& context, Op op, const Value& left, const Value& right);
Value vectorUnary(Context& context, Op op, const Value& vector);

Text vectorText(const VectorBody& body);
Real vectorRealValue(const Value& vector);
void writeVectorSource(OutputFile& file, const Value& vector);
void writeStringSource(OutputFile& file, std::string_view text);

} // namespace velk
