// Cell properties of the focus and the current cell, fields of several
// character places, and the hand-over of a sheet to the spreadsheet export.
#include "controls/tavra/model/CellProps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/tavra/model/AxisSizes.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/model/Sheet.h"
#include "controls/tavra/model/SheetFocus.h"
#include "controls/tavra/model/SlotTable.h"
#include "controls/tavra/xls/XlsExporter.h"

namespace {

// The line between two neighbours: the greater of the two facing styles.
int FacingStyle(const CCell* a, int sideA, const CCell* b, int sideB) {
    // Style codes are compared as plain numbers: 6 facing 0 gives 6, but 6 facing 7 gives 7 and is
    // no longer a place divider. Either cell may be null, so at the sheet's edge the one existing
    // side decides.
    int style = a ? a->LineStyle(sideA) : 0;
    if (b) style = std::max(style, b->LineStyle(sideB));
    return style;
}

// Column item and cell advance together, so the result never mixes two columns. Without a
// neighbour, out keeps its old value.
bool RightNeighbour(const CCellPos& p, CCellPos& out) {
    if (!p.column->next || !p.cell->next) return false;
    out.Set(p.row, p.column->next, p.cell->next);
    return true;
}

bool LowerNeighbour(const CCellPos& p, CCellPos& out) {
    if (!p.row->next || !p.cell->below) return false;
    out.Set(p.row->next, p.column, p.cell->below);
    return true;
}

// out is filled as soon as a neighbour exists, even if the answer is false, so callers may use it
// only after true. The same holds for the three tests below.
bool PlaceJoinedRight(const CCellPos& p, CCellPos& out) {
    return RightNeighbour(p, out) && FacingStyle(p.cell, kSideRight, out.cell, kSideLeft) == kLinePlaceDivider;
}

bool PlaceJoinedBelow(const CCellPos& p, CCellPos& out) {
    return LowerNeighbour(p, out) && FacingStyle(p.cell, kSideBottom, out.cell, kSideTop) == kLinePlaceDivider;
}

// Joined by the merge flag: both cells merged and no line between them.
bool MergedRight(const CCellPos& p, CCellPos& out) {
    return RightNeighbour(p, out) && p.cell->IsMerged() && out.cell->IsMerged() &&
           FacingStyle(p.cell, kSideRight, out.cell, kSideLeft) == kLineNone;
}

bool MergedBelow(const CCellPos& p, CCellPos& out) {
    return LowerNeighbour(p, out) && p.cell->IsMerged() && out.cell->IsMerged() &&
           FacingStyle(p.cell, kSideBottom, out.cell, kSideTop) == kLineNone;
}

// The far (bottom-right) corner of the merged region that starts at p: along
// its first row to the right, then down its last column.
CCellPos MergedCorner(CCellPos p) {
    // Only the first row and then the last column are tested, so the region is taken to be a
    // rectangle. A cell joined to nothing is its own corner, and a replication divider ends the
    // walk because its style is 5, not none.
    CCellPos next;
    while (MergedRight(p, next)) p = next;
    while (MergedBelow(p, next)) p = next;
    return p;
}

// A line that closes a place: any style but none and the replication divider.
bool IsClosingLine(int style) { return style != kLineNone && style != kLineReplicationDivider; }

// Cells of the rectangle between two corners, row by row.
template <class F>
void ForEachInRect(const CCellPos& from, const CCellPos& to, F f) {
    // Rows are walked downwards only, so from must be the upper left corner; if to.row were never
    // met, the walk would run to the end of the axis.
    const int lastColumn = std::max(from.column->index, to.column->index);
    for (CAxisList* r = from.row; r; r = r->next) {
        CAxisList* c = from.column;
        for (CCell* cell = r->CellAt(c->index); cell && c && c->index <= lastColumn; cell = cell->next, c = c->next)
            f(*cell);
        if (r == to.row) break;
    }
}

// The rows and columns covered by a field: from its first place to the far
// corner of its last place's region.
struct FieldRect {
    CCellPos first;
    CCellPos last;
};

// places must hold at least one entry; the callers check the count first.
FieldRect FieldRectangle(const CSlotTable& places) {
    FieldRect rect{places.At(0).position, MergedCorner(places.At(places.Count() - 1).position)};
    // A downward field whose first place is wider than the last one keeps its width.
    CCellPos firstCorner = MergedCorner(rect.first);
    // Example: the first place spans columns 2 to 4 and the last one only column 2. The corner
    // then moves to column 4 of the last row, and its cell is looked up there by index.
    if (firstCorner.column->index > rect.last.column->index)
        rect.last.Set(rect.last.row, firstCorner.column, rect.last.row->CellAt(firstCorner.column->index));
    return rect;
}

constexpr size_t kExportTextLimit = kXlsMaxStringChars;
constexpr int kShortTextLimit = 256;

// Cells that leave nothing to export: no text and the template's defaults.
bool IsDefaultCell(const CCell& c, const CFontEntry& font) {
    // Format 10 means right (2) and bottom (2 << 2), horizontal, no wrap and no merge flag, so a
    // merged cell never counts as default. The template colours are compared because those are the
    // ones exported.
    return c.text.empty() && c.fontSize == 10 && font.face == "arial" && c.format == 10 &&
           (c.side[kSideLeft] & CCell::kSideLineMask) == 0 && (c.side[kSideRight] & CCell::kSideLineMask) == 0 &&
           (c.side[kSideTop] & CCell::kSideLineMask) == 0 && (c.side[kSideBottom] & CCell::kSideLineMask) == 0 &&
           c.dotted == 0 && !c.IsBold() && !c.IsItalic() && !c.IsUnderline() && !c.IsStrikeOut() &&
           c.templateTextColor == 0 && c.templateFillColor == 5;
}

// Bit 6 of a stored side byte is a font flag, while in the exported byte it means dotted, so it is
// masked off first. A left side of 0x51 (bold, style 2, colour 1) becomes 0x11, and 0x51 only if
// that side is dotted.
uint8_t SideByte(const CCell& c, int side) {
    return uint8_t((c.side[side] & CCell::kSideLineMask) | (c.Dotted(side) != 0 ? 0x40 : 0));
}

// True means failure. error is written only in that case, so a caller's cleared string stays empty
// on success.
bool ExportFailed(const XlsExporter& exporter, std::string& error) {
    if (exporter.Error() == kXlsErrNone) return false;
    char text[256] = {};
    exporter.FormatError(text, sizeof text);
    error = text;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- getters

namespace {
// A static cell gives null just like a missing position, which is why the property getters return
// false for it. The cast is needed because the getters are const while Position is called on a
// non-const sheet.
const CCell* DynamicCell(const CSheet& sheet, int selector) {
    const CCellPos* pos = const_cast<CSheet&>(sheet).Position(selector);
    if (!pos || pos->IsIncomplete() || !pos->cell->IsDynamic()) return nullptr;
    return pos->cell;
}

template <class T, class F>
bool ReadProperty(const CSheet& sheet, int selector, T& out, F read) {
    const CCell* c = DynamicCell(sheet, selector);
    if (!c) return false;
    // The cast widens the cell's byte-sized fields to the caller's type; out stays untouched when
    // there is no dynamic cell.
    out = T(read(*c));
    return true;
}
}  // namespace

// True only says that the cell is dynamic; the identifier itself may still be empty.
bool CSheet::GetIdentifier(int selector, std::string& out) const {
    const CCell* c = DynamicCell(*this, selector);
    if (!c) return false;
    out = c->identifier;
    return true;
}
// Reads the colour SetCell writes. ExportCells uses templateFillColor instead, so the two can
// differ.
bool CSheet::GetFillColor(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.fillColor; });
}
bool CSheet::GetTextColor(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.textColor; });
}
bool CSheet::GetEditable(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.IsEditable() ? 1 : 0; });
}
bool CSheet::GetStrikeOut(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.IsStrikeOut() ? 1 : 0; });
}
bool CSheet::GetUnderline(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.IsUnderline() ? 1 : 0; });
}
bool CSheet::GetTag(int selector, int32_t& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.tag; });
}
bool CSheet::GetTriangle(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.HasTriangle() ? 1 : 0; });
}
bool CSheet::GetDigitGrouping(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.IsGrouped() ? 1 : 0; });
}
bool CSheet::GetBisection(int selector, int& out) const {
    return ReadProperty(*this, selector, out, [](const CCell& c) { return c.Bisection(); });
}

