// String: concatenation, removal, comparisons, truth, indexing and the hand-over to Vector.
#include "values/string.hpp"

#include "machine/machine.hpp"
#include "values/number.hpp"
#include "values/number_text.hpp"

namespace velk {

namespace {

// Position of the first occurrence, counted from 1; 0 when there is none.
int positionOf(std::string_view text, std::string_view part) {
    size_t found = text.find(part);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

// Removes every occurrence, searching from the start again after each removal, so occurrences
// that appear when the text closes up go too. An empty part would be found for ever; removing
// it leaves the text as it is.
std::string removeAll(std::string_view text, std::string_view part) {
    std::string result(text);
    if (part.empty()) return result;
    for (size_t found = result.find(part); found != std::string::npos; found = result.find(part))
        result.erase(found, part.size());
    return result;
}

// Texts are ordered by their character codes 0 to 255, a beginning before the longer text.
int compareTexts(std::string_view a, std::string_view b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        auto ca = static_cast<uint8_t>(a[i]);
        auto cb = static_cast<uint8_t>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

constexpr char Quote = '"';
// The reader keeps at most 38 characters between the quotes of a string literal.
constexpr size_t LongestLiteral = 38;

} // namespace

Value MakeTrue() {
    return makeString("true");
}
Value MakeFalse() {
    return makeString("false");
}

Text String::displayText() const {
    Text shown;
    shown.append(Quote);
    shown.append(text_.view());
    shown.append(Quote);
    return shown;
}

Real String::realValue() const {
    return parseNumber(text_.view()).value;
}

void String::writeSource(OutputFile& file, std::string_view) const {
    // The source form must read back as one literal that ends where it should: a literal holds
    // at most 38 characters and no double quote, so the text is written up to its first double
    // quote and at most 38 characters of it; the rest could not come back and would otherwise
    // swallow the text that follows it in the file.
    std::string_view kept = text_.view();
    kept = kept.substr(0, std::min(kept.find(Quote), LongestLiteral));
    std::string form;
    form += Quote;
    form += kept;
    form += Quote;
    form += ' ';
    file.write(form);
}

bool String::overwrite(int position, std::string_view replacement) {
    auto length = static_cast<int>(replacement.size());
    if (position < 1 || position + length - 1 > static_cast<int>(text_.size())) return false;
    for (int i = 0; i < length; ++i)
        text_[static_cast<size_t>(position - 1 + i)] = replacement[static_cast<size_t>(i)];
    return true;
}

Value String::binary(Op op, const Object& right) const {
    switch (right.typeCode()) {
    case TypeCode::Number:
    case TypeCode::String: return withText(op, right);
    case TypeCode::Vector: return right.binary(op, *this);
    case TypeCode::Word:
    case TypeCode::WordRef: return invalidOperator();
    default: return makeUndefined();
    }
}

Value String::withText(Op op, const Object& right) const {
    std::string_view s = text_.view();
    Text r = right.text();
    switch (op) {
    case Op::Sum:
    case Op::Join: {
        Text joined(s);
        joined.append(r.view());
        return makeString(joined.view());
    }
    case Op::Difference: return makeString(removeAll(s, r.view()));
    case Op::Product: return makeBoolean(isTrue() && right.isTrue());
    case Op::Quotient: return makeBoolean(isTrue() || right.isTrue());
    case Op::Equal: return makeBoolean(s == r.view());
    case Op::Less: return makeBoolean(compareTexts(s, r.view()) < 0);
    case Op::LessOrEqual: return makeBoolean(compareTexts(s, r.view()) <= 0);
    case Op::Index:
        if (right.typeCode() == TypeCode::Number) {
            // Outside the text there is no character: the result is the empty text.
            int32_t i = right.realValue().truncateToInt32();
            if (i < 1 || i > static_cast<int32_t>(s.size())) return makeString("");
            return makeString(s.substr(static_cast<size_t>(i - 1), 1));
        }
        if (r.empty()) return makeNumber(Real(s.empty() ? 0 : 1));
        return makeNumber(Real(positionOf(s, r.view())));
    default: return invalidOperator();
    }
}

Value String::unary(Op op) const {
    switch (op) {
    case Op::Size: return makeNumber(Real(static_cast<int32_t>(text_.size())));
    case Op::Rest: return makeString(text_.empty() ? "" : text_.view().substr(1));
    case Op::Sine:
    case Op::ArcTangent:
    case Op::Exponential:
    case Op::Logarithm: return invalidOperator();
    default: return Object::unary(op);
    }
}

} // namespace velk
