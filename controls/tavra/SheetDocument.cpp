// The document engine of the sheet-form control.
#include "controls/tavra/SheetDocument.h"

#include <algorithm>

#include "controls/tavra/BorderStyleTable.h"
#include "controls/tavra/DcPainter.h"
#include "controls/tavra/ScrollBarHolder.h"
#include "controls/tavra/SheetFocus.h"
#include "controls/tavra/SlotTable.h"
#include "controls/tavra/SubSheetSet.h"
#include "controls/tavra/TemplateReader.h"
#include "controls/tavra/TextHelpers.h"
#include "controls/tavra/xls/XlsExporter.h"
#include "platform/text/CodePage.h"

using platform::text::Utf8ToCp1251;

namespace {

constexpr const char* kNotLoaded = "Шаблон не загружен";
constexpr const char* kNoSheet = "Запрошенный лист не существует";
constexpr const char* kNoSheetOrParams = "Запрошенный лист не существует или неверные параметры";
// A template without a sheet record loads, but has no active sheet to work on.
constexpr const char* kNoActiveSheet = "Документ не содержит листов";

// Keeps the size and drops the place: a rectangle from (10, 10) to (110, 60) gives 100 by 50.
CSheetExtent ExtentOf(const platform::gdi::Rect& r) { return CSheetExtent{r.right - r.left, r.bottom - r.top}; }

}  // namespace

CSheetDocument::CSheetDocument() = default;

CSheetDocument::~CSheetDocument() { Discard(); }

// For the UTF-8 literals of this code. Texts from the reader, the sheets or the exporter go to
// FailText, which converts nothing.
void CSheetDocument::Fail(const char* utf8) { FailText(Utf8ToCp1251(utf8)); }

void CSheetDocument::FailText(const std::string& cp1251) {
    // Cuts at the first zero byte or at kMaxErrorText bytes, whichever comes first. Without a zero
    // byte find gives npos, the largest value, so the limit wins.
    error_ = cp1251.substr(0, std::min(cp1251.find('\0'), kMaxErrorText));
}

void CSheetDocument::FailExport() {
    // Zero-filled, so that without an exporter the error text becomes empty. Callers must come
    // here before they reset exporter_, as the text is taken from it.
    char text[kMaxErrorText + 1] = {};
    if (exporter_) exporter_->FormatError(text, sizeof text);
    FailText(text);
}

// Gives the active sheet or null with the error already set, so callers just return. A missing
// document gets the caller's own text, a document without sheets the shared one.
CSheetView* CSheetDocument::Active(const char* notLoaded) {
    if (!loaded_) {
        Fail(notLoaded);
        return nullptr;
    }
    CSheetView* view = sheets_.Active();
    if (!view) Fail(kNoActiveSheet);
    return view;
}

// Picks a sheet by its zero-based index without making it active: with three sheets 0 to 2 pass,
// while -1 and 3 fail with the caller's text.
CSheetView* CSheetDocument::SheetAt(int index, const char* badIndex) {
    if (!loaded_) {
        Fail(kNotLoaded);
        return nullptr;
    }
    CSheetView* view = index >= 0 && index < sheets_.Count() ? sheets_.At(index) : nullptr;
    if (!view) Fail(badIndex);
    return view;
}

// Sheets go before the fonts, because they were read with a pointer to fonts_. An open export is
// dropped too. loaded_ is not touched here: callers that go on living must clear it themselves.
void CSheetDocument::Discard() {
    sheets_.Clear();
    fonts_.Clear();
    exporter_.reset();
}

void CSheetDocument::ShowBars(CScrollBarHolder* vertical, CScrollBarHolder* horizontal, bool show) {
    // Either bar may be null; the other is still handled.
    if (vertical) vertical->Show(show);
    if (horizontal) horizontal->Show(show);
}

// ---------------------------------------------------------------- document

bool CSheetDocument::Load(const std::string& path, int scale) {
    ClearError();
    // This check and the scale check come before anything is dropped, so a call refused here
    // leaves the loaded document usable.
    if (state_ != 0) {
        Fail("Попытка загрузить файл при не установленном состоянии 0");
        return false;
    }
    if (scale < CSheet::kMinScale || scale > CSheet::kMaxScale) {
        Fail("Попытка загрузить документ с неверным масштабом");
        return false;
    }
    // From here on the old document is gone, even when the new file cannot be opened. loaded_
    // stays 0 through the reading, so each early return leaves the document unloaded.
    loaded_ = 0;
    Discard();
    CTemplateReader reader;
    if (!reader.Open(path)) {
        FailText(reader.ErrorText());
        return false;
    }
    std::string tag;
    if (reader.ReadLine(tag) != CTemplateReader::kTagLine) {
        Fail("Файл должен начинаться с идентификатора листа");
        return false;
    }
    // tag holds the name of the record to be read next. ReadRecord gets it by reference and has to
    // move it on, otherwise the continue would meet the same record again; AddSheet hands the
    // following name back in next. A file with fonts and one sheet thus goes round twice before
    // "end".
    while (tag != "end") {
        if (tag == "fonts") {
            fonts_.ReadRecord(tag, reader);
            continue;
        }
        std::string next, error;
        if (!sheets_.AddSheet(tag, reader, &fonts_, &palette_, next, error)) {
            // Nothing half-loaded stays behind.
            FailText(error);
            Discard();
            return false;
        }
        tag = next;
    }
    // The sheets are new, so they need the grid painter that may have been set long before the
    // load. The scale goes to all of them, while SetScale later changes just the active one.
    sheets_.SetGridPainter(gridPainter_);
    sheets_.SetScale(scale);
    // Set last, after the sheets are complete, because the other calls take it as leave to use
    // them.
    loaded_ = 1;
    return true;
}

