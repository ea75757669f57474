// The document driven through its API over the template fixtures: loading,
// states and their texts, sheet activation, the focus, cell properties, scale,
// replicated rows, and every in-band failure with its text.
#include <gtest/gtest.h>

#include <functional>

#include "DocHarness.h"
#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/model/SheetFocus.h"
#include "tavra_view/FakeEditWindow.h"

namespace {

using Rect = platform::gdi::Rect;
// The int selectors passed to the cell calls: kFocus addresses the focused cell and kCurrent the
// current cell. The two move independently, which the tests below use to keep one on a field and
// the other on a static cell.
constexpr int kFocus = CSheetDocument::kSelectFocus;
constexpr int kCurrent = CSheetDocument::kSelectCurrent;

// A call whose neutral answer the table expects, and the text it leaves.
struct Call {
    const char* name;
    // The callable makes the request itself and also checks that output arguments were reset. The
    // tables capture test locals by reference, so a table must not outlive the test body that
    // builds it.
    std::function<bool(DocHarness&)> refused;  // true when the result is the refusal's neutral value
    const char* text;
};

// Runs a refusal table in row order against one harness. Rows share the document and the captured
// variables, so a row sees whatever the rows before it left behind.
void RunCalls(DocHarness& h, const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        // A stale text first: every refusal leaves its own.
        h.doc.GetSheetCount();
        // The request has to run before its text is read, because the text belongs to the last
        // call. With no template loaded, the count call just made leaves "Отсутвует загруженный
        // документ", so a refusal that wrote nothing would show that text instead of its own.
        EXPECT_TRUE(c.refused(h));
        EXPECT_EQ(h.Err(), c.text);
        // The limit is checked on the string the document itself returns, not on the harness's
        // h.Err().
        EXPECT_LE(h.doc.GetErr().size(), CSheetDocument::kMaxErrorText);
    }
}

