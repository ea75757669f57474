// The replicators made from the row bands of one page range, in band order,
// and an iterator over (replicator, repetition).
#pragma once

#include <memory>
#include <vector>

#include "controls/tavra/layout/Replicator.h"

class CPageGroup {
public:
    explicit CPageGroup(int index) : index_(index) {}
    CPageGroup(const CPageGroup&) = delete;
    CPageGroup& operator=(const CPageGroup&) = delete;

    int Index() const { return index_; }
    int Count() const { return int(replicators_.size()); }
    CReplicator* At(int i) const {
        return i >= 0 && i < Count() ? replicators_[size_t(i)].get() : nullptr;
    }
    CReplicator* First() const { return At(0); }
    CReplicator* Last() const { return At(Count() - 1); }

    // Takes the replicator, links it to the group's previous one and, by kind,
    // to its parent (a kind-2 band before a kind-1 one) or as the child of the
    // band before it (kind 3).
    CReplicator* Add(std::unique_ptr<CReplicator> r);

    // (replicator, repetition) within the group.
    class CIterator {
    public:
        explicit CIterator(const CPageGroup* group = nullptr) : group_(group) {}
        // The group's first replicator, repetition 0.
        void Reset() { pos_ = 0; rep_ = 0; }
        // n repetitions forward (backward for negative n), across replicators;
        // false, and left at the group's end (or start), when it runs out.
        bool Advance(long long n);
        bool AtEnd() const { return !group_ || pos_ >= group_->Count(); }
        CReplicator* Current() const { return AtEnd() ? nullptr : group_->At(pos_); }
        int Position() const { return pos_; }
        int Repetition() const { return rep_; }

    private:
        const CPageGroup* group_;
        int pos_ = 0;
        int rep_ = 0;
    };

private:
    int index_;
    std::vector<std::unique_ptr<CReplicator>> replicators_;
};
