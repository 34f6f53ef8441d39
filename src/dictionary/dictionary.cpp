// Dictionary: insertion in front, lookup by name, listing and saving.
#include "dictionary/dictionary.hpp"

#include <string>

#include "core/interpreter.hpp"
#include "machine/machine.hpp"
#include "values/primitive.hpp"

namespace velk {

namespace {
constexpr int NameField = 10;
constexpr uint8_t StorePrimitive = 0;
} // namespace

void DictionaryNode::insert(std::unique_ptr<Definition> d) {
    DictionaryNode* remembered = next;
    auto* fresh = new DictionaryNode();
    next = fresh;
    fresh->definition.reset(); // the new node's own NoWord is not needed
    fresh->definition = std::move(definition);
    fresh->next = remembered;
    definition = std::move(d);
}

Dictionary::Dictionary() : head_(new DictionaryNode()), sentinel_(head_->definition.get()) {
    auto store = std::make_unique<Definition>();
    store->setName("->");
    store->replaceValue(std::make_unique<Primitive>(StorePrimitive));
    define(std::move(store));
}

Dictionary::~Dictionary() {
    while (head_) {
        DictionaryNode* next = head_->next;
        delete head_;
        head_ = next;
    }
}

Definition& Dictionary::lookup(std::string_view name) const {
    Name wanted(name);
    auto found = index_.find(wanted.view());
    return found != index_.end() ? *found->second : *sentinel_;
}

void Dictionary::define(std::unique_ptr<Definition> d) {
    Definition& defined = *d;
    head_->insert(std::move(d));
    index_.emplace(defined.name().view(), &defined);
}

void Dictionary::listNames() const {
    std::string listing;
    for (DictionaryNode* node = head_; node->definition->isDefined(); node = node->next) {
        const Name& name = node->definition->name();
        listing.append(NameField - name.size(), ' ');
        listing += name.view();
    }
    machine().WriteScreenText(listing);
}

void Dictionary::saveSource(OutputFile& file) const {
    // The last real definition is the built-in "->", which every interpreter has already.
    auto saved = [this](auto&& write) {
        for (DictionaryNode* node = head_; node->next->definition->isDefined(); node = node->next)
            write(*node->definition);
    };
    saved([&file](const Definition& d) {
        std::string declaration = "0 \"";
        declaration += d.name().view();
        declaration += "\" ->\r\n";
        file.write(declaration);
    });
    saved([&file](const Definition& d) { d.writeSource(file); });
}

} // namespace velk