bool CSheetDocument::Unload() {
    ClearError();
    // Unloading nothing succeeds, so a caller may unload without asking first.
    if (!loaded_) return true;
    // Load and Unload both demand state 0, and SetState takes another state only with a document
    // loaded; so while a sheet is on display its document cannot be pulled away.
    if (state_ != 0) {
        Fail("Попытка выгрузить файл при не установленном состоянии 0");
        return false;
    }
    loaded_ = 0;
    Discard();
    return true;
}

bool CSheetDocument::SetState(const Rect& rect, int16_t state, const std::string& text, CScrollBarHolder* vertical,
                              CScrollBarHolder* horizontal) {
    ClearError();
    // Without a document any requested state becomes 0: asking for 1 then shows the state text
    // instead of a sheet.
    const int wanted = loaded_ ? state : 0;
    if (wanted != 0) {
        // A document without a sheet has nothing to show: it stays in state 0.
        if (!sheets_.Active()) {
            Fail(kNoActiveSheet);
            return false;
        }
        // Set before the call, because ActivateSheet shows the bars only while the state is not 0.
        // The empty id keeps the current sheet, force makes the bars take its ranges and positions
        // again, and each -1 leaves a position or the enabled flag as it is.
        state_ = wanted;
        return ActivateSheet(rect, true, std::string(), -1, -1, -1, -1, -1, vertical, horizontal);
    }
    state_ = 0;
    // A text over the limit is not cut but ignored: the earlier one stays and is drawn.
    if (text.size() <= kMaxStateText) stateText_ = text;
    ShowBars(vertical, horizontal, false);
    Draw(rect);
    return true;
}

bool CSheetDocument::ActivateSheet(const Rect& rect, bool force, const std::string& id, int16_t leftTopColumn,
                                   int16_t leftTopRow, int16_t focusColumn, int16_t focusRow, int16_t enabled,
                                   CScrollBarHolder* vertical, CScrollBarHolder* horizontal) {
    ClearError();
    if (!loaded_) {
        Fail("Попытка активизировать лист при отсутствии загруженного документа");
        return false;
    }
    CSheetView* previous = sheets_.Active();
    CSheetView* view = previous;
    // switched makes the scroll bars take over the sheet's ranges and positions; changed asks for
    // the sheet to be drawn at the end. They are separate because a forced call with an empty id
    // refreshes the bars alone.
    bool switched = false, changed = false;
    // Only the first character is compared with the three commands, so an identifier that begins
    // with one of them is treated as the command.
    const char first = id.empty() ? '\0' : id[0];
    if (first == '\0') {
        switched = force;
    } else if (first == kFirstSheet) {
        view = sheets_.At(0);
        // Asking for the first sheet while it is active counts as no change.
        switched = changed = view != previous;
    } else if (first == kPreviousSheet) {
        // The check stands before any change, so at the first sheet the call fails and the active
        // sheet stays.
        if (!previous || previous->Index() == 0) {
            Fail("Невозможно перейти на предыдущий лист");
            return false;
        }
        view = sheets_.At(previous->Index() - 1);
        switched = changed = true;
    } else if (first == kNextSheet) {
        // With three sheets index 2 is the last: 2 + 1 >= 3 refuses the step.
        if (!previous || previous->Index() + 1 >= sheets_.Count()) {
            Fail("Невозможно перейти на следующий лист");
            return false;
        }
        view = sheets_.At(previous->Index() + 1);
        switched = changed = true;
    } else {
        view = sheets_.Find(id);
        if (!view) {
            Fail("Лист с указанным идентификатором отсутствует");
            return false;
        }
        switched = view != previous;
        // force has a sheet drawn again that was already active, without resetting its bars.
        changed = switched || force;
    }
    // Reached when the document has no sheet to keep or to go to.
    if (!view) {
        Fail(kNoActiveSheet);
        return false;
    }
    // Comes after all lookups, so an unknown identifier or a step past either end leaves the
    // former sheet active.
    view->Activate();
    if (switched) {
        // Ranges go first, since a scroll bar keeps its position within its range: a position set
        // against the former sheet's range might not hold.
        view->UpdateScrollRanges(vertical, horizontal);
        if (vertical) vertical->SetPos(view->GetPosition(kPosLeftTopRow));
        if (horizontal) horizontal->SetPos(view->GetPosition(kPosLeftTopColumn));
    }
    if (state_ != 0) ShowBars(vertical, horizontal, true);

    struct Step {
        int16_t value;
        int selector;
        CScrollBarHolder* bar;
        const char* refused;
    };
    // The order counts: the top-left corner is placed before the focus, and the column before the
    // row. Only the corner steps have a bar to move along with them.
    const Step steps[] = {
        {leftTopColumn, kPosLeftTopColumn, horizontal,
         "Попытка установить колонку левого верхнего угла в недопустимую позицию"},
        {leftTopRow, kPosLeftTopRow, vertical, "Попытка установить строку левого верхнего угла в недопустимую позицию"},
        {focusColumn, kPosFocusColumn, nullptr, "Попытка установить колонку фокуса в недопустимую позицию"},
        {focusRow, kPosFocusRow, nullptr, "Попытка установить строку фокуса в недопустимую позицию"},
    };
    for (const Step& s : steps) {
        // -1 means the caller leaves this position alone.
        if (s.value == -1) continue;
        const int answer = view->SetPosition(s.value, s.selector, s.bar);
        // A refused step ends the call. The sheet activated above and the positions already set
        // stay, and the later steps are not tried.
        if (answer == CSheetView::kRefused) {
            Fail(s.refused);
            return false;
        }
        // Only a moved corner asks for the whole rectangle to be drawn; a repaint answer from a
        // focus step does not count.
        if (answer == CSheetView::kRepaint && (s.selector == kPosLeftTopColumn || s.selector == kPosLeftTopRow))
            changed = true;
    }
    // -1 keeps the flag, 0 disables and any other value enables. Giving the flag at all leads to a
    // draw, even if it had that value before.
    if (enabled != -1) {
        view->SetEnabled(enabled != 0);
        changed = true;
    } else if (!changed) {
        return true;
    }
    if (state_ != 0) Draw(rect);
    return true;
}

