/*
 * Lets the operator pick several files at once and returns their paths, or nothing when the dialog
 * is cancelled or no path remains. Its answerer is separate from the one for single-path dialogs,
 * so a test that covers both sets both.
 */
#include "platform/ui/OpenFilesDialog.h"

#include <QFileDialog>

#include "platform/ui/UiText.h"

namespace platform::ui {

namespace {

OpenFilesAnswerer& Answerer() {
    static OpenFilesAnswerer answerer;
    return answerer;
}

}  // namespace

void SetOpenFilesAnswerer(OpenFilesAnswerer answerer) { Answerer() = std::move(answerer); }

std::optional<std::vector<std::string>> ExecuteOpenFilesDialog(const FileDialogRequest& request) {
    std::vector<std::string> chosen;
    if (Answerer()) {
        std::optional<std::vector<std::string>> answer = Answerer()(request);
        if (!answer) return std::nullopt;
        chosen = std::move(*answer);
    } else {
        QFileDialog dialog(request.owner, ToQ(request.title), ToQ(request.initialPath), ToQ(QtFilterOf(request.filter)));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        for (const QString& file : dialog.selectedFiles()) chosen.push_back(FromQ(file));
    }
    // Empty paths are removed on both routes, so a returned list holds at least one path and no
    // empty one.
    std::erase_if(chosen, [](const std::string& path) { return path.empty(); });
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

}  // namespace platform::ui
