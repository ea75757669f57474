/*
 * Writes an OLE compound file in 512-byte sectors while several streams grow side by side. A
 * stream's Write asks CCompoundFat::Allocate for a sector whenever its last one is full, then puts
 * the bytes through COutputFile, which joins adjoining writes. FAT sectors are written already
 * linked for consecutive sectors, so a stream's chain needs rewriting just where another stream
 * came between and at its end. Closing with commit pads the streams, ends their chains, adds the
 * directory, trims the FAT and writes the header, in that order; a failure on the way deletes the
 * file.
 */
#include "controls/tavra/xls/CompoundFile.h"

#include <algorithm>
#include <cstring>

#include "platform/win/LastError.h"

namespace {

constexpr size_t kFlushAt = 1 << 18;

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t LastErrorOr(uint32_t fallback) {
    uint32_t e = platform::win::GetLastError();
    return e != 0 ? e : fallback;
}

}  // namespace

// ---- COutputFile ----

COutputFile::~COutputFile() { Close(); }

bool COutputFile::Open(const std::string& path) {
    ClearError();
    if (path.size() >= 260) {
        SetError(kXlsErrPathTooLong);
        return false;
    }
    m_path = path;
    platform::win::SetLastError(0);
    if (!m_file.Open(path, platform::win::File::kReadWrite, platform::win::File::kShareNone,
                     platform::win::File::kCreateAlways)) {
        SetError(LastErrorOr(platform::win::kErrorAccessDenied));
        return false;
    }
    m_position = 0;
    m_buffer.clear();
    m_bufferStart = 0;
    return true;
}

bool COutputFile::Flush() {
    if (m_buffer.empty()) return true;
    if (m_position != m_bufferStart && !m_file.Seek(int64_t(m_bufferStart))) {
        KeepError(LastErrorOr(platform::win::kErrorInvalidParameter));
        return false;
    }
    if (!m_file.Write(m_buffer.data(), m_buffer.size())) {
        KeepError(LastErrorOr(platform::win::kErrorAccessDenied));
        return false;
    }
    m_position = m_bufferStart + m_buffer.size();
    m_buffer.clear();
    return true;
}

bool COutputFile::WriteAt(uint64_t position, const void* data, size_t length) {
    if (!m_file.IsOpen()) return false;
    if (length == 0) return true;
    // Only a write that starts exactly where the buffer ends is joined. A patch elsewhere, such as
    // one FAT entry, flushes first and starts a new buffer.
    if (!m_buffer.empty() && position == m_bufferStart + m_buffer.size()) {
        m_buffer.append(static_cast<const char*>(data), length);
        return m_buffer.size() < kFlushAt || Flush();
    }
    // A write elsewhere: the gathered bytes go first, so a later rewrite of them wins.
    if (!Flush()) return false;
    m_bufferStart = position;
    m_buffer.assign(static_cast<const char*>(data), length);
    return m_buffer.size() < kFlushAt || Flush();
}

bool COutputFile::Close() {
    bool ok = true;
    if (m_file.IsOpen()) {
        ok = Flush();
        m_file.Close();
    }
    m_buffer.clear();
    return ok;
}

void COutputFile::Delete() {
    m_buffer.clear();
    m_file.Close();
    if (!m_path.empty()) platform::win::DeleteFile(m_path);
}

// ---- CCompoundFat ----

CCompoundFat::CCompoundFat(COutputFile& file) : m_file(file) {
    m_fatSectors.push_back(0);
    WriteFatSector(0);
}

bool CCompoundFat::Write(uint32_t sector, uint32_t offset, const void* data, size_t length) {
    if (!m_file.WriteAt(CfbSectorOffset(sector) + offset, data, length)) {
        KeepError(m_file.Error() != 0 ? m_file.Error() : platform::win::kErrorAccessDenied);
        return false;
    }
    return true;
}

// Writes the 128 entries of the block that f lies in, not those after f. For f = 129 they cover
// sectors 128 to 255: 128 links to 130, 129 is marked as FAT, 130 links to 131. With a DIFAT
// sector at 13953 and f = 13954, sector 13952 links to 13955.
bool CCompoundFat::WriteFatSector(uint32_t f) {
    // Every entry is linked to the sector after it; FAT and DIFAT sectors are
    // stepped over, so a stream on consecutive data sectors needs no more writes.
    uint32_t base = f & ~127u;
    uint8_t buffer[512];
    for (uint32_t i = 0; i < 128; ++i) {
        uint32_t s = base + i;
        uint32_t v = s + 1;
        if (s == f)
            v = kCfbFatSect;
        else if (!m_difatSectors.empty() && s == m_difatSectors.back() && f == s + 1)
            v = kCfbDifSect;
        else if (s + 1 == f && f != 0)
            v = f + 1;
        else if (s + 2 == f && !m_difatSectors.empty() && m_difatSectors.back() == s + 1)
            v = f + 1;
        Put32(buffer + 4 * i, v);
    }
    m_fatSector = f;
    return Write(f, 0, buffer, 512);
}

