// Several console checkers at once on one settings folder, as batch jobs, the
// wizard and the settings program run beside each other: the shared log, INI,
// "hosts.txt" and protocol folder must come out as if the runs had taken turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConsoleRun.h"

namespace {

using namespace console_test;
namespace fs = std::filesystem;

constexpr int kRuns = 16;

// Digits stand for dates, times and run numbers, which differ between runs.
std::string MaskDigits(std::string text) {
    for (char& c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) c = '0';
    return text;
}

std::string DocsName(int run) { return "docs_r" + std::string(run < 10 ? "0" : "") + std::to_string(run); }

// The log's entries: each is CR LF, "dd.mm.yyyy hh:mm:ss: " and the message.
std::vector<std::string> LogEntries(const std::string& settingsDir) {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(settingsDir + "/LOG"))
        if (entry.is_regular_file()) text += TempFolder::ReadFile(entry.path());
    std::vector<std::string> entries;
    size_t at = 0;
    while (at < text.size()) {
        EXPECT_EQ(text.compare(at, 2, "\r\n"), 0) << "an entry does not start with CR LF at " << at;
        const size_t next = text.find("\r\n", at + 2);
        entries.push_back(text.substr(at + 2, (next == std::string::npos ? text.size() : next) - at - 2));
        at = next == std::string::npos ? text.size() : next;
    }
    return entries;
}

std::map<std::string, int> CountMasked(const std::vector<std::string>& entries) {
    std::map<std::string, int> counts;
    for (const std::string& e : entries) {
        EXPECT_EQ(MaskDigits(e.substr(0, 21)), "00.00.0000 00:00:00: ") << e;
        ++counts[MaskDigits(e)];
    }
    return counts;
}

std::vector<fs::path> FilesWithExtension(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

TEST_F(ConsoleTest, SixteenRunsAtOnceOnOneSettingsFolderLoseNothing) {
    // A fresh settings folder: every run also brings "ZQ.ini" to the current
    // version and writes "hosts.txt". A copy of it gets one run alone, which
    // shows what each run leaves.
    MakeSettings();
    fs::copy(SettingsDir(), Path("set_alone"), fs::copy_options::recursive);
    CopySample("decl_good", Path("docs_r99"));
    ASSERT_EQ(WaitProgram(Start({"/f:" + Path("docs_r99")}, Path("set_alone"), Path("out_alone.txt"))), 101);
    const std::string alonePrefix = Path("set_alone");

    for (int run = 0; run < kRuns; ++run) CopySample("decl_good", Path(DocsName(run)));
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run)
        children.push_back(Start({"/f:" + Path(DocsName(run))}, SettingsDir(), Path(DocsName(run) + ".out")));
    std::vector<int> statuses;
    for (pid_t child : children) statuses.push_back(WaitProgram(child));

    const std::string protocolName = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2_prot.txt";
    const std::string aloneProtocol = MaskDigits(TempFolder::ReadFile(Path("docs_r99") + "/" + protocolName));
    const std::string aloneOut = MaskDigits(TempFolder::ReadFile(Path("out_alone.txt")));
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(DocsName(run));
        EXPECT_EQ(statuses[size_t(run)], 101);
        EXPECT_EQ(MaskDigits(TempFolder::ReadFile(Path(DocsName(run) + ".out"))), aloneOut);
        const std::string protocol = Path(DocsName(run)) + "/" + protocolName;
        ASSERT_TRUE(fs::exists(protocol));
        EXPECT_EQ(MaskDigits(TempFolder::ReadFile(protocol)), aloneProtocol);
    }

    // One XML protocol per run, none overwritten by another run of the same second.
    const auto alone = FilesWithExtension(alonePrefix + "/PROTOCOL", ".xml");
    ASSERT_EQ(alone.size(), 1u);
    const std::string aloneXml = MaskDigits(TempFolder::ReadFile(alone[0]));
    const auto protocols = FilesWithExtension(SettingsDir() + "/PROTOCOL", ".xml");
    EXPECT_EQ(protocols.size(), size_t(kRuns));
    std::map<std::string, int> runsSeen;
    for (const fs::path& file : protocols) {
        const std::string xml = TempFolder::ReadFile(file);
        EXPECT_EQ(MaskDigits(xml), aloneXml) << file;
        for (int run = 0; run < kRuns; ++run)
            if (xml.find("/" + DocsName(run) + "/") != std::string::npos) ++runsSeen[DocsName(run)];
    }
    EXPECT_EQ(runsSeen.size(), size_t(kRuns));
    for (const auto& [docs, times] : runsSeen) EXPECT_EQ(times, 1) << docs;

    // Every entry of every run is in the log, whole.
    std::map<std::string, int> aloneEntries = CountMasked(LogEntries(alonePrefix));
    ASSERT_FALSE(aloneEntries.empty());
    std::map<std::string, int> expected;
    for (const auto& [entry, times] : aloneEntries) {
        std::string own = entry;
        const std::string masked = MaskDigits(alonePrefix);
        const size_t at = own.find(masked);
        if (at != std::string::npos) own.replace(at, masked.size(), MaskDigits(SettingsDir()));
        expected[own] = times * kRuns;
    }
    EXPECT_EQ(CountMasked(LogEntries(SettingsDir())), expected);

    // The settings files are those of the single run: no edit lost, no half file, nothing left over.
    EXPECT_EQ(TempFolder::ReadFile(SettingsDir() + "/ZQ.ini"), TempFolder::ReadFile(alonePrefix + "/ZQ.ini"));
    EXPECT_EQ(TempFolder::ReadFile(SettingsDir() + "/hosts.txt"), TempFolder::ReadFile(alonePrefix + "/hosts.txt"));
    for (const auto& entry : fs::recursive_directory_iterator(SettingsDir()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
