/*
 * Links replicators into a group as they are added and moves an iterator over them by repetition
 * count. Add must be called in band order, because parent and child links depend only on the
 * replicator added just before.
 */
#include "controls/tavra/layout/PageGroup.h"

CReplicator* CPageGroup::Add(std::unique_ptr<CReplicator> r) {
    CReplicator* before = Last();
    r->previous = before;
    if (before) {
        if (r->Kind() == CReplicator::kRepeated && before->Kind() == CReplicator::kParent) {
            r->parent = before;
            before->leads = true;
        }
        if (r->Kind() == CReplicator::kChild) before->child = r.get();
    }
    replicators_.push_back(std::move(r));
    return replicators_.back().get();
}

bool CPageGroup::CIterator::Advance(long long n) {
    if (!group_) return false;
    // Whole replicators are stepped over at once, so a jump of a billion
    // repetitions costs no more than the number of replicators.
    while (n > 0) {
        if (AtEnd()) return false;
        long long left = group_->At(pos_)->Count() - rep_;
        if (n < left) {
            rep_ += int(n);
            return true;
        }
        n -= left;
        ++pos_;
        rep_ = 0;
        if (AtEnd()) return false;
    }
    while (n < 0) {
        if (rep_ + n >= 0) {
            rep_ += int(n);
            return true;
        }
        // The extra 1 is the step onto the previous replicator's last repetition: from repetition
        // 2, going back 5 leaves 2 more to go from there.
        n += rep_ + 1;
        if (pos_ == 0) {
            rep_ = 0;
            return false;
        }
        --pos_;
        rep_ = group_->At(pos_)->Count() - 1;
    }
    return !AtEnd();
}
