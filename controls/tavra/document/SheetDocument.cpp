// The document engine of the sheet-form control: loading, state, sheets,
// focus moves, scale and scrolling, replicated rows and sub-sheets. Its cell
// requests, printed pages and export are in SheetDocument{Cells,Print,Export}.cpp.
#include "controls/tavra/document/SheetDocument.h"

#include <algorithm>

#include "controls/tavra/document/ScrollBarHolder.h"
#include "controls/tavra/document/SheetDocumentTexts.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/draw/TextHelpers.h"
#include "controls/tavra/layout/SubSheetSet.h"
#include "controls/tavra/model/SheetFocus.h"
#include "controls/tavra/template/TemplateReader.h"
#include "controls/tavra/xls/XlsExporter.h"
#include "platform/text/CodePage.h"

using platform::text::Utf8ToCp1251;

using namespace sheet_document_texts;

namespace {

CSheetExtent ExtentOf(const platform::gdi::Rect& r) { return CSheetExtent{r.right - r.left, r.bottom - r.top}; }

}  // namespace

CSheetDocument::CSheetDocument() = default;

// Calls Discard so that the sheets, the fonts and the exporter go in its order; member destruction
// alone would free the exporter first.
CSheetDocument::~CSheetDocument() { Discard(); }

// The literals here are UTF-8 but the stored text is code page 1251, so the conversion comes
// before the cut: the 255-byte limit then counts 1251 bytes.
void CSheetDocument::Fail(const char* utf8) { FailText(Utf8ToCp1251(utf8)); }

void CSheetDocument::FailText(const std::string& cp1251) {
    // Keeps the text up to its first NUL or 255 bytes, whichever is shorter. A 300-byte text is
    // cut to 255; one with a NUL at offset 2 keeps 2 bytes. Without a NUL, find gives npos and the
    // limit wins.
    error_ = cp1251.substr(0, std::min(cp1251.find('\0'), kMaxErrorText));
}

void CSheetDocument::FailExport() {
    // One byte more than the limit, for the terminator. The zero fill makes the text empty when
    // there is no exporter to ask.
    char text[kMaxErrorText + 1] = {};
    if (exporter_) exporter_->FormatError(text, sizeof text);
    FailText(text);
}

// A null result means the error text is already set, so callers only return their own failure
// value. The caller's text covers a missing document; a loaded document without a sheet gets the
// common text. It does not clear an earlier error: callers do that first.
CSheetView* CSheetDocument::Active(const char* notLoaded) {
    if (!loaded_) {
        Fail(notLoaded);
        return nullptr;
    }
    CSheetView* view = sheets_.Active();
    if (!view) Fail(kNoActiveSheet);
    return view;
}

CSheetView* CSheetDocument::SheetAt(int index, const char* badIndex) {
    if (!loaded_) {
        Fail(kNotLoaded);
        return nullptr;
    }
    // The range is tested before At is called, so an index outside 0..Count()-1 never reaches the
    // list. With 3 sheets, -1 and 3 both give null and the caller's text. The sheet found does not
    // become the active one.
    CSheetView* view = index >= 0 && index < sheets_.Count() ? sheets_.At(index) : nullptr;
    if (!view) Fail(badIndex);
    return view;
}

// The sheets go first because AddSheet built them with a pointer to fonts_. An export in progress
// is dropped with the document it came from. loaded_ is left alone, so callers replacing or
// unloading a document reset it themselves.
void CSheetDocument::Discard() {
    sheets_.Clear();
    fonts_.Clear();
    exporter_.reset();
}

// Either bar may be null, which leaves it out. Showing relies on the holder already having its
// maximum, since a holder with maximum 0 keeps its bar hidden.
void CSheetDocument::ShowBars(CScrollBarHolder* vertical, CScrollBarHolder* horizontal, bool show) {
    if (vertical) vertical->Show(show);
    if (horizontal) horizontal->Show(show);
}

// ---------------------------------------------------------------- document

