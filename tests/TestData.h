// Where the suites find their fixtures.
#pragma once

#include <cstdlib>
#include <string>

// The fixtures folder: VELT_TEST_DATA when the environment names one (CTest
// sets it), else the source tree's tests/data compiled into every suite, so a
// suite started by hand from any folder finds its data.
inline std::string TestDataDir() {
    const char* env = std::getenv("VELT_TEST_DATA");
    return env && *env ? std::string(env) : std::string(VELT_TEST_DATA_DEFAULT);
}
