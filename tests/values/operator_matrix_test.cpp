// Every operator code over every pair of value types: the type of the result (to the depth of
// its elements), the messages, and a heap that is given back whole once the result is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_stack.hpp"
#include "core/interpreter.hpp"
#include "dictionary/dictionary.hpp"
#include "primitives/primitive_list.hpp"
#include "support/test_machine.hpp"

namespace velk::testing {
namespace {

using T = TypeCode;

// A value as far as the operator rules look at it: its type, the number of a Number (every other
// operand here counts as 0, the String "ab" being no number), and the elements of a Vector.
struct Shape {
    TypeCode type;
    int number = 0;
    std::vector<Shape> elements = {};
};

Shape of(TypeCode type) {
    return {type};
}
Shape number(int x) {
    return {T::Number, x};
}
Shape vector(std::vector<Shape> elements) {
    return {T::Vector, 0, std::move(elements)};
}

struct Operand {
    const char* name;
    Shape shape;
};

// The eight types, a nested vector, and a zero for the divisions and positions that need one.
// x is bound to 5; the Word and the WordRef refer to it.
const std::vector<Operand> Operands = {
    {"5", number(5)},
    {"0", number(0)},
    {"\"ab\"", of(T::String)},
    {"{3}", of(T::Primitive)},
    {"[ 1 2 ]", vector({number(1), number(2)})},
    {"[ [ 1 ] 2 ]", vector({vector({number(1)}), number(2)})},
    {"x", of(T::Word)},
    {"'x'", of(T::WordRef)},
    {"<abstract>", of(T::Object)},
    {"<undefined>", of(T::Undefined)},
};
const Shape BoundToX = number(5);

// What an operation must give: the result and the messages, in the order shown.
struct Expected {
    Shape result;
    std::vector<std::string> messages = {};
};

const std::string Invalid = "Invalid operator";
const std::string DivisionByZero = "Division by zero";
const std::string VectorIsEmpty = "Vector is empty";

Expected a(TypeCode type) {
    return {of(type)};
}
Expected silentlyUndefined() {
    return {of(T::Undefined)};
}
Expected invalid() {
    return {of(T::Undefined), {Invalid}};
}

Expected binary(Op op, const Shape& left, const Shape& right);
Expected unary(Op op, const Shape& operand);

// A vector whose elements are replaced one by one; each element's messages come in turn.
template <typename Each> Expected elementwise(const std::vector<Shape>& elements, Each each) {
    Expected out{vector({})};
    for (const Shape& element : elements) {
        Expected one = each(element);
        out.result.elements.push_back(one.result);
        out.messages.insert(out.messages.end(), one.messages.begin(), one.messages.end());
    }
    return out;
}

// Two Numbers.
Expected arithmetic(Op op, int y) {
    switch (op) {
    case Op::Sum:
    case Op::Difference:
    case Op::Product: return a(T::Number);
    case Op::Quotient: return y == 0 ? Expected{of(T::Undefined), {DivisionByZero}} : a(T::Number);
    case Op::Equal:
    case Op::Less:
    case Op::LessOrEqual: return a(T::String);
    default: return invalid(); // Index and Join
    }
}

// A String, or the text of a Number, with a Number or a String on the right.
Expected withText(Op op, const Shape& right) {
    if (op == Op::Index) return a(right.type == T::Number ? T::String : T::Number);
    return a(T::String); // concatenation, removal, truth and comparison
}

// The element at a position: below 1 the first, beyond the count the last after the report.
Expected elementAt(const Shape& v, int position) {
    const std::vector<Shape>& e = v.elements;
    if (position < 1) return {e.front()};
    if (position <= static_cast<int>(e.size())) return {e[position - 1]};
    return {e.empty() ? of(T::Undefined) : e.back(), {VectorIsEmpty}};
}

Expected vectorWithScalar(Op op, const Shape& v, const Shape& s) {
    if (op == Op::Index) return elementAt(v, s.number);
    if (op == Op::Join) {
        std::vector<Shape> joined = {s};
        joined.insert(joined.end(), v.elements.begin(), v.elements.end());
        return {vector(joined)};
    }
    return elementwise(v.elements, [&](const Shape& e) { return binary(op, e, s); });
}

Expected vectorWithVector(Op op, const Shape& v, const Shape& w) {
    if (op == Op::Join) {
        std::vector<Shape> joined(w.elements.rbegin(), w.elements.rend());
        joined.insert(joined.end(), v.elements.begin(), v.elements.end());
        return {vector(joined)};
    }
    // Up to the shorter length; the rest of v stays as it was, the rest of w is ignored.
    Expected out{vector({})};
    for (size_t i = 0; i < v.elements.size(); ++i) {
        Expected one = i < w.elements.size() ? binary(op, v.elements[i], w.elements[i])
                                             : Expected{v.elements[i]};
        out.result.elements.push_back(one.result);
        out.messages.insert(out.messages.end(), one.messages.begin(), one.messages.end());
    }
    return out;
}

// Each left type decides by the type of the right operand.

Expected numberWith(Op op, const Shape& x, const Shape& right) {
    switch (right.type) {
    case T::Number: return arithmetic(op, right.number);
    case T::String: return withText(op, right);
    case T::Vector: return binary(op, right, x); // the operands change places
    case T::Word:
    case T::WordRef: return invalid();
    default: return silentlyUndefined(); // Primitive, Object, Undefined
    }
}

Expected stringWith(Op op, const Shape& s, const Shape& right) {
    switch (right.type) {
    case T::Number:
    case T::String: return withText(op, right);
    case T::Vector: return binary(op, right, s); // the operands change places
    case T::Word:
    case T::WordRef: return invalid();
    default: return silentlyUndefined(); // Primitive, Object, Undefined
    }
}

Expected vectorWith(Op op, const Shape& v, const Shape& right) {
    switch (right.type) {
    case T::Vector: return vectorWithVector(op, v, right);
    case T::Object:
    case T::Undefined: return silentlyUndefined();
    default: return vectorWithScalar(op, v, right);
    }
}

Expected binary(Op op, const Shape& left, const Shape& right) {
    switch (left.type) {
    case T::Number: return numberWith(op, left, right);
    case T::String: return stringWith(op, left, right);
    case T::Vector: return vectorWith(op, left, right);
    default: return silentlyUndefined(); // Primitive, Word, WordRef, Object, Undefined
    }
}

// The generic conversions, which every type falls back on.
Expected generic(Op op, const Shape& operand) {
    switch (op) {
    case Op::Value:
        return {operand.type == T::Word || operand.type == T::WordRef ? BoundToX : operand};
    case Op::AsNumber:
    case Op::Truncate:
    case Op::Size: return a(T::Number);
    case Op::AsText:
    case Op::Character:
    case Op::TypeName: return a(T::String);
    default: return invalid(); // the functions and the rest
    }
}

Expected numberUnary(Op op, const Shape& x) {
    switch (op) {
    case Op::Size:
    case Op::Sine:
    case Op::ArcTangent:
    case Op::Exponential: return a(T::Number);
    case Op::Logarithm: return x.number > 0 ? a(T::Number) : invalid();
    default: return generic(op, x);
    }
}

Expected stringUnary(Op op, const Shape& s) {
    switch (op) {
    case Op::Size: return a(T::Number);
    case Op::Rest: return a(T::String);
    default: return generic(op, s);
    }
}

Expected vectorUnary(Op op, const Shape& v) {
    switch (op) {
    case Op::Value: return {v};
    case Op::AsText:
    case Op::TypeName: return a(T::String);
    case Op::Size: return a(T::Number);
    case Op::Rest:
        if (v.elements.empty()) return {v, {VectorIsEmpty}};
        return {vector({v.elements.begin() + 1, v.elements.end()})};
    default: return elementwise(v.elements, [&](const Shape& e) { return unary(op, e); });
    }
}

Expected unary(Op op, const Shape& operand) {
    switch (operand.type) {
    case T::Number: return numberUnary(op, operand);
    case T::String: return stringUnary(op, operand);
    case T::Vector: return vectorUnary(op, operand);
    default: return generic(op, operand); // Primitive, Word, WordRef, Object, Undefined
    }
}

// The operand as a value of its class.
Value make(Charges& charges, const Shape& shape, Definition& x) {
    switch (shape.type) {
    case T::Number: return Value::number(charges, Real(shape.number));
    case T::String: return Value::string(charges, "ab");
    case T::Primitive: return Value::primitive(charges, 3);
    case T::Vector: {
        VectorBuilder v(charges, static_cast<uint32_t>(shape.elements.size()));
        for (const Shape& element : shape.elements)
            v.append(make(charges, element, x));
        return v.finish();
    }
    case T::Word: return Value::word(charges, x);
    case T::WordRef: return Value::wordRef(charges, x);
    case T::Object: return Value::object(charges);
    case T::Undefined: return Value::undefined(charges);
    }
    return Value();
}

// The types of a value and of its elements, as "Vector[Number Vector[Undefined]]".
std::string typesOf(const Shape& shape) {
    std::string text(typeName(shape.type));
    if (shape.type != T::Vector) return text;
    text += "[";
    for (size_t i = 0; i < shape.elements.size(); ++i)
        text += (i ? " " : "") + typesOf(shape.elements[i]);
    return text + "]";
}

Shape shapeOf(const Value& value) {
    Shape shape = of(value.type());
    if (shape.type == T::Vector)
        for (uint32_t i = 0; i < value.body().count; ++i)
            shape.elements.push_back(shapeOf(value.body().at(i)));
    return shape;
}

TEST(OperatorMatrix, EveryCodeOverEveryPairOfTypes) {
    TestMachine m;
    m.type("5 \"x\" -> ");
    ASSERT_TRUE(m.takeMessages().empty());
    Definition& x = m.interpreter().dictionary().lookup("x");
    DataStack& stack = m.interpreter().dataStack();

    auto check = [&](Op op, const std::vector<const Operand*>& operands, const Expected& expected) {
        std::string script;
        for (const Operand* operand : operands)
            script += std::string(operand->name) + " ";
        SCOPED_TRACE(script + "op" + std::to_string(static_cast<int>(op)));
        const uint32_t free = m.freeMemory(), largest = m.largestFree();
        for (const Operand* operand : operands)
            stack.push(make(m.interpreter().charges(), operand->shape, x));
        ASSERT_LT(m.freeMemory(), free) << "the operands are charged to the heap";
        dispatch(m.interpreter(), static_cast<uint8_t>(op));
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(typesOf(shapeOf(stack.top())), typesOf(expected.result));
        EXPECT_EQ(m.takeMessages(), errorBoxes(expected.messages));
        stack.clear();
        EXPECT_EQ(m.freeMemory(), free);
        EXPECT_EQ(m.largestFree(), largest);
    };

    for (int code = FirstBinaryOp; code < FirstUnaryOp; ++code)
        for (const Operand& left : Operands)
            for (const Operand& right : Operands) {
                Op op = static_cast<Op>(code);
                check(op, {&left, &right}, binary(op, left.shape, right.shape));
            }
    for (int code = FirstUnaryOp; code <= LastOp; ++code)
        for (const Operand& operand : Operands) {
            Op op = static_cast<Op>(code);
            check(op, {&operand}, unary(op, operand.shape));
        }
}

} // namespace
} // namespace velk::testing
