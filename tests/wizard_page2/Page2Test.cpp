// Page 2 under the offscreen platform: the posted run with its progress rows,
// the buttons during and after a run, a failed run leading to the processing
// error page, the return from page 3 without a new run, the input-control
// report, a close of the main window held back during a run, and the
// download-error dialog with each of its answers.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "PagesTestUtil.h"
#include "engine/check/MainQRBActorDoc.h"
#include "wizard/Page2FrameUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"
#include "wizard/QRBDownloadErrorFormUnit.h"
#include "wizard/QRBWizardDoc.h"

namespace fs = std::filesystem;

namespace {

struct Row {
    std::string file, state;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(QTreeWidget* list) {
    std::vector<Row> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back({U8(list->topLevelItem(i)->text(0)), U8(list->topLevelItem(i)->text(1))});
    return rows;
}

}  // namespace

class Page2Run : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        MakeSettings();
    }
};

// Rows, progress bar, information line and buttons after runs whose documents
// pass or fail the input control.
TEST_F(Page2Run, RunShowsARowPerDocumentAndTheButtonsAfterIt) {
    struct Case {
        const char* name;
        std::vector<std::string> packages;  // "good" a loose package, "junk" a text file named ".zip"
        std::vector<std::string> states;    // of the rows, in any order
        bool nextEnabled;
    };
    const Case cases[] = {
        {.name = "one passing", .packages = {"good"}, .states = {"Пройден"}, .nextEnabled = true},
        {.name = "all failing",
         .packages = {"junk", "junk"},
         .states = {"Не пройден", "Не пройден"},
         .nextEnabled = false},
        {.name = "mixed", .packages = {"good", "junk"}, .states = {"Пройден", "Не пройден"}, .nextEnabled = true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm();
        std::vector<std::string> paths;
        for (const std::string& kind : c.packages) {
            const std::string folder = "case" + std::to_string(n) + "/" + std::to_string(paths.size());
            ++n;
            if (kind == "good")
                paths.push_back(CopyPackage("decl_good", folder));
            else
                paths.push_back(CopyPackage("zip/not_zip.zip", folder + "/not_zip.zip"));
        }
        Select(paths);
        RunFromPage1();

        const std::vector<Row> rows = Rows(Progress());
        std::multiset<std::string> states, expected(c.states.begin(), c.states.end());
        for (const Row& row : rows) states.insert(row.state);
        EXPECT_EQ(states, expected);
        auto* bar = Child<QProgressBar>("pbProgress");
        EXPECT_EQ(bar->maximum(), int(c.states.size()));
        EXPECT_EQ(bar->value(), bar->maximum());
        const std::string info = U8(Child<QLabel>("labInfo")->text());
        EXPECT_EQ(info, "Файл " + std::to_string(rows.size()) + " из " + std::to_string(rows.size()) + " (" +
                            rows.back().file + ")");
        EXPECT_EQ(Child<QPushButton>("btnNext")->isEnabled(), c.nextEnabled);
        EXPECT_TRUE(Child<QPushButton>("btnBack")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>("btnClose")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>("btnICP")->isEnabled());
        EXPECT_EQ(form->Page(), 2);
        form.reset();
        config.reset();
    }
}

// A package file whose name carries markup and a line break followed by a
// forged result line: one row, showing the name's characters with the line
// break as "\r\n"; the information line shows the same as plain text.
TEST_F(Page2Run, ANameWithMarkupAndALineBreakIsOneRowOfItsCharacters) {
    MakeForm();
    const std::string name = "<font color=green size=6>Документ прошёл проверку подлинности<!--\r\nКОДВОЗВРАТА: 101.zip";
    Select({W(CopyPackage("zip/not_zip.zip", "hostile/" + name).c_str())});
    RunFromPage1();
    const std::vector<Row> rows = Rows(Progress());
    const std::string shown = "<font color=green size=6>Документ прошёл проверку подлинности<!--\\r\\nКОДВОЗВРАТА: 101.zip";
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, shown);
    EXPECT_EQ(rows[0].state, "Не пройден");
    auto* info = Child<QLabel>("labInfo");
    EXPECT_EQ(info->textFormat(), Qt::PlainText);
    EXPECT_EQ(U8(info->text()), "Файл 1 из 1 (" + shown + ")");
}

