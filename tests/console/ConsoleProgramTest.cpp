// The console checker run as a user runs it: a child process with switches, its
// standard output and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "TestUtil.h"
#include "engine/check/CheckResultEnum.h"
#include "platform/text/CodePage.h"

namespace {

using namespace console_test;
namespace fs = std::filesystem;

// What the console shows of a main result (line 1 of the final result).
std::string BaseLine(uint8_t mainResult2) { return Console(CCheckResultEnumTool2::GetBaseText(mainResult2)); }

// The text of a result code up to its first placeholder (line 2 of the final result).
std::string ExtLineHead(int16_t code) {
    // The null second argument asks for the bare text, so placeholders stay in it as "%". A text
    // without one is returned whole, because find then gives npos and substr takes everything.
    const std::string text = Console(CCheckResultEnumTool2::GetExtText(code, nullptr));
    return text.substr(0, text.find('%'));
}

// A text shorter than the head is no match: compare takes only the characters that exist, and the
// lengths then differ. An empty head matches every text.
bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

int Count(const std::vector<std::string>& lines, const std::string& head) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, head); }));
}

// Common start of the progress lines; the document's name and "] 1/3" (number and total) follow
// it. Counting lines with this head tells how many documents a run took up.
const std::string kProgress = "Обрабатываю файл [";

// ---- Mode 0: the first document's result is printed and returned -----------------

TEST_F(ConsoleTest, ModeZeroPrintsAndReturnsTheDocumentsResultCode) {
    // Holds the full result code, not the exit status; the status and both result lines are
    // derived from it below.
    struct Case {
        const char* name;
        const char* package;
        int16_t code;
        const char* progressName;
    };
    const Case cases[] = {
        {"authentic declaration", "decl_good", 101, "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml"},
        {"authentic answer", "answer_good", 101, "IU_SPKR_7701_7701_7701234567770101001_20240514_5E6F.xml"},
        {"authentic zip package", "zip/decl_good.zip", 101,
         "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml"},
        {"document changed after signing", "decl_changed", 204,
         "NO_NDS_7701_7701_7701234567770101001_20240510_A1B4.xml"},
        {"authority's certificate revoked", "decl_revoked_authority", 201,
         "NO_NDS_7701_7701_7701234567770101001_20240510_A1B5.xml"},
        {"receipt missing", "decl_no_receipt", 403, "NO_NDS_7701_7701_7701234567770101001_20240510_A1B6.xml"},
        {"not a zip archive", "zip/not_zip.zip", 416, "not_zip.zip"},
    };
    MakeSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case gives each package a folder of its own (docs_0, docs_1 and so on).
        // In a shared folder the run would find the earlier packages too, and "1/1" would no
        // longer hold.
        const std::string folder = Path(std::string("docs_") + std::to_string(&c - cases));
        CopySample(c.package, folder);
        // A zip package is passed as the file itself, a loose package as its folder: "decl_good"
        // has no extension, so it takes the second branch.
        const std::string target =
            fs::path(c.package).extension() == ".zip" ? folder + "/" + fs::path(c.package).filename().string() : folder;
        const RunResult r = Run({"/f:" + target});
        // The caller sees only the low 8 bits of the code: 101, 201 and 204 pass unchanged, 403
        // arrives as 147 and 416 as 160.
        EXPECT_EQ(r.status, c.code % 256);
        // One progress line and four final lines. The assertion ends the whole test on a mismatch,
        // since the indexes below need these lines.
        ASSERT_EQ(r.lines.size(), 5u) << r.out;
        EXPECT_EQ(r.lines[0], kProgress + c.progressName + "] 1/1");
        EXPECT_EQ(r.lines[1], BaseLine(CCheckResultEnumTool2::GetBaseCode(c.code)));
        // Only the head is compared, because the program fills the placeholders with details of
        // the run.
        EXPECT_TRUE(StartsWith(r.lines[2], ExtLineHead(c.code))) << r.lines[2];
        EXPECT_EQ(r.lines[3], "");  // the driver itself did not fail
    }
}

