// One row band of a page range as the replicated-row layout uses it: a group
// of template rows placed once or repeated, with its links to the bands it is
// emitted with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/tavra/model/AxisSizes.h"

class CReplicator {
public:
    // Kinds of a replicator (the band kinds 0..3).
    enum Kind : int8_t { kFixed = 0, kRepeated = 1, kParent = 2, kChild = 3 };
    static constexpr int kMaxCount = 1000000000;

    CReplicator(int kind, double height, int cellsPerRow);
    CReplicator(const CReplicator&) = delete;
    CReplicator& operator=(const CReplicator&) = delete;

    int Kind() const { return kind_; }
    double Height() const { return height_; }
    int Count() const { return count_; }
    bool CountSet() const { return countSet_; }
    int CellsPerRow() const { return cellsPerRow_; }

    // Copies a band row (size and cellsPerRow cells from firstCell on) as the
    // next template row and registers its cells that carry an identifier.
    bool AddTemplateRow(const CAxisList& source, int firstCell);
    CAxisSizes& TemplateRows() { return rows_; }
    const CAxisSizes& TemplateRows() const { return rows_; }
    int TemplateRowCount() const { return rows_.Count(); }

    // The first template cell whose identifier matches the host's one (row-number
    // field ignored); null when none does.
    CCell* FindCell(const std::string& identifier) const;

    // Only a repeated band takes a count, 1..kMaxCount.
    bool SetCount(int count);

    CReplicator* previous = nullptr;  // made before it in the same page group
    CReplicator* parent = nullptr;    // kind 1: the preceding kind-2 band
    CReplicator* child = nullptr;     // the kind-3 band right after it
    bool leads = false;               // kind 2: a kind-1 band takes it as its parent

private:
    int8_t kind_;
    double height_;
    int cellsPerRow_;
    int count_ = 1;
    bool countSet_ = false;
    CAxisSizes rows_;
    std::vector<CCell*> identified_;  // template cells with an identifier, in row-major order
};

// Identifiers of replicated cells. A host identifier matches a template one when
// both agree up to and including the third '#' and from the fourth '#' on; one
// without three '#' must be equal as a whole.
bool ReplicatedIdMatches(const std::string& host, const std::string& templ);
