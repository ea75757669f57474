// The compound file (version 3, 512-byte sectors) that holds the export's three
// streams. Written in one pass: sectors are handed out in file order, FAT sectors
// sit at fixed places between the data sectors and are written pre-linked, and
// the directory, the FAT's tail, the DIFAT and the header are completed at close.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsRecordStream.h"
#include "platform/win/Files.h"

constexpr uint32_t kCfbFreeSect = 0xFFFFFFFF;
constexpr uint32_t kCfbEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kCfbFatSect = 0xFFFFFFFD;
constexpr uint32_t kCfbDifSect = 0xFFFFFFFC;

// The output file; sequential writes are gathered before they reach the file.
class COutputFile : public CXlsObject {
public:
    COutputFile() = default;
    ~COutputFile() override;
    bool Open(const std::string& path);
    // Writes at an absolute file position; the file grows as needed (gaps read as zeros).
    bool WriteAt(uint64_t position, const void* data, size_t length);
    bool Close();
    void Delete();
    bool IsOpen() const { return m_file.IsOpen(); }
    const std::string& Path() const { return m_path; }

private:
    bool Flush();

    platform::win::File m_file;
    std::string m_path;
    uint64_t m_position = 0;  // where the file pointer stands
    std::string m_buffer;     // bytes for [m_bufferStart, m_bufferStart + size)
    uint64_t m_bufferStart = 0;
};

// Sector s lies at file offset (s + 1) x 512; the header is sector -1.
inline uint64_t CfbSectorOffset(uint32_t sector) { return (uint64_t(sector) + 1) * 512; }

class CCompoundStream;

// The FAT and DIFAT as they are laid out while sectors are handed out.
class CCompoundFat : public CXlsObject {
public:
    explicit CCompoundFat(COutputFile& file);
    // Hands the next free sector to a stream; links the stream's chain when it jumps.
    uint32_t Allocate(CCompoundStream* stream, uint32_t previousSector, bool hadSector);
    bool SetEntry(uint32_t sector, uint32_t value);
    // Frees the unused tail, marks the last DIFAT sector's end and fills in the header fields.
    bool Finish(uint32_t& fatSectors, uint32_t& firstDifat, uint32_t& difatSectors,
                std::array<uint32_t, 109>& headerDifat);
    // The FAT sector that holds the entry of a sector.
    static uint32_t FatSectorOf(uint32_t sector);

private:
    bool WriteFatSector(uint32_t sector);
    bool WriteDifatSector(uint32_t sector);
    bool Write(uint32_t sector, uint32_t offset, const void* data, size_t length);

    COutputFile& m_file;
    uint32_t m_difatCount = 0;
    uint32_t m_difatBase = kCfbFreeSect;
    uint32_t m_limit = 109;
    uint32_t m_count = 0;
    uint32_t m_fatSector = 0;
    uint32_t m_nextFree = 1;
    uint32_t m_runEnd = 129;
    std::array<uint32_t, 128> m_difat{};
    CCompoundStream* m_lastHanded = nullptr;
    std::vector<uint32_t> m_fatSectors;    // every FAT sector, in order
    std::vector<uint32_t> m_difatSectors;  // every DIFAT sector, in order
};

// One stream of the compound file.
class CCompoundStream : public CXlsByteSink {
public:
    CCompoundStream(COutputFile& file, CCompoundFat& fat, std::string name);
    bool Write(const void* data, uint32_t length) override;
    uint32_t Size() const override { return m_length; }
    // Appends zero bytes until the stream is n bytes long.
    bool Pad(uint32_t n);
    // Rewrites bytes inside the stream's first sector (tables patched at the end).
    bool WriteInFirstSector(uint32_t offset, const void* data, uint32_t length);
    // With commit: zero-fills the current sector and ends the chain.
    bool Close(bool commit);
    uint32_t FirstSector() const { return m_first; }
    const std::string& Name() const { return m_name; }

private:
    bool NewSector();

    COutputFile& m_file;
    CCompoundFat& m_fat;
    std::string m_name;
    uint32_t m_first = kCfbEndOfChain;
    uint32_t m_sector = kCfbEndOfChain;
    bool m_hasSector = false;
    uint32_t m_offset = 0;  // within the current sector; 0 = the next byte needs a new sector
    uint32_t m_length = 0;
};

struct CCompoundDirEntry {
    std::u16string name;
    uint8_t type = 0;
    uint32_t left = kCfbFreeSect, right = kCfbFreeSect, child = kCfbFreeSect;
    std::array<uint8_t, 16> clsid{};
    uint32_t start = kCfbEndOfChain;
    uint32_t size = 0;
};

class CCompoundFile : public CXlsObject {
public:
    static const char* const kSummaryName;     // "\x05SummaryInformation"
    static const char* const kDocSummaryName;  // "\x05DocumentSummaryInformation"
    static const char* const kWorkbookName;    // "Workbook"

    explicit CCompoundFile(const std::string& path);
    ~CCompoundFile() override;
    CCompoundFile(const CCompoundFile&) = delete;
    CCompoundFile& operator=(const CCompoundFile&) = delete;

    CCompoundStream* Summary() { return m_summary.get(); }
    CCompoundStream* DocSummary() { return m_docSummary.get(); }
    CCompoundStream* Workbook() { return m_workbook.get(); }
    // With commit the file is completed; without it (or when completing fails) it is deleted.
    uint32_t Close(bool commit);
    bool Closed() const { return m_closed; }

private:
    bool Commit();

    COutputFile m_file;
    std::unique_ptr<CCompoundFat> m_fat;
    std::unique_ptr<CCompoundStream> m_summary;
    std::unique_ptr<CCompoundStream> m_docSummary;
    std::unique_ptr<CCompoundStream> m_workbook;
    bool m_closed = false;
};
