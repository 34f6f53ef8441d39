// Vector literals: the elements gather on the emptied data stack, then move into a Vector.
#include "reader/reader.hpp"

namespace velk {

namespace {

// Sets the data stack's contents aside for one literal and puts them back however the literal
// ends: when a limit abandons the step, the elements gathered so far are freed and the values
// set aside are back in place.
class SetAside {
  public:
    explicit SetAside(DataStack& stack) : stack_(stack), saved_(stack.takeAll()) {}
    ~SetAside() {
        stack_.clear();
        stack_.restore(std::move(saved_));
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

  private:
    DataStack& stack_;
    std::vector<Element> saved_;
};

// One level of literal being read.
class LiteralLevel {
  public:
    explicit LiteralLevel(int& depth) : depth_(depth) {
        if (depth_ >= LiteralLimit) throw StepAbandoned{NestingTooDeep};
        ++depth_;
    }
    ~LiteralLevel() { --depth_; }
    LiteralLevel(const LiteralLevel&) = delete;
    LiteralLevel& operator=(const LiteralLevel&) = delete;

  private:
    int& depth_;
};

} // namespace

Value Reader::readVectorLiteral() {
    LiteralLevel level(literalDepth_);
    SetAside setAside(stack_);
    do {
        readElement();
    } while (token.front() != ']');
    // An enclosing literal tests the token next: it must not see this literal's "]".
    token.assign("\n");
    stack_.drop(); // the Undefined of the "]" token
    // The top is the last element: each is copied in front of the ones after it, and dropped.
    Charges& charges = context_.charges();
    Value vector = VectorBuilder(charges, 0).finish();
    auto count = static_cast<uint32_t>(stack_.count());
    openFront(vector, count);
    for (uint32_t i = count; i-- > 0;) {
        placeElement(vector, i, stack_.top().clone(charges));
        stack_.drop();
    }
    return vector;
}

void Reader::readElement() {
    display_.RefreshDisplay();
    readToken();
    stack_.push(std::move(tokenValue));
}

} // namespace velk
