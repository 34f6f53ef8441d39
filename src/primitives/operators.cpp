// The operator primitives: an operator code applied to the values on the data stack.
#include "core/data_stack.hpp"
#include "core/interpreter.hpp"
#include "primitives/handlers.hpp"

namespace velk {

// The lower value is the left operand and receives the call; both operands are destroyed after
// it, which is why binary and unary always yield a value of their own.
void BinaryOperator(uint8_t code) {
    DataStack& stack = dataStack();
    stack.ensure(2);
    Value result = stack.nth(2).binary(static_cast<Op>(code), stack.top());
    stack.dropN(2);
    stack.push(std::move(result));
}

void UnaryOperator(uint8_t code) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    Value result = stack.top().unary(static_cast<Op>(code));
    stack.drop();
    stack.push(std::move(result));
}

} // namespace velk