TEST_F(ConsoleTest, SeveralDocumentsAreAllCheckedButOnlyTheFirstResultIsPrintedAndReturned) {
    MakeSettings();
    // Three packages with different results: a loose one at the top, a loose one in a subfolder
    // and a file that is no archive. The search therefore has to descend into subfolders and go on
    // after a bad package.
    CopySample("decl_changed", DocsDir());
    CopySample("decl_good", DocsDir() + "/sub");
    CopySample("zip/not_zip.zip", DocsDir());
    const RunResult r = Run({"/f:" + DocsDir()});

    EXPECT_EQ(Count(r.lines, kProgress), 3) << r.out;
    EXPECT_TRUE(StartsWith(r.lines[2], kProgress) && r.lines[2].find("] 3/3") != std::string::npos);
    // Every loose package got its text protocol; the XML protocol holds all three.
    EXPECT_TRUE(fs::exists(DocsDir() + "/NO_NDS_7701_7701_7701234567770101001_20240510_A1B4_prot.txt"));
    EXPECT_TRUE(fs::exists(DocsDir() + "/sub/NO_NDS_7701_7701_7701234567770101001_20240510_A1B2_prot.txt"));
    // Stays empty when the protocol folder holds no XML file, and the assertion after the loop
    // then fails.
    std::string xml;
    for (const auto& entry : fs::directory_iterator(SettingsDir() + "/PROTOCOL"))
        if (entry.path().extension() == ".xml") xml = TempFolder::ReadFile(entry.path());
    ASSERT_NE(xml.find("<documentCount>3</documentCount>"), std::string::npos) << xml;

    // The first record of the run decides what is printed and returned.
    const size_t at = xml.find("<resultCode2>");
    // The expected code is read from the protocol instead of being fixed here, so the test doesn't
    // depend on the order in which the checker meets the three packages.
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of "<resultCode2>", so the number starts right there; stoi stops at the "<"
    // of the closing tag.
    const int first = std::stoi(xml.substr(at + 13));
    EXPECT_EQ(r.status, first % 256);
    // Three progress lines, one for each document, but a single set of four final lines, as many
    // as after a run with one document.
    ASSERT_EQ(r.lines.size(), 3u + 4u) << r.out;
    EXPECT_EQ(r.lines[3], BaseLine(CCheckResultEnumTool2::GetBaseCode(int16_t(first))));
    EXPECT_TRUE(StartsWith(r.lines[4], ExtLineHead(int16_t(first))));
}

// ---- Names from other systems ------------------------------------------------------

// A package copied from another system may carry a name that code page 1251
// cannot hold: found in a folder or named by /f:, it is checked like any other,
// and its protocol is written with the name as shown ("?" for what 1251 lacks).
TEST_F(ConsoleTest, PackagesWhoseNamesCodePage1251CannotHoldAreChecked) {
    struct Case {
        const char* name;
        std::string onDisk;
        std::string shown;
    };
    const Case cases[] = {
        {"bytes that are no UTF-8", "pkg_\xFF\xFE.zip", "pkg_??.zip"},
        {"characters 1251 lacks", "\u043f\u0430\u043a\u0435\u0442_\u6587\u6863.zip", "пакет_??.zip"},
    };
    MakeSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Path(std::string("names_") + std::to_string(&c - cases));
        CopySample("zip/decl_good.zip", folder);
        // CopySample keeps the sample's own file name, so the odd name has to be given afterwards.
        fs::rename(fs::path(folder) / "decl_good.zip", fs::path(folder) / c.onDisk);
        // The same package is reached in two ways: found by the folder search, then named
        // directly, where the odd bytes travel through the command line as well.
        for (const std::string& target : {folder, folder + "/" + c.onDisk}) {
            SCOPED_TRACE(target == folder ? "the folder" : "the package itself");
            const RunResult r = Run({"/f:" + target});
            EXPECT_EQ(r.status, 101) << r.out;
            EXPECT_EQ(Count(r.lines, kProgress), 1) << r.out;
            EXPECT_TRUE(fs::exists(fs::path(folder) / (c.shown.substr(0, c.shown.size() - 4) + "_prot.txt")))
                << r.out;
        }
        // The replacement name is for display and for the protocol; the package itself must keep
        // its name on the disk.
        EXPECT_TRUE(fs::exists(fs::path(folder) / c.onDisk));
    }
}

// ---- Large documents ------------------------------------------------------------------

