// Waiting for another program's lock on a shared file, with a bound. The wait
// itself is the kernel's (the waiter stays queued for the lock, as other
// programs see it), and a timer of the waiting thread interrupts it when the
// bound has passed: a holder that is stopped or hangs never stops the others.
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kDefaultLockWait{30000};
constexpr const char* kLockWaitVariable = "VELT_LOCK_WAIT_MS";

// Set by SetLockWaitBound; negative: none.
std::atomic<int64_t> boundOverride{-1};

// The signal the timer sends to the waiting thread; its handler does nothing,
// and without SA_RESTART the interrupted wait returns EINTR.
int AlarmSignal() { return SIGRTMIN + 3; }

void InstallAlarmHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(AlarmSignal(), &action, nullptr);
    });
}

timespec ToTimespec(milliseconds ms) {
    timespec t{};
    t.tv_sec = time_t(ms.count() / 1000);
    t.tv_nsec = long(ms.count() % 1000) * 1000000L;
    if (t.tv_sec == 0 && t.tv_nsec == 0) t.tv_nsec = 1;  // zero would disarm the timer
    return t;
}

// Without a timer: tries again and again until the bound has passed.
bool PollForLock(int fd, int operation, steady_clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            SetLastErrorFromErrno();
            return false;
        }
        if (steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(milliseconds(10));
    }
    SetLastError(kErrorLockTimeout);
    return false;
}

}  // namespace

milliseconds LockWaitBound() {
    const int64_t set = boundOverride.load();
    if (set >= 0) return milliseconds(set);
    if (const char* text = std::getenv(kLockWaitVariable)) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && value >= 0) return milliseconds(value);
    }
    return kDefaultLockWait;
}

void SetLockWaitBound(milliseconds bound) { boundOverride.store(bound.count() < 0 ? -1 : bound.count()); }

bool LockWithin(int fd, int operation) {
    operation &= ~LOCK_NB;
    // Free at once in the common case: no timer.
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) break;
        if (errno != EINTR) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    const milliseconds bound = LockWaitBound();
    const steady_clock::time_point deadline = steady_clock::now() + bound;
    InstallAlarmHandler();
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = AlarmSignal();
    event._sigev_un._tid = ::gettid();  // the thread to signal (SIGEV_THREAD_ID)
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return PollForLock(fd, operation, deadline);
    // After the bound the timer goes on firing now and then, so a signal that
    // came just before the thread entered the wait is followed by another.
    itimerspec spec{};
    spec.it_value = ToTimespec(bound);
    spec.it_interval = ToTimespec(milliseconds(20));
    if (::timer_settime(timer, 0, &spec, nullptr) != 0) {
        ::timer_delete(timer);
        return PollForLock(fd, operation, deadline);
    }
    bool granted = false;
    uint32_t error = kErrorLockTimeout;
    for (;;) {
        if (::flock(fd, operation) == 0) {
            granted = true;
            break;
        }
        if (errno != EINTR) {
            error = uint32_t(errno);
            break;
        }
        if (steady_clock::now() >= deadline) break;
    }
    ::timer_delete(timer);
    if (!granted) SetLastError(error);
    return granted;
}

}  // namespace platform::win
