// The sheet document's requests about cells: properties, identifiers, texts,
// clearing and the in-place editor.
#include "controls/tavra/document/SheetDocument.h"

#include "controls/tavra/document/SheetDocumentTexts.h"
#include "controls/tavra/model/SlotTable.h"

using namespace sheet_document_texts;

// ---------------------------------------------------------------- cells

bool CSheetDocument::ApplyProps(int selector, const CCellProps& values, unsigned mask, const char* refused,
                                const char* notLoaded, bool redraw) {
    // On a null view the method returns without a text of its own. The text for a missing document
    // travels with the call to Active.
    CSheetView* view = Active(notLoaded);
    if (!view) return false;
    auto inPalette = [](int i) { return i >= 0 && i < CColorPalette::kCount; };
    // Colours are palette indices from 0 to kCount - 1, checked only when their bit is in mask, so
    // whatever the unselected fields hold does not matter. Both checks come before SetCell, so a
    // bad index leaves the sheet as it was.
    if ((mask & kPropFillColor) && !inPalette(values.fillColor)) {
        Fail("Недопустимый цвет заливки");
        return false;
    }
    if ((mask & kPropTextColor) && !inPalette(values.textColor)) {
        Fail("Недопустимый цвет текста");
        return false;
    }
    // The sheet's refusal carries no reason here, so the caller supplies the text that fits its
    // own request.
    if (!view->Sheet().SetCell(selector, values, mask)) {
        Fail(refused);
        return false;
    }
    // The value is already stored at this point. In state 0, with redrawing switched off or
    // without the caller's wish, the painting is skipped and the call still succeeds.
    if (redraw && state_ != 0 && redrawEnabled_) {
        view->RedrawCell(selector);
        // A new fill reaches beyond the field's own region (cells merged below
        // its last place): those cells are painted as well.
        CCellRange range;
        // If the field has no range or the range has no rectangle, only this second painting is
        // dropped: RedrawCell has already run and the result stays true.
        Rect area;
        if ((mask & kPropFillColor) && view->Sheet().FieldRange(selector, range) &&
            view->Sheet().RangeRect(range, true, area))
            view->Draw(area);
    }
    return true;
}

// Several properties can be set at once, one for each bit in mask. The repaint is requested
// whatever the bits are, unlike PropertyPair, which leaves it out for the editable flag.
bool CSheetDocument::SetCellProps(int selector, const CCellProps& values, unsigned mask) {
    ClearError();
    return ApplyProps(selector, values, mask, "Ошибка при установке параметров", kNotLoaded, true);
}

// Common path of the reading methods: get receives the active view and reports success by its
// result. The error is not cleared here, so callers call ClearError first. On each failure value
// is 0.
template <class Get>
bool CSheetDocument::ReadProp(int& value, const char* refused, const char* notLoaded, Get get) {
    value = 0;
    CSheetView* view = Active(notLoaded);
    if (!view) return false;
    // The getter writes into a local, so a number it stored before refusing never reaches the
    // caller.
    int v = 0;
    if (!get(*view, v)) {
        Fail(refused);
        return false;
    }
    value = v;
    return true;
}

// The identifier is empty after each failure: it is cleared before the view is looked up and again
// when the sheet refuses, as GetIdentifier writes straight into out.
bool CSheetDocument::GetCellId(int selector, std::string& out) {
    ClearError();
    out.clear();
    CSheetView* view = Active("Попытка получить идентфикатор ячейки при отсутствии загруженного документа");
    if (!view) return false;
    if (!view->Sheet().GetIdentifier(selector, out)) {
        out.clear();
        Fail("Попытка получить идентфикатор у нединамической ячейки");
        return false;
    }
    return true;
}

// The request goes through CSheetView::SetCellId to the sheet's SetPosById: the identifier serves
// to place the position named by selector, and the cell is not renamed. The view keeps the focus
// frame right during the change.
bool CSheetDocument::SetCellId(int selector, const std::string& identifier) {
    // This one keeps an earlier error text until it fails itself.
    if (!loaded_) {
        // The document and the active sheet are checked separately, so a template that loaded
        // without sheets gets its own text.
        Fail(kNotLoaded);
        return false;
    }
    CSheetView* view = sheets_.Active();
    if (!view) {
        Fail(kNoActiveSheet);
        return false;
    }
    if (!view->SetCellId(selector, identifier)) {
        Fail("Ид. ячейки отсутствует");
        return false;
    }
    return true;
}

// Only kPropText is in the mask, so the colour checks of ApplyProps are passed over and a failure
// comes from the view lookup or from SetCell.
bool CSheetDocument::SetCellText(int selector, const std::string& text) {
    ClearError();
    CCellProps values;
    values.text = text;
    return ApplyProps(selector, values, kPropText, "Попытка установить текст нединамической ячейки",
                      "Попытка выполнить CellSetText при отсутствии загруженного документа", true);
}

