// The question a run asks when intermediate certificates or revocation lists
// could not be downloaded: stop, retry the document, go on, or go on without
// asking again.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

class TQRBDownloadErrorForm : public QDialog {
public:
    explicit TQRBDownloadErrorForm(QWidget* owner);

    // Shows the dialog modally and returns its modal result minus 100 as a
    // byte: 0 stop, 1 retry, 2 go on, 3 go on without asking; a dialog left
    // without one of its buttons gives a value outside 0..3.
    static uint8_t Execute(QWidget* owner);

    void btnAbortClick();
    void btnRetryClick();
    void btnIgnoreClick();
    void btnIgnoreAllClick();

private:
    QLabel* imgIcon_;
    QLabel* labMessage_;
};
