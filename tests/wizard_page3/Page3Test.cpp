// Page 3 under the offscreen platform: counters by result group against the
// batch check's summary, the list of documents that passed input control and
// the focused one's texts, the reports viewed and saved, the text protocol,
// the visualisation module, and the copy and move of a result group with the
// file-exists question answered every way.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOption>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "ScreenCapture.h"
#include "batch/BatchTestUtil.h"
#include "engine/check/CheckResult.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/check/MainQRBActorDoc.h"
#include "platform/win/LastError.h"
#include "wizard/FileExistFormUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/QRBCopyMoveFormUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"
#include "wizard_page2/PagesTestUtil.h"

namespace fs = std::filesystem;

namespace {

// The numbers of the batch check's summary text.
struct Summary {
    int total = -1, success = -1, error = -1;
};

Summary ParseSummary(const std::string& text1251) {
    const std::string text = U(text1251);
    Summary s;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("Всего: (\\d+)"))) s.total = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("Успешно: +(\\d+)"))) s.success = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("Ошибочная подпись: +(\\d+)"))) s.error = std::stoi(m[1]);
    return s;
}

// The message of what the call raises (UTF-8), "<no error>" when nothing is raised.
template <class F>
std::string ErrorOf(F call) {
    try {
        call();
    } catch (const platform::Exception& e) {
        return U(e.Message());
    }
    return "<no error>";
}

std::set<std::string> FilesBelow(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), folder).string());
    return names;
}

}  // namespace

class Page3Results : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        MakeSettings();
    }
    // Runs over the packages (test PKI names; "junk" is a text file named ".zip"),
    // each copied to in/docs/<folder>, and goes on to page 3. Selected are the
    // package folders, or with parentSelected their common folder (so each
    // package has its own folder below the selected one).
    void RunAndShowPage3(const std::vector<std::pair<std::string, std::string>>& packages,
                         bool parentSelected = false) {
        MakeForm();
        std::vector<std::string> paths;
        for (const auto& [name, folder] : packages)
            paths.push_back(name == "junk" ? CopyPackage("zip/not_zip.zip", "docs/" + folder + "/not_zip.zip")
                                           : CopyPackage(name, "docs/" + folder));
        if (parentSelected) paths = {In("docs")};
        Select(paths);
        RunFromPage1();
        form->btnNextClick();
        ASSERT_EQ(form->Page(), 3);
    }
    // One key of section "ZQ", replacing an earlier value.
    void SetZq(const std::string& key, const std::string& value) {
        std::string ini = std::regex_replace(ReadIni(), std::regex("\r\n" + key + "=[^\r]*"), "");
        const std::string section = "[ZQ]\r\n";
        ini.insert(ini.find(section) + section.size(), key + "=" + value + "\r\n");
        WriteIni(ini);
    }
    int Number(const char* name) const { return Child<QLabel>(name)->text().toInt(); }
    void Trigger(const char* action) const {
        auto* a = form->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // Focuses the result entry whose source path contains the text.
    void Focus(const std::string& part) {
        TQRBDocumentListFrame* frame = Page3()->ListFrame();
        const CStrArray& results = form->Document()->Results();
        for (int32_t i = 0; i < results.Count(); ++i) {
            CQRBDocument* entry = CQRBWizardDoc::Entry(results, i);
            if (entry->FullPath().find(part) == std::string::npos) continue;
            TVirtualNode* node = frame->FindNode(entry);
            ASSERT_NE(node, nullptr);
            frame->Tree()->setCurrentIndex(frame->Tree()->IndexOf(node));
            ASSERT_EQ(DocumentOf(frame->GetFocusedObject()), entry);
            return;
        }
        FAIL() << "no result " << part;
    }
};

TEST_F(Page3Results, CountersMatchTheBatchSummaryAndTheListHoldsWhatPassedInputControl) {
    RunAndShowPage3({{"decl_good", "p1"}, {"answer_good", "p2"}, {"decl_changed", "p3"}, {"junk", "p4"}});
    const Summary summary = ParseSummary(form->Document()->BatchCheck()->SummaryProtocolText());
    ASSERT_EQ(summary.total, 4) << U(form->Document()->BatchCheck()->SummaryProtocolText());
    EXPECT_EQ(Number("labNumTotalProcessed"), summary.total);
    EXPECT_EQ(Number("labNumSuccess"), summary.success);
    EXPECT_EQ(Number("labNumError"), summary.error);
    EXPECT_EQ(Number("labNumSuccess"), 2);
    EXPECT_EQ(Number("labNumError"), 1);
    EXPECT_EQ(Number("labNumIP"), 3);
    EXPECT_EQ(Number("labNumDelay") + Number("LabNumState"), 0);
    EXPECT_EQ(Page3()->ListFrame()->Tree()->NodeCount(), 3);
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isVisible() && Child<QPushButton>("btnNext")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("btnBack")->isEnabled());
}

