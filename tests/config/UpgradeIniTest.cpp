/*
 * Checks the step-by-step upgrade of the INI, which runs while a configuration object is
 * constructed and ends at version 11. A test writes an INI with some starting version, or none,
 * calls Make, and then looks at the file and at the root lists loaded from it. The starting
 * version decides which steps run, so the expected key counts depend on it. IsRootKey checks the
 * form of the certificate keys that the steps write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ConfigTestUtil.h"
#include "platform/win/Profile.h"

namespace {

namespace win = platform::win;

// Digits are accepted with either flag, and the flags say which letter case may join them. Empty
// text is refused, although the loop alone would let it pass.
bool IsHex(const std::string& text, bool upper, bool lower) {
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool up = c >= 'A' && c <= 'F';
        const bool low = c >= 'a' && c <= 'f';
        if (!(digit || (upper && up) || (lower && low))) return false;
    }
    return !text.empty();
}

// A serial number of 20, 22, 32 or 34 digits, or "@" and a 40-digit upper-case thumbprint.
bool IsRootKey(const std::string& key) {
    if (key.size() == 41 && key[0] == '@') return IsHex(key.substr(1), true, false);
    const size_t n = key.size();
    // The two cases are tried separately so that a key mixing them, such as one with both "A" and
    // "b", fails both calls. A single call with both flags set would accept it.
    return (n == 20 || n == 22 || n == 32 || n == 34) && (IsHex(key, true, false) || IsHex(key, false, true));
}

std::vector<std::string> Keys(const std::string& section, const std::string& ini) {
    return win::GetPrivateProfileKeys(section, ini);
}

TEST_F(ConfigTest, NewInstallationGetsEveryStep) {
    auto config = Make();
    const std::string ini = IniPath();
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "Version", "", ini), "11");
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "CertLurnUrl", "", ini), CQRBAppConfig::DefaultCertLurnUrl());
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "CertLurnCrlUrl", "", ini), CQRBAppConfig::DefaultCertLurnCrlUrl());
    // The default "none" tells a missing key from an empty one: the upgrade does not write
    // CrossP7BUrl. The three keys counted next are Version and the two addresses checked above.
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "CrossP7BUrl", "none", ini), "none");
    EXPECT_EQ(Keys("ZQ", ini).size(), 3u);

    const std::vector<std::string> lurn = Keys("CertLurn", ini);
    const std::vector<std::string> spec = Keys("CertLurnSpec", ini);
    const std::vector<std::string> korvel = Keys("CertKorvel", ini);
    EXPECT_EQ(lurn.size(), 15u);
    EXPECT_EQ(spec.size(), 6u);
    EXPECT_EQ(korvel.size(), 10u);
    // The lists in memory match the file, so the settings are loaded after the upgrade has written
    // its keys.
    EXPECT_EQ(config->LurnRoots.Count(), 15);
    EXPECT_EQ(config->LurnSpecRoots.Count(), 6);
    EXPECT_EQ(config->KorvelRoots.Count(), 10);

    // Every key has one of the two forms, every display name is set, and the
    // special entries are also authority roots with the same name.
    std::set<std::string> all;
    for (const auto& [section, keys] : {std::pair{"CertLurn", lurn}, {"CertLurnSpec", spec}, {"CertKorvel", korvel}}) {
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(IsRootKey(key));
            EXPECT_FALSE(win::GetPrivateProfileString(section, key, "", ini).empty());
            all.insert(std::string(section) + "/" + key);
        }
    }
    // The section name is part of each entry, so a root listed in both CertLurn and CertLurnSpec
    // counts twice: 15 + 6 + 10 = 31.
    EXPECT_EQ(all.size(), 31u);
    for (const std::string& key : spec) {
        // A special key missing from CertLurn would read as an empty string here and differ from
        // its name, which the loop above found to be non-empty.
        EXPECT_EQ(win::GetPrivateProfileString("CertLurn", key, "", ini),
                  win::GetPrivateProfileString("CertLurnSpec", key, "", ini));
    }
    const std::vector<std::string> names = {W("Казначейство России"), W("Федеральное казначейство")};
    for (const std::string& key : spec) {
        const std::string name = win::GetPrivateProfileString("CertLurnSpec", key, "", ini);
        EXPECT_TRUE(name == names[0] || name == names[1]) << key;
    }
}

// Starting at 9, the steps 9 to 10 and 10 to 11 run. They add five roots to both CertLurn and
// CertLurnSpec and none to CertKorvel, and they write the address as well.
TEST_F(ConfigTest, VersionNineRunsOnlyTheLastTwoSteps) {
    WriteIni("[ZQ]\r\nVersion=9\r\n");
    auto config = Make();
    const std::string ini = IniPath();
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "Version", "", ini), "11");
    EXPECT_EQ(Keys("CertLurn", ini).size(), 5u);
    EXPECT_EQ(Keys("CertLurnSpec", ini).size(), 5u);
    EXPECT_EQ(Keys("CertKorvel", ini).size(), 0u);
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "CertLurnUrl", "", ini), CQRBAppConfig::DefaultCertLurnUrl());
}

// A version of -1 is not treated like a missing one, which would run every step. The file must
// stay the same to the byte, and with no roots in it the list stays empty.
TEST_F(ConfigTest, CurrentLaterOrNegativeVersionsRunNothing) {
    for (const char* version : {"11", "12", "-1"}) {
        SCOPED_TRACE(version);
        const std::string text = std::string("[ZQ]\r\nVersion=") + version + "\r\n";
        WriteIni(text);
        auto config = Make();
        EXPECT_EQ(ReadIni(), text);
        EXPECT_EQ(config->LurnRoots.Count(), 0);
    }
}

TEST_F(ConfigTest, TheFirstStepRemovesTheOldSingleRootKeys) {
    WriteIni("[ZQ]\r\nCertLurnCommonName=a\r\nWorkDir=\r\nCertLurnSerialNumber=b\r\nCertKorvelCommonName=c\r\n");
    auto config = Make();
    const std::vector<std::string> zq = Keys("ZQ", IniPath());
    // The INI has no Version, so the upgrade starts from the first step. WorkDir keeps its place
    // even though its value is empty, and the new keys follow it in the order they were first
    // written.
    EXPECT_EQ(zq, (std::vector<std::string>{"WorkDir", "Version", "CertLurnUrl", "CertLurnCrlUrl"}));
}

TEST_F(ConfigTest, AnIniThatCannotBeWrittenFailsTheConstruction) {
    const std::string text = "[ZQ]\r\nVersion=5\r\n";
    WriteIni(text);
    // Only the write permission is taken away, so the version can still be read and the upgrade
    // starts, then fails at its first write.
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    try {
        Make();
        FAIL() << "constructed";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + IniPath());
    }
    // The failed attempt leaves the text as it was, with Version=5, which is what lets the next
    // construction resume from there.
    EXPECT_EQ(ReadIni(), text);

    // Writable again: the upgrade goes on from where it stood.
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    auto config = Make();
    EXPECT_EQ(win::GetPrivateProfileString("ZQ", "Version", "", IniPath()), "11");
    // A new installation ends with ten of these roots, so the other four come from the steps
    // before version 5.
    EXPECT_EQ(config->KorvelRoots.Count(), 3 + 1 + 2);  // steps 5->6, 7->8 and 8->9
}

}  // namespace
