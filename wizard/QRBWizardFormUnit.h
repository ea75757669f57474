// The wizard's main form: a three-step wizard (page 1 chooses documents, page
// 2 runs the check, page 3 shows the results) with two error pages (100 a
// processing error, 101 a critical one), the bottom button bar, the menu, the
// status line with the publication dates of the authority's root revocation
// lists, the work-log copy, the operator manual and the About box.
//
// Pages report failures by posting a message to the form (the configuration's
// Owner): PostMessage(owner, kWmCriticalError) or kWmProcessingError. The
// message is a queued call, handled after the page's own code has returned.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <string>

#include "Velt.Sys/CustomDoc.h"

class QAction;
class QLabel;
class QPushButton;
class CQRBAppConfig;
class CQRBWizardDoc;
class TPage1Frame;
class TPage2Frame;
class TPage3Frame;
class TPageErrorFrame;

class TQRBWizardForm : public QMainWindow {
public:
    // The two messages pages post to the form.
    enum : int { kWmCriticalError = 0x400 + 1, kWmProcessingError = 0x400 + 2 };
    // Pages of the page machine.
    enum : int32_t { kPageProcessingError = 100, kPageCriticalError = 101 };

    explicit TQRBWizardForm(QWidget* owner = nullptr);
    ~TQRBWizardForm() override;

    // Everything that needs the configuration; ends with ShowPage unless no
    // GOST provider is installed or the crypto layer could not be opened.
    void Setup(CQRBAppConfig* config);
    // Shows the current page: its frame, the Back and Next buttons' visibility
    // and captions, the window style.
    void ShowPage();
    void btnNextClick();
    void btnBackClick();
    // The messages: kWmCriticalError shows page 101, kWmProcessingError page
    // 100; the previous page stays; other messages are ignored.
    void WndProc(int message);
    // Queues WndProc(message) on the form given as an opaque owner.
    static void PostMessage(void* owner, int message);
    // The status line from the authority's root certificates in the store and
    // the newest revocation list each of them issued.
    void ShowRootCrlDates();
    // Window size and border icons by page.
    void UpdateWindowStyle();

    void actFileLogExecute();
    void actFileExitExecute();
    void actHelpOpenExecute();
    void actHelpAboutExecute();

    // Copies today's work log over the target file. The log chosen as its own
    // target stays as it is (a copy onto itself would empty it first). False
    // when the copy failed.
    static bool SaveWorkLogCopy(CQRBAppConfig* config, const std::string& target);

    int32_t Page() const { return page_; }
    int32_t PreviousPage() const { return previousPage_; }
    CQRBWizardDoc* Document() const { return document_.get(); }

protected:
    // Opens the wizard document (mode 0): the batch check and its verifier's
    // memory store. Raises what the opening raises.
    virtual void OpenWizardDocument();

private:
    void BuildActions();
    void BuildMenu();
    void BuildButtons();
    void ShowFrame(QWidget* frame);

    CQRBAppConfig* config_ = nullptr;
    DocPtr<CQRBWizardDoc> document_;
    TPage1Frame* page1_ = nullptr;
    TPage2Frame* page2_ = nullptr;
    TPage3Frame* page3_ = nullptr;
    TPageErrorFrame* errorPage_ = nullptr;
    int32_t page_ = 0;
    int32_t previousPage_ = 0;

    QWidget* panMain_ = nullptr;
    QAction* actFileLog_ = nullptr;
    QAction* actFileExit_ = nullptr;
    QAction* actHelpOpen_ = nullptr;
    QAction* actHelpAbout_ = nullptr;
    QPushButton* btnSaveLog_ = nullptr;
    QLabel* labLurnCertCaption_ = nullptr;
    QLabel* labLurnCert_ = nullptr;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};
