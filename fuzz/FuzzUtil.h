// Helpers of the fuzz targets: a scratch folder of the process, whole-file
// writes, and the cutting of one input into parts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A folder of this process below $VELT_TEST_TMP (the replays under CTest) or
// $TMPDIR or /tmp, made on first use and removed at exit.
inline const std::string& ScratchFolder(const char* name) {
    static const std::string folder = [name] {
        const char* root = std::getenv("VELT_TEST_TMP");
        if (!root || !*root) root = std::getenv("TMPDIR");
        if (!root || !*root) root = "/tmp";
        std::string path = std::string(root) + "/velt_fuzz_" + name + "_" + std::to_string(::getpid());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        static const std::string removeAtExit = path;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return path;
    }();
    return folder;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline void EmptyFolder(const std::string& path) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// The input cut at every occurrence of the separator (kept out of the parts).
inline std::vector<std::string_view> Split(std::string_view data, std::string_view separator) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t at; (at = data.find(separator, from)) != std::string_view::npos; from = at + separator.size())
        parts.push_back(data.substr(from, at - from));
    parts.push_back(data.substr(from));
    return parts;
}

inline std::string_view AsView(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
