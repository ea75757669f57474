// The property grid: options and their lookups, the display texts and hints,
// and every editor kind driven as a user drives it.
#include <gtest/gtest.h>

#include <QImage>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "GridTestUtil.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/ui/UiText.h"
#include "settings/VTPropertyEditors.h"

namespace {

// Captions of the fixture's options, one of each kind.
const std::string kCat = W("Общие");
const std::string kText = W("Текст");
const std::string kList = W("Список");
const std::string kBrowse = W("Папка");
const std::string kToggle = W("Флаг");
const std::string kSelectDir = W("Выбор папки");
const std::string kFile = W("Файл");
// Added with the kind 42, which has no editor of its own; the editor cases expect it to be edited
// as plain text.
const std::string kOther = W("Другой");

// Every test starts with one category of seven options, and the table tests call MakeGrid again
// for each case so that no edit carries over. The lambdas in the tables take the fixture as a
// parameter and reach driver, grid and Type through it.
class SettingsGridTest : public ::testing::Test {
public:  // the case tables drive the fixture
    void SetUp() override { MakeGrid(); }

    void MakeGrid() {
        // The driver lets go of the old grid first, because replacing the page on the next line
        // destroys that grid along with it.
        driver.grid = nullptr;
        page = std::make_unique<QWidget>();
        page->resize(760, 300);
        // The page is the Qt parent and deletes the grid, so the raw pointer is valid only as long
        // as this page lives.
        grid = new CVTPropertyTree(page.get());
        driver.grid = grid;
        // Later tests rely on this order: kText is the first option, kBrowse comes right after
        // kList, and an option added to this category by a test gets row 7.
        grid->AddOption(kCat, kVTText, Variant(W("старое")), kText);
        // The value 2 is set before any choice exists. The choices are added afterwards, and the
        // value then shows as "Два".
        grid->AddOption(kCat, kVTList, Variant(2), kList);
        grid->AddChoice(kList, Variant(1), W("Один"));
        grid->AddChoice(kList, Variant(2), W("Два"));
        grid->AddChoice(kList, Variant(3), W("Три"));
        grid->AddOption(kCat, kVTBrowseDir, Variant(std::string("/old/")), kBrowse);
        grid->AddOption(kCat, kVTToggle, Variant(true), kToggle);
        grid->AddOption(kCat, kVTSelectDir, Variant(std::string("/a/")), kSelectDir);
        grid->AddOption(kCat, kVTFileName, Variant(std::string("f.txt")), kFile);
        grid->AddOption(kCat, 42, Variant(std::string("x")), kOther);
        // Rows under a collapsed category take up no space in the view, so they could be neither
        // clicked nor measured.
        grid->expandAll();
        // The window is shown and made active, and the pending events are handled, so that focus
        // and key presses reach the grid and its editors.
        page->show();
        QApplication::setActiveWindow(page.get());
        GridDriver::Process();
    }

    // Replaces the content of the open edit box without committing it; the caller ends the edit
    // with Enter, with Esc or from outside.
    void Type(const char* utf8) {
        auto* edit = qobject_cast<QLineEdit*>(driver.Editor());
        // This ASSERT leaves Type alone, so after such a failure the calling test carries on with
        // nothing typed.
        ASSERT_NE(edit, nullptr);
        // With the old text selected, the first character typed replaces it.
        edit->selectAll();
        // Typed character by character, as the keyboard delivers Cyrillic text.
        for (const QChar ch : QString::fromUtf8(utf8)) {
            // The key code is 0 and the character travels in the event's text, so no key code is
            // needed for Cyrillic letters.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            // sendEvent delivers the event before it returns, so an event on the stack is fine
            // here.
            QApplication::sendEvent(edit, &press);
        }
    }

