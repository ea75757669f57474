// Reading single entries of a zip archive into memory, each within a size
// bound, without unpacking anything to disk. Entry names and errors are those
// of ZipArchive (platform/zip/Zip.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/zip/Zip.h"

namespace platform::zip {

// The checks ExtractAll makes of a listing before it writes anything: at most
// maxEntries entries (kTooManyEntries) and every name safe (kUnsafeName, the
// first unsafe entry named). A reader that refuses what ExtractAll refuses
// applies them to the whole listing.
bool CheckEntries(const std::vector<ZipEntry>& entries, ZipError& error, uint64_t maxEntries = kDefaultMaxEntries);

// One archive opened for reading single entries. Closed by the destructor.
class ZipEntryReader {
public:
    ZipEntryReader();
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Opens the file; a file that is not a zip archive gives kNotZip.
    bool Open(const std::string& path, ZipError& error);
    void Close();
    bool IsOpen() const;

    // Every entry in archive order, named as ZipArchive::List names them.
    bool List(std::vector<ZipEntry>& entries, ZipError& error) const;

    // The unpacked bytes of the entry at the index of List's order. An entry
    // that declares more than maxSize bytes is refused before it is read; one
    // that unpacks to more than it declares is refused as soon as its bytes pass
    // maxSize, so no more than maxSize bytes are ever held. On any failure bytes
    // is left empty.
    bool ReadEntry(uint64_t index, std::string& bytes, uint64_t maxSize, ZipError& error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::zip
