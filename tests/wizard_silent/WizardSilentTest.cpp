// The wizard run silently as a script runs it: the real program with "/s:1",
// no display at all, its exit status row by row as the console checker's, and
// nothing printed. A silent run refused by a running wizard ends non-zero.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "HostileBatch.h"
#include "TestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"

namespace {

using namespace console_test;
namespace fs = std::filesystem;

// No display of any kind: a window or an application object would end the
// program with an error instead of the expected status.
class WizardSilent : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        fs::create_directories(Path("run"));
        ::setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
    }
};

// The same without any display, over the batch an attacker wrote.
class WizardSilentHostile : public HostileBatchTest {
protected:
    void SetUp() override {
        HostileBatchTest::SetUp();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        fs::create_directories(Path("run"));
        ::setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
    }
};

TEST_F(WizardSilentHostile, OutsideTextNeverForgesAnOutputOfTheSilentRun) {
    MakeHostileBatch();
    RunAndCheck(0, {}, true);
    RunAndCheck(2, {}, true);
    RunAndCheck(3, {"/p:2"}, true);
}

TEST_F(WizardSilent, ExitStatusOfEveryRowOfTheCheckersTable) {
    MakeSettings();
    const std::string noOutput = Path("none.htm");
    struct Case {
        const char* name;
        const char* package;  // copied into a folder of its own; nullptr: none
        std::vector<std::string> args;  // "<doc>" stands for the copied package
        int code;
        EnvList env;
    };
    const EnvList noProvider{{"VELT_DISABLE_GOST", "1"}};
    const Case cases[] = {
        {"authentic declaration", "decl_good", {"/f:<doc>"}, 101, {}},
        {"authentic answer", "answer_good", {"/f:<doc>"}, 101, {}},
        {"authentic zip package", "zip/decl_good.zip", {"/f:<doc>"}, 101, {}},
        {"document changed after signing", "decl_changed", {"/f:<doc>"}, 204, {}},
        {"authority's certificate revoked", "decl_revoked_authority", {"/f:<doc>"}, 201, {}},
        {"receipt missing", "decl_no_receipt", {"/f:<doc>"}, 403, {}},
        {"not a zip archive", "zip/not_zip.zip", {"/f:<doc>"}, 416, {}},
        {"no GOST provider", "decl_good", {"/f:<doc>"}, 301, noProvider},
        {"usage error: mode 2 without /o", "decl_good", {"/m:2", "/f:<doc>"}, 302, {}},
        {"usage error: no /f", nullptr, {}, 302, {}},
        {"usage error: /o names the input", "decl_good", {"/m:3", "/f:<doc>", "/o:<doc>"}, 302, {}},
        {"nothing to check", "", {"/f:<doc>"}, 302, {}},
        {"mode 1", nullptr, {"/m:1"}, 0, {}},
        {"mode 2 report", "decl_changed", {"/m:2", "/f:<doc>", "/o:" + Path("m2.htm")}, 0, {}},
        {"mode 3 report", "decl_good", {"/m:3", "/f:<doc>", "/o:" + Path("m3.htm")}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Path("docs_" + std::to_string(&c - cases));
        fs::create_directories(folder);
        std::string doc = folder;
        if (c.package && *c.package) {
            CopySample(c.package, folder);
            if (fs::path(c.package).extension() == ".zip") doc = folder + "/" + fs::path(c.package).filename().string();
        }
        std::vector<std::string> args{"/s:1"};
        for (std::string arg : c.args) {
            const size_t at = arg.find("<doc>");
            if (at != std::string::npos) arg.replace(at, 5, doc);
            args.push_back(arg);
        }
        const RunResult r = Run(args, c.env);
        EXPECT_EQ(r.status, c.code & 0xFF);
        EXPECT_EQ(r.out, "");
    }
    // The runs did their work: reports of modes 2 and 3, the protocol of a checked package.
    EXPECT_TRUE(fs::exists(Path("m2.htm")));
    EXPECT_TRUE(fs::exists(Path("m3.htm")));
    EXPECT_TRUE(fs::exists(Path("docs_3/NO_NDS_7701_7701_7701234567770101001_20240510_A1B4_prot.txt")));
}

TEST_F(WizardSilent, RunRefusedByARunningWizardEndsWithItsOwnCode) {
    MakeSettings();
    CopySample("decl_good", DocsDir());
    ASSERT_TRUE(CheckSingleInstance());  // this process stands for the running wizard
    const RunResult r = Run({"/s:1", "/f:" + DocsDir()});
    EXPECT_EQ(r.status, VELT_SECOND_SILENT_INSTANCE_EXIT);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Nothing was checked, and the work log was not touched.
    EXPECT_FALSE(fs::exists(DocsDir() + "/NO_NDS_7701_7701_7701234567770101001_20240510_A1B2_prot.txt"));
    EXPECT_FALSE(fs::exists(SettingsDir() + "/LOG"));
}

// The day's work log of the sandbox as readable text; empty when none was written.
std::string WorkLog(const std::string& settings) {
    std::string text;
    if (!fs::exists(settings + "/LOG")) return text;
    for (const auto& entry : fs::recursive_directory_iterator(settings + "/LOG"))
        if (entry.path().extension() == ".log") text += Console(TempFolder::ReadFile(entry.path()));
    return text;
}

TEST_F(WizardSilent, SilentRunLogsItsStartAndItsEnd) {
    MakeSettings();
    CopySample("decl_good", DocsDir());
    const RunResult r = Run({"/s:1", "/f:" + DocsDir()});
    EXPECT_EQ(r.status, 101);
    const std::string log = WorkLog(SettingsDir());
    const size_t start = log.find(": Приложение Тарвелика 1.0.0.0 (модуль проверки ЭЦП) запущено\r\n");
    const size_t version = log.find(": Версия приложения: 1.0.0.0\r\n");
    const size_t os = log.find(": Версия ОС: ");
    const std::string endLine = ": Приложение Тарвелика (модуль проверки ЭЦП) завершено";
    const size_t end = log.find(endLine);
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_LT(start, version);
    EXPECT_LT(version, os);
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(os, end);
    EXPECT_EQ(log.find(endLine, end + 1), std::string::npos) << "ended twice";
}

}  // namespace
