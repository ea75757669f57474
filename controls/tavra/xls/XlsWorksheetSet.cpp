/*
 * Gathers finished sheets in a temporary file and later moves them to the target in 16 steps.
 * AddSheet writes out the sheet before it and notes where the new one begins in the file.
 * WriteBoundSheets puts those offsets into the BOUNDSHEET records, and the first CopyStep uses
 * them to correct the positions inside each INDEX record. Once a step has succeeded no more sheets
 * are taken; Finish deletes the file, as does the stream's destructor.
 */
#include "controls/tavra/xls/XlsWorksheetSet.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/text/CodePage.h"
#include "platform/win/LastError.h"
#include "platform/win/TempPath.h"

namespace {

constexpr size_t kTempBuffer = 1 << 18;

// Keeps a failed file call from being recorded as 0, which would read as success.
uint32_t LastErrorOr(uint32_t fallback) {
    uint32_t e = platform::win::GetLastError();
    return e != 0 ? e : fallback;
}

}  // namespace

// ---- CTempStream ----

CTempStream::CTempStream() {
    // Cleared first, so that an error left by an earlier call is not taken for one of these.
    platform::win::SetLastError(0);
    m_path = platform::win::GetTempFileName(platform::win::GetTempPath(), "wss");
    if (m_path.empty() || !m_file.Open(m_path, platform::win::File::kReadWrite, platform::win::File::kShareNone,
                                       platform::win::File::kCreateAlways)) {
        SetError(LastErrorOr(platform::win::kErrorAccessDenied));
        if (!m_path.empty()) platform::win::DeleteFile(m_path);
        m_path.clear();
    }
}

CTempStream::~CTempStream() { Remove(); }

void CTempStream::Remove() {
    m_buffer.clear();
    m_file.Close();
    if (!m_path.empty()) platform::win::DeleteFile(m_path);
    m_path.clear();
}

bool CTempStream::Flush() {
    if (m_buffer.empty()) return true;
    if (!m_file.Write(m_buffer.data(), m_buffer.size())) {
        SetError(LastErrorOr(platform::win::kErrorAccessDenied));
        m_buffer.clear();
        return false;
    }
    m_buffer.clear();
    return true;
}

bool CTempStream::Write(const void* data, uint32_t length) {
    // An error stays: a failed Flush has dropped its bytes, and anything appended after that would
    // land at the wrong offset.
    if (m_error != 0) return false;
    if (!m_file.IsOpen()) {
        SetError(platform::win::kErrorInvalidParameter);
        return false;
    }
    m_buffer.append(static_cast<const char*>(data), length);
    m_total += length;
    return m_buffer.size() < kTempBuffer || Flush();
}

bool CTempStream::ReadAt(uint64_t position, void* data, uint32_t length, uint32_t& done) {
    done = 0;
    if (!Flush()) return false;
    size_t got = 0;
    if (!m_file.Seek(int64_t(position)) || !m_file.Read(data, length, got)) {
        SetError(LastErrorOr(platform::win::kErrorAccessDenied));
        return false;
    }
    done = uint32_t(got);
    return true;
}

bool CTempStream::WriteAt(uint64_t position, const void* data, uint32_t length) {
    if (!Flush()) return false;
    // Overwrites bytes already in the file, so m_total stays as it is. The position goes back to
    // the end because Flush writes wherever the file stands.
    if (!m_file.Seek(int64_t(position)) || !m_file.Write(data, length) || !m_file.Seek(m_total)) {
        SetError(LastErrorOr(platform::win::kErrorAccessDenied));
        return false;
    }
    return true;
}

uint32_t CTempStream::CopyPortion(CXlsByteSink& target) {
    if (m_portions >= 16) {
        SetError(kXlsErrTooManyPortions);
        return m_error;
    }
    if (!Flush()) return m_error;
    // Rounded up, so that 16 portions cover everything. 100 bytes give portions of 7; the
    // fifteenth holds the last 2 bytes, and the sixteenth (from 105, to 100) copies nothing but
    // still counts.
    uint32_t p = m_total / 16 + (m_total % 16 != 0 ? 1 : 0);
    uint64_t from = uint64_t(m_portions) * p;
    uint64_t to = std::min<uint64_t>(from + p, m_total);
    if (m_portions == 0 && !m_file.Seek(0)) {
        SetError(LastErrorOr(platform::win::kErrorAccessDenied));
        return m_error;
    }
    if (from < to) {
        size_t bufferSize = std::min<size_t>(p, 0x20000);
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferSize]);
        if (!buffer) {
            SetError(kXlsErrNoMemory);
            return m_error;
        }
        if (!m_file.Seek(int64_t(from))) {
            SetError(LastErrorOr(platform::win::kErrorAccessDenied));
            return m_error;
        }
        while (from < to) {
            size_t want = size_t(std::min<uint64_t>(bufferSize, to - from));
            size_t got = 0;
            if (!m_file.Read(buffer.get(), want, got)) {
                SetError(LastErrorOr(platform::win::kErrorAccessDenied));
                return m_error;
            }
            // The file is shorter than m_total says; without this test the loop would not end.
            if (got == 0) {
                SetError(kXlsErrUnexpectedEnd);
                return m_error;
            }
            if (!target.Write(buffer.get(), uint32_t(got))) {
                SetError(target.Error());
                return m_error;
            }
            from += got;
        }
    }
    ++m_portions;
    return 0;
}

// ---- CXlsWorksheetSet ----

