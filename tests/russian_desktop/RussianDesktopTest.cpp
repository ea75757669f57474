// A window program under ru_RU.UTF-8: the buttons only the toolkit labels
// read Russian (the property frame's, the print dialog's), and decimal text
// converts with a comma or a point while the C library's number conversions
// stay those of the "C" locale.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "CupsServer.h"
#include "Velt.Sys.Rtl/Variant.h"
#include "platform/com/PropertyFrame.h"
#include "platform/ui/PrintDialog.h"

namespace {

// Button labels can carry "&" to mark a shortcut letter. The text is taken by value, so stripping
// it leaves the caller's string unchanged.
QString Plain(QString text) { return text.remove('&'); }

TEST(RussianDesktop, ThePropertyFramesButtonsReadRussian) {
    platform::com::ControlIdentity identity{};
    identity.typeName = "Tavra 1.19";
    identity.pageCaption = "General";
    identity.pageText = "TODO: Place controls to manipulate properties of Tavra Control on this dialog.";
    platform::com::PropertyPageObject page(identity);
    auto* frame = static_cast<QWidget*>(platform::com::OpenPropertyFrame(nullptr, identity.typeName, {&page}));
    // The frame is used through this pointer below, so the test has to stop if none was opened.
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* name;
        const char* text;
    };
    // Buttons are looked up by object name, which does not change with the language as the label
    // does.
    for (const Case& c : {Case{"btnApply", "Применить"}, Case{"btnCancel", "Отмена"}}) {
        SCOPED_TRACE(c.name);
        auto* button = frame->findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Plain(button->text()).toStdString(), c.text);
    }
    frame->close();  // deletes itself
}

TEST(RussianDesktop, ThePrintDialogsButtonsReadRussian) {
    CupsServer server;
    ASSERT_TRUE(server.Ready()) << server.Log();
    ASSERT_TRUE(server.AddQueue("office", true)) << server.Log();
    QString print, cancel;
    bool shown = false;
    // Queued before the dialog opens, because ChoosePrinter does not return until the dialog is
    // closed. The callback then runs inside the dialog's own event loop, while the captured locals
    // are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // With no print dialog active, "shown" stays false and the check after the call reports
        // it.
        if (!dialog) return;
        shown = true;
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) {
                // Buttons are told apart by role, since the label is the thing being tested.
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) print = Plain(button->text());
                if (box->buttonRole(button) == QDialogButtonBox::RejectRole) cancel = Plain(button->text());
            }
        // Ends the modal loop. Without it ChoosePrinter would go on waiting, and the cancelled
        // result expected below comes from here.
        dialog->reject();
    });
    platform::ui::ChosenPrinter chosen;
    EXPECT_EQ(platform::ui::ChoosePrinter(nullptr, chosen), platform::ui::PrinterChoice::kCancelled);
    EXPECT_TRUE(shown);
    EXPECT_EQ(cancel.toStdString(), "Отмена");
    EXPECT_EQ(print.toStdString(), "Печать");
}

TEST(RussianDesktop, DecimalTextConvertsWithACommaOrAPoint) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    // An empty number means the text is refused. Spaces around the number, a sign and an exponent
    // are accepted: "2,5e-1" is 0.25. A second separator, a trailing letter or a double sign makes
    // the whole text invalid, with no partial result.
    const Case cases[] = {
        {"1,5", 1.5},      {"1.5", 1.5},  {" -2,25 ", -2.25}, {"+0.5", 0.5}, {"1e3", 1000.0},
        {"2,5e-1", 0.25},  {"1.5.5", {}}, {"1,5,5", {}},     {"1.5x", {}},  {"+-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToNumber(c.text), c.number);
    }
    // The variant's comparisons read text the same way.
    EXPECT_TRUE(Variant("2.0") == Variant(2));
    EXPECT_TRUE(Variant("2,0") == Variant(2));
    // Against a boolean, any non-zero number in the text should count as true; 0.5 is neither 1
    // nor -1.
    EXPECT_TRUE(Variant("0.5") == Variant(true));
    EXPECT_TRUE(Variant("0,0") == Variant(false));
}

TEST(RussianDesktop, TheCLibraryKeepsItsNumberFormatAndTakesTheRestFromTheUser) {
    // A null locale name only asks for the current setting and changes nothing.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(numeric, nullptr);
    EXPECT_STREQ(numeric, "C");
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(std::string(messages).rfind("ru_RU", 0), 0u) << messages;  // system texts stay Russian
    // With Russian number rules the C library would stop at the point and return 1, and the
    // formatted text below would read "2,50".
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 2.5);
    EXPECT_STREQ(text, "2.50");
}

}  // namespace
