/*
 * Answers a COM host's calls to the Tavra control by turning dispatch ids and variants into calls
 * on the sheet document, the control port and the print job. Two type tables give the members and
 * events with their ids. Call takes a resolved member, refuses it when the window it needs is
 * gone, and passes it to Property, SetProperty or Method. Work that needs the window's device
 * context runs inside a DeviceScope, and events for the host are fired through the event sink.
 * Refusals made here become the document's error text, while the COM result stays kOk.
 */
#include "controls/tavra/com/TavraDispatch.h"

#include <cstdio>

#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/document/SheetDocument.h"
#include "controls/tavra/draw/PrintJob.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf16.h"

using platform::com::HResult;
using platform::com::MemberInfo;
using platform::com::TypeInfo;
using platform::com::VarType;
using platform::com::Variant;

namespace {

// Short names for the two type tables below, where each row then fits the width of the page.
constexpr VarType I2 = VarType::I2, I4 = VarType::I4, B = VarType::Bool, S = VarType::Bstr, V = VarType::Void;

// A property row has no parameters, and its type is that of the value read or written. It is
// writable unless the fourth argument says otherwise.
MemberInfo Prop(int32_t id, const char* name, VarType type, bool readOnly = false) {
    return {id, name, true, type, {}, readOnly};
}
MemberInfo Meth(int32_t id, const char* name, VarType result, std::vector<platform::com::ParamInfo> params = {}) {
    return {id, name, false, result, std::move(params), false};
}

// The document's cell calls take a selector: kFocus addresses the focus cell, kCurrent the current
// cell that the Cell* members work on.
constexpr int kFocus = CSheetDocument::kSelectFocus;
constexpr int kCurrent = CSheetDocument::kSelectCurrent;

// Low and High split a packed position into signed halves: 327683 (0x00050003) gives 3 and 5. A
// packed -1 gives -1 and -1, the same values SetProperty passes for the parts of ActivateSheet it
// is not setting.
int16_t Low(int32_t v) { return int16_t(uint32_t(v) & 0xFFFF); }
int16_t High(int32_t v) { return int16_t(uint32_t(v) >> 16); }
// The low half goes through uint16_t so that a negative one is not sign-extended over the high
// half: Pack(2, -1) is 0x0002FFFF, and without the cast it would be -1. Pack(5, 3) is 327683,
// which Low and High take apart again.
int32_t Pack(int16_t high, int16_t low) { return int32_t(uint32_t(uint16_t(high)) << 16 | uint16_t(low)); }
// 1-based numbers of the host to the document's 0-based ones; a number below 1
// becomes -1 so that the document reports it as out of range.
int Index(int32_t oneBased) { return oneBased > 0 ? oneBased - 1 : -1; }

// The 1251 form of a host string, one byte per character, so the length checks below count
// characters as well as bytes.
std::string Text(const Variant& v) { return platform::com::FromBstr(v.str); }
// A file path reaches the file system as the host gave it, also with
// characters that 1251 lacks (its 1251 form shows them as "?").
std::string Path(const Variant& v) { return platform::com::FromBstrPath(v.str); }

// The refusal of a sheet caption with a character that 1251 lacks (the
// spreadsheet keeps its sheet names in 1251); empty when there is none.
std::string CaptionRefusal(const Variant& caption) {
    char32_t lacking = 0;
    // The search runs on the caption as the host sent it. After conversion to 1251 the lacking
    // character would already be a "?" and could no longer be named.
    if (!platform::text::FindCharOutside1251(caption.str, lacking)) return std::string();
    char text[160];
    // %04X pads to four digits but does not cut longer codes: U+20BF keeps four digits, U+1F600
    // shows five. The text is formatted in UTF-8 and converted to 1251 as a whole on return.
    std::snprintf(text, sizeof text, "В имени листа должен отсутствовать символ U+%04X: его нет в кодовой странице 1251",
                  unsigned(lacking));
    return platform::text::Utf8ToCp1251(text);
}

// Members that take the window's device context, its client area, its editor
// or its position on the screen.
bool NeedsWindow(int32_t id, bool put, const std::vector<Variant>& args) {
    // This list must agree with SetProperty: an id whose put opens a DeviceScope belongs here.
    // Puts that only change a stored flag or text, such as 16, 20 or 24, stay allowed without a
    // window.
    if (put) {
        switch (id) {
            case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 14:
            case 15: case 17: case 18: case 19: case 22: case 23: case 28: case 29: case 30: case 31: case 32:
            case 37: case 39:
                return true;
            default:
                return false;
        }
    }
    // Reads of properties, ids 1 to 41, also come through here and fall to the default, so they
    // work without a window. The moves of the current cell (50, 56, 58) are absent because
    // MoveMember attaches the device only for focus moves.
    switch (id) {
        case 42: case 45: case 46: case 47: case 48: case 49: case 57: case 62: case 64: case 66: case 67:
        case 69: case 70: case 71: case 73: case 75:
            return true;
        // Focus2Cell ends editing and attaches the device only for a nonzero argument, so only
        // that form needs the window.
        case 63: return !args.empty() && args[0].num != 0;
        default: return false;
    }
}

}  // namespace

