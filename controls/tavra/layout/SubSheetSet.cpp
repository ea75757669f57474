/*
 * Materialises one selected sub-sheet into the sheet's own rows. The constructor finds the body
 * columns and builds a filler row that remembers the lines closing the body at top and bottom.
 * ActivateSubSheet lets the layout select the entries, then either rebuilds the body from pooled
 * rows or overwrites cells of the existing ones. The rebuilding path takes the footer off the
 * axis, appends the new rows and puts the footer back before it repairs the edge lines, since that
 * step walks from bodyStart_ to footerStart_.
 */
#include "controls/tavra/layout/SubSheetSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/CodePage.h"

namespace {
// Heights closer than this count as equal, so a rounding remainder adds neither stretch nor a
// sliver of a filler row.
constexpr double kEps = 1e-4;

void SetSideLine(CCell* c, int side, uint8_t line) {
    if (c) c->side[side] = uint8_t((c->side[side] & ~CCell::kSideLineMask) | (line & CCell::kSideLineMask));
}
}  // namespace

CSubSheetSet::CSubSheetSet(CAxisSizes& rows, CAxisSizes* columns, CAxisList* bodyStart, CAxisList* footerStart,
                           const CBorderList& rowBands, const CBorderList& columnBands,
                           const CBorderList& pageRanges)
    : rows_(rows), columns_(columns), bodyStart_(bodyStart), footerStart_(footerStart) {
    // Without a body-space band layout_, pool_ and filler_ stay null, which ActivateSubSheet and
    // the forwarding methods below answer with false.
    if (rowBands.FindKind(kBandBodySpace) < 0) return;
    active_ = true;

    // The body column band: the first, or the second after a header column band.
    const CBand* body = columnBands.At(0);
    if (body && body->kind == kBandHeader && columnBands.Count() > 1) body = columnBands.At(1);
    if (body) {
        bodyColumnItem_ = body->start;
        bodyColumnCount_ = body->count;
        firstBodyColumn_ = body->start ? body->start->index : 0;
    } else {
        bodyColumnCount_ = rows.CellsPerRow();
    }
    const CBand* last = columnBands.At(columnBands.Count() - 1);
    if (columnBands.Count() > 1 && last && last->kind == kBandFooter) footerColumnItem_ = last->start;

    layout_ = std::make_unique<CReplicatedLayout>(rowBands, columnBands, pageRanges, firstBodyColumn_);
    pool_ = std::make_unique<CSpanBuilder>(rows.CellsPerRow());
    filler_.reset(pool_->Take());

    // Outer side lines of the filler rows, from the row above the footer.
    if (CAxisList* above = RowAboveFooter()) {
        if (CCell* c = above->CellAt(firstBodyColumn_)) leftStyle_ = c->side[kSideLeft] & CCell::kSideLineMask;
        if (CCell* c = above->CellAt(firstBodyColumn_ + bodyColumnCount_ - 1))
            rightStyle_ = c->side[kSideRight] & CCell::kSideLineMask;
    }
    // The filler template carries the lines that close the body at its top and bottom.
    if (filler_) {
        const int f = firstBodyColumn_, n = bodyColumnCount_;
        if (bodyStart_) filler_->CopySides(*bodyStart_, kSideTop, kSideTop, 0, false, f, f, n);
        // The body's first row and the row above it share one edge, so the higher style number of
        // the two lines wins: 1 below and 2 above give 2.
        if (bodyStart_ && bodyStart_->prev) filler_->CopySides(*bodyStart_->prev, kSideBottom, kSideTop, 1, false, f, f, n);
        filler_->ResetDividers(kSideTop, f, n);
        if (CAxisList* lastBody = RowAboveFooter()) filler_->CopySides(*lastBody, kSideBottom, kSideBottom, 0, false, f, f, n);
        if (footerStart_) filler_->CopySides(*footerStart_, kSideTop, kSideBottom, 1, false, f, f, n);
        filler_->ResetDividers(kSideBottom, f, n);
    }
}

CSubSheetSet::~CSubSheetSet() = default;

bool CSubSheetSet::SetRepeatCount(const std::string& identifier, int count) {
    return layout_ && layout_->SetRepeatCount(identifier, count);
}

bool CSubSheetSet::GetRepeatCount(const std::string& identifier, int& count) const {
    return layout_ && layout_->GetRepeatCount(identifier, count);
}

