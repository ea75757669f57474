/*
 * Breaks the row bands of a sheet into sub-sheets that fit its body height. The constructor turns
 * the bands into replicators grouped by page range and settles the border lines where bands meet.
 * The rest is a walk with a cursor: Fill lays out one sub-sheet and leaves the cursor where the
 * next one starts, so sub-sheet n is reached by walking from the first. JumpAfter and Jump shorten
 * that walk over long runs of equal sub-sheets. Counting and searching fill scratch_, while
 * SelectSubSheet puts its result into the splitter.
 */
#include "controls/tavra/layout/ReplicatedLayout.h"

#include <algorithm>
#include <climits>

namespace {
// Heights are sums of template sizes; a tolerance keeps "exactly fills the
// body" true for sizes that decimal fractions cannot hold exactly.
constexpr double kEps = 1e-4;
}  // namespace

CReplicatedLayout::CReplicatedLayout(const CBorderList& rowBands, const CBorderList& columnBands,
                                     const CBorderList& pageRanges, int firstBodyColumn) {
    several_ = columnBands.Count() > 1;
    // The width comes from the only column band, or from the first that is not a header. It has to
    // be known before the loop below, which passes it to each replicator.
    for (int i = 0; i < columnBands.Count(); ++i) {
        const CBand* b = columnBands.At(i);
        if (columnBands.Count() == 1 || b->kind != kBandHeader) {
            cellsPerRow_ = b->count;
            break;
        }
    }

    // One page group per page range, made from the bands that start before the range ends.
    int b = 0;
    // b is not reset between ranges, so a row band lands in one group at most. A range without an
    // end row takes all remaining bands that have a start row.
    for (int g = 0; g < pageRanges.Count(); ++g) {
        auto group = std::make_unique<CPageGroup>(g);
        const CBand* range = pageRanges.At(g);
        int endIndex = range->end ? range->end->index : INT_MAX;
        while (b < rowBands.Count()) {
            const CBand* band = rowBands.At(b);
            int startIndex = band->start ? band->start->index : INT_MAX;
            if (startIndex >= endIndex) break;
            // Counted before the kind test, so that a band of another kind is passed over for good
            // instead of being met again.
            ++b;
            if (band->kind < kBandLevel0 || band->kind > kBandLevel3) continue;
            auto r = std::make_unique<CReplicator>(band->kind, band->size, cellsPerRow_);
            for (CAxisList* row = band->start; row && row != band->end; row = row->next)
                r->AddTemplateRow(*row, firstBodyColumn);
            group->Add(std::move(r));
        }
        groups_.push_back(std::move(group));
    }

    int spaceIndex = rowBands.FindKind(kBandBodySpace);
    const CBand* space = spaceIndex >= 0 ? rowBands.At(spaceIndex) : nullptr;
    double spaceSize = space ? space->size : 0;
    if (several_) {
        // The repetitions go into the sheet's own rows: the body is the first
        // page range and the body space, row by row.
        const CBand* first = pageRanges.At(0);
        bodyHeight_ = (first ? first->size : 0) + spaceSize;
        if (first)
            for (CAxisList* row = first->start; row && row != first->end; row = row->next) cycle_.Add(row->size);
        if (space)
            for (CAxisList* row = space->start; row && row != space->end; row = row->next) cycle_.Add(row->size);
    } else {
        for (int g = 0; g < pageRanges.Count(); ++g) {
            // The body must hold the highest page range, and the body space counts with the first
            // one only: ranges of 300 and 500 with a space of 100 give max(400, 500) = 500.
            double s = pageRanges.At(g)->size + (g == 0 ? spaceSize : 0);
            bodyHeight_ = std::max(bodyHeight_, s);
        }
        bodyHeight_ = std::min(bodyHeight_, kMaxBodyHeight);
    }

    // The line that closes the body moves with the last band; the first band
    // starts without a line of its own.
    if (!groups_.empty() && groups_[0]->Count() > 0) {
        if (CAxisList* top = groups_[0]->First()->TemplateRows().First()) top->ClearSide(kSideTop, 0, cellsPerRow_);
        CAxisList* bottom = groups_[0]->Last()->TemplateRows().Last();
        if (bottom && space && space->start)
            bottom->CopySides(*space->start, kSideTop, kSideBottom, 1, false, 0, firstBodyColumn, cellsPerRow_);
    }

    // Every band carries the line below it, and no replication divider at its edges.
    std::vector<CReplicator*> all;
    // The groups are joined into one list so that the last band of a page range also takes its
    // bottom line from the first band of the next range.
    for (auto& g : groups_)
        for (int i = 0; i < g->Count(); ++i) all.push_back(g->At(i));
    for (size_t i = 0; i < all.size(); ++i) {
        CAxisList* last = all[i]->TemplateRows().Last();
        if (!last) continue;
        if (i + 1 < all.size())
            if (CAxisList* next = all[i + 1]->TemplateRows().First())
                last->CopySides(*next, kSideTop, kSideBottom, 1, true, 0, 0, cellsPerRow_);
        // Done after the copy, so that it also covers the sides just taken from the next band.
        last->ResetDividers(kSideBottom, 0, cellsPerRow_);
        for (CAxisList* row = all[i]->TemplateRows().First(); row; row = row->next) {
            row->ResetDividers(kSideLeft, 0, cellsPerRow_);
            row->ResetDividers(kSideRight, 0, cellsPerRow_);
        }
    }
}

