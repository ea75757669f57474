/*
 * Answers questions about the process, its environment, the clock and the machine, converting
 * system text to 1251. The parameters and the replaceable clock are shared state, each behind its
 * own lock; the other answers are obtained from the system on each call. SetCommandLine fills the
 * parameters that ParamCount and ParamStr read. GetModuleFileNameOf falls back on
 * GetProgramFileName, and GetLibraryFolder builds on both.
 */
#include "platform/win/System.h"

#include <dlfcn.h>
#include <errno.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// Read often and written rarely, hence the shared lock. The flag tells "never set" from "set to an
// empty list", which ParamStr answers differently for index 0.
struct Params {
    std::shared_mutex lock;
    std::vector<std::string> values;
    bool set = false;
};

// A local static is built on first use, so the parameters can be used even during the start-up of
// other static objects.
Params& TheParams() {
    static Params params;
    return params;
}

struct Clock {
    std::mutex lock;
    std::function<LocalTime()> clock;
};

Clock& TheClock() {
    static Clock clock;
    return clock;
}

std::string StripFinalSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The home folder in the file system's encoding.
std::string HomeUtf8() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME is accepted; otherwise the user database is asked.
    if (home != nullptr && *home == '/') return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    // An entry too large for the buffer makes the call fail, which is treated like an unknown
    // user.
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr && result->pw_dir)
        return result->pw_dir;
    return std::string();
}

std::string DataHomeUtf8() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && *data == '/') return data;  // relative values are ignored, as XDG says
    std::string home = HomeUtf8();
    return home.empty() ? std::string() : home + "/.local/share";
}

LocalTime FromTm(const struct tm& tm, int millisecond) {
    // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. The weekday
    // already starts with 0 for Sunday.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec,         millisecond,    tm.tm_wday};
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    // System error texts come in the language of the environment's messages locale.
    ::setlocale(LC_MESSAGES, "");
    std::vector<std::string> params;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        params.push_back(text::Utf8ToCp1251(arg));
        // A switch's value ("/f:<path>") may name a file whose name 1251 cannot hold.
        const size_t colon = arg.find(':');
        // Keeps the value in its original bytes, before the conversion to 1251 can lose
        // characters. The first colon splits the switch, so "/f:/home/a:b" gives "/home/a:b".
        // Argument 0 is the program and is skipped.
        if (i > 0 && colon != std::string::npos && (arg[0] == '/' || arg[0] == '-'))
            KeepCommandLinePath(arg.substr(colon + 1));
    }
    // Parameter 0 is the program's full file name, whatever the shell passed.
    std::string program = GetProgramFileName();
    // If the program's path cannot be found, the name passed in argv stays as parameter 0.
    if (!program.empty()) {
        if (params.empty()) params.push_back(program);
        else params[0] = program;
    }
    SetParams(params);
}

void SetParams(const std::vector<std::string>& params1251) {
    auto& p = TheParams();
    std::unique_lock guard(p.lock);
    p.values = params1251;
    p.set = true;
}

int ParamCount() {
    auto& p = TheParams();
    std::shared_lock guard(p.lock);
    // Parameter 0 is not counted, and an empty list gives 0 rather than -1.
    return p.values.empty() ? 0 : int(p.values.size()) - 1;
}

std::string ParamStr(int index) {
    auto& p = TheParams();
    {
        std::shared_lock guard(p.lock);
        if (index >= 0 && size_t(index) < p.values.size()) return p.values[size_t(index)];
        // Only index 0 of a list that was never set goes on to ask the system; any other index
        // outside the list yields an empty string.
        if (index != 0 || p.set) return std::string();
    }
    return GetProgramFileName();
}

std::string GetEnv(const std::string& name) {
    const char* value = std::getenv(text::Cp1251ToUtf8(name).c_str());
    return value ? text::Utf8ToCp1251(value) : std::string();
}

bool HasEnv(const std::string& name) { return std::getenv(text::Cp1251ToUtf8(name).c_str()) != nullptr; }

std::string GetProgramFileName() {
    char buffer[PATH_MAX + 1];
    // readlink adds no closing NUL, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) {
        SetLastErrorFromErrno();
        return std::string();
    }
    return FromSystemPath(std::string(buffer, size_t(n)));
}

