// The control object in a host's window: what it paints there (as a PNG read
// back), and a host whose window goes away while it still holds the object.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>

#include "TabsTestUtil.h"
#include "TempFolder.h"
#include "controls/tabs/TavraTabsCtrl.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::com;

namespace {

struct TavraTabsWindow : ::testing::Test {
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(420, 60);
        host->show();
        ctl = MakeRef<CTavraTabsCtrl>();
    }
    void TearDown() override {
        ctl.reset();
        host.reset();
        QApplication::processEvents();
    }
    Variant Do(const char16_t* name, std::vector<Variant> args = {}) {
        Variant v;
        EXPECT_EQ(ctl->InvokeName(name, kMethod, args, &v), kOk);
        return v;
    }
    Variant Get(const char16_t* name, std::vector<Variant> args = {}) {
        Variant v;
        EXPECT_EQ(ctl->InvokeName(name, kPropertyGet, args, &v), kOk);
        return v;
    }
    int32_t Add(int index, const char* key, const char* caption, bool highlight = false) {
        return Do(u"TabsAdd", {Variant::I4(index), Variant::Text(key), Variant::Text(W(caption)), Variant::Text(""),
                               Variant::Text(""), Variant::I4(highlight), Variant::I2(0x19)})
            .num;
    }
    QWidget* Widget() const { return static_cast<QWidget*>(ctl->ControlWidget()); }

    BoxLog boxes;
    std::unique_ptr<QWidget> host;
    Ref<CTavraTabsCtrl> ctl;
};

QRgb Rgb(platform::gdi::ColorRef c) {
    return qRgb(int(platform::gdi::GetRValue(c)), int(platform::gdi::GetGValue(c)), int(platform::gdi::GetBValue(c)));
}

}  // namespace

TEST_F(TavraTabsWindow, ActivationMakesANamedChildWindowOfTheHost) {
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{10, 5, 410, 25}), kOk);
    QWidget* w = Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "TavraTabs");
    EXPECT_EQ(w->parentWidget(), host.get());
    EXPECT_EQ(w->geometry(), QRect(10, 5, 400, 20));
    EXPECT_EQ(host->findChild<QWidget*>("TavraTabs"), w);
    // Activating again in the same host only moves the window.
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{0, 0, 300, 30}), kOk);
    EXPECT_EQ(Widget(), w);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(ctl->SetObjectRect(SiteRect{0, 0, 200, 24}), kOk);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 200, 24));
    EXPECT_EQ(ctl->DoVerb(kVerbShow, nullptr), kOk);
    EXPECT_EQ(ctl->DoVerb(12345, nullptr), kNotImpl);
    EXPECT_EQ(ctl->InPlaceActivate(nullptr, SiteRect{0, 0, 10, 10}), kFail);
    ASSERT_EQ(ctl->InPlaceDeactivate(), kOk);
    EXPECT_EQ(ctl->ControlWidget(), nullptr);
    EXPECT_EQ(ctl->SetObjectRect(SiteRect{0, 0, 10, 10}), kFail);
    EXPECT_EQ(ctl->DoVerb(kVerbInPlaceActivate, nullptr), kFail);
}

