// Files and folders over POSIX. Read-only is enforced here as well as by the
// kernel: a process with full rights would otherwise delete or overwrite files
// the system expects to be protected until their attribute is cleared.
#include "platform/win/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// Returns false so that a caller can record the error and leave in one statement. It reads errno,
// so no other system call may come between the failure and this one.
bool Fail() {
    SetLastErrorFromErrno();
    return false;
}

bool Fail(uint32_t code) {
    SetLastError(code);
    return false;
}

// Only the owner's write bit decides: 0444 is read-only, and so is 0464 although the group may
// write.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The last name of a path ("" for the root).
std::string BaseName(const std::string& path) {
    // Final slashes are skipped first: in "/a/b/" the name ends at index 3 and the slash before it
    // is at 2, which gives "b".
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return std::string();
    size_t start = path.find_last_of('/', end);
    return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The hidden attribute comes from the name, the rest from the mode: a writable folder ".cfg" gets
// directory and hidden. The normal attribute is given when no other applies, as for a writable
// device.
uint32_t AttributesOf(const struct stat& st, const std::string& name1251) {
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
    if (S_ISREG(st.st_mode)) a |= kAttrArchive;
    if (IsReadOnlyMode(st.st_mode)) a |= kAttrReadOnly;
    if (!name1251.empty() && name1251[0] == '.' && name1251 != "." && name1251 != "..") a |= kAttrHidden;
    return a == 0 ? kAttrNormal : a;
}

// Copies a regular file's bytes, permissions and modification time.
bool CopyContents(const std::string& fromSys, const std::string& toSys, bool failIfExists) {
    UniqueFd in(::open(fromSys.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return Fail();
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return Fail();
    // Opening a folder for reading succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);

    struct stat target;
    // These checks come before the open because O_TRUNC would already have emptied a protected
    // target. If the target appears after the check, O_EXCL still makes the open fail when
    // failIfExists is set.
    if (::stat(toSys.c_str(), &target) == 0) {
        if (failIfExists) return Fail(kErrorFileExists);
        if (S_ISDIR(target.st_mode) || IsReadOnlyMode(target.st_mode)) return Fail(kErrorAccessDenied);
    }
    // The umask may take bits from this mode, so the fchmod after the copy sets them exactly. A
    // mode without write permission does not hinder this descriptor, since it applies to later
    // opens.
    UniqueFd out(::open(toSys.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                        st.st_mode & 07777));
    if (!out) return Fail();
    char buffer[65536];
    for (;;) {
        size_t n = 0;
        if (!ReadFull(in.get(), buffer, sizeof buffer, n) || !WriteAll(out.get(), buffer, n)) {
            // Recorded before the unlink, which may change errno.
            SetLastErrorFromErrno();
            ::unlink(toSys.c_str());  // no half copy is left behind
            return false;
        }
        // A source of 150000 bytes is read as 65536, 65536 and 18928; one of exactly 65536 needs a
        // second round that reads 0.
        if (n < sizeof buffer) break;  // the end of the source
    }
    ::fchmod(out.get(), st.st_mode & 07777);
    // Set after the last write, because each write would move the modification time again.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    return true;
}

}  // namespace

namespace {

// Paths met in the file system whose names code page 1251 cannot hold (bytes
// that are no UTF-8, characters 1251 lacks): inside they read with "?", here
// they are kept by that 1251 form with their original bytes, so that the path
// reaches the same file again.
class KeptPaths {
public:
    // Both forms lose their final slashes so that a folder is found with or without one. A later
    // path with the same 1251 form replaces the earlier entry.
    void Remember(std::string path1251, std::string pathSystem) {
        TrimFinalSlashes(path1251);
        TrimFinalSlashes(pathSystem);
        // An empty key would match the empty path in Find.
        if (path1251.empty()) return;
        std::lock_guard guard(lock_);
        paths_[std::move(path1251)] = std::move(pathSystem);
        any_ = true;
    }

    // The system form of a path whose longest kept leading part (whole names
    // only) is replaced by its original bytes; false when no part is kept.
    bool Find(const std::string& path1251, std::string& pathSystem) {
        // As long as nothing has been kept, path conversions pay for neither the lock nor the
        // search.
        if (!any_) return false;
        std::lock_guard guard(lock_);
        // Head and tail together always make up the whole path. With "/d/a?" kept, "/d/a?/x/"
        // splits into "/d/a?/x" and "/", then into "/d/a?" and "/x/"; the result is the original
        // bytes of the first plus "/x/".
        std::string head = path1251;
        std::string tail;
        while (head.size() > 1 && head.back() == '/') {
            tail.insert(0, 1, '/');
            head.pop_back();
        }
        for (;;) {
            // The search starts with the whole path and shortens it, so a kept file wins over its
            // kept folder, whose entry would leave the "?" in the file's name.
            const auto found = paths_.find(head);
            if (found != paths_.end()) {
                pathSystem = found->second + text::Cp1251ToUtf8(tail);
                return true;
            }
            const size_t slash = head.rfind('/');
            // Stops when a relative path has no slash left or only the root remains above.
            if (slash == std::string::npos || slash == 0) return false;
            // The cut name moves to the tail together with its leading slash.
            tail.insert(0, head, slash, std::string::npos);
            head.resize(slash);
        }
    }

private:
    static void TrimFinalSlashes(std::string& path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
    }

    std::mutex lock_;
    // From the 1251 form to the original bytes, both without final slashes; guarded by lock_.
    // Entries stay for the life of the process.
    std::map<std::string, std::string> paths_;
    // Set after the first entry is stored and not reset; atomic because Find reads it before
    // taking the lock.
    std::atomic<bool> any_{false};
};

KeptPaths& TheKeptPaths() {
    static KeptPaths kept;
    return kept;
}

// "." and ".." of an absolute path resolved by name, as the system would.
std::string NormaliseAbsolute(const std::string& full, bool keepFinalSlash) {
    // Names are collected as on a stack: "/a/./b/../c" pushes a and b, drops b at "..", pushes c
    // and gives "/a/c".
    std::vector<std::string> parts;
    size_t pos = 0;
    // A position equal to the size still yields one empty last part, which is skipped; the
    // position then passes the size and ends the loop.
    while (pos <= full.size()) {
        size_t slash = full.find('/', pos);
        if (slash == std::string::npos) slash = full.size();
        std::string part = full.substr(pos, slash - pos);
        if (part == "..") {
            // At the root ".." has nothing to drop, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = slash + 1;
    }
    std::string result;
    for (const auto& p : parts) result += "/" + p;
    // The root is its own final slash; returning here keeps it from becoming "//".
    if (result.empty()) return "/";
    if (keepFinalSlash) result += '/';  // a folder given with its final separator keeps it
    return result;
}

}  // namespace

// Kept paths are asked first: plain conversion would take the "?" of a 1251 form for a real
// question mark and name another file.
std::string ToSystemPath(const std::string& path1251) {
    std::string kept;
    if (TheKeptPaths().Find(path1251, kept)) return kept;
    return text::Cp1251ToUtf8(path1251);
}

// Keeps nothing, so a name that 1251 cannot hold does not lead back to its file;
// FromSystemPathKept is for paths that are used again.
std::string FromSystemPath(const std::string& pathUtf8) { return text::Utf8ToCp1251(pathUtf8); }

std::string FromSystemPathKept(const std::string& pathSystem) {
    std::string path1251 = text::Utf8ToCp1251(pathSystem);
    // Converting there and back shows whether anything was lost: a character that became "?" comes
    // back as "?" and differs from the original.
    if (text::Cp1251ToUtf8(path1251) != pathSystem) TheKeptPaths().Remember(path1251, pathSystem);
    return path1251;
}

void KeepCommandLinePath(const std::string& pathSystem) {
    const std::string path1251 = FromSystemPathKept(pathSystem);
    // The form as given is already kept where needed. An absolute path, or one that 1251 holds
    // exactly, needs no second entry.
    if (pathSystem.empty() || pathSystem[0] == '/' || text::Cp1251ToUtf8(path1251) == pathSystem) return;
    // A relative path is also met in its absolute form.
    MallocString cwd(::getcwd(nullptr, 0));
    if (!cwd) return;
    const bool finalSlash = pathSystem.back() == '/';
    // Both halves are made absolute by the same rules, the key from the 1251 text and the value
    // from the raw bytes, so ToSystemPath also finds the file after ExpandFileName.
    TheKeptPaths().Remember(ExpandFileName(path1251),
                            NormaliseAbsolute(std::string(cwd.get()) + "/" + pathSystem, finalSlash));
}

// Follows links, so a link to a regular file counts and a dangling one does not. A folder or
// device is reported as file not found; every false leaves the last error set.
bool FileExists(const std::string& path) {
    struct stat st;
    if (path.empty()) return Fail(kErrorFileNotFound);
    if (::stat(ToSystemPath(path).c_str(), &st) != 0) return Fail();
    if (!S_ISREG(st.st_mode)) return Fail(kErrorFileNotFound);
    return true;
}

// The counterpart of FileExists: a link to a folder counts, and a regular file is reported as not
// found.
bool DirectoryExists(const std::string& path) {
    struct stat st;
    if (path.empty()) return Fail(kErrorFileNotFound);
    if (::stat(ToSystemPath(path).c_str(), &st) != 0) return Fail();
    if (!S_ISDIR(st.st_mode)) return Fail(kErrorFileNotFound);
    return true;
}

uint32_t GetFileAttributes(const std::string& path) {
    struct stat st;
    if (path.empty()) {
        SetLastError(kErrorFileNotFound);
        return kInvalidAttributes;
    }
    if (::stat(ToSystemPath(path).c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return kInvalidAttributes;
    }
    // For a link, the mode is its target's but the name is the link's own, so a link ".x" is
    // hidden whatever it points to.
    return AttributesOf(st, BaseName(path));
}

// Only the read-only attribute is stored; the other bits passed in are ignored.
bool SetFileAttributes(const std::string& path, uint32_t attributes) {
    std::string sys = ToSystemPath(path);
    struct stat st;
    if (::stat(sys.c_str(), &st) != 0) return Fail();
    mode_t mode = st.st_mode & 07777;
    // Setting removes write permission for all, clearing gives it back to the owner alone: 0664
    // becomes 0444 and then 0644.
    if (attributes & kAttrReadOnly) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    // Without a change there is no chmod, which would fail for a file of another owner.
    if (mode == (st.st_mode & 07777)) return true;
    if (::chmod(sys.c_str(), mode) != 0) return Fail();
    return true;
}

bool CreateDirectory(const std::string& path) {
    if (path.empty()) return Fail(kErrorFileNotFound);
    // Creates the last folder only: a missing parent or an existing name fails. The umask narrows
    // 0777.
    if (::mkdir(ToSystemPath(path).c_str(), 0777) != 0) return Fail();
    return true;
}

bool RemoveDirectory(const std::string& path) {
    std::string sys = ToSystemPath(path);
    struct stat st;
    // Looks at the name itself, so a link to a folder is refused as not being a folder.
    if (::lstat(sys.c_str(), &st) != 0) return Fail();
    if (!S_ISDIR(st.st_mode)) return Fail(kErrorInvalidParameter);
    if (IsReadOnlyMode(st.st_mode)) return Fail(kErrorAccessDenied);
    // rmdir takes empty folders only; the contents are the caller's task.
    if (::rmdir(sys.c_str()) != 0) return Fail();
    return true;
}

bool DeleteFile(const std::string& path) {
    std::string sys = ToSystemPath(path);
    struct stat st;
    if (::lstat(sys.c_str(), &st) != 0) return Fail();
    if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
    // Unlinking a link leaves its target alone, so the read-only check is for real files only.
    if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode)) return Fail(kErrorAccessDenied);
    if (::unlink(sys.c_str()) != 0) return Fail();
    return true;
}

// Does not replace an existing target. It tries an atomic rename first, then a check with a plain
// rename, and across file systems a copy followed by removal of the original.
bool MoveFile(const std::string& from, const std::string& to) {
    std::string fromSys = ToSystemPath(from), toSys = ToSystemPath(to);
    if (::renameat2(AT_FDCWD, fromSys.c_str(), AT_FDCWD, toSys.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace flag: check, then rename.
        struct stat st;
        // lstat makes even a dangling link at the target count as existing, since rename would
        // replace it.
        if (::lstat(toSys.c_str(), &st) == 0) return Fail(kErrorFileExists);
        if (::rename(fromSys.c_str(), toSys.c_str()) == 0) return true;
    }
    // errno here is that of the last rename tried, from renameat2 or from the fallback, so both
    // can lead on to the copy.
    if (errno != EXDEV) return Fail();
    // Another file system: files are copied and the original removed.
    struct stat st;
    if (::lstat(fromSys.c_str(), &st) != 0) return Fail();
    // Only regular files cross file systems; folders, links and devices are refused.
    if (!S_ISREG(st.st_mode)) return Fail(kErrorAccessDenied);
    if (!CopyContents(fromSys, toSys, true)) return false;
    // If the original cannot be removed, the copy goes instead, so that the file does not remain
    // in both places. The error is recorded before that second unlink.
    if (::unlink(fromSys.c_str()) != 0) {
        SetLastErrorFromErrno();
        ::unlink(toSys.c_str());
        return false;
    }
    return true;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    return CopyContents(ToSystemPath(from), ToSystemPath(to), failIfExists);
}

bool GetFileSize(const std::string& path, uint64_t& size) {
    struct stat st;
    if (::stat(ToSystemPath(path).c_str(), &st) != 0) return Fail();
    // Anything but a regular file has size 0 and still succeeds.
    size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    return true;
}

bool GetFileTime(const std::string& path, int64_t& modifiedUnix) {
    struct stat st;
    if (::stat(ToSystemPath(path).c_str(), &st) != 0) return Fail();
    // Whole seconds since 1970-01-01 UTC; the fraction is dropped.
    modifiedUnix = int64_t(st.st_mtime);
    return true;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    // "*.*" finds names without a dot too, which the glob below would not.
    if (mask == "*" || mask == "*.*") return true;
    // Glob with "*" and "?" over upper-cased 1251 text, backtracking on the last "*".
    auto match = [](const std::string& n, const std::string& m) {
        // starM is the place of the last "*" in the mask, npos before one is met; starN is where
        // the name continues after the text that star has taken. For "aab" and "*ab" the star
        // first takes nothing, fails at the second "a", then takes one character and matches.
        size_t ni = 0, mi = 0, starM = std::string::npos, starN = 0;
        while (ni < n.size()) {
            if (mi < m.size() && m[mi] == '*') {
                starM = mi++;
                starN = ni;
            } else if (mi < m.size() && (m[mi] == '?' || text::AnsiUpperChar(m[mi]) == text::AnsiUpperChar(n[ni]))) {
                ++mi;
                ++ni;
            } else if (starM != std::string::npos) {
                // Goes back to just after the star and lets it take one character more. Earlier
                // stars need no retry, as the last one can take whatever they could.
                mi = starM + 1;
                ni = ++starN;
            } else {
                return false;
            }
        }
        while (mi < m.size() && m[mi] == '*') ++mi;
        // The name is used up, so the mask must be too, apart from final stars.
        return mi == m.size();
    };
    if (match(name, mask)) return true;
    // "name.*" also finds "name"; "*." finds names without an extension.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return match(name, mask.substr(0, mask.size() - 2));
    // "read*." is tried as "read*" for a name without a dot: it finds "README" but not
    // "README.TXT".
    if (mask.size() >= 2 && mask.back() == '.' && name.find('.') == std::string::npos)
        return match(name, mask.substr(0, mask.size() - 1));
    return false;
}

bool FindFiles(const std::string& folder, const std::string& mask, std::vector<DirEntry>& out, FindDetail detail) {
    // Results are gathered aside and handed over at the end, so a failure leaves the list empty.
    out.clear();
    std::string sys = folder.empty() ? std::string(".") : ToSystemPath(folder);
    DirPtr dir(::opendir(sys.c_str()));
    // Without final slashes the joined paths get exactly one separator; the root becomes empty,
    // and "/" plus the name is right for it as well.
    std::string folderKey = folder;
    while (!folderKey.empty() && folderKey.back() == '/') folderKey.pop_back();
    std::string folderSys = sys;
    while (!folderSys.empty() && folderSys.back() == '/') folderSys.pop_back();
    if (!dir) return Fail();
    // The descriptor belongs to dir and is closed with it. Names are looked up relative to it, so
    // the lookups stay in the opened folder even if that is renamed meanwhile.
    int dirFd = ::dirfd(dir.get());
    std::vector<DirEntry> dots, others;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        struct dirent* e = ::readdir(dir.get());
        if (e == nullptr) {
            if (errno != 0) return Fail();
            break;
        }
        std::string name = FromSystemPath(e->d_name);
        if (!MatchesMask(name, mask)) continue;
        // A file that really has the "?" name keeps it.
        const std::string shownSys = text::Cp1251ToUtf8(name);
        struct stat shown;
        // Kept when the conversion lost something, the folder was named, and no entry really bears
        // the "?" name. The whole path is the key, since the name alone could occur in many
        // folders.
        if (shownSys != e->d_name && !folder.empty() &&
            ::fstatat(dirFd, shownSys.c_str(), &shown, AT_SYMLINK_NOFOLLOW) != 0)
            TheKeptPaths().Remember(folderKey + "/" + name, folderSys + "/" + e->d_name);
        DirEntry entry{name, 0, 0};
        // Saves a stat for each plain entry. The price is that size stays 0 and read-only is not
        // reported for it.
        if (detail == FindDetail::kKindOnly && (e->d_type == DT_DIR || e->d_type == DT_REG)) {
            // The kind as the listing gives it; links and unknown kinds are looked at below.
            struct stat kind {};
            kind.st_mode = e->d_type == DT_DIR ? S_IFDIR : S_IFREG;
            // Without the owner's write bit AttributesOf would report every such entry as
            // read-only.
            kind.st_mode |= S_IWUSR;
            entry.attributes = AttributesOf(kind, name);
        } else {
            struct stat st;
            // The first look follows links; the second looks at the link itself, so a dangling
            // link is still listed.
            if (::fstatat(dirFd, e->d_name, &st, 0) != 0 && ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // vanished while listing
            entry.attributes = AttributesOf(st, name);
            entry.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
        }
        bool dot = name == "." || name == "..";
        (dot ? dots : others).push_back(std::move(entry));
    }
    // A search lists "." and ".." first, then the names in the order of their
    // upper-case forms, as the system's own folder index keeps them: callers that
    // take "the first document of a folder" get the same one on every run.
    if (dots.size() == 2 && dots[0].name == "..") std::swap(dots[0], dots[1]);
    // Each upper-case form is computed once and carries the index of its entry, instead of being
    // made anew in every comparison.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(others.size());
    for (size_t i = 0; i < others.size(); ++i) keys.emplace_back(platform::text::AnsiUpperCase(others[i].name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        // Names that differ only in case have equal keys; their own bytes then decide, so "README"
        // comes before "Readme" whatever order the folder gave.
        return others[a.second].name < others[b.second].name;
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(others.size());
    // Entries move only after the sort, because the comparison reads their names in place.
    for (const auto& k : keys) sorted.push_back(std::move(others[k.second]));
    others = std::move(sorted);
    out = std::move(dots);
    for (auto& e : others) out.push_back(std::move(e));
    return true;
}

bool GetFileId(const std::string& path, FileId& id) {
    struct stat st;
    if (path.empty()) return Fail(kErrorFileNotFound);
    if (::stat(ToSystemPath(path).c_str(), &st) != 0) return Fail();
    // Device and inode together identify the file, so hard links and links to one file give the
    // same id, however the paths are spelled.
    id = FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

// False can mean an ordinary file or a failed look; only the failure sets the last error.
bool IsSymbolicLink(const std::string& path) {
    struct stat st;
    if (path.empty()) return Fail(kErrorFileNotFound);
    std::string sys = ToSystemPath(path);
    while (sys.size() > 1 && sys.back() == '/') sys.pop_back();  // "link/" names the target
    if (::lstat(sys.c_str(), &st) != 0) return Fail();
    return S_ISLNK(st.st_mode);
}

// ---- File ----

File::~File() = default;

File::File(File&& other) noexcept = default;

File& File::operator=(File&& other) noexcept = default;

// Works in a fixed order: look at the path, open, lock, truncate, and only then store the
// descriptor. The former file is closed first, so after any failure the object holds no file, and
// the local descriptor gives up its lock as it closes.
bool File::Open(const std::string& path, uint32_t access, uint32_t share, Disposition disposition) {
    Close();
    std::string sys = ToSystemPath(path);
    int flags = O_CLOEXEC;
    switch (access & kReadWrite) {
    case kRead: flags |= O_RDONLY; break;
    case kWrite: flags |= O_WRONLY; break;
    case kReadWrite: flags |= O_RDWR; break;
    default: return Fail(kErrorInvalidParameter);
    }
    switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    // No O_TRUNC for kCreateAlways: the emptying waits until the lock is held.
    case kCreateAlways:
    case kOpenAlways: flags |= O_CREAT; break;
    case kOpenExisting: break;
    default: return Fail(kErrorInvalidParameter);
    }
    // kCreateAlways counts as writing whatever the access, because it empties the file.
    bool writing = (access & kWrite) != 0 || disposition == kCreateAlways;
    // Reading an existing file opens nothing new: the open itself finds it, and
    // a folder is refused after it (one look at the path instead of two).
    const bool readExisting = !writing && disposition == kOpenExisting;
    struct stat st;
    if (!readExisting && ::stat(sys.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
        if (writing && IsReadOnlyMode(st.st_mode)) return Fail(kErrorAccessDenied);
    }
    UniqueFd fd(::open(sys.c_str(), flags, 0666));
    if (!fd) return Fail();
    if (readExisting && (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))) return Fail(kErrorAccessDenied);
    // The lock is taken before truncating, so an exclusive holder's content survives.
    const bool wait = (share & kWaitForLock) != 0;
    // Sharing nothing asks for an exclusive lock, sharing reads or writes for a shared one. flock
    // is advisory: it holds off only programs that take the lock too.
    const int lock = (share & kShareReadWrite) == kShareNone ? LOCK_EX : LOCK_SH;
    if (wait) {
        // LockWithin has set the last error itself, a timeout included.
        if (!LockWithin(fd.get(), lock)) return false;
    } else {
        int locked;
        while ((locked = ::flock(fd.get(), lock | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            // Only EWOULDBLOCK means that another holder is in the way; other codes pass through
            // unchanged.
            uint32_t code = (errno == EWOULDBLOCK) ? kErrorSharingViolation : uint32_t(errno);
            return Fail(code);
        }
    }
    // An empty (new) file is left alone: truncating it would make the file system
    // flush its blocks when it is closed, a wait for nothing.
    if (disposition == kCreateAlways) {
        struct stat opened;
        if ((::fstat(fd.get(), &opened) != 0 || opened.st_size != 0) && ::ftruncate(fd.get(), 0) != 0) return Fail();
    }
    fd_ = std::move(fd);
    return true;
}

// Closing the descriptor also gives up the lock taken in Open.
void File::Close() { fd_.reset(); }

bool File::Read(void* buffer, size_t count, size_t& done) {
    done = 0;
    if (!fd_) return Fail(kErrorInvalidParameter);
    // Reaching the end of the file is no failure: done is then less than count, and the caller has
    // to look at it.
    if (!ReadFull(fd_.get(), buffer, count, done)) return Fail();
    return true;
}

bool File::Write(const void* buffer, size_t count) {
    if (!fd_) return Fail(kErrorInvalidParameter);
    if (!WriteAll(fd_.get(), buffer, count)) return Fail();
    return true;
}

bool File::Seek(int64_t position) {
    if (!fd_) return Fail(kErrorInvalidParameter);
    // A position beyond the end is accepted and does not lengthen the file until something is
    // written there; a negative one fails.
    if (::lseek(fd_.get(), off_t(position), SEEK_SET) < 0) return Fail();
    return true;
}

bool File::GetPosition(int64_t& position) const {
    if (!fd_) return Fail(kErrorInvalidParameter);
    // Moving by 0 from the current place reports the position without changing it.
    const off_t at = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (at < 0) return Fail();
    position = int64_t(at);
    return true;
}

bool File::GetSize(uint64_t& size) const {
    struct stat st;
    if (!fd_) return Fail(kErrorInvalidParameter);
    // Asks the descriptor, not the path, so the answer holds even after the file was renamed.
    if (::fstat(fd_.get(), &st) != 0) return Fail();
    size = uint64_t(st.st_size);
    return true;
}

bool File::SetEnd(int64_t position) {
    if (!fd_) return Fail(kErrorInvalidParameter);
    if (position < 0) return Fail(kErrorInvalidParameter);
    // Growing fills with zeros but need not take disk blocks; ReserveFileSpace does that.
    if (::ftruncate(fd_.get(), off_t(position)) != 0) return Fail();
    // ftruncate leaves the position where it was. Moving it to the new end makes the next write
    // continue there.
    if (::lseek(fd_.get(), off_t(position), SEEK_SET) < 0) return Fail();
    return true;
}

// ---- MappedView ----

MappedView::~MappedView() = default;

bool MappedView::Map(const File& file, size_t size) {
    // The old view goes first, so pointers into it are invalid even when the new mapping fails.
    Unmap();
    if (!file.IsOpen() || size == 0) return Fail(kErrorInvalidParameter);
    uint64_t current = 0;
    if (!file.GetSize(current)) return false;
    // Like a file mapping larger than its file: the file grows to the mapped size,
    // so no store into the view can fault beyond the end.
    if (current < size && ::ftruncate(file.Handle(), off_t(size)) != 0) return Fail();
    // A shared writable mapping needs a file opened with kReadWrite; with read or write access
    // alone mmap refuses it.
    if (!map_.Map(file.Handle(), size, PROT_READ | PROT_WRITE, MAP_SHARED)) return Fail();
    return true;
}

void MappedView::Unmap() { map_.reset(); }

// ---- Names ----

std::string GetTempFileName(const std::string& folder, const std::string& prefix) {
    // The file is created empty and left in place, which reserves the name; the caller opens it
    // again and deletes it. An empty folder means the current one.
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t unique = 0;
        // Without random bytes the process id and the attempt number form the value, so each
        // attempt still tries another name.
        if (::getrandom(&unique, sizeof unique, 0) != sizeof unique)
            unique = uint32_t(::getpid()) * 2654435761u + uint32_t(attempt);
        char hex[16];
        // Always eight digits: 26 gives "0000001A".
        std::snprintf(hex, sizeof hex, "%08X", unique);
        std::string name = base + prefix + hex + ".tmp";
        // O_EXCL makes the check and the creation one step, so two processes cannot both get the
        // same name. Mode 0600 keeps the file to its owner.
        if (UniqueFd(::open(ToSystemPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)))
            return name;
        // Only a taken name is worth another attempt; a missing folder or a full disk ends the
        // loop at once.
        if (errno != EEXIST) break;
    }
    SetLastErrorFromErrno();
    return std::string();
}

std::string GetCurrentDirectory() {
    MallocString cwd(::getcwd(nullptr, 0));
    if (!cwd) {
        SetLastErrorFromErrno();
        return std::string();
    }
    // The lossy form is remembered, so a path built on this result still reaches the same folder.
    return FromSystemPathKept(cwd.get());
}

// Works on the text alone, so the file need not exist. In "/home/u" the path "../x/./y/" gives
// "/home/x/y/". The result is empty for an empty path or when the current folder cannot be had.
std::string ExpandFileName(const std::string& path) {
    if (path.empty()) return std::string();
    std::string full = path;
    if (full[0] != '/') {
        std::string cwd = GetCurrentDirectory();
        if (cwd.empty()) return std::string();
        full = cwd + "/" + full;
    }
    return NormaliseAbsolute(full, path.back() == '/');
}

}  // namespace platform::win
