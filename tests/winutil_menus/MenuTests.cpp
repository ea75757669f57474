/*
 * Drives two menu libraries, kvelmenu and kvelcnxtmenu, through their exported functions and real
 * Qt popups on the offscreen platform. Showing a menu blocks in a modal loop, so a test first
 * queues an action with WhenShown, then calls the show function; the action clicks or presses keys
 * in the popup, and the show call returns the choice. The fixture supplies the parent window, a
 * folder for pictures and masks, a fixed menu colour and a list of captured message boxes. Other
 * checks read the menu object behind a handle or compare pixels of drawn entries.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/win/MessageBox.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/common/MenuDrawing.h"
#include "winutil/common/SysColors.h"
#include "winutil/kvelcnxtmenu/kvelcnxtmenu.h"
#include "winutil/kvelctl/kvelctl.h"
#include "winutil/kvelmenu/ContextMenu.h"
#include "winutil/kvelmenu/kvelmenu.h"

// Gives the object behind a kvelmenu handle, which the tests cast to winutil::ContextMenu to read
// entries and widths. The cast through void* is unchecked, so the handle must belong to a live
// menu; once the window is gone the result is expected to be null.
extern "C" void* KvelmenuObject(int16_t handle);

namespace {

// One captured message box. Both strings have gone through U, so they compare directly with the
// literals in this file.
struct Box {
    std::string text, caption;
};

// Acts on the popup once its modal loop runs (the next turn of the event loop).
void WhenShown(std::function<void(QMenu*)> act) {
    // Must be called before the blocking show call, whose event loop fires the timer. The callback
    // is copied into the timer, but whatever it captures by reference has to outlive the show
    // call.
    QTimer::singleShot(0, [act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without an active popup the callback is dropped silently, so a test that depends on it
        // must check something the callback sets or the value the show call returns.
        if (menu) act(menu);
    });
}

// Positions count from 0 and include separators. QList::value gives a null action for a position
// out of range instead of asserting.
QAction* ItemAt(QMenu* menu, int position) { return menu->actions().value(position); }

// actionGeometry is in the menu's own coordinates, which is what mouseClick expects, so no mapping
// is needed.
void Click(QMenu* menu, int position) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(ItemAt(menu, position)).center());
}

class WinutilMenus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The platform is read when QApplication is constructed, so it has to be set first. argc
        // and argv are static because QApplication keeps referring to them for its whole life.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "winutil_menus_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        // The sink captures this fixture, so it must be removed before the fixture dies; TearDown
        // does that.
        platform::win::SetMessageBoxSink([this](void*, const std::string& text, const std::string& caption,
                                                platform::win::BoxIcon) { boxes.push_back({U(text), U(caption)}); });
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        window->show();
        // The colour has red in its low byte: 0x00D0E0F0 is red F0, green E0, blue D0, the value
        // the pixel checks build with qRgb.
        winutil::SetSysColor(winutil::kColorMenu, 0x00D0E0F0);
    }
    void TearDown() override {
        // The window goes while the sink is still set, so a box raised by its destruction lands in
        // boxes.
        window.reset();
        platform::win::SetMessageBoxSink(nullptr);
    }
    // A 12 x 12 picture: black square on white, with a white hole.
    std::string Picture(const std::string& name, int size = 12) {
        QImage image(size, size, QImage::Format_RGB888);
        image.fill(Qt::white);
        // For size 12 the black square covers 2 to 9 and the hole is at (6, 6), shut in by black.
        // For size 6 the square is just 2 to 3 and the hole at (3, 3) touches the border, so that
        // picture serves for its size alone.
        for (int y = 2; y < size - 2; ++y)
            for (int x = 2; x < size - 2; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
        image.setPixel(size / 2, size / 2, qRgb(255, 255, 255));
        const std::string path = folder.Path() + "/" + name;
        // The format is named explicitly, so the file's suffix, which some tests vary, has no part
        // in how it is written.
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }
    std::vector<Box> boxes;
    std::unique_ptr<QWidget> window;
    TempFolder folder{"winutil_menu"};
};

}  // namespace

TEST_F(WinutilMenus, ContextMenuReturnsZeroBasedPositionOrMinusOne) {
    const int16_t h = AttachContextMenu(platform::wnd::FromWidget(window.get()));
    ASSERT_GE(h, 0);
    // Positions: 0 Open, 1 separator, 2 Save, 3 Gone. The second argument 1 makes a separator, and
    // the last argument 0 disables an entry; both still take up a position.
    AddItem2ContextMenu(h, 0, "Open\tCtrl+O", nullptr, 1);
    AddItem2ContextMenu(h, 1, nullptr, nullptr, 1);
    AddItem2ContextMenu(h, 0, "Save", nullptr, 1);
    AddItem2ContextMenu(h, 0, "Gone", nullptr, 0);
    struct Case {
        const char* name;
        std::function<void(QMenu*)> act;
        int expected;
    };
    // Clicking the disabled entry leaves the popup open, so that case needs Esc to end the loop.
    // In the keyboard case the first Down selects 0, the second passes over 1 to reach 2, and
    // Return chooses it.
    const Case cases[] = {
        {.name = "entry below the separator", .act = [](QMenu* m) { Click(m, 2); }, .expected = 2},
        {.name = "first entry", .act = [](QMenu* m) { Click(m, 0); }, .expected = 0},
        {.name = "Esc dismisses", .act = [](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); }, .expected = -1},
        {.name = "disabled entry cannot be chosen",
         .act = [](QMenu* m) { Click(m, 3); QTest::keyClick(m, Qt::Key_Escape); }, .expected = -1},
        {.name = "keyboard: down twice skips the separator",
         .act = [](QMenu* m) { QTest::keyClick(m, Qt::Key_Down); QTest::keyClick(m, Qt::Key_Down);
                               QTest::keyClick(m, Qt::Key_Return); }, .expected = 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WhenShown(c.act);
        EXPECT_EQ(ShowContextMenu(h, platform::wnd::FromWidget(window.get()), 10, 10), c.expected);
    }
    // Nothing is queued to close a popup here, so these calls must return without opening one, or
    // the test would hang.
    EXPECT_EQ(ShowContextMenu(-1, platform::wnd::FromWidget(window.get()), 10, 10), -1);
    EXPECT_EQ(ShowContextMenu(77, platform::wnd::FromWidget(window.get()), 10, 10), -1);
    RemoveContextMenu(h);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WinutilMenus, ContextMenuIsWideEnoughForTextAndShortcut) {
    const int16_t h = AttachContextMenu(platform::wnd::FromWidget(window.get()));
    // The widest text and the widest shortcut come from different entries, which shows that the
    // item width combines the two maxima and is not the width of one entry.
    AddItem2ContextMenu(h, 0, W("Открыть\tCtrl+O").c_str(), nullptr, 1);
    AddItem2ContextMenu(h, 0, W("Сохранить как...").c_str(), nullptr, 1);
    auto* menu = static_cast<winutil::ContextMenu*>(KvelmenuObject(h));
    int width = 0;
    // The geometry is read while the popup is open. The callback runs inside ShowContextMenu, so
    // width is set by the time that returns.
    WhenShown([&](QMenu* m) {
        width = m->actionGeometry(ItemAt(m, 0)).width();
        QTest::keyClick(m, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowContextMenu(h, platform::wnd::FromWidget(window.get()), 0, 0), -1);
    const int text = winutil::MenuTextWidth(W("Сохранить как..."));
    const int shortcut = winutil::MenuTextWidth("Ctrl+O");
    EXPECT_EQ(menu->WidestText(), text);
    EXPECT_EQ(menu->WidestShortcut(), shortcut);
    // With a shortcut of 40 and a text of 90 this gives 40 + 22 + 90 + 33 = 185, less
    // kMenuCheckWidth. Qt may lay the item out wider, hence the >= check on the measured width.
    EXPECT_EQ(menu->ItemWidth(), shortcut + 22 + text - winutil::kMenuCheckWidth + 33);
    EXPECT_GE(width, menu->ItemWidth());
    EXPECT_EQ(menu->Entries().Head()->value.shortcutWidth, shortcut);
    RemoveContextMenu(h);
}

TEST_F(WinutilMenus, MasksBesideBmpPicturesAndRefusedMasks) {
    const std::string pic = Picture("pic.bmp");
    ASSERT_EQ(CreateBitmapMask(pic.c_str(), (folder.Path() + "/pic.msk").c_str()), 1);
    const std::string upper = Picture("up.BMP");
    // The mask does exist beside up.BMP, so its absence from the entry comes from the suffix and
    // not from a missing file.
    ASSERT_EQ(CreateBitmapMask(upper.c_str(), (folder.Path() + "/up.msk").c_str()), 1);
    const std::string damaged = Picture("bad.bmp");
    const std::string other = Picture("other.bmp", 8);
    ASSERT_EQ(CreateBitmapMask(other.c_str(), (folder.Path() + "/bad.msk").c_str()), 1);  // 8 x 8 beside 12 x 12
    const std::string plain = Picture("plain.bmp");

    const int16_t h = AttachContextMenu(platform::wnd::FromWidget(window.get()));
    struct Case {
        const char* name;
        std::string file;
        bool picture, mask;
    };
    const Case cases[] = {
        {.name = "picture with its mask", .file = pic, .picture = true, .mask = true},
        {.name = "capital extension: no mask looked for", .file = upper, .picture = true, .mask = false},
        {.name = "mask of another size refused", .file = damaged, .picture = true, .mask = false},
        {.name = "no mask file", .file = plain, .picture = true, .mask = false},
        {.name = "missing picture", .file = folder.Path() + "/none.bmp", .picture = false, .mask = false},
    };
    // Entries are added in the order of cases, so the list can be walked in step with the table
    // below. A refused mask costs the entry its mask but not its picture.
    for (const auto& c : cases) AddItem2ContextMenu(h, 0, c.name, c.file.c_str(), 1);
    auto* menu = static_cast<winutil::ContextMenu*>(KvelmenuObject(h));
    auto* node = menu->Entries().Head();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->value.picture.HasPicture(), c.picture);
        EXPECT_EQ(!node->value.picture.mask.isNull(), c.mask);
        node = node->next;
    }
    // Drawn: the masked picture's background takes the menu colour, the enclosed hole stays white.
    const auto drawn = [&](const winutil::MenuPicture& picture) {
        // Red is neither the menu colour nor in the picture, so a pixel the drawing left alone
        // cannot pass for a painted one.
        QImage image(200, 19, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter p(&image);
        winutil::MenuEntryView view{.text = "x", .shortcut = "", .picture = &picture};
        winutil::DrawMenuEntry(p, image.rect(), view, false);
        // The painter has to let go of the image before it is returned.
        p.end();
        return image;
    };
    const QImage masked = drawn(menu->Entries().Head()->value.picture);
    // Three steps from the head is entry 3, the picture without a mask file.
    const QImage unmasked = drawn(menu->Entries().Head()->next->next->next->value.picture);
    const QRgb menuColour = qRgb(0xF0, 0xE0, 0xD0);
    // The picture sits centred in the 16-pixel column: left 2, top 3.
    EXPECT_EQ(masked.pixel(2, 3), menuColour);
    EXPECT_EQ(unmasked.pixel(2, 3), qRgb(255, 255, 255));
    EXPECT_EQ(masked.pixel(2 + 3, 3 + 3), qRgb(0, 0, 0));
    // This is picture pixel (6, 6), the hole. It is as white as the border at (0, 0), which did
    // turn to the menu colour, so masking depends on being connected to the outside and not on
    // colour alone.
    EXPECT_EQ(masked.pixel(2 + 6, 3 + 6), qRgb(255, 255, 255));
    RemoveContextMenu(h);
}

TEST_F(WinutilMenus, ContextMenuMisuseBoxes) {
    const int16_t first = AttachContextMenu(platform::wnd::FromWidget(window.get()));
    ASSERT_GE(first, 0);
    // A second menu on the same window is refused with -1 and a box, while the first stays usable,
    // as the click below shows.
    EXPECT_EQ(AttachContextMenu(platform::wnd::FromWidget(window.get())), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Нельзя присоединить 2 экземпляра к 1 окну");
    EXPECT_EQ(boxes[0].caption, "Ошибка в KvelCtl");
    AddItem2ContextMenu(first, 0, "still here", nullptr, 1);
    WhenShown([](QMenu* m) { Click(m, 0); });
    EXPECT_EQ(ShowContextMenu(first, nullptr, 0, 0), 0);
    // Destroying the window with its menu still attached raises the second box and retires the
    // handle, so no RemoveContextMenu follows.
    window.reset();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Не отсоединен экземпляр контекстного меню");
    EXPECT_EQ(KvelmenuObject(first), nullptr);
}

TEST_F(WinutilMenus, ContextualMenuOneBasedAndEntryChecks) {
    ASSERT_EQ(CreateContextualMenu(platform::wnd::FromWidget(window.get())), 1);
    const std::string pic = Picture("c.bmp");
    ASSERT_EQ(CreateBitmapMask(pic.c_str(), (folder.Path() + "/c.msk").c_str()), 1);
    const std::string upper = Picture("c2.BMP");
    const std::string plain = Picture("c3.bmp");
    const std::string damaged = Picture("c4.bmp");
    ASSERT_EQ(CreateBitmapMask(Picture("small.bmp", 6).c_str(), (folder.Path() + "/c4.msk").c_str()), 1);
    struct Case {
        const char* name;
        int separator;
        const char* text;
        std::string file;
        int expected;
    };
    // This library is stricter than kvelmenu: a capital extension or a mask of the wrong size
    // fails the whole entry instead of dropping the mask. A missing mask file is still accepted.
    const Case cases[] = {
        {.name = "picture with mask", .separator = 0, .text = "one", .file = pic, .expected = 1},
        {.name = "separator", .separator = 1, .text = "", .file = "", .expected = 1},
        {.name = "no mask beside the picture", .separator = 0, .text = "three", .file = plain, .expected = 1},
        {.name = "capital extension fails", .separator = 0, .text = "x", .file = upper, .expected = 0},
        {.name = "mask of another size fails", .separator = 0, .text = "x", .file = damaged, .expected = 0},
        {.name = "missing picture fails", .separator = 0, .text = "x", .file = folder.Path() + "/no.bmp", .expected = 0},
        {.name = "plain text", .separator = 0, .text = "four", .file = "", .expected = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddItemToContextualMenu(c.separator, c.text, c.file.c_str(), 1), c.expected);
    }
    EXPECT_EQ(AddItemToContextualMenu(0, nullptr, "", 1), 0);
    EXPECT_EQ(AddItemToContextualMenu(0, "x", nullptr, 1), 0);
    // Refused entries leave nothing behind: of the additions above, one, the separator, three and
    // four remain. Position 2 is three, returned as 3 because results count from 1 and 0 stands
    // for a dismissed menu.
    WhenShown([](QMenu* m) {
        EXPECT_EQ(m->actions().size(), 4);
        Click(m, 2);
    });
    EXPECT_EQ(ShowContextualMenu(5, 5), 3);
    WhenShown([](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_EQ(ShowContextualMenu(-1, -1), 0);
    EXPECT_EQ(CreateContextualMenu(platform::wnd::FromWidget(window.get())), 0);
    // One box in total means the refused additions above failed silently; the second
    // CreateContextualMenu raised this one.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Меню уже создано");
    EXPECT_EQ(boxes[0].caption, "Ошибка в kvelcnxtmenu.dll");
    WhenShown([](QMenu* m) { Click(m, 0); });
    EXPECT_EQ(ShowContextualMenu(5, 5), 1);  // the first menu keeps working
    RemoveContextualMenu();
    // After removal both calls return 0 and each raises its own box, taking the count from 1 to 3.
    EXPECT_EQ(AddItemToContextualMenu(0, "x", "", 1), 0);
    EXPECT_EQ(ShowContextualMenu(0, 0), 0);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, "Меню не создано");
    EXPECT_EQ(boxes[2].text, "Меню не создано");
}

namespace {

// Rows of the separator's item (menu coordinates) that hold its line: pixels
// of another colour than the menu's, down the middle of the item.
std::vector<int> SeparatorLineRows(QMenu* menu) {
    // The grab paints the menu in its current state, so an active entry appears highlighted.
    // Position 1 must be the separator.
    const QImage image = menu->grab().toImage();
    const QRect separator = menu->actionGeometry(ItemAt(menu, 1));
    const QColor back(0xF0, 0xE0, 0xD0);  // the menu colour the fixture sets
    std::vector<int> rows;
    // QRect::bottom() is the last row inside the rectangle, so the loop includes it.
    for (int y = separator.top(); y <= separator.bottom(); ++y)
        if (QColor(image.pixel(separator.center().x(), y)) != back) rows.push_back(y);
    return rows;
}

}  // namespace

// A separator keeps clear of the entries around it: with the entry above it
// highlighted, menu colour lies between the highlight and the line, and below
// the line before the next entry (both libraries).
TEST_F(WinutilMenus, SeparatorsKeepClearOfTheHighlightedEntryAbove) {
    struct Case {
        const char* name;
        std::function<void()> build, show, remove;
    };
    // Shared by reference between the three kvelmenu steps: build sets it, show and remove use it.
    int16_t h = -1;
    const Case cases[] = {
        {"kvelmenu",
         [&] {
             h = AttachContextMenu(platform::wnd::FromWidget(window.get()));
             AddItem2ContextMenu(h, 0, W("Открыть").c_str(), nullptr, 1);
             AddItem2ContextMenu(h, 1, nullptr, nullptr, 1);
             AddItem2ContextMenu(h, 0, W("Сохранить").c_str(), nullptr, 1);
         },
         [&] { ShowContextMenu(h, platform::wnd::FromWidget(window.get()), 10, 10); }, [&] { RemoveContextMenu(h); }},
        {"kvelcnxtmenu",
         [&] {
             CreateContextualMenu(platform::wnd::FromWidget(window.get()));
             AddItemToContextualMenu(0, W("Открыть").c_str(), "", 1);
             AddItemToContextualMenu(1, "", "", 1);
             AddItemToContextualMenu(0, W("Сохранить").c_str(), "", 1);
         },
         [&] { ShowContextualMenu(10, 10); }, [&] { RemoveContextualMenu(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.build();
        // Fresh for each library, so a popup that never appeared leaves line empty and fails,
        // rather than reusing the previous results.
        QRect above, separator, below;
        std::vector<int> line;
        WhenShown([&](QMenu* m) {
            // Highlights the entry without a mouse. The geometry and pixels must be taken before
            // Esc closes the popup.
            m->setActiveAction(ItemAt(m, 0));
            above = m->actionGeometry(ItemAt(m, 0));
            separator = m->actionGeometry(ItemAt(m, 1));
            below = m->actionGeometry(ItemAt(m, 2));
            line = SeparatorLineRows(m);
            QTest::keyClick(m, Qt::Key_Escape);
        });
        c.show();
        // Removal comes before the assertions, since a failing ASSERT leaves the test at once and
        // would otherwise leave the menu attached.
        c.remove();
        ASSERT_FALSE(line.empty()) << "the separator draws a line";
        // A difference of 3 means two clear rows: with the entry ending at row 20 and the line at
        // 23, rows 21 and 22 hold the menu colour. A highlight spilling into the separator would
        // count as its first row and fail.
        EXPECT_GE(line.front() - above.bottom(), 3) << "line at " << line.front() << ", entry above ends at " << above.bottom();
        EXPECT_GE(below.top() - line.back(), 3) << "line at " << line.back() << ", entry below starts at " << below.top();
        // The items touch, so the clear rows belong to the separator's own item and not to a gap
        // between items.
        EXPECT_EQ(above.bottom() + 1, separator.top());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WinutilMenus, ContextualMenuWindowDestroyedFirst) {
    ASSERT_EQ(CreateContextualMenu(platform::wnd::FromWidget(window.get())), 1);
    // The menu outlives neither its window nor this box: the later RemoveContextualMenu finds
    // nothing to do and raises no further box.
    window.reset();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Меню не удалено");
    RemoveContextualMenu();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WinutilMenus, ShortcutEndsFourteenPixelsBeforeTheRightEdge) {
    struct Case {
        const char* name;
        const char* shortcut;
    };
    const Case cases[] = {{.name = "short", .shortcut = "F2"}, {.name = "long", .shortcut = "Ctrl+Shift+W"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(240, 19, QImage::Format_RGB32);
        QPainter p(&image);
        winutil::MenuEntryView view{.text = "", .shortcut = c.shortcut, .shortcutWidth = winutil::MenuTextWidth(c.shortcut)};
        winutil::DrawMenuEntry(p, image.rect(), view, false);
        p.end();
        // The top right corner lies within the 14-pixel margin, clear of the shortcut, so after
        // drawing it gives the background colour.
        const QRgb back = image.pixel(239, 0);
        int left = -1, right = -1;
        // Columns are scanned from left to right, so the first hit fixes left and the last one
        // right. The first 16 columns, the picture column, are skipped.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != back && x >= 16) {
                    if (left < 0) left = x;
                    right = x;
                }
        // Ink lies inside the advance that ends 14 pixels before the edge.
        EXPECT_LE(right, 240 - 14 - 1);
        // The advance ends at 240 - 14 = 226, so the last ink may be in column 225, 224 or 223;
        // the slack allows for blank space at the right of the last glyph. For a shortcut 30 wide,
        // ink may start no earlier than column 196.
        EXPECT_GE(right, 240 - 14 - 3);
        EXPECT_GE(left, 240 - 14 - view.shortcutWidth);
    }
}