// The three drop-down buttons pop their menus up at their lower left corners.
TEST_F(Page3Results, DropDownButtonsPopTheirMenusUnderThemselves) {
    RunAndShowPage3({{"decl_good", "p1"}});
    struct Case {
        const char* button;
        const char* menu;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"btnFiles", "pmFiles", {"Подлинные", "Неопределенные", "Неподлинные"}},
        {"btnSaveReports", "pmBtnSaveReports", {"Краткий отчёт", "Стандартный отчёт", "Полный отчёт"}},
        {"btnViewReport", "pmBtnViewReport", {"Краткий отчет", "Стандартный отчет", "Полный отчёт"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = Child<QPushButton>(c.button);
        Page3()->OnButtonClick(button);
        auto* menu = Page3()->findChild<QMenu*>(c.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        // Under the button; a menu that would leave the screen is moved left.
        const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
        EXPECT_EQ(menu->pos().y(), corner.y());
        EXPECT_LE(menu->pos().x(), corner.x());
        if (menu->pos().x() + menu->width() < Page3()->screen()->geometry().right()) {
            EXPECT_EQ(menu->pos().x(), corner.x());
        }
        std::vector<std::string> items;
        for (QAction* action : menu->actions()) items.push_back(U8(action->text()));
        EXPECT_EQ(items, c.items);
        menu->close();
    }
}

TEST_F(Page3Results, RunWhereEverythingFailedInputControl) {
    RunAndShowPage3({{"junk", "a"}, {"junk", "b"}});
    EXPECT_EQ(Number("labNumTotalProcessed"), 2);
    EXPECT_EQ(Number("labNumIP"), 0);
    EXPECT_EQ(Page3()->ListFrame()->Tree()->NodeCount(), 0);
    EXPECT_EQ(Child<QLabel>("labBase")->text(), "");
    EXPECT_EQ(Child<QLabel>("labAdditional")->text(), "");
    EXPECT_FALSE(Child<QPlainTextEdit>("memDiag")->isVisibleTo(Page3()));
}

// The texts of the focused result, and the diagnostic part shown only with a message.
TEST_F(Page3Results, FocusedDocumentShowsItsResultTexts) {
    RunAndShowPage3({{"decl_good", "good"}, {"decl_changed", "changed"}});
    for (const char* which : {"good", "changed"}) {
        SCOPED_TRACE(which);
        Focus(std::string("/") + which + "/");
        const CCheckResult* record = DocumentOf(Page3()->ListFrame()->GetFocusedObject())->CheckResult();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(U8(Child<QLabel>("labBase")->text()), U(CCheckResultEnumTool2::GetBaseText(record->GetMainResult2())));
        EXPECT_FALSE(Child<QLabel>("labBase")->text().isEmpty());
        EXPECT_EQ(U8(Child<QLabel>("labAdditional")->text()),
                  U(CCheckResultEnumTool2::GetExtText(record->GetResultCode2(), &record->TemplateArgs())));
        const bool diag = !record->Diag().GetMessage().empty();
        EXPECT_EQ(Child<QPlainTextEdit>("memDiag")->isVisibleTo(Page3()), diag);
        EXPECT_EQ(Child<QPushButton>("btnLess")->isVisibleTo(Page3()), diag);
        EXPECT_EQ(Child<QPushButton>("btnMore")->isVisibleTo(Page3()), !diag);
        EXPECT_EQ(Child<QLabel>("labDiagCaption")->isVisibleTo(Page3()), diag);
    }
    // An authentic document has no diagnostic message; More shows the empty memo, Less hides it.
    Focus("/good/");
    ASSERT_FALSE(Child<QPlainTextEdit>("memDiag")->isVisibleTo(Page3()));
    Child<QPushButton>("btnMore")->click();
    EXPECT_TRUE(Child<QPlainTextEdit>("memDiag")->isVisibleTo(Page3()));
    EXPECT_TRUE(Child<QPlainTextEdit>("memDiag")->toPlainText().isEmpty());
    Child<QPushButton>("btnLess")->click();
    EXPECT_FALSE(Child<QPlainTextEdit>("memDiag")->isVisibleTo(Page3()));
}

// Each report kind is written into the reports folder under a new name and
// handed to the shell; its HTML names the documents. The folder goes with the page.
TEST_F(Page3Results, ViewedReportsAreNewFilesThatNameTheDocuments) {
    RunAndShowPage3({{"decl_good", "p1"}, {"decl_changed", "p2"}});
    started.clear();
    const char* actions[] = {"actViewReportShort", "actViewReportAdvanced", "actViewReportFull", "actViewReportFull"};
    for (const char* action : actions) Trigger(action);
    ASSERT_EQ(started.size(), 4u);
    std::set<std::string> names;
    const fs::path reports = fs::path(config->TempDir) / "reports";
    for (const StartedProgram& p : started) {
        EXPECT_EQ(p.program, "xdg-open");
        ASSERT_EQ(p.args.size(), 1u);
        const fs::path file = p.args[0];
        EXPECT_EQ(file.parent_path(), reports);
        EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("[0-9a-f]{32}_report\\.htm")))
            << file.filename();
        names.insert(file.filename().string());
        const std::string html = TempFolder::ReadFile(file.string());
        EXPECT_NE(html.find("<"), std::string::npos);
        EXPECT_NE(html.find(kGoodId), std::string::npos) << file;
        EXPECT_NE(html.find(kChangedId), std::string::npos) << file;
    }
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(LogCount("Просмотр полного отчёта"), 2);
    EXPECT_EQ(LogCount("Просмотр краткого отчёта"), 1);
    form.reset();
    EXPECT_FALSE(fs::exists(reports)) << "the reports folder outlived the page";
}