// The main document is read for its hash, its data and its signature one at a
// time, each without copies of its own: the peak memory of a check grows by
// about the document's size, not by a multiple of it.
TEST_F(ConsoleTest, ALargeDocumentCostsAboutItsOwnSizeInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker keeps freed memory and adds its own: peaks say nothing here";
#endif
    // 48 MiB, large enough for the document to outweigh the ordinary variation in the program's
    // memory use.
    constexpr size_t kPadding = 48u << 20;
    const std::string main = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml";
    MakeSettings();
    // The unpadded copy gives the baseline: what the program needs for any check, which the
    // subtraction below removes.
    CopySample("decl_good", Path("small"));
    CopySample("decl_good", Path("large"));
    {
        // Blanks after the root element keep the document well-formed.
        std::ofstream out(Path("large") + "/" + main, std::ios::binary | std::ios::app);
        // Written in blocks of 1 MiB, 48 times, so the test never holds the whole padding in
        // memory.
        const std::string blanks(1u << 20, ' ');
        for (size_t n = 0; n < kPadding; n += blanks.size()) out << blanks;
    }
    long small = 0, large = 0;
    // Start and WaitProgram are used instead of Run because only WaitProgram reports the peak
    // memory. The run is silent and its output is discarded, so the exit status is the proof that
    // the check was done.
    EXPECT_EQ(WaitProgram(Start({"/s:1", "/f:" + Path("small")}, SettingsDir(), std::string()), &small), 101);
    // The appended blanks change the signed bytes, hence 204, the code for a document changed
    // after signing. It also shows that the check got as far as comparing the content.
    EXPECT_EQ(WaitProgram(Start({"/s:1", "/f:" + Path("large")}, SettingsDir(), std::string()), &large), 204);
    const long growthKb = large - small;
    // The limit is one and a half times the padding: 49152 KB * 3 / 2 = 73728 KB. One copy of the
    // document fits under it, a second one held at the same time (98304 KB) doesn't.
    EXPECT_LT(growthKb, long(kPadding / 1024) * 3 / 2) << "small " << small << " KB, large " << large << " KB";
}

// ---- Failures of the driver itself ---------------------------------------------------

TEST_F(ConsoleTest, UsageErrorsPrintTheOwnResultOnceAndReturn302) {
    const std::string noOutput = "Неверное использование. Не задан параметр /o:<имяфайла> (имя выходного файла отчета)";
    // The second line of a usage error: no system error lies behind it, so the number is -1 and
    // the message is the one for an unknown error.
    const std::string unknown302 = "Необходимо обратиться за консультацией в службу сопровождения ПП «Тарвелика» "
                                   "(код ошибки: -1 «Неизвестная ошибка»)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The line that tells the cases apart: the text of the missing switch, or the program's
        // version line that heads the usage text.
        std::string thirdLine;
        EnvList env;
    };
    MakeSettings();
    CopySample("decl_good", DocsDir());
    const EnvList noProvider{{"VELT_DISABLE_GOST", "1"}};
    const Case cases[] = {
        {"mode 2 without /o", {"/m:2", "/f:" + DocsDir()}, noOutput, {}},
        {"mode 3 without /o", {"/m:3", "/f:" + DocsDir(), "/p:2"}, noOutput, {}},
        // The switches are validated before the provider is looked for.
        {"mode 3 without /o and without the GOST provider", {"/m:3", "/f:" + DocsDir()}, noOutput, noProvider},
        {"/f names nothing", {"/f:" + Path("missing")}, "Тарвелика, v1.0.0.0", {}},
        {"no /f at all", {}, "Тарвелика, v1.0.0.0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.args, c.env);
        // 302 % 256 = 46. The number alone could come from another code with the same low byte, so
        // the lines below are checked as well.
        EXPECT_EQ(r.status, 302 % 256);
        // Only a lower bound, because the cases about /f: go on with the usage text after the
        // third line.
        ASSERT_GE(r.lines.size(), 3u) << r.out;
        EXPECT_EQ(r.lines[0], BaseLine(3));
        EXPECT_EQ(r.lines[1], unknown302);
        EXPECT_EQ(r.lines[2], c.thirdLine);
        EXPECT_EQ(Count(r.lines, BaseLine(3)), 1) << "printed more than once";
        EXPECT_EQ(Count(r.lines, kProgress), 0);
        // A usage error carries no stale operating-system error after its text.
        if (c.thirdLine == noOutput) {
            EXPECT_EQ(r.lines.size(), 4u) << r.out;
        }
    }
    // No document was checked, so no protocol was written.
    EXPECT_FALSE(fs::exists(DocsDir() + "/NO_NDS_7701_7701_7701234567770101001_20240510_A1B2_prot.txt"));
}

