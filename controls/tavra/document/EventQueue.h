// Defers the mouse messages that reach a control's window while the control
// fires an event: the host's handler may pump messages (a message box, a modal
// dialog), and a click handled then would re-enter the control in the middle of
// the event. Queued messages are delivered to the window, in arrival order,
// once the outermost event has returned.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// The window that receives the queued messages again: the replay message
// carries a record (message, wParam, lParam) in wParam.
class EventQueueWindow {
public:
    virtual ~EventQueueWindow() = default;
    virtual std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) = 0;
};

class CEventQueue {
public:
    // Mouse messages that are deferred: WM_MOUSEMOVE .. WM_MBUTTONDBLCLK.
    static constexpr std::uint32_t FirstDeferred = 0x200;
    static constexpr std::uint32_t LastDeferred = 0x209;
    // Carries a queued record in wParam; lParam is 0.
    static constexpr std::uint32_t ReplayMessage = 0x54E0;

    struct Record {
        std::uint32_t message;
        std::uint32_t wParam;
        std::uint32_t lParam;
    };

    CEventQueue() = default;
    // Pending records are freed without delivery.
    ~CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    static bool IsDeferred(std::uint32_t message) {
        return message >= FirstDeferred && message <= LastDeferred;
    }

    // An event starts firing (nested firings count).
    void Lock();
    // While an event fires, appends the message and returns the depth (non-zero:
    // the message was taken); otherwise returns 0 and the caller handles it.
    std::int32_t Queue(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
    // An event ended. At the end of the outermost one the queued messages are sent
    // to the window (none given: they are dropped), including those that arrive
    // during the delivery. Without a running event it does nothing.
    void Unlock(EventQueueWindow* window);

    // The front of a control's window procedure: a deferred message that
    // arrives while an event fires is queued (result 0), a replayed record is
    // handled as the message it records, anything else as it came.
    template <class Handler>
    std::intptr_t Route(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, Handler&& handle) {
        if (IsDeferred(message) && Queue(message, std::uint32_t(wParam), std::uint32_t(lParam))) return 0;
        if (message == ReplayMessage) {
            const auto* record = reinterpret_cast<const Record*>(wParam);
            return handle(record->message, std::uintptr_t(record->wParam), std::intptr_t(std::int32_t(record->lParam)));
        }
        return handle(message, wParam, lParam);
    }

    std::int32_t Depth() const;
    std::size_t Pending() const;

private:
    mutable std::mutex guard_;   // the depth and the input queue
    std::mutex replay_;          // one delivery loop at a time
    std::deque<std::unique_ptr<Record>> input_;
    std::deque<std::unique_ptr<Record>> replayQueue_;
    std::int32_t depth_ = 0;
};
