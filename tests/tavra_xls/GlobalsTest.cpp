// Shared tables of the workbook: colours, fonts, cell formats, shared strings
// and their index.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "MemorySink.h"
#include "Sample.h"
#include "XlsTestSupport.h"
#include "controls/tavra/xls/XlsWorkbookGlobals.h"

using namespace xlstest;

namespace {

// The document's 40 colours and the standard palette of the file format.
const uint32_t kSheetColours[40] = {
    0x000000, 0x333333, 0x808080, 0x969696, 0xC0C0C0, 0xFFFFFF, 0x333399, 0x666699, 0x800080, 0x993366,
    0xCC99FF, 0x000080, 0x0000FF, 0x3366FF, 0x00CCFF, 0x99CCFF, 0x003366, 0x008080, 0x33CCCC, 0x00FFFF,
    0x99CCFF, 0x003300, 0x008000, 0x37AA71, 0x00FF00, 0xCCFFCC, 0x333300, 0x808000, 0x99CC00, 0xFFFF00,
    0xFFFF99, 0x993300, 0xFF6600, 0xFF9900, 0xFFCC00, 0xFFCC99, 0x800000, 0xFF0000, 0xFF00FF, 0xFF99CC};
// A colour's place in this table is its index in the file. Places 0 to 7 are zero fillers, so
// searches start at 8. Some colours stand twice, such as 0x000080 at 18 and 32, so a colour does
// not name one index.
const uint32_t kPalette[64] = {
    0,        0,        0,        0,        0,        0,        0,        0,        0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Sums the absolute differences of the three channels. 0x37AA71 against 0x339966 gives 4 + 17 + 11
// = 32, and equal colours give 0.
int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

}  // namespace

// Document colours 15 and 20 are both 0x99CCFF, so the test asks for the closest palette colour
// and not for forty different indices.
TEST(XlsGlobals, EveryDocumentColourHasItsOwnPaletteColour) {
    for (uint8_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(int(i));
        uint8_t p = MapGreyColour(i);
        // Fatal checks, because p is used below as an index into kPalette, and the filler places
        // under 8 must not be chosen.
        ASSERT_GE(p, 8);
        ASSERT_LT(p, 64);
        // The nearest colour of the palette: no coloured text turns white.
        int best = 1 << 30;
        // The largest possible distance is 3 * 255 = 765, so the start value of best gives way at
        // the first palette entry.
        for (int k = 8; k < 64; ++k) best = std::min(best, Distance(kPalette[k], kSheetColours[i]));
        // Distances are compared, not indices, since either copy of a doubled palette colour is a
        // right answer. Colour 23, 0x37AA71, is the one document colour the palette lacks, and its
        // best distance is 32 rather than 0.
        EXPECT_EQ(Distance(kPalette[p], kSheetColours[i]), best);
        // Document colour 5 is the white one. For it the result must be white, and for the other
        // 39 it must not be.
        EXPECT_EQ(kPalette[p] == 0xFFFFFFu, i == 5);
    }
    // The greys keep the palette entries the export always used.
    const std::pair<uint8_t, uint8_t> greys[] = {{0, 8}, {1, 63}, {2, 23}, {3, 55}, {4, 22}, {5, 9}};
    for (auto [colour, index] : greys) EXPECT_EQ(MapGreyColour(colour), index);
    // Colour 7 is 0x666699, which stands at place 54 of the palette.
    EXPECT_EQ(MapGreyColour(7), 54);  // was white before
}

// A border byte holds the colour in bits 0 to 2, the line kind in bits 3 to 5 and the dotted flag
// in 0x40. 0x48 is kind 1 with the flag and gives style 4, while 0x08 without it gives 1. Kind 5
// (0x28) draws nothing, and kinds 6 and 7 fall back to style 1. In 0x0F the colour bits are set as
// well and must not change the style.
TEST(XlsGlobals, BorderStyles) {
    struct Case {
        uint8_t border;
        uint8_t style;
    };
    const Case cases[] = {{0x00, 0}, {0x08, 1}, {0x48, 4}, {0x10, 2}, {0x18, 5}, {0x20, 6},
                          {0x28, 0}, {0x30, 1}, {0x70, 4}, {0x38, 1}, {0x78, 4}, {0x0F, 1}};
    // The byte is printed as an int because a uint8_t would come out as a character.
    for (const Case& c : cases) EXPECT_EQ(MapBorderStyle(c.border), c.style) << int(c.border);
}

TEST(XlsGlobals, FaceNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"arial", "Arial"}, {"times new roman", "Times New Roman"}, {"Arial", "Arial"}, {"courier new cyr", "Courier New Cyr"},
        {"", ""}};
    // The first letter of each word is raised. A name that already has its capitals stays as it
    // is, and an empty name stays empty.
    for (auto [in, out] : cases) EXPECT_EQ(NormaliseFaceName(in), out);
    // Add returns the index of an equal font if there is one, and otherwise the next free index.
    // "arial" and "Arial" share index 0, so names are compared in their normalised form.
    CXlsFontTable fonts;
    EXPECT_EQ(fonts.Add(Font("arial", 10)), 0);
    EXPECT_EQ(fonts.Add(Font("Arial", 10)), 0);
    EXPECT_EQ(fonts.Add(Font("Arial", 10, 0x80)), 0);  // style bit 7 does not count
    EXPECT_EQ(fonts.Add(Font("Arial", 12)), 1);
    // A difference in style bit 0 is enough for a new font, which takes index 2 because 0 and 1
    // are in use.
    EXPECT_EQ(fonts.Add(Font("Arial", 10, 1)), 2);
}

