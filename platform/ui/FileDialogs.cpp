/*
 * Runs one save, open or folder dialog and returns a path or nothing. An installed answerer
 * replaces the Qt dialog, but both routes meet in the same closing steps: an empty path counts as
 * cancelled, and a file name without an extension gets the default one. The caller's filter is
 * rewritten into Qt's form on the way into the real dialog.
 */
#include "platform/ui/FileDialogs.h"

#include <QFileDialog>
#include <algorithm>

#include "platform/ui/UiText.h"

namespace platform::ui {

namespace {

FileDialogAnswerer& Answerer() {
    static FileDialogAnswerer answerer;
    return answerer;
}

}  // namespace

void SetFileDialogAnswerer(FileDialogAnswerer answerer) { Answerer() = std::move(answerer); }

std::string QtFilterOf(const std::string& filter1251) {
    std::string result;
    size_t at = 0;
    // Each pass takes one pair of name and masks: "A|*.a;*.b|B|*.c" gives "A (*.a *.b);;B (*.c)".
    // A last name with no bar after it is dropped, and after the last pair at is size + 1, which
    // ends the loop.
    while (at <= filter1251.size()) {
        const size_t bar = filter1251.find('|', at);
        if (bar == std::string::npos) break;
        const size_t end = std::min(filter1251.find('|', bar + 1), filter1251.size());
        std::string masks = filter1251.substr(bar + 1, end - bar - 1);
        for (char& c : masks)
            if (c == ';') c = ' ';
        if (!result.empty()) result += ";;";
        result += filter1251.substr(at, bar - at) + " (" + masks + ")";
        at = end + 1;
    }
    return result;
}

std::string WithDefaultExt(const std::string& path, const std::string& ext) {
    if (ext.empty()) return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot counts only after the last slash: "/a.b/log" with "txt" becomes "/a.b/log.txt", while
    // "/a/.log" is left as it is.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
    return path + "." + ext;
}

std::optional<std::string> ExecuteFileDialog(const FileDialogRequest& request) {
    std::optional<std::string> chosen;
    if (Answerer()) {
        chosen = Answerer()(request);
    } else {
        QFileDialog dialog(request.owner, ToQ(request.title), ToQ(request.initialPath), ToQ(QtFilterOf(request.filter)));
        switch (request.kind) {
            case FileDialogKind::Save:
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setFileMode(QFileDialog::AnyFile);
                break;
            case FileDialogKind::Open:
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFile);
                break;
            case FileDialogKind::Folder:
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::Directory);
                dialog.setOption(QFileDialog::ShowDirsOnly);
                break;
        }
        // Qt adds the suffix itself, so its overwrite question concerns the final name.
        if (!request.defaultExt.empty()) dialog.setDefaultSuffix(ToQ(request.defaultExt));
        if (!request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        chosen = FromQ(dialog.selectedFiles().first());
    }
    if (!chosen || chosen->empty()) return std::nullopt;
    // A folder returns before the step that would add an extension to its name.
    if (request.kind == FileDialogKind::Folder) return chosen;
    return WithDefaultExt(*chosen, request.defaultExt);
}

}  // namespace platform::ui