    // Members are destroyed in reverse order, so the page and its grid go before the driver.
    GridDriver driver;
    std::unique_ptr<QWidget> page;
    CVTPropertyTree* grid = nullptr;
};

// ---- Lookups, display texts, hints --------------------------------------------------------

TEST_F(SettingsGridTest, UnknownCaptionsRaiseTheirTextsAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const std::string missing = W("Нет такой");
    const Case cases[] = {
        {.name = "get", .call = [&] { grid->GetValue(missing); },
         .message = "Параметр [Нет такой] для получения значения не найден!"},
        {.name = "set", .call = [&] { grid->SetValue(missing, Variant(1)); },
         .message = "Параметр [Нет такой] для установки значения не найден!"},
        {.name = "hint", .call = [&] { grid->SetOptionHint(missing, "h"); },
         .message = "Параметр [Нет такой] для установки значения подсказки не найден!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reaching this line means the call did not throw, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(U(ExceptionMessage(e)), c.message);
        }
    }
    // A failed SetValue or SetOptionHint must not create the option it did not find: there is
    // still one category, and a known option keeps its value.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->GetValue(kText), Variant(W("старое")));
}

TEST_F(SettingsGridTest, CategoriesAreMatchedExactlyAndOptionsKeepTheirOrder) {
    grid->AddOption(kCat, kVTText, Variant(std::string("1")), "A");
    // This name differs from kCat in the case of its first letter only, and that is enough to open
    // a second category.
    grid->AddOption(W("общие"), kVTText, Variant(std::string("2")), "B");
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), "Общие");
    EXPECT_EQ(model->index(1, 0).data().toString().toStdString(), "общие");
    const QModelIndex first = model->index(0, 0);
    // Seven options come from MakeGrid, and "A" is the eighth, in row 7; "B" went to the other
    // category.
    ASSERT_EQ(model->rowCount(first), 8);
    EXPECT_EQ(model->index(0, 0, first).data().toString().toStdString(), "Текст");
    EXPECT_EQ(model->index(7, 0, first).data().toString().toStdString(), "A");
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 1);
    // Categories show no value and are never edited.
    EXPECT_EQ(model->index(0, 1).data().toString().toStdString(), "");
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(SettingsGridTest, DisplayTextsOfChoicesBooleansAndPlainValues) {
    struct Case {
        const char* name;
        std::string caption;
        Variant value;
        const char* shown;
    };
    // A choice is found by its value whether that is held as a number or as text, so "1" shows
    // "Один". A value without a choice shows as itself, here "7". Booleans read "Да" or "Нет" in a
    // text option as well as in a toggle.
    const Case cases[] = {
        {.name = "choice by number", .caption = kList, .value = Variant(3), .shown = "Три"},
        {.name = "choice held as text", .caption = kList, .value = Variant(std::string("1")), .shown = "Один"},
        {.name = "value not among the choices", .caption = kList, .value = Variant(7), .shown = "7"},
        {.name = "Boolean true", .caption = kToggle, .value = Variant(true), .shown = "Да"},
        {.name = "Boolean false", .caption = kToggle, .value = Variant(false), .shown = "Нет"},
        {.name = "Boolean in a text option", .caption = kText, .value = Variant(false), .shown = "Нет"},
        {.name = "number in a text option", .caption = kText, .value = Variant(12), .shown = "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(grid->SetValue(c.caption, c.value));
        EXPECT_EQ(driver.Shown(c.caption), c.shown);
    }
    EXPECT_EQ(U(grid->GetChoiceCaption(kList, Variant(std::string("2")))), "Два");
    // An unknown caption gives back the text of the value here, while GetValue and SetValue throw
    // for one.
    EXPECT_EQ(grid->GetChoiceCaption(W("Без выбора"), Variant(5)), "5");
    CVarArray choices;
    // The entry put in beforehand must disappear: a count of three below shows that GetChoices
    // replaces the content of the array instead of adding to it.
    choices.AddValue("stale", Variant(0));
    grid->GetChoices(kList, &choices);
    ASSERT_EQ(choices.Count(), 3);
    EXPECT_EQ(U(choices.GetString(2)), "Три");
    EXPECT_EQ(choices.GetValue(2), Variant(3));
    // An option without choices still empties the array, so the three entries of kList do not
    // remain.
    grid->GetChoices(kText, &choices);
    EXPECT_EQ(choices.Count(), 0);
}

TEST_F(SettingsGridTest, HintsOfCategoriesOptionsAndValues) {
    grid->SetOptionHint(kList, W("Подсказка"));
    const QModelIndex option = grid->OptionIndex(kList);
    // Column 0 of an option gives its caption followed by the hint, the parent index gives the
    // category, and column 1 gives the value. The value appears as its display text, "Два" and not
    // 2.
    EXPECT_EQ(U(grid->DoGetHint(option, 0)), "Опция:\r\n Список. Подсказка");
    EXPECT_EQ(U(grid->DoGetHint(option.parent(), 0)), "Категория:\r\n Общие");
    EXPECT_EQ(U(grid->DoGetHint(option, 1)), "Значение:\r\n Два");
    // The tooltip carries the same text as DoGetHint, with each "\r\n" turned into "\n".
    EXPECT_EQ(grid->model()->data(option, Qt::ToolTipRole).toString().toStdString(),
              "Опция:\n Список. Подсказка");
}

// ---- Editors ----------------------------------------------------------------------------------

TEST_F(SettingsGridTest, EveryEditorKindEditsItsProperty) {
    struct Case {
        const char* name;
        std::string caption;
        std::function<void(SettingsGridTest&)> edit;
        Variant expected;
        const char* shown;
    };
    // Expected holds the type as well as the value: the list commits the string "3" although its
    // choices were added as numbers, while the toggle stays Boolean.
    const Case cases[] = {
        {.name = "text typed, Enter",
         .caption = kText,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kText);
             t.Type("новое");
             t.driver.EditorKey(Qt::Key_Return);
         },
         .expected = Variant(W("новое")),
         .shown = "новое"},
        {.name = "text typed, Shift+Enter",
         .caption = kText,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kText);
             t.Type("иное");
             // Shift+Enter commits just as Enter does.
             t.driver.EditorKey(Qt::Key_Return, Qt::ShiftModifier);
         },
         .expected = Variant(W("иное")),
         .shown = "иное"},
        {.name = "unknown kind edits as text, started by F2",
         .caption = kOther,
         .edit = [](SettingsGridTest& t) {
             // The row is focused without a click on its value, so F2 is what opens the editor.
             t.driver.Focus(kOther);
             t.driver.Key(Qt::Key_F2);
             t.Type("y");
             // Key_Enter is the Enter of the numeric keypad, a different key code from Key_Return;
             // both commit.
             t.driver.EditorKey(Qt::Key_Enter);
         },
         .expected = Variant(std::string("y")),
         .shown = "y"},
        {.name = "list: third choice, held as text",
         .caption = kList,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kList);
             auto* box = qobject_cast<QComboBox*>(t.driver.Editor());
             // An ASSERT in the lambda leaves the lambda alone; the checks after c.edit still run
             // and report the value that was not changed.
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->count(), 3);
             // The editor opens on the choice that matches the current value: 2 is the second
             // choice, so its index is 1.
             EXPECT_EQ(box->currentIndex(), 1);
             box->setCurrentIndex(2);
             t.driver.EditorKey(Qt::Key_Return);
         },
         .expected = Variant(std::string("3")),
         .shown = "Три"},
        {.name = "folder chosen through the button",
         .caption = kBrowse,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kBrowse);
             auto* button = qobject_cast<QPushButton*>(t.driver.Editor());
             ASSERT_NE(button, nullptr);
             t.driver.dialogAnswer = W("/новая/");
             QTest::mouseClick(button, Qt::LeftButton);
             GridDriver::Process();
         },
         .expected = Variant(W("/новая/")),
         .shown = "/новая/"},
        {.name = "toggle flips at once",
         .caption = kToggle,
         .edit = [](SettingsGridTest& t) { t.driver.ClickValue(kToggle); },
         .expected = Variant(false),
         .shown = "Нет"},
        {.name = "folder dialog at once",
         .caption = kSelectDir,
         .edit = [](SettingsGridTest& t) {
             // Clicking this kind of option opens the dialog at once, so the answer has to be
             // ready before ClickValue and not before a later button click.
             t.driver.dialogAnswer = std::string("/chosen/");
             t.driver.ClickValue(kSelectDir);
         },
         .expected = Variant(std::string("/chosen/")),
         .shown = "/chosen/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid();
        // Without an answer a dialog counts as cancelled, so a case that expects a new folder must
        // set its own.
        driver.dialogAnswer.reset();
        c.edit(*this);
        // However the edit was carried out, with an editor, a dialog or a plain toggle, none may
        // be left running.
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetValue(c.caption), c.expected);
        // The type is compared separately because Variants of different types can be equal: the
        // text committed by a list equals the number 2 further below.
        EXPECT_EQ(grid->GetValue(c.caption).GetType(), c.expected.GetType());
        EXPECT_EQ(driver.Shown(c.caption), c.shown);
    }
}

