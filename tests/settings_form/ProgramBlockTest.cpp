// The settings program's block in-process: the product-line name as the
// application's title, the form shown until it is closed, the start and end in
// the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <string>

#include "TempFolder.h"
#include "TestUtil.h"
#include "config/ConfigTestUtil.h"
#include "platform/ui/Application.h"
#include "settings/MainFormUnit.h"
#include "settings/SettingsProgram.h"

namespace {

class SettingsProgramTest : public ConfigTest {
protected:
    // The program installs its application-wide handler; the other tests have their own.
    void TearDown() override {
        platform::ui::SetExceptionBackstop(nullptr);
        ConfigTest::TearDown();
    }
};

TEST_F(SettingsProgramTest, RunsTheFormUntilItIsClosed) {
    WriteIni("[ZQ]\r\nVersion=11\r\n");
    bool formShown = false;
    // Once the loop runs: note the form and close it, which ends the program.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != "MainForm" || !widget->isVisible()) continue;
            formShown = true;
            widget->close();
        }
    });
    char name[] = "VeltZQSettings";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunSettingsProgram(1, argv), 0);
    EXPECT_TRUE(formShown);
    EXPECT_EQ(QApplication::applicationName().toStdString(), "Тарвелика");
    const auto config = Make();
    const std::string log = U(TempFolder::ReadFile(config->GetLogFileName()));
    EXPECT_NE(log.find("(модуль настройки ЭЦП) запущено"), std::string::npos);
    EXPECT_NE(log.find("(модуль настройки) завершено"), std::string::npos);
}

}  // namespace