// Equal formats share one number, and new ones are numbered upwards from 21. The second half
// writes the tables and checks that a number returned by AddCellFormat is the place of its record
// among the XF records.
TEST(XlsGlobals, CellFormatsAreNumberedFrom21) {
    CXlsWorkbookGlobals g;
    CXlsCellFormat f;
    f.fill = 5;
    f.fontIndex = 0;
    EXPECT_EQ(g.AddCellFormat(f), 21);
    EXPECT_EQ(g.AddCellFormat(f), 21);
    CXlsCellFormat wrap = f;
    wrap.alignment = 0x40;
    // Bit 0x40 of the alignment asks for wrapping. It changes the written record, so this format
    // may not share number 21.
    EXPECT_EQ(g.AddCellFormat(wrap), 22);
    CXlsCellFormat bit7 = f;
    bit7.left = 0x80;  // bit 7 of a border byte does not count
    // The ignored bit has to be dropped before the comparison, or two formats that look the same
    // would take two numbers.
    EXPECT_EQ(g.AddCellFormat(bit7), 21);

    CMemorySink sink;
    CXlsRecordStream s(&sink);
    ASSERT_EQ(g.WritePart(s), 0u);
    std::vector<Record> xfs;
    for (const Record& r : Records(sink.bytes))
        if (r.type == 0x00E0) xfs.push_back(r);
    // 21 records stand ahead of the added formats, numbers 0 to 20, and the two distinct formats
    // follow as 21 and 22. The repeated and the bit 7 format add no record.
    ASSERT_EQ(xfs.size(), 23u);
    EXPECT_EQ(Get16(xfs[21].body, 0), 5);       // font index + 5
    // The format asked for fill 5, the white document colour, and white is written as no fill.
    EXPECT_EQ(Get16(xfs[21].body, 18), 0x20C0);  // no fill
    EXPECT_EQ(uint8_t(xfs[22].body[6]), 0x09);   // left, wrapped, top
}

