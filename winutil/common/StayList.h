// Doubly linked list whose cleared nodes wait in a pool for reuse, so that
// lists refilled again and again (error entries, link rectangles, menu entries)
// keep their nodes and the buffers inside them.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace winutil {

template <class T>
class StayList {
public:
    struct Node {
        T value;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    explicit StayList(int32_t poolLimit) : poolLimit_(poolLimit) {}
    StayList(const StayList&) = delete;
    StayList& operator=(const StayList&) = delete;
    ~StayList() {
        DestroyChain(head_);
        DestroyChain(poolHead_);
    }

    // A node linked after the tail: from the pool when it has one (keeping the
    // content it had), else a new one. Null (list unchanged) when allocation fails.
    std::pair<Node*, bool> Append() {
        Node* node = poolHead_;
        bool allocated = false;
        if (node) {
            poolHead_ = node->next;
            --poolCount_;
        } else {
            node = new (std::nothrow) Node{};
            if (!node) return {nullptr, false};
            allocated = true;
        }
        node->next = nullptr;
        node->prev = tail_;
        if (tail_) tail_->next = node; else head_ = node;
        tail_ = node;
        return {node, allocated};
    }

    // Moves nodes from the tail into the pool while it has room; the rest are destroyed.
    void Clear() {
        Node* node = tail_;
        while (node && poolCount_ < poolLimit_) {
            Node* prev = node->prev;
            node->prev = nullptr;
            node->next = poolHead_;
            poolHead_ = node;
            ++poolCount_;
            node = prev;
        }
        if (node) {
            node->next = nullptr;
            DestroyChain(head_);
        }
        head_ = tail_ = nullptr;
    }

    // Unlinks a node and links it again after "after" (at the front when none).
    void MoveAfter(Node* node, Node* after) {
        if (node == after) return;
        Unlink(node);
        node->prev = after;
        node->next = after ? after->next : head_;
        if (node->next) node->next->prev = node; else tail_ = node;
        if (after) after->next = node; else head_ = node;
    }

    Node* Head() const { return head_; }
    Node* Tail() const { return tail_; }
    int32_t PoolCount() const { return poolCount_; }
    int32_t PoolLimit() const { return poolLimit_; }
    bool Empty() const { return head_ == nullptr; }

private:
    void Unlink(Node* node) {
        if (node->prev) node->prev->next = node->next; else head_ = node->next;
        if (node->next) node->next->prev = node->prev; else tail_ = node->prev;
        node->prev = node->next = nullptr;
    }
    static void DestroyChain(Node* node) {
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int32_t poolCount_ = 0;
    int32_t poolLimit_;
    Node* poolHead_ = nullptr;
};

}  // namespace winutil
