// Our own host of Control Panel applets: loads an applet library, asks it for
// its items and passes the user's actions on, message by message, in the order
// the platform's Control Panel sends them. Every call and its answer is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings_cpl/ControlPanel.h"

// One item as the applet described it.
struct RAppletItem {
    cpl::CPLINFO Info{};        // the answer to CPL_INQUIRE
    std::string Name;           // from CPL_NEWINQUIRE (1251)
    std::string Description;    // from CPL_NEWINQUIRE (1251)
    std::string IconPng;        // a copy of the icon's PNG bytes; empty when none
    int32_t IconWidth = 0;
    int32_t IconHeight = 0;
};

// One message sent and the applet's answer.
struct RAppletCall {
    uint32_t Message = 0;
    intptr_t Item = 0;
    int32_t Result = 0;
};

class CAppletHost {
public:
    CAppletHost();
    ~CAppletHost();  // Unload
    CAppletHost(const CAppletHost&) = delete;
    CAppletHost& operator=(const CAppletHost&) = delete;

    // Loads the library (path in 1251), sends CPL_INIT, CPL_GETCOUNT and, for
    // each item, CPL_INQUIRE and CPL_NEWINQUIRE. False with Error set when the
    // library does not load, has no entry or declines CPL_INIT (it is then
    // unloaded).
    bool Load(const std::string& library);
    // CPL_SELECT / CPL_DBLCLK for an item.
    void Select(int32_t item);
    void Open(int32_t item);
    // CPL_STOP for each item, CPL_EXIT, then the library is unloaded.
    void Unload();

    bool IsLoaded() const { return entry_ != nullptr; }
    const std::vector<RAppletItem>& Items() const { return items_; }
    const std::vector<RAppletCall>& Calls() const { return calls_; }
    const std::string& Error() const { return error_; }
    // The window handed to the applet with every message.
    void* Window = nullptr;

private:
    int32_t Send(uint32_t message, intptr_t item, intptr_t parameter2);

    struct Library;
    std::unique_ptr<Library> library_;
    cpl::APPLET_PROC entry_ = nullptr;
    std::vector<RAppletItem> items_;
    std::vector<RAppletCall> calls_;
    std::string error_;
};