// Lists 127 FAT sectors before they exist: the first right behind d, the others at steps of 128
// from d. The last entry points to the next DIFAT sector, 127 x 128 = 16256 further on. Finish
// cuts off what was not reached.
bool CCompoundFat::WriteDifatSector(uint32_t d) {
    m_difat[0] = d + 1;
    for (uint32_t i = 1; i < 127; ++i) m_difat[i] = d + i * 128;
    m_difat[127] = d + 16256;
    uint8_t buffer[512];
    for (uint32_t i = 0; i < 128; ++i) Put32(buffer + 4 * i, m_difat[i]);
    return Write(d, 0, buffer, 512);
}

// The FAT sector is the second of its block of 128, or the third where a DIFAT sector comes before
// it. That happens at block 109, beyond the 109 header slots, and every 127 blocks after: sector
// 300 gives 257, sector 13952 gives 13954. This must match the places Allocate chooses.
uint32_t CCompoundFat::FatSectorOf(uint32_t s) {
    if (s < 128) return 0;
    uint32_t base = s & ~127u;
    uint32_t block = s / 128;
    if (block >= 109 && (block - 109) % 127 == 0) return base + 2;
    return base + 1;
}

bool CCompoundFat::SetEntry(uint32_t sector, uint32_t value) {
    uint8_t b[4];
    Put32(b, value);
    return Write(FatSectorOf(sector), (sector % 128) * 4, b, 4);
}

// Sectors go out in rising order. When s is the last of its run, the next FAT sector is laid down
// in the same call, because the entry of s lies in it: handing out 128 writes FAT sector 129, and
// the next sector given is 130.
uint32_t CCompoundFat::Allocate(CCompoundStream* stream, uint32_t previousSector, bool hadSector) {
    uint32_t s = m_nextFree++;
    if (m_nextFree == m_runEnd) {
        ++m_count;
        // The header has room for 109 FAT sectors and a DIFAT sector for 127. When the slots are
        // used up, a DIFAT sector takes this place and the FAT sector moves one behind it, leaving
        // 126 data sectors in the run instead of 127. m_count starts again as the index within the
        // new DIFAT sector.
        if (m_count == m_limit) {
            uint32_t d = m_difatSectors.empty() ? 13953 : m_difatSectors.back() + 16256;
            m_difatSectors.push_back(d);
            m_difatBase = d;
            ++m_difatCount;
            m_count = 0;
            m_limit = 127;
            WriteDifatSector(d);
        }
        uint32_t f;
        if (m_difatBase == kCfbFreeSect)
            f = m_count * 128 + 1;
        else
            f = m_count == 0 ? m_difatBase + 1 : m_difatBase + m_count * 128;
        m_fatSectors.push_back(f);
        WriteFatSector(f);
        m_nextFree = f + 1;
        m_runEnd = m_nextFree + ((m_difatBase != kCfbFreeSect && m_count == 0) ? 126 : 127);
    }
    // Entries are pre-linked to the following sector, so a link is written only if another stream
    // got a sector since. If A has 1, B gets 2 and A gets 3, entry 1 is changed from 2 to 3.
    if (hadSector && m_lastHanded != stream) SetEntry(previousSector, s);
    m_lastHanded = stream;
    return s;
}

bool CCompoundFat::Finish(uint32_t& fatSectors, uint32_t& firstDifat, uint32_t& difatSectors,
                          std::array<uint32_t, 109>& headerDifat) {
    if (!m_difatSectors.empty()) {
        uint8_t buffer[512];
        // m_count is the slot of the newest FAT sector, so the slots behind it were filled in
        // ahead for sectors that were never made.
        uint32_t from = m_count + 1;
        for (uint32_t i = from; i < 128; ++i) Put32(buffer + 4 * (i - from), i == 127 ? kCfbEndOfChain : kCfbFreeSect);
        Write(m_difatSectors.back(), from * 4, buffer, (128 - from) * 4);
    }
    // Free the entries of the current FAT sector behind the last handed-out sector.
    uint32_t base = m_fatSector & ~127u;
    uint32_t last = m_nextFree - 1;
    if (last + 1 < base + 128) {
        uint32_t from = last + 1 > base ? last + 1 - base : 0;
        uint8_t buffer[512];
        for (uint32_t i = from; i < 128; ++i) Put32(buffer + 4 * (i - from), kCfbFreeSect);
        Write(m_fatSector, from * 4, buffer, (128 - from) * 4);
    }
    // The tail may have covered a FAT or DIFAT sector made at the very end of a run:
    // every such sector keeps its own mark.
    for (uint32_t f : m_fatSectors)
        if (f >= base) SetEntry(f, kCfbFatSect);
    for (uint32_t d : m_difatSectors)
        if (d >= base) SetEntry(d, kCfbDifSect);

    // One DIFAT sector with m_count 0 gives 127 - 17 + 0 = 110: the 109 in the header plus the
    // first listed in the DIFAT.
    fatSectors = m_difatCount == 0 ? 1 + m_count : 127 * m_difatCount - 17 + m_count;
    headerDifat.fill(kCfbFreeSect);
    headerDifat[0] = 0;
    uint32_t upTo = m_difatCount == 0 ? m_count : 108;
    for (uint32_t i = 1; i <= upTo; ++i) headerDifat[i] = i * 128 + 1;
    firstDifat = m_difatCount == 0 ? kCfbEndOfChain : 13953;
    difatSectors = m_difatCount;
    return Error() == 0;
}

