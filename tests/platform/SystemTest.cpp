/*
 * Checks the system layer against the real process it runs in, calling the operating system
 * directly wherever an independent answer is needed. Inputs are mostly written as plain literals
 * and the expected text goes through W(), so the tests also pin where text is converted. The
 * clock, the event sink, the debug sink and the message box sink are hooks that outlive a single
 * call. A test that installs one therefore hands back nullptr before it ends, while environment
 * changes are undone by ScopedEnv.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/text/CodePage.h"
#include "platform/win/EventLog.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/MessageBox.h"
#include "platform/win/System.h"
#include "platform/win/VersionInfo.h"

using namespace platform::win;

namespace {

// Sets an environment variable for one scope and puts the old state back.
class ScopedEnv {
public:
    // A null value means "unset for this scope", which differs from setting an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied at once, because the pointer from getenv() may no longer be valid after the
        // setenv() or unsetenv() below.
        if (had_) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // had_ separates a variable that was unset from one that was set but empty; old_ is empty
        // in both cases.
        if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// Only its address matters: it lies inside the test executable, so a module lookup on it must lead
// back to the program.
void MarkerFunctionOfThisProgram() {}

}  // namespace

TEST(Params, CommandLineIsConvertedTo1251) {
    const char* argv[] = {"./prog", "/s:1", "Отчёт.xml", ""};
    // The count includes the program name, so 4 entries give a ParamCount() of 3, and the empty
    // last argument is counted too.
    SetCommandLine(4, argv);
    EXPECT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(0), GetProgramFileName());  // always the full name
    EXPECT_EQ(ParamStr(1), "/s:1");
    EXPECT_EQ(ParamStr(2), W("Отчёт.xml"));
    EXPECT_EQ(ParamStr(3), "");
    // Indexes past the end or below zero give an empty string, just like the empty argument at 3,
    // so only ParamCount() can tell them apart.
    EXPECT_EQ(ParamStr(4), "");
    EXPECT_EQ(ParamStr(-1), "");

    // Takes text that is already converted, again with the program at index 0, so two entries make
    // one parameter.
    SetParams({"prog", W("один")});
    EXPECT_EQ(ParamCount(), 1);
    EXPECT_EQ(ParamStr(1), W("один"));
    // With not even a program name the count stays at 0 instead of dropping to -1.
    SetParams({});
    EXPECT_EQ(ParamCount(), 0);
}

TEST(Environment, ValuesAreConvertedTo1251) {
    ScopedEnv set("VELT_TEST_VALUE", "Значение");
    ScopedEnv unset("VELT_TEST_UNSET", nullptr);
    EXPECT_EQ(GetEnv("VELT_TEST_VALUE"), W("Значение"));
    EXPECT_TRUE(HasEnv("VELT_TEST_VALUE"));
    // An unset variable reads as empty, so HasEnv() is the call that reports whether it exists.
    EXPECT_EQ(GetEnv("VELT_TEST_UNSET"), "");
    EXPECT_FALSE(HasEnv("VELT_TEST_UNSET"));
}

TEST(Modules, ProgramAndLibraryFileNames) {
    const std::string program = GetProgramFileName();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program[0], '/');
    EXPECT_TRUE(FileExists(program));
    // The test executable has to be built under exactly this name.
    EXPECT_EQ(program.substr(program.find_last_of('/') + 1), "platform_win_tests");
    EXPECT_EQ(GetModuleFileNameOf(reinterpret_cast<const void*>(&MarkerFunctionOfThisProgram)), program);
    // A null address stands for the program itself.
    EXPECT_EQ(GetModuleFileNameOf(nullptr), program);
    // A function of the C library that no sanitizer replaces by one of its own.
    const std::string libc = GetModuleFileNameOf(reinterpret_cast<const void*>(&::getpid));
    EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
    EXPECT_NE(libc, program);
}

TEST(Processes, RunningAndEnded) {
    EXPECT_EQ(GetCurrentProcessId(), uint32_t(::getpid()));
    EXPECT_TRUE(IsProcessRunning(GetCurrentProcessId()));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit() ends the child without running exit handlers or flushing stdio buffers copied from
    // the parent, which could otherwise print test output twice.
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);  // reaped: the id is free again
    EXPECT_FALSE(IsProcessRunning(uint32_t(child)));
    // Zero must be refused explicitly: kill() takes it as the caller's own process group, so a
    // probe made that way would succeed.
    EXPECT_FALSE(IsProcessRunning(0));
}

TEST(SpecialFolders, FromTheXdgAndHomeFolders) {
    ScopedEnv home("HOME", "/home/тест");
    {
        // The trailing slash has to disappear from the result, and all three application data ids
        // lead to the same folder.
        ScopedEnv data("XDG_DATA_HOME", "/data/Данные/");
        EXPECT_EQ(GetSpecialFolder(kCsidlCommonAppData), W("/data/Данные"));
        EXPECT_EQ(GetSpecialFolder(kCsidlAppData), W("/data/Данные"));
        EXPECT_EQ(GetSpecialFolder(kCsidlLocalAppData), W("/data/Данные"));
    }
    {
        // A relative value is ignored as if the variable were unset, so the folder falls back to
        // .local/share under HOME.
        ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(GetSpecialFolder(kCsidlCommonAppData), W("/home/тест/.local/share"));
    }
    ScopedEnv none("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(GetSpecialFolder(kCsidlCommonAppData), W("/home/тест/.local/share"));
    EXPECT_EQ(GetSpecialFolder(kCsidlPersonal), W("/home/тест"));
    EXPECT_EQ(GetSpecialFolder(kCsidlProfile), W("/home/тест"));
    EXPECT_EQ(GetSpecialFolder(kCsidlCommonDocuments), W("/home/тест"));
    // An unknown id gives an empty string, not a fallback folder.
    EXPECT_EQ(GetSpecialFolder(0x7777), "");
}

TEST(Clock, TestClockReplacesTheRealOne) {
    // The last two values are the millisecond, 5, and the day of the week, 4: 29 February 2024 was
    // a Thursday, counting from Sunday as 0.
    SetClockForTests([] { return LocalTime{2024, 2, 29, 0, 0, 0, 5, 4}; });
    LocalTime t = Now();
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, t.dayOfWeek),
              std::make_tuple(2024, 2, 29, 0, 0, 0, 5, 4));
    // Has to come before the second half, which compares Now() with the system's clock.
    SetClockForTests(nullptr);

    // The real clock lies between two readings of the system's clock, both in
    // local time. std::time() reads a coarser clock that may still show the
    // previous second, so the readings take the same clock the layer does.
    auto stamp = [](const LocalTime& l) {
        // Milliseconds are left out because struct tm stops at whole seconds. Tuples compare from
        // the left, so year down to second orders them by time.
        return std::make_tuple(l.year, l.month, l.day, l.hour, l.minute, l.second);
    };
    auto local = [] {
        struct timespec ts;
        ::clock_gettime(CLOCK_REALTIME, &ts);
        std::time_t now = ts.tv_sec;
        struct tm tm;
        ::localtime_r(&now, &tm);
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 stand for February 2024.
        return std::make_tuple(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    };
    auto before = local();
    LocalTime real = Now();
    auto after = local();
    EXPECT_LE(before, stamp(real));
    EXPECT_LE(stamp(real), after);
    EXPECT_GE(real.millisecond, 0);
    EXPECT_LE(real.millisecond, 999);
    EXPECT_GE(UtcNow().year, 2024);
}

TEST(SystemInfo, VersionWordFromTheKernelRelease) {
    struct utsname u;
    ASSERT_EQ(::uname(&u), 0);
    unsigned major = 0, minor = 0, patch = 0;
    // Two numbers are enough: a release such as "6.8-rc1" stops the scan after the minor number
    // and leaves patch at 0.
    ASSERT_GE(std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch), 2);
    const uint32_t word = GetVersionWord();
    // The low byte holds the major number, the next byte the minor and the upper 16 bits the
    // patch: 5.15.90 becomes 0x005A0F05.
    EXPECT_EQ(word & 0xFF, major);
    EXPECT_EQ((word >> 8) & 0xFF, minor);
    EXPECT_EQ(word >> 16, patch);
    EXPECT_FALSE(GetUserName().empty());
    EXPECT_FALSE(GetComputerName().empty());
}

TEST(Guids, RandomVersionFourAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        Guid g{};
        ASSERT_TRUE(CreateGuid(g));
        // The top four bits of data3 carry the version, and the top two bits of data4[0] must be
        // binary 10, the standard variant.
        EXPECT_EQ(g.data3 >> 12, 4);
        EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
        // The raw bytes serve as the key, so a difference in any field makes two ids distinct.
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(EventLog, SinkReceivesTheRecord) {
    std::vector<EventRecord> got;
    SetEventSinkForTests([&](const EventRecord& r) { got.push_back(r); });
    const EventRecord record{W("Тарвелика"), kEventError, 33, W("Ошибка"), W("Сбой")};
    EXPECT_EQ(ReportEvent(record), 0u);
    // Removed before the ASSERT below, which leaves the function on failure; the sink refers to
    // the local vector and must not outlive it.
    SetEventSinkForTests(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].source, record.source);
    EXPECT_EQ(got[0].type, kEventError);
    EXPECT_EQ(got[0].eventId, 33u);
    EXPECT_EQ(got[0].typeText, record.typeText);
    EXPECT_EQ(got[0].message, record.message);
}

TEST(DebugOutput, SilentUnlessRoutedToStandardError) {
    {
        ScopedEnv off("VELT_DEBUG_OUTPUT", nullptr);
        testing::internal::CaptureStderr();
        OutputDebugString(W("[невидимо]"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    {
        ScopedEnv on("VELT_DEBUG_OUTPUT", "stderr");
        testing::internal::CaptureStderr();
        OutputDebugString(W("EXCEPTION сбой"));
        // On standard error the text is converted for the console and ends with one added newline;
        // the sink below gets it unconverted and without the newline.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), platform::text::ToConsole(W("EXCEPTION сбой")) + "\n");
    }
    std::vector<std::string> got;
    SetDebugSinkForTests([&](const std::string& s) { got.push_back(s); });
    OutputDebugString(W("[след]"));
    SetDebugSinkForTests(nullptr);
    EXPECT_EQ(got, std::vector<std::string>{W("[след]")});
}

// Callers skip composing a trace exactly when it would go nowhere.
TEST(DebugOutput, WantedOnlyWhenRoutedOrCaptured) {
    ScopedEnv off("VELT_DEBUG_OUTPUT", nullptr);
    EXPECT_FALSE(IsDebugOutputWanted());
    {
        // Only the two values tried here are pinned: "stderr" routes the output, while "stdout"
        // does not.
        ScopedEnv other("VELT_DEBUG_OUTPUT", "stdout");
        EXPECT_FALSE(IsDebugOutputWanted());
    }
    {
        ScopedEnv on("VELT_DEBUG_OUTPUT", "stderr");
        EXPECT_TRUE(IsDebugOutputWanted());
    }
    // The inner scopes have put the variable back to unset, so the sink alone makes output wanted,
    // even though it discards the text.
    SetDebugSinkForTests([](const std::string&) {});
    EXPECT_TRUE(IsDebugOutputWanted());
    SetDebugSinkForTests(nullptr);
    EXPECT_FALSE(IsDebugOutputWanted());
}

TEST(MessageBoxes, DefaultWritesToStandardErrorAndNothingRaises) {
    testing::internal::CaptureStderr();
    // The text comes before the caption in the call, but the caption is printed first: "caption:
    // text" and a newline.
    ShowMessageBox(nullptr, W("Текст"), W("Ошибка"), BoxIcon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              platform::text::ToConsole(W("Ошибка")) + ": " + platform::text::ToConsole(W("Текст")) + "\n");

    int owner = 0;
    std::vector<std::tuple<void*, std::string, std::string, BoxIcon>> got;
    SetMessageBoxSink([&](void* o, const std::string& t, const std::string& c, BoxIcon i) {
        got.emplace_back(o, t, c, i);
        // Thrown after the call is recorded, so the test can show both that the sink was reached
        // and that its exception went no further than ShowMessageBox().
        throw std::runtime_error("dialog failed");
    });
    EXPECT_NO_THROW(ShowMessageBox(&owner, "t", "c", BoxIcon::Information));
    SetMessageBoxSink(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_tuple(static_cast<void*>(&owner), std::string("t"), std::string("c"),
                                      BoxIcon::Information));
}

class VersionBlockTest : public TempFolderTest {};

TEST_F(VersionBlockTest, FoundInThisProgram) {
    std::vector<std::pair<std::string, std::string>> strings;
    unsigned language = 0, codePage = 0;
    ASSERT_TRUE(ReadVersionBlock(GetProgramFileName(), strings, language, codePage));
    EXPECT_EQ(language, 0x0419u);
    // 0x04E3 is 1251 in decimal.
    EXPECT_EQ(codePage, 0x04E3u);
    std::map<std::string, std::string> byKey(strings.begin(), strings.end());
    // operator[] yields an empty string for a missing key, so these checks also fail when the
    // entry is absent.
    EXPECT_FALSE(byKey["ProductName"].empty());
    EXPECT_FALSE(byKey["CompanyName"].empty());
    EXPECT_FALSE(byKey["ProductVersion"].empty());
    EXPECT_EQ(byKey["FileVersion"], byKey["ProductVersion"]);
    EXPECT_EQ(byKey["FileDescription"], "Velt ZQ");
}

TEST_F(VersionBlockTest, AbsentFromOtherFiles) {
    // Starts with leftovers to show that a failed read empties the list instead of leaving old
    // entries behind.
    std::vector<std::pair<std::string, std::string>> strings{{"stale", "x"}};
    unsigned language = 1, codePage = 1;
    TempFolder::WriteFile(Path("plain.txt"), "just some text, no block");
    EXPECT_FALSE(ReadVersionBlock(Path("plain.txt"), strings, language, codePage));
    EXPECT_TRUE(strings.empty());
    TempFolder::WriteFile(Path("empty"), "");
    EXPECT_FALSE(ReadVersionBlock(Path("empty"), strings, language, codePage));
    EXPECT_FALSE(ReadVersionBlock(Path("missing"), strings, language, codePage));
    // The missing file was the last one tried, so the error code belongs to that call.
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);

    // A marker without a complete table is no block.
    const std::string marker = std::string("\x01") + "VeltVersion" + "Block\x02";
    const char cut[] = "ProductName=X\0";
    // Subtracting 1 drops only the terminator the compiler adds. The written \0 stays, so the
    // entry is ended but the table is not.
    TempFolder::WriteFile(Path("cut"), "junk" + marker + std::string(cut, sizeof cut - 1));
    EXPECT_FALSE(ReadVersionBlock(Path("cut"), strings, language, codePage));
    // Each entry ends with a zero byte and a second one closes the table. Translation holds eight
    // hex digits: 0409 is the language and 04B0 the code page.
    const char built[] = "Translation=040904B0\0Comments=ok\0\0";
    TempFolder::WriteFile(Path("built"), "junk" + marker + std::string(built, sizeof built - 1));
    ASSERT_TRUE(ReadVersionBlock(Path("built"), strings, language, codePage));
    EXPECT_EQ(language, 0x0409u);
    EXPECT_EQ(codePage, 0x04B0u);
    // Translation is returned through the two numbers and does not appear among the strings.
    EXPECT_EQ(strings, (std::vector<std::pair<std::string, std::string>>{{"Comments", "ok"}}));
}
