/*
 * Turns command-line arguments into a list of commands and plays them against one control from
 * Qt's event loop. ParseArguments fills Options, reading script files on the way; Create makes the
 * control, and Start queues the first Step. A Step runs one command and schedules the next, so
 * pending events are handled between commands. While a command is blocked in a modal window's
 * loop, the WatchModal timer either answers the window or queues a Step inside that nested loop;
 * running_, next_ and finished_ keep the nested and outer Steps from both carrying on. Create must
 * succeed before commands run, because Invoke uses object_ unchecked.
 */
#include "tools/ControlHost/ControlHost.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>

#include "platform/com/Registration.h"
#include "platform/com/ServerLibrary.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/IniText.h"
#include "tools/ControlHost/Input.h"

using namespace platform::com;

namespace controlhost {

namespace {

// ProgIDs and library paths are held in code page 1251, while arguments, scripts and output are
// UTF-8, so such a value passes through here before it is printed.
std::string Utf8(const std::string& cp1251) { return platform::text::Cp1251ToUtf8(cp1251); }
std::string Cp1251(const std::string& utf8) { return platform::text::Utf8ToCp1251(utf8); }
// A host's text crosses the boundary as it is, also with characters 1251 lacks.
Bstr ToBoundary(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }
std::string FromBoundary(const Bstr& text) { return QString::fromStdU16String(text).toStdString(); }

// I2, I4 and Bool share the num field and I8 has its own, wide. A type without a case here prints
// as "(empty)", the same as a variant that holds nothing.
std::string Show(const Variant& v) {
    switch (v.type) {
        case VarType::Bstr: return Quote(FromBoundary(v.str));
        case VarType::I2:
        case VarType::I4: return std::to_string(v.num);
        case VarType::I8: return std::to_string(v.wide);
        case VarType::Bool: return v.num ? "true" : "false";
        case VarType::Null: return "(null)";
        default: return "(empty)";
    }
}

Variant ToVariant(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Bool: return Variant::Bool(v.num != 0);
        case Value::Kind::Str: return Variant::Str(ToBoundary(v.text));
        case Value::Kind::Int: break;
    }
    return Variant::I4(v.num);
}

// Prints the events of the control's source interface, by name when the
// control publishes their type information, else by number.
class EventPrinter : public Dispatch {
public:
    // Only the pointer and the stream reference are kept, so both the type information and the
    // stream must outlive the sink.
    EventPrinter(const TypeInfo* info, std::ostream& out) : info_(info), out_(out) {}
    // The base class needs a reference even when the control publishes nothing; none_ then stands
    // in as a type without members.
    const TypeInfo& GetTypeInfo() const override { return info_ ? *info_ : none_; }

protected:
    HResult Call(const MemberInfo& member, bool, const std::vector<Variant>& args, Variant&) override {
        Print(member.name, args);
        return kOk;
    }
    HResult CallUnlisted(int32_t dispid, uint16_t, const std::vector<Variant>& args) override {
        Print("#" + std::to_string(dispid), args);
        return kOk;
    }

private:
    void Print(const std::string& name, const std::vector<Variant>& args) {
        std::string line = "event " + name + "(";
        // The separator goes before every argument but the first, so 5 and "a" give event Name(5,
        // "a") and an empty list gives Name(). The line is flushed at once, which keeps it in
        // order with the results of the commands around it.
        for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + Show(args[i]);
        out_ << line << ")" << std::endl;
    }

