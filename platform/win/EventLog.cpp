// The application event log goes to syslog; the source becomes the ident.
#include "platform/win/EventLog.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/text/CodePage.h"
#include "platform/win/Handles.h"
#include "platform/win/System.h"

namespace platform::win {

namespace {

// One lock guards both sinks. It is held just long enough to copy, test or replace a sink.
struct Sinks {
    std::mutex lock;
    std::function<void(const EventRecord&)> event;
    std::function<void(const std::string&)> debug;
};

Sinks& TheSinks() {
    static Sinks sinks;
    return sinks;
}

// syslog keeps the ident pointer until the next openlog, so one writer at a time.
std::mutex syslogLock;

// Success, information and unknown types all become LOG_INFO.
int PriorityOf(uint16_t type) {
    switch (type) {
    case kEventError: return LOG_ERR;
    case kEventWarning: return LOG_WARNING;
    default: return LOG_INFO;
    }
}

// "/usr/bin/app" gives "app"; a path without a slash is taken whole.
std::string ProgramName() {
    std::string path = GetProgramFileName();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint32_t ReportEvent(const EventRecord& record) {
    // The sink is copied under the lock and called after its release, so a sink may itself report
    // an event or replace the sink without a deadlock.
    std::function<void(const EventRecord&)> sink;
    {
        auto& s = TheSinks();
        std::lock_guard guard(s.lock);
        sink = s.event;
    }
    if (sink) {
        sink(record);
        return 0;
    }
    // An entry without a source goes under the program's own name. The string is declared before
    // the session and so outlives it, as the ident pointer requires.
    std::string ident = text::Cp1251ToUtf8(record.source.empty() ? ProgramName() : record.source);
    // Type text "Error", message "Disk full" and event 7 give "Error: Disk full (event 7)".
    std::string message = text::Cp1251ToUtf8(record.typeText) + ": " + text::Cp1251ToUtf8(record.message) +
                          " (event " + std::to_string(record.eventId) + ")";
    // Declared before the session, so the session ends before the next writer gets the lock.
    std::lock_guard guard(syslogLock);
    SyslogSession session(ident.c_str(), LOG_PID, LOG_USER);
    ::syslog(LOG_USER | PriorityOf(record.type), "%s", message.c_str());
    return 0;
}

void SetEventSinkForTests(std::function<void(const EventRecord&)> sink) {
    auto& s = TheSinks();
    std::lock_guard guard(s.lock);
    s.event = std::move(sink);
}

// An installed sink gets the text whatever the environment says; the variable is read on each call
// without a sink.
void OutputDebugString(const std::string& text1251) {
    std::function<void(const std::string&)> sink;
    {
        auto& s = TheSinks();
        std::lock_guard guard(s.lock);
        sink = s.debug;
    }
    if (sink) {
        sink(text1251);
        return;
    }
    const char* route = std::getenv("VELT_DEBUG_OUTPUT");
    if (route == nullptr || std::string(route) != "stderr") return;
    std::string line = text::ToConsole(text1251) + "\n";
    // One write per line, so lines of several threads do not interleave.
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// Tests the same two conditions as OutputDebugString; a new route there must be added here too, or
// callers will skip composing its text.
bool IsDebugOutputWanted() {
    {
        auto& s = TheSinks();
        std::lock_guard guard(s.lock);
        if (s.debug) return true;
    }
    const char* route = std::getenv("VELT_DEBUG_OUTPUT");
    return route != nullptr && std::string(route) == "stderr";
}

void SetDebugSinkForTests(std::function<void(const std::string&)> sink) {
    auto& s = TheSinks();
    std::lock_guard guard(s.lock);
    s.debug = std::move(sink);
}

}  // namespace platform::win