int16_t CSheetDocument::GetPos(int selector) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить GetPos при отсутствии загруженного документа");
    // -1 marks a failure, and the error text says which.
    if (!view) return -1;
    return int16_t(view->GetPosition(selector));
}

int16_t CSheetDocument::GetEnabled() {
    ClearError();
    CSheetView* view = Active("Попытка выполнить GetEn при отсутствии загруженного документа");
    if (!view) return -1;
    // Three answers: 1 enabled, 0 disabled, -1 no sheet to ask.
    return view->IsEnabled() ? 1 : 0;
}

void CSheetDocument::SetGridPainter(CBorderStyleTable* painter) {
    // Kept as well as passed on, because sheets loaded later get it from here.
    gridPainter_ = painter;
    sheets_.SetGridPainter(painter);
}

bool CSheetDocument::Draw(const Rect& rect) {
    // Switched-off drawing counts as success, so callers need not test the flag before they draw.
    if (!redrawEnabled_) return true;
    if (state_ != 0) {
        CSheetView* view = Active(kNotLoaded);
        if (!view) return false;
        view->Draw(rect);
        return true;
    }
    // Without a painter there is nothing to draw the state text on, and that is no error either.
    if (!gridPainter_ || !gridPainter_->Painter()) return true;
    CPainter* painter = gridPainter_->Painter();
    painter->FillRect(&rect, kAppWorkspace);
    CDcPainter* dc = painter->AsDcPainter();
    // A painter that is no device-context painter, or reports no resolution, is taken as 96 dots
    // per inch.
    const int dpiY = dc && dc->LogPixelsY() > 0 ? dc->LogPixelsY() : 96;
    platform::gdi::LogFont font;
    // Turns 8 points into pixels: at 96 dpi 8 * 96 / 72 = 10.67, which MulDiv rounds to 11. The
    // minus sign asks for a character height rather than a cell height.
    font.height = -MulDiv(8, dpiY, 72);
    font.weight = 400;
    font.charSet = 1;
    font.faceName = "MS Sans Serif";
    gridPainter_->SelectFont(font);
    const Rect box{5, 5, 1000, 1000};
    painter->DrawCellText(stateText_.c_str(), &box, nullptr, &rect, kWindowText, 0, 0, false, false, 1);
    return true;
}

// ---------------------------------------------------------------- cells

bool CSheetDocument::ApplyProps(int selector, const CCellProps& values, unsigned mask, const char* refused,
                                const char* notLoaded, bool redraw) {
    // The mask says which fields of values count. Colours are checked before SetCell, so a bad one
    // changes nothing, not even the other fields given with it.
    CSheetView* view = Active(notLoaded);
    if (!view) return false;
    auto inPalette = [](int i) { return i >= 0 && i < CColorPalette::kCount; };
    // A colour is an index into the palette, 0 to kCount - 1. It is tested just when its mask bit
    // is set, as an unmasked field holds no meant value.
    if ((mask & kPropFillColor) && !inPalette(values.fillColor)) {
        Fail("Недопустимый цвет заливки");
        return false;
    }
    if ((mask & kPropTextColor) && !inPalette(values.textColor)) {
        Fail("Недопустимый цвет текста");
        return false;
    }
    // The sheet answers false without a text, so the caller's text explains the refusal.
    if (!view->Sheet().SetCell(selector, values, mask)) {
        Fail(refused);
        return false;
    }
    // redrawEnabled_ is tested here because this path paints through the view and not through
    // Draw, which has its own test.
    if (redraw && state_ != 0 && redrawEnabled_) {
        view->RedrawCell(selector);
        // A new fill reaches beyond the field's own region (cells merged below
        // its last place): those cells are painted as well.
        CCellRange range;
        Rect area;
        if ((mask & kPropFillColor) && view->Sheet().FieldRange(selector, range) &&
            view->Sheet().RangeRect(range, true, area))
            view->Draw(area);
    }
    return true;
}

bool CSheetDocument::SetCellProps(int selector, const CCellProps& values, unsigned mask) {
    ClearError();
    return ApplyProps(selector, values, mask, "Ошибка при установке параметров", kNotLoaded, true);
}

