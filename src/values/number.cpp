// Number: the length and the mathematical functions; its arithmetic is in binaryOfScalars.
#include "values/operators.hpp"
#include "values/protocol.hpp"

namespace velk {

Value numberUnary(Context& context, Op op, const Value& operand) {
    Charges& charges = context.charges();
    Real x = operand.real();
    switch (op) {
    case Op::Size: return Value::number(charges, Real(1));
    case Op::Sine: return Value::number(charges, sine(x));
    case Op::ArcTangent: return Value::number(charges, arcTangent(x));
    case Op::Exponential: return Value::number(charges, exponential(x));
    case Op::Logarithm:
        // The logarithm has no value at 0 and below; the operator has no meaning there.
        if (x <= Real(0)) return invalidOperator(context);
        return Value::number(charges, naturalLog(x));
    default: return genericUnary(context, op, operand);
    }
}

} // namespace velk