bool CSheetDocument::Load(const std::string& path, int scale) {
    ClearError();
    // A document can be replaced only in state 0, where the screen shows the state text and not a
    // sheet. This check and the scale check come before anything is discarded, so a refusal here
    // keeps the current document.
    if (state_ != 0) {
        Fail("Попытка загрузить файл при не установленном состоянии 0");
        return false;
    }
    if (scale < CSheet::kMinScale || scale > CSheet::kMaxScale) {
        Fail("Попытка загрузить документ с неверным масштабом");
        return false;
    }
    // Past this point the old document is gone. loaded_ stays 0 until the last sheet has been
    // read, so each early return below leaves the document unloaded.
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
    // The loop is driven by tag, which holds the record to be read next. A file whose first tag is
    // "end" loads successfully with no sheets; later requests that need an active sheet then fail
    // through Active.
    while (tag != "end") {
        if (tag == "fonts") {
            // No tag is read here before continue, so ReadRecord has to leave the following tag in
            // tag; otherwise the same record would be tried again without end.
            fonts_.ReadRecord(tag, reader);
            continue;
        }
        std::string next, error;
        if (!sheets_.AddSheet(tag, reader, &fonts_, &palette_, next, error)) {
            // Nothing half-loaded stays behind.
            FailText(error);
            // Sheets and fonts read before the faulty record are dropped too, after the reader's
            // message has been stored.
            Discard();
            return false;
        }
        tag = next;
    }
    // The painter may have been set before these sheets existed, so the stored pointer is handed
    // to them now. The scale was checked at the top and is applied to the whole list.
    sheets_.SetGridPainter(gridPainter_);
    sheets_.SetScale(scale);
    loaded_ = 1;
    return true;
}

bool CSheetDocument::Unload() {
    ClearError();
    // Unloading when nothing is loaded counts as success, whatever the state, so the call can be
    // repeated.
    if (!loaded_) return true;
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
    // Without a loaded document any requested state becomes 0, so the call takes the state text
    // and paints it instead of failing.
    const int wanted = loaded_ ? state : 0;
    if (wanted != 0) {
        // A document without a sheet has nothing to show: it stays in state 0.
        if (!sheets_.Active()) {
            Fail(kNoActiveSheet);
            return false;
        }
        // Must be set before ActivateSheet, which shows the bars and draws only in a non-zero
        // state. The empty id with force keeps the active sheet but brings the bars in line with
        // it; the -1 values leave positions and the enabled flag as they are.
        state_ = wanted;
        return ActivateSheet(rect, true, std::string(), -1, -1, -1, -1, -1, vertical, horizontal);
    }
    state_ = 0;
    // A text over 63 bytes is ignored without an error and the former one stays; an empty text
    // does replace it.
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
    // switched means the scroll bars must take over the view's ranges and positions; changed means
    // a repaint is due. They differ when force is given: with an empty id it sets only switched,
    // with the identifier of the sheet already active it sets only changed.
    bool switched = false, changed = false;
    const char first = id.empty() ? '\0' : id[0];
    if (first == '\0') {
        switched = force;
    } else if (first == kFirstSheet) {
        view = sheets_.At(0);
        switched = changed = view != previous;
    } else if (first == kPreviousSheet) {
        // There is no wrap-around: the previous sheet is refused at index 0, and the next one at
        // the last index. With 3 sheets, index 2 gives 2 + 1 >= 3 and is refused.
        if (!previous || previous->Index() == 0) {
            Fail("Невозможно перейти на предыдущий лист");
            return false;
        }
        view = sheets_.At(previous->Index() - 1);
        switched = changed = true;
    } else if (first == kNextSheet) {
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
        changed = switched || force;
    }
    // Catches the choices that do not check for themselves, such as an empty id while no sheet is
    // active.
    if (!view) {
        Fail(kNoActiveSheet);
        return false;
    }
    view->Activate();
    if (switched) {
        // Ranges come before positions, because a holder clamps each position to its current
        // maximum. If the former sheet left a maximum of 10, a top row of 25 set first would end
        // up as 10.
        view->UpdateScrollRanges(vertical, horizontal);
        if (vertical) vertical->SetPos(view->GetPosition(kPosLeftTopRow));
        if (horizontal) horizontal->SetPos(view->GetPosition(kPosLeftTopColumn));
    }
    // Runs on every activation in a non-zero state, even when the sheet stays the same. It follows
    // the range update, since Show decides by the maximum whether a bar appears.
    if (state_ != 0) ShowBars(vertical, horizontal, true);

    struct Step {
        int16_t value;
        int selector;
        CScrollBarHolder* bar;
        const char* refused;
    };
    // Applied in this order, the left-top corner before the focus. Only the corner entries carry a
    // bar, because the focus has no scroll position of its own.
    const Step steps[] = {
        {leftTopColumn, kPosLeftTopColumn, horizontal,
         "Попытка установить колонку левого верхнего угла в недопустимую позицию"},
        {leftTopRow, kPosLeftTopRow, vertical, "Попытка установить строку левого верхнего угла в недопустимую позицию"},
        {focusColumn, kPosFocusColumn, nullptr, "Попытка установить колонку фокуса в недопустимую позицию"},
        {focusRow, kPosFocusRow, nullptr, "Попытка установить строку фокуса в недопустимую позицию"},
    };
    for (const Step& s : steps) {
        if (s.value == -1) continue;
        const int answer = view->SetPosition(s.value, s.selector, s.bar);
        if (answer == CSheetView::kRefused) {
            // Stops at the first refusal without undoing anything: the sheet stays activated, the
            // steps already taken stay in force, and no repaint is made here.
            Fail(s.refused);
            return false;
        }
        // Only a moved corner asks for a full repaint at this point; a repaint answer from a focus
        // step does not set changed.
        if (answer == CSheetView::kRepaint && (s.selector == kPosLeftTopColumn || s.selector == kPosLeftTopRow))
            changed = true;
    }
    // Any value but -1 is applied, zero disabling and the rest enabling, and it forces a repaint
    // even if the flag already had that value.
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
    if (!view) return -1;
    // The result is narrowed to 16 bits. Since -1 also reports failure, GetErr tells whether the
    // request was refused.
    return int16_t(view->GetPosition(selector));
}

