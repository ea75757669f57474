// The control as a host application uses it: created by its ProgID from the
// registered library, activated in place in the host's widget, driven through
// _DTavra by name only, its _DTavraEvents received by a sink on the connection
// point; keys and clicks come from QTest on the control's own widgets.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CupsServer.h"
#include "com/HostedControlFixture.h"
#include "controls/tavra/com/TavraDispatch.h"
#include "platform/com/Control.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"
#include "platform/wnd/WindowQt.h"
#include "wnd/RussianKeys.h"
#include "TestData.h"

using namespace platform::com;
using namespace hosttest;

namespace {

std::string Data(const std::string& file) {
    return TestDataDir() + "/" + file;
}

// An event's arguments as the sink writes them: each after a space, texts in
// quotes (UTF-8).
std::string SpacedArguments(const std::vector<Variant>& args) {
    std::string out;
    for (const Variant& a : args)
        out += ' ' + (a.type == VarType::Bstr ? "\"" + U(FromBstr(a.str)) + "\"" : std::to_string(a.num));
    return out;
}

Variant T(const char* utf8) { return Variant::Text(W(utf8)); }
// A string of the boundary as a host passes it, with every character it has.
Variant Wide(const std::string& utf8) { return Variant::Str(QString::fromStdString(utf8).toStdU16String()); }
Variant I2(int v) { return Variant::I2(int16_t(v)); }
Variant I4(int32_t v) { return Variant::I4(v); }

std::string Line(const char* name, std::initializer_list<long> numbers) {
    std::string line = name;
    for (long n : numbers) line += ' ' + std::to_string(n);
    return line;
}

// Runs a program's command line and gives its output.
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// Types the text into the widget, one key per character, each with the key Qt
// gives for it (a letter by its upper case, Cyrillic too).
void Type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        const Qt::Key key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

}  // namespace

// The control registered, created by ProgID and activated in a host's widget
// of 700 by 500 pixels at (0, 0, 600, 400); TMP is the test's folder.
class TavraInHost : public HostedControlFixture {
protected:
    void SetUp() override {
        HostedControlFixture::SetUp();
        const char* tmp = std::getenv("TMP");
        savedTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        ::setenv("TMP", folder_.Path().c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(Open(TAVRA_LIBRARY));
        ASSERT_EQ(reg_(), kOk);
        ASSERT_NO_FATAL_FAILURE(Create("TAVRA.TavraCtrl.1", TavraEventsTypeInfo(), SpacedArguments));
        Activate();
    }
    void TearDown() override {
        HostedControlFixture::TearDown();
        if (savedTmp_) ::setenv("TMP", savedTmp_->c_str(), 1);
        else ::unsetenv("TMP");
    }
    void Activate() {
        ASSERT_NO_FATAL_FAILURE(HostedControlFixture::Activate(QSize(700, 500), SiteRect{0, 0, 600, 400}));
        host_->setObjectName("host");
    }

    Variant Get(const char16_t* name) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, kPropertyGet, {}, &v), kOk);
        return v;
    }
    void Put(const char16_t* name, Variant value) {
        EXPECT_EQ(obj_->InvokeName(name, kPropertyPut, {std::move(value)}, nullptr), kOk);
    }
    Variant Do(const char16_t* name, std::vector<Variant> args = {}) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, kMethod, args, &v), kOk);
        return v;
    }
    std::string Text(const char16_t* property) { return U(FromBstr(Get(property).str)); }
    std::string Err() { return U(FromBstr(Do(u"GetErr").str)); }
    // Loads a fixture and shows its first sheet (state 1).
    void Load(const std::string& fixture) {
        ASSERT_TRUE(Do(u"Load", {Variant::Text(W(Data(fixture).c_str())), I2(100)}).num) << Err();
        Do(u"SetState", {I2(1), T("")});
        QApplication::processEvents();
    }
    // The events since the last call.
    std::vector<std::string> Events() {
        std::vector<std::string> out(sink_->got.begin() + long(seen_), sink_->got.end());
        seen_ = sink_->got.size();
        return out;
    }
    // The middle of the cell with the identifier in the control's client
    // coordinates, from the focus rectangle the control gives for its own
    // widget; the focus goes back where it was.
    QPoint CellPoint(const char* id) {
        const std::string before = Text(u"FocusId");
        Put(u"FocusId", T(id));
        const auto self = int32_t(uint32_t(reinterpret_cast<std::uintptr_t>(widget_)));
        const std::string rect = U(FromBstr(Do(u"GetFocusRect", {I4(self)}).str));
        int l = 0, t = 0, r = 0, b = 0;
        EXPECT_EQ(std::sscanf(rect.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << rect;
        Put(u"FocusId", T(before.c_str()));
        Events();
        return QPoint((l + r) / 2, (t + b) / 2);
    }
    QLineEdit* Editor() { return widget_ ? widget_->findChild<QLineEdit*>("cellEditor") : nullptr; }

    size_t seen_ = 0;
    std::optional<std::string> savedTmp_;
};

// The host moves the focus, opens the editor, the user types and ends with a
// key: the host receives the text, the key and the shift state; the control
// never writes the text into the cell.
TEST_F(TavraInHost, EditingInPlaceHandsTheTypedTextOver) {
    Load("tavra/sample.txt");
    struct Case {
        const char* name;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string expected;
    };
    const Case cases[] = {
        {.name = "Enter", .typed = "1250,50", .key = Qt::Key_Return, .modifiers = {},
         .expected = "OnFocusDone \"1250,50\" 13 0"},
        {.name = "Cyrillic, Tab", .typed = "Сумма", .key = Qt::Key_Tab, .modifiers = {},
         .expected = "OnFocusDone \"Сумма\" 9 0"},
        {.name = "Shift+Tab", .typed = "x", .key = Qt::Key_Tab, .modifiers = Qt::ShiftModifier,
         .expected = "OnFocusDone \"x\" 9 1"},
        {.name = "Ctrl+Enter", .typed = "y", .key = Qt::Key_Return, .modifiers = Qt::ControlModifier,
         .expected = "OnFocusDone \"y\" 13 2"},
        {.name = "Escape with nothing typed", .typed = "", .key = Qt::Key_Escape, .modifiers = {},
         .expected = "OnFocusDone \"\" 27 0"},
        {.name = "Down", .typed = "7", .key = Qt::Key_Down, .modifiers = {}, .expected = "OnFocusDone \"7\" 40 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(u"FocusId", T("FIO"));
        Events();
        // The next editable cell after FIO in row order is SUM (YEAR cannot be edited).
        ASSERT_TRUE(Do(u"FocusMove", {I2(50)}).num) << Err();
        EXPECT_EQ(Events(), std::vector<std::string>{"OnFocusMove 0 0 0 0"});
        EXPECT_EQ(Text(u"FocusId"), "SUM");
        ASSERT_TRUE(Do(u"FocusEdit", {T(""), I4(256), T("")}).num) << Err();
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), editor);
        Type(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_EQ(Events(), std::vector<std::string>{c.expected});
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Text(u"FocusText"), "");
        // The editor is closed: the next key goes where the focus is now and
        // ends no editing.
        if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, c.key, c.modifiers);
        for (const std::string& line : Events()) EXPECT_EQ(line.rfind("OnFocusDone", 0), std::string::npos) << line;
    }
}

