// The question asked when a document's file already lies at the target of a
// copy or move: replace it, keep it (skip the rest of that document), or put
// the new file into another folder; optionally for every later clash too.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TFileExistForm : public QDialog {
public:
    explicit TFileExistForm(QWidget* owner);

    // Asks about the path. replace and skip start at false; the dialog's
    // folder starts as `folder` and is handed back when the operator chose
    // another folder. A dialog dismissed without a choice (Escape, the window's
    // close) answers "skip": the existing file is never overwritten unasked.
    static void Execute(QWidget* owner, const std::string& path, bool& applyToAll, bool& skip, bool& replace,
                        std::string& folder);

    // Shows the path; a path that wraps makes the memo and the form taller by
    // whole lines, with the controls below the memo moved down.
    void SetFileName(const std::string& path);
    bool GetApplyToAll() const;
    const std::string& Folder() const { return folder_; }
    void SetFolder(const std::string& folder) { folder_ = folder; }

    void btnReplaceClick();
    void btnSkipClick();
    void btnSelectDirClick();

private:
    std::string folder_;
    QLabel* label1_;
    QPlainTextEdit* memFileName_;
    QLabel* label2_;
    QCheckBox* chbApplyForAll_;
};
