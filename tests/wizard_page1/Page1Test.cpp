// Page 1: its layout, the selection filled through the browser, "Удалить"
// with its menu, "&Проверить" enabled only with a selection, the report level
// and the certificate list.
#include "Page1Test.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "crypt_platform/TestPki.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "wizard/Page1FrameUnit.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBBrowserFrameUnit.h"
#include "wizard/QRBCertListFormUnit.h"
#include "wizard/QRBCertListFrameUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

namespace fs = std::filesystem;
using platform::text::Cp1251ToUtf8;

// Lays out the sample documents and gives page 1's tests their means of handling dialogs, focus
// and rows, then checks the page through its real controls. A click that opens a dialog does not
// return until the dialog closes, so a test queues its work with WhenModal() first and then
// clicks. Results are read from the rows, the form document's selection, the log, and the recorded
// boxes and started programs. MakeDocuments() expects a docs folder not yet filled, since copying
// over an existing file throws.
void Page1Test::MakeDocuments() {
    const fs::path packages = fs::path(VELT_TEST_PKI_DIR) / "packages";
    fs::create_directories(Docs() + "/decl");
    fs::create_directories(Docs() + "/sub");
    for (const auto& file : fs::directory_iterator(packages / "decl_good"))
        fs::copy_file(file.path(), fs::path(Docs()) / "decl" / file.path().filename());
    fs::copy_file(packages / "zip" / "decl_good.zip", fs::path(Docs()) / "good.zip");
    fs::copy_file(packages / "zip" / "not_zip.zip", fs::path(Docs()) / "broken.zip");
}

// Looks for the dialog from a zero timer, which fires once an event loop runs, normally that of
// the dialog opened right after this call. If none is up yet, it queues itself again with one try
// less, so 3 tries mean at most 4 looks. The action must close the dialog, or the call that opened
// it never returns.
void Page1Test::WhenModal(std::function<void(QWidget*)> action, int tries) {
    // Captured by copy, because this function has returned long before the timer fires.
    QTimer::singleShot(0, [action, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal) {
            action(modal);
        } else if (tries > 0) {
            WhenModal(action, tries - 1);
        } else {
            ADD_FAILURE() << "no modal dialog came up";
        }
    });
}

// The window is activated first, since a widget has the keyboard focus only inside the active
// window. The events are handled before the check so that the activation can take effect.
void Page1Test::Focus(QWidget* widget) {
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->hasFocus()) << widget->objectName().toStdString();
}

// Names come in tree order, converted to UTF-8 for comparison with the test's literals. Rows
// without a document are skipped.
std::vector<std::string> Page1Test::RowNames(CVirtualTree* tree) {
    std::vector<std::string> names;
    tree->ForEachNode([&](TVirtualNode* node) {
        if (CQRBDocument* entry = DocumentOf(node->object)) names.push_back(Cp1251ToUtf8(entry->FileName()));
        return true;
    });
    return names;
}

