// Page 3 of the wizard: the outcome of the last run. Counters by result group,
// the documents that passed input control with the texts of the focused one's
// result, the HTML reports (viewed from the temporary folder, or saved where
// the operator chooses), a document's text protocol, the document
// workstation's visualisation module, and the copy or move of one result
// group's documents into a folder.
#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class CCheckResult;
class CQRBAppConfig;
class CQRBWizardDoc;
class TQRBDocumentListFrame;

class TPage3Frame : public QFrame {
public:
    // What an error box of a copy or move was answered with.
    enum class FileErrorAnswer { Abort, Retry, Ignore };

    TPage3Frame(QWidget* owner, CQRBWizardDoc* document);
    ~TPage3Frame() override;

    void SetButtons(QPushButton* back, QPushButton* next);
    void Enter();
    void UpdateCounters();
    void RefreshList();
    void ShowResultTexts();
    void SetResultTexts(const std::string& mainText, const std::string& additionalText,
                        const std::string& diagnosticText);
    void ShowDiagnostic(bool visible);
    void btnMoreClick();
    void OpenProtocolFile();
    void StartVisualisationModule();
    void ViewReport(int32_t kind);
    std::string GetReportsDir();
    // The chosen file, or empty when the operator cancelled.
    std::string AskReportFileName(const std::string& prompt);
    void OnButtonClick(QPushButton* sender);
    CQRBAppConfig* GetConfig() const;

    // Report actions.
    void actViewReportShortExecute();
    void actViewReportAdvancedExecute();
    void actViewReportFullExecute();
    void actSaveReportShortExecute();
    void actSaveReportAdvancedExecute();
    void actSaveReportFullExecute();

    // The group operations: group 1 authentic, 2 not authentic, 3 authenticity
    // cannot be established.
    void actSaveSuccessExecute();
    void actSaveErrorExecute();
    void actSaveDelayExecute();
    void SaveGroupOperation(uint8_t group);
    // Copies or moves the files of every result entry of the group; the number
    // of documents of which at least one file was done.
    int32_t SaveGroup(const std::string& folder, uint8_t group, bool keepStructure, bool move);
    static std::string GetOperationName(bool move);

    void OnFileExists(CCheckResult* record, const std::string& target, std::string& replacementFolder,
                      bool& cancel);
    void OnDeleteError(CCheckResult* record, const std::string& target, bool& skip, bool& stop);
    void OnCopyError(CCheckResult* record, const std::string& target, bool& skip, bool& stop);
    void OnMoveError(CCheckResult* record, const std::string& target, bool& skip, bool& stop);

    TQRBDocumentListFrame* ListFrame() const { return frame_; }
    bool MoveChoice() const { return move_; }
    bool KeepStructureChoice() const { return keepStructure_; }
    const std::string& ClashFolder() const { return clashFolder_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list points at result entries that a new run frees: it is emptied
    // whenever the page is not shown.
    void hideEvent(QHideEvent* event) override;
    // The Abort/Retry/Ignore box of a failed file step.
    virtual FileErrorAnswer AskFileError(const std::string& text, const std::string& caption);
    // The file-exists question; the file-exists dialog.
    virtual void AskFileExists(const std::string& target);

private:
    void BuildActions();
    void OnFileError(const std::string& templ, const std::string& caption, const std::string& target, bool& skip,
                     bool& stop);

    CQRBWizardDoc* document_;
    TQRBDocumentListFrame* frame_ = nullptr;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;

    // Copy and move state.
    bool move_ = false;
    bool keepStructure_ = false;
    std::string clashFolder_;
    bool replace_ = false;
    bool skip_ = false;
    bool applyToAll_ = false;
    bool stop_ = false;

    QLabel* labNumTotalProcessed_ = nullptr;
    QLabel* labNumIP_ = nullptr;
    QLabel* labNumSuccess_ = nullptr;
    QLabel* labNumError_ = nullptr;
    QLabel* labNumDelay_ = nullptr;
    QLabel* LabNumState_ = nullptr;
    QLabel* labDiagCaption_ = nullptr;
    QLabel* labBase_ = nullptr;
    QLabel* labAdditional_ = nullptr;
    QPlainTextEdit* memDiag_ = nullptr;
    QPushButton* btnMore_ = nullptr;
    QPushButton* btnLess_ = nullptr;
    QPushButton* btnFiles_ = nullptr;
    QPushButton* btnSaveReports_ = nullptr;
    QPushButton* btnViewReport_ = nullptr;
    QMenu* pmResults_ = nullptr;
    QMenu* pmFiles_ = nullptr;
    QMenu* pmBtnSaveReports_ = nullptr;
    QMenu* pmBtnViewReport_ = nullptr;
    QAction* actOpenTarvelic_ = nullptr;
};
