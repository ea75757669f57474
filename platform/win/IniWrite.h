// Writing a profile (INI) file that several programs write at once: every
// write takes the file's advisory lock (a lock file beside it, so the lock
// survives the file being replaced), re-reads the file under the lock, applies
// its edit and replaces the file through a temporary file and a rename. So a
// writer never loses another writer's change, and a crash leaves either the old
// or the new file, never a half-written one. Text is 1251.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/IniText.h"

namespace platform::win {

// Holds the exclusive advisory lock of a profile file while it lives; waits
// for a holder in this or another process to let it go.
class ProfileLock {
public:
    explicit ProfileLock(const std::string& file1251);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // False (last error set) when the lock file could not be opened or locked.
    bool Held() const { return fd_ >= 0; }
    // The lock file of a profile file: ".<name>.lock" in its folder.
    static std::string LockFileOf(const std::string& file1251);

private:
    int fd_ = -1;
};

// Reads the file under its lock, applies the edit and writes the result back
// atomically when it changed. False (last error set) when it cannot.
bool UpdateProfileLocked(const std::string& file1251, const std::function<void(ini::IniText&)>& edit);

// Writes the keys of one section in the given order as one locked update;
// nothing is written when a name or value could break the file's lines.
bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& file1251);
// One key as a locked update.
bool WritePrivateProfileStringLocked(const std::string& section, const std::string& key, const std::string& value,
                                     const std::string& file1251);

}  // namespace platform::win
