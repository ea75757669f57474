/*
 * Checks the file layer, which takes and lists names in code page 1251, keeps them as UTF-8 on
 * disk and reports failures through a false or empty result plus the thread's last-error code.
 * Most tests work in a temporary folder and look at the outcome from outside the layer, through
 * std::filesystem or TempFolder, so that two matching mistakes in the layer cannot hide each
 * other. Where an error code matters it is read right after the failing call, often with
 * SetLastError(0) before it, because a code left by an earlier step would otherwise pass for the
 * expected one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"

using namespace platform::win;
namespace fs = std::filesystem;

namespace {

// Write is tried only if Open succeeded. The File goes out of scope on return, which ends the
// exclusive open before the test uses the path again. An empty text is valid and leaves an empty
// file.
bool CreateWithText(const std::string& path, const std::string& text) {
    File f;
    return f.Open(path, File::kWrite, File::kShareNone, File::kCreateAlways) && f.Write(text.data(), text.size());
}

// A set forgets order and merges equal names, so a test that cares about duplicates has to compare
// the number of entries as well.
std::set<std::string> Names(const std::vector<DirEntry>& entries) {
    std::set<std::string> names;
    for (const auto& e : entries) names.insert(e.name);
    return names;
}

}  // namespace

// Dir() and Path() come from the base class and give paths inside the test's temporary folder.
// Tests that need no folder are in the FilesPaths suite instead.
class FilesTest : public TempFolderTest {};

TEST_F(FilesTest, CyrillicNamesAreUtf8OnDiskAndListedBackUnchanged) {
    const std::string folder = Path(W("Папка отчётов"));
    ASSERT_TRUE(CreateDirectory(folder));
    const std::string file = folder + "/" + W("Файл №1.txt");
    ASSERT_TRUE(CreateWithText(file, "x"));

    // Asked through std::filesystem with plain UTF-8 literals, so this sees the real names on disk
    // and not what the layer would translate back.
    EXPECT_TRUE(fs::is_directory(fs::path(Dir()) / "Папка отчётов"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(Dir()) / "Папка отчётов" / "Файл №1.txt"));

    std::vector<DirEntry> entries;
    ASSERT_TRUE(FindFiles(folder, "*.txt", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, W("Файл №1.txt"));
    // The same vector is used again: a listing replaces its contents rather than adding to them.
    // Only the presence of the name is checked, as the dot entries are listed too.
    ASSERT_TRUE(FindFiles(Dir(), "*.*", entries));
    EXPECT_TRUE(Names(entries).count(W("Папка отчётов")));

    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder));  // folders are not files
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_EQ(FromSystemPath(ToSystemPath(file)), file);
}

// Files copied from other systems carry names that code page 1251 cannot hold:
// listed, they read with "?", and the listed path still reaches that very file
// (also inside a folder of such a name); a new file named after it is written
// with the name as shown.
TEST_F(FilesTest, NamesThatCodePage1251CannotHoldReachTheirFilesAgain) {
    struct Case {
        const char* name;
        std::string onDisk;     // the name's bytes in the file system
        std::string listed;     // as the layer lists it (1251)
    };
    // The first two rows come out alike for different reasons: FF and FE are two malformed bytes,
    // the other name has two whole characters of three bytes each, and both give two question
    // marks.
    const Case cases[] = {
        {.name = "bytes that are no UTF-8", .onDisk = "pkg_\xFF\xFE.zip", .listed = "pkg_??.zip"},
        {.name = "characters 1251 lacks", .onDisk = "pkg_\u6587\u6863.zip", .listed = "pkg_??.zip"},
        {.name = "Cyrillic beside them", .onDisk = "\u043f\u0430\u043a\u0435\u0442_\u00e9.txt",
         .listed = W("пакет_?.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a folder of its own because the first two rows share their listed names;
        // side by side, a path with question marks could mean either file.
        TempFolder tmp;
        // The folder carries such a name too, so that the lookup has to succeed for a middle part
        // of the path and not only for the last one.
        const fs::path outer = fs::path(tmp.Path()) / ("dir_" + c.onDisk);
        fs::create_directories(outer);
        TempFolder::WriteFile(outer / c.onDisk, "content of " + c.onDisk);

        std::vector<DirEntry> entries;
        ASSERT_TRUE(FindFiles(tmp.Path(), "dir_*", entries));
        ASSERT_EQ(entries.size(), 1u);
        const std::string folder = tmp.Path() + "/" + entries[0].name;
        EXPECT_EQ(entries[0].name, "dir_" + c.listed);
        EXPECT_TRUE(DirectoryExists(folder));
        ASSERT_TRUE(FindFiles(folder, "*.*", entries));
        ASSERT_EQ(entries.size(), 3u);  // ".", ".." and the file
        EXPECT_EQ(entries[2].name, c.listed);
        const std::string file = folder + "/" + entries[2].name;
        EXPECT_TRUE(FileExists(file));
        uint64_t size = 0;
        EXPECT_TRUE(GetFileSize(file, size));
        // The size counts the bytes written, in which the name stands in its on-disk form, not in
        // the shorter listed one.
        EXPECT_EQ(size, ("content of " + c.onDisk).size());
        File f;
        ASSERT_TRUE(f.Open(file, File::kRead, File::kShareRead, File::kOpenExisting));
        // 64 bytes are more than the longest content here, so one read takes it all; done says how
        // much of the buffer is real.
        std::string read(64, '\0');
        size_t done = 0;
        ASSERT_TRUE(f.Read(read.data(), read.size(), done));
        EXPECT_EQ(read.substr(0, done), "content of " + c.onDisk);
        // A new file beside it, named from the listed name, is written as shown.
        ASSERT_TRUE(CreateWithText(folder + "/" + entries[2].name + "_prot.txt", "p"));
        EXPECT_TRUE(fs::exists(outer / (platform::text::Cp1251ToUtf8(c.listed) + "_prot.txt")));
    }
    // A file whose name really is the shown form keeps its name.
    TempFolder tmp;
    // Both files are listed as pkg_?.zip, the first because FF cannot be shown and the second
    // because that is its name.
    TempFolder::WriteFile(fs::path(tmp.Path()) / "pkg_\xFF.zip", "other system");
    TempFolder::WriteFile(fs::path(tmp.Path()) / "pkg_?.zip", "question mark");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(FindFiles(tmp.Path(), "pkg_*", entries));
    ASSERT_EQ(entries.size(), 2u);
    File f;
    // The path equals the second name exactly, and an exact match must win over a file that is
    // merely shown that way. The content tells which of the two was opened.
    ASSERT_TRUE(f.Open(tmp.Path() + "/pkg_?.zip", File::kRead, File::kShareRead, File::kOpenExisting));
    std::string read(64, '\0');
    size_t done = 0;
    ASSERT_TRUE(f.Read(read.data(), read.size(), done));
    EXPECT_EQ(read.substr(0, done), "question mark");
}

TEST_F(FilesTest, FindFilesMasks) {
    for (const char* name : {"a.xml", "B.XML", "abc", "aXc.txt", "ac", "noext", ".hidden"})
        ASSERT_TRUE(CreateWithText(Path(name), "data"));
    ASSERT_TRUE(CreateWithText(Path(W("Отчёт.XML")), "data"));
    ASSERT_TRUE(CreateDirectory(Path("sub")));

    struct Case {
        const char* name;
        std::string mask;
        std::set<std::string> expected;
    };
    const std::string report = W("Отчёт.XML");
    const std::set<std::string> everything = {".", "..", "a.xml", "B.XML", "abc", "aXc.txt", "ac",
                                              "noext", ".hidden", "sub", report};
    // The mask has to cover the whole name: a?c takes abc, but not ac, where nothing is left for
    // the question mark, nor aXc.txt, where text remains. With a final star, A?C* takes aXc.txt as
    // well.
    const Case cases[] = {
        {"star dot star is every name, with or without a dot", "*.*", everything},
        {"star alone is every name", "*", everything},
        {"extension without case", "*.xml", {"a.xml", "B.XML", report}},
        {"question mark is exactly one character", "a?c", {"abc"}},
        {"case ignored for Latin", "A?C*", {"abc", "aXc.txt"}},
        {"case ignored for Cyrillic", W("отЧЁТ.xml"), {report}},
        {"name dot star also finds the bare name", "abc.*", {"abc"}},
        {"nothing matches", "*.pdf", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirEntry> entries;
        ASSERT_TRUE(FindFiles(Dir(), c.mask, entries));
        EXPECT_EQ(Names(entries), c.expected);
        // Catches a name listed twice, which the set comparison above cannot see.
        EXPECT_EQ(entries.size(), c.expected.size());
    }
}

TEST_F(FilesTest, FindFilesGivesDotEntriesFirstAndAttributes) {
    ASSERT_TRUE(CreateWithText(Path("data.bin"), "12345"));
    ASSERT_TRUE(CreateWithText(Path(".hidden"), ""));
    ASSERT_TRUE(CreateDirectory(Path("sub")));
    std::vector<DirEntry> entries;
    // The folder is given with a final slash here, which must make no difference. The count below
    // is the three entries made above plus the two dot entries.
    ASSERT_TRUE(FindFiles(Dir() + "/", "*.*", entries));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        if (e.name == "." || e.name == ".." || e.name == "sub") {
            // The dot entries begin with a dot and still must not count as hidden. Only two bits
            // are compared, so other attributes of a folder are left open.
            EXPECT_EQ(e.attributes & (kAttrDirectory | kAttrHidden), kAttrDirectory);
        } else if (e.name == "data.bin") {
            // Compared whole, without a mask: an ordinary file carries this one attribute and no
            // other.
            EXPECT_EQ(e.attributes, kAttrArchive);
            EXPECT_EQ(e.size, 5u);
        } else {
            EXPECT_EQ(e.attributes, kAttrArchive | kAttrHidden);
        }
    }
}

// Names come in the order of their upper-case forms whatever order the file
// system keeps them in, so "the first document of a folder" is the same on every
// run; names that differ only in case keep a fixed order among themselves.
TEST_F(FilesTest, FindFilesListsNamesInTheirUpperCaseOrder) {
    // Upper-case forms are compared by byte, not by alphabet. B.XML precedes B_0.XML because a dot
    // is 0x2E and an underscore 0x5F, and Ё (0xA8) precedes А (0xC0), unlike in AnsiCompareStr.
    // c.XML and c.xml share one upper-case form, so their own bytes decide: X is 0x58, x is 0x78.
    const std::vector<std::string> expected = {".", "..", "a_1.xml", "A_2.xml", "b.xml", "B_0.xml",
                                               "c.XML", "c.xml", "z9.xml", W("Ёлка.xml"), W("анкета.xml"),
                                               W("Б.xml"), W("яблоко.xml")};
    // Made in reverse so that a listing in creation order fails too.
    for (size_t i = expected.size(); i-- > 2;) ASSERT_TRUE(CreateWithText(Path(expected[i]), "x"));
    std::vector<DirEntry> entries;
    ASSERT_TRUE(FindFiles(Dir(), "*.*", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, expected);
}

TEST_F(FilesTest, FindFilesInAMissingFolderFails) {
    // Filled beforehand to show that a failed listing also empties the vector, so a caller who
    // ignores the result does not go on with old entries.
    std::vector<DirEntry> entries{{"stale", 0, 0}};
    SetLastError(0);
    EXPECT_FALSE(FindFiles(Path("missing"), "*.*", entries));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_TRUE(entries.empty());
}

TEST_F(FilesTest, ReadOnlyFileRefusesDeleteAndWritingUntilCleared) {
    const std::string file = Path("locked.txt");
    ASSERT_TRUE(CreateWithText(file, "keep"));
    ASSERT_TRUE(SetFileAttributes(file, kAttrReadOnly));
    EXPECT_EQ(GetFileAttributes(file) & kAttrReadOnly, kAttrReadOnly);

    // On POSIX systems the folder's permissions decide whether a file can be unlinked, not the
    // file's own mode, so a plain unlink would succeed here.
    SetLastError(0);
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_TRUE(fs::exists(file));

    File f;
    SetLastError(0);
    EXPECT_FALSE(f.Open(file, File::kWrite, File::kShareNone, File::kOpenExisting));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    // Read access alone would be allowed, as the open after this one shows; the disposition is
    // what makes this a change to the file.
    EXPECT_FALSE(f.Open(file, File::kRead, File::kShareRead, File::kCreateAlways));  // would truncate
    EXPECT_EQ(TempFolder::ReadFile(file), "keep");
    EXPECT_TRUE(f.Open(file, File::kRead, File::kShareRead, File::kOpenExisting));
    f.Close();

    // Zero clears the read-only mark, and the same delete that was refused above now goes through.
    ASSERT_TRUE(SetFileAttributes(file, 0));
    EXPECT_EQ(GetFileAttributes(file) & kAttrReadOnly, 0u);
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FilesTest, DeleteAndRemoveKeepToTheirKind) {
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    EXPECT_FALSE(CreateDirectory(Path("dir")));
    EXPECT_EQ(GetLastError(), kErrorFileExists);
    // Each of the two removing calls keeps to its own kind: this one refuses a folder even when it
    // is empty, and RemoveDirectory below refuses a file. The folder goes only after the file in
    // it is gone.
    EXPECT_FALSE(DeleteFile(Path("dir")));
    ASSERT_TRUE(CreateWithText(Path("dir/f"), "x"));
    EXPECT_FALSE(RemoveDirectory(Path("dir")));  // not empty
    EXPECT_FALSE(RemoveDirectory(Path("dir/f")));
    EXPECT_TRUE(DeleteFile(Path("dir/f")));
    EXPECT_TRUE(RemoveDirectory(Path("dir")));
    EXPECT_FALSE(DeleteFile(Path("dir")));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    // A missing path has no attributes to return, so a reserved value reports it. Callers must
    // test for that value before looking at single bits.
    EXPECT_EQ(GetFileAttributes(Path("dir")), kInvalidAttributes);
}

// Identities follow links (a folder and a link to it are one folder); the link
// test looks at the last name itself, also when it points nowhere.
TEST_F(FilesTest, FileIdsAndSymbolicLinks) {
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    ASSERT_TRUE(CreateDirectory(Path("other")));
    ASSERT_TRUE(CreateWithText(Path("file"), "x"));
    fs::create_directory_symlink(Path("dir"), Path("dirlink"));
    fs::create_symlink(Path("file"), Path("filelink"));
    fs::create_symlink(Path("gone"), Path("dangling"));

    FileId dir{}, dirLink{}, other{}, file{}, fileLink{};
    ASSERT_TRUE(GetFileId(Path("dir"), dir));
    // The final slash makes the path mean the folder behind the link, which gives the same
    // identity as following the link itself.
    ASSERT_TRUE(GetFileId(Path("dirlink/"), dirLink));
    ASSERT_TRUE(GetFileId(Path("other"), other));
    ASSERT_TRUE(GetFileId(Path("file"), file));
    ASSERT_TRUE(GetFileId(Path("filelink"), fileLink));
    EXPECT_EQ(dir, dirLink);
    EXPECT_EQ(file, fileLink);
    EXPECT_NE(dir, other);
    EXPECT_NE(dir, file);
    FileId missing{};
    // Identities belong to the target, and this link has none, so the call fails as for a missing
    // file although the link itself exists.
    EXPECT_FALSE(GetFileId(Path("dangling"), missing));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);

    struct Case {
        const char* name;
        bool link;
    };
    // The row with a final slash is the tricky one: the system calls follow a link written that
    // way, so the slash has to be dropped before the name itself can be examined. A missing name
    // is simply no link.
    const Case cases[] = {
        {.name = "dir", .link = false},     {.name = "file", .link = false},     {.name = "dirlink", .link = true},
        {.name = "dirlink/", .link = true}, {.name = "filelink", .link = true}, {.name = "dangling", .link = true},
        {.name = "missing", .link = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSymbolicLink(Path(c.name)), c.link);
    }
}

TEST_F(FilesTest, ExclusiveOpenShutsOutOtherOpeners) {
    const std::string file = Path("log.txt");
    File holder;
    ASSERT_TRUE(holder.Open(file, File::kReadWrite, File::kShareNone, File::kCreateNew));
    // Written before the other opens are tried, so that a truncation by one of them would show in
    // the content check below.
    ASSERT_TRUE(holder.Write("data", 4));

    struct Case {
        const char* name;
        uint32_t access, share;
        File::Disposition disposition;
    };
    // The three rows differ in access and disposition, but each must fail with the same code. For
    // the last one the order inside Open matters: the file may be emptied only once it is certain
    // that nobody else holds it.
    const Case cases[] = {
        {"reader sharing reads", File::kRead, File::kShareRead, File::kOpenExisting},
        {"second exclusive writer", File::kReadWrite, File::kShareNone, File::kOpenExisting},
        {"create-always must not truncate", File::kWrite, File::kShareNone, File::kCreateAlways},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File other;
        SetLastError(0);
        EXPECT_FALSE(other.Open(file, c.access, c.share, c.disposition));
        EXPECT_EQ(GetLastError(), kErrorSharingViolation);
        EXPECT_FALSE(other.IsOpen());
    }
    EXPECT_EQ(TempFolder::ReadFile(file), "data");

    // With the exclusive holder gone, two readers that both share reading can be open together.
    // They then shut out the writer, which shares nothing, so the rule works in both directions.
    holder.Close();
    File reader1, reader2, writer;
    EXPECT_TRUE(reader1.Open(file, File::kRead, File::kShareRead, File::kOpenExisting));
    EXPECT_TRUE(reader2.Open(file, File::kRead, File::kShareRead, File::kOpenExisting));
    EXPECT_FALSE(writer.Open(file, File::kReadWrite, File::kShareNone, File::kOpenExisting));
    EXPECT_EQ(GetLastError(), kErrorSharingViolation);
}

TEST_F(FilesTest, DispositionsAndPlainIo) {
    const std::string file = Path("io.bin");
    File f;
    SetLastError(0);
    EXPECT_FALSE(f.Open(file, File::kRead, File::kShareRead, File::kOpenExisting));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    ASSERT_TRUE(f.Open(file, File::kReadWrite, File::kShareNone, File::kCreateNew));
    ASSERT_TRUE(f.Write("hello world", 11));
    // Offsets count from the start of the file: 6 skips "hello " and leaves five bytes. Asking for
    // 16 is then no failure; done simply comes back as 5.
    ASSERT_TRUE(f.Seek(6));
    char buffer[16] = {};
    size_t done = 0;
    ASSERT_TRUE(f.Read(buffer, sizeof buffer, done));
    EXPECT_EQ(std::string(buffer, done), "world");
    // Cuts the file after "hello", although the position has already moved past that point.
    ASSERT_TRUE(f.SetEnd(5));
    uint64_t size = 0;
    ASSERT_TRUE(f.GetSize(size));
    EXPECT_EQ(size, 5u);
    f.Close();

    File again;
    EXPECT_FALSE(again.Open(file, File::kWrite, File::kShareNone, File::kCreateNew));
    EXPECT_EQ(GetLastError(), kErrorFileExists);
    // Create-always accepts the existing file but empties it, so the size below drops from 5 to 0.
    // Create-new just before refused the same file.
    ASSERT_TRUE(again.Open(file, File::kWrite, File::kShareNone, File::kCreateAlways));
    again.Close();
    ASSERT_TRUE(GetFileSize(file, size));
    EXPECT_EQ(size, 0u);

    // Moves from a File that is already closed, which must work as well. The result serves as the
    // target of the move assignment below.
    File moved(std::move(again));
    File opened;
    ASSERT_TRUE(opened.Open(file, File::kRead, File::kShareRead, File::kOpenAlways));
    // The open file changes its owner: the target now holds it and the source reports itself
    // closed, so only one of them will close it.
    moved = std::move(opened);
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_FALSE(opened.IsOpen());
}

TEST_F(FilesTest, MappingAppendsBeyondTheOldEnd) {
    const std::string file = Path("append.log");
    TempFolder::WriteFile(file, "0123456789");
    File f;
    ASSERT_TRUE(f.Open(file, File::kReadWrite, File::kShareNone, File::kOpenExisting));
    MappedView view;
    // Ten bytes are there already and five are to be appended, so 15 is asked for. The old content
    // must keep its place at the front of the view.
    ASSERT_TRUE(view.Map(f, 15));  // the file grows to the mapped size
    ASSERT_EQ(view.Size(), 15u);
    EXPECT_EQ(std::string(view.Data(), 10), "0123456789");
    std::copy_n("abcde", 5, view.Data() + 10);
    // Unmapped and closed before the file is read back, so the check sees the finished file. A
    // view without a mapping has a null Data().
    view.Unmap();
    EXPECT_EQ(view.Data(), nullptr);
    f.Close();
    EXPECT_EQ(TempFolder::ReadFile(file), "0123456789abcde");

    MappedView empty;
    EXPECT_FALSE(empty.Map(f, 4));  // closed file
    ASSERT_TRUE(f.Open(file, File::kReadWrite, File::kShareNone, File::kOpenExisting));
    // An empty mapping is refused even on an open file; mmap does not accept a length of zero
    // either.
    EXPECT_FALSE(empty.Map(f, 0));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(FilesTest, MoveAndCopyRespectExistingTargets) {
    ASSERT_TRUE(CreateWithText(Path("a"), "A"));
    ASSERT_TRUE(CreateWithText(Path("b"), "B"));
    SetLastError(0);
    // A plain POSIX rename would replace the target without a word, so the refusal needs a step of
    // its own. Both files must be left as they were.
    EXPECT_FALSE(MoveFile(Path("a"), Path("b")));
    EXPECT_EQ(GetLastError(), kErrorFileExists);
    EXPECT_EQ(TempFolder::ReadFile(Path("a")), "A");
    EXPECT_EQ(TempFolder::ReadFile(Path("b")), "B");

    EXPECT_TRUE(MoveFile(Path("a"), Path(W("ц"))));
    EXPECT_FALSE(fs::exists(Path("a")));
    EXPECT_EQ(TempFolder::ReadFile(fs::path(Dir()) / "ц"), "A");

    // The last argument says whether an existing target is an error: true refuses and leaves A in
    // place, false overwrites it with B. For a target that does not exist yet, true is no
    // obstacle.
    EXPECT_FALSE(CopyFile(Path("b"), Path(W("ц")), true));
    EXPECT_EQ(GetLastError(), kErrorFileExists);
    EXPECT_EQ(TempFolder::ReadFile(fs::path(Dir()) / "ц"), "A");
    EXPECT_TRUE(CopyFile(Path("b"), Path(W("ц")), false));
    EXPECT_EQ(TempFolder::ReadFile(fs::path(Dir()) / "ц"), "B");
    EXPECT_TRUE(CopyFile(Path("b"), Path("c"), true));
    EXPECT_EQ(TempFolder::ReadFile(Path("c")), "B");

    ASSERT_TRUE(SetFileAttributes(Path("c"), kAttrReadOnly));
    // Permission to overwrite does not extend to a read-only target.
    EXPECT_FALSE(CopyFile(Path("b"), Path("c"), false));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_FALSE(CopyFile(Path("missing"), Path("d"), false));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    // A failed copy must leave no empty target behind, which means the source has to be found
    // before the target is created.
    EXPECT_FALSE(fs::exists(Path("d")));
}

TEST_F(FilesTest, SizeAndTime) {
    TempFolder::WriteFile(Path("f"), "123");
    uint64_t size = 0;
    ASSERT_TRUE(GetFileSize(Path("f"), size));
    EXPECT_EQ(size, 3u);
    // The file clock may count from another epoch, so the Unix time goes through from_sys.
    // GetFileTime is expected to answer in Unix seconds again, hence the same 1000000000 below.
    fs::last_write_time(Path("f"), fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1000000000))));
    int64_t modified = 0;
    ASSERT_TRUE(GetFileTime(Path("f"), modified));
    EXPECT_EQ(modified, 1000000000);
    EXPECT_FALSE(GetFileSize(Path("missing"), size));
    EXPECT_FALSE(GetFileTime(Path("missing"), modified));
}

TEST_F(FilesTest, TempFileNamesAreNewEmptyFiles) {
    // The call creates the file and does not merely think up a name. That reserves the name, so
    // the second call with the same prefix has to find another.
    const std::string a = GetTempFileName(Dir(), "wss");
    const std::string b = GetTempFileName(Dir() + "/", "wss");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const auto& name : {a, b}) {
        SCOPED_TRACE(name);
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test. It also shows that the final slash given for b was not doubled.
        EXPECT_EQ(name.rfind(Dir() + "/wss", 0), 0u);
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(name));
        EXPECT_EQ(fs::file_size(name), 0u);
    }
    EXPECT_EQ(GetTempFileName(Path("missing"), "wss"), "");
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST(FilesPaths, ExpandFileNameNormalisesByText) {
    struct Case {
        const char* name;
        std::string path, expected;
    };
    const std::string cwd = GetCurrentDirectory();
    ASSERT_EQ(cwd, fs::current_path().string());
    // None of these paths has to exist, as only the text is worked on. In /a/b/../c the two dots
    // remove b, even if b were a link to somewhere else; at the root there is nothing left to
    // remove, so /../.. ends as /.
    const Case cases[] = {
        {"parent resolved", "/a/b/../c", "/a/c"},
        {"current folder dropped, final slash kept", "/a/./b/", "/a/b/"},
        {"doubled slashes", "/a//b", "/a/b"},
        {"never above the root", "/../..", "/"},
        {"relative to the current folder", "x/y", cwd + "/x/y"},
        {"dot alone", ".", cwd},
        {"empty stays empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandFileName(c.path), c.expected);
    }
}

TEST(FilesPaths, MaskMatchingAlone) {
    struct Case {
        const char* name;
        std::string text, mask;
        bool expected;
    };
    // A mask has to use up the text: *.xml fails on report.xmlx because an x remains. In a*b*c
    // each star takes one X of aXbXc. A mask ending in a bare dot asks for names without an
    // extension, so README fits and a.txt does not.
    const Case cases[] = {
        {"star in the middle", "report_2024.xml", "report*.xml", true},
        {"star must not skip the extension", "report.xmlx", "*.xml", false},
        {"question mark needs a character", "ac", "a?c", false},
        {"star dot without extension", "README", "*.", true},
        {"star dot with extension", "a.txt", "*.", false},
        {"several stars backtrack", "aXbXc", "a*b*c", true},
        {"Cyrillic without case", W("ДОКУМЕНТ.XML"), W("док*.xml"), true},
        {"empty mask matches nothing", "a", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchesMask(c.text, c.mask), c.expected);
    }
}

// A listing that asks only for the kind of each entry tells folders, regular
// files and everything else apart exactly as the full one does (links followed,
// hidden names, a FIFO and a dangling link neither file nor folder).
TEST_F(FilesTest, KindOnlyListingGivesTheKindsOfTheFullOne) {
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    ASSERT_TRUE(CreateDirectory(Path(".hiddendir")));
    ASSERT_TRUE(CreateWithText(Path("file.xml"), "x"));
    ASSERT_TRUE(CreateWithText(Path(".hidden.xml"), "x"));
    ASSERT_TRUE(CreateWithText(Path("locked.xml"), "x"));
    // Read-only is set to show that it does not disturb the kind: the table expects the same value
    // as for file.xml.
    ASSERT_TRUE(SetFileAttributes(Path("locked.xml"), kAttrReadOnly));
    fs::create_directory_symlink(Path("dir"), Path("dirlink"));
    fs::create_symlink(Path("file.xml"), Path("filelink"));
    fs::create_symlink(Path("gone"), Path("dangling"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);

    // The comparison is limited to these three bits, so the short listing is free to differ in the
    // others, such as read-only.
    const uint32_t kinds = kAttrDirectory | kAttrArchive | kAttrHidden;
    struct Case {
        const char* name;
        uint32_t kind;  // of kinds, or kAttrNormal for neither file nor folder
    };
    const Case cases[] = {
        {.name = "dir", .kind = kAttrDirectory},
        {.name = ".hiddendir", .kind = kAttrDirectory | kAttrHidden},
        {.name = "file.xml", .kind = kAttrArchive},
        {.name = ".hidden.xml", .kind = kAttrArchive | kAttrHidden},
        {.name = "locked.xml", .kind = kAttrArchive},
        {.name = "dirlink", .kind = kAttrDirectory},
        {.name = "filelink", .kind = kAttrArchive},
        {.name = "dangling", .kind = kAttrNormal},
        {.name = "fifo", .kind = kAttrNormal},
    };
    std::vector<DirEntry> full, kindOnly;
    ASSERT_TRUE(FindFiles(Dir(), "*.*", full));
    ASSERT_TRUE(FindFiles(Dir(), "*.*", kindOnly, FindDetail::kKindOnly));
    ASSERT_EQ(full.size(), kindOnly.size());
    // Nine rows and the two dot entries make 11, so an entry that is missing or listed twice is
    // noticed before the loop pairs the listings by index.
    ASSERT_EQ(full.size(), std::size(cases) + 2);  // "." and ".." too
    for (size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(full[i].name);
        EXPECT_EQ(kindOnly[i].name, full[i].name);  // the same order
        EXPECT_EQ(kindOnly[i].attributes & kinds, full[i].attributes & kinds);
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const Case& k) { return full[i].name == k.name; });
        // The dot entries have no row in the table; for them the comparison of the two listings
        // just above is the whole check.
        if (c == std::end(cases)) continue;
        // In the table kAttrNormal only marks an entry that is neither file nor folder. It is not
        // among the compared bits, so what is expected of them is zero.
        const uint32_t expected = c->kind == kAttrNormal ? 0 : c->kind;
        EXPECT_EQ(kindOnly[i].attributes & kinds, expected);
        EXPECT_EQ(full[i].attributes & kinds, expected);
    }
    ASSERT_TRUE(SetFileAttributes(Path("locked.xml"), 0));
}

// Reading a file that exists opens it without a look beforehand; a folder is
// still refused as access denied and a missing file as not found.
TEST_F(FilesTest, OpeningForReadingRefusesFoldersAndMissingFiles) {
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    ASSERT_TRUE(CreateWithText(Path("file"), "content"));
    File f;
    SetLastError(0);
    // On POSIX systems a folder can be opened for reading, so success of the system call is not
    // enough: the kind has to be checked on what was opened, and it must be closed again before
    // the refusal.
    EXPECT_FALSE(f.Open(Path("dir"), File::kRead, File::kShareRead, File::kOpenExisting));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_FALSE(f.IsOpen());
    SetLastError(0);
    EXPECT_FALSE(f.Open(Path("missing"), File::kRead, File::kShareRead, File::kOpenExisting));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    // The same File is used after two failed opens, which must leave it closed and ready for
    // another try. The size below is the seven bytes of "content".
    ASSERT_TRUE(f.Open(Path("file"), File::kRead, File::kShareRead, File::kOpenExisting));
    uint64_t size = 0;
    EXPECT_TRUE(f.GetSize(size));
    EXPECT_EQ(size, 7u);
}
