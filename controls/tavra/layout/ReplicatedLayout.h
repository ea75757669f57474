// Decides which repetitions of which row bands go onto which sub-sheet of a
// sheet with a body-space band: replicators grouped by page ranges, fitted
// into the body height with keep-together rules.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/tavra/layout/PageGroup.h"
#include "controls/tavra/layout/RowHeightCycle.h"
#include "controls/tavra/layout/SubSheetSplitter.h"
#include "controls/tavra/model/BorderList.h"

class CReplicatedLayout {
public:
    // A sub-sheet never holds more placed rows than this, so that bands of no
    // height end like any other.
    static constexpr int kMaxRowsPerSubSheet = 10000;
    // The highest body that one column band lays out, in points: 10,000 filler
    // rows of 12.75 points. A body-space band and page ranges higher than this
    // (row sizes reach 100,000 points each) are laid out as this high, so that a
    // small template cannot have a sub-sheet made of millions of filler rows.
    static constexpr double kMaxBodyHeight = 127500;

    CReplicatedLayout(const CBorderList& rowBands, const CBorderList& columnBands,
                      const CBorderList& pageRanges, int firstBodyColumn);
    CReplicatedLayout(const CReplicatedLayout&) = delete;
    CReplicatedLayout& operator=(const CReplicatedLayout&) = delete;

    int CountSubSheets();
    // Fills the splitter with sub-sheet n; n < 0 clears the selection. False
    // when sub-sheet n does not exist.
    bool SelectSubSheet(int n);
    // The sub-sheet that shows the repetition (clamped to the replicator's
    // count) of the band holding the identifier.
    bool SubSheetForRepetition(const std::string& identifier, int repetition, int& index);
    CReplicator* FindReplicator(const std::string& identifier) const;

    bool SetRepeatCount(const std::string& identifier, int count);
    bool GetRepeatCount(const std::string& identifier, int& count) const;
    // Copies the look of a width x height block of cells starting at source onto
    // the template cells from the matching one on.
    bool CopyCellFormat(const std::string& identifier, const CCell* source, int width, int height);

    double BodyHeight() const { return bodyHeight_; }
    int CellsPerRow() const { return cellsPerRow_; }
    bool SeveralColumnBands() const { return several_; }
    int GroupCount() const { return int(groups_.size()); }
    CPageGroup* Group(int i) const { return groups_[size_t(i)].get(); }
    const CSubSheetSplitter& Splitter() const { return splitter_; }
    // Height an entry of the replicator takes when placed (its band's size).
    static double EntryHeight(const CReplicator* r) { return r ? r->Height() : 0; }

private:
    struct Cursor {
        int group = 0;
        CPageGroup::CIterator it;
    };

    Cursor Start() const;
    bool AtEnd(const Cursor& c) const { return c.group >= GroupCount(); }
    // Moves past kinds 2 and 3 and exhausted groups; true when it entered the
    // group with index stopGroup.
    bool Normalize(Cursor& c, int stopGroup) const;
    // Fills sub-sheet n from c; c is left where the next sub-sheet starts.
    void Fill(int n, Cursor& c, CSubSheetEntries& seq);
    // Sub-sheets after a filled uniform run that are known to hold as many
    // repetitions; 0 when the sequence is no such run.
    long long JumpAfter(const CSubSheetEntries& seq) const;
    void Jump(Cursor& c, long long repetitions) const;

    // A fixed band, or a parent band that no repeated band follows: placed once, on its own.
    static bool PlacedAsFixed(const CReplicator* r) {
        return r->Kind() == CReplicator::kFixed || (r->Kind() == CReplicator::kParent && !r->leads);
    }
    double Measure(int rows, double plainHeight) const;
    double Place(const CReplicator* r);

    std::vector<std::unique_ptr<CPageGroup>> groups_;
    CSubSheetSplitter splitter_{this};
    CSubSheetEntries scratch_;
    int cellsPerRow_ = 0;
    bool several_ = false;
    double bodyHeight_ = 0;
    CRowHeightCycle cycle_;
};
