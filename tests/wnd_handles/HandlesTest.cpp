// A host and the libraries it loads share one window layer: the window handle
// a control gives through dispatch is a handle the host draws into, subclasses
// and hands to kvelctl's error list as it is, and a message box shown inside a
// control library reaches the host's box recorder.
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/com/Control.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/kvelctl/kvelctl.h"
#include "wnd_controls/WndTestUtil.h"

using namespace platform::com;
namespace wnd = platform::wnd;
using wndtest::Library;

namespace {

// One of the window-host controls as a host sees it: its library registered
// into the test's registry, the control created by ProgID and activated in a
// shown host window.
struct ControlKind {
    const char* name;
    const char* library;
    const char* progId;
    const char16_t* handleProperty;
};

const ControlKind kKvelwnd{"kvelwnd", KVELWND_LIBRARY, "KVELWND.KvelwndCtrl.1", u"hWnd"};
const ControlKind kKvelWnd{"KvelWnd", KVELWND_ATL_LIBRARY, "KvelWnd.KvelWndControl", u"HWND"};

class WindowHandles : public RegistryFixture {
protected:
    void TearDown() override {
        control.reset();
        host.reset();
        QApplication::processEvents();
        RegistryFixture::TearDown();
    }

    // Creates and activates the control (after letting go of one made before).
    void Host(const ControlKind& kind) {
        control.reset();
        host.reset();
        QApplication::processEvents();
        library = std::make_unique<Library>(kind.library);
        ASSERT_TRUE(library->Complete()) << ::dlerror();
        ASSERT_EQ(library->reg(), kOk);
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        Object* raw = nullptr;
        ASSERT_EQ(CreateInstance(kind.progId, kIidOleObject, &raw), kOk);
        control = Ref<ControlObject>::Adopt(static_cast<ControlObject*>(raw));
        ASSERT_EQ(control->InPlaceActivate(host.get(), SiteRect{10, 10, 170, 130}), kOk);
        widget = static_cast<QWidget*>(control->ControlWidget());
        ASSERT_NE(widget, nullptr);
        QApplication::processEvents();
        // The handle as a host reads it: its DISPID by name, then Invoke.
        int32_t dispid = 0;
        ASSERT_EQ(control->GetIDsOfNames(kind.handleProperty, dispid), kOk);
        EXPECT_EQ(dispid, -515);
        Variant value;
        ASSERT_EQ(control->Invoke(dispid, kPropertyGet, {}, &value), kOk);
        ASSERT_EQ(value.type, VarType::I8);
        window = reinterpret_cast<wnd::HWND>(static_cast<std::intptr_t>(value.wide));
        ASSERT_NE(window, nullptr);
        // The handle names the control's window in the host's own table.
        windowWidget = wnd::ToWidget(window);
        ASSERT_NE(windowWidget, nullptr);
        ASSERT_TRUE(windowWidget == widget || windowWidget->parentWidget() == widget);
        // The first paint of the whole window has happened when the host draws.
        ASSERT_TRUE(wnd::UpdateWindow(window));
    }

    // The window's picture as it is shown, in the window's own coordinates.
    QImage Shot() const { return windowWidget->grab().toImage(); }

    std::unique_ptr<Library> library;
    std::unique_ptr<QWidget> host;
    Ref<ControlObject> control;
    QWidget* widget = nullptr;        // the control's widget
    QWidget* windowWidget = nullptr;  // the widget of the handle the control gives
    wnd::HWND window = nullptr;
};

// Pixels of the rectangle that are darker than light grey.
int Ink(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++count;
    return count;
}

}  // namespace

