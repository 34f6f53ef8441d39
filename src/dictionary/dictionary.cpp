// Dictionary: insertion in front, lookup by name, listing and saving.
#include "dictionary/dictionary.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/interpreter.hpp"
#include "machine/machine.hpp"
#include "values/primitive.hpp"

namespace velk {

namespace {
constexpr int NameField = 10;
constexpr uint8_t StorePrimitive = 0;
} // namespace

size_t NameIndex::hashOf(std::string_view name) {
    // FNV-1a: names are at most 9 characters.
    uint64_t hash = 0xCBF29CE484222325u;
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    return static_cast<size_t>(hash ^ (hash >> 29));
}

// Never 0, which marks an empty slot.
uint16_t NameIndex::tagOf(size_t hash) {
    return static_cast<uint16_t>((hash >> 48) | 1);
}

Definition* NameIndex::find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    size_t hash = hashOf(name);
    uint16_t tag = tagOf(hash);
    // The probe reads the tags alone until one is the name's or marks an empty slot. Only a slot
    // with the same tag is worth a look at its definition's name: a name that is not defined
    // (every number read, say) is told apart without reading any definition or slot.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (tags_[i] == 0) return nullptr;
        if (tags_[i] == tag && slots_[i]->name().view() == name) return slots_[i];
    }
}

void NameIndex::insert(Definition& definition) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    size_t hash = hashOf(definition.name().view());
    size_t i = hash & mask;
    while (tags_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = &definition;
    tags_[i] = tagOf(hash);
    ++count_;
}

void NameIndex::grow() {
    std::vector<Definition*> old(std::max<size_t>(64, 2 * slots_.size()), nullptr);
    old.swap(slots_);
    tags_.assign(slots_.size(), 0);
    count_ = 0;
    for (Definition* definition : old)
        if (definition) insert(*definition);
}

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
    Definition* found = index_.find(wanted.view());
    return found ? *found : *sentinel_;
}

void Dictionary::define(std::unique_ptr<Definition> d) {
    Definition& defined = *d;
    head_->insert(std::move(d));
    index_.insert(defined);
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
