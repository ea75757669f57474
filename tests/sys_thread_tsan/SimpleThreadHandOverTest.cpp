// Many threads taken over by WaitAndFreeThread right around their end: each must
// be freed exactly once, notified exactly once, and the wait must return only
// after that. Run under ThreadSanitizer, a race in the hand-over fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "sys/ThreadTestUtil.h"
#include "Velt.Sys/SimpleThread.h"

namespace {

constexpr int kIterations = 2000;

enum class Moment { AtOnce, AfterTheMethod };

void RunHandOvers(bool withPoster, Moment moment) {
    std::optional<MainQueue> queue;
    if (withPoster) queue.emplace();
    for (int i = 0; i < kIterations; ++i) {
        Counter runs, notifications, frees;
        std::atomic<bool> methodDone{false};
        auto probe = std::make_shared<FreeProbe>(frees);
        auto* thread = new CSimpleThread(
            i,
            [&, probe](CSimpleThread*, int32_t) {
                runs.Add();
                methodDone = true;
                methodDone.notify_all();
            },
            [&](CSimpleThread*) { notifications.Add(); });
        probe.reset();
        if (moment == Moment::AfterTheMethod) methodDone.wait(false);
        WaitAndFreeThread(thread);
        ASSERT_EQ(runs.Value(), 1) << "iteration " << i;
        ASSERT_EQ(notifications.Value(), 1) << "iteration " << i;
        ASSERT_EQ(frees.Value(), 1) << "iteration " << i;
        if (queue) queue->Drain();
        ASSERT_EQ(notifications.Value(), 1) << "iteration " << i;
        ASSERT_EQ(frees.Value(), 1) << "iteration " << i;
    }
}

TEST(SimpleThreadHandOver, WithoutPosterAtOnce) { RunHandOvers(false, Moment::AtOnce); }
TEST(SimpleThreadHandOver, WithoutPosterJustAfterTheMethod) { RunHandOvers(false, Moment::AfterTheMethod); }
TEST(SimpleThreadHandOver, WithPosterAtOnce) { RunHandOvers(true, Moment::AtOnce); }
TEST(SimpleThreadHandOver, WithPosterJustAfterTheMethod) { RunHandOvers(true, Moment::AfterTheMethod); }

// Threads that free themselves while others are taken over, all at once.
TEST(SimpleThreadHandOver, SelfFreeingBesideTakeOvers) {
    Counter frees, notifications;
    constexpr int kThreads = 200;
    for (int i = 0; i < kThreads; ++i) {
        auto probe = std::make_shared<FreeProbe>(frees);
        auto* thread = new CSimpleThread(
            i, [probe](CSimpleThread*, int32_t) {}, [&](CSimpleThread*) { notifications.Add(); });
        probe.reset();
        if (i % 2 == 0) WaitAndFreeThread(thread);
    }
    frees.WaitFor(kThreads);
    notifications.WaitFor(kThreads);
    EXPECT_EQ(frees.Value(), kThreads);
    EXPECT_EQ(notifications.Value(), kThreads);
}

}  // namespace