// An output switch naming a document of the run is a usage error: nothing is
// checked and the document stays as it was.
TEST_F(ConsoleTest, OutputSwitchNamingAnInputIsAUsageError) {
    const std::string main = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml";
    MakeSettings();
    CopySample("decl_good", DocsDir());
    fs::create_directories(DocsDir() + "/sub");
    CopySample("decl_changed", DocsDir() + "/sub");
    std::vector<std::string> signatures;
    for (const auto& entry : fs::directory_iterator(DocsDir()))
        if (entry.path().extension() == ".p7s") signatures.push_back(entry.path().filename().string());
    // The order of a directory listing isn't specified; sorting makes front() the same signature
    // in every run.
    std::sort(signatures.begin(), signatures.end());
    ASSERT_FALSE(signatures.empty());
    const std::string doc = DocsDir() + "/" + main;
    const std::string signature = DocsDir() + "/" + signatures.front();
    // The XML document of the package in the subfolder, used where the named input lies below the
    // folder given by /f: and not directly in it.
    std::string nested;
    for (const auto& entry : fs::directory_iterator(DocsDir() + "/sub"))
        if (entry.path().extension() == ".xml") nested = entry.path().string();
    ASSERT_FALSE(nested.empty());

    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The file whose content must survive the run; it is compared before and after.
        std::string target;  // the input the switch names
        const char* switchName;
    };
    // The second case leads through "/sub/../" back to the same document, so comparing the two
    // switches as plain strings would miss it. The signatures count as inputs too, although /f:
    // names only the document or the folder.
    const Case cases[] = {
        {"/o: is the document /f: names", {"/m:3", "/f:" + doc, "/o:" + doc}, doc, "o"},
        {"/o: is that document spelt another way",
         {"/m:2", "/f:" + doc, "/o:" + DocsDir() + "/sub/../" + main},
         doc,
         "o"},
        {"/o: is a signature of the package /f: names", {"/m:3", "/f:" + doc, "/o:" + signature}, signature, "o"},
        {"/o: is a signature in the folder /f: names", {"/m:2", "/f:" + DocsDir(), "/o:" + signature}, signature, "o"},
        {"/o: is a document in a subfolder", {"/m:3", "/f:" + DocsDir(), "/o:" + nested}, nested, "o"},
        {"/po: is the document /f: names", {"/f:" + doc, "/po:" + doc}, doc, "po"},
        {"/po: is a document in the folder /f: names", {"/f:" + DocsDir(), "/po:" + doc}, doc, "po"},
        {"/po: beside /o: in mode 3", {"/m:3", "/f:" + DocsDir(), "/o:" + Path("r.htm"), "/po:" + nested}, nested,
         "po"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = TempFolder::ReadFile(c.target);
        // An empty file would look the same after being truncated by an output stream, so the
        // comparison at the end needs some content to lose.
        ASSERT_FALSE(before.empty());
        const std::string switchArg = std::string("/") + c.switchName + ":";
        // The message repeats the path as it was typed, so it is taken from the arguments and not
        // from the target: with "/sub/../" in the switch, the same detour is expected in the
        // message. "/o:" can't match "/po:" here, since the head has to stand at the very start.
        const auto named = std::find_if(c.args.begin(), c.args.end(),
                                        [&](const std::string& a) { return StartsWith(a, switchArg); });
        ASSERT_NE(named, c.args.end());
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 302 % 256);
        ASSERT_EQ(r.lines.size(), 4u) << r.out;
        EXPECT_EQ(r.lines[0], BaseLine(3));
        EXPECT_EQ(r.lines[2], Console(W("Неверное использование. Параметр /") + c.switchName +
                                      W(":<имяфайла> указывает на обрабатываемый файл [") +
                                      named->substr(switchArg.size()) + "]"));
        EXPECT_EQ(Count(r.lines, kProgress), 0);
        EXPECT_EQ(TempFolder::ReadFile(c.target), before);
    }
    // In the last case /o: by itself was acceptable. The run must still stop before creating the
    // report, because /po: is refused.
    EXPECT_FALSE(fs::exists(Path("r.htm")));

    // What the run writes itself or a new file of the folder is no input.
    struct Accepted {
        const char* name;
        std::vector<std::string> args;
    };
    const Accepted accepted[] = {
        {"a new report file inside the folder", {"/m:3", "/f:" + DocsDir(), "/o:" + DocsDir() + "/report.htm"}},
        {"a new joined protocol beside the document", {"/f:" + doc, "/po:" + DocsDir() + "/joined.txt"}},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.args);
        // The number depends on what /f: names, the folder with its subfolder or the single
        // document, so the test asks only that checking has started.
        EXPECT_GE(Count(r.lines, kProgress), 1) << r.out;
        EXPECT_NE(r.status, 302 % 256) << r.out;
    }
    EXPECT_TRUE(fs::exists(DocsDir() + "/report.htm"));
    EXPECT_TRUE(fs::exists(DocsDir() + "/joined.txt"));
}

