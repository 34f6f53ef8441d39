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
} // namespace

Text Vector::text() const {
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

Real Vector::realValue() const { return head() ? head()->item->realValue() : Real(); }

void Vector::execute() const {
    NestingLevel level;
    Interruption::check();
    int remaining = count();
    for (const VectorNode* node = head(); node && remaining > 0; node = node->next, --remaining)
        node->item->interpret();
}

void Vector::writeSource(OutputFile& file, std::string_view indent) const {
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

std::unique_ptr<Vector> Vector::cloneVector() const {
    auto copy = std::make_unique<Vector>();
    Appender appender(*copy);
    for (const VectorNode* node = head(); node; node = node->next)
        appender.append(node->item->clone());
    return copy;
}

Value Vector::clone() const { return cloneVector(); }

Value Vector::binary(Op op, const Object& right) const {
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

void Vector::reportEmpty() const { ReportError("Vector is empty"); }

} // namespace velk