// Walks the tree and not the names, so rows are selected in tree order whatever order the caller
// gives. A name without a row is passed over silently, and rows sharing a name are all selected.
void Page1Test::SelectRows(CVirtualTree* tree, const std::vector<std::string>& names) {
    // Cleared up front, so that nothing stays selected when no name matches.
    tree->selectionModel()->clearSelection();
    bool first = true;
    tree->ForEachNode([&](TVirtualNode* node) {
        CQRBDocument* entry = DocumentOf(node->object);
        if (!entry) return true;
        for (const std::string& name : names) {
            if (Cp1251ToUtf8(entry->FileName()) != name) continue;
            const QModelIndex index = tree->IndexOf(node);
            // The first match also becomes the current row, the one that keys act on; the others
            // are only added to the selection, as making each current this way would drop the ones
            // before.
            if (first)
                tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
            else
                tree->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
        return true;
    });
}

namespace {

// The form is left to each test, which may need its own settings or switches first. The accessors
// below go through the form, so they work only after MakeForm(), and what they return is gone once
// the form is reset.
class Page1 : public Page1Test {
protected:
    void SetUp() override {
        Page1Test::SetUp();
        MakeSettings();
        MakeDocuments();
    }
    TPage1Frame* Page() const { return form->findChild<TPage1Frame*>("Page1Frame"); }
    CVirtualTree* List() const { return Page()->ListFrame()->Tree(); }
    CStrArray& Selection() const { return form->Document()->Selection(); }
    QAction* Action(const char* name) const { return Page()->findChild<QAction*>(name); }

    // Adds the docs folder as the operator does: "Добавить", the folder in the
    // tree, OK.
    void AddDocsFolder() {
        WhenModal([this](QWidget* modal) {
            auto* browser = dynamic_cast<TQRBBrowserForm*>(modal);
            // A failed assertion here leaves only this lambda, not the test; the dialog would then
            // stay open.
            ASSERT_NE(browser, nullptr);
            TShellTreeView* tree = browser->Frame()->ShellTree();
            EXPECT_TRUE(tree->SetPath(Docs()));
            // OK adds the folder itself only while the tree has the focus; from the list it would
            // add the selected rows.
            Focus(tree);
            EXPECT_TRUE(browser->Frame()->FolderTreeFocused());
            auto* ok = browser->findChild<QPushButton*>("btnOk");
            EXPECT_TRUE(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        // Returns only after the queued action has pressed OK, so callers can look at the
        // selection straight away.
        QTest::mouseClick(Child<QPushButton>("btnAddFile"), Qt::LeftButton);
    }
};

// Controls are found by object name and their Russian captions and hints compared literally, so
// renaming a control or rewording a text has to be matched here.
TEST_F(Page1, LayoutCaptionsAndHintsOfTheDesign) {
    MakeForm();
    struct Text {
        const char* name;
        const char* text;
        const char* hint;
    };
    const Text labels[] = {
        {"Label2", "Выбор документов", "Название этапа: Основное сообщение"},
        {"labStepDetailText",
         "Выберите документы либо папки, содержащие документы, корректность подписи которых будет проверена",
         "Название этапа: Дополнительное сообщение"},
    };
    for (const Text& t : labels) {
        SCOPED_TRACE(t.name);
        auto* label = Page()->findChild<QLabel*>(t.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(U8(label->text()), t.text);
        EXPECT_EQ(U8(label->toolTip()), t.hint);
    }
    const Text buttons[] = {
        {"btnAddFile", "Добавить",
         "Добавить файл или папку к списку, используемому для формирования набора проверяемых пакетов"},
        {"btnDelete", "Удалить", "Удалить файл или папку"},
        {"btnCertList", "Сертификаты",
         "Режим просмотра текущего состояния установленных сертификатов в хранилище и возможность добавления новых "
         "сертификатов и списков отозванных сертификатов"},
    };
    for (const Text& t : buttons) {
        SCOPED_TRACE(t.name);
        auto* button = Page()->findChild<QPushButton*>(t.name);
        // Stops the test before the pointer is used when a control is missing or has another name.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(U8(button->text()), t.text);
        EXPECT_EQ(U8(button->toolTip()), t.hint);
    }
    const Text actions[] = {
        {"actAddFile", "Добавить файл / папку", "Добавить файл / папку"},
        {"actDelete", "Удалить", "Удалить"},
        {"actDeleteAll", "Удалить все", "Удалить все"},
    };
    for (const Text& t : actions) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(Action(t.name), nullptr);
        EXPECT_EQ(U8(Action(t.name)->text()), t.text);
        EXPECT_EQ(U8(Action(t.name)->toolTip()), t.hint);
    }
    // The delete test below relies on this key when it presses Del in the list.
    EXPECT_EQ(Action("actDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
    auto* group = Page()->findChild<QGroupBox*>("rgReportLevel");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(U8(group->title()), "Информация о результатах проверки");
    const char* items[] = {"Основная", "Расширенная", "Диагностическая"};
    // The radio buttons are numbered from 0 in the order of the levels, so item 0 stands for level
    // 1 and item 2 for level 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(U8(group->findChild<QRadioButton*>(QString("rgReportLevelItem%1").arg(i))->text()), items[i]);
    EXPECT_EQ(Page()->findChild<QWidget*>("panTop")->height(), 57);
    EXPECT_EQ(Page()->findChild<QWidget*>("panLeft")->height(), 45);
    EXPECT_EQ(Page()->findChild<QWidget*>("Image1")->size(), QSize(49, 49));
    // The list without the status column.
    EXPECT_FALSE(Page()->ListFrame()->WithStatusColumn());
    // Extended selection is what allows several rows to be removed in one go.
    EXPECT_EQ(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Page1, CheckIsEnabledOnlyWithASelection) {
    MakeForm();
    auto* next = Child<QPushButton>("btnNext");
    EXPECT_EQ(U8(next->text()), "&Проверить");
    // Taken before anything is added, to show that the check and both delete actions start
    // disabled.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(Action("actDeleteAll")->isEnabled());
    EXPECT_FALSE(Action("actDelete")->isEnabled());

    AddDocsFolder();
    ASSERT_EQ(Selection().Count(), 1);
    CQRBDocument* entry = CQRBWizardDoc::Entry(Selection(), 0);
    EXPECT_EQ(entry->FullPath(), Docs());
    EXPECT_TRUE(entry->IsFolder());
    // The row shows only the last part of the path, while the entry keeps the full one.
    EXPECT_EQ(RowNames(List()), std::vector<std::string>{"docs"});
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(Action("actDeleteAll")->isEnabled());
    EXPECT_TRUE(Action("actDelete")->isEnabled()) << "the first row is selected";
    const std::string log = LogText();
    EXPECT_NE(log.find("Добавляем файл для проверки"), std::string::npos);
    EXPECT_NE(log.find("Добавлена папка для проверки [" + Docs() + "]"), std::string::npos);
    EXPECT_NE(log.find("Добавлен файл для проверки (теперь 1 шт.)"), std::string::npos);

    // The same folder again is held once.
    AddDocsFolder();
    EXPECT_EQ(Selection().Count(), 1);

    // Cancel adds nothing.
    WhenModal([](QWidget* modal) {
        QTest::mouseClick(modal->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    // Calls the action's handler directly instead of clicking; it waits on the dialog in the same
    // way, so the Cancel click had to be queued first.
    Page()->actAddFileExecute();
    EXPECT_EQ(Selection().Count(), 1);

    // Back from page 2 keeps the selection and the enabled check.
    form->btnNextClick();
    form->btnBackClick();
    EXPECT_EQ(form->Page(), 1);
    EXPECT_EQ(Selection().Count(), 1);
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(Page1, DeleteDropsItsMenuAndRemovesSelectedOrAll) {
    MakeForm();
    // Three entries: the folder, and two packages added from the browser's list.
    AddDocsFolder();
    WhenModal([this](QWidget* modal) {
        auto* browser = dynamic_cast<TQRBBrowserForm*>(modal);
        ASSERT_NE(browser, nullptr);
        browser->Frame()->ShellTree()->SetPath(Docs());
        CVirtualTree* list = browser->Frame()->ListFrame()->Tree();
        Focus(list);
        // Both entries lie inside the folder added before. They are still kept as entries of their
        // own, which gives the count of 3 below.
        SelectRows(list, {"good.zip", "decl"});
        QTest::mouseClick(browser->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    Page()->actAddFileExecute();
    ASSERT_EQ(Selection().Count(), 3);

    // The button drops its menu down at its lower left corner.
    auto* button = Child<QPushButton>("btnDelete");
    QTest::mouseClick(button, Qt::LeftButton);
    auto* menu = Page()->findChild<QMenu*>("pmBtnDel");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The point at x 0 and y equal to the button's height, in the button's own coordinates, is
    // just under its lower left corner.
    EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0], Action("actDelete"));
    EXPECT_EQ(menu->actions()[1], Action("actDeleteAll"));
    // An open popup takes the mouse and keyboard input, so it is put away before the list is used.
    // Its actions are triggered directly from here on.
    menu->hide();
    auto* context = Page()->findChild<QMenu*>("mnuFiles");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->actions().size(), 3);

    // "Удалить" removes the selected rows only.
    SelectRows(List(), {"good.zip", "docs"});
    // The two selected rows are a folder and a file, so that both wordings of the log line can be
    // checked below.
    menu->actions()[0]->trigger();
    EXPECT_EQ(RowNames(List()), std::vector<std::string>{"decl"});
    ASSERT_EQ(Selection().Count(), 1);
    EXPECT_EQ(CQRBWizardDoc::Entry(Selection(), 0)->FullPath(), Docs() + "/decl");
    std::string log = LogText();
    EXPECT_NE(log.find("Удаляем из списка проверки"), std::string::npos);
    EXPECT_NE(log.find("Папка [" + Docs() + "] удалена из списка"), std::string::npos);
    EXPECT_NE(log.find("Файл [" + Docs() + "/good.zip] удалён из списка"), std::string::npos);
    // One entry is left, so the check stays enabled.
    EXPECT_TRUE(Child<QPushButton>("btnNext")->isEnabled());

    // The Del key of the list removes the selected row as well.
    AddDocsFolder();
    ASSERT_EQ(Selection().Count(), 2);
    SelectRows(List(), {"docs"});
    // The key has to reach the list, and one entry must remain afterwards for "Удалить все" to
    // remove.
    Focus(List());
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(RowNames(List()), std::vector<std::string>{"decl"});

    // "Удалить все" empties the selection and disables the check.
    menu->actions()[1]->trigger();
    EXPECT_EQ(Selection().Count(), 0);
    EXPECT_TRUE(RowNames(List()).empty());
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isEnabled());
    EXPECT_FALSE(Action("actDeleteAll")->isEnabled());
    EXPECT_FALSE(Action("actDelete")->isEnabled());
    // The log is read again, since the earlier copy was taken before this action ran.
    log = LogText();
    EXPECT_NE(log.find("Очищаем список проверки"), std::string::npos);
    EXPECT_NE(log.find("Все файлы и папки удалены из списка"), std::string::npos);
}

TEST_F(Page1, EnterAndDoubleClickOpenTheEntryThroughTheShell) {
    MakeForm();
    AddDocsFolder();
    // Drops whatever was started while the form was set up, so the count below covers only the two
    // ways of opening.
    started.clear();
    Focus(List());
    // On this page Enter on a folder hands it to the desktop, unlike in the browser, where it
    // enters the folder.
    QTest::keyClick(List(), Qt::Key_Return);
    List()->OnDblClick();
    ASSERT_EQ(started.size(), 2u);
    for (const StartedProgram& program : started) {
        // Both ways must start the same program with the folder's path as its one argument.
        EXPECT_EQ(program.program, "xdg-open");
        EXPECT_EQ(program.args, std::vector<std::string>{Docs()});
    }
}

TEST_F(Page1, FirstEntryFixesTheReportLevelForTheRun) {
    struct Case {
        const char* name;
        const char* iniLevel;
        std::vector<std::string> switches;
        int shown;  // item index at the first entry
    };
    // The shown index is one below the level: level 2 shows item 1. A missing level and 7, which
    // lies outside 1 to 3, both give item 2, and the switch beats the level in the settings.
    const Case cases[] = {
        {"level 1 from the settings", "1", {}, 0},
        {"level 2 from the settings", "2", {}, 1},
        {"none set: diagnostic", "", {}, 2},
        {"out of range: diagnostic", "7", {}, 2},
        {"the switch wins", "1", {"/d:2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form is needed for each case, because the level is fixed at a form's first entry
        // to the page.
        form.reset();
        std::string ini = "[ZQ]\r\nStandAloneOperation=1\r\n";
        // An empty level leaves the key out altogether, which is the case of nothing being set.
        if (*c.iniLevel) ini += std::string("ReportLevel=") + c.iniLevel + "\r\n";
        WriteIni(ini);
        MakeForm(c.switches);
        EXPECT_EQ(Page()->ReportLevelIndex(), c.shown);
        EXPECT_EQ(config->ReportLevelOverride, c.shown + 1);

        // A later change of the settings does not show until the next start.
        WriteIni("[ZQ]\r\nStandAloneOperation=1\r\nReportLevel=" + std::to_string((c.shown + 1) % 3 + 1) + "\r\n");
        // The settings now hold a level other than the one shown: with item 0 shown, level 2 was
        // written. Entering the page again would reveal it if the settings were read a second
        // time.
        form->btnNextClick();
        form->btnBackClick();
        EXPECT_EQ(Page()->ReportLevelIndex(), c.shown);

        // The operator's click sets the run's level.
        auto* item = Page()->findChild<QRadioButton*>(QString("rgReportLevelItem%1").arg((c.shown + 2) % 3));
        // The clicked item is neither the shown one nor the one in the settings: with item 0 shown
        // and level 2 written, it is item 2, and level 3 is expected.
        item->click();
        EXPECT_EQ(config->ReportLevelOverride, (c.shown + 2) % 3 + 1);
        EXPECT_EQ(config->GetReportLevel(), (c.shown + 2) % 3 + 1);
    }
}

TEST_F(Page1, CertificatesButtonOpensTheListOverTheVerifiersStore) {
    MakeForm();
    bool opened = false;
    int rows = 0;
    // Capturing the locals by reference is sound here, because the click below does not return
    // before the dialog has been closed.
    WhenModal([&](QWidget* modal) {
        auto* list = dynamic_cast<TQRBCertListForm*>(modal);
        ASSERT_NE(list, nullptr);
        opened = true;
        rows = list->Frame()->Tree()->NodeCount();
        list->reject();
    });
    QTest::mouseClick(Child<QPushButton>("btnCertList"), Qt::LeftButton);
    // Needed because the row count alone does not show whether the dialog came up and was of the
    // right kind.
    EXPECT_TRUE(opened);
    EXPECT_EQ(rows, 2) << "root_a and ca1 of the cache";
    EXPECT_NE(LogText().find("Открытие окна-просмотра сертификатов"), std::string::npos);
    EXPECT_NE(LogText().find("Закрытие формы сертификатов"), std::string::npos);
}

TEST_F(Page1, AFailingCertificateListIsReportedInAnErrorBox) {
    MakeForm();
    // A "Root.txt" that exists but cannot be read: the list cannot open it. (A file
    // held by another program is waited for, not failed.) Root reads any file
    // whatever its mode, so it gets a write-only kernel attribute instead.
    tmp.MakeFile("cwd/Root.txt", "Test Root A\r\n");
    // For an ordinary user, taking away all permission bits is enough to make the file unreadable.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod((tmp / "cwd/Root.txt").c_str(), 0), 0);
    } else {
        std::string writeOnly;
        for (const char* candidate : {"/sys/bus/pci/rescan", "/sys/bus/pci/drivers_probe",
                                      "/sys/bus/platform/drivers_probe"}) {
            if (const int fd = ::open(candidate, O_RDONLY); fd < 0) {
                // A path that does not exist is no use, but one that exists and refuses to open
                // for reading will do.
                if (errno != ENOENT) writeOnly = candidate;
            } else {
                char byte;
                // Some attributes can be opened and fail only when read, so one byte is tried
                // before the candidate is given up.
                if (::read(fd, &byte, 1) < 0) writeOnly = candidate;
                ::close(fd);
            }
            if (!writeOnly.empty()) break;
        }
        if (writeOnly.empty()) GTEST_SKIP() << "no unreadable file for root on this machine";
        // The readable file makes way for a link of the same name, so that opening "Root.txt"
        // leads to the attribute.
        fs::remove(tmp / "cwd/Root.txt");
        fs::create_symlink(writeOnly, tmp / "cwd/Root.txt");
    }
    const std::string before = fs::current_path().string();
    // The file is found through the current folder. The old folder is restored right after the
    // click and before the other checks, so that a failed one cannot leave later tests running in
    // the temporary folder.
    ASSERT_EQ(::chdir((tmp / "cwd").c_str()), 0);
    boxes.clear();
    // No dialog action is queued: the failure ends in a message box, which is recorded in the
    // fixture's list and does not wait for anyone.
    QTest::mouseClick(Child<QPushButton>("btnCertList"), Qt::LeftButton);
    ASSERT_EQ(::chdir(before.c_str()), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Error);
    const std::string text = Cp1251ToUtf8(boxes[0].text);
    const std::string prefix = "Ошибка в окне просмотра сертификатов: ";
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    // More text than the fixed prefix means that the box also names a reason.
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_NE(LogText().find(text), std::string::npos);
}

TEST_F(Page1, EveryEntryStartsTheStoreLoading) {
    MakeForm();
    CQRBCryptManager3Doc* verifier = form->Document()->BatchCheck()->Verifier();
    int ends = 0;
    // The handler already set is kept and called from the new one, so its work is still done while
    // the test counts.
    auto previous = verifier->OnStoreLoaded;
    verifier->OnStoreLoaded = [&](CQRBCryptManager3Doc* sender) {
        ++ends;
        if (previous) previous(sender);
    };
    // MakeForm() has already made a first entry; leaving and returning makes the second one, whose
    // load is counted.
    form->btnNextClick();
    form->btnBackClick();
    // The loader the entry started ends during the wait.
    verifier->WaitForLoader();
    // Exactly one: none would mean that the entry started no load, two that it started more than
    // needed.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(verifier->IsLoaded());
    // The counting handler refers to locals of this test, and the verifier outlives them, so the
    // old handler is put back before they go.
    verifier->OnStoreLoaded = previous;
}

}  // namespace