// The strip as the window shows it, written to a PNG and read back: the tab
// outlines lie where the geometry puts them, in the strip's colours.
TEST_F(TavraTabsWindow, TheRenderedStripHasItsOutlinesAtTheComputedPoints) {
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{0, 0, 420, 20}), kOk);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ASSERT_EQ(Add(1, "a", "Баланс"), 1);
    ASSERT_EQ(Add(2, "b", "Отчёт о прибылях", true), 2);
    ASSERT_EQ(Add(3, "c", "Приложение"), 3);
    ASSERT_EQ(Add(4, "d", "Пояснения"), 4);
    ASSERT_EQ(ctl->InvokeName(u"SiIndex", kPropertyPut, {Variant::I4(3)}, nullptr), kOk);
    ASSERT_TRUE(boxes.Take().empty());
    TempFolder folder("tabs_png");
    const QString path = QString::fromStdString(folder.Path() + "/strip.png");
    ASSERT_TRUE(Widget()->grab().save(path, "PNG"));
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(420, 20));

    CTabStrip& strip = ctl->Strip();
    const platform::gdi::Rect client{0, 0, 420, 20};
    const int last = 19;
    int checked = 0;
    for (const CTabItem* t = strip.First(); t; t = t->next) {
        int x = 0;
        ASSERT_TRUE(strip.TabX(t, client, x));
        const bool current = t == strip.Current();
        const bool leftIsCurrent = t->previous && t->previous == strip.Current();
        const bool rightCovers = t->next && !current;  // the next tab's slope lies over this one's right edge
        SCOPED_TRACE(U(*t->key));
        // Left corners (hidden under a current left neighbour's slope at the top).
        if (!leftIsCurrent) { EXPECT_EQ(image.pixel(t->LeftAt(x, 0), 0), Rgb(0)) << "top left"; }
        EXPECT_EQ(image.pixel(t->LeftAt(x, last), last), Rgb(0)) << "bottom left";
        // Right corners: on the bottom row no neighbour reaches them.
        EXPECT_EQ(image.pixel(t->RightAt(x, last, last), last), Rgb(0)) << "bottom right";
        if (!rightCovers) { EXPECT_EQ(image.pixel(t->RightAt(x, 0, last), 0), Rgb(0)) << "top right"; }
        // The fill just inside the top edge, left of the caption.
        const int s = CTabItem::SlopeWidth(last);
        EXPECT_EQ(image.pixel(x + s + 2, 1), Rgb(current ? 0xFFFFFF : tab_colors::kButtonFace)) << "fill";
        EXPECT_EQ(image.pixel(t->LeftAt(x, last) + 1, last), Rgb(tab_colors::kButtonShadow)) << "bottom line";
        ++checked;
    }
    EXPECT_EQ(checked, 4);
    int x4 = 0;
    ASSERT_TRUE(strip.TabX(strip.Last(), client, x4));
    const int end = strip.Last()->RightAt(x4, 0, last);
    ASSERT_LT(end + 1, 420);
    EXPECT_EQ(image.pixel(end + 1, 0), Rgb(tab_colors::kButtonFace)) << "background";
    // The highlighted caption is dark red somewhere in the second tab's body.
    int x2 = 0;
    const CTabItem* second = strip.First()->next;
    ASSERT_TRUE(strip.TabX(second, client, x2));
    int red = 0;
    for (int y = 2; y < 18; ++y)
        for (int x = x2 + 11; x < x2 + 9 + second->width; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 90 && c.green() < 60 && c.blue() < 60) ++red;
        }
    EXPECT_GT(red, 10);
}

