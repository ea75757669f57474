// Writing the settings that the settings program edits.
#include <string>
#include <utility>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/win/IniWrite.h"

namespace {

std::string BoolText(bool value) { return value ? "1" : "0"; }

}  // namespace

void CQRBAppConfig::WriteSettings() {
    // One whole update under the file's lock: a wizard writing its form state at
    // the same time neither loses its keys nor makes these ones get lost.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"WorkDir", WorkDir},
        {"DirDone", DirDone},
        {"DirError", DirError},
        {"DirDelay", DirDelay},
        {"ProcessUnzipped", BoolText(ProcessUnzipped)},
        {"ExtraCountHours", std::to_string(ExtraCountHours)},
        {"CheckClientSign", BoolText(CheckClientSign)},
        {"UseLocalCrypt", BoolText(UseLocalCrypt)},
        {"ReportLevel", std::to_string(ReportLevel)},
        {"CertLurnUrl", CertLurnUrl},
        {"CertLurnCrlUrl", CertLurnCrlUrl},
        {"CrossP7BUrl", CrossP7BUrl},
        {"StandAloneOperation", BoolText(StandAloneOperation)},
        {"CheckOnView", BoolText(CheckOnView)},
    };
    if (IniPath.empty() || !platform::win::WritePrivateProfileStrings("ZQ", entries, IniPath))
        RaiseErrorFmt("Unable to write to %s", {IniPath});
}
