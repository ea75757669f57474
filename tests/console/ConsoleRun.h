// Runs the built console checker as a child process in a sandbox: its own
// settings folder (ZQ.ini and the certificate cache over the test PKI), its own
// temporary, data and registry folders, a UTF-8 terminal locale.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

namespace console_test {

struct RunResult {
    int status = -1;                 // exit status as the caller sees it (8 bits); -1 when killed
    std::string out;                 // standard output, as written (UTF-8 expected)
    std::vector<std::string> lines;  // standard output split at "\n"
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// The program with the arguments; extra variables replace inherited ones. When
// stdoutPath is not empty, standard output goes to that file instead of the pipe.
// With readerGone, the pipe's reading end is closed before the program starts
// (a caller that stopped reading).
RunResult RunProgram(const std::vector<std::string>& args, const EnvList& env = {},
                     const std::string& stdoutPath = std::string(), bool readerGone = false);

// The same started without waiting (standard output to stdoutPath, or discarded
// when it is empty); WaitProgram gives its exit status as RunResult.status does.
pid_t StartProgram(const std::vector<std::string>& args, const EnvList& env, const std::string& stdoutPath);
// maxResidentKb, when given, receives the program's peak resident memory.
int WaitProgram(pid_t pid, long* maxResidentKb = nullptr);

// 1251 text of the system as the UTF-8 terminal shows it.
std::string Console(const std::string& cp1251);

// A fresh sandbox folder per test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The settings folder: ZQ.ini with StandAloneOperation and ProcessUnzipped on
    // and the authority's root (ca1) in [CertLurn] unless withRoot is false; the
    // cache with the test PKI's certificates and lists, ca1's list only when
    // withRootCrl is true.
    void MakeSettings(bool withRoot = true, bool withRootCrl = true);
    std::string SettingsDir() const { return (dir_ / "set").string(); }
    std::string DocsDir() const { return (dir_ / "docs").string(); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Copies a package of the test PKI ("decl_good", "zip/decl_good.zip") into the
    // folder (created when missing): a package folder's files, or the one file.
    void CopySample(const std::string& package, const std::string& folder);

    // The program with "/SETD:" of the sandbox added first.
    RunResult Run(std::vector<std::string> args, EnvList env = {}, const std::string& stdoutPath = std::string(),
                  bool readerGone = false);
    // The same without waiting, on the given settings folder.
    pid_t Start(std::vector<std::string> args, const std::string& settingsDir, const std::string& stdoutPath);

    // The variables of the sandbox (temporary, data, configuration and registry folders).
    EnvList SandboxEnv() const;

    TempFolder tmp_{"velt_console"};
    std::filesystem::path dir_;
};

}  // namespace console_test
