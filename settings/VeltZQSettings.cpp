// VeltZQSettings: the settings of the signature-check modules and the update
// of the authority's root certificates and revocation lists.
#include "platform/win/System.h"
#include "settings/SettingsProgram.h"

int main(int argc, char** argv) {
    platform::win::SetCommandLine(argc, argv);
    return RunSettingsProgram(argc, argv);
}
