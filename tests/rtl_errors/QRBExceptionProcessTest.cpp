// The message loop's exception event: installed, reported to the event log, restored.
#include <stdexcept>

#include "Capture.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/QRBExceptionProcess.h"

namespace {

// Exercises the application-wide exception handler: who is installed, what a CQRBExceptionProcess
// object reports while it lives, and what the message loop does without a handler or with one that
// throws. The handler is shared by the whole process, so the fixture saves it before each test and
// puts it back afterwards, on top of the sinks it inherits.
class QRBExceptionProcess : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        saved_ = GetAppExceptionHandler();
    }
    void TearDown() override {
        SetAppExceptionHandler(saved_);
        CaptureTest::TearDown();
    }
    AppExceptionHandler saved_;
};

TEST_F(QRBExceptionProcess, TheProgramsInstanceIsInstalledAtStartUp) {
    ASSERT_TRUE(saved_);
    // Calls the saved handler directly; the event id 33 shows that it is the reporting one and not
    // some other function.
    saved_(nullptr, platform::Exception("m"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 33u);
}

TEST_F(QRBExceptionProcess, InstallsReportsAndRestores) {
    int earlierCalls = 0;
    SetAppExceptionHandler([&](void*, const std::exception&) { ++earlierCalls; });
    {
        // Construction takes over the handler slot and the end of this block gives it back, so the
        // block's extent is part of the test.
        CQRBExceptionProcess process;
        struct Case {
            const char* name;
            std::function<void()> raise;
            std::string typeText;
            std::string box;
        };
        const Case cases[] = {
            {"operating-system error", [] { throw platform::EOSError(W("Доступ"), 5); },
             W("Ошибка: 5 (") + GetSystemErrorText(5) + ")", W("Error code = 5, Доступ")},
            {"general class", [] { throw platform::Exception(W("Сбой")); }, W("Ошибка"), W("Сбой")},
            {"standard exception", [] { throw std::logic_error("logic"); }, W("Ошибка"), "logic"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            events.clear();
            boxes.clear();
            try {
                c.raise();
            } catch (const std::exception& e) {
                // One call must yield both an event and a box; the box names the code of an
                // operating-system error.
                HandleApplicationException(nullptr, e);
            }
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].source, W("Тарвелика"));
            EXPECT_EQ(events[0].type, 1);
            EXPECT_EQ(events[0].eventId, 33u);
            EXPECT_EQ(events[0].typeText, c.typeText);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
        }
        // The handler found at construction is kept, never called.
        EXPECT_EQ(earlierCalls, 0);
    }
    events.clear();
    boxes.clear();
    HandleApplicationException(nullptr, platform::Exception("after"));
    // The earlier handler is back and runs once. With a handler set the loop adds no box of its
    // own, so both vectors stay empty.
    EXPECT_EQ(earlierCalls, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(QRBExceptionProcess, WithoutHandlerTheLoopShowsTheException) {
    SetAppExceptionHandler(nullptr);
    HandleApplicationException(nullptr, platform::EOSError("x", 2));
    // The loop's own fallback shows a box but writes no event.
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error code = 2, x");
}

TEST_F(QRBExceptionProcess, AHandlerThatFailsDoesNotStopTheLoop) {
    SetAppExceptionHandler([](void*, const std::exception&) { throw std::runtime_error("again"); });
    EXPECT_NO_THROW(HandleApplicationException(nullptr, platform::Exception("x")));
}

}  // namespace
