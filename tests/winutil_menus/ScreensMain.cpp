// PNGs of the window utilities for scripts/screens.sh: an error list with
// errors, warnings and links in a host window, both popup menus with masked
// pictures, and a splitter's bar over a window's child panes. Argument: the output folder.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/kvelcnxtmenu/kvelcnxtmenu.h"
#include "winutil/kvelctl/kvelctl.h"
#include "winutil/kvelmenu/kvelmenu.h"

namespace {

// The literals here are UTF-8, while the calls below are handed CP1251 bytes. The result is a
// temporary string, so a c_str() taken from it is valid only until the end of the call it is
// passed to.
std::string W(const char* utf8) { return platform::text::Utf8ToCp1251(utf8); }

// Saves the popup once it is shown, then selects the entry at "select" and closes it.
void GrabWhenShown(const QString& path, int select) {
    // A zero timer fires from an event loop, so this must be called before the popup opens. The
    // lambda copies both values because it runs after this function has returned.
    QTimer::singleShot(0, [path, select] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // value() gives null for an index past the last entry; the menu is then saved with no
        // entry highlighted.
        if (QAction* a = menu->actions().value(select)) menu->setActiveAction(a);
        menu->grab().save(path, "PNG");
        // Closing the popup ends its event loop, which lets the call that showed it return to
        // main.
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

// A 16 x 16 picture: a dark square with a white hole on white, with its mask.
std::string Picture(const std::string& folder, const char* name, QRgb colour) {
    // The format has no alpha channel: the BMP holds plain white, and transparency can come only
    // from the mask file.
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(Qt::white);
    // Pixels 3 to 12 make a 10 x 10 square with a 3 pixel border of white around it.
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) image.setPixel(x, y, colour);
    // The hole covers 6 to 9, so 4 x 4, and must be painted after the square. It has the same
    // white as the border, which shows how the mask treats white enclosed by the shape.
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
    const std::string path = folder + "/" + name + ".bmp";
    image.save(QString::fromStdString(path), "BMP");
    // The mask is made from the file's path, so the BMP has to be saved first.
    CreateBitmapMask(path.c_str(), (folder + "/" + name + ".msk").c_str());
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // before it. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ui::Application app(argc, argv);
    const std::string out = argc > 1 ? argv[1] : ".";
    const QString folder = QString::fromStdString(out);

    QWidget host;
    host.resize(420, 240);
    host.show();
    const int16_t list = AttachErrorList(platform::wnd::FromWidget(&host));
    // The second argument is the kind of entry: in these calls 1 goes with the warnings, 0 with
    // the errors and 2 with the entry that has no icon.
    AddItem2ErrorList(list, 1, 10, W("Сертификат подписи истекает через 5 дней").c_str(), nullptr);
    AddItem2ErrorList(list, 0, 21,
                      W("Подпись не подтверждена: список отзыва <a href=\"http://ca.example/crl\">недоступен</a>, "
                        "проверка прервана; повторите позже").c_str(), nullptr);
    AddItem2ErrorList(list, 0, 22, W("Файл не найден:\rпакет.zip").c_str(), nullptr);
    AddItem2ErrorList(list, 1, 11, W("Предупреждение без ссылки, длинный текст, переносимый по словам в узком окне").c_str(), nullptr);
    AddItem2ErrorList(list, 2, 0, W("Запись без значка").c_str(), nullptr);
    host.grab().save(folder + "/winutil_errorlist.png", "PNG");
    // Codes 100 to 119: twenty more entries make the list longer than the 240 pixel window, so
    // that the wheel has something to scroll.
    for (int i = 0; i < 20; ++i) AddItem2ErrorList(list, 1, 100 + i, W("Ещё одно предупреждение").c_str(), nullptr);
    // As in WM_MOUSEWHEEL, the high word holds the delta. -120, one notch down, becomes 0xFF88 as
    // uint16_t and 0xFF880000 after the shift; without that cast the sign would fill the upper
    // bits of a 64-bit value.
    SendMouseWheelInErrorList(list, uintptr_t(uint16_t(-120)) << 16, 0);
    host.grab().save(folder + "/winutil_errorlist_scrolled.png", "PNG");
    RemoveErrorList(list);

    const std::string open = Picture(out, "winutil_open", qRgb(30, 90, 200));
    const std::string save = Picture(out, "winutil_save", qRgb(20, 140, 40));
    const int16_t menu = AttachContextMenu(platform::wnd::FromWidget(&host));
    AddItem2ContextMenu(menu, 0, W("Открыть\tCtrl+O").c_str(), open.c_str(), 1);
    AddItem2ContextMenu(menu, 0, W("Сохранить как...\tCtrl+Shift+S").c_str(), save.c_str(), 1);
    AddItem2ContextMenu(menu, 1, nullptr, nullptr, 1);
    AddItem2ContextMenu(menu, 0, W("Недоступно").c_str(), nullptr, 0);
    AddItem2ContextMenu(menu, 0, W("Свойства").c_str(), nullptr, 1);
    // Entry 1 is the one with the longer shortcut. The timer is armed before the menu is shown,
    // since it has to fire while the popup is open.
    GrabWhenShown(folder + "/winutil_contextmenu.png", 1);
    ShowContextMenu(menu, platform::wnd::FromWidget(&host), 20, 20);
    RemoveContextMenu(menu);

    // These calls carry no menu handle, unlike the ones above, so they have to stay in this order:
    // create, add, show, remove.
    CreateContextualMenu(platform::wnd::FromWidget(&host));
    AddItemToContextualMenu(0, W("Копировать").c_str(), open.c_str(), 1);
    AddItemToContextualMenu(1, "", "", 1);
    AddItemToContextualMenu(0, W("Переместить в папку").c_str(), save.c_str(), 1);
    AddItemToContextualMenu(0, W("Удалить").c_str(), "", 0);
    GrabWhenShown(folder + "/winutil_contextualmenu.png", 0);
    ShowContextualMenu(20, 20);
    RemoveContextualMenu();
    // The splitter's bar being dragged over a window with two child panes.
    QWidget frame;
    frame.resize(420, 160);
    const char* texts[] = {"Документы пакета:\nдекларация.xml\nподпись.sig", "Протокол проверки:\nподпись подтверждена"};
    for (int i = 0; i < 2; ++i) {
        auto* pane = new QLabel(QString::fromUtf8(texts[i]), &frame);
        pane->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pane->setFrameShape(QFrame::Box);
        pane->setAutoFillBackground(true);
        pane->setPalette(QPalette(Qt::black, Qt::white));
        // The panes cover x from 0 to 205 and from 210 to 419, which leaves a gap of 4 pixels, as
        // wide as the 4 passed to the tracker below.
        pane->setGeometry(i == 0 ? QRect(0, 0, 206, 160) : QRect(210, 0, 210, 160));
    }
    frame.show();
    DrawSplitterTracker(platform::wnd::FromWidget(&frame), 0, 0, 0, 150, 0, 4, 160);
    frame.grab().save(folder + "/winutil_splitter.png", "PNG");
    // Repeats the arguments of the call before the grab; the picture holds the state after exactly
    // one call.
    DrawSplitterTracker(platform::wnd::FromWidget(&frame), 0, 0, 0, 150, 0, 4, 160);

    std::printf("winutil screens written to %s\n", out.c_str());
    return 0;
}
