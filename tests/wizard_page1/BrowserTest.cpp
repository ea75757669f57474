// The document browser: what a folder lists, choosing with Enter and OK, the
// information box, folders that change on disk, the folder the next browser
// opens in and the stored layouts.
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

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

// Drives the document browser over a sandbox of sample documents and checks what it lists, shows
// and adds to a selection. Open() shows the dialog without blocking, so a test body works on it
// directly; Cycle() goes through the modal Execute and acts from inside its event loop. Both hand
// over the same config, which carries the last folder and the layouts from one browser to the
// next. AddSelection() copies the choice into the fixture's own list, and what it takes depends on
// whether the folder tree or the list has the focus, so tests set the focus first.
class Browser : public Page1Test {
protected:
    // The form is not made here: a test may still rewrite the settings or add folders on disk
    // before its first Open() or Cycle().
    void SetUp() override {
        Page1Test::SetUp();
        MakeSettings();
        MakeDocuments();
    }
    void TearDown() override {
        // The browser was built over the form and the config by plain pointer, so it goes first,
        // ahead of the base fixture's clean-up.
        browser.reset();
        // The list owns its entries, so they are released here and not left until the fixture's
        // members are destroyed.
        selection.Clear();
        Page1Test::TearDown();
    }

    // An existing form is reused, so a test that wants the form rebuilt resets it first. A test
    // that reopens must also reset the browser itself: the assignment builds the new dialog before
    // destroying the old one, and the old one's folder would reach the config too late to be read.
    void Open() {
        if (!form) MakeForm();
        browser = std::make_unique<TQRBBrowserForm>(form.get(), config.get());
        browser->show();
        // Handles the pending show and layout events, so that sizes and rows are settled when the
        // test looks at them.
        QCoreApplication::processEvents();
    }
    TQRBBrowserFrame* Frame() const { return browser->Frame(); }
    CVirtualTree* List() const { return Frame()->ListFrame()->Tree(); }
    // Sorting keeps the tree's own row order out of the comparison, so expected lists are written
    // in byte order: "broken.zip", "decl", "good.zip", "sub".
    std::vector<std::string> SortedRows() const {
        std::vector<std::string> rows = RowNames(List());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::string Status() const { return U8(browser->findChild<QLabel*>("labStatus")->text()); }
    bool OkEnabled() const { return browser->findChild<QPushButton*>("btnOk")->isEnabled(); }
    // Paths come in the order the list holds them, so the expectations built on this check the
    // sorting as well as the content.
    std::vector<std::string> SelectionPaths() const {
        std::vector<std::string> paths;
        for (int32_t i = 0; i < selection.Count(); ++i) paths.push_back(selection.GetString(i));
        return paths;
    }

    // Full paths of the rows, sorted.
    std::vector<std::string> RowPaths() const {
        std::vector<std::string> paths;
        List()->ForEachNode([&](TVirtualNode* node) {
            // A node without a document behind it gives no path. The paths are held in code page
            // 1251 and converted, since the test's literals are UTF-8.
            if (CQRBDocument* entry = DocumentOf(node->object)) paths.push_back(Cp1251ToUtf8(entry->FullPath()));
            return true;
        });
        // Byte order puts capitals before small letters: "/X", then "/pkgs", then "/x".
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Opens the browser as page 1 does (built, its layout restored, shown
    // modally), runs the action on it and cancels it.
    void Cycle(const std::function<void(TQRBBrowserForm*)>& action) {
        if (!form) MakeForm();
        // Queued before Execute, which does not return until the dialog closes; the action then
        // runs from the dialog's own event loop.
        WhenModal([&](QWidget* modal) {
            auto* shown = dynamic_cast<TQRBBrowserForm*>(modal);
            if (shown) action(shown);
            else ADD_FAILURE() << "not the browser";
            // Clicked even after a failure above, because Execute would otherwise keep waiting on
            // an open dialog.
            modal->findChild<QPushButton*>("btnCancel")->click();
        });
        TQRBBrowserForm::Execute(form.get(), config.get(), selection);
    }

    std::unique_ptr<TQRBBrowserForm> browser;
    CStrArray selection;

public:
    Browser() {
        // As the wizard document keeps it: paths compared with case.
        selection.SetCompareMode(1);
        // Sorted by string, so entries added later can stand before earlier ones; the tests expect
        // sorted paths, not the order of adding.
        selection.SetSortMode(CStrArray::smString);
        // AddSelection puts clones here that nobody else frees, so the list has to own them.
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
    // The two top cases expect the same rows because that level holds only folders and zip files,
    // and the setting bears on plain documents alone. The damaged zip is listed too: a failed load
    // does not hide a row.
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
        // The browser goes before the form it was built over. Dropping both makes Open() build the
        // form again after the settings are rewritten.
        browser.reset();
        form.reset();
        WriteIni(std::string("[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=") + c.processUnzipped + "\r\n");
        Open();
        ASSERT_TRUE(Frame()->ShellTree()->SetPath(Docs() + c.folder));
        EXPECT_EQ(SortedRows(), c.rows);
        // Entering a folder that has rows selects one of them without a click, so the top gives 1
        // of 4, "/decl" with plain documents on gives 1 of 1, and an empty folder gives 0 of 0.
        EXPECT_EQ(Status(), "Выбрано " + std::to_string(c.rows.empty() ? 0 : 1) + " из " +
                                std::to_string(c.rows.size()));
    }
}

// Enter with two rows selected accepts the dialog even though one of them is a folder; only a
// single selected folder is entered instead, as the next test shows.
TEST_F(Browser, TwoPackagesAndEnterCloseTheDialogAndAddBoth) {
    Open();
    Frame()->ShellTree()->SetPath(Docs() + "/decl");
    // The plain document and the zip package of another folder: go there first.
    Frame()->ShellTree()->SetPath(Docs());
    // With the focus in the list, AddSelection takes the selected rows; with it in the tree, it
    // would take the open folder itself.
    Focus(List());
    EXPECT_FALSE(Frame()->FolderTreeFocused());
    SelectRows(List(), {"good.zip", "decl"});
    EXPECT_TRUE(OkEnabled());
    EXPECT_EQ(Status(), "Выбрано 2 из 4");
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_EQ(browser->result(), QDialog::Accepted);
    // Accepting closes the dialog but does not destroy it, as the fixture still holds it. The
    // choice reaches the list only through this call.
    Frame()->AddSelection(selection);
    // The rows were named with "good.zip" first, yet "decl" leads here, since the list sorts by
    // path.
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

// Covers the single folder, the one selection for which Enter in the list moves the tree and
// leaves the dialog open. The listing has to follow the tree both on the way in and on the way
// back.
TEST_F(Browser, EnterOnOneFolderOpensItInTheTreeAndBackspaceGoesUp) {
    Open();
    Frame()->ShellTree()->SetPath(Docs());
    Focus(List());
    SelectRows(List(), {"decl"});
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_TRUE(browser->isVisible()) << "a folder is entered, not chosen";
    EXPECT_EQ(Frame()->ShellTree()->Path(), Docs() + "/decl");
    EXPECT_EQ(RowNames(List()), std::vector<std::string>{"NO_NDS_7701_7701_7701234567770101001_20240510_A1B2.xml"});
    // The focus is still in the list, so it is the list that passes Backspace on as a move to the
    // parent folder.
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

    // The good package comes first, so that the text colour is seen to be other than red before
    // the damaged one turns it red.
    SelectRows(List(), {"good.zip"});
    EXPECT_TRUE(OkEnabled());
    const std::string text = U8(info->toPlainText());
    // A search backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix. The prefix stops before the taxpayer's name, which is not
    // compared.
    EXPECT_EQ(text.rfind("Имя файла: good.zip\nПуть: " + Docs() + "/\nНалогоплательщик: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nИНН: 7701234567\nКПП: 770101001\n"), std::string::npos) << text;
    EXPECT_NE(info->palette().color(QPalette::Text), QColor(Qt::red));

    SelectRows(List(), {"broken.zip"});
    EXPECT_FALSE(OkEnabled());
    EXPECT_EQ(U8(info->toPlainText()).rfind("Ошибка:\n", 0), 0u) << U8(info->toPlainText());
    // The heading "Ошибка:" and its line break make 8 characters, so a longer text means that a
    // reason follows.
    EXPECT_GT(info->toPlainText().size(), 8);
    EXPECT_EQ(info->palette().color(QPalette::Text), QColor(Qt::red));
    // Chosen anyway together with a good one: only the good one is added.
    SelectRows(List(), {"broken.zip", "good.zip"});
    // One addable row among the selected ones is enough for OK; the damaged one is left out later,
    // when the selection is added.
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
    // The list keeps "good.zip" selected, but moving the focus to the tree changes what is added:
    // the open folder as one entry.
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
    // The disk changes while the folder is on display. The detour through "/sub" below makes the
    // browser enter the folder a second time, and the rows are compared only after that.
    fs::remove(fs::path(Docs()) / "broken.zip");
    fs::copy_file(fs::path(Docs()) / "good.zip", fs::path(Docs()) / "again.zip");
    Frame()->ShellTree()->SetPath(Docs() + "/sub");
    Frame()->ShellTree()->SetPath(Docs());
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"again.zip", "decl", "good.zip", "sub"}));
}

TEST_F(Browser, NextBrowserOpensWhereTheLastOneWasLeftAndLayoutsPersist) {
    Open();
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(Docs() + "/decl"));
    // Destroying the dialog is what stores the folder, the window's layout and the tree's layout,
    // so the config is read only after this.
    browser.reset();
    EXPECT_EQ(config->LastBrowseFolder, Docs() + "/decl");
    EXPECT_FALSE(config->ReadFormState("Browser").empty());
    EXPECT_FALSE(config->ReadTreeState("Browser").empty());

