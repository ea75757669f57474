// Menu pictures as the menu libraries take them from their hosts: a picture
// file (any format the image reader knows, BMP as the hosts give) and, for a
// ".bmp", its ".msk" mask beside it, read when an entry is added to a window's
// context menu (kvelmenu; kvelcnxtmenu's single menu reads them with the same
// shared code), the mask refused unless it is 1 bit deep and of the picture's
// size; then every entry drawn as the menus draw it, plain, selected and
// disabled.
//
// Input: the picture, a line "--MASK--", then the mask (no mask file without it).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzUtil.h"
#include "winutil/common/MenuDrawing.h"
#include "winutil/kvelmenu/ContextMenu.h"

namespace {

QWidget* window = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    window = new QWidget;
    window->resize(200, 200);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz::ScratchFolder("menu_picture");
    fuzz::EmptyFolder(folder);
    const std::string picture = folder + "/picture.bmp";
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--MASK--\n");
    fuzz::WriteFile(picture, parts[0]);
    if (parts.size() > 1) fuzz::WriteFile(folder + "/picture.msk", parts[1]);

    winutil::ContextMenu menu(window);
    menu.AddItem(false, "\xcf\xf3\xed\xea\xf2\tCtrl+P", picture.c_str(), true);
    menu.AddItem(false, "\xcf\xf3\xed\xea\xf2", picture.c_str(), false);
    QImage surface(220, 19, QImage::Format_RGB32);
    QPainter painter(&surface);
    for (auto* node = menu.Entries().Head(); node; node = node->next) {
        const winutil::ContextMenuItem& item = node->value;
        winutil::MenuEntryView view;
        view.text = item.text.Get();
        view.enabled = item.enabled;
        view.picture = item.picture.HasPicture() ? &item.picture : nullptr;
        for (const bool selected : {false, true}) winutil::DrawMenuEntry(painter, surface.rect(), view, selected);
    }
    return 0;
}
