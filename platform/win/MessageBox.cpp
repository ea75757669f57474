/*
 * Passes each message to the installed sink, or writes it to standard error when none is set. The
 * sink is shared by all threads and guarded by one mutex.
 */
#include "platform/win/MessageBox.h"

#include <unistd.h>

#include <mutex>

#include "platform/text/CodePage.h"

namespace platform::win {

namespace {

struct BoxSink {
    std::mutex lock;
    MessageBoxSink sink;
};

BoxSink& TheSink() {
    static BoxSink sink;
    return sink;
}

void WriteToStandardError(void*, const std::string& text, const std::string& caption, BoxIcon) {
    std::string line = text::ToConsole(caption) + ": " + text::ToConsole(text) + "\n";
    // A failed or short write is ignored, as there is nowhere left to report it.
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

}  // namespace

void ShowMessageBox(void* owner, const std::string& text, const std::string& caption, BoxIcon icon) {
    MessageBoxSink sink;
    try {
        {
            auto& s = TheSink();
            std::lock_guard guard(s.lock);
            // Copied under the lock and called after its release, so a sink may itself show a box
            // or replace the sink without deadlock.
            sink = s.sink;
        }
        if (sink) sink(owner, text, caption, icon);
        else WriteToStandardError(owner, text, caption, icon);
    } catch (...) {
        // A message box never raises: the report of an error must not become one.
    }
}

void SetMessageBoxSink(MessageBoxSink sink) {
    auto& s = TheSink();
    std::lock_guard guard(s.lock);
    s.sink = std::move(sink);
}

}  // namespace platform::win
