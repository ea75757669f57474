// A tiny control library for the container's tests: a caption, a few members,
// one event fired on mouse clicks. Built twice: as a windowed control that
// publishes its events' type information, and as a plain dispatch object that
// publishes nothing (its events reach a host only by number).
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/com/Control.h"
#include "platform/com/ControlModule.h"
#include "platform/text/CodePage.h"

using namespace platform::com;

namespace {

// Implements a control that answers dispatch calls by number out of one State record, while its
// widget writes mouse, key and wheel input into that same record and fires the click event through
// the connection point it holds. The type tables declare the members and Call switches on the same
// numbers, so both must change together. HOSTCTL_WINDOWED selects the base class, the identifiers
// and the window code; without it no widget is created and only dispatch calls change the state. A
// host has to activate the control in place before it can be resized or shown.
std::string W(const char* utf8) { return platform::text::Utf8ToCp1251(utf8); }

#if HOSTCTL_WINDOWED
// Each build has identifiers of its own, so both libraries can be registered at once without one
// replacing the other.
const char* const kProgId = "VeltTest.HostCtrl.1";
const Guid kClsid = Guid::From("{0391FBE2-4F83-4549-B55C-E602E62AF467}");
const Guid kLibid = Guid::From("{93592D98-F5EE-46F8-A906-3C60A294D807}");
const Guid kDispatchIid = Guid::From("{BAE52A6D-348F-450C-BA74-31F79413CEEB}");
const Guid kEventsIid = Guid::From("{4A620E2B-0675-4DD8-BB3E-6A9D7F14C936}");
const Guid kPageClsid = Guid::From("{66736594-351B-4233-B333-E627D533FEE6}");
#else
const char* const kProgId = "VeltTest.BareCtrl.1";
const Guid kClsid = Guid::From("{C4DB2E0D-815B-4046-8D0D-1D595EE502FC}");
const Guid kLibid = Guid::From("{D7EB3262-6AFE-4588-AF14-96394F7267E7}");
const Guid kDispatchIid = Guid::From("{E21D2EB8-032D-4616-9ADC-0B6B5421A629}");
const Guid kEventsIid = Guid::From("{836BEBBB-D93B-4CD1-A5D3-24E177DDE442}");
const Guid kPageClsid = Guid::From("{07AE2848-8BC7-4279-AA27-36FA7C5673F9}");
#endif

// Built on the first call, which happens during static initialization through moduleCreated; the
// Guid constants it reads stand earlier in this unit and are initialized by then.
const ControlIdentity& Identity() {
    static const ControlIdentity id{
        .controlProgId = kProgId,
        .controlClsid = kClsid,
        .libid = kLibid,
        .libMajor = 1,
        .libMinor = 0,
        .libLocale = 0,
        .libName = "HostTestLib",
        .dispatchName = "_DHostTest",
        .dispatchIid = kDispatchIid,
        .eventsName = "_DHostTestEvents",
        .eventsIid = kEventsIid,
        .coclassName = "HostTest",
        .typeName = "Host test control",
        .pageName = "Host test property page",
        .pageCaption = "General",
        .pageText = "The test control has no properties to set here.",
        .pageProgId = "VeltTest.HostPage.1",
        .pageClsid = kPageClsid,
        .toolboxBitmap = 1,
        .miscStatus = 0x20191,
        .versionStrings = {},
        .fileVersion = {1, 0, 0, 0},
    };
    return id;
}

// The numbers run on from 1, so kAdd is 5 and kWarn is 9. A member inserted in the middle would
// renumber those after it for callers that hold numbers instead of names.
enum : int32_t { kCaption = 1, kClicks, kTyped, kWheelTotal, kAdd, kGreet, kFireTest, kReset, kWarn };
// Events are numbered apart from members: kClicked may share 1 with kCaption because it travels
// through the connection point, not through Call.
enum : int32_t { kClicked = 1 };

// The properties with a trailing true are those whose case in Call ignores put; Caption alone has
// a put branch.
const TypeInfo& DispatchInfo() {
    static const TypeInfo info(kDispatchIid, "_DHostTest",
                               {
                                   {kCaption, "Caption", true, VarType::Bstr, {}},
                                   {kClicks, "Clicks", true, VarType::I4, {}, true},
                                   {kTyped, "Typed", true, VarType::Bstr, {}, true},
                                   {kWheelTotal, "WheelTotal", true, VarType::I4, {}, true},
                                   {kAdd, "Add", false, VarType::I4, {{"a", VarType::I4}, {"b", VarType::I4}}},
                                   {kGreet, "Greet", false, VarType::Bstr, {{"name", VarType::Bstr}, {"loud", VarType::Bool}}},
                                   {kFireTest, "FireTest", false, VarType::Bool, {{"code", VarType::I2}}},
                                   {kReset, "Reset", false, VarType::Void, {}},
                                   {kWarn, "Warn", false, VarType::Bool, {{"text", VarType::Bstr}}},
                               });
    return info;
}

// Only DefaultSourceTypeInfo of the windowed build refers to this table, hence the attribute. The
// parameters must stay in the order in which FireClicked passes its arguments.
[[maybe_unused]] const TypeInfo& EventsInfo() {
    static const TypeInfo info(kEventsIid, "_DHostTestEvents",
                               {{kClicked,
                                 "Clicked",
                                 false,
                                 VarType::Void,
                                 {{"button", VarType::I2},
                                  {"count", VarType::I2},
                                  {"x", VarType::I4},
                                  {"y", VarType::I4},
                                  {"caption", VarType::Bstr}}}});
    return info;
}

// The control's state, shared by its object and its window.
struct State {
    std::string caption = "Host test";  // 1251
    int32_t clicks = 0;
    std::string typed;  // UTF-8 of the keys received
    int32_t wheel = 0;
    ConnectionPoint events{kEventsIid};