template <class Get>
bool CSheetDocument::ReadProp(int& value, const char* refused, const char* notLoaded, Get get) {
    // Zeroed before the first check and filled after get has succeeded, so a failed read gives 0
    // and never a half-written value.
    value = 0;
    CSheetView* view = Active(notLoaded);
    if (!view) return false;
    int v = 0;
    if (!get(*view, v)) {
        Fail(refused);
        return false;
    }
    value = v;
    return true;
}

bool CSheetDocument::GetCellId(int selector, std::string& out) {
    ClearError();
    out.clear();
    CSheetView* view = Active("Попытка получить идентфикатор ячейки при отсутствии загруженного документа");
    if (!view) return false;
    if (!view->Sheet().GetIdentifier(selector, out)) {
        // A failed read may have left something in out, so it is emptied again.
        out.clear();
        Fail("Попытка получить идентфикатор у нединамической ячейки");
        return false;
    }
    return true;
}

bool CSheetDocument::SetCellId(int selector, const std::string& identifier) {
    // This one keeps an earlier error text until it fails itself.
    if (!loaded_) {
        Fail(kNotLoaded);
        return false;
    }
    CSheetView* view = sheets_.Active();
    if (!view) {
        Fail(kNoActiveSheet);
        return false;
    }
    // Works through the view, not through ApplyProps, so nothing is repainted here.
    if (!view->SetCellId(selector, identifier)) {
        Fail("Ид. ячейки отсутствует");
        return false;
    }
    return true;
}

bool CSheetDocument::SetCellText(int selector, const std::string& text) {
    ClearError();
    CCellProps values;
    values.text = text;
    // The mask names the text alone, so the other fields of values keep their defaults without
    // being applied.
    return ApplyProps(selector, values, kPropText, "Попытка установить текст нединамической ячейки",
                      "Попытка выполнить CellSetText при отсутствии загруженного документа", true);
}

bool CSheetDocument::GetCellText(int selector, std::string& out, bool& has) {
    ClearError();
    out.clear();
    has = false;
    CSheetView* view = Active("Попытка выполнить CellGetText при отсутствии загруженного документа");
    if (!view) return false;
    out = view->Sheet().GetText(selector);
    // An empty text is no failure: the call succeeds with has false, and the error text stays
    // empty.
    has = !out.empty();
    return true;
}

bool CSheetDocument::CellText(int selector, bool set, std::string& value) {
    // One entry for both directions: value is the input when set is true and the output otherwise.
    // Callers that must know whether there was a text use GetCellText.
    if (set) return SetCellText(selector, value);
    bool has = false;
    return GetCellText(selector, value, has);
}

bool CSheetDocument::PropertyPair(int selector, bool set, int& value, unsigned mask, const PairTexts& texts) {
    ClearError();
    if (set) {
        CCellProps values;
        // mask must name exactly one property. Two of them joined match no case, and the set then
        // ends in false without an error text.
        switch (mask) {
        case kPropTextColor: values.textColor = value; break;
        case kPropFillColor: values.fillColor = value; break;
        case kPropEditable: values.editable = value; break;
        case kPropTriangle: values.triangle = value; break;
        case kPropDigitGrouping: values.digitGrouping = value; break;
        case kPropBisection: values.bisection = value; break;
        default: return false;
        }
        // Setting the editable flag changes nothing visible: no repaint.
        return ApplyProps(selector, values, mask, texts.setRefused, texts.notLoaded, mask != kPropEditable);
    }
    // The lambda picks the getter for the same mask, and ReadProp supplies the checks, the zero on
    // failure and the refusal text.
    return ReadProp(value, texts.getRefused, texts.notLoaded, [&](CSheetView& v, int& out) {
        const CSheet& s = v.Sheet();
        switch (mask) {
        case kPropTextColor: return s.GetTextColor(selector, out);
        case kPropFillColor: return s.GetFillColor(selector, out);
        // A disabled sheet answers that nothing may be edited.
        case kPropEditable: return v.IsEnabled() && s.GetEditable(selector, out);
        case kPropTriangle: return s.GetTriangle(selector, out);
        case kPropDigitGrouping: return s.GetDigitGrouping(selector, out);
        case kPropBisection: return s.GetBisection(selector, out);
        default: return false;
        }
    });
}

bool CSheetDocument::CellTextColor(int selector, bool set, int& value) {
    // The texts stand in the order refused set, refused get, no document; this wrapper and the
    // ones below differ just in them and in the mask.
    return PropertyPair(selector, set, value, kPropTextColor,
                        {"Попытка установить цвет текста нединамической ячейки",
                         "Попытка получить цвет текста у нединамической ячейки",
                         "Попытка выполнить CellSetGetForeColor при отсутствии загруженного документа"});
}

bool CSheetDocument::CellFillColor(int selector, bool set, int& value) {
    // The value is a palette index, which ApplyProps checks when it is set; one outside the
    // palette gets its own text instead of the first one here.
    return PropertyPair(selector, set, value, kPropFillColor,
                        {"Попытка установить цвет фона нединамической ячейки",
                         "Попытка получить цвет фона у нединамической ячейки",
                         "Попытка выполнить CellSetGetBackColor при отсутствии загруженного документа"});
}