// Nothing is loaded in this harness, so each row has to be turned away for the missing template
// alone. The arguments are mostly plausible ones, and null scroll bars are passed in several rows
// because the refusal must not depend on them.
TEST(SheetDocument, EveryRequestWithoutATemplateFailsWithItsText) {
    DocHarness h;
    // The explicit return type keeps this a reference to the harness's client rectangle; a plain
    // auto result would return a copy.
    auto R = [&](DocHarness& d) -> const Rect& { return d.client; };
    std::string s;
    // Seven is just a value that differs from the neutral 0. Rows that expect an output to be
    // cleared set it to 7 first, so a call that leaves the argument untouched fails the row.
    int v = 7;
    int32_t t = 7;
    // The first Move row relies on b starting as true. The call must turn it false, so the later
    // move rows set it back to true themselves before calling.
    bool b = true, has = true;
    // This editor is never given a window through Create; here BeginEdit only has to be refused.
    CCellEditor editor;
    const std::vector<Call> calls = {
        {"GetPos", [&](DocHarness& d) { return d.doc.GetPos(0) == -1; },
         "Попытка выполнить GetPos при отсутствии загруженного документа"},
        {"GetEnabled", [&](DocHarness& d) { return d.doc.GetEnabled() == -1; },
         "Попытка выполнить GetEn при отсутствии загруженного документа"},
        {"Move", [&](DocHarness& d) { return !d.doc.Move(R(d), &d.vertical, &d.horizontal, kMoveRight, kFocus, b) && !b; },
         "Попытка выполнить CellMove при отсутствии загруженного документа"},
        {"MoveEx",
         [&](DocHarness& d) { b = true; return !d.doc.MoveEx(R(d), nullptr, nullptr, kFilterNext, kFocus, 1, 1, b) && !b; },
         "Попытка выполнить ExCellMove при отсутствии загруженного документа"},
        {"MoveMask",
         [&](DocHarness& d) { b = true; return !d.doc.MoveMask(R(d), nullptr, nullptr, kMaskNext, kFocus, "*", b) && !b; },
         "Попытка выполнить MaskCellMove при отсутствии загруженного документа"},
        {"MoveExMask",
         [&](DocHarness& d) {
             // The previous row left b false, so without this the !b check would pass even if the
             // call ignored its output.
             b = true;
             return !d.doc.MoveExMask(R(d), nullptr, nullptr, kMaskNext, kFocus, "*", 1, 1, b) && !b;
         },
         "Попытка выполнить ExMaskCellMove при отсутствии загруженного документа"},
        {"GetCellId", [&](DocHarness& d) { s = "x"; return !d.doc.GetCellId(kFocus, s) && s.empty(); },
         "Попытка получить идентфикатор ячейки при отсутствии загруженного документа"},
        {"SetCellId", [&](DocHarness& d) { return !d.doc.SetCellId(kFocus, "INN"); }, "Шаблон не загружен"},
        {"SetCellText", [&](DocHarness& d) { return !d.doc.SetCellText(kFocus, "1"); },
         "Попытка выполнить CellSetText при отсутствии загруженного документа"},
        {"GetCellText", [&](DocHarness& d) { s = "x"; return !d.doc.GetCellText(kFocus, s, has) && s.empty() && !has; },
         "Попытка выполнить CellGetText при отсутствии загруженного документа"},
        {"text colour get", [&](DocHarness& d) { v = 7; return !d.doc.CellTextColor(kFocus, false, v) && v == 0; },
         "Попытка выполнить CellSetGetForeColor при отсутствии загруженного документа"},
        {"text colour set", [&](DocHarness& d) { v = 1; return !d.doc.CellTextColor(kFocus, true, v); },
         "Попытка выполнить CellSetGetForeColor при отсутствии загруженного документа"},
        {"fill colour", [&](DocHarness& d) { v = 7; return !d.doc.CellFillColor(kFocus, false, v) && v == 0; },
         "Попытка выполнить CellSetGetBackColor при отсутствии загруженного документа"},
        {"can-edit", [&](DocHarness& d) { v = 1; return !d.doc.CellCanEdit(kFocus, true, v); },
         "Попытка выполнить CellSetGetCanEdit при отсутствии загруженного документа"},
        {"triangle", [&](DocHarness& d) { v = 7; return !d.doc.CellTriangle(kFocus, false, v) && v == 0; },
         "Попытка выполнить CellSetGetTriangle при отсутствии загруженного документа"},
        {"digit grouping", [&](DocHarness& d) { v = 7; return !d.doc.CellDigitGrouping(kFocus, false, v) && v == 0; },
         "Попытка выполнить CellSetGetNumRazd при отсутствии загруженного документа"},
        {"bisection", [&](DocHarness& d) { v = 1; return !d.doc.CellBisection(kFocus, true, v); },
         "Попытка выполнить CellSetGetBisection при отсутствии загруженного документа"},
        {"strike-out", [&](DocHarness& d) { v = 7; return !d.doc.GetStrikeOut(kFocus, v) && v == 0; },
         "Попытка получить свойство \"Зачеркнутый\" при отсутствии загруженного документа"},
        {"underline", [&](DocHarness& d) { v = 7; return !d.doc.GetUnderline(kFocus, v) && v == 0; },
         "Попытка получить свойство \"Подчеркнутый\" при отсутствии загруженного документа"},
        {"tag", [&](DocHarness& d) { t = 7; return !d.doc.GetTag(kFocus, t) && t == 0; },
         "Попытка получить свойство \"Тег\" при отсутствии загруженного документа"},
        {"SetCellProps", [&](DocHarness& d) { return !d.doc.SetCellProps(kFocus, CCellProps{}, 0); }, "Шаблон не загружен"},
        {"SetScale", [&](DocHarness& d) { return !d.doc.SetScale(R(d), 100); },
         "Попытка выполнить SetLvScale при отсутствии загруженного документа"},
        {"GetScale", [&](DocHarness& d) { return d.doc.GetScale() == 0; },
         "Попытка выполнить GetLvScale при отсутствии загруженного документа"},
        {"BeginEdit", [&](DocHarness& d) { return !d.doc.BeginEdit(editor); },
         "Попытка выполнить редактирование при отсутствии загруженного документа"},
        {"ClearSheet", [&](DocHarness& d) { return !d.doc.ClearSheet(R(d)); },
         "Попытка выполнить очистку листа при отсутствии загруженного документа"},
        {"GetSheetId", [&](DocHarness& d) { return !d.doc.GetSheetId(s); },
         "Попытка выполнить LvGetId при отсутствии загруженного документа"},
        {"CanDblClick", [&](DocHarness& d) { v = 7; return !d.doc.CanDblClick(v) && v == 0; },
         "Попытка выполнить CanDblClick при отсутствии загруженного документа"},
        {"PrintPageBegin", [&](DocHarness& d) { return !d.doc.PrintPageBegin(&d.grid, nullptr); }, "Шаблон не загружен"},
        {"PrintPage", [&](DocHarness& d) { return !d.doc.PrintPage(&d.grid); }, "Шаблон не загружен"},
        {"PrintPageEnd", [&](DocHarness& d) { return !d.doc.PrintPageEnd(&d.grid); }, "Шаблон не загружен"},
        {"SetSheetTag", [&](DocHarness& d) { return !d.doc.SetSheetTag("t"); },
         "Попытка выполнить LvSetTag при отсутствии загруженного документа"},
        {"GetSheetTag", [&](DocHarness& d) { return !d.doc.GetSheetTag(s, has) && !has; },
         "Попытка выполнить LvGetTag при отсутствии загруженного документа"},
        {"GetSheetCount", [&](DocHarness& d) { return d.doc.GetSheetCount() == 0; }, "Отсутвует загруженный документ"},
        {"Focus2Cell", [&](DocHarness& d) { v = 7; return !d.doc.Focus2Cell(R(d), nullptr, nullptr, 1, v) && v == 0; },
         "Попытка выполнить Focus2Cell при отсутствии загруженного документа"},
        {"ActivateSheet", [&](DocHarness& d) { return !d.Activate("FIELDS"); },
         "Попытка активизировать лист при отсутствии загруженного документа"},
        {"GetActiveSheetIndex", [&](DocHarness& d) { return !d.doc.GetActiveSheetIndex(v); }, "Шаблон не загружен"},
        {"GetCharacterPlaces", [&](DocHarness& d) { return !d.doc.GetCharacterPlaces(kFocus, s); }, "Шаблон не загружен"},
        {"SetReplicatedRowCount", [&](DocHarness& d) { return !d.doc.SetReplicatedRowCount(0, "A", 2); },
         "Шаблон не загружен"},
        {"MakeReplicator", [&](DocHarness& d) { return !d.doc.MakeReplicator(0, "A"); }, "Шаблон не загружен"},
        {"GetReplicatedRowCount", [&](DocHarness& d) { return !d.doc.GetReplicatedRowCount(0, "A", v); },
         "Шаблон не загружен"},
        {"GetSubSheetCount", [&](DocHarness& d) { return !d.doc.GetSubSheetCount(0, v); }, "Шаблон не загружен"},
        {"GetSubSheetForRow", [&](DocHarness& d) { return !d.doc.GetSubSheetForRow(0, "A", 0, v); },
         "Шаблон не загружен"},
        {"SetActiveSubSheet",
         [&](DocHarness& d) { return !d.doc.SetActiveSubSheet(0, 0, 100, R(d), nullptr, nullptr); }, "Шаблон не загружен"},
        {"GetActiveSubSheet", [&](DocHarness& d) { return !d.doc.GetActiveSubSheet(0, v); }, "Шаблон не загружен"},
        {"BeginExport", [&](DocHarness& d) { return !d.doc.BeginExport("x.xls", "p", "a", 0, 1); }, "Шаблон не загружен"},
        {"ExportSheet", [&](DocHarness& d) { return !d.doc.ExportSheet(0, "A"); }, "Шаблон не загружен"},
        {"SaveExportStep", [&](DocHarness& d) { return !d.doc.SaveExportStep(); }, "Шаблон не загружен"},
        {"EndExport", [&](DocHarness& d) { return !d.doc.EndExport(); }, "Шаблон не загружен"},
    };
    RunCalls(h, calls);
    // Quiet ones: no text, a neutral answer.
    Rect focus;
    // These calls return false without a message of their own. The last table row left "Шаблон не
    // загружен" behind, so the empty text expected at the end also shows that it has been cleared
    // by then.
    EXPECT_FALSE(h.doc.GetFocusRect(focus));
    EXPECT_FALSE(h.doc.MoveFocusToPoint(10, 10));
    // Unloading when nothing is loaded counts as success, unlike the other requests made on an
    // empty document.
    EXPECT_TRUE(h.doc.Unload());
    EXPECT_EQ(h.Err(), "");
}

