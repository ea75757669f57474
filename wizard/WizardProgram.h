// The program block of the wizard: the single-instance test, the
// configuration and its log lines, then either the silent run of the
// command-line driver (no application object, no window) or the main form
// with its message loop, and the end line.
//
// A silent run refused by the single-instance test shows nothing and ends
// with kSecondSilentInstanceExit, so a calling script does not take it for a
// success; the refusal goes to the event log.
#pragma once

// Exit code of a silent run refused because another instance runs (EX_TEMPFAIL
// of sysexits.h: try again later); the checker's own table never uses it.
constexpr int kSecondSilentInstanceExit = 75;

// The silent switch ("/s:" or "-s:" with a value other than "0") read from the
// program's raw parameters, as the configuration reads it.
bool SilentSwitchGiven();

// What a run with windows needs before anything may show a box: message boxes
// as Qt dialogs, exceptions that reach the message loop handed to the
// application-wide exception handler (event log, then a box), and the loader's
// end delivered on the main thread.
void InstallWindowServices();

// The whole program with its parameters already set (platform::win::
// SetCommandLine); returns the exit code. In a process that already has an
// application object (tests), the window run uses it.
int RunWizardProgram(int argc, char** argv);
