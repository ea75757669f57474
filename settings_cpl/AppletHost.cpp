/*
 * Drives an applet library through its single entry point, with Send as the one path for messages
 * and the place where each answer is logged. Load starts the applet and copies its item
 * descriptions; Select and Open then address items by index, handing back the lData the applet
 * gave. Unload ends the session and also runs at the start of Load and on destruction.
 */
#include "settings_cpl/AppletHost.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/text/CodePage.h"

struct CAppletHost::Library {
    struct Closer {
        void operator()(void* handle) const { dlclose(handle); }
    };
    std::unique_ptr<void, Closer> handle;
};

CAppletHost::CAppletHost() = default;

CAppletHost::~CAppletHost() { Unload(); }

bool CAppletHost::Load(const std::string& library) {
    Unload();
    // Cleared after Unload, so the log starts with the new library and drops the previous one's
    // CPL_STOP and CPL_EXIT.
    calls_.clear();
    error_.clear();
    auto loaded = std::make_unique<Library>();
    loaded->handle.reset(dlopen(platform::text::Cp1251ToUtf8(library).c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!loaded->handle) {
        error_ = platform::text::Utf8ToCp1251(dlerror());
        return false;
    }
    auto entry = reinterpret_cast<cpl::APPLET_PROC>(dlsym(loaded->handle.get(), cpl::kAppletEntryName));
    if (entry == nullptr) {
        error_ = platform::text::Utf8ToCp1251(dlerror());
        return false;
    }
    // Until here the local pointer owns the handle, so the earlier failure returns close the
    // library and leave entry_ null.
    library_ = std::move(loaded);
    entry_ = entry;
    if (Send(cpl::CPL_INIT, 0, 0) == 0) {
        error_ = "CPL_INIT";
        Send(cpl::CPL_EXIT, 0, 0);
        entry_ = nullptr;
        library_.reset();
        return false;
    }
    const int32_t count = Send(cpl::CPL_GETCOUNT, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
        RAppletItem item;
        Send(cpl::CPL_INQUIRE, i, reinterpret_cast<intptr_t>(&item.Info));
        cpl::NEWCPLINFO info{};
        Send(cpl::CPL_NEWINQUIRE, i, reinterpret_cast<intptr_t>(&info));
        // A structure the applet did not fill (or filled for another layout) says nothing.
        if (info.dwSize == sizeof info) {
            // The length is capped at the array size, so a name that fills the field without a
            // terminator is not read past its end.
            item.Name.assign(info.szName, strnlen(info.szName, sizeof info.szName));
            item.Description.assign(info.szInfo, strnlen(info.szInfo, sizeof info.szInfo));
            if (info.hIcon != nullptr && info.hIcon->Png != nullptr) {
                item.IconPng.assign(reinterpret_cast<const char*>(info.hIcon->Png), info.hIcon->PngSize);
                item.IconWidth = info.hIcon->Width;
                item.IconHeight = info.hIcon->Height;
            }
        }
        items_.push_back(std::move(item));
    }
    return true;
}

void CAppletHost::Select(int32_t item) {
    // With two items, 0 and 1 are sent, while -1 and 2 are ignored. After Unload the list is
    // empty, so no index reaches the null entry_.
    if (item >= 0 && item < int32_t(items_.size())) Send(cpl::CPL_SELECT, item, items_[size_t(item)].Info.lData);
}

void CAppletHost::Open(int32_t item) {
    if (item >= 0 && item < int32_t(items_.size())) Send(cpl::CPL_DBLCLK, item, items_[size_t(item)].Info.lData);
}

void CAppletHost::Unload() {
    if (entry_ != nullptr) {
        for (size_t i = 0; i < items_.size(); ++i) Send(cpl::CPL_STOP, intptr_t(i), items_[i].Info.lData);
        Send(cpl::CPL_EXIT, 0, 0);
    }
    // The library is released last, because entry_ points into its code and the messages above
    // still call it.
    entry_ = nullptr;
    items_.clear();
    library_.reset();
}

int32_t CAppletHost::Send(uint32_t message, intptr_t item, intptr_t parameter2) {
    const int32_t result = entry_(Window, message, item, parameter2);
    calls_.push_back({message, item, result});
    return result;
}
