// The definition, stack, control and display primitives.
#include <new>
#include <string>

#include "primitives/handlers.hpp"
#include "values/protocol.hpp"

namespace velk {

namespace {

std::string withName(std::string_view name, std::string_view what) {
    std::string message(name);
    message += what;
    return message;
}

// Binds a new word: the name must not be defined yet.
void defineWord(Runtime& runtime, const Name& name) {
    Dictionary& dictionary = runtime.dictionary();
    if (dictionary.lookup(name).isDefined()) {
        runtime.context().ReportError(withName(name, " exists"));
        return;
    }
    DataStack& stack = runtime.stack();
    auto definition = std::make_unique<Definition>(runtime.charges());
    definition->setName(name);
    definition->replaceValue(stack.nth(2).clone(runtime.charges()));
    dictionary.define(std::move(definition));
    stack.dropN(2);
}

// Gives an existing word a new value: every Word and WordRef to it sees the value at once.
void giveValue(Runtime& runtime, Definition& definition) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    definition.replaceValue(stack.copyOf(2, stack.copiesAreTheValues(2, 2)));
    stack.dropHeld(2);
}

void redefineWord(Runtime& runtime, const Name& name) {
    Definition& definition = runtime.dictionary().lookup(name);
    if (!definition.isDefined()) {
        runtime.context().ReportError(withName(name, " doesn't exist"));
        return;
    }
    giveValue(runtime, definition);
}

} // namespace

void Store(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(2);
    const Value& name = stack.top();
    switch (name.type()) {
    case TypeCode::String: defineWord(runtime, Name(text(name).view())); break;
    case TypeCode::WordRef:
        // The dictionary finds a listed definition by its own name: the reference leads there
        // without the search.
        if (name.definition().listed())
            giveValue(runtime, name.definition());
        else
            redefineWord(runtime, Name(text(name).view()));
        break;
    default: runtime.context().ReportError(withName("Cannot store into: ", text(name).view()));
    }
}

void Clear(Runtime& runtime, uint8_t) {
    runtime.stack().clear();
}

void NextToken(Runtime& runtime, uint8_t) {
    runtime.Step();
}

void Words(Runtime& runtime, uint8_t) {
    runtime.dictionary().listNames(runtime.machine());
    runtime.reader().pressAnyKey();
}

void Fail(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    runtime.context().ReportError(text(stack.top()).view());
    stack.drop();
}

void SetDisplay(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(1);
    Reader& input = runtime.reader();
    input.display = isTrue(stack.top());
    if (!input.display) runtime.machine().TextMode();
    stack.drop();
}

void PutAt(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.ensure(3);
    Value& target = stack.nth(3);
    const Value& replacement = stack.nth(2);
    Real position = realValue(stack.top());
    // An index that does not even fit into 32 bits names no place in any target.
    bool placed = position.fitsInt32();
    auto index = static_cast<int16_t>(position.truncateToInt32());
    switch (target.type()) {
    case TypeCode::String: {
        Text part = text(replacement);
        auto length = static_cast<int>(part.size());
        int size = static_cast<int>(target.text().size());
        if (placed && index >= 1 && index + length - 1 <= size) {
            Text& characters = target.mutableText();
            for (int i = 0; i < length; ++i)
                characters[static_cast<size_t>(index - 1 + i)] = part[static_cast<size_t>(i)];
        }
        break;
    }
    case TypeCode::Vector:
        if (placed && target.count() >= 1 && index <= target.count()) {
            // The copy is made before the old element goes, so a heap that cannot hold the copy
            // leaves the vector as it was.
            uint32_t at = index < 1 ? 0 : static_cast<uint32_t>(index - 1);
            replaceElement(target, at, replacement.clone(runtime.charges()));
        }
        break;
    default: invalidOperator(runtime.context());
    }
    stack.dropN(2);
}

void Depth(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    stack.push(Value::number(runtime.charges(), Real(stack.count())));
}

void StackToVector(Runtime& runtime, uint8_t) {
    DataStack& stack = runtime.stack();
    // The vector and the node that will hold it are made before the values move, so a heap too
    // full for them leaves the data stack as it was.
    Charges& charges = runtime.charges();
    Value vector = VectorBuilder(charges, 0).finish();
    uint32_t node = charges.take(PalmtopBytes::VectorNode);
    // So does host memory that cannot be had for the vector's elements: the values go back.
    std::vector<Element> elements;
    try {
        elements = stack.takeAll();
        adoptElements(vector, std::move(elements));
    } catch (const std::bad_alloc&) {
        if (!elements.empty()) stack.restore(std::move(elements));
        charges.release(node, PalmtopBytes::VectorNode);
        throw;
    }
    stack.pushWithNode(std::move(vector), node);
}

} // namespace velk
