// Runtime: what the primitives work on, handed to each of them by the interpreter that runs it.
#pragma once

#include "core/context.hpp"
#include "core/data_stack.hpp"
#include "core/value.hpp"
#include "dictionary/dictionary.hpp"
#include "reader/reader.hpp"

namespace velk {

// The four long-lived objects and the interpreter's own execution, which the control primitives
// hand the values that they run.
class Runtime {
  public:
    Context& context() { return *context_; }
    Machine& machine() { return context_->machine(); }
    Charges& charges() { return context_->charges(); }
    DataStack& stack() { return *stack_; }
    Dictionary& dictionary() { return *dictionary_; }
    Reader& reader() { return *reader_; }

    // Executes run, and lets it and the values kept beside it go once its execution has ended.
    virtual void executeHolding(Value&& run, Value&& keep1, Value&& keep2) = 0;
    // The same with no values kept beside it.
    virtual void executeCopy(Value&& run) = 0;
    // Executes body, again and again, until it leaves a true value on the stack, which goes.
    virtual void repeatUntilTrue(Value&& body) = 0;
    // One read-interpret step inside the one that runs.
    virtual void Step() = 0;

  protected:
    Runtime() = default;
    ~Runtime() = default;

    Context* context_ = nullptr;
    DataStack* stack_ = nullptr;
    Dictionary* dictionary_ = nullptr;
    Reader* reader_ = nullptr;
};

} // namespace velk
