// DataStack: the padding of a stack that holds too few values.
#include "core/data_stack.hpp"

namespace velk {

void DataStack::padTo(int n) {
    reportEmpty();
    while (count() < n)
        push(Value::undefined(context_.charges()));
}

// The copy is made and charged, then its node; when the stack must grow, the vector keeps
// value, which may be one of its own, while the elements move.
void DataStack::pushCopyMadeInTurn(const Value& value) {
    elements_.emplace_back(value, context_.charges());
}

} // namespace velk
