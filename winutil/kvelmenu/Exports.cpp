// Exported functions of kvelmenu and its table of menus.
#include "platform/text/CodePage.h"
#include "platform/win/MessageBox.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/common/Instances.h"
#include "winutil/kvelmenu/ContextMenu.h"
#include "winutil/kvelmenu/kvelmenu.h"

using namespace winutil;

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
// The exported functions share this one table.
WndInstances<ContextMenu, QWidget*>& Menus() {
    static WndInstances<ContextMenu, QWidget*> table;
    return table;
}

void Misuse(const char* utf8) {
    platform::win::ShowMessageBox(nullptr, platform::text::Utf8ToCp1251(utf8),
                                  platform::text::Utf8ToCp1251("Ошибка в KvelCtl"), platform::win::BoxIcon::Error);
}

}  // namespace

// Gives kNoHandle when the handle has no widget, when the window already has a menu, or when the
// table does not take the new one. Only the second case shows a message.
KVEL_EXPORT int16_t AttachContextMenu(KvelWindow window) {
    QWidget* widget = platform::wnd::ToWidget(window);
    if (!widget) return kNoHandle;
    if (Menus().FindByWindow(widget) != kNoHandle) {
        Misuse("Нельзя присоединить 2 экземпляра к 1 окну");
        return kNoHandle;
    }
    auto menu = std::make_unique<ContextMenu>(widget);
    // Taken before the move, which empties menu; the handler below needs the pointer.
    ContextMenu* raw = menu.get();
    const Handle handle = Menus().Register(std::move(menu));
    if (handle == kNoHandle) return kNoHandle;
    // A window destroyed with its menu still attached is a host error: say so and free the menu.
    QObject::connect(widget, &QObject::destroyed, raw, [raw]() {
        // The menu is the context object of this connection, so freeing it earlier through
        // RemoveContextMenu also ends the connection and the message stays away.
        Misuse("Не отсоединен экземпляр контекстного меню");
        for (int i = 0; i < Menus().Count(); ++i)
            if (Menus().Get(i) == raw) {
                // The slot is found by comparing pointers. After Unregister raw must not be used
                // again, hence the return straight after it.
                raw->ForgetWindow();
                Menus().Unregister(i);
                return;
            }
    });
    return handle;
}

// A handle with no menu is ignored; any nonzero flag counts as true.
KVEL_EXPORT void AddItem2ContextMenu(int16_t handle, int32_t separator, const char* text, const char* pictureFile, int32_t enabled) {
    if (ContextMenu* menu = Menus().Get(handle)) menu->AddItem(separator != 0, text, pictureFile, enabled != 0);
}

KVEL_EXPORT void RemoveAllItemsInContextMenu(int16_t handle) {
    if (ContextMenu* menu = Menus().Get(handle)) menu->RemoveAllItems();
}

KVEL_EXPORT void RemoveContextMenu(int16_t handle) { Menus().Unregister(handle); }

// With no window, or one that has no widget, the menu opens at the cursor and x and y are ignored.
// A result of -1 means either no choice or no menu under this handle.
KVEL_EXPORT int32_t ShowContextMenu(int16_t handle, KvelWindow window, int32_t x, int32_t y) {
    ContextMenu* menu = Menus().Get(handle);
    if (!menu) return -1;
    return menu->Show(window ? platform::wnd::ToWidget(window) : nullptr, x, y);
}

// The menu object of a slot, for tests and screenshots of this library.
KVEL_EXPORT void* KvelmenuObject(int16_t handle) { return Menus().Get(handle); }
