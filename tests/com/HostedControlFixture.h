// A control's library as a host application meets it: opened in a registry of
// the test's own, the control created by its ProgID with its in-place object
// and a sink on its events, and the host's widget it is activated in.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/RegistryFixture.h"
#include "platform/com/Control.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"

namespace hosttest {

using namespace platform::com;

// Every event the host receives as a line: the event's name, then its
// arguments as the suite writes them. A hook may act inside the host's handler.
class EventLines : public Dispatch {
public:
    using Writer = std::string (*)(const std::vector<Variant>& args);
    EventLines(const TypeInfo& events, Writer arguments) : events_(events), arguments_(arguments) {}
    const TypeInfo& GetTypeInfo() const override { return events_; }
    std::vector<std::string> got;
    std::function<void(const std::string&)> inHandler;

protected:
    HResult Call(const MemberInfo& m, bool, const std::vector<Variant>& args, Variant&) override {
        const std::string line = m.name + arguments_(args);
        got.push_back(line);
        if (inHandler) inHandler(line);
        return kOk;
    }

private:
    const TypeInfo& events_;
    Writer arguments_;
};

struct LibraryCloser {
    void operator()(void* h) const { ::dlclose(h); }
};

// What the control's property frame shows while it is open: its title, its
// one page's tab and text, whether Apply can be pressed.
struct PropertyFrameSeen {
    std::string title, tab, text;
    bool applyEnabled = true;
    QLabel* page = nullptr;  // the page's text, while the frame is open
};

// Reads the open frame; it stays open.
inline void ReadPropertyFrame(QDialog* frame, PropertyFrameSeen& seen) {
    ASSERT_NE(frame, nullptr);
    seen.title = frame->windowTitle().toStdString();
    auto* tabs = frame->findChild<QTabWidget*>("pages");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    seen.tab = tabs->tabText(0).toStdString();
    seen.page = frame->findChild<QLabel*>("pageText");
    ASSERT_NE(seen.page, nullptr);
    seen.text = seen.page->text().toStdString();
    seen.applyEnabled = frame->findChild<QPushButton*>("btnApply")->isEnabled();
}

// The suites call Open, then Create and Activate as their host does; the
// objects go in the order a host lets them go, the library last.
class HostedControlFixture : public RegistryFixture {
protected:
    void TearDown() override {
        control_.reset();
        obj_.reset();
        host_.reset();
        QApplication::processEvents();
        RegistryFixture::TearDown();
    }
    // Opens the control's library for its registration exports.
    void Open(const char* file) {
        lib_.reset(::dlopen(file, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(lib_) << ::dlerror();
        reg_ = reinterpret_cast<DllRegisterServerFn>(::dlsym(lib_.get(), "DllRegisterServer"));
        unreg_ = reinterpret_cast<DllRegisterServerFn>(::dlsym(lib_.get(), "DllUnregisterServer"));
        ASSERT_TRUE(reg_ && unreg_);
    }
    // Creates the registered control by its ProgID, takes its in-place object
    // and attaches a sink to its events.
    void Create(const char* progId, const TypeInfo& events, EventLines::Writer arguments) {
        Object* raw = nullptr;
        ASSERT_EQ(CreateInstance(progId, kIidDispatch, &raw), kOk);
        obj_ = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        ASSERT_EQ(obj_->QueryInterface(kIidOleObject, &raw), kOk);
        control_ = Ref<ControlObject>::Adopt(static_cast<ControlObject*>(raw));
        ASSERT_EQ(obj_->QueryInterface(kIidConnectionPointContainer, &raw), kOk);
        auto container = Ref<ConnectableDispatch>::Adopt(static_cast<ConnectableDispatch*>(raw));
        ConnectionPoint* cp = container->FindConnectionPoint(events.Iid());
        ASSERT_NE(cp, nullptr);
        sink_ = MakeRef<EventLines>(events, arguments);
        uint32_t cookie = 0;
        ASSERT_EQ(cp->Advise(sink_, cookie), kOk);
    }
    // Shows a new host widget of the size and activates the control in it at the site.
    void Activate(QSize hostSize, SiteRect site) {
        host_ = std::make_unique<QWidget>();
        host_->resize(hostSize);
        host_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        ASSERT_EQ(control_->InPlaceActivate(host_.get(), site), kOk);
        widget_ = static_cast<QWidget*>(control_->ControlWidget());
        ASSERT_NE(widget_, nullptr);
        ASSERT_EQ(widget_->parentWidget(), host_.get());
    }

    std::unique_ptr<void, LibraryCloser> lib_;
    DllRegisterServerFn reg_ = nullptr, unreg_ = nullptr;
    Ref<Dispatch> obj_;
    Ref<ControlObject> control_;
    Ref<EventLines> sink_;
    std::unique_ptr<QWidget> host_;
    QWidget* widget_ = nullptr;
};

}  // namespace hosttest