bool CSubSheetSet::CopyCellFormat(const std::string& identifier, const CCell* source, int width, int height) {
    return layout_ && layout_->CopyCellFormat(identifier, source, width, height);
}

bool CSubSheetSet::ActivateSubSheet(int index, std::string& error) {
    if (!active_ || !layout_ || !pool_ || !filler_) {
        error = platform::text::Utf8ToCp1251("Нельзя установить активный подлист");
        return false;
    }
    if (index < 0 || !layout_->SelectSubSheet(index)) {
        error = platform::text::Utf8ToCp1251("Номер подлиста не существует");
        return false;
    }
    if (layout_->SeveralColumnBands())
        PlaceInColumns();
    else
        PlaceRows();
    return true;
}

// Rebuilds the body from the selected entries. If no row can be had, the loop at hand ends and the
// later steps work with what was placed.
void CSubSheetSet::PlaceRows() {
    const CSubSheetSplitter& sel = layout_->Splitter();
    const CSubSheetEntries& entries = sel.Entries();
    const int f = firstBodyColumn_, n = bodyColumnCount_;
    const double body = layout_->BodyHeight();

    // The current body rows go back to the pool, and the footer rows are set
    // aside, so that every new row is appended at the end of the axis.
    if (bodyStart_ && bodyStart_ != footerStart_) pool_->Recycle(rows_, bodyStart_, footerStart_);
    CAxisList* footer = footerStart_ ? rows_.RemoveRange(footerStart_, nullptr, false) : nullptr;
    CAxisList* aboveBody = rows_.Last();
    auto append = [&](CAxisList* row) {
        if (rows_.Insert(nullptr, row)) return true;
        delete row;
        return false;
    };

    CAxisList* first = nullptr;
    double placed = 0;
    // One slot per entry for its last placed row; null marks an entry that placed none, and the
    // later steps skip it.
    std::vector<CAxisList*> lastRows(size_t(entries.Count()), nullptr);
    for (int i = 0; i < entries.Count(); ++i) {
        const CSubSheetEntry& e = entries.At(i);
        CAxisList* before = rows_.Last();
        CAxisList* entryFirst = nullptr;
        for (CAxisList* t = e.replicator->TemplateRows().First(); t; t = t->next) {
            CAxisList* row = pool_->Take();
            if (!row) break;
            // A pooled row still holds its former cells, and the copy below fills only the body
            // columns, so all cells are emptied first.
            row->ClearCells(true, true, 0, -1);
            // Template cells count from the body's first column: with f = 2 and n = 5, template
            // cells 0 to 4 land in sheet cells 2 to 6.
            row->CopyFrom(*t, true, true, f, 0, n);
            if (e.replicator->CountSet()) row->NumberIdentifiers(e.repetition + 1);
            if (!append(row)) break;
            if (!entryFirst) entryFirst = row;
            lastRows[size_t(i)] = row;
            placed += row->size;
        }
        if (!first) first = entryFirst;
        if (before && entryFirst) rows_.MarkReplicationDividers(before, f, n, true);
        // Between repetitions the line of the band before them closes each one.
        CReplicator* prev = e.replicator->previous;
        // Mode -1 takes the line of the earlier band only where its style number is lower than the
        // present one; the last repetition keeps its own bottom line.
        if (lastRows[size_t(i)] && e.repetition < e.replicator->Count() - 1 && prev && prev->TemplateRows().Last())
            lastRows[size_t(i)]->CopySides(*prev->TemplateRows().Last(), kSideBottom, kSideBottom, -1, false, f, 0, n);
    }
    CAxisList* lastPlaced = rows_.Last() != aboveBody ? rows_.Last() : nullptr;

    // The entries of a band broken off before its end share out the free height.
    const int from = sel.StretchFrom();
    if (from < entries.Count()) {
        // Three quarters of the last band's height is held back from stretching and is left to the
        // filler rows. With body 100, placed 70 and a band height of 10, 22.5 is free to share.
        double l = body - placed - 0.75 * entries.Last()->replicator->Height();
        const int k = entries.Count() - from;
        if (l > kEps) {
            // The share is rounded up to a step of 0.75, and the last entries get what remains:
            // 22.5 over four entries gives 6, 6, 6 and 4.5.
            double m = 0.75 * std::ceil(l / k / 0.75);
            for (int i = from; i < entries.Count() && l > kEps; ++i) {
                if (!lastRows[size_t(i)]) continue;
                double grow = std::min(l, m);
                lastRows[size_t(i)]->size += grow;
                placed += grow;
                l -= grow;
            }
        }
    }

    // Filler rows under the last entry.
    bool fillers = false;
    double rest = body - placed;
    while (rest > kEps) {
        // A rest of 30 becomes rows of 12.75, 12.75 and 4.5; the tolerance lets a rest barely
        // above 12.75 stay one row.
        double h = rest > kFillerRowHeight + kEps ? kFillerRowHeight : rest;
        CAxisList* row = pool_->Take();
        if (!row) break;
        row->ClearCells(true, true, 0, -1);
        row->size = h;
        SetSideLine(row->CellAt(f), kSideLeft, leftStyle_);
        SetSideLine(row->CellAt(f + n - 1), kSideRight, rightStyle_);
        if (!append(row)) break;
        if (!first) first = row;
        fillers = true;
        rest -= h;
    }

    while (footer) {
        CAxisList* next = footer->next;
        footer->prev = footer->next = nullptr;
        rows_.Insert(nullptr, footer);  // a row of this axis: same kind and cell count
        footer = next;
    }
    // With no body row at all bodyStart_ equals footerStart_, the mark of an empty body here, in
    // FixEdges and at the next rebuild.
    bodyStart_ = first ? first : footerStart_;
    if (columns_) columns_->LinkColumns(rows_.First());
    FixEdges(lastPlaced, fillers);
}