bool CSheetDocument::CellCanEdit(int selector, bool set, int& value) {
    // Reading on a disabled sheet fails with the second text and gives 0, while ApplyProps does
    // not ask whether the sheet is enabled before it sets the flag.
    return PropertyPair(selector, set, value, kPropEditable,
                        {"Попытка изменить свойство \"Доступно для редактирования\" нединамической ячейки",
                         "Попытка получить свойство \"Доступно для редактирования\" нединамической ячейки",
                         "Попытка выполнить CellSetGetCanEdit при отсутствии загруженного документа"});
}

bool CSheetDocument::CellTriangle(int selector, bool set, int& value) {
    return PropertyPair(selector, set, value, kPropTriangle,
                        {"Попытка установить флаг наличия треугольника нединамической ячейки",
                         "Попытка получить флаг наличия треугольника у нединамической ячейки",
                         "Попытка выполнить CellSetGetTriangle при отсутствии загруженного документа"});
}

bool CSheetDocument::CellDigitGrouping(int selector, bool set, int& value) {
    return PropertyPair(selector, set, value, kPropDigitGrouping,
                        {"Попытка установить признак разделения по разрядам у нединамической ячейки",
                         "Попытка получить признак разделения по разрядам у нединамической ячейки",
                         "Попытка выполнить CellSetGetNumRazd при отсутствии загруженного документа"});
}

bool CSheetDocument::CellBisection(int selector, bool set, int& value) {
    return PropertyPair(selector, set, value, kPropBisection,
                        {"Попытка установить разделение пополам нединамической ячейки",
                         "Попытка получить разделение пополам нединамической ячейки",
                         "Попытка выполнить CellSetGetBisection при отсутствии загруженного документа"});
}

bool CSheetDocument::GetStrikeOut(int selector, int& value) {
    ClearError();
    return ReadProp(value, "Попытка получить свойство \"Зачеркнутый\" нединамической ячейки",
                    "Попытка получить свойство \"Зачеркнутый\" при отсутствии загруженного документа",
                    [&](CSheetView& v, int& out) { return v.Sheet().GetStrikeOut(selector, out); });
}

bool CSheetDocument::GetUnderline(int selector, int& value) {
    ClearError();
    return ReadProp(value, "Попытка получить свойство \"Подчеркнутый\" нединамической ячейки",
                    "Попытка получить свойство \"Подчеркнутый\" при отсутствии загруженного документа",
                    [&](CSheetView& v, int& out) { return v.Sheet().GetUnderline(selector, out); });
}

bool CSheetDocument::GetTag(int selector, int32_t& value) {
    ClearError();
    // ReadProp works on int while the tag is an int32_t, so the tag passes through locals on both
    // sides. value is written on failure as well, as 0.
    int v = 0;
    const bool ok = ReadProp(v, "Попытка получить свойство \"Тег\" нединамической ячейки",
                             "Попытка получить свойство \"Тег\" при отсутствии загруженного документа",
                             [&](CSheetView& view, int& out) {
                                 int32_t tag = 0;
                                 const bool got = view.Sheet().GetTag(selector, tag);
                                 out = tag;
                                 return got;
                             });
    value = v;
    return ok;
}

bool CSheetDocument::GetCharacterPlaces(int selector, std::string& list) {
    ClearError();
    list.clear();
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    CSlotTable slots;
    // The sheet fills the slot table, and the table then writes its places out as text; list stays
    // empty when the cell is refused.
    if (!view->Sheet().GetCharacterPlaces(selector, true, slots)) {
        Fail("Нединамическая ячейка");
        return false;
    }
    list = slots.ListUnjoinedPlaces();
    return true;
}

bool CSheetDocument::ClearSheet(const Rect& rect) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить очистку листа при отсутствии загруженного документа");
    if (!view) return false;
    // Clears the dynamic cells only. The whole rectangle is drawn afterwards, and the call
    // succeeds whatever Draw answers.
    view->Sheet().ClearDynamicCells();
    Draw(rect);
    return true;
}

