// BIFF8 records over a byte sink: framing, CONTINUE splitting of long bodies,
// checked blocks of prebuilt records and the few records and string forms that
// several writers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "controls/tavra/xls/XlsObject.h"

// Where the bytes of a record stream go.
class CXlsByteSink : public CXlsObject {
public:
    ~CXlsByteSink() override = default;
    // Appends bytes; a failure leaves its code in the error field and gives false.
    virtual bool Write(const void* data, uint32_t length) = 0;
    // Number of bytes appended so far.
    virtual uint32_t Size() const = 0;
};

// Counts what would be written and stores nothing.
class CXlsCountingSink : public CXlsByteSink {
public:
    bool Write(const void*, uint32_t length) override {
        m_total += length;
        return true;
    }
    uint32_t Size() const override { return m_total; }

private:
    uint32_t m_total = 0;
};

// The text of one cell: 1251 characters, either the caller's (not copied) or own.
struct CXlsString {
    enum : uint8_t { kWide = 0x01, kBorrowed = 0x02 };
    const char* chars = nullptr;
    uint16_t count = 0;
    uint8_t flags = 0;

    bool Wide() const { return (flags & kWide) != 0; }
    std::string_view View() const { return std::string_view(chars, count); }
    // True when the text needs 16-bit characters: anything but "0123456789 .,-".
    static bool NeedsWide(std::string_view text);
};

// UTF-16 code unit of a 1251 byte (the system's ANSI code page).
char16_t XlsWideChar(unsigned char c);

class CXlsRecordStream : public CXlsObject {
public:
    static constexpr uint32_t kMaxChunk = 8224;
    static constexpr uint16_t kContinue = 0x003C;

    explicit CXlsRecordStream(CXlsByteSink* target = nullptr) : m_target(target) {}
    void SetTarget(CXlsByteSink* target) { m_target = target; }
    CXlsByteSink* Target() const { return m_target; }

    // Hands bytes to the sink as they are.
    uint32_t WriteRaw(const void* data, uint32_t length);
    uint32_t WriteHeader(uint16_t type, uint16_t length);
    // Opens a record of the full body length (the header carries at most 8224).
    uint32_t BeginRecord(uint16_t type, uint32_t bodyLength);
    void EndRecord() { m_open = false; }
    // Body bytes of the open record, with CONTINUE headers at every 8224 bytes.
    // 1 when the data ended exactly at a full chunk, 0 otherwise, or the error code.
    uint32_t WriteData(const void* data, uint32_t length);
    // A prebuilt block of complete records, written only when its lengths add up.
    uint32_t WriteRecords(const void* block, uint32_t length);
    // A whole small record (header and body at once).
    uint32_t WriteRecord(uint16_t type, const void* body, uint16_t length);

    uint32_t WriteBof(uint16_t substreamType);
    uint32_t WriteWriteAccess();
    uint32_t WriteEof();
    uint32_t WriteOfficeArtHeader(uint16_t version, uint16_t instance, uint16_t type, uint32_t length);
    // Count byte, flags byte 1 and 16-bit characters (font and sheet names).
    uint32_t WriteShortString(std::string_view text);
    // XLUnicodeString; refused with 0x2000000C when it does not fit into the current chunk.
    uint32_t WriteUnicodeString(const CXlsString& text);

    uint32_t Size() const { return m_target != nullptr ? m_target->Size() : 0; }
    // Bytes that beginning a record and writing n body bytes put into the sink.
    static uint32_t StreamSize(uint32_t n) { return n == 0 ? 4 : n + 4 + 4 * ((n - 1) / kMaxChunk); }
    // Room left in the current chunk of the open record.
    uint32_t ChunkRoom() const { return kMaxChunk - m_chunk; }

private:
    CXlsByteSink* m_target;
    uint32_t m_remaining = 0;
    uint32_t m_chunk = 0;
    bool m_firstChunk = false;
    bool m_open = false;
};

// Little-endian building of record bodies.
class CXlsBytes {
public:
    std::string data;
    CXlsBytes& U8(uint8_t v) {
        data.push_back(char(v));
        return *this;
    }
    CXlsBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    CXlsBytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    CXlsBytes& F64(double v);
    CXlsBytes& Raw(const void* p, size_t n) {
        data.append(static_cast<const char*>(p), n);
        return *this;
    }
    CXlsBytes& Record(uint16_t type, const CXlsBytes& body) {
        U16(type).U16(uint16_t(body.data.size()));
        data += body.data;
        return *this;
    }
    uint32_t Size() const { return uint32_t(data.size()); }
};
