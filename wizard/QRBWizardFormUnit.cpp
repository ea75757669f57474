/*
 * Builds the wizard's main window and drives it from page to page. The constructor makes the menu,
 * the button bar and an empty page area; Setup must follow, as it creates the document and the
 * four page frames and opens the crypto layer. The page machine lives in page_ and previousPage_:
 * the button handlers change both, and ShowPage then shows the matching frame and sets the
 * buttons. Failures arrive through PostMessage as queued calls to WndProc, which switches to an
 * error page. Apart from the pages, the button bar shows the revocation list dates, refreshed when
 * the certificate loader reports its end.
 */
#include "wizard/QRBWizardFormUnit.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>
#include <set>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/CryptChainEngine.h"
#include "engine/crypt/CryptoAPI20Tool.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Glyph.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiText.h"
#include "platform/win/Files.h"
#include "platform/win/SameFile.h"
#include "wizard/AboutFormUnit.h"
#include "wizard/Page1FrameUnit.h"
#include "wizard/Page2FrameUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/PageErrorFrameUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/FormSaver.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

// The two start-up failures in Setup are reported under separate ids, so they can be told apart.
constexpr uint32_t kNoProviderEventId = 31;
constexpr uint32_t kCryptOpenEventId = 33;
constexpr int kHintHidePauseMs = 10000;

void SetHint(QWidget* widget, const std::string& hint1251) {
    // A hint may name certificates: shown as the characters it holds.
    widget->setToolTip(platform::ui::PlainHint(ToQ(hint1251)));
    // The status bar draws plain text, while a Qt tooltip may take text that looks like markup as
    // rich text; hence only the tooltip goes through PlainHint.
    widget->setStatusTip(ToQ(hint1251));
    widget->setToolTipDuration(kHintHidePauseMs);
}

void SetHint(QAction* action, const std::string& hint1251) {
    action->setToolTip(ToQ(hint1251));
    action->setStatusTip(ToQ(hint1251));
}

// Changes a copy of the label's palette and sets it back, so other widgets keep their colours.
void SetTextColour(QLabel* label, Qt::GlobalColor colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QPushButton* NewButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // 75 by 25 as designed, wider when a caption needs it.
    button->setMinimumWidth(75);
    button->setFixedHeight(25);
    return button;
}

}  // namespace

TQRBWizardForm::TQRBWizardForm(QWidget* owner) : QMainWindow(owner) {
    setObjectName("QRBWizardForm");
    setFont(platform::ui::DesignFont("Tahoma", -11));
    setMinimumSize(750, 550);

    // The actions must exist first: BuildMenu adds them to the menus, and BuildButtons copies
    // their captions and hints.
    BuildActions();
    BuildMenu();

    auto* central = new QWidget(this);
    central->setObjectName("central");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panMain_ = new QWidget(central);
    panMain_->setObjectName("panMain");
    // The page frames are all put into cell (0, 0) of this grid by Setup, so they share the same
    // space.
    auto* pages = new QGridLayout(panMain_);
    pages->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panMain_, 1);
    auto* bevel = new QFrame(central);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(2);
    layout->addWidget(bevel);
    BuildButtons();
    // BuildButtons makes the panel a child of the form, and it is found here by its object name.
    // Both places must use the same name; adding it to the layout then moves it under the central
    // widget.
    layout->addWidget(findChild<QWidget*>("panButtons"));
    setCentralWidget(central);

    auto* status = new QStatusBar(this);
    status->setObjectName("sbHint");
    setStatusBar(status);

    // The client area of the design: menu bar, pages, button bar and status line.
    resize(978, 663 + menuBar()->sizeHint().height());
    // rect() starts at (0, 0), so its centre is half the window's size, and subtracting it puts
    // the middle of the window on the middle of the usable screen area.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());

    // Hints stay up as long as the design asks.
    for (QWidget* widget : findChildren<QWidget*>())
        if (!widget->toolTip().isEmpty()) widget->setToolTipDuration(kHintHidePauseMs);
}