// The expected bucket sizes fit n / 128 + 1 with a lower limit of 8: 1000 gives 7 + 1 = 8, 1024
// gives 8 + 1 = 9 and 10000 gives 78 + 1 = 79. The cases sit on both sides of the first step above
// the limit.
TEST(XlsGlobals, SharedStringBuckets) {
    const std::pair<int, uint32_t> cases[] = {{0, 8}, {100, 8}, {895, 8}, {896, 8}, {1000, 8}, {1024, 9}, {10000, 79}};
    for (auto [n, bucket] : cases) {
        CXlsSharedStrings sst;
        std::vector<std::string> texts;
        // The list is filled before the first Add, so its growth cannot move strings whose
        // addresses were already handed over.
        for (int i = 0; i < n; ++i) texts.push_back("s" + std::to_string(i));
        for (const std::string& t : texts) sst.Add(CXlsString{t.data(), uint16_t(t.size()), CXlsString::kWide});
        EXPECT_EQ(sst.BucketSize(), bucket) << n;
        CMemorySink sink;
        CXlsRecordStream s(&sink);
        ASSERT_EQ(sst.Write(s), 0u);
        // StreamSize has to foretell the exact number of bytes that Write produces.
        EXPECT_EQ(sink.bytes.size(), sst.StreamSize());
        // Each EXTSST entry points at the first string of its bucket.
        std::vector<Record> records = Records(sink.bytes);
        const Record& ext = records.back();
        ASSERT_EQ(ext.type, 0x00FF);
        EXPECT_EQ(Get16(ext.body, 0), bucket);
        // The body holds the bucket size in two bytes, then eight bytes per entry: four for the
        // position in the stream, two for the offset within the record and two that are not
        // examined here.
        size_t entries = (ext.body.size() - 2) / 8;
        // Division rounded up, as the last bucket may be partly filled: 10000 texts in buckets of
        // 79 need 127 entries. With no texts there are no entries.
        EXPECT_EQ(entries, (size_t(n) + bucket - 1) / bucket);
        for (size_t e = 0; e < entries; ++e) {
            // Positions count from the start of the stream. The sink received nothing else, so
            // they serve directly as offsets into its bytes.
            uint32_t pos = Get32(ext.body, 2 + 8 * e);
            const std::string& t = texts[e * bucket];
            ASSERT_EQ(Get16(sink.bytes, pos), t.size());
            // A string starts with a two-byte length and a flag byte, so its first character is at
            // pos + 3.
            EXPECT_EQ(sink.bytes[pos + 3], t[0]);
            // This offset counts from the record's own four-byte header, so pos - inRecord is
            // where the record starts. For the first string both are 12: four bytes of header and
            // eight of counts.
            uint16_t inRecord = Get16(ext.body, 2 + 8 * e + 4);
            uint16_t holder = Get16(sink.bytes, pos - inRecord);
            EXPECT_TRUE(holder == 0x00FC || holder == 0x003C) << holder;
            // The record's end, start + 4 + body length, must not lie before the end of the
            // string's three-byte header.
            EXPECT_EQ(Get16(sink.bytes, pos - inRecord + 2) + 4 + pos - inRecord >= pos + 3, true);
        }
    }
}

// A record body holds at most 8224 bytes. With eight bytes of counts and three of string header,
// 4106 characters take 8 + 3 + 8212 = 8223 bytes and fit, while 4107 would need 8225.
TEST(XlsGlobals, SharedStringsNeverDivideAString) {
    // Long 16-bit strings of 4106 characters: each must sit whole in one record.
    CXlsSharedStrings sst;
    std::vector<std::string> texts;
    // Lengths fall from 4106 to 4100, so the length found in a record tells which text it holds.
    for (int i = 0; i < 7; ++i) texts.push_back(std::string(4106 - i, char('a' + i)));
    texts.push_back(std::string(4107, 'z'));
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        EXPECT_EQ(sst.Add(CXlsString{texts[i].data(), uint16_t(texts[i].size()), CXlsString::kWide}), int(i));
    // The refused text takes no index, and the table can still be written afterwards with the
    // seven texts before it.
    EXPECT_EQ(sst.Add(CXlsString{texts.back().data(), 4107, CXlsString::kWide}), -1);
    EXPECT_EQ(sst.Error(), kXlsErrStringLength);
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    ASSERT_EQ(sst.Write(s), 0u);
    std::vector<Record> records = Records(sink.bytes);
    ASSERT_EQ(records.size(), 8u);  // SST, six CONTINUE, EXTSST
    EXPECT_EQ(records[0].body.size(), 8u + 3 + 2 * 4106);
    // Two of these texts never fit one record, so text 0 sits in the SST and text i in the i-th
    // CONTINUE.
    for (size_t i = 1; i < 7; ++i) {
        EXPECT_EQ(records[i].type, 0x003C);
        // Each CONTINUE begins with a whole string's header.
        EXPECT_EQ(Get16(records[i].body, 0), 4106 - i);
        // The flag byte 1 marks 16-bit characters.
        EXPECT_EQ(records[i].body[2], '\x01');
    }
}

// The equal texts lie in separate buffers, so they can only be matched by content. Total counts
// each Add, Unique the stored strings, and the record carries both right after its header, Total
// first.
TEST(XlsGlobals, EqualTextsShareOneString) {
    CXlsSharedStrings sst;
    std::string a = "same", b = "same", c = "other";
    EXPECT_EQ(sst.Add(CXlsString{a.data(), 4, CXlsString::kWide}), 0);
    EXPECT_EQ(sst.Add(CXlsString{b.data(), 4, CXlsString::kWide}), 0);
    EXPECT_EQ(sst.Add(CXlsString{c.data(), 5, CXlsString::kWide}), 1);
    EXPECT_EQ(sst.Total(), 3u);
    EXPECT_EQ(sst.Unique(), 2u);
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    sst.Write(s);
    EXPECT_EQ(Get32(sink.bytes, 4), 3u);
    EXPECT_EQ(Get32(sink.bytes, 8), 2u);
}

