// Vector literals: the elements gather on the emptied data stack, then move into a Vector.
#include "core/data_stack.hpp"
#include "core/interpreter.hpp"
#include "reader/reader.hpp"
#include "values/vector.hpp"

namespace velk {

namespace {

// Sets the data stack's contents aside for one literal and puts them back however the literal
// ends: when a limit abandons the step, the elements gathered so far are freed and the values
// set aside are back in place.
class SetAside {
  public:
    explicit SetAside(DataStack& stack) : stack_(stack), saved_(stack.release()) {}
    ~SetAside() {
        stack_.clear();
        stack_.adopt(saved_);
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

  private:
    DataStack& stack_;
    ValueList::Contents saved_;
};

} // namespace

std::unique_ptr<Vector> Reader::readVectorLiteral() {
    LiteralLevel level;
    DataStack& stack = dataStack();
    SetAside setAside(stack);
    do {
        readElement();
    } while (token.front() != ']');
    // An enclosing literal tests the token next: it must not see this literal's "]".
    token.assign("\n");
    stack.drop(); // the Undefined of the "]" token
    auto vector = std::make_unique<Vector>();
    while (stack.count() > 0) {
        vector->push(stack.top().clone());
        stack.drop();
    }
    return vector;
}

void Reader::readElement() {
    RefreshDisplay();
    readToken();
    dataStack().push(std::move(tokenValue));
}

} // namespace velk
