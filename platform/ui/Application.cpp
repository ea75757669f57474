/*
 * Keeps the event loop running when a handler throws. notify wraps the delivery of events, and
 * what it catches goes to the handler installed through SetExceptionBackstop or, with none
 * installed, to standard error. Tasks posted to the main thread arrive as queued events, so their
 * exceptions take the same path.
 */
#include "platform/ui/Application.h"

#include <QMetaObject>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/gdi/Toolkit.h"

namespace platform::ui {

namespace {

std::mutex& BackstopLock() {
    static std::mutex lock;
    return lock;
}

ExceptionBackstop& Backstop() {
    static ExceptionBackstop backstop;
    return backstop;
}

}  // namespace

void SetExceptionBackstop(ExceptionBackstop backstop) {
    std::lock_guard<std::mutex> guard(BackstopLock());
    Backstop() = std::move(backstop);
}

void ReportToBackstop(const std::exception& e) noexcept {
    // The copy lets the handler run with the lock released, so a handler that itself calls
    // SetExceptionBackstop does not deadlock.
    ExceptionBackstop backstop;
    {
        std::lock_guard<std::mutex> guard(BackstopLock());
        backstop = Backstop();
    }
    try {
        if (backstop) {
            backstop(e);
            return;
        }
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
    }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { platform::gdi::AdaptToolkitToUser(); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportToBackstop(e);
    } catch (...) {
        ReportToBackstop(std::runtime_error("Unknown exception"));
    }
    return false;
}

void PostToMainThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the task is dropped unrun.
    if (app == nullptr) return;
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace platform::ui
