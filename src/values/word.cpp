// Word and WordRef: names, values and runs of their definitions.
#include "values/word.hpp"

#include "dictionary/definition.hpp"

namespace velk {

Text Word::text() const {
    return definition_->name().view();
}

Value Word::value() const {
    return definition_->boundValue().clone();
}

void Word::execute() const {
    definition_->execute();
}

Text WordRef::displayText() const {
    Text shown("'");
    shown.append(text().view());
    shown.append('\'');
    return shown;
}

} // namespace velk
