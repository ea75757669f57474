// The settings form: its layout, the values it shows, "OK" writing "ZQ.ini"
// (only the program's keys, the rest of the file byte for byte), "Отмена"
// writing nothing, running edits committed before saving or changing pages,
// the log-folder button and the certificate button's reports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "FormTestUtil.h"
#include "TempFolder.h"
#include "TestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/win/System.h"
#include "settings/VTPropertyTree.h"

namespace fs = std::filesystem;

namespace {

// The captions are lookup keys as well as visible text: Choose, Shown and GetValue find an option
// by them. They must match the form's grids letter for letter, odd spelling included.
const std::string kUnzipped = W("Обрабатка неупакованных файлов");
const std::string kReportLevel = W("Информация о результатах проверки");
const std::string kStandAlone = W("Автономная работа");
const std::string kDone = W("Подлинные");
const std::string kCheckOnView = W("Проверять подлинность ЭП при просмотре документов");

// A file the program must not disturb beyond its own keys: comments, spacing,
// a key it does not know, the version, the roots, the wizard's layouts.
const std::string kIni =
    "; notes\r\n"
    "[ZQ]\r\n"
    "Version=11\r\n"
    "WorkDir=/work/\r\n"
    "DirDone = /old/done/\r\n"
    "Extra=keep\r\n"
    "ProcessUnzipped=0\r\n"
    "ExtraCountHours=5\r\n"
    "ReportLevel=1\r\n"
    "CertLurnUrl=http://lurn/a.crt, http://lurn/b.crt\r\n"
    "CertLurnCrlUrl=http://lurn/a.crl\r\n"
    "CrossP7BUrl=http://korvel/x.p7b\r\n"
    "StandAloneOperation=0\r\n"
    "CheckOnView=1\r\n"
    "\r\n"
    "[CertLurn]\r\n"
    "0100=Test CA 1\r\n"
    "[FormState]\r\n"
    "Wizard=AAEC\r\n"
    "[TreeState]\r\n"
    "Page1=BBB=\r\n";

// Choose works through the list editor instead of setting the grid's value directly, so the tests
// cover the click, the selection and the Enter of an operator. For the two-way options used here
// item 0 is the "on" side: item 0 of kUnzipped is saved as ProcessUnzipped=1, item 1 of
// kCheckOnView as CheckOnView=0. Item 1 of kReportLevel is saved as ReportLevel=2.
class SettingsFormTest : public SettingsFormFixture {
public:  // the case tables drive the fixture
    // Chooses the list item of the option (0-based) and commits it with Enter.
    void Choose(GridDriver& grid, const std::string& caption, int item) {
        grid.ClickValue(caption);
        // The cast gives null when the click opened another kind of editor or none. The ASSERT
        // then leaves Choose alone and the calling test runs on with the option unchanged, so look
        // at the first reported failure.
        auto* box = qobject_cast<QComboBox*>(grid.Editor());
        ASSERT_NE(box, nullptr) << U(caption);
        box->setCurrentIndex(item);
        grid.EditorKey(Qt::Key_Return);
    }
};

TEST_F(SettingsFormTest, LayoutCaptionsAndHints) {
    WriteIni(kIni);
    MakeForm();
    struct Case {
        const char* name;
        const char* caption;
        const char* hint;
        bool visible;
    };
    // btnLoad has to exist and stay hidden; TheHiddenLoadButtonReReadsTheFile calls its handler
    // directly.
    const Case cases[] = {
        {"btnOpenLogDir", "Журнал", "Открыть директорию с журналами работы", true},
        {"btnCertCrl", "Обновить сертификат ЛУРН",
         "Скачивает и устанавливает в файловое хранилище корневой сертификат и список отозванных сертификатов ЛУРН "
         "России",
         true},
        {"btnLoad", "Загрузить", "Перечитать настройки", false},
        {"btnSave", "OK", "Закрыть диалог и сохранить настройки", true},
        {"btnClose", "Отмена", "Отменить изменения на форме и закрыть ее", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* button = Button(c.name);
        // A missing button ends the whole test, because the checks below dereference the pointer.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), c.caption);
        EXPECT_EQ(button->toolTip().toStdString(), c.hint);
        EXPECT_EQ(button->isVisible(), c.visible);
    }
    // The right-hand buttons keep their place from the right edge.
    EXPECT_EQ(form->width() - Button("btnClose")->x(), 779 - 694);
    // This one is measured from the left edge, unlike btnClose, which sits 779 - 694 = 85 pixels
    // from the right edge.
    EXPECT_EQ(Button("btnOpenLogDir")->x(), 8);

    auto* pages = form->findChild<QTabWidget*>("pcMain");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0).toStdString(), "Модуль проверки ЭЦП");
    EXPECT_EQ(pages->tabText(1).toStdString(), "Модуль визуализации");
    EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "tsCheckSignModule");
    auto* warning = form->findChild<QLabel*>("labCSPError");
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isVisible());  // a GOST provider is there
    // The text is read from the hidden label. SettingsNoProviderTest checks where and how the
    // warning appears, but not its wording.
    EXPECT_EQ(warning->text().toStdString(),
              "Внимание: не установлено СКЗИ Крипто ПРО. Модуль проверки ЭЦП работать не будет");
    // With plain text Qt does not guess rich text from a label's content, so a caption with angle
    // brackets would appear as written.
    for (const QLabel* label : form->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The title is put together from the configuration, so a new product name or version needs no
    // change here.
    EXPECT_EQ(form->windowTitle().toStdString(),
              U(form->Config()->ProductName + " " + form->Config()->ProductVersion) + " (Модуль настройки)");
    // These entries are already in the log once the form is made; the closing entry is checked at
    // the end, after the form is destroyed.
    EXPECT_NE(LogText().find(" (модуль настройки ЭЦП) запущено"), std::string::npos);
    EXPECT_NE(LogText().find("Версия приложения: "), std::string::npos);
    EXPECT_NE(LogText().find("Настройки:"), std::string::npos);

    // The options of each grid, in the order they were added.
    const auto captions = [](CVTPropertyTree* grid) {
        // Categories are the top-level rows and options are their children, so two nested loops
        // are enough. The brackets tell a category from an option in the flat list.
        std::vector<std::string> out;
        QAbstractItemModel* model = grid->model();
        for (int c = 0; c < model->rowCount(); ++c) {
            const QModelIndex category = model->index(c, 0);
            out.push_back("[" + category.data().toString().toStdString() + "]");
            for (int o = 0; o < model->rowCount(category); ++o)
                out.push_back(model->index(o, 0, category).data().toString().toStdString());
        }
        return out;
    };
    // Comparing the whole list at once catches a missing, an added and a moved option alike.
    EXPECT_EQ(captions(form->Grid1()),
              (std::vector<std::string>{"[Директории для переноса файлов]", "Подлинные", "Неопределенные",
                                        "Неподлинные", "[Общие настройки]", "Рабочая директория",
                                        "Обрабатка неупакованных файлов", "Проверять подпись плательщика",
                                        "Использовать хранилище операционной системы",
                                        "Информация о результатах проверки", "Автономная работа"}));
    EXPECT_EQ(captions(form->Grid2()), (std::vector<std::string>{"[Общие настройки]", U(kCheckOnView)}));
    // Both strings are taken now because the configuration is reached through the form, which
    // form.reset() destroys before they are used.
    const std::string logPath = form->Config()->GetLogFileName();
    const std::string productName = U(form->Config()->ProductName);
    // Column 0 asks for the hint of the option itself, which puts the caption and a full stop
    // before the hint text; column 1 would ask for the hint of the value.
    EXPECT_EQ(U(form->Grid1()->DoGetHint(form->Grid1()->OptionIndex(kReportLevel), 0)),
              "Опция:\r\n Информация о результатах проверки. Состав сведений о результатах проверки по каждому "
              "проверенному  документу: \r\n - основная информация, \r\n - расширенная информация (основная и "
              "расширенная), \r\n - диагностическая информация (основная, расширенная и диагностическая)");

    // The end of the program in the log.
    form.reset();
    EXPECT_NE(U(TempFolder::ReadFile(logPath)).find("Приложение " + productName + " (модуль настройки) завершено"),
              std::string::npos);
}