TEST(SheetDocument, LoadAndUnload) {
    DocHarness h;
    struct Case {
        const char* name;
        // The path is relative to the test data; the harness's Load takes it in this form, while
        // the document's own Load is given a full path further down.
        std::string file;
        int scale;
        bool ok;
        std::string text;
    };
    // The refusal quotes the full path rather than the relative one, so the expected text has to
    // be built from DocumentData.
    const std::string missing = DocumentData("tavra_document/missing.txt");
    // The accepted scales run from 10 to 400 inclusive: 9 and 401 are the nearest refused values,
    // and 10 and 400 are loaded to show that the limits themselves are allowed.
    const Case cases[] = {
        {"the fixture", "tavra_document/document.txt", 100, true, ""},
        {"scale 9", "tavra_document/document.txt", 9, false, "Попытка загрузить документ с неверным масштабом"},
        {"scale 401", "tavra_document/document.txt", 401, false, "Попытка загрузить документ с неверным масштабом"},
        {"smallest scale", "tavra/sample.txt", 10, true, ""},
        {"largest scale", "tavra/sample.txt", 400, true, ""},
        {"no such file", "tavra_document/missing.txt", 100, false, "Невозможно открыть файл " + missing},
        {"data line first", "tavra_document/no_tag.txt", 100, false, "Файл должен начинаться с идентификатора листа"},
        {"a sheet without its page line", "tavra_document/no_page_line.txt", 100, false,
         "В описании листа отсутствует строка параметров страницы"},
        {"a sheet without its row line", "tavra_document/no_row_line.txt", 100, false,
         "В описании листа отсутствует строка высот строк"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good document first: a failed load must not leave it behind.
        ASSERT_TRUE(h.Load("tavra/bands.txt"));
        // Two sheets confirm that the earlier document really is in place, so the IsLoaded check
        // below says something about this load and not about an empty start.
        ASSERT_EQ(h.doc.GetSheetCount(), 2);
        EXPECT_EQ(h.Load(c.file, c.scale), c.ok);
        EXPECT_EQ(h.Err(), c.text);
        // Tells the two kinds of failure apart. Scale 9 gives ok false but scaleRefused true, so
        // the old document must still be loaded; the missing file at scale 100 gives false for
        // both, so nothing may be loaded.
        const bool scaleRefused = c.scale < 10 || c.scale > 400;
        // A refused scale leaves the document as it was; any other failure unloads it.
        EXPECT_EQ(h.doc.IsLoaded(), c.ok || scaleRefused);
        // The scale is compared only after a successful load, since after a failure there is
        // either no document or the earlier one with its own scale.
        if (c.ok) {
            EXPECT_EQ(h.doc.GetScale(), c.scale);
        }
    }
    // A text longer than the error field is cut to its 255 bytes.
    const std::string longPath = DocumentData("tavra_document/") + std::string(300, 'p') + ".txt";
    // The document is called directly because longPath is already a full path. Its 300 letters
    // alone exceed the error field, so the message is certain to be cut.
    EXPECT_FALSE(h.doc.Load(longPath, 100));
    // The prefix is measured after W(), so the path's share is 255 minus the bytes the document
    // actually stores for it, not minus the length of the source literal.
    EXPECT_EQ(h.doc.GetErr(), W("Невозможно открыть файл ") + longPath.substr(0, 255 - W("Невозможно открыть файл ").size()));
    EXPECT_EQ(h.doc.GetErr().size(), 255u);

    // In a non-zero state neither load nor unload is allowed, and the document stays.
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    // State 1 is enough to block both operations; the texts name state 0 as the one they require.
    ASSERT_TRUE(h.SetState(1));
    EXPECT_FALSE(h.Load("tavra/sample.txt"));
    EXPECT_EQ(h.Err(), "Попытка загрузить файл при не установленном состоянии 0");
    EXPECT_FALSE(h.doc.Unload());
    EXPECT_EQ(h.Err(), "Попытка выгрузить файл при не установленном состоянии 0");
    // Three sheets, FIELDS, SECOND and THIRD, show that neither refused call touched the document.
    EXPECT_EQ(h.doc.GetSheetCount(), 3);
    // Going back to state 0 is what makes the following Unload succeed; the same call was refused
    // a few lines earlier.
    ASSERT_TRUE(h.SetState(0));
    EXPECT_TRUE(h.doc.Unload());
    EXPECT_FALSE(h.doc.IsLoaded());
    EXPECT_EQ(h.doc.GetSheetCount(), 0);
}

TEST(SheetDocument, StatesAndTheirText) {
    DocHarness h;
    // Without a template every state is stored as 0.
    EXPECT_TRUE(h.SetState(5));
    // SetState reported success for 5, yet the stored state is 0. A caller without a template must
    // read State() and not rely on the return value.
    EXPECT_EQ(h.doc.State(), 0);
    EXPECT_EQ(U(h.doc.StateText()), "");  // the text given with state 5 is not kept: the call asked for state 5
    // Asking for state 0 directly does store the text, even with no template loaded.
    EXPECT_TRUE(h.SetState(0, W("Нет документа")));
    EXPECT_EQ(U(h.doc.StateText()), "Нет документа");
    // 63 characters are kept, 64 leave the previous text.
    const std::string t63(63, 'a'), t64(64, 'b');
    EXPECT_TRUE(h.SetState(0, t63));
    EXPECT_EQ(h.doc.StateText(), t63);
    // The overlong text is dropped without an error: the call still returns true, and only
    // StateText() shows that the earlier text was kept.
    EXPECT_TRUE(h.SetState(0, t64));
    EXPECT_EQ(h.doc.StateText(), t63);
    // Neither text nor state changes made without a template may bring up the scroll bars.
    EXPECT_FALSE(h.vPort.shown);
    EXPECT_FALSE(h.hPort.shown);

    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    // Any non-zero state shows the document; 2 is used here where other tests use 1.
    ASSERT_TRUE(h.SetState(2));
    EXPECT_EQ(h.doc.State(), 2);
    // The first sheet is active and both bars show its grid.
    std::string id;
    ASSERT_TRUE(h.doc.GetSheetId(id));
    EXPECT_EQ(id, "FIELDS");
    // The maximum is the last index and not the count: FIELDS has 4 rows and 5 columns, which
    // gives 3 and 4.
    EXPECT_EQ(h.vertical.Maximum(), 3);
    EXPECT_EQ(h.horizontal.Maximum(), 4);
    EXPECT_TRUE(h.vPort.shown);
    EXPECT_TRUE(h.hPort.shown);
    int flag = 0;
    // The return value says whether the question could be answered, and the answer itself comes
    // back in flag. It is 1 here because the state is non-zero and the sheet is enabled.
    ASSERT_TRUE(h.doc.CanDblClick(flag));
    EXPECT_EQ(flag, 1);
    // State 0 hides the bars and turns double-clicks off although the template stays loaded, so
    // CanDblClick still returns true while its flag drops to 0.
    ASSERT_TRUE(h.SetState(0, W("Ожидание")));
    EXPECT_FALSE(h.vPort.shown);
    ASSERT_TRUE(h.doc.CanDblClick(flag));
    EXPECT_EQ(flag, 0);
}

TEST(SheetDocument, ATemplateWithoutSheetsLoadsButShowsNothing) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/fonts_only.txt"));
    EXPECT_EQ(h.doc.GetSheetCount(), 0);
    // Here the non-zero state is refused with a text, whereas with no template at all the same
    // request succeeds and stores 0.
    EXPECT_FALSE(h.SetState(1));
    EXPECT_EQ(h.Err(), "Документ не содержит листов");
    EXPECT_EQ(h.doc.State(), 0);
    // With no sheet to ask, -1 is the answer; it cannot be mistaken for a position, since valid
    // ones start at 0.
    EXPECT_EQ(h.doc.GetPos(0), -1);
    EXPECT_EQ(h.Err(), "Документ не содержит листов");
    std::string id;
    EXPECT_FALSE(h.doc.GetSheetId(id));
    // Unload is allowed because the refused SetState left the state at 0.
    EXPECT_TRUE(h.doc.Unload());
}

