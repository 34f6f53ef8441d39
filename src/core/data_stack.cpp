// DataStack: the padding of a stack that holds too few values.
#include "core/data_stack.hpp"

namespace velk {

void DataStack::padTo(int n) {
    reportEmpty();
    while (count() < n)
        push(Value::undefined(context_.charges()));
}

} // namespace velk
