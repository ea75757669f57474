/*
 * Runs the batch check on the user interface thread and shows its progress file by file. Enter
 * resets the page and queues a message to itself; RunCheck then calls the document's Run, which
 * reports back through the two callbacks bound in the constructor. OnProgress pumps events so that
 * the window stays responsive, which means other handlers can run in the middle of a check. The
 * running_ flag guards against that: it blocks a second start and makes the event filter postpone
 * closing the main window until the run has ended.
 */
#include "wizard/Page2FrameUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/check/MainQRBActorDoc.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiText.h"
#include "wizard/PageHeader.h"
#include "wizard/QRBDownloadErrorFormUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/QRBWizardFormUnit.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

void SetHint(QWidget* widget, const std::string& hint1251) {
    widget->setToolTip(ToQ(hint1251));
    widget->setStatusTip(ToQ(hint1251));
}

// The long text of a main result; a record without one logs an empty text
// rather than failing the run from its progress report.
std::string BaseTextOf(uint8_t mainResult) {
    try {
        return CCheckResultEnumTool::GetBaseText(mainResult);
    } catch (const std::exception&) {
        return {};
    }
}

// The navigation buttons arrive through SetButtons and may be null, so they are switched through
// this helper.
void Enable(QPushButton* button, bool enabled) {
    if (button) button->setEnabled(enabled);
}

}  // namespace