int16_t CSheetDocument::GetEnabled() {
    ClearError();
    CSheetView* view = Active("Попытка выполнить GetEn при отсутствии загруженного документа");
    if (!view) return -1;
    return view->IsEnabled() ? 1 : 0;
}

void CSheetDocument::SetGridPainter(CBorderStyleTable* painter) {
    // The pointer is not owned. It is kept as well as passed on, because sheets loaded later take
    // it from here and the state-0 picture paints through it.
    gridPainter_ = painter;
    sheets_.SetGridPainter(painter);
}

bool CSheetDocument::Draw(const Rect& rect) {
    // Suppressed painting counts as success, so requests that end in a repaint do not fail because
    // of it. The state-0 branch treats a missing painter the same way.
    if (!redrawEnabled_) return true;
    if (state_ != 0) {
        CSheetView* view = Active(kNotLoaded);
        if (!view) return false;
        view->Draw(rect);
        return true;
    }
    if (!gridPainter_ || !gridPainter_->Painter()) return true;
    CPainter* painter = gridPainter_->Painter();
    painter->FillRect(&rect, kAppWorkspace);
    CDcPainter* dc = painter->AsDcPainter();
    const int dpiY = dc && dc->LogPixelsY() > 0 ? dc->LogPixelsY() : 96;
    platform::gdi::LogFont font;
    // An 8-point font: a point is 1/72 inch, so 96 dpi gives 8 * 96 / 72 = 10.67, which MulDiv
    // rounds to 11. The minus sign asks for character height rather than cell height. The 96 above
    // serves painters without a usable device resolution.
    font.height = -MulDiv(8, dpiY, 72);
    font.weight = 400;
    font.charSet = 1;
    font.faceName = "MS Sans Serif";
    gridPainter_->SelectFont(font);
    const Rect box{5, 5, 1000, 1000};
    painter->DrawCellText(stateText_.c_str(), &box, nullptr, &rect, kWindowText, 0, 0, false, false, 1);
    return true;
}

// ---------------------------------------------------------------- focus and moves

