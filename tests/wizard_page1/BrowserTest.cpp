// The document browser: what a folder lists, choosing with Enter and OK, the
// information box, folders that change on disk, the folder the next browser
// opens in and the stored layouts.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "Page1Test.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/text/CodePage.h"
#include "platform/win/Profile.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBBrowserFrameUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

namespace fs = std::filesystem;
using platform::text::Cp1251ToUtf8;

namespace {

class Browser : public Page1Test {
protected:
    void SetUp() override {
        Page1Test::SetUp();
        MakeSettings();
        MakeDocuments();
    }
    void TearDown() override {
        browser.reset();
        selection.Clear();
        Page1Test::TearDown();
    }

    void Open() {
        if (!form) MakeForm();
        browser = std::make_unique<TQRBBrowserForm>(form.get(), config.get());
        browser->show();
        QCoreApplication::processEvents();
    }
    TQRBBrowserFrame* Frame() const { return browser->Frame(); }
    CVirtualTree* List() const { return Frame()->ListFrame()->Tree(); }
    std::vector<std::string> SortedRows() const {
        std::vector<std::string> rows = RowNames(List());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::string Status() const { return U8(browser->findChild<QLabel*>("labStatus")->text()); }
    bool OkEnabled() const { return browser->findChild<QPushButton*>("btnOk")->isEnabled(); }
    std::vector<std::string> SelectionPaths() const {
        std::vector<std::string> paths;
        for (int32_t i = 0; i < selection.Count(); ++i) paths.push_back(selection.GetString(i));
        return paths;
    }

    std::unique_ptr<TQRBBrowserForm> browser;
    CStrArray selection;

public:
    Browser() {
        selection.SetSortMode(CStrArray::smString);
        selection.OwnershipMode = CStrArray::owObject;
    }
};

TEST_F(Browser, FolderListsSubfoldersPackagesAndPlainDocumentsWithoutReceipts) {
    struct Case {
        const char* name;
        const char* processUnzipped;
        const char* folder;  // below docs
        std::vector<std::string> rows;
    };
    const std::string xml = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml";
    const Case cases[] = {
        {"top with plain documents on", "1", "", {"broken.zip", "decl", "good.zip", "sub"}},
        {"top with plain documents off", "0", "", {"broken.zip", "decl", "good.zip", "sub"}},
        {"plain documents on: the document, not its receipt", "1", "/decl", {xml}},
        {"plain documents off: nothing", "0", "/decl", {}},
        {"an empty folder", "1", "/sub", {}},
        {"a package chosen in the tree stands for itself", "1", "/good.zip", {"good.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.reset();
        form.reset();
        WriteIni(std::string("[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=") + c.processUnzipped + "\r\n");
        Open();
        ASSERT_TRUE(Frame()->ShellTree()->SetPath(Docs() + c.folder));
        EXPECT_EQ(SortedRows(), c.rows);
        EXPECT_EQ(Status(), "Выбрано " + std::to_string(c.rows.empty() ? 0 : 1) + " из " +
                                std::to_string(c.rows.size()));
    }
}

TEST_F(Browser, TwoPackagesAndEnterCloseTheDialogAndAddBoth) {
    Open();
    Frame()->ShellTree()->SetPath(Docs() + "/decl");
    // The plain document and the zip package of another folder: go there first.
    Frame()->ShellTree()->SetPath(Docs());
    Focus(List());
    EXPECT_FALSE(Frame()->FolderTreeFocused());
    SelectRows(List(), {"good.zip", "decl"});
    EXPECT_TRUE(OkEnabled());
    EXPECT_EQ(Status(), "Выбрано 2 из 4");
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_EQ(browser->result(), QDialog::Accepted);
    Frame()->AddSelection(selection);
    EXPECT_EQ(SelectionPaths(), (std::vector<std::string>{Docs() + "/decl", Docs() + "/good.zip"}));
    CQRBDocument* folder = CQRBWizardDoc::Entry(selection, 0);
    EXPECT_TRUE(folder->IsFolder());
    CQRBDocument* package = CQRBWizardDoc::Entry(selection, 1);
    EXPECT_FALSE(package->IsFolder());
    EXPECT_TRUE(package->Loaded()) << "the clone keeps the data read";
    EXPECT_EQ(Cp1251ToUtf8(package->INN()), "7701234567");

    // The same packages again are held once.
    Frame()->AddSelection(selection);
    EXPECT_EQ(selection.Count(), 2);
}

TEST_F(Browser, EnterOnOneFolderOpensItInTheTreeAndBackspaceGoesUp) {
    Open();
    Frame()->ShellTree()->SetPath(Docs());
    Focus(List());
    SelectRows(List(), {"decl"});
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_TRUE(browser->isVisible()) << "a folder is entered, not chosen";
    EXPECT_EQ(Frame()->ShellTree()->Path(), Docs() + "/decl");
    EXPECT_EQ(RowNames(List()), std::vector<std::string>{"NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml"});
    QTest::keyClick(List(), Qt::Key_Backspace);
    EXPECT_EQ(Frame()->ShellTree()->Path(), Docs());
    EXPECT_EQ(SortedRows().size(), 4u);
}

TEST_F(Browser, APackageThatFailedToLoadIsShownInRedAndCannotBeAdded) {
    Open();
    Frame()->ShellTree()->SetPath(Docs());
    Focus(List());
    QPlainTextEdit* info = browser->findChild<QPlainTextEdit*>("memInfo");
    ASSERT_NE(info, nullptr);

    SelectRows(List(), {"good.zip"});
    EXPECT_TRUE(OkEnabled());
    const std::string text = U8(info->toPlainText());
    EXPECT_EQ(text.rfind("Имя файла: good.zip\nПуть: " + Docs() + "/\nНалогоплательщик: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nИНН: 7701234567\nКПП: 770101001\n"), std::string::npos) << text;
    EXPECT_NE(info->palette().color(QPalette::Text), QColor(Qt::red));

    SelectRows(List(), {"broken.zip"});
    EXPECT_FALSE(OkEnabled());
    EXPECT_EQ(U8(info->toPlainText()).rfind("Ошибка:\n", 0), 0u) << U8(info->toPlainText());
    EXPECT_GT(info->toPlainText().size(), 8);
    EXPECT_EQ(info->palette().color(QPalette::Text), QColor(Qt::red));
    // Chosen anyway together with a good one: only the good one is added.
    SelectRows(List(), {"broken.zip", "good.zip"});
    EXPECT_TRUE(OkEnabled());
    Frame()->AddSelection(selection);
    EXPECT_EQ(SelectionPaths(), std::vector<std::string>{Docs() + "/good.zip"});

    SelectRows(List(), {"sub"});
    EXPECT_TRUE(info->toPlainText().isEmpty()) << "a folder has no information";
}

TEST_F(Browser, FolderTreeFocusedWithOkAddsTheFolderItselfNotItsPackages) {
    Open();
    Frame()->ShellTree()->SetPath(Docs());
    SelectRows(List(), {"good.zip"});
    Focus(Frame()->ShellTree());
    EXPECT_TRUE(Frame()->FolderTreeFocused());
    EXPECT_TRUE(OkEnabled());
    Frame()->AddSelection(selection);
    EXPECT_EQ(SelectionPaths(), std::vector<std::string>{Docs()});
    EXPECT_TRUE(CQRBWizardDoc::Entry(selection, 0)->IsFolder());
}

TEST_F(Browser, ReturningToAFolderDropsVanishedFilesAndShowsNewOnes) {
    Open();
    Frame()->ShellTree()->SetPath(Docs());
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"broken.zip", "decl", "good.zip", "sub"}));
    fs::remove(fs::path(Docs()) / "broken.zip");
    fs::copy_file(fs::path(Docs()) / "good.zip", fs::path(Docs()) / "again.zip");
    Frame()->ShellTree()->SetPath(Docs() + "/sub");
    Frame()->ShellTree()->SetPath(Docs());
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"again.zip", "decl", "good.zip", "sub"}));
}

