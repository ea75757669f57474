// A fresh folder per test, removed with everything in it afterwards. Fixtures are
// made here with the standard library (UTF-8 names on disk); the code under test
// sees the same paths as 1251 text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestUtil.h"

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velt_rtl_XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only entries would not stop removal here, but give them back write
        // permission so nothing is left behind on file systems that care.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as the system names it (1251, no final "/"); ASCII only.
    const std::string& Path() const { return root_; }
    // 1251 path of a child given as readable UTF-8 text.
    std::string Child(const char* utf8) const { return root_ + "/" + W(utf8); }
    // The on-disk path of a child given as UTF-8.
    std::filesystem::path Disk(const std::string& utf8) const { return std::filesystem::path(root_) / utf8; }

    void MakeFile(const std::string& utf8, const std::string& bytes = "x") const {
        std::filesystem::create_directories(Disk(utf8).parent_path());
        std::ofstream(Disk(utf8), std::ios::binary) << bytes;
    }
    void MakeDir(const std::string& utf8) const { std::filesystem::create_directories(Disk(utf8)); }
    void MakeReadOnly(const std::string& utf8) const {
        std::filesystem::permissions(Disk(utf8),
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
    bool Exists(const std::string& utf8) const { return std::filesystem::exists(Disk(utf8)); }
    std::string Read(const std::string& utf8) const {
        std::ifstream in(Disk(utf8), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string root_;
};
