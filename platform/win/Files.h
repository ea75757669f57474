// Files and folders addressed by 1251 paths ("/" separated). Every call sets the
// thread's last error (platform::win::GetLastError) when it fails.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Handles.h"

namespace platform::win {

// Path conversion at the edge: 1251 <-> the file system's UTF-8. A name that
// 1251 cannot hold (bytes that are no UTF-8, characters 1251 lacks) reads with
// "?"; when such a name was listed by FindFiles (or taken by FromSystemPathKept),
// ToSystemPath gives its original bytes back, so the path reaches that file.
std::string ToSystemPath(const std::string& path1251);
std::string FromSystemPath(const std::string& pathUtf8);
// FromSystemPath, keeping the original bytes of a path 1251 cannot hold.
std::string FromSystemPathKept(const std::string& pathSystem);
// The same for a path given on the command line, also in its absolute form.
void KeepCommandLinePath(const std::string& pathSystem);

// Attribute bits of files and folders, as this layer reports and accepts them.
enum : uint32_t {
    kAttrReadOnly = 0x01,   // no write permission for the owner
    kAttrHidden = 0x02,     // name starting with "."
    kAttrSystem = 0x04,     // never set here
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,    // a regular file
    kAttrNormal = 0x80,
};
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

bool FileExists(const std::string& path);       // regular files only, never folders
bool DirectoryExists(const std::string& path);
uint32_t GetFileAttributes(const std::string& path);  // kInvalidAttributes on failure
// Only kAttrReadOnly has an effect (write permission bits); others are accepted and ignored.
bool SetFileAttributes(const std::string& path, uint32_t attributes);
bool CreateDirectory(const std::string& path);  // one level; false when it exists
bool RemoveDirectory(const std::string& path);  // empty folders only
bool DeleteFile(const std::string& path);       // files only
bool MoveFile(const std::string& from, const std::string& to);  // fails when "to" exists
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
bool GetFileSize(const std::string& path, uint64_t& size);
// Modification time as seconds since 1970 (UTC).
bool GetFileTime(const std::string& path, int64_t& modifiedUnix);

// One entry of a directory search.
struct DirEntry {
    std::string name;     // 1251, without folder
    uint32_t attributes;  // kAttr* bits
    uint64_t size;
};
// Lists the entries of a folder whose names match a Windows-style mask ("*", "?";
// "*.*" matches every name, also names without a dot), compared without case.
// "." and ".." are included as a Windows search gives them. Order: "." and "..",
// then by the names' upper-case forms (byte order of code page 1251), equal
// forms by the names themselves. A folder that cannot be searched gives false.
// With kKindOnly the entries tell only what kind they are (folder, regular file
// or other, hidden): the folder's own listing gives that for most entries without
// a look at each, so kAttrReadOnly and the size (0) are not to be relied on.
enum class FindDetail { kFull, kKindOnly };
bool FindFiles(const std::string& folder, const std::string& mask, std::vector<DirEntry>& out,
               FindDetail detail = FindDetail::kFull);
// The identity of a file or folder as the system keeps it (device and inode
// number), links followed: two paths to one folder give the same identity.
struct FileId {
    uint64_t device;
    uint64_t inode;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};
bool GetFileId(const std::string& path, FileId& id);
// Whether the last name of the path is a symbolic link (whatever it points to).
bool IsSymbolicLink(const std::string& path);
// Mask matching alone (used by FindFiles).
bool MatchesMask(const std::string& name, const std::string& mask);

// The longest wait for another program's lock on a shared file (kWaitForLock
// below, the lock of a profile file's update): 30 seconds, or the milliseconds
// given in the environment variable VELT_LOCK_WAIT_MS. SetLockWaitBound sets
// another for the whole process; a negative bound goes back to those.
std::chrono::milliseconds LockWaitBound();
void SetLockWaitBound(std::chrono::milliseconds bound);
// Takes the flock lock (LOCK_SH or LOCK_EX) of the descriptor, waiting for
// another holder at most LockWaitBound. False with the last error
// kErrorLockTimeout when the lock was not granted within the bound.
bool LockWithin(int fd, int operation);

// An open file. Share modes: none = exclusive lock (another opener fails at once
// with kErrorSharingViolation), read = shared lock. With kWaitForLock added to the
// share mode, an opener whose lock is held elsewhere waits until it is free
// instead of failing (for files that several programs write in turn), at most
// LockWaitBound: then the open fails with kErrorLockTimeout.
class File {
public:
    enum Access : uint32_t { kRead = 1, kWrite = 2, kReadWrite = 3 };
    enum Share : uint32_t { kShareNone = 0, kShareRead = 1, kShareReadWrite = 3, kWaitForLock = 0x100 };
    enum Disposition : uint32_t {
        kCreateNew,        // fails when it exists
        kCreateAlways,     // create or truncate
        kOpenExisting,     // must exist
        kOpenAlways,       // open or create
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    bool Open(const std::string& path, uint32_t access, uint32_t share, Disposition disposition);
    void Close();
    bool IsOpen() const { return bool(fd_); }
    bool Read(void* buffer, size_t count, size_t& done);
    bool Write(const void* buffer, size_t count);
    bool Seek(int64_t position);          // from the start
    bool GetPosition(int64_t& position) const;
    bool GetSize(uint64_t& size) const;
    bool SetEnd(int64_t position);        // truncate or extend to position
    int Handle() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

// A read-write shared mapping of a file region, as the log appends through it.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    // Maps "size" bytes from the start of an open file (the file must be at least that long).
    bool Map(const File& file, size_t size);
    void Unmap();
    char* Data() const { return map_.data(); }
    size_t Size() const { return map_.size(); }

private:
    MemoryMap map_;
};

// A unique temporary file name in a folder with a prefix (the file is created empty).
std::string GetTempFileName(const std::string& folder, const std::string& prefix);
std::string GetCurrentDirectory();
// An absolute, normalised form of a path ("." and ".." resolved, no symlink resolution).
std::string ExpandFileName(const std::string& path);

}  // namespace platform::win
