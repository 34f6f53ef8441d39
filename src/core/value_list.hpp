// ValueList: the counted, singly linked list of values, top first, under every Vector and the
// data stack. A list that is too short is reported once and padded with Undefined values.
#pragma once

#include <memory>

#include "core/object.hpp"

namespace velk {

// One link of a list; it owns its value.
struct VectorNode : Pooled {
    VectorNode(Value value, VectorNode* following) : item(std::move(value)), next(following) {}

    HeapCharge charge{PalmtopBytes::VectorNode}; // first: taken before, given back after item
    Value item;
    VectorNode* next;
};

class ValueList : public Object {
  public:
    ~ValueList() override;

    int count() const { return count_; }
    const VectorNode* head() const { return head_; }
    VectorNode* head() { return head_; }

    // Makes sure the list holds at least n values: when it holds fewer, reports once through
    // reportEmpty and pushes Undefined values on top until it does.
    void ensure(int n);
    void push(Value value);
    // Pushes a node made beforehand, holding its value already.
    void pushNode(std::unique_ptr<VectorNode> node);
    Object& top();
    // Position 1 is the top. Positions below 1 are taken as 1, also on an empty list, where the
    // report and the padding then give an Undefined to hand out.
    Object& nth(int n);
    void drop();
    void swap();
    void dropN(int n);
    void clear();

    virtual void reportEmpty() const = 0;

    // The whole chain of nodes, handed over or taken over without touching the values.
    struct Contents {
        int count = 0;
        VectorNode* head = nullptr;
    };
    Contents release();
    void adopt(Contents contents); // the list must be empty

    // Frees a node that is no longer linked, with its value.
    static void freeNode(VectorNode* node);

    // Builds a list from its first element to its last.
    class Appender {
      public:
        explicit Appender(ValueList& list);
        void append(Value value);

      private:
        ValueList& list_;
        VectorNode** tail_;
    };

  protected:
    explicit ValueList(uint32_t palmtopBytes) : Object(palmtopBytes, TypeCode::Vector) {}

  private:
    int count_ = 0;
    VectorNode* head_ = nullptr;
};

} // namespace velk
