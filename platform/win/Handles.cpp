/*
 * Releases system handles for their owners and moves bytes through descriptors in loops that
 * absorb short and interrupted calls. An owner that gives its handle away keeps the empty value,
 * so its later release does nothing.
 */
#include "platform/win/Handles.h"

#include <sys/mman.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace platform::win {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool UniqueFd::Close() {
    // Ownership is dropped before the close, so the destructor cannot close the same number again,
    // even when this close fails.
    int fd = release();
    return fd < 0 || ::close(fd) == 0;
}

MemoryMap::MemoryMap(MemoryMap&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MemoryMap& MemoryMap::operator=(MemoryMap&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool MemoryMap::Map(int fd, size_t size, int protection, int flags) {
    // The old mapping goes first, so a refused mmap leaves the object empty.
    reset();
    void* p = ::mmap(nullptr, size, protection, flags, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<char*>(p);
    size_ = size;
    return true;
}

void MemoryMap::reset() {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

void DirCloser::operator()(DIR* dir) const { ::closedir(dir); }

void MallocFree::operator()(void* p) const { std::free(p); }

SyslogSession::SyslogSession(const char* ident, int option, int facility) { ::openlog(ident, option, facility); }

SyslogSession::~SyslogSession() { ::closelog(); }

bool ReadFull(int fd, void* buffer, size_t count, size_t& done) {
    done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        size_t n = 0;
        bool ok = ReadFull(fd, buffer, sizeof buffer, n);
        // Bytes read before an error are appended too, so text may have grown when the result is
        // false.
        text.append(buffer, n);
        if (!ok) return false;
        // A file of exactly 65536 bytes takes a second round, which reads 0 and ends here.
        if (n < sizeof buffer) return true;  // the end of the file
    }
}

bool WriteAll(int fd, const void* data, size_t count) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After 3 of 10 bytes are written, the next round starts at the fourth with 7 to go.
        p += n;
        count -= size_t(n);
    }
    return true;
}

}  // namespace platform::win
