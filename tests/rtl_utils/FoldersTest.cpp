// Paths, folder creation and deletion, listings and version blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/win/Files.h"
#include "platform/win/System.h"
#include "TempFolder.h"

namespace win = platform::win;

namespace {

// Checks path texts, folder creation and deletion, directory listings and version blocks against
// real files in temporary folders. A test builds its tree with TempFolder, calls the library with
// names in code page 1251, and looks at the result either through the library or directly on disk
// under the UTF-8 name. Listings land in a CStrArray, which is turned into a vector here so that
// one comparison covers count, content and order; where the order is left open, both sides are
// sorted first. The listings add to the list they are given, while reading a version block
// replaces its content.
std::vector<std::string> Items(const CStrArray& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetString(i));
    return out;
}

// Works on a copy, so a caller can still check the original order afterwards. The order is by
// bytes, which puts names starting with a dot before those starting with a letter.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// ---- Path texts -------------------------------------------------------------------

TEST(PathTextTest, TrailingSeparators) {
    EXPECT_EQ(AddTrailingBackslash(""), "");
    // Blanks alone count as empty and get no separator; otherwise an empty folder would turn into
    // "/", the root.
    EXPECT_EQ(AddTrailingBackslash("  "), "");
    EXPECT_EQ(AddTrailingBackslash(" /a "), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/a/"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/"), "/");
    // All separators at the end go, not just the last one.
    EXPECT_EQ(ExcludeTrailingBackslashes("/a//"), "/a");
    EXPECT_EQ(ExcludeTrailingBackslashes("a"), "a");
    EXPECT_EQ(ExcludeTrailingBackslashes(""), "");
}

