// Dictionary: the named definitions, newest first, with the sentinel that ends them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/charges.hpp"
#include "core/definition.hpp"
#include "machine/machine.hpp"

namespace velk {

// The primitive of the word ->, the one word of the bare dictionary.
constexpr uint8_t StorePrimitive = 0;

// The definitions by name: an open-addressed table of the places of the definitions in the
// dictionary's own list, whose names are the keys, so that a large dictionary costs the host a few
// bytes per name. Names are never removed.
class NameIndex {
  public:
    using Definitions = std::vector<std::unique_ptr<Definition>>;
    explicit NameIndex(const Definitions& definitions) : definitions_(definitions) {}
    // The definition of that name, or nothing.
    Definition* find(std::string_view name) const;
    // The definition at that place of the list; its name must not be in the index yet.
    void insert(uint32_t place);
    // Room for one more name, so that the next insert asks the host for no memory.
    void makeRoom();

  private:
    static uint64_t hashOf(std::string_view name);
    static uint16_t tagOf(uint64_t hash);
    void grow();

    const Definitions& definitions_;
    std::vector<uint32_t> slots_; // a power of two long, at most half full
    std::vector<uint16_t> tags_;  // beside each slot, more bits of its name's hash; 0: empty
    size_t count_ = 0;
};

// On the palmtop the dictionary is a list of nodes, newest first, whose last node holds the
// NoWord sentinel; each node and each definition is charged. Definitions are never removed, and
// a redefinition replaces the value inside the same definition, so every Word that refers to it
// sees the new value at once.
class Dictionary {
  public:
    // The list "->", NoWord: the built-in word bound to primitive 0.
    explicit Dictionary(Charges& charges);
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // The definition named by the first 9 characters of name, or the sentinel; never nothing.
    Definition& lookup(std::string_view name) const;
    // A new definition in front of the others; its name must not be defined yet.
    void define(std::unique_ptr<Definition> definition);
    // Every defined name, newest first, each right-aligned in 10 columns.
    void listNames(Machine& machine) const;
    // All definitions but the built-in one as a source file: declarations, then values.
    void saveSource(OutputFile& file) const;

  private:
    static constexpr size_t MinimumRoom = 64;
    Charges& charges_;
    // The list's head node, made with the sentinel; each definition holds its own node.
    Charge head_;
    std::unique_ptr<Definition> sentinel_;
    // Oldest first: the list read backwards.
    NameIndex::Definitions definitions_;
    NameIndex index_{definitions_};
};

} // namespace velk
