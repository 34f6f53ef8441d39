// The definition, stack, control and display primitives.
#include <string>

#include "core/data_stack.hpp"
#include "core/errors.hpp"
#include "core/interpreter.hpp"
#include "dictionary/dictionary.hpp"
#include "primitives/handlers.hpp"
#include "primitives/numeric_rounds.hpp"
#include "reader/reader.hpp"
#include "values/number.hpp"
#include "values/string.hpp"

namespace velk {

namespace {

std::string withName(std::string_view name, std::string_view what) {
    std::string message(name);
    message += what;
    return message;
}

// Binds a new word: the name must not be defined yet.
void defineWord(DataStack& stack, const Name& name) {
    if (dictionary().lookup(name).isDefined()) {
        ReportError(withName(name, " exists"));
        return;
    }
    auto definition = std::make_unique<Definition>();
    definition->setName(name);
    definition->replaceValue(stack.nth(2).clone());
    dictionary().define(std::move(definition));
    stack.dropN(2);
}

// Gives an existing word a new value: every Word and WordRef to it sees the value at once.
void redefineWord(DataStack& stack, const Name& name) {
    Definition& definition = dictionary().lookup(name);
    if (!definition.isDefined()) {
        ReportError(withName(name, " doesn't exist"));
        return;
    }
    definition.replaceValue(stack.nth(2).clone());
    stack.dropN(2);
}

} // namespace

void Store(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(2);
    const Object& name = stack.top();
    switch (name.typeCode()) {
    case TypeCode::String: defineWord(stack, Name(name.text().view())); break;
    case TypeCode::WordRef: redefineWord(stack, Name(name.text().view())); break;
    default: ReportError(withName("Cannot store into: ", name.text().view()));
    }
}

void Clear(uint8_t) {
    dataStack().clear();
}

void Drop(uint8_t) {
    dataStack().drop();
}

void Swap(uint8_t) {
    dataStack().swap();
}

void NextToken(uint8_t) {
    Step();
}

void IfElse(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(3);
    // The parts run after the three values have left the stack, so they run as copies.
    Value elsePart = stack.top().clone();
    Value thenPart = stack.nth(2).clone();
    Value condition = stack.nth(3).clone();
    stack.dropN(3);
    if (condition->isTrue())
        thenPart->execute();
    else
        elsePart->execute();
}

void Until(uint8_t) {
    DataStack& stack = dataStack();
    // With nothing on the stack the body would be an Undefined, which never leaves a true
    // value: the loop could never end, so it does not start.
    if (stack.count() == 0) {
        stack.reportEmpty();
        return;
    }
    Value body = stack.top().clone();
    NumericRounds numeric(*body);
    do {
        numeric.runCycles(stack);
        stack.drop();
        Interruption::check();
        body->execute();
    } while (!stack.top().isTrue());
    stack.drop();
}

void Words(uint8_t) {
    dictionary().listNames();
    reader().pressAnyKey();
}

void Dup(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    stack.push(stack.top().clone());
}

void Fail(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    ReportError(stack.top().text().view());
    stack.drop();
}

void SetDisplay(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    Reader& input = reader();
    input.display = stack.top().isTrue();
    if (!input.display) machine().TextMode();
    stack.drop();
}

void PutAt(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(3);
    Object& target = stack.nth(3);
    const Object& replacement = stack.nth(2);
    Real position = stack.top().realValue();
    // An index that does not even fit into 32 bits names no place in any target.
    bool placed = position.fitsInt32();
    auto index = static_cast<int16_t>(position.truncateToInt32());
    switch (target.typeCode()) {
    case TypeCode::String:
        if (placed) static_cast<String&>(target).overwrite(index, replacement.text().view());
        break;
    case TypeCode::Vector: {
        auto& vector = static_cast<Vector&>(target);
        if (placed && vector.count() >= 1 && index <= vector.count()) {
            VectorNode* node = vector.head();
            for (int i = 1; i < index; ++i)
                node = node->next;
            // The copy is made before the old element goes, so a heap that cannot hold the copy
            // leaves the vector as it was.
            node->item = replacement.clone();
        }
        break;
    }
    default: target.invalidOperator();
    }
    stack.dropN(2);
}

void Depth(uint8_t) {
    DataStack& stack = dataStack();
    stack.push(makeNumber(Real(stack.count())));
}

void Execute(uint8_t) {
    DataStack& stack = dataStack();
    stack.ensure(1);
    Value copy = stack.top().clone();
    stack.drop();
    copy->execute();
}

void StackToVector(uint8_t) {
    DataStack& stack = dataStack();
    auto vector = std::make_unique<Vector>();
    // The node that will hold the vector is made before the values move, so a heap too full
    // for it leaves the data stack as it was.
    auto node = std::make_unique<VectorNode>(nullptr, nullptr);
    vector->adopt(stack.release());
    node->item = std::move(vector);
    stack.pushNode(std::move(node));
}

} // namespace velk
