// The wizard's main form under the offscreen platform: its frame and bar, the
// page machine, the posted error messages, the status line of the root lists'
// dates, the work-log copy, the operator manual and the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "FormsTestUtil.h"
#include "TempFolder.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/CodePage.h"
#include "wizard/AboutFormUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"

namespace {

namespace fs = std::filesystem;
using platform::text::Cp1251ToUtf8;

// Captions are compared with their "&" mnemonic marks still in them, as in "&Проверить".
std::string Text(QLabel* label) { return U8(label->text()); }
std::string Text(QPushButton* button) { return U8(button->text()); }

class WizardForm : public FormsTest {};

TEST_F(WizardForm, FrameMenuAndButtonBarOfTheDesign) {
    MakeSettings();
    MakeForm();

    EXPECT_EQ(form->width(), 978);
    // The designed height is that of the area below the menu bar, so the bar's own height, which
    // depends on the style, is taken off first.
    EXPECT_EQ(form->height() - form->menuBar()->height(), 663);
    EXPECT_EQ(form->minimumSize(), QSize(750, 550));
    // Tahoma of height -11 as the Debian sans of similar width, 11 pixels high.
    EXPECT_EQ(form->font().pixelSize(), 11);
    // QFontInfo tells which font was really matched, whereas the form's font only repeats the
    // request; a missing font therefore shows up here and not in the pixel size.
    EXPECT_EQ(U8(QFontInfo(form->font()).family()), "DejaVu Sans Condensed") << "the font is not installed";
    EXPECT_EQ(U8(form->windowTitle()), Cp1251ToUtf8(config->ProductName) + " " +
                                           Cp1251ToUtf8(config->ProductVersion) + " (Мастер проверки ЭЦП)");

    // The menu: two items with their actions in order.
    const QList<QAction*> top = form->menuBar()->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(U8(top[0]->text()), "Файл");
    EXPECT_EQ(U8(top[1]->text()), "Справка");
    struct Item {
        int menu, index;
        const char* name;
        const char* caption;
        const char* hint;
    };
    // Menu and index are positions, so the order of the actions is checked along with their texts:
    // {1, 0} is the first action of the second menu.
    const Item items[] = {
        {0, 0, "actFileLog", "Журнал работы", "Сохранить журнал работы"},
        {0, 1, "actFileExit", "Закрыть", ""},
        {1, 0, "actHelpOpen", "Руководство пользователя", "Вызов справки-руководства пользователя"},
        {1, 1, "actHelpAbout", "О программе", "Справочная информация о программе"},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        const QList<QAction*> actions = top[item.menu]->menu()->actions();
        // A fatal check, because the lines below index the list; a short menu ends the test
        // instead of reading past its end.
        ASSERT_GT(actions.size(), item.index);
        EXPECT_EQ(actions[item.index]->objectName().toStdString(), item.name);
        EXPECT_EQ(U8(actions[item.index]->text()), item.caption);
        EXPECT_EQ(U8(actions[item.index]->statusTip()), item.hint);
    }
    EXPECT_EQ(Child<QAction>("actFileExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));

    // The button bar at the bottom, 41 pixels, with its parts from left to right.
    auto* bar = Child<QWidget>("panButtons");
    EXPECT_EQ(bar->height(), 41);
    // The point at y = height lies just under the bar's last row. Mapped to the form, it must be
    // the status bar's top edge, so no gap or overlap is left between the two.
    EXPECT_EQ(bar->mapTo(form.get(), QPoint(0, bar->height())).y(),
              form->height() - form->statusBar()->height());
    EXPECT_EQ(Text(Child<QLabel>("labLurnCertCaption")), "Подпись ЛУРН проверяется до:");
    EXPECT_EQ(Child<QLabel>("labLurnCert")->height(), 18);
    EXPECT_LE(Child<QLabel>("labLurnCert")->width(), 480);
    EXPECT_TRUE(Child<QLabel>("labLurnCert")->font().bold());
    EXPECT_EQ(Text(Child<QPushButton>("btnSaveLog")), "Журнал работы");
    EXPECT_FALSE(Child<QPushButton>("btnSaveLog")->icon().isNull());
    EXPECT_EQ(Text(Child<QPushButton>("btnClose")), "Закрыть");
    EXPECT_EQ(U8(Child<QPushButton>("btnNext")->statusTip()), "Перейти к следующему этапу");
    EXPECT_EQ(U8(Child<QPushButton>("btnBack")->statusTip()), "Перейти к предыдущему этапу");
    EXPECT_EQ(Child<QStatusBar>("sbHint"), form->statusBar());

    // Page 1: its frame alone, no Back, Next as "&Проверить"; the dates of the
    // root's list once the store is loaded.
    EXPECT_EQ(form->Page(), 1);
    EXPECT_TRUE(Child<QWidget>("Page1Frame")->isVisible());
    EXPECT_FALSE(Child<QWidget>("PageErrorFrame")->isVisible());
    EXPECT_FALSE(Child<QPushButton>("btnBack")->isVisible());
    EXPECT_EQ(Text(Child<QPushButton>("btnNext")), "&Проверить");
    EXPECT_EQ(Text(Child<QLabel>("labLurnCert")), "01.06.2024");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);

    // On page 2 every part of the bar shows, from left to right.
    form->btnNextClick();
    const char* order[] = {"btnSaveLog", "labLurnCertCaption", "labLurnCert", "btnBack", "btnNext", "btnClose"};
    // Holds the last pixel column of the previous part. Starting at -1 lets the first part begin
    // at x = 0. A part at x = 10 with a width of 20 ends at 29, so the next may start at 30 but
    // not at 29.
    int lastRight = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        auto* widget = Child<QWidget>(name);
        EXPECT_EQ(widget->parentWidget(), bar);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_GT(widget->x(), lastRight);
        lastRight = widget->x() + widget->width() - 1;
    }
    // QRect::right() is the last column inside the rectangle, hence the -1 on the bar's width. The
    // Close button must end exactly at the layout's right margin.
    EXPECT_EQ(Child<QWidget>("btnClose")->geometry().right(), bar->width() - 1 - bar->layout()->contentsMargins().right());
}

TEST_F(WizardForm, StatusLineShowsTheRootListDatesOrWhatIsMissing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> roots;
        std::vector<std::string> crls;
        const char* caption;
        Qt::GlobalColor colour;
        const char* hint;  // nullptr: not checked
    };
    // A root counts only with a list of its own: root_a.crl does not help Test CA 1. The caption
    // gives each date once and in ascending order, while the hint has a line for each root that
    // has a list. Test Root A comes first in the hint whichever way the two roots are configured,
    // even when its date is the later one.
    const Case cases[] = {
        {"no root configured", {}, {"root_a.crl", "ca1_current.crl"}, "Нет корневого сертификата", Qt::red, nullptr},
        {"root without a list", {{"0100", "Test CA 1"}}, {"root_a.crl"}, "Нет списка отозванных сертификатов",
         Qt::red, nullptr},
        {"root with its list",
         {{"0100", "Test CA 1"}},
         {"ca1_current.crl"},
         "01.06.2024",
         Qt::black,
         "Даты публикации списков отозванных сертификатов:\r\nTest CA 1: 01.06.2024"},
        {"two roots, lists of the same day: the date once",
         {{"0100", "Test CA 1"}, {"01", "Test Root A"}},
         {"ca1_current.crl", "root_a.crl"},
         "01.06.2024",
         Qt::black,
         "Даты публикации списков отозванных сертификатов:\r\nTest Root A: 01.06.2024;\r\nTest CA 1: 01.06.2024"},
        {"two roots, two days",
         {{"01", "Test Root A"}, {"0100", "Test CA 1"}},
         {"ca1_current.crl", "root_a_rev.crl"},
         "01.06.2024, 01.07.2024",
         Qt::black,
         "Даты публикации списков отозванных сертификатов:\r\nTest Root A: 01.07.2024;\r\nTest CA 1: 01.06.2024"},
        {"a root without a list is left out",
         {{"0100", "Test CA 1"}, {"01", "Test Root A"}},
         {"root_a.crl"},
         "01.06.2024",
         Qt::black,
         "Даты публикации списков отозванных сертификатов:\r\nTest Root A: 01.06.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old form goes before its settings are replaced, and the cache folder is deleted so
        // that nothing kept from an earlier row can supply a date to this one.
        form.reset();
        fs::remove_all(SettingsDir() + "CACHE");
        MakeSettings(c.roots, c.crls);
        MakeForm();
        auto* label = Child<QLabel>("labLurnCert");
        EXPECT_EQ(Text(label), c.caption);
        // WindowText is the palette role a label draws its text with, so this is the colour the
        // operator sees.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(c.colour));
        if (c.hint) {
            EXPECT_EQ(U8(label->toolTip()), c.hint);
        }
    }
}

TEST_F(WizardForm, NextAndBackFollowThePageTable) {
    MakeSettings();
    MakeForm();
    // The buttons' enabled state belongs to the pages; the form's handlers move.
    struct Step {
        const char* name;
        bool forward;  // btnNextClick, else btnBackClick
        int page, previous;
        const char* frame;
        bool backShown;
        const char* back;
        bool nextShown;
        const char* next;
    };
    // Each step starts on the page where the one before it ended, so the rows cannot be reordered.
    // The previous page is the one just left, not the lower number: going back from 3 to 2 gives
    // 3. A null caption belongs to a hidden button, whose text is not checked.
    const Step steps[] = {
        {"page 1 to 2", true, 2, 1, "Page2Frame", true, "< &Назад", true, "&Далее >"},
        {"page 2 to 3", true, 3, 2, "Page3Frame", true, "< &Назад", false, nullptr},
        {"back from 3 to 2", false, 2, 3, "Page2Frame", true, "< &Назад", true, "&Далее >"},
        {"back from 2 to 1", false, 1, 2, "Page1Frame", false, nullptr, true, "&Проверить"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The handlers are called directly because a click on a disabled button does nothing in
        // Qt.
        if (s.forward)
            form->btnNextClick();
        else
            form->btnBackClick();
        EXPECT_EQ(form->Page(), s.page);
        EXPECT_EQ(form->PreviousPage(), s.previous);
        for (const char* frame : {"Page1Frame", "Page2Frame", "Page3Frame", "PageErrorFrame"})
            EXPECT_EQ(Child<QWidget>(frame)->isVisible(), std::string(frame) == s.frame) << frame;
        EXPECT_EQ(Child<QPushButton>("btnBack")->isVisible(), s.backShown);
        if (s.back) {
            EXPECT_EQ(Text(Child<QPushButton>("btnBack")), s.back);
        }
        EXPECT_EQ(Child<QPushButton>("btnNext")->isVisible(), s.nextShown);
        if (s.next) {
            EXPECT_EQ(Text(Child<QPushButton>("btnNext")), s.next);
        }
    }
}

TEST_F(WizardForm, DocumentOfTheCommandLineOpensOnPageTwo) {
    MakeSettings();
    tmp.MakeDir("docs");
    tmp.MakeFile("docs/one.xml", "<x/>");
    struct Case {
        const char* name;
        std::string path;
        int page;
        bool inSelection, folder;
    };
    // An existing path, file or folder, enters the selection and opens page 2. A missing one is
    // dropped and the form stays on page 1 with nothing selected.
    const Case cases[] = {
        {"an existing folder", tmp / "docs", 2, true, true},
        {"an existing file", tmp / "docs/one.xml", 2, true, false},
        {"a folder relative to the current one", "docs", 2, true, true},
        {"a path that does not exist", tmp / "missing", 1, false, false},
    };
    // The relative row resolves "docs" against the current folder of the process, so the test
    // folder is made current for the loop and the former one is put back after it.
    const fs::path current = fs::current_path();
    fs::current_path(tmp.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        MakeForm({"/f:" + c.path});
        EXPECT_EQ(form->Page(), c.page);
        EXPECT_EQ(form->PreviousPage(), 1);
        const CStrArray& selection = form->Document()->Selection();
        // Fatal, since the entry at index 0 is read next and exists only for the rows that select
        // something.
        ASSERT_EQ(selection.Count(), c.inSelection ? 1 : 0);
        if (c.inSelection) {
            CQRBDocument* entry = CQRBWizardDoc::Entry(selection, 0);
            // The entry holds an absolute path even when the argument was relative: "docs" becomes
            // the test folder plus "/docs". The selection's own string must be the same path.
            EXPECT_EQ(entry->FullPath(), c.path[0] == '/' ? c.path : tmp / c.path);
            EXPECT_EQ(selection.GetString(0), entry->FullPath());
            EXPECT_EQ(entry->IsFolder(), c.folder);
        }
    }
    fs::current_path(current);
}

// A processing error reaches the form as a posted message: nothing changes
// until the page's own code has returned, then page 100 shows the document's
// error text, and "Начать заново" leads back to page 1.
TEST_F(WizardForm, PostedProcessingErrorShowsPage100AndStartAgainLeadsToPage1) {
    MakeSettings();
    MakeForm();
    // The text is set before the message is posted, since the error page takes it from the
    // document when the message is handled.
    form->Document()->ErrorText = W("Сбой проверки");
    TQRBWizardForm::PostMessage(config->Owner, TQRBWizardForm::kWmProcessingError);
    EXPECT_EQ(form->Page(), 1) << "handled at once instead of queued";
    ProcessEvents();

    EXPECT_EQ(form->Page(), 100);
    EXPECT_EQ(form->PreviousPage(), 1);
    EXPECT_TRUE(Child<QWidget>("PageErrorFrame")->isVisible());
    EXPECT_FALSE(Child<QWidget>("Page1Frame")->isVisible());
    auto* back = Child<QPushButton>("btnBack");
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(Text(back), "&Начать заново");
    // This caption is longer than the "< &Назад" the same button carries on other pages, so the
    // button has to widen with its text.
    EXPECT_GE(back->width(), back->sizeHint().width()) << "the caption is cut off";
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isVisible());
    EXPECT_EQ(U8(Child<QGroupBox>("gbError")->title()), "Ошибка обработки");
    EXPECT_EQ(Text(Child<QLabel>("labErrCaption")), "Ошибка обработки");
    EXPECT_EQ(Text(Child<QLabel>("labAdditionalMainText")), "Сбой проверки");
    EXPECT_EQ(Text(Child<QLabel>("LabAdditionalNextStep")),
              "Проверка завершена неуспешно. \r\nПроизошло некорректное завершение мастера проверки ЭЦП. Нажмите "
              "кнопку \"Закрыть\" для закрытия приложения либо \"Начать заново\" для проверки другого набора "
              "документов.");
    // The Latin "c" after "страница" is the system's own text.
    EXPECT_NE(LogText().find("Открыта страница c информацией об ошибке обработки [Сбой проверки]"),
              std::string::npos);
    // The error page's size under the form's minimum; only the system menu.
    EXPECT_EQ(form->size(), QSize(750, 550));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    // A real click, which works only because the page has enabled the button. The same btnBack
    // that steps back one page elsewhere restarts the wizard from here.
    back->click();
    EXPECT_EQ(form->Page(), 1);
    EXPECT_EQ(form->PreviousPage(), 100);
    EXPECT_TRUE(Child<QWidget>("Page1Frame")->isVisible());
    EXPECT_FALSE(Child<QWidget>("PageErrorFrame")->isVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Leaving the error page gives the window its maximize button back but does not restore the
    // larger size it had before.
    EXPECT_EQ(form->size(), QSize(750, 550)) << "the error page's size stays";
}

// A failed opening of the crypto layer ends on the critical page: the check of
// the command line's document is not started first.
TEST_F(WizardForm, FailedCryptoOpeningPostsTheCriticalErrorAndStartsNoCheck) {
    MakeSettings();
    tmp.MakeDir("docs");
    // The second argument makes the opening of the crypto layer fail with this message, which then
    // appears after the colon in the document's error text.
    MakeForm({"/f:" + (tmp / "docs")}, "no key container");

    const std::string text = "Проблема обращения к СКЗИ \"КриптоПро CSP\": no key container";
    EXPECT_EQ(Cp1251ToUtf8(form->Document()->ErrorText), text);
    // Page 0 is the state before any page has been shown. The error is already in the document and
    // in the event log here, but the page change still waits in the queue.
    EXPECT_EQ(form->Page(), 0) << "a page was shown before the critical error";
    EXPECT_EQ(form->Document()->Selection().Count(), 0) << "the command line's document was taken for a check";
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 33u);
    EXPECT_EQ(Cp1251ToUtf8(events[0].message), text);
    EXPECT_EQ(Cp1251ToUtf8(events[0].source), "Тарвелика");

    ProcessEvents();
    // Unlike page 100, this page offers neither Back nor Next, so the operator can only close the
    // wizard. The error text itself is the heading, where page 100 has a fixed one.
    EXPECT_EQ(form->Page(), 101);
    EXPECT_TRUE(Child<QWidget>("PageErrorFrame")->isVisible());
    EXPECT_FALSE(Child<QPushButton>("btnBack")->isVisible());
    EXPECT_FALSE(Child<QPushButton>("btnNext")->isVisible());
    EXPECT_EQ(U8(Child<QGroupBox>("gbError")->title()), text);
    EXPECT_EQ(Text(Child<QLabel>("labErrCaption")), text);
}

// The work log copied where the operator chooses; choosing the log itself
// leaves it as it is.
TEST_F(WizardForm, WorkLogCopyNeverDestroysTheLog) {
    MakeSettings();
    MakeForm();
    const std::string log = config->GetLogFileName();
    const std::string before = TempFolder::ReadFile(log);
    // With an empty log the comparisons below would pass even if the copy had wiped it.
    ASSERT_FALSE(before.empty());
    const fs::path logPath(log);
    // Content that differs from the log, so an overwrite that did not happen cannot go unnoticed.
    tmp.MakeFile("old.log", "older content");
    struct Case {
        const char* name;
        std::string target;
    };
    // The last row inserts ".." and the folder's own name, as "/x/logs/a.log" turned into
    // "/x/logs/../logs/a.log". The strings differ but the file is the same, so comparing the paths
    // as text is not enough to spare the log from being opened for writing over itself.
    const Case cases[] = {
        {"a new file", tmp / "copy.log"},
        {"an existing file is overwritten", tmp / "old.log"},
        {"the log itself", log},
        {"the log spelt another way",
         (logPath.parent_path() / ".." / logPath.parent_path().filename() / logPath.filename()).string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Choosing the log itself counts as success too, not as an error to report.
        EXPECT_TRUE(TQRBWizardForm::SaveWorkLogCopy(config.get(), c.target));
        EXPECT_EQ(TempFolder::ReadFile(c.target), before);
        EXPECT_EQ(TempFolder::ReadFile(log), before);
    }
}

TEST_F(WizardForm, WorkLogActionAsksForALogFileAndCopiesTheLog) {
    MakeSettings();
    MakeForm();
    const std::string before = TempFolder::ReadFile(config->GetLogFileName());

    // The button and the menu action are two ways to the same command; the cancelled run goes
    // through the button and the accepted one through the menu.
    dialogAnswer = std::nullopt;  // cancelled: nothing written
    Child<QPushButton>("btnSaveLog")->click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::ui::FileDialogKind::Save);
    EXPECT_EQ(Cp1251ToUtf8(dialogs[0].filter), "Файлы журнала|*.log");
    EXPECT_EQ(dialogs[0].defaultExt, "log");
    EXPECT_TRUE(dialogs[0].overwritePrompt);

    dialogAnswer = tmp / "saved";  // the default extension is added
    Child<QAction>("actFileLog")->trigger();
    // The copy equals the text read before either dialog, so neither the cancelled attempt nor the
    // accepted one may add a line to the log before the copy is made.
    EXPECT_EQ(TempFolder::ReadFile(tmp / "saved.log"), before);
    EXPECT_FALSE(fs::exists(tmp / "saved"));
}

TEST_F(WizardForm, OperatorManualIsOpenedByTheShellOrItsAbsenceReported) {
    MakeSettings();
    MakeForm();
    struct Case {
        const char* name;
        std::vector<const char*> files;  // in the workstation's folder
        const char* opened;              // nullptr: the error box
    };
    const Case cases[] = {
        {"both: the rtf first", {"Руководство оператора.rtf", "Руководство оператора.docx"}, "Руководство оператора.rtf"},
        {"only the docx", {"Руководство оператора.docx"}, "Руководство оператора.docx"},
        {"none", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference points into the array, so the subtraction gives the row's index: lomax_0,
        // lomax_1, lomax_2. A folder for each row keeps the manuals of one row from being found in
        // the next.
        const std::string folder = "lomax_" + std::to_string(&c - cases);
        tmp.MakeDir(folder);
        for (const char* file : c.files) tmp.MakeFile(folder + "/" + file, "manual");
        // The form already exists at this point, so the menu handler has to read the folder at
        // each call and not keep a value from its construction.
        config->CompanionDir = tmp / folder;
        started.clear();
        boxes.clear();
        Child<QAction>("actHelpOpen")->trigger();
        if (c.opened) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].program, "xdg-open");
            // The file is created under its UTF-8 name, while the argument carries the name in the
            // program's own code page, as W gives it.
            EXPECT_EQ(started[0].args, std::vector<std::string>{config->CompanionDir + "/" + W(c.opened)});
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(started.empty());
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Error);
            EXPECT_EQ(Cp1251ToUtf8(boxes[0].caption), "Ошибка");
            EXPECT_EQ(Cp1251ToUtf8(boxes[0].text), "Файл справки отсутствует. Переустановите приложение " +
                                                       Cp1251ToUtf8(config->ProductName));
            // The box belongs to the form, so it is modal over the wizard's window.
            EXPECT_EQ(boxes[0].owner, form.get());
        }
    }
}