// ---------------------------------------------------------------- fields

namespace {
// The places of the field that starts at a dynamic cell, in field order.
void CollectPlaces(const CCellPos& start, bool dividerValues, CSlotTable& slots) {
    slots.Reset();
    std::vector<CCellPos> places{start};
    CCellPos p = start, next;
    // The start cell settles the direction once: a place divider on its right makes the field run
    // right, otherwise it is followed downwards. A field of one place takes the downward branch
    // too.
    const bool right = PlaceJoinedRight(p, next);
    if (right) {
        do {
            places.push_back(next);
            p = next;
        } while (places.size() < size_t(CSlotTable::kMaxEntries) && PlaceJoinedRight(p, next));
    } else {
        // The start cell is already in the list, so it counts towards kMaxEntries.
        while (places.size() < size_t(CSlotTable::kMaxEntries) && PlaceJoinedBelow(p, next)) {
            places.push_back(next);
            p = next;
        }
        slots.SetDirection(0);
    }
    for (const CCellPos& place : places) {
        int32_t value = 1;
        if (dividerValues) {
            // The line that closes the place's region across the field's direction.
            CCellPos corner = MergedCorner(place), beyond;
            // A field running right is tested along the bottom of each place, one running down
            // along its right side. The test sits at the region's far corner because a place may
            // itself be merged; at the sheet's edge only the corner's own side counts.
            const int style = right ? FacingStyle(corner.cell, kSideBottom,
                                                  LowerNeighbour(corner, beyond) ? beyond.cell : nullptr, kSideTop)
                                    : FacingStyle(corner.cell, kSideRight,
                                                  RightNeighbour(corner, beyond) ? beyond.cell : nullptr, kSideLeft);
            value = IsClosingLine(style) ? 1 : 0;
        }
        slots.Add(value, &place);
    }
}
}  // namespace