TEST_F(ConsoleTest, NoCandidateCarriesTheErrorNumberAndTheMessage) {
    // A folder without any package: the batch check finds nothing to check.
    MakeSettings();
    // The folder exists, unlike in the cases of a missing /f:, so the run passes the check of its
    // switches and fails later, in the search.
    fs::create_directories(Path("empty"));
    const std::string noCandidate = "Ни одного подходящего пакета либо документа для обработки не найдено";
    const RunResult r = Run({"/f:" + Path("empty")});
    EXPECT_EQ(r.status, 302 % 256);
    ASSERT_GE(r.lines.size(), 3u) << r.out;
    EXPECT_EQ(r.lines[0], BaseLine(3));
    // "(код ошибки: <number> «<message>»)" in place of "-1" and "Неизвестная ошибка".
    EXPECT_TRUE(StartsWith(r.lines[1], ExtLineHead(302))) << r.lines[1];
    // The position of the number is where the next search starts, so the message has to stand
    // after it and not just somewhere in the line.
    const size_t number = r.lines[1].find("код ошибки: ");
    ASSERT_NE(number, std::string::npos) << r.lines[1];
    EXPECT_NE(r.lines[1].find(" «" + noCandidate + "»)", number), std::string::npos) << r.lines[1];
    EXPECT_EQ(r.lines[1].find("-1"), std::string::npos) << r.lines[1];
    EXPECT_EQ(r.lines[2], noCandidate);
    EXPECT_EQ(Count(r.lines, kProgress), 0);
    // Nothing failed in the system, so no error of an earlier step is shown with it.
    EXPECT_NE(r.lines[1].find("код ошибки: 0 «"), std::string::npos) << r.lines[1];
    for (const std::string& line : r.lines) EXPECT_FALSE(StartsWith(line, "[0x")) << line;
}

