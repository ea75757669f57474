// The tree-list frame: loading and selecting, asking the columns for texts,
// images, colours and order, header-click sorting, the hooks and notifications,
// moving nodes, the header menu and the column-layout blob.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <memory>
#include <vector>

#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/ui/ImageList.h"
#include "wizard/tree/CustomTreeFrameUnit.h"

namespace {

struct Item {
    QString name;
    int rank;
    bool flagged = false;
};

// The cast is unchecked, so the frames in these tests must be given nothing but Item pointers.
Item* Of(TreeObject object) { return static_cast<Item*>(object); }

class NameColumn : public CCustomTreeColumn {
public:
    void Setup() override {
        // The base setup runs first so that the settings below, among them an option added to
        // those already there, have the last word.
        CCustomTreeColumn::Setup();
        SetText("Name");
        SetWidth(120);
        SetMinWidth(60);
        SetOptions(Options() | coDraggable);
    }
    void GetCellText(TreeObject object, QString& text) override { text = Of(object)->name; }
};

class RankColumn : public CCustomTreeColumn {
public:
    void Setup() override {
        CCustomTreeColumn::Setup();
        SetText("Rank");
        SetWidth(80);
        SetMinWidth(40);
        SetOptions(Options() | coDraggable);
    }
    void GetCellText(TreeObject object, QString& text) override { text = QString::number(Of(object)->rank); }
    // Compares as numbers, because the cell texts would put 10 before 2. The subtraction gives the
    // sign the sort needs and cannot overflow with the small ranks used here.
    int Compare(TreeObject a, TreeObject b) override { return Of(a)->rank - Of(b)->rank; }
};

// The first column: an image, never dragged, never listed in the header menu.
class MarkColumn : public CCustomTreeColumn {
public:
    void Setup() override {
        CCustomTreeColumn::Setup();
        // Width, minimum and maximum are the same 24, so whatever a layout blob asks for ends at
        // 24; the layout tests feed it 0 and 30.
        SetWidth(24);
        SetMinWidth(24);
        SetMaxWidth(24);
        SetOptions((Options() & ~coResizable) | coFixed);
    }
    // Both answers are indices of the two images added by TestFrame. The other columns do not
    // override this, and their cells are expected to have no image.
    void GetImageIndex(TreeObject object, int& image) override { image = Of(object)->flagged ? 1 : 0; }
    bool ShowInHeaderMenu() override { return false; }
};

// Listed in the header menu, but cannot be hidden there.
class NoteColumn : public CCustomTreeColumn {
public:
    void Setup() override {
        CCustomTreeColumn::Setup();
        SetText("Note");
        SetWidth(90);
        SetMinWidth(30);
        SetOptions(Options() | coDraggable);
    }
    bool CanHideInHeaderMenu() override { return false; }
};

class TestFrame : public TCustomTreeFrame {
public:
    // The body fills the images before SetupTree hands their address to the tree. SetupTree is
    // virtual and called here, where the object is already a TestFrame, so the override below
    // runs; from the base constructor it would not.
    explicit TestFrame(int columns = 4) : TCustomTreeFrame(nullptr), columns_(columns) {
        images.Add(QImage(16, 16, QImage::Format_ARGB32_Premultiplied));
        images.Add(QImage(16, 16, QImage::Format_ARGB32_Premultiplied));
        SetupTree();
        resize(500, 300);
    }
    std::vector<TreeObject> added;
    std::vector<std::string> events;
    platform::ui::ImageList images;

protected:
    void SetupTree() override {
        Tree()->SetImages(&images);
        AddColumn<MarkColumn>();
        AddColumn<NameColumn>();
        AddColumn<RankColumn>();
        // Leaving out the last column gives a frame whose column count does not match a blob saved
        // with four.
        if (columns_ > 3) AddColumn<NoteColumn>();
        SetHeaderVisible(true);
    }
    void NodeAdded(TVirtualNode* node) override { added.push_back(node->object); }
    // Writes to the same vector as the owner's callback in the focus test, which makes the order
    // of the two visible. A null node is recorded as "none".
    void FocusChangedHook(TVirtualNode* node) override {
        events.push_back("hook " + (node ? Of(node->object)->name.toStdString() : std::string("none")));
    }
    void PaintTextHook(TreeObject object, TTreeCanvas& canvas) override {
        // An untouched canvas colour leaves the cell without a foreground of its own, as the test
        // of the cells checks for the plain row.
        if (Of(object)->flagged) canvas.color = Qt::red;
    }

private:
    int columns_;
};

struct Fixture {
    // Held by pointer so that the addresses given to the list stay put while the vector grows. The
    // tests declare the fixture before the frame, so the items outlive the nodes that refer to
    // them.
    std::vector<std::unique_ptr<Item>> items;
    CStrArray list;
    Fixture(std::initializer_list<Item> content) {
        for (const Item& i : content) {
            items.push_back(std::make_unique<Item>(i));
            list.AddObject(i.name.toStdString(), items.back().get());
        }
    }
    Item* operator[](size_t i) const { return items[i].get(); }
};

// Names of the top-level rows as the view shows them, in row order.
QStringList Rows(const TCustomTreeFrame& frame, int column = 1) {
    QStringList rows;
    auto* model = frame.Tree()->model();
    for (int r = 0; r < model->rowCount(); ++r) rows << model->index(r, column).data().toString();
    return rows;
}

void ClickHeader(TCustomTreeFrame& frame, int logical, Qt::MouseButton button = Qt::LeftButton) {
    QHeaderView* header = frame.Tree()->header();
    // Aims at the middle of the section, away from the borders where a press would start a resize.
    // sectionViewportPosition is in the coordinates of the viewport that receives the click.
    const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), button, {}, at);
}

}  // namespace