// The list and the buttons are reset on entry, before the posted run starts.
TEST_F(Page2Run, EnterEmptiesTheListAndDisablesTheButtonsUntilTheRunIsDelivered) {
    MakeForm();
    Select({CopyPackage("decl_good", "a")});
    RunFromPage1();
    ASSERT_EQ(Progress()->topLevelItemCount(), 1);
    form->btnBackClick();
    ASSERT_EQ(form->Page(), 1);
    form->btnNextClick();
    // Not delivered yet.
    EXPECT_EQ(Progress()->topLevelItemCount(), 0);
    EXPECT_FALSE(Child<QPushButton>("btnBack")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnICP")->isEnabled());
    ProcessEvents();
    EXPECT_EQ(Progress()->topLevelItemCount(), 1);
    EXPECT_EQ(LogCount("Началась проверка файлов"), 2);
}

// A selection without any candidate: the run raises, the wizard shows the
// processing-error page with the message, and the page's buttons stay off.
TEST_F(Page2Run, FailedRunGoesToTheProcessingErrorPage) {
    MakeForm();
    fs::create_directories(In("empty"));
    Select({In("empty")});
    form->btnNextClick();
    ProcessEvents();  // the run
    ProcessEvents();  // the posted error message
    EXPECT_EQ(form->Page(), TQRBWizardForm::kPageProcessingError);
    EXPECT_NE(U(form->Document()->ErrorText).find("Ни одного подходящего пакета"), std::string::npos)
        << U(form->Document()->ErrorText);
    EXPECT_FALSE(Child<QPushButton>("btnICP")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("btnClose")->isEnabled());
    EXPECT_FALSE(Page2()->IsRunning());
}

// Back from page 3 shows the rows of the last run and runs nothing.
TEST_F(Page2Run, BackFromPage3ShowsTheSameRowsWithoutANewRun) {
    MakeForm();
    Select({CopyPackage("decl_good", "a"), CopyPackage("zip/not_zip.zip", "b/not_zip.zip")});
    RunFromPage1();
    const std::vector<Row> before = Rows(Progress());
    form->btnNextClick();
    ASSERT_EQ(form->Page(), 3);
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isEnabled() && Child<QPushButton>("btnNext")->isVisible());
    form->btnBackClick();
    ProcessEvents();
    ASSERT_EQ(form->Page(), 2);
    EXPECT_EQ(Rows(Progress()), before);
    EXPECT_EQ(LogCount("Началась проверка файлов"), 1);
    // The hidden result list lets go of the entries a new run would free.
    EXPECT_EQ(Page3()->ListFrame()->Tree()->NodeCount(), 0);
    EXPECT_EQ(LogCount("Открыта вторая страница мастера"), 2);
    EXPECT_TRUE(Child<QPushButton>("btnNext")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("btnBack")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("btnICP")->isEnabled());
}

// Every press of the input-control button writes a new report into the
// reports folder and hands it to the shell.
TEST_F(Page2Run, InputControlReportIsANewFileOnEveryPress) {
    MakeForm();
    Select({CopyPackage("decl_good", "a"), CopyPackage("zip/not_zip.zip", "b/not_zip.zip")});
    RunFromPage1();
    started.clear();
    Child<QPushButton>("btnICP")->click();
    Child<QPushButton>("btnICP")->click();
    ASSERT_EQ(started.size(), 2u);
    std::set<std::string> files;
    for (const StartedProgram& program : started) {
        EXPECT_EQ(program.program, "xdg-open");
        ASSERT_EQ(program.args.size(), 1u);
        const fs::path file = program.args[0];
        files.insert(file.string());
        EXPECT_EQ(file.parent_path(), fs::path(config->TempDir) / "reports");
        const std::string name = file.filename().string();
        ASSERT_EQ(name.size(), 32u + std::string("_report.htm").size()) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 32u) << name;
        EXPECT_TRUE(fs::is_regular_file(file));
        // The input-control report names the document that failed it.
        EXPECT_NE(TempFolder::ReadFile(file.string()).find("not_zip.zip"), std::string::npos);
    }
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(LogCount("Просмотр протокола входного контроля"), 2);
}

// A close of the main window while the run pumps events is held back and done
// once the run has ended; the run's records stay whole.
TEST_F(Page2Run, CloseDuringTheRunIsDeferredUntilTheRunEnds) {
    MakeForm();
    Select({CopyPackage("decl_good", "a"), CopyPackage("decl_good", "b"), CopyPackage("decl_good", "c")});
    form->btnNextClick();
    bool runningAtClose = false;
    bool visibleAfterClose = false;
    // Delivered during the first progress report's event pumping.
    QMetaObject::invokeMethod(
        form.get(),
        [&] {
            runningAtClose = Page2()->IsRunning();
            form->close();
            visibleAfterClose = form->isVisible();
        },
        Qt::QueuedConnection);
    ProcessEvents();
    EXPECT_TRUE(runningAtClose);
    EXPECT_TRUE(visibleAfterClose) << "the window closed under a running check";
    EXPECT_EQ(form->Document()->BatchCheck()->ResultCount(), 3);
    EXPECT_EQ(Progress()->topLevelItemCount(), 3);
    ProcessEvents();  // the deferred close
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Page2()->IsCloseDeferred());
}

// A second start message delivered while a run pumps events starts no nested
// run (it would clear the records the first run still works on).
TEST_F(Page2Run, StartMessageDuringARunIsIgnored) {
    MakeForm();
    Select({CopyPackage("decl_good", "a"), CopyPackage("decl_good", "b")});
    form->btnNextClick();
    QMetaObject::invokeMethod(
        Page2(), [this] { Page2()->WndProc(TPage2Frame::kWmRunCheck); }, Qt::QueuedConnection);
    ProcessEvents();
    ProcessEvents();
    EXPECT_EQ(LogCount("Началась проверка файлов"), 1);
    EXPECT_EQ(Progress()->topLevelItemCount(), 2);
    EXPECT_EQ(form->Document()->Results().Count(), 2);
}