TEST_F(SettingsFormTest, TheGridsShowTheSettingsOfTheFile) {
    WriteIni(kIni);
    MakeForm();
    struct Case {
        std::string caption;
        bool grid2;
        const char* shown;
    };
    // "DirDone = /old/done/" shows without the spaces around the equals sign, and a folder whose
    // key the file lacks shows an empty text. Stored numbers appear as the captions of their
    // choices: ReportLevel=1 reads "Основная".
    const Case cases[] = {
        {kDone, false, "/old/done/"},
        {W("Рабочая директория"), false, "/work/"},
        {W("Неподлинные"), false, ""},
        {kUnzipped, false, "Не обрабатывать"},
        {W("Проверять подпись плательщика"), false, "Не проверять"},
        {kReportLevel, false, "Основная"},
        {kStandAlone, false, "Не использовать"},
        {kCheckOnView, true, "Проверять"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.caption));
        EXPECT_EQ((c.grid2 ? Grid2() : Grid1()).Shown(c.caption), c.shown);
    }
}

TEST_F(SettingsFormTest, OkWritesTheEditedValuesAndLeavesTheRestOfTheFileByteForByte) {
    WriteIni(kIni);
    MakeForm();
    // These edits are committed to the grids one by one; the file is not touched until btnSave is
    // clicked, as CancelAndClosingWriteNothing shows from the other side.
    Choose(Grid1(), kUnzipped, 0);
    Choose(Grid1(), kStandAlone, 0);
    Choose(Grid1(), kReportLevel, 1);
    Choose(Grid2(), kCheckOnView, 1);
    Grid1().ClickValue(kDone);
    // The answer must be set before the click, because the click opens the folder dialog and the
    // dialog takes this path as the chosen one.
    driver.dialogAnswer = W("/Подлинные документы/");
    QTest::mouseClick(driver.Editor(), Qt::LeftButton);
    GridDriver::Process();
    Click("btnSave");

    EXPECT_TRUE(escaped.empty()) << (escaped.empty() ? "" : escaped[0]);
    // A successful save closes the form; AFailedWriteKeepsTheFormOpenWithItsValues covers the
    // opposite case.
    EXPECT_FALSE(form->isVisible());
    // Edited keys change in their own lines, and DirDone loses the spaces around its equals sign
    // because its line is written anew. The four keys that kIni lacks, DirError to UseLocalCrypt,
    // are added after the last key of [ZQ] and before the blank line. The comment, Version, Extra
    // and the other sections stay as they were.
    const std::string expected =
        "; notes\r\n"
        "[ZQ]\r\n"
        "Version=11\r\n"
        "WorkDir=/work/\r\n"
        "DirDone=" + W("/Подлинные документы/") + "\r\n"
        "Extra=keep\r\n"
        "ProcessUnzipped=1\r\n"
        "ExtraCountHours=5\r\n"
        "ReportLevel=2\r\n"
        "CertLurnUrl=http://lurn/a.crt, http://lurn/b.crt\r\n"
        "CertLurnCrlUrl=http://lurn/a.crl\r\n"
        "CrossP7BUrl=http://korvel/x.p7b\r\n"
        "StandAloneOperation=1\r\n"
        "CheckOnView=0\r\n"
        "DirError=\r\n"
        "DirDelay=\r\n"
        "CheckClientSign=0\r\n"
        "UseLocalCrypt=0\r\n"
        "\r\n"
        "[CertLurn]\r\n"
        "0100=Test CA 1\r\n"
        "[FormState]\r\n"
        "Wizard=AAEC\r\n"
        "[TreeState]\r\n"
        "Page1=BBB=\r\n";
    EXPECT_EQ(ReadIni(), expected);

    // A configuration made afterwards reads the new values.
    auto after = Make();
    EXPECT_TRUE(after->ProcessUnzipped);
    EXPECT_TRUE(after->StandAloneOperation);
    EXPECT_FALSE(after->CheckOnView);
    EXPECT_EQ(after->ReportLevel, 2);
    EXPECT_EQ(after->DirDone, W("/Подлинные документы/"));
}

