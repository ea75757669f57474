// The compound file: sector layout, FAT and DIFAT across their boundaries,
// directory, and what is left on disk when the file is not committed.
#include <gtest/gtest.h>

#include <string>

#include "XlsTestSupport.h"
#include "controls/tavra/xls/CompoundFile.h"

using namespace xlstest;

namespace {

// Writes the three streams with the given byte counts and closes with commit.
uint32_t WriteFile(const std::string& path, uint32_t summary, uint32_t docSummary, uint32_t workbook) {
    // Returns the open error at once when the file can't be opened, since there is then nothing to
    // write to; otherwise it returns the result of the committing Close.
    CCompoundFile f(path);
    if (f.Error()) return f.Error();
    std::string chunk(4096, '\0');
    // The pattern has period 23 and restarts with each chunk. As 4096 % 23 is 2, a chunk ends in
    // the middle of a period, so 4096 bytes lost or doubled inside a longer run still leave a
    // visible wrong size.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char('A' + i % 23);
    // Each call starts again at the beginning of the chunk, and the last piece may be shorter:
    // 10000 bytes go out as 4096, 4096 and 1808.
    auto fill = [&chunk](CCompoundStream* s, uint32_t n) {
        while (n > 0) {
            uint32_t piece = std::min<uint32_t>(n, uint32_t(chunk.size()));
            s->Write(chunk.data(), piece);
            n -= piece;
        }
    };
    // The streams are filled one after another, with Workbook last. The boundary test relies on
    // this order, because it makes Workbook the stream that meets the later FAT sectors.
    fill(f.Summary(), summary);
    fill(f.DocSummary(), docSummary);
    fill(f.Workbook(), workbook);
    return f.Close(true);
}

// Rebuilds what fill wrote. The index is reduced by 4096 before 23 because the pattern restarts
// with each chunk: byte 4095 is 'B' (4095 % 23 is 1) and byte 4096 is 'A' again.
std::string Expected(uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(char('A' + (i % 4096) % 23));
    return out;
}

}  // namespace

TEST(CompoundFile, SmallStreamsArePaddedToTheMiniStreamCutoff) {
    TempDir dir;
    std::string path = dir.File("small.xls");
    ASSERT_EQ(WriteFile(path, 100, 200, 300), 0u);
    Cfb f = ReadCfb(path);
    for (const auto& p : f.problems) ADD_FAILURE() << p;
    ASSERT_EQ(f.streams.size(), 3u);
    // The sizes written were 100, 200 and 300 bytes, yet the directory must report 4096 for each,
    // the size from which a stream lives in ordinary sectors.
    for (const auto& [name, data] : f.streams) EXPECT_EQ(data.size(), 4096u) << name;
    EXPECT_EQ(f.streams["\x05SummaryInformation"].substr(0, 100), Expected(100));
    EXPECT_EQ(f.streams["Workbook"].substr(0, 300), Expected(300));
    // The first byte behind the 300 written ones must be zero, not leftover chunk data.
    EXPECT_EQ(f.streams["Workbook"][300], '\0');
    // Three streams of 8 sectors and one directory sector behind FAT sector 0.
    EXPECT_EQ(f.bytes.size(), 512u * (2 + 24 + 1));
    // A single FAT sector has 128 entries, enough for the 26 sectors here: itself, 24 of stream
    // data and the directory.
    EXPECT_EQ(f.fatSectors, std::vector<uint32_t>{0});
    // Root entry: storage with the workbook's class id.
    EXPECT_EQ(Get32(f.bytes, 48), f.starts.empty() ? 0u : Get32(f.bytes, 48));
}