const TypeInfo& TavraTypeInfo() {
    // Built once, on the first call, and shared from then on. The ids here are the case labels of
    // NeedsWindow, Property, SetProperty and Method, so a new or renumbered member must be changed
    // in all of them. The order of the parameters counts too, because Method reads its arguments
    // by position.
    static const TypeInfo info(
        platform::com::Guid::From("{B1BA197E-7B39-44F0-8C85-2A3493256C98}"), "_DTavra",
        {
            Prop(1, "LvLeftTop", I4), Prop(2, "LvEnable", I2), Prop(3, "LvFocus", I4),
            Prop(4, "FocusForeColor", I2), Prop(5, "FocusText", S), Prop(6, "FocusBackColor", I2),
            Prop(7, "FocusCanEdit", B), Prop(8, "FocusId", S), Prop(9, "CellId", S), Prop(10, "CellBackColor", I2),
            Prop(11, "CellForeColor", I2), Prop(12, "CellText", S), Prop(13, "CellCanEdit", B), Prop(14, "LvId", S),
            Prop(15, "CellStrikeOut", B), Prop(16, "CanRedraw", B), Prop(17, "FocusStrikeOut", B),
            Prop(18, "CellUnderline", B), Prop(19, "FocusUnderline", B), Prop(20, "SkipRedraw", B),
            Prop(21, "Version", S), Prop(22, "CellTag", I4), Prop(23, "FocusTag", I4), Prop(24, "LvTag", S),
            Prop(25, "IsFocusPrevId", B, true), Prop(26, "FocusPrevId", S, true), Prop(27, "LvsCount", I2, true),
            Prop(28, "CellTriangle", B), Prop(29, "FocusTriangle", B), Prop(30, "FocusNumRazd", B),
            Prop(31, "CellNumRazd", B), Prop(32, "CellBisection", I2), Prop(33, "FreezeOnMouseMove", B),
            Prop(34, "ActiveLvIndex", I4, true), Prop(35, "SaveXlsCount", I2, true),
            Prop(36, "XlsMaxLvCount", I4, true), Prop(37, "ViewEanKorvel", B), Prop(38, "PrintEanKorvel", B),
            Prop(39, "EanKorvelViewReplaceText", S), Prop(40, "EanKorvelPrintReplaceText", S),
            Prop(41, "CellCharacterPlaces", S, true),
            Meth(42, "Load", B, {{"psPath", S}, {"piPercent", I2}}),
            Meth(43, "GetErr", S),
            Meth(44, "Unload", B),
            Meth(45, "SetState", V, {{"piState", I2}, {"psState0Text", S}}),
            Meth(46, "LvActivate", B, {{"psId", S}, {"piLeftTop", I4}, {"piFocus", I4}, {"piEn", I2}}),
            Meth(47, "FocusMove", B, {{"piDir", I2}}),
            Meth(48, "FocusEnsureVisible", B),
            Meth(49, "LvClear", B),
            Meth(50, "CellMove", B, {{"piDir", I2}}),
            Meth(51, "PrintBegin", B, {{"pbDefault", I4}}),
            Meth(52, "LvPrint", B),
            Meth(53, "LvPrintBegin", B),
            Meth(54, "LvPrintEnd", B),
            Meth(55, "PrintEnd", B, {{"pbAbort", I4}}),
            Meth(56, "ExCellMove", B, {{"piDir", I2}, {"piTagAnd", I4}, {"piTagCompare", I4}}),
            Meth(57, "ExFocusMove", B, {{"piDir", I2}, {"piTagAnd", I4}, {"piTagCompare", I4}}),
            Meth(58, "MaskCellMove", B, {{"piDir", I2}, {"psMask", S}}),
            Meth(59, "HideEdit", V),
            Meth(60, "StartDoc", B),
            Meth(61, "EndDoc", B),
            Meth(62, "ExMaskFocusMove", B, {{"piDir", I2}, {"psMask", S}, {"piTagAnd", I4}, {"piTagCompare", I4}}),
            Meth(63, "Focus2Cell", B, {{"pbRight", I4}}),
            Meth(64, "FocusEdit", B, {{"psText", S}, {"piMask", I4}, {"psEmptyChar", S}}),
            Meth(65, "Test", V),
            Meth(66, "GetDrawAreaSize", I4, {{"pbWidth", I4}}),
            Meth(67, "SetLvScale", V, {{"piScale", I2}, {"piWidth", I4}, {"piHeight", I4}}),
            Meth(68, "GetLvScale", I2),
            Meth(69, "GetFocusRect", S, {{"piWnd", I4}}),
            Meth(70, "FocusRedraw", V),
            Meth(71, "SendMouseWheel", V, {{"piWParam", I4}, {"piLParam", I4}}),
            Meth(72, "Export2Xml", V, {{"psFile", S}}),
            Meth(73, "CellSet", B,
                 {{"piBisection", I2}, {"pbNumRazd", I4}, {"pbTriangle", I4}, {"piTag", I4}, {"pbUnderLine", I4},
                  {"pbStrikeOut", I4}, {"pbCanEdit", I4}, {"piBackColor", I2}, {"piForeColor", I2}, {"psText", S},
                  {"piMask", I2}}),
            Meth(74, "GetActiveSubLvIndex", I4, {{"piLv", I4}}),
            Meth(75, "SetActiveSubLvIndex", B, {{"piLv", I4}, {"piSubLv", I4}, {"piScale", I2}}),
            Meth(76, "SetMnRowCount", B, {{"piLv", I4}, {"psCellId", S}, {"piCount", I4}}),
            Meth(77, "Cell2Replicator", B, {{"piLv", I4}, {"psCellId", S}}),
            Meth(78, "GetMnRowCount", I4, {{"piLv", I4}, {"psCellId", S}}),
            Meth(79, "GetSubLvCount", I4, {{"piLv", I4}}),
            Meth(80, "GetSubLvForMnRow", I4, {{"piLv", I4}, {"psCellId", S}, {"piNum", I4}}),
            Meth(81, "ExportLv2Xls", B, {{"piLv", I4}, {"psCaption", S}}),
            Meth(82, "SaveXls", B),
            Meth(83, "EndExport2Xls", B),
            Meth(84, "BeginExport2Xls", B,
                 {{"psFilePath", S}, {"psProg", S}, {"psAuthor", S}, {"piMajorVer", I2}, {"piMinorVer", I2}}),
        });
    return info;
}

