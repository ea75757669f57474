// The document list over the test PKI's signed packages: the columns' captions
// and texts, images by status, red rows for packages that failed to load,
// folder rows, data read only when a cell needs it, sorting by header clicks.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "Velt.Sys.Rtl/StrArray.h"
#include "QtPrint.h"
#include "WizardDocTestUtil.h"
#include "batch/BatchTestUtil.h"
#include "engine/check/CheckResult.h"
#include "platform/ui/UiText.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

namespace fs = std::filesystem;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A null icon matches only a null image. Otherwise both sides are converted to ARGB32 before
// comparing, because QImage's equality also compares the pixel format and would reject equal
// pictures stored differently.
bool SameImage(const QIcon& icon, const QImage& expected) {
    if (icon.isNull()) return expected.isNull();
    const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    return shown == expected.convertToFormat(QImage::Format_ARGB32);
}

// Fixture holding packages on disk and the entries made for them. A test adds entries with Add,
// hands the filled list to a frame through LoadObjects, then finds an entry's row with RowOf and
// reads its cells from the tree's model. The entries are owned here, so they outlive the frames,
// which are locals of the test bodies.
class DocumentList : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        CopyPackage("decl_good", "good");
        CopyPackage("answer_good", "answer");
        CopyPackage("decl_no_receipt", "noreceipt");
        CopyPackage("zip/decl_good.zip", "zips/decl_good.zip");
        CopyPackage("zip/no_package.zip", "zips/no_package.zip");
        // An empty folder beside the zips, used for the folder row. The zip made next has no
        // sample of its own: it is packed from the items of the answer_good package.
        fs::create_directories(In("zips/Archive"));
        MakeZip(In("zips/answer.zip"), PackageItems("answer_good"));
    }

    // The entry is created on the heap and held by unique_ptr, so the returned pointer and the one
    // put into the list stay valid when the vector grows. Adding the same path twice gives two
    // separate entries.
    CQRBDocument* Add(const std::string& path, bool folder = false) {
        entries.push_back(std::make_unique<CQRBDocument>(config.get()));
        CQRBDocument* entry = entries.back().get();
        entry->SetFileName(path);
        entry->SetIsFolder(folder);
        // The entry goes in as a TObject pointer, and RowOf makes the same conversion, so that the
        // frame is searched for the very pointer it was given.
        list.AddObject(path, static_cast<TObject*>(entry));
        return entry;
    }
    std::string Main(const std::string& folder, const char* id) { return In(folder) + "/" + id + ".xml"; }

    // Row of an entry's node, and the texts of the row by column caption.
    int RowOf(const TQRBDocumentListFrame& frame, const CQRBDocument* entry) {
        // The node is dereferenced at once, so the entry must already have been passed to the
        // frame by LoadObjects. The row is looked up on each call, because sorting moves entries
        // to other rows; the cast only drops const for the lookup.
        return frame.FindNode(static_cast<TObject*>(const_cast<CQRBDocument*>(entry)))->row;
    }
    // Texts are keyed by caption, so a comparison does not depend on column numbers, which shift
    // by one from column 2 on when the status column is present. Column 0 is left out as it holds
    // the icon and has no caption. Reading the data columns makes the entry load its package.
    std::map<QString, QString> Cells(const TQRBDocumentListFrame& frame, const CQRBDocument* entry) {
        std::map<QString, QString> cells;
        auto* model = frame.Tree()->model();
        for (int c = 1; c < model->columnCount(); ++c)
            cells[model->headerData(c, Qt::Horizontal).toString()] =
                model->index(RowOf(frame, entry), c).data().toString();
        return cells;
    }
    // File names from top to bottom as the model holds them now, which makes this the check for
    // the sort order.
    QStringList Names(const TQRBDocumentListFrame& frame) {
        QStringList names;
        auto* model = frame.Tree()->model();
        for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 1).data().toString();
        return names;
    }

    // Source of the expected pictures: tests take them from ilImages16 by index and compare them
    // with what the cells show.
    TQRBImagesDM images;
    // Declared before the list, so it is destroyed after it: the list's pointers refer to live
    // entries for as long as the list exists.
    std::vector<std::unique_ptr<CQRBDocument>> entries;
    CStrArray list;
};

}  // namespace