    const TypeInfo* info_;
    std::ostream& out_;
    const TypeInfo none_{Guid{}, "", {}};
};

// Two constants with the same number cannot both be case labels, so a shared code has one general
// name here. Register picks the text itself where the self-registration meaning applies.
const char* ResultName(HResult hr) {
    switch (hr) {
        case kOk: return "ok";
        case kFalse: return "false";
        case kNotImpl: return "not implemented";
        case kNoInterface: return "no such interface";
        case kPointer: return "null pointer";
        case kFail: return "failed";
        case kInvalidArg: return "invalid argument";
        case kOutOfMemory: return "out of memory";
        case kClassNotAvailable: return "class not available";
        case kClassNotRegistered: return "class not registered";
        case kInvalidClassString: return "unknown ProgID or CLSID";
        case kDllNotFound: return "library cannot be loaded";
        case kMemberNotFound: return "member not found";
        case kTypeMismatch: return "type mismatch";
        case kUnknownName: return "unknown name";
        case kOverflow: return "out of range";
        case kBadParamCount: return "wrong number of arguments";
        case kConnectNoConnection: return "no connection";  // also the type-library registration failure
        case kSelfRegClass: return "class registration failed";
        case kSetNotSupported: return "read-only property";
        case kLibNotRegistered: return "type library not registered";
        case kProcNotFound: return "export not found";
        default: return "error";
    }
}

// The trailing %c catches leftovers: "800x600" converts two items and passes, "800x600p" converts
// three and "800" only one, and both fail. Sides run from 1 to 8192. On failure w and h keep their
// values.
bool ParseSize(const std::string& text, int& w, int& h) {
    unsigned a = 0, b = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%ux%u%c", &a, &b, &extra) != 2 || a < 1 || b < 1 || a > 8192 || b > 8192)
        return false;
    w = int(a);
    h = int(b);
    return true;
}

// Checks the encoding before it strips the byte-order mark, which is itself valid UTF-8 and so
// does not trigger the conversion from 1251. The mark has to go before ParseScript, or it would be
// part of the first line.
bool ReadScript(const std::string& pathUtf8, std::vector<Command>& out, std::string& error) {
    std::string path = platform::win::FromSystemPath(pathUtf8);
    std::string text;
    if (!platform::win::FileExists(path) || !platform::win::ini::ReadFileText(path, text)) {
        error = "cannot read the script " + pathUtf8;
        return false;
    }
    // A script is UTF-8 text; one in code page 1251 is taken as well.
    if (!platform::text::IsValidUtf8(text)) text = Utf8(text);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark some editors write
    return ParseScript(text, pathUtf8, out, error);
}

}  // namespace

// The cast to unsigned makes a negative code print as its eight hexadecimal digits; with "0x" and
// the terminator that is 11 characters, within the 16 of the buffer.
std::string ResultText(HResult hr) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(hr));
    return std::string(hex) + " (" + ResultName(hr) + ")";
}

// Written by hand, so a change to the options in ParseArguments, to the default size in Options or
// to the exit codes in the header has to be repeated here.
std::string Usage() {
    return "usage: VeltControlHost [options] [PROGID|{CLSID}]\n"
           "  --register LIB      call the library's DllRegisterServer first (repeatable)\n"
           "  --unregister LIB    call the library's DllUnregisterServer first (repeatable)\n"
           "  --size WxH          the control's client area (default 800x600)\n"
           "  --script FILE       run the commands of FILE, one a line, '#' comments\n"
           "  -e, --exec COMMAND  run one command (scripts and commands run in the given order)\n"
           "  --offscreen         no screen: run the commands and exit\n"
           "commands:\n"
           "  call Member [arg ...]   get Member [arg ...]   put Member value\n"
           "  verb properties|show|inplace|primary|N   screenshot FILE.png\n"
           "  click x y [left|right|middle]   dblclick x y [button]   wheel x y delta\n"
           "  key NAME   type \"TEXT\"   wait MS   quit\n"
           "arguments: 12, -3, 0x1F, true, false, \"text\" (\\\" \\\\ \\n \\t escapes)\n"
           "exit codes: 0 done, 1 a command failed, 2 bad command line or script, 3 not created or not registered\n";
}

