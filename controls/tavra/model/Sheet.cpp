#include "controls/tavra/model/Sheet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string_view>
#include <vector>

#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/template/TemplateReader.h"
#include "platform/text/CodePage.h"

namespace {

using platform::text::Utf8ToCp1251;

int Clamp(long long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); }

// A code character of a property field: its code minus that of '0'; a field
// shorter than its width reads as '0' beyond its end.
int Code(std::string_view field, size_t i) {
    return i < field.size() ? int((unsigned char)field[i]) - '0' : 0;
}

double ItemSize(std::string_view field) {
    double v = TemplateNumber(field);
    return v < 0 ? 0 : v > CSheet::kMaxItemSize ? CSheet::kMaxItemSize : v;
}

// Fills a cell from a property line (repeat field already removed). Every code
// is clamped to its field's range so that none reaches a neighbouring bit field.
void ParseProperties(std::string_view line, CCell& c) {
    auto fields = SplitFields(line);
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
    std::string_view f1 = field(0), f2 = field(1), f3 = field(2);

    c.SetHAlign(Clamp(Code(f1, 0), 0, 3));
    c.SetVAlign(Clamp(Code(f1, 1), 0, 3));
    c.fillColor = c.templateFillColor = uint8_t(Clamp(Code(f1, 2), 0, CColorPalette::kCount - 1));
    c.SetMerged(Clamp(Code(f1, 3), 0, 1) == 1);
    c.SetWrap(Clamp(Code(f1, 4), 0, 1) == 1);
    c.SetDirection(Clamp(Code(f1, 5), 0, 3));
    c.textColor = c.templateTextColor = uint8_t(Clamp(Code(f1, 6), 0, CColorPalette::kCount - 1));
    c.SetBold(Clamp(Code(f1, 7), 0, 1) == 1);
    c.SetItalic(Clamp(Code(f1, 8), 0, 1) == 1);
    int marks = Clamp(Code(f1, 9), 0, 3);
    c.SetUnderline(marks & 1);
    c.SetTriangle(marks & 2);

    for (int s = 0; s < 4; ++s) {
        c.SetLine(s, Clamp(Code(f2, size_t(2 * s)), 0, kLineStyleMax), Clamp(Code(f2, size_t(2 * s + 1)), 0, 7));
        c.SetDotted(s, Clamp(Code(f2, size_t(8 + s)), 0, 3));
    }

    bool dynamic = Code(f3, 0) != 0;
    c.SetDynamic(dynamic);
    c.SetEditable(dynamic && (Code(f3, 1) & 1));
    if (dynamic) c.identifier = std::string(field(3));
}

// Font number, font size and the text (everything after the second ';').
void ParseText(std::string_view line, CCell& c) {
    size_t a = line.find(';');
    std::string_view number = line.substr(0, a);
    std::string_view size, text;
    if (a != std::string_view::npos) {
        size_t b = line.find(';', a + 1);
        size = line.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
        if (b != std::string_view::npos) text = line.substr(b + 1);
    }
    // A number the byte cannot hold (negative or above 255) becomes 255, which the
    // font list answers with the default font unless the document has that many fonts.
    long long font = TemplateInteger(number);
    c.fontNumber = uint8_t(font < 0 || font > 255 ? 255 : font);
    c.fontSize = size.empty() ? CCell::kDefaultFontSize : uint16_t(Clamp(TemplateInteger(size), 0, 65535));
    c.text.assign(text);
    c.tag = 0;
}

// Walks the cells of the grid in row-major order.
struct FillCursor {
    CAxisList* row = nullptr;
    CAxisList* column = nullptr;
    CCell* cell = nullptr;
    void Next(CAxisList* firstColumn) {
        if (!cell) return;
        cell = cell->next;
        column = column ? column->next : nullptr;
        if (!cell) {
            row = row->next;
            cell = row ? row->firstCell : nullptr;
            column = row ? firstColumn : nullptr;
        }
    }
};

}  // namespace

CSheet::CSheet() = default;
CSheet::~CSheet() {
    // Sub-sheets refer to the rows; they go first.
    subSheets.reset();
}

void CSheet::Reset() {
    subSheets.reset();
    rowBands.Clear();
    columnBands.Clear();
    pageRanges.Clear();
    current.Clear();
    focus.Clear();
    leftTop.Clear();
    rows_.reset();
    columns_.reset();
    firstRow = lastRow = firstColumn = lastColumn = nullptr;
    firstVisibleColumn = lastVisibleColumn = firstVisibleRow = lastVisibleRow = nullptr;
    rowCount = columnCount = 0;
    width = height = 0;
}