const TypeInfo& TavraEventsTypeInfo() {
    // The negative ids are the stock COM event numbers for a double click and a released mouse
    // button; the positive ones are the control's own.
    static const TypeInfo info(platform::com::Guid::From("{D39BB69E-D5B5-437C-AEDE-55A5761B1751}"), "_DTavraEvents",
                               {
                                   Meth(1, "OnFocusDone", V, {{"psText", S}, {"piKeyCode", I2}, {"piShift", I2}}),
                                   Meth(2, "OnFocusMove", V, {{"Button", I2}, {"Shift", I2}, {"x", I4}, {"y", I4}}),
                                   Meth(3, "OnKeyDown", V, {{"keycode", I2}, {"Shift", I2}, {"charcode", I2}}),
                                   Meth(4, "OnOutMouseWheel", V, {{"piWParam", I4}, {"piLParam", I4}}),
                                   Meth(5, "OnMouseMove", V),
                                   Meth(-601, "DblClick", V),
                                   Meth(-607, "MouseUp", V, {{"Button", I2}, {"Shift", I2}, {"x", I4}, {"y", I4}}),
                               });
    return info;
}

// The window's device context on the screen painter for one document call.
struct TavraDispatch::DeviceScope {
    // Ties the attached device to a block. The destructor detaches it on every way out, including
    // the early returns in TextPut and ColorPut, and the closing brace decides whether that
    // happens before or after an event is fired.
    explicit DeviceScope(TavraControlPort& port) : port_(port) { port_.AttachDevice(); }
    ~DeviceScope() { port_.DetachDevice(); }
    // A copy would detach the same device a second time.
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;
    TavraControlPort& port_;
};

TavraDispatch::TavraDispatch(CSheetDocument& document, TavraControlPort& port, TavraEventSink& events)
    : doc_(document), port_(port), events_(events) {}

TavraDispatch::~TavraDispatch() = default;

// Messages are literals in UTF-8 here, while the document keeps its error text in 1251, so each
// one is converted on the way. The host reads the text through GetErr.
void TavraDispatch::Fail(const char* utf8) { doc_.SetErrorText(platform::text::Utf8ToCp1251(utf8)); }

// Called before an operation that may move the focus, change the sheet or redraw it, so that no
// editor stays over a cell that is no longer there. The host gets OnFocusDone only if an editor
// was really open, so a repeated call fires nothing.
void TavraDispatch::EndEditing() {
    if (port_.Editor().HideIfShown()) events_.FireFocusDone(std::string(), 26, 0);
}

// The move comes from a program call and not from the mouse, so the button and both coordinates
// are 0; only the shift state is real.
void TavraDispatch::FocusMoved() { events_.FireFocusMove(0, port_.ShiftState(), 0, 0); }

// The index counts from 0 and the message from 1: index 0 is reported as parameter 1.
void TavraDispatch::BadArgument(const MemberInfo& member, int index) {
    char text[160];
    std::snprintf(text, sizeof text, "Параметр %d члена %s имеет недопустимый тип", index + 1, member.name);
    Fail(text);
}

// Expects arguments already matched to the member's row in the type table: a put needs one value,
// a method all of its parameters, since they are indexed below without a check of the count.
HResult TavraDispatch::Call(const MemberInfo& member, bool put, const std::vector<Variant>& args, Variant& result) {
    // The refusal is reported only through the error text. The call itself still succeeds and
    // result stays as the caller passed it, so a host script is not broken off by a COM error.
    if (port_.WindowLost() && NeedsWindow(member.dispid, put, args)) {
        Fail((std::string(member.name) + ": нет окна элемента").c_str());
        return platform::com::kOk;
    }
    if (member.isProperty) {
        if (put) {
            SetProperty(member.dispid, args[0]);
        } else {
            result = Property(member.dispid);
        }
        return platform::com::kOk;
    }
    Variant out = Method(member.dispid, args);
    // A void method leaves result untouched instead of storing the empty variant that Method
    // returns for it.
    if (member.type != VarType::Void) result = out;
    return platform::com::kOk;
}

// ---- Properties

