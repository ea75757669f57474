// A program of the family stopped (SIGSTOP) while it holds the lock of a shared
// file: a checker started meanwhile waits for it only up to the bound (one
// second here, through VELT_LOCK_WAIT_MS). A log entry is then dropped and the
// check goes on; a protocol or "ZQ.ini" ends the run with an error that names
// the file. No file is left half written, and once the holder is gone a run
// writes everything.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleRun.h"
#include "LockWaiter.h"
#include "TempFolder.h"
#include "TestUtil.h"

namespace {

using namespace console_test;
namespace fs = std::filesystem;

constexpr const char* kMain = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2";

std::string TodayLog(const std::string& settingsDir) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "LOG/%Y/%m/%Y-%m-%d.log", &local);
    return settingsDir + "/" + name;
}

int XmlProtocols(const std::string& settingsDir) {
    int count = 0;
    const fs::path folder = fs::path(settingsDir) / "PROTOCOL";
    if (!fs::exists(folder)) return 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".xml") ++count;
    return count;
}

class StoppedHolderRun : public ConsoleTest {
protected:
    // The checker over the folder with the bound of one second. A run still going
    // after two minutes waits without end: it is killed, and its status is -1.
    RunResult RunBounded(const std::string& folder, const std::vector<std::string>& extra = {}) {
        EnvList env = SandboxEnv();
        env.push_back({"VELT_LOCK_WAIT_MS", "1000"});
        const std::string out = Path("out.txt");
        std::vector<std::string> args = {"/SETD:" + SettingsDir(), "/f:" + folder};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = StartProgram(args, env, out);
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!ended.wait_for(guard, std::chrono::minutes(2), [&] { return done; })) ::kill(pid, SIGKILL);
        });
        RunResult result;
        result.status = WaitProgram(pid);
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        ended.notify_all();
        watchdog.join();
        result.out = TempFolder::ReadFile(out);
        return result;
    }
    std::string Protocol() const { return DocsDir() + "/" + kMain + "_prot.txt"; }
    std::string Joined() const { return Path("joined.txt"); }
};

TEST_F(StoppedHolderRun, ASecondRunEndsWithinTheBoundAndLosesNothing) {
    struct Case {
        const char* name;
        // Prepares the file and gives the path whose lock the stopped program holds.
        std::function<std::string()> held;
        std::string named;         // the file the output names, or none
        std::vector<std::string> extra;  // switches of the runs besides "/f:"
        int status;                // the second run's exit status
        const char* says;          // a text of its output (UTF-8), or none
        std::function<void()> check;  // what the files hold after it
    };
    const std::string before = "\r\nbefore";
    const Case cases[] = {
        {"the day's log: its entries are dropped, the check goes on",
         [&] {
             const std::string log = TodayLog(SettingsDir());
             fs::create_directories(fs::path(log).parent_path());
             TempFolder::WriteFile(log, before);
             return log;
         },
         "", {}, 101, "Документ прошёл проверку подлинности",
         [&] {
             EXPECT_EQ(TempFolder::ReadFile(TodayLog(SettingsDir())), before) << "an entry past the lock";
             EXPECT_NE(U(TempFolder::ReadFile(Protocol())).find("КОДВОЗВРАТА: 101"), std::string::npos);
             EXPECT_EQ(XmlProtocols(SettingsDir()), 1);
         }},
        // As any text protocol that cannot be written: the error names it, the
        // document keeps its result.
        {"the document's text protocol: the error names it",
         [&] {
             TempFolder::WriteFile(Protocol(), "the holder's protocol");
             return Protocol();
         },
         Protocol(), {}, 101, "Exception: Формирование протокола: [Файл [",
         [&] {
             EXPECT_EQ(TempFolder::ReadFile(Protocol()), "the holder's protocol");
             EXPECT_EQ(XmlProtocols(SettingsDir()), 1) << "the run's other protocol is lost";
         }},
        {"the joined protocols of \"/po:\": the run fails naming the file",
         [&] {
             TempFolder::WriteFile(Joined(), "the holder's protocols");
             return Joined();
         },
         Joined(), {"/po:" + Joined()}, 46, "При сохранении общий текстовый протокол [Файл [",
         [&] {
             EXPECT_EQ(TempFolder::ReadFile(Joined()), "the holder's protocols");
             EXPECT_EQ(XmlProtocols(SettingsDir()), 1);
         }},
        {"\"ZQ.ini\": the start fails naming it, the file stays as it was",
         [&] { return SettingsDir(); },  // the lock of the file's updates is its folder's
         SettingsDir() + "/ZQ.ini", {}, 255, "FATAL ERROR: Unable to write to ",
         [&] {
             EXPECT_EQ(TempFolder::ReadFile(SettingsDir() + "/ZQ.ini"),
                       "[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=1\r\n[CertLurn]\r\n0100=Test CA 1\r\n"
                       "[CertKorvel]\r\n01=Test Root A\r\n");
             EXPECT_EQ(XmlProtocols(SettingsDir()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(SettingsDir());
        fs::remove_all(DocsDir());
        MakeSettings();  // "ZQ.ini" of an older version: every start brings it up to date
        CopySample("decl_good", DocsDir());
        {
            const std::string held = c.held();
            lock_test::StoppedHolder holder(held);
            ASSERT_TRUE(holder.Holds());
            const RunResult run = RunBounded(DocsDir(), c.extra);
            EXPECT_EQ(run.status, c.status) << run.out;
            const size_t says = run.out.find(c.says);
            EXPECT_NE(says, std::string::npos) << run.out;
            if (!c.named.empty()) {
                EXPECT_NE(run.out.find(c.named, says), std::string::npos) << "the file is not named: " << run.out;
            }
            c.check();
        }
        // The holder is gone: the same run writes everything.
        const RunResult again = RunBounded(DocsDir(), c.extra);
        EXPECT_EQ(again.status, 101) << again.out;
        EXPECT_NE(U(TempFolder::ReadFile(Protocol())).find("КОДВОЗВРАТА: 101"), std::string::npos);
        EXPECT_NE(U(TempFolder::ReadFile(TodayLog(SettingsDir()))).find("Началась проверка файлов"), std::string::npos);
        EXPECT_NE(TempFolder::ReadFile(SettingsDir() + "/ZQ.ini").find("Version="), std::string::npos);
    }
}

}  // namespace