TEST_F(SettingsFormTest, CancelAndClosingWriteNothing) {
    // Each way of leaving the form starts from a fresh file and a fresh form, so the second pass
    // cannot succeed on leftovers of the first.
    for (const char* how : {"btnClose", "window close"}) {
        SCOPED_TRACE(how);
        WriteIni(kIni);
        MakeForm();
        // A list option and a folder option are both edited and committed to the grid first, so
        // there are real changes that must not reach the file.
        Choose(Grid1(), kUnzipped, 0);
        Grid1().ClickValue(kDone);
        driver.dialogAnswer = std::string("/elsewhere/");
        QTest::mouseClick(driver.Editor(), Qt::LeftButton);
        GridDriver::Process();
        if (std::string(how) == "btnClose") Click("btnClose");
        else form->close();
        EXPECT_FALSE(form->isVisible());
        // Destroying the form before the file is read also catches a write made during
        // destruction.
        form.reset();
        EXPECT_EQ(ReadIni(), kIni);
    }
}

TEST_F(SettingsFormTest, RunningEditsAreCommittedBeforeSavingAndWhenPagesChange) {
    WriteIni(kIni);
    MakeForm();
    // A list edit left open on page 1, then the page changes.
    Grid1().ClickValue(kUnzipped);
    // No Enter follows the selection below, so the page change alone has to commit it.
    auto* box = qobject_cast<QComboBox*>(driver.Editor());
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(0);
    form->findChild<QTabWidget*>("pcMain")->setCurrentIndex(1);
    GridDriver::Process();
    EXPECT_FALSE(form->Grid1()->IsEditing());
    // Item 0 stands for the value 1. The list editor commits its value as text, and Variant's
    // comparison still finds it equal to the number, as SettingsGridTest shows.
    EXPECT_EQ(form->Grid1()->GetValue(kUnzipped), Variant(1));

    // A list edit left open on page 2, then "OK".
    Grid2().ClickValue(kCheckOnView);
    box = qobject_cast<QComboBox*>(driver.Editor());
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(1);
    // The list is still open at this click. If the running edit were not committed before saving,
    // CheckOnView would keep the 1 it has in the file.
    Click("btnSave");
    // A configuration read anew shows that the earlier edit on page 1 was saved together with the
    // one that was running at "OK".
    auto after = Make();
    EXPECT_TRUE(after->ProcessUnzipped);
    EXPECT_FALSE(after->CheckOnView);
}