void TQRBWizardForm::BuildActions() {
    actFileLog_ = new QAction(ToQ("Журнал работы"_cp), this);
    actFileLog_->setObjectName("actFileLog");
    SetHint(actFileLog_, "Сохранить журнал работы"_cp);
    connect(actFileLog_, &QAction::triggered, this, [this] { actFileLogExecute(); });

    actFileExit_ = new QAction(ToQ("Закрыть"_cp), this);
    actFileExit_->setObjectName("actFileExit");
    actFileExit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(actFileExit_, &QAction::triggered, this, [this] { actFileExitExecute(); });

    actHelpOpen_ = new QAction(ToQ("Руководство пользователя"_cp), this);
    actHelpOpen_->setObjectName("actHelpOpen");
    SetHint(actHelpOpen_, "Вызов справки-руководства пользователя"_cp);
    connect(actHelpOpen_, &QAction::triggered, this, [this] { actHelpOpenExecute(); });

    actHelpAbout_ = new QAction(ToQ("О программе"_cp), this);
    actHelpAbout_->setObjectName("actHelpAbout");
    SetHint(actHelpAbout_, "Справочная информация о программе"_cp);
    connect(actHelpAbout_, &QAction::triggered, this, [this] { actHelpAboutExecute(); });
}

void TQRBWizardForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu(ToQ("Файл"_cp));
    file->setObjectName("mnuFile");
    file->addAction(actFileLog_);
    file->addAction(actFileExit_);
    QMenu* help = bar->addMenu(ToQ("Справка"_cp));
    help->setObjectName("mnuHelp");
    help->addAction(actHelpOpen_);
    help->addAction(actHelpAbout_);
}

void TQRBWizardForm::BuildButtons() {
    auto* panel = new QWidget(this);
    panel->setObjectName("panButtons");
    panel->setFixedHeight(41);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(6);

    // The work-log button acts as its action does.
    btnSaveLog_ = new QPushButton(actFileLog_->text(), panel);
    btnSaveLog_->setObjectName("btnSaveLog");
    btnSaveLog_->setFixedHeight(25);
    // Caption and hints are copied once; a later change to the action does not reach the button.
    btnSaveLog_->setToolTip(actFileLog_->toolTip());
    btnSaveLog_->setStatusTip(actFileLog_->statusTip());
    // The image module may not exist; the button then has a caption but no icon.
    if (QRBImagesDM != nullptr)
        btnSaveLog_->setIcon(platform::ui::TwoStateIcon(platform::ui::MakeTwoStateGlyph(
            QRBImagesDM->ilImages16, TQRBImagesDM::imgWorkLog)));
    // The click triggers the action instead of calling the handler, so button and menu item take
    // the same path.
    connect(btnSaveLog_, &QPushButton::clicked, actFileLog_, &QAction::trigger);
    row->addWidget(btnSaveLog_);

    labLurnCertCaption_ = platform::ui::NewPlainLabel(ToQ("Подпись ЛУРН проверяется до:"_cp), panel);
    labLurnCertCaption_->setObjectName("labLurnCertCaption");
    row->addWidget(labLurnCertCaption_);
    labLurnCert_ = platform::ui::NewPlainLabel(panel);
    labLurnCert_->setObjectName("labLurnCert");
    labLurnCert_->setFont(platform::ui::DesignFont("Tahoma", -11, true));
    // 480 by 18 as designed, narrower when the bar is too short to hold it.
    labLurnCert_->setFixedHeight(18);
    labLurnCert_->setMinimumWidth(0);
    labLurnCert_->setMaximumWidth(480);
    labLurnCert_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    labLurnCert_->setToolTip(labLurnCertCaption_->toolTip());
    labLurnCert_->setStatusTip(labLurnCertCaption_->statusTip());
    // The label has the only positive stretch factor in the row, so it takes the spare width
    // first, up to its maximum of 480.
    row->addWidget(labLurnCert_, 1);
    row->addStretch(0);

    btnBack_ = NewButton(panel, "btnBack");
    btnBack_->setText(ToQ("< &Назад"_cp));
    SetHint(btnBack_, "Перейти к предыдущему этапу"_cp);
    connect(btnBack_, &QPushButton::clicked, this, [this] { btnBackClick(); });
    row->addWidget(btnBack_);
    btnNext_ = NewButton(panel, "btnNext");
    btnNext_->setText(ToQ("&Далее >"_cp));
    SetHint(btnNext_, "Перейти к следующему этапу"_cp);
    connect(btnNext_, &QPushButton::clicked, this, [this] { btnNextClick(); });
    row->addWidget(btnNext_);
    btnClose_ = NewButton(panel, "btnClose");
    btnClose_->setText(actFileExit_->text());
    connect(btnClose_, &QPushButton::clicked, actFileExit_, &QAction::trigger);
    row->addWidget(btnClose_);
}