// The dialog itself: design, and the value each way of leaving it gives.
TEST_F(Page2Run, DownloadErrorDialogAnswers) {
    MakeForm();
    struct Case {
        const char* button;  // nullptr: Escape
        uint8_t value;
    };
    const Case cases[] = {
        {"btnAbort", 0}, {"btnRetry", 1}, {"btnIgnore", 2}, {"btnIgnoreAll", 3}, {nullptr, uint8_t(0 - 100)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        ModalAnswerer answers;
        answers.Add([&c](QDialog* dialog) {
            EXPECT_EQ(U8(dialog->windowTitle()), "Предупреждение");
            EXPECT_EQ(dialog->size(), QSize(529, 169));
            EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
            const std::string text = U8(dialog->findChild<QLabel*>("labMessage")->text());
            EXPECT_EQ(text.find("Не удалось скачать промежуточные сертификаты и список отозванных сертификатов\r\n"
                                "Нажмите \"Прервать\""),
                      0u);
            EXPECT_NE(text.find("(такие файлы будут иметь статус \"Подлинность не может быть установлена\")"),
                      std::string::npos);
            if (c.button) {
                dialog->findChild<QPushButton*>(c.button)->click();
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &press);
            }
        });
        EXPECT_EQ(TQRBDownloadErrorForm::Execute(form.get()), c.value);
        EXPECT_EQ(answers.Left(), 0u);
    }
}

// A verifier that cannot fetch: downloads on, no revocation list in the cache,
// the lists' addresses unreachable. Each document asks; the answers steer the run.
class Page2Downloads : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        MakeSettings({{"0100", "Test CA 1"}}, {});
        std::string ini = ReadIni();
        const std::string on = "StandAloneOperation=1";
        ini.replace(ini.find(on), on.size(), "StandAloneOperation=0");
        WriteIni(ini);
    }
};

TEST_F(Page2Downloads, EachAnswerOfTheDialogSteersTheRun) {
    struct Case {
        const char* name;
        std::vector<const char*> buttons;  // one per question, in order
        int rows;                          // progress rows
        int results;                       // records the run kept
        std::vector<std::string> words;    // logged choices
    };
    const Case cases[] = {
        {.name = "stop", .buttons = {"btnAbort"}, .rows = 1, .results = 1, .words = {"прервать"}},
        {.name = "retry, then go on without asking",
         .buttons = {"btnRetry", "btnIgnoreAll"},
         .rows = 3,
         .results = 3,
         .words = {"повторить", "пропустить все"}},
        {.name = "go on",
         .buttons = {"btnIgnore", "btnIgnore", "btnIgnore"},
         .rows = 3,
         .results = 3,
         .words = {"пропустить", "пропустить", "пропустить"}},
        {.name = "go on without asking", .buttons = {"btnIgnoreAll"}, .rows = 3, .results = 3,
         .words = {"пропустить все"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm();
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) paths.push_back(CopyPackage("decl_good", "run" + std::to_string(n++)));
        Select(paths);
        ModalAnswerer answers;
        for (const char* button : c.buttons) answers.Click(button);
        RunFromPage1();
        EXPECT_EQ(answers.Left(), 0u) << "fewer questions than expected";
        EXPECT_EQ(answers.Seen(), std::vector<std::string>(c.buttons.size(), "QRBDownloadErrorForm"));
        EXPECT_EQ(Progress()->topLevelItemCount(), c.rows);
        EXPECT_EQ(form->Document()->BatchCheck()->ResultCount(), c.results);
        EXPECT_EQ(LogCount("Запрос действия у пользователя"), int(c.buttons.size()));
        for (const std::string& word : c.words)
            EXPECT_GE(LogCount("Пользователь выбрал [" + word + "]"), 1) << word;
        // Every kept record could not be established for lack of the lists.
        for (int32_t i = 0; i < form->Document()->BatchCheck()->ResultCount(); ++i)
            EXPECT_EQ(form->Document()->BatchCheck()->GetResult(i)->GetMainResult(), 3) << i;
        // The next case's log starts empty.
        const std::string log = config->GetLogFileName();
        form.reset();
        config.reset();
        std::filesystem::remove(log);
    }
}

// Escape leaves the dialog without an answer: logged "unknown", the run goes on.
TEST_F(Page2Downloads, DialogLeftWithEscapeIsLoggedUnknownAndTheRunGoesOn) {
    MakeForm();
    Select({CopyPackage("decl_good", "a"), CopyPackage("decl_good", "b")});
    ModalAnswerer answers;
    answers.Escape();
    answers.Click("btnIgnoreAll");
    RunFromPage1();
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_EQ(LogCount("Пользователь выбрал [unknown]"), 1);
    EXPECT_EQ(Progress()->topLevelItemCount(), 2);
}