TEST(PathTextTest, CombinePath) {
    // Longer than the 260 characters of the classic Windows path limit. The name is only joined as
    // text, so the file system's own limit on names does not matter.
    const std::string longName(300, 'n');
    struct Case {
        const char* name;
        std::string folder, file, expected;
    };
    // The separator at the seam comes out single whether none, one or both sides bring it. ".."
    // takes away the part before it: in "a" with "../..", the first one removes "a" and the second
    // has nothing left to remove, so it stays. Below the root there is nothing to go up to, so
    // "/a" with "../../.." ends at "/".
    const Case cases[] = {
        {"one separator at the seam", "/data/a/", "/b", "/data/a/b"},
        {"separator added", "/data/a", "b", "/data/a/b"},
        {"empty folder keeps relative name", "", "ZQ/", "ZQ/"},
        {"empty folder keeps absolute name", "", "/etc/ZQ.ini", "/etc/ZQ.ini"},
        {"both empty", "", "", ""},
        {"empty name", "/a/b/", "", "/a/b"},
        {"blanks trimmed", " /x ", " y ", "/x/y"},
        {"parent resolved", "/data/a", "../b", "/data/b"},
        {"dots resolved", "/data/a", "./b/./c", "/data/a/b/c"},
        {"parent above the root stays at the root", "/a", "../../..", "/"},
        {"relative parent kept", "a", "../..", ".."},
        {"root folder", "/", "etc", "/etc"},
        {"trailing separator of the name kept", "a/", "b/", "a/b/"},
        {"doubled separators collapsed", "/a//", "//b", "/a/b"},
        {"no length limit", "/a", longName, "/a/" + longName},
        {"cyrillic", W("/Отчёты/"), W("/2024.txt"), W("/Отчёты/2024.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CombinePath(c.folder, c.file), c.expected);
    }
}

TEST(PathTextTest, JoinListedNameKeepsTheNamesBytes) {
    struct Case {
        const char* name;
        std::string folder, file, expected;
    };
    // The counterpart to CombinePath, which turns " /x " and " y " into "/x/y". Here the blanks
    // and control bytes must survive, because a name that comes from a listing has to lead back to
    // the very same file.
    const Case cases[] = {
        {"separator added", "/data/a", "b.xml", "/data/a/b.xml"},
        {"one separator at the seam", "/data/a/", "b.xml", "/data/a/b.xml"},
        {"leading blank kept", "/data/a", " b.xml", "/data/a/ b.xml"},
        {"trailing blank kept", "/data/a", "b.xml ", "/data/a/b.xml "},
        {"a folder ending with a blank kept", "/data/a ", "b", "/data/a /b"},
        {"control characters kept", "/d", "a\r\n\x1b.xml", "/d/a\r\n\x1b.xml"},
        {"root folder", "/", "b", "/b"},
        {"empty folder", "", " b", " b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinListedName(c.folder, c.file), c.expected);
    }
}

TEST(PathTextTest, ExtractFileNameNoExt) {
    // The cut is at the last dot of the last path part: one extension goes, a dot in a folder name
    // does not count, and neither does a dot that starts the name.
    EXPECT_EQ(ExtractFileNameNoExt("/x/y/file.tar.gz"), "file.tar");
    EXPECT_EQ(ExtractFileNameNoExt("file"), "file");
    EXPECT_EQ(ExtractFileNameNoExt("/x.d/file"), "file");
    EXPECT_EQ(ExtractFileNameNoExt("/x/.hidden"), ".hidden");
    EXPECT_EQ(ExtractFileNameNoExt(W("/a/Отчёт.xml")), W("Отчёт"));
    // A path that ends with a separator has no file name left, so the result is empty and not "b".
    EXPECT_EQ(ExtractFileNameNoExt("/a/b/"), "");
}

// ---- Folders on disk -----------------------------------------------------------------

TEST(FolderTest, IsDirectory) {
    TempFolder tmp;
    tmp.MakeFile("f.txt");
    tmp.MakeDir("d");
    EXPECT_TRUE(IsDirectory(tmp.Child("d")));
    EXPECT_TRUE(IsDirectory(tmp.Child("d") + "/"));
    EXPECT_FALSE(IsDirectory(tmp.Child("f.txt")));
    EXPECT_FALSE(IsDirectory(tmp.Child("missing")));
}

TEST(FolderTest, ForceFoldersCreatesEveryLevel) {
    TempFolder tmp;
    EXPECT_TRUE(ForceFolders(tmp.Child("a/b/Папка/")));
    // Child gives the name in the form the library takes, Disk the one the file system holds, so
    // this also shows that the Cyrillic level was created under its UTF-8 name.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Disk("a/b/Папка")));
    EXPECT_TRUE(ForceFolders(tmp.Child("a/b/Папка")));  // already there
    EXPECT_TRUE(ForceFolders(tmp.Path()));
    // An empty path is a failure, although an existing folder counts as success.
    EXPECT_FALSE(ForceFolders(""));
}

TEST(FolderTest, ForceFoldersFailsBelowAParentThatCannotBeMade) {
    TempFolder tmp;
    // A regular file stands where a parent folder is needed. The call must fail and leave the file
    // and its content alone.
    tmp.MakeFile("blocker", "not a folder");
    EXPECT_FALSE(ForceFolders(tmp.Child("blocker/x/y")));
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp.Disk("blocker")));
    EXPECT_EQ(tmp.Read("blocker"), "not a folder");
    // The same one level deeper: "a" is a real folder and "b" inside it is the file, so the walk
    // gets past one good level before it fails.
    tmp.MakeFile("a/b");
    EXPECT_FALSE(ForceFolders(tmp.Child("a/b/c/d")));
    EXPECT_FALSE(tmp.Exists("a/b/c"));
}

TEST(FolderTest, ChangeFileAttributes) {
    TempFolder tmp;
    tmp.MakeFile("f.txt");
    const std::string f = tmp.Child("f.txt");
    // The last argument tells whether the attribute is set or cleared. Asking for a state the file
    // already has is a success; a missing file is a failure.
    EXPECT_TRUE(ChangeFileAttributes(f, win::kAttrReadOnly, true));
    EXPECT_TRUE(win::GetFileAttributes(f) & win::kAttrReadOnly);
    EXPECT_TRUE(ChangeFileAttributes(f, win::kAttrReadOnly, true));  // nothing to change
    EXPECT_TRUE(ChangeFileAttributes(f, win::kAttrReadOnly, false));
    EXPECT_FALSE(win::GetFileAttributes(f) & win::kAttrReadOnly);
    EXPECT_FALSE(ChangeFileAttributes(tmp.Child("missing"), win::kAttrReadOnly, false));
}

// A tree with read-only files at two levels and a hidden file.
void MakeTree(const TempFolder& tmp) {
    tmp.MakeFile("t/plain.txt");
    tmp.MakeFile("t/.hidden");
    tmp.MakeFile("t/ro.txt");
    tmp.MakeReadOnly("t/ro.txt");
    // Two levels below the root, so a delete has to deal with the attribute inside its recursion
    // and not just at the top.
    tmp.MakeFile("t/sub/deep/ro2.txt");
    tmp.MakeReadOnly("t/sub/deep/ro2.txt");
    tmp.MakeFile("t/sub/Файл.txt");
}

TEST(FolderTest, ClearFolderDeletesReadOnlyFilesAndKeepsTheRoot) {
    TempFolder tmp;
    MakeTree(tmp);
    int failures = 0;
    // Read-only files go as well, without a single report to the callback, whereas
    // DeleteFolderTree leaves them in place.
    EXPECT_TRUE(ClearFolder(tmp.Child("t"), [&](bool, const std::string&, void*) { ++failures; }, nullptr));
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Disk("t")));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Disk("t")));
}