// Digits, space, comma, point and minus keep a text 8-bit, and so does an empty text. One other
// character, be it a letter, a plus or a byte above 0x7F, makes the whole text wide.
TEST(XlsGlobals, DigitsOnlyTextsAreStoredEightBit) {
    const std::pair<const char*, bool> cases[] = {
        {"0123456789", false}, {"1 234,56", false}, {"-1.5", false}, {"", false}, {"12a", true}, {"1+1", true},
        {"\xD0\xE0\xE7", true}};
    for (auto [text, wide] : cases) EXPECT_EQ(CXlsString::NeedsWide(text), wide) << text;
}

namespace {

// The result points into t and owns nothing, so t must outlive its use. The length is cut to 16
// bits.
CXlsString Wide(const std::string& t) { return CXlsString{t.data(), uint16_t(t.size()), CXlsString::kWide}; }

// Collects what the shared strings hand back for queued texts.
struct Receiver : CXlsStringReceiver {
    std::map<uint64_t, uint32_t> indices;
    // A second delivery for a ticket would overwrite the first, so the size of the map is the
    // number of different tickets served.
    void SetString(uint64_t ticket, uint32_t index) override { indices[ticket] = index; }
};

}  // namespace

TEST(XlsGlobals, SharedStringsKeepTheirIndicesWhileTheIndexGrows) {
    // Far past the sizes at which the index and the stores of keys and entries
    // grow; every tenth text repeats an earlier one.
    CXlsSharedStrings sst;
    std::vector<std::string> distinct;
    std::unordered_map<std::string, int> first;
    for (int i = 0; i < 300000; ++i) {
        // For i = 3 three texts are known, and 3 * 7 % 3 = 0 picks the first. Later picks scatter
        // over the whole list.
        std::string t = i % 10 == 3 ? distinct[size_t(i) * 7 % distinct.size()] : "a longer text, number " + std::to_string(i);
        // The place in distinct is the index the table should give, because indices follow the
        // order of first use. The text must be appended right after a successful emplace to keep
        // the two in step.
        auto [it, added] = first.emplace(t, int(distinct.size()));
        if (added) distinct.push_back(t);
        ASSERT_EQ(sst.Add(Wide(t)), it->second) << i;
    }
    // One text in ten is a repeat, which leaves 270000 distinct ones.
    EXPECT_EQ(sst.Unique(), distinct.size());
    EXPECT_EQ(sst.Total(), 300000u);
    // Found again from the last to the first, each text as it was stored.
    for (size_t i = distinct.size(); i-- > 0;) {
        // Adding a known text again raises Total but must leave Unique alone, as checked after the
        // loop.
        ASSERT_EQ(sst.Add(Wide(distinct[i])), int(i));
        ASSERT_EQ(sst.At(uint32_t(i)).View(), distinct[i]);
    }
    EXPECT_EQ(sst.Unique(), distinct.size());
    sst.Empty();
    EXPECT_EQ(sst.Unique(), 0u);
    // After Empty numbering restarts at 0 and follows the new order of use, so nothing of the old
    // index may survive.
    EXPECT_EQ(sst.Add(Wide(distinct[5])), 0);
    EXPECT_EQ(sst.Add(Wide(distinct[4])), 1);
}

