// A fresh folder per test below the build tree's "testtmp" folder, removed with
// everything in it afterwards. Fixtures are made here with the standard library
// (UTF-8 names on disk); the code under test sees the same paths as 1251 text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "TestUtil.h"

class TempFolder {
public:
    // The base folder: VELT_TEST_TMP from the environment (set for every test by
    // CTest), else the one the build named at compile time.
    static std::string Base() {
        const char* env = std::getenv("VELT_TEST_TMP");
        return env && *env ? env : VELT_TEST_TMP;
    }

    explicit TempFolder(const std::string& prefix = "velt") {
        std::error_code ec;
        std::filesystem::create_directories(Base(), ec);
        std::string pattern = Base() + "/" + prefix + "_XXXXXX";
        // Without its folder a test would write beside the paths it means: stop it.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder below " + Base());
        root_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only entries a test made must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as the system names it (1251, no final "/"); ASCII only.
    const std::string& Path() const { return root_; }
    // A path below the folder, given as it goes to the system (ASCII or 1251).
    std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }
    // 1251 path of a child given as readable UTF-8 text.
    std::string Child(const char* utf8) const { return root_ + "/" + W(utf8); }
    // The on-disk path of a child given as UTF-8.
    std::filesystem::path Disk(const std::string& utf8) const { return std::filesystem::path(root_) / utf8; }

    // Fixtures below the folder, by UTF-8 relative names.
    void MakeFile(const std::string& utf8, const std::string& bytes = "x") const { WriteFile(Disk(utf8), bytes); }
    void MakeDir(const std::string& utf8) const { std::filesystem::create_directories(Disk(utf8)); }
    void MakeReadOnly(const std::string& utf8) const {
        std::filesystem::permissions(Disk(utf8),
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
    bool Exists(const std::string& utf8) const { return std::filesystem::exists(Disk(utf8)); }
    std::string Read(const std::string& utf8) const { return ReadFile(Disk(utf8)); }

    // Whole files by any on-disk path; writing makes the missing parent folders
    // and replaces what was there, reading a missing file gives "".
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool IsFile(const std::filesystem::path& path) { return std::filesystem::is_regular_file(path); }

private:
    std::string root_;
};

// A test with a fresh folder of its own.
class TempFolderTest : public ::testing::Test {
protected:
    // The folder as a path inside the system (ASCII, so 1251 and UTF-8 agree).
    const std::string& Dir() const { return tmp.Path(); }
    std::string Path(const std::string& name1251) const { return tmp / name1251; }

    TempFolder tmp;
};