// Resets out first, then fills it in argument order, so commands from scripts and from -e queue up
// as given. After a failure out may be partly filled. The help option does not stop the loop: a
// bad argument after it is still an error, and only the two completeness checks at the end are
// skipped.
bool ParseArguments(const std::vector<std::string>& args, Options& out, std::string& error) {
    out = Options{};
    int execs = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument, even one that begins with '-', and moves i onto it so that the
        // loop does not read it again as an option. The reference a was bound before the move and
        // still names the option, which the --unregister test below depends on.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            out.help = true;
        } else if (a == "--register" || a == "--unregister") {
            if (!value(v)) return false;
            out.registrations.push_back({platform::win::FromSystemPath(v), a == "--unregister"});
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!ParseSize(v, out.width, out.height)) {
                error = "bad size " + v + ": give WIDTHxHEIGHT, e.g. 800x600";
                return false;
            }
        } else if (a == "--script") {
            if (!value(v) || !ReadScript(v, out.commands, error)) return false;
        } else if (a == "-e" || a == "--exec") {
            if (!value(v)) return false;
            Command c;
            bool blank = false;
            std::string why;
            // Counts blank commands too, so "-e 3" in a message is the third -e on the command
            // line even if the second was empty.
            std::string where = "-e " + std::to_string(++execs);
            if (!ParseCommand(v, c, blank, why)) {
                error = where + ": " + why;
                return false;
            }
            if (blank) continue;
            c.where = where;
            out.commands.push_back(std::move(c));
        } else if (a == "--offscreen") {
            out.offscreen = true;
        } else if (!a.empty() && a[0] == '-') {
            // Comes after all known options, so whatever still starts with '-' is reported as a
            // mistake instead of being taken for a ProgID.
            error = "unknown option " + a;
            return false;
        } else if (out.progId.empty()) {
            out.progId = Cp1251(a);
        } else {
            error = "one control at a time: " + a + " after " + Utf8(out.progId);
            return false;
        }
    }
    // Registration alone is a complete job, but commands have nothing to act on without a control.
    // This is tested first so that commands given alone get the more exact message.
    if (!out.help && out.progId.empty() && !out.commands.empty()) {
        error = "commands need a control: give its ProgID or CLSID";
        return false;
    }
    if (!out.help && out.progId.empty() && out.registrations.empty()) {
        error = "nothing to do: give a ProgID, --register or --unregister";
        return false;
    }
    return true;
}

