// Inside the zip layer only: the libzip handle of an archive opened for reading
// and the steps that every reader of the layer shares, so that all of them open
// archives and name entries alike.
#pragma once

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/zip/Zip.h"

namespace platform::zip::detail {

struct ArchiveDeleter {
    // Read-only: nothing to write back, so the archive is discarded.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDeleter>;

struct EntryDeleter {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryDeleter>;

// Sets the error and returns false.
bool Fail(ZipError& error, ZipError::Code code, std::string entry, std::string message);
// libzip's text of an error, in 1251.
std::string LibraryText(zip_error_t* error);

// Opens the file read-only with a consistency check; a file that is not a zip
// archive gives kNotZip, any other failure kOpen. Null on failure.
ArchiveHandle OpenForReading(const std::string& path, ZipError& error);
// Every entry in archive order, names decoded to 1251 with "/" separators.
bool ListEntries(zip_t* archive, std::vector<ZipEntry>& entries, ZipError& error);

}  // namespace platform::zip::detail
