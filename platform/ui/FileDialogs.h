// File-save, file-open and folder dialogs of the window programs. Filters are
// given as the forms' designs write them ("Файлы журнала|*.log|Все|*.*"). Tests
// replace the dialogs with an answerer that sees the request and chooses.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace platform::ui {

enum class FileDialogKind { Save, Open, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Save;
    QWidget* owner = nullptr;
    std::string title;         // 1251; empty for the dialog's own
    std::string filter;        // "name|mask|name|mask", 1251
    std::string defaultExt;    // without the dot; added to a name that has no extension
    std::string initialPath;   // folder or file to start from, 1251
    bool overwritePrompt = true;
};

// The chosen path (1251), or nothing when the operator cancelled.
using FileDialogAnswerer = std::function<std::optional<std::string>(const FileDialogRequest& request)>;
// nullptr shows the real dialogs again.
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

std::optional<std::string> ExecuteFileDialog(const FileDialogRequest& request);

// "name|mask;mask|name|mask" as Qt's filter list ("name (mask mask);;name (mask)").
std::string QtFilterOf(const std::string& filter1251);
// The path with ".ext" added when its file name has no extension.
std::string WithDefaultExt(const std::string& path, const std::string& ext);

}  // namespace platform::ui