CReplicatedLayout::Cursor CReplicatedLayout::Start() const {
    Cursor c;
    if (!groups_.empty()) {
        c.it = CPageGroup::CIterator(groups_[0].get());
        c.it.Reset();
    }
    Normalize(c, -1);
    return c;
}

// Leaves the cursor on a band that Fill can place by itself, or past the last group. Groups
// without such a band are passed over, but entering one still counts for stopGroup. Callers that
// don't care pass -1, which no entered group can equal, since the index is raised before the
// comparison.
bool CReplicatedLayout::Normalize(Cursor& c, int stopGroup) const {
    bool entered = false;
    while (c.group < GroupCount()) {
        if (c.it.AtEnd()) {
            if (++c.group >= GroupCount()) break;
            c.it = CPageGroup::CIterator(groups_[size_t(c.group)].get());
            c.it.Reset();
            if (c.group == stopGroup) entered = true;
            continue;
        }
        CReplicator* r = c.it.Current();
        // Parent and child bands are placed with their partner.
        if (!PlacedAsFixed(r) && r->Kind() != CReplicator::kRepeated) {
            // Advancing by exactly the repetitions left lands on repetition 0 of the next
            // replicator, or at the group's end, which the next pass handles.
            c.it.Advance(r->Count() - c.it.Repetition());
            continue;
        }
        break;
    }
    return entered;
}

// With several column bands only the number of rows matters, as the heights come from the sheet's
// own body rows; otherwise only the band's own height does. Measure tries a step out, while Place
// also uses up those rows, so it must run once for each entry added, in sheet order.
double CReplicatedLayout::Measure(int rows, double plainHeight) const {
    return several_ ? cycle_.Measure(rows) : plainHeight;
}

double CReplicatedLayout::Place(const CReplicator* r) {
    return several_ ? cycle_.Place(r->TemplateRowCount()) : r->Height();
}

