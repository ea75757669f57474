// VeltZQSignCheckWizard: the operator's program for checking signed tax
// documents, or a silent check from the command line.
#include "platform/win/System.h"
#include "wizard/WizardProgram.h"

int main(int argc, char** argv) {
    platform::win::SetCommandLine(argc, argv);
    // The status a caller sees holds the low 8 bits of the code (-1 as 255).
    return RunWizardProgram(argc, argv);
}
