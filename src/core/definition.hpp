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
        : charge_(charges, PalmtopBytes::Definition), value_(Value::object(charges)) {}
    // The sentinel that stands for the absence of a word.
    Definition(Charges& charges, NoWord)
        : charge_(charges, PalmtopBytes::Definition), name_("NoWord"),
          value_(Value::object(charges)), defined_(false) {}
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;

    const Name& name() const { return name_; }
    void setName(std::string_view name) { name_.assign(name); }
    bool isDefined() const { return defined_; }
    // Whether the dictionary holds it, and so finds it by its name.
    bool listed() const { return listed_; }
    void markListed() { listed_ = true; }
    const Value& boundValue() const { return value_; }
    // Takes over v, which nobody else owns, and lets the old value go. A run of the old value
    // holds what it runs itself, so a word may give its own name a new value while it runs.
    void replaceValue(Value&& v) { value_ = std::move(v); }

  private:
    Charge charge_; // first: taken before the fresh Object, given back after the value
    Name name_;
    Value value_;
    bool defined_ = true;
    bool listed_ = false;
};

} // namespace velk
