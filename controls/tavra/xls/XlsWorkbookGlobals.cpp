#include "controls/tavra/xls/XlsWorkbookGlobals.h"

#include <algorithm>
#include <cstring>

#include "platform/text/CodePage.h"

uint8_t MapGreyColour(uint8_t colour) {
    // The nearest colour of the standard palette for each of the document's 40
    // colours, so that no coloured text or fill turns white.
    static const uint8_t map[40] = {
        8,  63, 23, 55, 22, 9,  62, 54,  // black, greys, white, indigo, blue-grey
        20, 25, 46, 18, 12, 48, 40, 44,  // violet, plum, lavender, navy, blue, light blue, sky, pale blue
        56, 21, 49, 15, 44, 58, 17, 57,  // dark teal, teal, aqua, turquoise, pale blue, dark green, green, sea green
        11, 42, 59, 19, 50, 13, 43, 60,  // bright green, light green, olive green, dark yellow, lime, yellow, light yellow, brown
        53, 52, 51, 47, 16, 10, 14, 45,  // orange, light orange, gold, tan, dark red, red, pink, rose
    };
    return colour < 40 ? map[colour] : 8;
}

uint8_t MapBorderStyle(uint8_t border) {
    switch ((border >> 3) & 7) {
    case 0:
    case 5: return 0;
    case 2: return 2;
    case 3: return 5;
    case 4: return 6;
    default: return (border & 0x40) != 0 ? 4 : 1;
    }
}

std::string NormaliseFaceName(std::string_view face) {
    std::string out(face.substr(0, 31));
    bool start = true;
    for (char& c : out) {
        if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        start = c == ' ';
    }
    return out;
}

// ---- CXlsKeyedTable ----

std::string_view CXlsKeyedTable::Store(std::string_view key) {
    if (m_chunks.empty() || m_chunkUsed + key.size() > m_chunkSize) {
        m_chunkSize = std::max<size_t>(key.size(), 1 << 20);
        m_chunks.push_back(std::make_unique<char[]>(m_chunkSize));
        m_chunkUsed = 0;
    }
    char* p = m_chunks.back().get() + m_chunkUsed;
    if (!key.empty()) std::memcpy(p, key.data(), key.size());
    m_chunkUsed += key.size();
    return std::string_view(p, key.size());
}

int32_t CXlsKeyedTable::FindOrReserve(std::string_view key, uint32_t next, std::string_view& stored) {
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        stored = it->first;
        return int32_t(it->second);
    }
    stored = Store(key);
    m_index.emplace(stored, next);
    return -1;
}

void CXlsKeyedTable::Empty() {
    m_index = {};
    m_chunks.clear();
    m_chunkUsed = m_chunkSize = 0;
}

// ---- fonts and cell formats ----

int32_t CXlsFontTable::Add(const CXlsFontSpec& font) {
    CXlsFontSpec item = font;
    std::string face = NormaliseFaceName(std::string_view(font.face, strnlen(font.face, sizeof font.face)));
    std::memset(item.face, 0, sizeof item.face);
    std::memcpy(item.face, face.data(), face.size());
    char key[36];
    key[0] = char(item.height & 0xFF);
    key[1] = char(item.height >> 8);
    key[2] = char(item.style & 0x7F);
    key[3] = char(item.colour);
    std::memcpy(key + 4, item.face, 32);
    // The character set is part of the key too.
    std::string k(key, 36);
    k.push_back(char(item.charset));
    std::string_view stored;
    int32_t found = FindOrReserve(k, uint32_t(m_items.size()), stored);
    if (found >= 0) return found;
    m_items.push_back(item);
    return int32_t(m_items.size() - 1);
}

void CXlsFontTable::Empty() {
    CXlsKeyedTable::Empty();
    m_items = {};
}

int32_t CXlsXfTable::Add(const CXlsCellFormat& format) {
    char key[14];
    uint32_t font = format.fontIndex;
    std::memcpy(key, &font, 4);
    key[4] = char(format.alignment & 0x7F);
    key[5] = char(format.fill);
    key[6] = char(format.left & 0x7F);
    key[7] = char(format.right & 0x7F);
    key[8] = char(format.top & 0x7F);
    key[9] = char(format.bottom & 0x7F);
    std::memcpy(key + 10, &format.textFormat, 4);
    std::string_view stored;
    int32_t found = FindOrReserve(std::string_view(key, sizeof key), uint32_t(m_items.size()), stored);
    if (found >= 0) return found;
    m_items.push_back(format);
    return int32_t(m_items.size() - 1);
}

void CXlsXfTable::Empty() {
    CXlsKeyedTable::Empty();
    m_items = {};
}

int32_t CXlsWorkbookGlobals::AddCellFormat(const CXlsCellFormat& format) {
    int32_t i = m_formats.Add(format);
    return i < 0 ? -1 : i + 21;
}

void CXlsWorkbookGlobals::Empty() {
    m_fonts.Empty();
    m_formats.Empty();
}

// ---- shared strings ----