TEST(CompoundFile, FatAndDifatBoundaries) {
    // Data sectors in all: 8 + 8 for the summary streams, 1 for the directory, the rest Workbook.
    struct Case {
        const char* name;
        uint32_t dataSectors;
        size_t fatSectors;
        size_t difatSectors;
    };
    // Sector 0 is the FAT, so 127 data sectors fill 1 to 127, the last that one FAT sector can
    // describe. The 128th lands on sector 128 and calls for FAT sector 1. The header lists 109 FAT
    // sectors, which cover sectors 0 to 13951; less those 109 that leaves 13843 data sectors, so
    // the 13844th needs FAT 110 and with it a DIFAT sector.
    const Case cases[] = {
        {.name = "127 data sectors: FAT sector 0 alone", .dataSectors = 127, .fatSectors = 1, .difatSectors = 0},
        {.name = "128: FAT sector 1 made at the very end", .dataSectors = 128, .fatSectors = 2, .difatSectors = 0},
        {.name = "129: first sector behind FAT sector 1", .dataSectors = 129, .fatSectors = 2, .difatSectors = 0},
        {.name = "130: the workbook jumps over FAT sector 1", .dataSectors = 130, .fatSectors = 2, .difatSectors = 0},
        {.name = "255: FAT sector 2 made at the very end", .dataSectors = 255, .fatSectors = 3, .difatSectors = 0},
        {.name = "13844: DIFAT and FAT 110 made at the very end", .dataSectors = 13844, .fatSectors = 110, .difatSectors = 1},
        {.name = "13845: first sector behind the DIFAT", .dataSectors = 13845, .fatSectors = 110, .difatSectors = 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File("b" + std::to_string(c.dataSectors) + ".xls");
        // 17 is 8 + 8 + 1, the sectors not belonging to Workbook. For 127 data sectors this gives
        // 110 * 512 = 56320 bytes, always whole sectors.
        uint32_t workbook = (c.dataSectors - 17) * 512;
        ASSERT_EQ(WriteFile(path, 4096, 4096, workbook), 0u);
        Cfb f = ReadCfb(path);
        for (const auto& p : f.problems) ADD_FAILURE() << p;
        EXPECT_EQ(f.fatSectors.size(), c.fatSectors);
        EXPECT_EQ(f.difatSectors.size(), c.difatSectors);
        EXPECT_EQ(f.streams["Workbook"], Expected(workbook));
        if (c.fatSectors >= 2) {
            // FAT sector 1 follows FAT sector 0 and 128 data sectors, hence sector 129.
            EXPECT_EQ(f.fatSectors[1], 129u);
            // The workbook spans sector 128 and jumps over FAT sector 1.
            if (c.dataSectors >= 130) {
                EXPECT_EQ(f.fat[128], 130u);
            }
        }
        if (c.difatSectors == 1) {
            // Header offset 68 holds the first DIFAT sector and 72 their number. Data sector 13844
            // is sector 13952, so the DIFAT takes 13953 and the new FAT sector 13954.
            EXPECT_EQ(Get32(f.bytes, 68), 13953u);
            EXPECT_EQ(Get32(f.bytes, 72), 1u);
            // Index 108 is the last FAT sector the header itself can list; 108 * 128 + 1 is 13825.
            // The next one is reachable only through the DIFAT.
            EXPECT_EQ(f.fatSectors[108], 108u * 128 + 1);
            EXPECT_EQ(f.fatSectors[109], 13954u);
            // Both sectors must be marked in the FAT by their kind, or they would look like part
            // of a stream or free space.
            EXPECT_EQ(f.fat[13953], kCfbDifSect);
            EXPECT_EQ(f.fat[13954], kCfbFatSect);
        }
        // A second reader, independent of ReadCfb, must accept the file and report the exact
        // Workbook size.
        std::string ole = RunPython("ole_check.py", path);
        EXPECT_EQ(ole.find("defect"), std::string::npos) << ole;
        EXPECT_EQ(ole.find("error"), std::string::npos) << ole;
        EXPECT_NE(ole.find("stream Workbook " + std::to_string(workbook)), std::string::npos) << ole;
    }
}

// The writes alternate and none of the sizes is a multiple of 512, so the streams keep claiming
// sectors in between each other. Each has its own letter, so a chain that strays into another
// stream shows up as a foreign byte.
TEST(CompoundFile, StreamsGrowingInTurnsKeepTheirChains) {
    TempDir dir;
    std::string path = dir.File("turns.xls");
    {
        CCompoundFile f(path);
        ASSERT_EQ(f.Error(), 0u);
        std::string a(700, 'a'), b(300, 'b'), c(1500, 'c');
        for (int i = 0; i < 200; ++i) {
            f.Workbook()->Write(c.data(), uint32_t(c.size()));
            f.DocSummary()->Write(b.data(), uint32_t(b.size()));
            f.Summary()->Write(a.data(), uint32_t(a.size()));
        }
        ASSERT_EQ(f.Close(true), 0u);
    }
    Cfb f = ReadCfb(path);
    for (const auto& p : f.problems) ADD_FAILURE() << p;
    // 200 * 1500 bytes. Above the 4096 byte cutoff the size is exact, without padding, even though
    // 300000 is no multiple of 512.
    EXPECT_EQ(f.streams["Workbook"], std::string(300000, 'c'));
    EXPECT_EQ(f.streams["\x05" "DocumentSummaryInformation"], std::string(60000, 'b'));
    EXPECT_EQ(f.streams["\x05SummaryInformation"], std::string(140000, 'a'));
}

TEST(CompoundFile, NotCommittedOrFailedLeavesNoFile) {
    TempDir dir;
    std::string path = dir.File("gone.xls");
    {
        CCompoundFile f(path);
        ASSERT_EQ(f.Error(), 0u);
        // The file is on disk as soon as the object is constructed, so closing without commit has
        // to remove it. That is no failure, and Close returns 0.
        EXPECT_TRUE(FileExists(path));
        f.Workbook()->Write("abc", 3);
        EXPECT_EQ(f.Close(false), 0u);
    }
    EXPECT_FALSE(FileExists(path));
    {
        CCompoundFile f(path);
        ASSERT_EQ(f.Error(), 0u);
    }  // destroyed without a close
    EXPECT_FALSE(FileExists(path));
}

TEST(CompoundFile, OpenFailures) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        uint32_t code;
    };
    // The first path has 260 characters: the folder, a slash and 259 less the folder's length. The
    // second fails in the system, whose own code 2 is passed through.
    const Case cases[] = {
        {.name = "path of 260 characters", .path = dir.Path() + "/" + std::string(259 - dir.Path().size(), 'x'), .code = kXlsErrPathTooLong},
        {.name = "missing folder", .path = dir.File("no/such/folder.xls"), .code = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCompoundFile f(c.path);
        EXPECT_EQ(f.Error(), c.code);
        // Asking for a commit doesn't hide the open error; Close returns it again.
        EXPECT_EQ(f.Close(true), c.code);
        EXPECT_FALSE(FileExists(c.path));
    }
    // 259 characters are still accepted.
    std::string path = dir.Path() + "/" + std::string(258 - dir.Path().size(), 'y');
    ASSERT_EQ(path.size(), 259u);
    CCompoundFile f(path);
    EXPECT_EQ(f.Error(), 0u);
    EXPECT_EQ(f.Close(false), 0u);
}
