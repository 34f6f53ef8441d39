// Word and WordRef: values that refer to a definition of the dictionary.
#pragma once

#include "core/object.hpp"

namespace velk {

class Definition;

// A Word runs its definition when it is met; it refers to the definition, not to its value,
// so it follows every later redefinition. It never owns the definition.
class Word : public Object {
  public:
    explicit Word(Definition& definition) : Word(definition, TypeCode::Word) {}

    Text text() const override;
    Value value() const override;
    void execute() const override;
    void interpret() const override { execute(); }
    Value clone() const override { return std::make_unique<Word>(*definition_); }
    Definition& definition() const { return *definition_; }

  protected:
    Word(Definition& definition, TypeCode type)
        : Object(PalmtopBytes::Word, type), definition_(&definition) {}

  private:
    Definition* definition_;
};

// A WordRef is pushed like data when met, and runs its word only when executed.
class WordRef : public Word {
  public:
    explicit WordRef(Definition& definition) : Word(definition, TypeCode::WordRef) {}

    Text displayText() const override;
    void interpret() const override { Object::interpret(); }
    Value clone() const override { return std::make_unique<WordRef>(definition()); }
};

} // namespace velk