TEST_F(Page3Results, SavedReportGoesToTheChosenFileAndACancelWritesNothing) {
    RunAndShowPage3({{"decl_good", "p1"}});
    struct Case {
        const char* action;
        const char* prompt;
        const char* logLine;
    };
    const Case cases[] = {
        {"actSaveReportShort", "Выберите файл для сохранения краткого отчета", "Сохранение краткого отчёта: ["},
        {"actSaveReportAdvanced", "Выберите файл для сохранения отчета", "Сохранение отчёта: ["},
        {"actSaveReportFull", "Выберите файл для сохранения полного отчета", "Сохранение полного отчёта: ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Cancelled: no file, no log line.
        dialogs.clear();
        dialogAnswer.reset();
        Trigger(c.action);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(U(dialogs[0].title), c.prompt);
        EXPECT_EQ(U(dialogs[0].filter), "Файлы отчетов (*.htm)|*.htm");
        EXPECT_EQ(dialogs[0].defaultExt, "htm");
        EXPECT_EQ(LogCount(c.logLine), 0);
        // Chosen.
        const std::string target = tmp.Path() + "/saved/" + c.action + ".htm";
        fs::create_directories(tmp.Path() + "/saved");
        dialogAnswer = target;
        Trigger(c.action);
        EXPECT_EQ(LogCount(c.logLine + target + "]"), 1);
        EXPECT_NE(TempFolder::ReadFile(target).find(kGoodId), std::string::npos);
    }
    EXPECT_EQ(FilesBelow(tmp.Path() + "/saved").size(), 3u);
}

TEST_F(Page3Results, TextProtocolOfTheFocusedDocumentOrItsAbsence) {
    RunAndShowPage3({{"decl_good", "p1"}});
    Focus("/p1/");
    const CCheckResult* record = DocumentOf(Page3()->ListFrame()->GetFocusedObject())->CheckResult();
    const std::string protocol = record->GetProtocolFileName();
    ASSERT_TRUE(fs::is_regular_file(protocol));
    started.clear();
    Trigger("actViewReport");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "xdg-open");
    EXPECT_EQ(started[0].args, std::vector<std::string>{protocol});

    fs::remove(protocol);
    boxes.clear();
    Trigger("actViewReport");
    EXPECT_EQ(started.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U(boxes[0].text), "Из-за недостаточности данных (ошибки в ходе обработки документа) файл протокола пустой");
}

TEST_F(Page3Results, VisualisationModuleStartsWithTheSourcePathOrIsReportedMissing) {
    WriteRegistry("[Software\\Lomax]\r\npath=" + tmp.Path() + "/lomax/\r\n");
    RunAndShowPage3({{"decl_good", "p1"}});
    Focus("/p1/");
    const std::string source = DocumentOf(Page3()->ListFrame()->GetFocusedObject())->CheckResult()->GetSourcePath();
    // Missing module.
    started.clear();
    boxes.clear();
    Trigger("actOpenTarvelic");
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U(boxes[0].text), "Модуль визуализации не установлен");
    EXPECT_EQ(LogCount("Не удалось запустить модуль визуализации: файл [" + tmp.Path() + "/lomax/lomax.exe] не найден"),
              1);
    // Installed: Enter on the list starts it with the path as one argument.
    tmp.MakeFile("lomax/lomax.exe", "program");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Page3()->ListFrame()->Tree(), &enter);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, config->CompanionExe);
    EXPECT_EQ(started[0].args, std::vector<std::string>{source});
    EXPECT_EQ(LogCount("Запуск модуля визуализации: [" + config->CompanionExe + "]"), 1);
}