TEST_F(SettingsFormTest, TheReportLevelShownIsTheEffectiveOneAndIsStoredSo) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<std::string> switches;
        const char* shown;
        const char* written;
    };
    // The usable levels are 1 to 3. A switch wins over the file, so "/d:1" over a stored 2 shows
    // level 1, and "OK" then writes that 1 into the file. The stored values 0 and 7 lie outside
    // the range and both come out as 3.
    const Case cases[] = {
        {.name = "stored 2", .stored = "2", .switches = {}, .shown = "Расширенная", .written = "2"},
        {.name = "switch d:1 over stored 2", .stored = "2", .switches = {"/d:1"}, .shown = "Основная",
         .written = "1"},
        {.name = "stored 0", .stored = "0", .switches = {}, .shown = "Диагностическая", .written = "3"},
        {.name = "stored 7", .stored = "7", .switches = {}, .shown = "Диагностическая", .written = "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(std::string("[ZQ]\r\nVersion=11\r\nReportLevel=") + c.stored + "\r\n");
        MakeForm(c.switches);
        EXPECT_EQ(Grid1().Shown(kReportLevel), c.shown);
        Click("btnSave");
        form.reset();
        auto after = Make();
        EXPECT_EQ(std::to_string(after->ReportLevel), c.written);
    }
}

TEST_F(SettingsFormTest, AFailedWriteKeepsTheFormOpenWithItsValues) {
    WriteIni(kIni);
    MakeForm();
    Choose(Grid1(), kUnzipped, 0);
    // The file becomes read-only after the form is made and the edit is committed, so the save is
    // the step that fails.
    tmp.MakeReadOnly("data/ZQ/ZQ.ini");
    Click("btnSave");
    // The exception leaves the button's handler and its message is collected in escaped. The size
    // is asserted because the next line reads the first element.
    ASSERT_EQ(escaped.size(), 1u);
    EXPECT_EQ(escaped[0], "Unable to write to " + IniPath());
    EXPECT_TRUE(form->isVisible());
    // The edit survives the failure, so the operator can try "OK" again without entering it a
    // second time.
    EXPECT_EQ(form->Grid1()->GetValue(kUnzipped), Variant(1));
    EXPECT_EQ(ReadIni(), kIni);
}