void CSheet::UpdateGridReferences() {
    firstRow = rows_ ? rows_->First() : nullptr;
    lastRow = rows_ ? rows_->Last() : nullptr;
    firstColumn = columns_ ? columns_->First() : nullptr;
    lastColumn = columns_ ? columns_->Last() : nullptr;
    rowCount = uint16_t(rows_ ? rows_->Count() : 0);
    columnCount = uint16_t(columns_ ? columns_->Count() : 0);
}

bool CSheet::Load(std::string& name, CTemplateReader& reader, CDocFontList* fontList, CColorPalette* colors) {
    Reset();
    fonts = fontList;
    palette = colors;
    loadError_.clear();

    if (reader.ReadLine(name) != CTemplateReader::kDataLine) {
        loadError_ = Utf8ToCp1251("В описании листа отсутствует строка высот строк");
        return false;
    }
    std::vector<double> heights;
    for (auto f : SplitFields(name)) heights.push_back(ItemSize(f));
    if (reader.ReadLine(name) != CTemplateReader::kDataLine) {
        loadError_ = Utf8ToCp1251("В описании листа отсутствует строка ширин столбцов");
        return false;
    }
    std::vector<double> widths;
    for (auto f : SplitFields(name)) widths.push_back(ItemSize(f));
    if (heights.size() > size_t(kMaxAxisItems) || widths.size() > size_t(kMaxAxisItems) ||
        (long long)heights.size() * (long long)widths.size() > kMaxCells) {
        loadError_ = Utf8ToCp1251("Слишком большая сетка листа");
        return false;
    }

    try {
        rows_ = std::make_unique<CAxisSizes>(CAxisList::kRow, int(widths.size()));
        columns_ = std::make_unique<CAxisSizes>(CAxisList::kColumn, 0);
        for (double h : heights)
            if (!rows_->AppendRow(nullptr, h)) throw std::bad_alloc();
        for (double w : widths)
            if (!columns_->AppendColumn(nullptr, w)) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        Reset();
        loadError_ = Utf8ToCp1251("Недостаточно памяти для загрузки листа");
        return false;
    }
    columns_->LinkColumns(rows_->First());
    UpdateGridReferences();
    current = PositionAt(0, 0);
    focus = current;
    leftTop = current;

    FillCursor fill{firstRow, firstColumn, firstRow->firstCell};

    // Row bands: at most one open at a time.
    bool anyRowBand = false, rowOpen = false;
    int rowKind = 0, lastOpenedKind = 0;
    CAxisList* rowStart = nullptr;
    CAxisList* pageMark = firstRow;
    // Column bands: each tag closes the open one and opens the next.
    bool colOpen = false;
    int colKind = 0;
    CAxisList* colStart = nullptr;

    auto closeRowBand = [&] {
        if (rowOpen) rowBands.Add(rowStart, fill.row, rowKind);
        rowOpen = false;
    };

    std::string textLine;
    bool pendingTag = false;  // a tag line read where a text line was expected
    for (;;) {
        int kind = pendingTag ? int(CTemplateReader::kTagLine) : reader.ReadLine(name);
        pendingTag = false;
        if (kind == CTemplateReader::kTagLine) {
            if (int code = CTemplateReader::RowBandCode(name)) {
                static constexpr int kOpenKinds[10] = {0, kBandHeader, 0, kBandBodySpace, kBandFooter,
                                                       kBandLevel2, kBandLevel3, 0, kBandLevel0, kBandLevel1};
                if (code == 2 || code == 7) {
                    closeRowBand();
                    if (code == 7) pageRanges.Add(pageMark, fill.row, kBandPage);
                    pageMark = fill.row;
                } else {
                    closeRowBand();
                    rowOpen = anyRowBand = true;
                    rowStart = fill.row;
                    rowKind = lastOpenedKind = kOpenKinds[code];
                }
                continue;
            }
            if (int code = CTemplateReader::ColumnBandCode(name)) {
                // cd4..cd9 continue the kind of the band before (body columns when none).
                int kindOf = code == 1 ? kBandHeader : code == 2 ? kBandLevel0 : code == 3 ? kBandFooter
                             : colOpen ? colKind : kBandLevel0;
                if (colOpen) columnBands.Add(colStart, fill.column, colKind);
                colOpen = true;
                colStart = fill.column;
                colKind = kindOf;
                continue;
            }
            break;  // the tag of the next record
        }

        // A cell definition: property line (with an optional repeat field), text line.
        std::string_view props = name;
        long long repeat = 1;
        size_t brace = props.find('}');
        if (brace != std::string_view::npos && brace >= 1) {
            long long n = TemplateInteger(props.substr(1, brace - 1));
            if (n >= 2) {
                repeat = n;
                props = props.substr(brace + 1);
            }
        }
        CCell def;
        ParseProperties(props, def);
        if (reader.ReadLine(textLine) == CTemplateReader::kDataLine) {
            ParseText(textLine, def);
        } else {
            // The record ends inside a definition: the cell keeps its properties
            // and the tag is handled as the next line.
            name = textLine;
            pendingTag = true;
        }
        for (long long i = 0; i < repeat && fill.cell; ++i) {
            fill.cell->CopyContent(def);
            fill.Next(firstColumn);
        }
    }

    // Row bands and page ranges. The last band reaches the end of the grid even
    // when the definitions stopped short of it: rows without definitions are
    // still rows of the sheet (empty cells) and count in its height.
    if (!anyRowBand) {
        rowBands.Add(firstRow, nullptr, kBandLevel0);
        pageRanges.Clear();
        pageRanges.Add(firstRow, nullptr, kBandPage);
    } else {
        if (rowOpen)
            rowBands.Add(rowStart, nullptr, rowKind);
        else
            rowBands.Add(fill.row, fill.row, lastOpenedKind);
        int body = rowBands.FindKind(kBandBodySpace);
        CAxisList* end = body >= 0 ? rowBands.At(body)->start : nullptr;
        // A body-space band above the page mark leaves an empty last range.
        if (end && (!pageMark || end->index < pageMark->index)) end = pageMark;
        pageRanges.Add(pageMark, end, kBandPage);
    }
    // Column bands.
    if (colOpen)
        columnBands.Add(colStart, nullptr, colKind);
    else
        columnBands.Add(firstColumn, nullptr, kBandLevel0);

    width = columnBands.TotalSize();
    height = rowBands.TotalSize();
    return true;
}

