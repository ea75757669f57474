// VeltZQSignCheck: the console checker of signed tax documents.
#include <csignal>

#include "console/ConsoleProgram.h"
#include "platform/win/System.h"

int main(int argc, char** argv) {
    // A caller that stopped reading makes a console write fail like any other
    // failed write (the run's failure path, exit code -1), instead of ending the
    // process in the middle of a run without a word.
    std::signal(SIGPIPE, SIG_IGN);
    platform::win::SetCommandLine(argc, argv);
    // The status a caller sees holds the low 8 bits of the code (-1 as 255).
    return RunConsoleProgram();
}
