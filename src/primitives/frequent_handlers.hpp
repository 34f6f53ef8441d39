// The handlers that programs run most: the stack's, the control primitives' and the operators'.
// They are inline so that the interpreter's loop runs them in place, and the table of the
// primitives runs the same code through their addresses.
#pragma once

#include <cstdint>

#include "primitives/runtime.hpp"
#include "values/operators.hpp"
#include "values/protocol.hpp"

namespace velk {

inline void Drop(Runtime& runtime, uint8_t) {
    runtime.stack().drop();
}

inline void Swap(Runtime& runtime, uint8_t) {
    runtime.stack().swap();
}

inline void Dup(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    stack.pushCopy(stack.held(1));
}

inline void IfElse(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(3);
    // The parts run after the three values have left the stack, so they run as copies, which
    // live until the chosen part has run.
    bool take = stack.copiesAreTheValues(1, 3);
    Value elsePart = stack.copyOf(1, take);
    Value thenPart = stack.copyOf(2, take);
    Value condition = stack.copyOf(3, take);
    stack.dropHeld(3);
    if (isTrue(condition))
        runtime.executeHolding(std::move(thenPart), std::move(elsePart), std::move(condition));
    else
        runtime.executeHolding(std::move(elsePart), std::move(thenPart), std::move(condition));
}

inline void Until(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    // With nothing on the stack the body would be an Undefined, which never leaves a true
    // value: the loop could never end, so it does not start.
    if (stack.count() == 0) {
        stack.reportEmpty();
        return;
    }
    runtime.repeatUntilTrue(stack.top().clone(runtime.charges()));
}

inline void Execute(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    Value copy = stack.copyOf(1, stack.copiesAreTheValues(1, 1));
    stack.dropHeld(1);
    runtime.executeCopy(std::move(copy));
}

// The lower value is the left operand; both operands go after the call, which is why the
// operators always yield a value of their own.
inline void BinaryOperator(Runtime& runtime, uint8_t code) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    auto op = static_cast<Op>(code);
    Value& left = stack.held(2);
    const Value& right = stack.held(1);
    // Two Numbers on a roomy heap: the result takes the left operand's place, and the right one
    // goes with its node. The heap is left as the result made and pushed in their place would
    // leave it, and it runs out where that result would. A Number result costs what the left
    // operand costs, so arithmetic writes it in place; a division by zero, which reports, goes
    // the general way. A comparison's truth is made before the left operand goes.
    Charges& charges = runtime.charges();
    if (left.is(TypeCode::Number) && right.is(TypeCode::Number) && charges.sharesContents()) {
        Real result;
        if (op <= Op::Quotient && arithmeticOf(op, left.real(), right.real(), result)) {
            charges.checkRoom(Charges::rounded(PalmtopBytes::Number));
            left.replaceReal(result);
            stack.dropHeld(1);
            return;
        }
        if (op >= Op::Equal && op <= Op::LessOrEqual) {
            putTruth(charges, left, comparisonOf(op, left.real(), right.real()));
            stack.dropHeld(1);
            return;
        }
    }
    Value result = binary(runtime.context(), op, left, right);
    stack.replaceHeld(2, std::move(result));
}

// Value is the same on every type, so it needs no dispatch by the operand's type.
inline void UnaryOperator(Runtime& runtime, uint8_t code) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    auto op = static_cast<Op>(code);
    Value& operand = stack.held(1);
    // A Number on a roomy heap with a Number for its result: the result takes the operand's
    // place, as it costs what the operand costs, and the heap runs out where the result made
    // beside it would.
    Charges& charges = runtime.charges();
    Real number;
    if (operand.is(TypeCode::Number) && charges.sharesContents() &&
        numberOfNumber(op, operand.real(), number)) {
        charges.checkRoom(Charges::rounded(PalmtopBytes::Number));
        operand.replaceReal(number);
        return;
    }
    Value result = op == Op::Value ? valueOf(runtime.context(), operand)
                                   : unary(runtime.context(), op, operand);
    stack.replaceHeld(1, std::move(result));
}

} // namespace velk
