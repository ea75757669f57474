#include <gtest/gtest.h>

#include <QApplication>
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

TEST_F(WinutilHelpers, SplitterTrackerInvertsHalftoneAndRestores) {
    QWidget host;
    host.resize(120, 80);
    wnd::HWND window = wnd::CreateWindowEx(wnd::FromWidget(&host), {0, 0, 100, 60}, 0,
                                           [](wnd::HWND h, wnd::UINT m, wnd::WPARAM w, wnd::LPARAM l) {
                                               return wnd::DefWindowProc(h, m, w, l);
                                           });
    ASSERT_NE(window, nullptr);
    platform::gdi::Dc* dc = wnd::GetDC(window);
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect({0, 0, 100, 60}, 0x00336699);
    const auto before = Pixels(*dc, 100, 60);
    ASSERT_EQ(DrawSplitterTracker(window, 0, 0, 0, 10, 5, 4, 20), 1);
    // Inside the bar every pixel with an odd x + y is inverted, the others are kept.
    EXPECT_EQ(dc->GetPixel(10, 5), 0x00CC9966u);
    EXPECT_EQ(dc->GetPixel(11, 5), 0x00336699u);
    EXPECT_EQ(dc->GetPixel(15, 5), 0x00336699u);  // outside the bar
    // Moving the bar: erase the old one as (x1, y1), draw the new one as (x2, y2).
    ASSERT_EQ(DrawSplitterTracker(window, 1, 50, 5, 10, 5, 4, 20), 1);
    EXPECT_EQ(dc->GetPixel(10, 5), 0x00336699u);
    EXPECT_EQ(dc->GetPixel(50, 5), 0x00CC9966u);
    ASSERT_EQ(DrawSplitterTracker(window, 0, 0, 0, 50, 5, 4, 20), 1);
    EXPECT_EQ(Pixels(*dc, 100, 60), before);
    EXPECT_EQ(DrawSplitterTracker(nullptr, 0, 0, 0, 0, 0, 4, 4), 0);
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
