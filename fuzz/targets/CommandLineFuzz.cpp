// The command lines of the five programs. The checker family's switches
// (VeltZQSignCheck, VeltZQSignCheckWizard and VeltZQSettings read them through
// the configuration): the configuration built from them as each program builds
// it (/RD:, /SETD:, /TMPD:, /INSTANCE:, /s, /f, /d, /p, /m, /o, /po, the
// folders made, the settings read), the console driver's check of the switches
// (the mode's output file, /o: and /po: against the run's inputs and folders),
// the effective report level and the wizard's silent switch; the applet host's
// first parameter (the applet library, only taken); the test container's
// options, its "-e" commands and script file.
//
// Input: the arguments, the program's name first, separated by NUL bytes.
// Values that name folders or files (of /RD:, /SETD:, /TMPD:, /f:, /o:, /po:
// as the switch parser finds them, and of --script) are put below the target's
// scratch folder, a "/" in them turned into "_", so that the folders and files
// the programs make and remove from them stay there.
#include <exception>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/MainConsoleActor.h"
#include "fuzz/ConfigUtil.h"
#include "fuzz/FuzzUtil.h"
#include "platform/text/CodePage.h"
#include "platform/win/System.h"
#include "tools/ControlHost/ControlHost.h"

namespace {

std::string scratch;

// A name of its own below the scratch folder ("a" first, so that "." and ".."
// name nothing else).
std::string Confined(const std::string& value) {
    std::string name = value.substr(0, 100);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return scratch + "/args/a" + name;
}

// The argument with its path value confined when the switch parser (a prefix
// "-" or "/", the name and ":" without regard to case) takes it as one of the
// switches that name a folder or a file.
std::string ConfinedSwitch(const std::string& argument) {
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) return argument;
    for (const char* name : {"RD:", "SETD:", "TMPD:", "f:", "o:", "po:"}) {
        const std::string switchName = name;
        if (argument.size() < switchName.size() + 1) continue;
        if (platform::text::AnsiCompareText(argument.substr(1, switchName.size()), switchName) == 0)
            return argument.substr(0, 1 + switchName.size()) + Confined(argument.substr(1 + switchName.size()));
    }
    return argument;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    delete fuzz::MakeConfig("command_line");  // the environment of the programs, in the scratch folder
    scratch = fuzz::ScratchFolder("command_line");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> params;
    for (const std::string_view part : fuzz::Split(fuzz::AsView(data, size), std::string_view("\0", 1)))
        params.push_back(std::string(part));
    for (size_t i = 1; i < params.size(); ++i) params[i] = ConfinedSwitch(params[i]);
    std::vector<std::string> containerArgs(params.begin() + 1, params.end());
    for (size_t i = 0; i + 1 < containerArgs.size(); ++i)
        if (containerArgs[i] == "--script") containerArgs[i + 1] = Confined(containerArgs[i + 1]);
    if (params.front().empty()) params.front() = "VeltZQSignCheck";
    platform::win::SetParams(params);

    // The checker family: configuration and driver, as the console builds them.
    try {
        CQRBAppConfig config;
        config.GetReportLevel();
        config.Silent = true;  // the driver's final lines are not wanted here
        auto* driver = new CMainConsoleActor(&config);
        driver->ValidateSwitches();
        driver->Destroy();
    } catch (const std::exception&) {
    }
    // The wizard's silent switch, the applet host's library.
    std::string value;
    GetSwitchValue("s:", "-/", value, true);
    if (platform::win::ParamCount() >= 1) platform::win::ParamStr(1);
    // The test container.
    controlhost::Options options;
    std::string error;
    controlhost::ParseArguments(containerArgs, options, error);

    std::error_code ignored;
    std::filesystem::remove_all(scratch + "/args", ignored);
    std::filesystem::remove_all(scratch + "/data/ZQ/LOG", ignored);
    return 0;
}
