// Owner-drawn popup menus shared by kvelmenu and kvelcnxtmenu: the entries'
// pictures with their masks, measuring and drawing an entry, and the popup
// whose items the library measures and draws itself (a style on the menu
// asks the library for every item's size and picture).
#pragma once

#include <QImage>
#include <QMenu>
#include <QProxyStyle>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winutil {

// System metrics the menus use (classic values at 96 pixels per inch).
constexpr int kMenuHeight = 19;      // SM_CYMENU
constexpr int kMenuCheckWidth = 13;  // SM_CXMENUCHECK
// A separator item: an etched line across the middle of this height.
constexpr int kMenuSeparatorHeight = 9;

// A picture and its optional mask (white = transparent).
struct MenuPicture {
    QImage picture;
    QImage mask;  // null when none
    bool HasPicture() const { return !picture.isNull(); }
};

// Loads a picture file (1251 path); a null image when it cannot be read.
QImage LoadMenuImage(const std::string& path1251);
// Whether a mask image suits a picture: 1 bit per pixel and the picture's size.
bool MaskFits(const QImage& mask, const QImage& picture);

// What one entry shows.
struct MenuEntryView {
    std::string text;      // 1251; for kvelmenu the part before the last TAB
    std::string shortcut;  // 1251; after the last TAB, empty when none
    int shortcutWidth = 0;
    bool enabled = true;
    bool separator = false;
    const MenuPicture* picture = nullptr;
};

// The system menu font and a text's single-line width in it.
QFont MenuFont();
int MenuTextWidth(const std::string& text1251);

// Draws an entry into rect r.
void DrawMenuEntry(QPainter& painter, const QRect& r, const MenuEntryView& entry, bool selected, bool drawText = true);

// The popup: items carry their entry's position as data; the owner measures and draws them.
class OwnerDrawnMenu : public QMenu {
public:
    struct Owner {
        std::function<QSize(int position)> measure;
        std::function<void(QPainter&, const QRect&, int position, bool selected)> draw;
    };
    explicit OwnerDrawnMenu(Owner owner);
    ~OwnerDrawnMenu() override;
    // Rebuilds the items: separators and owner-drawn items with identifier position + 1.
    void Rebuild(const std::vector<MenuEntryView>& entries);
    // Shows the menu at a screen point; the identifier of the chosen item, 0 when none.
    int Track(const QPoint& screenPoint);

private:
    class Style;
    Owner owner_;
    Style* style_;
};

// The cursor position in screen coordinates.
QPoint CursorPosition();

}  // namespace winutil