bool CSheet::GetCharacterPlaces(int selector, bool dividerValues, CSlotTable& slots) const {
    const CCellPos* pos = const_cast<CSheet*>(this)->Position(selector);
    if (!pos || pos->IsIncomplete() || !pos->cell->IsDynamic()) return false;
    CollectPlaces(*pos, dividerValues, slots);
    return true;
}

std::string CSheet::GetText(int selector) const {
    const CCellPos* pos = const_cast<CSheet*>(this)->Position(selector);
    if (!pos || pos->IsIncomplete()) return std::string();
    if (!pos->cell->IsDynamic()) {
        std::string text = pos->cell->text;
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // Static text stores a line break as a backslash followed by n. The four characters a,
            // backslash, n, b come out as a, carriage return, b; a backslash at the very end is
            // kept.
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                out.push_back('\r');
                ++i;
            } else {
                out.push_back(text[i]);
            }
        }
        return out;
    }
    CSlotTable places;
    GetCharacterPlaces(selector, false, places);
    std::string out;
    // An empty place adds nothing, so places holding 1, nothing and 3 read as 13.
    for (int i = 0; i < places.Count(); ++i) out += places.At(i).position.cell->text;
    return out;
}

bool CSheet::SetCell(int selector, const CCellProps& v, unsigned mask) {
    // Checked before anything is written, so a refused call leaves the cell as it was. It also
    // keeps the later casts to uint8_t honest: -1 would otherwise be stored as 255.
    auto inPalette = [](int index) { return index >= 0 && index < CColorPalette::kCount; };
    if (((mask & kPropFillColor) && !inPalette(v.fillColor)) || ((mask & kPropTextColor) && !inPalette(v.textColor)))
        return false;
    CSlotTable places;
    if (!GetCharacterPlaces(selector, false, places) || places.Count() == 0) return false;
    const int count = places.Count();
    if (mask & kPropText) {
        if (count == 1) {
            places.At(0).position.cell->text = v.text;
        } else {
            // One byte per place: the text 12 in a field of three places gives 1, 2 and an empty
            // place. Text beyond the last place is dropped.
            for (int i = 0; i < count; ++i) {
                std::string& t = places.At(i).position.cell->text;
                if (size_t(i) < v.text.size())
                    t.assign(1, v.text[size_t(i)]);
                else
                    t.clear();
            }
        }
    }
    if (mask & kPropTextColor)
        for (int i = 0; i < count; ++i) places.At(i).position.cell->textColor = uint8_t(v.textColor);
    if (mask & kPropFillColor) {
        // The fill covers the whole rectangle, including the merged cells behind each place,
        // whereas the text colour goes only to the cell that starts a place.
        FieldRect rect = FieldRectangle(places);
        ForEachInRect(rect.first, rect.last, [&](CCell& c) { c.fillColor = uint8_t(v.fillColor); });
    }
    // The remaining properties are kept on the field's first cell alone, the one the getters read
    // for the same selector.
    CCell& first = *places.At(0).position.cell;
    if (mask & kPropEditable) first.SetEditable(v.editable != 0);
    if (mask & kPropStrikeOut) first.SetStrikeOut(v.strikeOut != 0);
    if (mask & kPropUnderline) first.SetUnderline(v.underline != 0);
    if (mask & kPropTag) first.tag = v.tag;
    if (mask & kPropTriangle) first.SetTriangle(v.triangle != 0);
    if (mask & kPropDigitGrouping) first.SetGrouped(v.digitGrouping != 0);
    // SetBisection keeps only two bits, so without the clamp 4 would turn into 0 instead of 3.
    if (mask & kPropBisection) first.SetBisection(std::clamp(v.bisection, 0, 3));
    return true;
}

