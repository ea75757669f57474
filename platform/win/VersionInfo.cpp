// Version blocks: each of our programs carries one compiled-in string table
// (VersionBlock.cpp.in, compiled into every executable that links this layer),
// found in the program file by its marker.
#include "platform/win/VersionInfo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// The block starts with this marker, then NUL-terminated "key=value" entries,
// then an empty entry; "Translation" holds language and code page as eight
// hexadecimal digits. The marker is put together at run time, so that this
// library's file does not hold it.
const std::string& Marker() {
    static const std::string marker = std::string(1, '\x01') + "VeltVersionBlock" + std::string(1, '\x02');
    return marker;
}

// The block's longest plausible size; a marker not followed by a terminated
// table within it is not a block.
constexpr size_t kMaxBlock = 16384;

bool ParseBlock(const char* p, const char* end, std::vector<std::pair<std::string, std::string>>& strings,
                unsigned& language, unsigned& codePage) {
    bool translation = false;
    std::vector<std::pair<std::string, std::string>> found;
    if (size_t(end - p) > kMaxBlock) end = p + kMaxBlock;
    while (p < end) {
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', size_t(end - p)));
        if (nul == nullptr) return false;
        std::string entry(p, nul);
        p = nul + 1;
        if (entry.empty()) {
            if (!translation) return false;
            strings = std::move(found);
            return true;
        }
        size_t eq = entry.find('=');
        if (eq == std::string::npos) return false;
        std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
        if (key == "Translation") {
            if (value.size() != 8) return false;
            unsigned long v = std::strtoul(value.c_str(), nullptr, 16);
            language = unsigned(v >> 16);
            codePage = unsigned(v & 0xFFFF);
            translation = true;
        } else {
            found.emplace_back(std::move(key), std::move(value));
        }
    }
    return false;
}

}  // namespace

bool ReadVersionBlock(const std::string& file, std::vector<std::pair<std::string, std::string>>& strings,
                      unsigned& language, unsigned& codePage) {
    strings.clear();
    language = codePage = 0;
    const std::string& needle = Marker();
    const size_t markerSize = needle.size();

    UniqueFd fd(::open(ToSystemPath(file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        SetLastErrorFromErrno();
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < off_t(Marker().size())) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    MemoryMap map;
    if (!map.Map(fd.get(), size_t(st.st_size), PROT_READ, MAP_PRIVATE)) {
        SetLastErrorFromErrno();
        return false;
    }
    fd.reset();  // the mapping stays valid without the descriptor
    const char* data = map.data();
    const char* end = data + map.size();
    bool ok = false;
    for (const char* p = data; !ok && p < end;) {
        const void* hit = ::memmem(p, size_t(end - p), needle.data(), markerSize);
        if (hit == nullptr) break;
        const char* block = static_cast<const char*>(hit) + markerSize;
        ok = ParseBlock(block, end, strings, language, codePage);
        p = block;
    }
    if (!ok) SetLastError(kErrorFileNotFound);
    return ok;
}

}  // namespace platform::win
