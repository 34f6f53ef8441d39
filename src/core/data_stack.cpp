// DataStack: padding, exchange and dropping of several values.
#include "core/data_stack.hpp"

#include <utility>

namespace velk {

void DataStack::padTo(int n) {
    reportEmpty();
    while (count() < n)
        push(Value::undefined(context_.charges()));
}

void DataStack::swap() {
    ensure(2);
    size_t last = elements_.size() - 1;
    std::swap(elements_[last], elements_[last - 1]);
}

} // namespace velk