Variant TavraDispatch::Property(int32_t id) {
    // The locals start as zero, false and empty because most cases below ignore the getter's
    // success flag: when a getter fails without writing its output, the host reads 0, False or an
    // empty string.
    int value = 0;
    int32_t tag = 0;
    std::string text;
    bool has = false;
    switch (id) {
        case 1:
            // With no document loaded there is no position to pack, and -1 stands for that.
            // Otherwise the row goes into the high half and the column into the low one: row 5,
            // column 3 reads as 327683.
            if (!doc_.IsLoaded()) return Variant::I4(-1);
            return Variant::I4(Pack(doc_.GetPos(CSheetDocument::kPosLeftTopRow),
                                    doc_.GetPos(CSheetDocument::kPosLeftTopColumn)));
        case 2: return Variant::I2(doc_.GetEnabled());
        case 3:
            return Variant::I4(
                Pack(doc_.GetPos(CSheetDocument::kPosFocusRow), doc_.GetPos(CSheetDocument::kPosFocusColumn)));
        // The false asks the document to read the value into the last argument; ColorPut calls the
        // same member with true to write it.
        case 4: doc_.CellTextColor(kFocus, false, value); return Variant::I2(int16_t(value));
        // The flag tells a cell that has text from one that has none; the host sees an empty
        // string for the latter.
        case 5: doc_.GetCellText(kFocus, text, has); return Variant::Text(has ? text : std::string());
        case 6: doc_.CellFillColor(kFocus, false, value); return Variant::I2(int16_t(value));
        case 7: doc_.CellCanEdit(kFocus, false, value); return Variant::Bool(value != 0);
        case 8: doc_.GetCellId(kFocus, text); return Variant::Text(text);
        case 9: doc_.GetCellId(kCurrent, text); return Variant::Text(text);
        case 10: doc_.CellFillColor(kCurrent, false, value); return Variant::I2(int16_t(value));
        case 11: doc_.CellTextColor(kCurrent, false, value); return Variant::I2(int16_t(value));
        case 12: doc_.GetCellText(kCurrent, text, has); return Variant::Text(has ? text : std::string());
        case 13: doc_.CellCanEdit(kCurrent, false, value); return Variant::Bool(value != 0);
        case 14: doc_.GetSheetId(text); return Variant::Text(text);
        case 15: doc_.GetStrikeOut(kCurrent, value); return Variant::Bool(value != 0);
        case 16: return Variant::Bool(doc_.RedrawEnabled() != 0);
        case 17: doc_.GetStrikeOut(kFocus, value); return Variant::Bool(value != 0);
        case 18: doc_.GetUnderline(kCurrent, value); return Variant::Bool(value != 0);
        case 19: doc_.GetUnderline(kFocus, value); return Variant::Bool(value != 0);
        case 20: return Variant::Bool(port_.SkipRedrawFlag() != 0);
        case 21: return Variant::Text("1.19");
        case 22: doc_.GetTag(kCurrent, tag); return Variant::I4(tag);
        case 23: doc_.GetTag(kFocus, tag); return Variant::I4(tag);
        case 24: doc_.GetSheetTag(text, has); return Variant::Text(has ? text : std::string());
        // PreviousFocus both answers whether there is a previous focus cell and fills in its id,
        // so IsFocusPrevId and FocusPrevId cannot disagree within one state.
        case 25: return Variant::Bool(port_.PreviousFocus(text));
        case 26: return Variant::Text(port_.PreviousFocus(text) ? text : std::string());
        case 27: return Variant::I2(doc_.IsLoaded() ? doc_.GetSheetCount() : int16_t(0));
        case 28: doc_.CellTriangle(kCurrent, false, value); return Variant::Bool(value != 0);
        case 29: doc_.CellTriangle(kFocus, false, value); return Variant::Bool(value != 0);
        case 30: doc_.CellDigitGrouping(kFocus, false, value); return Variant::Bool(value != 0);
        case 31: doc_.CellDigitGrouping(kCurrent, false, value); return Variant::Bool(value != 0);
        // Only the low byte is handed out, the same byte that the put of this property lets
        // through.
        case 32: doc_.CellBisection(kCurrent, false, value); return Variant::I2(int16_t(value & 0xFF));
        case 33: return Variant::Bool(port_.FreezeOnMouseMoveFlag() != 0);
        case 34: {
            int index = 0;
            // The document counts sheets from 0 and the host from 1: index 2 reads as 3. A failed
            // call or a negative index reads as 1.
            return Variant::I4(doc_.GetActiveSheetIndex(index) && index >= 0 ? index + 1 : 1);
        }
        case 35: return Variant::I2(CSheetDocument::kSaveStepCount);
        case 36: return Variant::I4(CSheetDocument::kMaxExportSheets);
        // The members hold "replace the barcode" while the properties mean "show it", hence the
        // negation here and in SetProperty.
        case 37: return Variant::Bool(!viewReplace_);
        case 38: return Variant::Bool(!printReplace_);
        case 39: return Variant::Text(viewReplaceText_);
        case 40: return Variant::Text(printReplaceText_);
        case 41:
            // The list is a C string: its count byte, the places, a terminating zero.
            if (!doc_.GetCharacterPlaces(kCurrent, text)) return Variant::Text(std::string());
            return Variant::Text(std::string(text.c_str()));
    }
    // An id that matches no property gives an empty variant and no error.
    return Variant{};
}

