// VeltZQSignCheck: the console checker of signed tax documents.
#include "console/ConsoleProgram.h"
#include "platform/win/System.h"

int main(int argc, char** argv) {
    platform::win::SetCommandLine(argc, argv);
    // The status a caller sees holds the low 8 bits of the code (-1 as 255).
    return RunConsoleProgram();
}
