// Exported functions of the error list and the library's table of lists.
#include <QCursor>
#include <QWidget>

#include <cstring>

#include "platform/text/CodePage.h"
#include "platform/win/MessageBox.h"
#include "platform/wnd/WindowQt.h"
#include "winutil/common/Instances.h"
#include "winutil/kvelctl/ErrorList.h"
#include "winutil/kvelctl/kvelctl.h"

using namespace winutil;

namespace {

// The table is built on the first call, so no export depends on the order of static
// initialisation.
WndInstances<ErrorList, QWidget*>& Lists() {
    static WndInstances<ErrorList, QWidget*> table;
    return table;
}

ErrorList* Find(int16_t handle) { return Lists().Get(handle); }

}  // namespace

// Makes a list for the window and hands its ownership to the table; the host keeps only the
// handle. The result is kNoHandle when the window has no widget or the table refuses the list.
KVEL_EXPORT int16_t AttachErrorList(KvelWindow window) {
    QWidget* widget = platform::wnd::ToWidget(window);
    if (!widget) return kNoHandle;
    auto list = std::make_unique<ErrorList>(widget);
    ErrorList* raw = list.get();
    const Handle handle = Lists().Register(std::move(list));
    // The list is the connection's context object, so Qt drops the connection when the list is
    // destroyed. A host that calls RemoveErrorList before destroying the window therefore sees no
    // message.
    if (handle == kNoHandle) return kNoHandle;
    // A window destroyed with its list still attached is a host error: say so and free the list.
    QObject::connect(widget, &QObject::destroyed, raw, [raw]() {
        const Handle h = Lists().FindByWindow(raw->Window());
        platform::win::ShowMessageBox(nullptr, platform::text::Utf8ToCp1251("Не отсоединен экземпляр списка ошибок"),
                                      platform::text::Utf8ToCp1251("Ошибка в KvelCtl"), platform::win::BoxIcon::Error);
        for (int i = 0; i < Lists().Count(); ++i) {
            if (Lists().Get(i) == raw) {
                // The list must let go of the dying window before Unregister, so that its clean-up
                // does not touch it.
                raw->ForgetWindow();
                Lists().Unregister(i);
                return;
            }
        }
        (void)h;
    });
    return handle;
}

// Returns 0 for an unknown handle as well as after adding, so the result tells the caller nothing.
KVEL_EXPORT int32_t AddItem2ErrorList(int16_t handle, int16_t type, int32_t code, const char* text, const char* extraText) {
    ErrorList* list = Find(handle);
    if (!list) return 0;
    list->AddItem(type, code, text, extraText);
    return 0;
}

KVEL_EXPORT void RemoveAllItemsInErrorList(int16_t handle) {
    if (ErrorList* list = Find(handle)) list->RemoveAllItems();
}

KVEL_EXPORT void RemoveErrorList(int16_t handle) { Lists().Unregister(handle); }

// A nonzero set reads the flag from value, zero writes the current flag there as 1 or 0. With an
// unknown handle value stays untouched.
KVEL_EXPORT void SetGetErrorListDrawEnable(int16_t handle, int32_t* value, int32_t set) {
    ErrorList* list = Find(handle);
    if (!list || !value) return;
    if (set) list->SetDrawEnabled(*value != 0);
    else *value = list->DrawEnabled() ? 1 : 0;
}

KVEL_EXPORT int32_t GetErrorListRef(int16_t handle, int32_t x, int32_t y, char* buffer, int32_t bufferSize) {
    ErrorList* list = Find(handle);
    if (!list) return 0;
    const ErrorListItemRef* ref = list->RefAt(x, y);
    if (!ref) return 0;
    // A buffer too small for the address is refused rather than cut.
    const size_t length = std::strlen(ref->address.Get());
    // The terminating null needs room too: a 10-character address takes 11 bytes. The sign is
    // tested before the cast, because a negative size would turn into a huge unsigned one.
    if (!buffer || bufferSize <= 0 || size_t(bufferSize) < length + 1) return 0;
    std::memcpy(buffer, ref->address.Get(), length + 1);
    return 1;
}

KVEL_EXPORT void SendMouseWheelInErrorList(int16_t handle, uintptr_t wParam, intptr_t /*lParam*/) {
    // The wheel delta is the signed high word of wParam: 0xFF88 there becomes -120.
    if (ErrorList* list = Find(handle)) list->MouseWheel(int16_t(uint16_t(wParam >> 16)));
}

KVEL_EXPORT int32_t IsMouseOverErrorList(int16_t handle) {
    ErrorList* list = Find(handle);
    if (!list || !list->Window()) return 0;
    QWidget* w = list->Window();
    // Tests the cursor against the window's rectangle in its own coordinates, so another window
    // lying on top does not change the answer.
    return w->rect().contains(w->mapFromGlobal(QCursor::pos())) && w->isVisible() ? 1 : 0;
}

KVEL_EXPORT int32_t Exp2FileFromErrorList(int16_t handle, const char* fileName, int32_t overwrite) {
    ErrorList* list = Find(handle);
    if (!list || !fileName) return 0;
    // Any nonzero overwrite counts as true, and a failed export gives 0 just like a bad handle or
    // a null name.
    return list->ExportText(fileName, overwrite != 0) ? 1 : 0;
}

// The table, for tests and screenshots of this library.
KVEL_EXPORT void* KvelctlErrorListObject(int16_t handle) { return Find(handle); }
