/*
 * Runs CSimpleThread objects to their end and checks that the method runs, the notification fires
 * and the object is freed the expected number of times. The functions given to a thread record
 * into an Observed and hold a shared FreeProbe, so the frees counter rises once the thread object
 * has let go of them. Without a MainQueue the tests wait on that counter. With one, the poster
 * must be installed before the thread is made; the end is then a queued task, run by Drain or
 * forestalled by WaitAndFreeThread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "ThreadTestUtil.h"
#include "Velt.Sys/SimpleThread.h"
#include "platform/win/Exception.h"

namespace {

// The thread's functions keep a reference to this, so it must outlive the thread. The last two
// fields are plain: a test reads them after the thread was freed or after the notification ran on
// its own thread.
struct Observed {
    Counter runs, notifications, frees;
    std::atomic<int32_t> argument{-1};
    std::atomic<CSimpleThread*> methodSender{nullptr};
    std::atomic<CSimpleThread*> notifySender{nullptr};
    std::thread::id notifyThread;
    std::exception_ptr fatal;
};

// The returned function owns the probe; the local pointer goes on return, so frees counts the
// death of the last copy.
CSimpleThread::Method CountingMethod(Observed& o) {
    auto probe = std::make_shared<FreeProbe>(o.frees);
    return [&o, probe](CSimpleThread* sender, int32_t argument) {
        o.methodSender = sender;
        o.argument = argument;
        o.runs.Add();
    };
}

CSimpleThread::NotifyEvent CountingNotification(Observed& o) {
    return [&o](CSimpleThread* sender) {
        o.notifySender = sender;
        o.notifyThread = std::this_thread::get_id();
        // The sender is freed after this handler, so the exception is kept through its own
        // pointer.
        o.fatal = sender->FatalException();
        o.notifications.Add();
    };
}

TEST(SimpleThread, RunsTheMethodOnceAndFreesItself) {
    Observed o;
    auto* thread = new CSimpleThread(42, CountingMethod(o), CountingNotification(o));
    // From here `thread` dangles; the checks below compare its address and do not follow it.
    o.frees.WaitFor(1);
    EXPECT_EQ(o.runs.Value(), 1);
    EXPECT_EQ(o.argument, 42);
    EXPECT_EQ(o.methodSender, thread);
    EXPECT_EQ(o.notifications.Value(), 1);
    EXPECT_EQ(o.notifySender, thread);
    EXPECT_FALSE(o.fatal);
}

TEST(SimpleThread, WithoutAMethodEndsAtOnceAndFreesItself) {
    Observed o;
    auto probe = std::make_shared<FreeProbe>(o.frees);
    new CSimpleThread(1, nullptr, [&o, probe](CSimpleThread* sender) { CountingNotification(o)(sender); });
    // While the test holds its own reference, frees stays at 0 and the wait below would not
    // return.
    probe.reset();
    o.frees.WaitFor(1);
    EXPECT_EQ(o.notifications.Value(), 1);
}

TEST(SimpleThread, AnExceptionOfTheMethodEndsTheThreadAndIsKept) {
    Observed o;
    auto probe = std::make_shared<FreeProbe>(o.frees);
    new CSimpleThread(
        0, [probe](CSimpleThread*, int32_t) { throw std::runtime_error("lost"); }, CountingNotification(o));
    probe.reset();
    o.frees.WaitFor(1);
    ASSERT_TRUE(o.fatal);
    EXPECT_THROW(std::rethrow_exception(o.fatal), std::runtime_error);
}

TEST(SimpleThread, WithAPosterTheEndRunsOnTheMainThread) {
    MainQueue queue;
    Observed o;
    new CSimpleThread(3, CountingMethod(o), CountingNotification(o));
    queue.WaitNotEmpty();
    // The method has ended, but nothing is notified or freed before the loop runs the task.
    EXPECT_EQ(o.runs.Value(), 1);
    EXPECT_EQ(o.notifications.Value(), 0);
    EXPECT_EQ(o.frees.Value(), 0);
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_EQ(o.notifications.Value(), 1);
    // Drain ran the queued end here, so the notification saw the test's thread and not the worker.
    EXPECT_EQ(o.notifyThread, std::this_thread::get_id());
    EXPECT_EQ(o.frees.Value(), 1);
}

TEST(SimpleThread, WaitAndFreeThreadTakesOverAndNotifiesOnce) {
    // Each case ends the thread at a different point relative to the take-over.
    enum class When { WhileRunning, AfterTheMethod, AfterTheEndWasQueued };
    for (When when : {When::WhileRunning, When::AfterTheMethod, When::AfterTheEndWasQueued}) {
        SCOPED_TRACE(static_cast<int>(when));
        MainQueue queue;
        Observed o;
        // Starts true for the last two cases, so their method passes the wait at once.
        std::atomic<bool> release{when != When::WhileRunning};
        std::atomic<bool> finished{false};
        auto probe = std::make_shared<FreeProbe>(o.frees);
        auto* thread = new CSimpleThread(
            5,
            [&, probe](CSimpleThread*, int32_t) {
                release.wait(false);
                o.runs.Add();
                finished = true;
            },
            CountingNotification(o));
        probe.reset();
        std::thread releaser;
        // Another thread opens the gate, because this one goes on to block in WaitAndFreeThread.
        if (when == When::WhileRunning) releaser = std::thread([&] {
            release = true;
            release.notify_all();
        });
        if (when == When::AfterTheMethod) o.runs.WaitFor(1);
        if (when == When::AfterTheEndWasQueued) queue.WaitNotEmpty();

        WaitAndFreeThread(thread);
        EXPECT_TRUE(finished);
        EXPECT_EQ(o.notifications.Value(), 1);
        EXPECT_EQ(o.notifyThread, std::this_thread::get_id());
        EXPECT_EQ(o.frees.Value(), 1);
        // A task the thread had already queued runs now and must neither notify nor free again.
        queue.Drain();
        EXPECT_EQ(o.notifications.Value(), 1);
        EXPECT_EQ(o.frees.Value(), 1);
        // Destroying a std::thread that is still joinable would terminate the program.
        if (releaser.joinable()) releaser.join();
    }
}

TEST(SimpleThread, ANotificationThatRaisesInTheWaitStillFrees) {
    MainQueue queue;
    Counter frees;
    auto probe = std::make_shared<FreeProbe>(frees);
    auto* thread = new CSimpleThread(0, nullptr, [probe](CSimpleThread*) { throw platform::Exception("boom"); });
    probe.reset();
    queue.WaitNotEmpty();
    EXPECT_THROW(WaitAndFreeThread(thread), platform::Exception);
    EXPECT_EQ(frees.Value(), 1);
    // The queued end is still there and counts as one task, but finds nothing left to free.
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_EQ(frees.Value(), 1);
}

}  // namespace