CAxisList* CSheet::BodyStartRow() const {
    CBand* first = rowBands.At(0);
    if (first && first->kind == kBandHeader && rowBands.Count() > 1) return first->end;
    return firstRow;
}

CAxisList* CSheet::FooterStartRow() const {
    int n = rowBands.Count();
    CBand* last = rowBands.At(n - 1);
    if (last && last->kind == kBandFooter && n > 1) return last->start;
    return nullptr;
}

CCell* CSheet::CellAt(int row, int column) const {
    if (!rows_ || column < 0 || column >= rows_->CellsPerRow()) return nullptr;
    CAxisList* r = rows_->ItemAt(row);
    return r ? r->CellAt(column) : nullptr;
}

CCellPos CSheet::PositionAt(int row, int column) const {
    CCellPos pos;
    if (!rows_ || !columns_) return pos;
    CAxisList* r = rows_->ItemAt(row);
    CAxisList* c = columns_->ItemAt(column);
    if (r && c) pos.Set(r, c, r->CellAt(column));
    return pos;
}

CCellPos* CSheet::Position(int selector) {
    if (selector == kSelectFocus) return &focus;
    if (selector == kSelectCurrent) return &current;
    return nullptr;
}

bool CSheet::FindById(const std::string& id, CCellPos& out) const {
    if (id.empty() || !rows_) return false;
    for (CAxisList* r = firstRow; r; r = r->next) {
        CAxisList* col = firstColumn;
        for (CCell* c = r->firstCell; c; c = c->next, col = col ? col->next : nullptr) {
            if (c->identifier == id) {
                out.Set(r, col, c);
                return true;
            }
        }
    }
    return false;
}

bool CSheet::SetPosById(int selector, const std::string& id) {
    CCellPos* pos = Position(selector);
    CCellPos found;
    if (!pos || !FindById(id, found)) return false;
    *pos = found;
    return true;
}

bool CSheet::CopyPosition(bool toFocus) {
    bool differed = !(focus == current);
    if (toFocus)
        focus.Assign(&current);
    else
        current.Assign(&focus);
    return differed;
}

int CSheet::GetPositionIndex(int kind) const {
    const CCellPos& pos = kind <= kLeftTopColumn ? leftTop : focus;
    if (kind < kLeftTopRow || kind > kFocusColumn || pos.IsIncomplete()) return -1;
    return (kind == kLeftTopRow || kind == kFocusRow) ? pos.row->index : pos.column->index;
}

