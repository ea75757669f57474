// A window's own owner-drawn popup menu: entries with text, a shortcut after
// the last TAB, a 16-pixel picture with its ".msk" mask, separators and
// disabled entries.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "winutil/common/DynChar.h"
#include "winutil/common/MenuDrawing.h"
#include "winutil/common/StayList.h"

namespace winutil {

struct ContextMenuItem {
    bool separator = false;
    bool enabled = true;
    DynChar text{32};
    int32_t shortcutWidth = 0;
    MenuPicture picture;
    DynChar maskFileName{128};
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

class ContextMenu : public QObject {
public:
    explicit ContextMenu(QWidget* window);
    ~ContextMenu() override;
    QWidget* Window() const { return window_; }

    void AddItem(bool separator, const char* text, const char* pictureFile, bool enabled);
    void RemoveAllItems() { entries_.Clear(); }
    // 0-based position of the chosen entry, -1 when none.
    int Show(QWidget* window, int x, int y);

    const StayList<ContextMenuItem>& Entries() const { return entries_; }
    OwnerDrawnMenu& Menu() { return *menu_; }
    int WidestText() const { return widestText_; }
    int WidestShortcut() const { return widestShortcut_; }
    int EntryHeight() const { return entryHeight_; }
    // Width of every item as the menu is asked to measure it.
    int ItemWidth() const;
    void ForgetWindow() { window_ = nullptr; }

private:
    std::vector<MenuEntryView> Views();
    QPointer<QWidget> window_;
    StayList<ContextMenuItem> entries_{32};
    std::unique_ptr<OwnerDrawnMenu> menu_;
    std::vector<MenuEntryView> views_;
    int widestText_ = 0;
    int widestShortcut_ = 0;
    int entryHeight_ = kMenuHeight;
};

}  // namespace winutil
