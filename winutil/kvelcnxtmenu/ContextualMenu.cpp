// The library's single contextual menu: entries are only appended; the menu
// goes as a whole.
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/MessageBox.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/common/MenuDrawing.h"
#include "winutil/kvelcnxtmenu/kvelcnxtmenu.h"

using namespace winutil;

namespace {

// One appended entry. It owns its picture, and the views built at show time point into it.
struct ContextualMenuItem {
    MenuPicture picture;
    bool separator = false;
    bool enabled = true;
    std::optional<std::string> text;
};

// The menu and all it needs while open. The entries are the lasting data; views, entryHeight and
// widestText are derived from them at each show.
struct ContextualMenu {
    QPointer<QWidget> window;
    std::vector<ContextualMenuItem> entries;
    std::unique_ptr<OwnerDrawnMenu> menu;
    std::vector<MenuEntryView> views;
    int entryHeight = kMenuHeight;
    int widestText = 0;
    QMetaObject::Connection destroyed;
};

// Holds the one menu of the process; null means none exists, and the exported functions test that
// first.
std::unique_ptr<ContextualMenu>& Current() {
    static std::unique_ptr<ContextualMenu> menu;
    return menu;
}

void Misuse(const char* utf8) {
    platform::win::ShowMessageBox(nullptr, platform::text::Utf8ToCp1251(utf8),
                                  platform::text::Utf8ToCp1251("Ошибка в kvelcnxtmenu.dll"), platform::win::BoxIcon::Error);
}

}  // namespace

// Returns 1 on success. A second call is refused with a message until RemoveContextualMenu has
// run, even for another window.
KVEL_EXPORT int32_t CreateContextualMenu(KvelWindow window) {
    if (Current()) {
        Misuse("Меню уже создано");
        return 0;
    }
    QWidget* widget = platform::wnd::ToWidget(window);
    if (!widget) return 0;
    auto m = std::make_unique<ContextualMenu>();
    m->window = widget;
    ContextualMenu* raw = m.get();
    // The callbacks keep a plain pointer to the ContextualMenu. Moving the unique_ptr into
    // Current() leaves the object at its address, so the pointer holds as long as the menu does.
    m->menu = std::make_unique<OwnerDrawnMenu>(OwnerDrawnMenu::Owner{
        .measure = [raw](int) { return QSize(raw->widestText - kMenuCheckWidth + 33, raw->entryHeight); },
        .draw = [raw](QPainter& p, const QRect& r, int position, bool selected) {
            if (position < 0 || size_t(position) >= raw->views.size()) return;
            const auto& entry = raw->entries[size_t(position)];
            // An entry without text is not drawn.
            if (entry.text) DrawMenuEntry(p, r, raw->views[size_t(position)], selected);
        }});
    m->menu->setObjectName("ContextualMenu");
    // The window going while the menu exists is a host error; the menu stays until removed.
    m->destroyed = QObject::connect(widget, &QObject::destroyed, [] { Misuse("Меню не удалено"); });
    Current() = std::move(m);
    return 1;
}

// Returns 1 when the entry was appended. The item is built locally and pushed last, so a refused
// picture or mask leaves the menu unchanged.
KVEL_EXPORT int32_t AddItemToContextualMenu(int32_t separator, const char* text, const char* pictureFile, int32_t enabled) {
    if (!Current()) {
        Misuse("Меню не создано");
        return 0;
    }
    if (!text || !pictureFile) return 0;
    ContextualMenuItem item;
    item.text = std::string(text);
    item.separator = separator != 0;
    item.enabled = enabled != 0;
    const std::string name = pictureFile;
    if (!name.empty()) {
        item.picture.picture = LoadMenuImage(name);
        if (item.picture.picture.isNull()) return 0;
        // At least one character must stand before ".bmp", and the comparison is case-sensitive.
        // The picture "a.bmp" looks for its mask in "a.msk"; a missing mask is accepted, an
        // unsuitable one refuses the entry.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".bmp") != 0) return 0;
        const std::string maskName = name.substr(0, name.size() - 4) + ".msk";
        if (platform::win::FileExists(maskName)) {
            QImage mask = LoadMenuImage(maskName);
            if (!MaskFits(mask, item.picture.picture)) return 0;
            item.picture.mask = std::move(mask);
        }
    }
    Current()->entries.push_back(std::move(item));
    return 1;
}

// Returns the chosen entry's position + 1, so 0 stands both for no choice and for no menu.
KVEL_EXPORT int32_t ShowContextualMenu(int32_t x, int32_t y) {
    ContextualMenu* m = Current().get();
    if (!m) {
        Misuse("Меню не создано");
        return 0;
    }
    m->entryHeight = std::max(16, kMenuHeight);
    m->widestText = 0;
    // Views hold pointers to the pictures inside entries, which may move when an entry is
    // appended, so they are built afresh before each show.
    m->views.clear();
    for (const auto& e : m->entries) {
        MenuEntryView v;
        v.separator = e.separator;
        v.enabled = e.enabled;
        v.text = e.text.value_or(std::string());
        v.picture = e.picture.HasPicture() ? &e.picture : nullptr;
        // Separators do not widen the menu.
        if (!e.separator) m->widestText = std::max(m->widestText, MenuTextWidth(v.text));
        m->views.push_back(std::move(v));
    }
    m->menu->Rebuild(m->views);
    // An x of -1 asks for the cursor position whatever y is; a window that is already gone does
    // the same.
    const QPoint at = x == -1 || !m->window ? CursorPosition() : m->window->mapToGlobal(QPoint(x, y));
    return m->menu->Track(at);
}

KVEL_EXPORT void RemoveContextualMenu() {
    if (!Current()) return;
    // Must come before the reset: otherwise the window's later destruction would still report a
    // menu that was not removed.
    QObject::disconnect(Current()->destroyed);
    Current().reset();
}

// The popup, for tests and screenshots of this library.
KVEL_EXPORT void* KvelcnxtmenuPopup() { return Current() ? Current()->menu.get() : nullptr; }