TEST(TreeFrame, LoadingSelectsTheFirstRowOnlyWhenNothingIsSelected) {
    Fixture empty{};
    Fixture f{{"c", 3}, {"a", 1}, {"b", 2}};
    Fixture more{{"d", 4}};
    TestFrame frame;
    frame.LoadObjects(empty.list);
    EXPECT_FALSE(frame.Tree()->selectionModel()->hasSelection());
    EXPECT_EQ(frame.GetFocusedObject(), nullptr);

    frame.LoadObjects(f.list);
    EXPECT_EQ(Rows(frame), (QStringList{"c", "a", "b"}));  // no sort column: list order
    EXPECT_EQ(frame.added, (std::vector<TreeObject>{f[0], f[1], f[2]}));
    EXPECT_EQ(frame.GetFocusedObject(), f[0]);
    EXPECT_EQ(frame.GetFocusedNodeObject(), f[0]);

    // With row 2 chosen, the next load appends its row and leaves the choice alone: 3 + 1 = 4
    // nodes, focus still on f[2].
    frame.Tree()->setCurrentIndex(frame.Tree()->model()->index(2, 0));
    frame.LoadObjects(more.list);
    EXPECT_EQ(frame.GetFocusedObject(), f[2]);
    EXPECT_EQ(frame.Tree()->NodeCount(), 4);
    frame.Clear();
    EXPECT_EQ(frame.Tree()->NodeCount(), 0);
    EXPECT_EQ(frame.GetFocusedObject(), nullptr);
}

TEST(TreeFrame, CellsComeFromTheColumnsAndTheHooks) {
    Fixture f{{"plain", 7}, {"marked", 9, true}};
    TestFrame frame;
    frame.LoadObjects(f.list);
    auto* model = frame.Tree()->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->index(0, 1).data().toString(), "plain");
    EXPECT_EQ(model->index(0, 2).data().toString(), "7");
    EXPECT_EQ(model->index(0, 1).data(Qt::ToolTipRole).toString(), "plain");
    EXPECT_EQ(model->index(0, 0).data().toString(), "");  // the base column has no text
    // Images only where a column gives an index.
    EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model->index(0, 1).data(Qt::DecorationRole).isNull());
    // The paint-text hook colours the marked row's every cell.
    EXPECT_TRUE(model->index(0, 1).data(Qt::ForegroundRole).isNull());
    EXPECT_EQ(model->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Cells are never edited by default.
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
}