TEST(SheetDocument, ActivatingSheets) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    struct Case {
        const char* name;
        // Either a sheet identifier or a one-byte command: \x01 goes to the first sheet, \x02 to
        // the previous and \x03 to the next. An empty string stays on the active sheet.
        std::string id;
        bool ok;
        const char* text;
        const char* active;  // after the call
    };
    // The rows form one walk, each starting from the sheet the row before it left active.
    // Reordering or inserting a row changes what the later ones must expect.
    const Case cases[] = {
        {"previous of the first", "\x02", false, "Невозможно перейти на предыдущий лист", "FIELDS"},
        {"next", "\x03", true, "", "SECOND"},
        {"next again", "\x03", true, "", "THIRD"},
        {"next of the last", "\x03", false, "Невозможно перейти на следующий лист", "THIRD"},
        {"previous", "\x02", true, "", "SECOND"},
        {"first", "\x01", true, "", "FIELDS"},
        {"by identifier", "THIRD", true, "", "THIRD"},
        {"identifiers are case-sensitive", "third", false, "Лист с указанным идентификатором отсутствует", "THIRD"},
        {"empty keeps the active sheet", "", true, "", "THIRD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.Activate(c.id), c.ok);
        // Read before GetSheetId is called, because the text belongs to the most recent request.
        EXPECT_EQ(h.Err(), c.text);
        std::string id;
        ASSERT_TRUE(h.doc.GetSheetId(id));
        // After a refusal the active sheet must be the one from the previous row, so a failed step
        // never leaves the document between sheets.
        EXPECT_EQ(id, c.active);
    }
    int index = -1;
    ASSERT_TRUE(h.doc.GetActiveSheetIndex(index));
    // Sheet indexes start at 0 in template order: FIELDS 0, SECOND 1, THIRD 2.
    EXPECT_EQ(index, 2);
    // Switching refreshes the bars: THIRD has one row and two columns.
    EXPECT_EQ(h.vertical.Maximum(), 0);
    EXPECT_EQ(h.horizontal.Maximum(), 1);
}