TEST_F(SettingsGridTest, EditsThatKeepTheValue) {
    struct Case {
        const char* name;
        std::string caption;
        std::function<void(SettingsGridTest&)> edit;
        // A cancelled dialog still counts as shown, which tells a cancelled edit from one that
        // never started.
        bool dialogShown;
    };
    const Case cases[] = {
        {.name = "Esc in the edit box",
         .caption = kText,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kText);
             t.Type("забыть");
             t.driver.EditorKey(Qt::Key_Escape);
         },
         .dialogShown = false},
        {.name = "folder dialog of the button cancelled",
         .caption = kBrowse,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kBrowse);
             // The loop has cleared dialogAnswer, so the dialog opened by this click is cancelled.
             QTest::mouseClick(t.driver.Editor(), Qt::LeftButton);
             GridDriver::Process();
         },
         .dialogShown = true},
        {.name = "immediate folder dialog cancelled",
         .caption = kSelectDir,
         .edit = [](SettingsGridTest& t) { t.driver.ClickValue(kSelectDir); },
         .dialogShown = true},
        {.name = "file name opens nothing",
         .caption = kFile,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickValue(kFile);
             EXPECT_EQ(t.driver.Editor(), nullptr);
         },
         .dialogShown = false},
        {.name = "click on the caption only focuses",
         .caption = kText,
         .edit = [](SettingsGridTest& t) {
             t.driver.ClickCaption(kText);
             EXPECT_EQ(t.driver.Editor(), nullptr);
             EXPECT_EQ(t.grid->FocusedPropertyNode()->Name, kText);
         },
         .dialogShown = false},
        {.name = "F2 on a category opens nothing",
         .caption = kText,
         .edit = [](SettingsGridTest& t) {
             // A category row has no property to edit, so neither F2 nor Return may open an editor
             // on it.
             t.grid->setCurrentIndex(t.grid->model()->index(0, 0));
             t.driver.Key(Qt::Key_F2);
             t.driver.Key(Qt::Key_Return);
             EXPECT_EQ(t.driver.Editor(), nullptr);
         },
         .dialogShown = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid();
        driver.dialogs.clear();
        driver.dialogAnswer.reset();
        // The value is taken from the new grid before the edit, so the table needs no column for
        // expected values.
        const Variant before = grid->GetValue(c.caption);
        c.edit(*this);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetValue(c.caption), before);
        EXPECT_EQ(driver.dialogs.size(), c.dialogShown ? 1u : 0u);
    }
}