// Another key released between the end key's press and its release cancels
// the end, as the edit window sees it; Shift and Ctrl do not, nor Alt, a
// system key the edit window's key handler never sees.
TEST_F(TavraInHost, AKeyReleasedBeforeTheEndKeyKeepsTheEditorOpen) {
    Load("tavra/sample.txt");
    struct Case {
        const char* name;
        int key;
        const char* text;
        Qt::KeyboardModifiers own;  // held at its release
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ф", 0x424, "ф", Qt::NoModifier, {}},
        {"A", Qt::Key_A, "a", Qt::NoModifier, {}},
        {"Shift", Qt::Key_Shift, "", Qt::ShiftModifier, {"OnFocusDone \"x\" 13 0"}},
        {"Ctrl", Qt::Key_Control, "", Qt::ControlModifier, {"OnFocusDone \"x\" 13 0"}},
        {"Alt", Qt::Key_Alt, "", Qt::AltModifier, {"OnFocusDone \"x\" 13 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(u"FocusId", T("SUM"));
        ASSERT_TRUE(Do(u"FocusEdit", {T("x"), I4(256), T("")}).num) << Err();
        Events();
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        QTest::keyPress(editor, Qt::Key_Return);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromUtf8(c.text));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.own, QString::fromUtf8(c.text));
        QApplication::sendEvent(editor, &release);
        QTest::keyRelease(editor, Qt::Key_Return);
        EXPECT_EQ(Events(), c.expected);
        EXPECT_EQ(editor->isVisible(), c.expected.empty());
        Do(u"HideEdit");
    }
}

// With the Russian layout on, a key on the sheet fires OnKeyDown with the
// virtual key of its place, its 1251 character and the shift state; system
// keys fire nothing.
TEST_F(TavraInHost, RussianLayoutKeysFireOnKeyDownWithTheirPlaces) {
    Load("tavra/sample.txt");
    widget_->setFocus();
    for (const wndkeys::RealKey& k : wndkeys::RussianLayoutKeys()) {
        SCOPED_TRACE(k.name);
        Events();
        wndkeys::SendKey(widget_, k, QEvent::KeyPress);
        wndkeys::SendKey(widget_, k, QEvent::KeyRelease);
        std::vector<std::string> expected;
        if (!k.system) expected.push_back(Line("OnKeyDown", {k.vk, k.shift, wndkeys::ReportedCharCode(k)}));
        EXPECT_EQ(Events(), expected);
    }
}

