/*
 * Builds zip archives for the tests from in-memory items or a package folder, and patches the size
 * fields of a finished archive. PackageItems yields a list that MakeZip can write, and
 * SetFirstEntryDeclaredSize rewrites an existing file in place.
 */
#include "WizardDocTestUtil.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "crypt_platform/TestPki.h"

namespace fs = std::filesystem;

void MakeZip(const std::string& path, const ZipItems& items) {
    fs::create_directories(fs::path(path).parent_path());
    int error = 0;
    // An assertion that returns early leaves the deleter to discard the archive, so nothing is
    // written to disk.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error), &zip_discard);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& [name, bytes] : items) {
        // The source takes the copy (freed with the archive); a source that was
        // not added is freed here.
        void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
        ASSERT_NE(copy, nullptr);
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
        // libzip reads the buffer as late as zip_close, so the bytes must outlive this iteration;
        // the final 1 makes the source free them.
        zip_source_t* source = zip_source_buffer(archive.get(), copy, bytes.size(), 1);
        if (!source) std::free(copy);
        ASSERT_NE(source, nullptr);
        if (zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            FAIL() << "cannot add " << name;
        }
    }
    // zip_close frees the archive only when it succeeds; after a failure the deleter must still
    // discard it.
    ASSERT_EQ(zip_close(archive.get()), 0);
    archive.release();  // closed
}

ZipItems PackageItems(const std::string& packageFolder, std::string (*rename)(const std::string& name)) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(testpki::Path("packages/" + packageFolder)))
        names.push_back(e.path().filename().string());
    // Directory iteration order is unspecified; sorting fixes which entry comes first.
    std::sort(names.begin(), names.end());
    ZipItems items;
    for (const auto& name : names) {
        const std::string target = rename ? rename(name) : name;
        if (!target.empty()) items.emplace_back(target, FileBytes(testpki::Path("packages/" + packageFolder + "/" + name)));
    }
    return items;
}

void SetFirstEntryDeclaredSize(const std::string& path, uint32_t size) {
    std::string bytes = FileBytes(path);
    auto put = [&](size_t at) {
        ASSERT_LE(at + 4, bytes.size());
        // Zip fields are little-endian: 0x1234 is stored as 34 12 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // The first entry's local header opens the file; the central directory's
    // first header is the first "PK\1\2".
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    put(22);
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // The unpacked size sits two bytes later here than in the local header, because a central
    // header carries an extra version field.
    put(central + 24);
    WriteBytes(path, bytes);
}
