// The operator's road through the wizard on the bundled sample: the sample
// folder added through the browser, "&Проверить", page 2's progress rows, page
// 3's counters against the console checker's summary of the same documents,
// the four reports, a saved report, a copy of the authentic group with the
// folders kept, name clashes answered every way, a move, back to page 2 (no
// new run), back to page 1 and a second run.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>

#include "platform/text/CodePage.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "wizard/Page2FrameUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBBrowserFrameUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard_page2/PagesTestUtil.h"

namespace fs = std::filesystem;

namespace {

struct Summary {
    int total = -1, success = -1, error = -1;
};

Summary ParseSummary(const std::string& text) {
    Summary s;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("Всего: (\\d+)"))) s.total = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("Успешно: +(\\d+)"))) s.success = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("Ошибочная подпись: +(\\d+)"))) s.error = std::stoi(m[1]);
    return s;
}

std::set<std::string> FilesBelow(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), folder).string());
    return names;
}

std::string ReadAll(const std::string& path) { return TempFolder::ReadFile(path); }

// The XML protocols of a settings folder.
std::set<std::string> XmlProtocols(const std::string& settingsDir) {
    std::set<std::string> files;
    const fs::path folder = fs::path(settingsDir) / "PROTOCOL";
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".xml") files.insert(e.path().string());
    return files;
}

// The result codes of the XML protocol a run added to the settings folder since
// the protocols before; empty when it added none or more than one.
std::vector<int> NewProtocolCodes(const std::string& settingsDir, const std::set<std::string>& before) {
    std::vector<std::string> added;
    for (const std::string& file : XmlProtocols(settingsDir))
        if (!before.count(file)) added.push_back(file);
    EXPECT_EQ(added.size(), 1u) << "XML protocols written by the run";
    std::vector<int> codes;
    if (added.size() != 1) return codes;
    const std::string text = TempFolder::ReadFile(added[0]);
    const std::regex code("<resultCode2>(-?\\d+)</resultCode2>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
        codes.push_back(std::stoi((*it)[1]));
    return codes;
}

void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace

class WizardRoad : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        const fs::path sample = VELT_ROAD_SAMPLE;
        CopyTree(sample / "data" / "ZQ", SettingsDir());
        CopyTree(sample / "documents", Docs());
        // The console checker gets its own copy and settings folder.
        CopyTree(sample / "data" / "ZQ", tmp.Path() + "/console/data/ZQ");
        CopyTree(sample / "documents", tmp.Path() + "/console/documents");
    }
    std::string Docs() const { return In("documents"); }

    // The console checker over its copy of the sample: its summary protocol.
    Summary ConsoleSummary() {
        const std::string base = tmp.Path() + "/console";
        const std::string command = "XDG_DATA_HOME='" + base + "/data' '" + VELT_CONSOLE_CHECKER + "' '/f:" + base +
                                    "/documents' /s:1 > /dev/null 2>&1";
        // Its exit status is the first document's result code; the summary tells all.
        if (std::system(command.c_str()) == -1) ADD_FAILURE() << "cannot start the console checker";
        for (const auto& e : fs::recursive_directory_iterator(base + "/data/ZQ"))
            if (std::regex_match(e.path().filename().string(), std::regex("lomax_protocol_.*\\.txt")))
                return ParseSummary(platform::text::Cp1251ToUtf8(ReadAll(e.path().string())));
        ADD_FAILURE() << "the console checker wrote no summary";
        return {};
    }

    // The console checker over one package of its copy: its exit status.
    int ConsoleExit(const std::string& entry) {
        const std::string base = tmp.Path() + "/console";
        const std::string command = "XDG_DATA_HOME='" + base + "/data' '" + VELT_CONSOLE_CHECKER + "' '/f:" + base +
                                    "/documents/" + entry + "' /s:1 > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void SetZq(const std::string& key, const std::string& value) {
        std::string ini = std::regex_replace(ReadIni(), std::regex("\r\n" + key + "=[^\r]*"), "");
        const std::string section = "[ZQ]\r\n";
        ini.insert(ini.find(section) + section.size(), key + "=" + value + "\r\n");
        WriteIni(ini);
    }
    void Click(const char* name) { QTest::mouseClick(Child<QPushButton>(name), Qt::LeftButton); }
    void Trigger(const char* action) {
        auto* a = form->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    int Number(const char* name) const { return Child<QLabel>(name)->text().toInt(); }
};