TEST_F(DocumentList, ColumnsInTheirOrderWithAndWithoutStatus) {
    const QStringList plain = {"", Q("Имя файла"), Q("Налогоплательщик"), Q("ИНН"), Q("КПП"),
                               Q("Наименование документа"), Q("Год"), Q("Период"), Q("Путь")};
    QStringList withStatus = plain;
    // The status column goes in right after the file name, so the taxpayer moves from column 2 to
    // 3, INN from 3 to 4, and the count from 9 to 10.
    withStatus.insert(2, Q("Статус"));
    struct Case {
        const char* name;
        bool status;
        QStringList captions;
    };
    const Case cases[] = {{.name = "page 1 and browser", .status = false, .captions = plain},
                          {.name = "page 3", .status = true, .captions = withStatus}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQRBDocumentListFrame frame(nullptr, c.status);
        CVirtualTree* tree = frame.Tree();
        QStringList captions;
        for (int i = 0; i < tree->ColumnCount(); ++i) captions << tree->Column(i)->Text();
        EXPECT_EQ(captions, c.captions);
        // A new frame is already sorted by file name, ascending, before any object is loaded or
        // header clicked.
        EXPECT_EQ(tree->SortColumn(), 1);
        EXPECT_EQ(tree->SortDirection(), Qt::AscendingOrder);
        EXPECT_FALSE(tree->header()->isHidden());
        // The icon column is fixed and never dragged; the data columns are.
        EXPECT_EQ(tree->Column(0)->Width(), 24);
        EXPECT_TRUE(tree->Column(0)->Options() & coFixed);
        EXPECT_FALSE(tree->Column(0)->Options() & coDraggable);
        EXPECT_TRUE(tree->Column(1)->Options() & coDraggable);
        // Column 2 is the taxpayer in the plain list, which can be dragged, and the status in the
        // other, which cannot.
        EXPECT_EQ(bool(tree->Column(2)->Options() & coDraggable), !c.status);
        EXPECT_EQ(tree->Column(1)->Width(), 150);
        EXPECT_EQ(tree->Column(1)->MinWidth(), 100);
        // The header menu lists every column but the icon column.
        std::unique_ptr<QMenu> menu(frame.MakeHeaderMenu(nullptr));
        EXPECT_EQ(menu->actions().size(), tree->ColumnCount() - 1);
        // Data columns are dragged to other places; the icon column is not.
        QHeaderView* header = tree->header();
        EXPECT_TRUE(header->sectionsMovable());
        // The move is requested through the header itself, so the options checked above are not
        // enough: the icon column has to come back to the first place after the move.
        header->moveSection(header->visualIndex(0), 4);
        EXPECT_EQ(header->visualIndex(0), 0);
        // INN is the sixth column from the end in both lists: 9 - 6 = 3 without the status and 10
        // - 6 = 4 with it. It is then moved to visual place 1, the nearest one to the icon, and
        // must stay there.
        const int inn = tree->ColumnCount() - 6;
        header->moveSection(header->visualIndex(inn), 1);
        EXPECT_EQ(header->visualIndex(inn), 1);
    }
}