// Adds bands or repetitions step by step until one does not fit. A step that is refused leaves the
// cursor where it is, so the next call begins with it. The first step is placed whatever its
// height, which guarantees progress. n matters only for the page range check at the end of the
// loop.
void CReplicatedLayout::Fill(int n, Cursor& c, CSubSheetEntries& seq) {
    // Each sub-sheet starts again at the first body row height. JumpAfter relies on this when it
    // takes one filled run as the pattern for those after it.
    cycle_.Reset();
    seq.Reset();
    const double body = bodyHeight_;
    double h = 0;
    long long rows = 0;
    bool first = true;
    while (!AtEnd(c)) {
        CReplicator* r = c.it.Current();
        const int d = c.it.Repetition();
        const int count = r->Count();
        const int rr = r->TemplateRowCount();
        int extra = 0;
        bool endAfter = false;
        // Child bands follow the band before them, each in turn.
        int rc = 0;
        double hc = 0;
        for (CReplicator* k = r->child; k; k = k->child) {
            rc += k->TemplateRowCount();
            hc += k->Height();
        }
        auto addChildren = [&] {
            for (CReplicator* k = r->child; k; k = k->child) {
                seq.Add(k, 0);
                h += Place(k);
                rows += k->TemplateRowCount();
            }
        };
        if (PlacedAsFixed(r)) {
            // The child bands are measured together with their band, so the two are never split
            // between sub-sheets.
            double s = Measure(rr + rc, r->Height() + hc);
            bool roomForRows = rows + rr + rc <= kMaxRowsPerSubSheet;
            bool below = h + s < body - kEps && roomForRows;
            // With a body of 100 and 60 used, a band of 40 is not below the limit but fills it
            // exactly: it is placed and the sub-sheet ends. The row limit switches off both tests,
            // so bands of no height stop as well.
            bool exactly = h + s <= body + kEps && roomForRows;
            // A band that does not fit opens the next sub-sheet; one that fills
            // the body exactly, or is higher than the whole body, ends this one.
            if (!below && !exactly && !first) break;
            endAfter = !below;
            seq.Add(r, 0);
            h += Place(r);
            rows += rr;
            addChildren();
        } else {
            // The parent goes before repetition 0 and again at the top of each sub-sheet that
            // continues the run, like a repeated heading.
            CReplicator* parent = r->parent && (d == 0 || first) ? r->parent : nullptr;
            const int rp = parent ? parent->TemplateRowCount() : 0;
            const double hp = parent ? parent->Height() : 0;
            // The last two repetitions stay together, with the child bands after them.
            int needReps = d == count - 1 ? 1 : 2;
            int addReps = d == count - 2 ? 2 : 1;
            bool withChildren = d >= count - 2;
            // Room for the child bands is asked for at each step, not just the last. With a body
            // of 100, repetitions of 10 and child bands of 20, a step needs 40, so a run in
            // progress stops after 7 repetitions at height 70.
            int needRows = rp + needReps * rr + rc;
            double need = Measure(needRows, hp + needReps * r->Height() + hc);
            bool fits = h + need <= body + kEps && rows + needRows <= kMaxRowsPerSubSheet;
            if (!fits) {
                if (!first) break;
                // Higher than the whole body: the step gets a sub-sheet of its
                // own with one repetition, so the layout always moves on.
                addReps = 1;
                // The child bands wait for the last repetition; if this is the one before it, they
                // go with the next step.
                withChildren = d == count - 1;
            }
            if (parent) {
                seq.Add(parent, 0);
                h += Place(parent);
                rows += rp;
            }
            for (int i = 0; i < addReps; ++i) {
                seq.Add(r, d + i);
                h += Place(r);
                rows += rr;
            }
            if (withChildren) addChildren();
            extra = addReps - 1;
        }
        first = false;
        c.it.Advance(1 + extra);
        // Runs before the endAfter test so that the cursor is ready for the next call on either
        // way out. Filling sub-sheet 0 stops on entering group 1; if group 0 reaches into
        // sub-sheet 2, group 1 carries on there, as only group 3 would stop it.
        if (Normalize(c, n + 1)) break;  // a page range starts a new sub-sheet
        if (endAfter) break;
    }
}

// Works out how many sub-sheets can be skipped without filling them. With 100 repetitions and a
// run of 10 from 0, left is 98, and 98 / 10 - 1 = 8: the runs covering 10 to 89 are skipped, and
// filling resumes at 90, where the closing rules apply.
long long CReplicatedLayout::JumpAfter(const CSubSheetEntries& seq) const {
    if (!seq.IsUniformRun()) return 0;
    const CReplicator* r = seq.RunReplicator();
    // Fill puts r->parent at the top of each continued sub-sheet, so a run below some other band
    // would not recur in the same form.
    if (seq.Parent() && seq.Parent() != r->parent) return 0;
    long long k = seq.RunLength();
    long long f = seq.FirstRepetition();
    long long left = (long long)r->Count() - 2 - f;
    // A following sub-sheet is the same as this one while its next step is
    // still short of the last two repetitions.
    if (k <= 0 || left < 0) return 0;
    return std::max(0LL, left / k - 1);
}

void CReplicatedLayout::Jump(Cursor& c, long long repetitions) const {
    c.it.Advance(repetitions);
    Normalize(c, -1);
}

// The sub-sheet is counted before the end test, so groups with nothing to place still give one
// sub-sheet. SelectSubSheet agrees, as it accepts 0 in that case.
int CReplicatedLayout::CountSubSheets() {
    if (groups_.empty()) return 0;
    Cursor c = Start();
    long long n = 0;
    while (true) {
        Fill(int(std::min<long long>(n, INT_MAX)), c, scratch_);
        ++n;
        if (AtEnd(c)) break;
        long long j = JumpAfter(scratch_);
        if (j > 0) {
            Jump(c, j * scratch_.RunLength());
            n += j;
        }
    }
    return int(std::min<long long>(n, INT_MAX));
}

