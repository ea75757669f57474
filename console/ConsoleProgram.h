// The program block of the console checker: creates the configuration, runs
// the command-line driver once and turns whatever escapes creating or freeing
// the driver into an event-log entry, the line "FATAL ERROR: %s" (printed also
// when silent) and the exit code -1.
#pragma once

#include <functional>

class CMainConsoleActor;
class CQRBAppConfig;

// How the block creates its driver; empty means the command-line driver itself.
using ConsoleDriverFactory = std::function<CMainConsoleActor*(CQRBAppConfig* config)>;

// One run with the program's parameters already set; returns the exit code.
int RunConsoleProgram(const ConsoleDriverFactory& createDriver = nullptr);
