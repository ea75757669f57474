// The document browser dialog "Выбор документов": its frame, the status label
// and the OK and Cancel buttons. Its layouts persist as the "Browser" form and
// tree states, and the folder it was left in is where the next one opens.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class CQRBAppConfig;
class CStrArray;
class TQRBBrowserFrame;

class TQRBBrowserForm : public QDialog {
public:
    // Shows the dialog modally; with OK, the choice goes into the selection.
    static void Execute(QWidget* owner, CQRBAppConfig* config, CStrArray& selection);

    TQRBBrowserForm(QWidget* owner, CQRBAppConfig* config);
    // Stores the layouts and the folder the tree is in.
    ~TQRBBrowserForm() override;

    TQRBBrowserFrame* Frame() const { return frame_; }
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CQRBAppConfig* config_;
    TQRBBrowserFrame* frame_ = nullptr;
    QLabel* labStatus_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool shown_ = false;
};
