// Number: the length and the mathematical functions; its arithmetic is in binaryOfScalars.
#include "values/operators.hpp"
#include "values/protocol.hpp"

namespace velk {

Value numberUnary(Context& context, Op op, const Value& operand) {
    Real result;
    if (numberOfNumber(op, operand.real(), result)) return Value::number(context.charges(), result);
    return genericUnary(context, op, operand);
}

} // namespace velk
