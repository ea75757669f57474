/*
 * Pins the protocol texts built from check results and the rules for writing them to disk. The
 * Build functions take the results, and where needed a time, and their output is compared in full
 * or by a telling part. The Write functions run in a sandbox under a fixed clock, so file names
 * are predictable. They choose a folder, write the file and report in three ways: true when
 * written, false when there is nowhere to write, and an exception when writing fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Records.h"
#include "TestUtil.h"
#include "config/ConfigTestUtil.h"
#include "engine/check/ProtocolFiles.h"
#include "platform/win/Exception.h"

namespace fs = std::filesystem;

namespace {

TEST(XmlProtocol, TwoRecordsByteExact) {
    SampleRun run;
    AddTwoRecords(run);
    EXPECT_EQ(BuildXmlProtocol(run.results, ProtocolNow()), W(kTwoRecordsXml));
}

// An empty run still produces the whole skeleton, with zero counts and an empty collection.
TEST(XmlProtocol, NoRecords) {
    SampleRun run;
    EXPECT_EQ(U(BuildXmlProtocol(run.results, ProtocolNow())),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?><protocol><checkDate>2024.03.05, 10:11:12"
              "</checkDate><documentCount>0</documentCount><summaryResult><success>0</success><delay>0</delay>"
              "<error>0</error><unknown>0</unknown></summaryResult><checkResultCollection></checkResultCollection>"
              "</protocol>");
}

// Four successes, three errors, two unknown, one delay and one record stopped at
// the input control: every count differs, so a swapped count shows.
void AddCountedRecords(SampleRun& run) {
    struct Codes {
        uint8_t code;
        int16_t code2;
        int times;
    };
    // Success is 3 + 1 = 4 and error is 2 + 1 = 3. Unknown is the 0 row plus the 42 row, delay is
    // the 33 row, and the 44 row adds only to the total of 11. Rows 42 and 33 share result code
    // 302, so that code cannot be what separates unknown from delay.
    const Codes codes[] = {
        {11, 101, 3}, {11, 209, 1},  // main result 1, whatever result code 2 says
        {21, 203, 2}, {22, 204, 1},  // main result 2
        {0, 0, 1},                   // main result 0: never decided
        {42, 302, 1},                // main result 4
        {33, 302, 1},                // main result 3
        {44, 416, 1},                // stopped at the input control: counts only as a document
    };
    int n = 0;
    // n runs on across the rows, so each record gets its own path, from d0.xml to d10.xml.
    for (const Codes& c : codes)
        for (int i = 0; i < c.times; ++i) run.Add("/in/d" + std::to_string(n++) + ".xml", c.code, c.code2);
}

TEST(ProtocolCounts, CountsByMainResultLeavingOutInputControlStops) {
    SampleRun run;
    AddCountedRecords(run);
    const RProtocolCounts c = CountProtocolResults(run.results);
    // The four counts below add up to 10; the eleventh document is the one stopped at the input
    // control.
    EXPECT_EQ(c.documents, 11);
    EXPECT_EQ(c.success, 4);
    EXPECT_EQ(c.error, 3);
    EXPECT_EQ(c.unknown, 2);
    EXPECT_EQ(c.delay, 1);

    const std::string xml = BuildXmlProtocol(run.results, ProtocolNow());
    // The XML places delay before error and unknown, whereas the summary text lists it last.
    EXPECT_NE(xml.find("<documentCount>11</documentCount><summaryResult><success>4</success><delay>1</delay>"
                       "<error>3</error><unknown>2</unknown></summaryResult>"),
              std::string::npos);
}

TEST(SummaryProtocol, ByteExact) {
    SampleRun run;
    AddCountedRecords(run);
    // The third label carries the unknown count, 2, and the fourth the delay count, 1. The text
    // ends without a line break.
    EXPECT_EQ(BuildSummaryProtocol(run.results, ProtocolNow()),
              W("Проверка проведена [2024.03.05, 10:11:12]\r\nДокументов:\r\n\tВсего: 11 шт.\r\n\tиз них: \r\n"
                "\t\tУспешно:              4 шт.\r\n\t\tОшибочная подпись:    3 шт.\r\n"
                "\t\tОшибочный формат:     2 шт.\r\n\t\tНевозможно проверить: 1 шт."));
}

TEST(JoinedProtocols, EveryTextProtocolFollowedBySeparator) {
    SampleRun run;
    CCheckResult& a = run.Add("/in/a.xml", 11, 101, 1);
    a.Base().SetTitle("a.xml");
    // The argument shows up in the expected text as the X before the name of the certification
    // centre.
    a.SetTemplateArg(4, "X");
    run.Add("/in/b.p7s", 0, 416, 1).Base().SetTitle("b.p7s");
    run.Add("/in/c.xml", 0, 0, 0);  // report level 0: an empty text protocol, still separated
    // Three records give three separators. The last one has no text before it, so two separators
    // stand in a row at the end and the file closes with one.
    EXPECT_EQ(BuildJoinedProtocols(run.results),
              W("ИМЯПАКЕТА: /in/a.xml\r\nИМЯФАЙЛА: a.xml\r\nОСНОВНОЕ: Документ прошёл проверку подлинности\r\n"
                "ДОПОЛНИТЕЛЬНОЕ: Установлена подлинность ЭП должностного лица налогового органа на документе и "
                "на квитанции о приёме документа налоговым органом. Сертификат ключа подписи должностного лица "
                "налогового органа выдан X УЦ ЛУРН России\r\nДАТАПРОВЕРКИ: 2024.03.05, 10:00\r\n"
                "ДАТАПОДПИСИ: [неизвестно]\r\nКОДВОЗВРАТА: 101\r\n@@@"
                "\r\n$$$\r\n"
                "ИМЯПАКЕТА: /in/b.p7s\r\nИМЯФАЙЛА: b.p7s\r\nОСНОВНОЕ: Установление подлинности документа "
                "невозможно\r\nДОПОЛНИТЕЛЬНОЕ: Не читаются документ (включая ЭП) и квитанция о приёме документа "
                "налоговым органом (включая ЭП) из файла-архива (неизвестный формат файла-архива)\r\n"
                "ДАТАПРОВЕРКИ: 2024.03.05, 10:00\r\nДАТАПОДПИСИ: [неизвестно]\r\nКОДВОЗВРАТА: 416\r\n@@@"
                "\r\n$$$\r\n"
                "\r\n$$$\r\n"));
}

TEST(ProtocolNames, DatedNameInTheFolder) {
    // The folder may come with or without a final slash; either way the name follows exactly one.
    // Time parts are padded to two digits, so 23:05:09 becomes 230509.
    EXPECT_EQ(GetProtocolFilePath("/w/PROTOCOL/", "xml", ProtocolNow()), "/w/PROTOCOL/lomax_protocol_20240305_101112.xml");
    EXPECT_EQ(GetProtocolFilePath("/w/sel", "txt", {2025, 12, 31, 23, 5, 9, 0, 3}),
              "/w/sel/lomax_protocol_20251231_230509.txt");
}

// Writing the protocols with a configuration in a sandbox; the clock of ConfigTest
// stands at 2024.03.05, 10:11:12.
class ProtocolFilesTest : public ConfigTest {
protected:
    void SetUp() override {
        // Has to run first, because tmp, used further down, belongs to the base fixture.
        ConfigTest::SetUp();
        config = Make();
        AddTwoRecords(run);
        selected.Add(tmp.Path() + "/selected");
        // The folder must really exist: fs::is_empty() throws for a missing path, and one test
        // checks that it stays empty.
        fs::create_directories(tmp.Path() + "/selected");
    }

    // Adds no slash of its own, so WorkDir must end with one; with WorkDir cleared this becomes
    // the relative path "PROTOCOL/".
    std::string Protocols() const { return config->WorkDir + "PROTOCOL/"; }

    std::unique_ptr<CQRBAppConfig> config;
    SampleRun run;
    CStrArray selected;
};

TEST_F(ProtocolFilesTest, XmlAndSummaryGoToTheProtocolFolder) {
    ASSERT_FALSE(config->WorkDir.empty());
    // Makes sure the writers below have to create the protocol folder themselves.
    ASSERT_FALSE(fs::exists(Protocols()));
    // Old content shows that a successful write replaces the caller's text instead of appending to
    // it.
    std::string xml = "earlier";
    std::string summary = "earlier";
    EXPECT_TRUE(WriteXmlProtocol(*config, selected, run.results, xml));
    EXPECT_TRUE(WriteSummaryProtocol(*config, selected, run.results, summary));

    EXPECT_EQ(xml, W(kTwoRecordsXml));
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112.xml"), xml);
    EXPECT_EQ(summary, BuildSummaryProtocol(run.results, ProtocolNow()));
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112.txt"), summary);
    // The selected folder is only a fallback and gets nothing while a work folder is set.
    EXPECT_TRUE(fs::is_empty(tmp.Path() + "/selected"));
}

// Another run on the same settings folder that ended in the same second keeps its
// files: the later run's protocols take the next free number.
TEST_F(ProtocolFilesTest, ATakenNameIsKeptAndTheNewFileNumbered) {
    const std::string other = std::string(100000, 'x');
    TempFolder::WriteFile(Protocols() + "lomax_protocol_20240305_101112.xml", other);
    TempFolder::WriteFile(Protocols() + "lomax_protocol_20240305_101112_1.xml", other);
    TempFolder::WriteFile(Protocols() + "lomax_protocol_20240305_101112.txt", other);
    std::string xml, summary, secondXml;
    // Numbers are counted separately for each extension. The plain name and _1 are taken for xml,
    // so the two xml files become _2 and _3, while only the plain name is taken for txt, so the
    // summary becomes _1.
    EXPECT_TRUE(WriteXmlProtocol(*config, selected, run.results, xml));
    EXPECT_TRUE(WriteSummaryProtocol(*config, selected, run.results, summary));
    EXPECT_TRUE(WriteXmlProtocol(*config, selected, run.results, secondXml));

    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112.xml"), other);
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112_1.xml"), other);
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112_2.xml"), W(kTwoRecordsXml));
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112_3.xml"), W(kTwoRecordsXml));
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112.txt"), other);
    EXPECT_EQ(TempFolder::ReadFile(Protocols() + "lomax_protocol_20240305_101112_1.txt"), summary);
    EXPECT_EQ(xml, W(kTwoRecordsXml));
}

TEST_F(ProtocolFilesTest, WithoutProtocolFolderTheFirstSelectedFolderTakesThem) {
    config->WorkDir.clear();
    // The second entry is never created on disk, so the check at the end shows that the writer
    // neither used nor made it.
    selected.Add(tmp.Path() + "/second");
    std::string xml;
    EXPECT_TRUE(WriteXmlProtocol(*config, selected, run.results, xml));
    EXPECT_EQ(TempFolder::ReadFile(tmp.Path() + "/selected/lomax_protocol_20240305_101112.xml"), W(kTwoRecordsXml));
    EXPECT_FALSE(fs::exists(tmp.Path() + "/second"));
}

TEST_F(ProtocolFilesTest, WithoutAnyFolderNothingIsWrittenAndTheKeptTextStays) {
    config->WorkDir.clear();
    CStrArray none;
    std::string xml = "earlier xml";
    std::string summary = "earlier summary";
    // Having no folder is not an error: the call returns false, raises nothing and leaves the
    // caller's text alone.
    EXPECT_FALSE(WriteXmlProtocol(*config, none, run.results, xml));
    EXPECT_FALSE(WriteSummaryProtocol(*config, none, run.results, summary));
    EXPECT_EQ(xml, "earlier xml");
    EXPECT_EQ(summary, "earlier summary");
    EXPECT_FALSE(fs::exists(Protocols()));
    EXPECT_FALSE(fs::exists("PROTOCOL"));  // nothing relative to the current folder either
}

TEST_F(ProtocolFilesTest, AFailedWriteRaisesAndKeepsTheEarlierText) {
    // The work folder's place is taken by a file, so the protocol folder cannot be made.
    TempFolder::WriteFile(tmp.Path() + "/blocked", "file");
    config->WorkDir = tmp.Path() + "/blocked/";
    std::string xml = "earlier";
    // A usable selected folder is at hand, yet the failure is raised and not bypassed: the
    // fallback applies only when WorkDir is empty.
    EXPECT_THROW(WriteXmlProtocol(*config, selected, run.results, xml), platform::Exception);
    // The caller's text may change only once the file is written, so a failed write must not leave
    // new text without a file.
    EXPECT_EQ(xml, "earlier");
}

TEST_F(ProtocolFilesTest, JoinedProtocolsMakeTheirFolderAndReplaceTheFile) {
    // Neither "po" nor "deep" exists yet, so the writer must make the whole chain of folders.
    const std::string path = tmp.Path() + "/po/deep/joined.txt";
    EXPECT_TRUE(WriteJoinedProtocols(path, run.results));
    EXPECT_EQ(TempFolder::ReadFile(path), BuildJoinedProtocols(run.results));
    // Looks for the second record right behind a separator, which proves that the file joins more
    // than one protocol.
    EXPECT_NE(TempFolder::ReadFile(path).find(W("\r\n$$$\r\nИМЯПАКЕТА: /in/bad.p7s")), std::string::npos);

    // Much longer than the new text, so a writer that failed to cut the old file would leave a
    // tail of x. Unlike the dated protocols, this file is replaced and not numbered.
    TempFolder::WriteFile(path, std::string(100000, 'x'));
    EXPECT_TRUE(WriteJoinedProtocols(path, run.results));
    EXPECT_EQ(TempFolder::ReadFile(path), BuildJoinedProtocols(run.results));
}

TEST_F(ProtocolFilesTest, NoJoinedProtocolsWithoutAPath) {
    // An empty path means that no joined file is wanted, so the result is false and not an
    // exception.
    EXPECT_FALSE(WriteJoinedProtocols(std::string(), run.results));
}

TEST_F(ProtocolFilesTest, AnUnwritableJoinedProtocolRaises) {
    fs::create_directories(tmp.Path() + "/po/joined.txt");  // a folder where the file should go
    EXPECT_THROW(WriteJoinedProtocols(tmp.Path() + "/po/joined.txt", run.results), platform::Exception);
}

}  // namespace