// ---- CCompoundStream ----

CCompoundStream::CCompoundStream(COutputFile& file, CCompoundFat& fat, std::string name)
    : m_file(file), m_fat(fat), m_name(std::move(name)) {}

bool CCompoundStream::NewSector() {
    uint32_t s = m_fat.Allocate(this, m_sector, m_hasSector);
    if (m_fat.Error() != 0) {
        KeepError(m_fat.Error());
        return false;
    }
    if (!m_hasSector) m_first = s;
    m_sector = s;
    m_hasSector = true;
    m_offset = 0;
    return true;
}

bool CCompoundStream::Write(const void* data, uint32_t length) {
    if (m_error != 0) return false;
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // m_offset goes back to 0 when a sector is full, and the next one is taken only when more
        // bytes come, so no empty sector ends a chain. A stream of 700 bytes uses one sector and
        // 188 bytes of a second.
        if (m_offset == 0 && !NewSector()) return false;
        uint32_t piece = std::min(length, 512 - m_offset);
        if (!m_file.WriteAt(CfbSectorOffset(m_sector) + m_offset, p, piece)) {
            KeepError(m_file.Error() != 0 ? m_file.Error() : platform::win::kErrorAccessDenied);
            return false;
        }
        m_offset = (m_offset + piece) % 512;
        m_length += piece;
        p += piece;
        length -= piece;
    }
    return true;
}

bool CCompoundStream::Pad(uint32_t n) {
    static const char zeros[512] = {};
    while (m_length < n) {
        uint32_t piece = std::min<uint32_t>(n - m_length, 512 - m_offset);
        if (!Write(zeros, piece)) return false;
    }
    return true;
}

bool CCompoundStream::WriteInFirstSector(uint32_t offset, const void* data, uint32_t length) {
    if (!m_hasSector || offset + length > 512 || offset + length > m_length) return false;
    if (!m_file.WriteAt(CfbSectorOffset(m_first) + offset, data, length)) {
        KeepError(m_file.Error() != 0 ? m_file.Error() : platform::win::kErrorAccessDenied);
        return false;
    }
    return true;
}

bool CCompoundStream::Close(bool commit) {
    if (!commit || !m_hasSector) return m_error == 0;
    if (m_offset != 0) {
        static const char zeros[512] = {};
        // The zeros are not added to m_length, so Size() keeps the stream's length without them.
        if (!m_file.WriteAt(CfbSectorOffset(m_sector) + m_offset, zeros, 512 - m_offset)) {
            KeepError(m_file.Error() != 0 ? m_file.Error() : platform::win::kErrorAccessDenied);
            return false;
        }
        m_offset = 0;
    }
    if (!m_fat.SetEntry(m_sector, kCfbEndOfChain)) KeepError(m_fat.Error());
    return m_error == 0;
}

// ---- CCompoundFile ----

const char* const CCompoundFile::kSummaryName = "\x05SummaryInformation";
// The literal is split because D is a hex digit and would be read as part of the \x05 escape.
const char* const CCompoundFile::kDocSummaryName = "\x05" "DocumentSummaryInformation";
const char* const CCompoundFile::kWorkbookName = "Workbook";

CCompoundFile::CCompoundFile(const std::string& path) {
    if (!m_file.Open(path)) {
        SetError(m_file.Error());
        // Marked closed so that Close does not delete the path: this object did not create the
        // file there.
        m_closed = true;
        return;
    }
    m_fat = std::make_unique<CCompoundFat>(m_file);
    if (m_fat->Error() != 0) {
        SetError(m_fat->Error());
        Close(false);
        return;
    }
    m_summary = std::make_unique<CCompoundStream>(m_file, *m_fat, kSummaryName);
    m_docSummary = std::make_unique<CCompoundStream>(m_file, *m_fat, kDocSummaryName);
    m_workbook = std::make_unique<CCompoundStream>(m_file, *m_fat, kWorkbookName);
}

