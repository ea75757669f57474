/*
 * Builds two property-set streams piece by piece: a 48-byte header, a table of property numbers
 * and offsets, then the values in table order. The offsets are fixed beforehand, so each value
 * must take exactly the bytes planned for it. CXlsPropertySet does the writing and keeps the first
 * failure, which stops later writes and is copied to the object using the set. The summary is
 * written whole in a constructor; the document summary takes sheet names one at a time, and Finish
 * then fills in what was unknown at the start.
 */
#include "controls/tavra/xls/XlsSummaryInfo.h"

#include "platform/text/CodePage.h"
#include "platform/win/CivilDate.h"
#include "platform/win/System.h"

namespace {

const std::array<uint8_t, 16> kSummaryFmtid = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                               0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const std::array<uint8_t, 16> kDocSummaryFmtid = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                  0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

enum : uint32_t { kVtI2 = 2, kVtI4 = 3, kVtBool = 11, kVtLpstr = 30, kVtFiletime = 64, kPadded = 0xFFFE };

uint32_t Round4(uint32_t n) { return (n + 3) & ~3u; }

}  // namespace

uint64_t XlsFileTimeNow() {
    platform::win::LocalTime t = platform::win::UtcNow();
    int64_t seconds = platform::win::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    // Adds the 11644473600 seconds between 1601 and 1970, then counts in 100 ns units: ten million
    // to a second, ten thousand to a millisecond.
    return uint64_t(seconds + 11644473600LL) * 10000000ULL + uint64_t(t.millisecond) * 10000ULL;
}

CXlsPropertySet::CXlsPropertySet(const std::array<uint8_t, 16>& fmtid, CCompoundStream* stream) : m_stream(stream) {
    CXlsBytes b;
    // The low byte is the major version and the next the minor, which is kept only for major 5:
    // 0x0105 gives 5 and 1, 0x0106 gives 6 and 0.
    uint32_t version = platform::win::GetVersionWord();
    uint8_t major = uint8_t(version & 0xFF);
    uint8_t minor = major == 5 ? uint8_t((version >> 8) & 0xFF) : 0;
    b.U16(0xFFFE).U16(0).U8(major).U8(minor).U16(0x0002);
    for (int i = 0; i < 16; ++i) b.U8(0);
    b.U32(1).Raw(fmtid.data(), 16).U32(kSectionOffset);
    Put(b.data.data(), b.Size());
}

bool CXlsPropertySet::Put(const void* data, uint32_t length) {
    if (m_error != 0) return false;
    if (m_stream == nullptr) {
        SetError(kXlsErrNoMemory);
        return false;
    }
    if (!m_stream->Write(data, length)) {
        SetError(m_stream->Error());
        return false;
    }
    return true;
}

uint32_t CXlsPropertySet::SectionLength() const { return m_stream != nullptr ? m_stream->Size() - kSectionOffset : 0; }

bool CXlsPropertySet::WritePropertyTable(uint32_t size, uint32_t count, const uint32_t* pairs) {
    CXlsBytes b;
    b.U32(size).U32(count);
    for (uint32_t i = 0; i < 2 * count; ++i) b.U32(pairs[i]);
    if (m_stream != nullptr && m_stream->Size() == kSectionOffset) return Put(b.data.data(), b.Size());
    if (m_error != 0 || m_stream == nullptr) return false;
    if (!m_stream->WriteInFirstSector(kSectionOffset, b.data.data(), b.Size())) {
        SetError(m_stream->Error() != 0 ? m_stream->Error() : kXlsErrUnexpectedEnd);
        return false;
    }
    return true;
}

bool CXlsPropertySet::WriteTyped(uint32_t type, uint32_t value) {
    CXlsBytes b;
    b.U32(type).U32(value);
    return Put(b.data.data(), 8);
}

bool CXlsPropertySet::WriteTypedAt(uint32_t sectionOffset, uint32_t type, uint32_t value) {
    if (m_error != 0 || m_stream == nullptr) return false;
    CXlsBytes b;
    b.U32(type).U32(value);
    if (!m_stream->WriteInFirstSector(kSectionOffset + sectionOffset, b.data.data(), 8)) {
        SetError(m_stream->Error() != 0 ? m_stream->Error() : kXlsErrUnexpectedEnd);
        return false;
    }
    return true;
}