TEST(TreeFrame, HeaderClicksFlipTheSortDirection) {
    Fixture f{{"beta", 2}, {"Alpha", 3}, {"gamma", 1}, {"alpha2", 10}};
    Item late{"delta", 5};
    TestFrame frame;
    frame.show();
    frame.LoadObjects(f.list);
    struct Step {
        const char* name;
        int column;
        Qt::MouseButton button;
        QStringList rows;
    };
    // The steps share one frame, so a row starts from the state left by the one before. Left
    // clicks flip a single direction whatever the column: name descending, name ascending, rank
    // descending (10, 3, 2, 1), rank ascending (1, 2, 3, 10). The right click in between must not
    // count as a flip.
    const Step steps[] = {
        {.name = "name, first click", .column = 1, .button = Qt::LeftButton,
         .rows = {"gamma", "beta", "alpha2", "Alpha"}},
        {.name = "name, second click", .column = 1, .button = Qt::LeftButton,
         .rows = {"Alpha", "alpha2", "beta", "gamma"}},
        {.name = "right button sorts nothing", .column = 2, .button = Qt::RightButton,
         .rows = {"Alpha", "alpha2", "beta", "gamma"}},
        {.name = "rank: the direction flips again", .column = 2, .button = Qt::LeftButton,
         .rows = {"alpha2", "Alpha", "beta", "gamma"}},
        {.name = "rank again", .column = 2, .button = Qt::LeftButton, .rows = {"gamma", "beta", "Alpha", "alpha2"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        ClickHeader(frame, s.column, s.button);
        EXPECT_EQ(Rows(frame), s.rows);
    }
    EXPECT_EQ(frame.Tree()->SortColumn(), 2);
    EXPECT_EQ(frame.Tree()->header()->sortIndicatorSection(), 2);
    // New rows take their place in the current order; the focus stays on its object.
    frame.Tree()->setCurrentIndex(frame.Tree()->IndexOf(frame.FindNode(f[1])));
    frame.AddObject(&late);
    // By rank the rows read 1, 2, 3, 5, 10: the new 5 goes between Alpha and alpha2.
    EXPECT_EQ(Rows(frame), (QStringList{"gamma", "beta", "Alpha", "delta", "alpha2"}));
    EXPECT_EQ(frame.GetFocusedNodeObject(), f[1]);
}

namespace {

// Which way the sort arrow of the header's section points: the pixels that
// the arrow adds to the section, row by row; +1 up (narrow top, wide base),
// -1 down, 0 when no arrow is drawn.
int ArrowDirection(QHeaderView* header, int logical) {
    const QRect section(header->sectionViewportPosition(logical), 0, header->sectionSize(logical), header->height());
    // Two grabs of the same section, with and without the arrow, cancel out the text and the
    // background. Switching the indicator back on afterwards leaves the header ready for the next
    // call.
    header->setSortIndicatorShown(true);
    const QImage with = header->viewport()->grab(section).toImage();
    header->setSortIndicatorShown(false);
    const QImage without = header->viewport()->grab(section).toImage();
    header->setSortIndicatorShown(true);
    std::vector<int> widths;
    for (int y = 0; y < with.height(); ++y) {
        int width = 0;
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) ++width;
        if (width > 0) widths.push_back(width);
    }
    // Row widths such as 1, 3, 5 mean an arrow pointing up and give 1; 5, 3, 1 give -1. A single
    // row, or equal first and last rows, tells no direction.
    if (widths.size() < 2 || widths.front() == widths.back()) return 0;
    return widths.front() < widths.back() ? 1 : -1;
}

}  // namespace

// Ascending order shows an arrow pointing up, descending one pointing down.
TEST(TreeFrame, SortArrowPointsUpForAscendingOrder) {
    Fixture f{{"beta", 2}, {"Alpha", 3}};
    TestFrame frame;
    frame.resize(600, 200);
    frame.show();
    frame.LoadObjects(f.list);
    const struct {
        const char* name;
        Qt::SortOrder order;
        int direction;
    } cases[] = {{"ascending", Qt::AscendingOrder, 1}, {"descending", Qt::DescendingOrder, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame.Tree()->SetSortColumn(1);
        frame.Tree()->SetSortDirection(c.order);
        EXPECT_EQ(ArrowDirection(frame.Tree()->header(), 1), c.direction);
    }
}

TEST(TreeFrame, FocusChangesGoToTheHookThenToTheOwner) {
    Fixture f{{"a", 1}, {"b", 2}};
    TestFrame frame;
    // Attached before the load so that the automatic selection of the first row is recorded too,
    // as the first pair of events.
    frame.OnFocusChanged = [&](QObject* sender) {
        frame.events.push_back(sender == &frame ? "owner" : "owner with a wrong sender");
    };
    frame.LoadObjects(f.list);
    frame.Tree()->setCurrentIndex(frame.Tree()->model()->index(1, 2));
    frame.Tree()->setCurrentIndex(frame.Tree()->model()->index(1, 1));  // same row: no change of node
    EXPECT_EQ(frame.events, (std::vector<std::string>{"hook a", "owner", "hook b", "owner"}));
}

TEST(TreeFrame, DoubleClicksReachTheOwnerOnlyWhileEnabled) {
    Fixture f{{"a", 1}, {"b", 2}};
    TestFrame frame;
    frame.show();
    frame.LoadObjects(f.list);
    int clicks = 0;
    // A wrong sender adds 100, so the one counter checks both the number of calls and who made
    // them.
    frame.OnDoubleClick = [&](TCustomTreeFrame* sender) { clicks += sender == &frame ? 1 : 100; };
    QWidget* viewport = frame.Tree()->viewport();
    const QPoint row = frame.Tree()->visualRect(frame.Tree()->model()->index(0, 1)).center();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, row);
    EXPECT_EQ(clicks, 1);

    frame.SetEnabledState(false);
    auto* model = frame.Tree()->model();
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEnabled);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, row);
    EXPECT_EQ(clicks, 1);

    frame.SetEnabledState(true);
    EXPECT_TRUE(model->flags(model->index(1, 1)) & Qt::ItemIsEnabled);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, row);
    EXPECT_EQ(clicks, 2);
}