TEST_F(DocumentList, PackagesShowTheirDataImagesAndRedRows) {
    CQRBDocument* good = Add(Main("good", kGoodId));
    CQRBDocument* answer = Add(Main("answer", kAnswerId));
    CQRBDocument* zippedAnswer = Add(In("zips/answer.zip"));
    CQRBDocument* noReceipt = Add(Main("noreceipt", kNoReceiptId));
    CQRBDocument* zip = Add(In("zips/decl_good.zip"));
    CQRBDocument* broken = Add(In("zips/no_package.zip"));
    CQRBDocument* folder = Add(In("zips/Archive"), true);

    TQRBDocumentListFrame frame(nullptr, false);
    // Loading the list also sorts it by name, which must be done from the paths alone.
    frame.LoadObjects(list);
    // Sorting by name reads nothing: data are read when a cell needs them.
    for (const auto& e : entries) EXPECT_FALSE(e->LoadAttempted()) << e->FileName();
    auto* model = frame.Tree()->model();
    model->index(RowOf(frame, zip), 1).data();
    model->index(RowOf(frame, zip), 8).data();
    EXPECT_FALSE(zip->LoadAttempted());  // name and folder need no data
    // INN comes from the package itself, so asking for this cell loads the entry before the call
    // returns. Only this entry is loaded: its neighbour stays unread.
    model->index(RowOf(frame, zip), 3).data();
    EXPECT_TRUE(zip->Loaded());
    EXPECT_FALSE(good->LoadAttempted());

    // Texts shared by the plain and the zipped declaration. Name and path are left empty here and
    // filled in for each case.
    const std::map<QString, QString> declaration = {
        {Q("Имя файла"), ""},
        {Q("Налогоплательщик"), Q("ООО \"Тест\"")},
        {Q("ИНН"), "7701234567"},
        {Q("КПП"), "770101001"},
        {Q("Наименование документа"), Q("Налоговая декларация по налогу на добавленную стоимость")},
        {Q("Год"), "2024"},
        {Q("Период"), Q("1 квартал")},
        {Q("Путь"), ""},
    };
    // The map is taken by value, so the shared texts stay unchanged for the next case.
    auto with = [](std::map<QString, QString> cells, const QString& name, const QString& path) {
        cells[Q("Имя файла")] = name;
        cells[Q("Путь")] = path;
        return cells;
    };
    // Expected row of an entry without data. It still names every caption with an empty text,
    // because maps are equal only when their keys match too.
    auto blank = [&](const QString& name, const QString& path) {
        std::map<QString, QString> cells;
        for (const auto& [caption, text] : declaration) cells[caption] = "";
        return with(cells, name, path);
    };
    // The trailing slash belongs to the expected text: the path column shows the folder with its
    // separator and without the file name.
    const QString zips = QString::fromStdString(In("zips/"));
    struct Case {
        const char* name;
        const CQRBDocument* entry;
        int image;
        bool red;
        std::map<QString, QString> cells;  // empty: not compared
    };
    const Case cases[] = {
        {.name = "declaration", .entry = good, .image = TQRBImagesDM::imgPackageLoaded, .red = false,
         .cells = with(declaration, QString::fromStdString(good->FileName()), QString::fromStdString(In("good/")))},
        {.name = "declaration in a zip", .entry = zip, .image = TQRBImagesDM::imgPackageLoaded, .red = false,
         .cells = with(declaration, "decl_good.zip", zips)},
        // A plain answer chosen in a folder is read as a declaration, and fails
        // for the declaration's parts it lacks.
        {.name = "plain answer", .entry = answer, .image = TQRBImagesDM::imgPackageFailed, .red = true, .cells = {}},
        {.name = "answer in a zip", .entry = zippedAnswer, .image = TQRBImagesDM::imgPackageLoaded, .red = false,
         .cells = {}},
        {.name = "declaration without its receipt", .entry = noReceipt, .image = TQRBImagesDM::imgPackageFailed,
         .red = true, .cells = {}},
        {.name = "zip without a main document", .entry = broken, .image = TQRBImagesDM::imgPackageFailed,
         .red = true, .cells = blank("no_package.zip", zips)},
        {.name = "folder", .entry = folder, .image = TQRBImagesDM::imgFolder, .red = false,
         .cells = blank("Archive", zips)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowOf(frame, c.entry);
        if (!c.cells.empty()) {
            EXPECT_EQ(Cells(frame, c.entry), c.cells);
        }
        // For the plain answer no texts are compared, so this icon is the first of its cells to be
        // read. The failed image can be right only if asking for the icon loads the package as
        // well.
        EXPECT_TRUE(SameImage(model->index(row, 0).data(Qt::DecorationRole).value<QIcon>(),
                              images.ilImages16.Image(c.image)));
        // Name, INN and path stand for the whole row: two columns that need no package data and
        // one that does.
        for (int column : {1, 3, 8}) {
            const QVariant colour = model->index(row, column).data(Qt::ForegroundRole);
            // A row that is not red passes with no colour set or with another colour; a red one
            // needs a valid colour equal to red.
            EXPECT_EQ(colour.isValid() && colour.value<QColor>() == QColor(Qt::red), c.red) << column;
        }
    }
    // Read after the loop, since the error text exists only once the cells above have made the
    // package load.
    EXPECT_EQ(U(broken->LoadError()), "Главный файл набора не найден");
    // The answer has taxpayer data but no year or period.
    const auto answerCells = Cells(frame, zippedAnswer);
    EXPECT_FALSE(answerCells.at(Q("ИНН")).isEmpty());
    EXPECT_TRUE(answerCells.at(Q("Год")).isEmpty());
    EXPECT_TRUE(answerCells.at(Q("Период")).isEmpty());
}

TEST_F(DocumentList, HeaderClicksSortFoldersFirstThenByText) {
    Add(Main("good", kGoodId));
    Add(In("zips/no_package.zip"));
    Add(In("zips/decl_good.zip"));
    Add(In("zips/Archive"), true);
    Add(Main("answer", kAnswerId));
    TQRBDocumentListFrame frame(nullptr, false);
    frame.resize(1200, 300);
    // The frame is shown so that the header has a real layout; the clicks below are aimed by its
    // section positions and height.
    frame.show();
    frame.LoadObjects(list);
    const QString good = QString::fromStdString(std::string(kGoodId) + ".xml");
    const QString answer = QString::fromStdString(std::string(kAnswerId) + ".xml");
    EXPECT_EQ(Names(frame), (QStringList{"Archive", "decl_good.zip", answer, good, "no_package.zip"}));
    // Entries were added as good, no_package, decl_good, Archive, answer, so index 3 of the list
    // is the folder. Sorting the rows leaves the list's own indexes alone.
    EXPECT_EQ(frame.GetFocusedObject(), list.GetObject(3));  // the first row: the folder

    // Clicks 10 pixels inside the section's left edge, clear of the border where a press would
    // start resizing, and still within the icon column, which is 24 pixels wide.
    auto click = [&](int logical) {
        QHeaderView* header = frame.Tree()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + 10, header->height() / 2));
    };
    struct Step {
        const char* name;
        int column;
        QStringList rows;
    };
    // The steps build on each other and cannot be reordered. The first click reverses a column
    // already sorted ascending. The last one starts from Archive, decl_good.zip, answer, good,
    // no_package.zip: the failed ones are taken in that order as answer, no_package.zip, then the
    // loaded decl_good.zip and good, then the folder.
    const Step steps[] = {
        {.name = "name descending: files first, the folder last", .column = 1,
         .rows = {"no_package.zip", good, answer, "decl_good.zip", "Archive"}},
        {.name = "name ascending again", .column = 1,
         .rows = {"Archive", "decl_good.zip", answer, good, "no_package.zip"}},
        // By status kind, descending: failed (3; the plain answer is read as a
        // declaration), loaded (2), folder (1); equal kinds keep their order.
        {.name = "status icon", .column = 0, .rows = {answer, "no_package.zip", "decl_good.zip", good, "Archive"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        click(s.column);
        EXPECT_EQ(Names(frame), s.rows);
    }
}

TEST_F(DocumentList, CheckedEntriesShowTheirStatus) {
    struct Case {
        const char* name;
        int16_t code;
        QString status;
        int image;
    };
    // One code from each hundred, 100 to 401, with the text and picture its group gets.
    const Case cases[] = {
        {.name = "authentic", .code = 100, .status = Q("подлинный"), .image = TQRBImagesDM::imgAuthentic},
        {.name = "not authentic", .code = 204, .status = Q("не подлинный"), .image = TQRBImagesDM::imgNotAuthentic},
        {.name = "workstation state", .code = 303, .status = Q("статус неизвестен"), .image = TQRBImagesDM::imgUnknown},
        {.name = "input control", .code = 401, .status = Q("не прошёл входной контроль"),
         .image = TQRBImagesDM::imgPackageFailed},
    };
    // Owns the results, of which the entries get plain pointers. It is declared before the frame,
    // so the results are still there while the frame exists.
    std::vector<std::unique_ptr<CCheckResult>> records;
    std::vector<CQRBDocument*> checked;
    for (const auto& c : cases) {
        // The same file is added once per case. The rows have equal names and paths, and only the
        // entry's own pointer tells them apart, so they must be found with RowOf.
        CQRBDocument* entry = Add(Main("good", kGoodId));
        records.push_back(std::make_unique<CCheckResult>(entry->FullPath(), 3, ""));
        records.back()->SetResultCode2(c.code);
        entry->SetCheckResult(records.back().get());
        checked.push_back(entry);
    }
    CQRBDocument* unchecked = Add(Main("answer", kAnswerId));
    TQRBDocumentListFrame frame(nullptr, true);
    frame.LoadObjects(list);
    auto* model = frame.Tree()->model();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int row = RowOf(frame, checked[i]);
        EXPECT_EQ(model->index(row, 2).data().toString(), cases[i].status);
        // The package itself loads without error in each case, so the picture has to come from the
        // check's result: code 401 shows the failed image although the data are readable.
        EXPECT_TRUE(SameImage(model->index(row, 0).data(Qt::DecorationRole).value<QIcon>(),
                              images.ilImages16.Image(cases[i].image)));
        // A bad check result does not colour the row, not even code 401, which shares its picture
        // with packages that failed to load.
        EXPECT_FALSE(model->index(row, 1).data(Qt::ForegroundRole).isValid());
    }
    // An entry without a check result has an empty status, not the text for an unknown one.
    EXPECT_EQ(model->index(RowOf(frame, unchecked), 2).data().toString(), "");
}