TEST_F(WizardRoad, WholeRoadOnTheBundledSample) {
    MakeForm();
    ASSERT_EQ(form->Page(), 1);
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isEnabled()) << "nothing selected yet";

    // The sample folder through the browser: "Добавить", the folder in the tree, OK.
    ModalAnswerer answers;
    answers.Add([this](QDialog* dialog) {
        auto* browser = dynamic_cast<TQRBBrowserForm*>(dialog);
        ASSERT_NE(browser, nullptr);
        TShellTreeView* tree = browser->Frame()->ShellTree();
        EXPECT_TRUE(tree->SetPath(Docs()));
        tree->window()->activateWindow();
        tree->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        auto* ok = browser->findChild<QPushButton*>("btnOk");
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    Click("btnAddFile");
    ASSERT_EQ(answers.Left(), 0u);
    ASSERT_EQ(form->Document()->Selection().Count(), 1);

    // "&Проверить": page 2 and its run.
    ASSERT_EQ(U8(Child<QPushButton>("btnNext")->text()), "&Проверить");
    ASSERT_TRUE(Child<QPushButton>("btnNext")->isEnabled());
    Click("btnNext");
    ASSERT_EQ(form->Page(), 2);
    ProcessEvents();
    ASSERT_FALSE(Page2()->IsRunning());
    const int documents = form->Document()->BatchCheck()->ResultCount();
    ASSERT_EQ(documents, 7);
    ASSERT_EQ(Progress()->topLevelItemCount(), documents);
    std::vector<std::string> rows;
    for (int i = 0; i < documents; ++i) rows.push_back(U8(Progress()->topLevelItem(i)->text(1)));
    EXPECT_GE(std::count(rows.begin(), rows.end(), "Пройден"), 5);
    EXPECT_GE(std::count(rows.begin(), rows.end(), "Не пройден"), 1);

    // The input-control report from page 2.
    started.clear();
    Click("btnICP");
    ASSERT_EQ(started.size(), 1u);
    std::vector<std::string> reports = {started[0].args.at(0)};

    // Page 3: counters as the console checker counts the same sample.
    Click("btnNext");
    ASSERT_EQ(form->Page(), 3);
    const Summary console = ConsoleSummary();
    EXPECT_EQ(console.total, documents);
    EXPECT_EQ(Number("labNumTotalProcessed"), console.total);
    EXPECT_EQ(Number("labNumSuccess"), console.success);
    EXPECT_EQ(Number("labNumError"), console.error);
    EXPECT_EQ(Number("labNumSuccess"), 3);

    // The other three reports, each to the shell; each names the documents.
    started.clear();
    for (const char* action : {"actViewReportShort", "actViewReportAdvanced", "actViewReportFull"}) Trigger(action);
    ASSERT_EQ(started.size(), 3u);
    for (const StartedProgram& p : started) reports.push_back(p.args.at(0));
    for (const std::string& report : reports) {
        SCOPED_TRACE(report);
        EXPECT_TRUE(std::regex_match(fs::path(report).filename().string(), std::regex("[0-9a-f]{32}_report\\.htm")));
        EXPECT_EQ(fs::path(report).parent_path(), fs::path(config->TempDir) / "reports");
        const std::string html = ReadAll(report);
        EXPECT_TRUE(html.find("NO_NDS") != std::string::npos || html.find("not_zip") != std::string::npos);
    }
    EXPECT_NE(ReadAll(reports[3]).find("IU_SPKR"), std::string::npos) << "the full report names the answer";

    // A report saved to a chosen file.
    const std::string saved = tmp.Path() + "/saved/full.htm";
    fs::create_directories(tmp.Path() + "/saved");
    dialogAnswer = saved;
    Trigger("actSaveReportFull");
    EXPECT_NE(ReadAll(saved).find("NO_NDS"), std::string::npos);

    // A package lists files it may not have (an answer has no taxpayer
    // signature or receipt): copying or moving it asks nothing about them. A
    // file error box would be a fault; it is answered so the road goes on.
    answers.aside = [&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr) return false;
        ADD_FAILURE() << "file error box: " << U8(box->text());
        QTest::mouseClick(box->button(QMessageBox::Ignore), Qt::LeftButton);
        return true;
    };

    // Copy of the authentic group with the folders kept.
    const std::string out = tmp.Path() + "/authentic";
    SetZq("DirDone", out);
    answers.Add([](QDialog* d) {
        EXPECT_EQ(d->objectName().toStdString(), "QRBCopyMoveForm");
        d->findChild<QCheckBox*>("chbSaveStructure")->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    boxes.clear();
    Trigger("actSaveSuccess");
    ASSERT_EQ(answers.Left(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U(boxes[0].text), "Сохранено документов: 3 шт.");
    std::set<std::string> folders;
    for (const std::string& file : FilesBelow(out)) folders.insert(fs::path(file).begin()->string());
    EXPECT_EQ(folders, (std::set<std::string>{"01_authentic_declaration", "02_authentic_answer", "03_authentic_zip"}));

    // The same copy again: every document clashes. Replace, keep, another folder.
    const std::string declMain = [&] {
        for (const std::string& f : FilesBelow(out + "/01_authentic_declaration"))
            if (f.rfind("NO_NDS", 0) == 0 && f.size() > 4 && f.substr(f.size() - 4) == ".xml") return f;
        return std::string();
    }();
    ASSERT_FALSE(declMain.empty());
    const std::string clashed = out + "/01_authentic_declaration/" + declMain;
    TempFolder::WriteFile(clashed, "old");
    const std::string other = tmp.Path() + "/other";
    auto answerCopy = [&] {
        answers.Add([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton); });
    };
    auto answerClash = [&](const char* button) {
        answers.Add([button](QDialog* d) {
            EXPECT_EQ(d->objectName().toStdString(), "FileExistForm");
            QTest::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
        });
    };
    answerCopy();
    answerClash("btnReplace");
    answerClash("btnSkip");
    dialogAnswer = other;
    answerClash("btnSelectDir");
    Trigger("actSaveSuccess");
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_NE(ReadAll(clashed), "old") << "replace";
    EXPECT_FALSE(FilesBelow(other).empty()) << "another folder";

    // Dismissed: Escape and the window's close keep the existing file.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "closed");
        TempFolder::WriteFile(clashed, "old");
        answerCopy();
        answers.Add([escape](QDialog* d) {
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        // The two other documents: keep theirs.
        answerClash("btnSkip");
        answerClash("btnSkip");
        Trigger("actSaveSuccess");
        EXPECT_EQ(answers.Left(), 0u);
        EXPECT_EQ(ReadAll(clashed), "old");
    }

    // A move of the not-authentic group.
    const std::string moved = tmp.Path() + "/not_authentic";
    SetZq("DirError", moved);
    answers.Add([](QDialog* d) {
        d->findChild<QComboBox*>("cbAction")->setCurrentIndex(1);
        d->findChild<QCheckBox*>("chbSaveStructure")->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    boxes.clear();
    Trigger("actSaveError");
    EXPECT_EQ(answers.Left(), 0u);
    const int movedDocuments = Number("labNumError");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U(boxes[0].text), "Сохранено документов: " + std::to_string(movedDocuments) + " шт.");
    std::set<std::string> movedFolders;
    for (const std::string& file : FilesBelow(moved)) movedFolders.insert(fs::path(file).begin()->string());
    EXPECT_EQ(int(movedFolders.size()), movedDocuments);
    for (const std::string& folder : movedFolders) {
        SCOPED_TRACE(folder);
        // Nothing of the package is left but its text protocol.
        for (const std::string& left : FilesBelow(Docs() + "/" + folder))
            EXPECT_NE(left.find("_prot.txt"), std::string::npos) << left;
    }

    // Back to page 2: shown, not run again.
    Click("btnBack");
    ProcessEvents();
    ASSERT_EQ(form->Page(), 2);
    EXPECT_EQ(Progress()->topLevelItemCount(), documents);
    EXPECT_EQ(LogCount("Началась проверка файлов"), 1);

    // Back to page 1 and a second run over what is left in the folder.
    Click("btnBack");
    ASSERT_EQ(form->Page(), 1);
    ASSERT_EQ(U8(Child<QPushButton>("btnNext")->text()), "&Проверить");
    Click("btnNext");
    ProcessEvents();
    ASSERT_EQ(form->Page(), 2);
    EXPECT_EQ(LogCount("Началась проверка файлов"), 2);
    EXPECT_EQ(form->Document()->BatchCheck()->ResultCount(), documents - movedDocuments);
    EXPECT_EQ(Progress()->topLevelItemCount(), documents - movedDocuments);
    EXPECT_TRUE(Child<QPushButton>("btnNext")->isEnabled());
}

// The wizard started with a package on the command line goes straight to page
// 2 and checks it: the store must be loaded first, as on the road through page
// 1. Every package of the sample gives exactly the console checker's result,
// read from the XML protocol each program writes, and the status line shows the
// publication date of the root's revocation list.
TEST_F(WizardRoad, StartWithEachSamplePackageGivesTheConsoleCheckersCodes) {
    // The results the sample is made for (scripts/main.sh).
    const std::map<std::string, int> expected = {
        {"01_authentic_declaration", 101}, {"02_authentic_answer", 101},
        {"03_authentic_zip", 101},         {"04_document_changed", 204},
        {"05_authority_certificate_revoked", 201}, {"06_receipt_missing", 403},
        {"07_not_a_zip", 416},
    };
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(Docs()))
        if (e.is_directory()) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(entries.size(), expected.size()) << "a package of the sample has no expected result here";

    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        // One configuration per program: the old one's end empties the
        // process's temporary folder, which the new one shares.
        form.reset();
        config.reset();
        const std::set<std::string> wizardBefore = XmlProtocols(SettingsDir());
        MakeForm({"/f:" + Docs() + "/" + entry});
        ASSERT_EQ(form->Page(), 2);
        ProcessEvents();
        ASSERT_FALSE(Page2()->IsRunning());
        ASSERT_EQ(form->Page(), 2) << platform::text::Cp1251ToUtf8(form->Document()->ErrorText);
        EXPECT_TRUE(std::regex_match(U8(Child<QLabel>("labLurnCert")->text()),
                                     std::regex("\\d\\d\\.\\d\\d\\.\\d{4}")))
            << U8(Child<QLabel>("labLurnCert")->text());

        const std::vector<int> wizard = NewProtocolCodes(SettingsDir(), wizardBefore);
        const std::string consoleSettings = tmp.Path() + "/console/data/ZQ";
        const std::set<std::string> consoleBefore = XmlProtocols(consoleSettings);
        const int exitStatus = ConsoleExit(entry);
        const std::vector<int> console = NewProtocolCodes(consoleSettings, consoleBefore);
        EXPECT_EQ(wizard, console);
        EXPECT_EQ(wizard, std::vector<int>{expected.at(entry)});
        EXPECT_EQ(exitStatus, expected.at(entry) % 256);
        ASSERT_EQ(form->Document()->BatchCheck()->ResultCount(), 1);
        const CCheckResult* record = form->Document()->BatchCheck()->GetResult(0);
        EXPECT_EQ(record->GetResultCode2(), expected.at(entry))
            << platform::text::Cp1251ToUtf8(
                   CCheckResultEnumTool2::GetExtText(record->GetResultCode2(), &record->TemplateArgs()));
    }
}

// A store that cannot be loaded ends the start with a package like any failed
// run: page 100, and no document checked against an empty store.
TEST_F(WizardRoad, StartWithAPackageAndAStoreThatCannotBeLoadedEndsOnPage100) {
    const std::string folder = Docs() + "/01_authentic_declaration";
    MakeForm({"/f:" + folder});
    ASSERT_EQ(form->Page(), 2);
    // The memory store without its handle: the load raises at its first step.
    form->Document()->BatchCheck()->Verifier()->MemoryStore()->Detach();
    ProcessEvents();  // the run, which posts its failure
    ProcessEvents();  // the failure's page
    EXPECT_EQ(form->Page(), 100);
    EXPECT_EQ(platform::text::Cp1251ToUtf8(form->Document()->ErrorText).rfind("Ошибка при обработке", 0), 0u)
        << platform::text::Cp1251ToUtf8(form->Document()->ErrorText);
    EXPECT_TRUE(XmlProtocols(SettingsDir()).empty()) << "a run was protocolled";
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().string().find("_prot.txt"), std::string::npos) << "a document was checked: " << e.path();
    EXPECT_FALSE(Page2()->IsRunning());
}