    Open();
    // No SetPath comes before this check: the path can only have come from the config.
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
    // Guards the index read below, which needs at least one root. The number of roots is left
    // open.
    ASSERT_GE(tree->model()->rowCount(), 1);
    EXPECT_EQ(U8(tree->model()->index(0, 0).data().toString()), "/");
}

// What the operator sees of a browser's layout: the window, both splitters'
// panes and the list's columns.
struct Layout {
    QSize window;
    QList<int> across;  // folder tree, list
    QList<int> down;    // list, information box
    std::vector<int> columns;
};

// Lets the assertions print a layout when they fail. A window of 700 by 500 with panes of 209 and
// 491 starts as "700x500 across 209 491 down", followed by the other pane sizes and the column
// widths.
std::ostream& operator<<(std::ostream& os, const Layout& l) {
    os << l.window.width() << "x" << l.window.height() << " across";
    for (int v : l.across) os << " " << v;
    os << " down";
    for (int v : l.down) os << " " << v;
    os << " columns";
    for (int v : l.columns) os << " " << v;
    return os;
}

// Needs a browser that is on screen: a splitter reports 0 for a pane that is not visible.
Layout LayoutOf(TQRBBrowserForm* browser) {
    Layout l;
    l.window = browser->size();
    l.across = browser->findChild<QSplitter*>("splHorizontal")->sizes();
    l.down = browser->findChild<QSplitter*>("splVertical")->sizes();
    const QHeaderView* header = browser->Frame()->ListFrame()->Tree()->header();
    for (int i = 0; i < header->count(); ++i) l.columns.push_back(header->sectionSize(i));
    return l;
}