CXlsWorksheetSet::CXlsWorksheetSet() : m_stream(&m_temp) { SetError(m_temp.Error()); }

int32_t CXlsWorksheetSet::AddSheet(const std::string& name) {
    ClearError();
    if (m_copySteps > 0) {
        SetError(kXlsErrSheetDataClosed);
        return -1;
    }
    // Spreadsheet programs tell sheets apart without regard to case.
    std::string key = platform::text::AnsiUpperCase(name);
    if (m_keys.count(key) != 0) {
        SetError(kXlsErrSheetExists);
        return -1;
    }
    if (m_worksheet.Active()) {
        // A finished sheet goes to the disk at once, not only into the buffer.
        if (uint32_t e = m_worksheet.Write(m_stream, false)) {
            SetError(e);
            return -1;
        }
        if (!m_temp.Flush()) {
            SetError(m_temp.Error());
            return -1;
        }
    }
    m_keys.insert(key);
    // Taken after the previous sheet has gone out, so this is where the new sheet's BOF will
    // stand.
    m_sheets.push_back(Sheet{name, m_temp.Size()});
    m_worksheet.Start(uint32_t(m_sheets.size() - 1));
    return int32_t(m_sheets.size() - 1);
}

uint32_t CXlsWorksheetSet::WriteTabId(CXlsRecordStream& stream) const {
    uint32_t n = uint32_t(m_sheets.size());
    // 4112 numbers of 2 bytes fill the 8224 bytes a record may hold. With more sheets the record
    // is left out, and that counts as success.
    if (n > 4112) return 0;
    CXlsBytes b;
    for (uint32_t i = 1; i <= n; ++i) b.U16(uint16_t(i));
    return stream.WriteRecord(0x013D, b.data.data(), uint16_t(b.Size()));
}

uint32_t CXlsWorksheetSet::BoundSheetSize() const {
    uint32_t size = 0;
    // A header of 4 bytes, 8 of fixed fields and 2 per character, as WriteBoundSheets puts them
    // out.
    for (const Sheet& s : m_sheets) size += 12 + 2 * uint32_t(s.name.size());
    return size;
}

uint32_t CXlsWorksheetSet::WriteBoundSheets(CXlsRecordStream& stream, uint32_t base) const {
    CXlsBytes block;
    for (const Sheet& s : m_sheets) {
        CXlsBytes b;
        // For the offsets to be right, base must be the target's size at the first CopyStep, where
        // the first sheet lands.
        b.U32(base + s.offset).U8(0).U8(0).U8(uint8_t(s.name.size())).U8(1);
        for (char c : s.name) b.U16(XlsWideChar(static_cast<unsigned char>(c)));
        block.Record(0x0085, b);
    }
    return stream.WriteRecords(block.data.data(), block.Size());
}

// Turns INDEX positions counted from a sheet's BOF into positions in the target. With base 2000
// and a sheet at offset 5000, a stored 236 becomes 7236. The values are changed in place, so a
// second pass would add the shift again.
uint32_t CXlsWorksheetSet::FixIndexRecords(uint32_t base) {
    for (const Sheet& s : m_sheets) {
        uint8_t header[4];
        uint32_t done = 0;
        // BOF takes 20 bytes and INDEX follows it directly, with its header at 20 and its body at
        // 24.
        if (!m_temp.ReadAt(uint64_t(s.offset) + 20, header, 4, done)) return m_temp.Error();
        if (done < 4) return kXlsErrUnexpectedEnd;
        uint16_t type = uint16_t(header[0] | header[1] << 8);
        uint16_t length = uint16_t(header[2] | header[3] << 8);
        if (type != 0x020B) return kXlsErrNotIndex;
        if (length > 8208) return kXlsErrIndexTooLarge;
        std::string body(length, '\0');
        if (!m_temp.ReadAt(uint64_t(s.offset) + 24, body.data(), length, done)) return m_temp.Error();
        if (done < length) return kXlsErrUnexpectedEnd;
        // The first 12 bytes hold a zero and the row range; the positions start behind them.
        for (uint32_t at = 12; at + 4 <= length; at += 4) {
            auto* p = reinterpret_cast<uint8_t*>(body.data() + at);
            uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            v += base + s.offset;
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            p[3] = uint8_t(v >> 24);
        }
        if (!m_temp.WriteAt(uint64_t(s.offset) + 24, body.data(), length)) return m_temp.Error();
    }
    return 0;
}

uint32_t CXlsWorksheetSet::CopyStep(CXlsByteSink& target) {
    ClearError();
    if (m_copySteps >= 16) {
        SetError(kXlsErrExtraSaveStep);
        return m_error;
    }
    // The last sheet must be in the file before the file is divided into portions, and its INDEX
    // must be there to be corrected.
    if (m_worksheet.Active()) {
        if (uint32_t e = m_worksheet.Write(m_stream, true)) return SetError(e), e;
    }
    if (m_copySteps == 0) {
        if (uint32_t e = FixIndexRecords(target.Size())) return SetError(e), e;
    }
    if (uint32_t e = m_temp.CopyPortion(target)) return SetError(e), e;
    ++m_copySteps;
    return 0;
}

uint32_t CXlsWorksheetSet::Finish(bool commit) {
    // A commit needs all 16 steps behind it. The temporary file is deleted either way, and the
    // code is only returned, not kept as the object's error.
    uint32_t e = commit && m_copySteps < 16 ? uint32_t(kXlsErrTooFewSaveSteps) : 0u;
    m_temp.Remove();
    return e;
}