TEST_F(SettingsFormTest, TheHiddenLoadButtonReReadsTheFile) {
    WriteIni(kIni);
    MakeForm();
    // This edit is never saved. It turns the option on, while the file written next says 0, so the
    // reload has to discard it.
    Choose(Grid1(), kStandAlone, 0);
    WriteIni("[ZQ]\r\nVersion=11\r\nStandAloneOperation=0\r\nProcessUnzipped=1\r\n");
    // The handler is called directly because the button is hidden and cannot be clicked.
    form->btnLoadClick();
    EXPECT_EQ(Grid1().Shown(kStandAlone), "Не использовать");
    EXPECT_EQ(Grid1().Shown(kUnzipped), "Обрабатывать");
}

TEST_F(SettingsFormTest, TheLogButtonOpensTheFolderOfTodaysLog) {
    WriteIni(kIni);
    MakeForm();
    Click("btnOpenLogDir");
    ASSERT_EQ(opened.size(), 1u);
    const std::string log = form->Config()->GetLogFileName();
    // The + 1 keeps the slash at the end: "/a/logs/x.log" gives "/a/logs/".
    EXPECT_EQ(opened[0], log.substr(0, log.rfind('/') + 1));
    // The folder has to exist by the time it is opened.
    EXPECT_TRUE(fs::is_directory(opened[0]));
}

// ---- The certificate button ----------------------------------------------------------------------

