// Straight lines drawn over a sheet's cells, written as drawing line shapes: one
// drawing per worksheet with lines, and the drawing group in the globals.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsRecordStream.h"

struct CXlsLine {
    uint16_t firstColumn = 0;
    uint16_t row = 0;
    uint16_t lastColumn = 0;
    uint16_t startOffset = 0;  // 1/1024 of the first column's width
    uint8_t verticalOffset = 0;  // 1/256 of the row's height
    uint16_t endOffset = 0;    // 1/1024 of the last column's width
};

class CXlsSheetDrawing : public CXlsObject {
public:
    // 0x20000017 when the sheet already holds 65535 lines.
    bool AddLine(const CXlsLine& line);
    uint32_t LineCount() const { return uint32_t(m_lines.size()); }
    void SetIds(uint16_t drawingId, uint32_t clusterBase) {
        m_drawingId = drawingId;
        m_clusterBase = clusterBase;
    }
    uint16_t DrawingId() const { return m_drawingId; }
    uint32_t ClusterBase() const { return m_clusterBase; }
    // MSODRAWING and OBJ records of the lines; nothing without lines or ids.
    uint32_t Write(CXlsRecordStream& stream);
    void Reset(bool release);

private:
    std::vector<CXlsLine> m_lines;
    uint16_t m_drawingId = 0xFFFF;
    uint32_t m_clusterBase = 0xFFFFFFFF;
};

class CXlsDrawingGroup : public CXlsObject {
public:
    // Records a sheet's drawing (only sheets with lines take one).
    void RecordDrawing(uint32_t lineCount);
    uint32_t Drawings() const { return uint32_t(m_counts.size()); }
    uint32_t Clusters() const { return m_clusters; }
    uint32_t Lines() const { return m_lines; }
    // Body length of MSODRAWINGGROUP, 0 without drawings.
    uint32_t BodySize() const { return m_counts.empty() ? 0 : 8 * m_clusters + 82; }
    // One past the largest shape id in use.
    uint32_t ShapeIdMax() const;
    uint32_t Write(CXlsRecordStream& stream);
    void Reset();

private:
    std::vector<uint32_t> m_counts;
    uint32_t m_clusters = 0;
    uint32_t m_lines = 0;
};