TEST(TreeFrame, ChildrenAreAddedAndMovedUnderTheirParents) {
    Item root{"root", 1}, child{"child", 2}, grandchild{"grandchild", 3}, other{"other", 4}, stray{"stray", 5};
    TestFrame frame;
    frame.AddObject(&root);
    frame.AddObject(&child, &root);
    frame.AddObject(&grandchild, &child);
    frame.AddObject(&other);
    EXPECT_EQ(frame.GetFocusedObject(), &root);  // the first added node was selected
    EXPECT_EQ(frame.FindNode(&grandchild)->parent, frame.FindNode(&child));
    EXPECT_EQ(frame.FindNode(&stray), nullptr);

    frame.MoveObject(&grandchild, &other);
    EXPECT_EQ(frame.FindNode(&grandchild)->parent, frame.FindNode(&other));
    EXPECT_TRUE(frame.Tree()->isExpanded(frame.Tree()->IndexOf(frame.FindNode(&other))));
    // A node cannot go below itself: the tree would lose it.
    frame.MoveObject(&root, &child);
    // The refused move leaves both links as they were: root at the top level, child below it.
    EXPECT_EQ(frame.FindNode(&root)->parent, frame.Tree()->RootNode());
    EXPECT_EQ(frame.FindNode(&child)->parent, frame.FindNode(&root));
    // To the top level, after the others.
    frame.MoveObject(&child);
    // Rows lists the top level alone, so grandchild, now below other, does not appear.
    EXPECT_EQ(Rows(frame), (QStringList{"root", "other", "child"}));
    frame.MoveObject(&stray, &root);  // no node: nothing
    EXPECT_EQ(frame.Tree()->NodeCount(), 4);
}