TEST_F(SettingsGridTest, FolderButtonShowsTheValueHeldWhenTheEditBeganAndTitlesItsDialog) {
    driver.ClickValue(kBrowse);
    auto* button = qobject_cast<QPushButton*>(driver.Editor());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "...");
    EXPECT_EQ(button->toolTip().toStdString(), "Выбрать папку: [Сейчас: /old/]");
    EXPECT_EQ(button->width(), 40);
    // The button is 40 wide and starts 50 before the right edge of the grid, which leaves 10
    // pixels free beside it.
    EXPECT_EQ(button->x(), grid->width() - 50);
    EXPECT_EQ(button->y(), grid->visualRect(driver.Row(kBrowse).siblingAtColumn(1)).y());

    driver.dialogAnswer = std::string("/x/");
    QTest::mouseClick(button, Qt::LeftButton);
    GridDriver::Process();
    ASSERT_EQ(driver.dialogs.size(), 1u);
    EXPECT_EQ(U(driver.dialogs[0].title), "Выберите каталог (Папка)");
    // The dialog starts in the folder the option holds, not in the answer it is about to return.
    EXPECT_EQ(driver.dialogs[0].initialPath, "/old/");
    EXPECT_EQ(driver.dialogs[0].kind, platform::ui::FileDialogKind::Folder);

    // The first dialog is removed from the record so that the count and index 0 below refer to the
    // second one.
    driver.dialogs.clear();
    driver.ClickValue(kSelectDir);
    ASSERT_EQ(driver.dialogs.size(), 1u);
    // The kind that opens its dialog at once leaves the option's caption out of the title.
    EXPECT_EQ(U(driver.dialogs[0].title), "Выберите каталог");
    EXPECT_EQ(driver.dialogs[0].initialPath, "/a/");
}

