// The application event log: syslog, or a sink that tests install.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::win {

enum : uint16_t {
    kEventSuccess = 0,
    kEventError = 1,
    kEventWarning = 2,
    kEventInformation = 4,
};

struct EventRecord {
    std::string source;    // 1251
    uint16_t type;
    uint32_t eventId;
    std::string typeText;  // first string of the entry
    std::string message;   // second string
};

// Writes one entry; returns 0 or the error code when the source cannot be opened.
uint32_t ReportEvent(const EventRecord& record);
// Replaces the syslog writer (nullptr restores it).
void SetEventSinkForTests(std::function<void(const EventRecord&)> sink);

// Debugger output: silent unless VELT_DEBUG_OUTPUT=stderr routes it to standard error.
void OutputDebugString(const std::string& text1251);
// Whether debugger output goes anywhere (a sink, or standard error): callers may
// leave out the work of composing a text that nobody reads.
bool IsDebugOutputWanted();
// Tests may capture it.
void SetDebugSinkForTests(std::function<void(const std::string&)> sink);

}  // namespace platform::win