// Settles the lines around the body once its rows stand. The order matters: each edge is cleared
// before the lines kept in filler_ are merged in, and the dividers are marked last.
void CSubSheetSet::FixEdges(CAxisList* lastPlaced, bool fillers) {
    const CSubSheetSplitter& sel = layout_->Splitter();
    const CSubSheetEntries& entries = sel.Entries();
    const int f = firstBodyColumn_, n = bodyColumnCount_;
    CAxisList* aboveBody = bodyStart_ ? bodyStart_->prev : RowAboveFooter();
    CAxisList* lastBody = RowAboveFooter();
    bool hasBody = bodyStart_ && bodyStart_ != footerStart_;

    if (lastPlaced && entries.Last() && entries.Last()->replicator->Kind() == CReplicator::kFixed)
        lastPlaced->ClearSide(kSideBottom, f, n);
    // The constructor already took this row's bottom line into filler_, and the body's first row
    // receives it below, so one clearing on the first activation is enough.
    if (firstActivation_ && aboveBody) aboveBody->ClearSide(kSideBottom, f, n);

    if (hasBody) {
        const CSubSheetEntry* firstEntry = entries.Count() > 0 ? &entries.At(0) : nullptr;
        int kind = firstEntry ? firstEntry->replicator->Kind() : -1;
        if (kind == CReplicator::kRepeated || kind == CReplicator::kParent) {
            CReplicator* prev = firstEntry->replicator->previous;
            if (prev && prev->TemplateRows().Last())
                bodyStart_->CopySides(*prev->TemplateRows().Last(), kSideBottom, kSideTop, 0, false, f, 0, n);
            // A body opening with a repeated or parent band starts from the bottom line of the
            // template before it, if there is one; the top line of filler_ replaces it only where
            // its style number is higher.
            bodyStart_->CopySides(*filler_, kSideTop, kSideTop, 1, false, f, f, n);
        } else {
            bodyStart_->CopySides(*filler_, kSideTop, kSideTop, 0, false, f, f, n);
            const CSubSheetEntry* prevLast = sel.PreviousLast();
            if (prevLast && prevLast->replicator->TemplateRows().Last())
                bodyStart_->CopySides(*prevLast->replicator->TemplateRows().Last(), kSideBottom, kSideTop, 1, false, f, 0, n);
        }
    }

    if (firstActivation_ && footerStart_) footerStart_->ClearSide(kSideTop, f, n);
    if (lastBody) lastBody->CopySides(*filler_, kSideBottom, kSideBottom, 1, false, f, f, n);

    // Columns beside the body band, along the body rows.
    int firstRow = hasBody ? bodyStart_->index : 0;
    int bodyRows = 0;
    for (CAxisList* r = hasBody ? bodyStart_ : nullptr; r && r != footerStart_; r = r->next) ++bodyRows;
    CAxisList* columnBefore = bodyColumnItem_ ? bodyColumnItem_->prev : nullptr;
    CAxisList* lastBodyColumn = footerColumnItem_ ? footerColumnItem_->prev : nullptr;
    if (firstActivation_ && hasBody) {
        for (CAxisList* r = bodyStart_; r && r != footerStart_; r = r->next) {
            if (columnBefore) r->ResetDividers(kSideRight, columnBefore->index, 1);
            if (footerColumnItem_) r->ResetDividers(kSideLeft, footerColumnItem_->index, 1);
        }
    }

    if (hasBody) {
        if (aboveBody) rows_.MarkReplicationDividers(aboveBody, f, n, false);
        if (!fillers && footerStart_ && lastBody) rows_.MarkReplicationDividers(lastBody, f, n, true);
        if (columnBefore) rows_.MarkReplicationDividers(columnBefore, firstRow, bodyRows, false);
        if (lastBodyColumn) rows_.MarkReplicationDividers(lastBodyColumn, firstRow, bodyRows, true);
    }
    firstActivation_ = false;
}

