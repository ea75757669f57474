// The test container: registers control libraries, creates a control by its
// ProgID or CLSID inside a window of its own, runs commands on it from the
// event loop and prints the results and every event the control fires.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/com/Control.h"
#include "platform/com/SourceInterface.h"
#include "tools/ControlHost/Script.h"

namespace controlhost {

// Exit codes of the program.
enum : int { kExitOk = 0, kExitCommandFailed = 1, kExitUsage = 2, kExitCreate = 3 };

struct Options {
    struct Registration {
        std::string library;  // 1251
        bool unregister = false;
    };
    std::vector<Registration> registrations;
    std::string progId;  // 1251; empty: registration only
    int width = 800;
    int height = 600;
    std::vector<Command> commands;
    bool offscreen = false;
    bool help = false;
};

// The program's arguments (UTF-8, without the program name); script files are
// read and checked here. False with a message for a bad command line or script.
bool ParseArguments(const std::vector<std::string>& args, Options& out, std::string& error);
std::string Usage();

// "0x80020006 (unknown name)".
std::string ResultText(platform::com::HResult hr);

class ControlHost : public QObject {
public:
    ControlHost(std::ostream& out, std::ostream& err);
    ~ControlHost() override;

    // Calls each library's registration export in order: kExitOk or kExitCreate.
    int Register(const std::vector<Options::Registration>& registrations);
    // Creates the control, activates it in the host window (when it is a
    // control) and attaches the event sink: kExitOk or kExitCreate.
    int Create(const std::string& progId, int width, int height);
    // Runs the commands from the event loop. At the end of them the loop is
    // left when exitAtEnd is set (else the window stays until it is closed); a
    // failed command or quit always leaves it. The loop's result is the exit code.
    void Start(std::vector<Command> commands, bool exitAtEnd);
    int ExitCode() const { return exitCode_; }
    // Detaches the sink, deactivates the control and releases it.
    void Close();

    QWidget* Window() const { return window_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step();
    void Finish(int code);
    void WatchModal();
    bool Run(const Command& c);
    bool Invoke(const Command& c);
    bool DoVerb(const Command& c);
    bool Screenshot(const Command& c);
    bool Mouse(const Command& c);
    bool Keys(const Command& c);
    bool Wheel(const Command& c);
    bool NeedWindow(const Command& c);
    QWidget* TargetAt(int x, int y, QPoint& local) const;
    QWidget* OpenFrame() const;
    void Fail(const Command& c, const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
    std::string progId_;
    platform::com::Ref<platform::com::Dispatch> object_;
    platform::com::Ref<platform::com::ControlObject> control_;
    platform::com::Ref<platform::com::ConnectableDispatch> container_;
    platform::com::Ref<platform::com::Dispatch> sink_;
    platform::com::SourceInterface source_;
    uint32_t cookie_ = 0;
    std::unique_ptr<QWidget> window_;

    std::vector<Command> commands_;
    size_t next_ = 0;
    bool exitAtEnd_ = true;
    bool finished_ = false;
    int exitCode_ = kExitOk;
    // Flags of the commands running now, innermost last: set when a modal
    // window of the command lets the script go on inside it.
    std::vector<bool*> running_;
    // Modal windows the commands already went on inside.
    std::vector<QPointer<QWidget>> continuedIn_;
    std::set<QWidget*> beforeVerb_;
    QPointer<QWidget> frame_;
};

}  // namespace controlhost
