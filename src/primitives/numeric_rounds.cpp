// NumericRounds: the body compiled to steps, and whole cycles of rounds run on plain values.
#include "primitives/numeric_rounds.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/data_stack.hpp"
#include "core/resources.hpp"
#include "dictionary/definition.hpp"
#include "primitives/primitive_table.hpp"
#include "values/number.hpp"
#include "values/primitive.hpp"
#include "values/string.hpp"
#include "values/word.hpp"

namespace velk {

namespace {

// The most rounds that a cycle of a loop spans.
constexpr unsigned long MaxCycleRounds = 32;

bool isArithmeticOrComparison(uint8_t number) {
    return number >= static_cast<uint8_t>(Op::Sum) &&
           number <= static_cast<uint8_t>(Op::LessOrEqual);
}

bool isBinary(uint8_t number) {
    return number >= FirstBinaryOp && number < FirstUnaryOp;
}

bool isArithmetic(uint8_t number) {
    return number >= static_cast<uint8_t>(Op::Sum) && number <= static_cast<uint8_t>(Op::Quotient);
}

// An arithmetic operator as Number::binary applies it; false where it reports (the round then
// runs for real and reports it).
[[gnu::always_inline]] inline bool arithmetic(uint8_t op, Real x, Real y, Real& result) {
    return arithmeticOf(static_cast<Op>(op), x, y, result);
}

// An operator on two Numbers, as Number::binary applies it: a Number or a truth.
[[gnu::always_inline]] inline bool onNumbers(uint8_t op, Real x, Real y, Real& number, bool& truth,
                                             bool& isTruth) {
    isTruth = true;
    switch (static_cast<Op>(op)) {
    case Op::Equal: truth = x == y; return true;
    case Op::Less: truth = x < y; return true;
    case Op::LessOrEqual: truth = x <= y; return true;
    default: isTruth = false; return arithmetic(op, x, y, number);
    }
}

// Position of the first occurrence, counted from 1; 0 when there is none.
int positionOf(std::string_view text, std::string_view part) {
    size_t found = text.find(part);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

// Equal, Less or LessOrEqual on two Numbers, or on the doubles that hold them.
template <typename Value>
[[gnu::always_inline]] inline bool comparison(uint8_t op, Value x, Value y) {
    switch (static_cast<Op>(op)) {
    case Op::Equal: return x == y;
    case Op::Less: return x < y;
    default: return x <= y;
    }
}

// The levels that a round may nest below Until (the body, a word, a vector operator and its
// copy), with room to spare.
constexpr int LevelsOfARound = 8;

} // namespace

uint32_t NumericRounds::wordIndex(Definition& word) {
    auto found = std::find(words_.begin(), words_.end(), &word);
    if (found == words_.end()) found = words_.insert(found, &word);
    return static_cast<uint32_t>(found - words_.begin());
}

bool NumericRounds::compileElement(const Object& element, std::vector<Step>& steps,
                                   unsigned long& checks, bool part) {
    switch (element.typeCode()) {
    case TypeCode::Number: steps.push_back({Code::Push, 0, 0, element.realValue()}); return true;
    case TypeCode::String:
        steps.push_back({Code::PushText, 0, static_cast<uint32_t>(literals_.size()), {}});
        literals_.push_back(element.text());
        return true;
    case TypeCode::Vector: {
        // The parts of an IfElse; a part holds neither a vector nor an IfElse of its own, so a
        // round nests no deeper than LevelsOfARound.
        if (part) return false;
        std::vector<Step> partSteps;
        unsigned long partChecks = 1; // the part's own run
        for (const VectorNode* node = static_cast<const Vector&>(element).head(); node;
             node = node->next)
            if (!compileElement(*node->item, partSteps, partChecks, true)) return false;
        for (const Step& step : partSteps)
            if (step.code == Code::IfElse) return false;
        steps.push_back({Code::PushPart, 0, static_cast<uint32_t>(parts_.size()), {}});
        parts_.push_back(std::move(partSteps));
        partChecks_.push_back(partChecks);
        return true;
    }
    case TypeCode::Word:
    case TypeCode::WordRef: break;
    default: return false;
    }
    Definition& word = static_cast<const Word&>(element).definition();
    TypeCode bound = word.boundValue().typeCode();
    if (element.typeCode() == TypeCode::WordRef) {
        // The operation of a word bound to a primitive is compiled in: no round may give such a
        // word another value, and only WordRefs reach the words a round stores into.
        steps.push_back({Code::PushReference, 0, wordIndex(word), {}});
        return bound != TypeCode::Primitive;
    }
    ++checks;
    if (bound == TypeCode::Number || bound == TypeCode::String) {
        steps.push_back({Code::PushWordValue, 0, wordIndex(word), {}});
        return true;
    }
    if (bound != TypeCode::Primitive) return false; // a word bound to a vector runs it
    uint8_t number = static_cast<const Primitive&>(word.boundValue()).number();
    if (isArithmeticOrComparison(number) && !steps.empty() && steps.back().code == Code::Push)
        steps.back() = {Code::OperatorWith, number, 0, steps.back().number};
    else if (isBinary(number))
        steps.push_back({Code::Operator, number, 0, {}});
    else if (number == static_cast<uint8_t>(Op::Size))
        steps.push_back({Code::Unary, number, 0, {}});
    else
        return compilePlain(number, steps);
    return true;
}

bool NumericRounds::compilePlain(uint8_t number, std::vector<Step>& steps) {
    // The primitives that are a step of their own, with no operand in the step.
    static constexpr std::pair<uint8_t, Code> Plain[] = {
        {static_cast<uint8_t>(Op::Value), Code::ValueOf},
        {static_cast<uint8_t>(PrimitiveNumber::Store), Code::StoreInto},
        {static_cast<uint8_t>(PrimitiveNumber::Dup), Code::Dup},
        {static_cast<uint8_t>(PrimitiveNumber::Swap), Code::Swap},
        {static_cast<uint8_t>(PrimitiveNumber::Drop), Code::Drop},
        {static_cast<uint8_t>(PrimitiveNumber::IfElse), Code::IfElse},
    };
    for (auto [primitive, code] : Plain) {
        if (primitive != number) continue;
        steps.push_back({code, 0, 0, {}});
        return true;
    }
    return false;
}

NumericRounds::NumericRounds(const Object& body) {
    runnable_ = body.typeCode() == TypeCode::Vector;
    for (const VectorNode* node = runnable_ ? static_cast<const Vector&>(body).head() : nullptr;
         node && runnable_; node = node->next)
        runnable_ = compileElement(*node->item, steps_, checksPerRound_, false);
    if (!runnable_) steps_.clear();
}

bool NumericRounds::readValue(const Object& value, State& state, Cell& cell,
                              std::vector<uint32_t>& blocks) const {
    blocks.push_back(value.heapAddress());
    switch (value.typeCode()) {
    case TypeCode::Number: cell = {Kind::Number, 0, value.realValue()}; return true;
    case TypeCode::String: cell = textCell(state, value.text().view()); return true;
    case TypeCode::WordRef: {
        const Definition* word = &static_cast<const Word&>(value).definition();
        auto found = std::find(words_.begin(), words_.end(), word);
        if (found == words_.end()) return false;
        cell = {Kind::Reference, static_cast<uint32_t>(found - words_.begin()), {}};
        return true;
    }
    case TypeCode::Vector: {
        Span span{static_cast<uint32_t>(state.elements.size()), 0};
        for (const VectorNode* node = static_cast<const Vector&>(value).head(); node;
             node = node->next) {
            if (node->item->typeCode() != TypeCode::Number) return false;
            state.elements.push_back(node->item->realValue());
            blocks.push_back(node->charge.address());
            blocks.push_back(node->item->heapAddress());
            ++span.count;
        }
        cell = {Kind::Vector, static_cast<uint32_t>(state.vectors.size()), {}};
        state.vectors.push_back(span);
        return true;
    }
    default: return false;
    }
}

bool NumericRounds::readState(const DataStack& stack, State& state,
                              std::vector<uint32_t>& blocks) const {
    state.elements.clear();
    state.vectors.clear();
    state.texts.clear();
    blocks.clear();
    std::array<Cell, MaxRead> fromTop;
    int count = 0;
    for (const VectorNode* node = stack.head(); node && count < MaxRead; node = node->next) {
        size_t blocksBefore = blocks.size();
        size_t elementsBefore = state.elements.size();
        size_t vectorsBefore = state.vectors.size();
        size_t textsBefore = state.texts.size();
        if (!readValue(*node->item, state, fromTop[count], blocks)) {
            // The values from here down are not read: a round that reaches them runs for real.
            blocks.resize(blocksBefore);
            state.elements.resize(elementsBefore);
            state.vectors.resize(vectorsBefore);
            state.texts.resize(textsBefore);
            break;
        }
        blocks.push_back(node->charge.address());
        ++count;
    }
    state.count = count;
    for (int i = 0; i < count; ++i)
        state.stack.set(i, fromTop[count - 1 - i]);
    state.words.resize(words_.size());
    for (size_t i = 0; i < words_.size(); ++i)
        if (!readValue(words_[i]->boundValue(), state, state.words[i], blocks)) return false;
    blocks.push_back(static_cast<uint32_t>(count));
    return true;
}

bool NumericRounds::binary(State& state, uint8_t op, const Cell& left, const Cell& right,
                           Cell& result) const {
    if (!isArithmetic(op)) return false;
    // A vector does the work, element by element, also with a Number on its left: that Number
    // is then its right operand. With two vectors, the left one's extra elements stay as they
    // are and the right one's are not used.
    const Cell& vector = left.kind == Kind::Vector ? left : right;
    const Cell& other = left.kind == Kind::Vector ? right : left;
    if (vector.kind != Kind::Vector || (other.kind != Kind::Vector && other.kind != Kind::Number))
        return false;
    Span span = state.vectors[vector.index];
    Span with = other.kind == Kind::Vector ? state.vectors[other.index] : Span{0, 0};
    Span made{static_cast<uint32_t>(state.elements.size()), span.count};
    for (uint32_t i = 0; i < span.count; ++i) {
        Real element = state.elements[span.first + i];
        if (other.kind == Kind::Number || i < with.count) {
            Real y = other.kind == Kind::Number ? other.number : state.elements[with.first + i];
            if (!arithmetic(op, element, y, element)) return false;
        }
        state.elements.push_back(element);
    }
    result = {Kind::Vector, static_cast<uint32_t>(state.vectors.size()), {}};
    state.vectors.push_back(made);
    return true;
}

NumericRounds::Cell NumericRounds::textCell(State& state, std::string_view text) {
    // The String "true" or "false" is a truth, whatever made it.
    if (text == "true") return {Kind::True, 0, {}};
    if (text == "false") return {Kind::False, 0, {}};
    state.texts.emplace_back(text);
    return {Kind::String, static_cast<uint32_t>(state.texts.size() - 1), {}};
}

std::string_view NumericRounds::textOf(const State& state, const Cell& cell) {
    switch (cell.kind) {
    case Kind::True: return "true";
    case Kind::False: return "false";
    default: return state.texts[cell.index].view();
    }
}

bool NumericRounds::isText(Kind kind) {
    return kind == Kind::String || kind == Kind::True || kind == Kind::False;
}

bool NumericRounds::onTexts(State& state, uint8_t op, const Cell& left, const Cell& right,
                            Cell& result) {
    // As String::binary applies them to two Strings; the rest run for real.
    std::string_view s = textOf(state, left);
    std::string_view r = textOf(state, right);
    auto truth = [](bool t) { return Cell{t ? Kind::True : Kind::False, 0, {}}; };
    switch (static_cast<Op>(op)) {
    case Op::Sum:
    case Op::Join: {
        Text joined(s);
        joined.append(r);
        result = textCell(state, joined.view());
        return true;
    }
    case Op::Product:
        result = truth(left.kind == Kind::True && right.kind == Kind::True);
        return true;
    case Op::Quotient:
        result = truth(left.kind == Kind::True || right.kind == Kind::True);
        return true;
    case Op::Equal: result = truth(s == r); return true;
    // Texts are ordered by their character codes 0 to 255, as the comparison of views does.
    case Op::Less: result = truth(s.compare(r) < 0); return true;
    case Op::LessOrEqual: result = truth(s.compare(r) <= 0); return true;
    case Op::Index:
        if (r.empty())
            result = {Kind::Number, 0, Real(s.empty() ? 0 : 1)};
        else
            result = {Kind::Number, 0, Real(positionOf(s, r))};
        return true;
    default: return false;
    }
}

bool NumericRounds::runRound(State& state, std::vector<uint32_t>& taken) const {
    int count = state.count;
    if (count == 0) return false;
    --count; // the test value of the round before
    if (!runSteps(steps_, state, count, taken)) return false;
    if (count == 0) return false;
    Kind test = state.stack.kinds[count - 1];
    bool ends =
        test == Kind::Number ? !state.stack.numbers[count - 1].isZero() : test == Kind::True;
    state.count = count;
    return !ends;
}

bool NumericRounds::runSteps(const std::vector<Step>& steps, State& state, int& count,
                             std::vector<uint32_t>& taken) const {
    Cells& cells = state.stack;
    auto& kinds = cells.kinds;
    auto& numbers = cells.numbers;
    for (const Step& step : steps) {
        switch (step.code) {
        case Code::Push:
            if (count == MaxCells) return false;
            kinds[count] = Kind::Number;
            numbers[count++] = step.number;
            break;
        case Code::PushText:
            if (count == MaxCells) return false;
            cells.set(count++, textCell(state, literals_[step.index].view()));
            break;
        case Code::PushPart:
            if (count == MaxCells) return false;
            cells.set(count++, {Kind::Part, step.index, {}});
            break;
        case Code::PushReference:
            if (count == MaxCells) return false;
            cells.set(count++, {Kind::Reference, step.index, {}});
            break;
        case Code::PushWordValue: {
            // A word given anything else than a Number or a String would run it.
            Kind kind = state.words[step.index].kind;
            if (count == MaxCells || (kind != Kind::Number && !isText(kind))) return false;
            cells.set(count++, state.words[step.index]);
            break;
        }
        case Code::Dup:
            if (count == 0 || count == MaxCells) return false;
            cells.set(count, cells[count - 1]);
            ++count;
            break;
        case Code::Swap: {
            if (count < 2) return false;
            Cell top = cells[count - 1];
            cells.set(count - 1, cells[count - 2]);
            cells.set(count - 2, top);
            break;
        }
        case Code::Drop:
            if (count == 0) return false;
            --count;
            break;
        case Code::ValueOf:
            if (count == 0 || kinds[count - 1] == Kind::Part) return false;
            // A copy of the value; a WordRef's value is its word's. Vectors and texts are never
            // changed in place, so the copy shares them.
            if (kinds[count - 1] == Kind::Reference)
                cells.set(count - 1, state.words[cells.indices[count - 1]]);
            break;
        case Code::StoreInto:
            if (count < 2 || kinds[count - 1] != Kind::Reference) return false;
            state.words[cells.indices[count - 1]] = cells[count - 2];
            count -= 2;
            break;
        case Code::Unary: // Size, of a text
            if (count == 0 || !isText(kinds[count - 1])) return false;
            cells.set(count - 1,
                      {Kind::Number, 0,
                       Real(static_cast<int32_t>(textOf(state, cells[count - 1]).size()))});
            break;
        case Code::IfElse: {
            if (count < 3 || kinds[count - 1] != Kind::Part || kinds[count - 2] != Kind::Part)
                return false;
            Kind condition = kinds[count - 3];
            bool truth = false;
            if (condition == Kind::Number)
                truth = !numbers[count - 3].isZero();
            else if (isText(condition))
                truth = condition == Kind::True;
            else
                return false;
            uint32_t part = cells.indices[count - (truth ? 2 : 1)];
            count -= 3;
            taken.push_back(part);
            if (!runSteps(parts_[part], state, count, taken)) return false;
            break;
        }
        case Code::Operator:
        case Code::OperatorWith: {
            bool with = step.code == Code::OperatorWith;
            if (count < (with ? 1 : 2)) return false;
            int left = count - (with ? 1 : 2);
            // Two Numbers, the case of every counting loop, without the vector cases' call.
            if (kinds[left] == Kind::Number && (with || kinds[count - 1] == Kind::Number)) {
                if (!isArithmeticOrComparison(step.op)) return false;
                Real y = with ? step.number : numbers[count - 1];
                bool truth = false, isTruth = false;
                if (!onNumbers(step.op, numbers[left], y, numbers[left], truth, isTruth))
                    return false;
                if (isTruth) kinds[left] = truth ? Kind::True : Kind::False;
            } else if (!with && isText(kinds[left]) && isText(kinds[count - 1])) {
                Cell result;
                if (!onTexts(state, step.op, cells[left], cells[count - 1], result)) return false;
                cells.set(left, result);
            } else {
                Cell right = with ? Cell{Kind::Number, 0, step.number} : cells[count - 1];
                Cell result;
                if (!binary(state, step.op, cells[left], right, result)) return false;
                cells.set(left, result);
            }
            count = left + 1;
            break;
        }
        }
    }
    return true;
}

bool NumericRounds::fits(const State& before, const State& after) {
    auto sameShape = [&](const Cell& a, const Cell& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::Reference) return a.index == b.index;
        if (a.kind == Kind::Vector)
            return before.vectors[a.index].count == after.vectors[b.index].count;
        return true;
    };
    if (before.count != after.count) return false;
    for (int i = 0; i < before.count; ++i)
        if (!sameShape(before.stack[i], after.stack[i])) return false;
    for (size_t i = 0; i < before.words.size(); ++i)
        if (!sameShape(before.words[i], after.words[i])) return false;
    return true;
}

void NumericRounds::compact(const State& from, State& to) {
    to.count = from.count;
    to.elements.clear();
    to.vectors.clear();
    to.texts.clear();
    auto keep = [&](const Cell& cell) {
        Cell kept = cell;
        if (cell.kind == Kind::String) {
            kept.index = static_cast<uint32_t>(to.texts.size());
            to.texts.push_back(from.texts[cell.index]);
        } else if (cell.kind == Kind::Vector) {
            Span span = from.vectors[cell.index];
            kept.index = static_cast<uint32_t>(to.vectors.size());
            to.vectors.push_back({static_cast<uint32_t>(to.elements.size()), span.count});
            to.elements.insert(to.elements.end(), from.elements.begin() + span.first,
                               from.elements.begin() + span.first + span.count);
        }
        return kept;
    };
    for (int i = 0; i < from.count; ++i)
        to.stack.set(i, keep(from.stack[i]));
    to.words.resize(from.words.size());
    for (size_t i = 0; i < from.words.size(); ++i)
        to.words[i] = keep(from.words[i]);
}

void NumericRounds::writeValue(Object& value, const State& state, const Cell& cell) const {
    if (cell.kind == Kind::Number) {
        static_cast<Number&>(value).assign(cell.number);
    } else if (cell.kind == Kind::String) {
        static_cast<String&>(value).assign(state.texts[cell.index].view());
    } else if (cell.kind == Kind::Vector) {
        Span span = state.vectors[cell.index];
        uint32_t i = 0;
        for (VectorNode* node = static_cast<Vector&>(value).head(); node; node = node->next)
            static_cast<Number&>(*node->item).assign(state.elements[span.first + i++]);
    }
}

void NumericRounds::writeState(DataStack& stack, const State& state) const {
    int position = state.count - 1;
    for (VectorNode* node = stack.head(); node && position >= 0; node = node->next, --position)
        writeValue(*node->item, state, state.stack[position]);
    for (size_t i = 0; i < words_.size(); ++i)
        writeValue(words_[i]->valueInPlace(), state, state.words[i]);
}

bool NumericRounds::same(const State& a, const State& b) {
    auto sameValue = [&](const Cell& x, const Cell& y) {
        if (x.kind != y.kind) return false;
        if (x.kind == Kind::Number) return x.number == y.number;
        if (x.kind == Kind::Reference || x.kind == Kind::Part) return x.index == y.index;
        if (x.kind == Kind::String) return a.texts[x.index] == b.texts[y.index];
        if (x.kind != Kind::Vector) return true;
        Span s = a.vectors[x.index], t = b.vectors[y.index];
        return s.count == t.count &&
               std::equal(a.elements.begin() + s.first, a.elements.begin() + s.first + s.count,
                          b.elements.begin() + t.first);
    };
    if (a.count != b.count || a.words.size() != b.words.size()) return false;
    for (int i = 0; i < a.count; ++i)
        if (!sameValue(a.stack[i], b.stack[i])) return false;
    for (size_t i = 0; i < a.words.size(); ++i)
        if (!sameValue(a.words[i], b.words[i])) return false;
    return true;
}

bool NumericRounds::compileCycle(const State& start, unsigned long rounds) {
    compiled_.clear();
    if (!start.words.empty() || !start.vectors.empty()) return false;
    // Truths are one kind here: whether one is true is a value like a number.
    std::array<bool, MaxCells> isNumber{};
    int count = start.count;
    for (int i = 0; i < count; ++i) {
        Kind kind = start.stack.kinds[i];
        if (kind != Kind::Number && kind != Kind::False && kind != Kind::True) return false;
        isNumber[i] = kind == Kind::Number;
    }
    std::array<bool, MaxCells> atStart = isNumber;
    auto slot = [](int place) { return static_cast<uint8_t>(place); };
    for (unsigned long round = 0; round < rounds; ++round) {
        if (count == 0) return false;
        --count;
        for (const Step& step : steps_) {
            switch (step.code) {
            case Code::Push:
                if (count == MaxCells) return false;
                compiled_.push_back({Slot::Set, 0, slot(count), 0, step.number});
                isNumber[count++] = true;
                break;
            case Code::Dup:
                if (count == 0 || count == MaxCells) return false;
                compiled_.push_back({Slot::Copy, 0, slot(count), slot(count - 1), {}});
                isNumber[count] = isNumber[count - 1];
                ++count;
                break;
            case Code::Swap:
                if (count < 2) return false;
                compiled_.push_back({Slot::Swap, 0, slot(count - 1), slot(count - 2), {}});
                std::swap(isNumber[count - 1], isNumber[count - 2]);
                break;
            case Code::Drop:
                if (count == 0) return false;
                --count;
                break;
            case Code::Operator:
            case Code::OperatorWith: {
                bool with = step.code == Code::OperatorWith;
                if (count < (with ? 1 : 2)) return false;
                int left = count - (with ? 1 : 2);
                if (!isNumber[left] || (!with && !isNumber[count - 1])) return false;
                // Find and join on Numbers are left to the operators.
                if (!isArithmeticOrComparison(step.op)) return false;
                bool compares = !isArithmetic(step.op);
                Slot code = compares ? (with ? Slot::CompareWith : Slot::Compare)
                                     : (with ? Slot::ArithmeticWith : Slot::Arithmetic);
                Real number = step.number;
                // Taking a Number away is adding its negation, as the operator itself does it.
                if (code == Slot::ArithmeticWith && static_cast<Op>(step.op) == Op::Difference)
                    number = -number;
                if (code == Slot::ArithmeticWith && (static_cast<Op>(step.op) == Op::Sum ||
                                                     static_cast<Op>(step.op) == Op::Difference))
                    code = Slot::SumWith;
                compiled_.push_back({code, step.op, slot(left), slot(count - 1), number});
                isNumber[left] = !compares;
                count = left + 1;
                break;
            }
            default: return false;
            }
        }
        if (count == 0) return false;
        size_t size = compiled_.size();
        if (!isNumber[count - 1] && size >= 2 && compiled_[size - 1].code == Slot::CompareWith &&
            compiled_[size - 1].to == count - 1 && compiled_[size - 2].code == Slot::Copy &&
            compiled_[size - 2].to == count - 1) {
            SlotStep fused = compiled_[size - 1];
            fused.code = static_cast<Op>(fused.op) == Op::Equal  ? Slot::EqualAndTest
                         : static_cast<Op>(fused.op) == Op::Less ? Slot::LessAndTest
                                                                 : Slot::LessOrEqualAndTest;
            fused.from = compiled_[size - 2].from;
            compiled_.resize(size - 2);
            // The counting loop's round: a Number added, and the sum compared and tested.
            if (!compiled_.empty() && compiled_.back().code == Slot::SumWith &&
                compiled_.back().to == fused.from) {
                SlotStep& sum = compiled_.back();
                sum.code = Slot::SumAndTest;
                sum.op = fused.op;
                sum.from = fused.to;
                sum.bound = fused.number;
            } else {
                compiled_.push_back(fused);
            }
        } else {
            Slot test = isNumber[count - 1] ? Slot::TestNumber : Slot::TestTruth;
            compiled_.push_back({test, 0, slot(count - 1), 0, {}});
        }
    }
    if (count != start.count) return false;
    for (int i = 0; i < count; ++i)
        if (isNumber[i] != atStart[i]) return false;
    // A truth that a test left behind is false in every cycle that runs to its end.
    endsFalse_.fill(false);
    writes_.fill(false);
    for (const SlotStep& step : compiled_) {
        writes_[step.to] = true;
        if (step.code == Slot::Swap) writes_[step.from] = true;
        switch (step.code) {
        case Slot::Copy:
        case Slot::Compare:
        case Slot::CompareWith: endsFalse_[step.to] = false; break;
        case Slot::Swap: std::swap(endsFalse_[step.to], endsFalse_[step.from]); break;
        case Slot::TestTruth:
        case Slot::EqualAndTest:
        case Slot::LessAndTest:
        case Slot::LessOrEqualAndTest: endsFalse_[step.to] = true; break;
        case Slot::SumAndTest: endsFalse_[step.from] = true; break;
        default: break;
        }
    }
    return true;
}

[[gnu::always_inline]] inline bool NumericRounds::runCompiled(Real* numbers, bool* truths) const {
    // Each step is read whole before it runs: what it writes cannot change the steps.
    for (const SlotStep *next = compiled_.data(), *end = next + compiled_.size(); next != end;
         ++next) {
        const SlotStep step = *next;
        switch (step.code) {
        case Slot::Set: numbers[step.to] = step.number; break;
        case Slot::Copy:
            numbers[step.to] = numbers[step.from];
            truths[step.to] = truths[step.from];
            break;
        case Slot::Swap:
            std::swap(numbers[step.to], numbers[step.from]);
            std::swap(truths[step.to], truths[step.from]);
            break;
        case Slot::SumWith: numbers[step.to] = numbers[step.to] + step.number; break;
        case Slot::ArithmeticWith:
            if (!arithmetic(step.op, numbers[step.to], step.number, numbers[step.to])) return false;
            break;
        case Slot::Arithmetic:
            if (!arithmetic(step.op, numbers[step.to], numbers[step.from], numbers[step.to]))
                return false;
            break;
        case Slot::CompareWith:
        case Slot::Compare: {
            Real y = step.code == Slot::CompareWith ? step.number : numbers[step.from];
            Real unused;
            bool isTruth = false;
            onNumbers(step.op, numbers[step.to], y, unused, truths[step.to], isTruth);
            break;
        }
        case Slot::TestNumber:
            if (!numbers[step.to].isZero()) return false; // the loop ends in this round
            break;
        case Slot::TestTruth:
            if (truths[step.to]) return false;
            break;
        // The copy's number is never read again: the place holds a truth from here on, and a true
        // one ends the loop in this round.
        case Slot::EqualAndTest:
            truths[step.to] = numbers[step.from] == step.number;
            if (truths[step.to]) return false;
            break;
        case Slot::LessAndTest:
            truths[step.to] = numbers[step.from] < step.number;
            if (truths[step.to]) return false;
            break;
        case Slot::LessOrEqualAndTest:
            truths[step.to] = numbers[step.from] <= step.number;
            if (truths[step.to]) return false;
            break;
        case Slot::SumAndTest: {
            Real sum = numbers[step.to] + step.number;
            numbers[step.to] = sum;
            bool truth = comparison(step.op, sum, step.bound);
            truths[step.from] = truth;
            if (truth) return false;
            break;
        }
        }
    }
    return true;
}

template <typename Cycles> bool NumericRounds::runBatchesOf(unsigned long checks, Cycles cycles) {
    bool ran = false;
    for (;;) {
        unsigned long allowed = Interruption::passable(checks, Batch);
        unsigned long done = allowed == 0 ? 0 : cycles(allowed);
        Interruption::pass(done * checks);
        ran = ran || done > 0;
        if (allowed == 0 || done < allowed) return ran;
    }
}

template <typename Cycle> bool NumericRounds::runInBatches(unsigned long checks, Cycle cycle) {
    return runBatchesOf(checks, [&](unsigned long most) {
        unsigned long done = 0;
        while (done < most && cycle())
            ++done;
        return done;
    });
}

template <Op Comparison>
unsigned long NumericRounds::countRounds(int64_t counter, int32_t added, double bound,
                                         unsigned long most) {
    for (unsigned long done = 0; done < most; ++done) {
        counter += added;
        if (comparison(static_cast<uint8_t>(Comparison), static_cast<double>(counter), bound))
            return done;
    }
    return most;
}

void NumericRounds::runCompiledCycles(DataStack& stack, State& state, unsigned long checks) {
    int count = state.count;
    std::array<Real, MaxCells> numbers{};
    std::array<bool, MaxCells> truths{};
    // The places that hold truths where a cycle starts; they are not written back, so a cycle
    // must leave them as they were. A false one that a test leaves needs no look.
    std::array<uint8_t, MaxRead> truthPlaces{};
    int truthCount = 0;
    for (int i = 0; i < count; ++i) {
        numbers[i] = state.stack.numbers[i];
        truths[i] = state.stack.kinds[i] == Kind::True;
        if (state.stack.kinds[i] != Kind::Number && !(!truths[i] && endsFalse_[i]))
            truthPlaces[truthCount++] = static_cast<uint8_t>(i);
    }
    if (truthCount == 0 && countsOnly()) {
        runCounter(stack, state, checks);
        return;
    }
    // A cycle that does not run to its end is run for real: the numbers that it changed are
    // put back first.
    std::array<uint8_t, MaxRead> changed{};
    int changedCount = 0;
    for (int i = 0; i < count; ++i)
        if (writes_[i]) changed[changedCount++] = static_cast<uint8_t>(i);
    std::array<Real, MaxRead> numbersBefore;
    auto cycle = [&] {
        for (int i = 0; i < changedCount; ++i)
            numbersBefore[i] = numbers[changed[i]];
        bool runs = runCompiled(numbers.data(), truths.data());
        for (int i = 0; i < truthCount; ++i)
            runs =
                runs && truths[truthPlaces[i]] == (state.stack.kinds[truthPlaces[i]] == Kind::True);
        if (!runs) {
            for (int i = 0; i < changedCount; ++i)
                numbers[changed[i]] = numbersBefore[i];
            return false;
        }
#ifdef VELK_VERIFY_HEAP
        expecting_ = true;
        expected_ = state;
        for (int i = 0; i < count; ++i)
            expected_.stack.numbers[i] = numbers[i];
        return false;
#endif
        return true;
    };
    if (runInBatches(checks, cycle)) {
        for (int i = 0; i < count; ++i)
            state.stack.numbers[i] = numbers[i];
        writeState(stack, state);
    }
}

bool NumericRounds::countsOnly() const {
    const SlotStep& first = compiled_.front();
    return std::all_of(compiled_.begin(), compiled_.end(), [&](const SlotStep& step) {
        return step.code == Slot::SumAndTest && step.to == first.to && step.from == first.from &&
               step.op == first.op && step.number == first.number && step.bound == first.bound;
    });
}

void NumericRounds::runCounter(DataStack& stack, State& state, unsigned long checks) {
    // The counting loop: each round adds the same Number to the same place and tests the sum
    // against the same bound, so the number stays in a register from round to round. The test's
    // truth is false at every cycle's end, as it was at the start.
    const SlotStep step = compiled_.front();
    const size_t rounds = compiled_.size();
    Real number = state.stack.numbers[step.to];
    // Whole numbers this far below 2^39 add exactly, as Real's own sum does it: while a batch's
    // sums stay among them, its rounds count in integers, and compare the doubles they make.
    constexpr double WholeRange = 0x1p38;
    constexpr double LargestWholeStep = 0x1p20;
    static_assert(Batch * MaxCycleRounds * LargestWholeStep <= WholeRange,
                  "a batch of whole rounds stays below 2^39");
    const double added = step.number.toDouble();
    const double bound = step.bound.toDouble();
    const bool wholeSteps =
        added > -LargestWholeStep && added < LargestWholeStep && step.number.isWhole();
    const auto wholeAdded = static_cast<int32_t>(wholeSteps ? added : 0);
    auto realCycle = [&] {
        Real sum = number;
        for (size_t round = 0; round < rounds; ++round) {
            sum = sum + step.number;
            if (comparison(step.op, sum, step.bound)) return false;
        }
        number = sum;
        return true;
    };
    auto cycles = [&](unsigned long most) -> unsigned long {
        double start = number.toDouble();
        bool whole = wholeSteps && start > -WholeRange && start < WholeRange && number.isWhole();
#ifdef VELK_VERIFY_HEAP
        // One cycle is worked out, to be compared with the rounds, which run all the same.
        Real before = number;
        if (!realCycle()) return 0;
        expecting_ = true;
        expected_ = state;
        expected_.stack.numbers[step.to] = number;
        number = before;
        if (!whole) return 0;
        most = 1;
#endif
        if (!whole) {
            unsigned long done = 0;
            while (done < most && realCycle())
                ++done;
            return done;
        }
        const auto first = static_cast<int64_t>(start);
        unsigned long total = most * rounds;
        unsigned long counted = static_cast<Op>(step.op) == Op::Equal
                                    ? countRounds<Op::Equal>(first, wholeAdded, bound, total)
                                : static_cast<Op>(step.op) == Op::Less
                                    ? countRounds<Op::Less>(first, wholeAdded, bound, total)
                                    : countRounds<Op::LessOrEqual>(first, wholeAdded, bound, total);
        // The cycle whose round ends the loop is left to run for real.
        unsigned long done = counted / rounds;
        int64_t last = first + static_cast<int64_t>(done * rounds) * wholeAdded;
#ifdef VELK_VERIFY_HEAP
        if (done == 1 && !(Real::whole(last) == expected_.stack.numbers[step.to])) {
            std::fprintf(stderr, "numeric rounds: counting in integers differs from Reals\n");
            std::abort();
        }
        return 0;
#endif
        number = Real::whole(last);
        return done;
    };
    if (runBatchesOf(checks, cycles)) {
        state.stack.numbers[step.to] = number;
        writeState(stack, state);
    }
}

// The heap no longer follows the cycles of a loop's rounds, so no cycle is known to repeat and
// every round runs for real.
void NumericRounds::runCycles(DataStack&) {
    cycle_ = 0;
}

bool NumericRounds::learnPattern(const State& before, const State& after, unsigned long rounds,
                                 unsigned long& partChecks) {
    // The rounds from the last cycle start ran for real and left `after`; run on plain values
    // from the same start, they take the same parts, which made the objects of the heap's cycle.
    State& run = buffers_[1];
    run = before;
    pattern_.clear();
    for (unsigned long round = 0; round < rounds; ++round)
        if (!runRound(run, pattern_)) return false;
    State& left = buffers_[2];
    compact(run, left);
    if (!same(left, after)) return false;
    partChecks = 0;
    for (uint32_t part : pattern_)
        partChecks += partChecks_[part];
    return true;
}

} // namespace velk
