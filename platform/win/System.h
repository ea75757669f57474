// Process, environment, clock and system information.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace platform::win {

// The program's parameters (1251) from argv and its messages locale from the environment, set once by main().
void SetCommandLine(int argc, const char* const* argv);
void SetParams(const std::vector<std::string>& params1251);  // params[0] is the program
int ParamCount();                    // number of parameters after the program
std::string ParamStr(int index);     // 0 = program file name

std::string GetEnv(const std::string& name);   // 1251; empty when unset
bool HasEnv(const std::string& name);

std::string GetProgramFileName();    // full path of the running program (1251)
// Full path of the shared object or program that holds the given address.
std::string GetModuleFileNameOf(const void* addressInModule);
// The folder of this layer's own library (1251, no final "/"): where the
// programs' run path finds the project's shared libraries.
std::string GetLibraryFolder();
uint32_t GetCurrentProcessId();
bool IsProcessRunning(uint32_t pid);

// Special folders by their CSIDL numbers.
enum : int {
    kCsidlPersonal = 0x05,
    kCsidlAppData = 0x1A,
    kCsidlLocalAppData = 0x1C,
    kCsidlCommonAppData = 0x23,
    kCsidlCommonDocuments = 0x2E,
    kCsidlProfile = 0x28,
};
// The folder for a CSIDL value (no final "/"), empty when unknown.
std::string GetSpecialFolder(int csidl);

// Local time with milliseconds. Tests may install a clock.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
    int dayOfWeek;  // 0 = Sunday
};
LocalTime Now();
LocalTime UtcNow();
void SetClockForTests(std::function<LocalTime()> clock);  // nullptr restores the real clock

// Version word as the platform reports it: low byte major, next byte minor, high word build.
uint32_t GetVersionWord();
// 16 random bytes laid out as a GUID (version 4); false when no randomness is available.
struct Guid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
bool CreateGuid(Guid& guid);

std::string GetUserName();
std::string GetComputerName();

}  // namespace platform::win