TEST(TreeFrame, SelectedObjectsInMultipleSelection) {
    Fixture f{{"a", 1}, {"b", 2}, {"c", 3}};
    TestFrame frame;
    frame.LoadObjects(f.list);
    frame.SetMultiSelect(true);
    auto* selection = frame.Tree()->selectionModel();
    auto* model = frame.Tree()->model();
    // Row 2 is selected before row 0, so the order of selecting differs from the order in the
    // tree. The object list below follows the first, the focused object the second.
    selection->select(model->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    CStrArray chosen;
    // An old entry in the target shows that the call replaces the contents: two objects come back,
    // not three.
    chosen.Add("left over");
    frame.GetSelectedObjects(chosen);
    ASSERT_EQ(chosen.Count(), 2);
    EXPECT_EQ(chosen.GetObject(0), f[2]);
    EXPECT_EQ(chosen.GetObject(1), f[0]);
    EXPECT_EQ(chosen.GetString(0), "");
    EXPECT_EQ(frame.GetFocusedObject(), f[0]);  // the first selected in tree order
}

TEST(TreeFrame, HeaderMenuListsTheColumnsAndHides) {
    TestFrame frame;
    std::unique_ptr<QMenu> menu(frame.MakeHeaderMenu(nullptr));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);  // the mark column is not listed
    EXPECT_EQ(actions[0]->text(), "Name");
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(actions[2]->text(), "Note");
    EXPECT_FALSE(actions[2]->isEnabled());
    for (QAction* a : actions) EXPECT_TRUE(a->isChecked());
    // The mark column is missing from the menu, so entry 1 stands for column 2, Rank.
    actions[1]->trigger();
    EXPECT_FALSE(frame.Tree()->Column(2)->Visible());
    EXPECT_TRUE(frame.Tree()->header()->isSectionHidden(2));
    // The hidden column stays hidden in a new frame that restores the layout.
    TestFrame next;
    next.RestoreLayout(frame.SaveLayout());
    EXPECT_FALSE(next.Tree()->Column(2)->Visible());
    // Qt reports a hidden section as 0 wide, so the width has to be kept apart from the header to
    // come back as 80.
    EXPECT_EQ(next.Tree()->Column(2)->Width(), 80);
}

TEST(TreeFrame, ColumnsWithoutTheDraggableOptionStayInPlace) {
    TestFrame frame;
    QHeaderView* header = frame.Tree()->header();
    // Column 0 is not given the draggable option, so its move is undone; column 2 has it and may
    // go to place 1.
    header->moveSection(header->visualIndex(0), 2);
    EXPECT_EQ(header->visualIndex(0), 0);
    header->moveSection(header->visualIndex(2), 1);
    EXPECT_EQ(header->visualIndex(2), 1);
}