// Queue answers later through the receiver, under the caller's ticket. The test keeps its own
// model of first use in the map and compares indices, counts and stored texts with it.
TEST(XlsGlobals, QueuedTextsGetTheIndicesAddGives) {
    struct Case {
        const char* name;
        int count;     // texts queued
        int distinct;  // text i is the (i % distinct)th of the set, or i itself for 0
        bool flushHalfway;
    };
    const Case cases[] = {
        {.name = "fewer than the queue holds", .count = 5, .distinct = 3, .flushHalfway = false},
        {.name = "repeats inside the queue", .count = 200, .distinct = 7, .flushHalfway = false},
        {.name = "repeats just past the queue", .count = 500, .distinct = 17, .flushHalfway = true},
        {.name = "all distinct, index grows", .count = 70000, .distinct = 0, .flushHalfway = true},
        {.name = "repeats far apart", .count = 30000, .distinct = 9000, .flushHalfway = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXlsSharedStrings sst;
        Receiver receiver;
        std::unordered_map<std::string, uint32_t> first;
        std::vector<uint32_t> expected;
        std::vector<std::string> texts;
        for (int i = 0; i < c.count; ++i) {
            int k = c.distinct == 0 ? i : i % c.distinct;
            // An empty text and one of the longest among them.
            std::string t = k == 1 ? "" : k == 2 ? std::string(kXlsMaxStringChars, 'w') : "q" + std::to_string(k);
            texts.push_back(t);
            // The map's size before insertion is the next free index. For a known text emplace
            // inserts nothing and yields the index stored earlier.
            expected.push_back(first.emplace(t, uint32_t(first.size())).first->second);
            // Tickets run 1, 4, 7 and so on, so a ticket mistaken for a place in the queue or for
            // an index would show.
            ASSERT_TRUE(sst.Queue(Wide(texts.back()), uint64_t(i) * 3 + 1, receiver));
            // The caller's bytes are not needed after the call.
            std::fill(texts.back().begin(), texts.back().end(), '#');
            texts.back() = t;
            // Both counts must be right straight after each Queue, not just after a Flush.
            ASSERT_EQ(sst.Unique(), first.size()) << i;
            ASSERT_EQ(sst.Total(), uint32_t(i + 1));
            ASSERT_LE(sst.Queued(), CXlsSharedStrings::kQueueLength);
            if (c.flushHalfway && i == c.count / 2) {
                ASSERT_TRUE(sst.Flush());
                EXPECT_EQ(sst.Queued(), 0u);
            }
        }
        ASSERT_TRUE(sst.Flush());
        // The size is checked first because operator[] below would create a missing ticket with
        // index 0.
        ASSERT_EQ(receiver.indices.size(), expected.size());
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(receiver.indices[uint64_t(i) * 3 + 1], expected[size_t(i)]) << i;
        for (const auto& [t, index] : first) ASSERT_EQ(sst.At(index).View(), t);
        EXPECT_EQ(sst.Count(), first.size());
    }
}

TEST(XlsGlobals, QueuedTextsComeBeforeADirectAddAndTooLongOnesAreRefused) {
    CXlsSharedStrings sst;
    Receiver receiver;
    std::string a = "a", b = "b", tooLong(kXlsMaxStringChars + 1, 'x');
    ASSERT_TRUE(sst.Queue(Wide(a), 10, receiver));
    ASSERT_TRUE(sst.Queue(Wide(b), 11, receiver));
    // A refused text leaves the queue usable: it is not counted in Total, and its ticket 12 never
    // reaches the receiver.
    EXPECT_FALSE(sst.Queue(Wide(tooLong), 12, receiver));
    EXPECT_EQ(sst.Error(), kXlsErrStringLength);
    EXPECT_EQ(sst.Total(), 2u);
    // A direct add looks up the queued texts first, so the order of first use holds.
    EXPECT_EQ(sst.Add(Wide(b)), 1);
    EXPECT_EQ(sst.Queued(), 0u);
    EXPECT_EQ(receiver.indices, (std::map<uint64_t, uint32_t>{{10, 0}, {11, 1}}));
    EXPECT_EQ(sst.Total(), 3u);
    EXPECT_EQ(sst.Unique(), 2u);
}

TEST(XlsGlobals, SharedStringsAcrossTheEndOfATextChunk) {
    // Texts that fill the first 4 MiB of key bytes exactly, then an empty text
    // and short ones: each is stored whole and found again.
    CXlsSharedStrings sst;
    std::vector<std::string> texts;
    for (int i = 0; i < 1024; ++i) {
        // The number in front keeps the texts distinct, since the filling letter repeats after 26:
        // texts 0 and 26 are both filled with 'a'. 1024 texts of 4096 bytes make exactly 4 MiB.
        std::string t = std::to_string(i) + ":";
        t.resize(4096, char('a' + i % 26));
        texts.push_back(t);
    }
    texts.insert(texts.end(), {"", "x", "", "yz", std::string(4000, 'q')});
    for (size_t i = 0; i < texts.size(); ++i) {
        // The second empty text (place 1026) is the first one again.
        int expected = i == 1026 ? 1024 : int(i < 1026 ? i : i - 1);
        ASSERT_EQ(sst.Add(Wide(texts[i])), expected) << i;
    }
    ASSERT_EQ(sst.Unique(), 1028u);
    for (uint32_t i = 0; i < 1028; ++i) {
        // Turns an index back into a place in texts, stepping over the repeated empty text: index
        // 1026 is "yz" at place 1027.
        const std::string& t = texts[i < 1026 ? i : i + 1];
        ASSERT_EQ(sst.At(i).View(), t) << i;
        ASSERT_TRUE(sst.At(i).Wide());
    }
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    ASSERT_EQ(sst.Write(s), 0u);
    EXPECT_EQ(sink.bytes.size(), sst.StreamSize());
}