// Also copes with a form on which Setup was never called, where the configuration, the document
// and the pages are still null. The frames are deleted by hand because as child widgets they would
// go only in the base class destructor, after the document_ member has been released. Deleting a
// child removes it from its parent, so nothing is deleted twice.
TQRBWizardForm::~TQRBWizardForm() {
    // A loader that ends later calls nothing.
    if (document_ && document_->BatchCheck() && document_->BatchCheck()->Verifier())
        document_->BatchCheck()->Verifier()->OnStoreLoaded = nullptr;
    // Setup reads this state back under the same name.
    if (config_) config_->WriteFormState("Wizard", CFormSaver::SaveForm(this));
    // The pages go before the document they show.
    delete page1_;
    delete page2_;
    delete page3_;
    delete errorPage_;
}

// Meant to be called once, since each call creates new page frames. The order matters: the
// document exists before the frames that receive it, and the loader callback is set before the
// document is opened. On either crypto failure it returns early, with page_ still 0 and the saved
// form state not restored; the queued message then brings up page 101.
void TQRBWizardForm::Setup(CQRBAppConfig* config) {
    config_ = config;
    config->SetOwnerValue(this);
    setWindowTitle(ToQ(platform::text::Format("%s %s (Мастер проверки ЭЦП)"_cp,
                                              {config->ProductName, config->ProductVersion})));

    document_.reset(new CQRBWizardDoc(config));
    // The loader's end reaches the form on its own thread.
    document_->BatchCheck()->Verifier()->OnStoreLoaded = [this](CQRBCryptManager3Doc*) {
        // Widgets may be touched only on their own thread, so a call from another thread is queued
        // to the form's event loop. With the form as the context object, a call still waiting when
        // the form is destroyed is dropped.
        if (QThread::currentThread() == thread())
            ShowRootCrlDates();
        else
            QMetaObject::invokeMethod(this, [this] { ShowRootCrlDates(); }, Qt::QueuedConnection);
    };

    auto* pages = static_cast<QGridLayout*>(panMain_->layout());
    page1_ = new TPage1Frame(panMain_, document_.get());
    page2_ = new TPage2Frame(panMain_, document_.get());
    page3_ = new TPage3Frame(panMain_, document_.get());
    errorPage_ = new TPageErrorFrame(panMain_, document_.get());
    // Each frame is hidden before it joins the shared cell, so none appears until ShowFrame picks
    // it.
    for (QWidget* frame : std::initializer_list<QWidget*>{page1_, page2_, page3_, errorPage_}) {
        frame->hide();
        pages->addWidget(frame, 0, 0);
    }
    page1_->SetButtons(btnBack_, btnNext_);
    page2_->SetButtons(btnBack_, btnNext_, btnClose_);
    page3_->SetButtons(btnBack_, btnNext_);
    errorPage_->SetButtons(btnBack_, btnNext_);

    if (!CCryptoAPI20Utils::IsGostProviderInstalled()) {
        // The text is stored before the message is posted, because the error page shows it when
        // the message is handled.
        document_->ErrorText = "Не установлено СКЗИ \"КриптоПро CSP\" или СКЗИ \"VipNet CSP\""_cp;
        ReportEventError(document_->ErrorText, kEventSourceName, kNoProviderEventId, 0);
        PostMessage(this, kWmCriticalError);
        return;
    }

    try {
        OpenWizardDocument();
    } catch (const std::exception& e) {
        document_->ErrorText = "Проблема обращения к СКЗИ \"КриптоПро CSP\": "_cp + ExceptionMessage(e);
        ReportEventError(document_->ErrorText, kEventSourceName, kCryptOpenEventId, 0);
        PostMessage(config->Owner, kWmCriticalError);
        // Without an opened crypto layer there is nothing to check: the critical
        // page is all that follows.
        return;
    }

    // A source path that exists becomes the first selection entry and the wizard starts on page 2.
    // An empty path, or one that is neither a folder nor a file, starts it on page 1.
    const std::string& source = config->SourcePath;
    const bool folder = !source.empty() && platform::win::DirectoryExists(source);
    if (folder || (!source.empty() && platform::win::FileExists(source))) {
        auto entry = std::make_unique<CQRBDocument>(config);
        entry->SetFileName(platform::win::ExpandFileName(source));
        entry->SetIsFolder(folder);
        // The key is taken in a separate step because the order in which call arguments are
        // evaluated is not fixed: release() could empty the pointer before FullPath() is read. The
        // selection list owns the entry afterwards.
        const std::string key = entry->FullPath();
        document_->Selection().AddObject(key, static_cast<TObject*>(entry.release()));
        // With 1 as the previous page, ShowPage calls Enter on page 2, just as if Next had been
        // pressed on page 1.
        previousPage_ = 1;
        page_ = 2;
    } else {
        page_ = 1;
        previousPage_ = 1;
    }

    CFormSaver::RestoreForm(this, config->ReadFormState("Wizard"));
    ShowPage();
}

