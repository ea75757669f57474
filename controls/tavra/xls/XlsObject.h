// Common base of the spreadsheet export's objects: the error code of the object
// and its text.
#pragma once

#include <cstddef>
#include <cstdint>

// Codes of the export itself (bit 0x20000000 set); any other non-zero code is an
// operating-system code met by a file operation.
enum : uint32_t {
    kXlsErrNone = 0,
    kXlsErrArtificial = 0x20000001,
    kXlsErrCellFormat = 0x20000002,
    kXlsErrPathTooLong = 0x20000003,
    kXlsErrTooManyPortions = 0x20000004,
    kXlsErrNoMemory = 0x20000005,
    kXlsErrTooFewSaveSteps = 0x20000006,
    kXlsErrExtraSaveStep = 0x20000007,
    kXlsErrSheetDataClosed = 0x20000008,
    kXlsErrSheetNameChars = 0x20000009,
    kXlsErrSheetNameLength = 0x2000000A,
    kXlsErrRecordBlock = 0x2000000B,
    kXlsErrNoRoomForString = 0x2000000C,
    kXlsErrStringLength = 0x2000000D,
    kXlsErrColumnGroups = 0x2000000E,
    kXlsErrRowHeight = 0x2000000F,
    kXlsErrCellText = 0x20000010,
    kXlsErrMargin = 0x20000011,
    kXlsErrUnexpectedEnd = 0x20000012,
    kXlsErrNotIndex = 0x20000013,
    kXlsErrIndexTooLarge = 0x20000014,
    kXlsErrSheetExists = 0x20000015,
    kXlsErrTooManySheets = 0x20000016,
    kXlsErrTooManyLines = 0x20000017,
    // Refusals this export adds so that no unreadable or partial file is made.
    kXlsErrExportOpen = 0x20000018,
    kXlsErrSheetNameEmpty = 0x20000019,
    kXlsErrNoSheets = 0x2000001A,
    kXlsErrSheetTooLarge = 0x2000001B,
};

// Limits the texts name.
constexpr int kXlsMaxStringChars = 4106;
constexpr int kXlsMaxColumnGroups = 255;
constexpr int kXlsMaxRowTwips = 8190;
constexpr int kXlsMaxSheets = 4094;
constexpr int kXlsMaxLines = 65535;
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
// Widest column a worksheet holds: 255 characters in 1/256 of a character.
constexpr int kXlsMaxColumnWidthUnits = 255 * 256;

class CXlsObject {
public:
    virtual ~CXlsObject() = default;

    uint32_t Error() const { return m_error; }
    void SetError(uint32_t code) { m_error = code; }
    void ClearError() { m_error = kXlsErrNone; }
    // Keeps the first code: a later failure does not hide the one that started it.
    void KeepError(uint32_t code) {
        if (m_error == kXlsErrNone) m_error = code;
    }

    // Writes the text of the code (1251, zero-terminated) into the buffer; a
    // buffer smaller than 255 bytes (or none) gets nothing. False then.
    bool FormatError(char* buffer, size_t size) const;
    static bool FormatError(uint32_t code, char* buffer, size_t size);

protected:
    uint32_t m_error = kXlsErrNone;
};