ControlHost::ControlHost(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

ControlHost::~ControlHost() { Close(); }

// Stops at the first failure; libraries handled before it stay registered or unregistered. The
// loader's own message is added only when there is one.
int ControlHost::Register(const std::vector<Options::Registration>& registrations) {
    for (const Options::Registration& r : registrations) {
        std::string loader;
        HResult hr = CallServerRegistration(r.library, r.unregister, &loader);
        const char* what = r.unregister ? "DllUnregisterServer" : "DllRegisterServer";
        if (Failed(hr)) {
            // The self-registration codes share their numbers with others.
            std::string text = hr == kSelfRegTypeLib ? "0x80040200 (type library registration failed)"
                               : hr == kSelfRegClass ? "0x80040201 (class registration failed)"
                                                     : ResultText(hr);
            err_ << "VeltControlHost: " << Utf8(r.library) << ": " << what << " failed " << text
                 << (loader.empty() ? "" : ": " + loader) << std::endl;
            return kExitCreate;
        }
        out_ << (r.unregister ? "unregistered " : "registered ") << Utf8(r.library) << std::endl;
    }
    return kExitOk;
}

// Works in stages: look up the class, create the object, attach the event sink, then open the
// window and activate the control in it. Lacking an event source or a window is not an error, but
// failing to attach or activate is. A failure part way leaves the earlier stages in the members,
// for Close to release.
int ControlHost::Create(const std::string& progId, int width, int height) {
    progId_ = Utf8(progId);
    Guid clsid;
    HResult hr = ClsidFromProgId(progId, clsid);
    Object* raw = nullptr;
    // Creation is tried only after a successful lookup, so hr holds the first error and the
    // message names the real cause.
    if (Succeeded(hr)) hr = CreateInstance(clsid, kIidDispatch, &raw);
    if (Failed(hr)) {
        err_ << "VeltControlHost: cannot create " << progId_ << ": " << ResultText(hr) << std::endl;
        return kExitCreate;
    }
    // The cast is valid because kIidDispatch was the interface asked for; the two QueryInterface
    // calls below pair the id and the cast type in the same way, and they must be changed
    // together.
    object_ = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
    out_ << "created " << progId_ << " " << clsid.ToString() << " (" << object_->GetTypeInfo().Name() << ")"
         << std::endl;

    // Attached before the window is made, so the events of its activation are seen too.
    if (Succeeded(object_->QueryInterface(kIidConnectionPointContainer, &raw))) {
        container_ = Ref<ConnectableDispatch>::Adopt(static_cast<ConnectableDispatch*>(raw));
        if (Succeeded(FindSourceInterface(clsid, *container_, source_))) {
            sink_ = MakeRef<EventPrinter>(source_.info, out_);
            hr = source_.point->Advise(sink_, cookie_);
            if (Failed(hr)) {
                err_ << "VeltControlHost: cannot attach to the events: " << ResultText(hr) << std::endl;
                return kExitCreate;
            }
            out_ << "events " << source_.name << " " << source_.iid.ToString()
                 << (source_.info ? "" : " (no type information: events by number)") << std::endl;
        }
    }
    // sink_ is still null both when the object has no connection points and when no source
    // interface was found, so one message serves both cases.
    if (!sink_) out_ << "no events interface" << std::endl;

    if (Succeeded(object_->QueryInterface(kIidOleObject, &raw)))
        control_ = Ref<ControlObject>::Adopt(static_cast<ControlObject*>(raw));
    if (control_) {
        window_ = std::make_unique<QWidget>();
        window_->setObjectName("hostWindow");
        window_->setWindowTitle(QString::fromUtf8("VeltControlHost - " + progId_));
        window_->resize(width, height);
        window_->show();
        window_->activateWindow();
        // Keys go to the focus widget, which an inactive window does not have.
        if (!WaitForActive(window_.get(), 2000))
            out_ << "the window is not active: keys go to the control's own focus widget" << std::endl;
        hr = control_->InPlaceActivate(window_.get(), SiteRect{0, 0, width, height});
        if (Failed(hr)) {
            err_ << "VeltControlHost: " << progId_ << ": in-place activation failed " << ResultText(hr) << std::endl;
            return kExitCreate;
        }
        // Installed only after activation has succeeded, so the resizes of opening the window are
        // not passed to a control that is not yet in place.
        window_->installEventFilter(this);
        out_ << "window " << width << "x" << height << std::endl;
    } else {
        out_ << progId_ << " is not a windowed control (no in-place activation): driven through dispatch only, "
             << "without a window" << std::endl;
    }
    return kExitOk;
}

// The order matters: the sink goes first, so events fired during deactivation are no longer
// printed, and the window goes last, because the control was activated inside it and must leave it
// while it exists. Every member is cleared, so the destructor's call after an explicit Close finds
// nothing left to do.
void ControlHost::Close() {
    if (source_.point && cookie_) source_.point->Unadvise(cookie_);
    cookie_ = 0;
    source_ = SourceInterface{};
    sink_.reset();
    container_.reset();
    if (control_) control_->InPlaceDeactivate();
    control_.reset();
    object_.reset();
    window_.reset();
}

// Returns at once; nothing runs until the caller enters the event loop. The 20 ms timer also fires
// in the nested loop of a modal window, which is how the host gets control back while Run has not
// returned. finished_ is not reset, so a host that has finished runs no further commands.
void ControlHost::Start(std::vector<Command> commands, bool exitAtEnd) {
    commands_ = std::move(commands);
    next_ = 0;
    exitAtEnd_ = exitAtEnd;
    auto* watch = new QTimer(this);
    watch->setInterval(20);
    connect(watch, &QTimer::timeout, this, [this] { WatchModal(); });
    watch->start();
    QTimer::singleShot(0, this, [this] { Step(); });
}

// The first result wins. If a command fails inside a modal window, the outer command returns later
// and its own outcome cannot replace the exit code. The exit call ends nested loops as well, so a
// blocked command comes back.
void ControlHost::Finish(int code) {
    if (finished_) return;
    finished_ = true;
    exitCode_ = code;
    QCoreApplication::exit(code);
}

void ControlHost::Step() {
    if (finished_) return;
    if (next_ >= commands_.size()) {
        if (exitAtEnd_) Finish(kExitOk);
        else out_ << "commands done: close the window to end" << std::endl;
        return;
    }
    // next_ moves on before the command runs, so a Step nested in this command's modal window
    // takes the following command and not this one again.
    const Command c = commands_[next_++];
    if (c.verb == Verb::Quit) {
        Finish(kExitOk);
        return;
    }
    // The flag lives on this stack frame and running_ points to it only during Run. Say command 1
    // opens a modal window: WatchModal sets its flag, and command 2 runs in a nested Step and
    // schedules command 3. When command 1 returns, its Step sees the flag and schedules nothing;
    // otherwise two chains of Steps would be taking commands side by side.
    bool handedOn = false;
    running_.push_back(&handedOn);
    bool ok = Run(c);
    running_.pop_back();
    if (!ok) {
        Finish(kExitCommandFailed);
        return;
    }
    // When the script went on inside a modal window of this command, its
    // remaining commands have already run there or are scheduled.
    if (finished_ || handedOn) return;
    // Wait does nothing in Run; its pause is the delay before the next Step. The event loop keeps
    // turning meanwhile, so events that arrive during the wait are printed.
    QTimer::singleShot(c.verb == Verb::Wait ? c.amount : 0, this, [this] { Step(); });
}

// Runs while a command waits in a modal window's loop: a message box is
// printed and answered with its default button; any other modal window (a
// property frame) lets the script go on inside it.
void ControlHost::WatchModal() {
    // With no command running, a modal window blocks no Step and is left alone.
    if (finished_ || running_.empty()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // A window is handed on once only. Without this check every tick of the timer would queue
    // another Step while the window stays open.
    for (const QPointer<QWidget>& seen : continuedIn_)
        if (seen == modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        out_ << "box " << Quote(box->windowTitle().toStdString()) << ": " << Quote(box->text().toStdString())
             << std::endl;
        QAbstractButton* button = box->defaultButton();
        // Falls back to the first button when no default is set. A box without buttons is closed
        // by done(0), since otherwise the command would stay blocked in it.
        if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
        if (button) button->click();
        else box->done(0);
        return;
    }
    // A QPointer turns null when its window is destroyed, so a new window at the same address is
    // not mistaken for one already seen.
    std::erase_if(continuedIn_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    continuedIn_.emplace_back(modal);
    *running_.back() = true;
    out_ << "modal window " << Quote(modal->windowTitle().toStdString()) << " open: the commands go on inside it"
         << std::endl;
    // Queued and not called directly, so this timer handler returns before the next command runs.
    QTimer::singleShot(0, this, [this] { Step(); });
}

// Only prints. The false that the command then returns is what makes Step finish with
// kExitCommandFailed.
void ControlHost::Fail(const Command& c, const std::string& message) {
    err_ << "VeltControlHost: " << c.where << ": " << message << std::endl;
}

bool ControlHost::Run(const Command& c) {
    switch (c.verb) {
        case Verb::Call:
        case Verb::Get:
        case Verb::Put: return Invoke(c);
        case Verb::DoVerb: return DoVerb(c);
        case Verb::Screenshot: return Screenshot(c);
        case Verb::Click:
        case Verb::DblClick: return Mouse(c);
        case Verb::Key:
        case Verb::Type: return Keys(c);
        case Verb::Wheel: return Wheel(c);
        case Verb::Wait:
        case Verb::Quit: return true;
    }
    return true;
}

// Resolves the name to a dispid, converts the arguments in order and invokes with the single flag
// that fits the verb. Failures are explained from the type information where it lists the member.
bool ControlHost::Invoke(const Command& c) {
    const Bstr name = ToBoundary(c.name);
    int32_t dispid = 0;
    HResult hr = object_->GetIDsOfNames(name, dispid);
    if (Failed(hr)) {
        Fail(c, c.name + ": " + ResultText(hr) + ": " + object_->GetTypeInfo().Name() + " has no member " + c.name);
        return false;
    }
    // member is null when the type information does not list the dispid; messages then use the
    // script's spelling, and the hints below are left out.
    const MemberInfo* member = object_->GetTypeInfo().FindId(dispid);
    const std::string shown = member ? member->name : c.name;
    std::vector<Variant> args;
    for (const Value& v : c.args) args.push_back(ToVariant(v));
    uint16_t flags = c.verb == Verb::Call ? kMethod : c.verb == Verb::Get ? kPropertyGet : kPropertyPut;
    Variant result;
    InvokeError error;
    hr = object_->Invoke(dispid, flags, args, &result, &error);
    if (Failed(hr)) {
        std::string message = shown + ": " + ResultText(hr);
        // badArgument counts from zero, with a negative value for none, so index 0 prints as
        // "argument 1". It can index c.args because args was built from it one to one.
        if (error.badArgument >= 0)
            message += ": argument " + std::to_string(error.badArgument + 1) + " " +
                       FormatValue(c.args[size_t(error.badArgument)]);
        if (hr == kMemberNotFound && member)
            message += member->isProperty ? ": " + shown + " is a property (get or put)"
                                          : ": " + shown + " is a method (call)";
        // A put takes one value, whatever the member's parameter list says.
        if (hr == kBadParamCount && member)
            message += ": " + shown + " takes " + std::to_string(c.verb == Verb::Put ? 1 : member->params.size());
        Fail(c, message);
        return false;
    }
    if (c.verb == Verb::Put) out_ << shown << " <- " << FormatValue(c.args[0]) << std::endl;
    else if (member && !member->isProperty && member->type == VarType::Void) out_ << shown << " -> (void)" << std::endl;
    else out_ << shown << " -> " << Show(result) << std::endl;
    return true;
}

// Prints the failure itself, so callers just return false.
bool ControlHost::NeedWindow(const Command& c) {
    if (control_ && window_) return true;
    Fail(c, progId_ + " has no window here (not a windowed control)");
    return false;
}

// Records the top-level windows before the verb so that OpenFrame can tell which one is new. The
// pointers in beforeVerb_ are only compared and not followed, so it does not matter if some of
// those widgets are gone by then. The control's call may block in a modal window while later
// commands run, hence the checks of finished_ and of the flag after it.
bool ControlHost::DoVerb(const Command& c) {
    if (!NeedWindow(c)) return false;
    beforeVerb_.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) beforeVerb_.insert(w);
    bool* modal = running_.empty() ? nullptr : running_.back();
    HResult hr = control_->DoVerb(c.amount, window_.get());
    if (finished_) return true;  // the commands ended inside its modal window
    if (Failed(hr)) {
        Fail(c, "verb " + c.name + ": " + ResultText(hr));
        return false;
    }
    // The flag set by WatchModal means the frame was modal and has closed again, so there is no
    // open frame to look for.
    if (modal && *modal) {
        out_ << "verb " << c.name << " (its modal window closed)" << std::endl;
        return true;
    }
    frame_ = OpenFrame();
    out_ << "verb " << c.name << (frame_ ? " (frame " + Quote(frame_->windowTitle().toStdString()) + ")" : "")
         << std::endl;
    return true;
}

// A visible top-level window that the last verb opened.
QWidget* ControlHost::OpenFrame() const {
    // A remembered frame is used as long as it is visible. While a verb is still blocked in its
    // modal window frame_ is not yet set for it, and the search below is what lets a screenshot
    // command inside that window find it.
    if (frame_ && frame_->isVisible()) return frame_;
    // Before the first verb there is no record to compare with, and any other visible window would
    // look new.
    if (beforeVerb_.empty()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window_.get() && w->isVisible() && !beforeVerb_.count(w) && !qobject_cast<QMessageBox*>(w)) return w;
    return nullptr;
}

// Prefers a frame opened by a verb to the host window. The picture is rendered from the widget and
// its children, not copied from the screen, so windows lying over it do not show.
bool ControlHost::Screenshot(const Command& c) {
    QWidget* target = OpenFrame();
    if (target == nullptr && !NeedWindow(c)) return false;
    if (target == nullptr) target = window_.get();
    QPixmap picture = target->grab();
    if (picture.isNull() || !picture.save(QString::fromUtf8(c.name), "PNG")) {
        Fail(c, "screenshot: cannot write " + c.name);
        return false;
    }
    out_ << "screenshot " << c.name << " " << picture.width() << "x" << picture.height()
         << (target == window_.get() ? "" : " (frame)") << std::endl;
    return true;
}

// The deepest widget under a point of the host window's client area.
QWidget* ControlHost::TargetAt(int x, int y, QPoint& local) const {
    QPoint at(x, y);
    QWidget* target = window_->childAt(at);
    if (target == nullptr) target = window_.get();
    local = target->mapFrom(window_.get(), at);
    return target;
}

// Points count from zero, so a window 800 wide accepts x from 0 to 799. They refer to the host
// window even while a frame is open, unlike a screenshot.
bool ControlHost::Mouse(const Command& c) {
    if (!NeedWindow(c)) return false;
    if (c.x < 0 || c.y < 0 || c.x >= window_->width() || c.y >= window_->height()) {
        Fail(c, "the point " + std::to_string(c.x) + "," + std::to_string(c.y) + " is outside the window");
        return false;
    }
    QPoint local;
    QWidget* target = TargetAt(c.x, c.y, local);
    Qt::MouseButton button =
        c.button == Button::Right ? Qt::RightButton : c.button == Button::Middle ? Qt::MiddleButton : Qt::LeftButton;
    SendClick(target, button, local, c.verb == Verb::DblClick);
    return true;
}

bool ControlHost::Keys(const Command& c) {
    if (!NeedWindow(c)) return false;
    // The application's focus widget; else the one inside the control that
    // would have the focus were its window active.
    QWidget* target = QApplication::focusWidget();
    auto* own = static_cast<QWidget*>(control_->ControlWidget());
    // An inactive window has no application focus widget, but the control's widget still remembers
    // which of its children last asked for the focus.
    if (target == nullptr && own) target = own->focusWidget() ? own->focusWidget() : own;
    if (target == nullptr) target = window_.get();
    if (c.verb == Verb::Type) {
        // Key by key with its text, any character. The key code is the
        // character's upper case, as a keyboard reports a letter.
        QPointer<QWidget> to = target;
        // For 'a' the key code is that of 'A' and the text is "a". The target is chosen once for
        // the whole text, and a key may destroy it, for example by closing its window; typing then
        // stops and the command still counts as done.
        for (QChar ch : QString::fromUtf8(c.name)) {
            if (!to) break;
            int key = ch == u' ' ? int(Qt::Key_Space) : int(ch.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(to, &press);
            if (!to) break;
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(to, &release);
        }
        return true;
    }
    // The key with its text, its modifier keys pressed before it and released
    // after it, as a keyboard gives them.
    KeyStroke stroke;
    ParseKey(c.name, stroke);  // the script check accepted the name
    SendKey(target, stroke);
    return true;
}

bool ControlHost::Wheel(const Command& c) {
    if (!NeedWindow(c)) return false;
    QPoint local;
    QWidget* target = TargetAt(c.x, c.y, local);
    // The amount is the vertical angle delta in eighths of a degree, so 120 is one notch of a
    // common mouse wheel and a negative value turns it towards the user. The pixel delta stays
    // empty.
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, c.amount),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    return true;
}

bool ControlHost::eventFilter(QObject* watched, QEvent* event) {
    // The control follows the host window's size.
    if (watched == window_.get() && event->type() == QEvent::Resize && control_) {
        QSize size = static_cast<QResizeEvent*>(event)->size();
        control_->SetObjectRect(SiteRect{0, 0, size.width(), size.height()});
    }
    // The event is only observed: the base class returns false, so the window still handles its
    // own resize.
    return QObject::eventFilter(watched, event);
}

}  // namespace controlhost