bool TavraDispatch::ColorPut(int selector, int value, const char* refusedUtf8, bool text) {
    DeviceScope dc(port_);
    // Valid colour numbers run from 0 to 39: 39 reaches the document, 40 and -1 are refused with
    // the caller's message and leave the cell as it was. The same bounds serve text and fill.
    if (value < 0 || value > 39) {
        Fail(refusedUtf8);
        return false;
    }
    return text ? doc_.CellTextColor(selector, true, value) : doc_.CellFillColor(selector, true, value);
}

bool TavraDispatch::TextPut(int selector, const std::string& text) {
    DeviceScope dc(port_);
    // The limit is inclusive: a text of exactly kMaxCellText bytes is written, one byte more is
    // refused and the old text stays.
    if (text.size() > size_t(kMaxCellText)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Попытка записать в динамическую ячейку текст с длиной превышающей %d",
                      kMaxCellText);
        Fail(buf);
        return false;
    }
    return doc_.SetCellText(selector, text);
}

// Serves strike-out, underline and tag alike. The value is put into all three fields and the mask
// names the one that is meant: with kPropTag and 7 the other two hold 7 as well, but the mask does
// not select them.
bool TavraDispatch::FlagPut(int selector, unsigned mask, int value) {
    DeviceScope dc(port_);
    CCellProps props;
    props.strikeOut = props.underline = value;
    props.tag = value;
    return doc_.SetCellProps(selector, props, mask);
}

void TavraDispatch::Repaint() {
    DeviceScope dc(port_);
    // Draws the whole client area at once, for changes that can show in any cell.
    doc_.Draw(port_.ClientRect());
}

// A case that ends with break goes on to SetModified at the bottom; one that ends with return
// skips it. A new case has to choose between the two on purpose.
void TavraDispatch::SetProperty(int32_t id, const Variant& v) {
    const int n = v.num;
    const bool on = n != 0;
    const Rect rect = port_.ClientRect();
    switch (id) {
        case 1: {
            EndEditing();
            DeviceScope dc(port_);
            // Only the top left cell is given, low half (column) before high half (row): 327683
            // means column 3, row 5. The empty id and the -1 values fill the places of the sheet,
            // the focus and the enabled state, which this put does not set.
            doc_.ActivateSheet(rect, false, std::string(), Low(n), High(n), -1, -1, -1, port_.VerticalBar(),
                               port_.HorizontalBar());
            break;
        }
        case 2: {
            EndEditing();
            DeviceScope dc(port_);
            doc_.ActivateSheet(rect, false, std::string(), -1, -1, -1, -1, int16_t(n), port_.VerticalBar(),
                               port_.HorizontalBar());
            break;
        }
        case 3: {
            EndEditing();
            bool ok;
            {
                // The inner block detaches the device before FocusMoved runs, so the host's event
                // handler is not called in the middle of a drawing operation.
                DeviceScope dc(port_);
                ok = doc_.ActivateSheet(rect, false, std::string(), -1, -1, Low(n), High(n), -1, port_.VerticalBar(),
                                        port_.HorizontalBar());
            }
            if (ok) FocusMoved();
            break;
        }
        case 4: ColorPut(kFocus, n, "Попытка задать недопустимое значение свойству FocusForeColor", true); break;
        case 5: TextPut(kFocus, Text(v)); break;
        case 6: ColorPut(kFocus, n, "Попытка задать недопустимое значение свойству FocusBackColor", false); break;
        case 7: {
            // CellCanEdit reads and writes through the same int argument, so the flag needs a
            // variable of its own. No device is attached here, which is why ids 7 and 13 are not
            // in NeedsWindow.
            int value = on;
            doc_.CellCanEdit(kFocus, true, value);
            break;
        }
        case 8: {
            EndEditing();
            {
                DeviceScope dc(port_);
                doc_.SetCellId(kFocus, Text(v));
            }
            FocusMoved();
            break;
        }
        case 9: {
            DeviceScope dc(port_);
            doc_.SetCellId(kCurrent, Text(v));
            break;
        }
        case 10: ColorPut(kCurrent, n, "Попытка задать недопустимое значение свойству CellBackColor", false); break;
        case 11: ColorPut(kCurrent, n, "Попытка задать недопустимое значение свойству CellForeColor", true); break;
        case 12: TextPut(kCurrent, Text(v)); break;
        case 13: {
            int value = on;
            doc_.CellCanEdit(kCurrent, true, value);
            break;
        }
        case 14: {
            std::string id14 = Text(v);
            if (id14.size() >= size_t(kMaxSheetId)) return;  // ignored, not even marked modified
            // Goes the same way as the LvActivate method, including the end of editing and the
            // focus event; the -1 values leave position, focus and enabled state unset.
            Activate(id14, -1, -1, -1);
            break;
        }
        case 15: FlagPut(kCurrent, kPropStrikeOut, on); break;
        case 16: doc_.RedrawEnabled() = on; break;
        case 17: FlagPut(kFocus, kPropStrikeOut, on); break;
        case 18: FlagPut(kCurrent, kPropUnderline, on); break;
        case 19: FlagPut(kFocus, kPropUnderline, on); break;
        case 20: port_.SkipRedrawFlag() = on; break;
        case 21: return;  // the version is fixed
        case 22: FlagPut(kCurrent, kPropTag, n); break;
        case 23: FlagPut(kFocus, kPropTag, n); break;
        case 24: doc_.SetSheetTag(Text(v)); break;
        case 28:
        case 29:
        case 30:
        case 31:
        case 32: {
            DeviceScope dc(port_);
            // The bisection keeps its low byte, so 257 is stored as 1; the other four are plain
            // flags.
            int value = id == 32 ? (n & 0xFF) : on;
            // The ids do not alternate regularly: 28, 31 and 32 address the current cell, 29 and
            // 30 the focus cell.
            int selector = id == 29 || id == 30 ? kFocus : kCurrent;
            if (id == 28 || id == 29) doc_.CellTriangle(selector, true, value);
            else if (id == 32) doc_.CellBisection(selector, true, value);
            else doc_.CellDigitGrouping(selector, true, value);
            break;
        }
        case 33: port_.FreezeOnMouseMoveFlag() = on; break;
        case 37:
            // Equal values mean a change, because one is the negation of the other. With
            // viewReplace_ false the property reads True: putting True compares false with true
            // and does nothing, while putting False matches, sets the flag and repaints.
            if (viewReplace_ == on) {  // the flag is the negation of the property
                viewReplace_ = !on;
                port_.ViewBarcodeReplacement(viewReplace_, viewReplaceText_);
                Repaint();
            }
            return;
        case 38:
            // Printing has its own flag and text, so nothing on the screen changes and no repaint
            // is needed.
            printReplace_ = !on;
            ApplyPrintReplacement();
            return;
        case 39:
            viewReplaceText_ = Text(v);
            port_.ViewBarcodeReplacement(viewReplace_, viewReplaceText_);
            Repaint();
            return;
        case 40:
            printReplaceText_ = Text(v);
            ApplyPrintReplacement();
            return;
        default: return;
    }
    port_.SetModified();
}