bool CSheetDocument::MoveFocusToPoint(int x, int y) {
    ClearError();
    // Refuses without an error text, unlike the requests that go through Active.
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
    // The return value says whether the request could be carried out, result what the sheet
    // answered. The move runs before the enabled check, so on a disabled sheet a focus move
    // returns false while result still holds the answer. Moves with another selector end here,
    // without scrolling.
    result = move(*view);
    if (selector != kSelectFocus) return true;
    if (!view->IsEnabled()) {
        Fail("Попытка выполнить FocusEnsureVisible для недоступного листа");
        return false;
    }
    view->EnsureFocusVisible(rect, vertical, horizontal);
    return true;
}

bool CSheetDocument::Move(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int direction,
                          int selector, bool& result) {
    // The four move variants differ only in the view method called and the text for a missing
    // document. Capturing by reference is enough because MoveCommon calls the function before it
    // returns and does not keep it.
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
    // Any flag but 1 is passed on as 0 and needs neither an enabled sheet nor scrolling. With flag
    // 1 the view is called first, so result is filled even when the disabled sheet is then
    // refused.
    if (flag != 1) {
        result = view->Focus2Cell(0, false);
        return true;
    }
    result = view->Focus2Cell(1, redrawEnabled_ != 0);
    if (!view->IsEnabled()) {
        Fail("Попытка выполнить Focus2Cell для недоступного листа");
        return false;
    }
    view->EnsureFocusVisible(rect, vertical, horizontal);
    return true;
}

bool CSheetDocument::GetFocusRect(Rect& out) {
    // Does not touch the error text, so the message of the last request survives this query.
    if (!loaded_ || !sheets_.Active()) return false;
    return sheets_.Active()->GetFocusRect(out);
}

bool CSheetDocument::CanDblClick(int& flag) {
    ClearError();
    flag = 0;
    CSheetView* view = Active("Попытка выполнить CanDblClick при отсутствии загруженного документа");
    if (!view) return false;
    // A disabled sheet or state 0 is an answer of 0, not an error; false is returned only when
    // there is no active sheet.
    flag = state_ != 0 && view->IsEnabled() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- scale and scrolling

bool CSheetDocument::SetScale(const Rect& rect, int scale) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить SetLvScale при отсутствии загруженного документа");
    if (!view) return false;
    // The lower limit is 0 here, not kMinScale as in Load. The visible area is passed along with
    // the scale, and the scale applies to the active view only, while Load sets it for the whole
    // list.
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
    return view ? view->Sheet().scale : 0;
}

void CSheetDocument::ScrollBy(const Rect& rect, bool horizontal, int code, int distance, CScrollBarHolder* bar) {
    // Scroll requests in state 0 or without a sheet are dropped silently, and the error text keeps
    // its earlier content.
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
    // A negative answer is a failure only when the sheet is disabled; for an enabled sheet the
    // request still succeeds.
    if (!view->EnsureFocusVisible(rect, vertical, horizontal)) {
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
    // has separates a sheet without a tag from one whose tag is an empty string; out is empty in
    // both cases.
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
    // A loaded document without sheets also gives 0, so GetErr is needed to tell it from a
    // failure.
    return int16_t(sheets_.Count());
}

bool CSheetDocument::GetActiveSheetIndex(int& index) {
    ClearError();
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
    // A sheet without a sub-sheet set, an unknown cell and a count the set rejects all end in the
    // same text.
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
    // The order of the tests matters: FindById fills pos for RegionOf, which fills region for the
    // size passed to CopyCellFormat. Both ends are included, hence the + 1: columns 2 to 4 make 4
    // - 2 + 1 = 3.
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
    if (subSheet < 0) {
        Fail(kNoSheetOrParams);
        return false;
    }
    CSheet& s = view->Sheet();
    // When the sub-sheet is already active the call succeeds at once, and a different scale passed
    // with it is not applied.
    if (s.GetActiveSubSheet() == subSheet) return true;
    const CSheetExtent area = ExtentOf(rect);
    std::string error;
    if (!s.SetActiveSubSheet(subSheet, scale, &area, error)) {
        FailText(error);
        return false;
    }
    // The bars and the screen belong to the active sheet, so switching a sub-sheet of another
    // sheet leaves them alone. As in ActivateSheet, the ranges are updated before the positions,
    // which are clamped to them.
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
