// The application object of the window programs: the toolkit's own dialogs
// speak the user's language and numbers convert without the locale
// (platform/gdi/Toolkit.h); an exception that escapes an event handler, a slot
// or a queued call reaches the backstop the program installed (its
// application-wide exception handler) instead of ending the program; the event
// loop goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace platform::ui {

using ExceptionBackstop = std::function<void(const std::exception& e)>;
// nullptr: an escaping exception is shown on standard error and swallowed.
void SetExceptionBackstop(ExceptionBackstop backstop);
// Hands the exception to the backstop; never raises.
void ReportToBackstop(const std::exception& e) noexcept;

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Queues the task into the main thread's event loop and returns at once; safe
// to call from any thread while the application object exists.
void PostToMainThread(std::function<void()> task);

}  // namespace platform::ui
