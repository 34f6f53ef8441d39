// String: concatenation, removal, comparisons, truth, indexing, the rest and the source form.
#include <string>

#include "values/operators.hpp"
#include "values/protocol.hpp"

namespace velk {

namespace {

// Position of the first occurrence, counted from 1; 0 when there is none.
int positionOf(std::string_view text, std::string_view part) {
    size_t found = text.find(part);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

// Whether the text taken so far ends with the part, whose last character it has just taken.
// Compared a character at a time: a part is a few characters, fewer than a call to memcmp
// takes instructions to set up.
bool endsWithPart(std::string_view taken, std::string_view part) {
    if (taken.size() < part.size()) return false;
    std::string_view tail = taken.substr(taken.size() - part.size());
    for (size_t i = 0; i + 1 < part.size(); ++i)
        if (tail[i] != part[i]) return false;
    return true;
}

// Removes every occurrence as a search from the start again after each removal would, so
// occurrences that appear when the text closes up go too. An empty part would be found for
// ever; removing it leaves the text as it is. The text is taken over character by character,
// and an occurrence goes as soon as its last character is taken: what was taken before holds
// none, so that one is the first occurrence that the search from the start would find. The
// text is a String's or a Number's, which a Text holds whole.
Text removeAll(std::string_view text, std::string_view part) {
    if (part.empty()) return text;
    Text result;
    for (char c : text) {
        result.append(c);
        if (c == part.back() && endsWithPart(result.view(), part)) result.dropBack(part.size());
    }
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

Value textBinary(Context& context, Op op, std::string_view s, bool truth, const Value& right) {
    Charges& charges = context.charges();
    // A String on the right is read where it lies; any other value is made a text first.
    Text converted;
    if (!right.is(TypeCode::String)) converted = text(right);
    std::string_view r = right.is(TypeCode::String) ? right.text() : converted.view();
    switch (op) {
    case Op::Sum:
    case Op::Join: {
        // Joined in the new String's own text, which no other value shares yet.
        Value joined = Value::string(charges, s);
        joined.mutableText().append(r);
        return joined;
    }
    case Op::Difference: return Value::string(charges, removeAll(s, r).view());
    case Op::Product: return Value::boolean(charges, truth && isTrue(right));
    case Op::Quotient: return Value::boolean(charges, truth || isTrue(right));
    case Op::Equal: return Value::boolean(charges, s == r);
    case Op::Less: return Value::boolean(charges, compareTexts(s, r) < 0);
    case Op::LessOrEqual: return Value::boolean(charges, compareTexts(s, r) <= 0);
    case Op::Index:
        if (right.is(TypeCode::Number)) {
            // Outside the text there is no character: the result is the empty text.
            int32_t i = right.real().truncateToInt32();
            if (i < 1 || i > static_cast<int32_t>(s.size())) return Value::string(charges, "");
            return Value::string(charges, s.substr(static_cast<size_t>(i - 1), 1));
        }
        if (r.empty()) return Value::number(charges, Real(s.empty() ? 0 : 1));
        return Value::number(charges, Real(positionOf(s, r)));
    default: return invalidOperator(context);
    }
}

Value stringUnary(Context& context, Op op, const Value& operand) {
    Charges& charges = context.charges();
    std::string_view s = operand.text();
    switch (op) {
    case Op::Size: return Value::number(charges, Real(static_cast<int32_t>(s.size())));
    case Op::Rest: return Value::string(charges, s.empty() ? "" : s.substr(1));
    case Op::Sine:
    case Op::ArcTangent:
    case Op::Exponential:
    case Op::Logarithm: return invalidOperator(context);
    default: return genericUnary(context, op, operand);
    }
}

void writeStringSource(OutputFile& file, std::string_view text) {
    // The source form must read back as one literal that ends where it should: a literal holds
    // at most 38 characters and no double quote, so the text is written up to its first double
    // quote and at most 38 characters of it; the rest could not come back and would otherwise
    // swallow the text that follows it in the file.
    std::string_view kept = text.substr(0, std::min(text.find(Quote), LongestLiteral));
    std::string form;
    form += Quote;
    form += kept;
    form += Quote;
    form += ' ';
    file.write(form);
}

} // namespace velk
