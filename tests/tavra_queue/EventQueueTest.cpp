// The event queue as a control's window uses it: mouse messages that arrive
// while an event is being fired wait until the outermost event has returned.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/tavra/document/EventQueue.h"

namespace {

constexpr std::uint32_t MouseMove = 0x200, LButtonDown = 0x201, LButtonUp = 0x202, RButtonDown = 0x204,
                        MButtonDblClk = 0x209, KeyDown = 0x100;

struct Msg {
    std::uint32_t message, wParam, lParam;
    bool operator==(const Msg&) const = default;
};

std::uint32_t Point(int x, int y) { return std::uint32_t(x & 0xFFFF) | (std::uint32_t(y & 0xFFFF) << 16); }

// A control window: its window procedure offers mouse messages to the queue,
// replays queued records, and records what it handled. The test decides what
// the handler of a message does (e.g. fire an event whose host handler clicks).
class FakeControlWindow : public EventQueueWindow {
public:
    CEventQueue queue;
    std::vector<Msg> handled;
    std::function<void(const Msg&)> onHandle;

    std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        if (message == CEventQueue::ReplayMessage) {
            const auto* record = reinterpret_cast<const CEventQueue::Record*>(wParam);
            EXPECT_EQ(lParam, 0);
            return Handle({record->message, record->wParam, record->lParam});
        }
        if (CEventQueue::IsDeferred(message) && queue.Queue(message, std::uint32_t(wParam), std::uint32_t(lParam)))
            return 0;
        return Handle({message, std::uint32_t(wParam), std::uint32_t(lParam)});
    }

    // Firing an event: the host's handler runs inside the lock.
    void Fire(const std::function<void()>& hostHandler) {
        queue.Lock();
        hostHandler();
        queue.Unlock(this);
    }

private:
    std::intptr_t Handle(const Msg& m) {
        handled.push_back(m);
        if (onHandle)
            onHandle(m);
        return 1;
    }
};

TEST(EventQueue, IdleMessagesAreHandledAtOnce) {
    FakeControlWindow w;
    for (std::uint32_t m : {MouseMove, LButtonDown, MButtonDblClk, KeyDown}) {
        w.SendMessage(m, 1, Point(3, 4));
        EXPECT_EQ(w.handled.back(), (Msg{m, 1, Point(3, 4)}));
    }
    EXPECT_EQ(w.handled.size(), 4u);
    EXPECT_EQ(w.queue.Pending(), 0u);
}

TEST(EventQueue, ClicksDuringAHandlerAreDeliveredAfterItInOrder) {
    FakeControlWindow w;
    std::size_t handledBeforeReturn = 99;
    w.Fire([&] {
        // The host's handler clicks the control itself (e.g. a modal dialog pumps).
        w.SendMessage(LButtonDown, 1, Point(10, 20));
        w.SendMessage(MouseMove, 1, Point(11, 21));
        w.SendMessage(LButtonUp, 0, Point(12, 22));
        w.SendMessage(KeyDown, 65, 0);  // not a mouse message: handled at once
        handledBeforeReturn = w.handled.size();
    });
    EXPECT_EQ(handledBeforeReturn, 1u);
    const std::vector<Msg> expected = {{KeyDown, 65, 0},
                                       {LButtonDown, 1, Point(10, 20)},
                                       {MouseMove, 1, Point(11, 21)},
                                       {LButtonUp, 0, Point(12, 22)}};
    EXPECT_EQ(w.handled, expected);
    EXPECT_EQ(w.queue.Depth(), 0);
}

TEST(EventQueue, NestedFiringDeliversOnlyAtTheOutermostEnd) {
    FakeControlWindow w;
    std::size_t afterInner = 99;
    w.Fire([&] {
        w.SendMessage(LButtonDown, 1, Point(1, 1));
        w.Fire([&] { w.SendMessage(RButtonDown, 2, Point(2, 2)); });
        afterInner = w.handled.size();
        w.SendMessage(LButtonUp, 0, Point(3, 3));
    });
    EXPECT_EQ(afterInner, 0u);
    const std::vector<Msg> expected = {
        {LButtonDown, 1, Point(1, 1)}, {RButtonDown, 2, Point(2, 2)}, {LButtonUp, 0, Point(3, 3)}};
    EXPECT_EQ(w.handled, expected);
}

TEST(EventQueue, MessagesArrivingDuringDeliveryJoinTheSameDelivery) {
    FakeControlWindow w;
    // Handling the replayed press fires an event whose handler clicks again:
    // the new click waits behind the ones queued before it.
    bool clickedAgain = false;
    w.onHandle = [&](const Msg& m) {
        if (m.message == LButtonDown && !clickedAgain) {
            clickedAgain = true;
            w.Fire([&] { w.SendMessage(RButtonDown, 2, Point(9, 9)); });
            w.SendMessage(MouseMove, 0, Point(8, 8));
        }
    };
    w.Fire([&] {
        w.SendMessage(LButtonDown, 1, Point(1, 1));
        w.SendMessage(LButtonUp, 0, Point(1, 1));
    });
    const std::vector<Msg> expected = {{LButtonDown, 1, Point(1, 1)},
                                       {LButtonUp, 0, Point(1, 1)},
                                       {RButtonDown, 2, Point(9, 9)},
                                       {MouseMove, 0, Point(8, 8)}};
    EXPECT_EQ(w.handled, expected);
    EXPECT_EQ(w.queue.Depth(), 0);
    // Back to idle: the next click is handled at once.
    w.SendMessage(LButtonDown, 1, Point(5, 5));
    EXPECT_EQ(w.handled.back(), (Msg{LButtonDown, 1, Point(5, 5)}));
}

TEST(EventQueue, UnlockWithoutLockChangesNothing) {
    FakeControlWindow w;
    w.queue.Unlock(&w);
    w.queue.Unlock(nullptr);
    EXPECT_EQ(w.queue.Depth(), 0);
    // An idle click is still handled at once, and a click during a later event
    // is still delivered after it.
    w.SendMessage(LButtonDown, 1, Point(1, 2));
    ASSERT_EQ(w.handled.size(), 1u);
    w.Fire([&] { w.SendMessage(LButtonUp, 0, Point(3, 4)); });
    ASSERT_EQ(w.handled.size(), 2u);
    EXPECT_EQ(w.handled.back(), (Msg{LButtonUp, 0, Point(3, 4)}));
    EXPECT_EQ(w.queue.Depth(), 0);
}

TEST(EventQueue, UnlockWithoutWindowDropsTheQueuedMessages) {
    FakeControlWindow w;
    w.queue.Lock();
    EXPECT_EQ(w.queue.Queue(LButtonDown, 1, 0), 1);
    w.queue.Unlock(nullptr);
    EXPECT_EQ(w.queue.Depth(), 0);
    EXPECT_EQ(w.queue.Pending(), 0u);
    EXPECT_TRUE(w.handled.empty());
}

TEST(EventQueue, DestroyingWithPendingMessagesDeliversNothing) {
    std::vector<Msg> handled;
    {
        FakeControlWindow w;
        w.queue.Lock();
        w.SendMessage(LButtonDown, 1, 0);
        w.SendMessage(LButtonUp, 0, 0);
        EXPECT_EQ(w.queue.Pending(), 2u);
        handled = w.handled;
    }
    EXPECT_TRUE(handled.empty());
}

}  // namespace