TEST(FolderTest, DeleteFolderRemovesTheRootToo) {
    TempFolder tmp;
    MakeTree(tmp);
    EXPECT_TRUE(DeleteFolder(tmp.Child("t") + "/"));
    EXPECT_FALSE(tmp.Exists("t"));
    // An empty folder name is refused with false, and the call works without a callback.
    EXPECT_FALSE(DeleteFolderContents("", true, nullptr, nullptr));
}

TEST(FolderTest, DeleteFolderTreeLeavesReadOnlyFilesAndTheirFolders) {
    TempFolder tmp;
    MakeTree(tmp);
    // A read-only file keeps its whole chain of folders: "ro2.txt" stays, so "deep", "sub" and "t"
    // are not empty and stay too. Files beside it are still deleted.
    DeleteFolderTree(tmp.Child("t"));
    EXPECT_TRUE(tmp.Exists("t/ro.txt"));
    EXPECT_TRUE(tmp.Exists("t/sub/deep/ro2.txt"));
    EXPECT_FALSE(tmp.Exists("t/plain.txt"));
    EXPECT_FALSE(tmp.Exists("t/.hidden"));
    EXPECT_FALSE(tmp.Exists("t/sub/Файл.txt"));

    // With nothing read-only inside, the same call removes the tree together with its root.
    tmp.MakeFile("u/a/b.txt");
    DeleteFolderTree(tmp.Child("u"));
    EXPECT_FALSE(tmp.Exists("u"));
}

TEST(FolderTest, FailureCallbackGetsTheEntriesThatFail) {
    TempFolder tmp;
    tmp.MakeFile("t/ok.txt");
    // Two names that differ only in characters code page 1251 cannot hold are
    // one name inside ("?.txt"), which reaches one of the two files only: the
    // other one cannot be deleted, and its folder and the root stay.
    tmp.MakeFile("t/sub/\xE6\x97\xA5.txt");
    tmp.MakeFile("t/sub/\xE6\x97\xA6.txt");
    // A set, so neither the order of the reports nor a repeated one matters.
    std::set<std::tuple<bool, std::string, void*>> failed;
    // Only its address is used: the pointer handed to DeleteFolder must come back unchanged in the
    // reports.
    int marker = 0;
    const bool ok = DeleteFolder(
        tmp.Child("t"),
        [&](bool isFolder, const std::string& path, void* data) { failed.insert({isFolder, path, data}); },
        &marker);
    EXPECT_FALSE(ok);
    // The flag is false for a file and true for a folder. One file that stays makes three reports,
    // as neither "sub" nor "t" can be removed while something is left inside.
    const std::set<std::tuple<bool, std::string, void*>> expected = {
        {false, tmp.Child("t/sub/?.txt"), &marker},
        {true, tmp.Child("t/sub"), &marker},
        {true, tmp.Child("t"), &marker},
    };
    EXPECT_EQ(failed, expected);
    // A failure elsewhere in the tree does not stop the deletion of the rest.
    EXPECT_FALSE(tmp.Exists("t/ok.txt"));
}

TEST(FolderTest, DeletesDoNotFollowFolderLinks) {
    TempFolder tmp;
    tmp.MakeFile("outside/keep.txt");
    tmp.MakeDir("t");
    // The link itself has to go, or "t" would not be empty and could not be removed, but what it
    // points to must keep its file.
    std::filesystem::create_directory_symlink(tmp.Disk("outside"), tmp.Disk("t/link"));
    EXPECT_TRUE(DeleteFolder(tmp.Child("t")));
    EXPECT_FALSE(tmp.Exists("t"));
    EXPECT_TRUE(tmp.Exists("outside/keep.txt"));

    tmp.MakeDir("u");
    std::filesystem::create_directory_symlink(tmp.Disk("outside"), tmp.Disk("u/link"));
    // The second delete routine has its own check, since the two already differ in how they treat
    // read-only files.
    DeleteFolderTree(tmp.Child("u"));
    EXPECT_FALSE(tmp.Exists("u"));
    EXPECT_TRUE(tmp.Exists("outside/keep.txt"));
}

