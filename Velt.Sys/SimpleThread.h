// The family's one worker-thread class: runs one method with one integer argument
// once on a new thread and frees itself when it ends.
//
// Lifetime. The object lives on the heap only and is freed exactly once: by itself
// after its end notification, or by WaitAndFreeThread when that took it over first.
// A creator keeps the pointer only until the end notification has run (or until it
// hands the pointer to WaitAndFreeThread); WaitAndFreeThread never reads an object
// that has already freed itself, so a pointer to a thread that has just ended is
// still a valid argument.
//
// End notification. It runs once, after the method has returned, through the
// process's main-thread poster: a program with an event loop installs a poster that
// queues the task into that loop (so the notification and the self-freeing run on
// the main thread). Without a poster the task runs at once on the worker thread,
// at its very end. When WaitAndFreeThread takes a thread over before the task has
// started, the notification runs on the waiting thread after the thread has ended;
// a task the poster delivers later then does nothing.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

class CSimpleThread {
public:
    using Method = std::function<void(CSimpleThread* sender, int32_t argument)>;
    using NotifyEvent = std::function<void(CSimpleThread* sender)>;

    // Stores the method and its argument, sets the thread to free itself when it
    // ends and starts it at once. The end notification is given here so that it is
    // in place before the method can end. Without a method the thread ends at once.
    CSimpleThread(int32_t argument, Method method, NotifyEvent onTerminate = nullptr);
    CSimpleThread(const CSimpleThread&) = delete;
    CSimpleThread& operator=(const CSimpleThread&) = delete;

    // What escaped the method, if anything (the thread ends with it); read it in
    // the end notification.
    std::exception_ptr FatalException() const { return fatal_; }

private:
    friend void WaitAndFreeThread(CSimpleThread* thread);

    ~CSimpleThread();

    // Calls the method with (this thread, the argument) when it is set.
    void Execute();
    // The thread's body: Execute, then hands the end to the poster unless taken over.
    void Run(uint64_t serial);
    // The end (wait for the thread, notification, freeing), run by whoever claimed it.
    static void Finish(CSimpleThread* thread, uint64_t serial);
    // The posted end task: claims the end unless WaitAndFreeThread has done so.
    static void FinishSelfFree(CSimpleThread* thread, uint64_t serial);

    const int32_t argument_;
    const Method method_;
    const NotifyEvent onTerminate_;
    std::exception_ptr fatal_;
    std::thread thread_;
};

// Switches the thread's self-freeing off, waits until it has ended (its end
// notification runs on this thread when it has not run yet) and frees it. The
// freeing also happens when the wait or the notification raises; the exception
// then reaches the caller. A thread that already freed itself is only waited for.
// Not for use from the thread's own method or end notification.
void WaitAndFreeThread(CSimpleThread* thread);

// The process's main-thread poster: queues a task into the main thread's event
// loop and returns without waiting for it. Without one (nullptr, the default) end
// tasks run at once on the worker thread.
using MainThreadPoster = std::function<void(std::function<void()> task)>;
void SetMainThreadPoster(MainThreadPoster poster);
