// Page 2 of the wizard: the run of the check. Entering it forward empties the
// progress list and posts itself a message, so the page is painted before the
// batch check starts on the main thread; the batch check reports each document
// back here and asks, through the download-error dialog, what to do when
// certificates or revocation lists could not be downloaded.
//
// The run lets the message loop work between documents. While it runs the
// page holds back a close of the main window (and closes it once the run has
// ended), so nothing the run uses is freed under it.
#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class CCheckResult;
class CQRBAppConfig;
class CQRBWizardDoc;

class TPage2Frame : public QFrame {
public:
    // The message that starts the run.
    enum : int { kWmRunCheck = 0x400 };

    TPage2Frame(QWidget* owner, CQRBWizardDoc* document);
    ~TPage2Frame() override;

    void SetButtons(QPushButton* back, QPushButton* next, QPushButton* close);
    // Entered forward: a new run.
    void Enter();
    // Shown again when coming back from page 3: no run, the rows stay.
    void Show();
    // kWmRunCheck runs the check; other messages are ignored.
    void WndProc(int message);
    void RunCheck();

    void OnProgress(int32_t index, int32_t count, const std::string& fileName, CCheckResult* record);
    // 0 stop, 1 retry, 2 go on, 3 go on without asking; anything else as the dialog gave it.
    uint8_t OnDownloadError();

    void btnICPClick();
    void ViewReport(int32_t kind);
    std::string GetReportsDir();
    CQRBAppConfig* GetConfig() const;

    bool IsRunning() const { return running_; }
    // A close of the main window asked for while the run was going.
    bool IsCloseDeferred() const { return closeDeferred_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The question to the operator; the download-error dialog.
    virtual uint8_t AskDownloadError();

private:
    void WatchMainWindow();

    CQRBWizardDoc* document_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnClose_ = nullptr;

    QLabel* labStepDetailText_;
    QTreeWidget* lvProgress_;
    QProgressBar* pbProgress_;
    QLabel* labInfo_;
    QPushButton* btnICP_;

    QObject* watchedWindow_ = nullptr;
    bool running_ = false;
    bool closeDeferred_ = false;
};
