// Writing "ZQ.ini" as the settings program and the wizard do: the settings in
// their order and format, everything else of the file kept byte for byte, the
// file's lock with two writers at once, and failed writes leaving the old file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "config/ConfigTestUtil.h"
#include "platform/win/IniWrite.h"
#include "platform/win/Profile.h"

namespace fs = std::filesystem;
namespace win = platform::win;

namespace {

class SettingsIniTest : public ConfigTest {
protected:
    // Every setting the program writes, with values unlike the file's.
    static void SetAll(CQRBAppConfig& c) {
        c.WorkDir = W("/работа/");
        c.DirDone = "/done/";
        c.DirError = "/error/";
        c.DirDelay = "/delay/";
        c.ProcessUnzipped = true;
        c.ExtraCountHours = 7;
        c.CheckClientSign = false;
        c.UseLocalCrypt = true;
        c.ReportLevel = 2;
        c.CertLurnUrl = "http://a/1.crt,http://a/2.crt";
        c.CertLurnCrlUrl = "http://a/1.crl";
        c.CrossP7BUrl = "http://b/x.p7b";
        c.StandAloneOperation = true;
        c.CheckOnView = false;
    }

    // Temporary files of the replacing write (".ZQ.ini.<hex>") left behind.
    std::vector<std::string> LeftoverFiles() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(SettingsDir())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".ZQ.ini.", 0) == 0) out.push_back(name);
        }
        return out;
    }
};

TEST_F(SettingsIniTest, SettingsReplaceTheirLinesAndEverythingElseStaysByteForByte) {
    // Odd spacing, comments, a key the program does not know, the version, the
    // trusted roots, the wizard's layouts and a last line without its end.
    const std::string before =
        "; the operator's notes\r\n"
        "[ZQ]\r\n"
        "Version=11\r\n"
        "DirDone = /old/done/\r\n"
        "Unknown=keep me\r\n"
        "WorkDir=/old/work/\r\n"
        "ReportLevel=3\r\n"
        "\r\n"
        "[CertLurn]\r\n"
        "0100=" + W("Тестовый УЦ") + "\r\n"
        "[FormState]\r\n"
        "Wizard=AAEC\r\n"
        "[TreeState]\r\n"
        "Page1=BBB=\r\n"
        "[Other]\r\n"
        "x=1";
    WriteIni(before);
    auto config = Make();
    SetAll(*config);
    config->WriteSettings();

    // Known keys change in place; the others follow the section's last entry
    // in the program's order.
    const std::string expected =
        "; the operator's notes\r\n"
        "[ZQ]\r\n"
        "Version=11\r\n"
        "DirDone=/done/\r\n"
        "Unknown=keep me\r\n"
        "WorkDir=" + W("/работа/") + "\r\n"
        "ReportLevel=2\r\n"
        "DirError=/error/\r\n"
        "DirDelay=/delay/\r\n"
        "ProcessUnzipped=1\r\n"
        "ExtraCountHours=7\r\n"
        "CheckClientSign=0\r\n"
        "UseLocalCrypt=1\r\n"
        "CertLurnUrl=http://a/1.crt,http://a/2.crt\r\n"
        "CertLurnCrlUrl=http://a/1.crl\r\n"
        "CrossP7BUrl=http://b/x.p7b\r\n"
        "StandAloneOperation=1\r\n"
        "CheckOnView=0\r\n"
        "\r\n"
        "[CertLurn]\r\n"
        "0100=" + W("Тестовый УЦ") + "\r\n"
        "[FormState]\r\n"
        "Wizard=AAEC\r\n"
        "[TreeState]\r\n"
        "Page1=BBB=\r\n"
        "[Other]\r\n"
        "x=1";
    EXPECT_EQ(ReadIni(), expected);
    EXPECT_TRUE(LeftoverFiles().empty());
}

