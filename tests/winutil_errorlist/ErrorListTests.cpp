/*
 * Drives the error list control through its exported functions on an offscreen Qt window, and
 * looks into the object behind the handle where the functions do not show enough. Each test starts
 * with one attached list and a sink that collects message boxes instead of showing them. Texts go
 * in as Windows-1251 and are compared after export, layout or painting. Link rectangles come into
 * being during painting, so a test has to paint before it asks for a link at a point. Windows must
 * be detached before they are destroyed, otherwise the control reports a box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/win/MessageBox.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/common/SysColors.h"
#include "winutil/kvelctl/ErrorList.h"
#include "winutil/kvelctl/ErrorListDC.h"
#include "winutil/kvelctl/kvelctl.h"

// Gives the object behind a handle as an untyped pointer, or null once the slot is free.
extern "C" void* KvelctlErrorListObject(int16_t handle);

namespace {

// One captured message box, with both texts converted to UTF-8 so they compare directly with
// literals.
struct Box {
    std::string text, caption;
};

class WinutilErrorList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and the argv pointer for its whole life, so they
        // must outlive this function.
        static int argc = 1;
        static char name[] = "winutil_errorlist_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to take it out again before the object
        // goes away.
        platform::win::SetMessageBoxSink([this](void*, const std::string& text, const std::string& caption,
                                                platform::win::BoxIcon) { boxes.push_back({U(text), U(caption)}); });
        window = std::make_unique<QWidget>();
        window->resize(320, 200);
        window->show();
        handle = AttachErrorList(platform::wnd::FromWidget(window.get()));
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs List()
        // with a handle that was never given.
        ASSERT_GE(handle, 0);
    }
    void TearDown() override {
        // Detaching comes before the window is destroyed, since a window that dies while attached
        // is reported as an error. The sink is removed last, so it still catches whatever the
        // steps before it report.
        if (handle >= 0) RemoveErrorList(handle);
        window.reset();
        platform::win::SetMessageBoxSink(nullptr);
    }
    // Needs a live handle: for a freed slot the pointer is null and must not be dereferenced.
    winutil::ErrorList& List() { return *static_cast<winutil::ErrorList*>(KvelctlErrorListObject(handle)); }
    void Add(int type, int code, const char* utf8, const char* extra = nullptr) {
        const std::string text = W(utf8);
        const std::string e = extra ? W(extra) : std::string();
        // A null extra text is passed on as null, which keeps "no extra text" apart from an empty
        // one.
        AddItem2ErrorList(handle, int16_t(type), code, text.c_str(), extra ? e.c_str() : nullptr);
    }
    // Uses the same file on each call, so passing false appends to what an earlier call in the
    // test wrote.
    std::string Export(bool overwrite = true) {
        const std::string path = folder.Path() + "/list.txt";
        EXPECT_EQ(Exp2FileFromErrorList(handle, path.c_str(), overwrite ? 1 : 0), 1);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The numbers in list order, read from the entries themselves, so renumbering after an
    // insertion can be seen.
    std::vector<int> Numbers() {
        std::vector<int> out;
        for (auto* n = List().Items().Head(); n; n = n->next) out.push_back(n->value.number);
        return out;
    }
    // Grabbing the widget renders it at once, without waiting for the event loop, and so fills the
    // list's link rectangles.
    void Paint() { (void)window->grab(); }

    static inline QApplication* app_ = nullptr;
    std::vector<Box> boxes;
    std::unique_ptr<QWidget> window;
    int16_t handle = -1;
    TempFolder folder{"winutil_el"};
};

}  // namespace

TEST_F(WinutilErrorList, ExportIsByteExactIn1251) {
    struct Entry {
        int type, code;
        const char* text;
        const char* extra;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* expected;  // UTF-8, "\r\n" as written
    };
    // Type 0 entries come before type 1 entries and the numbers run on across both groups. In the
    // first case the error was added third but becomes number 1, and the two warnings move to 2
    // and 3. No line break follows the last entry.
    const Case cases[] = {
        {.name = "error after two warnings goes first",
         .entries = {{1, 11, "первое", nullptr}, {1, 12, "второе", nullptr}, {0, 5, "ошибка", nullptr}},
         .expected = "Ошибки:\r\n1. [5] ошибка\r\n\r\nПредупреждения:\r\n2. [11] первое\r\n3. [12] второе"},
        {.name = "warnings only: no error header, no blank line",
         .entries = {{1, 1, "w", nullptr}, {1, 2, "v", nullptr}},
         .expected = "Предупреждения:\r\n1. [1] w\r\n2. [2] v"},
        {.name = "extra texts: after the line, last one after a line break",
         .entries = {{0, 1, "a", "доп1"}, {0, 2, "b", "доп2"}},
         .expected = "Ошибки:\r\n1. [1] a\r\nдоп1\r\n2. [2] b\r\nдоп2"},
        {.name = "links keep only their text; other types have no header",
         .entries = {{2, 3, "x <a href=\"u\">ссылка</a> y", nullptr}},
         .expected = "1. [3] x ссылка y"},
        {.name = "errors keep their own order",
         .entries = {{0, 1, "e1", nullptr}, {1, 2, "w", nullptr}, {0, 3, "e2", nullptr}},
         .expected = "Ошибки:\r\n1. [1] e1\r\n2. [3] e2\r\n\r\nПредупреждения:\r\n3. [2] w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the list restarts the numbering at 1, which the expected texts depend on.
        RemoveAllItemsInErrorList(handle);
        for (const auto& e : c.entries) Add(e.type, e.code, e.text, e.extra);
        EXPECT_EQ(Export(), W(c.expected));
    }
}

TEST_F(WinutilErrorList, ExportAppendsAndRefusesBadInput) {
    Add(0, 1, "a");
    Export(true);
    // The export ends without a line break, so the appended copy's header directly follows the "a"
    // of the first.
    EXPECT_EQ(Export(false), W("Ошибки:\r\n1. [1] aОшибки:\r\n1. [1] a"));
    EXPECT_EQ(Exp2FileFromErrorList(handle, nullptr, 1), 0);
    EXPECT_EQ(Exp2FileFromErrorList(handle, (folder.Path() + "/no/x.txt").c_str(), 1), 0);
    // Only slot 0 is attached here, so 77 is an unused handle. The call must fail before the
    // output file is created.
    EXPECT_EQ(Exp2FileFromErrorList(77, (folder.Path() + "/y.txt").c_str(), 1), 0);
    EXPECT_FALSE(std::ifstream(folder.Path() + "/y.txt").good());
    RemoveAllItemsInErrorList(handle);
    EXPECT_EQ(Export(true), "");  // an empty list writes nothing
}

TEST_F(WinutilErrorList, LinkMarkupBecomesDisplayTextAndRanges) {
    struct Case {
        const char* name;
        const char* given;
        const char* display;
        std::vector<std::pair<int, int>> ranges;
        std::vector<std::string> addresses;
    };
    // A range is a start and an end just past the link, counted in the display text after the tags
    // are removed. In "A-BC" the links cover 0 to 1 and 2 to 4. Markup that does not form a
    // complete link stays in the text unchanged and gives no range.
    const Case cases[] = {
        {.name = "one link", .given = "abc<a href=\"x1\">link</a>def", .display = "abclinkdef",
         .ranges = {{3, 7}}, .addresses = {"x1"}},
        {.name = "two links", .given = "<a href=\"p\">A</a>-<a href=\"q\">BC</a>", .display = "A-BC",
         .ranges = {{0, 1}, {2, 4}}, .addresses = {"p", "q"}},
        {.name = "no closing tag: plain from the opening", .given = "ab<a href=\"x\">cd", .display = "ab<a href=\"x\">cd",
         .ranges = {}, .addresses = {}},
        {.name = "closing before the quote: plain", .given = "a<a href=\"x</a>\">b", .display = "a<a href=\"x</a>\">b",
         .ranges = {}, .addresses = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAllItemsInErrorList(handle);
        // The markup is plain ASCII, the same in UTF-8 and 1251, so it goes in without conversion.
        AddItem2ErrorList(handle, 0, 1, c.given, nullptr);
        const auto& item = List().Items().Head()->value;
        EXPECT_STREQ(item.text.Get(), c.display);
        std::vector<std::pair<int, int>> ranges;
        std::vector<std::string> addresses;
        for (auto* n = item.links.Head(); n; n = n->next) {
            ranges.push_back({n->value.start, n->value.end});
            addresses.push_back(n->value.address.Get());
        }
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(addresses, c.addresses);
    }
}

TEST_F(WinutilErrorList, LinksAreHitAtTheirText) {
    AddItem2ErrorList(handle, 0, 1, "abc<a href=\"x1\">link</a>def", nullptr);
    // The rectangles are built while painting; before this call there would be nothing to hit.
    Paint();
    ASSERT_NE(List().Refs().Head(), nullptr);
    const auto rect = List().Refs().Head()->value.rect;
    EXPECT_EQ(List().Refs().Head()->next, nullptr);
    // The rectangle starts after "abc" in the text column.
    EXPECT_GT(rect.left, List().NumberColumnWidth() + 4);
    char buffer[16] = {};
    EXPECT_EQ(GetErrorListRef(handle, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "x1");
    // Eight pixels to either side of the rectangle lie on plain text, "abc" or "def", which must
    // not count as the link.
    EXPECT_EQ(GetErrorListRef(handle, rect.left - 8, (rect.top + rect.bottom) / 2, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetErrorListRef(handle, rect.right + 8, (rect.top + rect.bottom) / 2, buffer, sizeof buffer), 0);
    // A buffer without room for the address and its zero is refused.
    char small[2] = {};
    // The address "x1" needs 3 bytes with its closing zero, one more than this buffer has.
    EXPECT_EQ(GetErrorListRef(handle, rect.left + 1, rect.top + 1, small, sizeof small), 0);
    EXPECT_EQ(GetErrorListRef(-1, rect.left + 1, rect.top + 1, buffer, sizeof buffer), 0);
}

TEST_F(WinutilErrorList, LinkWrappingOverTwoLinesGivesTwoRectangles) {
    // The window is narrowed so that the link, twelve words long, cannot fit on one line.
    window->resize(160, 200);
    std::string text = "start <a href=\"addr\">";
    for (int i = 0; i < 12; ++i) text += "word ";
    text += "</a>end";
    AddItem2ErrorList(handle, 0, 1, text.c_str(), nullptr);
    Paint();
    std::vector<platform::gdi::Rect> rects;
    for (auto* n = List().Refs().Head(); n; n = n->next) rects.push_back(n->value.rect);
    // How many lines there are depends on the font, so the test asks for at least two.
    ASSERT_GE(rects.size(), 2u);
    EXPECT_LT(rects[0].top, rects[1].top);
    // Each part of the wrapped link must lead to the same address.
    for (const auto& r : rects) {
        char buffer[16] = {};
        EXPECT_EQ(GetErrorListRef(handle, r.left + 1, r.top + 1, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "addr");
    }
}

TEST_F(WinutilErrorList, ItemsAddedWhileScrolledAreKept) {
    // Thirty entries are meant to overfill the client area; the next check stops the test if they
    // do not, since nothing could then be scrolled.
    for (int i = 0; i < 30; ++i) Add(1, i, "предупреждение");
    ASSERT_GT(List().ScrollMaximum(), List().ClientHeight());
    // The scroll bar appeared and took its width from the client area.
    auto* bar = window->findChild<QWidget*>("ErrorListScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(List().ClientWidth(), window->width() - bar->width());
    // The wheel movement sits in the high 16 bits of the argument. The cast to uint16_t keeps the
    // sign bits of -120 from spreading into the bits above.
    SendMouseWheelInErrorList(handle, uintptr_t(uint16_t(-120)) << 16, 0);  // towards the user: down
    const auto* top = List().TopItem();
    const int position = List().ScrollPosition();
    // The view has to be past the first entry, or the insertion above it further down would not
    // test anything.
    ASSERT_GT(position, 0);
    ASSERT_NE(top, List().Items().Head());
    Add(1, 100, "ещё");
    Add(0, 101, "ошибка");
    EXPECT_EQ(Numbers().size(), 32u);
    EXPECT_EQ(List().Items().Head()->value.code, 101);  // the error went first
    // The view still shows the entry it showed, a new error above it moved the position down.
    EXPECT_EQ(List().TopItem(), top);
    // The new error sits above the visible part, so the position must grow by exactly its height
    // for the same entry to stay on top.
    EXPECT_EQ(List().ScrollPosition(), position + List().Items().Head()->value.height);
    // The wheel moved away from the user scrolls back towards the first entry.
    for (int i = 0; i < 40; ++i) SendMouseWheelInErrorList(handle, uintptr_t(120) << 16, 0);
    EXPECT_EQ(List().ScrollPosition(), 0);
    EXPECT_EQ(List().TopItem(), List().Items().Head());
    // The warnings were renumbered when the error went in front, so the last of the 32 entries
    // carries number 32.
    EXPECT_EQ(Numbers().back(), 32);
}

TEST_F(WinutilErrorList, ScrollCommandsStayInRange) {
    for (int i = 0; i < 40; ++i) Add(1, i, "x");
    auto& list = List();
    const int line = list.LineHeight();
    list.ScrollCommand(winutil::ErrorList::kLineDown);
    EXPECT_EQ(list.ScrollPosition(), line);
    list.ScrollCommand(winutil::ErrorList::kBottom);
    // The maximum is the last pixel row, counted from 0, hence the + 1. With a maximum of 399 and
    // a client height of 200 the lowest position is 200, which shows rows 200 to 399.
    EXPECT_EQ(list.ScrollPosition(), list.ScrollMaximum() - list.ClientHeight() + 1);
    // The top entry contains the position.
    int y = 0;
    // Adds up the heights of the entries above the top one. With the offset into the top entry
    // this must give the position, so the two ways of storing the place agree.
    for (auto* n = list.Items().Head(); n != list.TopItem(); n = n->next) y += n->value.height;
    EXPECT_EQ(y + list.TopOffset(), list.ScrollPosition());
    list.ScrollCommand(winutil::ErrorList::kPageUp);
    EXPECT_EQ(list.ScrollPosition(), list.ScrollMaximum() - 2 * list.ClientHeight() + 1);
    list.ScrollCommand(winutil::ErrorList::kTop);
    EXPECT_EQ(list.ScrollPosition(), 0);
    // Already at the top, so the command must not make the position negative.
    list.ScrollCommand(winutil::ErrorList::kLineUp);
    EXPECT_EQ(list.ScrollPosition(), 0);
}

TEST_F(WinutilErrorList, NumberColumnWidensAtOneHundred) {
    // With 99 entries the widest number has two digits; the next entry brings the third.
    for (int i = 0; i < 99; ++i) Add(1, i, "x");
    const int width99 = List().NumberColumnWidth();
    Add(1, 99, "x");
    EXPECT_GT(List().NumberColumnWidth(), width99);
    const int width100 = List().NumberColumnWidth();
    RemoveAllItemsInErrorList(handle);
    EXPECT_EQ(List().NumberColumnWidth(), width100);  // kept until the next entry
    EXPECT_EQ(List().TotalHeight(), 0);
    // The maximum is the total height less one, so an empty list gives -1.
    EXPECT_EQ(List().ScrollMaximum(), -1);
}

TEST_F(WinutilErrorList, DrawEnableFlagIsSetAndRead) {
    // Starts from a value the flag cannot have, so the check shows that the call wrote to it. A
    // last argument of 0 reads the flag and 1 sets it; drawing is on for a new list.
    int32_t value = 5;
    SetGetErrorListDrawEnable(handle, &value, 0);
    EXPECT_EQ(value, 1);
    value = 0;
    SetGetErrorListDrawEnable(handle, &value, 1);
    value = 7;
    SetGetErrorListDrawEnable(handle, &value, 0);
    EXPECT_EQ(value, 0);
    // Without drawing nothing is painted but links are still collected.
    AddItem2ErrorList(handle, 0, 1, "<a href=\"z\">zz</a>", nullptr);
    // The grab runs the paint code, so it yields the picture for this check and also collects the
    // link for the next one.
    const QImage image = window->grab().toImage();
    EXPECT_EQ(image.pixel(4 + 5, 3 + 6), QColor(Qt::white).rgb());
    EXPECT_NE(List().Refs().Head(), nullptr);
    SetGetErrorListDrawEnable(handle, nullptr, 1);  // ignored
}

TEST_F(WinutilErrorList, TextLayoutWrapsAtBreakCharacters) {
    // One pixel is enough, because the image serves for font metrics and text widths and its
    // pixels are not looked at.
    auto dc = platform::gdi::Dc::CreateImage(1, 1);
    winutil::ErrorListDC edc(*dc);
    // The first line takes ascent plus descent, and each later one adds the external leading.
    // Comparing heights therefore counts lines without depending on a particular font.
    const int first = edc.NormalMetrics().ascent + edc.NormalMetrics().descent;
    const int later = first + edc.NormalMetrics().externalLeading;
    struct Case {
        const char* name;
        const char* text;
        const char* fits;  // the column is just wide enough for this text
        int lines;
    };
    // In the fourth case the line breaks at the blanks after "wwww", and the CR that follows ends
    // that same line, so there are two lines and not three. The long word is wider than the column
    // and is not split: "w", the word and "w" make three.
    const Case cases[] = {
        {.name = "empty text is one line", .text = "", .fits = "wwwwwwwwwwwwwwww", .lines = 1},
        {.name = "fits on one line", .text = "ww ww", .fits = "wwwwwwwwwwwwwwww", .lines = 1},
        {.name = "CR starts a line", .text = "ww\rww", .fits = "wwwwwwwwwwwwwwww", .lines = 2},
        {.name = "CR after a break at a blank adds no line", .text = "wwww   \rwwww", .fits = "wwww ", .lines = 2},
        {.name = "long word has a line of its own", .text = "w wwwwwwwwwwwwwwww w", .fits = "wwww", .lines = 3},
        {.name = "hyphen stays at the line end", .text = "wwww-wwww", .fits = "wwww-", .lines = 2},
        {.name = "line feed is an ordinary character", .text = "ww\nww", .fits = "wwwwwwwwwwwwwwww", .lines = 1},
    };
    winutil::ErrorList& list = List();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        winutil::ErrorListItem item;
        item.text.Assign(c.text);
        // Measuring a sample text in the same device makes the column fit whatever font is in use;
        // the extra pixel keeps an exact fit from wrapping.
        const int width = dc->GetTextExtent(c.fits, int(std::strlen(c.fits))).cx + 1;
        const int height = list.LayoutText(edc, item, 0, 0, width, false, false);
        EXPECT_EQ(height, first + (c.lines - 1) * later);
    }
}

TEST_F(WinutilErrorList, SlotsAndInvalidHandles) {
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<int16_t> handles;
    // The fixture holds slot 0; fill the rest.
    for (int i = 1; i < 128; ++i) {
        windows.push_back(std::make_unique<QWidget>());
        handles.push_back(AttachErrorList(platform::wnd::FromWidget(windows.back().get())));
        EXPECT_EQ(handles.back(), i);
    }
    QWidget extra;
    // With the fixture's list all 128 slots are taken.
    EXPECT_EQ(AttachErrorList(platform::wnd::FromWidget(&extra)), -1);
    // -1 and 128 lie just outside the valid range 0 to 127.
    for (int16_t bad : {int16_t(-1), int16_t(128), int16_t(500)}) {
        SCOPED_TRACE(bad);
        AddItem2ErrorList(bad, 0, 1, "x", nullptr);
        RemoveAllItemsInErrorList(bad);
        RemoveErrorList(bad);
        EXPECT_EQ(IsMouseOverErrorList(bad), 0);
    }
    // The vector starts with slot 1, so its element 4 is slot 5, the lowest free one for the next
    // attachment.
    RemoveErrorList(handles[4]);
    EXPECT_EQ(AttachErrorList(platform::wnd::FromWidget(&extra)), 5);
    RemoveErrorList(5);
    // Slot 5 is already free at this point, so the loop also passes a handle that is no longer in
    // use. The check below shows that neither this nor the invalid handles raise a box.
    for (int16_t h : handles) RemoveErrorList(h);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WinutilErrorList, DestroyedWindowReportsOnceAndFreesTheSlot) {
    auto other = std::make_unique<QWidget>();
    const int16_t h = AttachErrorList(platform::wnd::FromWidget(other.get()));
    ASSERT_EQ(h, 1);
    AddItem2ErrorList(h, 0, 1, "x", nullptr);
    // Destroys the window without detaching it first, which must give one box and empty the slot.
    other.reset();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Не отсоединен экземпляр списка ошибок");
    EXPECT_EQ(boxes[0].caption, "Ошибка в KvelCtl");
    EXPECT_EQ(KvelctlErrorListObject(h), nullptr);
    AddItem2ErrorList(h, 0, 1, "x", nullptr);  // ignored, no crash
}

TEST_F(WinutilErrorList, PartialPaintCollectsEveryLinkOnce) {
    // Six entries with two links each give the 12 rectangles expected after every paint.
    for (int i = 0; i < 6; ++i) AddItem2ErrorList(handle, 1, i, "see <a href=\"a\">one</a> and <a href=\"b\">two</a>", nullptr);
    auto& list = List();
    // All entries hold the same text, so the first one's height places the strips for the second
    // case and the third.
    const int itemHeight = list.Items().Head()->value.height;
    auto dc = platform::gdi::Dc::CreateImage(list.ClientWidth(), list.ClientHeight());
    struct Case {
        const char* name;
        platform::gdi::Rect invalid;
    };
    const Case cases[] = {
        {.name = "whole client area", .invalid = {0, 0, list.ClientWidth(), list.ClientHeight()}},
        {.name = "strip inside the second entry", .invalid = {0, itemHeight + 2, list.ClientWidth(), itemHeight + 6}},
        {.name = "strip across two entries", .invalid = {0, itemHeight - 3, list.ClientWidth(), itemHeight + 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the image with a marker colour, so any pixel that still has it afterwards was not
        // painted.
        dc->FillSolidRect({0, 0, dc->Width(), dc->Height()}, 0x000000FF);
        list.Paint(*dc, c.invalid);
        int refs = 0;
        for (auto* n = list.Refs().Head(); n; n = n->next) ++refs;
        // Twelve also when only a strip is painted: links outside the strip are collected as well,
        // and the rectangles of the previous paint are replaced, not added to.
        EXPECT_EQ(refs, 12);
        // The entry reaching into the strip from above is painted: the strip holds no unpainted pixel.
        for (int y = c.invalid.top; y < c.invalid.bottom; ++y) EXPECT_NE(dc->GetPixel(2, y), 0x000000FFu) << y;
        // Below the entries that meet the strip nothing is drawn.
        if (c.invalid.bottom < list.ClientHeight()) {
            EXPECT_EQ(dc->GetPixel(2, list.ClientHeight() - 1), 0x000000FFu);
        }
    }
}

TEST_F(WinutilErrorList, HandCursorOverLinksOnly) {
    AddItem2ErrorList(handle, 0, 1, "abc <a href=\"x\">link</a> def", nullptr);
    Paint();
    ASSERT_NE(List().Refs().Head(), nullptr);
    const auto r = List().Refs().Head()->value.rect;
    struct Case {
        const char* name;
        QPoint at;
        Qt::CursorShape shape;
    };
    // Ten pixels left of the link lie within the entry's plain text "abc ".
    const Case cases[] = {
        {.name = "over the link", .at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, .shape = Qt::PointingHandCursor},
        {.name = "over plain text", .at = {r.left - 10, (r.top + r.bottom) / 2}, .shape = Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the global cursor and also sends the widget a move event, so code that reads
        // either one sees the same point.
        QCursor::setPos(window->mapToGlobal(c.at));
        QTest::mouseMove(window.get(), c.at);
        EXPECT_EQ(window->cursor().shape(), c.shape);
        // Expected for both points, because the question is whether the mouse is over the list,
        // not over a link.
        EXPECT_EQ(IsMouseOverErrorList(handle), 1);
    }
}

TEST_F(WinutilErrorList, WheelStepIsLinesTimesLineHeightAtMostAPage) {
    for (int i = 0; i < 60; ++i) Add(1, i, "x");
    auto& list = List();
    struct Case {
        const char* name;
        int lines;
        int expected;
    };
    // One notch moves by the smaller of lines * LineHeight and the client height.
    const Case cases[] = {
        {.name = "three lines", .lines = 3, .expected = 3 * list.LineHeight()},
        {.name = "one line", .lines = 1, .expected = list.LineHeight()},
        {.name = "more than a page moves one page", .lines = 100, .expected = list.ClientHeight()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks compare absolute positions, so each case has to start from 0.
        list.ScrollCommand(winutil::ErrorList::kTop);
        winutil::SetWheelScrollLines(c.lines);
        SendMouseWheelInErrorList(handle, uintptr_t(uint16_t(-120)) << 16, 0);
        EXPECT_EQ(list.ScrollPosition(), c.expected);
    }
    // The setting lies outside the fixture, so it is put to three lines here for the tests that
    // run later in the same process.
    winutil::SetWheelScrollLines(3);
}
