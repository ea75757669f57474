/*
 * Collects the fonts, cell formats and strings of a workbook without duplicates and writes them as
 * BIFF records. CXlsKeyedTable is the shared base: it gives each distinct key a running index
 * through an open-addressed hash table, and the font and format tables keep an item list in step
 * with those indices. Strings can also wait in a ring, so that their hash slots are fetched ahead
 * of the lookup, and their indices reach a receiver later. Items must be added, and waiting
 * strings flushed, before the write methods run, since these see only what the tables hold.
 */
#include "controls/tavra/xls/XlsWorkbookGlobals.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text/CodePage.h"

// Colours from 40 up become 8, the same as entry 0.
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

// Bits 3 to 5 choose the line and bit 6 splits the default case: 0x08 gives 1, 0x48 gives 4. Bits
// 0 to 2 are ignored here; WritePart takes the side's colour from them.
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

// Cuts the name to 31 bytes, which leaves a closing zero in the 32 bytes that go into the font
// key. Only a to z at the start of a word is raised, so "times new roman" becomes "Times New
// Roman" and other letters stay as they are.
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

namespace {
uint32_t HashOf(std::string_view key) {
    // Eight bytes at a time, each step mixed by a multiplication, then a final
    // avalanche. The last (up to eight) bytes are read in one or two loads,
    // overlapping bytes already taken, rather than gathered byte by byte.
    const char* p = key.data();
    size_t n = key.size();
    // The length goes into the seed because the short loads can agree for different keys: "a",
    // "aa" and "aaa" all give w = 0x616161.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    uint64_t w = 0;
    if (n >= 8) {
        // Stops with one to eight bytes left, which the load from the key's end covers. A key of
        // 20 bytes takes two rounds for bytes 0 to 15, then bytes 12 to 19.
        for (; n > 8; p += 8, n -= 8) {
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        std::memcpy(&w, key.data() + key.size() - 8, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        w = uint64_t(a) | uint64_t(b) << 32;
    } else if (n > 0) {
        w = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 | uint64_t(uint8_t(p[n - 1])) << 16;
    }
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return uint32_t(h);
}
}  // namespace

namespace {
// Up to this many slots a table takes exactly the memory it uses; a larger one
// reserves room for kReservedSlots at once and grows inside it, so that each
// page of the index is zeroed by the system only once.
constexpr size_t kExactSlots = size_t(1) << 16;
// At four bytes a slot this reserves 1 GiB of address space.
constexpr size_t kReservedSlots = size_t(1) << 28;
// index + 1 must stay below the slot mask.
constexpr size_t kMaxSlots = size_t(1) << 31;
}  // namespace

// With widen, keep is the number of bytes in use in the first block. If the allocation fails, the
// blocks stay as they were. After a widening, pointers into the old first block must be taken
// again.
bool CXlsKeyedTable::AddBlock(std::vector<platform::win::LargeBlock>& blocks, size_t size, bool widen, size_t keep) {
    platform::win::LargeBlock block;
    if (!block.Allocate(size)) return false;
    if (!widen) {
        blocks.push_back(std::move(block));
    } else {
        // Widens the first block: its bytes move, their places stay.
        std::memcpy(block.Data(), blocks[0].Data(), keep);
        blocks[0] = std::move(block);
    }
    return true;
}

// A slot holds index + 1 in its low bits, so that 0 means empty, and above the mask the hash bits
// that did not choose the place. With 1024 slots, hash 0x12345678 and item 4, the search starts at
// 0x278 and stores 0x12345405. Keys are not compared, so the item must not be in the table yet.
void CXlsKeyedTable::Place(uint32_t i, uint32_t hash) {
    uint32_t* slots = static_cast<uint32_t*>(m_slots.Data());
    uint32_t mask = uint32_t(m_slotCount - 1);
    uint32_t at = hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = (hash & ~mask) | (i + 1);
}

bool CXlsKeyedTable::Grow() {
    // FindOrAdd keeps the table at most half full, so the first 1024 slots serve 512 items.
    // Doubling moves one hash bit from the stored part into the place, which is why each item is
    // placed anew.
    size_t count = m_slotCount == 0 ? 1024 : m_slotCount * 2;
    if (count > kMaxSlots) return false;
    if (count * 4 <= m_slots.Size()) {
        // Grows in place: the part in use is cleared, the rest was never touched.
        std::memset(m_slots.Data(), 0, m_slotCount * 4);
    } else {
        platform::win::LargeBlock block;
        // If the large reservation is refused, the exact size is tried before giving up. On
        // failure the old slots and their count are still in place.
        bool reserved = count > kExactSlots && count <= kReservedSlots && block.Reserve(kReservedSlots * 4);
        if (!reserved && !block.Allocate(count * 4)) return false;
        m_slots = std::move(block);
    }
    m_slotCount = count;
    // The items again, in order, from their keys. Their slots lie anywhere in a
    // table far larger than the caches: the hashes of a batch are taken first and
    // their slots fetched ahead, so that the misses overlap instead of queueing.
    const uint32_t* slots = static_cast<const uint32_t*>(m_slots.Data());
    uint32_t mask = uint32_t(m_slotCount - 1);
    constexpr uint32_t kBatch = 32;
    uint32_t hashes[kBatch];
    for (uint32_t first = 0; first < m_count; first += kBatch) {
        uint32_t n = std::min(kBatch, m_count - first);
        for (uint32_t k = 0; k < n; ++k) {
            hashes[k] = HashOf(KeyAt(first + k));
            __builtin_prefetch(slots + (hashes[k] & mask), 1);
        }
        for (uint32_t k = 0; k < n; ++k) Place(first + k, hashes[k]);
    }
    return true;
}

uint32_t CXlsKeyedTable::KeyHash(std::string_view key) { return HashOf(key); }

// Only a hint: FindOrAdd works out the place again from the hash, so a table that grows in between
// does no harm.
void CXlsKeyedTable::FetchSlot(uint32_t hash) const {
    if (m_slotCount != 0) __builtin_prefetch(static_cast<const uint32_t*>(m_slots.Data()) + (hash & (m_slotCount - 1)));
}

bool CXlsKeyedTable::Contains(std::string_view key, uint32_t hash) const {
    if (m_slotCount == 0) return false;
    const uint32_t* slots = static_cast<const uint32_t*>(m_slots.Data());
    uint32_t mask = uint32_t(m_slotCount - 1);
    uint32_t high = hash & ~mask;
    // The walk ends at an empty slot, which exists because the table is at most half full. The
    // stored hash bits are compared first, so the key's text is read only when they match.
    for (uint32_t at = hash & mask; uint32_t slot = slots[at]; at = (at + 1) & mask)
        if ((slot & ~mask) == high && KeyAt((slot & mask) - 1) == key) return true;
    return false;
}

// Returns the index of the key, adding it if it is new, or -1 with the error set. The tag is
// stored with a new key but not compared: a key found again keeps its first tag. A failure leaves
// the count and the entries' contents unchanged.
int32_t CXlsKeyedTable::FindOrAdd(std::string_view key, uint32_t hash, uint8_t tag, bool& added) {
    added = false;
    // Growth comes before the search, because the empty slot found below must still be the right
    // one when it is filled at the end.
    if ((size_t(m_count) + 1) * 2 > m_slotCount && !Grow()) {
        SetError(kXlsErrNoMemory);
        return -1;
    }
    uint32_t* slots = static_cast<uint32_t*>(m_slots.Data());
    uint32_t mask = uint32_t(m_slotCount - 1);
    uint32_t high = hash & ~mask;
    uint32_t at = hash & mask;
    while (uint32_t slot = slots[at]) {
        if ((slot & ~mask) == high) {
            uint32_t i = (slot & mask) - 1;
            if (KeyAt(i) == key) return int32_t(i);
        }
        at = (at + 1) & mask;
    }
    // Room for the key and for its entry. The first block of each starts small
    // (a table of fonts or cell formats stays within a few pages) and is widened
    // to a whole chunk when it fills.
    if (m_text.empty() || m_textUsed + key.size() > m_text.back().Size() || m_textUsed >= m_text.back().Size()) {
        // Only a lone first block smaller than a chunk is widened; otherwise a new chunk is
        // opened. A first key longer than kFirstBlock gets a whole chunk at once.
        bool widen = m_text.size() == 1 && m_text[0].Size() < kChunk;
        size_t size = m_text.empty() && key.size() <= kFirstBlock ? kFirstBlock : kChunk;
        if ((!widen && m_text.size() >= kMaxTextChunks) || !AddBlock(m_text, size, widen, m_textUsed)) {
            SetError(kXlsErrNoMemory);
            return -1;
        }
        if (!widen) {
            // An entry records where its text starts but not its length, so the used size of the
            // chunk just closed is kept here. After a widening nothing is closed, and m_textUsed
            // goes on from where it was.
            if (m_text.size() > 1) m_textEnds.push_back(uint32_t(m_textUsed));
            m_textUsed = 0;
        }
    }
    if (m_count % kEntriesPerChunk == 0 && m_count / kEntriesPerChunk == m_entries.size()) {
        if (!AddBlock(m_entries, m_entries.empty() ? kFirstBlock : kChunk, false, 0)) {
            SetError(kXlsErrNoMemory);
            return -1;
        }
    } else if (m_count < kEntriesPerChunk && size_t(m_count) * 4 == m_entries[0].Size()) {
        // Indices are split by kEntriesPerChunk, so the first block has to reach full chunk size
        // before a second one can follow it.
        if (!AddBlock(m_entries, kChunk, true, size_t(m_count) * 4)) {
            SetError(kXlsErrNoMemory);
            return -1;
        }
    }
    char* text = static_cast<char*>(m_text.back().Data()) + m_textUsed;
    if (!key.empty()) std::memcpy(text, key.data(), key.size());
    // The offset takes 22 bits, the chunk number the bits above it and the tag bit 31. Chunk 2,
    // offset 100 and tag 1 give 0x80800064. An offset equal to a full block's size would run into
    // the chunk number, hence the test above that opens a new block even for an empty key.
    uint32_t place = uint32_t((m_text.size() - 1) << 22 | m_textUsed);
    m_textUsed += key.size();
    uint32_t i = m_count++;
    static_cast<uint32_t*>(m_entries[i / kEntriesPerChunk].Data())[i % kEntriesPerChunk] =
        place | uint32_t(tag & 1) << 31;
    // Filled last, when nothing can fail any more, so a slot never points to an item without an
    // entry.
    slots[at] = high | (i + 1);
    added = true;
    return int32_t(i);
}

void CXlsKeyedTable::Empty() {
    m_text.clear();
    m_textEnds.clear();
    m_entries.clear();
    m_slots.Free();
    m_slotCount = 0;
    m_textUsed = 0;
    m_count = 0;
}

// ---- fonts and cell formats ----

int32_t CXlsFontTable::Add(const CXlsFontSpec& font) {
    CXlsFontSpec item = font;
    std::string face = NormaliseFaceName(std::string_view(font.face, strnlen(font.face, sizeof font.face)));
    // Clears whatever followed the name's closing zero; otherwise two equal fonts could get
    // different keys.
    std::memset(item.face, 0, sizeof item.face);
    std::memcpy(item.face, face.data(), face.size());
    char key[36];
    key[0] = char(item.height & 0xFF);
    key[1] = char(item.height >> 8);
    // Bit 7 is left out of the key, so fonts that differ only there share the item added first.
    key[2] = char(item.style & 0x7F);
    key[3] = char(item.colour);
    std::memcpy(key + 4, item.face, 32);
    // The character set is part of the key too.
    std::string k(key, 36);
    k.push_back(char(item.charset));
    bool added = false;
    int32_t index = FindOrAdd(k, 0, added);
    // Added only together with a new key, so that m_items[index] is the font of that index.
    if (added) m_items.push_back(item);
    return index;
}

void CXlsFontTable::Empty() {
    CXlsKeyedTable::Empty();
    m_items = {};
}

int32_t CXlsXfTable::Add(const CXlsCellFormat& format) {
    // The key is packed field by field, so padding within the structure cannot separate equal
    // formats. Bit 7 of the alignment and of the four borders is ignored.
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
    bool added = false;
    int32_t index = FindOrAdd(std::string_view(key, sizeof key), 0, added);
    if (added) m_items.push_back(format);
    return index;
}

void CXlsXfTable::Empty() {
    CXlsKeyedTable::Empty();
    m_items = {};
}

int32_t CXlsWorkbookGlobals::AddCellFormat(const CXlsCellFormat& format) {
    int32_t i = m_formats.Add(format);
    // WritePart puts 21 fixed formats, 0 to 20, ahead of these, so the first one added here is
    // number 21.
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
    // Waiting strings go first, so that indices follow the order in which the texts came in.
    if (!Flush()) return -1;
    bool added = false;
    int32_t index = FindOrAdd(text.View(), uint8_t(text.flags & CXlsString::kWide), added);
    // Counts each use, repeats included; Count() gives the distinct texts.
    if (index >= 0) ++m_total;
    return index;
}

// Each ring place owns a fixed stretch of kXlsMaxStringChars bytes, so the view holds only until
// that place is used again or the buffer is freed.
std::string_view CXlsSharedStrings::QueuedText(uint32_t k) const {
    const Waiting& q = m_queue[k];
    return std::string_view(m_queueText.get() + size_t(k) * kXlsMaxStringChars, q.count);
}

// Needs a non-empty queue. The oldest text is looked up with the hash taken when it was queued,
// and its index goes to the receiver under its ticket. On failure the receiver gets no call for
// this text or for those dropped.
bool CXlsSharedStrings::LookUpFirstQueued() {
    uint32_t k = m_queueFirst;
    const Waiting& q = m_queue[k];
    m_queueFirst = (m_queueFirst + 1) % kQueueLength;
    --m_queueSize;
    bool added = false;
    int32_t index = FindOrAdd(QueuedText(k), q.hash, uint8_t(q.flags & CXlsString::kWide), added);
    if (index < 0) {
        // The export ends here; what else waits is dropped.
        m_queueSize = 0;
        return false;
    }
    ++m_total;
    m_receiver->SetString(q.ticket, uint32_t(index));
    return true;
}

// Copies the text and starts fetching its slot; the index comes later through SetString, when the
// ring is full or flushed. The caller may reuse its buffer on return, but the receiver must live
// until then.
bool CXlsSharedStrings::Queue(const CXlsString& text, uint64_t ticket, CXlsStringReceiver& receiver) {
    if (text.count > kXlsMaxStringChars) {
        SetError(kXlsErrStringLength);
        return false;
    }
    // All waiting texts belong to one receiver, so a change of receiver first delivers those of
    // the old one.
    if (m_receiver != &receiver && !Flush()) return false;
    if (m_queueSize == kQueueLength && !LookUpFirstQueued()) return false;
    if (!m_queueText) {
        // Allocated at the first use, and without throwing, so that a lack of memory ends as an
        // error code like the other failures.
        m_queueText.reset(new (std::nothrow) char[size_t(kQueueLength) * kXlsMaxStringChars]);
        if (!m_queueText) {
            SetError(kXlsErrNoMemory);
            return false;
        }
    }
    m_receiver = &receiver;
    uint32_t k = (m_queueFirst + m_queueSize) % kQueueLength;
    uint32_t hash = KeyHash(text.View());
    m_queue[k] = Waiting{ticket, hash, text.count, text.flags};
    if (text.count != 0) std::memcpy(m_queueText.get() + size_t(k) * kXlsMaxStringChars, text.chars, text.count);
    ++m_queueSize;
    FetchSlot(hash);
    return true;
}

bool CXlsSharedStrings::Flush() {
    while (m_queueSize != 0)
        if (!LookUpFirstQueued()) return false;
    return true;
}

// Gives the count the table would have after Flush, without changing anything. With 10 items
// including "b", and "a", "b", "a" waiting, it returns 11.
uint32_t CXlsSharedStrings::Unique() const {
    // The queued texts not yet in the table, each counted once.
    uint32_t n = Count();
    for (uint32_t a = 0; a < m_queueSize; ++a) {
        uint32_t k = (m_queueFirst + a) % kQueueLength;
        std::string_view text = QueuedText(k);
        if (Contains(text, m_queue[k].hash)) continue;
        bool earlier = false;
        for (uint32_t b = 0; b < a && !earlier; ++b) {
            uint32_t j = (m_queueFirst + b) % kQueueLength;
            earlier = m_queue[j].hash == m_queue[k].hash && QueuedText(j) == text;
        }
        if (!earlier) ++n;
    }
    return n;
}

// Waiting texts are dropped without a call to the receiver.
void CXlsSharedStrings::Empty() {
    CXlsKeyedTable::Empty();
    m_total = 0;
    m_lengths = {};
    m_lengthsFor = 0;
    m_queueFirst = m_queueSize = 0;
    m_queueText.reset();
    m_receiver = nullptr;
}

uint32_t CXlsSharedStrings::BucketSize() const {
    uint32_t n = Count();
    // Keeps the index to at most 128 buckets, so it fits one record. The two rules meet at 896,
    // where 896 / 128 + 1 is also 8; 10000 strings give buckets of 79, 127 in all.
    return n < 896 ? 8 : n / 128 + 1;
}

namespace {
// Two bytes of length, one of flags, then the characters: five take 8 bytes narrow and 13 wide.
uint32_t StringBytes(const CXlsString& s) { return 3 + uint32_t(s.count) * (s.Wide() ? 2 : 1); }
}  // namespace

const std::vector<uint32_t>& CXlsSharedStrings::RecordLengths() const {
    // Worked out once for the items there are (the size comes before the records).
    if (m_lengthsFor == Count() && !m_lengths.empty()) return m_lengths;
    // The first record opens with two 32-bit counts, hence 8, and exists even when there are no
    // strings. A string is never split: one that does not fit starts a further record.
    m_lengths.assign(1, 8);
    for (uint32_t i = 0; i < Count(); ++i) {
        uint32_t b = StringBytes(At(i));
        if (m_lengths.back() + b > CXlsRecordStream::kMaxChunk) m_lengths.push_back(0);
        m_lengths.back() += b;
    }
    m_lengthsFor = Count();
    return m_lengths;
}

// Must agree byte for byte with Write: four bytes of header per record, then the index with its
// header, bucket size and 8 bytes per bucket. One narrow string of five characters gives 20 + 14 =
// 34.
uint32_t CXlsSharedStrings::StreamSize() const {
    uint32_t size = 0;
    for (uint32_t l : RecordLengths()) size += 4 + l;
    uint32_t buckets = (Count() + BucketSize() - 1) / BucketSize();
    return size + 4 + 2 + 8 * buckets;
}

uint32_t CXlsSharedStrings::Write(CXlsRecordStream& stream) const {
    const std::vector<uint32_t>& lengths = RecordLengths();
    uint32_t bucket = BucketSize();
    char16_t table[256];
    // Strings are held one byte a character; wide ones are turned into 16-bit characters through
    // this table as they are written.
    for (int c = 0; c < 256; ++c) table[c] = XlsWideChar(static_cast<unsigned char>(c));
    CXlsBytes ext;
    std::string body;
    size_t next = 0;
    for (size_t r = 0; r < lengths.size(); ++r) {
        uint32_t recordStart = stream.Size();
        body.resize(4 + lengths[r]);
        char* out = body.data();
        auto put16 = [&out](uint32_t v) {
            out[0] = char(v & 0xFF);
            out[1] = char((v >> 8) & 0xFF);
            out += 2;
        };
        put16(r == 0 ? 0x00FC : CXlsRecordStream::kContinue);
        put16(lengths[r]);
        if (r == 0) {
            put16(m_total & 0xFFFF);
            put16(m_total >> 16);
            put16(Count() & 0xFFFF);
            put16(Count() >> 16);
        }
        const char* end = body.data() + body.size();
        while (next < Count()) {
            const CXlsString s = At(uint32_t(next));
            // The body was sized for exactly its own strings, so the room left reaches 0 just
            // where RecordLengths began another record.
            if (uint32_t(end - out) < StringBytes(s)) break;
            // The first string of each bucket is indexed by its place in the stream and in its
            // record, both counting the record header. The very first string lies at 4 + 8 = 12
            // within its record.
            if (next % bucket == 0) {
                uint32_t inRecord = uint32_t(out - body.data());
                ext.U32(recordStart + inRecord).U16(uint16_t(inRecord)).U16(0);
            }
            put16(s.count);
            *out++ = s.Wide() ? 1 : 0;
            if (s.Wide()) {
                for (uint16_t i = 0; i < s.count; ++i) put16(table[static_cast<unsigned char>(s.chars[i])]);
            } else {
                std::memcpy(out, s.chars, s.count);
                out += s.count;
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
    // The length counts characters, and the 1 marks them as 16-bit.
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
    // These four take font numbers 0 to 3. BIFF has no font number 4, so the document's fonts
    // start at 5, which is the 5 added to fontIndex below.
    for (int i = 0; i < 4; ++i) block.Record(0x0031, FontBody(200, 0, 0x7FFF, 400, 0, 204, arialCyr));
    for (const CXlsFontSpec& f : m_fonts.Items()) {
        uint16_t flags = uint16_t(((f.style & 2) ? 0x0002 : 0) | ((f.style & 8) ? 0x0008 : 0));
        // Heights are written in twentieths of a point: 10 becomes 200.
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
        // Converting first makes one byte one character, so text.size() is the right length; in
        // UTF-8 each Cyrillic letter would count twice.
        std::string text = platform::text::Utf8ToCp1251(f.text);
        CXlsBytes b;
        b.U16(f.number).U16(uint16_t(text.size())).U8(1);
        for (char c : text) b.U16(XlsWideChar(static_cast<unsigned char>(c)));
        block.Record(0x041E, b);
    }
    // The order of the 21 fixed formats matters: AddCellFormat starts after them, and the style
    // records at the end refer to them by number. Number 15 is the plain cell format, and 16 to 20
    // carry the number formats of the styles.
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
        // Alignment 0x46 has horizontal 2, vertical 1 and the wrap bit, giving 3 | 0x10 | 0x08 =
        // 0x1B.
        uint8_t align = uint8_t(horizontal | ((b & 0x40) ? 0x08 : 0) | vertical);
        uint8_t direction = (b >> 4) & 3;
        // BIFF counts 0 to 90 as degrees upwards and 91 to 180 as downwards, so 180 is a quarter
        // turn down.
        uint8_t rotation = direction == 0 ? 0 : direction == 1 ? 90 : 180;
        uint16_t styles = uint16_t(MapBorderStyle(f.left) | (MapBorderStyle(f.right) << 4) |
                                   (MapBorderStyle(f.top) << 8) | (MapBorderStyle(f.bottom) << 12));
        // Two seven-bit colours share the word, hence the 128: black on both sides gives 8 + 128 *
        // 8 = 1032.
        uint16_t sideColours = uint16_t(MapGreyColour(f.left & 7) + 128 * MapGreyColour(f.right & 7));
        uint32_t topBottom = uint32_t(MapGreyColour(f.top & 7) + 128 * MapGreyColour(f.bottom & 7)) |
                             (f.fill == 5 ? 0u : 0x04000000u);
        // Fill 5, white, means no fill: the pattern bit 0x04000000 stays off above and the default
        // colour pair is used here.
        uint16_t fill = f.fill == 5 ? 0x20C0 : uint16_t(MapGreyColour(f.fill) + 0x2000);
        CXlsBytes x;
        x.U16(uint16_t(f.fontIndex + 5)).U16(f.textFormat == 1 ? 49 : 0).U16(0x0001).U8(align).U8(rotation);
        x.U16(0xFC00).U16(styles).U16(sideColours).U32(topBottom).U16(fill);
        block.Record(0x00E0, x);
    }
    // Each pair is a format number from above and a built-in style number, which 0x8000 marks as
    // built in. Format 16, with number format 44, belongs to style 4.
    const uint16_t styles[6][2] = {{16, 4}, {17, 7}, {0, 0}, {18, 5}, {19, 3}, {20, 6}};
    for (const auto& s : styles) {
        CXlsBytes b;
        b.U16(uint16_t(s[0] | 0x8000)).U8(uint8_t(s[1])).U8(0xFF);
        block.Record(0x0293, b);
    }
    return stream.WriteRecords(block.data.data(), block.Size());
}
