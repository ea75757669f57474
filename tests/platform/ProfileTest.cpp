/*
 * Checks reading, editing, listing and deleting in INI files, then the registry calls whose hives
 * are files of the same bracketed form. ProfileTest works on one ZQ.ini in a temporary folder and
 * mostly compares the whole file after an edit, so a byte changed elsewhere shows up. RegistryTest
 * redirects the hives through VELT_REGISTRY_DIR, and PackageRegistryTest adds read-only package
 * files through VELT_PACKAGE_REGISTRY_DIR. The environment belongs to the whole process, so both
 * fixtures put the earlier values back in TearDown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LockWaiter.h"
#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/Profile.h"
#include "platform/win/InternalRegistry.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryEdit.h"
#include "platform/win/RegistryKeys.h"
#include "platform/win/RegistryTree.h"
#include "platform/win/System.h"

using namespace platform::win;
namespace fs = std::filesystem;

namespace {

// Comments, odd spacing, a section without a blank line after it and a last
// line without a line end: all of it must survive edits elsewhere.
std::string SampleIni() {
    // Positions matter here: the comment and blank line that close the first section fix where an
    // added key goes, and the repeated key in the second fixes which of two equal names answers.
    // Tests search this text for literal pieces, so a change here must be carried over to them.
    return W("; настройки\r\n"
             "[ZQ]\r\n"
             "  WorkDir = /data/work  \r\n"
             "Quoted=\"  spaced  \"\r\n"
             "Single='x'\r\n"
             "Mismatch=\"x'\r\n"
             "\tNum\t=\t42\r\n"
             "Hex=0x1F\r\n"
             "Neg=-7\r\n"
             "Bad=abc\r\n"
             "Lead=12ab\r\n"
             "Empty=\r\n"
             "; конец ZQ\r\n"
             "\r\n"
             "[Другая]\r\n"
             "Ключ=Значение\r\n"
             "Ключ=Второе\r\n"
             "[Last]\r\n"
             "k=v");
}

}  // namespace

// The fixture writes no INI file itself. Tests that need one call Write first, while others rely
// on ZQ.ini being absent at the start.
class ProfileTest : public TempFolderTest {
protected:
    std::string Ini() const { return Path("ZQ.ini"); }
    void Write(const std::string& bytes) const { TempFolder::WriteFile(Ini(), bytes); }
    std::string Read() const { return TempFolder::ReadFile(Ini()); }
    // Files in the folder besides the INI file (temporary files must not stay).
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator())); }
};

TEST_F(ProfileTest, ReadsStringsWithoutCaseTrimmedAndUnquoted) {
    Write(SampleIni());
    struct Case {
        const char* name;
        std::string section, key, expected;
    };
    // The default differs from every stored value, which keeps "found but empty" apart from "not
    // found": Empty returns "", Nothing returns "default". Blanks around the value go before the
    // quotes do, so those inside the quotes survive. Quotes are removed only as a matching pair.
    const Case cases[] = {
        {"section and key without case, blanks trimmed", "zq", "WORKDIR", "/data/work"},
        {"double quotes removed, inner blanks kept", "ZQ", "Quoted", "  spaced  "},
        {"single quotes removed", "ZQ", "Single", "x"},
        {"mismatched quotes kept", "ZQ", "Mismatch", "\"x'"},
        {"tabs trimmed", "ZQ", "num", "42"},
        {"empty value", "ZQ", "Empty", ""},
        {"Cyrillic names without case", W("ДРУГАЯ"), W("ключ"), W("Значение")},
        {"first of repeated keys", W("другая"), W("Ключ"), W("Значение")},
        {"last line without line end", "LAST", "K", "v"},
        {"missing key", "ZQ", "Nothing", "default"},
        {"missing section", "None", "WorkDir", "default"},
        {"comment is no key", "ZQ", W("; конец ZQ"), "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", Ini()), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileString("ZQ", "WorkDir", "default", Path("missing.ini")), "default");
}

TEST_F(ProfileTest, ReadsIntegers) {
    Write(SampleIni());
    struct Case {
        const char* name;
        const char* key;
        int expected;
    };
    // The default -5 shows which rows found a number. Text without leading digits gives 0, not the
    // default, while an empty value does give the default, unlike the string read, which returns
    // "". Hex is 1 * 16 + 15 = 31, and 12ab stops at the first letter and gives 12.
    const Case cases[] = {
        {"decimal", "Num", 42},        {"hexadecimal", "Hex", 31},  {"negative", "Neg", -7},
        {"not a number", "Bad", 0},    {"leading digits", "Lead", 12}, {"empty value", "Empty", -5},
        {"missing key", "Nothing", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPrivateProfileInt("ZQ", c.key, -5, Ini()), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileInt("ZQ", "Num", 9, Path("missing.ini")), 9);
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
    struct Case {
        const char* name;
        std::string section, key, value;
        std::string from, to;  // the text replaced in the sample
    };
    const std::string last = W("Ключ=Второе\r\n[Last]\r\nk=v");
    // A replaced line is written anew as key=value: the blanks around it go, but the key keeps the
    // spelling in the file, so WORKDIR still yields WorkDir=/new. An added key goes before the
    // blank line that ends its section. If the last line has no line end, it gets one first;
    // otherwise the new text would run on from k=v.
    const Case cases[] = {
        {"existing key replaced in place", "zq", "WORKDIR", "/new",
         "  WorkDir = /data/work  \r\n", "WorkDir=/new\r\n"},
        {"new key after the last non-blank line of its section", "ZQ", "Added", "1",
         W("; конец ZQ\r\n\r\n"), W("; конец ZQ\r\nAdded=1\r\n\r\n")},
        {"new key in a last section without line end", "Last", "n", W("значение"),
         "k=v", W("k=v\r\nn=значение\r\n")},
        {"new section at the end", W("Новая"), "a", "b",
         "k=v", W("k=v\r\n[Новая]\r\na=b\r\n")},
        {"Cyrillic key of a repeated name: first one changes", W("Другая"), W("КЛЮЧ"), "1",
         W("Ключ=Значение\r\n"), W("Ключ=1\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the full sample again, so no row depends on the edits of the one
        // before.
        Write(SampleIni());
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, Ini()));
        std::string expected = SampleIni();
        size_t at = expected.find(c.from);
        // Catches a row whose "from" text is not in the sample; replace would throw
        // std::out_of_range at npos.
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, c.from.size(), c.to);
        EXPECT_EQ(Read(), expected);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "", Ini()), c.value);
        // The one entry is the INI file itself; a temporary file left behind would make it two.
        EXPECT_EQ(Entries(), 1u);
    }
}

TEST_F(ProfileTest, NewLinesUseCrLfInAnLfFile) {
    // Existing LF lines are not converted, so the file ends up with mixed line ends: z=3 lands
    // before the blank line with CR LF, while x=1 above it keeps its bare LF.
    Write("[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", Ini()));
    ASSERT_TRUE(WritePrivateProfileString("C", "w", "4", Ini()));
    EXPECT_EQ(Read(), "[A]\nx=1\nz=3\r\n\n[B]\ny=2\n[C]\r\nw=4\r\n");
}

// A file whose last line ends in a lone CR (cut off after it, or written by
// hand): a write gives that line only its LF, so no other line or header gains
// a stray CR that would then belong to its value or name.
TEST_F(ProfileTest, WritesAfterALastLineEndingInALoneCrChangeNoOtherLine) {
    struct Case {
        const char* name;
        std::string file, section, key, value, expected;
        std::string otherSection, otherKey, otherValue;  // read back unchanged
    };
    // Adding a full CR LF after the lone CR would leave CR CR LF, and the extra CR could then be
    // read as part of /data/zq. In the second row the header has no closing bracket, yet it still
    // counts as section ZQ and takes the new key.
    const Case cases[] = {
        {"new key after a value", "[ZQ]\r\nWorkDir=/data/zq\r", "ZQ", "ReportLevel", "2",
         "[ZQ]\r\nWorkDir=/data/zq\r\nReportLevel=2\r\n", "ZQ", "WorkDir", "/data/zq"},
        {"new key after an unclosed header", "[ZQ\r", "ZQ", "ReportLevel", "2", "[ZQ\r\nReportLevel=2\r\n",
         "ZQ", "ReportLevel", "2"},
        {"new section after a value", "[ZQ]\r\nWorkDir=/data/zq\r", "CertLurn", "0100", "Test CA 1",
         "[ZQ]\r\nWorkDir=/data/zq\r\n[CertLurn]\r\n0100=Test CA 1\r\n", "ZQ", "WorkDir", "/data/zq"},
        {"new key in an LF file", "[ZQ]\nWorkDir=/data/zq\r", "ZQ", "ReportLevel", "2",
         "[ZQ]\nWorkDir=/data/zq\r\nReportLevel=2\r\n", "ZQ", "WorkDir", "/data/zq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, Ini()));
        EXPECT_EQ(Read(), c.expected);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "", Ini()), c.value);
        EXPECT_EQ(GetPrivateProfileString(c.otherSection, c.otherKey, "", Ini()), c.otherValue);
        // Guards the header row in particular: without a bracket to end the name, a stray CR would
        // make it "ZQ\r".
        EXPECT_EQ(GetPrivateProfileSectionNames(Ini()).front(), "ZQ");
    }
}

TEST_F(ProfileTest, WritingCreatesAMissingFile) {
    ASSERT_TRUE(WritePrivateProfileString("ZQ", "Version", "11", Ini()));
    EXPECT_EQ(Read(), "[ZQ]\r\nVersion=11\r\n");
    // Writing the same value again must find the existing key and not add a second line.
    ASSERT_TRUE(WritePrivateProfileString("ZQ", "Version", "11", Ini()));
    EXPECT_EQ(Read(), "[ZQ]\r\nVersion=11\r\n");
}

TEST_F(ProfileTest, DeletesKeysAndSections) {
    Write(SampleIni());
    ASSERT_TRUE(DeletePrivateProfileKey("zq", "hex", Ini()));
    std::string expected = SampleIni();
    // Ten is the length of the erased line: eight characters for Hex=0x1F and two for CR LF.
    expected.erase(expected.find("Hex=0x1F\r\n"), 10);
    EXPECT_EQ(Read(), expected);

    ASSERT_TRUE(DeletePrivateProfileSection(W("другая"), Ini()));
    // A deleted section runs from its header up to the next header. The comment and blank line
    // above the header belong to the section before it and stay.
    size_t from = expected.find(W("[Другая]")), to = expected.find("[Last]");
    expected.erase(from, to - from);
    EXPECT_EQ(Read(), expected);

    // Deleting something that is not there counts as success and leaves the bytes alone.
    // RegDeleteTree differs: it fails when the key is not found.
    ASSERT_TRUE(DeletePrivateProfileKey("ZQ", "Missing", Ini()));
    ASSERT_TRUE(DeletePrivateProfileSection("Missing", Ini()));
    EXPECT_EQ(Read(), expected);
    ASSERT_TRUE(DeletePrivateProfileKey("ZQ", "Missing", Path("none.ini")));
    EXPECT_FALSE(fs::exists(Path("none.ini")));  // nothing to delete makes no file
}

TEST_F(ProfileTest, ListsSectionsKeysAndLines) {
    Write(SampleIni());
    // Names come back in file order and in the file's own spelling, even when the section is asked
    // for in another case. Comment lines are not listed as keys, and a section's lines include
    // both entries of a repeated key.
    EXPECT_EQ(GetPrivateProfileSectionNames(Ini()), (std::vector<std::string>{"ZQ", W("Другая"), "Last"}));
    EXPECT_EQ(GetPrivateProfileKeys("zq", Ini()),
              (std::vector<std::string>{"WorkDir", "Quoted", "Single", "Mismatch", "Num", "Hex", "Neg", "Bad",
                                        "Lead", "Empty"}));
    EXPECT_EQ(GetPrivateProfileSection(W("Другая"), Ini()),
              (std::vector<std::string>{W("Ключ=Значение"), W("Ключ=Второе")}));
    EXPECT_TRUE(GetPrivateProfileSection("None", Ini()).empty());
    EXPECT_TRUE(GetPrivateProfileSectionNames(Path("missing.ini")).empty());
}

// The settings program and the checkers write one INI file at the same time:
// each edit is a read, a change and a replacement, and none may undo another's.
TEST_F(ProfileTest, WritersInSeveralProcessesLoseNoKey) {
    // Every process writes key names of its own, 8 * 25 = 200 in all, so a missing key can only
    // mean that a write failed or that one process replaced the file with a copy read before
    // another's edit.
    constexpr int kWriters = 8, kKeys = 25;
    Write("[ZQ]\r\n");
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // A gtest failure recorded in the child would not reach the parent, so the child reports
        // through its exit code. It leaves with _exit, which keeps it from running the remaining
        // tests or the exit handlers copied from the parent.
        if (child == 0) {
            bool ok = true;
            // The write stands before "&& ok", so a failed write is remembered but does not skip
            // the ones after it.
            for (int k = 0; k < kKeys; ++k)
                ok = WritePrivateProfileString("ZQ", "w" + std::to_string(w) + "k" + std::to_string(k),
                                               std::to_string(w * 100 + k), Ini()) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a
        // child killed by a signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(GetPrivateProfileKeys("ZQ", Ini()).size(), size_t(kWriters * kKeys));
    // The value encodes both numbers and stays unique because k is below 100: w3k7 holds 307. A
    // value stored under the wrong key would therefore be noticed.
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(GetPrivateProfileInt("ZQ", "w" + std::to_string(w) + "k" + std::to_string(k), -1, Ini()),
                      w * 100 + k);
    EXPECT_EQ(Entries(), 1u);  // no temporary file left
}

// A program stopped while it holds the file's update lock is waited for only up
// to the bound: the write fails with the lock timeout and changes nothing; once
// the holder is gone the same write goes through.
TEST_F(ProfileTest, AStoppedHolderOfTheUpdateLockIsWaitedForOnlyUpToTheBound) {
    Write("[ZQ]\r\nkept=1\r\n");
    lock_test::StoppedHolder holder(Dir());  // the update lock is the folder's
    // If the helper did not hold the lock, the write below would simply succeed and the test would
    // say nothing about waiting.
    ASSERT_TRUE(holder.Holds());
    SetLockWaitBound(std::chrono::milliseconds(200));
    // Clearing the code first shows that the timeout reported below comes from this write and not
    // from an earlier call.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("ZQ", "new", "2", Ini()));
    EXPECT_EQ(GetLastError(), kErrorLockTimeout);
    EXPECT_EQ(Read(), "[ZQ]\r\nkept=1\r\n");
    EXPECT_EQ(Entries(), 1u);  // no temporary file left

    holder.Kill();
    EXPECT_TRUE(WritePrivateProfileString("ZQ", "new", "2", Ini()));
    EXPECT_EQ(Read(), "[ZQ]\r\nkept=1\r\nnew=2\r\n");
    SetLockWaitBound(std::chrono::milliseconds(-1));
}

TEST_F(ProfileTest, UnwritablePlacesFailWithTheLastError) {
    SetLastError(0);
    // The write creates a missing file but not a missing folder.
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "c", Path("missing/ZQ.ini")));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(fs::exists(Path("missing")));

    // Here a plain file stands where the path needs a folder. Just some error code is asked for,
    // not a particular one.
    TempFolder::WriteFile(Path("plain"), "x");
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "c", Path("plain/ZQ.ini")));
    EXPECT_NE(GetLastError(), 0u);

    Write("[A]\r\nb=old\r\n");
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file, so the writer has to respect the file's own read-only mode. This test does not
    // skip for the superuser, so the refusal has to hold there as well.
    ASSERT_EQ(::chmod(Ini().c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "new", Ini()));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_EQ(Read(), "[A]\r\nb=old\r\n");
    EXPECT_EQ(Entries(), 2u);  // the INI file and "plain", no temporary file left
}

TEST_F(ProfileTest, ReadOnlyFolderFailsForOrdinaryUsers) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    Write("[A]\r\nb=old\r\n");
    // Mode 0555 stops new entries in the folder, and with them any temporary file for the
    // replacement. The mode is set back before the last check, because entries cannot be removed
    // from the folder without write permission either.
    ASSERT_EQ(::chmod(Dir().c_str(), 0555), 0);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "new", Ini()));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    ::chmod(Dir().c_str(), 0755);
    EXPECT_EQ(Read(), "[A]\r\nb=old\r\n");
}

TEST_F(ProfileTest, RefusesTextThatWouldBreakTheFile) {
    Write(SampleIni());
    struct Case {
        const char* name;
        std::string section, key, value;
    };
    // Each of these would change the structure of the file if written as it is. The first value
    // would add a section of its own, and a key "a=b" with value 1 would become the line a=b=1,
    // which can read back as key a.
    const Case cases[] = {
        {"line break in a value", "ZQ", "WorkDir", "x\r\n[Evil]\r\ny=1"},
        {"line break in a key", "ZQ", "a\nb", "1"},
        {"equals sign in a key", "ZQ", "a=b", "1"},
        {"bracket in a section", "a]b", "k", "1"},
        {"empty key", "ZQ", "", "1"},
        {"empty section", "", "k", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, Ini()));
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
        // The refusal must come before anything is written, so the file still equals the sample
        // byte for byte.
        EXPECT_EQ(Read(), SampleIni());
    }
}

// The folder "reg" is only named here, not created. Tests that lay out a hive by hand create it
// first, and the write test relies on the write to make it.
class RegistryTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* old = std::getenv("VELT_REGISTRY_DIR");
        // Kept apart from the text so that a variable set to an empty string is restored as empty,
        // not removed.
        hadOld_ = old != nullptr;
        // Copied before setenv runs, since the pointer from getenv may no longer be valid once the
        // variable changes.
        if (hadOld_) old_ = old;
        ::setenv("VELT_REGISTRY_DIR", Path("reg").c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) ::setenv("VELT_REGISTRY_DIR", old_.c_str(), 1);
        else ::unsetenv("VELT_REGISTRY_DIR");
        TempFolderTest::TearDown();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(RegistryTest, ReadsTheHiveFileNamedByTheEnvironment) {
    EXPECT_EQ(RegistryFile(Hive::LocalMachine), Path("reg/HKLM.reg"));
    EXPECT_EQ(RegistryFile(Hive::CurrentUser), Path("reg/HKCU.reg"));
    fs::create_directory(Path("reg"));
    TempFolder::WriteFile(Path("reg/HKLM.reg"), W("[Software\\Lomax]\r\npath=\"/opt/Ломакс/\"\r\n[Empty\\Key]\r\n"));

    std::string value;
    ASSERT_TRUE(RegReadString(Hive::LocalMachine, "SOFTWARE\\Lomax", "Path", value));
    EXPECT_EQ(value, W("/opt/Ломакс/"));
    // Backslashes around the key path are ignored, and key and value names are compared without
    // case.
    ASSERT_TRUE(RegReadString(Hive::LocalMachine, "\\Software\\Lomax\\", "path", value));
    EXPECT_FALSE(RegReadString(Hive::LocalMachine, "Software\\Lomax", "other", value));
    EXPECT_FALSE(RegReadString(Hive::LocalMachine, "Software\\Other", "path", value));
    EXPECT_FALSE(RegReadString(Hive::CurrentUser, "Software\\Lomax", "path", value));
    // A header with no values under it is enough for a key to exist.
    EXPECT_TRUE(RegKeyExists(Hive::LocalMachine, "empty\\key"));
    EXPECT_FALSE(RegKeyExists(Hive::LocalMachine, "Software\\Microsoft"));
}

TEST_F(RegistryTest, WritesCreateTheHive) {
    // Neither the folder nor the hive file exists yet, so this one call has to make both.
    ASSERT_TRUE(RegWriteString(Hive::CurrentUser, "Software\\Velt", "Last", W("Проверка")));
    EXPECT_EQ(TempFolder::ReadFile(Path("reg/HKCU.reg")), W("[Software\\Velt]\r\nLast=Проверка\r\n"));
    std::string value;
    ASSERT_TRUE(RegReadString(Hive::CurrentUser, "software\\velt", "LAST", value));
    EXPECT_EQ(value, W("Проверка"));
    EXPECT_FALSE(RegWriteString(Hive::CurrentUser, "Software\\Velt", "Bad", "a\nb"));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

// The keys installed packages ship beside the machine hive: read under it,
// never written. Two package files in a Cyrillic folder, named so that their
// order matters, and a machine hive of the user's own.
class PackageRegistryTest : public RegistryTest {
protected:
    // The base set-up runs first because it redirects the machine hive, and TearDown undoes the
    // two in reverse order. This class has its own hadOld_ and old_, separate from the private
    // pair of the base, since each pair saves a different variable.
    void SetUp() override {
        RegistryTest::SetUp();
        const char* old = std::getenv("VELT_PACKAGE_REGISTRY_DIR");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        ::setenv("VELT_PACKAGE_REGISTRY_DIR", tmp.Disk("пакет/registry").c_str(), 1);
        // Disk gives the name for the environment, while Child gives the 1251 text that registry
        // reads return, so expected paths are built from this one.
        packageFolder_ = tmp.Child("пакет/registry");
        // Class {1} stands in both files with different paths, which shows that a-controls.reg
        // answers before b-other.reg; {3} is only in the second file.
        tmp.MakeFile("пакет/registry/a-controls.reg",
                     "[Software\\Classes\\CLSID\\{1}\\InprocServer32]\r\n"
                     "@=$ORIGIN/../tavra.so\r\nThreadingModel=Apartment\r\n"
                     "[Software\\Classes\\CLSID\\{1}\\ToolboxBitmap32]\r\n@=$ORIGIN/../tavra.so, 1\r\n"
                     "[Software\\Classes\\CLSID\\{2}\\InprocServer32]\r\n@=$ORIGIN/../tabs.so\r\n"
                     "[Software\\Classes\\TypeLib\\{L}\\1.0]\r\n@=TAVRALib\r\n"
                     "[Software\\Classes\\TypeLib\\{L}\\1.0\\HELPDIR]\r\n@=$ORIGIN/..\r\n"
                     "[Software\\Lomax]\r\npath=$ORIGINAL/x\r\nhere=$ORIGIN\r\n");
        tmp.MakeFile("пакет/registry/b-other.reg",
                     "[Software\\Classes\\CLSID\\{1}\\InprocServer32]\r\n@=/elsewhere/tavra.so\r\n"
                     "[Software\\Classes\\CLSID\\{3}\\InprocServer32]\r\n@=$ORIGIN/./wnd.so\r\n");
        tmp.MakeFile("пакет/registry/notes.txt", "[Software\\Classes\\CLSID\\{4}]\r\n@=not read\r\n");
        // A folder with the right ending must not be taken for a package file or stop the real
        // ones from being read.
        tmp.MakeDir("пакет/registry/folder.reg");
    }
    void TearDown() override {
        if (hadOld_) ::setenv("VELT_PACKAGE_REGISTRY_DIR", old_.c_str(), 1);
        else ::unsetenv("VELT_PACKAGE_REGISTRY_DIR");
        RegistryTest::TearDown();
    }
    // The name "@" stands for the key's default value. Returning "(absent)" instead of an empty
    // string lets a table row expect a missing value and tells it apart from an empty one.
    std::string Read(const std::string& key, const std::string& name = "@") {
        std::string value;
        return RegReadString(Hive::LocalMachine, key, name, value) ? value : "(absent)";
    }
    std::string PackageBytes() {
        return tmp.Read("пакет/registry/a-controls.reg") + "|" + tmp.Read("пакет/registry/b-other.reg");
    }

    std::string packageFolder_;  // 1251

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(PackageRegistryTest, PathsInPackageValuesAreTakenFromTheFilesFolder) {
    // The marker $ORIGIN stands for the folder of the package file itself, so "$ORIGIN/.." is this
    // parent folder and "$ORIGIN/../tavra.so, 1" becomes its path plus "/tavra.so, 1", with the
    // suffix kept.
    const std::string parent = tmp.Child("пакет");
    EXPECT_EQ(PackageRegistryFolder(), packageFolder_);
    struct Case {
        const char* key;
        const char* name;
        std::string want;
    } cases[] = {
        {"Software\\Classes\\CLSID\\{1}\\InprocServer32", "@", parent + "/tavra.so"},
        {"software\\classes\\clsid\\{1}\\inprocserver32", "ThreadingModel", "Apartment"},
        {"Software\\Classes\\CLSID\\{1}\\ToolboxBitmap32", "@", parent + "/tavra.so, 1"},
        {"Software\\Classes\\TypeLib\\{L}\\1.0\\HELPDIR", "@", parent},
        // The first file that has the key answers; the later file adds keys.
        {"Software\\Classes\\CLSID\\{2}\\InprocServer32", "@", parent + "/tabs.so"},
        {"Software\\Classes\\CLSID\\{3}\\InprocServer32", "@", packageFolder_ + "/wnd.so"},
        // Only "$ORIGIN" as a whole word is a path; other values stay as written.
        {"Software\\Lomax", "path", "$ORIGINAL/x"},
        {"Software\\Lomax", "here", packageFolder_},
        {"Software\\Classes\\TypeLib\\{L}\\1.0", "@", "TAVRALib"},
        // Files other than "*.reg" are not package data.
        {"Software\\Classes\\CLSID\\{4}", "@", "(absent)"},
        {"Software\\Classes\\CLSID\\{2}\\InprocServer32", "ThreadingModel", "(absent)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        EXPECT_EQ(Read(c.key, c.name), c.want);
    }
    // The user's own hive has no package data.
    std::string value;
    EXPECT_FALSE(RegReadString(Hive::CurrentUser, "Software\\Classes\\CLSID\\{2}\\InprocServer32", "@", value));
    EXPECT_FALSE(RegKeyExists(Hive::CurrentUser, "Software\\Classes\\CLSID\\{2}\\InprocServer32"));
}

// Calls the resolver with a fixed folder, so no files are needed. The folder has four levels, and
// five steps up stop at the root, giving /x.so. Only steps directly after $ORIGIN are worked out:
// "./a/../b.so" drops the leading dot but keeps "a/../b.so" as written. The marker counts only at
// the start of a value and as a whole word, and "..x" is an ordinary name.
TEST(PackageRegistryValues, OriginStepsUpAndStaysPut) {
    struct Case {
        const char* value;
        const char* want;
    } cases[] = {
        {"$ORIGIN", "/usr/lib/veltzq/registry"},
        {"$ORIGIN/..", "/usr/lib/veltzq"},
        {"$ORIGIN/../tavra.so", "/usr/lib/veltzq/tavra.so"},
        {"$ORIGIN/../../../../../x.so", "/x.so"},
        {"$ORIGIN/./a/../b.so", "/usr/lib/veltzq/registry/a/../b.so"},
        {"$ORIGIN/..x", "/usr/lib/veltzq/registry/..x"},
        {"$ORIGINAL", "$ORIGINAL"},
        {"x$ORIGIN/..", "x$ORIGIN/.."},
        {"/abs/tavra.so", "/abs/tavra.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(internal::ResolvePackageValue(c.value, "/usr/lib/veltzq/registry"), c.want);
    }
}

TEST_F(PackageRegistryTest, AMachineHiveKeyHidesThePackagesKey) {
    fs::create_directory(Path("reg"));
    // The user's own build of a packaged class, and a key the packages lack.
    TempFolder::WriteFile(Path("reg/HKLM.reg"), "[Software\\Classes\\CLSID\\{1}\\InprocServer32]\r\n"
                                                 "@=/home/u/tavra.so\r\n"
                                                 "[Software\\Classes\\CLSID\\{9}\\InprocServer32]\r\n"
                                                 "@=/home/u/own.so\r\n");
    EXPECT_EQ(Read("Software\\Classes\\CLSID\\{1}\\InprocServer32"), "/home/u/tavra.so");
    // The whole key is the machine hive's: its missing values are not taken from the package.
    EXPECT_EQ(Read("Software\\Classes\\CLSID\\{1}\\InprocServer32", "ThreadingModel"), "(absent)");
    EXPECT_EQ(Read("Software\\Classes\\CLSID\\{1}\\ToolboxBitmap32"), tmp.Child("пакет") + "/tavra.so, 1");
    EXPECT_EQ(Read("Software\\Classes\\CLSID\\{9}\\InprocServer32"), "/home/u/own.so");

    // RegKeyExists looks at the machine hive and the packages, RegHiveHasKey at the hive file
    // alone, so the two differ for a key that only a package holds.
    EXPECT_TRUE(RegKeyExists(Hive::LocalMachine, "Software\\Classes\\CLSID\\{2}\\InprocServer32"));
    EXPECT_FALSE(RegHiveHasKey(Hive::LocalMachine, "Software\\Classes\\CLSID\\{2}\\InprocServer32"));
    // In the list below, {1} and {9} come from the hive and {2} and {3} from the packages; {1} is
    // in both and is listed once. {4} is missing because it stands only in notes.txt.
    EXPECT_TRUE(RegHiveHasKey(Hive::LocalMachine, "Software\\Classes\\CLSID\\{9}\\InprocServer32"));
    // Subkeys: the machine hive's first, then the packages', each once.
    EXPECT_EQ(RegSubKeyNames(Hive::LocalMachine, "Software\\Classes\\CLSID"),
              (std::vector<std::string>{"{1}", "{9}", "{2}", "{3}"}));
}

TEST_F(PackageRegistryTest, WritesAndDeletionsNeverReachThePackageData) {
    // Taken before the first edit and compared after the later ones, so any change to a package
    // file shows.
    const std::string before = PackageBytes();
    const std::string key = "Software\\Classes\\CLSID\\{2}\\InprocServer32";
    // Removing a key that only the packages hold finds nothing to remove.
    SetLastError(0);
    EXPECT_FALSE(RegDeleteTree(Hive::LocalMachine, "Software\\Classes\\CLSID\\{2}"));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    // Inside the edit only the hive's own content is visible, so the packaged key does not exist
    // there. Deleting Software\Classes then has nothing to remove, and the edit as a whole still
    // succeeds.
    ASSERT_TRUE(EditRegistry(Hive::LocalMachine, [&](RegistryEdit& reg) {
        EXPECT_FALSE(reg.KeyExists(key));
        reg.DeleteTree("Software\\Classes");
    }));
    EXPECT_EQ(Read(key), tmp.Child("пакет") + "/tabs.so");

    // A write lands in the machine hive, which then answers for that key.
    ASSERT_TRUE(RegWriteString(Hive::LocalMachine, key, "@", "/home/u/tabs.so"));
    EXPECT_EQ(Read(key), "/home/u/tabs.so");
    EXPECT_EQ(PackageBytes(), before);
    // Taking the user's key away shows the package's again.
    ASSERT_TRUE(RegDeleteTree(Hive::LocalMachine, "Software\\Classes\\CLSID\\{2}"));
    EXPECT_EQ(Read(key), tmp.Child("пакет") + "/tabs.so");
    EXPECT_EQ(PackageBytes(), before);
}

TEST(PackageRegistryDefaults, PackageDataLiesBesideThisLibrary) {
    const char* old = std::getenv("VELT_PACKAGE_REGISTRY_DIR");
    // The value is copied before unsetenv, after which the old pointer may no longer be used.
    std::string saved = old ? old : "";
    ::unsetenv("VELT_PACKAGE_REGISTRY_DIR");
    const std::string folder = PackageRegistryFolder();
    // Restored before the checks, because a failing ASSERT returns at once and would leave the
    // variable unset for later tests. If it was not set before, it simply stays unset.
    if (old) ::setenv("VELT_PACKAGE_REGISTRY_DIR", saved.c_str(), 1);
    // Makes the subtraction below valid: "/registry" has nine characters, and with a shorter
    // folder size() - 9 would wrap round to a huge number.
    ASSERT_GT(folder.size(), std::string("/registry").size());
    EXPECT_EQ(folder.substr(folder.size() - 9), "/registry");
    // The folder's parent holds the registry layer's own library.
    EXPECT_TRUE(FileExists(folder.substr(0, folder.size() - 9) + "/libplatform_win.so")) << folder;
}

TEST(RegistryDefaults, HivesLiveInTheSystemAndUserFolders) {
    const char* old = std::getenv("VELT_REGISTRY_DIR");
    std::string saved = old ? old : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    std::string savedConfig = oldConfig ? oldConfig : "";
    ::unsetenv("VELT_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
    // Just the names are compared; nothing is read from or written to these places. The user hive
    // follows XDG_CONFIG_HOME, while the machine hive has a fixed folder.
    EXPECT_EQ(RegistryFile(Hive::LocalMachine), "/etc/velt/HKLM.reg");
    EXPECT_EQ(RegistryFile(Hive::CurrentUser), "/home/u/.cfg/velt/HKCU.reg");
    // The checks above are EXPECTs, which do not return, so these lines run even after a failure.
    // VELT_REGISTRY_DIR was removed, so it needs setting only if it existed; XDG_CONFIG_HOME was
    // overwritten, so it must be removed again if it was not set before.
    if (old) ::setenv("VELT_REGISTRY_DIR", saved.c_str(), 1);
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}
