/*
 * Turns captions into real mouse and key events on a property grid, and answers the dialogs and
 * boxes that result. Row finds an option by its caption, the click methods aim at its cells, and
 * Process then lets the grid react. Answers are read when a dialog or box opens, so a test must
 * set them before the action that triggers it.
 */
#include "GridTestUtil.h"

#include <QApplication>
#include <QTest>

#include "TestUtil.h"
#include "platform/ui/UiText.h"

GridDriver::GridDriver() {
    platform::ui::SetFileDialogAnswerer([this](const platform::ui::FileDialogRequest& request) {
        dialogs.push_back(request);
        return dialogAnswer;
    });
    platform::ui::SetBoxRecorder([this](const platform::ui::BoxRecord& box) {
        boxes.push_back(box);
        return questionAnswer;
    });
}

GridDriver::~GridDriver() {
    // The hooks capture this object, so they must not outlast it.
    platform::ui::SetFileDialogAnswerer(nullptr);
    platform::ui::SetBoxRecorder(nullptr);
}

QModelIndex GridDriver::Row(const std::string& caption1251) const {
    const QModelIndex index = grid->OptionIndex(caption1251);
    EXPECT_TRUE(index.isValid()) << U(caption1251);
    return index;
}

void GridDriver::ClickValue(const std::string& caption1251) {
    const QModelIndex index = Row(caption1251).siblingAtColumn(1);
    // Scrolling comes before visualRect, whose coordinates depend on the scroll position.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    Process();
}

void GridDriver::ClickCaption(const std::string& caption1251) {
    const QModelIndex index = Row(caption1251);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    Process();
}

void GridDriver::Focus(const std::string& caption1251) { grid->setCurrentIndex(Row(caption1251)); }

void GridDriver::Key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(grid, Qt::Key(key), modifiers);
    Process();
}

void GridDriver::EditorKey(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* editor = Editor();
    // A failed assertion leaves only this method; the calling test goes on.
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key(key), modifiers);
    Process();
}

QWidget* GridDriver::Editor() const {
    if (!grid->IsEditing()) return nullptr;
    return grid->EditLink()->Control();
}

std::string GridDriver::Shown(const std::string& caption1251) const {
    // Columns count from 0, so 1 is the value column.
    return grid->model()->data(grid->OptionIndex(caption1251).siblingAtColumn(1), Qt::DisplayRole)
        .toString()
        .toStdString();
}

void GridDriver::Process() {
    // Handling one event can queue another, hence several passes; the fixed count ends even if
    // events keep coming.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