bool CReplicatedLayout::SelectSubSheet(int n) {
    if (n < 0) {
        splitter_.Clear();
        return true;
    }
    if (groups_.empty()) return false;
    Cursor c = Start();
    long long i = 0;
    CSubSheetEntry previous;
    bool hasPrevious = false;
    while (i < n) {
        if (AtEnd(c)) return false;
        Fill(int(i), c, scratch_);
        hasPrevious = scratch_.Last() != nullptr;
        // Copied by value, because the next Fill reuses scratch_.
        if (hasPrevious) previous = *scratch_.Last();
        ++i;
        // Sub-sheet n - 1 is always filled, for its last entry.
        long long j = std::min<long long>(JumpAfter(scratch_), n - 1 - i);
        if (j > 0) {
            Jump(c, j * scratch_.RunLength());
            i += j;
        }
    }
    if (n > 0 && AtEnd(c)) return false;

    // Up to here only scratch_ was written, so a call that returns false leaves the earlier
    // selection as it was.
    CSubSheetEntries& seq = splitter_.entries_;
    Fill(n, c, seq);
    splitter_.selected_ = n;
    splitter_.hasPrevious_ = hasPrevious;
    splitter_.previousLast_ = previous;

    // Stretching starts at the run of a band broken off before its last repetition.
    int from = seq.Count();
    if (const CSubSheetEntry* last = seq.Last()) {
        const CReplicator* r = last->replicator;
        if (r->Kind() == CReplicator::kRepeated && last->repetition < r->Count() - 1) {
            // With a parent followed by repetitions 5, 6 and 7 of 20, s goes from 3 back to 1 and
            // then to the parent at 0. In other cases from stays at the entry count, past the last
            // entry.
            int s = seq.Count() - 1;
            while (s > 0 && seq.At(s - 1).replicator == r) --s;
            if (s > 0 && seq.At(s - 1).replicator->Kind() == CReplicator::kParent) --s;
            from = s;
        }
    }
    splitter_.stretchFrom_ = from;
    return true;
}

bool CReplicatedLayout::SubSheetForRepetition(const std::string& identifier, int repetition, int& index) {
    CReplicator* target = FindReplicator(identifier);
    if (!target) return false;
    repetition = std::clamp(repetition, 0, target->Count() - 1);
    Cursor c = Start();
    long long i = 0;
    while (!AtEnd(c) && i < INT_MAX) {
        Fill(int(i), c, scratch_);
        if (scratch_.Contains(target, repetition)) {
            index = int(i);
            return true;
        }
        ++i;
        long long j = JumpAfter(scratch_);
        if (j > 0) {
            long long k = scratch_.RunLength();
            long long f = scratch_.FirstRepetition();
            // The repetition lies in the skipped stretch, so its sub-sheet is calculated. With f =
            // 0, k = 10 and j = 8 the stretch is 10 to 89; for repetition 57, i is 1 and the index
            // is 1 + 47 / 10 = 5, which holds 50 to 59.
            if (scratch_.RunReplicator() == target && repetition >= f + k && repetition < f + k * (j + 1)) {
                index = int(i + (repetition - f - k) / k);
                return true;
            }
            Jump(c, j * k);
            i += j;
        }
    }
    return false;
}

CReplicator* CReplicatedLayout::FindReplicator(const std::string& identifier) const {
    for (auto& g : groups_)
        for (int i = 0; i < g->Count(); ++i)
            if (g->At(i)->FindCell(identifier)) return g->At(i);
    return nullptr;
}

bool CReplicatedLayout::SetRepeatCount(const std::string& identifier, int count) {
    CReplicator* r = FindReplicator(identifier);
    if (!r || !r->SetCount(count)) return false;
    // The selected entries were laid out with the old count, so the caller has to select a
    // sub-sheet again.
    splitter_.Clear();
    return true;
}

bool CReplicatedLayout::GetRepeatCount(const std::string& identifier, int& count) const {
    CReplicator* r = FindReplicator(identifier);
    if (!r) return false;
    count = r->Count();
    return true;
}

// Only the first matching template cell is used. The block is cut off where either the source or
// the template runs out of cells, and the result is still true.
bool CReplicatedLayout::CopyCellFormat(const std::string& identifier, const CCell* source, int width, int height) {
    for (auto& g : groups_)
        for (int i = 0; i < g->Count(); ++i) {
            CCell* target = g->At(i)->FindCell(identifier);
            if (!target) continue;
            const CCell* srow = source;
            CCell* drow = target;
            for (int y = 0; y < height && srow && drow; ++y, srow = srow->below, drow = drow->below) {
                const CCell* s = srow;
                CCell* d = drow;
                for (int x = 0; x < width && s && d; ++x, s = s->next, d = d->next) {
                    // The look only: texts, identifiers and sides stay.
                    d->fontNumber = s->fontNumber;
                    d->fontSize = s->fontSize;
                    d->fontHeight = s->fontHeight;
                    d->format = s->format;
                    d->marks = s->marks;
                    d->textColor = s->textColor;
                    d->fillColor = s->fillColor;
                    d->templateTextColor = s->templateTextColor;
                    d->templateFillColor = s->templateFillColor;
                    d->tag = s->tag;
                }
            }
            return true;
        }
    return false;
}