// Writes the entries over the existing body rows, touching only the body columns: no row is added,
// removed or resized, since the copies leave sizes alone. The cursor moves down one body row per
// row written and stops at the footer.
void CSubSheetSet::PlaceInColumns() {
    const CSubSheetSplitter& sel = layout_->Splitter();
    const CSubSheetEntries& entries = sel.Entries();
    const int f = firstBodyColumn_, n = bodyColumnCount_;
    const int from = sel.StretchFrom();

    CAxisList* row = bodyStart_;
    CAxisList* lastBody = RowAboveFooter();
    auto atEnd = [&] { return !row || row == footerStart_; };
    long long spare = 0, share = 0;
    for (int i = 0; i < entries.Count() && !atEnd(); ++i) {
        const CSubSheetEntry& e = entries.At(i);
        CReplicator* r = e.replicator;
        if (i == from) {
            // Spare rows for stretching, counted over the body from its first
            // row, less the rows of the entries from here on and those of the
            // last entry's band once more; capped so that the entries from here
            // on still fit above the footer when the entries before took more
            // rows than the last band has.
            long long needed = 0;
            for (int j = from; j < entries.Count(); ++j) needed += entries.At(j).replicator->TemplateRowCount();
            long long bodyRows = lastBody && bodyStart_ ? (long long)lastBody->index - bodyStart_->index + 1 : 0;
            long long rowsFromHere = lastBody ? (long long)lastBody->index - row->index + 1 : 0;
            // Take 21 body rows, two of them used before this entry, and three two-row entries
            // from here on: 21 - 2 - 6 = 13, and the cap is 19 - 6 = 13 as well. The share rounds
            // up to 5, so the entries get 5, 5 and 3 blank rows.
            spare = bodyRows - entries.Last()->replicator->TemplateRowCount() - needed;
            spare = std::max(0LL, std::min(spare, rowsFromHere - needed));
            long long k = entries.Count() - from;
            share = (spare + k - 1) / k;
        }
        bool firstRowOfEntry = true;
        for (CAxisList* t = r->TemplateRows().First(); t && !atEnd(); t = t->next) {
            // The blanks go in before the last template row, so the row that carries the closing
            // line stays at the bottom of its entry.
            if (i >= from && t == r->TemplateRows().Last() && spare > 0) {
                // Blank copies of the last template row, without texts and bottom line.
                long long take = std::min(share, spare);
                CAxisList* blank = nullptr;
                for (long long b = 0; b < take && !atEnd(); ++b) {
                    if (!blank) {
                        row->CopyFrom(*t, false, true, f, 0, n);
                        row->ClearTexts(f, n);
                        row->ClearSide(kSideBottom, f, n);
                        blank = row;
                    } else {
                        row->CopyFrom(*blank, false, true, f, f, n);
                    }
                    if (firstRowOfEntry && row->prev) rows_.MarkReplicationDividers(row->prev, f, n, true);
                    firstRowOfEntry = false;
                    row = row->next;
                    --spare;
                }
                if (atEnd()) break;
            }
            row->CopyFrom(*t, false, true, f, 0, n);
            // Numbering is limited to the body columns, because these rows keep the cells of the
            // columns beside it.
            if (r->CountSet()) row->NumberIdentifiers(e.repetition + 1, f, n);
            if (firstRowOfEntry && row->prev) rows_.MarkReplicationDividers(row->prev, f, n, true);
            firstRowOfEntry = false;
            row = row->next;
        }
    }
    // Body rows under the last entry lose their old content in the body columns but keep their
    // height.
    for (; !atEnd(); row = row->next) row->ClearCells(false, true, f, n);
}