// Success means only that there was an active sheet. A selector whose text is empty still returns
// true, with has false, so callers that must tell text from no text look at has and not at the
// result.
bool CSheetDocument::GetCellText(int selector, std::string& out, bool& has) {
    ClearError();
    out.clear();
    has = false;
    CSheetView* view = Active("Попытка выполнить CellGetText при отсутствии загруженного документа");
    if (!view) return false;
    out = view->Sheet().GetText(selector);
    has = !out.empty();
    return true;
}

// value is the input when set is true and the output otherwise. The has flag is dropped, so
// reading an empty text gives true and an empty value.
bool CSheetDocument::CellText(int selector, bool set, std::string& value) {
    if (set) return SetCellText(selector, value);
    bool has = false;
    return GetCellText(selector, value, has);
}

// Shared body of the set/get pairs below. mask names the property and must be exactly one of the
// listed flags, because the switches compare it whole: two flags joined match no case. The set
// branch then returns false with no text, while the get branch reports getRefused.
bool CSheetDocument::PropertyPair(int selector, bool set, int& value, unsigned mask, const PairTexts& texts) {
    ClearError();
    if (set) {
        // Just the field named by mask is filled; the others keep their defaults, and the same
        // mask tells ApplyProps which one counts.
        CCellProps values;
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
    // The lambda is called inside ReadProp, so capturing the parameters by reference holds. For
    // the editable flag a disabled sheet makes it return false, which the caller sees as a failure
    // with value 0 and the getRefused text, not as a successful answer of 0.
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

// The value is a palette index. One outside the palette is refused in ApplyProps with the colour
// text there, before setRefused can come into play.
bool CSheetDocument::CellTextColor(int selector, bool set, int& value) {
    return PropertyPair(selector, set, value, kPropTextColor,
                        {"Попытка установить цвет текста нединамической ячейки",
                         "Попытка получить цвет текста у нединамической ячейки",
                         "Попытка выполнить CellSetGetForeColor при отсутствии загруженного документа"});
}

// Setting a fill repaints more than the cell itself: ApplyProps also draws the whole range of the
// field, because the mask holds kPropFillColor.
bool CSheetDocument::CellFillColor(int selector, bool set, int& value) {
    return PropertyPair(selector, set, value, kPropFillColor,
                        {"Попытка установить цвет фона нединамической ячейки",
                         "Попытка получить цвет фона у нединамической ячейки",
                         "Попытка выполнить CellSetGetBackColor при отсутствии загруженного документа"});
}

// Only reading depends on the sheet being enabled. Setting does not look at that flag, so the
// property can be prepared while the sheet is disabled.
bool CSheetDocument::CellCanEdit(int selector, bool set, int& value) {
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

// The number is handed to SetCell as given, since ApplyProps checks a range for the two colours
// only. The same goes for the triangle and the bisection.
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

// There is no set branch here, so PropertyPair is not used: the method clears the error itself and
// goes straight to ReadProp.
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

// ReadProp works with an int, so the 32-bit tag passes through a local of its own type on the way
// in and on the way out.
bool CSheetDocument::GetTag(int selector, int32_t& value) {
    ClearError();
    int v = 0;
    const bool ok = ReadProp(v, "Попытка получить свойство \"Тег\" нединамической ячейки",
                             "Попытка получить свойство \"Тег\" при отсутствии загруженного документа",
                             [&](CSheetView& view, int& out) {
                                 // The copy to out is made even when the sheet refuses. ReadProp
                                 // then ignores it, and value becomes 0.
                                 int32_t tag = 0;
                                 const bool got = view.Sheet().GetTag(selector, tag);
                                 out = tag;
                                 return got;
                             });
    value = v;
    return ok;
}

// The sheet fills a slot table for the field, and the text is made from that table. The list is
// emptied first, so it stays empty when there is no view or the sheet refuses.
bool CSheetDocument::GetCharacterPlaces(int selector, std::string& list) {
    ClearError();
    list.clear();
    CSheetView* view = Active(kNotLoaded);
    if (!view) return false;
    CSlotTable slots;
    if (!view->Sheet().GetCharacterPlaces(selector, true, slots)) {
        Fail("Нединамическая ячейка");
        return false;
    }
    list = slots.ListUnjoinedPlaces();
    return true;
}

// The dynamic cells of the whole active sheet are cleared. rect limits only the repaint, so cells
// outside it change without being drawn here.
bool CSheetDocument::ClearSheet(const Rect& rect) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить очистку листа при отсутствии загруженного документа");
    if (!view) return false;
    view->Sheet().ClearDynamicCells();
    Draw(rect);
    return true;
}

bool CSheetDocument::BeginEdit(CCellEditor& editor) {
    ClearError();
    CSheetView* view = Active("Попытка выполнить редактирование при отсутствии загруженного документа");
    if (!view) return false;
    // Editing needs a nonzero state while the printing methods need state 0, so one document
    // cannot serve both at the same time.
    if (state_ == 0) {
        Fail("Попытка выполнить редактирование в состоянии 0");
        return false;
    }
    // Several causes share this one refusal: a disabled sheet, no complete focus, no palette, or a
    // focus cell that is not dynamic or not editable.
    if (!view->BeginEdit(editor)) {
        Fail("Данная ячейка не вводится");
        return false;
    }
    return true;
}