// Within two pixels, part by part.
bool Near(const Layout& a, const Layout& b) {
    // The limit is inclusive: 209 and 211 count as near, 209 and 212 do not.
    auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    if (!near(a.window.width(), b.window.width()) || !near(a.window.height(), b.window.height())) return false;
    // The counts are compared before the loops, which run over the sizes of a and would otherwise
    // read past the end of a shorter b.
    if (a.across.size() != b.across.size() || a.down.size() != b.down.size() || a.columns.size() != b.columns.size())
        return false;
    for (qsizetype i = 0; i < a.across.size(); ++i)
        if (!near(a.across[i], b.across[i])) return false;
    for (qsizetype i = 0; i < a.down.size(); ++i)
        if (!near(a.down[i], b.down[i])) return false;
    for (size_t i = 0; i < a.columns.size(); ++i)
        if (!near(a.columns[i], b.columns[i])) return false;
    return true;
}

// Drags the handle before the splitter's pane by the offset, as the mouse does.
void Drag(QSplitter* splitter, int pane, QPoint by) {
    // Handle number n lies before pane n, and a splitter keeps handle 0 hidden, so a splitter of
    // two panes is dragged by handle 1.
    QSplitterHandle* handle = splitter->handle(pane);
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    // Positions are relative to the handle, so adding the offset to the pressed point moves the
    // border by just that offset.
    QTest::mouseMove(handle, at + by);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + by);
}

