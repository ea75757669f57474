// Captures what the error routines send to the debugger, the event log and message boxes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/EventLog.h"
#include "platform/win/Exception.h"
#include "platform/win/MessageBox.h"

// Redirects the platform layer's debug output, event log entries and message boxes into vectors,
// so that a test can check what the code it calls emitted. The fixture installs the three sinks
// before each test and removes them afterwards, and the vectors start empty because each test gets
// a new fixture object. Raised adds the other half: it turns a thrown exception into an object to
// inspect.
struct Box {
    void* owner;
    std::string text;
    std::string caption;
    platform::win::BoxIcon icon;
};

class CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        platform::win::SetDebugSinkForTests([this](const std::string& s) { trace.push_back(s); });
        platform::win::SetEventSinkForTests([this](const platform::win::EventRecord& r) { events.push_back(r); });
        platform::win::SetMessageBoxSink(
            [this](void* owner, const std::string& text, const std::string& caption, platform::win::BoxIcon icon) {
                boxes.push_back({owner, text, caption, icon});
            });
    }
    void TearDown() override {
        // The sinks hold this, so they must go before the fixture and its vectors are destroyed.
        platform::win::SetDebugSinkForTests(nullptr);
        platform::win::SetEventSinkForTests(nullptr);
        platform::win::SetMessageBoxSink(nullptr);
    }

    std::vector<std::string> trace;
    std::vector<platform::win::EventRecord> events;
    std::vector<Box> boxes;
};

// The exception an action raises (a clone), or nullptr.
template <class F>
std::unique_ptr<platform::Exception> Raised(F&& action) {
    try {
        action();
    } catch (const platform::Exception& e) {
        // The caught reference ends with the handler, hence the copy. Exceptions outside
        // platform::Exception pass through to the caller.
        return e.Clone();
    }
    return nullptr;
}
