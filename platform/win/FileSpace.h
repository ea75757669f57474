// Disk space for a file's growth, taken before any byte is stored there.
#pragma once

#include <cstdint>

#include "platform/win/Files.h"

namespace platform::win {

// Allocates the blocks of length bytes from offset (the file grows to offset +
// length when shorter), so that stores through a mapping of that range cannot
// fault on a full disk. False with the last error set (disk full, file too
// large for the process's limit) when the space cannot be had; the file may then
// be longer than before, and the caller sets its end back.
bool ReserveFileSpace(const File& file, uint64_t offset, uint64_t length);

}  // namespace platform::win
