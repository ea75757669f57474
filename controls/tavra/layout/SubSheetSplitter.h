// The entries of the selected sub-sheet and of the one before it, as the
// replicated-row layout selects them.
#pragma once

#include "controls/tavra/layout/SubSheetEntries.h"

class CReplicatedLayout;

class CSubSheetSplitter {
public:
    explicit CSubSheetSplitter(CReplicatedLayout* layout) : layout_(layout) {}

    void Clear();
    bool HasSelection() const { return selected_ >= 0; }
    int Selected() const { return selected_; }
    const CSubSheetEntries& Entries() const { return entries_; }
    // Last entry of the sub-sheet before the selected one; null for the first.
    const CSubSheetEntry* PreviousLast() const { return hasPrevious_ ? &previousLast_ : nullptr; }
    // Index from which the selected entries are stretched to fill the body.
    int StretchFrom() const { return stretchFrom_; }
    CReplicatedLayout* Layout() const { return layout_; }

private:
    friend class CReplicatedLayout;
    CReplicatedLayout* layout_;
    CSubSheetEntries entries_;
    CSubSheetEntry previousLast_;
    bool hasPrevious_ = false;
    int selected_ = -1;
    int stretchFrom_ = 0;
};