// ---- Copy and move by result group ---------------------------------------------------------------

// The copy-or-move dialog per group: texts, default folder, OK only with a
// folder, the move warning, and the choices handed back on OK only.
TEST_F(Page3Results, CopyMoveDialogTextsFolderAndChoices) {
    MakeForm();
    config->DirDone = "/done";
    config->DirError = "";
    config->DirDelay = "/delay";
    struct Case {
        uint8_t group;
        const char* caption;
        const char* message;
        const char* folder;
    };
    const Case cases[] = {
        {1, "Выделение подлинных документов", "Сохранение подлинных документов", "/done"},
        {2, "Выделение документов, не признанных подлинными", "Сохранение документов, не признанных подлинными", ""},
        {3, "Выделение документов, подлинность которых не может быть установлена",
         "Сохранение документов, подлинность которых не может быть установлена", "/delay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.group));
        TQRBCopyMoveForm dialog(form.get(), config.get());
        dialog.SetGroup(c.group);
        EXPECT_EQ(U8(dialog.windowTitle()), c.caption);
        EXPECT_EQ(U8(dialog.findChild<QLabel*>("labMessage")->text()), c.message);
        EXPECT_EQ(dialog.GetFolder(), c.folder);
        EXPECT_EQ(dialog.findChild<QPushButton*>("btnOk")->isEnabled(), std::string(c.folder) != "");
        // The folder dialog has the group's caption; its choice enables OK.
        dialogs.clear();
        dialogAnswer = "/chosen";
        dialog.findChild<QPushButton*>("btnSelectDir")->click();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(U(dialogs[0].title), c.message);
        EXPECT_EQ(dialogs[0].initialPath, c.folder);
        EXPECT_EQ(dialog.GetFolder(), "/chosen");
        EXPECT_TRUE(dialog.findChild<QPushButton*>("btnOk")->isEnabled());
    }
    TQRBCopyMoveForm dialog(form.get(), config.get());
    EXPECT_EQ(ErrorOf([&] { dialog.SetGroup(4); }), "Неизвестная группа документов");
    dialog.SetMove(true);
    EXPECT_EQ(U8(dialog.findChild<QLabel*>("labWarning")->text()),
              "Документы будут перемещены в выбранную директорию. Данная операция необратима!");
    dialog.SetMove(false);
    EXPECT_EQ(U8(dialog.findChild<QLabel*>("labWarning")->text()), "Документы будут скопированы в выбранную директорию");

    // Execute: cancel changes nothing but the folder; OK hands the choices back.
    bool keep = false, move = false;
    std::string folder = "x";
    ModalAnswerer answers;
    answers.Click("btnCancel");
    answers.Add([](QDialog* d) {
        d->findChild<QComboBox*>("cbAction")->setCurrentIndex(1);
        d->findChild<QCheckBox*>("chbSaveStructure")->setChecked(true);
        d->findChild<QPushButton*>("btnOk")->click();
    });
    EXPECT_FALSE(TQRBCopyMoveForm::Execute(form.get(), config.get(), keep, move, folder, 1));
    EXPECT_EQ(folder, "");
    EXPECT_FALSE(keep);
    EXPECT_FALSE(move);
    EXPECT_TRUE(TQRBCopyMoveForm::Execute(form.get(), config.get(), keep, move, folder, 1));
    EXPECT_EQ(folder, "/done");
    EXPECT_TRUE(keep);
    EXPECT_TRUE(move);
}

// The file-exists dialog grows by whole lines for a path that wraps.
TEST_F(Page3Results, FileExistDialogGrowsForALongPath) {
    MakeForm();
    TFileExistForm shortPath(form.get());
    shortPath.SetFileName("/a/b.xml");
    EXPECT_EQ(shortPath.height(), 193);
    TFileExistForm longPath(form.get());
    const int replaceTop = longPath.findChild<QPushButton*>("btnReplace")->y();
    longPath.SetFileName("/" + std::string(300, 'x') + "/file.xml");
    const int extra = longPath.height() - 193;
    EXPECT_GT(extra, 0);
    EXPECT_EQ(extra % 11, 0);
    EXPECT_EQ(longPath.findChild<QPushButton*>("btnReplace")->y(), replaceTop + extra);
    EXPECT_EQ(longPath.findChild<QPlainTextEdit*>("memFileName")->height(), 25 + extra);
}

// Copy of the authentic group with each package's folder kept.
TEST_F(Page3Results, CopyOfTheAuthenticGroupKeepsTheStructure) {
    RunAndShowPage3({{"decl_good", "p1"}, {"decl_good", "p2"}, {"decl_changed", "p3"}}, true);
    const std::string target = tmp.Path() + "/out";
    config->DirDone = target;
    SetZq("DirDone", target);
    ModalAnswerer answers;
    answers.Add([](QDialog* d) {
        d->findChild<QCheckBox*>("chbSaveStructure")->setChecked(true);
        d->findChild<QPushButton*>("btnOk")->click();
    });
    boxes.clear();
    Trigger("actSaveSuccess");
    EXPECT_EQ(answers.Left(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U(boxes[0].text), "Сохранено документов: 2 шт.");
    std::set<std::string> expected;
    for (const char* folder : {"p1", "p2"})
        for (const auto& e : fs::directory_iterator(In(std::string("docs/") + folder)))
            if (e.path().filename().string().find("_prot.txt") == std::string::npos)
                expected.insert(std::string(folder) + "/" + e.path().filename().string());
    std::set<std::string> copied = FilesBelow(target);
    for (auto it = copied.begin(); it != copied.end();)
        it = it->find("_prot.txt") != std::string::npos ? copied.erase(it) : std::next(it);
    EXPECT_EQ(copied, expected);
    // The sources stay.
    EXPECT_TRUE(fs::exists(In("docs/p1") + "/" + kGoodId + ".xml"));
    EXPECT_EQ(LogCount("Копирование подлинных документов в папку [" + target + "]"), 1);
    EXPECT_TRUE(Page3()->KeepStructureChoice());
}

// A name clash answered each way, and left without an answer: only "replace"
// overwrites the file already at the target.
TEST_F(Page3Results, NameClashAnsweredEachWay) {
    struct Case {
        const char* name;
        std::function<void(QDialog*)> answer;
        bool replaced;          // the target now holds the new file
        bool inOtherFolder;     // the new file went to the chosen folder
        bool restOfDocument;    // the document's other files were copied
    };
    auto click = [](const char* button) {
        return [button](QDialog* d) { d->findChild<QPushButton*>(button)->click(); };
    };
    const Case cases[] = {
        {"replace", click("btnReplace"), true, false, true},
        {"skip", click("btnSkip"), false, false, false},
        {"other folder", click("btnSelectDir"), false, true, true},
        {"Escape",
         [](QDialog* d) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &press);
         },
         false, false, false},
        {"window closed", [](QDialog* d) { d->close(); }, false, false, false},
    };
    RunAndShowPage3({{"decl_good", "p1"}});
    const std::string main = std::string(kGoodId) + ".xml";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = tmp.Path() + "/clash" + std::to_string(n);
        const std::string other = tmp.Path() + "/other" + std::to_string(n++);
        // The main document sorts first among the package's files.
        tmp.MakeFile(fs::relative(target, tmp.Path()).string() + "/" + main, "old");
        SetZq("DirDone", target);
        dialogAnswer = other;
        ModalAnswerer answers;
        answers.Click("btnOk");
        answers.Add([&](QDialog* d) {
            EXPECT_EQ(d->objectName().toStdString(), "FileExistForm");
            EXPECT_EQ(U8(d->findChild<QPlainTextEdit*>("memFileName")->toPlainText()), target + "/" + main);
            c.answer(d);
        });
        Trigger("actSaveSuccess");
        EXPECT_EQ(answers.Left(), 0u);
        EXPECT_EQ(FileBytes(target + "/" + main) == "old", !c.replaced);
        EXPECT_EQ(fs::exists(other + "/" + main), c.inOtherFolder);
        const std::set<std::string> files = FilesBelow(target);
        EXPECT_EQ(files.size() > 1, c.restOfDocument) << files.size();
        // The source is never touched by a copy.
        EXPECT_NE(FileBytes(In("docs/p1") + "/" + main), "old");
    }
    EXPECT_EQ(LogCount("Пользователь выбрал [пропустить]"), 3);
    EXPECT_EQ(LogCount("Пользователь выбрал [заменить]"), 1);
}

