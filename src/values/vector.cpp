// Vector: one-line text, source form, execution, deep copy and the element-wise operators.
#include "values/vector.hpp"

#include <algorithm>
#include <string>

#include "core/errors.hpp"
#include "machine/machine.hpp"
#include "values/number.hpp"
#include "values/string.hpp"

namespace velk {

namespace {
constexpr size_t ElementsEnd = 35; // elements are shown while the text stays within this
constexpr size_t DottedLength = 37;
const char* const LineEnd = "\r\n";

// A vector nested this deep inside the one whose text is made can never show in that text: by
// then its enclosing brackets fill the line, and only the length of its own text counts, which
// is too long to fit whatever it holds. Its text is not made, so deep nesting costs no depth.
constexpr int DeepestShownLevel = 16;
int textLevel = 0;
const char* const DeepText = "[.................................... ]";

} // namespace

Text Vector::text() const {
    if (textLevel >= DeepestShownLevel) return DeepText;
    struct Level {
        Level() { ++textLevel; }
        ~Level() { --textLevel; }
    } level;
    std::string t = "[";
    for (const VectorNode* node = head(); node; node = node->next) {
        Text shown = node->item->displayText();
        if (t.size() + shown.size() > ElementsEnd) {
            t.resize(DottedLength, '.');
            break;
        }
        t += ' ';
        t += shown.view();
    }
    t += " ]";
    return t;
}

Real Vector::realValue() const {
    // The first element's value, through nested vectors one after the other.
    const Object* first = this;
    while (first->typeCode() == TypeCode::Vector) {
        const VectorNode* node = static_cast<const Vector*>(first)->head();
        if (!node) return Real();
        first = node->item.get();
    }
    return first->realValue();
}

void Vector::execute() const {
    NestingLevel level;
    Interruption::check();
    int remaining = count();
    for (const VectorNode* node = head(); node && remaining > 0; node = node->next, --remaining)
        node->item->interpret();
}

void Vector::writeSource(OutputFile& file, std::string_view indent) const {
    NestingLevel level;
    Text ownIndent(indent);
    std::string inner(ownIndent.view());
    inner += "  ";
    std::string opening = LineEnd;
    opening += ownIndent.view();
    opening += "[";
    opening += LineEnd;
    opening += inner;
    file.write(opening);
    for (const VectorNode* node = head(); node; node = node->next)
        node->item->writeSource(file, inner);
    std::string closing = LineEnd;
    closing += ownIndent.view();
    closing += "]";
    closing += LineEnd;
    closing += ownIndent.view();
    file.write(closing);
}

// Copies and element-wise operations go as deep as the vector is nested, and so count as
// levels of nesting: a vector nested beyond the limit abandons the step instead of the host's
// stack overflowing.
std::unique_ptr<Vector> Vector::cloneVector() const {
    NestingLevel level;
    auto copy = std::make_unique<Vector>();
    Appender appender(*copy);
    for (const VectorNode* node = head(); node; node = node->next)
        appender.append(node->item->clone());
    return copy;
}

Value Vector::clone() const {
    return cloneVector();
}

Value Vector::binary(Op op, const Object& right) const {
    NestingLevel level;
    switch (right.typeCode()) {
    case TypeCode::Object:
    case TypeCode::Undefined: return makeUndefined();
    case TypeCode::Vector: return withVector(op, static_cast<const Vector&>(right));
    default: return withScalar(op, right);
    }
}

Value Vector::elementAt(int32_t position) const {
    // A position beyond the count pads this vector as any short list is padded, so the element
    // found is its last one (or an Undefined). The vector is an operand that is destroyed right
    // after the operation, so the padding is never seen, but it is charged to the heap while
    // the copy is made, as on the palmtop.
    auto& self = const_cast<Vector&>(*this);
    return self.nth(std::max(position, 1)).clone();
}

Value Vector::withScalar(Op op, const Object& scalar) const {
    if (op == Op::Index) return elementAt(scalar.realValue().truncateToInt32());
    auto result = cloneVector();
    if (op == Op::Join) {
        result->push(scalar.clone());
        return result;
    }
    for (VectorNode* node = result->head(); node; node = node->next)
        node->item = node->item->binary(op, scalar);
    return result;
}

Value Vector::withVector(Op op, const Vector& other) const {
    auto result = cloneVector();
    if (op == Op::Join) {
        for (const VectorNode* node = other.head(); node; node = node->next)
            result->push(node->item->clone());
        return result;
    }
    VectorNode* mine = result->head();
    for (const VectorNode* theirs = other.head(); mine && theirs;
         mine = mine->next, theirs = theirs->next)
        mine->item = mine->item->binary(op, *theirs->item);
    return result;
}

Value Vector::unary(Op op) const {
    NestingLevel level;
    switch (op) {
    case Op::Value: return value();
    case Op::AsText: return makeString(text());
    case Op::Size: return makeNumber(Real(count()));
    case Op::TypeName: return makeString(typeName(TypeCode::Vector));
    case Op::Rest: {
        auto rest = cloneVector();
        rest->drop();
        return rest;
    }
    default: {
        auto result = cloneVector();
        for (VectorNode* node = result->head(); node; node = node->next)
            node->item = node->item->unary(op);
        return result;
    }
    }
}

void Vector::reportEmpty() const {
    ReportError("Vector is empty");
}

} // namespace velk
