// Reading single entries of an archive into memory within a size bound: what a
// crafted archive (a bomb, a directory that lies about sizes, unsafe names) gets.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryReader.h"

namespace fs = std::filesystem;
using platform::zip::CheckEntries;
using platform::zip::ZipArchive;
using platform::zip::ZipEntry;
using platform::zip::ZipEntryReader;
using platform::zip::ZipError;

namespace {

// A name ending in '/' makes a folder entry, for which bytes and utf8 are ignored.
struct Item {
    std::string name;  // raw bytes as stored
    std::string bytes;
    bool utf8 = true;  // false: stored without the UTF-8 mark (an OEM code page name)
};

// The ASSERT macros return from the function they stand in, so this has to be void, and a failure
// here ends only the helper, not the calling test. ZIP_TRUNCATE lets a test write the same path
// again for each case.
void MakeZip(const fs::path& file, const std::vector<Item>& items) {
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << code;
    for (const Item& item : items) {
        if (!item.name.empty() && item.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the items must live until then; a list written in the call itself does.
        zip_source_t* source = zip_source_buffer(archive, item.bytes.data(), item.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, item.name.c_str(), source, item.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437),
                  0)
            << zip_strerror(archive);
    }
    // Compression and writing happen here, so errors in the data or the target show up only now.
    ASSERT_EQ(zip_close(archive), 0);
}

// Replaces the 4-byte little-endian value in the local header and the central directory.
void PatchSize(const fs::path& file, uint32_t from, uint32_t to) {
    // The entry must be one that compresses: for stored data the compressed size equals the real
    // size, and the search would match that field too.
    std::string bytes = TempFolder::ReadFile(file);
    // Lowest byte first, as zip headers store numbers: 4097 is 0x1001 and becomes 01 10 00 00.
    auto le = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
        return s;
    };
    int patched = 0;
    for (size_t pos = 0; (pos = bytes.find(le(from), pos)) != std::string::npos; ++patched) bytes.replace(pos, 4, le(to));
    // One match in the local header and one in the central directory. Another count means that the
    // same four bytes also occur elsewhere, and the archive was changed in the wrong place.
    ASSERT_EQ(patched, 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class ZipEntryReaderTest : public ::testing::Test {
protected:
    // The same file that MakeZip writes through tmp.Disk("p.zip"), as the string that Open takes.
    std::string Zip() const { return tmp.Path() + "/p.zip"; }
    TempFolder tmp;
};

TEST_F(ZipEntryReaderTest, ReadsEntriesByIndexUnderTheNamesOfTheArchiveLayer) {
    const std::string cp866Name = "\x8F\xE0\xAE\xE2\xAE\xAA\xAE\xAB.txt";  // "Протокол.txt" in code page 866
    // Indexes follow the order of adding, and the folder takes one as well: the files are at 0, 2,
    // 3 and 4.
    MakeZip(tmp.Disk("p.zip"), {{"NO_NDS_1.xml", "<doc/>"},
                                {"sub/", ""},
                                {"sub\\\xD0\xBA\xD0\xB2.KV.xml", "receipt"},  // "кв", backslash separator
                                {cp866Name, "oem", false},
                                {"empty.p7s", ""}});
    ZipEntryReader reader;
    ZipError error;
    ASSERT_TRUE(reader.Open(Zip(), error)) << U(error.message);
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(reader.List(entries, error));

    // The same names as the unpacking layer gives, so that both find the same parts.
    ZipArchive archive;
    std::vector<ZipEntry> archiveEntries;
    ASSERT_TRUE(archive.Open(Zip(), error));
    ASSERT_TRUE(archive.List(archiveEntries, error));
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(entries.size(), archiveEntries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, archiveEntries[i].name);
        EXPECT_EQ(entries[i].size, archiveEntries[i].size);
        EXPECT_EQ(entries[i].directory, archiveEntries[i].directory);
    }
    // Two changes show here: the stored backslash became '/', and the UTF-8 name became
    // windows-1251. The next entry, stored without the UTF-8 mark, is decoded from code page 866.
    EXPECT_EQ(entries[2].name, W("sub/кв.KV.xml"));
    EXPECT_EQ(entries[3].name, W("Протокол.txt"));

    // Index 1 is left out because it is the folder, which ReadEntry refuses.
    const std::vector<std::pair<uint64_t, std::string>> expected = {
        {0, "<doc/>"}, {2, "receipt"}, {3, "oem"}, {4, ""}};
    for (const auto& [index, bytes] : expected) {
        SCOPED_TRACE(index);
        // Matters most for the empty entry: a reader that only appended would leave this text in
        // place and still report success.
        std::string read = "stale";
        ASSERT_TRUE(reader.ReadEntry(index, read, 1 << 20, error)) << U(error.message);
        EXPECT_EQ(read, bytes);
        EXPECT_EQ(error.code, ZipError::kNone);
    }
    // Nothing lands on disk beside the archive.
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(tmp.Path())) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"p.zip"});
}