// ---- Listings ----------------------------------------------------------------------

TEST(ListingTest, ListFilesTakesHiddenFilesAndNoFolders) {
    TempFolder tmp;
    tmp.MakeFile("b.txt");
    tmp.MakeFile(".h.txt");
    tmp.MakeFile("a.log");
    tmp.MakeDir("dir.txt");
    CStrArray list;
    list.Add("kept");
    // The mask ignores case, so "*.TXT" finds "b.txt". The folder "dir.txt" fits the mask too and
    // is left out for being a folder.
    CStrArray::ListFiles(tmp.Path(), "*.TXT", &list);
    ASSERT_GE(list.Count(), 1);
    EXPECT_EQ(list.GetString(0), "kept");
    const std::vector<std::string> expected = {"kept", tmp.Path() + "/.h.txt", tmp.Path() + "/b.txt"};
    EXPECT_EQ(Sorted(Items(list)), Sorted(expected));

    CStrArray all;
    // A separator at the end of the folder makes no difference. The three are the files; the
    // folder is again not counted.
    CStrArray::ListFiles(tmp.Path() + "/", "*.*", &all);
    EXPECT_EQ(all.Count(), 3);
}

// Listed folders are walked as they are named: a blank at the end of a folder's
// name is part of it.
TEST(ListingTest, FoldersAndFilesWithBlanksAtTheirEdgesAreListed) {
    TempFolder tmp;
    tmp.MakeFile("sub /inner /x.txt");
    tmp.MakeFile("sub / y.txt");
    CStrArray folders;
    CStrArray::ListFolders(tmp.Path(), &folders, true);
    // Each level holds just one folder, so the order is certain and the lists are compared
    // unsorted.
    const std::vector<std::string> expectedFolders = {tmp.Path() + "/sub ", tmp.Path() + "/sub /inner "};
    EXPECT_EQ(Items(folders), expectedFolders);
    CStrArray files;
    CStrArray::ListFiles(tmp.Path() + "/sub /inner ", "*.*", &files);
    EXPECT_EQ(Items(files), std::vector<std::string>{tmp.Path() + "/sub /inner /x.txt"});
    CStrArray names;
    // This listing gives bare names, where ListFiles gives full paths; the blank before "y.txt"
    // must still be there.
    CStrArray::ListFileNames(tmp.Path() + "/sub ", "*.*", 39, &names);
    EXPECT_EQ(Items(names), std::vector<std::string>{" y.txt"});
    // The delete has to keep the blank as well: with the name trimmed it would look for "sub",
    // which does not exist.
    EXPECT_TRUE(DeleteFolder(tmp.Path() + "/sub "));
    EXPECT_FALSE(tmp.Exists("sub "));
}

TEST(ListingTest, ListFilesHonoursTheListsRules) {
    TempFolder tmp;
    tmp.MakeFile("c.txt");
    tmp.MakeFile("a.txt");
    tmp.MakeFile("b.txt");
    CStrArray list;
    // Set before the listing, so that names are put in order as they are added. The files are made
    // as c, a, b, and the result is compared without sorting.
    list.SetSortMode(CStrArray::smString);
    CStrArray::ListFiles(tmp.Path(), "*", &list);
    const std::vector<std::string> expected = {tmp.Path() + "/a.txt", tmp.Path() + "/b.txt", tmp.Path() + "/c.txt"};
    EXPECT_EQ(Items(list), expected);
}

TEST(ListingTest, CyrillicNamesComeBackAs1251) {
    TempFolder tmp;
    tmp.MakeFile("Документ.xml", "<a/>");
    tmp.MakeFile("Папка/Вложение.txt");
    CStrArray files;
    CStrArray::ListFiles(tmp.Path(), "*.XML", &files);
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files.GetString(0), tmp.Child("Документ.xml"));
    // The listed name goes straight back into a load, which shows that it leads to the file on
    // disk.
    EXPECT_EQ(LoadFileToString(files.GetString(0)), "<a/>");

    CStrArray folders;
    CStrArray::ListFolders(tmp.Path(), &folders, false);
    ASSERT_EQ(folders.Count(), 1);
    EXPECT_EQ(folders.GetString(0), tmp.Child("Папка"));

    CStrArray masked;
    // Case is ignored for Cyrillic letters too: the mask starts with a small letter, the file name
    // with a capital.
    CStrArray::ListFiles(folders.GetString(0), W("вло*"), &masked);
    EXPECT_EQ(Items(masked), std::vector<std::string>{tmp.Child("Папка/Вложение.txt")});
}

