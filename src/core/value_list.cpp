// ValueList: list operations with the padding rule for lists that are too short.
#include "core/value_list.hpp"

#include <algorithm>
#include <vector>

namespace velk {

namespace {

// Elements of nested lists that wait to be freed. A list freed inside another is emptied into
// here and its elements are freed in a loop, so that freeing a deeply nested vector never nests
// on the host's stack. Once all is freed the heap is the same whatever the order.
std::vector<ValueList::Contents> waitingToBeFreed;
bool freeing = false;

void freeChain(VectorNode* node) {
    while (node) {
        VectorNode* next = node->next;
        ValueList::freeNode(node);
        node = next;
    }
}

} // namespace

void ValueList::freeNode(VectorNode* node) {
    Object* item = node->item.get();
    if (item && item->typeCode() == TypeCode::Vector) {
        auto* inner = static_cast<ValueList*>(item);
        if (inner->count_ > 0) waitingToBeFreed.push_back(inner->release());
    }
    delete node;
    if (freeing) return;
    freeing = true;
    while (!waitingToBeFreed.empty()) {
        Contents contents = waitingToBeFreed.back();
        waitingToBeFreed.pop_back();
        freeChain(contents.head);
    }
    freeing = false;
}

ValueList::~ValueList() {
    // Iterative, so that a long list is destroyed without deep recursion.
    while (count_ > 0)
        drop();
}

void ValueList::ensure(int n) {
    if (count_ >= n) return;
    reportEmpty();
    while (count_ < n)
        push(makeUndefined());
}

void ValueList::push(Value value) {
    head_ = new VectorNode(std::move(value), head_);
    ++count_;
}

void ValueList::pushNode(std::unique_ptr<VectorNode> node) {
    node->next = head_;
    head_ = node.release();
    ++count_;
}

Object& ValueList::top() {
    ensure(1);
    return *head_->item;
}

Object& ValueList::nth(int n) {
    n = std::max(n, 1);
    ensure(n);
    VectorNode* node = head_;
    for (int i = 1; i < n; ++i)
        node = node->next;
    return *node->item;
}

void ValueList::drop() {
    ensure(1);
    VectorNode* node = head_;
    head_ = node->next;
    --count_;
    freeNode(node);
}

void ValueList::swap() {
    ensure(2);
    VectorNode* a = head_;
    VectorNode* b = a->next;
    a->next = b->next;
    b->next = a;
    head_ = b;
}

void ValueList::dropN(int n) {
    ensure(n);
    for (int i = 0; i < n; ++i)
        drop();
}

void ValueList::clear() {
    dropN(count_);
}

ValueList::Contents ValueList::release() {
    Contents contents{count_, head_};
    count_ = 0;
    head_ = nullptr;
    return contents;
}

void ValueList::adopt(Contents contents) {
    count_ = contents.count;
    head_ = contents.head;
}

ValueList::Appender::Appender(ValueList& list) : list_(list), tail_(&list.head_) {
    while (*tail_)
        tail_ = &(*tail_)->next;
}

void ValueList::Appender::append(Value value) {
    *tail_ = new VectorNode(std::move(value), nullptr);
    tail_ = &(*tail_)->next;
    ++list_.count_;
}

} // namespace velk
