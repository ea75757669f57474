/*
 * Checks how CCustomAppConfig turns the program path and the command-line switches into root,
 * settings and temporary folders, an ini path and an instance name. Each fixture test sets the
 * process-wide parameters through Params before constructing a configuration, because the
 * subclasses call Initialize in their constructors and the folders are settled there. The results
 * are compared with paths worked out by hand, and in most cases the folders are also looked for on
 * disk. TearDown resets the parameters so that one test's switches do not reach the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "TestUtil.h"
#include "Velt.Sys/CustomAppConfig.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/win/Files.h"
#include "platform/win/System.h"
#include "TempFolder.h"

namespace {

namespace win = platform::win;

class TestConfig : public CCustomAppConfig {
public:
    TestConfig() { Initialize(nullptr); }
};

class NoInstanceConfig : public CCustomAppConfig {
public:
    // By the time this body runs, the object already has this class's virtual functions, so
    // Initialize sees the override below. A call from the base constructor would reach the base
    // version instead.
    NoInstanceConfig() { Initialize(nullptr); }
    bool UseInstanceFolders() override { return false; }
};

// Records every switch call, so the order and the absent switches show.
class RecordingConfig : public CCustomAppConfig {
public:
    explicit RecordingConfig(void* owner) { Initialize(owner); }
    void FillSwitchNames(CStrArray* list) override {
        // The base names go in first, so X is the last switch applied; the expected call order in
        // the test below relies on this.
        CCustomAppConfig::FillSwitchNames(list);
        list->Add("X");
    }
    void ApplySwitch(const std::string& name, const std::string& value, bool found) override {
        // Recorded before the base acts on it, with the value exactly as it was handed over.
        calls.emplace_back(name, value, found);
        CCustomAppConfig::ApplySwitch(name, value, found);
    }
    std::string GetIniFileName() override { return "own.ini"; }
    std::string GetDefaultSettingsDir() override { return settingsBase; }
    std::string GetDefaultTempDir() override { return tempBase; }

    // Static because Initialize asks for these folders during construction, before a test could
    // set a member of the object.
    static inline std::string settingsBase;
    static inline std::string tempBase;
    std::vector<std::tuple<std::string, std::string, bool>> calls;
};

std::string ProgramFolder() {
    const std::string program = win::GetProgramFileName();
    // Keeps the final slash: "/opt/velt/BIN/prog" gives "/opt/velt/BIN/". Without any slash, npos
    // + 1 wraps to 0 and the result is empty.
    return program.substr(0, program.rfind('/') + 1);
}

class CustomAppConfigTest : public ::testing::Test {
protected:
    void TearDown() override { win::SetParams({"prog"}); }
    void Params(std::vector<std::string> switches) {
        // The first parameter stands for the program name, so the switches start at the second.
        switches.insert(switches.begin(), "prog");
        win::SetParams(switches);
    }
    TempFolder tmp;
};

TEST(CustomAppConfigRoot, ParentOfAFolderNamedBinInAnyCase) {
    struct Case {
        const char* exeDir;
        const char* root;
    };
    // Only a whole last component equal to "bin" is dropped, so BINX and XBIN stay. "/BIN/" leaves
    // "/", while a bare "BIN/" has no parent in the string and is returned unchanged.
    const Case cases[] = {
        {"/opt/velt/BIN/", "/opt/velt/"},
        {"/opt/velt/bin/", "/opt/velt/"},
        {"/opt/velt/Bin/", "/opt/velt/"},
        {"/BIN/", "/"},
        {"/opt/velt/BINX/", "/opt/velt/BINX/"},
        {"/opt/velt/XBIN/", "/opt/velt/XBIN/"},
        {"/opt/velt/", "/opt/velt/"},
        {"BIN/", "BIN/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeDir);
        EXPECT_EQ(CCustomAppConfig::RootDirOf(c.exeDir), c.root);
    }
}

TEST_F(CustomAppConfigTest, DefaultFoldersBelowTheRootWithTheDefaultInstance) {
    Params({});
    const std::string root = CCustomAppConfig::RootDirOf(ProgramFolder());
    // The defaults lie beside the real program rather than in the temporary folder, so the test
    // notes what was there before and later removes only what it brought about.
    const bool hadSet = win::DirectoryExists(root + "SET");
    const bool hadTmp = win::DirectoryExists(root + "TMP");
    {
        TestConfig config;
        EXPECT_EQ(config.ExeDir, ProgramFolder());
        EXPECT_EQ(config.RootDir, root);
        // The folder is called "default" although InstanceName itself stays empty.
        EXPECT_EQ(config.SettingsDir, root + "SET/default/");
        EXPECT_EQ(config.TempDir, root + "TMP/default/");
        const std::string program = win::GetProgramFileName();
        EXPECT_EQ(config.IniPath, config.SettingsDir + program.substr(program.rfind('/') + 1) + ".ini");
        EXPECT_TRUE(win::DirectoryExists(config.SettingsDir));
        EXPECT_TRUE(win::DirectoryExists(config.TempDir));
        EXPECT_EQ(config.InstanceName, "");
    }
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the test.
    if (!hadSet) std::filesystem::remove_all(root + "SET", ec);
    if (!hadTmp) std::filesystem::remove_all(root + "TMP", ec);
}

TEST_F(CustomAppConfigTest, SwitchesSetTheFolders) {
    const std::string t = tmp.Path();
    const std::string root = CCustomAppConfig::RootDirOf(ProgramFolder());
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::string rootDir, settingsDir, tempDir, instance;
    };
    // The settings path gains only the instance folder, while the temporary path gains TMP as
    // well. With t = "/w", "/SETD:/w/s" ends as "/w/s/default/" and "/TMPD:/w/t" as
    // "/w/t/TMP/default/".
    const Case cases[] = {
        {"settings and temp folders without final slash",
         {"/SETD:" + t + "/s", "-TMPD:" + t + "/t"},
         root, t + "/s/default/", t + "/t/TMP/default/", ""},
        {"values trimmed, final slash kept single",
         {"/SETD:  " + t + "/s/  ", "/TMPD: " + t + "/t/"},
         root, t + "/s/default/", t + "/t/TMP/default/", ""},
        {"names in small letters",
         {"-setd:" + t + "/s", "/tmpd:" + t + "/t", "/instance:two"},
         root, t + "/s/two/", t + "/t/TMP/two/", "two"},
        {"RD moves the root only",
         {"/RD:" + t + "/r", "/SETD:" + t + "/s", "/TMPD:" + t + "/t"},
         t + "/r/", t + "/s/default/", t + "/t/TMP/default/", ""},
        {"instance folders below the given ones, created with their parents",
         {"/SETD:" + t + "/a/b/c", "/TMPD:" + t + "/x/y", "/INSTANCE:Second"},
         root, t + "/a/b/c/Second/", t + "/x/y/TMP/Second/", "Second"},
        {"the first parameter of a name wins; '=' is no switch",
         {"/SETD=" + t + "/wrong", "/SETD:" + t + "/s", "/SETD:" + t + "/later", "/TMPD:" + t + "/t"},
         root, t + "/s/default/", t + "/t/TMP/default/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Params(c.switches);
        TestConfig config;
        EXPECT_EQ(config.RootDir, c.rootDir);
        EXPECT_EQ(config.SettingsDir, c.settingsDir);
        EXPECT_EQ(config.TempDir, c.tempDir);
        EXPECT_EQ(config.InstanceName, c.instance);
        // Only the leading folder is compared, since the file name after it depends on the test
        // program.
        EXPECT_EQ(config.IniPath.substr(0, c.settingsDir.size()), c.settingsDir);
        EXPECT_TRUE(win::DirectoryExists(c.settingsDir));
        EXPECT_TRUE(win::DirectoryExists(c.tempDir));
    }
}

TEST_F(CustomAppConfigTest, WithoutInstanceFoldersTmpdGivesItsTmpFolder) {
    const std::string t = tmp.Path();
    Params({"/TMPD:" + t + "/t", "/SETD:" + t + "/s", "/INSTANCE:two"});
    NoInstanceConfig config;
    EXPECT_EQ(config.TempDir, t + "/t/TMP/");
    EXPECT_EQ(config.SettingsDir, t + "/s/");
    // The switch is still recorded even though neither path uses it.
    EXPECT_EQ(config.InstanceName, "two");
    EXPECT_TRUE(win::DirectoryExists(t + "/t/TMP"));
}

TEST_F(CustomAppConfigTest, OverridesOfTheConcreteClassDecideConstruction) {
    const std::string t = tmp.Path();
    RecordingConfig::settingsBase = t + "/own-set/";
    RecordingConfig::tempBase = t + "/own-tmp/";
    Params({"/x:42", "/TMPD:" + t + "/t"});
    int owner = 0;
    RecordingConfig config(&owner);

    using Call = std::tuple<std::string, std::string, bool>;
    // Calls follow the order of the name list, not of the command line, where x came first. Absent
    // names are reported too, with an empty value and false, and "/x:42" matches X despite its
    // case.
    const std::vector<Call> expected = {
        {"RD", "", false}, {"SETD", "", false}, {"TMPD", t + "/t", true}, {"INSTANCE", "", false}, {"X", "42", true},
    };
    EXPECT_EQ(config.calls, expected);
    // SETD is absent, so the overridden default is used; TMPD is present, so tempBase is not.
    EXPECT_EQ(config.SettingsDir, t + "/own-set/default/");
    EXPECT_EQ(config.TempDir, t + "/t/TMP/default/");
    EXPECT_EQ(config.IniPath, t + "/own-set/default/own.ini");
    EXPECT_EQ(config.Owner, &owner);
}

TEST_F(CustomAppConfigTest, VersionStringsOfAFileWithoutVersionBlockAreEmpty) {
    const std::string t = tmp.Path();
    Params({"/SETD:" + t + "/s", "/TMPD:" + t + "/t"});
    TestConfig config;
    // Filled beforehand so that the empty results prove the call clears the fields, not merely
    // that they began empty.
    config.ProductName = config.FileDescription = config.ProductVersion = "x";
    config.FileVersion = config.LegalCopyright = "x";
    config.ReadVersionStrings(t + "/missing");
    EXPECT_EQ(config.ProductName, "");
    EXPECT_EQ(config.FileDescription, "");
    EXPECT_EQ(config.ProductVersion, "");
    EXPECT_EQ(config.FileVersion, "");
    EXPECT_EQ(config.LegalCopyright, "");
}

}  // namespace