// The folder button's "..." reads at a glance: the caption in the button-shadow
// colour (160, 160, 160) at the grid's font size, on a button as tall as its row.
TEST_F(SettingsGridTest, FolderButtonCaptionReadsAtAGlance) {
    // The font is set on the page and reaches the grid by inheritance, so the button is compared
    // with the grid's font and not with a fixed size.
    page->setFont(platform::ui::DesignFont("Tahoma", -11));
    GridDriver::Process();
    driver.ClickValue(kBrowse);
    auto* button = qobject_cast<QPushButton*>(driver.Editor());
    ASSERT_NE(button, nullptr);
    GridDriver::Process();
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(160, 160, 160));
    EXPECT_EQ(QFontInfo(button->font()).pixelSize(), QFontInfo(grid->font()).pixelSize());
    const QRect row = grid->visualRect(driver.Row(kBrowse));
    EXPECT_EQ(button->y(), row.y());
    EXPECT_EQ(button->height(), row.height());
    // The dots: solid in the caption's colour, across the middle of the face.
    const QImage image = button->grab().toImage();
    // The starting values mean "nothing found". Their sum is the image height minus 1, which would
    // satisfy the centring check below, so it is the dot count that catches a face without dots.
    int dots = 0, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == QColor(160, 160, 160)) {
                ++dots;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(dots, 3 * 2 * 2) << "three dots of at least two by two pixels";
    // The sum of the top and bottom rows is twice their centre, which avoids halves. On a face 18
    // high, dots in rows 8 and 9 give 17 - 17 = 0; a difference of 1 means half a pixel off
    // centre.
    EXPECT_LE(std::abs((top + bottom) - (image.height() - 1)), 1) << top << ".." << bottom;
}

// Long folder paths are cut in the middle: two folders that differ only in
// their last part look different, and the value's hint holds the whole path.
TEST_F(SettingsGridTest, LongPathsAreCutInTheMiddleWithTheWholePathAsHint) {
    // Both paths share this long beginning and differ in their last folder, so cutting them at the
    // end would make the two cells look the same.
    const std::string stem = W("/home/operator/Документы/Обмен с ЛУРН/входящие/2024/проверенные документы/");
    const std::string first = stem + W("подлинные/"), second = stem + W("неподлинные/");
    grid->AddOption(kCat, kVTBrowseDir, Variant(first), W("Подлинные"));
    grid->AddOption(kCat, kVTBrowseDir, Variant(second), W("Неподлинные"));
    grid->expandAll();
    // The focus goes to another row so that a focus highlight on one path cannot account for a
    // difference between the two images.
    driver.Focus(kText);
    GridDriver::Process();
    const QModelIndex a = driver.Row(W("Подлинные")).siblingAtColumn(1);
    const QModelIndex b = driver.Row(W("Неподлинные")).siblingAtColumn(1);
    // The test proves something only if the path does not fit, so the column must be narrower than
    // the text.
    ASSERT_LT(grid->visualRect(a).width(), QFontMetrics(grid->font()).horizontalAdvance(a.data().toString()));
    const QImage image = grid->viewport()->grab().toImage();
    EXPECT_NE(image.copy(grid->visualRect(a)), image.copy(grid->visualRect(b))) << "the paths' ends are cut off alike";
    EXPECT_NE(a.data(Qt::ToolTipRole).toString().indexOf(QString::fromStdString(U(first))), -1);
    EXPECT_NE(b.data(Qt::ToolTipRole).toString().indexOf(QString::fromStdString(U(second))), -1);
}