std::string GetModuleFileNameOf(const void* addressInModule) {
    if (addressInModule == nullptr) return GetProgramFileName();
    Dl_info info{};
    if (::dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0')
        return GetProgramFileName();
    std::string name = info.dli_fname;
    // The loader names the program by its argv[0]; libraries by the path they were loaded from.
    if (name == program_invocation_name || name.find('/') == std::string::npos) return GetProgramFileName();
    // Makes the loader's name absolute and free of links; if that fails, the name is used as it
    // stands.
    MallocString real(::realpath(name.c_str(), nullptr));
    return FromSystemPath(real ? std::string(real.get()) : name);
}

std::string GetLibraryFolder() {
    // The function's own address identifies the module that contains this code, whichever program
    // loaded it.
    std::string library = GetModuleFileNameOf(reinterpret_cast<const void*>(&GetLibraryFolder));
    size_t slash = library.find_last_of('/');
    return slash == std::string::npos ? std::string() : library.substr(0, slash);
}

uint32_t GetCurrentProcessId() { return uint32_t(::getpid()); }

bool IsProcessRunning(uint32_t pid) {
    // kill gives zero and negative numbers a group meaning, and a value above INT_MAX would turn
    // negative in pid_t.
    if (pid == 0 || pid > uint32_t(INT_MAX)) return false;
    // Signal 0 delivers nothing and only checks the target. EPERM still proves that the process
    // exists, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::string GetSpecialFolder(int csidl) {
    std::string utf8;
    // Per-user and common folders share one place here: the data numbers lead to the XDG data
    // folder, the document and profile numbers to the home folder.
    switch (csidl) {
    case kCsidlAppData:
    case kCsidlLocalAppData:
    case kCsidlCommonAppData: utf8 = DataHomeUtf8(); break;
    case kCsidlPersonal:
    case kCsidlProfile:
    case kCsidlCommonDocuments: utf8 = HomeUtf8(); break;
    default: return std::string();
    }
    return utf8.empty() ? std::string() : FromSystemPath(StripFinalSlashes(utf8));
}

LocalTime Now() {
    std::function<LocalTime()> clock;
    {
        auto& c = TheClock();
        std::lock_guard guard(c.lock);
        // The function is copied under the lock and called after its release, so a clock that
        // itself calls Now or SetClockForTests does not deadlock.
        clock = c.clock;
    }
    if (clock) return clock();
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    ::localtime_r(&ts.tv_sec, &tm);
    // Nanoseconds are cut down, not rounded, so the result stays within 0 to 999.
    return FromTm(tm, int(ts.tv_nsec / 1000000));
}

// Reads the system clock directly; a clock set by SetClockForTests has no effect here.
LocalTime UtcNow() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    ::gmtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, int(ts.tv_nsec / 1000000));
}

void SetClockForTests(std::function<LocalTime()> clock) {
    auto& c = TheClock();
    std::lock_guard guard(c.lock);
    c.clock = std::move(clock);
}

// Reads up to three numbers from the start of the kernel release. "6.1.55-x" gives 6, 1 and 55,
// packed as 0x00370106. Parts that are missing stay 0, and a failed uname gives 0 for the whole
// word.
uint32_t GetVersionWord() {
    struct utsname u;
    if (::uname(&u) != 0) return 0;
    uint32_t parts[3] = {0, 0, 0};
    const char* p = u.release;
    for (int i = 0; i < 3; ++i) {
        if (*p < '0' || *p > '9') break;
        uint32_t v = 0;
        while (*p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');
        parts[i] = v;
        if (*p != '.') break;
        ++p;
    }
    return (parts[0] & 0xFF) | ((parts[1] & 0xFF) << 8) | ((parts[2] & 0xFFFF) << 16);
}

bool CreateGuid(Guid& guid) {
    uint8_t bytes[16];
    size_t done = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on until all 16 are there.
    while (done < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + done, sizeof bytes - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        done += size_t(n);
    }
    std::memcpy(&guid.data1, bytes, 4);
    std::memcpy(&guid.data2, bytes + 4, 2);
    std::memcpy(&guid.data3, bytes + 6, 2);
    std::memcpy(guid.data4, bytes + 8, 8);
    // Replaces the top four bits only: 0xABCD becomes 0x4BCD.
    guid.data3 = uint16_t((guid.data3 & 0x0FFF) | 0x4000);  // version 4: random
    // Replaces the top two bits only: 0xFF becomes 0xBF.
    guid.data4[0] = uint8_t((guid.data4[0] & 0x3F) | 0x80);  // the standard variant
    return true;
}

std::string GetUserName() {
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    // Asks for the effective user, whose rights the process acts with; the environment serves only
    // when the database has no answer.
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
        result->pw_name != nullptr)
        return text::Utf8ToCp1251(result->pw_name);
    for (const char* name : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(name); v != nullptr && *v) return text::Utf8ToCp1251(v);
    SetLastError(kErrorFileNotFound);
    return std::string();
}

std::string GetComputerName() {
    char buffer[256] = {};
    // One byte of the zero-filled buffer is held back, so the name is terminated even when it
    // fills the rest.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) {
        SetLastErrorFromErrno();
        return std::string();
    }
    return text::Utf8ToCp1251(buffer);
}

}  // namespace platform::win
