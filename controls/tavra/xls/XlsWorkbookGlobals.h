// The workbook's shared tables (fonts, cell formats, texts), collected while the
// sheets are handed over, and the globals records written from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsRecordStream.h"

// Font of a cell as the sheet describes it.
struct CXlsFontSpec {
    uint16_t height = 10;   // points
    uint8_t style = 0;      // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t colour = 0;     // the sheet's colour index
    uint8_t charset = 204;  // as in a LOGFONT
    char face[32] = "Arial";
};

// Cell format as the sheet describes it.
struct CXlsCellFormat {
    uint8_t alignment = 0;  // bits 0-1 horizontal, 2-3 vertical, 4-5 direction, 6 wrap
    uint8_t fill = 5;       // the sheet's colour index; 5 = no fill
    uint8_t left = 0, right = 0, top = 0, bottom = 0;  // bits 0-2 colour, 3-5 line kind, 6 dotted
    uint32_t textFormat = 0;  // 1 = "@"
    uint16_t fontIndex = 0;   // set by the exporter
};

// Sheet colour index (the document's 40 colours) -> index of the standard palette.
uint8_t MapGreyColour(uint8_t colour);
// Border byte -> line style.
uint8_t MapBorderStyle(uint8_t border);
// Capital first letter of every word of a face name (Latin a-z only).
std::string NormaliseFaceName(std::string_view face);

// A unique table: items in order of first insertion, found again by their key.
class CXlsKeyedTable : public CXlsObject {
public:
    uint32_t Count() const { return uint32_t(m_index.size()); }
    virtual void Empty();

protected:
    // Index of an equal item, or -1 after the key has been remembered for a new one at "next".
    int32_t FindOrReserve(std::string_view key, uint32_t next, std::string_view& stored);

private:
    std::string_view Store(std::string_view key);
    std::unordered_map<std::string_view, uint32_t> m_index;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_chunkUsed = 0;
    size_t m_chunkSize = 0;
};

class CXlsFontTable : public CXlsKeyedTable {
public:
    int32_t Add(const CXlsFontSpec& font);
    const std::vector<CXlsFontSpec>& Items() const { return m_items; }
    void Empty() override;

private:
    std::vector<CXlsFontSpec> m_items;
};

class CXlsXfTable : public CXlsKeyedTable {
public:
    int32_t Add(const CXlsCellFormat& format);
    const std::vector<CXlsCellFormat>& Items() const { return m_items; }
    void Empty() override;

private:
    std::vector<CXlsCellFormat> m_items;
};

class CXlsSharedStrings : public CXlsKeyedTable {
public:
    // Index of the string, or -1 (0x2000000D for 4107 characters or more).
    int32_t Add(const CXlsString& text);
    uint32_t Total() const { return m_total; }
    uint32_t Unique() const { return uint32_t(m_items.size()); }
    const CXlsString& At(uint32_t i) const { return m_items[i]; }
    // Strings per EXTSST bucket.
    uint32_t BucketSize() const;
    // Bytes of SST, CONTINUE and EXTSST records.
    uint32_t StreamSize() const;
    uint32_t Write(CXlsRecordStream& stream) const;
    void Empty() override;

private:
    // Body lengths of the SST record and its CONTINUE records; no string is divided.
    std::vector<uint32_t> RecordLengths() const;
    std::vector<CXlsString> m_items;
    uint32_t m_total = 0;
};

class CXlsWorkbookGlobals : public CXlsObject {
public:
    CXlsFontTable& Fonts() { return m_fonts; }
    CXlsXfTable& Formats() { return m_formats; }
    int32_t AddFont(const CXlsFontSpec& font) { return m_fonts.Add(font); }
    // XF number (table index + 21), or -1.
    int32_t AddCellFormat(const CXlsCellFormat& format);
    // FONT, FORMAT, XF and STYLE records.
    uint32_t WritePart(CXlsRecordStream& stream);
    void Empty();

private:
    CXlsFontTable m_fonts;
    CXlsXfTable m_formats;
};