// The other way round: made by the common library from 1251 text, the names are
// UTF-8 on disk and come back from its listings as the same 1251 text.
TEST(ListingTest, CyrillicNamesMadeFrom1251AreUtf8OnDisk) {
    TempFolder tmp;
    const std::string folder = tmp.Child("Отчёты 2024/Квартал №1");
    const std::string file = folder + "/" + W("Декларация Ёлкина.xml");
    ASSERT_TRUE(ForceFolders(folder));
    SaveStringToFile(file, W("<Файл/>"));
    CStrArray lines;
    lines.Add(W("строка"));
    lines.SaveToFile(file + ".txt");

    EXPECT_TRUE(std::filesystem::is_directory(tmp.Disk("Отчёты 2024/Квартал №1")));
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp.Disk("Отчёты 2024/Квартал №1/Декларация Ёлкина.xml")));
    // Only the name is converted on its way to disk; the content stays in 1251, byte for byte as
    // it was saved.
    EXPECT_EQ(tmp.Read("Отчёты 2024/Квартал №1/Декларация Ёлкина.xml"), W("<Файл/>"));

    CStrArray folders;
    CStrArray::ListFolders(tmp.Path(), &folders, true);
    // The outer parentheses are needed because the macro would take the comma between the braces
    // for one between its own arguments.
    EXPECT_EQ(Items(folders), (std::vector<std::string>{tmp.Child("Отчёты 2024"), folder}));
    CStrArray files;
    CStrArray::ListFiles(folder, W("декларация*.XML"), &files);
    EXPECT_EQ(Items(files), std::vector<std::string>{file});
    CStrArray names;
    CStrArray::ListFileNames(folder, "*", 0, &names);
    EXPECT_EQ(Sorted(Items(names)), (std::vector<std::string>{W("Декларация Ёлкина.xml"),
                                                              W("Декларация Ёлкина.xml.txt")}));
    EXPECT_EQ(LoadFileToString(files.GetString(0)), W("<Файл/>"));
    // Saving a list ends its line with CR LF, here even the only one.
    EXPECT_EQ(LoadFileToString(file + ".txt"), W("строка\r\n"));
}

