#include "winutil/kvelctl/WindowHelpers.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSizeGrip>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text/CodePage.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/kvelctl/kvelctl.h"

namespace winutil {

void InvertHalftone(platform::gdi::Dc& dc, const platform::gdi::Rect& rect) {
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if ((x + y) & 1) dc.InvertRect({x, y, x + 1, y + 1});
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = (long long)a * b;
    const long long half = std::llabs(c) / 2;
    const long long q = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(c)
                                                 : -((std::llabs(product) + half) / std::llabs(c));
    return int(q);
}

}  // namespace winutil

using namespace winutil;

KVEL_EXPORT int32_t DrawSplitterTracker(KvelWindow window, int32_t drawSecond, int32_t x2, int32_t y2, int32_t x1,
                                        int32_t y1, int32_t width, int32_t height) {
    // The bar is drawn on the window's back buffer, which is shown when released.
    platform::gdi::Dc* dc = platform::wnd::GetDC(window);
    if (!dc) return 0;
    InvertHalftone(*dc, {x1, y1, x1 + width, y1 + height});
    if (drawSecond) InvertHalftone(*dc, {x2, y2, x2 + width, y2 + height});
    platform::wnd::ReleaseDC(window, dc);
    return 1;
}

KVEL_EXPORT int32_t GetCursorPosInWnd(KvelWindow window, int32_t* x, int32_t* y) {
    QWidget* widget = platform::wnd::ToWidget(window);
    if (!widget || !x || !y) return 0;
    const QPoint p = widget->mapFromGlobal(QCursor::pos());
    *x = p.x();
    *y = p.y();
    return 1;
}

KVEL_EXPORT KvelWindow CreateSizeGrip(KvelWindow parent, int32_t* width, int32_t* height) {
    QWidget* widget = platform::wnd::ToWidget(parent);
    if (!widget) return nullptr;
    auto* grip = new QSizeGrip(widget);
    grip->setObjectName("SizeGrip");
    grip->resize(grip->sizeHint());
    grip->move(0, 0);
    grip->show();
    if (width) *width = grip->width();
    if (height) *height = grip->height();
    return platform::wnd::FromWidget(grip);
}

KVEL_EXPORT int32_t MoveSizeGrip(KvelWindow parent, KvelWindow grip) {
    QWidget* p = platform::wnd::ToWidget(parent);
    QWidget* g = platform::wnd::ToWidget(grip);
    if (!p || !g) return 0;
    const QRect client = p->rect();
    g->move(client.right() + 1 - g->width(), client.bottom() + 1 - g->height());
    g->update();
    return 1;
}

KVEL_EXPORT int32_t DestroySizeGrip(KvelWindow grip) {
    QWidget* g = platform::wnd::ToWidget(grip);
    if (!g) return 0;
    delete g;
    return 1;
}

KVEL_EXPORT int32_t GetSmallCaptionFont(char* faceName, int32_t* size) {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    const int dpi = platform::wnd::ScreenDpi();
    // The font's cell height in pixels as the system reports it (negative: character height).
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * dpi / 72.0));
    if (faceName) {
        std::string face = platform::text::Utf8ToCp1251(QFontInfo(font).family().toStdString());
        if (face.size() > 31) face.resize(31);
        std::memcpy(faceName, face.c_str(), face.size() + 1);
    }
    if (size) *size = MulDiv(std::abs(-pixels), 72, dpi);
    return 1;
}
