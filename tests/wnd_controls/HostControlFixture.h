// The fixtures of the two window-host controls' tests: the control's library
// opened in a registry of the test's own, the control registered, created by
// its ProgID and activated in a shown host window, and the control linked in
// directly in a host of its own.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "WndTestUtil.h"
#include "platform/com/Control.h"

namespace wndtest {

// The control's library opened for its exports; `path` is where it really lies.
class LibraryFixture : public RegistryFixture {
protected:
    explicit LibraryFixture(const char* file) : lib(file), file_(file) {}
    void SetUp() override {
        RegistryFixture::SetUp();
        ASSERT_TRUE(lib.Complete()) << ::dlerror();
        path = RealPath(file_);
    }
    Library lib;
    std::string path;

private:
    const char* file_;
};

// The library registered and a host window of 400 by 300 pixels, not shown
// yet: a suite adds its own widgets to it, then embeds the control.
class HostedFixture : public LibraryFixture {
protected:
    using LibraryFixture::LibraryFixture;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LibraryFixture::SetUp());
        ASSERT_EQ(lib.reg(), kOk);
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
    }
    void TearDown() override {
        control.reset();
        host.reset();
        QApplication::processEvents();
        LibraryFixture::TearDown();
    }
    // Shows the host, creates the control by the ProgID and activates it in
    // the host at the site.
    void Embed(const char* progId, SiteRect site) {
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        Object* raw = nullptr;
        ASSERT_EQ(CreateInstance(progId, kIidOleObject, &raw), kOk);
        control = Ref<ControlObject>::Adopt(static_cast<ControlObject*>(raw));
        ASSERT_EQ(control->InPlaceActivate(host.get(), site), kOk);
        widget = static_cast<QWidget*>(control->ControlWidget());
        ASSERT_NE(widget, nullptr);
    }
    // Attaches the sink to the control's connection point of its events.
    void Advise(const Ref<Sink>& sink, const Guid& eventsIid) {
        auto* container = static_cast<ConnectableDispatch*>(control.get());
        ConnectionPoint* point = container->FindConnectionPoint(eventsIid);
        ASSERT_NE(point, nullptr);
        uint32_t cookie = 0;
        ASSERT_EQ(point->Advise(sink, cookie), kOk);
    }
    // A member called by name: how, with what, and what it must give (the
    // result only where the call succeeds).
    struct MemberCase {
        const char16_t* name;
        uint16_t flags;
        std::vector<Variant> args;
        HResult hr;
        Variant result;
    };
    void ExpectMembers(const std::vector<MemberCase>& cases) {
        for (const MemberCase& c : cases) {
            SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) + " " +
                         std::to_string(c.flags));
            Variant v;
            EXPECT_EQ(control->InvokeName(c.name, c.flags, c.args, &v), c.hr);
            if (c.hr == kOk) {
                EXPECT_EQ(v, c.result);
            }
        }
    }
    // A property read by name through the dispatch interface.
    Variant Get(const char16_t* property, HResult expected = kOk) {
        Variant v;
        EXPECT_EQ(control->InvokeName(property, kPropertyGet, {}, &v), expected);
        return v;
    }
    std::unique_ptr<QWidget> host;
    Ref<ControlObject> control;
    QWidget* widget = nullptr;
};

// A sink that lets go of the host's last reference to the control while an
// event is fired, as a host's handler may.
struct ReleasingSink : Sink {
    using Sink::Sink;
    Ref<ControlObject>* holder = nullptr;
    HResult Call(const MemberInfo& m, bool put, const std::vector<Variant>& args, Variant& r) override {
        if (holder) holder->reset();
        return Sink::Call(m, put, args, r);
    }
};

// A control linked in directly, activated at (0, 0, 120, 100) in a shown host
// of 200 by 200 pixels.
template <class Control>
struct LinkedControl {
    LinkedControl() {
        host.resize(200, 200);
        host.show();
        activated = control->InPlaceActivate(&host, SiteRect{0, 0, 120, 100});
    }
    QWidget host;
    Ref<Control> control = MakeRef<Control>();
    HResult activated = kFail;
};

}  // namespace wndtest
