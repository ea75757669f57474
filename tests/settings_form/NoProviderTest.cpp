// Without a GOST provider the form warns under grid 1 and every setting stays
// editable and is saved.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "FormTestUtil.h"
#include "TestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"

namespace {

class SettingsNoProviderTest : public SettingsFormFixture {};

TEST_F(SettingsNoProviderTest, TheWarningIsShownAndTheSettingsStayEditable) {
    WriteIni("[ZQ]\r\nVersion=11\r\nStandAloneOperation=0\r\n");
    MakeForm();
    auto* warning = form->findChild<QLabel*>("labCSPError");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->parentWidget()->objectName().toStdString(), "tsCheckSignModule");
    // Under the grid, across the page.
    EXPECT_GE(warning->y(), form->Grid1()->geometry().bottom());
    EXPECT_EQ(warning->height(), 16);
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(warning->font().bold());

    Grid1().ClickValue(W("Автономная работа"));
    auto* box = qobject_cast<QComboBox*>(driver.Editor());
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(0);
    Click("btnSave");
    ASSERT_TRUE(escaped.empty());
    auto after = Make();
    EXPECT_TRUE(after->StandAloneOperation);
}

}  // namespace
