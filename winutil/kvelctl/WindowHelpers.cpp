#include "winutil/kvelctl/WindowHelpers.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSizeGrip>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text/CodePage.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/kvelctl/kvelctl.h"

namespace winutil {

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

namespace {

constexpr char kTrackerName[] = "SplitterTracker";

// The splitter's bars over a window: a widget laid over the whole window and
// raised above its child windows, which the mouse passes through. It inverts
// with the halftone pattern whatever the window and its children show under
// the bars; a bar inverted twice is gone. The window's own drawing and its
// children stay as they are, and the widget goes when no bar is left.
class TrackerOverlay : public QWidget {
public:
    explicit TrackerOverlay(QWidget* window) : QWidget(window) {
        setObjectName(kTrackerName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void Invert(const QRect& bar, const QRect& client) { bars_ ^= QRegion(bar.intersected(client)); }
    bool Empty() const { return bars_.isEmpty(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Checkerboard rows 0x5555 / 0xAAAA from the window's origin: white
        // (inverting under XOR) where x + y is odd, black (keeping) elsewhere.
        static const QImage pattern = [] {
            QImage image(8, 8, QImage::Format_RGB32);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) image.setPixel(x, y, (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
            return image;
        }();
        QPainter p(this);
        p.setClipRegion(bars_);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(bars_.boundingRect(), QBrush(pattern));
    }

private:
    QRegion bars_;
};

}  // namespace

KVEL_EXPORT int32_t DrawSplitterTracker(KvelWindow window, int32_t drawSecond, int32_t x2, int32_t y2, int32_t x1,
                                        int32_t y1, int32_t width, int32_t height) {
    QWidget* widget = platform::wnd::ToWidget(window);
    platform::gdi::Rect c;
    if (!widget || !platform::wnd::GetClientRect(window, c)) return 0;
    auto* overlay = dynamic_cast<TrackerOverlay*>(widget->findChild<QWidget*>(kTrackerName, Qt::FindDirectChildrenOnly));
    if (!overlay) overlay = new TrackerOverlay(widget);
    const QRect client(c.left, c.top, c.right - c.left, c.bottom - c.top);
    overlay->Invert(QRect(x1, y1, width, height), client);
    if (drawSecond) overlay->Invert(QRect(x2, y2, width, height), client);
    if (overlay->Empty()) {
        // Deleting the widget repaints what it covered.
        delete overlay;
        return 1;
    }
    // Above child windows made since the last call, and as large as the window now.
    overlay->setGeometry(widget->rect());
    overlay->raise();
    overlay->show();
    overlay->update();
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