TEST(ListingTest, ListFileNamesFiltersByAttributes) {
    TempFolder tmp;
    tmp.MakeFile("a.txt");
    tmp.MakeFile(".h.txt");
    tmp.MakeDir("sub");
    struct Case {
        const char* name;
        uint32_t attributes;
        std::vector<std::string> expected;
    };
    // The attributes widen the result and do not narrow it: "a.txt" comes in all three cases,
    // ".h.txt" only when hidden files are asked for. Asking for folders also brings "." and "..",
    // which do not count as hidden, and "sub" shows that "*.*" accepts a name without a dot. The
    // expected names stand in byte order, as only the listing is sorted before the comparison.
    const Case cases[] = {
        {"read-only, hidden, system, archive", 39, {".h.txt", "a.txt"}},
        {"plain files only", 0, {"a.txt"}},
        {"folders too", win::kAttrDirectory, {".", "..", "a.txt", "sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrArray list;
        CStrArray::ListFileNames(tmp.Path(), "*.*", c.attributes, &list);
        EXPECT_EQ(Sorted(Items(list)), c.expected);
    }
}

TEST(ListingTest, ListFoldersDepthFirstWithoutHiddenFolders) {
    TempFolder tmp;
    tmp.MakeDir("a/x/deep");
    tmp.MakeDir("a/y");
    tmp.MakeDir("b");
    // Neither the hidden folder nor the visible one inside it may be listed, so the walk must not
    // go into it.
    tmp.MakeDir(".hid/inner");
    tmp.MakeFile("file.txt");
    tmp.MakeFile("a/x/file.txt");

    CStrArray flat;
    CStrArray::ListFolders(tmp.Path(), &flat, false);
    EXPECT_EQ(Sorted(Items(flat)), Sorted({tmp.Child("a"), tmp.Child("b")}));

    CStrArray tree;
    CStrArray::ListFolders(tmp.Path(), &tree, true);
    const std::vector<std::string> items = Items(tree);
    EXPECT_EQ(Sorted(items),
              Sorted({tmp.Child("a"), tmp.Child("a/x"), tmp.Child("a/x/deep"), tmp.Child("a/y"), tmp.Child("b")}));
    // Each folder comes before its contents, and its whole subtree follows it directly.
    auto index = [&](const char* rel) {
        // A path that is not in the list gives items.size(), one past the last index; the
        // comparison above has already reported such a gap.
        return size_t(std::find(items.begin(), items.end(), tmp.Child(rel)) - items.begin());
    };
    EXPECT_LT(index("a"), index("a/x"));
    EXPECT_LT(index("a/x"), index("a/x/deep"));
    EXPECT_LT(index("a"), index("a/y"));
    // Three folders lie below "a", so the last of them must be exactly three places after it. Were
    // "b" listed in between, the distance would be 4.
    EXPECT_EQ(std::max({index("a/x"), index("a/x/deep"), index("a/y")}) - index("a"), 3u);
    // The order of "x" and "y" is left open. If "y" comes first, the checks above already force y,
    // x, deep; if "x" does, they would still allow x, y, deep, which is ruled out here.
    if (index("a/x") < index("a/y")) {
        EXPECT_EQ(index("a/x/deep"), index("a/x") + 1);
    }
}

// The recursive walk takes each real folder once: links to folders are not walked
// (a link back to a parent, two linked cycles, a link out of the tree, a second
// way to a folder of the tree).
TEST(ListingTest, FolderWalkTakesEachRealFolderOnceAndStaysInTheTree) {
    struct Link {
        const char* at;      // below the walked folder
        const char* target;  // as stored in the link; "@" stands for the outside folder
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
    };
    const Case cases[] = {
        {.name = "link to the parent", .links = {{"a/up", ".."}}},
        {.name = "two linked cycles", .links = {{"a/up", ".."}, {"a/x/back", ".."}, {"b/toA", "../a"}}},
        {.name = "link out of the tree", .links = {{"b/out", "@"}, {"a/x/far", "@/o"}}},
        {.name = "absolute link into the tree", .links = {{"b/again", "#"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        // A separate temporary folder, so that links to it really lead out of the walked tree.
        TempFolder outside;
        tmp.MakeDir("a/x");
        tmp.MakeDir("b");
        outside.MakeDir("o");
        for (const auto& l : c.links) {
            std::string target = l.target;
            if (target[0] == '@') target = outside.Path() + target.substr(1);
            // "#" stands for the folder "a" of the walked tree, given as an absolute path:
            // "b/again" becomes a second way to "a". In the same manner "@/o" above becomes the
            // folder "o" outside.
            if (target[0] == '#') target = tmp.Path() + "/a" + target.substr(1);
            // A relative target counts from the folder that holds the link: ".." in "a/up" is the
            // walked folder itself, ".." in "a/x/back" is "a".
            std::filesystem::create_directory_symlink(target, tmp.Disk(l.at));
        }
        CStrArray tree;
        CStrArray::ListFolders(tmp.Path(), &tree, true);
        // The same three folders are expected for all cases. The links are not listed themselves
        // either, and a walk that followed one would add paths such as "a/up/a".
        EXPECT_EQ(Items(tree), (std::vector<std::string>{tmp.Child("a"), tmp.Child("a/x"), tmp.Child("b")}));
    }
}

// Listings give regular files (also through links) and folders only: a FIFO, a
// dangling link and a link to a FIFO are left out, as opening them would block
// or fail.
TEST(ListingTest, ListingsSkipWhatIsNeitherFileNorFolder) {
    TempFolder tmp;
    tmp.MakeFile("doc.xml");
    tmp.MakeDir("sub.zip");
    ASSERT_EQ(::mkfifo(tmp.Disk("pkg.zip").c_str(), 0600), 0);
    // A link to a regular file is listed under its own name, not under that of its target.
    std::filesystem::create_symlink(tmp.Disk("doc.xml"), tmp.Disk("lnk.xml"));
    std::filesystem::create_symlink(tmp.Disk("gone.zip"), tmp.Disk("dangling.zip"));
    std::filesystem::create_symlink(tmp.Disk("pkg.zip"), tmp.Disk("fifo.zip"));

    CStrArray files;
    CStrArray::ListFiles(tmp.Path(), "*", &files);
    EXPECT_EQ(Sorted(Items(files)), Sorted({tmp.Child("doc.xml"), tmp.Child("lnk.xml")}));
    struct Case {
        uint32_t attributes;
        std::vector<std::string> expected;
    };
    // Asking for folders adds "sub.zip", "." and ".."; the FIFO and the two links without a usable
    // target stay out in both cases.
    const Case cases[] = {
        {.attributes = 39, .expected = {"doc.xml", "lnk.xml"}},
        {.attributes = 39 | win::kAttrDirectory, .expected = {".", "..", "doc.xml", "lnk.xml", "sub.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CStrArray names;
        CStrArray::ListFileNames(tmp.Path(), "*.*", c.attributes, &names);
        EXPECT_EQ(Sorted(Items(names)), Sorted(c.expected));
    }
}

TEST(ListingTest, UnsearchableFolderGivesNothing) {
    TempFolder tmp;
    // One list serves all three calls, so a single count at the end shows that none of them added
    // anything.
    CStrArray list;
    CStrArray::ListFiles(tmp.Child("missing"), "*", &list);
    CStrArray::ListFolders(tmp.Child("missing"), &list, true);
    CStrArray::ListFileNames(tmp.Child("missing"), "*", 39, &list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ListingTest, DeleteFilesDeletesWhatListFilesGives) {
    TempFolder tmp;
    tmp.MakeFile("a.tmp");
    tmp.MakeFile(".b.tmp");
    tmp.MakeFile("c.txt");
    tmp.MakeDir("d.tmp");
    // The hidden file goes too, while the folder stays although its name fits the mask.
    CStrArray::DeleteFiles(tmp.Path(), "*.tmp");
    EXPECT_FALSE(tmp.Exists("a.tmp"));
    EXPECT_FALSE(tmp.Exists(".b.tmp"));
    EXPECT_TRUE(tmp.Exists("c.txt"));
    EXPECT_TRUE(tmp.Exists("d.tmp"));
}

// ---- Modules and version blocks --------------------------------------------------------

TEST(ModuleTest, FileNames) {
    const std::string program = U(win::GetProgramFileName());
    // On Linux this link points to the running executable, which gives a path that does not depend
    // on the library.
    EXPECT_EQ(program, std::filesystem::read_symlink("/proc/self/exe").string());
    // A null module stands for the program itself.
    EXPECT_EQ(U(GetModuleFileNameOf(nullptr)), program);
    // The library is linked statically into this program.
    EXPECT_EQ(U(GetModuleFileNameStr()), program);
}

TEST(ModuleTest, ReadVersionInfoOfOwnProgram) {
    CStrArray list;
    // Must be gone after the call: unlike the listings, this one clears the list first.
    list.Add("stale");
    CStrArray::ReadVersionInfo(GetModuleFileNameOf(nullptr), &list);
    const std::vector<std::string> items = Items(list);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(std::count(items.begin(), items.end(), "stale"), 0);
    EXPECT_NE(std::find(items.begin(), items.end(), "ProductName=VeltZQ"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "CompanyName=Velt"), items.end());
    // Keys come in the fixed order, whatever the block holds.
    const std::vector<std::string> order = {
        "Comments",       "InternalName",    "ProductName",     "CompanyName",
        "LegalCopyright", "ProductVersion",  "FileDescription", "LegalTrademarks",
        "PrivateBuild",   "FileVersion",     "OriginalFilename", "SpecialBuild",
    };
    // Holds the place of the previous key in the fixed order. Places may be skipped, as the block
    // need not hold all the keys, but they must not go back. An unknown key gives order.size() and
    // stops the test at the assertion.
    size_t last = 0;
    for (const auto& item : items) {
        const std::string key = item.substr(0, item.find('='));
        const size_t at = size_t(std::find(order.begin(), order.end(), key) - order.begin());
        ASSERT_LT(at, order.size()) << item;
        EXPECT_GE(at, last) << item;
        last = at;
    }
}

TEST(ModuleTest, ReadVersionInfoOfPlainFileIsEmpty) {
    TempFolder tmp;
    tmp.MakeFile("plain.bin", "no version here");
    CStrArray list;
    list.Add("stale");
    CStrArray::ReadVersionInfo(tmp.Child("plain.bin"), &list);
    // A file without a version block still clears the list, so an empty result cannot be mistaken
    // for the old content.
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
