// The value protocol: each operation by type code, with the root's defaults.
#include "values/protocol.hpp"

#include <string>

#include "core/definition.hpp"
#include "values/number_text.hpp"
#include "values/operators.hpp"

namespace velk {

// A WordRef gives the same bare name as a Word here; only displayText tells the two apart. A
// Vector's text shows its elements by displayText, so a String is bare on its own but quoted
// inside a Vector.
Text text(const Value& value) {
    switch (value.type()) {
    case TypeCode::Number: return formatNumber(value.real());
    case TypeCode::String: return value.text();
    case TypeCode::Primitive: return "{" + std::to_string(value.primitiveNumber()) + "}";
    case TypeCode::Vector: return vectorText(value.body());
    case TypeCode::Word:
    case TypeCode::WordRef: return value.definition().name().view();
    case TypeCode::Object: return "<abstract>";
    case TypeCode::Undefined: return "<undefined>";
    }
    return {};
}

Text displayText(const Value& value) {
    switch (value.type()) {
    case TypeCode::String: {
        Text shown("\"");
        shown.append(value.text());
        shown.append('"');
        return shown;
    }
    case TypeCode::WordRef: {
        Text shown("'");
        shown.append(value.definition().name().view());
        shown.append('\'');
        return shown;
    }
    default: return text(value);
    }
}

// A String that parseNumber rejects counts as 0, and a Vector counts as its first element,
// followed down through nested vectors. A Word is not looked up: it falls to the default and
// counts as 0, whatever value it is bound to.
Real realValue(const Value& value) {
    switch (value.type()) {
    case TypeCode::Number: return value.real();
    case TypeCode::String: return parseNumber(value.text()).value;
    case TypeCode::Vector: return vectorRealValue(value);
    default: return Real();
    }
}

// Returns the Undefined so that an operator can report and yield its result in one return
// statement.
Value invalidOperator(Context& context) {
    context.ReportError("Invalid operator");
    return Value::undefined(context.charges());
}

namespace {

bool isWord(const Value& value) {
    return value.is(TypeCode::Word) || value.is(TypeCode::WordRef);
}

// A Vector on the right takes over only from a Number or a String. With a Word on the left, for
// example, the pair goes to binaryOfScalars, which yields Undefined without a report.
bool takesOverFromTheLeft(const Value& left, const Value& right) {
    if (left.is(TypeCode::Vector)) return true;
    return right.is(TypeCode::Vector) && (left.is(TypeCode::Number) || left.is(TypeCode::String));
}

} // namespace

// Only for Sum to Quotient: arithmeticOf also returns false for an operator it does not know, and
// each false is reported here as a division by zero.
Value arithmeticOfNumbers(Context& context, Op op, Real x, Real y) {
    Charges& charges = context.charges();
    Real result;
    if (arithmeticOf(op, x, y, result)) return Value::number(charges, result);
    context.ReportError("Division by zero");
    return Value::undefined(charges);
}

Value binaryOfScalars(Context& context, Op op, const Value& left, const Value& right) {
    switch (left.type()) {
    case TypeCode::Number:
        if (right.is(TypeCode::Number))
            return binaryOfNumbers(context, op, left.real(), right.real());
        if (right.is(TypeCode::String)) {
            // A number meets a text as a String of its own text, which lives for the operation.
            Charge temporary(context.charges(), PalmtopBytes::String);
            Text own = formatNumber(left.real());
            // The false stands for the left operand's truth, so 5 with "true" gives false for
            // Product and true for Quotient.
            return textBinary(context, op, own.view(), false, right);
        }
        break;
    case TypeCode::String:
        if (right.is(TypeCode::Number) || right.is(TypeCode::String))
            return textBinary(context, op, left.text(), isTrue(left), right);
        break;
    default: return Value::undefined(context.charges());
    }
    // Reached only with a Number or String on the left and neither of them on the right. A Word
    // there is reported; other types give Undefined silently.
    if (isWord(right)) return invalidOperator(context);
    return Value::undefined(context.charges());
}

// The vector test has to come first, because binaryOfScalars would answer a Vector on the left
// with a plain Undefined.
Value binaryOfValues(Context& context, Op op, const Value& left, const Value& right) {
    if (takesOverFromTheLeft(left, right)) return vectorBinary(context, op, left, right);
    return binaryOfScalars(context, op, left, right);
}

// Besides the types that unary sends here directly, stringUnary passes on the operators it does
// not answer itself.
Value genericUnary(Context& context, Op op, const Value& operand) {
    Charges& charges = context.charges();
    switch (op) {
    case Op::Value: return valueOf(context, operand);
    case Op::AsNumber: return Value::number(charges, realValue(operand));
    case Op::AsText: return Value::string(charges, text(operand).view());
    case Op::Character: {
        // Made as a one-character string whose character is then replaced, so code 0 gives a
        // String holding the character 0, never an empty one.
        Value character = Value::string(charges, " ");
        // Only the low 8 bits count: 321 gives character 65, and -1 gives 255.
        character.mutableText()[0] = static_cast<char>(realValue(operand).truncateToInt32() & 0xFF);
        return character;
    }
    case Op::Truncate: return Value::number(charges, Real(realValue(operand).truncateToInt32()));
    case Op::Size: return Value::number(charges, Real(0));
    case Op::TypeName: return Value::string(charges, typeName(operand.type()));
    default: return invalidOperator(context);
    }
}

// vectorUnary calls back here for each element that is not itself a Vector.
Value unary(Context& context, Op op, const Value& operand) {
    switch (operand.type()) {
    case TypeCode::Number: return numberUnary(context, op, operand);
    case TypeCode::String: return stringUnary(context, op, operand);
    case TypeCode::Vector: return vectorUnary(context, op, operand);
    default: return genericUnary(context, op, operand);
    }
}

// Strings do not use displayText, which would keep inner quotes and any length. writeVectorSource
// calls back here for its plain elements, so the blank written after each one separates it from
// the next.
void writeSource(OutputFile& file, const Value& value) {
    switch (value.type()) {
    case TypeCode::String: writeStringSource(file, value.text()); return;
    case TypeCode::Vector: writeVectorSource(file, value); return;
    default: file.write(displayText(value).view()); file.write(" ");
    }
}

} // namespace velk