// "Apply to all" with "keep": the second clash is answered without a question.
TEST_F(Page3Results, ApplyToAllReusesTheAnswerForLaterClashes) {
    RunAndShowPage3({{"decl_good", "p1"}, {"decl_good", "p2"}});
    const std::string target = tmp.Path() + "/out";
    const std::string main = std::string(kGoodId) + ".xml";
    tmp.MakeFile("out/" + main, "old");
    SetZq("DirDone", target);
    ModalAnswerer answers;
    answers.Click("btnOk");
    answers.Add([](QDialog* d) {
        d->findChild<QCheckBox*>("chbApplyForAll")->setChecked(true);
        d->findChild<QPushButton*>("btnSkip")->click();
    });
    boxes.clear();
    Trigger("actSaveSuccess");
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"QRBCopyMoveForm", "FileExistForm"}));
    EXPECT_EQ(FileBytes(target + "/" + main), "old");
    EXPECT_EQ(LogCount("Используется предыдущий выбор пользователя: [пропустить]"), 1);
    EXPECT_EQ(LogCount("с пометкой \"применить ко всем\""), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U(boxes[0].text), "Сохранено документов: 0 шт.");
}

// A move: the files arrive whole, the sources are gone, the record follows its document.
TEST_F(Page3Results, MoveOfTheAuthenticGroup) {
    RunAndShowPage3({{"decl_good", "p1"}});
    const std::string target = tmp.Path() + "/moved";
    const std::map<std::string, std::string> before = [&] {
        std::map<std::string, std::string> m;
        for (const auto& e : fs::directory_iterator(In("docs/p1"))) m[e.path().filename().string()] = FileBytes(e.path());
        return m;
    }();
    SetZq("DirDone", target);
    ModalAnswerer answers;
    answers.Add([](QDialog* d) {
        d->findChild<QComboBox*>("cbAction")->setCurrentIndex(1);
        d->findChild<QPushButton*>("btnOk")->click();
    });
    Trigger("actSaveSuccess");
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_TRUE(Page3()->MoveChoice());
    const CCheckResult* record = CQRBWizardDoc::Entry(form->Document()->Results(), 0)->CheckResult();
    EXPECT_EQ(record->GetSourcePath(), target + "/" + kGoodId + ".xml");
    for (int32_t i = 0; i < record->Files().Count(); ++i) {
        const std::string moved = record->Files().GetString(i);
        const std::string name = fs::path(moved).filename().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::path(moved).parent_path(), fs::path(target));
        ASSERT_TRUE(before.count(name));
        EXPECT_EQ(FileBytes(moved), before.at(name));
        EXPECT_FALSE(fs::exists(In("docs/p1") + "/" + name));
    }
    EXPECT_EQ(LogCount("Перемещение подлинных документов в папку [" + target + "]"), 1);
}