TEST_F(WindowHandles, TheHostDrawsIntoTheControlsWindowThroughItsHandle) {
    for (const ControlKind* kind : {&kKvelwnd, &kKvelWnd}) {
        SCOPED_TRACE(kind->name);
        Host(*kind);
        if (HasFatalFailure()) return;
        wnd::Rect client;
        ASSERT_TRUE(wnd::GetClientRect(window, client));
        EXPECT_GT(client.right, 60);
        platform::gdi::Dc* dc = wnd::GetDC(window);
        ASSERT_NE(dc, nullptr);
        dc->FillSolidRect(platform::gdi::Rect{10, 10, 40, 30}, platform::gdi::Rgb(200, 0, 0));
        EXPECT_EQ(wnd::ReleaseDC(window, dc), 1);
        const QImage shot = Shot();
        EXPECT_EQ(shot.pixelColor(20, 20), QColor(200, 0, 0));
        EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::white));  // the control's own painting
    }
}

TEST_F(WindowHandles, AnOwnerPaintOfTheHostSubclassesTheControlsWindow) {
    Host(kKvelwnd);
    std::vector<wnd::UINT> seen;
    wnd::WndProc previous;
    previous = wnd::SubclassWindow(window, [&](wnd::HWND w, wnd::UINT m, wnd::WPARAM wp, wnd::LPARAM lp) {
        seen.push_back(m);
        // The control paints first (white), the host over it.
        const wnd::LRESULT result = wnd::CallWindowProc(previous, w, m, wp, lp);
        if (m == wnd::WM_PAINT)
            if (platform::gdi::Dc* dc = wnd::GetDC(w)) {
                dc->FillSolidRect(platform::gdi::Rect{0, 0, 20, 20}, platform::gdi::Rgb(0, 0, 160));
                wnd::ReleaseDC(w, dc);
            }
        return result;
    });
    ASSERT_TRUE(previous);
    ASSERT_TRUE(wnd::InvalidateRect(window, nullptr, true));
    QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 0, 160));
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::white));
    // The control's input passes the host's procedure on its way.
    QTest::mouseClick(windowWidget, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_NE(std::find(seen.begin(), seen.end(), wnd::WM_LBUTTONDOWN), seen.end());
    // Given back, the control paints its window white alone again.
    wnd::SubclassWindow(window, previous);
    ASSERT_TRUE(wnd::InvalidateRect(window, nullptr, true));
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));
}

TEST_F(WindowHandles, KvelctlsErrorListAttachesToTheControlsWindow) {
    for (const ControlKind* kind : {&kKvelwnd, &kKvelWnd}) {
        SCOPED_TRACE(kind->name);
        Host(*kind);
        if (HasFatalFailure()) return;
        const QRect text(0, 0, 140, 20);
        ASSERT_EQ(Ink(Shot(), text), 0);
        const int16_t list = AttachErrorList(window);
        ASSERT_GE(list, 0);
        // The list's scroll bar is a child of the control's window.
        auto* bar = windowWidget->findChild<QScrollBar*>("ErrorListScrollBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->parentWidget(), windowWidget);
        const std::string line = W("Ошибка в строке");
        AddItem2ErrorList(list, 0, 7, line.c_str(), nullptr);
        EXPECT_GT(Ink(Shot(), text), 20);
        RemoveErrorList(list);
        // Detached, the window shows the control's own white painting again.
        EXPECT_EQ(Ink(Shot(), text), 0);
    }
}

TEST_F(WindowHandles, ABoxShownInsideAControlLibraryReachesTheHostsRecorder) {
    Library tabs(TAVRATABS_LIBRARY);
    ASSERT_TRUE(tabs.Complete()) << ::dlerror();
    ASSERT_EQ(tabs.reg(), kOk);
    Object* raw = nullptr;
    ASSERT_EQ(CreateInstance("TAVRATABS.TavraTabsCtrl.1", kIidDispatch, &raw), kOk);
    Ref<Dispatch> strip = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
    std::vector<std::string> boxes;
    platform::ui::SetBoxRecorder([&](const platform::ui::BoxRecord& box) {
        boxes.push_back(U(box.caption) + "|" + U(box.text));
        return false;
    });
    Variant v;
    EXPECT_EQ(strip->InvokeName(u"TabsRemove", kMethod, {Variant::I4(7)}, &v), kOk);
    platform::ui::SetBoxRecorder(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"TavraTabs: Исключение|TabsRemove: неверный индекс"});
}
