// Starting other programs from the window programs: always with an argument
// list, never through a shell command line. The shell's "open" of a file is
// "xdg-open <file>". Tests replace the starter with a recorder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

// (program, arguments) in 1251; true when the program was started.
using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
// nullptr restores the real starter.
void SetProgramStarter(ProgramStarter starter);

// Starts the program detached; true when it started.
bool StartProgram(const std::string& program1251, const std::vector<std::string>& args1251);
// Opens the file with the desktop's program for its type.
bool ShellOpen(const std::string& path1251);

}  // namespace platform::ui
