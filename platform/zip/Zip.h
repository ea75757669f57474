// Reading zip archives: the list of entries and unpacking them into a folder.
// Paths and entry names are 1251 text with "/" separators, as everywhere above
// this layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::zip {

// Bounds of one unpacking, so that a crafted archive cannot fill the disk.
constexpr uint64_t kDefaultMaxUnpackedSize = uint64_t(512) << 20;  // bytes over all entries
constexpr uint64_t kDefaultMaxEntries = 10000;

struct ZipEntry {
    std::string name;  // as stored, "\" turned into "/"; a folder entry ends with "/"
    uint64_t size = 0;  // unpacked size the archive declares
    bool directory = false;
};

// What failed; message is a finished 1251 text for the user.
struct ZipError {
    enum Code {
        kNone,
        kNotZip,          // "Файл не является zip-архивом"
        kOpen,            // the file cannot be opened or read as an archive
        kUnsafeName,      // an entry that is absolute or climbs out of the folder with ".."
        kTooLarge,        // the unpacked size would pass the bound
        kTooManyEntries,  // more entries than the bound
        kRead,            // an entry cannot be read (damaged, encrypted, bad checksum)
        kWrite,           // a file or folder of the target cannot be written
    };
    Code code = kNone;
    std::string entry;  // the entry concerned, when there is one
    std::string message;
};

// True when the entry name stays inside the folder it is unpacked into: not
// empty, not absolute ("/x", "\x", "C:x"), no ".." part.
bool IsSafeEntryName(const std::string& name);

// One archive opened for reading. Closed by the destructor.
class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the file; a file that is not a zip archive gives kNotZip.
    bool Open(const std::string& path, ZipError& error);
    void Close();
    bool IsOpen() const;

    // Every entry in archive order.
    bool List(std::vector<ZipEntry>& entries, ZipError& error) const;

    // Unpacks every entry below the folder (which must exist), keeping the
    // entries' subfolders and replacing files of the same name. All names and the
    // declared sizes are checked before anything is written; the bytes actually
    // unpacked are counted against the bound as well. On failure nothing that
    // this call wrote is left behind.
    bool ExtractAll(const std::string& folder, ZipError& error,
                    uint64_t maxUnpackedSize = kDefaultMaxUnpackedSize,
                    uint64_t maxEntries = kDefaultMaxEntries);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::zip