// Every later layout is compared with the first one and not with its neighbour, so a drift of one
// pixel a cycle adds up and fails once it passes two pixels.
TEST_F(Browser, LayoutStaysTheSameOverOpenAndCloseCycles) {
    std::vector<Layout> seen;
    for (int i = 0; i < 10; ++i) Cycle([&](TQRBBrowserForm* shown) { seen.push_back(LayoutOf(shown)); });
    // Stops here if an action did not run, because the lines below read the first snapshot.
    ASSERT_EQ(seen.size(), 10u);
    // The folder tree keeps about its design width.
    EXPECT_GT(seen[0].across.at(0), 180) << seen[0];
    EXPECT_LT(seen[0].across.at(0), 240) << seen[0];
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(Near(seen[i], seen[0])) << i << ": " << seen[i] << " first: " << seen[0];
}

TEST_F(Browser, DraggedPanesReopenAtTheirSize) {
    Layout dragged;
    Cycle([&](TQRBBrowserForm* shown) {
        auto* across = shown->findChild<QSplitter*>("splHorizontal");
        auto* down = shown->findChild<QSplitter*>("splVertical");
        // The offset is the target less the present width: a tree pane of 209 is dragged 115 to
        // the right to reach 324.
        Drag(across, 1, QPoint(324 - across->sizes().at(0), 0));
        // The subtraction is the other way round because the box lies below its handle and grows
        // when the handle goes up: from 140 to 171 the offset is -31.
        Drag(down, 1, QPoint(0, down->sizes().at(1) - 171));
        dragged = LayoutOf(shown);
    });
    // Also catches a cycle whose action never ran, which would leave the layout empty and the
    // reads below out of range.
    ASSERT_EQ(dragged.across.size(), 2);
    EXPECT_NEAR(dragged.across.at(0), 324, 1) << dragged;
    EXPECT_NEAR(dragged.down.at(1), 171, 1) << dragged;
    // Each cycle ends with Cancel, so the layout has to be kept without the choice being accepted.
    // Repeating it shows that storing a restored layout again does not shift it.
    for (int i = 0; i < 3; ++i) {
        Layout reopened;
        Cycle([&](TQRBBrowserForm* shown) { reopened = LayoutOf(shown); });
        EXPECT_TRUE(Near(reopened, dragged)) << i << ": " << reopened << " dragged: " << dragged;
    }
}

