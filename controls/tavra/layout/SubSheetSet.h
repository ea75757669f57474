// The sub-sheets of a sheet with a body-space band: the layout of its
// replicated rows and the materialising of one chosen sub-sheet into the
// sheet's own rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/tavra/layout/ReplicatedLayout.h"
#include "controls/tavra/layout/SpanBuilder.h"
#include "controls/tavra/model/BorderList.h"

class CSubSheetSet {
public:
    // Height of a filler row put under the last entry.
    static constexpr double kFillerRowHeight = 12.75;

    // rows and columns are the sheet's axes; bodyStart is the first row after a
    // leading header band (or the first row), footerStart the first row of a
    // trailing footer band (null: none). Active only when the row bands hold a
    // body-space band.
    CSubSheetSet(CAxisSizes& rows, CAxisSizes* columns, CAxisList* bodyStart, CAxisList* footerStart,
                 const CBorderList& rowBands, const CBorderList& columnBands, const CBorderList& pageRanges);
    ~CSubSheetSet();
    CSubSheetSet(const CSubSheetSet&) = delete;
    CSubSheetSet& operator=(const CSubSheetSet&) = delete;

    bool IsActive() const { return active_; }
    double BodyHeight() const { return layout_ ? layout_->BodyHeight() : 0; }

    bool SetRepeatCount(const std::string& identifier, int count);
    bool GetRepeatCount(const std::string& identifier, int& count) const;
    bool CopyCellFormat(const std::string& identifier, const CCell* source, int width, int height);

    // Puts sub-sheet index into the sheet's rows; on failure error holds the
    // reason and the rows are as they were.
    bool ActivateSubSheet(int index, std::string& error);

    // -1 when none is selected.
    int ActiveSubSheet() const { return layout_ ? layout_->Splitter().Selected() : -1; }
    int SubSheetCount() { return layout_ ? layout_->CountSubSheets() : 0; }
    bool SubSheetForRow(const std::string& identifier, int repetition, int& index) {
        return layout_ && layout_->SubSheetForRepetition(identifier, repetition, index);
    }

    CAxisList* BodyStart() const { return bodyStart_; }
    CAxisList* FooterStart() const { return footerStart_; }
    int FirstBodyColumn() const { return firstBodyColumn_; }
    int BodyColumnCount() const { return bodyColumnCount_; }
    CReplicatedLayout* Layout() const { return layout_.get(); }

private:
    void PlaceRows();        // one column band: the entries become rows
    void PlaceInColumns();   // several column bands: the entries go into the body rows' cells
    void FixEdges(CAxisList* lastPlaced, bool fillers);
    CAxisList* RowAboveFooter() const { return footerStart_ ? footerStart_->prev : rows_.Last(); }

    bool active_ = false;
    CAxisSizes& rows_;
    CAxisSizes* columns_;
    CAxisList* bodyStart_;
    CAxisList* footerStart_;
    CAxisList* bodyColumnItem_ = nullptr;
    CAxisList* footerColumnItem_ = nullptr;
    int bodyColumnCount_ = 0;
    int firstBodyColumn_ = 0;
    std::unique_ptr<CReplicatedLayout> layout_;
    std::unique_ptr<CSpanBuilder> pool_;
    std::unique_ptr<CAxisList> filler_;
    uint8_t leftStyle_ = 0;
    uint8_t rightStyle_ = 0;
    bool firstActivation_ = true;
};
