/*
 * Builds archives with libzip and checks how ZipArchive lists them and unpacks them into a folder.
 * MakeZip writes entry names exactly as given, PatchSize falsifies a declared size, and Tree shows
 * what is left on disk. The common rule is that ExtractAll either unpacks the whole archive or
 * fails with a code and removes what it wrote. Open has to succeed before List or ExtractAll can;
 * after a refused extraction the same open archive can be unpacked again with wider limits.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/zip/Zip.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using platform::zip::ZipArchive;
using platform::zip::ZipEntry;
using platform::zip::ZipError;

namespace {

// The kind of entry follows from the name alone: one ending in '/' is added as a folder and its
// bytes are not used.
struct Item {
    std::string name;  // raw bytes as stored in the archive
    std::string bytes;
    bool utf8 = true;  // false: stored without the UTF-8 mark (an OEM code page name)
};

// Writes an archive with exactly the given names: no tool in between tidies them.
void MakeZip(const fs::path& file, const std::vector<Item>& items) {
    // Receives the libzip error number, because a failed zip_open returns no archive to ask for
    // its error text.
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << code;
    for (const Item& item : items) {
        if (!item.name.empty() && item.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The data is not copied here (last argument 0) and is read when zip_close writes the
        // archive, so items must stay unchanged until the end of this function.
        zip_source_t* source = zip_source_buffer(archive, item.bytes.data(), item.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        // The CP437 flag makes libzip keep the bytes without the UTF-8 mark, as old archivers do
        // with OEM names.
        const zip_flags_t flags = item.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        ASSERT_GE(zip_file_add(archive, item.name.c_str(), source, flags), 0) << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Every path below the folder, relative, sorted.
std::vector<std::string> Tree(const fs::path& folder) {
    // Folders get a trailing '/': an unpacked good/a.xml would give "good/" and "good/a.xml", so
    // an empty folder left behind is noticed too.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    // Directory iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(out.begin(), out.end());
    return out;
}

class ZipTest : public ::testing::Test {
protected:
    // Runs before each TEST_F and makes the target folder beside the archive, so that a name
    // climbing out of it would still land inside the temporary folder, where the tests can look
    // for it.
    void SetUp() override {
        fs::create_directories(tmp.Disk("out"));
    }
    std::string Zip() const { return tmp.Path() + "/p.zip"; }
    std::string Out() const { return tmp.Path() + "/out"; }

    TempFolder tmp;
};

TEST(ZipNames, SafeAndUnsafeNames) {
    struct Case {
        const char* name;
        bool safe;
    };
    // The rule works on whole parts of the path, with '/' and '\\' both as separators. Any part
    // equal to ".." is refused, even in "sub/..", which would stay inside, while "..a" and
    // "a..b.xml" only contain dots and pass. A leading separator or a drive such as "C:" is
    // refused, and so is a name like "./" that leaves nothing to write.
    const Case cases[] = {
        {"a.xml", true},
        {"sub/a.xml", true},
        {"./a.xml", true},
        {"a..b.xml", true},
        {"..a", true},
        {"sub/", true},
        {"../x", false},
        {"..", false},
        {"sub/../../x", false},
        {"sub/..", false},
        {"..\\x", false},
        {"sub\\..\\..\\x", false},
        {"/etc/x", false},
        {"\\x", false},
        {"C:x", false},
        {"C:/x", false},
        {"", false},
        {"./", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::zip::IsSafeEntryName(c.name), c.safe);
    }
}

TEST_F(ZipTest, ListsAndUnpacksEntriesWithSubfoldersAndCyrillicNames) {
    const std::string cp866Name = "\x8F\xE0\xAE\xE2\xAE\xAA\xAE\xAB.txt";  // "Протокол.txt" in code page 866
    MakeZip(tmp.Disk("p.zip"), {{"NO_NDS_1.xml", "<doc/>"},
                                {"sub/", ""},
                                {"sub/\xD0\xBA\xD0\xB2.KV.xml", "receipt"},  // "кв" in UTF-8
                                {cp866Name, "oem", false}});
    ZipArchive archive;
    ZipError error;
    ASSERT_TRUE(archive.Open(Zip(), error)) << error.message;

    std::vector<ZipEntry> entries;
    ASSERT_TRUE(archive.List(entries, error));
    // The folder counts as an entry of its own, so four items give four entries in the order they
    // were added.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "NO_NDS_1.xml");
    EXPECT_EQ(entries[0].size, 6u);
    EXPECT_TRUE(entries[1].directory);
    EXPECT_EQ(entries[2].name, W("sub/кв.KV.xml"));
    EXPECT_EQ(entries[3].name, W("Протокол.txt"));

    ASSERT_TRUE(archive.ExtractAll(Out(), error)) << error.message;
    EXPECT_EQ(error.code, ZipError::kNone);
    EXPECT_EQ(TempFolder::ReadFile(tmp.Disk("out/NO_NDS_1.xml")), "<doc/>");
    // The listing gives names in windows-1251, but the unpacked file is looked up under its UTF-8
    // name, so extraction has to convert the name for the disk.
    EXPECT_EQ(TempFolder::ReadFile(tmp.Disk("out/sub/кв.KV.xml")), "receipt");
    EXPECT_EQ(TempFolder::ReadFile(tmp.Disk("out/Протокол.txt")), "oem");
}

TEST_F(ZipTest, AnUnsafeEntryUnpacksNothingAnywhere) {
    struct Case {
        const char* what;
        std::string name;
    };
    // The absolute name points into the test's own folder, where nothing may appear.
    const std::string absolute = tmp.Path() + "/absolute_x";
    // From the target folder "out", both "../x" and "sub/../../x" lead to x in the temporary
    // folder, which is the path checked at the end of each case.
    const Case cases[] = {
        {"climbs out", "../x"},
        {"climbs out from a subfolder", "sub/../../x"},
        {"climbs out with backslashes", "..\\x"},
        {"absolute", absolute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty target, so a leftover of one case cannot show up in the
        // next.
        fs::remove_all(tmp.Disk("out"));
        fs::create_directories(tmp.Disk("out"));
        // A harmless entry first: it must not be left behind either.
        MakeZip(tmp.Disk("p.zip"), {{"good/a.xml", "a"}, {c.name, "evil"}});
        ZipArchive archive;
        ZipError error;
        // Opening succeeds even with such a name inside; the refusal belongs to ExtractAll.
        ASSERT_TRUE(archive.Open(Zip(), error));
        EXPECT_FALSE(archive.ExtractAll(Out(), error));
        EXPECT_EQ(error.code, ZipError::kUnsafeName);
        // The reported name has its backslashes already turned into '/', so "..\\x" comes back as
        // "../x"; the other names come back as they were stored.
        EXPECT_EQ(U(error.entry), c.name.find('\\') == std::string::npos ? c.name : std::string("../x"));
        EXPECT_EQ(U(error.message), "Недопустимое имя файла в zip-архиве: [" + U(error.entry) + "]");
        // Not even the folder "good" may remain, although its entry is harmless and comes first.
        EXPECT_TRUE(Tree(tmp.Disk("out")).empty());
        EXPECT_FALSE(fs::exists(tmp.Disk("x")));
        EXPECT_FALSE(fs::exists(absolute));
    }
}

TEST_F(ZipTest, AZipBombStopsAtTheBoundAndLeavesNothing) {
    // 8 MiB of zeros compress to a few kilobytes.
    MakeZip(tmp.Disk("p.zip"), {{"a.xml", "small"}, {"bomb.xml", std::string(8 << 20, '\0')}});
    ZipArchive archive;
    ZipError error;
    ASSERT_TRUE(archive.Open(Zip(), error));
    // Shows that the size of the archive file gives no warning: under 64 KB it holds more than 8
    // MB.
    EXPECT_LT(fs::file_size(tmp.Disk("p.zip")), 64u * 1024);
    // a.xml comes first and fits the bound of 1048576 bytes, yet it must be gone after the
    // failure. The wider bound used below, 8 << 20 | 5, is 8388613: the 5 bytes of "small" plus
    // 8388608 zeros, so a bound equal to the total still passes.
    EXPECT_FALSE(archive.ExtractAll(Out(), error, 1 << 20));
    EXPECT_EQ(error.code, ZipError::kTooLarge);
    EXPECT_EQ(U(error.message), "Размер распакованных файлов zip-архива превышает допустимый (1048576 байт)");
    EXPECT_TRUE(Tree(tmp.Disk("out")).empty());

    // Within the bound the same archive unpacks whole.
    ASSERT_TRUE(archive.ExtractAll(Out(), error, 8 << 20 | 5));
    EXPECT_EQ(fs::file_size(tmp.Disk("out/bomb.xml")), 8u << 20);
}

// Overwrites the first occurrence of the 4-byte little-endian value in both headers.
void PatchSize(std::string& bytes, uint32_t from, uint32_t to) {
    auto le = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
        return s;
    };
    // The position is not moved after a replacement; the search gets on because the new bytes
    // differ from the old. With equal values the loop would not end.
    size_t pos = 0;
    int patched = 0;
    while ((pos = bytes.find(le(from), pos)) != std::string::npos) {
        bytes.replace(pos, 4, le(to));
        ++patched;
    }
    ASSERT_EQ(patched, 2);  // local header and central directory
}

TEST_F(ZipTest, AnEntryThatUnpacksToMoreThanItDeclaresIsCaught) {
    // 3145728 bytes, three times the bound used below, while the false size of 100 is far under
    // it. A check of declared sizes alone would let this entry through.
    const uint32_t real = 3 << 20;
    MakeZip(tmp.Disk("p.zip"), {{"lie.xml", std::string(real, 'z')}});
    std::string bytes = TempFolder::ReadFile(tmp.Disk("p.zip"));
    PatchSize(bytes, real, 100);  // the directory now says 100 bytes
    std::ofstream(tmp.Disk("p.zip"), std::ios::binary | std::ios::trunc) << bytes;

    ZipArchive archive;
    ZipError error;
    ASSERT_TRUE(archive.Open(Zip(), error)) << error.message;
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(archive.List(entries, error));
    // List reports the size from the directory, not a measured one, so callers cannot rely on it
    // for limits.
    ASSERT_EQ(entries[0].size, 100u);
    EXPECT_FALSE(archive.ExtractAll(Out(), error, 1 << 20));
    // The library unpacks past the declared size; the count of real bytes stops it.
    EXPECT_EQ(error.code, ZipError::kTooLarge);
    EXPECT_TRUE(Tree(tmp.Disk("out")).empty());
}

TEST_F(ZipTest, TooManyEntries) {
    MakeZip(tmp.Disk("p.zip"), {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    ZipArchive archive;
    ZipError error;
    ASSERT_TRUE(archive.Open(Zip(), error));
    // The last argument limits the number of entries and is inclusive: with three entries, 2 is
    // refused before anything remains on disk and 3 unpacks them all. The byte bound plays no
    // part, as the entries hold three bytes together.
    EXPECT_FALSE(archive.ExtractAll(Out(), error, 1 << 20, 2));
    EXPECT_EQ(error.code, ZipError::kTooManyEntries);
    EXPECT_TRUE(Tree(tmp.Disk("out")).empty());
    EXPECT_TRUE(archive.ExtractAll(Out(), error, 1 << 20, 3));
    EXPECT_EQ(Tree(tmp.Disk("out")), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ZipTest, AFileThatIsNotAZipArchive) {
    tmp.MakeFile("p.zip", "<?xml version=\"1.0\"?><doc/>");
    ZipArchive archive;
    ZipError error;
    EXPECT_FALSE(archive.Open(Zip(), error));
    EXPECT_FALSE(archive.IsOpen());
    // The file exists and can be read, so the code differs from the kOpen of a missing file.
    EXPECT_EQ(error.code, ZipError::kNotZip);
    EXPECT_EQ(error.message, W("Файл не является zip-архивом"));
}

TEST_F(ZipTest, AMissingFile) {
    ZipArchive archive;
    ZipError error;
    EXPECT_FALSE(archive.Open(tmp.Path() + "/none.zip", error));
    EXPECT_EQ(error.code, ZipError::kOpen);
    // Only the file name is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(error.message.find("none.zip"), std::string::npos);
}

// The file "b" stands where the entry b/c.xml needs a folder. a.xml can be written before that, so
// the failure comes halfway and the clean-up has something to remove.
TEST_F(ZipTest, AnUnwritableTargetFailsAndRemovesWhatWasWritten) {
    MakeZip(tmp.Disk("p.zip"), {{"a.xml", "a"}, {"b/c.xml", "c"}});
    tmp.MakeFile("out/b", "a file where a folder is needed");
    ZipArchive archive;
    ZipError error;
    ASSERT_TRUE(archive.Open(Zip(), error));
    EXPECT_FALSE(archive.ExtractAll(Out(), error));
    EXPECT_EQ(error.code, ZipError::kWrite);
    EXPECT_EQ(error.entry, "b/c.xml");
    // The clean-up may remove only what this extraction created; the file "b" was there before and
    // has to survive.
    EXPECT_EQ(Tree(tmp.Disk("out")), (std::vector<std::string>{"b"}));  // only what was there before
}

TEST_F(ZipTest, ClosedArchiveListsNothing) {
    ZipArchive archive;
    // Filled beforehand, so the check below proves that a failed List empties the vector instead
    // of leaving old entries to be taken for the archive's.
    std::vector<ZipEntry> entries{{"x", 1, false}};
    ZipError error;
    EXPECT_FALSE(archive.List(entries, error));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(archive.ExtractAll(Out(), error));
}

}  // namespace
