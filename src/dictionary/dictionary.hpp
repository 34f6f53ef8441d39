// Dictionary: the list of definitions, newest first, ended by the NoWord sentinel.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dictionary/definition.hpp"

namespace velk {

class OutputFile;

// One link of the dictionary list; it owns its definition.
struct DictionaryNode : Pooled {
    DictionaryNode() : definition(std::make_unique<NoWord>()) {}

    HeapCharge charge{PalmtopBytes::DictionaryNode}; // first: taken before the fresh NoWord
    std::unique_ptr<Definition> definition;
    DictionaryNode* next = nullptr;

    // Puts d first; called on the head node only, which therefore never changes.
    void insert(std::unique_ptr<Definition> d);
};

// The definitions by name: an open-addressed table of the definitions themselves, whose names are
// the keys, so that a large dictionary costs the host a few pointers per name. Names are never
// removed.
class NameIndex {
  public:
    // The definition of that name, or nothing.
    Definition* find(std::string_view name) const;
    // The name must not be in the index yet.
    void insert(Definition& definition);

  private:
    static size_t hashOf(std::string_view name);
    static uint16_t tagOf(size_t hash);
    void grow();

    std::vector<Definition*> slots_; // a power of two long, at most half full
    std::vector<uint16_t> tags_;     // beside each slot, more bits of its name's hash; 0: empty
    size_t count_ = 0;
};

class Dictionary {
  public:
    // The list "->", NoWord: the built-in word bound to primitive 0.
    Dictionary();
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // The definition named by the first 9 characters of name, or the sentinel; never nothing.
    Definition& lookup(std::string_view name) const;
    void define(std::unique_ptr<Definition> d);
    // Every defined name, newest first, each right-aligned in 10 columns.
    void listNames() const;
    // All definitions but the built-in one as a source file: declarations, then values.
    void saveSource(OutputFile& file) const;

  private:
    DictionaryNode* head_;
    // The NoWord made with the head node; inserting moves it along, always to the last node.
    Definition* sentinel_;
    // The definitions by name, beside the list, which keeps the order for listing and saving.
    // Names are distinct, so the one definition of a name is the one the list would find. The
    // keys are the names kept in the definitions themselves, which never move or change once
    // defined.
    NameIndex index_;
};

} // namespace velk
