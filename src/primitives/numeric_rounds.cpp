// NumericRounds: the body compiled to steps, and whole cycles of rounds run on plain numbers.
#include "primitives/numeric_rounds.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
bool isArithmeticOrComparison(uint8_t number) {
    return number >= static_cast<uint8_t>(Op::Sum) && number <= static_cast<uint8_t>(Op::LessOrEqual);
}
} // namespace

NumericRounds::NumericRounds(const Object& body) {
    if (body.typeCode() != TypeCode::Vector) {
        runnable_ = false;
        return;
    }
    for (const VectorNode* node = static_cast<const Vector&>(body).head(); node; node = node->next) {
        const Object& element = *node->item;
        if (element.typeCode() == TypeCode::Number) {
            steps_.push_back({Code::Push, 0, element.realValue()});
            continue;
        }
        runnable_ = element.typeCode() == TypeCode::Word;
        if (!runnable_) return;
        const Object& bound = static_cast<const Word&>(element).definition().boundValue();
        runnable_ = bound.typeCode() == TypeCode::Primitive;
        if (!runnable_) return;
        ++checksPerRound_;
        uint8_t number = static_cast<const Primitive&>(bound).number();
        if (isArithmeticOrComparison(number) && !steps_.empty() && steps_.back().code == Code::Push)
            steps_.back() = {Code::OperatorWith, number, steps_.back().number};
        else if (isArithmeticOrComparison(number))
            steps_.push_back({Code::Operator, number, Real()});
        else if (number == static_cast<uint8_t>(PrimitiveNumber::Dup))
            steps_.push_back({Code::Dup, 0, Real()});
        else if (number == static_cast<uint8_t>(PrimitiveNumber::Swap))
            steps_.push_back({Code::Swap, 0, Real()});
        else if (number == static_cast<uint8_t>(PrimitiveNumber::Drop))
            steps_.push_back({Code::Drop, 0, Real()});
        else
            runnable_ = false;
        if (!runnable_) return;
    }
}

void NumericRounds::readTop(const DataStack& stack, Top& top) {
    std::array<const Object*, MaxRead> fromTop;
    int count = 0;
    for (const VectorNode* node = stack.head(); node && count < MaxRead; node = node->next) {
        const Object& value = *node->item;
        if (value.typeCode() != TypeCode::Number &&
            !(value.typeCode() == TypeCode::String &&
              (value.text().view() == "true" || value.text().view() == "false")))
            break;
        fromTop[count] = &value;
        top.blocks[2 * count] = value.heapAddress();
        top.blocks[2 * count + 1] = node->charge.address();
        ++count;
    }
    Cells& values = top.values;
    values.count = count;
    for (int i = 0; i < count; ++i) {
        const Object& value = *fromTop[count - 1 - i];
        bool isNumber = value.typeCode() == TypeCode::Number;
        values.kinds[i] = isNumber ? Kind::Number : value.isTrue() ? Kind::True : Kind::False;
        values.numbers[i] = isNumber ? value.realValue() : Real();
    }
}