TEST_F(SettingsGridTest, UpAndDownInAClosedListCommitAndMoveToTheNeighbourRow) {
    driver.ClickValue(kList);
    auto* box = qobject_cast<QComboBox*>(driver.Editor());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(grid->EditLink() != nullptr);
    // The list is closed, so Down is taken by the grid: it ends the edit and moves the focus, and
    // the selected choice stays as it was.
    driver.EditorKey(Qt::Key_Down);
    EXPECT_FALSE(grid->IsEditing());
    // The value is committed as text; the focus is on the next option.
    EXPECT_EQ(grid->GetValue(kList).GetType(), Variant::Type::String);
    // The type is String by now, yet the value still equals the number 2, because the choice
    // itself did not change.
    EXPECT_EQ(grid->GetValue(kList), Variant(2));
    ASSERT_NE(grid->FocusedPropertyNode(), nullptr);
    EXPECT_EQ(grid->FocusedPropertyNode()->Name, kBrowse);
}

TEST_F(SettingsGridTest, DownInAnOpenListMovesTheListSelectionOnly) {
    driver.ClickValue(kList);
    auto* box = qobject_cast<QComboBox*>(driver.Editor());
    ASSERT_NE(box, nullptr);
    box->showPopup();
    GridDriver::Process();
    // AllowArrowKeys belongs to the list's own edit link, so the general link has to be cast
    // before it can be asked.
    auto* link = dynamic_cast<CVTCustomEditorCombobox*>(grid->EditLink().get());
    ASSERT_NE(link, nullptr);
    // While the list is open its arrow keys must not end the edit, so the link refuses to hand
    // them to the grid.
    EXPECT_FALSE(link->AllowArrowKeys());
    // The key goes to the view of the open list, since that is what receives the keyboard while it
    // is showing.
    QTest::keyClick(box->view(), Qt::Key_Down);
    GridDriver::Process();
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->FocusedPropertyNode()->Name, kList);
    box->hidePopup();
    GridDriver::Process();
    // Closing the list gives the arrow keys back to the grid without ending the edit.
    EXPECT_TRUE(link->AllowArrowKeys());
}

TEST_F(SettingsGridTest, DeleteOnAFolderAsksBeforeClearing) {
    struct Case {
        const char* name;
        std::string focus;  // empty: no row focused
        bool answer;
        size_t questions;
        const char* remaining;
    };
    // The last two cases would answer Yes, so a question asked by mistake would also show up as a
    // cleared value.
    const Case cases[] = {
        {.name = "answered No", .focus = kBrowse, .answer = false, .questions = 1, .remaining = "/old/"},
        {.name = "answered Yes", .focus = kBrowse, .answer = true, .questions = 1, .remaining = ""},
        {.name = "not a folder option", .focus = kText, .answer = true, .questions = 0, .remaining = "/old/"},
        {.name = "no row focused", .focus = "", .answer = true, .questions = 0, .remaining = "/old/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid();
        driver.boxes.clear();
        driver.questionAnswer = c.answer;
        if (!c.focus.empty()) driver.Focus(c.focus);
        else grid->setCurrentIndex(QModelIndex());
        driver.Key(Qt::Key_Delete);
        // The count is asserted because the box is read by index below.
        ASSERT_EQ(driver.boxes.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(U(driver.boxes[0].text), "Очистить значение в поле?");
            EXPECT_EQ(driver.boxes[0].kind, platform::ui::BoxKind::Question);
        }
        // The folder option is checked whichever row had the focus, which shows that Delete on
        // another row does not clear it.
        EXPECT_EQ(grid->GetValue(kBrowse).ToString(), c.remaining);
    }
}

TEST_F(SettingsGridTest, EndingAndCancellingARunningEditFromOutside) {
    driver.ClickValue(kText);
    Type("снаружи");
    // Ending from outside commits the text as Enter would, with no key sent to the editor.
    grid->EndEditNode();
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(U(grid->GetValue(kText).ToString()), "снаружи");

    driver.ClickValue(kText);
    Type("отменить");
    // The message is posted and not handled on the spot, so an editor can ask for its own
    // cancellation while its code is still running.
    grid->PostMessage(CVTPropertyTree::kWmCancelEdit);
    EXPECT_TRUE(grid->IsEditing());  // handled after the caller returned
    GridDriver::Process();
    EXPECT_FALSE(grid->IsEditing());
    // "отменить" is dropped and the text committed before it remains.
    EXPECT_EQ(U(grid->GetValue(kText).ToString()), "снаружи");

    // Nothing runs: both are harmless.
    grid->EndEditNode();
    grid->CancelEditNode();
    EXPECT_EQ(U(grid->GetValue(kText).ToString()), "снаружи");
}

}  // namespace

