/*
 * Sets up and takes down the sandbox that configuration tests run in: folders by environment
 * variable, program parameters and a fixed clock.
 */
#include "ConfigTestUtil.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win/MessageBox.h"
#include "platform/win/System.h"

namespace win = platform::win;

void ConfigTest::SetUp() {
    ::setenv("XDG_DATA_HOME", (tmp.Path() + "/data").c_str(), 1);
    ::setenv("TMP", (tmp.Path() + "/temp").c_str(), 1);
    ::setenv("VELT_REGISTRY_DIR", (tmp.Path() + "/reg").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (tmp.Path() + "/run").c_str(), 1);
    std::filesystem::create_directories(tmp.Path() + "/run");
    win::SetParams({"prog"});
    win::SetClockForTests([] { return win::LocalTime{2024, 3, 5, 10, 11, 12, 0, 2}; });
}

void ConfigTest::TearDown() {
    win::SetParams({"prog"});
    // The clock and the message box sink are global, so they are reset for the next test.
    win::SetClockForTests(nullptr);
    win::SetMessageBoxSink(nullptr);
}

std::unique_ptr<CQRBAppConfig> ConfigTest::Make(std::vector<std::string> switches) {
    switches.insert(switches.begin(), "prog");
    // The switches must be in place before the configuration is constructed.
    win::SetParams(switches);
    return std::make_unique<CQRBAppConfig>();
}