TEST_F(TavraInHost, APressOnACellMovesTheFocusAndReportsThePoint) {
    Load("tavra/sample.txt");
    Put(u"FocusId", T("FIO"));
    const QPoint sum = CellPoint("SUM");
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int eventButton, shift;
    };
    const Case cases[] = {
        {"left", Qt::LeftButton, {}, 1, 0},
        {"right with Shift", Qt::RightButton, Qt::ShiftModifier, 2, 1},
        {"left with Ctrl", Qt::LeftButton, Qt::ControlModifier, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(u"FocusId", T("FIO"));
        Events();
        QTest::mouseClick(widget_, c.button, c.modifiers, sum);
        EXPECT_EQ(Events(), (std::vector<std::string>{Line("OnFocusMove", {c.eventButton, c.shift, sum.x(), sum.y()}),
                                                      Line("MouseUp", {c.eventButton, c.shift, sum.x(), sum.y()})}));
        EXPECT_EQ(Text(u"FocusId"), "SUM");
        EXPECT_EQ(Get(u"IsFocusPrevId"), Variant::Bool(true));
        EXPECT_EQ(Text(u"FocusPrevId"), "FIO");
    }
    // The focus rectangle in screen coordinates is the same cell.
    const std::string screen = U(FromBstr(Do(u"GetFocusRect", {I4(0)}).str));
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(screen.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << screen;
    EXPECT_EQ(widget_->mapFromGlobal(QPoint((l + r) / 2, (t + b) / 2)), sum);
}

// Clicks that a host's handler sends to the control while an event is being
// fired are handled after the handler returns, in their order, none lost.
TEST_F(TavraInHost, ClicksSentByAHandlerArriveAfterItReturnsInOrder) {
    Load("tavra/sample.txt");
    const QPoint fio = CellPoint("FIO");
    const QPoint sum = CellPoint("SUM");
    Put(u"FocusId", T("YEAR"));
    Events();
    bool clicked = false;
    sink_->inHandler = [&](const std::string& line) {
        if (clicked || line.rfind("OnFocusMove", 0) != 0) return;
        clicked = true;
        QTest::mouseClick(widget_, Qt::LeftButton, {}, fio);
        QTest::mouseClick(widget_, Qt::RightButton, {}, sum);
        sink_->got.push_back("handler returns");
    };
    QTest::mouseClick(widget_, Qt::LeftButton, {}, sum);
    sink_->inHandler = nullptr;
    const std::vector<std::string> expected = {
        Line("OnFocusMove", {1, 0, sum.x(), sum.y()}),
        "handler returns",
        Line("OnFocusMove", {1, 0, fio.x(), fio.y()}),
        Line("MouseUp", {1, 0, fio.x(), fio.y()}),
        Line("OnFocusMove", {2, 0, sum.x(), sum.y()}),
        Line("MouseUp", {2, 0, sum.x(), sum.y()}),
        Line("MouseUp", {1, 0, sum.x(), sum.y()}),
    };
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(Text(u"FocusId"), "SUM");
}

TEST_F(TavraInHost, EveryEventReachesTheSinkWithItsArguments) {
    Load("tavra/sample.txt");
    const QPoint sum = CellPoint("SUM");
    const QPoint outside = host_->mapToGlobal(QPoint(650, 450));
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string expected;
    };
    const Case cases[] = {
        {"OnFocusDone",
         [&] {
             Do(u"FocusEdit", {T("15"), I4(256), T("")});
             QTest::keyClick(Editor(), Qt::Key_Return);
         },
         "OnFocusDone \"15\" 13 0"},
        {"OnFocusMove by a member", [&] { Put(u"FocusId", T("SUM")); }, "OnFocusMove 0 0 0 0"},
        {"OnFocusMove by a press",
         [&] {
             Put(u"FocusId", T("FIO"));
             Events();
             QTest::mousePress(widget_, Qt::LeftButton, {}, sum);
         },
         Line("OnFocusMove", {1, 0, sum.x(), sum.y()})},
        {"MouseUp", [&] { QTest::mouseRelease(widget_, Qt::LeftButton, {}, sum); },
         Line("MouseUp", {1, 0, sum.x(), sum.y()})},
        {"OnKeyDown",
         [&] {
             widget_->setFocus();
             QTest::keyClick(widget_, Qt::Key_A);
         },
         "OnKeyDown 65 0 97"},
        {"OnKeyDown with Ctrl", [&] { QTest::keyClick(widget_, Qt::Key_PageDown, Qt::ControlModifier); },
         "OnKeyDown 34 2 0"},
        {"OnOutMouseWheel",
         [&] {
             QWheelEvent wheel(widget_->mapFromGlobal(QPointF(outside)), QPointF(outside), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(widget_, &wheel);
         },
         Line("OnOutMouseWheel", {long(int32_t(uint32_t(uint16_t(-120)) << 16)),
                                  long(int32_t((uint32_t(uint16_t(outside.y())) << 16) | uint16_t(outside.x())))})},
        {"OnMouseMove",
         [&] {
             Put(u"FreezeOnMouseMove", Variant::Bool(false));
             // Two points: a move to where the mouse already is moves nothing.
             QTest::mouseMove(widget_, QPoint(30, 30));
             QTest::mouseMove(widget_, QPoint(40, 40));
         },
         "OnMouseMove"},
        {"DblClick", [&] { QTest::mouseDClick(widget_, Qt::LeftButton, {}, sum); }, "DblClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events();
        c.act();
        const std::vector<std::string> got = Events();
        EXPECT_NE(std::find(got.begin(), got.end(), c.expected), got.end())
            << "got: " << testing::PrintToString(got);
    }
    // Every event of the interface was among them.
    for (const MemberInfo& m : TavraEventsTypeInfo().Members()) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(std::any_of(sink_->got.begin(), sink_->got.end(),
                                [&](const std::string& l) { return l.rfind(std::string(m.name), 0) == 0; }));
    }
}

// All sheets of a template exported through the export members, read back by
// an independent reader: the sheet names and texts of the template and of the host.
TEST_F(TavraInHost, AllSheetsExportToAWorkbookThatReadsBack) {
    Load("tavra_document/document.txt");
    ASSERT_EQ(Get(u"LvsCount"), I2(3));
    Put(u"FocusId", T("BIS"));
    Put(u"FocusText", T("Петров"));
    const std::string xls = folder_.Path() + "/отчёт.xls";
    ASSERT_TRUE(Do(u"BeginExport2Xls", {T(xls.c_str()), T("Tavra"), T("Автор"), I2(1), I2(0)}).num) << Err();
    const char* captions[] = {"Поля", "Второй", "Третий"};
    for (int sheet = 1; sheet <= 3; ++sheet)
        ASSERT_TRUE(Do(u"ExportLv2Xls", {I4(sheet), T(captions[sheet - 1])}).num) << Err();
    const int steps = Get(u"SaveXlsCount").num;
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(Do(u"SaveXls").num) << "step " << i << ": " << Err();
    ASSERT_TRUE(Do(u"EndExport2Xls").num) << Err();
    const std::string script =
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "print('|'.join(b.sheet_names()))\n"
        "for s in b.sheets():\n"
        "    print('|'.join(sorted(str(s.cell_value(r, c)).replace(chr(10), ' ') for r in range(s.nrows)"
        " for c in range(s.ncols) if str(s.cell_value(r, c)).strip())))\n";
    const std::string out = Output("/usr/bin/python3 -c \"" + script + "\" '" + xls + "' 2>&1");
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0], "Поля|Второй|Третий");
    struct Case {
        size_t line;
        const char* text;
    };
    const Case cases[] = {{1, "Петров"}, {1, "Итого"}, {1, "Метка"}, {2, "Сведения о плательщике"},
                          {2, "12345"},      {3, "Третий"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(lines[c.line].find(c.text), std::string::npos) << lines[c.line];
    }
}