// Unlike an output that names an input, the target here is a folder, which can't be written as a
// file. The driver has to say so before it checks any document.
TEST_F(ConsoleTest, OutputSwitchNamingAFolderIsAUsageError) {
    MakeSettings();
    CopySample("decl_good", DocsDir());
    fs::create_directories(Path("out"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* switchName;
    };
    const Case cases[] = {
        {"/o: in mode 3", {"/m:3", "/f:" + DocsDir(), "/o:" + Path("out")}, "o"},
        {"/o: in mode 2, with a trailing slash", {"/m:2", "/f:" + DocsDir(), "/o:" + Path("out") + "/"}, "o"},
        {"/po:", {"/f:" + DocsDir(), "/po:" + Path("out")}, "po"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string switchArg = std::string("/") + c.switchName + ":";
        const auto named = std::find_if(c.args.begin(), c.args.end(),
                                        [&](const std::string& a) { return StartsWith(a, switchArg); });
        ASSERT_NE(named, c.args.end());
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 302 % 256);
        ASSERT_EQ(r.lines.size(), 4u) << r.out;
        // The path is expected as typed, including the trailing slash of the second case.
        EXPECT_EQ(r.lines[2], Console(W("Неверное использование. Параметр /") + c.switchName +
                                      W(":<имяфайла> указывает на папку [") + named->substr(switchArg.size()) + "]"));
        // The user gets the driver's own explanation and not the system's text for a write that
        // failed.
        EXPECT_EQ(r.out.find("Permission denied"), std::string::npos);
        EXPECT_EQ(Count(r.lines, kProgress), 0);
        EXPECT_TRUE(fs::is_empty(Path("out")));
    }
}

TEST_F(ConsoleTest, TheUsageTextFollowsTheTwoResultLines) {
    MakeSettings();
    // A path that doesn't exist is enough to get the usage text; no package is needed.
    const RunResult r = Run({"/f:" + Path("missing")});
    // Two result lines, the version line and a blank one come before the heading at index 4.
    ASSERT_GE(r.lines.size(), 13u) << r.out;
    EXPECT_EQ(r.lines[3], "");
    EXPECT_EQ(r.lines[4], "Использование:");
    EXPECT_EQ(r.lines[5], "\t/s:1           - тихий режим");
    EXPECT_EQ(r.lines[6], "\t/f:<filename>  - документ/каталог для обработки");
    EXPECT_EQ(r.lines[11], "\t[/p:[0123]]  - количество информации в сводном отчете");
}

TEST_F(ConsoleTest, WithoutTheGostProviderTheResultIs301) {
    MakeSettings();
    CopySample("decl_good", DocsDir());
    // An existing but empty folder: OPENSSL_ENGINES makes OpenSSL look for its engines there, and
    // it finds none.
    fs::create_directories(Path("no_engines"));
    struct Case {
        const char* name;
        EnvList env;
    };
    const Case cases[] = {
        {"engine folder without the GOST engine", {{"OPENSSL_ENGINES", Path("no_engines")}}},
        {"provider switched off", {{"VELT_DISABLE_GOST", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 1 checks no document, yet it too has to stop without the provider.
        for (const char* mode : {"/m:0", "/m:1", "/m:3"}) {
            SCOPED_TRACE(mode);
            // /o: is given in each mode so that mode 3 doesn't end earlier with the usage error
            // 302: the switches are validated before the provider is looked for.
            const RunResult r = Run({mode, "/f:" + DocsDir(), "/o:" + Path("report.htm")}, c.env);
            // 301 % 256 = 45.
            EXPECT_EQ(r.status, 301 % 256);
            ASSERT_EQ(r.lines.size(), 4u) << r.out;
            EXPECT_EQ(r.lines[0], BaseLine(3));
            // The whole line is compared here, not just its start, so nothing may follow the fixed
            // text.
            EXPECT_EQ(r.lines[1], ExtLineHead(301));
            EXPECT_EQ(r.lines[2], "");
        }
    }
    EXPECT_FALSE(fs::exists(Path("report.htm")));
}

// ---- Mode 1: the publication date of the authority root's list --------------------------

TEST_F(ConsoleTest, ModeOnePrintsTheRootListDateOrWhatIsMissing) {
    struct Case {
        const char* name;
        bool withRoot, withRootCrl;
        std::string second;
    };
    const Case cases[] = {
        {"root with its list", true, true, "01.06.2024"},
        {"root without a list", true, false, "Нет списка отозванных сертификатов"},
        {"no root configured", false, true, "Нет корневого сертификата"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeSettings adds and overwrites files but removes none. Without this, the root's list
        // copied for the first case would still be in the cache for the second, which needs it
        // absent.
        fs::remove_all(SettingsDir());
        MakeSettings(c.withRoot, c.withRootCrl);
        const RunResult r = Run({"/m:1"});
        // A missing root or list is an answer of this mode, not a failure, so the status stays 0.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"Режим: 1", c.second})) << r.out;
    }
}

// ---- Modes 2 and 3: the report file ----------------------------------------------------

TEST_F(ConsoleTest, ModesTwoAndThreeWriteTheirReportAndEndWithZero) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* title;
    };
    // Levels 0 and 2 share a title; the default level has a title that differs from those of
    // levels 0, 2 and 3.
    const Case cases[] = {
        {"input control", {"/m:2"}, "Протокол входного контроля"},
        {"summary, default level", {"/m:3"}, "Краткий отчёт"},
        {"summary, level 0", {"/m:3", "/p:0"}, "Стандартный отчёт"},
        {"summary, level 2", {"/m:3", "/p:2"}, "Стандартный отчёт"},
        {"summary, level 3", {"/m:3", "/p:3"}, "Полный отчёт"},
    };
    MakeSettings();
    CopySample("decl_good", DocsDir());
    // A package that fails the check stands beside a good one, so a status of 0 shows that these
    // modes report on the run and not on a document's result.
    CopySample("decl_changed", DocsDir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = Path(std::string("report_") + std::to_string(&c - cases) + ".htm");
        std::vector<std::string> args = c.args;
        args.push_back("/f:" + DocsDir());
        args.push_back("/o:" + report);
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.lines.size(), 4u) << r.out;
        EXPECT_EQ(Count(r.lines, kProgress), 2);
        // The mode is taken from the first argument: "/m:3" without its first three characters is
        // "3". Each case therefore has to put /m: first.
        EXPECT_EQ(r.lines[2], "Режим: " + c.args[0].substr(3));
        EXPECT_EQ(r.lines[3], report);
        const std::string html = TempFolder::ReadFile(report);
        EXPECT_NE(html.find(W(c.title)), std::string::npos) << "report " << report;
    }
}

// ---- Silent runs, a console that cannot be written, the terminal's encoding ----------------

TEST_F(ConsoleTest, SilentRunsPrintNothingButKeepTheirExitCodes) {
    MakeSettings();
    CopySample("decl_changed", DocsDir());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Statuses as the caller sees them: 46 is 302 % 256, 45 is 301 % 256.
        int status;
    };
    const Case cases[] = {
        {"mode 0", {"/f:" + DocsDir()}, 204},
        {"mode 1", {"/m:1"}, 0},
        {"mode 2 without /o", {"/m:2", "/f:" + DocsDir()}, 46},
        {"mode 3", {"/m:3", "/f:" + DocsDir(), "/o:" + Path("silent.htm")}, 0},
        {"no provider", {"/f:" + DocsDir()}, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("/s:1");
        // The last case has the same arguments as the first, so its expected status is what
        // selects the environment without the provider.
        const EnvList env = c.status == 45 ? EnvList{{"VELT_DISABLE_GOST", "1"}} : EnvList{};
        const RunResult r = Run(args, env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
    }
    // Silence concerns the console only; the report of mode 3 is still written.
    EXPECT_TRUE(fs::exists(Path("silent.htm")));
}

// /dev/full accepts being opened but fails each write for lack of space, which gives a write error
// without filling a real disk.
TEST_F(ConsoleTest, AConsoleThatCannotBeWrittenEndsWithMinusOne) {
    MakeSettings();
    CopySample("decl_good", DocsDir());
    struct Case {
        const char* name;
        // Decides which write fails first: with a missing path there is no progress line, so the
        // final lines meet the error; with the documents folder the progress line does.
        std::string folder;
        const char* stdoutPath;
        bool readerGone;
    };
    const Case cases[] = {
        {"full device, final lines", Path("missing"), "/dev/full", false},
        {"full device, progress line", DocsDir(), "/dev/full", false},
        // A caller that stopped reading: the write fails like any other instead
        // of the process being ended without a word.
        {"pipe without reader, final lines", Path("missing"), "", true},
        {"pipe without reader, progress line", DocsDir(), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run({"/f:" + c.folder}, {}, c.stdoutPath, c.readerGone);
        // -1 cut to 8 bits. A program killed by the broken pipe's signal would give -1 here, not
        // 255, so this also proves that it ended by itself.
        EXPECT_EQ(r.status, 255);
    }
}

TEST_F(ConsoleTest, CyrillicIsReadableInAUtf8Terminal) {
    MakeSettings();
    CopySample("decl_good", DocsDir());
    const RunResult r = Run({"/f:" + DocsDir()});
    // Cyrillic text sent out unconverted in code page 1251 would not form valid UTF-8 sequences,
    // so this catches a missing conversion.
    EXPECT_TRUE(platform::text::IsValidUtf8(r.out));
    EXPECT_NE(r.out.find("Обрабатываю файл"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Документ прошёл проверку подлинности"), std::string::npos);
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << "line ends of the terminal, not of the files";
}

}  // namespace
