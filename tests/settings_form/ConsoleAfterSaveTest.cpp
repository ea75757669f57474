// "OK" in the settings program, then the console checker: the checker started
// afterwards works with the values the form saved.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>

#include "FormTestUtil.h"
#include "TestUtil.h"
#include "console/ConsoleRun.h"

namespace fs = std::filesystem;

namespace {

class SettingsConsoleTest : public SettingsFormFixture {
protected:
    // The checker over the same settings folder (and so the same "ZQ.ini" and cache).
    console_test::RunResult Check(const std::string& target) {
        return console_test::RunProgram({"/SETD:" + SettingsDir(), "/f:" + target},
                                        {{"TMP", tmp.Path() + "/console_tmp"},
                                         {"XDG_DATA_HOME", tmp.Path() + "/data"},
                                         {"XDG_CONFIG_HOME", tmp.Path() + "/console_cfg"},
                                         {"VELT_REGISTRY_DIR", tmp.Path() + "/reg"}});
    }
};

TEST_F(SettingsConsoleTest, TheConsoleCheckerRunAfterwardsUsesTheSavedSettings) {
    // Unpacked documents are not processed yet; the cache holds the test PKI.
    WriteIni("[ZQ]\r\nVersion=11\r\nStandAloneOperation=1\r\nProcessUnzipped=0\r\n"
             "[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n01=Test Root A\r\n");
    const fs::path pki = VELT_TEST_PKI_DIR;
    const fs::path cache = fs::path(SettingsDir()) / "CACHE";
    fs::create_directories(cache / "crt");
    fs::create_directories(cache / "crl");
    for (const char* name : {"root_a.crt", "ca1.crt"}) fs::copy_file(pki / name, cache / "crt" / name);
    for (const char* name : {"root_a.crl", "ca1_current.crl"}) fs::copy_file(pki / name, cache / "crl" / name);
    const fs::path docs = fs::path(tmp.Path()) / "docs";
    fs::create_directories(docs);
    for (const auto& entry : fs::directory_iterator(pki / "packages" / "decl_good"))
        fs::copy_file(entry.path(), docs / entry.path().filename());

    // 416 (as 8 bits): an unpacked document is taken for an archive and fails
    // the input control.
    const console_test::RunResult before = Check(docs.string());
    EXPECT_EQ(before.status, 416 % 256) << before.out;

    MakeForm();
    Grid1().ClickValue(W("Обрабатка неупакованных файлов"));
    auto* box = qobject_cast<QComboBox*>(driver.Editor());
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(0);  // "Обрабатывать"
    Click("btnSave");
    ASSERT_TRUE(escaped.empty());
    form.reset();

    // 101: the package is now checked and authentic.
    const console_test::RunResult after = Check(docs.string());
    EXPECT_EQ(after.status, 101) << after.out;
}

}  // namespace