// A host may fill the strip before the control is shown: the calls work on an
// off-screen device, and the window shows the strip when it is made.
TEST_F(TavraTabsWindow, BeforeActivationTheStripWorksOffScreenAndTheWindowShowsIt) {
    ASSERT_EQ(Add(1, "a", "Первая"), 1);
    ASSERT_EQ(Add(2, "b", "Вторая"), 2);
    ASSERT_EQ(ctl->InvokeName(u"SiIndex", kPropertyPut, {Variant::I4(2)}, nullptr), kOk);
    EXPECT_FALSE(ctl->Error().HasError());
    EXPECT_EQ(Get(u"SiKey"), Variant::Text("b"));
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{0, 0, 300, 20}), kOk);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    const QImage image = Widget()->grab().toImage();
    const platform::gdi::Rect client{0, 0, 300, 20};
    int x2 = 0;
    ASSERT_TRUE(ctl->Strip().TabX(ctl->Strip().Current(), client, x2));
    EXPECT_EQ(x2, 9 + ctl->Strip().First()->width);
    EXPECT_EQ(image.pixel(0, 0), Rgb(0));             // the first tab's top left corner
    EXPECT_EQ(image.pixel(9, 19), Rgb(0));            // and its bottom left one
    EXPECT_EQ(image.pixel(x2 + 11, 1), Rgb(0xFFFFFF));  // the current tab's fill
    // Deactivated in order, the control works off-screen again.
    ASSERT_EQ(ctl->InPlaceDeactivate(), kOk);
    EXPECT_FALSE(ctl->WindowLost());
    EXPECT_EQ(Add(3, "c", "Третья"), 3);
    EXPECT_FALSE(ctl->Error().HasError());
    EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(TavraTabsWindow, AfterTheHostsWidgetWentMembersThatDrawFailInBand) {
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{0, 0, 300, 20}), kOk);
    ASSERT_EQ(Add(1, "a", "A"), 1);
    ASSERT_EQ(Add(2, "b", "B"), 2);

    // The host's window goes away; the host still holds the object.
    host.reset();
    EXPECT_EQ(ctl->ControlWidget(), nullptr);
    EXPECT_EQ(ctl->Window(), nullptr);
    EXPECT_TRUE(ctl->WindowLost());
    struct Case {
        const char* name;
        const char16_t* member;
        uint16_t flags;
        std::vector<Variant> args;
        Variant result;
        const char* error;  // "" when the member works without a window; null: not looked at
    };
    const Case cases[] = {
        {.name = "add", .member = u"TabsAdd", .flags = kMethod,
         .args = {Variant::I4(3), Variant::Text("c"), Variant::Text("C"), Variant::Text(""), Variant::Text(""),
                  Variant::I4(0), Variant::I2(0x18)},
         .result = Variant::I4(0), .error = "TabsAdd: нет окна элемента"},
        {.name = "remove", .member = u"TabsRemove", .flags = kMethod, .args = {Variant::I4(1)}, .result = {},
         .error = "TabsRemove: нет окна элемента"},
        {.name = "remove all", .member = u"RemoveAll", .flags = kMethod, .args = {}, .result = {},
         .error = "RemoveAll: нет окна элемента"},
        {.name = "scroll", .member = u"Scroll", .flags = kMethod, .args = {Variant::I2(1)}, .result = {},
         .error = "Scroll: нет окна элемента"},
        {.name = "set the current index", .member = u"SiIndex", .flags = kPropertyPut, .args = {Variant::I4(2)},
         .result = {}, .error = "SiIndex: нет окна элемента"},
        {.name = "set a caption", .member = u"TabCaption", .flags = kPropertyPut,
         .args = {Variant::I4(1), Variant::Text("x")}, .result = {}, .error = "TabCaption: нет окна элемента"},
        {.name = "count", .member = u"TabsCount", .flags = kPropertyGet, .args = {}, .result = Variant::I4(2),
         .error = nullptr},
        {.name = "key by index", .member = u"TabKey", .flags = kPropertyGet, .args = {Variant::I4(2)},
         .result = Variant::Text("b"), .error = ""},
        {.name = "current index", .member = u"SiIndex", .flags = kPropertyGet, .args = {}, .result = Variant::I4(1),
         .error = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant v;
        ASSERT_EQ(ctl->InvokeName(c.member, c.flags, c.args, &v), kOk);
        EXPECT_EQ(v, c.result);
        if (c.error) { EXPECT_EQ(U(ctl->Error().Text()), c.error); }
    }
    EXPECT_EQ(ctl->Strip().Count(), 2);
    EXPECT_TRUE(boxes.Take().empty());
    EXPECT_EQ(ctl->SetObjectRect(SiteRect{0, 0, 10, 10}), kFail);

    // Activated in a new host, it shows the tabs it kept.
    host = std::make_unique<QWidget>();
    host->resize(300, 20);
    host->show();
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{0, 0, 300, 20}), kOk);
    EXPECT_FALSE(ctl->WindowLost());
    EXPECT_EQ(Add(3, "c", "C"), 3);
    EXPECT_EQ(Get(u"TabsCount"), Variant::I4(3));
}

TEST_F(TavraTabsWindow, SettersMarkTheControlModified) {
    ASSERT_EQ(ctl->InPlaceActivate(host.get(), SiteRect{0, 0, 300, 20}), kOk);
    ASSERT_EQ(Add(1, "a", "A"), 1);
    EXPECT_FALSE(ctl->IsModified());
    ASSERT_EQ(ctl->InvokeName(u"SiTag", kPropertyPut, {Variant::Text("t")}, nullptr), kOk);
    EXPECT_TRUE(ctl->IsModified());
}