bool CSheet::SetPositionIndex(int kind, int index) {
    if (kind < kLeftTopRow || kind > kFocusColumn) return false;
    CCellPos& pos = kind <= kLeftTopColumn ? leftTop : focus;
    if (pos.IsIncomplete()) return false;
    bool isRow = kind == kLeftTopRow || kind == kFocusRow;
    CAxisList* item = isRow ? pos.row : pos.column;
    int steps = index - item->index;
    while (item && steps > 0) { item = item->next; --steps; }
    while (item && steps < 0) { item = item->prev; ++steps; }
    if (!item) return false;
    CAxisList* row = isRow ? item : pos.row;
    CAxisList* column = isRow ? pos.column : item;
    CCell* cell = row->CellAt(column->index);
    if (!cell) return false;
    pos.Set(row, column, cell);
    return true;
}

int CSheet::SheetRound(double v) {
    constexpr double kLimit = INT_MAX / 4;
    if (!(v > -kLimit)) return -int(kLimit);  // also NaN
    if (v > kLimit) return int(kLimit);
    double f = std::floor(v);
    return int(v - f > 0.555555 ? f + 1 : f);
}

namespace {
// Largest scale at which extent points fit into available pixels on a device of
// logPixels pixels per inch: the floor of the exact ratio, or one more when that
// still rounds to no more than the available pixels.
int FitExtent(double extent, int available, int logPixels) {
    double perInch = extent * std::max(logPixels, 1);  // pixels at 7200 percent-points
    if (!(perInch > 0)) return CSheet::kMaxScale;      // an empty sheet fits at any scale
    double s = std::floor(available * 7200.0 / perInch);
    if (s >= CSheet::kMaxScale) return CSheet::kMaxScale;
    if (s < 0) return 0;
    if (CSheet::SheetRound((s + 1) * perInch / 7200.0) <= available) s += 1;
    return int(s);
}
}  // namespace

int CSheet::ResolveScale(int mode, const CSheetExtent* size, int logPixelsX, int logPixelsY) const {
    int s;
    switch (mode) {
        case -1:
            if (scale == 0) return 0;
            s = scale;
            break;
        case 1:
            if (!size) return 0;
            s = FitExtent(height, size->cy, logPixelsY);
            break;
        case 2:
            if (!size) return 0;
            s = FitExtent(width, size->cx, logPixelsX);
            break;
        case 3:
            if (!size) return 0;
            s = std::min(FitExtent(height, size->cy, logPixelsY), FitExtent(width, size->cx, logPixelsX));
            break;
        default:
            s = mode;
    }
    return std::clamp(s, kMinScale, kMaxScale);
}

// Pixel starts and sizes from the running sum, so that rounding errors never add
// up; the factor is applied as sum * numerator / denominator, the division last,
// so that whole results stay whole.
void CSheet::ScaleAxis(CAxisSizes* axis, double numerator, double denominator, CAxisList*& firstVisible,
                       CAxisList*& lastVisible) {
    firstVisible = lastVisible = nullptr;
    if (!axis) return;
    double sum = 0;
    int end = 0;
    for (CAxisList* it = axis->First(); it; it = it->next) {
        sum += std::max(it->size, 0.0);
        int next = SheetRound(sum * numerator / denominator);
        it->pixelStart = end;
        it->pixelSize = next - end;
        end = next;
        if (it->pixelSize != 0) {
            if (!firstVisible) firstVisible = it;
            lastVisible = it;
        }
    }
}

void CSheet::ApplyScale(int newScale, int logPixelsX, int logPixelsY) {
    scale = int16_t(std::clamp(newScale, kMinScale, kMaxScale));
    double x = double(scale) * std::max(logPixelsX, 1);
    double y = double(scale) * std::max(logPixelsY, 1);
    // numerator / 7200: scale percent times pixels per inch over 100 times 72 points per inch.
    ScaleAxis(columns_.get(), x, 7200.0, firstVisibleColumn, lastVisibleColumn);
    ScaleAxis(rows_.get(), y, 7200.0, firstVisibleRow, lastVisibleRow);
    if (!rows_) return;
    for (CAxisList* r = rows_->First(); r; r = r->next)
        for (CCell* c = r->firstCell; c; c = c->next)
            c->fontHeight = -SheetRound((c->IsTurned() ? x : y) * c->fontSize / 7200.0);
}
