// Starting another program: by its path with an argument list, never through a
// shell, detached from the caller (the caller neither waits for it nor leaves
// a finished child behind).
#pragma once

#include <string>
#include <vector>

namespace platform::win {

// True when path (1251) names an existing regular file the user may execute.
bool IsExecutableFile(const std::string& path);
// Starts the program at the absolute path with the arguments (1251, without
// the program itself); false, with the last error set, when the path is not
// absolute or the start could not be begun. What the started program does
// afterwards is not waited for.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace platform::win
