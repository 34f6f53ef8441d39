// Definition: binding, running and saving one word.
#include "dictionary/definition.hpp"

#include <string>

#include "machine/machine.hpp"

namespace velk {

// Keeps one value bound to a name, runs it in place and writes it out as source. execute and
// replaceValue share the count of runs in progress: while it is above zero, a replaced value is
// set aside instead of freed.
Definition::Definition() : boundValue_(std::make_unique<Object>()) {}

Definition::Definition(Sentinel) : name_("NoWord"), boundValue_(std::make_unique<Object>()) {}

NoWord::NoWord() : Definition(Sentinel{}) {}

void Definition::replaceValue(Value v) {
    if (runs_ > 0) {
        if (!retired_) retired_ = std::make_unique<std::vector<Value>>();
        retired_->push_back(std::move(boundValue_));
    }
    boundValue_ = std::move(v);
}

void Definition::execute() {
    NestingLevel level;
    Interruption::check();
    const Object& running = *boundValue_;
    ++runs_;
    // The countdown sits in a destructor so that an exception leaving the run still lowers it. A
    // word that calls itself once takes runs_ through 1, 2, 1, 0.
    struct RunEnd {
        Definition& definition;
        ~RunEnd() {
            if (--definition.runs_ == 0) definition.retired_.reset();
        }
    } runEnd{*this};
    running.execute();
}

void Definition::writeSource(OutputFile& file) const {
    boundValue_->writeSource(file, "");
    std::string store = " '";
    store += name_.view();
    store += "' ->\r\n";
    file.write(store);
}

} // namespace velk