// ---- Methods

bool TavraDispatch::Activate(const std::string& id, int32_t leftTop, int32_t focus, int16_t enabled) {
    // The length is checked before anything else, so a refused id neither closes an open editor
    // nor moves the focus. An id of exactly kMaxSheetId bytes is already too long.
    if (id.size() >= size_t(kMaxSheetId)) return false;
    EndEditing();
    bool ok;
    {
        DeviceScope dc(port_);
        ok = doc_.ActivateSheet(port_.ClientRect(), false, id, Low(leftTop), High(leftTop), Low(focus), High(focus),
                                enabled, port_.VerticalBar(), port_.HorizontalBar());
    }
    // The event is for a possible change of the focus cell: a focus was given or a sheet was
    // named. A call that only scrolls or changes the enabled state, with an empty id and focus -1,
    // stays silent. It fires after the device is detached.
    if (ok && (focus != -1 || !id.empty())) FocusMoved();
    return ok;
}

bool TavraDispatch::MoveMember(int id, int dir, const std::string& mask, int32_t tagAnd, int32_t tagCompare) {
    // Six members share this code. These three move the focus, so they end editing, draw through
    // the device and fire an event; the other three (50, 56, 58) move only the current cell and do
    // none of that.
    const bool focus = id == 47 || id == 57 || id == 62;
    if (focus) EndEditing();
    // A direction must fit in one byte, 0 to 255. Editing has already ended by now, so a focus
    // move with a wrong direction still closes the editor.
    if (dir < 0 || dir > 255) {
        switch (id) {
            case 47: Fail("Метод FocusMove был вызван с неверным параметром"); break;
            case 50: Fail("Метод CellMove был вызван с неверным параметром"); break;
            case 56: Fail("Метод ExCellMove был вызван с неверным параметром"); break;
            case 57: Fail("Метод ExFocusMove был вызван с неверным параметром"); break;
            case 58: Fail("Метод MaskCellMove был вызван с неверным параметром"); break;
            default: Fail("Метод ExtExMaskFocusMove был вызван с неверными параметрами"); break;
        }
        return false;
    }
    const Rect rect = port_.ClientRect();
    CScrollBarHolder* v = port_.VerticalBar();
    CScrollBarHolder* h = port_.HorizontalBar();
    const int selector = focus ? kFocus : kCurrent;
    bool moved = false, ok = false;
    {
        // The device is needed only for a focus move. A scope object declared inside the if would
        // detach at once, so it is held by a pointer that lives to the end of this block.
        std::unique_ptr<DeviceScope> dc;
        if (focus) dc = std::make_unique<DeviceScope>(port_);
        switch (id) {
            case 47:
            case 50: ok = doc_.Move(rect, v, h, dir, selector, moved); break;
            case 56:
            case 57: ok = doc_.MoveEx(rect, v, h, dir, selector, tagAnd, tagCompare, moved); break;
            case 58: ok = doc_.MoveMask(rect, v, h, dir, selector, mask, moved); break;
            default: ok = doc_.MoveExMask(rect, v, h, dir, selector, mask, tagAnd, tagCompare, moved); break;
        }
    }
    // The host hears of the move only when the call succeeded and the focus really changed cells,
    // not when the move found nowhere to go.
    if (focus && ok && moved) FocusMoved();
    return moved;
}

// Makes the print job at the first print member and keeps it for the later ones, because one
// printout spans several calls. The job holds pointers to the document and the print dialog, so
// both must outlive it.
CPrintJob& TavraDispatch::Job() {
    if (!printJob_) {
        printJob_ = std::make_unique<CPrintJob>(&port_.PrintDialog(), &doc_);
        // Has to follow the assignment above: without a job the function returns at once, and
        // values set before the first print call would never reach the new one.
        ApplyPrintReplacement();
    }
    return *printJob_;
}

