// Readers of our own for the tests: the compound file's sectors, FAT and
// streams, and a walker over BIFF8 records; plus temporary folders and the
// external readers (python, LibreOffice).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TempFolder;

namespace xlstest {

// A fresh folder under the build tree's temporary area (tests/TempFolder.h),
// removed with the object. Held by pointer so that the picture program, which
// shares this header but not the test harness, needs no test settings.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const;
    std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
    std::unique_ptr<TempFolder> m_folder;
};

std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Runs a command, returns its standard output; exit status into *status.
std::string Run(const std::string& command, int* status = nullptr);
// Runs one of the suite's python scripts with /usr/bin/python3.
std::string RunPython(const std::string& script, const std::string& arguments, int* status = nullptr);
std::vector<std::string> Lines(const std::string& text);

uint16_t Get16(const std::string& b, size_t at);
uint32_t Get32(const std::string& b, size_t at);

// A compound file read back and checked sector by sector.
struct Cfb {
    std::string bytes;
    std::vector<uint32_t> fat;        // all FAT entries, in sector order
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;
    std::map<std::string, std::string> streams;  // by name (ASCII, 0x05 kept)
    std::map<std::string, uint32_t> starts;
    std::vector<std::string> problems;  // empty when every rule holds
};
Cfb ReadCfb(const std::string& path);

struct Record {
    uint16_t type;
    uint32_t offset;  // of its header in the stream
    std::string body;
};
std::vector<Record> Records(const std::string& stream);
// Checks record framing, BOF/EOF pairing, CONTINUE placement, BOUNDSHEET, INDEX,
// DBCELL and EXTSST positions; returns the problems found.
std::vector<std::string> CheckWorkbook(const std::string& stream);

}  // namespace xlstest
