// Dictionary: insertion in front, lookup by name, listing and saving.
#include "dictionary/dictionary.hpp"

#include <algorithm>
#include <string>

#include "values/protocol.hpp"

namespace velk {

namespace {
constexpr int NameField = 10;
} // namespace

uint64_t NameIndex::hashOf(std::string_view name) {
    // FNV-1a: names are at most 9 characters.
    uint64_t hash = 0xCBF29CE484222325u;
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    return hash ^ (hash >> 29);
}

// Never 0, which marks an empty slot. The tag takes bits that the slot's place does not use, in
// 64 bits whatever the width of the host's sizes.
uint16_t NameIndex::tagOf(uint64_t hash) {
    return static_cast<uint16_t>((hash >> 48) | 1);
}

Definition* NameIndex::find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    uint64_t hash = hashOf(name);
    uint16_t tag = tagOf(hash);
    // The probe reads the tags alone until one is the name's or marks an empty slot. Only a slot
    // with the same tag is worth a look at its definition's name: a name that is not defined
    // (every number read, say) is told apart without reading any definition or slot.
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        if (tags_[i] == 0) return nullptr;
        if (tags_[i] == tag) {
            Definition& definition = *definitions_[slots_[i]];
            if (definition.name().view() == name) return &definition;
        }
    }
}

void NameIndex::insert(uint32_t place) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    uint64_t hash = hashOf(definitions_[place]->name().view());
    size_t i = static_cast<size_t>(hash) & mask;
    while (tags_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = place;
    tags_[i] = tagOf(hash);
    ++count_;
}

void NameIndex::makeRoom() {
    if (2 * (count_ + 1) > slots_.size()) grow();
}

// Both tables are had from the host before either changes.
void NameIndex::grow() {
    size_t size = std::max<size_t>(64, 2 * slots_.size());
    std::vector<uint32_t> old(size, 0);
    std::vector<uint16_t> tags(size, 0);
    old.swap(slots_);
    tags_.swap(tags);
    count_ = 0;
    for (size_t i = 0; i < old.size(); ++i)
        if (tags[i] != 0) insert(old[i]);
}

// The head node comes first, with the sentinel its construction makes; then the built-in word.
Dictionary::Dictionary(Charges& charges)
    : charges_(charges), head_(charges, PalmtopBytes::DictionaryNode) {
    sentinel_ = std::make_unique<Definition>(charges, Definition::NoWord{});
    auto store = std::make_unique<Definition>(charges);
    store->setName("->");
    store->replaceValue(Value::primitive(charges, StorePrimitive));
    define(std::move(store));
}

Definition& Dictionary::lookup(std::string_view name) const {
    Name wanted(name);
    Definition* found = index_.find(wanted.view());
    return found ? *found : *sentinel_;
}

void Dictionary::define(std::unique_ptr<Definition> definition) {
    // The host's memory for the new entry is had first, so that a dictionary that cannot have it
    // stays as it was, nothing charged.
    if (definitions_.size() == definitions_.capacity())
        definitions_.reserve(std::max<size_t>(MinimumRoom, 2 * definitions_.capacity()));
    index_.makeRoom();
    // A node is made behind the head node; its construction makes a fresh NoWord, which the
    // insertion lets go at once.
    uint32_t node = charges_.take(PalmtopBytes::DictionaryNode);
    try {
        Definition freshNoWord(charges_, Definition::NoWord{});
    } catch (const StepAbandoned&) {
        charges_.release(node, PalmtopBytes::DictionaryNode);
        throw;
    }
    definitions_.push_back(std::move(definition));
    index_.insert(static_cast<uint32_t>(definitions_.size() - 1));
    definitions_.back()->markListed(node);
}

void Dictionary::listNames(Machine& machine) const {
    std::string listing;
    for (auto d = definitions_.rbegin(); d != definitions_.rend(); ++d) {
        const Name& name = (*d)->name();
        listing.append(NameField - name.size(), ' ');
        listing += name.view();
    }
    machine.WriteScreenText(listing);
}

void Dictionary::saveSource(OutputFile& file) const {
    // The oldest definition is the built-in "->", which every interpreter has already.
    auto saved = [this](auto&& write) {
        for (auto d = definitions_.rbegin(); d + 1 != definitions_.rend(); ++d)
            write(**d);
    };
    saved([&file](const Definition& d) {
        std::string declaration = "0 \"";
        declaration += d.name().view();
        declaration += "\" ->\r\n";
        file.write(declaration);
    });
    saved([&file](const Definition& d) {
        writeSource(file, d.boundValue());
        std::string store = " '";
        store += d.name().view();
        store += "' ->\r\n";
        file.write(store);
    });
}

} // namespace velk
