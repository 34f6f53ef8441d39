// The operator primitives: an operator code applied to the values on the data stack.
#include "primitives/handlers.hpp"
#include "values/protocol.hpp"

namespace velk {

// The lower value is the left operand; both operands go after the call, which is why the
// operators always yield a value of their own.
void BinaryOperator(Runtime& runtime, uint8_t code) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    Value result = binary(runtime.context(), static_cast<Op>(code), stack.held(2), stack.held(1));
    stack.dropHeld(2);
    stack.push(std::move(result));
}

void UnaryOperator(Runtime& runtime, uint8_t code) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    Value result = unary(runtime.context(), static_cast<Op>(code), stack.held(1));
    stack.dropHeld(1);
    stack.push(std::move(result));
}

} // namespace velk