// Each case writes a one-entry archive, may falsify its declared size, and reads it with a bound.
// The refusals come by different ways: a true size over the bound, a declared size over it, and
// real data that outgrows a small declared size.
TEST_F(ZipEntryReaderTest, SizeBounds) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t declared;  // patched into the directory; 0 keeps the true size
        uint64_t bound;
        bool ok;
    };
    // The bound is inclusive: 4096 bytes pass a bound of 4096 and 4097 do not. The entry declaring
    // 100 bytes holds 3145728, so only counting the unpacked bytes against 1048576 stops it. The
    // last entry is the reverse: 200 real bytes would fit, but the declared 0x70000000
    // (1879048192) is refused.
    const Case cases[] = {
        {.what = "exactly the bound", .bytes = std::string(4096, 'a'), .declared = 0, .bound = 4096, .ok = true},
        {.what = "one byte over", .bytes = std::string(4097, 'a'), .declared = 0, .bound = 4096, .ok = false},
        // 8 MiB of zeros compress to a few kilobytes.
        {.what = "a bomb", .bytes = std::string(8 << 20, '\0'), .declared = 0, .bound = 1 << 20, .ok = false},
        {.what = "unpacks to more than it declares",
         .bytes = std::string(3 << 20, 'z'), .declared = 100, .bound = 1 << 20, .ok = false},
        {.what = "declares more than the bound", .bytes = std::string(200, 'y'), .declared = 0x70000000u,
         .bound = 1 << 20, .ok = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeZip(tmp.Disk("p.zip"), {{"NO_1.xml", c.bytes}});
        // Must come before Open, so that the reader finds the false size when it reads the
        // directory.
        if (c.declared) PatchSize(tmp.Disk("p.zip"), uint32_t(c.bytes.size()), c.declared);
        ZipEntryReader reader;
        ZipError error;
        ASSERT_TRUE(reader.Open(Zip(), error)) << U(error.message);
        std::string bytes;
        const bool ok = reader.ReadEntry(0, bytes, c.bound, error);
        EXPECT_EQ(ok, c.ok) << U(error.message);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
            continue;
        }
        EXPECT_EQ(error.code, ZipError::kTooLarge);
        EXPECT_EQ(error.entry, "NO_1.xml");
        // The message names the bound and not the entry's size, so it reads the same whether the
        // declared size or the real data broke it.
        EXPECT_EQ(U(error.message), "Размер файла [NO_1.xml] zip-архива превышает допустимый (" +
                                        std::to_string(c.bound) + " байт)");
        // Bytes unpacked before the bound was hit must not reach the caller.
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(ZipEntryReaderTest, Failures) {
    MakeZip(tmp.Disk("p.zip"), {{"a.xml", "a"}, {"sub/", ""}});
    ZipError error;
    std::string bytes = "stale";

    // Never opened: ReadEntry must answer with an error and still empty the output.
    ZipEntryReader closed;
    EXPECT_FALSE(closed.ReadEntry(0, bytes, 100, error));
    EXPECT_EQ(error.code, ZipError::kOpen);
    EXPECT_TRUE(bytes.empty());

    ZipEntryReader reader;
    ASSERT_TRUE(reader.Open(Zip(), error));
    struct Case {
        uint64_t index;
        std::string message;
    };
    // The archive has two entries, so 2 is the first index past the end. A folder is named in the
    // message, while an index without an entry can only be given as a number. The largest 64-bit
    // value shows that the index is neither narrowed nor treated as signed on the way.
    const Case cases[] = {
        {.index = 1, .message = "Не удалось прочитать файл [sub/] zip-архива: это папка"},
        {.index = 2, .message = "Не удалось прочитать файл [2] zip-архива: нет такого файла"},
        {.index = ~uint64_t(0), .message = "Не удалось прочитать файл [18446744073709551615] zip-архива: нет такого файла"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        bytes = "stale";
        EXPECT_FALSE(reader.ReadEntry(c.index, bytes, 100, error));
        EXPECT_EQ(error.code, ZipError::kRead);
        EXPECT_EQ(U(error.message), c.message);
        EXPECT_TRUE(bytes.empty());
    }

    // Not an archive, and a missing file.
    std::ofstream(tmp.Disk("text.zip")) << "plain text, not an archive\r\n";
    // The reader still has p.zip open from above. A failed Open must leave it closed, not on the
    // old archive, and it must be able to open another file later, as the end of this test does.
    EXPECT_FALSE(reader.Open(tmp.Path() + "/text.zip", error));
    EXPECT_EQ(error.code, ZipError::kNotZip);
    EXPECT_EQ(U(error.message), "Файл не является zip-архивом");
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Open(tmp.Path() + "/none.zip", error));
    // A missing file gives kOpen, while a readable file of another format gives kNotZip.
    EXPECT_EQ(error.code, ZipError::kOpen);

    // A damaged entry: its stored bytes no longer match the checksum.
    const std::string text(1000, 'q');
    MakeZip(tmp.Disk("crc.zip"), {{"a.xml", text}});
    std::string raw = TempFolder::ReadFile(tmp.Disk("crc.zip"));
    // Flip a byte of the compressed data, which follows the local header's name.
    const size_t data = raw.find("a.xml") + 5;
    // XOR with a non-zero value always changes the byte, and the length stays the same, so every
    // offset in the directory still holds and Open succeeds; the damage shows only on reading.
    raw[data + 2] = char(raw[data + 2] ^ 0x55);
    std::ofstream(tmp.Disk("crc.zip"), std::ios::binary | std::ios::trunc) << raw;
    ASSERT_TRUE(reader.Open(tmp.Path() + "/crc.zip", error)) << U(error.message);
    bytes = "stale";
    EXPECT_FALSE(reader.ReadEntry(0, bytes, 1 << 20, error));
    EXPECT_EQ(error.code, ZipError::kRead);
    // Part of the entry may have been unpacked before the damage was noticed; none of it may be
    // returned.
    EXPECT_TRUE(bytes.empty());
}

TEST(ZipEntryChecks, NamesAndCountOfAListing) {
    // Builds a listing without an archive, since CheckEntries looks only at the entries it is
    // given. Names must not be empty because of back().
    auto listing = [](std::vector<std::string> names) {
        std::vector<ZipEntry> entries;
        for (auto& n : names) entries.push_back({.name = n, .size = 1, .directory = n.back() == '/'});
        return entries;
    };
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        uint64_t maxEntries;
        ZipError::Code code;
        std::string entry;
    };
    // The limit is inclusive and folders count: four entries with "sub/" among them pass a limit
    // of 4, while three fail a limit of 2. The refused names stand last, so a check that looked
    // only at the first entry would miss them. Too many entries is nobody's fault in particular,
    // so entry stays empty.
    const Case cases[] = {
        {.what = "a package", .entries = listing({"NO_1.xml", "NO_1.xml.p7s", "sub/", "sub/x"}), .maxEntries = 4,
         .code = ZipError::kNone, .entry = ""},
        {.what = "a part that climbs out", .entries = listing({"NO_1.xml", "../NO_1.xml.p7s"}), .maxEntries = 10,
         .code = ZipError::kUnsafeName, .entry = "../NO_1.xml.p7s"},
        {.what = "an absolute name after good ones", .entries = listing({"NO_1.xml", "a", "/etc/NO_1.xml.KV.xml"}),
         .maxEntries = 10, .code = ZipError::kUnsafeName, .entry = "/etc/NO_1.xml.KV.xml"},
        {.what = "one entry too many", .entries = listing({"a", "b", "c"}), .maxEntries = 2,
         .code = ZipError::kTooManyEntries, .entry = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipError error;
        // An old code must be overwritten, also on success, where kNone is expected.
        error.code = ZipError::kRead;  // left from before
        EXPECT_EQ(CheckEntries(c.entries, error, c.maxEntries), c.code == ZipError::kNone);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.entry, c.entry);
        if (c.code == ZipError::kUnsafeName) {
            EXPECT_EQ(U(error.message), "Недопустимое имя файла в zip-архиве: [" + c.entry + "]");
        }
        if (c.code == ZipError::kTooManyEntries) {
            // The 2 is the maxEntries of the only case with this code; a further case with another
            // limit needs its own number here.
            EXPECT_EQ(U(error.message), "Число файлов в zip-архиве превышает допустимое (2)");
        }
    }
}

}  // namespace
