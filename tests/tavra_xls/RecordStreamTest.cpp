// BIFF8 record framing, CONTINUE splitting and the shared record writers.
#include <gtest/gtest.h>

#include "MemorySink.h"
#include "XlsTestSupport.h"
#include "platform/text/CodePage.h"
#include "platform/win/System.h"

using namespace xlstest;

// The full body length goes to BeginRecord once, and the stream cuts it into 8224-byte pieces as
// data arrives. 20000 bytes give 8224 + 8224 + 3552, so one record and two CONTINUE records.
TEST(XlsRecordStream, LongBodiesContinue) {
    struct Case {
        const char* name;
        uint32_t length;
        std::vector<uint16_t> pieces;  // length fields of the record and its CONTINUE records
    };
    const Case cases[] = {
        {.name = "exactly one chunk", .length = 8224, .pieces = {8224}},
        {.name = "one byte over", .length = 8225, .pieces = {8224, 1}},
        {.name = "20000 bytes", .length = 20000, .pieces = {8224, 8224, 3552}},
        {.name = "empty", .length = 0, .pieces = {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemorySink sink;
        CXlsRecordStream s(&sink);
        ASSERT_EQ(s.BeginRecord(0x00FC, c.length), 0u);
        std::string body(c.length, 'x');
        // Written in uneven pieces: the splitting must not depend on them.
        for (uint32_t at = 0; at < c.length; at += 1000)
            s.WriteData(body.data() + at, std::min<uint32_t>(1000, c.length - at));
        s.EndRecord();
        std::vector<Record> records = Records(sink.bytes);
        ASSERT_EQ(records.size(), c.pieces.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // The first piece keeps the type given to BeginRecord; the pieces behind it are
            // CONTINUE records (0x003C).
            EXPECT_EQ(records[i].type, i == 0 ? 0x00FC : 0x003C);
            EXPECT_EQ(records[i].body.size(), c.pieces[i]);
        }
        // StreamSize has to predict what was really written, headers included: 20000 body bytes in
        // three pieces take 20000 + 3 x 4 = 20012.
        EXPECT_EQ(sink.bytes.size(), CXlsRecordStream::StreamSize(c.length));
    }
}

// The size is the body plus 4 header bytes per piece. A body of 16448 fills two chunks exactly and
// takes 16448 + 8 = 16456, without an empty third record.
TEST(XlsRecordStream, StreamSize) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 4}, {1, 5}, {8224, 8228}, {8225, 8233}, {16448, 16456}};
    for (auto [n, size] : cases) EXPECT_EQ(CXlsRecordStream::StreamSize(n), size) << n;
}

// A block of ready-made records is walked to its end before the first byte reaches the sink, so a
// bad block must leave no partial output.
TEST(XlsRecordStream, RecordBlocksAreCheckedBeforeWriting) {
    struct Case {
        const char* name;
        std::string block;
        uint32_t code;
    };
    // One record without a body (0x000A) and one with a 2-byte body (0x0042), 10 bytes together.
    // The explicit lengths are needed because the literals contain zero bytes. Cut to 9 bytes, the
    // second record still claims 2 body bytes but has 1.
    const std::string good = std::string("\x0A\x00\x00\x00", 4) + std::string("\x42\x00\x02\x00\xB0\x04", 6);
    const Case cases[] = {
        {.name = "complete records", .block = good, .code = 0},
        {.name = "empty block", .block = "", .code = 0},
        {.name = "last length points past the block", .block = good.substr(0, 9), .code = kXlsErrRecordBlock},
        {.name = "bytes left over", .block = good + "\x01", .code = kXlsErrRecordBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemorySink sink;
        CXlsRecordStream s(&sink);
        EXPECT_EQ(s.WriteRecords(c.block.data(), uint32_t(c.block.size())), c.code);
        // A rejected block leaves the sink empty even though its first record was complete.
        EXPECT_EQ(sink.bytes, c.code == 0 ? c.block : std::string());
    }
}

// A string is refused, not split, when the current chunk cannot take it whole. An 8-bit string
// needs 3 bytes plus one per character, a wide one 3 plus two per character.
TEST(XlsRecordStream, UnicodeStringMustFitIntoTheChunk) {
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    s.BeginRecord(0x00FC, 9000);
    std::string filler(8200, 'f');
    s.WriteData(filler.data(), uint32_t(filler.size()));
    std::string text(20, 'a');
    CXlsString str{text.data(), 20, 0};
    EXPECT_EQ(s.WriteUnicodeString(str), 0u);  // 8200 + 23 = 8223 bytes
    // Remembered so that the refused string can be shown to have added neither text nor a CONTINUE
    // header.
    size_t before = sink.bytes.size();
    CXlsString wide{text.data(), 1, CXlsString::kWide};
    EXPECT_EQ(s.WriteUnicodeString(wide), kXlsErrNoRoomForString);  // 5 bytes, 1 left
    EXPECT_EQ(sink.bytes.size(), before);
}

// BOF is compared as 4 header and 16 body bytes, EOF as a bare 4-byte header. The argument 0x0010
// lands in the second body word, behind the version 0x0600.
TEST(XlsRecordStream, FixedRecords) {
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    s.WriteBof(0x0010);
    s.WriteEof();
    const unsigned char bof[] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x10, 0x00, 0x46, 0x0F, 0xCC, 0x07,
                                 0x41, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00};
    EXPECT_EQ(sink.bytes, std::string(reinterpret_cast<const char*>(bof), sizeof bof));

    // Short strings carry 16-bit characters converted from 1251.
    CMemorySink names;
    CXlsRecordStream n(&names);
    n.BeginRecord(0x0031, 8);
    n.WriteShortString(platform::text::Utf8ToCp1251("Лист"));
    // Skipping the 4-byte record header leaves the character count 4, the flag 1 for 16-bit
    // characters and four little-endian code units, 0x041B first.
    EXPECT_EQ(names.bytes.substr(4), std::string("\x04\x01\x1B\x04\x38\x04\x41\x04\x42\x04", 10));
}

// The record has a fixed size of 4 + 112 bytes whatever the name's length.
TEST(XlsRecordStream, WriteAccessHoldsTheUserName) {
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    ASSERT_EQ(s.WriteWriteAccess(), 0u);
    ASSERT_EQ(sink.bytes.size(), 116u);
    EXPECT_EQ(Get16(sink.bytes, 0), 0x005C);
    EXPECT_EQ(Get16(sink.bytes, 2), 112);
    std::string name = platform::win::GetUserName();
    // The name is in code page 1251, so one byte is one character. 54 characters take 2 + 1 + 108
    // = 111 of the 112 body bytes.
    if (name.size() > 54) name.resize(54);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(Get16(sink.bytes, 4), name.size());
    EXPECT_EQ(sink.bytes[6], '\x01');
    std::u16string wide = platform::text::Cp1251ToUtf16(name);
    for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(Get16(sink.bytes, 7 + 2 * i), wide[i]);
    // Everything behind the last character has to be spaces, since the body length does not shrink
    // with the name.
    for (size_t i = 7 + 2 * name.size(); i < 116; ++i) EXPECT_EQ(sink.bytes[i], ' ') << i;
}
