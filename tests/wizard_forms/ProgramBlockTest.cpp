// The wizard's program block in-process: the silent switch as read before any
// configuration exists, and a second instance, with and without it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <filesystem>

#include "FormsTestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/win/MessageBox.h"
#include "platform/win/System.h"
#include "wizard/WizardProgram.h"

namespace {

namespace fs = std::filesystem;
using platform::text::Cp1251ToUtf8;

const char* const kSecondInstance = "Приложение уже запущено. Запуск второго экземпляра невозможен.";

class WizardProgramBlock : public FormsTest {
protected:
    void TearDown() override {
        platform::win::SetMessageBoxSink(nullptr);
        FormsTest::TearDown();
    }
    int Run(std::vector<std::string> params) {
        params.insert(params.begin(), "VeltZQSignCheckWizard");
        platform::win::SetParams(params);
        char name[] = "VeltZQSignCheckWizard";
        char* argv[] = {name, nullptr};
        return RunWizardProgram(1, argv);
    }
    bool WizardFormExists() const {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<TQRBWizardForm*>(widget)) return true;
        return false;
    }
};

TEST_F(WizardProgramBlock, SilentSwitchIsReadFromTheRawParameters) {
    struct Case {
        const char* name;
        std::vector<std::string> params;
        bool silent;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"/s:1", {"/s:1"}, true},
        {"-S:2 in upper case", {"/f:x", "-S:2"}, true},
        {"/s:0 opens the window", {"/s:0"}, false},
        {"/s: without a value", {"/s:"}, true},
        {"inside another switch's value", {"/f:/s:1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> params = c.params;
        params.insert(params.begin(), "prog");
        platform::win::SetParams(params);
        EXPECT_EQ(SilentSwitchGiven(), c.silent);
    }
}

TEST_F(WizardProgramBlock, SecondInstanceShowsTheBoxAndEndsWithZero) {
    ASSERT_TRUE(CheckSingleInstance());  // this process is the running wizard
    EXPECT_EQ(Run({}), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(boxes[0].text), kSecondInstance);
    EXPECT_EQ(Cp1251ToUtf8(boxes[0].caption), "Информация");
    EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Information);
    EXPECT_FALSE(WizardFormExists());
    // No configuration was made: no settings folder, no log.
    EXPECT_FALSE(fs::exists(SettingsDir()));
}

// A silent run nobody watches: no box, an event-log entry, and a code a
// calling script does not take for success.
TEST_F(WizardProgramBlock, RefusedSilentRunShowsNoBoxAndEndsWithItsOwnCode) {
    ASSERT_TRUE(CheckSingleInstance());
    EXPECT_EQ(Run({"/s:1", "/f:" + (tmp / "docs")}), kSecondSilentInstanceExit);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(events[0].message), kSecondInstance);
    EXPECT_EQ(Cp1251ToUtf8(events[0].source), "Тарвелика");
    EXPECT_FALSE(fs::exists(SettingsDir())) << "the work log was written";
    EXPECT_FALSE(WizardFormExists());
}

// An exception that reaches the message loop of the window run goes to the
// event log (id 33) and is then shown; the loop goes on.
TEST_F(WizardProgramBlock, ExceptionReachingTheLoopIsLoggedAndShown) {
    InstallWindowServices();
    bool later = false;
    platform::ui::PostToMainThread([] { throw platform::Exception(W("Сбой в окне")); });
    platform::ui::PostToMainThread([&] { later = true; });
    QCoreApplication::processEvents();
    platform::ui::SetExceptionBackstop(nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 33u);
    EXPECT_EQ(Cp1251ToUtf8(events[0].message), "Сбой в окне");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Error);
    EXPECT_EQ(Cp1251ToUtf8(boxes[0].text), "Сбой в окне");
    EXPECT_TRUE(later);
}

}  // namespace
