/*
 * Keeps a list of menu entries and shows them as an owner-drawn popup. AddItem stores each entry
 * and loads its picture and mask at once, while text widths wait until Show. Show turns the list
 * into views, measuring as it goes, hands them to the menu and returns the choice. The menu's two
 * callbacks read the widths and views kept in this object, so both must be ready before the menu
 * is rebuilt and tracked.
 */
#include "winutil/kvelmenu/ContextMenu.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/win/Files.h"

namespace winutil {

ContextMenu::ContextMenu(QWidget* window) : window_(window) {
    menu_ = std::make_unique<OwnerDrawnMenu>(OwnerDrawnMenu::Owner{
        .measure = [this](int) { return QSize(ItemWidth(), entryHeight_); },
        .draw = [this](QPainter& p, const QRect& r, int position, bool selected) {
            if (position >= 0 && size_t(position) < views_.size()) DrawMenuEntry(p, r, views_[size_t(position)], selected);
        }});
    menu_->setObjectName("ContextMenu");
}

ContextMenu::~ContextMenu() = default;

// With text 100 wide and a shortcut 40 wide this is 62 + 100 + 33 = 195 less kMenuCheckWidth; with
// no shortcut in the menu the 22-pixel gap goes too, leaving 133 less kMenuCheckWidth.
int ContextMenu::ItemWidth() const {
    return (widestShortcut_ ? widestShortcut_ + 22 : 0) + widestText_ - kMenuCheckWidth + 33;
}

void ContextMenu::AddItem(bool separator, const char* text, const char* pictureFile, bool enabled) {
    auto [node, allocated] = entries_.Append();
    (void)allocated;
    // Without a node the entry is dropped, and the caller is not told.
    if (!node) return;
    ContextMenuItem& item = node->value;
    item.separator = separator;
    item.text.Assign(text ? text : "");
    item.picture = MenuPicture{};
    item.maskFileName.Assign("");
    item.pictureWidth = item.pictureHeight = 0;
    if (pictureFile && *pictureFile) {
        item.picture.picture = LoadMenuImage(pictureFile);
        const std::string name = pictureFile;
        // The mask is looked for beside the picture: "a.bmp" leads to "a.msk". The comparison is
        // case-sensitive, and the mask's name is kept even if no such file exists.
        const size_t dot = name.rfind('.');
        if (item.picture.HasPicture() && dot != std::string::npos && name.compare(dot, std::string::npos, ".bmp") == 0) {
            const std::string maskName = name.substr(0, dot) + ".msk";
            item.maskFileName.Assign(maskName.c_str());
            if (platform::win::FileExists(maskName)) {
                QImage mask = LoadMenuImage(maskName);
                // A mask that does not fit the picture would be read outside its rows: refuse it.
                if (MaskFits(mask, item.picture.picture)) item.picture.mask = std::move(mask);
            }
        }
        item.pictureWidth = item.picture.picture.width();
        item.pictureHeight = item.picture.picture.height();
    }
    item.enabled = enabled;
}

// Splits at the last TAB, so "Open\tCtrl+O" gives "Open" and "Ctrl+O". The widest values only grow
// here, which is why Show zeroes them first. A view points at the picture inside its entry, so
// views have to be made again after the list changes.
std::vector<MenuEntryView> ContextMenu::Views() {
    std::vector<MenuEntryView> views;
    for (auto* n = entries_.Head(); n; n = n->next) {
        ContextMenuItem& item = n->value;
        MenuEntryView v;
        v.separator = item.separator;
        v.enabled = item.enabled;
        if (!item.separator) {
            const std::string text = item.text.Get();
            const size_t tab = text.rfind('\t');
            v.text = tab == std::string::npos ? text : text.substr(0, tab);
            v.shortcut = tab == std::string::npos ? std::string() : text.substr(tab + 1);
            item.shortcutWidth = tab == std::string::npos ? 0 : MenuTextWidth(v.shortcut);
            v.shortcutWidth = item.shortcutWidth;
            widestText_ = std::max(widestText_, MenuTextWidth(v.text));
            widestShortcut_ = std::max(widestShortcut_, item.shortcutWidth);
            v.picture = item.picture.HasPicture() ? &item.picture : nullptr;
        }
        views.push_back(std::move(v));
    }
    return views;
}

int ContextMenu::Show(QWidget* window, int x, int y) {
    entryHeight_ = std::max(16, kMenuHeight);
    widestText_ = widestShortcut_ = 0;
    views_ = Views();
    menu_->Rebuild(views_);
    const QPoint at = window ? window->mapToGlobal(QPoint(x, y)) : CursorPosition();
    // Track counts from 1 and gives 0 for no choice, so the third entry returns 2 and a dismissed
    // menu -1. Separators have views too and take up positions.
    return menu_->Track(at) - 1;
}

}  // namespace winutil