TEST_F(Browser, DeepFolderNamesAreWhollyShownWithTheirPathAsHint) {
    std::string deep = Docs();
    // Six long names below each other, so that both the indentation and the text exceed the narrow
    // pane set below.
    for (int i = 0; i < 6; ++i) deep += "/" + std::to_string(i) + "_папка_с_длинным_названием_уровня_" + std::to_string(i);
    fs::create_directories(deep);
    Open();
    TShellTreeView* tree = Frame()->ShellTree();
    auto* across = browser->findChild<QSplitter*>("splHorizontal");
    across->setSizes({150, 500});
    // SetPath takes code page 1251 while the folder was made from a UTF-8 name; the hint is
    // compared in UTF-8 again.
    ASSERT_TRUE(tree->SetPath(platform::text::Utf8ToCp1251(deep)));
    QCoreApplication::processEvents();
    const QModelIndex node = tree->currentIndex();
    EXPECT_EQ(U8(node.data(Qt::ToolTipRole).toString()), deep);
    EXPECT_EQ(U8(tree->model()->index(0, 0).data(Qt::ToolTipRole).toString()), "/");
    // The column is as wide as its names, not cut to the pane: the pane scrolls.
    EXPECT_GE(tree->columnWidth(0), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0));
    // The row's rectangle is in viewport coordinates, so a right edge at or past the width lies
    // outside the visible part.
    EXPECT_GE(tree->visualRect(node).right(), tree->viewport()->width());
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

// Where the selected folder's name lies in the tree's viewport, from the start
// of its icon to the end of its text.
std::pair<int, int> NameSpan(TShellTreeView* tree) {
    const QModelIndex node = tree->currentIndex();
    const int left = tree->visualRect(node).left();
    // The width comes from the item's size hint and not from its rectangle, which reaches to the
    // end of a column as wide as the longest name. A name starting at 40 with a hint of 120 gives
    // 40 and 160.
    return {left, left + static_cast<QAbstractItemView*>(tree)->sizeHintForIndex(node).width()};
}

// The tree scrolls sideways as well as down: the selected folder's name is
// read whole in the folder pane, whether it lies deep or near the top, and
// also when the operator moves to it with the keys; a name wider than the pane
// shows its start.
TEST_F(Browser, SelectedFolderNameLiesWithinTheTreesVisibleWidth) {
    std::string deep = Docs();
    for (int i = 0; i < 4; ++i) deep += "/" + std::to_string(i) + "_уровень_" + std::to_string(i);
    fs::create_directories(deep + "/07_not_a_zip");
    fs::create_directories(deep + "/08_ещё_одна");
    const std::string wide = deep + "/09_папка_с_названием_шире_панели_выбора_папок";
    fs::create_directories(wide);
    struct Case {
        const char* name;
        std::string path;
        int pane;
    };
    const Case cases[] = {
        {"four levels down", deep + "/07_not_a_zip", 209},
        {"its parent", deep, 209},
        {"the documents folder", Docs(), 209},
        {"four levels down, a narrow pane", deep + "/07_not_a_zip", 150},
        {"four levels down, a wide pane", deep + "/07_not_a_zip", 300},
        {"a name wider than the pane", wide, 150},
    };
    Open();
    TShellTreeView* tree = Frame()->ShellTree();
    auto* across = browser->findChild<QSplitter*>("splHorizontal");
    auto inView = [&] {
        const auto [left, right] = NameSpan(tree);
        const int width = tree->viewport()->width();
        EXPECT_GE(left, 0);
        // A name that fits must end inside the pane: in a width of 200, a span from 60 to 180
        // passes. A wider one cannot, so its start has to lie between 0 and one indentation step
        // from the left edge.
        if (right - left <= width) EXPECT_LE(right, width);
        else EXPECT_LE(left, tree->indentation());
    };
    // All cases share one tree, so each begins at the scroll position the last one left, and going
    // from a deep folder to a shallow one has to scroll back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The splitter spreads its real width in the proportion of these two numbers, so the pane
        // is about, not exactly, the given width when they do not add up to it.
        across->setSizes({c.pane, 700 - c.pane});
        QCoreApplication::processEvents();
        ASSERT_TRUE(tree->SetPath(platform::text::Utf8ToCp1251(c.path)));
        QCoreApplication::processEvents();
        EXPECT_EQ(U8(tree->currentIndex().data().toString()), fs::path(c.path).filename().string());
        inView();
    }
    // From a deep folder to the next one with the keys: its name comes into view too.
    across->setSizes({209, 491});
    ASSERT_TRUE(tree->SetPath(platform::text::Utf8ToCp1251(deep + "/07_not_a_zip")));
    // Scrolled to the left edge on purpose, so that the key press itself has to bring the name
    // into view.
    tree->horizontalScrollBar()->setValue(0);
    tree->setFocus();
    // The current folder has no subfolders, so Down leads to its next sibling.
    QTest::keyClick(tree, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(U8(tree->currentIndex().data().toString()), "08_ещё_одна");
    inView();
}