TEST_F(Browser, NextBrowserOpensWhereTheLastOneWasLeftAndLayoutsPersist) {
    Open();
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(Docs() + "/decl"));
    browser.reset();
    EXPECT_EQ(config->LastBrowseFolder, Docs() + "/decl");
    EXPECT_FALSE(config->ReadFormState("Browser").empty());
    EXPECT_FALSE(config->ReadTreeState("Browser").empty());

    Open();
    EXPECT_EQ(Frame()->ShellTree()->Path(), Docs() + "/decl");
    EXPECT_EQ(RowNames(List()).size(), 1u);

    // Left at a root of the tree: the next one starts at the top.
    ASSERT_TRUE(Frame()->ShellTree()->SetPath("/"));
    browser.reset();
    EXPECT_EQ(config->LastBrowseFolder, "");
}

TEST_F(Browser, DialogOfTheDesign) {
    Open();
    EXPECT_EQ(U8(browser->windowTitle()), "Выбор документов");
    EXPECT_EQ(browser->minimumSize(), QSize(500, 400));
    EXPECT_EQ(U8(browser->findChild<QPushButton*>("btnOk")->text()), "OK");
    EXPECT_EQ(U8(browser->findChild<QPushButton*>("btnOk")->toolTip()),
              "Добавить выбранный элемент в список для проверки");
    EXPECT_EQ(U8(browser->findChild<QPushButton*>("btnCancel")->text()), "Отмена");
    EXPECT_EQ(U8(browser->findChild<QWidget*>("panShell")->toolTip()), "Выбор папки");
    EXPECT_EQ(U8(browser->findChild<QWidget*>("memInfo")->toolTip()), "Подробная информация о выбранном пакете");
    EXPECT_FALSE(Frame()->ListFrame()->WithStatusColumn());
    EXPECT_FALSE(OkEnabled()) << "nothing chosen yet";
    // The tree starts at "/" and the home folder.
    auto* tree = Frame()->ShellTree();
    ASSERT_GE(tree->model()->rowCount(), 1);
    EXPECT_EQ(U8(tree->model()->index(0, 0).data().toString()), "/");
}

}  // namespace
