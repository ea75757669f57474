// The console checker over a batch whose names and fields an attacker wrote with
// his own certificate under his own authority: nothing he writes forges a result
// line, a protocol record, a console line or a log entry, and every report is
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostileBatch.h"
#include "TestUtil.h"

namespace {

using namespace console_test;
namespace fs = std::filesystem;

const std::string kGoodId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2";

TEST_F(HostileBatchTest, OutsideTextNeverForgesAnOutputOfTheConsoleChecker) {
    MakeHostileBatch();
    struct Case {
        const char* name;
        int mode;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"mode 0: the first document's result", 0, {}},
        {"mode 2: the input-control report", 2, {}},
        {"mode 3: the short report", 3, {"/p:1"}},
        {"mode 3: the standard report", 3, {"/p:2"}},
        {"mode 3: the full report", 3, {"/p:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunAndCheck(c.mode, c.extra, false);
    }
}

// The reports are made from the system's own XML protocol, which keeps every
// value whole: a taxpayer name of 10 000 001 bytes followed by a character the
// protocol escapes stops no report of the batch.
TEST_F(ConsoleTest, ADocumentFieldOfTenMegabytesStopsNoReport) {
    MakeSettings();
    CopySample("decl_good", DocsDir() + "/good");
    CopySample("decl_good", DocsDir() + "/large");
    const fs::path main = fs::path(DocsDir()) / "large" / (kGoodId + ".xml");
    std::string xml = TempFolder::ReadFile(main);
    const std::string name = W("НаимОрг=\"ООО &quot;Тест&quot;\"");
    const size_t at = xml.find(name);
    ASSERT_NE(at, std::string::npos);
    const std::string large(10000001, '\xC6');  // "Ж"
    xml.replace(at, name.size(), W("НаимОрг=\"") + large + "&quot;\"");
    TempFolder::WriteFile(main, xml);

    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"mode 2: the input-control report", {"/m:2"}},
        {"mode 3: the short report", {"/m:3", "/p:1"}},
        {"mode 3: the standard report", {"/m:3", "/p:2"}},
        {"mode 3: the full report", {"/m:3", "/p:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = Path(std::string("report_") + std::to_string(&c - cases) + ".htm");
        std::vector<std::string> args = c.args;
        args.push_back("/f:" + DocsDir());
        args.push_back("/o:" + report);
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string html = TempFolder::ReadFile(report);
        EXPECT_EQ(CheckReport(html), "");
        EXPECT_NE(html.find(large.substr(0, 1000)), std::string::npos) << "the name is in the report";
    }
}

// A name read from a folder is joined with the folder as it is: a package whose
// file names begin with a blank finds its own files, checks like any other, and
// its protocol is named after it exactly.
TEST_F(ConsoleTest, APackageWhoseFileNamesBeginWithABlankChecksLikeAnyOther) {
    MakeSettings();
    const std::string id = " NO_NDS_7701_7701_7701234567770101001_20240510_A1B7";
    const fs::path folder = fs::path(DocsDir()) / "space";
    fs::copy(fs::path(VELT_TEST_PKI_DIR) / "hostile" / "space", folder);
    for (const std::string& target : {folder.string(), (folder / (id + ".xml")).string()}) {
        SCOPED_TRACE(target);
        fs::remove(folder / (id + "_prot.txt"));
        const RunResult r = Run({"/f:" + target});
        EXPECT_EQ(r.status, 101) << r.out;
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines[0], "Обрабатываю файл [" + id + ".xml] 1/1");
        EXPECT_TRUE(fs::exists(folder / (id + "_prot.txt")));
        EXPECT_FALSE(fs::exists(folder / (id.substr(1) + "_prot.txt")));
    }
}

}  // namespace
