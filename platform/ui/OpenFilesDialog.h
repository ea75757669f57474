// An open dialog that lets the operator choose several files at once. Tests
// replace it with an answerer that sees the request and chooses the files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FileDialogs.h"

namespace platform::ui {

// The chosen paths (1251), or nothing when the operator cancelled.
using OpenFilesAnswerer = std::function<std::optional<std::vector<std::string>>(const FileDialogRequest& request)>;
// nullptr shows the real dialog again.
void SetOpenFilesAnswerer(OpenFilesAnswerer answerer);

// The request's kind is ignored: the dialog always opens existing files. An
// empty choice counts as a cancel.
std::optional<std::vector<std::string>> ExecuteOpenFilesDialog(const FileDialogRequest& request);

}  // namespace platform::ui