TPage2Frame::TPage2Frame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("Page2Frame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PageHeader header = NewPageHeader(this, {.height = 57,
                                             .nameObject = "Label2",
                                             .name = "Обработка документов"_cp,
                                             .nameFontHeight = -13,
                                             .detail = "Пожалуйста дождитесь окончания процесса"_cp,
                                             .picture = QStyle::SP_BrowserReload});
    labStepDetailText_ = header.detailText;
    layout->addWidget(header.panel);

    auto* panMain = new QWidget(this);
    panMain->setObjectName("panMain");
    auto* main = new QVBoxLayout(panMain);
    lvProgress_ = new QTreeWidget(panMain);
    lvProgress_->setObjectName("lvProgress");
    lvProgress_->setRootIsDecorated(false);
    lvProgress_->setColumnCount(2);
    lvProgress_->setHeaderLabels({ToQ("Имя файла"_cp), ToQ("Входной контроль"_cp)});
    // With the last section not stretching, the file name column takes the spare width and the
    // result column keeps its 150 pixels.
    lvProgress_->header()->setStretchLastSection(false);
    lvProgress_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvProgress_->header()->resizeSection(1, 150);
    SetHint(lvProgress_, "Список проверенных документов"_cp);
    main->addWidget(lvProgress_, 1);
    pbProgress_ = new QProgressBar(panMain);
    pbProgress_->setObjectName("pbProgress");
    pbProgress_->setRange(0, 100);
    pbProgress_->setValue(0);
    SetHint(pbProgress_, "Прогресс проверки"_cp);
    main->addWidget(pbProgress_);
    labInfo_ = platform::ui::NewPlainLabel(panMain);
    labInfo_->setObjectName("labInfo");
    labInfo_->setWordWrap(true);
    SetHint(labInfo_, "Информация о прогрессе проверки"_cp);
    main->addWidget(labInfo_);
    btnICP_ = new QPushButton(ToQ("Протокол входного контроля"_cp), panMain);
    btnICP_->setObjectName("btnICP");
    SetHint(btnICP_, "Открыть протокол входного контроля"_cp);
    connect(btnICP_, &QPushButton::clicked, this, [this] { btnICPClick(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btnICP_);
    buttonRow->addStretch(1);
    main->addLayout(buttonRow);
    layout->addWidget(panMain, 1);

    // The callbacks stay bound to this page for the life of the wizard.
    CMainQRBActorDoc* batch = document_->BatchCheck();
    batch->OnProgress = [this](int32_t index, int32_t count, const std::string& file, CCheckResult* record) {
        OnProgress(index, count, file, record);
    };
    batch->OnMissingCertificates = [this] { return OnDownloadError(); };
}

// The document's batch check can outlive the page, and both callbacks capture this, so they are
// cleared here. The document itself must therefore still exist at this point.
TPage2Frame::~TPage2Frame() {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    if (CMainQRBActorDoc* batch = document_->BatchCheck()) {
        batch->OnProgress = nullptr;
        batch->OnMissingCertificates = nullptr;
    }
}

void TPage2Frame::SetButtons(QPushButton* back, QPushButton* next, QPushButton* close) {
    btnBack_ = back;
    btnNext_ = next;
    btnClose_ = close;
}

CQRBAppConfig* TPage2Frame::GetConfig() const { return document_->Config(); }

// Called on entry rather than in the constructor, when the page may not yet sit in its final
// window. A page that is its own window is not watched, and if the top window has changed the
// filter moves to the new one.
void TPage2Frame::WatchMainWindow() {
    QWidget* top = window();
    if (top == this || top == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = top;
    top->installEventFilter(this);
}

bool TPage2Frame::eventFilter(QObject* watched, QEvent* event) {
    // Close events are held back only during a run; at other times they pass through untouched.
    if (watched == watchedWindow_ && event->type() == QEvent::Close && running_) {
        // The run still uses the document, the pages and the verifier: the
        // window closes when the run has ended.
        event->ignore();
        // Remembers the request, so the operator does not have to close the window again: RunCheck
        // repeats it at the end.
        closeDeferred_ = true;
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Everything the operator could use to leave the page or open a protocol is disabled before events
// are processed below, so a click already waiting cannot act on a page that is being reset.
void TPage2Frame::Enter() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Открыта вторая страница мастера"_cp);
    config->LoadSettings();
    WatchMainWindow();

    lvProgress_->clear();
    pbProgress_->setValue(0);
    labInfo_->clear();
    Enable(btnBack_, false);
    Enable(btnNext_, false);
    btnICP_->setEnabled(false);

    if (document_->IsDocumentOpened()) document_->BatchCheck()->Clear();
    // Lets the emptied page be painted before the run takes over the thread.
    QApplication::processEvents();
    QPointer<TPage2Frame> self(this);
    // Queued, so Enter returns to its caller before the check begins. The guarded pointer turns
    // the call into nothing if the page has been destroyed by then.
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->WndProc(kWmRunCheck); }, Qt::QueuedConnection);
}

// Brings the page back without a new run: rows, progress and results stay as they are, and only
// the buttons are set again.
void TPage2Frame::Show() {
    GetConfig()->GetLog().Write("Открыта вторая страница мастера"_cp);
    Enable(btnBack_, true);
    Enable(btnNext_, document_->Results().Count() > 0);
    btnICP_->setEnabled(true);
}

void TPage2Frame::WndProc(int message) {
    if (message == kWmRunCheck) RunCheck();
}

void TPage2Frame::RunCheck() {
    // A second start while one runs (a message delivered during the run's
    // event pumping) would clear the records the first one works on.
    if (running_) return;
    // Must be set before Run, since the progress callback pumps events from inside it, and both
    // the guard above and the close filter depend on the flag.
    running_ = true;
    closeDeferred_ = false;
    Enable(btnClose_, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool failed = false;
    try {
        document_->Run();
    } catch (const std::exception& e) {
        // The text is stored before the message is posted, so it is in place whenever the message
        // is handled.
        document_->ErrorText = ExceptionMessage(e);
        TQRBWizardForm::PostMessage(GetConfig()->Owner, TQRBWizardForm::kWmProcessingError);
        failed = true;
    }
    // Cleared before the postponed close is repeated; otherwise the event filter would swallow
    // that close too.
    running_ = false;
    Enable(btnClose_, true);
    QApplication::restoreOverrideCursor();
    // After a failure Back, Next and the protocol button stay disabled, as Enter left them; only
    // the close button comes back.
    if (!failed) {
        Enable(btnBack_, true);
        Enable(btnNext_, document_->Results().Count() > 0);
        btnICP_->setEnabled(true);
    }
    if (closeDeferred_ && watchedWindow_) {
        closeDeferred_ = false;
        // The close is queued to happen after this method has returned, as it may bring down the
        // window and this page with it. The guarded pointer covers a window that has gone in the
        // meantime.
        QPointer<QWidget> top(static_cast<QWidget*>(watchedWindow_));
        QMetaObject::invokeMethod(
            this, [top] { if (top) top->close(); }, Qt::QueuedConnection);
    }
}

// Called by the batch check for each reported file, with a zero-based index: index 0 of 4 sets the
// bar to 1 out of 4 and shows "Файл 1 из 4".
void TPage2Frame::OnProgress(int32_t index, int32_t count, const std::string& fileName, CCheckResult* record) {
    pbProgress_->setMaximum(count);
    pbProgress_->setValue(index + 1);
    // The file's name as it is, on its one row: a line break in it shows as "\n".
    const std::string name = platform::text::EscapeControls(fileName);
    labInfo_->setText(ToQ(platform::text::Format("Файл %d из %d (%s)"_cp, {index + 1, count, name})));
    // Giving the tree as parent both appends the row and makes the tree its owner, so
    // lvProgress_->clear() in Enter frees it.
    auto* row = new QTreeWidgetItem(lvProgress_);
    row->setText(0, ToQ(name));
    // Input control counts as passed for state 3 alone; any other value is shown as not passed.
    row->setText(1, ToQ(record->GetInputControlState() == 3 ? "Пройден"_cp : "Не пройден"_cp));
    GetConfig()->GetLog().WriteFmt("Файл %d из %d [%s]: [%s]"_cp,
                                   {index + 1, count, record->GetSourcePath(),
                                    BaseTextOf(record->GetMainResult())});
    // The record belongs to the batch check, which may replace it (a retry)
    // while the loop runs: nothing of it is used past this point.
    record = nullptr;
    // Repaints the row just added and delivers waiting input. A close request or a second start
    // message arrives here, in the middle of the run, and meets the running_ checks.
    QApplication::processEvents();
}

uint8_t TPage2Frame::AskDownloadError() { return TQRBDownloadErrorForm::Execute(this); }

// Called from within the run when certificates are missing. The answer goes back to the batch
// check unchanged; the words are for the log only, so a code outside 0 to 3 is logged as "unknown"
// but still returned as it is.
uint8_t TPage2Frame::OnDownloadError() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Запрос действия у пользователя"_cp);
    const uint8_t answer = AskDownloadError();
    std::string word;
    switch (answer) {
        case 0: word = "прервать"_cp; break;
        case 1: word = "повторить"_cp; break;
        case 2: word = "пропустить"_cp; break;
        case 3: word = "пропустить все"_cp; break;
        default: word = "unknown"; break;
    }
    config->GetLog().WriteFmt("Пользователь выбрал [%s]"_cp, {word});
    return answer;
}

void TPage2Frame::btnICPClick() {
    GetConfig()->GetLog().Write("Просмотр протокола входного контроля"_cp);
    ViewReport(CQRBWizardDoc::rkInputControl);
}

std::string TPage2Frame::GetReportsDir() {
    const std::string folder = CombinePath(GetConfig()->TempDir, "reports");
    // Repeated on every call rather than once at start, so a report can still be written if the
    // temporary folder was emptied in between.
    ForceFolders(folder);
    return folder;
}

void TPage2Frame::ViewReport(int32_t kind) {
    // A new GUID in each name gives every viewing its own file, so a report still open from an
    // earlier click is not overwritten.
    const std::string file = CombinePath(GetReportsDir(), CreateGuidHex() + "_report.htm");
    // The report has to be written before the shell is asked to open it.
    document_->MakeReport(kind, file);
    platform::ui::ShellOpen(file);
}
