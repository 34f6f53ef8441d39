// Object: the default behaviour of the value protocol.
#include "core/object.hpp"

#include <string>

#include "core/data_stack.hpp"
#include "core/errors.hpp"
#include "core/interpreter.hpp"
#include "machine/machine.hpp"
#include "values/number.hpp"
#include "values/string.hpp"

namespace velk {

// Gives a value its fallback answers to the protocol. Screen and source output both start from
// displayText, while unary builds new values from text, realValue and typeCode. Operators with no
// meaning here still yield Undefined, so the caller has a value to push. TypeNames is indexed by
// TypeCode, so its order must follow that enum.
const std::array<std::string_view, 8> TypeNames = {"Number", "String",  "Primitive", "Vector",
                                                   "Word",   "WordRef", "Object",    "<undefined>"};

void Object::show(int width) const {
    Text shown = displayText();
    std::string line;
    // The signed comparison leaves a zero or negative width without padding and keeps the
    // subtraction from wrapping; a text of 4 characters in width 8 gets 4 blanks.
    if (static_cast<int>(shown.size()) < width)
        line.assign(static_cast<size_t>(width) - shown.size(), ' ');
    line += shown.view();
    machine().WriteScreenText(line);
}

Value Object::invalidOperator() const {
    ReportError("Invalid operator");
    return makeUndefined();
}

void Object::execute() const {
    dataStack().push(value());
}

void Object::interpret() const {
    dataStack().push(clone());
}

void Object::writeSource(OutputFile& file, std::string_view) const {
    Text shown = displayText();
    file.write(shown.view());
    file.write(" ");
}

Value Object::binary(Op, const Object&) const {
    return makeUndefined();
}

Value Object::unary(Op op) const {
    switch (op) {
    case Op::Value: return value();
    case Op::AsNumber: return std::make_unique<Number>(realValue());
    case Op::AsText: return std::make_unique<String>(text());
    case Op::Character: {
        // Made as a one-character string whose character is then replaced, so code 0 gives a
        // String holding the character 0, never an empty one.
        auto character = std::make_unique<String>(" ");
        // Only the low 8 bits count: 321 gives code 65, and -1 gives 255.
        character->setCharacter(0, static_cast<char>(realValue().truncateToInt32() & 0xFF));
        return character;
    }
    // Saturates at the 32-bit ends, so 3000000000 becomes 2147483647.
    case Op::Truncate: return std::make_unique<Number>(Real(realValue().truncateToInt32()));
    case Op::Size: return std::make_unique<Number>(Real(0));
    case Op::TypeName: return std::make_unique<String>(typeName(typeCode()));
    default: return invalidOperator();
    }
}

} // namespace velk