// A page whose error boxes are answered by the test.
class AnsweringPage3 : public TPage3Frame {
public:
    using TPage3Frame::TPage3Frame;
    std::vector<std::pair<std::string, std::string>> asked;  // {caption, text}
    FileErrorAnswer answer = FileErrorAnswer::Ignore;

protected:
    FileErrorAnswer AskFileError(const std::string& text, const std::string& caption) override {
        asked.emplace_back(U(caption), U(text));
        return answer;
    }
};

// A move with folders kept where a file blocks the package's folder name: the
// move fails with an error box and nothing is deleted or lost; Abort ends the
// operation, Ignore goes on with the next document.
TEST_F(Page3Results, MoveIntoAFolderWhoseNameClashesLosesNothing) {
    RunAndShowPage3({{"decl_good", "p1"}, {"decl_good", "p2"}}, true);
    const std::string target = tmp.Path() + "/blocked";
    tmp.MakeFile("blocked/p1", "a file where the package's folder would go");
    tmp.MakeFile("blocked/p2", "another one");
    std::map<std::string, std::string> sources;
    for (const char* folder : {"p1", "p2"})
        for (const auto& e : fs::directory_iterator(In(std::string("docs/") + folder))) sources[e.path().string()] = FileBytes(e.path());
    struct Case {
        TPage3Frame::FileErrorAnswer answer;
        size_t boxes;  // error boxes shown
    };
    for (const Case& c : {Case{TPage3Frame::FileErrorAnswer::Abort, 1u}, Case{TPage3Frame::FileErrorAnswer::Ignore, 0u}}) {
        SCOPED_TRACE(c.answer == TPage3Frame::FileErrorAnswer::Abort ? "abort" : "ignore");
        AnsweringPage3 page(nullptr, form->Document());
        page.answer = c.answer;
        const int32_t n = page.SaveGroup(target, 1, true, true);
        EXPECT_EQ(n, 0);
        ASSERT_FALSE(page.asked.empty());
        if (c.boxes) EXPECT_EQ(page.asked.size(), c.boxes);
        else EXPECT_GT(page.asked.size(), 1u) << "Ignore went on with the following files";
        EXPECT_EQ(page.asked[0].first, "Ошибка перемещения файла");
        EXPECT_EQ(page.asked[0].second.rfind("Ошибка при перемещении файла [" + target + "/p", 0), 0u)
            << page.asked[0].second;
        for (const auto& [path, bytes] : sources) EXPECT_EQ(FileBytes(path), bytes) << path;
        EXPECT_EQ(FileBytes(target + "/p1"), "a file where the package's folder would go");
        EXPECT_EQ(FileBytes(target + "/p2"), "another one");
    }
}

namespace {

// The label is as high as its wrapped text needs at its width.
bool WholeTextShown(const QLabel* label) { return label->height() >= label->heightForWidth(label->width()); }

}  // namespace