// A derived form can replace this step. A std::exception thrown here is caught in Setup and leads
// to the critical error page.
void TQRBWizardForm::OpenWizardDocument() { document_->OpenDocument(0); }

// Hides all frames before showing one, so two never share the cell. Null leaves the page area
// empty, and frames not yet created are skipped.
void TQRBWizardForm::ShowFrame(QWidget* frame) {
    for (QWidget* each : std::initializer_list<QWidget*>{page1_, page2_, page3_, errorPage_})
        if (each) each->hide();
    if (frame) frame->show();
}

// In the numbered cases the frame and the buttons are set first and the page's own Enter, Show or
// ShowError comes last, so the page's code starts from a known button state.
void TQRBWizardForm::ShowPage() {
    switch (page_) {
        case 1:
            ShowFrame(page1_);
            btnBack_->hide();
            btnNext_->show();
            btnNext_->setText(ToQ("&Проверить"_cp));
            page1_->Enter();
            break;
        case 2:
            ShowFrame(page2_);
            btnBack_->show();
            btnBack_->setText(ToQ("< &Назад"_cp));
            btnNext_->show();
            btnNext_->setText(ToQ("&Далее >"_cp));
            // Next on page 1 leaves previousPage_ at 1 and leads to Enter; Back on page 3 leaves
            // it at 3 and leads to Show. Coming back from the results is thus kept apart from a
            // fresh start.
            if (previousPage_ < 2)
                page2_->Enter();
            else
                page2_->Show();
            break;
        case 3:
            ShowFrame(page3_);
            btnBack_->show();
            btnBack_->setText(ToQ("< &Назад"_cp));
            btnNext_->hide();
            page3_->Enter();
            break;
        // Back stays available under a restart caption; btnBackClick leads from here to page 1.
        case kPageProcessingError:
            ShowFrame(errorPage_);
            btnBack_->show();
            btnBack_->setText(ToQ("&Начать заново"_cp));
            btnNext_->hide();
            errorPage_->ShowError(false);
            break;
        // Neither Back nor Next is offered, so the wizard cannot go on from this page.
        case kPageCriticalError:
            ShowFrame(errorPage_);
            btnBack_->hide();
            btnNext_->hide();
            errorPage_->ShowError(true);
            break;
        // Reached for a number without a page, such as the 0 that page_ holds before Setup.
        default:
            ShowFrame(nullptr);
            break;
    }
    UpdateWindowStyle();
}

// There is no upper limit here: the step relies on ShowPage hiding Next on page 3 and on the error
// pages.
void TQRBWizardForm::btnNextClick() {
    previousPage_ = page_;
    page_ = page_ + 1;
    ShowPage();
}

void TQRBWizardForm::btnBackClick() {
    previousPage_ = page_;
    // Page 3 goes to 2 and page 2 to 1, while 100 goes straight to 1. Page 1 has no Back button,
    // so 0 is not reached this way.
    page_ = page_ > 3 ? 1 : page_ - 1;
    ShowPage();
}

void TQRBWizardForm::WndProc(int message) {
    if (message == kWmCriticalError) {
        page_ = kPageCriticalError;
        ShowPage();
    } else if (message == kWmProcessingError) {
        page_ = kPageProcessingError;
        ShowPage();
    }
}

void TQRBWizardForm::PostMessage(void* owner, int message) {
    // The opaque pointer carries no type to check, so the owner must be a TQRBWizardForm or null;
    // null is ignored.
    auto* form = static_cast<TQRBWizardForm*>(owner);
    if (form == nullptr) return;
    // The form is the context object, so the call runs on the form's thread and is dropped if the
    // form is destroyed first.
    QMetaObject::invokeMethod(form, [form, message] { form->WndProc(message); }, Qt::QueuedConnection);
}

