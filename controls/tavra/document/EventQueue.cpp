#include "controls/tavra/document/EventQueue.h"

// The queues own their records: pending ones go without being delivered.
CEventQueue::~CEventQueue() = default;

void CEventQueue::Lock() {
    std::lock_guard lock(guard_);
    ++depth_;
}

std::int32_t CEventQueue::Queue(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
    std::lock_guard lock(guard_);
    if (depth_ != 0)
        input_.push_back(std::make_unique<Record>(Record{message, wParam, lParam}));
    return depth_;
}

void CEventQueue::Unlock(EventQueueWindow* window) {
    {
        std::lock_guard lock(guard_);
        // An unlock without a matching lock must not drive the depth below 0:
        // every later message would then pass the "firing" test wrongly.
        if (depth_ == 0)
            return;
        if (depth_ != 1) {
            --depth_;
            return;
        }
    }
    // The outermost firing ended. The depth stays 1 while delivering, so that
    // messages arriving now are queued behind the ones already waiting.
    std::lock_guard replaying(replay_);
    for (;;) {
        {
            std::lock_guard lock(guard_);
            if (input_.empty()) {
                depth_ = 0;
                return;
            }
            while (!input_.empty()) {
                replayQueue_.push_back(std::move(input_.front()));
                input_.pop_front();
            }
        }
        // No lock is held while a message is sent.
        while (!replayQueue_.empty()) {
            std::unique_ptr<Record> record = std::move(replayQueue_.front());
            replayQueue_.pop_front();
            if (window)
                window->SendMessage(ReplayMessage, reinterpret_cast<std::uintptr_t>(record.get()), 0);
        }
    }
}

std::int32_t CEventQueue::Depth() const {
    std::lock_guard lock(guard_);
    return depth_;
}

std::size_t CEventQueue::Pending() const {
    std::lock_guard lock(guard_);
    return input_.size();
}