    // The count tells where the event came from: 1 for a press, 2 for a double click, 0 for
    // FireTest. The caption goes out as it is at that moment.
    void FireClicked(int16_t button, int16_t count, int32_t x, int32_t y) {
        events.Fire(kClicked, {Variant::I2(button), Variant::I2(count), Variant::I4(x), Variant::I4(y),
                               Variant::Text(caption)});
    }
};

const QColor kBackground(0x33, 0x66, 0xCC);

// Keeps a reference to the control's state, so it must not outlive the control; the control's
// destructor deletes it first.
class TestWidget : public QWidget {
public:
    TestWidget(State& state, QWidget* parent) : QWidget(parent), state_(state) {
        setObjectName("HostTestWindow");
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kBackground);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(platform::text::Cp1251ToUtf8(state_.caption)));
    }
    // Any button other than the right or middle one is reported as 1, the code of the left button.
    static int16_t ButtonCode(Qt::MouseButton b) { return b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 1; }
    void mousePressEvent(QMouseEvent* e) override {
        // Counted before the event fires, so a handler that reads Clicks already sees this press.
        ++state_.clicks;
        state_.FireClicked(ButtonCode(e->button()), 1, e->position().toPoint().x(), e->position().toPoint().y());
    }
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so a
    // double click fires counts 1 and 2 but adds only one to Clicks.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        state_.FireClicked(ButtonCode(e->button()), 2, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void keyPressEvent(QKeyEvent* e) override {
        int k = e->key();
        // A modifier pressed alone leaves no trace; otherwise Ctrl+C would record an entry for
        // Ctrl before its own.
        if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta) return;
        // Printable text is stored as typed, other keys by name in angle brackets: a, Return,
        // Ctrl+C give "a<Return><Ctrl+C>", as the text of the last two is a control character.
        if (!e->text().isEmpty() && e->text()[0].isPrint()) state_.typed += e->text().toStdString();
        else state_.typed += "<" + QKeySequence(e->keyCombination()).toString().toStdString() + ">";
    }
    // Qt counts in eighths of a degree, so a usual notch adds 120 and two notches towards the user
    // give -240.
    void wheelEvent(QWheelEvent* e) override { state_.wheel += e->angleDelta().y(); }
    // Tab reaches the control as a key, not as a focus move.
    bool focusNextPrevChild(bool) override { return false; }

private:
    State& state_;
};

#if HOSTCTL_WINDOWED
using Base = ControlObject;
#else
using Base = ConnectableDispatch;
#endif

class TestControl : public Base {
public:
    // The widget goes before the members are destroyed because it refers to state_. Either pointer
    // may be null, which delete accepts.
    ~TestControl() override {
        delete frame_.data();
        delete widget_.data();
    }
    const TypeInfo& GetTypeInfo() const override { return DispatchInfo(); }
    ConnectionPoint* FindConnectionPoint(const Guid& iid) override {
        return iid == kEventsIid ? &state_.events : nullptr;
    }
#if HOSTCTL_WINDOWED
    const TypeInfo* DefaultSourceTypeInfo() const override { return &EventsInfo(); }