CCompoundFile::~CCompoundFile() { Close(false); }

namespace {

void PutEntry(uint8_t* p, const CCompoundDirEntry& e) {
    std::memset(p, 0, 128);
    // The name field holds 32 UTF-16 units with the terminator, which the stored size includes:
    // "Workbook" gives 18.
    size_t n = std::min<size_t>(e.name.size(), 31);
    for (size_t i = 0; i < n; ++i) {
        p[2 * i] = uint8_t(e.name[i] & 0xFF);
        p[2 * i + 1] = uint8_t(e.name[i] >> 8);
    }
    uint16_t nameSize = uint16_t(2 * (n + 1));
    p[64] = uint8_t(nameSize);
    p[65] = uint8_t(nameSize >> 8);
    p[66] = e.type;
    p[67] = 1;  // black
    Put32(p + 68, e.left);
    Put32(p + 72, e.right);
    Put32(p + 76, e.child);
    std::memcpy(p + 80, e.clsid.data(), 16);
    Put32(p + 116, e.start);
    Put32(p + 120, e.size);
}

std::u16string AsciiName(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

bool CCompoundFile::Commit() {
    // The format keeps streams below 4096 bytes in a mini stream with a FAT of its own. Padding to
    // that cutoff avoids it, and it must come before the sizes and first sectors are read below.
    for (CCompoundStream* s : {m_workbook.get(), m_docSummary.get(), m_summary.get()})
        if (!s->Pad(4096)) return KeepError(s->Error()), false;

    CCompoundDirEntry entries[4];
    entries[0].name = u"Root Entry";
    entries[0].type = 5;
    entries[0].child = 2;
    entries[0].clsid = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    CCompoundStream* streams[4] = {nullptr, m_workbook.get(), m_summary.get(), m_docSummary.get()};
    for (int i = 1; i < 4; ++i) {
        entries[i].name = AsciiName(streams[i]->Name());
        entries[i].type = 2;
        entries[i].start = streams[i]->FirstSector();
        entries[i].size = streams[i]->Size();
    }
    // Siblings form a search tree ordered by name length first: 8, 19 and 27 characters here, so
    // entry 2 is the middle one and the root's child.
    entries[2].left = 1;
    entries[2].right = 3;

    for (CCompoundStream* s : {m_workbook.get(), m_docSummary.get(), m_summary.get()})
        if (!s->Close(true)) return KeepError(s->Error()), false;

    CCompoundStream directory(m_file, *m_fat, "");
    uint8_t dir[512];
    for (int i = 0; i < 4; ++i) PutEntry(dir + 128 * i, entries[i]);
    if (!directory.Write(dir, sizeof dir) || !directory.Close(true)) return KeepError(directory.Error()), false;

    uint32_t fatSectors = 0, firstDifat = 0, difatSectors = 0;
    std::array<uint32_t, 109> headerDifat{};
    if (!m_fat->Finish(fatSectors, firstDifat, difatSectors, headerDifat)) return KeepError(m_fat->Error()), false;

    uint8_t h[512] = {};
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, signature, 8);
    h[24] = 0x3E;  // minor version
    h[26] = 0x03;  // major version
    h[28] = 0xFE;
    h[29] = 0xFF;  // byte order
    h[30] = 9;     // sector shift
    h[32] = 6;     // mini sector shift
    Put32(h + 44, fatSectors);
    Put32(h + 48, directory.FirstSector());
    Put32(h + 56, 4096);
    Put32(h + 60, kCfbEndOfChain);
    Put32(h + 64, 0);
    Put32(h + 68, firstDifat);
    Put32(h + 72, difatSectors);
    for (int i = 0; i < 109; ++i) Put32(h + 76 + 4 * i, headerDifat[size_t(i)]);
    if (!m_file.WriteAt(0, h, sizeof h)) return KeepError(m_file.Error()), false;
    if (!m_file.Close()) return KeepError(m_file.Error()), false;
    return true;
}

uint32_t CCompoundFile::Close(bool commit) {
    if (m_closed) return m_error;
    // Set before the work, so a second call, the destructor's included, changes nothing and
    // returns the same error.
    m_closed = true;
    bool ok = commit && m_error == 0 && Commit();
    if (!ok) {
        // Nothing half-written stays behind.
        m_file.Delete();
    }
    m_workbook.reset();
    m_docSummary.reset();
    m_summary.reset();
    m_fat.reset();
    return m_error;
}
