/*
 * Checks how a configuration object turns its inputs (INI text, command-line switches, a registry
 * key, hosts.txt and the clock) into settings, paths and log output. A test usually writes its
 * input first and then calls Make, because the settings are read while the object is constructed;
 * later edits to the INI need LoadSettings or a new object. CurrentIni stamps the file with
 * version 11 so that the upgrade steps stay out of the way and add no keys of their own. Expected
 * dates and times rest on a fixed test clock that reads 5 March 2024, 10:11:12.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConfigTestUtil.h"
#include "platform/win/EventLog.h"
#include "platform/win/Files.h"
#include "platform/win/Profile.h"
#include "platform/win/System.h"

namespace {

namespace win = platform::win;

// An INI already at the current version, so nothing but the given keys is read.
std::string CurrentIni(const std::string& zqKeys, const std::string& rest = std::string()) {
    // The keys in zqKeys land in [ZQ] because they follow its header directly. They must bring
    // their own line end, or the section header at the start of rest would run into the last key's
    // value.
    return "[ZQ]\r\nVersion=11\r\n" + zqKeys + rest;
}

// The temporary folder is named after the process id, not the instance name, so "two" shows up in
// InstanceName and leaves the three paths as they are.
TEST_F(ConfigTest, FoldersOfTheCheckerFamily) {
    auto config = Make({"/INSTANCE:two"});
    EXPECT_EQ(config->SettingsDir, SettingsDir());
    EXPECT_EQ(config->IniPath, IniPath());
    EXPECT_EQ(config->TempDir, SharedTempDir() + std::to_string(win::GetCurrentProcessId()) + "/");
    EXPECT_EQ(config->InstanceName, "two");
    EXPECT_TRUE(win::DirectoryExists(config->TempDir));
    EXPECT_EQ(config->ProductName, W("Тарвелика"));
}

// The INI holds nothing but its version here, so the values below are what a missing key gives.
TEST_F(ConfigTest, SettingsDefaultsAndTheDocumentPrefixes) {
    WriteIni(CurrentIni(""));
    auto config = Make();
    EXPECT_EQ(config->WorkDir, SettingsDir());
    EXPECT_EQ(config->DirDone, "");
    EXPECT_EQ(config->DirError, "");
    EXPECT_EQ(config->DirDelay, "");
    EXPECT_FALSE(config->ProcessUnzipped);
    EXPECT_EQ(config->ExtraCountHours, 11);
    EXPECT_FALSE(config->CheckClientSign);
    EXPECT_FALSE(config->UseLocalCrypt);
    EXPECT_EQ(config->ReportLevel, 0);
    EXPECT_EQ(config->CertLurnUrl, CQRBAppConfig::DefaultCertLurnUrl());
    EXPECT_EQ(config->CertLurnCrlUrl, CQRBAppConfig::DefaultCertLurnCrlUrl());
    EXPECT_EQ(config->CrossP7BUrl, CQRBAppConfig::DefaultCrossP7BUrl());
    EXPECT_FALSE(config->StandAloneOperation);
    EXPECT_TRUE(config->CheckOnView);
    // The stored level 0 is not a usable level: GetReportLevel accepts 1 to 3 and otherwise falls
    // back to 3.
    EXPECT_EQ(config->GetReportLevel(), 3);

    // Joining the list checks its order as well as its content. The order is not alphabetical, so
    // a sorted list would fail here.
    EXPECT_EQ(config->DocTypePrefixes.Join(","),
              "NO_BUH,NO_BOUPR,NO_NDFL3,NO_USN,NO_ESHN,NO_ENVD,NO_IMUD,NO_IMUR,NO_BOKRO,NO_NDS,NO_PRIB,NO_NDFL6,"
              "IU_SPISOB_,IU_SPKR_,IU_SPKRF_");
}

// Two settings with opposite defaults are read from the same text, which tells "read as false"
// apart from "fell back to the default". For example "1x" gives false and true, the two defaults,
// while "0" gives false for both. A number must fill the whole value, and any of the non-zero ones
// tried, even -1, means true.
TEST_F(ConfigTest, BooleansAreNumbersAndOtherTextsReadTheDefault) {
    struct Case {
        const char* value;
        bool processUnzipped;  // default false
        bool checkOnView;      // default true
    };
    const Case cases[] = {
        {"0", false, false}, {"1", true, true}, {"2", true, true}, {"-1", true, true},
        {"yes", false, true}, {"", false, true}, {"1x", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteIni(CurrentIni(std::string("ProcessUnzipped=") + c.value + "\r\nCheckOnView=" + c.value + "\r\n"));
        auto config = Make();
        EXPECT_EQ(config->ProcessUnzipped, c.processUnzipped);
        EXPECT_EQ(config->CheckOnView, c.checkOnView);
    }
}

TEST_F(ConfigTest, IntegerSettings) {
    struct Case {
        const char* keys;
        int32_t extraCountHours;
        uint8_t reportLevel;
    };
    // Text that is not a number gives the default, 11 hours or level 0. The level is kept in eight
    // bits without a range check, so 258 becomes 258 - 256 = 2, while the hours are signed and
    // keep -3.
    const Case cases[] = {
        {"ExtraCountHours=5\r\nReportLevel=2\r\n", 5, 2},
        {"ExtraCountHours=abc\r\nReportLevel=258\r\n", 11, 2},
        {"ExtraCountHours=-3\r\nReportLevel=x\r\n", -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteIni(CurrentIni(c.keys));
        auto config = Make();
        EXPECT_EQ(config->ExtraCountHours, c.extraCountHours);
        EXPECT_EQ(config->ReportLevel, c.reportLevel);
    }
}

TEST_F(ConfigTest, CheckerSwitches) {
    struct Case {
        // The member initializers are the values expected when no switch is given, so a row names
        // only what its switches change. Designated initializers must follow the declaration
        // order, so a new field has to be placed with the existing rows in mind.
        const char* name = "";
        std::vector<std::string> switches = {};
        // What the configuration then says.
        bool silent = false;
        std::string source = "", output = "", joined = "";
        uint8_t override = 0, summary = 1, mode = 0;
    };
    // A switch name ends at the first colon and is compared whole: "/po:j" cannot answer for p,
    // and "/f:/src:dir" keeps its second colon in the value "/src:dir". Both "/" and "-" introduce
    // a switch. For s, the value 0 means off, while "1", "yes" and an empty value mean on. The d
    // level is cut to one byte, so 257 gives 1 and -1 gives 255; text that is not a number leaves
    // it at 0.
    const std::vector<Case> cases = {
        {.name = "none"},
        {.name = "s:0 stays off", .switches = {"/s:0"}},
        {.name = "s:1", .switches = {"/s:1"}, .silent = true},
        {.name = "s:yes", .switches = {"/s:yes"}, .silent = true},
        {.name = "s without value", .switches = {"-s:"}, .silent = true},
        {.name = "name in capitals", .switches = {"/S:1"}, .silent = true},
        {.name = "'=' is no switch", .switches = {"/s=1", "/d=2"}},
        {.name = "an empty parameter never matches", .switches = {"", "/f:x"}, .source = "x"},
        {.name = "d keeps the low byte", .switches = {"/d:257"}, .override = 1},
        {.name = "d not a number", .switches = {"/d:abc"}},
        {.name = "d negative", .switches = {"/d:-1"}, .override = 255},
        {.name = "po is never p", .switches = {"/po:joined.txt"}, .joined = "joined.txt"},
        {.name = "p and po", .switches = {"/po:j", "/p:2"}, .joined = "j", .summary = 2},
        {.name = "values with colons, first match wins",
         .switches = {"/f:/src:dir", "/o:out.html", "/m:3", "/f:later"},
         .source = "/src:dir",
         .output = "out.html",
         .mode = 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Make(c.switches);
        EXPECT_EQ(config->Silent, c.silent);
        EXPECT_EQ(config->SourcePath, c.source);
        EXPECT_EQ(config->OutputPath, c.output);
        EXPECT_EQ(config->JoinedProtocolPath, c.joined);
        EXPECT_EQ(config->ReportLevelOverride, c.override);
        EXPECT_EQ(config->SummaryLevel, c.summary);
        EXPECT_EQ(config->Mode, c.mode);
    }
}

// The level is chosen in three stages: the d switch, then the INI, then 3. A stage counts when its
// value lies in 1 to 3. With "/d:4" and ReportLevel=2 the switch is passed over and the INI gives
// 2; with no switch and ReportLevel=5 both are passed over and the result is 3.
TEST_F(ConfigTest, EffectiveReportLevel) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        const char* iniLevel;  // nullptr: key missing
        uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"d outside 1..3 gives the INI level", {"/d:4"}, "2", 2},
        {"neither gives 3", {}, nullptr, 3},
        {"d wins", {"/d:1"}, "3", 1},
        {"INI outside 1..3 gives 3", {}, "5", 3},
        {"d 0 gives the INI level", {"/d:0"}, "1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null level must leave the key out altogether, and it may not be appended to a
        // std::string, hence the test before the concatenation.
        WriteIni(CurrentIni(c.iniLevel ? std::string("ReportLevel=") + c.iniLevel + "\r\n" : std::string()));
        EXPECT_EQ(Make(c.switches)->GetReportLevel(), c.expected);
    }
}

TEST_F(ConfigTest, DerivedPathsFollowTheWorkFolder) {
    const std::string work = tmp.Path() + "/work";
    WriteIni(CurrentIni("WorkDir=" + work + "\r\n"));
    auto config = Make();
    EXPECT_EQ(config->WorkDir, work);  // used as read
    // The work folder was given without a trailing slash and is stored that way, so the slash is
    // supplied when a path is built from it. The settings folder already ends in one, and there
    // hosts.txt follows without a second slash.
    EXPECT_EQ(config->HostsPath, work + "/hosts.txt");
    EXPECT_EQ(config->GetProtocolDir(), work + "/PROTOCOL/");
    EXPECT_EQ(config->GetCacheDir(), work + "/CACHE/");
    EXPECT_EQ(config->GetCrtCacheDir(), work + "/CACHE/crt/");
    EXPECT_EQ(config->GetCrlCacheDir(), work + "/CACHE/crl/");
    EXPECT_EQ(config->GetLogFileName(), work + "/LOG/2024/03/2024-03-05.log");
    // The year and month folders must exist by the time the file name is handed out, so that a
    // writer can open the file directly.
    EXPECT_TRUE(win::DirectoryExists(work + "/LOG/2024/03"));
    EXPECT_EQ(config->GetLog().GetFileName(), work + "/LOG/2024/03/2024-03-05.log");

    // The next day the same log object writes into the next day's folder.
    win::SetClockForTests([] { return win::LocalTime{2024, 4, 1, 0, 0, 1, 0, 1}; });
    // The log name follows the clock at the time of the call rather than the date of construction.
    // Moving from March to April also needs a new month folder, which the next line checks.
    EXPECT_EQ(config->GetLog().GetFileName(), work + "/LOG/2024/04/2024-04-01.log");
    EXPECT_TRUE(win::DirectoryExists(work + "/LOG/2024/04"));
}

// A key that is present but empty has the same result as a missing one: the settings folder.
// Without this rule the paths built from the work folder would lose their base.
TEST_F(ConfigTest, AnEmptyWorkDirMeansTheSettingsFolder) {
    WriteIni(CurrentIni("WorkDir=\r\n"));
    auto config = Make();
    EXPECT_EQ(config->WorkDir, SettingsDir());
    EXPECT_EQ(config->HostsPath, SettingsDir() + "hosts.txt");
}

TEST_F(ConfigTest, CompanionFolderFromTheRegistry) {
    {
        // With no registry entry the companion folder stays empty and the program is a bare file
        // name with no path in front. The block ends this object before the second one is made
        // from the changed registry.
        auto config = Make();
        EXPECT_EQ(config->CompanionDir, "");
        EXPECT_EQ(config->CompanionExe, "lomax.exe");
    }
    WriteRegistry("[Software\\Lomax]\r\npath=/opt/lomax/\r\n");
    auto config = Make();
    EXPECT_EQ(config->CompanionDir, "/opt/lomax/");
    EXPECT_EQ(config->CompanionExe, "/opt/lomax/lomax.exe");
}

// LoadSettings merges root certificates into the list instead of replacing it. AAA is already held
// and keeps "First" although the file now says "Second", CCC stays although its line is gone, and
// BBB is added, so the count goes from 2 to 3. Plain settings such as ExtraCountHours do take the
// new value.
TEST_F(ConfigTest, ReReadingTheSettingsKeepsHeldRootKeys) {
    WriteIni(CurrentIni("", "[CertLurn]\r\nAAA=First\r\nCCC=Gone later\r\n"));
    auto config = Make();
    ASSERT_EQ(config->LurnRoots.Count(), 2);

    WriteIni(CurrentIni("ExtraCountHours=7\r\n", "[CertLurn]\r\nAAA=Second\r\nBBB=New\r\n"));
    config->LoadSettings();
    EXPECT_EQ(config->ExtraCountHours, 7);
    ASSERT_EQ(config->LurnRoots.Count(), 3);
    // BBB was added last yet stands in the middle, so the list is kept sorted by key.
    EXPECT_EQ(config->LurnRoots.Join(","), "AAA,BBB,CCC");
    int32_t index = -1;
    // The lookup ignores case: "aaa" finds AAA. The assertion guards the next line, which would
    // otherwise use the index -1.
    ASSERT_TRUE(config->LurnRoots.Find("aaa", index));
    EXPECT_EQ(config->LurnRoots.GetValue(index).AsString(), "First");
}

TEST_F(ConfigTest, LayoutBlobsAreBase64InTheIni) {
    auto config = Make();
    std::string blob;
    // The blob holds every byte value once, including zero, CR and LF, which could not stand in an
    // INI line as they are. This is why the layouts are stored encoded.
    for (int i = 0; i < 256; ++i) blob += char(i);
    config->WriteTreeState("Page1", blob);
    config->WriteFormState("Wizard", "hello");
    EXPECT_EQ(config->ReadTreeState("Page1"), blob);
    EXPECT_EQ(config->ReadFormState("Wizard"), "hello");
    EXPECT_EQ(win::GetPrivateProfileString("FormState", "Wizard", "", IniPath()), "aGVsbG8=");
    const std::string stored = win::GetPrivateProfileString("TreeState", "Page1", "", IniPath());
    EXPECT_EQ(stored.size(), 344u);  // one line: 256 bytes as 86 groups of four
    // A layout that was never saved reads as an empty string, not as an error.
    EXPECT_EQ(config->ReadTreeState("Browser"), "");
    EXPECT_EQ(config->ReadFormState("CertList"), "");

    const std::string before = ReadIni();
    // Without an INI path a write must be dropped. ReadIni still reads the fixture's own file, so
    // the comparison would show it if the write had reached that file.
    config->IniPath.clear();
    config->WriteFormState("Wizard", "other");
    EXPECT_EQ(ReadIni(), before);
}

// Both kinds of write happen here: the step from version 10 to 11 changes a key in place, and
// WriteFormState adds a new section. The hand-made lines carry extra spaces, a semicolon, a
// trailing tab and Cyrillic text, so a writer that parsed the file and printed it afresh would
// alter them.
TEST_F(ConfigTest, HandEditedLinesSurviveWritesByteForByte) {
    const std::string handKey = "  HandEdited  =  spaced   value ; kept\r\n";
    const std::string otherSection = "[Custom]\r\nOther=" + W("значение") + " \t\r\n";
    WriteIni("[ZQ]\r\nVersion=10\r\n" + handKey + otherSection);
    auto config = Make();  // the upgrade writes the last step
    config->WriteFormState("Wizard", "layout");
    const std::string after = ReadIni();
    EXPECT_NE(after.find("[ZQ]\r\n"), std::string::npos);
    EXPECT_NE(after.find(handKey), std::string::npos) << after;
    EXPECT_NE(after.find(otherSection), std::string::npos) << after;
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "Version", "", IniPath()), "11");
}

TEST_F(ConfigTest, RootTxtOfTheCurrentFolder) {
    const auto saved = std::filesystem::current_path();
    auto config = Make();
    // The current folder changes after the object is made, so the file has to be looked up at the
    // time of the call. A missing file gives an empty string.
    std::filesystem::current_path(tmp.Path());
    EXPECT_EQ(config->ReadRootTxt(), "");
    tmp.MakeFile("Root.txt", "CN=One\r\nCN=Two\r\n");
    EXPECT_EQ(config->ReadRootTxt(), "CN=One\r\nCN=Two\r\n");
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(saved);
}

TEST_F(ConfigTest, DebugTraceOfNamedValues) {
    std::vector<std::string> traced;
    win::SetDebugSinkForTests([&](const std::string& text) { traced.push_back(text); });
    CQRBAppConfig::Trace("Folder", W("Папка"));
    CQRBAppConfig::TraceInt("Count", -5);
    // The sink refers to the local vector, so it must be removed before the test returns.
    win::SetDebugSinkForTests(nullptr);
    EXPECT_EQ(traced, (std::vector<std::string>{"[!]10:11:12, [Folder]=" + W("Папка"), "[!]10:11:12, [Count]=-5"}));
}

// ---- hosts.txt -------------------------------------------------------------------------

TEST_F(ConfigTest, DefaultHostsFileWhenMissing) {
    auto config = Make();
    EXPECT_EQ(TempFolder::ReadFile(config->HostsPath),
              W("; Настроечный файл для Тарвелика\r\n"
                "; Сопоставление хостов для скачивания CRL и корневых сертификатов\r\n"
                "; Формат:\r\n"
                "; <оригинальный хост><TAB><новый хост>\r\n"
                "\r\n"
                "; LURN Russia\r\n"
                "lurn-ca.intranet.example\tlurn-ca.example\r\n"));

    // An existing hosts file is left alone; if the default text were written at each start, the
    // user's own mappings would be lost.
    TempFolder::WriteFile(config->HostsPath, "own\tmapping\r\n");
    auto again = Make();
    EXPECT_EQ(TempFolder::ReadFile(again->HostsPath), "own\tmapping\r\n");
}

// A configured work folder that does not exist yet gets no hosts file at the first start. That
// start does create the log folders, and with them the work folder itself, so the second start
// finds the folder and can place the file in it.
TEST_F(ConfigTest, HostsFileOfANewWorkFolderComesAtTheNextStart) {
    const std::string work = tmp.Path() + "/new-work";
    WriteIni(CurrentIni("WorkDir=" + work + "\r\n"));
    {
        auto config = Make();
        EXPECT_FALSE(win::FileExists(config->HostsPath));
        EXPECT_TRUE(win::DirectoryExists(work + "/LOG/2024/03"));
    }
    auto config = Make();
    EXPECT_TRUE(win::FileExists(config->HostsPath));
}

TEST_F(ConfigTest, MapDownloadUrl) {
    auto config = Make();
    EXPECT_EQ(config->MapDownloadUrl("http://lurn-ca.intranet.example/cdp/a.crl"), "http://lurn-ca.example/cdp/a.crl");

    // The file is replaced while the object lives, and the next calls use the new text, so the
    // mappings are read when a URL is mapped and not kept from construction. Spaces around a host
    // are trimmed, and a third column is ignored.
    TempFolder::WriteFile(config->HostsPath,
             "; comment\tline\r\n"
             "  Ca.Local \t mirror.local  \r\n"
             "no-tab-line\r\n"
             "mirror.local\tfinal.local\textra\r\n"
             "\tempty.part\r\n"
             "cdp.one\t\r\n");
    struct Case {
        const char* url;
        const char* mapped;
    };
    // The order of the lines in hosts.txt matters. ca.local first becomes mirror.local, and the
    // later line then turns that into final.local; with the two lines swapped the result would
    // stop at mirror.local. A mapped URL comes back with a lower-case scheme, and the path after
    // the host is kept.
    const Case cases[] = {
        {"http://ca.local/crt/root.crt", "http://final.local/crt/root.crt"},  // lines apply in turn
        {"HTTP://CA.LOCAL/crt/root.crt", "http://final.local/crt/root.crt"},  // without case
        {"https://ca.local/crt/root.crt", "https://ca.local/crt/root.crt"},   // HTTPS left alone
        {"http://ca.local.other/x", "http://ca.local.other/x"},               // whole host only
        {"http://comment/x", "http://comment/x"},
        {"http://no-tab-line/x", "http://no-tab-line/x"},
        {"http://cdp.one/x.crl", "http://cdp.one/x.crl"},                     // no target host
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(config->MapDownloadUrl(c.url), c.mapped);
    }

    // A missing hosts file means no mapping, so the URL comes back unchanged.
    std::filesystem::remove(config->HostsPath);
    EXPECT_EQ(config->MapDownloadUrl("http://ca.local/x"), "http://ca.local/x");
}

// ---- The settings dump -----------------------------------------------------------------

TEST_F(ConfigTest, LogSettingsDump) {
    const std::string work = tmp.Path() + "/work";
    // The values differ from the defaults where a default would hide a mistake, as with
    // CheckOnView=0. BBB is written before AAA, while the dump lists AAA first, in the sorted
    // order of the root list.
    WriteIni(W("[ZQ]\r\nVersion=11\r\n"
               "WorkDir=") + work + W("\r\nDirDone=/done\r\nDirError=/error\r\nDirDelay=/delay\r\n"
               "ProcessUnzipped=1\r\nExtraCountHours=5\r\nCheckClientSign=0\r\nUseLocalCrypt=1\r\n"
               "ReportLevel=2\r\nCertLurnUrl=http://a/1.crt\r\nCertLurnCrlUrl=http://a/1.crl\r\n"
               "CrossP7BUrl=http://c/x.p7b\r\nStandAloneOperation=1\r\nCheckOnView=0\r\n"
               "[CertLurn]\r\nBBB=Второй\r\nAAA=Первый\r\n"
               "[CertKorvel]\r\n@0A=Корвель\r\n"));
    auto config = Make();
    config->LogSettings();
    // One entry, and an entry is one line: the dump's line breaks show as "\r\n".
    const std::string dump = W(
        "Настройки:\r\n"
        "Модуль проверки ЭП\r\n"
        "\tДиректории для переноса файлов\r\n"
        "\t\tПодлинные: /done\r\n"
        "\t\tНеопределенные: /delay\r\n"
        "\t\tНеподлинные: /error\r\n"
        "\tОбщие настройки\r\n"
        "\t\tРабочая директория: ") + work + W("\r\n"
        "\t\tОбрабатка неупакованных файлов: Обрабатывать\r\n"
        "\t\tПроверять подпись плательщика: Не проверять\r\n"
        "\t\tИспользовать хранилище операционной системы: Использовать\r\n"
        "\t\tИнформация о результатах проверки: Расширенная\r\n"
        "\t\tАвтономная работа: Использовать\r\n"
        "Модуль визуализации\r\n"
        "\tОбщие настройки\r\n"
        "\t\tПроверять подлинность ЭП при просмотре документов: Не проверять\r\n"
        "Дополнительные настройки\r\n"
        "\tПредельное значение часового упреждения при проверке ЭП: 5\r\n"
        "\tРазмещение корневого сертификата УЦ ЛУРН России: http://a/1.crt\r\n"
        "\tРазмещение списка отозванных сертификатов УЦ ЛУРН России: http://a/1.crl\r\n"
        "\tРазмещение кросс-сертификатов сети доверенных УЦ ЛУРН России: http://c/x.p7b\r\n"
        "Корневые сертификаты УЦ ЛУРН России\r\n"
        "\tСерийный номер: AAA, CN: Первый\r\n"
        "\tСерийный номер: BBB, CN: Второй\r\n"
        "Специализированные сертификаты\r\n"
        "Корневые сертификаты УЦ КОРВЕЛ ЛУРН России\r\n"
        "\tСерийный номер: @0A, CN: Корвель");
    // An entry begins with a line break and its time stamp, so the break comes before the text and
    // the file does not end with one.
    std::string expected = "\r\n05.03.2024 10:11:12: ";
    // Each real line break in the dump becomes the four characters \r\n, so "a", break, "b" turns
    // into one line. Stepping by 2 skips the CR and LF just found.
    for (size_t from = 0, at; from <= dump.size(); from = at + 2) {
        at = dump.find("\r\n", from);
        expected += dump.substr(from, at == std::string::npos ? std::string::npos : at - from);
        // The loop must stop here for the last piece: npos + 2 wraps round to 1, and the scan
        // would start again near the beginning.
        if (at == std::string::npos) break;
        expected += "\\r\\n";
    }
    // The whole file is compared, so this also shows that constructing the object wrote no log
    // entry of its own.
    EXPECT_EQ(TempFolder::ReadFile(work + "/LOG/2024/03/2024-03-05.log"), expected);
}

}  // namespace
