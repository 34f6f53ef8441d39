// Definition: one named binding of the dictionary, as the values that refer to it see it.
#pragma once

#include <string_view>

#include "core/charges.hpp"
#include "core/object_pool.hpp"
#include "core/short_string.hpp"
#include "core/value.hpp"

namespace velk {

// A Word and a WordRef refer to a definition and never own it: they follow every later value
// that it is given. The dictionary owns the definitions and never removes one.
// Pooled: a loaded program makes thousands of them.
class Definition : public Pooled {
  public:
    struct NoWord {};

    // An empty name bound to a fresh Object; every creator then names it and replaces the value.
    explicit Definition(Charges& charges)
        : charges_(charges), block_(charges.take(PalmtopBytes::Definition)), value_(freshObject()) {
    }
    // The sentinel that stands for the absence of a word.
    Definition(Charges& charges, NoWord)
        : charges_(charges), block_(charges.take(PalmtopBytes::Definition)), name_("NoWord"),
          defined_(false), value_(freshObject()) {}
    // The value goes first, then the definition's own block, then its node of the dictionary's
    // list.
    ~Definition() {
        value_ = Value();
        charges_.release(block_, PalmtopBytes::Definition);
        if (node_ != Charges::NoBlock) charges_.release(node_, PalmtopBytes::DictionaryNode);
    }
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;

    const Name& name() const { return name_; }
    void setName(std::string_view name) { name_.assign(name); }
    bool isDefined() const { return defined_; }
    // Whether the dictionary holds it, and so finds it by its name.
    bool listed() const { return listed_; }
    // Listed in the dictionary, in the list node charged at `node`, which it holds from now on.
    void markListed(uint32_t node) {
        listed_ = true;
        node_ = node;
    }
    const Value& boundValue() const { return value_; }
    // Takes over v, which nobody else owns, and lets the old value go. A run of the old value
    // holds what it runs itself, so a word may give its own name a new value while it runs.
    void replaceValue(Value&& v) { value_ = std::move(v); }
    // The same, the old value going back in v's place, to be let go with it.
    void exchangeValue(Value& v) { Value::exchange(value_, v); }

  private:
    // The fresh Object, made after the definition's block, which it gives back when the heap
    // has no room for the Object: the definition is then not made.
    Value freshObject() {
        try {
            return Value::object(charges_);
        } catch (const StepAbandoned&) {
            charges_.release(block_, PalmtopBytes::Definition);
            throw;
        }
    }
    // Each block of its own is held by its address alone, the sizes being known: a loaded
    // program makes thousands of definitions.
    Charges& charges_;
    uint32_t block_; // taken before the fresh Object
    uint32_t node_ = Charges::NoBlock;
    Name name_;
    bool defined_ = true;
    bool listed_ = false;
    Value value_;
};

} // namespace velk
