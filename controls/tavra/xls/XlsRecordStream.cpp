/*
 * Frames BIFF8 records and passes their bytes to a sink. Small records go out whole through
 * WriteRecord; long bodies start with BeginRecord and arrive in pieces through WriteData, which
 * inserts CONTINUE headers as chunks fill up. The string and drawing header writers build on
 * WriteData, so they need an open record and count towards its body length.
 */
#include "controls/tavra/xls/XlsRecordStream.h"

#include <array>
#include <cstring>

#include "platform/text/CodePage.h"
#include "platform/win/System.h"

namespace {

const std::array<char16_t, 256>& WideTable() {
    // Built once, on first use; a byte that converts to nothing becomes a question mark.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            char c = char(i);
            std::u16string w = platform::text::Cp1251ToUtf16(std::string_view(&c, 1));
            t[size_t(i)] = w.empty() ? u'?' : w[0];
        }
        return t;
    }();
    return table;
}

// UTF-16LE bytes of 1251 text.
std::string WideBytes(std::string_view text) {
    const auto& table = WideTable();
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes from 0x80 up from becoming negative indices. Byte 0xC0 gives
        // U+0410, stored as 10 04.
        char16_t w = table[static_cast<unsigned char>(text[i])];
        out[2 * i] = char(w & 0xFF);
        out[2 * i + 1] = char(w >> 8);
    }
    return out;
}

}  // namespace

char16_t XlsWideChar(unsigned char c) { return WideTable()[c]; }

// "12.5" stays narrow and "1e5" does not; an empty text is narrow.
bool CXlsString::NeedsWide(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '-')) return true;
    return false;
}

CXlsBytes& CXlsBytes::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Low half first: 1.0 ends in the bytes F0 3F.
    return U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
}

uint32_t CXlsRecordStream::WriteRaw(const void* data, uint32_t length) {
    ClearError();
    if (m_target == nullptr || length == 0) return kXlsErrNone;
    // A sink that fails without a code still yields a non-zero one, since callers take 0 for
    // success.
    if (!m_target->Write(data, length)) SetError(m_target->Error() != 0 ? m_target->Error() : kXlsErrNoMemory);
    return m_error;
}

uint32_t CXlsRecordStream::WriteHeader(uint16_t type, uint16_t length) {
    uint8_t h[4] = {uint8_t(type), uint8_t(type >> 8), uint8_t(length), uint8_t(length >> 8)};
    return WriteRaw(h, 4);
}

// bodyLength must equal the bytes written later, because CONTINUE lengths are derived from it. A
// body of 20000 is framed as 8224, 8224 and 3552.
uint32_t CXlsRecordStream::BeginRecord(uint16_t type, uint32_t bodyLength) {
    if (m_open) EndRecord();
    uint32_t e = WriteHeader(type, uint16_t(bodyLength > kMaxChunk ? kMaxChunk : bodyLength));
    m_remaining = bodyLength;
    m_chunk = 0;
    m_firstChunk = true;
    m_open = true;
    return e;
}

uint32_t CXlsRecordStream::WriteData(const void* data, uint32_t length) {
    ClearError();
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        uint32_t d = std::min(length, kMaxChunk - m_chunk);
        // The CONTINUE header waits until more data comes, so a body of exactly 8224 bytes gets no
        // empty one after it.
        if (m_chunk == 0) {
            if (m_firstChunk) {
                m_firstChunk = false;
            } else if (uint32_t e = WriteHeader(kContinue, uint16_t(std::min(m_remaining, kMaxChunk)))) {
                EndRecord();
                return e;
            }
        }
        if (uint32_t e = WriteRaw(p, d)) {
            EndRecord();
            return e;
        }
        m_remaining -= std::min(m_remaining, d);
        m_chunk = (m_chunk + d) % kMaxChunk;
        p += d;
        length -= d;
        if (length == 0) return m_chunk == 0 ? 1 : 0;
    }
    return 0;
}

uint32_t CXlsRecordStream::WriteRecords(const void* block, uint32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    // Adds up header and body lengths; a cut-off last record makes the sum miss the block's
    // length. 64 bits keep the sum from wrapping.
    uint64_t sum = 0;
    while (sum + 4 <= length) sum += 4 + (p[sum + 2] | (p[sum + 3] << 8));
    if (sum != length) {
        SetError(kXlsErrRecordBlock);
        return m_error;
    }
    return WriteRaw(block, length);
}

// Does not split, so the body must fit into one record.
uint32_t CXlsRecordStream::WriteRecord(uint16_t type, const void* body, uint16_t length) {
    if (uint32_t e = WriteHeader(type, length)) return e;
    return WriteRaw(body, length);
}

uint32_t CXlsRecordStream::WriteBof(uint16_t substreamType) {
    CXlsBytes b;
    b.U16(0x0600).U16(substreamType).U16(0x0F46).U16(0x07CC).U32(0x00000041).U32(0x00000006);
    return WriteRecord(0x0809, b.data.data(), uint16_t(b.Size()));
}

uint32_t CXlsRecordStream::WriteWriteAccess() {
    // 112 bytes: the user's name as 16-bit characters, blanks after it.
    std::string name = platform::win::GetUserName();
    // 54 characters take 3 + 108 = 111 of the 112 bytes.
    if (name.size() > 54) name.resize(54);
    if (name.empty()) name.push_back(' ');
    CXlsBytes b;
    b.U16(uint16_t(name.size())).U8(1);
    b.data += WideBytes(name);
    b.data.resize(112, ' ');
    return WriteRecord(0x005C, b.data.data(), 112);
}

uint32_t CXlsRecordStream::WriteEof() { return WriteHeader(0x000A, 0); }

uint32_t CXlsRecordStream::WriteOfficeArtHeader(uint16_t version, uint16_t instance, uint16_t type,
                                                uint32_t length) {
    CXlsBytes b;
    // Version fills the low 4 bits and instance the 12 above: 2 and 1 give 0x0012.
    b.U16(uint16_t((version & 0x0F) | (instance << 4))).U16(type).U32(length);
    WriteData(b.data.data(), 8);
    // WriteData's own result is not passed on, as its 1 for a full chunk is no error.
    return m_error;
}

uint32_t CXlsRecordStream::WriteShortString(std::string_view text) {
    std::string b;
    // The count is a single byte, so the text may have at most 255 characters.
    b.push_back(char(text.size() & 0xFF));
    b.push_back(1);
    b += WideBytes(text);
    WriteData(b.data(), uint32_t(b.size()));
    return m_error;
}

uint32_t CXlsRecordStream::WriteUnicodeString(const CXlsString& text) {
    uint32_t bytes = uint32_t(text.count) * (text.Wide() ? 2 : 1) + 3;
    // Checked before any byte goes out, so a refusal leaves the record as it was. An empty chunk
    // takes 4110 wide characters (8223 bytes), but not 4111.
    if (bytes > kMaxChunk - m_chunk) {
        SetError(kXlsErrNoRoomForString);
        return m_error;
    }
    std::string b;
    b.reserve(bytes);
    b.push_back(char(text.count & 0xFF));
    b.push_back(char(text.count >> 8));
    b.push_back(text.Wide() ? 1 : 0);
    if (text.Wide())
        b += WideBytes(text.View());
    else
        b.append(text.chars, text.count);
    WriteData(b.data(), uint32_t(b.size()));
    return m_error;
}
