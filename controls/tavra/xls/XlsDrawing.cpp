/*
 * Produces the drawing records for horizontal lines on sheets. CXlsSheetDrawing gathers one
 * sheet's lines and writes a shape and an object record for each; CXlsDrawingGroup sums up the
 * registered drawings in one record. The two are tied by shape ids: a drawing starts at
 * (m_clusterBase + 1) x 1024, and the group reckons c / 1024 + 1 clusters for c lines. Container
 * lengths are computed ahead from fixed sizes, so a change to the bytes of LineShape must also
 * reach the 100 and the 108 used here.
 */
#include "controls/tavra/xls/XlsDrawing.h"

#include <algorithm>

namespace {

void LineShape(CXlsBytes& b, uint32_t id, const CXlsLine& l) {
    static const uint8_t properties[42] = {0xBF, 0x00, 0x08, 0x00, 0x08, 0x00, 0x44, 0x01, 0x04, 0x00, 0x00,
                                           0x00, 0x7F, 0x01, 0x00, 0x00, 0x01, 0x00, 0xBF, 0x01, 0x00, 0x00,
                                           0x11, 0x00, 0xC0, 0x01, 0x40, 0x00, 0x00, 0x08, 0xFF, 0x01, 0x10,
                                           0x00, 0x10, 0x00, 0xBF, 0x03, 0x00, 0x00, 0x08, 0x00};
    // After its 8-byte header the container holds 16 + 50 + 26 + 8 = 100 bytes, which makes each
    // line's shape 108 bytes.
    b.U16(0x000F).U16(0xF004).U32(100);
    b.U16(0x0142).U16(0xF00A).U32(8).U32(id).U32(0x00000A00);
    b.U16(0x0073).U16(0xF00B).U32(42).Raw(properties, sizeof properties);
    b.U16(0x0000).U16(0xF010).U32(18);
    b.U16(0).U16(l.firstColumn).U16(l.startOffset).U16(l.row).U16(l.verticalOffset);
    b.U16(l.lastColumn).U16(l.endOffset).U16(l.row).U16(l.verticalOffset);
    b.U16(0x0000).U16(0xF011).U32(0);
}

void LineObj(CXlsBytes& b, uint16_t objectId) {
    static const uint8_t tail[16] = {0x00, 0x00, 0x00, 0x00, 0xA0, 0x0D, 0x8B, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    b.U16(0x005D).U16(26).U16(0x0015).U16(0x0012).U16(0x0001).U16(objectId).U8(0x11).U8(0x60);
    b.Raw(tail, sizeof tail);
}

}  // namespace

bool CXlsSheetDrawing::AddLine(const CXlsLine& line) {
    if (m_lines.size() >= size_t(kXlsMaxLines)) {
        SetError(kXlsErrTooManyLines);
        return false;
    }
    CXlsLine l = line;
    // Offsets count 1024ths of the column width, so 1023 is the last one inside the column.
    l.startOffset = std::min<uint16_t>(l.startOffset, 1023);
    l.endOffset = std::min<uint16_t>(l.endOffset, 1023);
    m_lines.push_back(l);
    return true;
}

void CXlsSheetDrawing::Reset(bool release) {
    if (release || m_lines.capacity() > 256)
        m_lines = {};
    else
        m_lines.clear();
    // These values mean not yet assigned; Write puts out nothing while either stands.
    m_drawingId = 0xFFFF;
    m_clusterBase = 0xFFFFFFFF;
}

uint32_t CXlsSheetDrawing::Write(CXlsRecordStream& stream) {
    ClearError();
    uint32_t n = uint32_t(m_lines.size());
    if (n == 0 || m_drawingId == 0xFFFF || m_clusterBase == 0xFFFFFFFF) return 0;
    // p is the id of the group shape, and the lines take p + 1 to p + n. With cluster base 0 and
    // three lines that is 1024, then 1025 to 1027.
    uint32_t p = (m_clusterBase + 1) * 1024;
    CXlsBytes first;
    // The lengths take in all n shapes, although those after the first follow in later records.
    // The 72 is 16 for the drawing's data, 8 for the next header and 48 for the group shape.
    first.U16(0x000F).U16(0xF002).U32(108 * n + 72);
    first.U16(uint16_t(m_drawingId << 4)).U16(0xF008).U32(8).U32(n + 1).U32(p + n);
    first.U16(0x000F).U16(0xF003).U32(108 * n + 48);
    first.U16(0x000F).U16(0xF004).U32(40);
    first.U16(0x0001).U16(0xF009).U32(16).U32(0).U32(0).U32(0).U32(0);
    first.U16(0x0002).U16(0xF00A).U32(8).U32(p).U32(5);
    LineShape(first, p + 1, m_lines[0]);
    CXlsBytes block;
    block.Record(0x00EC, first);
    LineObj(block, 1);
    // Every further shape goes into an MSODRAWING record of its own: readers
    // expect a drawing record, never a CONTINUE, behind an OBJ record.
    for (uint32_t i = 1; i < n; ++i) {
        block.U16(0x00EC).U16(108);
        LineShape(block, p + 1 + i, m_lines[i]);
        LineObj(block, uint16_t(i + 1));
        if (block.Size() >= 1 << 16) {
            if (uint32_t e = stream.WriteRecords(block.data.data(), block.Size())) return SetError(e), e;
            block.data.clear();
        }
    }
    if (uint32_t e = stream.WriteRecords(block.data.data(), block.Size())) return SetError(e), e;
    return 0;
}

void CXlsDrawingGroup::RecordDrawing(uint32_t c) {
    // Every drawing with lines is registered, so its shape ids never collide with
    // those of the next drawing.
    if (c < 1 || c > uint32_t(kXlsMaxLines)) return;
    m_counts.push_back(c);
    // c lines need c + 1 ids because of the group shape: 1023 lines fill one cluster, 1024 take
    // two.
    m_clusters += c / 1024 + 1;
    m_lines += c;
}

uint32_t CXlsDrawingGroup::ShapeIdMax() const {
    if (m_counts.empty()) return 0;
    // The last drawing's last shape is (clusters x 1024) + (c mod 1024); one more.
    return m_clusters * 1024 + m_counts.back() % 1024 + 1;
}

uint32_t CXlsDrawingGroup::Write(CXlsRecordStream& stream) {
    ClearError();
    if (m_counts.empty()) return 0;
    static const uint8_t fixed[50] = {0x33, 0x00, 0x0B, 0xF0, 0x12, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x08, 0x00, 0x08,
                                      0x00, 0x81, 0x01, 0x09, 0x00, 0x00, 0x08, 0xC0, 0x01, 0x40, 0x00, 0x00, 0x08,
                                      0x40, 0x00, 0x1E, 0xF1, 0x10, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x08, 0x0C,
                                      0x00, 0x00, 0x08, 0x17, 0x00, 0x00, 0x08, 0xF7, 0x00, 0x00, 0x10};
    // Must equal the bytes gathered in b: 82 plus 8 for each cluster.
    uint32_t length = BodySize();
    CXlsBytes b;
    b.U16(0x000F).U16(0xF000).U32(length - 8);
    b.U16(0x0000).U16(0xF006).U32(16 + 8 * m_clusters);
    b.U32(ShapeIdMax()).U32(m_clusters + 1).U32(uint32_t(m_counts.size()) + m_lines).U32(uint32_t(m_counts.size()));
    for (size_t i = 0; i < m_counts.size(); ++i) {
        uint32_t c = m_counts[i];
        uint32_t clusters = c / 1024 + 1;
        // A drawing of 1500 lines gives two clusters, with 1024 and 477 ids.
        for (uint32_t k = 0; k < clusters; ++k) b.U32(uint32_t(i + 1)).U32(k + 1 < clusters ? 1024 : c % 1024 + 1);
    }
    b.Raw(fixed, sizeof fixed);
    uint32_t e = stream.BeginRecord(0x00EB, length);
    if (e == 0) {
        stream.WriteData(b.data.data(), b.Size());
        e = stream.Error();
    }
    stream.EndRecord();
    if (e != 0) SetError(e);
    return e;
}

void CXlsDrawingGroup::Reset() {
    m_counts = {};
    m_clusters = m_lines = 0;
}
