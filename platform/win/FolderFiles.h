// Existence tests of several files of one folder: the folder is opened once and
// each test looks up one name in it instead of walking the whole path again.
#pragma once

#include <string>

#include "platform/win/Handles.h"

namespace platform::win {

class FolderFiles {
public:
    explicit FolderFiles(const std::string& folder1251);
    // FileExists (regular files only) with the same result and the same last
    // error; a path outside the folder is tested by its whole path.
    bool FileExists(const std::string& path1251) const;

private:
    UniqueFd folder_;
    std::string prefix_;  // the folder's system path with "/"
};

}  // namespace platform::win
