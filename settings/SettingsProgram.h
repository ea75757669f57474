// The settings program's block: the application object with the product-line
// name as its title, the exception backstop, the form and its message loop.
#pragma once

// Runs the program with its parameters already set (platform::win::
// SetCommandLine); returns the exit code. In a process that already has an
// application object (tests), the run uses it.
int RunSettingsProgram(int argc, char** argv);
