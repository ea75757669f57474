#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/wnd/Window.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/kvelctl/WindowHelpers.h"
#include "winutil/kvelctl/kvelctl.h"

namespace wnd = platform::wnd;

namespace {

class WinutilHelpers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "winutil_helpers_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

std::vector<platform::gdi::ColorRef> Pixels(platform::gdi::Dc& dc, int w, int h) {
    std::vector<platform::gdi::ColorRef> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(dc.GetPixel(x, y));
    return out;
}

}  // namespace

TEST_F(WinutilHelpers, MulDivRoundsAsTheSystem) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {12, 72, 96, 9}, {13, 72, 96, 10}, {-12, 72, 96, -9}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {5, 5, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(winutil::MulDiv(c.a, c.b, c.c), c.expected);
    }
}

namespace {

QRgb ToRgb(platform::gdi::ColorRef c) {
    return qRgb(int(platform::gdi::GetRValue(c)), int(platform::gdi::GetGValue(c)), int(platform::gdi::GetBValue(c)));
}
QRgb Inverted(QRgb c) { return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)); }

// A window of this layer filled with one colour through its context.
wnd::HWND FilledWindow(wnd::HWND parent, const wnd::Rect& rect, platform::gdi::ColorRef color) {
    wnd::HWND window = wnd::CreateWindowEx(parent, rect, 0, [](wnd::HWND h, wnd::UINT m, wnd::WPARAM w, wnd::LPARAM l) {
        return wnd::DefWindowProc(h, m, w, l);
    });
    if (!window) return nullptr;
    platform::gdi::Dc* dc = wnd::GetDC(window);
    dc->FillSolidRect({0, 0, rect.right - rect.left, rect.bottom - rect.top}, color);
    wnd::ReleaseDC(window, dc);
    return window;
}

