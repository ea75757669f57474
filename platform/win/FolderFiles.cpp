/*
 * Tells whether regular files exist, looking up names directly under one folder through a
 * descriptor opened once, and all others by their whole path.
 */
#include "platform/win/FolderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace platform::win {

FolderFiles::FolderFiles(const std::string& folder1251) {
    if (folder1251.empty()) return;
    std::string sys = ToSystemPath(folder1251);
    while (sys.size() > 1 && sys.back() == '/') sys.pop_back();
    folder_ = UniqueFd(::open(sys.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // When the open fails prefix_ stays empty and folder_ holds nothing, so every test goes by the
    // whole path.
    if (folder_) prefix_ = sys == "/" ? sys : sys + "/";
}

bool FolderFiles::FileExists(const std::string& path1251) const {
    if (path1251.empty()) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    const std::string sys = ToSystemPath(path1251);
    // With prefix_ "/a/b/", "/a/b/c.txt" is looked up as "c.txt", while "/a/b/d/c.txt" and "/a/b/"
    // itself go by the whole path.
    const bool inside = folder_ && sys.size() > prefix_.size() && sys.compare(0, prefix_.size(), prefix_) == 0 &&
                        sys.find('/', prefix_.size()) == std::string::npos;
    struct stat st;
    const int found = inside ? ::fstatat(folder_.get(), sys.c_str() + prefix_.size(), &st, 0) : ::stat(sys.c_str(), &st);
    if (found != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return true;
}

}  // namespace platform::win
