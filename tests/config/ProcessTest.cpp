// Behaviour between processes of the family: their temporary folders and the
// single-instance lock. The other processes are real ones (forked children).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ConfigTestUtil.h"
#include "platform/win/Files.h"
#include "platform/win/MessageBox.h"

namespace {

namespace win = platform::win;

// Runs the body in a child process and gives its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = body();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The pid of a child that ran the body, once it has ended.
pid_t EndedChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST_F(ConfigTest, EachProcessKeepsItsOwnTemporaryFolder) {
    const std::string own = SharedTempDir() + std::to_string(::getpid()) + "/";
    TempFolder::WriteFile(own + "stale.txt", "from a process that had this id before");
    auto config = Make();
    ASSERT_EQ(config->TempDir, own);
    EXPECT_FALSE(win::FileExists(own + "stale.txt"));  // emptied at start
    TempFolder::WriteFile(own + "unpacked/doc.xml", "<doc/>");

    // Another program starts and exits normally beside us.
    std::string childFolder;
    const int code = InChild([&] {
        CQRBAppConfig other;
        return other.TempDir != own && win::DirectoryExists(other.TempDir) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TempFolder::ReadFile(own + "unpacked/doc.xml"), "<doc/>");

    // One that dies without cleaning up leaves its folder until the next start.
    const pid_t crashed = EndedChild([] { new CQRBAppConfig; });
    const std::string crashedFolder = SharedTempDir() + std::to_string(crashed) + "/";
    EXPECT_TRUE(win::DirectoryExists(crashedFolder));
    TempFolder::WriteFile(SharedTempDir() + "not-a-process/keep.txt", "x");

    EXPECT_EQ(InChild([] {
                  CQRBAppConfig next;
                  return 0;
              }),
              0);
    EXPECT_FALSE(win::DirectoryExists(crashedFolder));
    EXPECT_TRUE(win::FileExists(SharedTempDir() + "not-a-process/keep.txt"));
    EXPECT_EQ(TempFolder::ReadFile(own + "unpacked/doc.xml"), "<doc/>");

    config.reset();
    EXPECT_FALSE(win::DirectoryExists(own));  // removed at exit
    EXPECT_TRUE(win::DirectoryExists(SharedTempDir()));
}

TEST_F(ConfigTest, SingleInstanceLockHeldUntilTheProcessEnds) {
    std::string shown;
    win::SetMessageBoxSink([&](void*, const std::string& text, const std::string&, win::BoxIcon) { shown = text; });

    // A first instance that ends gives the lock back.
    EXPECT_EQ(InChild([] { return CheckSingleInstance() ? 0 : 1; }), 0);

    ASSERT_TRUE(CheckSingleInstance());
    EXPECT_EQ(shown, "");
    // Any later instance is refused at once.
    EXPECT_EQ(InChild([] { return CheckSingleInstance() ? 0 : 1; }), 1);
    EXPECT_FALSE(CheckSingleInstance());
    EXPECT_EQ(shown, W("Приложение уже запущено. Запуск второго экземпляра невозможен."));
}

}  // namespace