// Paths that code page 1251 cannot hold reach the file system as the host gave
// them: a template loads from its folder and the workbook is written at exactly
// its path; a text that shows a path shows "?" for what 1251 lacks.
TEST_F(TavraInHost, PathsOutsideTheCodePageLoadAndExportThoseExactPaths) {
    const std::filesystem::path folder = std::filesystem::path(folder_.Path()) / "日本";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Data("tavra_document/document.txt"), folder / "s.txt");
    ASSERT_TRUE(Do(u"Load", {Wide(folder.string() + "/s.txt"), I2(100)}).num) << Err();
    EXPECT_EQ(Get(u"LvsCount"), I2(3));
    EXPECT_FALSE(Do(u"Load", {Wide(folder.string() + "/нет.txt"), I2(100)}).num);
    EXPECT_EQ(Err(), "Невозможно открыть файл " + folder_.Path() + "/?" "?/нет.txt");
    ASSERT_TRUE(Do(u"Load", {Wide(folder.string() + "/s.txt"), I2(100)}).num) << Err();

    const std::string xls = folder_.Path() + "/日本-é.xls";
    ASSERT_TRUE(Do(u"BeginExport2Xls", {Wide(xls), T("Tavra"), T("Автор"), I2(1), I2(0)}).num) << Err();
    ASSERT_TRUE(Do(u"ExportLv2Xls", {I4(1), T("Поля")}).num) << Err();
    for (int i = 0; i < Get(u"SaveXlsCount").num; ++i) ASSERT_TRUE(Do(u"SaveXls").num) << Err();
    ASSERT_TRUE(Do(u"EndExport2Xls").num) << Err();
    EXPECT_EQ(Err(), "");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/?" "?-?.xls"));
    EXPECT_EQ(Output("/usr/bin/python3 -c \"import sys, xlrd; print(xlrd.open_workbook(sys.argv[1]).sheet_names())\" '" +
                     xls + "' 2>&1"),
              "['Поля']\n");
}