void TQRBWizardForm::UpdateWindowStyle() {
    const bool errorPage = page_ == kPageProcessingError || page_ == kPageCriticalError;
    // CustomizeWindowHint turns off the default title bar hints, so each wanted one is listed; the
    // minimise and maximise buttons are added only outside the error pages.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (!errorPage) flags |= Qt::WindowMinMaxButtonsHint;
    // A maximised window is returned to normal before it is resized. The constructor's minimum of
    // 750 by 550 is larger than 622 by 345, so the result is 750 by 550.
    if (errorPage) {
        setWindowState(Qt::WindowNoState);
        // The form's minimum size still applies.
        resize(622, 345);
    }
    // setWindowFlags hides the window, so a visible one has to be shown again. The comparison
    // spares the page changes that keep the same flags from this.
    if (windowFlags() != flags) {
        const bool visible = isVisible();
        setWindowFlags(flags);
        if (visible) show();
    }
}

// Touches widgets, so it must run on the form's thread. It can run again after a later load and
// then works everything out anew.
void TQRBWizardForm::ShowRootCrlDates() {
    std::vector<CCryptCertificate*> roots;
    document_->BatchCheck()->GetRootCertificates(roots);
    if (roots.empty()) {
        labLurnCert_->setText(ToQ("Нет корневого сертификата"_cp));
        SetTextColour(labLurnCert_, Qt::red);
        return;
    }
    // The set feeds the caption and the vector feeds the hint. Two roots whose lists have the same
    // date give one date in the caption but two lines in the hint.
    std::set<std::string> dates;  // sorted as text, each date once
    std::vector<std::string> lines;
    for (CCryptCertificate* root : roots) {
        auto* chained = dynamic_cast<CCryptChainCertificate*>(root);
        // A root without a revocation list is passed over, so the caption may cover only some of
        // the roots.
        if (chained == nullptr || chained->IssuedCrl == nullptr) continue;
        const std::string date =
            FormatDateTime("dd.mm.yyyy", CryptDateToFields(chained->IssuedCrl->ThisUpdate()), RussianFormat);
        dates.insert(date);
        // The name comes from the certificate; its control characters are escaped so that a line
        // break in it cannot split the hint's line.
        lines.push_back(platform::text::Format(
            "%s: %s", {platform::text::EscapeControls(root->SubjectNameInfo()->CommonName()), date}));
    }
    // There are roots, but none of them has a revocation list.
    if (dates.empty()) {
        labLurnCert_->setText(ToQ("Нет списка отозванных сертификатов"_cp));
        SetTextColour(labLurnCert_, Qt::red);
        return;
    }
    std::string caption, hint = "Даты публикации списков отозванных сертификатов:\r\n"_cp;
    for (const std::string& date : dates) caption += (caption.empty() ? "" : ", ") + date;
    // The separator goes before each line but the first, so the hint does not end with one.
    for (size_t i = 0; i < lines.size(); ++i) hint += (i ? ";\r\n" : "") + lines[i];
    labLurnCert_->setText(ToQ(caption));
    // An earlier call may have left the label red.
    SetTextColour(labLurnCert_, Qt::black);
    SetHint(labLurnCert_, hint);
}

bool TQRBWizardForm::SaveWorkLogCopy(CQRBAppConfig* config, const std::string& target) {
    const std::string log = config->GetLogFileName();
    if (platform::win::IsSameFile(log, target)) return true;
    return platform::win::CopyFile(log, target, false);
}

void TQRBWizardForm::actFileLogExecute() {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Save;
    request.owner = this;
    request.filter = "Файлы журнала|*.log"_cp;
    request.defaultExt = "log";
    request.overwritePrompt = true;
    const std::optional<std::string> target = platform::ui::ExecuteFileDialog(request);
    // Without a chosen target nothing is copied.
    if (target) SaveWorkLogCopy(config_, *target);
}

void TQRBWizardForm::actFileExitExecute() { close(); }

void TQRBWizardForm::actHelpOpenExecute() {
    // The .rtf manual is tried before the .docx one, and the first that exists is opened. The
    // error box below appears only when neither is found in CompanionDir.
    for (const std::string& name : {"Руководство оператора.rtf"_cp.Str(), "Руководство оператора.docx"_cp.Str()}) {
        const std::string path = CombinePath(config_->CompanionDir, name);
        if (platform::win::FileExists(path)) {
            platform::ui::ShellOpen(path);
            return;
        }
    }
    ShowErrorBoxOwned(this, "Файл справки отсутствует. Переустановите приложение "_cp + config_->ProductName,
                      "Ошибка"_cp);
}

void TQRBWizardForm::actHelpAboutExecute() {
    TAboutForm::Execute(this, config_->ProductName, config_->ProductVersion);
}