TEST_F(WizardForm, AboutBoxShowsTitleAndVersionAndClosesWithOk) {
    MakeSettings();
    MakeForm();
    std::string title, version, caption;
    // The timer is set before the action because the trigger does not return until the box is
    // closed. The flag tells a box that was read from one that never appeared.
    bool seen = false;
    // Runs inside the modal loop of the box.
    QTimer::singleShot(0, [&] {
        auto* about = dynamic_cast<TAboutForm*>(QApplication::activeModalWidget());
        if (about == nullptr) return;
        seen = true;
        caption = U8(about->windowTitle());
        title = U8(about->findChild<QLabel*>("labSoftwareTitle")->text());
        version = U8(about->findChild<QLabel*>("labSoftwareVersion")->text());
        // Ends the modal loop; without this click the trigger below would wait forever.
        about->findChild<QPushButton*>("btnOK")->click();
    });
    Child<QAction>("actHelpAbout")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(caption, "О программе");
    EXPECT_EQ(title, Cp1251ToUtf8(config->ProductName));
    EXPECT_EQ(version, Cp1251ToUtf8(config->ProductVersion));
}

// The window's placement is kept under "Wizard" when the form goes and
// restored at the next start.
TEST_F(WizardForm, PlacementIsStoredAtTheEndAndRestoredAtTheNextStart) {
    MakeSettings();
    MakeForm();
    // Larger than the 750 by 550 minimum in both directions, so the form takes this size unclamped
    // and a restored size cannot be mistaken for the minimum.
    form->setGeometry(QRect(QPoint(20, 10), QSize(760, 560)));
    const QRect kept = form->geometry();
    // Destroying the form is what stores the placement, so the configuration must still be alive
    // here and is released only afterwards.
    form.reset();
    EXPECT_FALSE(config->ReadFormState("Wizard").empty());
    config.reset();

    // The settings are not made anew: the fresh configuration has to read the placement from what
    // the first run left on disk, not from memory.
    MakeForm();
    EXPECT_EQ(form->size(), kept.size());
    EXPECT_EQ(form->pos(), kept.topLeft());
}

TEST_F(WizardForm, CloseButtonClosesTheForm) {
    MakeSettings();
    MakeForm();
    // Without this check a form that never opened would pass the test.
    ASSERT_TRUE(form->isVisible());
    Child<QPushButton>("btnClose")->click();
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