// Every status text is read whole in its column, in the list's own font and
// in the wizard's design font.
TEST_F(DocumentList, StatusTextsFitTheirColumn) {
    struct Case {
        const char* name;
        bool design;
    };
    const Case cases[] = {{"default font", false}, {"design font", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        // Set before the frame is created, so that the frame inherits the font while it is setting
        // its column widths.
        if (c.design) owner.setFont(platform::ui::DesignFont("Tahoma", -11));
        // Declared after its parent and so destroyed first. It then leaves the parent's children,
        // and the parent does not delete a local object.
        TQRBDocumentListFrame frame(&owner, true);
        CVirtualTree* tree = frame.Tree();
        const QFontMetrics metrics(tree->font());
        // Qt's common style keeps this margin on each side of an item's text, hence twice the
        // margin in the width needed. A column as wide as the bare text would still shorten it.
        const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        for (const char* status : {"подлинный", "не подлинный", "статус неизвестен", "не прошёл входной контроль"}) {
            SCOPED_TRACE(status);
            EXPECT_GE(tree->Column(2)->Width(), metrics.horizontalAdvance(Q(status)) + 2 * margin);
        }
    }
}

// Long names are cut in the middle: two packages whose names differ only at
// their end look different in a narrow column, and the hint holds the whole name.
TEST_F(DocumentList, LongNamesAreCutInTheMiddleWithTheWholeNameAsHint) {
    // Both names share this stem and differ only in a01 and b02 just before the extension, so
    // cutting at the end would make them look alike.
    const std::string stem = "NO_NDS_7707_7707329152770701001_20240120_4c2f6a1e-08d7-4b9e-9a35-";
    // Both files are copies of one package, so the names are what sets the two rows apart.
    CopyPackage("zip/decl_good.zip", "long/" + stem + "a01.zip");
    CopyPackage("zip/decl_good.zip", "long/" + stem + "b02.zip");
    CQRBDocument* first = Add(In("long/" + stem + "a01.zip"));
    CQRBDocument* second = Add(In("long/" + stem + "b02.zip"));
    TQRBDocumentListFrame frame(nullptr, false);
    frame.resize(900, 200);
    frame.LoadObjects(list);
    frame.Tree()->Column(1)->SetWidth(150);
    // Loading focuses the first row. With its highlight left on, the two cells would differ in
    // background, and the comparison of pictures would pass even for names cut alike.
    frame.Tree()->clearSelection();
    frame.show();
    auto* model = frame.Tree()->model();
    const QImage shot = frame.Tree()->viewport()->grab().toImage();
    const QRect a = frame.Tree()->visualRect(model->index(RowOf(frame, first), 1));
    const QRect b = frame.Tree()->visualRect(model->index(RowOf(frame, second), 1));
    // Pictures of different size are unequal whatever they show, so the sizes must match before
    // the contents are compared.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(shot.copy(a), shot.copy(b)) << "the names' ends are cut off alike";
    EXPECT_EQ(model->index(RowOf(frame, first), 1).data(Qt::ToolTipRole).toString(),
              QString::fromStdString(stem + "a01.zip"));
    EXPECT_EQ(model->index(RowOf(frame, second), 1).data(Qt::ToolTipRole).toString(),
              QString::fromStdString(stem + "b02.zip"));
}

TEST_F(DocumentList, StatusIconsAreDrawnInsideTheirColumn) {
    CQRBDocument* folder = Add(In("zips/Archive"), true);
    CQRBDocument* broken = Add(In("zips/no_package.zip"));
    TQRBDocumentListFrame frame(nullptr, false);
    frame.resize(900, 200);
    frame.LoadObjects(list);
    // A selected row is drawn with a highlight, which could change the icon's colours and spoil
    // the pixel count below.
    frame.Tree()->clearSelection();
    frame.show();
    const QImage shot = frame.Tree()->viewport()->grab().toImage();
    struct Case {
        const char* name;
        const CQRBDocument* entry;
        int image;
    };
    const Case cases[] = {{.name = "folder", .entry = folder, .image = TQRBImagesDM::imgFolder},
                          {.name = "failed package", .entry = broken, .image = TQRBImagesDM::imgPackageFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle is in viewport coordinates, the same as those of the grabbed picture, so
        // its corners serve directly as pixel positions.
        const QRect cell = frame.Tree()->visualRect(frame.Tree()->model()->index(RowOf(frame, c.entry), 0));
        ASSERT_LE(cell.width(), 24);
        // The picture's most common opaque colour must show up in the cell.
        const QImage picture = images.ilImages16.Image(c.image).convertToFormat(QImage::Format_ARGB32);
        // Counts only fully opaque pixels: half-transparent edges blend with the background and
        // would not appear in the cell in their own colour.
        std::map<QRgb, int> colours;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(picture.pixel(x, y)) == 255) ++colours[picture.pixel(x, y)];
        QRgb common = 0;
        int most = 0;
        for (const auto& [rgb, n] : colours)
            if (n > most) most = n, common = rgb;
        int found = 0;
        // The bounds are inclusive, because QRect's bottom and right are the last row and column
        // inside it. The mask drops the alpha byte, so only red, green and blue are compared.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (common & 0xFFFFFF)) ++found;
        // Half the pixels are enough: if the colour fills 80 pixels of the picture, 40 must be
        // found in the cell. An icon drawn mostly outside its column falls below that.
        EXPECT_GE(found, most / 2);
    }
}

// Column layouts as the pages keep them: Base64 in the INI file's "TreeState" section.
TEST_F(DocumentList, LayoutsInTheIniFileFitOnlyTheirOwnList) {
    TQRBDocumentListFrame page3(nullptr, true);
    page3.Tree()->Column(2)->SetVisible(false);  // the status column, hidden through the header menu
    page3.Tree()->Column(3)->SetWidth(260);
    // Column numbers stay with their columns when places change: INN is still Column(4) after
    // moving to place 2, which is how the restored frame is asked for it below.
    page3.Tree()->Column(4)->SetPosition(2);
    config->WriteTreeState("Page3", page3.SaveLayout());
    TQRBDocumentListFrame page1(nullptr, false);
    // A width unlike the others, on the column number that means the status in the other list, so
    // a layout applied by number alone would be noticed there.
    page1.Tree()->Column(2)->SetWidth(333);
    config->WriteTreeState("Page1", page1.SaveLayout());

    // A restart: new frames restore what the file holds.
    TQRBDocumentListFrame next3(nullptr, true);
    next3.RestoreLayout(config->ReadTreeState("Page3"));
    EXPECT_FALSE(next3.Tree()->Column(2)->Visible());
    EXPECT_EQ(next3.Tree()->Column(3)->Width(), 260);
    EXPECT_EQ(next3.Tree()->Column(4)->Position(), 2);
    // A layout of the other list does not fit: 9 columns against 10, and back.
    TQRBDocumentListFrame other3(nullptr, true);
    // The default width is taken before the restore, to show afterwards that the 333 saved for the
    // plain list was not applied.
    const int statusWidth = other3.Tree()->Column(2)->Width();
    other3.RestoreLayout(config->ReadTreeState("Page1"));
    EXPECT_TRUE(other3.Tree()->Column(2)->Visible());
    EXPECT_EQ(other3.Tree()->Column(2)->Width(), statusWidth);
    TQRBDocumentListFrame other1(nullptr, false);
    other1.RestoreLayout(config->ReadTreeState("Page3"));
    // The other layout holds 260 for column 3, so the default 90 shows that it was refused as a
    // whole and not applied to the columns both lists have.
    EXPECT_EQ(other1.Tree()->Column(3)->Width(), 90);
    EXPECT_EQ(other1.Tree()->Column(3)->Position(), 3);
}