namespace {

struct Layout {
    std::string bytes;
    Layout& Int(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // Four bytes per column: the width in 16 bits with the low byte first, then visibility and
    // position in one byte apiece. Column(200, 1, 3) appends C8 00 01 03, and 65535 is the widest
    // value that fits.
    Layout& Column(int width, int visible, int position) {
        bytes.push_back(static_cast<char>(width & 0xFF));
        bytes.push_back(static_cast<char>((width >> 8) & 0xFF));
        bytes.push_back(static_cast<char>(visible));
        bytes.push_back(static_cast<char>(position));
        return *this;
    }
};

struct ColumnState {
    int width;
    bool visible;
    int position;
    bool operator==(const ColumnState&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ColumnState& c) {
    return os << "{" << c.width << " " << c.visible << " " << c.position << "}";
}

// Goes by logical index and keeps the screen position as a field, so a changed order shows up as
// well as a changed width.
std::vector<ColumnState> Columns(const TCustomTreeFrame& frame) {
    std::vector<ColumnState> out;
    for (int i = 0; i < frame.Tree()->ColumnCount(); ++i) {
        const auto* c = frame.Tree()->Column(i);
        out.push_back({c->Width(), c->Visible(), c->Position()});
    }
    return out;
}

}  // namespace

TEST(TreeLayout, RoundTripKeepsWidthsVisibilityAndOrder) {
    TestFrame frame;
    // A stretched last section takes its width from the room left in the header, which would hide
    // the stored width of that column.
    frame.Tree()->header()->setStretchLastSection(false);
    frame.Tree()->Column(1)->SetWidth(200);
    // Moving Rank to place 3 pushes Note to place 2. That is why the expected blob has 80 at
    // position 3 and 90 at position 2.
    frame.Tree()->Column(2)->SetPosition(3);
    frame.Tree()->Column(3)->SetVisible(false);
    const auto saved = Columns(frame);
    const std::string blob = frame.SaveLayout();
    ASSERT_EQ(blob.size(), 8u + 4 * 4);
    // The hidden column keeps its width of 90 in the blob; the visibility byte alone says that it
    // is hidden.
    EXPECT_EQ(blob, Layout().Int(1).Int(4).Column(24, 1, 0).Column(200, 1, 1).Column(80, 1, 3).Column(90, 0, 2).bytes);

    TestFrame next;
    next.Tree()->header()->setStretchLastSection(false);
    next.RestoreLayout(blob);
    EXPECT_EQ(Columns(next), saved);
}

TEST(TreeLayout, WidthsAreClampedToTheColumnAndTheScreen) {
    TestFrame frame;
    frame.Tree()->header()->setStretchLastSection(false);
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    // 0 rises to the minimum of 24, 5 to the minimum of 40, and 65535 is cut to the screen because
    // Name is given no maximum.
    frame.RestoreLayout(Layout().Int(1).Int(4).Column(0, 1, 0).Column(65535, 1, 1).Column(5, 1, 2).Column(90, 1, 3).bytes);
    EXPECT_EQ(frame.Tree()->Column(0)->Width(), 24);
    EXPECT_EQ(frame.Tree()->Column(1)->Width(), screen);
    EXPECT_EQ(frame.Tree()->Column(2)->Width(), 40);  // its minimum
}

TEST(TreeLayout, BlobsThatDoNotFitChangeNothing) {
    // Positions 0, 2, 1, 3 form a complete permutation, and the widths of the last three columns
    // differ from their defaults, so a partly applied copy would show.
    const Layout good = Layout().Int(1).Int(4).Column(30, 1, 0).Column(150, 0, 2).Column(60, 1, 1).Column(70, 1, 3);
    struct Case {
        const char* name;
        std::string blob;
    };
    // "columns cut short" ends after 22 of 24 bytes, inside the last column. 0x7FFFFFFF columns of
    // 4 bytes would overflow a 32-bit size, so the count has to be checked before it is
    // multiplied. "position twice" puts two columns at 1 and none at 2.
    const Case cases[] = {
        {.name = "empty", .blob = ""},
        {.name = "7 bytes", .blob = good.bytes.substr(0, 7)},
        {.name = "version 2", .blob = Layout().Int(2).bytes + good.bytes.substr(4)},
        {.name = "saved with another column count", .blob = Layout().Int(1).Int(3).bytes + good.bytes.substr(8, 12)},
        {.name = "huge count", .blob = Layout().Int(1).Int(0x7FFFFFFF).bytes + good.bytes.substr(8)},
        {.name = "negative count", .blob = Layout().Int(1).Int(-4).bytes + good.bytes.substr(8)},
        {.name = "columns cut short", .blob = good.bytes.substr(0, 8 + 4 * 3 + 2)},
        {.name = "position twice",
         .blob = Layout().Int(1).Int(4).Column(30, 1, 0).Column(150, 1, 1).Column(60, 1, 1).Column(70, 1, 3).bytes},
        {.name = "position past the last column",
         .blob = Layout().Int(1).Int(4).Column(30, 1, 0).Column(150, 1, 1).Column(60, 1, 2).Column(70, 1, 9).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame;
        frame.Tree()->header()->setStretchLastSection(false);
        const auto before = Columns(frame);
        frame.RestoreLayout(c.blob);
        EXPECT_EQ(Columns(frame), before);
    }
    // The same frame takes the good blob.
    TestFrame frame;
    frame.Tree()->header()->setStretchLastSection(false);
    frame.RestoreLayout(good.bytes);
    // The 30 asked for the first column comes back as its fixed 24.
    EXPECT_EQ(Columns(frame), (std::vector<ColumnState>{{24, true, 0}, {150, false, 2}, {60, true, 1}, {70, true, 3}}));
}

TEST(TreeLayout, ABlobOfTenColumnsIsIgnoredByAFrameOfNine) {
    TestFrame four(4), three(3);
    three.Tree()->header()->setStretchLastSection(false);
    // The changed width makes a partial restore visible: column 1 exists in both frames and would
    // turn from 120 to 222. The blob's count of 4 against the frame's 3 is what rules it out.
    four.Tree()->Column(1)->SetWidth(222);
    const auto before = Columns(three);
    three.RestoreLayout(four.SaveLayout());
    EXPECT_EQ(Columns(three), before);
}
