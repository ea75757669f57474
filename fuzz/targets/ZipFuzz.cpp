// A ".zip" package: the entry reader as the wizard opens a package (listing,
// the checks of the names, every entry read within a size bound), then the
// unpacking of the batch check into a folder. The bounds are small, so that
// each run stays quick; console_zip and console_zip_bounds run the batch
// check's own (512 MB, 10,000 entries).
#include <string>
#include <vector>

#include "fuzz/FuzzUtil.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryReader.h"

namespace {

constexpr uint64_t kMaxEntry = 1 << 20;
constexpr uint64_t kMaxUnpacked = 4 << 20;
constexpr uint64_t kMaxEntries = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz::ScratchFolder("zip");
    fuzz::EmptyFolder(folder);
    const std::string archivePath = folder + "/package.zip";
    fuzz::WriteFile(archivePath, fuzz::AsView(data, size));
    {
        platform::zip::ZipEntryReader reader;
        platform::zip::ZipError error;
        std::vector<platform::zip::ZipEntry> entries;
        if (reader.Open(archivePath, error) && reader.List(entries, error)) {
            platform::zip::CheckEntries(entries, error, kMaxEntries);
            for (uint64_t i = 0; i < entries.size() && i < kMaxEntries; ++i) {
                std::string bytes;
                const bool read = reader.ReadEntry(i, bytes, kMaxEntry, error);
                if (bytes.size() > kMaxEntry || (!read && !bytes.empty())) __builtin_trap();
            }
        }
    }
    const std::string target = folder + "/out";
    platform::zip::ZipArchive archive;
    platform::zip::ZipError error;
    std::vector<platform::zip::ZipEntry> entries;
    if (archive.Open(archivePath, error) && archive.List(entries, error)) {
        std::filesystem::create_directories(target);
        archive.ExtractAll(target, error, kMaxUnpacked, kMaxEntries);
    }
    return 0;
}