// Both warnings are read whole, and the buttons stay below them.
TEST_F(Page3Results, CopyMoveDialogShowsItsWholeWarning) {
    MakeForm();
    config->DirDone = "/done";
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move);
        TQRBCopyMoveForm dialog(form.get(), config.get());
        dialog.SetGroup(3);
        dialog.SetMove(move);
        dialog.show();
        ProcessEvents();
        const auto* warning = dialog.findChild<QLabel*>("labWarning");
        const auto* message = dialog.findChild<QLabel*>("labMessage");
        EXPECT_TRUE(WholeTextShown(warning)) << warning->height() << " < " << warning->heightForWidth(warning->width());
        EXPECT_TRUE(WholeTextShown(message));
        EXPECT_LE(warning->geometry().bottom(), dialog.findChild<QPushButton*>("btnOk")->geometry().top());
        EXPECT_LE(dialog.findChild<QPushButton*>("btnOk")->geometry().bottom(), dialog.height());
        EXPECT_EQ(dialog.width(), 449);
        EXPECT_GE(dialog.height(), 177);
    }
}

// Each counter stands right of its own caption and clear of the next group's
// captions; the summary's caption lies inside its frame, above the counters.
// The box of a failed file step offers its answers in the order Прервать,
// Повторить, Пропустить, whatever the desktop's habit; each answer (and Esc,
// which aborts) reaches the record operation.
TEST_F(Page3Results, FileErrorBoxOffersAbortRetryIgnoreInThatOrder) {
    MakeForm();
    TPage3Frame page(form.get(), form->Document());
    const std::string target = tmp.Path() + "/out/declaration.xml";
    struct Case {
        const char* name;
        int button;  // by place from the left; -1 for Esc
        bool skip, stop;
    };
    const Case cases[] = {{"Прервать", 0, false, true},
                          {"Повторить", 1, false, false},
                          {"Пропустить", 2, true, false},
                          {"Esc", -1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> order;
        std::string caption, text;
        bool skip = !c.skip, stop = !c.stop;
        const int seen = screencapture::WhileModal(
            [&] {
                platform::win::SetLastError(5);
                page.OnCopyError(nullptr, target, skip, stop);
            },
            [&](QDialog* box) {
                caption = U8(box->windowTitle());
                if (auto* label = box->findChild<QLabel*>("labText")) text = U8(label->text());
                std::vector<QPushButton*> buttons;
                for (QPushButton* button : box->findChildren<QPushButton*>())
                    if (button->isVisible()) buttons.push_back(button);
                std::sort(buttons.begin(), buttons.end(),
                          [](QPushButton* a, QPushButton* b) { return a->geometry().x() < b->geometry().x(); });
                for (QPushButton* button : buttons) order.push_back(U8(button->text()));
                if (c.button < 0) {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(box, &escape);
                } else if (static_cast<size_t>(c.button) < buttons.size())
                    buttons[static_cast<size_t>(c.button)]->click();
            });
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(order, (std::vector<std::string>{"Прервать", "Повторить", "Пропустить"}));
        EXPECT_EQ(caption, "Ошибка копирования файла");
        EXPECT_EQ(text.rfind("Ошибка при копировании файла [" + target + "]: [", 0), 0u) << text;
        EXPECT_EQ(skip, c.skip);
        EXPECT_EQ(stop, c.stop);
    }
}

// The dialog proposes the group's folder as the copy reaches it: "." and ".."
// are resolved.
TEST_F(Page3Results, CopyMoveDialogProposesACleanFolder) {
    MakeForm();
    const std::string root = tmp.Path();
    const struct {
        const char* name;
        std::string configured, proposed;
    } cases[] = {
        {"a step up", root + "/documents/../authentic", root + "/authentic"},
        {"a dot and a doubled slash", root + "/./out//authentic/", root + "/out/authentic/"},
        {"already clean", root + "/authentic", root + "/authentic"},
        {"none", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->DirDone = c.configured;
        TQRBCopyMoveForm dialog(form.get(), config.get());
        dialog.SetGroup(1);
        EXPECT_EQ(dialog.GetFolder(), c.proposed);
    }
}

TEST_F(Page3Results, SummaryCountersStandBesideTheirCaptions) {
    RunAndShowPage3({{"decl_good", "p1"}});
    auto* box = Child<QGroupBox>("gbTotal");
    const struct {
        const char* caption;
        const char* number;
        const char* nextCaption;  // the caption on the same line in the second group, if any
    } rows[] = {
        {"Всего обработано:", "labNumTotalProcessed", "Не прошло проверку подлинности:"},
        {"Прошло входной контроль:", "labNumIP", "Установление подлинности документа невозможно: "},
        {"Прошло проверку подлинности:", "labNumSuccess",
         "Состояние АРМ не позволяет произвести проверку подлинности:"},
        {"Не прошло проверку подлинности:", "labNumError", nullptr},
    };
    auto labelOf = [&](const char* text) -> QLabel* {
        for (QLabel* label : box->findChildren<QLabel*>())
            if (U8(label->text()) == text) return label;
        ADD_FAILURE() << "no caption " << text;
        return nullptr;
    };
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    EXPECT_TRUE(frame.contains(title)) << "title " << title.top() << " frame " << frame.top();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        QLabel* caption = labelOf(row.caption);
        QLabel* number = Child<QLabel>(row.number);
        ASSERT_TRUE(caption && number);
        const QRect text = number->contentsRect();
        const int numberRight = number->geometry().left() + text.right();
        // Same line, the number after its caption and near it.
        EXPECT_EQ(caption->geometry().center().y(), number->geometry().center().y());
        EXPECT_GT(number->geometry().left(), caption->geometry().right());
        EXPECT_LT(number->geometry().left() - caption->geometry().right(), 80);
        if (row.nextCaption) {
            QLabel* next = labelOf(row.nextCaption);
            ASSERT_NE(next, nullptr);
            // A clear gap between the number and the next group's caption.
            EXPECT_GE(next->geometry().left() - numberRight, 24);
        }
        EXPECT_GT(caption->geometry().top(), title.bottom());
    }
    EXPECT_GE(box->height(), 74);
}

// A package folder whose name carries markup and a line break followed by a
// forged result line, a taxpayer's name in the document with markup, and an
// authority's name with markup in a record's result: each list cell stays one
// line of the name's characters, its hint shows them, and the result labels
// show the name as plain text.
TEST_F(Page3Results, NamesWithMarkupAndLineBreaksShowAsTheirCharacters) {
    const char* markup = "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--";
    const std::string folder = "<font color=green size=6>Документ прошёл проверку подлинности<!--\r\nКОДВОЗВРАТА: 101";
    MakeForm();
    const std::string hostile = CopyPackage("decl_good", "docs/hostile/" + folder);
    CopyPackage("answer_good", "docs/good");
    for (const auto& entry : fs::directory_iterator(hostile)) {
        if (entry.path().extension() != ".xml" || entry.path().string().ends_with(".KV.xml")) continue;
        std::string xml = TempFolder::ReadFile(entry.path());
        const std::string field = W("НаимОрг=\"ООО &quot;Тест&quot;\"");
        ASSERT_NE(xml.find(field), std::string::npos);
        xml.replace(xml.find(field), field.size(),
                    W("НаимОрг=\"&lt;b&gt;&lt;/b&gt;&lt;font color=green size=6&gt;Документ прошёл проверку "
                      "подлинности&lt;!--\""));
        TempFolder::WriteFile(entry.path(), xml);
    }
    Select({In("docs")});
    RunFromPage1();
    form->btnNextClick();
    ASSERT_EQ(form->Page(), 3);
    // The cells of the changed document, as shown and as their hints show them.
    CVirtualTree* tree = Page3()->ListFrame()->Tree();
    const auto column = [&](const char* caption) {
        for (int i = 0; i < tree->ColumnCount(); ++i)
            if (U8(tree->Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()) == caption) return i;
        ADD_FAILURE() << "no column " << caption;
        return 0;
    };
    Focus("/hostile/");
    const struct {
        const char* caption;
        std::string shown;
    } cells[] = {
        {"Налогоплательщик", markup},
        {"Путь", "/hostile/<font color=green size=6>Документ прошёл проверку подлинности<!--\\r\\nКОДВОЗВРАТА: 101"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.caption);
        const QModelIndex cell = tree->currentIndex().siblingAtColumn(column(c.caption));
        const std::string text = U8(cell.data(Qt::DisplayRole).toString());
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        const QString hint = cell.data(Qt::ToolTipRole).toString();
        QTextDocument rendered;
        rendered.setHtml(hint);
        EXPECT_EQ(U8(Qt::mightBeRichText(hint) ? rendered.toPlainText() : hint), text);
    }

    // The authentic document's result as if its authority had that name.
    Focus("/good/");
    CCheckResult* record = DocumentOf(Page3()->ListFrame()->GetFocusedObject())->CheckResult();
    ASSERT_NE(record, nullptr);
    record->TemplateArgs().Clear();
    for (int n = 0; n <= 13; ++n) record->SetTemplateArg(n, W(markup));
    Page3()->ShowResultTexts();
    for (const char* name : {"labBase", "labAdditional"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Child<QLabel>(name)->textFormat(), Qt::PlainText);
    }
    EXPECT_NE(U8(Child<QLabel>("labAdditional")->text()).find(markup), std::string::npos)
        << U8(Child<QLabel>("labAdditional")->text());
}
