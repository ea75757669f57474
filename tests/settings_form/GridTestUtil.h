// Driving a property grid as a user does: clicks in its cells, keys, the
// folder dialogs and question boxes answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <QModelIndex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxes.h"
#include "settings/VTPropertyTree.h"

class GridDriver {
public:
    GridDriver();
    ~GridDriver();

    // The grid driven; set by the user of the driver.
    CVTPropertyTree* grid = nullptr;

    QModelIndex Row(const std::string& caption1251) const;
    void ClickValue(const std::string& caption1251);
    void ClickCaption(const std::string& caption1251);
    void Focus(const std::string& caption1251);
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key to the running editor's control.
    void EditorKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The running editor's control, or none.
    QWidget* Editor() const;
    // What column 2 shows for the option, as readable text.
    std::string Shown(const std::string& caption1251) const;
    // Runs the queued calls (posted messages and keys).
    static void Process();

    std::vector<platform::ui::FileDialogRequest> dialogs;
    std::optional<std::string> dialogAnswer;  // 1251; nothing = cancelled
    std::vector<platform::ui::BoxRecord> boxes;
    bool questionAnswer = false;
};
