// Owners of the layer's system handles, one type for each kind: descriptors,
// folder listings, memory mappings, strings the C library allocates and the
// syslog connection. Every such handle of the layer is held by one of these
// from the moment it is obtained. Also the read and write loops over a
// descriptor, so that every reader and writer of the layer retries and stops
// in the same way.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <memory>
#include <string>

namespace platform::win {

// A file descriptor; closed when the owner goes. -1 means none.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held (its close result is not wanted) and takes fd.
    void reset(int fd = -1);
    // Closes now and tells whether the close succeeded (errno set when not):
    // a write the kernel deferred may fail only here. True when nothing is held.
    bool Close();

private:
    int fd_ = -1;
};

// A memory mapping of a descriptor's first bytes; unmapped when the owner goes.
class MemoryMap {
public:
    MemoryMap() = default;
    ~MemoryMap() { reset(); }
    MemoryMap(const MemoryMap&) = delete;
    MemoryMap& operator=(const MemoryMap&) = delete;
    MemoryMap(MemoryMap&& other) noexcept;
    MemoryMap& operator=(MemoryMap&& other) noexcept;

    // Maps size bytes from the start of fd with the mmap protection and flags;
    // false with errno set when the system refuses (nothing held then).
    bool Map(int fd, size_t size, int protection, int flags);
    void reset();
    char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

struct DirCloser {
    void operator()(DIR* dir) const;
};
// An open folder listing (opendir).
using DirPtr = std::unique_ptr<DIR, DirCloser>;

struct MallocFree {
    void operator()(void* p) const;
};
// A string the C library allocated with malloc (realpath, getcwd).
using MallocString = std::unique_ptr<char, MallocFree>;

// The syslog connection for one message: opened with the ident (which must
// outlive the session), closed when the session goes.
class SyslogSession {
public:
    explicit SyslogSession(const char* ident, int option, int facility);
    ~SyslogSession();
    SyslogSession(const SyslogSession&) = delete;
    SyslogSession& operator=(const SyslogSession&) = delete;
};

// Reads until count bytes are in or the file ends; done tells how many. An
// interrupted call is repeated. False with errno set on an error (done keeps
// what was read before it).
bool ReadFull(int fd, void* buffer, size_t count, size_t& done);
// Appends the rest of the file to text. False with errno set on an error.
bool ReadAll(int fd, std::string& text);
// Writes every byte, repeating interrupted and partial writes. False with
// errno set on an error.
bool WriteAll(int fd, const void* data, size_t count);

}  // namespace platform::win
