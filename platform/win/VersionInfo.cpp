// Version blocks: our programs carry one compiled-in string table, found in the
// program file by its marker. It lives in the same unit as the reader so that
// every program able to read a version block also carries its own.
#include "platform/win/VersionInfo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"

#ifndef VELT_PRODUCT_NAME
#define VELT_PRODUCT_NAME "VeltZQ"
#endif
#ifndef VELT_PRODUCT_VERSION
#define VELT_PRODUCT_VERSION "1.0.0.0"
#endif
#ifndef VELT_COMPANY_NAME
#define VELT_COMPANY_NAME "Velt"
#endif
#ifndef VELT_LEGAL_COPYRIGHT
#define VELT_LEGAL_COPYRIGHT "(c) Velt"
#endif

namespace platform::win {

namespace {

// Marker, then NUL-terminated "key=value" entries, then an empty entry.
// "Translation" holds language and code page as eight hexadecimal digits.
constexpr size_t kMarkerSize = sizeof("\x01VeltVersionBlock\x02") - 1;

__attribute__((used)) const char kVersionBlock[] =
    "\x01VeltVersionBlock\x02"
    "Translation=041904E3\0"
    "ProductName=" VELT_PRODUCT_NAME "\0"
    "CompanyName=" VELT_COMPANY_NAME "\0"
    "LegalCopyright=" VELT_LEGAL_COPYRIGHT "\0"
    "ProductVersion=" VELT_PRODUCT_VERSION "\0"
    "FileDescription=Velt ZQ\0"
    "FileVersion=" VELT_PRODUCT_VERSION "\0"
    "\0";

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
    // The needle is taken from the block itself, so the file holds it exactly once.
    const char* needle = kVersionBlock;

    UniqueFd fd(::open(ToSystemPath(file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        SetLastErrorFromErrno();
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < off_t(kMarkerSize)) {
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
        const void* hit = ::memmem(p, size_t(end - p), needle, kMarkerSize);
        if (hit == nullptr) break;
        const char* block = static_cast<const char*>(hit) + kMarkerSize;
        ok = ParseBlock(block, end, strings, language, codePage);
        p = block;
    }
    if (!ok) SetLastError(kErrorFileNotFound);
    return ok;
}

}  // namespace platform::win