    HResult InPlaceActivate(void* hostWidget, const SiteRect& rect) override {
        auto* host = static_cast<QWidget*>(hostWidget);
        if (host == nullptr) return kFail;
        // A widget under another host is deleted first, which clears widget_ and lets the next
        // line create one under the new host. Activation again in the same host keeps the widget
        // and only moves, shows and focuses it.
        if (widget_ && widget_->parentWidget() != host) InPlaceDeactivate();
        if (!widget_) widget_ = new TestWidget(state_, host);
        widget_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        widget_->show();
        widget_->setFocus();
        return kOk;
    }
    // Deleting the widget clears the QPointer, so a repeated call does nothing. Clicks, typed text
    // and caption live in state_ and survive until the next activation.
    HResult InPlaceDeactivate() override {
        delete widget_.data();
        return kOk;
    }
    HResult SetObjectRect(const SiteRect& rect) override {
        if (!widget_) return kFail;
        widget_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        return kOk;
    }
    void* ControlWidget() const override { return widget_.data(); }
    HResult DoVerb(int32_t verb, void* parentWidget) override {
        // These verbs create no window; they only report whether InPlaceActivate has already made
        // one.
        if (verb == kVerbInPlaceActivate || verb == kVerbShow) return widget_ ? kOk : kFail;
        if (verb != kVerbProperties) return kNotImpl;
        // The frame is made once and reused, since closing a QDialog only hides it. It is shown
        // without a nested event loop, so the verb returns while the frame is still open.
        if (!frame_) {
            frame_ = new QDialog(static_cast<QWidget*>(parentWidget));
            frame_->setObjectName("HostTestFrame");
            frame_->setWindowTitle(QString::fromUtf8(Identity().pageCaption));
            frame_->setFixedSize(300, 120);
            auto* label = new QLabel(QString::fromUtf8(Identity().pageText), frame_);
            label->setGeometry(10, 10, 280, 100);
            label->setWordWrap(true);
        }
        frame_->show();
        return kOk;
    }
#endif

protected:
    // Arguments are read by position without a count check, so args must match the parameters
    // declared in DispatchInfo.
    HResult Call(const MemberInfo& m, bool put, const std::vector<Variant>& args, Variant& result) override {
        switch (m.dispid) {
            case kCaption:
                if (put) {
                    state_.caption = FromBstr(args[0].str);
                    // Before activation there is nothing to repaint; a widget created later reads
                    // the new caption when it paints.
                    if (widget_) widget_->update();
                } else {
                    result = Variant::Text(state_.caption);
                }
                return kOk;
            case kClicks: result = Variant::I4(state_.clicks); return kOk;
            // Typed text is gathered in UTF-8 but returned in 1251, the encoding in which the
            // caption is handed out too.
            case kTyped: result = Variant::Text(platform::text::Utf8ToCp1251(state_.typed)); return kOk;
            case kWheelTotal: result = Variant::I4(state_.wheel); return kOk;
            case kAdd: result = Variant::I4(args[0].num + args[1].num); return kOk;
            case kGreet: {
                std::string text = W("Привет, ") + FromBstr(args[0].str);
                // For the name Anna the quiet form is "Привет, Anna" and the loud one "ПРИВЕТ,
                // ANNA!".
                result = Variant::Text(args[1].num ? platform::text::AnsiUpperCase(text) + "!" : text);
                return kOk;
            }
            case kFireTest:
                // Count 0 and the position -1, -1 cannot come from the mouse handlers, so a host
                // can tell this event from a real click.
                state_.FireClicked(int16_t(args[0].num), 0, -1, -1);
                result = Variant::Bool(true);
                return kOk;
            case kWarn: {
                // A modal box, as controls show their errors.
                auto answer = QMessageBox::warning(widget_, QString::fromUtf8("HostTest: Исключение"),
                                                   QString::fromStdString(platform::text::Cp1251ToUtf8(FromBstr(args[0].str))));
                result = Variant::Bool(answer == QMessageBox::Ok);
                return kOk;
            }
            case kReset:
                // The caption and the connected event sinks are left as they are.
                state_.clicks = 0;
                state_.typed.clear();
                state_.wheel = 0;
                return kOk;
        }
        return kMemberNotFound;
    }

private:
    State state_;
    // Qt deletes the widget together with its host window; the QPointer then turns null, so
    // neither the destructor nor a later activation touches a dead widget.
    QPointer<QWidget> widget_;
    QPointer<QDialog> frame_;
};

int moduleAnchor = 0;
Ref<Object> Create() { return MakeRef<TestControl>(); }

ControlModule& Module() {
    static ControlModule module(Identity(), &Create, &moduleAnchor);
    return module;
}
// Constructs the module while the library is being loaded instead of at some later call to
// Module(); the comma expression merely yields a value for the constant.
const bool moduleCreated = (Module(), true);

}  // namespace

VELT_CONTROL_MODULE_EXPORTS(Module())
