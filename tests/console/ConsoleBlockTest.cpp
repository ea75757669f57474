// The program block in-process: what escapes creating or freeing the driver
// becomes one event-log entry, the line "FATAL ERROR: %s" (also when silent) and
// the exit code -1.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleRun.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "console/ConsoleProgram.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/check/MainConsoleActor.h"
#include "platform/win/EventLog.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

namespace {

using namespace console_test;

class ConsoleBlockTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ::setenv("LC_ALL", "C.UTF-8", 1);  // the console text is UTF-8 here
        for (const auto& [name, folder] : std::vector<std::pair<const char*, const char*>>{
                 {"TMP", "tmp"}, {"XDG_DATA_HOME", "xdg"}, {"VELT_REGISTRY_DIR", "reg"}})
            ::setenv(name, Path(folder).c_str(), 1);
        platform::win::SetEventSinkForTests([this](const platform::win::EventRecord& r) { events.push_back(r); });
        MakeSettings();
    }
    void TearDown() override {
        platform::win::SetEventSinkForTests(nullptr);
        ConsoleTest::TearDown();
    }

    // The block with the switches; standard output goes to the file (read back).
    int RunBlock(std::vector<std::string> switches, const ConsoleDriverFactory& factory,
                 const std::string& stdoutFile) {
        SetSwitches(std::move(switches));
        int code = 0;
        WithStdoutTo(stdoutFile, [&] { code = RunConsoleProgram(factory); });
        return code;
    }
    void SetSwitches(std::vector<std::string> switches) {
        switches.insert(switches.begin(), {"VeltZQSignCheck", "/SETD:" + SettingsDir()});
        platform::win::SetParams(switches);
    }
    template <class F>
    static void WithStdoutTo(const std::string& stdoutFile, F&& run) {
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        const int target = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(target, STDOUT_FILENO);
        ::close(target);
        run();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }

    std::vector<platform::win::EventRecord> events;
};

TEST_F(ConsoleBlockTest, AFailureCreatingTheDriverIsFatalAlsoWhenSilent) {
    const ConsoleDriverFactory failing = [](CQRBAppConfig*) -> CMainConsoleActor* {
        throw Exception(W("Драйвер не создан"));
    };
    for (const char* silent : {"/s:0", "/s:1"}) {
        SCOPED_TRACE(silent);
        events.clear();
        const std::string out = Path("out.txt");
        EXPECT_EQ(RunBlock({silent, "/f:" + DocsDir()}, failing, out), -1);
        EXPECT_EQ(TempFolder::ReadFile(out), "FATAL ERROR: Драйвер не создан\n");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].source, kEventSourceName);
        EXPECT_EQ(events[0].eventId, 0u);
        EXPECT_EQ(events[0].type, platform::win::kEventError);
        EXPECT_EQ(events[0].message, W("Драйвер не создан"));
    }
}

TEST_F(ConsoleBlockTest, AFailureFreeingTheDriverIsFatalOnce) {
    // Freeing prints the final result; a console that cannot take it fails there.
    EXPECT_EQ(RunBlock({"/f:" + Path("missing")}, nullptr, "/dev/full"), -1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 0u);
    EXPECT_EQ(GetProcessExitCode(), -1);
}

TEST_F(ConsoleBlockTest, TheErrorHandlerPrintsTheExceptionAndTheFinalResultReplacesItsCode) {
    // The handler prints "Exception: %s" and sets 33; freeing the driver prints
    // the final result (here the usage error of mode 2) and its code wins.
    const ConsoleDriverFactory factory = [](CQRBAppConfig* config) -> CMainConsoleActor* {
        auto* driver = new CMainConsoleActor(config);
        driver->OnDocError(Exception(W("Сбой")));
        EXPECT_EQ(GetProcessExitCode(), 33);
        return driver;
    };
    const std::string out = Path("out.txt");
    EXPECT_EQ(RunBlock({"/m:2"}, factory, out), 302);
    const std::string text = TempFolder::ReadFile(out);
    EXPECT_EQ(text.rfind("Exception: Сбой\n", 0), 0u) << text;
    EXPECT_TRUE(events.empty());
}

TEST_F(ConsoleBlockTest, WithoutAnyRecordTheDriverSaysNothingWasChecked) {
    // The error hook does not re-raise, so a batch check whose run failed through
    // it leaves neither a record nor a failure of the driver.
    SetSwitches({"/f:" + DocsDir()});
    CQRBAppConfig config;
    const std::string out = Path("out.txt");
    // Nothing pending from the start-up, so the message stands alone.
    platform::win::SetLastError(0);
    WithStdoutTo(out, [&] { (new CMainConsoleActor(&config))->Destroy(); });
    EXPECT_EQ(GetProcessExitCode(), 302);
    EXPECT_EQ(TempFolder::ReadFile(out), U(CCheckResultEnumTool2::GetBaseText(3)) + "\n" +
                                 "Необходимо обратиться за консультацией в службу сопровождения ПП «Тарвелика» "
                                 "(код ошибки: -1 «Неизвестная ошибка»)\n" +
                                 "Ни одного файла не было обработано\n\n");
}

}  // namespace
