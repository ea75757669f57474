// The wizard on a machine without a GOST provider: only the critical error
// page, reached through the posted message, and one event-log entry.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "FormsTestUtil.h"
#include "platform/text/CodePage.h"
#include "wizard/QRBWizardDoc.h"

namespace {

using platform::text::Cp1251ToUtf8;

// Expects the suite built with VELT_FORMS_WITHOUT_GOST, whose main disables the provider before
// the application object exists.
class WizardFormNoProvider : public FormsTest {};

TEST_F(WizardFormNoProvider, OnlyTheCriticalPageWithoutBackAndNext) {
    MakeSettings();
    tmp.MakeDir("docs");
    // A folder is passed on the command line to show that it is not taken up: the selection is
    // still empty below.
    MakeForm({"/f:" + (tmp / "docs")});
    const std::string text = "Не установлено СКЗИ \"КриптоПро CSP\" или СКЗИ \"VipNet CSP\"";
    EXPECT_EQ(Cp1251ToUtf8(form->Document()->ErrorText), text);
    // The page change is only posted during set-up, so the form stays at page 0 until the queue is
    // run.
    EXPECT_EQ(form->Page(), 0) << "no page before the message arrives";
    EXPECT_EQ(form->Document()->Selection().Count(), 0);
    // ASSERT stops the test here, since events[0] would be out of range with no entry.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 31u);
    EXPECT_EQ(Cp1251ToUtf8(events[0].message), text);

    // Delivers the posted message; everything checked from here on depends on it.
    ProcessEvents();
    EXPECT_EQ(form->Page(), 101);
    EXPECT_TRUE(Child<QWidget>("PageErrorFrame")->isVisible());
    // isVisible is true only if the parents are shown as well. MakeForm has shown the form, so
    // false here really means a hidden frame.
    for (const char* frame : {"Page1Frame", "Page2Frame", "Page3Frame"})
        EXPECT_FALSE(Child<QWidget>(frame)->isVisible()) << frame;
    EXPECT_FALSE(Child<QPushButton>("btnBack")->isVisible());
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isVisible());
    EXPECT_TRUE(Child<QPushButton>("btnClose")->isVisible());
    EXPECT_TRUE(Child<QPushButton>("btnClose")->isEnabled());

    // The page's own caption (the lists of other pages have labels of that name too).
    QLabel* caption = Child<QWidget>("PageErrorFrame")->findChild<QLabel*>("labCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(U8(caption->text()), "Тарвелика");
    EXPECT_EQ(U8(Child<QGroupBox>("gbError")->title()), text);
    EXPECT_EQ(U8(Child<QLabel>("labErrCaption")->text()), text);
    EXPECT_EQ(U8(Child<QLabel>("labAdditionalMainText")->text()),
              "На этом компьютере не установлено средство криптографической защиты информации КриптоПро или "
              "VipNet CSP. ");
    EXPECT_EQ(U8(Child<QLabel>("LabAdditionalNextStep")->text()),
              "Продолжение работы мастера проверки ЭЦП невозможно. Нажмите кнопку \"Закрыть\" для закрытия "
              "приложения. Без установленного средства криптографической защиты информации Вы можете "
              "использовать функционал просмотра и печати документов.");
    // find returns npos when the line is absent, so the log may hold other lines around it.
    EXPECT_NE(LogText().find("Открыта страница c информацией о критической ошибке [" + text + "]"),
              std::string::npos);
    EXPECT_EQ(form->size(), QSize(750, 550));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace
