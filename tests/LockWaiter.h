// Tests of files that programs share: waiting until some opener is blocked on a
// file's lock, as the system lists it ("->" lines of /proc/locks), so that a
// test lets go of a lock exactly while another writer waits for it.
#pragma once

#include <sched.h>
#include <sys/stat.h>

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

}  // namespace lock_test
