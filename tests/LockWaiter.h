// Tests of files that programs share: waiting until some opener is blocked on a
// file's lock, as the system lists it ("->" lines of /proc/locks), so that a
// test lets go of a lock exactly while another writer waits for it; and a
// holder process that takes a lock and is stopped (SIGSTOP) while it holds it.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace lock_test {

// Whether an opener waits for a lock on the file with this inode now.
inline bool SomeoneWaitsFor(ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find("->") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            // "major:minor:inode"
            const size_t last = field.rfind(':');
            if (last == std::string::npos || field.find(':') == last) continue;
            if (field.substr(last + 1) == std::to_string(inode)) return true;
        }
    }
    return false;
}

// Returns true as soon as an opener waits for the file's lock; false when none
// did within the bound (the opener gave up or did not wait: the fault under test).
inline bool WaitForLockWaiter(const std::string& systemPath, std::chrono::seconds bound = std::chrono::seconds(20)) {
    struct stat st;
    if (::stat(systemPath.c_str(), &st) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        if (SomeoneWaitsFor(st.st_ino)) return true;
        sched_yield();
    }
    return false;
}

// A child process that takes the lock (flock LOCK_EX, or LOCK_SH) of a file or
// folder and then stops itself, as a program does that is stopped by its
// operator or hangs: it holds the lock until the holder is destroyed (killed).
class StoppedHolder {
public:
    explicit StoppedHolder(const std::string& systemPath, int operation = LOCK_EX) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, operation) != 0) ::_exit(1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        int status = 0;
        stopped_ = pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;
    ~StoppedHolder() { Kill(); }

    // Whether the child holds the lock and is stopped.
    bool Holds() const { return stopped_; }
    // Ends the child; its lock goes with it.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        stopped_ = false;
    }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

}  // namespace lock_test