// A sheet caption with a character 1251 lacks is refused with a text that
// names the character (not the text of the forbidden characters), and the
// export is dropped like after any failed sheet.
TEST_F(TavraInHost, ACaptionOutsideTheCodePageIsRefusedNamingTheCharacter) {
    Load("tavra_document/document.txt");
    struct Case {
        const char* caption;
        const char* code;
    };
    for (const Case& c : {Case{"日本", "U+65E5"}, Case{"Ω-лист", "U+03A9"}, Case{"Café", "U+00E9"}}) {
        SCOPED_TRACE(c.caption);
        const std::string xls = folder_.Path() + "/caption.xls";
        ASSERT_TRUE(Do(u"BeginExport2Xls", {Wide(xls), T("p"), T("a"), I2(1), I2(0)}).num) << Err();
        EXPECT_FALSE(Do(u"ExportLv2Xls", {I4(1), Wide(c.caption)}).num);
        EXPECT_EQ(Err(), std::string("В имени листа должен отсутствовать символ ") + c.code +
                             ": его нет в кодовой странице 1251");
        EXPECT_FALSE(Do(u"SaveXls").num);  // the export is gone
        EXPECT_FALSE(std::filesystem::exists(xls));
    }
    // A caption 1251 holds still exports, and a real forbidden character keeps its text.
    ASSERT_TRUE(Do(u"BeginExport2Xls", {Wide(folder_.Path() + "/ok.xls"), T("p"), T("a"), I2(1), I2(0)}).num);
    EXPECT_FALSE(Do(u"ExportLv2Xls", {I4(1), Wide("a?b")}).num);
    EXPECT_EQ(Err().rfind("В имени листа должны отсутствовать символы :\\*?/[]", 0), 0u) << Err();
    ASSERT_TRUE(Do(u"BeginExport2Xls", {Wide(folder_.Path() + "/ok.xls"), T("p"), T("a"), I2(1), I2(0)}).num);
    EXPECT_TRUE(Do(u"ExportLv2Xls", {I4(1), Wide("Лист №1")}).num) << Err();
}

// A print server of the test's own with PDF queues; "pdf" is the default one.
class TavraPrintsInHost : public TavraInHost {
protected:
    void SetUp() override {
        TavraInHost::SetUp();
        ASSERT_TRUE(printServer_.Ready()) << printServer_.Log();
    }
    void TearDown() override {
        TavraInHost::TearDown();  // an open job ends before the server goes
    }
    void AddQueues() {
        ASSERT_TRUE(printServer_.AddQueue("pdf", true)) << printServer_.Log();
        ASSERT_TRUE(printServer_.AddQueue("second", false)) << printServer_.Log();
    }
    // The print dialog the control shows, handled by `act` once it is open.
    void OnPrintDialog(std::function<void(QPrintDialog&)> act) {
        QTimer::singleShot(0, [this, act] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            dialogShown_ = dialog != nullptr;
            if (!dialog) return;
            dialogParent_ = dialog->parentWidget();
            act(*dialog);
        });
    }
    // Prints the sheets, one page each, after PrintBegin succeeded.
    void PrintSheets(std::initializer_list<const char*> sheets) {
        for (const char* sheet : sheets) {
            SCOPED_TRACE(sheet);
            ASSERT_TRUE(Do(u"LvActivate", {T(sheet), I4(-1), I4(-1), I2(-1)}).num) << Err();
            ASSERT_TRUE(Do(u"LvPrintBegin").num) << Err();
            ASSERT_TRUE(Do(u"LvPrint").num) << Err();
            ASSERT_TRUE(Do(u"LvPrintEnd").num) << Err();
        }
        ASSERT_TRUE(Do(u"PrintEnd", {I4(0)}).num) << Err();
        ASSERT_TRUE(printServer_.WaitUntilIdle());
    }

    CupsServer printServer_;
    bool dialogShown_ = false;
    QWidget* dialogParent_ = nullptr;
};

