#include "platform/win/IniWrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// The same rules as the single-key writer: a name or value that would add or
// change another line of the file is refused.
bool ValidSection(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n]") == std::string::npos;
}

bool ValidKey(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n=") == std::string::npos && name[0] != '[' && name[0] != ';';
}

bool ValidValue(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::string ProfileLock::LockFileOf(const std::string& file1251) {
    const size_t slash = file1251.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : file1251.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? file1251 : file1251.substr(slash + 1);
    return folder + "." + base + ".lock";
}

ProfileLock::ProfileLock(const std::string& file1251) {
    const std::string path = ToSystemPath(LockFileOf(file1251));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        SetLastErrorFromErrno();
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ProfileLock::~ProfileLock() {
    // Closing the descriptor lets the lock go.
    if (fd_ >= 0) ::close(fd_);
}

bool UpdateProfileLocked(const std::string& file1251, const std::function<void(ini::IniText&)>& edit) {
    if (file1251.empty()) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    ProfileLock lock(file1251);
    if (!lock.Held()) return false;
    return ini::UpdateFile(file1251, edit);
}

bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& file1251) {
    bool valid = ValidSection(section);
    for (const auto& [key, value] : entries) valid = valid && ValidKey(key) && ValidValue(value);
    if (!valid) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    return UpdateProfileLocked(file1251, [&](ini::IniText& ini) {
        for (const auto& [key, value] : entries) ini.Set(section, key, value);
    });
}

bool WritePrivateProfileStringLocked(const std::string& section, const std::string& key, const std::string& value,
                                     const std::string& file1251) {
    return WritePrivateProfileStrings(section, {{key, value}}, file1251);
}

}  // namespace platform::win