namespace {

TEST_F(SettingsGridTest, CategoryRowsAreFilledGreyAndOptionRowsKeepTheGridsColours) {
    // The focused row may be painted in a highlight colour, which would spoil the samples of the
    // two rows compared here.
    driver.Focus(kFile);  // neither row below is the focused one
    GridDriver::Process();
    const QImage image = grid->viewport()->grab().toImage();
    const QModelIndex category = grid->model()->index(0, 0);
    const QModelIndex option = driver.Row(kText);
    // Points of the value column right of any text.
    const auto sample = [&](const QModelIndex& row) {
        const QRect cell = grid->visualRect(row.siblingAtColumn(1));
        // Three pixels inside the right edge and halfway down the cell lies background, clear of
        // the cell's border and of the short texts.
        return image.pixelColor(cell.right() - 3, cell.center().y());
    };
    EXPECT_EQ(sample(category), QColor(0xE6, 0xE6, 0xE6));
    EXPECT_NE(sample(option), QColor(0xE6, 0xE6, 0xE6));
    // An option row must show the palette's base colour exactly; being different from the grey
    // would not be enough.
    EXPECT_EQ(sample(option), grid->palette().color(QPalette::Base));
}

}  // namespace

// The grid shows its tree lines: an option's row carries the dotted line from
// its category's line to its caption.
TEST_F(SettingsGridTest, OptionsHangOnDottedTreeLines) {
    // This is the first option of the first category, one level deep, so its branch area lies
    // between one and two indentations from the left.
    const QModelIndex option = grid->model()->index(0, 0, grid->model()->index(0, 0));
    const QRect row = grid->visualRect(option);
    const QImage image = grid->viewport()->grab().toImage();
    // The lines are painted in the palette's Dark colour, and the pixels are counted by an exact
    // match with it.
    const QColor line = grid->palette().color(QPalette::Dark);
    const int indent = grid->indentation();
    int horizontal = 0, vertical = 0;
    // The line runs at the row's middle, as the branch area's is taken.
    const int middle = row.top() + row.height() / 2;
    // With an indentation of 20 this scans x from 31 to 38, from just right of the vertical line
    // at 30 to just before the caption's area.
    for (int x = indent + indent / 2 + 1; x < 2 * indent - 1; ++x)
        if (image.pixelColor(x, middle).rgb() == line.rgb()) ++horizontal;
    // The vertical line runs through the middle of the option's own branch column, at x = 30 for
    // an indentation of 20.
    for (int y = row.top(); y <= row.bottom(); ++y)
        if (image.pixelColor(indent + indent / 2, y).rgb() == line.rgb()) ++vertical;
    // A dotted line leaves gaps, so a third of the pixels is enough. An indentation of 20 asks for
    // (10 - 2) / 3 = 2 of the 8 scanned, and a row 18 high asks for 6 down its height.
    EXPECT_GE(horizontal, (indent / 2 - 2) / 3);
    EXPECT_GE(vertical, row.height() / 3);
}