bool CSheetDocument::BeginEdit(CCellEditor& editor) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить редактирование при отсутствии загруженного документа");
    if (!view) return false;
    // Tested after the document, so that a missing document gets its own text. In state 0 no sheet
    // is shown and there is no place for an editor.
    if (state_ == 0) {
        Fail("Попытка выполнить редактирование в состоянии 0");
        return false;
    }
    if (!view->BeginEdit(editor)) {
        Fail("Данная ячейка не вводится");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- focus and moves

bool CSheetDocument::MoveFocusToPoint(int x, int y) {
    ClearError();
    // Answers false without an error text: a click while no sheet is shown is nothing to report.
    if (state_ == 0 || !loaded_ || !sheets_.Active()) return false;
    return sheets_.Active()->MoveFocusToPoint(x, y);
}

bool CSheetDocument::MoveCommon(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal,
                                int selector, const char* notLoaded, bool& result,
                                const std::function<bool(CSheetView&)>& move) {
    ClearError();
    result = false;
    CSheetView* view = Active(notLoaded);
    if (!view) return false;
    // result tells whether the move itself succeeded, the return value whether the call could be
    // carried out. A move that finds no target therefore gives true with result false.
    result = move(*view);
    // Moves with another selector end here: no scrolling follows them.
    if (selector != kSelectFocus) return true;
    // Checked after the move, so on a disabled sheet the move has already been tried and result
    // keeps its answer although the call returns false.
    if (!view->IsEnabled()) {
        Fail("Попытка выполнить FocusEnsureVisible для недоступного листа");
        return false;
    }
    view->EnsureFocusVisible(rect, vertical, horizontal);
    return true;
}

bool CSheetDocument::Move(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int direction,
                          int selector, bool& result) {
    // The four move calls share MoveCommon and differ in this lambda and the text. The view takes
    // the selector before the direction, the reverse of the parameters here.
    return MoveCommon(rect, vertical, horizontal, selector,
                      "Попытка выполнить CellMove при отсутствии загруженного документа", result,
                      [&](CSheetView& v) { return v.Move(selector, direction); });
}

bool CSheetDocument::MoveEx(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal,
                            int direction, int selector, int32_t tagMask, int32_t tagValue, bool& result) {
    return MoveCommon(rect, vertical, horizontal, selector,
                      "Попытка выполнить ExCellMove при отсутствии загруженного документа", result,
                      [&](CSheetView& v) { return v.MoveEx(selector, direction, tagMask, tagValue); });
}

bool CSheetDocument::MoveMask(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal,
                              int direction, int selector, const std::string& idMask, bool& result) {
    return MoveCommon(rect, vertical, horizontal, selector,
                      "Попытка выполнить MaskCellMove при отсутствии загруженного документа", result,
                      [&](CSheetView& v) { return v.MoveMask(selector, direction, idMask); });
}

bool CSheetDocument::MoveExMask(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal,
                                int direction, int selector, const std::string& idMask, int32_t tagMask,
                                int32_t tagValue, bool& result) {
    // Passes both filters on, the identifier mask and the tag mask with its value.
    return MoveCommon(rect, vertical, horizontal, selector,
                      "Попытка выполнить ExMaskCellMove при отсутствии загруженного документа", result,
                      [&](CSheetView& v) { return v.MoveExMask(selector, direction, idMask, tagMask, tagValue); });
}

bool CSheetDocument::Focus2Cell(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal,
                                int flag, int& result) {
    ClearError();
    result = 0;
    CSheetView* view = Active("Попытка выполнить Focus2Cell при отсутствии загруженного документа");
    if (!view) return false;
    // Any flag but 1 asks the view without drawing or scrolling, and works on a disabled sheet
    // too.
    if (flag != 1) {
        result = view->Focus2Cell(0, false);
        return true;
    }
    // The view is told whether it may draw, as this path does not go through Draw. As in
    // MoveCommon, result is set before the enabled check and survives its failure.
    result = view->Focus2Cell(1, redrawEnabled_ != 0);
    if (!view->IsEnabled()) {
        Fail("Попытка выполнить Focus2Cell для недоступного листа");
        return false;
    }
    view->EnsureFocusVisible(rect, vertical, horizontal);
    return true;
}

bool CSheetDocument::GetFocusRect(Rect& out) {
    // Touches no error text, so asking for the rectangle keeps the message of an earlier call.
    if (!loaded_ || !sheets_.Active()) return false;
    return sheets_.Active()->GetFocusRect(out);
}

bool CSheetDocument::CanDblClick(int& flag) {
    ClearError();
    flag = 0;
    CSheetView* view = Active("Попытка выполнить CanDblClick при отсутствии загруженного документа");
    if (!view) return false;
    // A sheet that is hidden or disabled gives 0 with success; false is kept for a missing
    // document or sheet.
    flag = state_ != 0 && view->IsEnabled() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- scale and scrolling

bool CSheetDocument::SetScale(const Rect& rect, int scale) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить SetLvScale при отсутствии загруженного документа");
    if (!view) return false;
    // The lower bound here is 0, not kMinScale as in Load, so the two calls do not accept the same
    // range.
    if (scale < 0 || scale > CSheet::kMaxScale) {
        Fail("Неверный диапазон");
        return false;
    }
    const CSheetExtent area = ExtentOf(rect);
    view->SetScale(scale, &area);
    Draw(rect);
    return true;
}

int16_t CSheetDocument::GetScale() {
    ClearError();
    CSheetView* view = Active("Попытка выполнить GetLvScale при отсутствии загруженного документа");
    // 0 is the failure answer, with the reason in the error text.
    return view ? view->Sheet().scale : 0;
}

void CSheetDocument::ScrollBy(const Rect& rect, bool horizontal, int code, int distance, CScrollBarHolder* bar) {
    // Bar events that arrive while no sheet is shown are dropped, and the error text is left as it
    // was.
    if (state_ == 0 || !loaded_ || !sheets_.Active()) return;
    sheets_.Active()->ScrollBy(rect, horizontal, code, distance, bar);
}

void CSheetDocument::ScrollTo(const Rect& rect, bool horizontal, int position, CScrollBarHolder* bar) {
    if (state_ == 0 || !loaded_ || !sheets_.Active()) return;
    sheets_.Active()->ScrollTo(rect, horizontal, position, bar);
}

bool CSheetDocument::EnsureFocusVisible(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal) {
    ClearError();
    if (state_ == 0) {
        Fail("Попытка выполнить Scroll2VisibleFocus в состоянии 0");
        return false;
    }
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    if (!view->EnsureFocusVisible(rect, vertical, horizontal)) {
        // A false answer from an enabled sheet is not treated as an error; only a disabled sheet
        // makes this call fail.
        if (!view->IsEnabled()) {
            Fail("Попытка выполнить Scroll2VisibleFocus для недоступного листа");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- sheets

bool CSheetDocument::GetSheetId(std::string& out) {
    ClearError();
    out.clear();
    CSheetView* view = Active("Попытка выполнить LvGetId при отсутствии загруженного документа");
    if (!view) return false;
    out = view->Identifier();
    return true;
}

bool CSheetDocument::SetSheetTag(const std::string& text) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить LvSetTag при отсутствии загруженного документа");
    if (!view) return false;
    view->SetTag(text);
    return true;
}

bool CSheetDocument::GetSheetTag(std::string& out, bool& has) {
    ClearError();
    out.clear();
    has = false;
    CSheetView* view = Active("Попытка выполнить LvGetTag при отсутствии загруженного документа");
    if (!view) return false;
    // has is kept apart from the text, so an empty tag can be told from no tag.
    has = view->HasTag();
    if (has) out = view->GetTag();
    return true;
}

int16_t CSheetDocument::GetSheetCount() {
    ClearError();
    if (!loaded_) {
        Fail("Отсутвует загруженный документ");
        return 0;
    }
    // A document without sheets also gives 0, but with an empty error text, unlike the missing
    // document above.
    return int16_t(sheets_.Count());
}

bool CSheetDocument::GetActiveSheetIndex(int& index) {
    ClearError();
    // Stays -1 on failure, as 0 is the index of the first sheet.
    index = -1;
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    index = view->Index();
    return true;
}

// ---------------------------------------------------------------- replicated rows and sub-sheets

bool CSheetDocument::SetReplicatedRowCount(int sheet, const std::string& identifier, int count) {
    ClearError();
    CSheetView* view = SheetAt(sheet, kNoSheet);
    if (!view) return false;
    CSubSheetSet* set = view->Sheet().subSheets.get();
    // A sheet without sub-sheets gets the same text as an unknown identifier or a bad count.
    if (!set || !set->SetRepeatCount(identifier, count)) {
        Fail("Ячейка не существует или неверно задано количество");
        return false;
    }
    return true;
}

bool CSheetDocument::MakeReplicator(int sheet, const std::string& identifier) {
    ClearError();
    CSheetView* view = SheetAt(sheet, kNoSheet);
    if (!view) return false;
    CSheet& s = view->Sheet();
    CCellPos pos;
    CCellRange region;
    CSubSheetSet* set = s.subSheets.get();
    // The order of the tests matters: FindById fills pos, which RegionOf needs, and RegionOf fills
    // region, from which the size is taken. Both ends count, so columns 2 to 4 give 4 - 2 + 1 = 3.
    if (!set || !s.FindById(identifier, pos) || !s.RegionOf(pos, region) ||
        !set->CopyCellFormat(identifier, pos.cell, region.end.column->index - region.start.column->index + 1,
                             region.end.row->index - region.start.row->index + 1)) {
        Fail("Ячейка не существует");
        return false;
    }
    return true;
}

bool CSheetDocument::GetReplicatedRowCount(int sheet, const std::string& identifier, int& count) {
    ClearError();
    count = 0;
    CSheetView* view = SheetAt(sheet, kNoSheet);
    if (!view) return false;
    CSubSheetSet* set = view->Sheet().subSheets.get();
    if (!set || !set->GetRepeatCount(identifier, count)) {
        Fail("Ячейка не существует");
        return false;
    }
    return true;
}

bool CSheetDocument::GetSubSheetCount(int sheet, int& count) {
    ClearError();
    count = 0;
    CSheetView* view = SheetAt(sheet, kNoSheet);
    if (!view) return false;
    count = view->Sheet().GetSubSheetCount();
    return true;
}

bool CSheetDocument::GetSubSheetForRow(int sheet, const std::string& identifier, int row, int& subSheet) {
    ClearError();
    subSheet = 0;
    CSheetView* view = SheetAt(sheet, kNoSheet);
    if (!view) return false;
    if (!view->Sheet().GetSubSheetForRow(identifier, row, subSheet)) {
        Fail("Ячейка не существует");
        return false;
    }
    return true;
}

bool CSheetDocument::SetActiveSubSheet(int sheet, int subSheet, int scale, const Rect& rect,
                                       CScrollBarHolder* vertical, CScrollBarHolder* horizontal) {
    ClearError();
    CSheetView* view = SheetAt(sheet, kNoSheetOrParams);
    if (!view) return false;
    // Only negative numbers are caught here; the sheet refuses the others itself and supplies its
    // own text.
    if (subSheet < 0) {
        Fail(kNoSheetOrParams);
        return false;
    }
    CSheet& s = view->Sheet();
    // Asking for the sub-sheet already active succeeds at once: the scale is not looked at and
    // nothing is drawn.
    if (s.GetActiveSubSheet() == subSheet) return true;
    const CSheetExtent area = ExtentOf(rect);
    std::string error;
    if (!s.SetActiveSubSheet(subSheet, scale, &area, error)) {
        FailText(error);
        return false;
    }
    // The bars and the picture belong to the active sheet, so a change on another one stays unseen
    // until it is activated. As in ActivateSheet, the ranges are set before the positions.
    if (view == sheets_.Active()) {
        view->UpdateScrollRanges(vertical, horizontal);
        if (vertical) vertical->SetPos(view->GetPosition(kPosLeftTopRow));
        if (horizontal) horizontal->SetPos(view->GetPosition(kPosLeftTopColumn));
        if (state_ != 0) ShowBars(vertical, horizontal, true);
        Draw(rect);
    }
    return true;
}

bool CSheetDocument::GetActiveSubSheet(int sheet, int& subSheet) {
    ClearError();
    subSheet = 0;
    CSheetView* view = SheetAt(sheet, kNoSheetOrParams);
    if (!view) return false;
    subSheet = view->Sheet().GetActiveSubSheet();
    return true;
}

// ---------------------------------------------------------------- printed pages

namespace {
constexpr const char* kNeedState0 = "Необходимо установить состояние 0";
}

bool CSheetDocument::PrintPageBegin(CBorderStyleTable* printGrid, CPrintDialog* dialog) {
    ClearError();
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    // Printing is refused while a sheet is on display; the three page calls make the same checks
    // in the same order.
    if (state_ != 0) {
        Fail(kNeedState0);
        return false;
    }
    std::string error;
    const bool ok = view->PrintPageBegin(printGrid, dialog, error);
    // The view explains its failure in error, which goes out unconverted.
    if (!ok) FailText(error);
    return ok;
}

bool CSheetDocument::PrintPage(CBorderStyleTable* printGrid) {
    ClearError();
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    // Tested again for each page, because the state may have been changed between two calls.
    if (state_ != 0) {
        Fail(kNeedState0);
        return false;
    }
    std::string error;
    const bool ok = view->PrintPage(printGrid, error);
    if (!ok) FailText(error);
    return ok;
}

bool CSheetDocument::PrintPageEnd(CBorderStyleTable* printGrid) {
    ClearError();
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    if (state_ != 0) {
        Fail(kNeedState0);
        return false;
    }
    std::string error;
    const bool ok = view->PrintPageEnd(printGrid, error);
    if (!ok) FailText(error);
    return ok;
}

// Goes over the whole sheet set, needs no loaded document and leaves the error text alone.
void CSheetDocument::ClearPageFlags() { sheets_.ClearPageFlags(); }

// ---------------------------------------------------------------- spreadsheet export

bool CSheetDocument::BeginExport(const std::string& path, const std::string& program, const std::string& author,
                                 uint16_t minorVersion, uint16_t majorVersion) {
    ClearError();
    if (!loaded_) {
        Fail(kNotLoaded);
        return false;
    }
    // At most one export: one left open is dropped without a file.
    exporter_.reset();
    // nothrow makes a failed allocation give null, which the next test reports instead of an
    // exception.
    exporter_.reset(new (std::nothrow) XlsExporter(path, program, author, minorVersion, majorVersion));
    if (!exporter_) {
        Fail("Не удалось создать XlsExporter");
        return false;
    }
    // The constructor reports failure through Error(). The text has to be fetched before the reset
    // destroys the exporter that holds it.
    if (exporter_->Error() != kXlsErrNone) {
        FailExport();
        exporter_.reset();
        return false;
    }
    return true;
}

bool CSheetDocument::ExportSheet(int sheet, const std::string& caption, const std::string& captionRefused) {
    ClearError();
    CSheetView* view = SheetAt(sheet, kNoSheet);
    // Any failure in this call ends the whole export: the exporter is dropped, and the caller has
    // to start over with BeginExport. With a good sheet but no open export the answer is false
    // with an empty error text.
    if (!view || !exporter_) {
        exporter_.reset();
        return false;
    }
    // A non-empty text means the caller has already refused the caption; it becomes the error, and
    // the export is dropped as for other failures.
    if (!captionRefused.empty()) {
        FailText(captionRefused);
        exporter_.reset();
        return false;
    }
    XlsExporter& x = *exporter_;
    std::string error;
    bool ok = false;
    x.AddSheet(caption);
    // Each step runs only while the exporter has no error. A skipped ExportCells leaves ok false,
    // so errors of the earlier steps end in the same branch below.
    if (x.Error() == kXlsErrNone) {
        const CPageSetup& page = view->Page();
        x.SetPageSetup(page.orientation == 0, page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin);
    }
    if (x.Error() == kXlsErrNone) ok = view->Sheet().ExportCells(x, error);
    if (!ok) {
        // ExportCells may explain itself in error; when it is empty the fault lies with the
        // exporter, which is asked for its text.
        if (error.empty()) FailExport(); else FailText(error);
        exporter_.reset();
        return false;
    }
    return true;
}

bool CSheetDocument::SaveExportStep() {
    ClearError();
    if (!loaded_) {
        Fail(kNotLoaded);
        exporter_.reset();
        return false;
    }
    // No open export gives false without a text, which tells it apart from a failed step.
    if (!exporter_) return false;
    exporter_->SaveStep();
    // The exporter stays open after a good step, so the caller can go on to the next one; a failed
    // step drops it.
    if (exporter_->Error() != kXlsErrNone) {
        FailExport();
        exporter_.reset();
        return false;
    }
    return true;
}

bool CSheetDocument::EndExport() {
    ClearError();
    if (!loaded_) {
        Fail(kNotLoaded);
        exporter_.reset();
        return false;
    }
    if (!exporter_) return false;
    exporter_->Finish();
    // The outcome and its text are read before the reset. The exporter goes after success as well,
    // so the next export needs a new BeginExport.
    const bool ok = exporter_->Error() == kXlsErrNone;
    if (!ok) FailExport();
    exporter_.reset();
    return ok;
}