bool CXlsPropertySet::WriteString(uint32_t type, const std::string& text) {
    CXlsBytes b;
    uint32_t length = uint32_t(text.size()) + 1;
    if (type == kVtLpstr || type == kPadded) b.U32(kVtLpstr);
    b.U32(length).Raw(text.data(), text.size()).U8(0);
    // Type and length take eight bytes, so padding the whole buffer rounds the text to
    // Round4(length), as the offsets in CXlsSummaryInfo assume.
    if (type == kPadded)
        while (b.Size() % 4 != 0) b.U8(0);
    return Put(b.data.data(), b.Size());
}

bool CXlsPropertySet::WriteTime(uint64_t fileTime) {
    CXlsBytes b;
    b.U32(kVtFiletime).U32(uint32_t(fileTime)).U32(uint32_t(fileTime >> 32));
    return Put(b.data.data(), b.Size());
}

bool CXlsPropertySet::WritePadding(uint32_t bytes) {
    std::string zeros(bytes, '\0');
    return bytes == 0 || Put(zeros.data(), bytes);
}

CXlsSummaryInfo::CXlsSummaryInfo(CCompoundStream* stream, const std::string& program, const std::string& author) {
    CXlsPropertySet set(kSummaryFmtid, stream);
    uint32_t a = Round4(uint32_t(author.size()) + 1);
    uint32_t b = Round4(uint32_t(program.size()) + 1);
    // The table ends at 8 + 7 * 8 = 64, where the first value starts. A typed value takes 8 bytes,
    // a padded string 8 plus its rounded length, a time 12. With a four-character author a is 8,
    // so the second string starts at 88 and the program at 104.
    const uint32_t pairs[14] = {1, 64, 4, 72, 8, 80 + a, 18, 88 + 2 * a, 12, 96 + 2 * a + b, 13, 108 + 2 * a + b,
                                19, 120 + 2 * a + b};
    uint64_t now = XlsFileTimeNow();
    set.WritePropertyTable(128 + 2 * a + b, 7, pairs) && set.WriteTyped(kVtI2, 1251) &&
        set.WriteString(kPadded, author) && set.WriteString(kPadded, author) && set.WriteString(kPadded, program) &&
        set.WriteTime(now) && set.WriteTime(now) && set.WriteTyped(kVtI4, 0);
    SetError(set.Error());
}

CXlsDocSummaryInfo::CXlsDocSummaryInfo(CCompoundStream* stream, uint16_t majorVersion, uint16_t minorVersion)
    : m_set(kDocSummaryFmtid, stream) {
    // The table ends at 72 and six 8-byte values follow. Property 12 at 120 holds an 8-byte vector
    // header, a 14-byte string (8 plus five letters and a zero) and a count at 142; property 13
    // starts at 150. A heading of another length would move the last two.
    const uint32_t pairs[16] = {1, 72, 23, 80, 11, 88, 16, 96, 19, 104, 22, 112, 12, 120, 13, 150};
    m_set.WritePropertyTable(0, 8, pairs) && m_set.WriteTyped(kVtI2, 1251) &&
        m_set.WriteTyped(kVtI4, uint32_t(majorVersion) * 65536 + minorVersion) && m_set.WriteTyped(kVtBool, 0) &&
        m_set.WriteTyped(kVtBool, 0) && m_set.WriteTyped(kVtBool, 0) && m_set.WriteTyped(kVtBool, 0) &&
        m_set.WriteTyped(0x100C, 2) && m_set.WriteString(kVtLpstr, platform::text::Utf8ToCp1251("Листы")) &&
        m_set.WriteTyped(kVtI4, 0) && m_set.WriteTyped(0x101E, 0);
    SetError(m_set.Error());
}

bool CXlsDocSummaryInfo::AddSheetName(const std::string& name) {
    if (!m_set.WriteString(0, name)) {
        SetError(m_set.Error());
        return false;
    }
    ++m_names;
    return true;
}

// Call it after the last name: the padding closes the stream.
bool CXlsDocSummaryInfo::Finish(bool commit) {
    if (!commit || m_error != 0) return m_error == 0;
    uint32_t length = m_set.SectionLength();
    uint32_t size = Round4(length);
    // The same offsets as in the constructor; change both together, along with 142 and 150 below.
    const uint32_t pairs[16] = {1, 72, 23, 80, 11, 88, 16, 96, 19, 104, 22, 112, 12, 120, 13, 150};
    bool ok = m_set.WritePropertyTable(size, 8, pairs) && m_set.WriteTypedAt(142, kVtI4, m_names) &&
              m_set.WriteTypedAt(150, 0x101E, m_names) && m_set.WritePadding(size - length);
    if (!ok) SetError(m_set.Error());
    return ok;
}