TEST_F(SettingsFormTest, TheCertificateUpdateRunsEveryKindAndReportsByTheFirstFailure) {
    struct Case {
        const char* name;
        bool roots, crls, cross;
        const char* failures;  // what the store names as failed
        platform::ui::BoxKind kind;
        const char* box;
        const char* caption;
        const char* logged;  // nullptr: nothing logged; a log entry is one line ("\r\n" escaped)
    };
    const char* kSuccess = "Корневой сертификат и список отозванных сертификатов ЛУРН успешно установлены";
    // The first failure in the order roots, lists, cross-certificates decides the box: when roots
    // and lists both fail, its text speaks of the root certificate. A failure of the
    // cross-certificates alone still shows the success text and is found in the log.
    const Case cases[] = {
        {"all installed", true, true, true, "", platform::ui::BoxKind::Information, kSuccess, "Информация",
         nullptr},
        {"roots failed, lists installed", false, true, true, "http://lurn/b.crt: 404",
         platform::ui::BoxKind::Error, "Не удалось скачать корневой сертификат\r\nhttp://lurn/b.crt: 404", "Ошибка",
         "Не удалось скачать корневой сертификат\\r\\nhttp://lurn/b.crt: 404"},
        {"roots and lists failed", false, false, false, "http://lurn/a.crt: 404\r\nhttp://lurn/a.crl: 500",
         platform::ui::BoxKind::Error, "Не удалось скачать корневой сертификат\r\nhttp://lurn/a.crt: 404\r\nhttp://lurn/a.crl: 500",
         "Ошибка", "Не удалось скачать корневой сертификат"},
        {"lists failed", true, false, true, "http://lurn/a.crl: 500", platform::ui::BoxKind::Error,
         "Не удалось скачать список отозванных сертификатов\r\nhttp://lurn/a.crl: 500", "Ошибка",
         "Не удалось скачать список отозванных сертификатов\\r\\nhttp://lurn/a.crl: 500"},
        {"cross-certificates failed", true, true, false, "http://korvel/x.p7b: 404", platform::ui::BoxKind::Information,
         kSuccess, "Информация", "Не удалось скачать список кросс-сертификатов\\r\\nhttp://korvel/x.p7b: 404"},
    };
    WriteIni(kIni);
    MakeForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script clears the recorded calls and the store count, so the checks below see this
        // click alone.
        script = CertUpdateScript{};
        script.roots = c.roots;
        script.crls = c.crls;
        script.crossCerts = c.cross;
        script.failures = W(c.failures);
        driver.boxes.clear();
        // One form serves all cases and its log keeps growing, so the length before the click
        // marks where this case's entries begin.
        const std::string logBefore = LogText();
        Click("btnCertCrl");
        EXPECT_EQ(script.stores, 1);
        // All three steps run in this order even when the roots fail. Each gets its setting as it
        // stands in the file, so the two root addresses arrive as one string with the comma.
        EXPECT_EQ(script.calls, (std::vector<std::string>{"roots http://lurn/a.crt, http://lurn/b.crt",
                                                          "crls http://lurn/a.crl", "cross http://korvel/x.p7b"}));
        ASSERT_EQ(driver.boxes.size(), 1u);
        EXPECT_EQ(U(driver.boxes[0].text), c.box);
        EXPECT_EQ(U(driver.boxes[0].caption), c.caption);
        EXPECT_EQ(driver.boxes[0].kind, c.kind);
        EXPECT_EQ(driver.boxes[0].owner, form.get());
        const std::string logged = LogText().substr(logBefore.size());
        // Most cases look for the whole entry with its line break escaped; the case where roots
        // and lists fail looks for the start of the message.
        if (c.logged) EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else EXPECT_EQ(logged.find("Не удалось"), std::string::npos) << logged;
        // An override cursor left behind would cover the whole application, so it must be gone
        // after failures as well as after success.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(SettingsFormTest, OnlyTheRightButtonWithCtrlAndAltRefreshesEveryList) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> calls;
        const char* box;  // nullptr: none
    };
    const std::vector<std::string> update = {"roots http://lurn/a.crt, http://lurn/b.crt", "crls http://lurn/a.crl",
                                             "cross http://korvel/x.p7b"};
    const char* kSummary = "Списки отозванных обновлены\r\nНе удалось обновить:\r\nhttp://x/1.crl: 404";
    // The left button runs the ordinary update even with both modifiers held, and an extra Shift
    // does not stop the refresh. The right button without both Ctrl and Alt leads to no call and
    // no box.
    const Case cases[] = {
        {"right with Ctrl and Alt", Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, {"all"}, kSummary},
        {"right with Ctrl, Alt and Shift", Qt::RightButton,
         Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, {"all"}, kSummary},
        {"left with Ctrl and Alt", Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, update,
         "Корневой сертификат и список отозванных сертификатов ЛУРН успешно установлены"},
        {"right with Ctrl only", Qt::RightButton, Qt::ControlModifier, {}, nullptr},
        {"right alone", Qt::RightButton, Qt::NoModifier, {}, nullptr},
    };
    WriteIni(kIni);
    MakeForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = CertUpdateScript{};
        // The refresh returns this summary and the box shows it unchanged, including the list that
        // could not be updated.
        script.summary = W(kSummary);
        driver.boxes.clear();
        // The click is sent straight to the button so that it can carry the mouse button and the
        // modifiers of the case.
        QTest::mouseClick(Button("btnCertCrl"), c.button, c.modifiers);
        GridDriver::Process();
        EXPECT_EQ(script.calls, c.calls);
        if (c.box) {
            ASSERT_EQ(driver.boxes.size(), 1u);
            EXPECT_EQ(U(driver.boxes[0].text), c.box);
            EXPECT_EQ(U(driver.boxes[0].caption), "Информация");
        } else {
            EXPECT_TRUE(driver.boxes.empty());
        }
    }
}

// The real refresh store over an empty cache: nothing was written, so the
// operator is not told that the lists were updated.
TEST_F(SettingsFormTest, RefreshingEveryListOfAnEmptyCacheDoesNotClaimAnUpdate) {
    WriteIni(kIni);
    // No switches follow the program name. This is set before the form is built, because a switch
    // can override a stored setting.
    platform::win::SetParams({"prog"});
    // This form is made without MakeForm, so its button is looked up on the object itself and not
    // through the fixture's Button.
    TMainForm real;
    real.show();
    GridDriver::Process();
    QTest::mouseClick(real.findChild<QPushButton*>("btnCertCrl"), Qt::RightButton,
                      Qt::ControlModifier | Qt::AltModifier);
    GridDriver::Process();
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(U(driver.boxes[0].text), "Новых списков отозванных нет");
    EXPECT_EQ(driver.boxes[0].kind, platform::ui::BoxKind::Information);
}

}  // namespace