bool CSheet::FieldRange(int selector, CCellRange& out) const {
    CSlotTable places;
    if (!GetCharacterPlaces(selector, false, places) || places.Count() == 0) return false;
    const FieldRect rect = FieldRectangle(places);
    out.start = rect.first;
    out.end = rect.last;
    // FieldRectangle may take the corner cell from CellAt, which gives null for an index the row
    // does not have.
    return !out.IsIncomplete();
}

void CSheet::ClearDynamicCells() {
    // Both the walk and SetCell work through the current position, so it is saved here and put
    // back at the end, even if no dynamic cell was found.
    const CCellPos saved = current;
    const CCellProps empty;
    if (Move(kSelectCurrent, kMoveFirstDynamic)) {
        do {
            // The mask limits the reset to text and bisection; colours, tag and flags stay.
            SetCell(kSelectCurrent, empty, kPropText | kPropBisection);
        } while (Move(kSelectCurrent, kMoveNextDynamic));
    }
    current = saved;
}

// ---------------------------------------------------------------- export

bool CSheet::ExportCells(XlsExporter& exporter, std::string& error) const {
    error.clear();
    // A sheet without axes exports nothing and succeeds, unless the exporter already carries an
    // error.
    if (!rows_ || !columns_) return !ExportFailed(exporter, error);
    exporter.SetRowHeights(*rows_);
    if (ExportFailed(exporter, error)) return false;
    exporter.SetColumnWidths(*columns_);
    if (ExportFailed(exporter, error)) return false;

    // Per column the last exported cell with the merge flag (the cell above the one visited).
    std::vector<const CCell*> slots(size_t(columns_->Count()), nullptr);
    for (CAxisList* r = rows_->First(); r; r = r->next) {
        CAxisList* col = columns_->First();
        for (CCell* cell = r->firstCell; cell && col; cell = cell->next, col = col->next) {
            const CCell& c = *cell;
            const size_t ci = size_t(col->index);
            CFontEntry font;
            if (fonts) fonts->GetFont(c.fontNumber, font);
            if (IsDefaultCell(c, font)) {
                // The slot has to be emptied here too, or the next row would take an older cell
                // for its upper neighbour.
                slots[ci] = nullptr;
                continue;
            }
            CXlsFontSpec spec;
            spec.height = c.fontSize;
            spec.style = uint8_t((c.IsBold() ? 1 : 0) | (c.IsItalic() ? 2 : 0) | (c.IsUnderline() ? 4 : 0) |
                                 (c.IsStrikeOut() ? 8 : 0));
            spec.colour = c.templateTextColor;
            spec.charset = font.charset;
            std::memset(spec.face, 0, sizeof spec.face);
            // Copying at most one byte less than the array into zeroed memory keeps the face name
            // terminated.
            std::memcpy(spec.face, font.face.data(), std::min(font.face.size(), sizeof spec.face - 1));
            CXlsCellFormat format;
            // Drops the merge flag in bit 7; merging is passed on through AddMerge.
            format.alignment = uint8_t(c.format & 0x7F);
            format.fill = c.templateFillColor;
            format.left = SideByte(c, kSideLeft);
            format.right = SideByte(c, kSideRight);
            format.top = SideByte(c, kSideTop);
            format.bottom = SideByte(c, kSideBottom);
            // The stored length decides, before line breaks are shortened: 255 bytes give 1, 256
            // give 0.
            format.textFormat = c.text.size() < size_t(kShortTextLimit) ? 1 : 0;
            // A cell without text still reaches the exporter if its format, font or lines differ
            // from the defaults.
            if (c.text.empty()) {
                exporter.AddCell(r->index, col->index, spec, format, nullptr);
            } else {
                std::string text = c.text.substr(0, kExportTextLimit);
                std::string out;
                out.reserve(text.size());
                for (size_t i = 0; i < text.size(); ++i) {
                    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                        // The export takes a line feed here, where GetText returns a carriage
                        // return.
                        out.push_back('\n');
                        ++i;
                    } else {
                        out.push_back(text[i]);
                    }
                }
                exporter.AddCell(r->index, col->index, spec, format, out);
            }

            const CCellPos pos{r, col, cell};
            if (c.IsMerged()) {
                // Cells are visited left to right, so slots[ci - 1] already holds this row's left
                // neighbour while slots[ci] still holds the cell above. Writing slots[ci] before
                // these reads would lose the upper neighbour.
                const CCell* left = ci > 0 ? slots[ci - 1] : nullptr;
                const CCell* above = slots[ci];
                const bool leftOpen = ci == 0 || !left || FacingStyle(left, kSideRight, &c, kSideLeft) != kLineNone;
                const bool aboveOpen = !above || FacingStyle(above, kSideBottom, &c, kSideTop) != kLineNone;
                // Open on both sides means the top left cell of a region, so each region is
                // reported once. For rows 1 to 2 and columns 3 to 4, only cell (1, 3) passes, and
                // AddMerge gets 1, 2, 3, 4.
                if (leftOpen && aboveOpen) {
                    CCellPos corner = MergedCorner(pos);
                    exporter.AddMerge(r->index, corner.row->index, col->index, corner.column->index);
                    if (ExportFailed(exporter, error)) return false;
                }
                slots[ci] = cell;
            } else {
                slots[ci] = nullptr;
            }

            // The line is added once for the whole field, from the cell that carries the
            // identifier, and runs across the field at half its height.
            if (!c.identifier.empty() && c.Bisection() != 0) {
                CSlotTable places;
                CollectPlaces(pos, false, places);
                FieldRect rect = places.Count() > 0 ? FieldRectangle(places) : FieldRect{pos, MergedCorner(pos)};
                double total = 0;
                for (CAxisList* row = rect.first.row; row; row = row->next) {
                    total += row->size;
                    if (row == rect.last.row) break;
                }
                const double middle = total / 2;
                double before = 0;
                CAxisList* lineRow = rect.first.row;
                // Finds the row that contains the middle. Heights 10, 20, 10 give middle 20: the
                // first row ends at 10, the second at 30, so the second is taken with before = 10.
                // A middle exactly on a border belongs to the lower row.
                for (CAxisList* row = rect.first.row; row; row = row->next) {
                    lineRow = row;
                    if (before + row->size > middle || row == rect.last.row) break;
                    before += row->size;
                }
                // The position inside the row in 1/256 of its height: (20 - 10) * 256 / 20 = 128
                // in that example. A row of height 0 would divide by zero, so it gets 0.
                const int offset = lineRow->size > 0 ? int((middle - before) * 256 / lineRow->size) : 0;
                // The end is given as the column after the last one with offset 0, which is the
                // field's right edge.
                exporter.AddLine(rect.first.column->index, lineRow->index, rect.last.column->index + 1, 0, offset, 0);
                if (ExportFailed(exporter, error)) return false;
            }
        }
    }
    // A cell the exporter refused has ended the export: that is no success.
    return !ExportFailed(exporter, error);
}