int32_t CXlsSharedStrings::Add(const CXlsString& text) {
    if (text.count > kXlsMaxStringChars) {
        SetError(kXlsErrStringLength);
        return -1;
    }
    ++m_total;
    std::string_view stored;
    int32_t found = FindOrReserve(text.View(), uint32_t(m_items.size()), stored);
    if (found >= 0) return found;
    CXlsString item;
    item.chars = stored.data();
    item.count = text.count;
    item.flags = uint8_t(text.flags & CXlsString::kWide);
    m_items.push_back(item);
    return int32_t(m_items.size() - 1);
}

void CXlsSharedStrings::Empty() {
    CXlsKeyedTable::Empty();
    m_items = {};
    m_total = 0;
}

uint32_t CXlsSharedStrings::BucketSize() const {
    uint32_t n = uint32_t(m_items.size());
    return n < 896 ? 8 : n / 128 + 1;
}

namespace {
uint32_t StringBytes(const CXlsString& s) { return 3 + uint32_t(s.count) * (s.Wide() ? 2 : 1); }
}  // namespace

std::vector<uint32_t> CXlsSharedStrings::RecordLengths() const {
    std::vector<uint32_t> lengths{8};
    for (const CXlsString& s : m_items) {
        uint32_t b = StringBytes(s);
        if (lengths.back() + b > CXlsRecordStream::kMaxChunk) lengths.push_back(0);
        lengths.back() += b;
    }
    return lengths;
}

uint32_t CXlsSharedStrings::StreamSize() const {
    uint32_t size = 0;
    for (uint32_t l : RecordLengths()) size += 4 + l;
    uint32_t buckets = (uint32_t(m_items.size()) + BucketSize() - 1) / BucketSize();
    return size + 4 + 2 + 8 * buckets;
}

uint32_t CXlsSharedStrings::Write(CXlsRecordStream& stream) const {
    std::vector<uint32_t> lengths = RecordLengths();
    uint32_t bucket = BucketSize();
    CXlsBytes ext;
    std::string body;
    size_t next = 0;
    for (size_t r = 0; r < lengths.size(); ++r) {
        uint32_t recordStart = stream.Size();
        body.clear();
        CXlsBytes head;
        head.U16(r == 0 ? 0x00FC : CXlsRecordStream::kContinue).U16(uint16_t(lengths[r]));
        body = head.data;
        if (r == 0) {
            CXlsBytes counts;
            counts.U32(m_total).U32(uint32_t(m_items.size()));
            body += counts.data;
        }
        while (next < m_items.size() && body.size() - 4 + StringBytes(m_items[next]) <= lengths[r]) {
            const CXlsString& s = m_items[next];
            if (next % bucket == 0) ext.U32(uint32_t(recordStart + body.size())).U16(uint16_t(body.size())).U16(0);
            body.push_back(char(s.count & 0xFF));
            body.push_back(char(s.count >> 8));
            body.push_back(s.Wide() ? 1 : 0);
            if (s.Wide()) {
                for (uint16_t i = 0; i < s.count; ++i) {
                    char16_t w = XlsWideChar(static_cast<unsigned char>(s.chars[i]));
                    body.push_back(char(w & 0xFF));
                    body.push_back(char(w >> 8));
                }
            } else {
                body.append(s.chars, s.count);
            }
            ++next;
        }
        if (uint32_t e = stream.WriteRaw(body.data(), uint32_t(body.size()))) return e;
    }
    CXlsBytes extsst;
    extsst.U16(uint16_t(bucket)).Raw(ext.data.data(), ext.data.size());
    return stream.WriteRecord(0x00FF, extsst.data.data(), uint16_t(extsst.Size()));
}

// ---- globals records ----

namespace {

CXlsBytes FontBody(uint16_t twips, uint16_t flags, uint16_t colour, uint16_t weight, uint8_t underline,
                   uint8_t charset, std::string_view name) {
    CXlsBytes b;
    b.U16(twips).U16(flags).U16(colour).U16(weight).U16(0).U8(underline).U8(0).U8(charset).U8(0);
    b.U8(uint8_t(name.size())).U8(1);
    for (char c : name) b.U16(XlsWideChar(static_cast<unsigned char>(c)));
    return b;
}

CXlsBytes FixedXf(uint16_t font, uint16_t format, uint16_t type, uint16_t attributes) {
    CXlsBytes b;
    b.U16(font).U16(format).U16(type).U8(0x20).U8(0).U16(attributes).U16(0).U16(0).U32(0).U16(0x20C0);
    return b;
}

}  // namespace