// Every sheet printed as one page on the default queue without a dialog; the
// printed PDF read back by poppler's tools.
TEST_F(TavraPrintsInHost, EverySheetPrintsAPageOnTheDefaultQueue) {
    AddQueues();
    Load("tavra_document/document.txt");
    Do(u"SetState", {I2(0), T("")});  // pages print in state 0
    ASSERT_TRUE(Do(u"PrintBegin", {I4(1)}).num) << Err();
    PrintSheets({"FIELDS", "SECOND", "THIRD"});
    const std::string pdf = printServer_.Output("pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_FALSE(std::filesystem::exists(printServer_.Output("second")));
    const std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           inputdoc\n"), std::string::npos) << info;
    const std::string text = Output("pdftotext -layout '" + pdf + "' - 2>&1");
    for (const char* expected : {"Итого", "Сведения о плательщике", "Третий"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
    // One page per sheet, in order: the form feed separates them.
    EXPECT_LT(text.find("Итого"), text.find("Сведения о плательщике"));
    EXPECT_LT(text.find("Сведения о плательщике"), text.find("Третий"));
}

// The widgets of the print dialog that offer a choice of pages or their order
// and can be used: shown and enabled. Found by the texts the operator reads
// and by the names Qt gives the fields without a text of their own.
QStringList UsablePageChoices(QWidget& dialog) {
    const QStringList texts = {"Pages from", "to", "Pages", "Page Set:", "Reverse", "Current Page", "Selection"};
    const QStringList names = {"from", "to", "pagesLineEdit", "pageSetCombo"};
    QStringList found;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled()) continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
        text.remove('&');
        if (texts.contains(text) || names.contains(widget->objectName()))
            found << widget->metaObject()->className() + QString(" ") + widget->objectName() + " '" + text + "'";
    }
    return found;
}

// PrintBegin(0) asks the operator: the print dialog over the control's window
// offers every queue for all pages with copies, without page numbers, page
// sets, reverse order, print to file or selection, also with its options open
// and after another queue is chosen; the queue and the copies chosen there
// reach the print server.
TEST_F(TavraPrintsInHost, PrintBeginAsksTheOperatorWhoChoosesTheQueueAndTheCopies) {
    AddQueues();
    Load("tavra_document/document.txt");
    Do(u"SetState", {I2(0), T("")});
    QStringList queues, offeredOpen, offeredAfterChoice;
    bool toFile = true, selection = true, pageRange = true, allPages = false, copiesSet = false;
    OnPrintDialog([&](QPrintDialog& dialog) {
        toFile = dialog.testOption(QAbstractPrintDialog::PrintToFile);
        selection = dialog.testOption(QAbstractPrintDialog::PrintSelection);
        pageRange = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
        allPages = dialog.printRange() == QAbstractPrintDialog::AllPages;
        // The options open with the button box's reset button ("Options >>").
        if (auto* box = dialog.findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::ResetRole) button->click();
        QApplication::processEvents();
        offeredOpen = UsablePageChoices(dialog);
        auto* printers = dialog.findChild<QComboBox*>("printers");
        if (!printers) return dialog.reject();
        for (int i = 0; i < printers->count(); ++i) queues << printers->itemText(i);
        printers->setCurrentIndex(printers->findText("second"));
        QApplication::processEvents();
        offeredAfterChoice = UsablePageChoices(dialog);
        if (auto* copies = dialog.findChild<QSpinBox*>("copies")) {
            copies->setValue(2);
            copiesSet = copies->isVisible() && copies->isEnabled();
        }
        dialog.accept();
    });
    ASSERT_TRUE(Do(u"PrintBegin", {I4(0)}).num) << Err();
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(dialogParent_, widget_);
    EXPECT_TRUE(queues.contains("pdf") && queues.contains("second")) << queues.join(",").toStdString();
    EXPECT_FALSE(toFile);
    EXPECT_FALSE(selection);
    EXPECT_FALSE(pageRange);
    EXPECT_TRUE(allPages);
    EXPECT_TRUE(offeredOpen.isEmpty()) << offeredOpen.join(", ").toStdString();
    EXPECT_TRUE(offeredAfterChoice.isEmpty()) << offeredAfterChoice.join(", ").toStdString();
    EXPECT_TRUE(copiesSet);
    PrintSheets({"THIRD"});
    EXPECT_FALSE(std::filesystem::exists(printServer_.Output("pdf")));
    const std::string pdf = printServer_.Output("second");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_NE(Output("pdftotext -layout '" + pdf + "' - 2>&1").find("Третий"), std::string::npos);
    // The server's only job: on the chosen queue, with the chosen copies.
    const std::string job = printServer_.JobAttributes(1);
    EXPECT_NE(job.find("job-printer-uri (uri) = ipp://localhost/printers/second\n"), std::string::npos) << job;
    EXPECT_NE(job.find("copies (integer) = 2\n"), std::string::npos) << job;
}

// The operator cancels the dialog: false with an empty error text, no job.
TEST_F(TavraPrintsInHost, ACancelledPrintDialogGivesFalseWithoutAText) {
    AddQueues();
    Load("tavra_document/document.txt");
    Do(u"SetState", {I2(0), T("")});
    Do(u"LvPrint");  // leaves a text that the cancel must clear
    ASSERT_FALSE(Err().empty());
    OnPrintDialog([](QPrintDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(Do(u"PrintBegin", {I4(0)}).num);
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(Err(), "");
    EXPECT_FALSE(Do(u"LvPrintBegin").num);
    EXPECT_EQ(Err(), "PrintBegin не вызывался");
    ASSERT_TRUE(printServer_.WaitUntilIdle());
    EXPECT_FALSE(std::filesystem::exists(printServer_.Output("pdf")));
    EXPECT_FALSE(std::filesystem::exists(printServer_.Output("second")));
}

// A system without any print queue: the texts of a missing printer, and no
// dialog is shown.
TEST_F(TavraPrintsInHost, WithoutAPrintQueueBothKindsSayThereIsNoPrinter) {
    Load("tavra_document/document.txt");
    Do(u"SetState", {I2(0), T("")});
    struct Case {
        int useDefault;
        const char* text;
    };
    for (const Case& c : {Case{0, "Отсутвует принтер"}, Case{1, "Отсутвует принтер по умолачнию"}}) {
        SCOPED_TRACE(c.useDefault);
        dialogShown_ = false;
        OnPrintDialog([](QPrintDialog& dialog) { dialog.reject(); });
        EXPECT_FALSE(Do(u"PrintBegin", {I4(c.useDefault)}).num);
        QApplication::processEvents();  // the check for a dialog runs
        EXPECT_FALSE(dialogShown_);
        EXPECT_EQ(Err(), c.text);
    }
}

// The host destroys its widget while it still holds the control (with the
// editor open): the control notices and drops its window; the members that
// need the window fail in-band, the others go on; verbs that need the window
// fail; activated again, the control shows the same form.
TEST_F(TavraInHost, TheHostsWidgetGoesFirst) {
    Load("tavra/sample.txt");
    Put(u"FocusId", T("SUM"));
    Put(u"FocusText", T("12"));
    ASSERT_TRUE(Do(u"FocusEdit", {T("12"), I4(256), T("")}).num);
    Events();
    host_.reset();
    widget_ = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(control_->ControlWidget(), nullptr);
    EXPECT_EQ(control_->SetObjectRect(SiteRect{0, 0, 10, 10}), kFail);
    EXPECT_EQ(control_->DoVerb(kVerbShow, nullptr), kFail);
    enum class Op { Get, Put, Call };
    struct Case {
        Op op;
        const char16_t* name;
        std::vector<Variant> args;
        Variant result;
        const char* err;
    };
    const Case cases[] = {
        // Members that need the window: the neutral result and a text.
        {Op::Call, u"FocusMove", {I2(50)}, Variant::Bool(false), "FocusMove: нет окна элемента"},
        {Op::Call, u"FocusMove", {I2(256)}, Variant::Bool(false), "FocusMove: нет окна элемента"},
        {Op::Call, u"FocusEdit", {T("1"), I4(256), T("")}, Variant::Bool(false), "FocusEdit: нет окна элемента"},
        {Op::Call, u"GetDrawAreaSize", {I4(1)}, I4(0), "GetDrawAreaSize: нет окна элемента"},
        {Op::Call, u"GetFocusRect", {I4(0)}, T(""), "GetFocusRect: нет окна элемента"},
        {Op::Call, u"Load", {Variant::Text(W(Data("tavra/sample.txt").c_str())), I2(100)}, Variant::Bool(false),
         "Load: нет окна элемента"},
        {Op::Put, u"FocusText", {T("99")}, Variant{}, "FocusText: нет окна элемента"},
        // The others answer from the document.
        {Op::Get, u"FocusText", {}, T("12"), nullptr},
        {Op::Get, u"FocusId", {}, T("SUM"), nullptr},
        {Op::Get, u"LvsCount", {}, I2(1), nullptr},
        {Op::Call, u"CellMove", {I2(256)}, Variant::Bool(false), "Метод CellMove был вызван с неверным параметром"},
        {Op::Put, u"LvTag", {T("метка")}, Variant{}, nullptr},
        {Op::Get, u"LvTag", {}, T("метка"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(FromBstr(c.name)));
        Variant v = I4(999);
        const uint16_t flags = c.op == Op::Put ? kPropertyPut : c.op == Op::Get ? kPropertyGet : kMethod;
        ASSERT_EQ(obj_->InvokeName(c.name, flags, c.args, &v), kOk);
        EXPECT_EQ(v, c.result);
        if (c.err) {
            EXPECT_EQ(Err(), c.err);
        }
    }
    // No editing was left to end and no focus moved.
    EXPECT_TRUE(Events().empty());
    Activate();
    Put(u"FocusId", T("FIO"));
    EXPECT_TRUE(Do(u"FocusMove", {I2(50)}).num) << Err();
    EXPECT_EQ(Text(u"FocusId"), "SUM");
    EXPECT_EQ(Text(u"FocusText"), "12");
    ASSERT_TRUE(Do(u"FocusEdit", {T("5"), I4(256), T("")}).num) << Err();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
}

// After an orderly deactivation the control goes on without a window, as
// before its first activation: on an off-screen device of the last site's size.
TEST_F(TavraInHost, AfterDeactivationTheControlWorksOffScreen) {
    Load("tavra/sample.txt");
    Put(u"FocusId", T("SUM"));
    ASSERT_TRUE(Do(u"FocusEdit", {T("12"), I4(256), T("")}).num);
    Events();
    ASSERT_EQ(control_->InPlaceDeactivate(), kOk);
    EXPECT_EQ(control_->ControlWidget(), nullptr);
    EXPECT_EQ(host_->findChild<QLineEdit*>("cellEditor"), nullptr);
    Put(u"FocusId", T("FIO"));
    EXPECT_TRUE(Do(u"FocusMove", {I2(50)}).num) << Err();
    EXPECT_EQ(Text(u"FocusId"), "SUM");
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnFocusMove 0 0 0 0", "OnFocusMove 0 0 0 0"}));
    EXPECT_EQ(Do(u"GetDrawAreaSize", {I4(1)}), I4(600));
    EXPECT_EQ(Do(u"GetDrawAreaSize", {I4(0)}), I4(400));
    Put(u"FocusText", T("99"));
    EXPECT_EQ(Text(u"FocusText"), "99");
    ASSERT_EQ(control_->InPlaceActivate(host_.get(), SiteRect{10, 10, 510, 310}), kOk);
    EXPECT_EQ(static_cast<QWidget*>(control_->ControlWidget())->geometry(), QRect(10, 10, 500, 300));
}

// Releasing the control while the host's widget is gone and an export is open
// removes the partial workbook.
TEST_F(TavraInHost, ReleasingAfterTheHostsWidgetWentRemovesAPartialExport) {
    Load("tavra_document/document.txt");
    const std::string xls = folder_.Path() + "/partial.xls";
    ASSERT_TRUE(Do(u"BeginExport2Xls", {T(xls.c_str()), T("p"), T("a"), I2(1), I2(0)}).num) << Err();
    ASSERT_TRUE(Do(u"ExportLv2Xls", {I4(1), T("A")}).num) << Err();
    ASSERT_TRUE(Do(u"SaveXls").num) << Err();
    host_.reset();
    QApplication::processEvents();
    control_.reset();
    obj_.reset();
    EXPECT_FALSE(std::filesystem::exists(xls));
}

TEST_F(TavraInHost, ThePropertiesVerbOpensTheFrameWithThePage) {
    PropertyFrameSeen seen;
    bool textFits = false;
    QTimer::singleShot(0, [&] {
        auto* frame = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NO_FATAL_FAILURE(ReadPropertyFrame(frame, seen));
        const QLabel* label = seen.page;
        textFits = label->height() >= label->heightForWidth(label->width()) &&
                   label->geometry().right() < label->parentWidget()->width() &&
                   label->geometry().bottom() < label->parentWidget()->height();
        // The frame has OK, Cancel and Apply, nothing more.
        EXPECT_EQ(frame->findChildren<QPushButton*>().size(), 3);
        QTest::mouseClick(frame->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(control_->DoVerb(kVerbProperties, host_.get()), kOk);
    EXPECT_EQ(seen.title, "Tavra 1.19 Properties");
    EXPECT_EQ(seen.tab, "General");
    EXPECT_EQ(seen.text, "TODO: Place controls to manipulate properties of Tavra Control on this dialog.");
    EXPECT_TRUE(textFits);
    EXPECT_FALSE(seen.applyEnabled);
    EXPECT_EQ(control_->DoVerb(12345, nullptr), kNotImpl);
    EXPECT_EQ(control_->DoVerb(kVerbShow, nullptr), kOk);
}

// A host's handler may let the control go (closing the form that holds it):
// the message that fired the event is handled to its end, and the control goes
// when the host's event loop runs again.
TEST_F(TavraInHost, AHandlerMayLetTheControlGo) {
    Load("tavra/sample.txt");
    const QPoint sum = CellPoint("SUM");
    Put(u"FocusId", T("FIO"));
    Events();
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(lib_.get(), "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    sink_->inHandler = [&](const std::string& line) {
        if (line.rfind("OnFocusMove", 0) != 0) return;
        control_.reset();
        obj_.reset();
    };
    QTest::mouseClick(widget_, Qt::LeftButton, {}, sum);
    sink_->inHandler = nullptr;
    EXPECT_EQ(Events(), (std::vector<std::string>{Line("OnFocusMove", {1, 0, sum.x(), sum.y()}),
                                                  Line("MouseUp", {1, 0, sum.x(), sum.y()})}));
    EXPECT_EQ(canUnload(), kFalse);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(canUnload(), kOk);
    EXPECT_EQ(host_->findChild<QWidget*>("TavraCtrl"), nullptr);
}

// GetFocusRect's window: 0 the screen, a window handle of the window layer the
// host shares with the control (any window); any other value leaves the
// control's client coordinates.
TEST_F(TavraInHost, TheFocusRectangleInAnotherWindowsCoordinates) {
    ASSERT_EQ(control_->SetObjectRect(SiteRect{30, 20, 630, 420}), kOk);
    Load("tavra/sample.txt");
    Put(u"FocusId", T("SUM"));
    // Handles the host takes of its windows.
    auto handle = [](QWidget* w) { return int32_t(reinterpret_cast<std::uintptr_t>(platform::wnd::FromWidget(w))); };
    auto rect = [&](QWidget* window, int32_t raw = 0) {
        const int32_t id = window ? handle(window) : raw;
        const std::string text = U(FromBstr(Do(u"GetFocusRect", {I4(id)}).str));
        int l = 0, t = 0, r = 0, b = 0;
        EXPECT_EQ(std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << text;
        return QRect(QPoint(l, t), QPoint(r, b));
    };
    const QRect own = rect(widget_);
    EXPECT_FALSE(own.isEmpty());
    EXPECT_EQ(rect(host_.get()), own.translated(30, 20));
    EXPECT_EQ(rect(nullptr, 0).topLeft(), widget_->mapToGlobal(own.topLeft()));
    EXPECT_EQ(rect(nullptr, 12345), own);
    // A widget's address is not a window.
    EXPECT_EQ(rect(nullptr, int32_t(uint32_t(reinterpret_cast<std::uintptr_t>(host_.get())))), own);
    QWidget other;
    other.setGeometry(200, 150, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_EQ(rect(nullptr, handle(&other)).topLeft(), other.mapFromGlobal(widget_->mapToGlobal(own.topLeft())));
}