bool NumericRounds::runRound(Cells& cells) const {
    auto& kinds = cells.kinds;
    auto& numbers = cells.numbers;
    int count = cells.count;
    if (count == 0) return false;
    --count; // the test value of the round before
    for (const Step& step : steps_) {
        switch (step.code) {
        case Code::Push:
            if (count == MaxCells) return false;
            kinds[count] = Kind::Number;
            numbers[count++] = step.number;
            break;
        case Code::Dup:
            if (count == 0 || count == MaxCells) return false;
            kinds[count] = kinds[count - 1];
            numbers[count] = numbers[count - 1];
            ++count;
            break;
        case Code::Swap:
            if (count < 2) return false;
            std::swap(kinds[count - 1], kinds[count - 2]);
            std::swap(numbers[count - 1], numbers[count - 2]);
            break;
        case Code::Drop:
            if (count == 0) return false;
            --count;
            break;
        case Code::Operator:
        case Code::OperatorWith: {
            Real x, y;
            if (step.code == Code::Operator) {
                if (count < 2 || kinds[count - 2] != Kind::Number || kinds[count - 1] != Kind::Number)
                    return false;
                x = numbers[count - 2];
                y = numbers[count - 1];
                --count;
            } else {
                if (count < 1 || kinds[count - 1] != Kind::Number) return false;
                x = numbers[count - 1];
                y = step.number;
            }
            Real& result = numbers[count - 1];
            Kind& kind = kinds[count - 1];
            auto truth = [](bool holds) { return holds ? Kind::True : Kind::False; };
            switch (static_cast<Op>(step.op)) {
            case Op::Sum: result = x + y; break;
            case Op::Difference: result = x - y; break;
            case Op::Product: result = x * y; break;
            case Op::Quotient:
                if (y.isZero()) return false; // the round reports it
                result = x / y;
                break;
            case Op::Equal: kind = truth(x == y); break;
            case Op::Less: kind = truth(x < y); break;
            case Op::LessOrEqual: kind = truth(x <= y); break;
            default: return false;
            }
            break;
        }
        }
    }
    if (count == 0) return false;
    Kind test = kinds[count - 1];
    bool ends = test == Kind::Number ? !numbers[count - 1].isZero() : test == Kind::True;
    cells.count = count;
    return !ends;
}

bool NumericRounds::fits(const Cells& before, const Cells& after) {
    if (before.count != after.count) return false;
    for (int i = 0; i < before.count; ++i)
        if (before.kinds[i] != after.kinds[i]) return false;
    return true;
}

void NumericRounds::writeTop(DataStack& stack, const Cells& values) {
    int position = values.count - 1;
    for (VectorNode* node = stack.head(); node && position >= 0; node = node->next, --position)
        if (values.kinds[position] == Kind::Number)
            static_cast<Number&>(*node->item).assign(values.numbers[position]);
}

void NumericRounds::runCycles(DataStack& stack) {
    if (!runnable_) return;
    HeapModel* heap = HeapCharge::heap();
    if (heap == nullptr || !heap->replaying()) {
        cycle_ = 0;
        return;
    }
    if (!heap->atCycleStart()) return;
    // The rounds would nest a level for the body and one for each word in it.
    if (NestingLevel::depth() + 2 > NestingLevel::ExecutionLimit) return;
    Top top;
    readTop(stack, top);
#ifdef VELK_VERIFY_HEAP
    if (expecting_) {
        expecting_ = false;
        bool same = top.values.count == expected_.count;
        for (int i = 0; same && i < top.values.count; ++i)
            same = top.values.kinds[i] == expected_.kinds[i] &&
                   (top.values.kinds[i] != Kind::Number ||
                    top.values.numbers[i] == expected_.numbers[i]);
        if (!same) {

            std::fprintf(stderr, "numeric rounds: a cycle worked out differs from its rounds\n");
            std::abort();
        }
    }
#endif
    bool steady = cycle_ == heap->cycleNumber() && sameBlocks(top, last_);
    cycle_ = heap->cycleNumber();
    last_ = top;
    if (!steady) return;
    unsigned long rounds = heap->cycleRounds();
    unsigned long checks = rounds * checksPerRound_;
    Cells buffers[2];
    buffers[0].copy(top.values);
    Cells* values = &buffers[0];
    Cells* next = &buffers[1];
    bool ran = false;
    bool more = true;
    // Cycles go in batches, and a request to interrupt is seen between two batches.
    constexpr unsigned long Batch = 4096;
    while (more) {
        unsigned long allowed = Interruption::passable(checks, Batch);
        unsigned long done = 0;
        while (done < allowed) {
            next->copy(*values);
            bool runs = true;
            for (unsigned long round = 0; runs && round < rounds; ++round)
                runs = runRound(*next);
            if (!runs || !fits(*values, *next)) break;
#ifdef VELK_VERIFY_HEAP
            expecting_ = true;
            expected_.copy(*next);
            return;
#endif
            std::swap(values, next);
            ++done;
        }
        Interruption::pass(done * checks);
        ran = ran || done > 0;
        more = allowed > 0 && done == allowed;
    }
    if (ran) writeTop(stack, *values);
}

} // namespace velk
