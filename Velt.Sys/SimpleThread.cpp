#include "Velt.Sys/SimpleThread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// Who ends a thread is decided under one lock: the thread's own end task and
// WaitAndFreeThread both claim the end here, and only the first claim counts.
// Live threads are looked up by address and serial, so a thread that has freed
// itself is never read again, even when a new one takes its address; an entry
// goes only after its object is gone, so whoever waits for it sees the whole end.
struct HandOver {
    struct Entry {
        uint64_t serial;
        bool claimed;  // its end (notification and freeing) is taken
    };
    std::mutex mutex;
    std::condition_variable freed;
    std::unordered_map<uintptr_t, Entry> live;  // by address
    uint64_t nextSerial = 0;
    MainThreadPoster poster;
};

// Never destroyed: a worker may still be finishing while the process exits.
HandOver& State() {
    static HandOver* state = new HandOver;
    return *state;
}

uintptr_t Key(const CSimpleThread* thread) { return reinterpret_cast<uintptr_t>(thread); }

bool IsLive(const HandOver& s, uintptr_t key, uint64_t serial) {
    const auto it = s.live.find(key);
    return it != s.live.end() && it->second.serial == serial;
}

// Hands an end task to the main thread, or runs it here without a poster. The
// worker cannot report anything, so what the task raises stays here.
void PostEnd(const std::function<void()>& task) noexcept {
    MainThreadPoster poster;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        poster = State().poster;
    }
    if (poster) {
        try {
            poster(task);
            return;
        } catch (...) {
            // Not queued: end here (the task runs once however often it is called).
        }
    }
    try {
        task();
    } catch (...) {
    }
}

}  // namespace

CSimpleThread::CSimpleThread(int32_t argument, Method method, NotifyEvent onTerminate)
    : argument_(argument), method_(std::move(method)), onTerminate_(std::move(onTerminate)) {
    HandOver& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint64_t serial = ++s.nextSerial;
    s.live[Key(this)] = HandOver::Entry{serial, false};
    try {
        // The new thread takes the lock first, so thread_ is set before it can end.
        thread_ = std::thread(&CSimpleThread::Run, this, serial);
    } catch (...) {
        s.live.erase(Key(this));
        throw;
    }
}

CSimpleThread::~CSimpleThread() {
    if (thread_.joinable()) thread_.detach();
}

void CSimpleThread::Execute() {
    if (method_) method_(this, argument_);
}

void CSimpleThread::Run(uint64_t serial) {
    HandOver& s = State();
    { std::lock_guard<std::mutex> lock(s.mutex); }
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    bool takenOver;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        takenOver = s.live.at(Key(this)).claimed;
    }
    if (takenOver) return;  // WaitAndFreeThread joins and frees us
    // From here on the object may be freed at any moment by the end task.
    CSimpleThread* self = this;
    PostEnd([self, serial] { FinishSelfFree(self, serial); });
}

void CSimpleThread::FinishSelfFree(CSimpleThread* thread, uint64_t serial) {
    {
        HandOver& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!IsLive(s, Key(thread), serial)) return;
        HandOver::Entry& entry = s.live.at(Key(thread));
        if (entry.claimed) return;
        entry.claimed = true;
    }
    Finish(thread, serial);
}

void CSimpleThread::Finish(CSimpleThread* thread, uint64_t serial) {
    // Frees the object also when the wait or the notification raises.
    struct Freer {
        CSimpleThread* thread;
        uint64_t serial;
        ~Freer() {
            const uintptr_t key = Key(thread);
            delete thread;
            HandOver& s = State();
            std::lock_guard<std::mutex> lock(s.mutex);
            if (IsLive(s, key, serial)) s.live.erase(key);
            s.freed.notify_all();
        }
    } freer{thread, serial};

    if (thread->thread_.joinable()) {
        // Without a poster the end task runs on the worker itself, which cannot wait for itself.
        if (thread->thread_.get_id() == std::this_thread::get_id()) {
            thread->thread_.detach();
        } else {
            thread->thread_.join();
        }
    }
    if (thread->onTerminate_) thread->onTerminate_(thread);
}

void WaitAndFreeThread(CSimpleThread* thread) {
    if (!thread) return;
    HandOver& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    const uintptr_t key = Key(thread);
    const auto it = s.live.find(key);
    if (it == s.live.end()) return;  // it has ended and freed itself
    const uint64_t serial = it->second.serial;
    if (it->second.claimed) {
        // Its own end task is running elsewhere: wait until that has freed it.
        s.freed.wait(lock, [&] { return !IsLive(s, key, serial); });
        return;
    }
    it->second.claimed = true;
    lock.unlock();
    CSimpleThread::Finish(thread, serial);
}

void SetMainThreadPoster(MainThreadPoster poster) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().poster = std::move(poster);
}