// What the window shows on the screen, its children included.
QImage Shown(wnd::HWND window) { return wnd::ToWidget(window)->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST_F(WinutilHelpers, SplitterTrackerInvertsHalftoneAndRestores) {
    QWidget host;
    host.resize(120, 80);
    wnd::HWND window = FilledWindow(wnd::FromWidget(&host), {0, 0, 100, 60}, 0x00336699);
    ASSERT_NE(window, nullptr);
    const QRgb fill = ToRgb(0x00336699);
    const QImage before = Shown(window);
    ASSERT_EQ(before.pixel(10, 5), fill);
    ASSERT_EQ(DrawSplitterTracker(window, 0, 0, 0, 10, 5, 4, 20), 1);
    // Inside the bar every pixel with an odd x + y is inverted, the others are kept.
    QImage shown = Shown(window);
    EXPECT_EQ(shown.pixel(10, 5), Inverted(fill));
    EXPECT_EQ(shown.pixel(11, 5), fill);
    EXPECT_EQ(shown.pixel(13, 24), Inverted(fill));
    EXPECT_EQ(shown.pixel(15, 6), fill);  // outside the bar
    EXPECT_EQ(shown.pixel(11, 26), fill);
    // Moving the bar: erase the old one as (x1, y1), draw the new one as (x2, y2).
    ASSERT_EQ(DrawSplitterTracker(window, 1, 50, 5, 10, 5, 4, 20), 1);
    shown = Shown(window);
    EXPECT_EQ(shown.pixel(10, 5), fill);
    EXPECT_EQ(shown.pixel(50, 5), Inverted(fill));
    // A move by less than the bar's width: the new position shows, whole.
    ASSERT_EQ(DrawSplitterTracker(window, 1, 52, 5, 50, 5, 4, 20), 1);
    shown = Shown(window);
    EXPECT_EQ(shown.pixel(50, 5), fill);
    EXPECT_EQ(shown.pixel(52, 5), Inverted(fill));
    EXPECT_EQ(shown.pixel(53, 5), fill);
    EXPECT_EQ(shown.pixel(54, 5), Inverted(fill));
    ASSERT_EQ(DrawSplitterTracker(window, 0, 0, 0, 52, 5, 4, 20), 1);
    EXPECT_EQ(Shown(window), before);
    EXPECT_EQ(DrawSplitterTracker(nullptr, 0, 0, 0, 0, 0, 4, 4), 0);
    wnd::DestroyWindow(window);
}

// The bar shows over the window's child windows, the mouse still reaches
// them, and the window's own drawing and children are as before afterwards.
TEST_F(WinutilHelpers, SplitterTrackerShowsOverChildWindows) {
    QWidget host;
    host.resize(160, 100);
    wnd::HWND window = FilledWindow(wnd::FromWidget(&host), {0, 0, 140, 80}, 0x00336699);
    ASSERT_NE(window, nullptr);
    wnd::HWND child = FilledWindow(window, {20, 10, 80, 70}, 0x00F0E0D0);
    ASSERT_NE(child, nullptr);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* widget = wnd::ToWidget(window);
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    platform::gdi::Dc* dc = wnd::GetDC(window);
    ASSERT_NE(dc, nullptr);
    const auto buffer = Pixels(*dc, 140, 80);
    wnd::ReleaseDC(window, dc);
    const QImage before = Shown(window);
    const QRgb under = ToRgb(0x00F0E0D0), beside = ToRgb(0x00336699);
    ASSERT_EQ(before.pixel(31, 20), under);

    // A vertical bar across the child and the window beside it.
    ASSERT_EQ(DrawSplitterTracker(window, 0, 0, 0, 30, 0, 4, 80), 1);
    const QImage shown = Shown(window);
    EXPECT_EQ(shown.pixel(31, 20), Inverted(under));  // over the child
    EXPECT_EQ(shown.pixel(30, 20), under);
    EXPECT_EQ(shown.pixel(31, 74), Inverted(beside));  // below the child
    EXPECT_EQ(shown.pixel(40, 21), under);             // beside the bar
    // The same on the screen, once the window has been painted there.
    auto onScreen = [&host](int x, int y) {
        return host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32).pixel(x, y);
    };
    QTRY_COMPARE(onScreen(31, 20), Inverted(under));
    EXPECT_EQ(onScreen(30, 20), under);
    // The mouse passes through the bar to the child.
    EXPECT_EQ(wnd::WindowFromPoint(wnd::ClientToScreen(window, {31, 20})), child);
    // The window's own drawing is untouched.
    dc = wnd::GetDC(window);
    EXPECT_EQ(Pixels(*dc, 140, 80), buffer);
    wnd::ReleaseDC(window, dc);

    ASSERT_EQ(DrawSplitterTracker(window, 0, 0, 0, 30, 0, 4, 80), 1);
    EXPECT_EQ(Shown(window), before);
    QTRY_COMPARE(onScreen(31, 20), under);
    EXPECT_EQ(widget->findChildren<QWidget*>(), children);
    wnd::DestroyWindow(window);
}

TEST_F(WinutilHelpers, SizeGripFollowsTheCorner) {
    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    int32_t w = 0, h = 0;
    wnd::HWND grip = CreateSizeGrip(wnd::FromWidget(&parent), &w, &h);
    ASSERT_NE(grip, nullptr);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    QWidget* g = wnd::ToWidget(grip);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->geometry(), QRect(0, 0, w, h));
    parent.resize(300, 150);
    EXPECT_EQ(MoveSizeGrip(wnd::FromWidget(&parent), grip), 1);
    EXPECT_EQ(g->geometry(), QRect(300 - w, 150 - h, w, h));
    EXPECT_EQ(DestroySizeGrip(grip), 1);
    EXPECT_TRUE(parent.findChildren<QWidget*>("SizeGrip").isEmpty());
}

TEST_F(WinutilHelpers, CursorAndCaptionFont) {
    QWidget window;
    window.move(40, 30);
    window.resize(100, 100);
    window.show();
    int32_t x = 0, y = 0;
    ASSERT_EQ(GetCursorPosInWnd(wnd::FromWidget(&window), &x, &y), 1);
    const QPoint expected = window.mapFromGlobal(QCursor::pos());
    EXPECT_EQ(QPoint(x, y), expected);
    char face[32];
    std::memset(face, 'x', sizeof face);
    int32_t size = 0;
    GetSmallCaptionFont(face, &size);
    EXPECT_LT(std::strlen(face), sizeof face);
    EXPECT_GT(std::strlen(face), 0u);
    EXPECT_GT(size, 0);
}