TEST_F(SettingsIniTest, NewKeysFollowTheSectionsLastEntryInTheProgramsOrder) {
    WriteIni("[FormState]\r\nWizard=AAEC\r\n[ZQ]\r\nVersion=11\r\n");
    auto config = Make();
    SetAll(*config);
    config->ReportLevel = 3;
    config->WriteSettings();
    EXPECT_EQ(ReadIni(),
              "[FormState]\r\nWizard=AAEC\r\n"
              "[ZQ]\r\nVersion=11\r\n"
              "WorkDir=" + W("/работа/") + "\r\n"
              "DirDone=/done/\r\nDirError=/error/\r\nDirDelay=/delay/\r\nProcessUnzipped=1\r\n"
              "ExtraCountHours=7\r\nCheckClientSign=0\r\nUseLocalCrypt=1\r\nReportLevel=3\r\n"
              "CertLurnUrl=http://a/1.crt,http://a/2.crt\r\nCertLurnCrlUrl=http://a/1.crl\r\n"
              "CrossP7BUrl=http://b/x.p7b\r\nStandAloneOperation=1\r\nCheckOnView=0\r\n");
}

TEST_F(SettingsIniTest, AWriteThatFailsRaisesAndLeavesTheOldFile) {
    struct Case {
        const char* name;
        bool readOnly;     // the file may not be written
        std::string dir;   // a value that would break the file's lines
    };
    const Case cases[] = {
        {.name = "read-only file", .readOnly = true, .dir = "/d/"},
        {.name = "line break in a value", .readOnly = false, .dir = "/d/\r\n[ZQ]\r\nWorkDir=/evil/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = "[ZQ]\r\nVersion=11\r\nDirDone=/keep/\r\n[FormState]\r\nWizard=AAEC\r\n";
        WriteIni(before);
        auto config = Make();
        config->DirDone = c.dir;
        if (c.readOnly) tmp.MakeReadOnly("data/ZQ/ZQ.ini");
        try {
            config->WriteSettings();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionMessage(e), "Unable to write to " + IniPath());
        }
        EXPECT_EQ(ReadIni(), before);
        EXPECT_TRUE(LeftoverFiles().empty());
        fs::permissions(IniPath(), fs::perms::owner_write, fs::perm_options::add);
    }
}

// The settings program saving again and again while a wizard in another
// process stores its layouts: every key of both is in the file at the end.
TEST_F(SettingsIniTest, TwoProgramsWritingAtOnceLoseNoKey) {
    constexpr int kRounds = 150;
    WriteIni("[ZQ]\r\nVersion=11\r\n[CertLurn]\r\n0100=Test CA 1\r\n");
    auto config = Make();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The wizard: one layout key per round.
        for (int i = 0; i < kRounds; ++i) config->WriteFormState("Form" + std::to_string(i), "state");
        ::_exit(0);
    }
    // The settings program: one new tree layout and a changed setting per round.
    for (int i = 0; i < kRounds; ++i) {
        config->ExtraCountHours = i;
        config->WriteSettings();
        config->WriteTreeState("Tree" + std::to_string(i), "tree");
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<std::string> forms = win::GetPrivateProfileKeys("FormState", IniPath());
    const std::vector<std::string> trees = win::GetPrivateProfileKeys("TreeState", IniPath());
    EXPECT_EQ(forms.size(), size_t(kRounds));
    EXPECT_EQ(trees.size(), size_t(kRounds));
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_NE(std::find(forms.begin(), forms.end(), "Form" + std::to_string(i)), forms.end()) << i;
        EXPECT_NE(std::find(trees.begin(), trees.end(), "Tree" + std::to_string(i)), trees.end()) << i;
    }
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "ExtraCountHours", "", IniPath()), std::to_string(kRounds - 1));
    EXPECT_EQ(win::GetPrivateProfileString("CertLurn", "0100", "", IniPath()), "Test CA 1");
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "Version", "", IniPath()), "11");
    EXPECT_TRUE(LeftoverFiles().empty());
}

}  // namespace