// A growing dialog gives its room to the list: the folder pane keeps its width.
TEST_F(Browser, FolderPaneKeepsItsWidthWhenTheDialogGrows) {
    Open();
    auto* across = browser->findChild<QSplitter*>("splHorizontal");
    // Measured once before any resizing; both larger sizes are compared with these first widths.
    const int pane = across->sizes().at(0);
    const int list = across->sizes().at(1);
    for (const QSize size : {QSize(1000, 500), QSize(1400, 700)}) {
        browser->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(across->sizes().at(0), pane) << size.width();
        EXPECT_GT(across->sizes().at(1), list) << size.width();
    }
}

// Names that differ only by letter case are different files and folders.
TEST_F(Browser, NamesDifferingByCaseAreDifferentEntries) {
    const fs::path top = fs::path(Docs()) / "case";
    fs::create_directories(top / "X");
    fs::create_directories(top / "x");
    fs::create_directories(top / "pkgs");
    const fs::path good = fs::path(Docs()) / "good.zip";
    fs::copy_file(good, top / "X" / "a.zip");
    fs::copy_file(good, top / "x" / "a.zip");
    fs::copy_file(good, top / "pkgs" / "Pkg.zip");
    fs::copy_file(good, top / "pkgs" / "pkg.zip");
    const std::string t = top.string();
    Open();
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(t));
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{t + "/X", t + "/pkgs", t + "/x"}));
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(t + "/X"));
    EXPECT_EQ(RowPaths(), std::vector<std::string>{t + "/X/a.zip"});
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(t + "/x"));
    EXPECT_EQ(RowPaths(), std::vector<std::string>{t + "/x/a.zip"});
    Focus(List());
    SelectRows(List(), {"a.zip"});
    EXPECT_TRUE(OkEnabled());
    Frame()->AddSelection(selection);
    EXPECT_EQ(SelectionPaths(), std::vector<std::string>{t + "/x/a.zip"});

    ASSERT_TRUE(Frame()->ShellTree()->SetPath(t + "/pkgs"));
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{t + "/pkgs/Pkg.zip", t + "/pkgs/pkg.zip"}));
    // Entering the folder has selected one of its two rows already; the next step selects both by
    // name.
    EXPECT_EQ(Status(), "Выбрано 1 из 2");
    SelectRows(List(), {"Pkg.zip", "pkg.zip"});
    Frame()->AddSelection(selection);
    // The entry added first, from "/x", now stands last, because the list is sorted. The two
    // packages stay separate since it compares paths with case.
    EXPECT_EQ(SelectionPaths(), (std::vector<std::string>{t + "/pkgs/Pkg.zip", t + "/pkgs/pkg.zip", t + "/x/a.zip"}));

    // Back to "X" from its parent: still its own file, and a vanished twin
    // takes only its own row with it.
    fs::remove(top / "pkgs" / "pkg.zip");
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(t + "/X"));
    EXPECT_EQ(RowPaths(), std::vector<std::string>{t + "/X/a.zip"});
    ASSERT_TRUE(Frame()->ShellTree()->SetPath(t + "/pkgs"));
    EXPECT_EQ(RowPaths(), std::vector<std::string>{t + "/pkgs/Pkg.zip"});
}

}  // namespace
