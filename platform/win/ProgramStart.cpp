#include "platform/win/ProgramStart.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"

extern char** environ;

namespace platform::win {

bool IsExecutableFile(const std::string& path) {
    const std::string system = ToSystemPath(path);
    struct stat st;
    if (path.empty() || ::stat(system.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(system.c_str(), X_OK) == 0;
}

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    if (path.empty() || path[0] != '/') {
        SetLastError(EINVAL);
        return false;
    }
    // Everything the children use is made before forking: between fork and
    // exec only async-signal-safe calls run.
    std::vector<std::string> strings{ToSystemPath(path)};
    for (const std::string& argument : arguments) strings.push_back(platform::text::Cp1251ToUtf8(argument));
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // The program runs as a grandchild: the intermediate child ends at once
    // and is reaped here, so no finished child stays behind in the caller.
    const pid_t child = ::fork();
    if (child < 0) {
        SetLastError(uint32_t(errno));
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        SetLastError(EAGAIN);
        return false;
    }
    return true;
}

}  // namespace platform::win
