// Definition and NoWord: one named binding of the dictionary, and the sentinel that ends it.
#pragma once

#include <memory>
#include <vector>

#include "core/object.hpp"

namespace velk {

class OutputFile;

// Pooled: a loaded program makes thousands of them.
class Definition : public Pooled {
  public:
    // An empty name bound to a fresh Object; every creator then names it and replaces the value.
    Definition();
    virtual ~Definition() = default;
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;

    // Executes the bound value in place; no copy is made.
    virtual void execute();
    // The value line of the source file: the value's source form, then the store into the name.
    virtual void writeSource(OutputFile& file) const;
    virtual bool isDefined() const { return true; }

    // Takes over v, which nobody else owns, and lets the old value go.
    void replaceValue(Value v);

    const Name& name() const { return name_; }
    void setName(std::string_view name) { name_.assign(name); }
    const Object& boundValue() const { return *boundValue_; }
    // Only for loop rounds worked out on plain numbers, which write their results into the
    // Numbers of the value where the rounds would have left them.
    Object& valueInPlace() { return *boundValue_; }

  protected:
    struct Sentinel {};
    explicit Definition(Sentinel);

  private:
    HeapCharge charge_{PalmtopBytes::Definition};
    Name name_;
    int runs_ = 0;
    Value boundValue_;
    // A value replaced while it runs (a word that stores into its own name) stays alive here
    // until the outermost run of this definition has ended, so no running vector is freed.
    // Made only then: most definitions never need it.
    std::unique_ptr<std::vector<Value>> retired_;
};

// Stands for the absence of a word; the last node of the dictionary holds one.
class NoWord : public Definition {
  public:
    NoWord();
    bool isDefined() const override { return false; }
};

} // namespace velk