uint32_t CXlsWorkbookGlobals::WritePart(CXlsRecordStream& stream) {
    CXlsBytes block;
    const std::string arialCyr = "Arial Cyr";
    for (int i = 0; i < 4; ++i) block.Record(0x0031, FontBody(200, 0, 0x7FFF, 400, 0, 204, arialCyr));
    for (const CXlsFontSpec& f : m_fonts.Items()) {
        uint16_t flags = uint16_t(((f.style & 2) ? 0x0002 : 0) | ((f.style & 8) ? 0x0008 : 0));
        block.Record(0x0031, FontBody(uint16_t(f.height * 20), flags, MapGreyColour(f.colour),
                                      (f.style & 1) ? 700 : 400, (f.style & 4) ? 1 : 0, f.charset,
                                      std::string_view(f.face, strnlen(f.face, sizeof f.face))));
    }
    static const struct {
        uint16_t number;
        const char* text;
    } formats[] = {
        {5, "#,##0\"р.\";\\-#,##0\"р.\""},
        {6, "#,##0\"р.\";[Red]\\-#,##0\"р.\""},
        {7, "#,##0.00\"р.\";\\-#,##0.00\"р.\""},
        {8, "#,##0.00\"р.\";[Red]\\-#,##0.00\"р.\""},
        {42, "_-* #,##0\"р.\"_-;\\-* #,##0\"р.\"_-;_-* \"-\"\"р.\"_-;_-@_-"},
        {41, "_-* #,##0_р_._-;\\-* #,##0_р_._-;_-* \"-\"_р_._-;_-@_-"},
        {44, "_-* #,##0.00\"р.\"_-;\\-* #,##0.00\"р.\"_-;_-* \"-\"??\"р.\"_-;_-@_-"},
        {43, "_-* #,##0.00_р_._-;\\-* #,##0.00_р_._-;_-* \"-\"??_р_._-;_-@_-"},
    };
    for (const auto& f : formats) {
        std::string text = platform::text::Utf8ToCp1251(f.text);
        CXlsBytes b;
        b.U16(f.number).U16(uint16_t(text.size())).U8(1);
        for (char c : text) b.U16(XlsWideChar(static_cast<unsigned char>(c)));
        block.Record(0x041E, b);
    }
    block.Record(0x00E0, FixedXf(0, 0, 0xFFF5, 0x0000));
    for (int i = 1; i <= 2; ++i) block.Record(0x00E0, FixedXf(1, 0, 0xFFF5, 0xF400));
    for (int i = 3; i <= 4; ++i) block.Record(0x00E0, FixedXf(2, 0, 0xFFF5, 0xF400));
    for (int i = 5; i <= 14; ++i) block.Record(0x00E0, FixedXf(0, 0, 0xFFF5, 0xF400));
    block.Record(0x00E0, FixedXf(0, 0, 0x0001, 0x0000));
    block.Record(0x00E0, FixedXf(1, 44, 0xFFF5, 0xF800));
    block.Record(0x00E0, FixedXf(1, 42, 0xFFF5, 0xF800));
    block.Record(0x00E0, FixedXf(1, 9, 0xFFF5, 0xF800));
    block.Record(0x00E0, FixedXf(1, 43, 0xFFF5, 0xF800));
    block.Record(0x00E0, FixedXf(1, 41, 0xFFF5, 0xF800));
    for (const CXlsCellFormat& f : m_formats.Items()) {
        uint8_t b = f.alignment;
        uint8_t horizontal = (b & 3) == 1 ? 2 : (b & 3) == 2 ? 3 : 1;
        uint8_t vertical = ((b >> 2) & 3) == 1 ? 0x10 : ((b >> 2) & 3) == 2 ? 0x20 : 0;
        uint8_t align = uint8_t(horizontal | ((b & 0x40) ? 0x08 : 0) | vertical);
        uint8_t direction = (b >> 4) & 3;
        uint8_t rotation = direction == 0 ? 0 : direction == 1 ? 90 : 180;
        uint16_t styles = uint16_t(MapBorderStyle(f.left) | (MapBorderStyle(f.right) << 4) |
                                   (MapBorderStyle(f.top) << 8) | (MapBorderStyle(f.bottom) << 12));
        uint16_t sideColours = uint16_t(MapGreyColour(f.left & 7) + 128 * MapGreyColour(f.right & 7));
        uint32_t topBottom = uint32_t(MapGreyColour(f.top & 7) + 128 * MapGreyColour(f.bottom & 7)) |
                             (f.fill == 5 ? 0u : 0x04000000u);
        uint16_t fill = f.fill == 5 ? 0x20C0 : uint16_t(MapGreyColour(f.fill) + 0x2000);
        CXlsBytes x;
        x.U16(uint16_t(f.fontIndex + 5)).U16(f.textFormat == 1 ? 49 : 0).U16(0x0001).U8(align).U8(rotation);
        x.U16(0xFC00).U16(styles).U16(sideColours).U32(topBottom).U16(fill);
        block.Record(0x00E0, x);
    }
    const uint16_t styles[6][2] = {{16, 4}, {17, 7}, {0, 0}, {18, 5}, {19, 3}, {20, 6}};
    for (const auto& s : styles) {
        CXlsBytes b;
        b.U16(uint16_t(s[0] | 0x8000)).U8(uint8_t(s[1])).U8(0xFF);
        block.Record(0x0293, b);
    }
    return stream.WriteRecords(block.data.data(), block.Size());
}
