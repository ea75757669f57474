// The workbook's shared tables (fonts, cell formats, texts), collected while the
// sheets are handed over, and the globals records written from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsRecordStream.h"
#include "platform/win/LargeBlock.h"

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

// A unique table: items in order of first insertion, found again by their key
// (the bytes that make two items equal) through an open-addressing hash index.
// Keys, entries and index live in large blocks, so that a table of millions of
// texts grows without copying and with few page faults.
class CXlsKeyedTable : public CXlsObject {
public:
    CXlsKeyedTable() = default;
    CXlsKeyedTable(const CXlsKeyedTable&) = delete;
    CXlsKeyedTable& operator=(const CXlsKeyedTable&) = delete;

    uint32_t Count() const { return m_count; }
    virtual void Empty();

protected:
    // Index of the equal item, or of a new one made from the key with the tag
    // (0 or 1; added set); -1 when memory runs out (0x20000005).
    int32_t FindOrAdd(std::string_view key, uint8_t tag, bool& added) {
        return FindOrAdd(key, KeyHash(key), tag, added);
    }
    int32_t FindOrAdd(std::string_view key, uint32_t hash, uint8_t tag, bool& added);
    static uint32_t KeyHash(std::string_view key);
    // Asks the processor to fetch the slot where a key of this hash is looked
    // up first, so that a look-up some time later finds it in the cache.
    void FetchSlot(uint32_t hash) const;
    bool Contains(std::string_view key, uint32_t hash) const;
    std::string_view KeyAt(uint32_t i) const {
        uint32_t place = Entry(i) & 0x7FFFFFFF;
        uint32_t chunk = place >> 22, offset = place & ((1u << 22) - 1);
        uint32_t end;
        if (i + 1 < m_count && ((Entry(i + 1) & 0x7FFFFFFF) >> 22) == chunk)
            end = Entry(i + 1) & ((1u << 22) - 1);
        else
            end = chunk + 1 < m_text.size() ? m_textEnds[chunk] : uint32_t(m_textUsed);
        return std::string_view(static_cast<const char*>(m_text[chunk].Data()) + offset, end - offset);
    }
    uint8_t TagAt(uint32_t i) const { return uint8_t(Entry(i) >> 31); }

private:
    static constexpr size_t kChunk = size_t(4) << 20;
    static constexpr size_t kFirstBlock = size_t(64) << 10;
    static constexpr uint32_t kEntriesPerChunk = uint32_t(kChunk / 4);
    static constexpr size_t kMaxTextChunks = 512;
    // Place of the item's key: tag bit 31, text chunk bits 22-30, offset in the
    // chunk below. A key ends where the next item's begins in the same chunk, or
    // at the end of the chunk's text.
    uint32_t Entry(uint32_t i) const {
        return static_cast<const uint32_t*>(m_entries[i / kEntriesPerChunk].Data())[i % kEntriesPerChunk];
    }
    bool Grow();
    // A new block of the size at the end, or (widen) the first one widened to the
    // size with its first keep bytes. False when memory runs out.
    static bool AddBlock(std::vector<platform::win::LargeBlock>& blocks, size_t size, bool widen, size_t keep);
    // Puts item i into the index at the first free slot from its hash's home.
    void Place(uint32_t i, uint32_t hash);
    std::vector<platform::win::LargeBlock> m_text;     // key bytes
    std::vector<platform::win::LargeBlock> m_entries;  // per item: place of its key and tag
    std::vector<uint32_t> m_textEnds;                  // bytes used in each text chunk before the last
    // Slots of 32 bits: 0 = empty, else the hash's bits above the slot mask and
    // (index + 1) below it; at most half of them are used, so index + 1 fits.
    platform::win::LargeBlock m_slots;
    size_t m_slotCount = 0;
    size_t m_textUsed = 0;
    uint32_t m_count = 0;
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

// Takes the indices of texts queued in the shared strings.
class CXlsStringReceiver {
public:
    virtual ~CXlsStringReceiver() = default;
    virtual void SetString(uint64_t ticket, uint32_t index) = 0;
};

class CXlsSharedStrings : public CXlsKeyedTable {
public:
    // Texts waiting in the queue at most.
    static constexpr uint32_t kQueueLength = 16;

    // Index of the string, or -1 (0x2000000D for 4107 characters or more).
    // Queued texts are looked up first.
    int32_t Add(const CXlsString& text);
    // For many texts in a row: the text is copied and the slot where it is looked
    // up is fetched now; the look-up itself comes kQueueLength texts later (or at
    // Flush), when the slot is in the cache, and the index goes to the receiver
    // with the caller's ticket. Indices are the same as Add would give. False
    // (error set) for a text of 4107 characters or more, or when an earlier
    // queued text could not be added (memory).
    bool Queue(const CXlsString& text, uint64_t ticket, CXlsStringReceiver& receiver);
    // Looks up every queued text; false (error set) when one could not be added.
    bool Flush();
    uint32_t Queued() const { return m_queueSize; }
    // Both count queued texts too.
    uint32_t Total() const { return m_total + m_queueSize; }
    uint32_t Unique() const;
    // The items and records below are those of texts already looked up (Flush first).
    CXlsString At(uint32_t i) const {
        std::string_view key = KeyAt(i);
        return CXlsString{key.data(), uint16_t(key.size()), TagAt(i)};
    }
    // Strings per EXTSST bucket.
    uint32_t BucketSize() const;
    // Bytes of SST, CONTINUE and EXTSST records.
    uint32_t StreamSize() const;
    uint32_t Write(CXlsRecordStream& stream) const;
    void Empty() override;

private:
    // Body lengths of the SST record and its CONTINUE records; no string is divided.
    const std::vector<uint32_t>& RecordLengths() const;
    bool LookUpFirstQueued();
    std::string_view QueuedText(uint32_t k) const;

    struct Waiting {
        uint64_t ticket;
        uint32_t hash;
        uint16_t count;
        uint8_t flags;
    };
    uint32_t m_total = 0;
    mutable std::vector<uint32_t> m_lengths;  // of RecordLengths, for m_lengthsFor items
    mutable uint32_t m_lengthsFor = 0;
    Waiting m_queue[kQueueLength] = {};
    uint32_t m_queueFirst = 0;
    uint32_t m_queueSize = 0;
    std::unique_ptr<char[]> m_queueText;  // kQueueLength places of kXlsMaxStringChars bytes
    CXlsStringReceiver* m_receiver = nullptr;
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