void TavraDispatch::ApplyPrintReplacement() {
    if (!printJob_) return;  // a new job takes the values when it is made
    CDcFontTable& fonts = printJob_->PrintPainter().FontTable();
    // Flag and text are both handed over each time, although a put changes only one of them, so
    // the print fonts match the two properties after any call.
    fonts.SetReplace(printReplace_);
    fonts.SetReplaceText(printReplaceText_.c_str());
}

// The flag matters only to PrintBegin (51) and PrintEnd (55); Method passes 0 for the rest.
bool TavraDispatch::PrintMember(int id, int32_t flag) {
    // Like the document's own members, a print member leaves only its own
    // text: the job's, or the document's when a page member of it failed.
    doc_.SetErrorText(std::string());
    std::string error;
    bool ok = false;
    CPrintJob& job = Job();
    switch (id) {
        case 51: ok = job.PrintBegin(flag != 0, error); break;
        case 52: ok = job.LvPrint(error); break;
        case 53: ok = job.LvPrintBegin(error); break;
        case 54: ok = job.LvPrintEnd(error); break;
        case 55: ok = job.PrintEnd(flag != 0, error); break;
        case 60: ok = job.StartDoc(error); break;
        case 61: ok = job.EndDoc(error); break;
    }
    // A failure with an empty error is one the document has already described, and overwriting
    // would lose its text.
    if (!ok && !error.empty()) doc_.SetErrorText(error);
    return ok;
}