TEST(SheetDocument, PositionsEnabledFlagAndTheFocus) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    struct Case {
        const char* name;
        // Arguments go column first, then row, and -1 leaves that position alone. The expected
        // positions below go row first, so focus column 3, row 2 is written 3, 2 here and read
        // back as 2, 3.
        int16_t ltCol, ltRow, fCol, fRow;
        bool ok;
        const char* text;
        // The array index is the selector given to GetPos, so the order of these four numbers is
        // fixed.
        int pos[4];  // after: left-top row, left-top column, focus row, focus column
    };
    // FIELDS has columns 0 to 4 and rows 0 to 3, so column 5 and row 4 are the first values
    // outside. The rows are cumulative: positions set by one stay in force for the next, until the
    // last row returns everything to 0.
    const Case cases[] = {
        {"focus", -1, -1, 3, 2, true, "", {0, 0, 2, 3}},
        {"left-top", 1, 2, -1, -1, true, "", {2, 1, 2, 3}},
        {"left-top column outside", 5, -1, -1, -1, false,
         "Попытка установить колонку левого верхнего угла в недопустимую позицию", {2, 1, 2, 3}},
        {"left-top row outside", -1, 4, -1, -1, false,
         "Попытка установить строку левого верхнего угла в недопустимую позицию", {2, 1, 2, 3}},
        {"focus column outside", -1, -1, 9, -1, false, "Попытка установить колонку фокуса в недопустимую позицию",
         {2, 1, 2, 3}},
        {"focus row outside", -1, -1, -1, 4, false, "Попытка установить строку фокуса в недопустимую позицию",
         {2, 1, 2, 3}},
        // Positions set before a refusal stay.
        {"column set, row refused", 0, 7, -1, -1, false,
         "Попытка установить строку левого верхнего угла в недопустимую позицию", {2, 0, 2, 3}},
        {"back to the start", 0, 0, 0, 0, true, "", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty identifier keeps FIELDS active, so the call only applies the positions.
        EXPECT_EQ(h.Activate("", c.ltCol, c.ltRow, c.fCol, c.fRow), c.ok);
        EXPECT_EQ(h.Err(), c.text);
        for (int sel = 0; sel < 4; ++sel) EXPECT_EQ(h.doc.GetPos(sel), c.pos[sel]) << "selector " << sel;
    }

    // Moves of the focus scroll it into view; the result is the sheet's answer.
    bool moved = false;
    // The focus starts at column 0, on the field INN, which takes up columns 0 to 2. One step to
    // the right therefore lands on column 3 and not on column 1.
    ASSERT_TRUE(h.doc.Move(h.client, &h.vertical, &h.horizontal, kMoveRight, kFocus, moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(h.doc.GetPos(3), 3);  // past the three places of the field INN
    ASSERT_TRUE(h.doc.Move(h.client, &h.vertical, &h.horizontal, kMoveLeft, kFocus, moved));
    // Moving left from column 3 enters INN at its start, so the result is 0 rather than 2.
    EXPECT_EQ(h.doc.GetPos(3), 0);
    // Having nowhere to go is not a failure: the call returns true and reports the lack of
    // movement through moved alone.
    ASSERT_TRUE(h.doc.Move(h.client, &h.vertical, &h.horizontal, kMoveLeft, kFocus, moved));
    EXPECT_FALSE(moved);  // nothing left of the first column
    // Current-cell moves by identifier mask, then the focus onto it.
    ASSERT_TRUE(h.doc.MoveMask(h.client, &h.vertical, &h.horizontal, kMaskFirst, kCurrent, "S*", moved));
    // The mask S* finds SUM and moves only the current cell; the focus gets there with the
    // Focus2Cell call that follows.
    EXPECT_TRUE(moved);
    int answer = 0;
    ASSERT_TRUE(h.doc.Focus2Cell(h.client, &h.vertical, &h.horizontal, 1, answer));
    // SUM lies at row 3, column 2. Selector 2 is the focus row and selector 3 the focus column.
    EXPECT_EQ(h.doc.GetPos(2), 3);
    EXPECT_EQ(h.doc.GetPos(3), 2);
    std::string id;
    ASSERT_TRUE(h.doc.GetCellId(kFocus, id));
    EXPECT_EQ(id, "SUM");
    // By identifier; an unknown one keeps the focus and an earlier text stays untouched until then.
    ASSERT_TRUE(h.doc.SetCellId(kFocus, "DOWN"));
    // DOWN is in column 4, so the change from 2 shows that setting the identifier moved the focus.
    EXPECT_EQ(h.doc.GetPos(3), 4);
    EXPECT_FALSE(h.doc.SetCellId(kFocus, "NONE"));
    EXPECT_EQ(h.Err(), "Ид. ячейки отсутствует");
    // Still the column of DOWN: an unknown identifier is refused before the focus is moved.
    EXPECT_EQ(h.doc.GetPos(3), 4);

    // A disabled sheet refuses focus moves and says so; the current cell still moves.
    ASSERT_TRUE(h.Activate("", -1, -1, -1, -1, 0));
    // The last argument of Activate set the flag to 0, while the -1 positions left the focus on
    // DOWN for the checks that follow.
    EXPECT_EQ(h.doc.GetEnabled(), 0);
    // Set to true beforehand so that the refused move has to clear it.
    moved = true;
    EXPECT_FALSE(h.doc.Move(h.client, &h.vertical, &h.horizontal, kMoveLeft, kFocus, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(h.Err(), "Попытка выполнить FocusEnsureVisible для недоступного листа");
    // The same method with kCurrent succeeds on the disabled sheet, so the refusal depends on the
    // selector and not on the call as a whole.
    EXPECT_TRUE(h.doc.Move(h.client, &h.vertical, &h.horizontal, kMoveSheetStart, kCurrent, moved));
    EXPECT_TRUE(moved);
    // Any non-zero start will do; the refusal must reset the answer to 0.
    answer = 5;
    EXPECT_FALSE(h.doc.Focus2Cell(h.client, &h.vertical, &h.horizontal, 1, answer));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(h.Err(), "Попытка выполнить Focus2Cell для недоступного листа");
    EXPECT_FALSE(h.doc.EnsureFocusVisible(h.client, &h.vertical, &h.horizontal));
    EXPECT_EQ(h.Err(), "Попытка выполнить Scroll2VisibleFocus для недоступного листа");
    int flag = 1;
    // The state is still 1, so it is the disabled sheet that brings the flag to 0 here.
    ASSERT_TRUE(h.doc.CanDblClick(flag));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(h.doc.MoveFocusToPoint(5, 5));
    CCellEditor editor;
    // A disabled sheet gives the same text as a read-only field, so callers cannot tell the two
    // cases apart by the message.
    EXPECT_FALSE(h.doc.BeginEdit(editor));
    EXPECT_EQ(h.Err(), "Данная ячейка не вводится");
    // A disabled sheet answers that nothing may be edited.
    int canEdit = 1;
    // The focus is on DOWN, a real field, so it is the sheet's flag that makes this read fail and
    // return 0.
    EXPECT_FALSE(h.doc.CellCanEdit(kFocus, false, canEdit));
    EXPECT_EQ(canEdit, 0);
    ASSERT_TRUE(h.Activate("", -1, -1, -1, -1, 1));
    // Once the sheet is enabled again the cell reads 1, so disabling the sheet did not overwrite
    // the cell's own setting.
    EXPECT_TRUE(h.doc.CellCanEdit(kFocus, false, canEdit));
    EXPECT_EQ(canEdit, 1);
    // In state 0 nothing scrolls to the focus.
    ASSERT_TRUE(h.SetState(0));
    // The sheet is enabled by now, so the text must name state 0 and not the unavailable sheet.
    EXPECT_FALSE(h.doc.EnsureFocusVisible(h.client, &h.vertical, &h.horizontal));
    EXPECT_EQ(h.Err(), "Попытка выполнить Scroll2VisibleFocus в состоянии 0");
    EXPECT_FALSE(h.doc.BeginEdit(editor));
    EXPECT_EQ(h.Err(), "Попытка выполнить редактирование в состоянии 0");
}

// Each property pair: set through the document, read back, and the refusal on a static cell.
TEST(SheetDocument, CellPropertyPairs) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    using Pair = bool (CSheetDocument::*)(int, bool, int&);
    struct Case {
        const char* name;
        // The members share one signature: the selector, true to set or false to read, and an int
        // that is the input when setting and the output when reading.
        Pair pair;
        // Each value has to be valid for its property; the two colours are palette indexes.
        int value;
        const char* setRefused;
        const char* getRefused;
    };
    const Case cases[] = {
        {"text colour", &CSheetDocument::CellTextColor, 37, "Попытка установить цвет текста нединамической ячейки",
         "Попытка получить цвет текста у нединамической ячейки"},
        {"fill colour", &CSheetDocument::CellFillColor, 14, "Попытка установить цвет фона нединамической ячейки",
         "Попытка получить цвет фона у нединамической ячейки"},
        {"can-edit", &CSheetDocument::CellCanEdit, 0,
         "Попытка изменить свойство \"Доступно для редактирования\" нединамической ячейки",
         "Попытка получить свойство \"Доступно для редактирования\" нединамической ячейки"},
        {"triangle", &CSheetDocument::CellTriangle, 1, "Попытка установить флаг наличия треугольника нединамической ячейки",
         "Попытка получить флаг наличия треугольника у нединамической ячейки"},
        {"digit grouping", &CSheetDocument::CellDigitGrouping, 1,
         "Попытка установить признак разделения по разрядам у нединамической ячейки",
         "Попытка получить признак разделения по разрядам у нединамической ячейки"},
        {"bisection", &CSheetDocument::CellBisection, 2, "Попытка установить разделение пополам нединамической ячейки",
         "Попытка получить разделение пополам нединамической ячейки"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass left the focus on a static cell, so each pass has to return to the
        // field BIS first. The can-edit pass leaves BIS at 0, and the later passes still set their
        // properties on it, so that flag does not block these setters.
        ASSERT_TRUE(h.doc.SetCellId(kFocus, "BIS"));
        // The setter takes a non-const reference, so the constant table value is copied into a
        // variable first.
        int v = c.value;
        // The parentheses around h.doc.*c.pair are required, because a function call binds tighter
        // than the .* operator.
        ASSERT_TRUE((h.doc.*c.pair)(kFocus, true, v)) << h.Err();
        // No row uses -1, so a getter that failed to write its result would be noticed.
        v = -1;
        ASSERT_TRUE((h.doc.*c.pair)(kFocus, false, v));
        EXPECT_EQ(v, c.value);
        // A static cell: (1, 3).
        ASSERT_TRUE(h.Activate("", -1, -1, 3, 1));
        // The focus is now at row 1, column 3, given to Activate as column 3, then row 1. The
        // value is valid, so only the kind of cell can cause the refusal.
        v = c.value;
        EXPECT_FALSE((h.doc.*c.pair)(kFocus, true, v));
        EXPECT_EQ(h.Err(), c.setRefused);
        // The refused read must also clear the output, so it starts from a value other than 0.
        v = 9;
        EXPECT_FALSE((h.doc.*c.pair)(kFocus, false, v));
        EXPECT_EQ(v, 0);
        EXPECT_EQ(h.Err(), c.getRefused);
    }
    // The getters of the flags set only through the combined setter.
    ASSERT_TRUE(h.doc.SetCellId(kCurrent, "SUM"));
    // The current cell is now SUM while the focus stays on the static cell. The remaining checks
    // use both: kCurrent where a field is needed and kFocus where a static cell is.
    CCellProps p;
    p.strikeOut = p.underline = 1;
    // A tag that needs more than 16 bits, to show that the whole 32-bit value survives being set
    // and read.
    p.tag = 0x7FFF0001;
    // Only the members named in the mask are applied; the rest of p keeps its defaults and must
    // not reach the cell.
    ASSERT_TRUE(h.doc.SetCellProps(kCurrent, p, kPropStrikeOut | kPropUnderline | kPropTag));
    int flag = 0;
    int32_t tag = 0;
    EXPECT_TRUE(h.doc.GetStrikeOut(kCurrent, flag) && flag == 1);
    EXPECT_TRUE(h.doc.GetUnderline(kCurrent, flag) && flag == 1);
    EXPECT_TRUE(h.doc.GetTag(kCurrent, tag) && tag == 0x7FFF0001);
    // The focus stays on the static cell: each getter refuses with its text.
    const std::vector<Call> refusals = {
        {"strike-out", [&](DocHarness& d) { flag = 3; return !d.doc.GetStrikeOut(kFocus, flag) && flag == 0; },
         "Попытка получить свойство \"Зачеркнутый\" нединамической ячейки"},
        {"underline", [&](DocHarness& d) { flag = 3; return !d.doc.GetUnderline(kFocus, flag) && flag == 0; },
         "Попытка получить свойство \"Подчеркнутый\" нединамической ячейки"},
        {"tag", [&](DocHarness& d) { tag = 3; return !d.doc.GetTag(kFocus, tag) && tag == 0; },
         "Попытка получить свойство \"Тег\" нединамической ячейки"},
        {"identifier", [&](DocHarness& d) { std::string s = "x"; return !d.doc.GetCellId(kFocus, s) && s.empty(); },
         "Попытка получить идентфикатор у нединамической ячейки"},
        {"text", [&](DocHarness& d) { return !d.doc.SetCellText(kFocus, "1"); },
         "Попытка установить текст нединамической ячейки"},
        {"places", [&](DocHarness& d) { std::string s; return !d.doc.GetCharacterPlaces(kFocus, s); },
         "Нединамическая ячейка"},
        {"combined setter", [&](DocHarness& d) { return !d.doc.SetCellProps(kFocus, CCellProps{}, kPropText); },
         "Ошибка при установке параметров"},
        {"fill outside the palette",
         [&](DocHarness& d) { CCellProps q; q.fillColor = 40; return !d.doc.SetCellProps(kCurrent, q, kPropFillColor); },
         "Недопустимый цвет заливки"},
        {"text colour outside the palette",
         [&](DocHarness& d) { CCellProps q; q.textColor = -1; return !d.doc.SetCellProps(kCurrent, q, kPropTextColor); },
         "Недопустимый цвет текста"},
        {"scale below 0", [&](DocHarness& d) { return !d.doc.SetScale(d.client, -1); }, "Неверный диапазон"},
        {"scale above 400", [&](DocHarness& d) { return !d.doc.SetScale(d.client, 401); }, "Неверный диапазон"},
        {"page members outside state 0",
         [&](DocHarness& d) { return !d.doc.PrintPageBegin(&d.grid, nullptr); }, "Необходимо установить состояние 0"},
    };
    // The document is in state 1 here, which the last row needs: PrintPageBegin is refused for the
    // state although a template is loaded.
    RunCalls(h, refusals);
    // A fill index of 40 is checked only with its mask bit; mask 0 changes nothing.
    CCellProps q;
    // Two members are filled in, one of them out of range, but neither has its mask bit set. The
    // call must succeed and apply nothing.
    q.fillColor = 40;
    q.text = "zzz";
    EXPECT_TRUE(h.doc.SetCellProps(kCurrent, q, 0));
    std::string text;
    bool has = true;
    ASSERT_TRUE(h.doc.GetCellText(kCurrent, text, has));
    // SUM still has no text, so "zzz" was ignored. The variable starts as true so that the call
    // has to clear it.
    EXPECT_FALSE(has);
}

TEST(SheetDocument, TextsAndCharacterPlaces) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    struct Case {
        const char* id;
        // Text written and text read differ when the field is too short: INN has three places, so
        // "12345" comes back as "123". The other two texts fit and return unchanged.
        std::string set;
        std::string read;
        std::string places;  // the character-places string without its closing 0
    };
    const Case cases[] = {
        {"INN", "12345", "123", std::string("\x03\x01", 2)},
        {"DOWN", "9", "9", "\x03"},
        {"BIS", "long text", "long text", "\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(h.doc.SetCellId(kFocus, c.id));
        // CellText uses one reference for both directions, so the table's constant string is
        // copied before it is passed.
        std::string v = c.set;
        ASSERT_TRUE(h.doc.CellText(kFocus, true, v));
        // Emptied so that the text compared below can only come from the read, not from what was
        // just written.
        v.clear();
        ASSERT_TRUE(h.doc.CellText(kFocus, false, v));
        EXPECT_EQ(v, c.read);
        std::string places;
        ASSERT_TRUE(h.doc.GetCharacterPlaces(kFocus, places));
        // The result carries its closing zero as part of the string. It is appended as
        // std::string(1, '\0') because adding the literal "\0" would add nothing.
        EXPECT_EQ(places, c.places + std::string(1, '\0'));
    }
    // A static text reads with its line break.
    ASSERT_TRUE(h.Activate("", -1, -1, 3, 0));
    std::string text;
    bool has = false;
    // Reading a static cell's text is allowed, although setting it is refused. The break inside
    // the text is a single \r.
    ASSERT_TRUE(h.doc.GetCellText(kFocus, text, has));
    EXPECT_TRUE(has);
    EXPECT_EQ(text, "a\rb");
    // Clearing the sheet empties every field.
    ASSERT_TRUE(h.doc.ClearSheet(h.client));
    // These are the three fields filled above, so an empty result shows that the clearing worked
    // and not that they never had a text.
    for (const char* id : {"INN", "DOWN", "BIS"}) {
        ASSERT_TRUE(h.doc.SetCellId(kFocus, id));
        ASSERT_TRUE(h.doc.GetCellText(kFocus, text, has));
        EXPECT_FALSE(has) << id;
    }
    // Sheet tags.
    ASSERT_TRUE(h.doc.GetSheetTag(text, has));
    // A sheet with no tag is a successful read with has set to false, not an error.
    EXPECT_FALSE(has);
    ASSERT_TRUE(h.doc.SetSheetTag(W("метка листа")));
    ASSERT_TRUE(h.doc.GetSheetTag(text, has));
    EXPECT_TRUE(has);
    // The tag was stored in the form W() produces, so U() turns it back before it is compared with
    // the source literal.
    EXPECT_EQ(U(text), "метка листа");
}

TEST(SheetDocument, ScaleChanges) {
    // Sets the harness's client area to the same 800 by 400 used in most rows below; SetScale
    // itself works from the rectangle it is given.
    DocHarness h(800, 400);
    // Loaded at 150, a value no row below produces, so that the untouched sheet can be told from
    // the changed one at the end.
    ASSERT_TRUE(h.Load("tavra_document/document.txt", 150));
    ASSERT_TRUE(h.SetState(1));
    EXPECT_EQ(h.doc.GetScale(), 150);
    // FIELDS: 5 columns of 40 points (200), 4 rows of 20 points (80), at 96 dpi.
    struct Case {
        const char* name;
        // A percentage, except for four special values: 0 asks for the smallest scale, 1 fits the
        // height, 2 the width and 3 both.
        int scale;
        Rect area;
        int expected;
    };
    // Fitting both takes the smaller of the two results: 375 for the height and 300 for the width
    // give 300. With a width of 534 pixels, 100 * 534 / (200 * 96 / 72) is 200.25, so the result
    // is 200.
    const Case cases[] = {
        {"percent", 200, {0, 0, 800, 400}, 200},
        {"smallest", 0, {0, 0, 800, 400}, 10},
        {"largest", 400, {0, 0, 800, 400}, 400},
        // 400 pixels of height for 80 points: 100 * 400 / (80 * 96 / 72) = 375.
        {"fit height", 1, {0, 0, 800, 400}, 375},
        // 800 pixels of width for 200 points: 300.
        {"fit width", 2, {0, 0, 800, 400}, 300},
        {"fit both", 3, {0, 0, 800, 400}, 300},
        {"fit both, narrow", 3, {0, 0, 534, 400}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(h.doc.SetScale(c.area, c.scale)) << h.Err();
        EXPECT_EQ(h.doc.GetScale(), c.expected);
        // The pixel geometry follows: a column of 40 points.
        const CSheet& s = h.doc.Sheets().Active()->Sheet();
        // Column 1 starts where column 0 ends, so its start equals one column width. At 200
        // percent that is 40 * 2 * 96 / 72, about 106.67 pixels before SheetRound.
        EXPECT_EQ(s.Columns()->ItemAt(1)->pixelStart, CSheet::SheetRound(40.0 * c.expected / 100 * 96 / 72));
    }
    // Every sheet got the load's scale; only the active one changed.
    ASSERT_TRUE(h.Activate("SECOND"));
    // SECOND still has the load's 150 after all the changes made to FIELDS, so the scale is held
    // per sheet.
    EXPECT_EQ(h.doc.GetScale(), 150);
}

TEST(SheetDocument, ReplicatedRowsAndSubSheets) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra/replicated.txt"));
    ASSERT_TRUE(h.SetState(1));
    int count = 0;
    ASSERT_TRUE(h.doc.GetSubSheetCount(0, count)) << h.Err();
    // Even before any rows are replicated the sheet counts as at least one sub-sheet.
    EXPECT_GE(count, 1);
    // The report has a single sheet, so index 1 is already missing. The rows show which calls
    // share a text: a missing sheet and a negative sub-sheet number give the same message in
    // SetActiveSubSheet.
    const std::vector<Call> calls = {
        {"count of a missing sheet", [&](DocHarness& d) { return !d.doc.GetSubSheetCount(1, count); },
         "Запрошенный лист не существует"},
        {"negative sheet", [&](DocHarness& d) { return !d.doc.SetReplicatedRowCount(-1, "X", 2); },
         "Запрошенный лист не существует"},
        {"unknown cell", [&](DocHarness& d) { return !d.doc.SetReplicatedRowCount(0, "NOSUCH", 2); },
         "Ячейка не существует или неверно задано количество"},
        {"unknown cell, get", [&](DocHarness& d) { return !d.doc.GetReplicatedRowCount(0, "NOSUCH", count); },
         "Ячейка не существует"},
        {"unknown cell, replicator", [&](DocHarness& d) { return !d.doc.MakeReplicator(0, "NOSUCH"); },
         "Ячейка не существует"},
        {"unknown cell, sub-sheet", [&](DocHarness& d) { return !d.doc.GetSubSheetForRow(0, "NOSUCH", 0, count); },
         "Ячейка не существует"},
        {"sub-sheet of a missing sheet",
         [&](DocHarness& d) { return !d.doc.SetActiveSubSheet(3, 0, 100, d.client, nullptr, nullptr); },
         "Запрошенный лист не существует или неверные параметры"},
        {"negative sub-sheet",
         [&](DocHarness& d) { return !d.doc.SetActiveSubSheet(0, -1, 100, d.client, nullptr, nullptr); },
         "Запрошенный лист не существует или неверные параметры"},
        {"active sub-sheet of a missing sheet", [&](DocHarness& d) { return !d.doc.GetActiveSubSheet(1, count); },
         "Запрошенный лист не существует или неверные параметры"},
    };
    RunCalls(h, calls);

    // The replicated band of the report: 40 repetitions over several sub-sheets.
    const std::string id = "T#1#1#0#N";
    // The identifier names the template cell of the band; the count is set, read and looked up
    // through this same identifier.
    ASSERT_TRUE(h.doc.MakeReplicator(0, id)) << h.Err();
    ASSERT_TRUE(h.doc.SetReplicatedRowCount(0, id, 40)) << h.Err();
    ASSERT_TRUE(h.doc.GetReplicatedRowCount(0, id, count));
    EXPECT_EQ(count, 40);
    int subSheets = 0;
    ASSERT_TRUE(h.doc.GetSubSheetCount(0, subSheets));
    // Forty rows must not fit on one sub-sheet, otherwise the switch to the last one below would
    // test nothing.
    EXPECT_GE(subSheets, 2);
    int last = -1;
    // Row numbers start at 0 here, so 39 is the fortieth repetition, and it must fall on the last
    // sub-sheet, whose index is the count minus one.
    ASSERT_TRUE(h.doc.GetSubSheetForRow(0, id, 39, last));
    EXPECT_EQ(last, subSheets - 1);
    ASSERT_TRUE(h.doc.SetActiveSubSheet(0, last, 100, h.client, &h.vertical, &h.horizontal)) << h.Err();
    int active = -1;
    ASSERT_TRUE(h.doc.GetActiveSubSheet(0, active));
    EXPECT_EQ(active, last);
    // The bars follow the rows of the sub-sheet now in the sheet.
    EXPECT_EQ(h.vertical.Maximum(), h.doc.Sheets().Active()->Sheet().rowCount - 1);
    // The row of the 40th repetition is on the sheet, numbered.
    CCellPos found;
    // The generated identifiers count from 1: the 0 in the template's fourth part becomes 40 for
    // the row that GetSubSheetForRow calls 39.
    EXPECT_TRUE(h.doc.Sheets().Active()->Sheet().FindById("T#1#1#40#N", found));
    // Asking again for the active sub-sheet changes nothing; an unknown one leaves the sheet's text.
    EXPECT_TRUE(h.doc.SetActiveSubSheet(0, last, 100, h.client, &h.vertical, &h.horizontal));
    // The sheet exists and the number is not negative, so this refusal has a different text from
    // the one for -1 in the table above.
    EXPECT_FALSE(h.doc.SetActiveSubSheet(0, subSheets + 5, 100, h.client, &h.vertical, &h.horizontal));
    EXPECT_EQ(h.Err(), "Номер подлиста не существует");
    ASSERT_TRUE(h.doc.GetActiveSubSheet(0, active));
    // The refused switch leaves the last sub-sheet active.
    EXPECT_EQ(active, last);
}

}  // namespace

namespace {

TEST(SheetDocument, TheEditorGoesOverAnEditableFocusCell) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    FakeEditWindow window;
    RecordingControl control;
    CCellEditor editor;
    // The link is needed both ways: the window is given the editor here, and Create then gives the
    // editor the window and the control. Since editor is declared last it is destroyed first, so
    // neither pointer it was given dangles during its lifetime.
    window.editor = &editor;
    editor.Create(&window, &control);
    struct Case {
        const char* id;
        bool ok;
        const char* text;
    };
    // The sheet is enabled and the state is 1 for both rows, so only the cell's own setting
    // decides the outcome.
    const Case cases[] = {
        {"SUM", true, ""},
        {"RO", false, "Данная ячейка не вводится"},  // read-only field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(h.doc.SetCellId(CSheetDocument::kSelectFocus, c.id));
        // Cleared on each pass so that the rectangle compared below comes from this BeginEdit.
        window.rect = {};
        EXPECT_EQ(h.doc.BeginEdit(editor), c.ok);
        EXPECT_EQ(h.Err(), c.text);
        // A refused edit places no editor, so there is no position or colour to compare.
        if (!c.ok) continue;
        platform::gdi::Rect focus;
        ASSERT_TRUE(h.doc.GetFocusRect(focus));
        // The editor starts one pixel inside the focus rectangle at the left and top and keeps its
        // right and bottom edges: a focus of 10, 20, 50, 40 would give 11, 21, 50, 40.
        EXPECT_EQ(window.rect, (platform::gdi::Rect{focus.left + 1, focus.top + 1, focus.right, focus.bottom}));
        EXPECT_EQ(editor.BackgroundColor(), CColorPalette::Rgb(0xCC, 0xFF, 0xCC));  // the field's fill
    }
}

}  // namespace
