/*
 * Tests how inspection lists are found, read and loaded. Two free functions are tested alone: one
 * strips the header from a list, the other reads the date in a list file's first line. The fixture
 * then sets up a work folder and a second folder named in the registry, and the configuration
 * picks the newest dated file from both, reads its entries and fills its two lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestUtil.h"
#include "Velt.Sys/InspectionLists.h"
#include "Velt.Sys.Rtl/StrArray.h"

namespace {

std::vector<std::string> Items(const CStrArray& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetString(i));
    return out;
}

TEST(CertListHeader, RemovesTheHeaderAndNamesTheList) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string listName;
        std::vector<std::string> rest;
    };
    // Header lines are taken from the top, and their kinds must keep their order. With "Date: d"
    // before "Title:t" the date is used, but the title comes too late and stays as an entry, so
    // the name is " от d". A repeated kind replaces the earlier one, and reading stops at the
    // first ordinary line, so a later "Title:" is data.
    const std::vector<Case> cases = {
        {"full header",
         {"Format 1", "Title:Inspections", "Date: 01.02.2024", "Count: 2", "", "", "AAA", "BBB"},
         W("Inspections от 01.02.2024"),
         {"AAA", "BBB"}},
        {"the last of a kind counts",
         {"Title:First", "Title:Second", "Date: x", "CCC"},
         W("Second от x"),
         {"CCC"}},
        {"no header", {"AAA", "Title:late"}, W(" от "), {"AAA", "Title:late"}},
        {"case counts", {"title:x", "AAA"}, W(" от "), {"title:x", "AAA"}},
        {"a kind out of order stays", {"Date: d", "Title:t", "AAA"}, W(" от d"), {"Title:t", "AAA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrArray lines;
        for (const auto& line : c.lines) lines.Add(line);
        // The header is removed from the list passed in, so the rest is checked in the same
        // object.
        EXPECT_EQ(ParseCertListHeader(&lines), c.listName);
        EXPECT_EQ(Items(lines), c.rest);
    }
}

TEST(ListFileDate, OnlyAnElevenCharacterLineWithAValidDate) {
    struct Case {
        const char* line;
        bool valid;
        int date;
    };
    // A valid line is "#" and a ten-character date, read as a number in year, month, day order:
    // "#01.02.2024" gives 20240201. The day must exist, so 29 February passes for 2024 and fails
    // for 2023. "01.01.2024x" has the right length but no "#".
    const Case cases[] = {
        {"#01.02.2024", true, 20240201}, {"#29.02.2024", true, 20240229}, {"#29.02.2023", false, 0},
        {"#32.01.2024", false, 0},       {"#01.13.2024", false, 0},       {"#01.01.2024x", false, 0},
        {"01.01.2024x", false, 0},       {"#01-01-2024", false, 0},       {"#", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int date = 0;
        EXPECT_EQ(ParseListFileDate(c.line, date), c.valid);
        // The date is compared only when the line is valid. The test demands nothing of it
        // otherwise.
        if (c.valid) {
            EXPECT_EQ(date, c.date);
        }
    }
}

class InspectionListsTest : public ConfigTest {
protected:
    void SetUp() override {
        // The base class must run first, since it prepares the sandbox that these settings and
        // registry files belong to.
        ConfigTest::SetUp();
        WriteIni("[ZQ]\r\nVersion=11\r\nWorkDir=" + tmp.Path() + "/work/\r\n");
        WriteRegistry("[Software\\Lomax]\r\npath=" + tmp.Path() + "/lomax/\r\n");
    }
    std::string Work(const std::string& name) const { return tmp.Path() + "/work/" + name; }
    std::string Lomax(const std::string& name) const { return tmp.Path() + "/lomax/" + name; }
};

TEST_F(InspectionListsTest, TheNewestDateWinsAndTheWorkFolderFirst) {
    // Files a and b carry the same date, so the work folder decides for a. The others must lose:
    // one is older, one has day 32, one has text after the date, and one does not match the mask.
    TempFolder::WriteFile(Work("Lurn_CertsInn_a.txt"), "#01.02.2024\r\n111\r\n");
    TempFolder::WriteFile(Lomax("Lurn_CertsInn_b.txt"), "#01.02.2024\r\n222\r\n");
    TempFolder::WriteFile(Lomax("Lurn_CertsInn_old.txt"), "#15.01.2024\r\n333\r\n");
    TempFolder::WriteFile(Work("Lurn_CertsInn_bad.txt"), "#32.01.2030\r\n444\r\n");
    TempFolder::WriteFile(Work("Lurn_CertsInn_long.txt"), "#01.01.2030 x\r\n555\r\n");
    TempFolder::WriteFile(Work("Lurn_CertsSha1_x.txt"), "#01.01.2030\r\n666\r\n");
    auto config = Make();
    EXPECT_EQ(config->FindNewestListFile("Lurn_CertsInn_*.txt"), Work("Lurn_CertsInn_a.txt"));

    // One day newer, so it wins although it is outside the work folder. The spaces around the date
    // are ignored, and the same configuration object finds the file, so the search is made anew on
    // each call.
    TempFolder::WriteFile(Lomax("Lurn_CertsInn_c.txt"), "  #02.02.2024  \r\n777\r\n");
    EXPECT_EQ(config->FindNewestListFile("Lurn_CertsInn_*.txt"), Lomax("Lurn_CertsInn_c.txt"));
    EXPECT_EQ(config->FindNewestListFile("Lurn_CertsNone_*.txt"), "");
}

TEST_F(InspectionListsTest, ListFileEntries) {
    TempFolder::WriteFile(Work("list.txt"), "#01.02.2024\r\n 333 \r\n# comment\r\n\r\n111\r\nbbb\r\nBBB\r\n");
    auto config = Make();
    CStrArray list;
    // Sorting and dropping duplicates are set on the list by the caller. They put 111 before 333
    // and drop BBB, which equals bbb when case is ignored. Comment lines, blank lines and outer
    // spaces are handled by the loader.
    list.SetSortMode(CStrArray::smString);
    list.DuplicateRule = CStrArray::dupIgnore;
    config->LoadListFile(Work("list.txt"), &list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"111", "333", "bbb"}));

    // Neither call clears the list or adds to it, so the three entries remain. The missing file is
    // reported in the log only.
    config->LoadListFile("", &list);
    config->LoadListFile(Work("missing.txt"), &list);
    EXPECT_EQ(list.Count(), 3);
    const std::string log = TempFolder::ReadFile(config->GetLogFileName());
    const std::string missing = Work("missing.txt");
    EXPECT_NE(log.find(W("Ошибка при получении списка из файла: [") + missing + W("] [Файл не найден: [") + missing +
                       "]]"),
              std::string::npos)
        << log;
}

TEST_F(InspectionListsTest, LoadingReplacesBothLists) {
    TempFolder::WriteFile(Work("Lurn_CertsInn_1.txt"), "#01.02.2024\r\n7700000001\r\n7700000002\r\n");
    TempFolder::WriteFile(Lomax("Lurn_CertsSha1_1.txt"), "#01.02.2024\r\nAABBCC\r\n");
    auto config = Make();
    // These entries must be gone afterwards: loading replaces the contents and does not add to
    // them.
    config->InspectionInnList.Add("old");
    config->InspectionSha1List.Add("old");
    config->LoadInspectionLists();
    EXPECT_EQ(Items(config->InspectionInnList), (std::vector<std::string>{"7700000001", "7700000002"}));
    EXPECT_EQ(Items(config->InspectionSha1List), (std::vector<std::string>{"AABBCC"}));
}

}  // namespace