Variant TavraDispatch::Method(int32_t id, const std::vector<Variant>& a) {
    // The client area and the scroll bars are fetched once for all cases, before any of them ends
    // editing or attaches the device.
    const Rect rect = port_.ClientRect();
    CScrollBarHolder* vb = port_.VerticalBar();
    CScrollBarHolder* hb = port_.HorizontalBar();
    switch (id) {
        case 42: {
            DeviceScope dc(port_);
            // The file name goes through Path and not Text, so that a name with characters outside
            // 1251 still opens the right file.
            return Variant::Bool(doc_.Load(Path(a[0]), a[1].num));
        }
        case 43: return Variant::Text(doc_.GetErr());
        case 44: return Variant::Bool(doc_.Unload());
        case 45: {
            // Editing ends before the device is attached, here and in the cases below, so
            // OnFocusDone reaches the host outside the DeviceScope.
            EndEditing();
            DeviceScope dc(port_);
            doc_.SetState(rect, int16_t(a[0].num), Text(a[1]), vb, hb);
            return Variant{};
        }
        case 46: return Variant::Bool(Activate(Text(a[0]), a[1].num, a[2].num, int16_t(a[3].num)));
        case 47:
        case 50: return Variant::Bool(MoveMember(id, a[0].num, std::string(), 0, 0));
        case 56:
        case 57: return Variant::Bool(MoveMember(id, a[0].num, std::string(), a[1].num, a[2].num));
        case 58: return Variant::Bool(MoveMember(id, a[0].num, Text(a[1]), 0, 0));
        case 62: return Variant::Bool(MoveMember(id, a[0].num, Text(a[1]), a[2].num, a[3].num));
        case 48: {
            EndEditing();
            DeviceScope dc(port_);
            return Variant::Bool(doc_.EnsureFocusVisible(rect, vb, hb));
        }
        case 49: {
            EndEditing();
            DeviceScope dc(port_);
            return Variant::Bool(doc_.ClearSheet(rect));
        }
        case 51:
        case 55: return Variant::Bool(PrintMember(id, a[0].num));
        case 52:
        case 53:
        case 54:
        case 60:
        case 61: return Variant::Bool(PrintMember(id, 0));
        // Unlike EndEditing, this hides the editor without firing OnFocusDone: the host asked for
        // it and needs no notice.
        case 59: port_.Editor().HideIfShown(); return Variant{};
        case 63: {
            int result = 0;
            // The nonzero form ends editing and works with the device; the zero form does neither
            // and can run without a window, as NeedsWindow allows.
            if (a[0].num != 0) {
                EndEditing();
                DeviceScope dc(port_);
                doc_.Focus2Cell(rect, vb, hb, 1, result);
            } else {
                doc_.Focus2Cell(rect, vb, hb, 0, result);
            }
            return Variant::Bool(result != 0);
        }
        case 64: {
            CCellEditor& editor = port_.Editor();
            // A second start would discard what the user is typing, so an open editor is refused
            // before the document is touched.
            if (editor.IsShown()) {
                Fail("Ячейка уже редактируется");
                return Variant::Bool(false);
            }
            DeviceScope dc(port_);
            // The editor starts only on a visible, editable focus cell; otherwise
            // the document's text says why and the host gets false.
            if (!doc_.EnsureFocusVisible(rect, vb, hb) || !doc_.BeginEdit(editor)) return Variant::Bool(false);
            std::string empty = Text(a[2]);
            // Only the first byte of the third argument serves as the empty character: "_-" gives
            // "_". An empty argument is allowed and stays empty.
            editor.Start(Text(a[0]), a[1].num, empty.substr(0, 1));
            return Variant::Bool(true);
        }
        case 65: return Variant{};
        // Nonzero asks for the width, zero for the height: a client area of 640 by 480 gives 640
        // or 480.
        case 66: return Variant::I4(a[0].num != 0 ? rect.right - rect.left : rect.bottom - rect.top);
        case 67: {
            EndEditing();
            const int scale = a[0].num;
            // The host's width and height count only for a scale up to 9 with at least one of them
            // not -1: scale 5 with 800 and 600 gives the area 0,0,800,600. With a scale of 100, or
            // with -1 for both, the client area is used.
            Rect area = scale > 9 || (a[1].num == -1 && a[2].num == -1) ? rect : Rect{0, 0, a[1].num, a[2].num};
            {
                DeviceScope dc(port_);
                doc_.SetScale(area, scale);
            }
            // Methods do not pass the end of SetProperty, so one that changes the control's saved
            // state has to mark it modified itself.
            port_.SetModified();
            return Variant{};
        }
        case 68: return Variant::I2(doc_.GetScale());
        case 69: {
            Rect focus;
            if (!doc_.GetFocusRect(focus)) return Variant::Text(std::string());
            Rect r = port_.MapToWindow(a[0].num, focus);
            char buf[64];
            // The buffer is ample: four numbers of at most 11 characters, three commas and the
            // final zero make 48. With no focus rectangle the host gets an empty string instead.
            std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
            return Variant::Text(buf);
        }
        case 70: {
            Rect focus;
            if (doc_.GetFocusRect(focus)) {
                DeviceScope dc(port_);
                doc_.Draw(focus);
            }
            return Variant{};
        }
        case 71:
            // The arguments are those of the WM_MOUSEWHEEL message, whose high word is the signed
            // wheel movement: 7864320 gives 120 and steps one way, a negative high word steps the
            // other. The second argument is not used.
            port_.WheelStep(High(a[0].num) > 0);
            return Variant{};
        case 72: return Variant{};
        case 73: {
            // The mask arrives as a signed 16-bit number. Without the step through uint16_t a mask
            // with its top bit set would gain sixteen more bits: -32768 must become 0x8000, not
            // 0xFFFF8000.
            const unsigned mask = unsigned(uint16_t(a[10].num));
            std::string text = Text(a[9]);
            // The length matters only when the mask selects the text. The check comes before the
            // document call, so a text that is too long changes none of the other properties
            // either.
            if ((mask & kPropText) && text.size() > size_t(kMaxCellText)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "Длина текста не должна превышать %d", kMaxCellText);
                Fail(buf);
                return Variant::Bool(false);
            }
            CCellProps p;
            // All fields are filled in the order of the parameters in the type table, and the mask
            // tells the document which of them to apply.
            p.bisection = a[0].num;
            p.digitGrouping = a[1].num != 0;
            p.triangle = a[2].num != 0;
            p.tag = a[3].num;
            p.underline = a[4].num != 0;
            p.strikeOut = a[5].num != 0;
            p.editable = a[6].num != 0;
            p.fillColor = a[7].num;
            p.textColor = a[8].num;
            p.text = std::move(text);
            DeviceScope dc(port_);
            return Variant::Bool(doc_.SetCellProps(kCurrent, p, mask));
        }
        case 74: {
            int sub = 0;
            // Host numbers are turned with Index on the way in and raised by 1 on the way out:
            // sub-sheet 2 of the document is 3 for the host. A failure gives 1, as do the other
            // number getters below.
            return Variant::I4(doc_.GetActiveSubSheet(Index(a[0].num), sub) ? sub + 1 : 1);
        }
        case 75: {
            bool ok;
            {
                // The block ends the device's use before the control is marked modified.
                DeviceScope dc(port_);
                ok = doc_.SetActiveSubSheet(Index(a[0].num), Index(a[1].num), a[2].num, rect, vb, hb);
            }
            port_.SetModified();
            return Variant::Bool(ok);
        }
        case 76: return Variant::Bool(doc_.SetReplicatedRowCount(Index(a[0].num), Text(a[1]), a[2].num));
        case 77: return Variant::Bool(doc_.MakeReplicator(Index(a[0].num), Text(a[1])));
        case 78: {
            int count = 0;
            return Variant::I4(doc_.GetReplicatedRowCount(Index(a[0].num), Text(a[1]), count) ? count : 1);
        }
        case 79: {
            int count = 0;
            return Variant::I4(doc_.GetSubSheetCount(Index(a[0].num), count) ? count : 1);
        }
        case 80: {
            int sub = 0;
            // The row number counts from 1 for the host as well, so it passes through Index like
            // the sheet number; a 0 becomes -1.
            return Variant::I4(doc_.GetSubSheetForRow(Index(a[0].num), Text(a[1]), Index(a[2].num), sub) ? sub + 1 : 1);
        }
        // The document gets the caption in 1251 together with the ready refusal text, since the
        // converted caption alone no longer shows which character was lost.
        case 81: return Variant::Bool(doc_.ExportSheet(Index(a[0].num), Text(a[1]), CaptionRefusal(a[1])));
        case 82: return Variant::Bool(doc_.SaveExportStep());
        case 83: return Variant::Bool(doc_.EndExport());
        // Only the file path keeps its characters through Path; the program and author names go in
        // as 1251 text.
        case 84:
            return Variant::Bool(doc_.BeginExport(Path(a[0]), Text(a[1]), Text(a[2]), uint16_t(a[4].num),
                                                  uint16_t(a[3].num)));
    }
    return Variant{};
}
