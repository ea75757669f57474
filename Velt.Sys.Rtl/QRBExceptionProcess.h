// The application's exception event of programs with a message loop, and the
// handler that writes such exceptions to the event log before showing them.
#pragma once

#include <exception>
#include <functional>

#include "Velt.Sys.Rtl/Object.h"

// The application's exception-event slot: what a message loop calls with an
// exception that reached it. Used on the loop's thread only.
using AppExceptionHandler = std::function<void(void* sender, const std::exception& e)>;
AppExceptionHandler GetAppExceptionHandler();
void SetAppExceptionHandler(AppExceptionHandler handler);
// Called by a message loop: the installed handler, or the standard display
// (ShowExceptionMessage) when none is installed. Never raises.
void HandleApplicationException(void* sender, const std::exception& e) noexcept;

class CQRBExceptionProcess : public TObject {
public:
    // Installs HandleAppException in the slot, keeping the handler found there.
    CQRBExceptionProcess();
    // Puts the kept handler back.
    ~CQRBExceptionProcess() override;
    CQRBExceptionProcess(const CQRBExceptionProcess&) = delete;
    CQRBExceptionProcess& operator=(const CQRBExceptionProcess&) = delete;

    // Event log (source "Тарвелика", id 33, the OS error code or 0), then the
    // standard display.
    void HandleAppException(void* sender, const std::exception& e);

private:
    AppExceptionHandler saved_;
};
