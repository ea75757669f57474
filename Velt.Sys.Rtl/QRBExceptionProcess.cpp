#include "Velt.Sys.Rtl/QRBExceptionProcess.h"

#include <memory>

#include "Velt.Sys.Rtl/ErrorUtils.h"

namespace {

constexpr uint32_t kLoopExceptionEventId = 33;

AppExceptionHandler& Slot() {
    static AppExceptionHandler handler;
    return handler;
}

// The program's own instance, alive from start-up to exit in every program that
// links this unit.
const std::unique_ptr<CQRBExceptionProcess> theExceptionProcess = std::make_unique<CQRBExceptionProcess>();

}  // namespace

AppExceptionHandler GetAppExceptionHandler() { return Slot(); }

void SetAppExceptionHandler(AppExceptionHandler handler) { Slot() = std::move(handler); }

void HandleApplicationException(void* sender, const std::exception& e) noexcept {
    try {
        if (Slot())
            Slot()(sender, e);
        else
            ShowExceptionMessage(e);
    } catch (...) {
        // The loop must go on whatever the handler does.
    }
}

CQRBExceptionProcess::CQRBExceptionProcess() : saved_(Slot()) {
    Slot() = [this](void* sender, const std::exception& e) { HandleAppException(sender, e); };
}

CQRBExceptionProcess::~CQRBExceptionProcess() { Slot() = std::move(saved_); }

void CQRBExceptionProcess::HandleAppException(void* /*sender*/, const std::exception& e) {
    auto* os = dynamic_cast<const EOSError*>(&e);
    ReportEventError(ExceptionMessage(e), kEventSourceName, kLoopExceptionEventId, os ? os->ErrorCode() : 0);
    ShowExceptionMessage(e);
}
