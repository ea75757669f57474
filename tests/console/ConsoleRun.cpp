/*
 * Starts the console checker as a child process and gives back what it printed and how it ended. A
 * test first fills its sandbox with settings and sample packages; Run or Start then adds the
 * settings switch and the sandbox variables, and the child's environment and arguments are built
 * before the fork. Run collects the output through a pipe and waits, while Start returns at once
 * and leaves the waiting to WaitProgram, which can also measure memory. Both ways turn the wait
 * status into a result by the same rule.
 */
#include "ConsoleRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/text/CodePage.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace console_test {

namespace fs = std::filesystem;

std::string Console(const std::string& cp1251) { return platform::text::Cp1251ToUtf8(cp1251); }

namespace {

// The pointer arrays refer to the characters of the strings beside them, so the object has to stay
// in place, unchanged, until execve has run.
struct ChildSetup {
    std::vector<std::string> envStrings, argStrings;
    std::vector<char*> envp, argv;
};

// All strings are added before the first pointer is taken, since a growing vector moves its
// strings and would leave earlier pointers dangling. Both arrays end with a null pointer, as
// execve requires.
void PrepareChild(const std::vector<std::string>& args, const EnvList& env, ChildSetup& setup) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // The terminal of the child is a UTF-8 one whatever the test runner's is.
    vars.erase("LANGUAGE");
    // LC_ALL outranks LANG and the other LC_ variables, so those can stay. The caller's variables
    // come after it and may replace it.
    vars["LC_ALL"] = "C.UTF-8";
    for (const auto& [name, value] : env) vars[name] = value;
    for (const auto& [name, value] : vars) setup.envStrings.push_back(name + "=" + value);
    for (std::string& s : setup.envStrings) setup.envp.push_back(s.data());
    setup.envp.push_back(nullptr);

    setup.argStrings.push_back(VELT_CONSOLE_PROGRAM);
    setup.argStrings.insert(setup.argStrings.end(), args.begin(), args.end());
    for (std::string& s : setup.argStrings) setup.argv.push_back(s.data());
    setup.argv.push_back(nullptr);
}

// A program ended by a signal has no exit code and gives -1, which no normal exit can produce (0
// to 255).
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

pid_t StartProgram(const std::vector<std::string>& args, const EnvList& env, const std::string& stdoutPath) {
    ChildSetup setup;
    PrepareChild(args, env, setup);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                               0644);
        ::dup2(out, STDOUT_FILENO);
        ::execve(setup.argv[0], setup.argv.data(), setup.envp.data());
        // Reached only when execve failed. _Exit skips the exit handlers and the stream buffers
        // copied from the test runner, which would otherwise run or be written twice.
        std::_Exit(127);
    }
    return pid;
}

int WaitProgram(pid_t pid, long* maxResidentKb) {
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, where getrusage would mix all children waited
    // for. A failed fork (pid -1) ends here, with maxResidentKb left untouched.
    if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
    if (maxResidentKb) *maxResidentKb = usage.ru_maxrss;
    return ExitStatus(status);
}

RunResult RunProgram(const std::vector<std::string>& args, const EnvList& env, const std::string& stdoutPath,
                     bool readerGone) {
    ChildSetup setup;
    PrepareChild(args, env, setup);
    auto& argv = setup.argv;
    auto& envp = setup.envp;

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    // No reader at all from the start, so the program's first write meets it.
    if (readerGone) ::close(pipeFds[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int out = pipeFds[1];
        if (!stdoutPath.empty()) out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        // The child's own copy of the reading end would otherwise keep the pipe readable after the
        // parent is gone.
        if (!readerGone) ::close(pipeFds[0]);
        ::execve(argv[0], argv.data(), envp.data());
        std::_Exit(127);
    }
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    ssize_t n;
    // Reading to the end comes before waiting: a program with more output than the pipe holds
    // would block in its write while the parent waited for its exit.
    if (!readerGone) {
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = ExitStatus(status);
    // getline makes no extra line of the final "\n", but keeps blank lines: "a\n\n" gives "a" and
    // "".
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) result.lines.push_back(line);
    return result;
}

void ConsoleTest::SetUp() {
    dir_ = tmp_.Path();
    fs::create_directories(dir_ / "docs");
}

void ConsoleTest::MakeSettings(bool withRoot, bool withRootCrl) {
    // The test PKI's packages: the authority official's certificate is issued by
    // ca1, listed as the authority's root; the taxpayer's chain ends at root_a.
    const fs::path pki = VELT_TEST_PKI_DIR;
    const fs::path set = dir_ / "set";
    std::string ini = "[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=1\r\n";
    if (withRoot) ini += "[CertLurn]\r\n0100=Test CA 1\r\n";
    ini += "[CertKorvel]\r\n01=Test Root A\r\n";
    TempFolder::WriteFile(set / "ZQ.ini", ini);
    fs::create_directories(set / "CACHE" / "crt");
    fs::create_directories(set / "CACHE" / "crl");
    // Both certificates are copied even without a root, so withRoot decides only whether the
    // settings name ca1 as the root.
    for (const char* name : {"root_a.crt", "ca1.crt"})
        fs::copy_file(pki / name, set / "CACHE" / "crt" / name, fs::copy_options::overwrite_existing);
    std::vector<std::string> lists{"root_a.crl"};
    if (withRootCrl) lists.push_back("ca1_current.crl");
    for (const std::string& name : lists)
        fs::copy_file(pki / name, set / "CACHE" / "crl" / name, fs::copy_options::overwrite_existing);
}

void ConsoleTest::CopySample(const std::string& package, const std::string& folder) {
    const fs::path from = fs::path(VELT_TEST_PKI_DIR) / "packages" / package;
    fs::create_directories(folder);
    if (fs::is_directory(from)) {
        for (const auto& entry : fs::directory_iterator(from))
            fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    } else {
        fs::copy_file(from, fs::path(folder) / from.filename(), fs::copy_options::overwrite_existing);
    }
}

RunResult ConsoleTest::Run(std::vector<std::string> args, EnvList env, const std::string& stdoutPath,
                           bool readerGone) {
    args.insert(args.begin(), "/SETD:" + SettingsDir());
    const EnvList sandbox = SandboxEnv();
    // Appended last, so the sandbox's folders win over a test's variable of the same name.
    env.insert(env.end(), sandbox.begin(), sandbox.end());
    return RunProgram(args, env, stdoutPath, readerGone);
}

pid_t ConsoleTest::Start(std::vector<std::string> args, const std::string& settingsDir,
                         const std::string& stdoutPath) {
    args.insert(args.begin(), "/SETD:" + settingsDir);
    return StartProgram(args, SandboxEnv(), stdoutPath);
}

EnvList ConsoleTest::SandboxEnv() const {
    return {{"TMP", (dir_ / "tmp").string()},
            {"XDG_DATA_HOME", (dir_ / "xdg").string()},
            {"XDG_CONFIG_HOME", (dir_ / "xdg_config").string()},
            {"VELT_REGISTRY_DIR", (dir_ / "reg").string()}};
}

}  // namespace console_test
