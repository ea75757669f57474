// The test container's script: every line parsed into commands, and every
// argument value printed and read back as the same value.
#include <string>
#include <vector>

#include "fuzz/FuzzUtil.h"
#include "tools/ControlHost/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<controlhost::Command> commands;
    std::string error;
    if (!controlhost::ParseScript(std::string(fuzz::AsView(data, size)), "fuzz.txt", commands, error)) return 0;
    for (const controlhost::Command& command : commands) {
        for (const controlhost::Value& value : command.args) {
            controlhost::Command again;
            bool blank = false;
            if (!controlhost::ParseCommand("call m " + controlhost::FormatValue(value), again, blank, error) ||
                again.args.size() != 1 || !(again.args[0] == value))
                __builtin_trap();
        }
    }
    return 0;
}
