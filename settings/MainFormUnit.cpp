/*
 * Shows the settings window: two pages of option grids over one configuration object, with a row
 * of buttons below. Values travel from the configuration into the grids through LoadValues and
 * return only through StoreValues, which the OK button runs before writing the settings. Options
 * are addressed by their captions, so each must be added to its grid before a hint, choice or
 * value is set for it. The certificate button works apart from the grids: it downloads roots and
 * revocation lists through a store created for that one press.
 */
#include "settings/MainFormUnit.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/IniFile.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/CryptoAPI20Tool.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiText.h"
#include "settings/RefreshStore.h"
#include "settings/RootQuestion.h"
#include "settings/VTPropertyTree.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

// The design size is both the initial size of the window and, for the width, the base from which
// PlaceButtons measures its shift.
constexpr int kClientWidth = 779;
constexpr int kClientHeight = 337;
constexpr int kHintHidePauseMs = 10000;

// Captions of the options: the keys by which the form reads and writes them.
constexpr auto kCatDirs = "Директории для переноса файлов"_cp;
constexpr auto kCatGeneral = "Общие настройки"_cp;
constexpr auto kOptDone = "Подлинные"_cp;
constexpr auto kOptDelay = "Неопределенные"_cp;
constexpr auto kOptError = "Неподлинные"_cp;
constexpr auto kOptWorkDir = "Рабочая директория"_cp;
constexpr auto kOptUnzipped = "Обрабатка неупакованных файлов"_cp;
constexpr auto kOptClientSign = "Проверять подпись плательщика"_cp;
constexpr auto kOptLocalCrypt = "Использовать хранилище операционной системы"_cp;
constexpr auto kOptReportLevel = "Информация о результатах проверки"_cp;
constexpr auto kOptStandAlone = "Автономная работа"_cp;
constexpr auto kOptCheckOnView = "Проверять подлинность ЭП при просмотре документов"_cp;

// A Boolean setting as a choice value: 1 true, 2 false.
Variant ChoiceOf(bool value) { return Variant(value ? 1 : 2); }

void SetHint(QWidget* widget, const std::string& hint1251) { widget->setToolTip(ToQ(hint1251)); }

// The parent owns the button, so the returned pointer is not to be deleted by the caller. Top and
// height are the same for the whole row, and an empty hint leaves the button without a tool tip.
QPushButton* NewButton(QWidget* parent, const char* name, const std::string& caption1251, int left, int width,
                       const std::string& hint1251) {
    auto* button = new QPushButton(ToQ(caption1251), parent);
    button->setObjectName(name);
    button->setGeometry(left, 8, width, 25);
    if (!hint1251.empty()) SetHint(button, hint1251);
    return button;
}

// The hourglass while an update runs; the cursor comes back on every path.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so one push here needs exactly one restore in the
    // destructor. That is why copying is ruled out: a copy would restore a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The certificate button's operations on the refresh store of the cache; a new
// root is installed only when the operator answers the form's question.
class CertUpdateStore : public ICertUpdate {
public:
    CertUpdateStore(CQRBAppConfig* config, QWidget* owner) : store_(config), question_(owner) {
        // Done in the body, when both members have been constructed. The store gets the address of
        // question_, so it is tied to this very object.
        store_.SetRootConfirmation(&question_);
    }
    bool InstallRootCertsFromUrls(const std::string& urls) override { return store_.InstallRootCertsFromUrls(urls); }
    bool InstallCrlsFromUrls(const std::string& urls) override { return store_.InstallCrlsFromUrls(urls); }
    bool InstallCertListsFromUrls(const std::string& urls) override { return store_.InstallCertListsFromUrls(urls); }
    void RefreshAllCrls() override { store_.RefreshAllCrls(); }
    std::string FailureText() const override { return store_.Report().FailureText(); }
    std::string CrlRefreshSummary() const override { return store_.Report().CrlRefreshSummary(); }

private:
    // The store gathers the outcome of the calls made on it, and the two text methods read that
    // report. They are therefore asked after the downloads, on the same object.
    CQRBRefreshStore store_;
    CRootQuestion question_;
};

// A report line and, when there are any, the failed addresses with their reasons.
std::string WithFailures(const std::string& text, const std::string& failures) {
    return failures.empty() ? text : text + "\r\n" + failures;
}

// The slash is kept: "logs/a.log" gives "logs/", and a bare "a.log" gives an empty string. Only
// "/" counts as a separator, in line with the path convention of the upper layers.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// The order of the steps matters. The configuration must exist before the caption, the log lines
// and the grids, which all read it, and the grids must be filled before LoadValues can address
// their options.
TMainForm::TMainForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("MainForm");
    // System menu and minimise only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(platform::ui::DesignFont("Tahoma", -11));
    setMinimumSize(490, 305);
    // The widget is still hidden, so Qt puts off the resize event until it is shown. resizeEvent
    // thus finds the buttons already created, although BuildButtons runs further down.
    resize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pcMain_ = new QTabWidget(this);
    pcMain_->setObjectName("pcMain");
    tsCheckSignModule_ = new QWidget();
    tsCheckSignModule_->setObjectName("tsCheckSignModule");
    tsViewModule_ = new QWidget();
    tsViewModule_->setObjectName("tsViewModule");
    pcMain_->addTab(tsCheckSignModule_, ToQ("Модуль проверки ЭЦП"_cp));
    pcMain_->addTab(tsViewModule_, ToQ("Модуль визуализации"_cp));
    pcMain_->setCurrentWidget(tsCheckSignModule_);
    // The stretch gives all spare height to the pages, while the button panel keeps its fixed
    // height of 41.
    layout->addWidget(pcMain_, 1);

    BuildButtons();
    layout->addWidget(panButtons_);

    // 1. The configuration: folders, switches, the INI file's upgrade and reading, the log.
    config_ = std::make_unique<CQRBAppConfig>(static_cast<void*>(this));

    // 2. The start in the log.
    CLog& log = config_->GetLog();
    log.WriteFmt("Приложение %s %s (модуль настройки ЭЦП) запущено"_cp,
                 {config_->ProductName, config_->ProductVersion});
    log.WriteFmt("Версия приложения: %s"_cp, {config_->FileVersion});
    log.WriteFmt("Версия ОС: %s"_cp, {GetWindowsVersion()});
    config_->LogSettings();

    // 3., 4. Caption and hints.
    setWindowTitle(ToQ(platform::text::Format("%s %s (Модуль настройки)"_cp,
                                              {config_->ProductName, config_->ProductVersion})));

    // 5. The grids, each filling its page; the warning sits under grid 1.
    grid1_ = new CVTPropertyTree(tsCheckSignModule_);
    grid1_->setObjectName("grid1");
    grid2_ = new CVTPropertyTree(tsViewModule_);
    grid2_->setObjectName("grid2");
    labCSPError_ = platform::ui::NewPlainLabel(
        ToQ("Внимание: не установлено СКЗИ Крипто ПРО. Модуль проверки ЭЦП работать не будет"_cp), tsCheckSignModule_);
    labCSPError_->setObjectName("labCSPError");
    labCSPError_->setFixedHeight(16);
    labCSPError_->setFont(platform::ui::DesignFont("Tahoma", -13, true));
    // palette() returns a read-only reference, so the colour is changed in a copy that must be set
    // back to take effect.
    QPalette palette = labCSPError_->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    labCSPError_->setPalette(palette);
    // An explicitly hidden child stays hidden when the window is shown, so the warning appears
    // only if the provider check below calls show().
    labCSPError_->hide();
    // The page gets no layout in this constructor, so the line relies on one that came with the
    // grid. Keep it after the creation of grid1_, or layout() may be null.
    tsCheckSignModule_->layout()->addWidget(labCSPError_);

    // 6. Options, then their values.
    FillCheckModuleTree();
    FillViewModuleTree();
    LoadValues();

    // 7. The provider is looked for once, at start.
    if (!CCryptoAPI20Utils::IsGostProviderInstalled()) labCSPError_->show();

    // Both signals are needed. The click signal also comes for the tab that is already current,
    // while currentChanged covers a switch by keyboard or from code. Ending an edit twice in one
    // switch has to stay harmless.
    connect(pcMain_->tabBar(), &QTabBar::tabBarClicked, this, [this](int) { pcMainChanging(); });
    connect(pcMain_, &QTabWidget::currentChanged, this, [this](int) { pcMainChanging(); });

    // Runs after the buttons and grids exist and have their hints, since it visits only the
    // widgets present now. A widget that gets its tool tip later keeps Qt's default duration.
    for (QWidget* widget : findChildren<QWidget*>())
        if (!widget->toolTip().isEmpty()) widget->setToolTipDuration(kHintHidePauseMs);
    PlaceButtons();
}

TMainForm::~TMainForm() {
    // An exception leaving a destructor would end the process, so a log that cannot be written is
    // ignored here.
    try {
        config_->GetLog().Write("Приложение "_cp + config_->ProductName + " (модуль настройки) завершено"_cp);
    } catch (...) {
        // The end line is worth no failure of the program's end.
    }
    // Edits and grids go before the configuration they were made from.
    delete grid1_;
    // Deleting a child widget takes it off its parent's list, so Qt does not delete the grids
    // again with their pages.
    delete grid2_;
    grid1_ = grid2_ = nullptr;
    config_.reset();
}

void TMainForm::BuildButtons() {
    panButtons_ = new QWidget(this);
    panButtons_->setObjectName("panButtons");
    panButtons_->setFixedHeight(41);
    btnOpenLogDir_ = NewButton(panButtons_, "btnOpenLogDir", "Журнал"_cp, 8, 75,
                               "Открыть директорию с журналами работы"_cp);
    btnCertCrl_ = NewButton(panButtons_, "btnCertCrl", "Обновить сертификат ЛУРН"_cp, 88, 169,
                            "Скачивает и устанавливает в файловое хранилище корневой сертификат и список "
                            "отозванных сертификатов ЛУРН России"_cp);
    btnLoad_ = NewButton(panButtons_, "btnLoad", "Загрузить"_cp, 534, 78, "Перечитать настройки"_cp);
    btnLoad_->hide();
    // The lefts given here are those of the design width; PlaceButtons later moves the three
    // right-hand buttons from the same numbers, so a change has to be made in both places.
    btnSave_ = NewButton(panButtons_, "btnSave", "OK", 614, 78, "Закрыть диалог и сохранить настройки"_cp);
    btnClose_ = NewButton(panButtons_, "btnClose", "Отмена"_cp, 694, 78,
                          "Отменить изменения на форме и закрыть ее"_cp);

    connect(btnOpenLogDir_, &QPushButton::clicked, this, [this] { btnOpenLogDirClick(); });
    connect(btnCertCrl_, &QPushButton::clicked, this, [this] { btnCertCrlClick(); });
    connect(btnLoad_, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnSave_, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // clicked() comes for the left button only, so the right-button press is caught by a filter on
    // the button.
    btnCertCrl_->installEventFilter(this);
}

void TMainForm::PlaceButtons() {
    // The right-hand buttons keep their distance from the right edge.
    const int shift = panButtons_->width() - kClientWidth;
    btnLoad_->move(534 + shift, 8);
    btnSave_->move(614 + shift, 8);
    btnClose_->move(694 + shift, 8);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceButtons();
}

bool TMainForm::eventFilter(QObject* object, QEvent* event) {
    if (object == btnCertCrl_ && event->type() == QEvent::MouseButtonPress) {
        // The cast is valid because the event type has just been tested. The press is not
        // consumed: the base class gives the result, and the button still handles the event
        // itself.
        auto* mouse = static_cast<QMouseEvent*>(event);
        btnCertCrlMouseDown(mouse->button(), mouse->modifiers());
    }
    if (object == panButtons_ && event->type() == QEvent::Resize) PlaceButtons();
    return QWidget::eventFilter(object, event);
}

// The caption serves as the key in AddOption, SetOptionHint and AddChoice, so an option comes
// first and its hint and choices follow. Captions have to stay unique within one grid; the general
// category may appear in both because each grid is separate.
void TMainForm::FillCheckModuleTree() {
    CVTPropertyTree* grid = grid1_;
    CQRBAppConfig& c = *config_;
    grid->AddOption(kCatDirs, kVTBrowseDir, Variant(c.DirDone), kOptDone);
    grid->SetOptionHint(kOptDone, "Директория для переноса подлинных документов"_cp);
    grid->AddOption(kCatDirs, kVTBrowseDir, Variant(c.DirDelay), kOptDelay);
    grid->SetOptionHint(kOptDelay,
                        "Директория для переноса документов, подлинность которых не может быть установлена"_cp);
    grid->AddOption(kCatDirs, kVTBrowseDir, Variant(c.DirError), kOptError);
    grid->SetOptionHint(kOptError, "Директория для переноса документов, не признанных подлинными"_cp);

    grid->AddOption(kCatGeneral, kVTBrowseDir, Variant(c.WorkDir), kOptWorkDir);
    grid->SetOptionHint(kOptWorkDir,
                        "Рабочая директория используется для хранения журнала работы, для временного хранения \r\n"
                        "сертификатов и списков отозванных (подкаталог cache), протоколов (подкаталог protocol)"_cp);

    // The choice numbers are a contract with ChoiceOf and StoreValues: 1 must remain the "on"
    // answer in each of these lists. Swapping the two numbers would store the opposite of what the
    // operator picked.
    grid->AddOption(kCatGeneral, kVTList, ChoiceOf(c.ProcessUnzipped), kOptUnzipped);
    grid->AddChoice(kOptUnzipped, Variant(1), "Обрабатывать"_cp);
    grid->AddChoice(kOptUnzipped, Variant(2), "Не обрабатывать"_cp);
    grid->SetOptionHint(kOptUnzipped, "Обрабатывать файлы без архива"_cp);

    grid->AddOption(kCatGeneral, kVTList, ChoiceOf(c.CheckClientSign), kOptClientSign);
    grid->AddChoice(kOptClientSign, Variant(1), "Проверять"_cp);
    grid->AddChoice(kOptClientSign, Variant(2), "Не проверять"_cp);
    grid->SetOptionHint(kOptClientSign, "Проверять подпись плательщика для установления подлинности документов"_cp);

    grid->AddOption(kCatGeneral, kVTList, ChoiceOf(c.UseLocalCrypt), kOptLocalCrypt);
    grid->AddChoice(kOptLocalCrypt, Variant(1), "Использовать"_cp);
    grid->AddChoice(kOptLocalCrypt, Variant(2), "Не использовать"_cp);
    grid->SetOptionHint(kOptLocalCrypt,
                        "При проверке подписи будут использоваться сертификаты и списки отзывов из хранилища "
                        "операционной системы"_cp);

    // The level is no Boolean, so it bypasses ChoiceOf. The cast to int gives it the same type as
    // the choice values 1 to 3.
    grid->AddOption(kCatGeneral, kVTList, Variant(int(c.GetReportLevel())), kOptReportLevel);
    grid->AddChoice(kOptReportLevel, Variant(1), "Основная"_cp);
    grid->AddChoice(kOptReportLevel, Variant(2), "Расширенная"_cp);
    grid->AddChoice(kOptReportLevel, Variant(3), "Диагностическая"_cp);
    grid->SetOptionHint(kOptReportLevel,
                        "Состав сведений о результатах проверки по каждому проверенному  документу: \r\n"
                        " - основная информация, \r\n"
                        " - расширенная информация (основная и расширенная), \r\n"
                        " - диагностическая информация (основная, расширенная и диагностическая)"_cp);

    grid->AddOption(kCatGeneral, kVTList, ChoiceOf(c.StandAloneOperation), kOptStandAlone);
    grid->AddChoice(kOptStandAlone, Variant(1), "Использовать"_cp);
    grid->AddChoice(kOptStandAlone, Variant(2), "Не использовать"_cp);
    grid->SetOptionHint(kOptStandAlone,
                        "При проверке подписи не будет производиться скачивания промежуточных сертификатов и "
                        "списков отзывов сертификатов"_cp);
    grid->expandAll();
}

void TMainForm::FillViewModuleTree() {
    CVTPropertyTree* grid = grid2_;
    grid->AddOption(kCatGeneral, kVTList, ChoiceOf(config_->CheckOnView), kOptCheckOnView);
    grid->AddChoice(kOptCheckOnView, Variant(1), "Проверять"_cp);
    grid->AddChoice(kOptCheckOnView, Variant(2), "Не проверять"_cp);
    grid->SetOptionHint(kOptCheckOnView,
                        "Вызывать модуль проверки ЭП из модуля визуализации при просмотре документов для проверки "
                        "подлинности документа"_cp);
    grid->expandAll();
}

// Copies in one direction only and leaves the configuration untouched. An option added to a grid
// needs a line here and its counterpart in StoreValues, or it will not follow a reload or will not
// be saved.
void TMainForm::LoadValues() {
    const CQRBAppConfig& c = *config_;
    grid1_->SetValue(kOptWorkDir, Variant(c.WorkDir));
    grid1_->SetValue(kOptDone, Variant(c.DirDone));
    grid1_->SetValue(kOptError, Variant(c.DirError));
    grid1_->SetValue(kOptDelay, Variant(c.DirDelay));
    grid1_->SetValue(kOptUnzipped, ChoiceOf(c.ProcessUnzipped));
    grid1_->SetValue(kOptClientSign, ChoiceOf(c.CheckClientSign));
    grid1_->SetValue(kOptLocalCrypt, ChoiceOf(c.UseLocalCrypt));
    // The effective level (switch d, else the stored one when valid, else 3).
    grid1_->SetValue(kOptReportLevel, Variant(int(c.GetReportLevel())));
    grid1_->SetValue(kOptStandAlone, ChoiceOf(c.StandAloneOperation));
    grid2_->SetValue(kOptCheckOnView, ChoiceOf(c.CheckOnView));
}

void TMainForm::StoreValues() {
    CQRBAppConfig& c = *config_;
    // Anything other than 1 counts as false, so a choice of 2 and an unexpected value both switch
    // the option off.
    const auto isOne = [](const Variant& value) { return value == Variant(1); };
    c.WorkDir = grid1_->GetValue(kOptWorkDir).ToString();
    c.DirDone = grid1_->GetValue(kOptDone).ToString();
    c.DirError = grid1_->GetValue(kOptError).ToString();
    c.DirDelay = grid1_->GetValue(kOptDelay).ToString();
    c.ProcessUnzipped = isOne(grid1_->GetValue(kOptUnzipped));
    c.CheckClientSign = isOne(grid1_->GetValue(kOptClientSign));
    c.UseLocalCrypt = isOne(grid1_->GetValue(kOptLocalCrypt));
    c.StandAloneOperation = isOne(grid1_->GetValue(kOptStandAlone));
    c.CheckOnView = isOne(grid2_->GetValue(kOptCheckOnView));
    const std::string level = grid1_->GetValue(kOptReportLevel).ToString();
    int32_t number = 0;
    // The level is taken through its text, so a number and its string form are both accepted; text
    // that is no integer is reported. It comes last, when the other fields have already been
    // copied into the configuration object.
    if (!CIniFile::TryStrToInt(level, number)) RaiseErrorFmt("'%s' is not a valid integer value", {level});
    // Only the low byte is kept: 3 stays 3. The grid was loaded with the effective level, so
    // saving makes that level the stored one, even if the operator did not touch it.
    c.ReportLevel = uint8_t(number & 0xFF);
}

void TMainForm::EndEdits() {
    grid1_->EndEditNode();
    grid2_->EndEditNode();
}

void TMainForm::pcMainChanging() { EndEdits(); }

// The settings are read again before the grids are refreshed, so values changed in the grids but
// not saved are replaced.
void TMainForm::btnLoadClick() {
    config_->LoadSettings();
    LoadValues();
}

void TMainForm::btnSaveClick() {
    // An open cell editor is ended before the values are read. StoreValues must then come before
    // WriteSettings, which works from the configuration object and knows nothing of the grids.
    EndEdits();
    StoreValues();
    config_->WriteSettings();
    config_->LogSettings();
    close();
}

// Nothing has to be undone: edits live in the grids until StoreValues runs, and closing this way
// does not call it.
void TMainForm::btnCloseClick() { close(); }

void TMainForm::btnOpenLogDirClick() { platform::ui::ShellOpen(FolderOf(config_->GetLogFileName())); }

void TMainForm::btnCertCrlClick() {
    // A new store for each press starts with an empty report, so failures of an earlier press do
    // not turn up again.
    std::unique_ptr<ICertUpdate> store = CreateCertUpdate();
    WaitCursor wait;
    // Each kind runs in full, whatever the one before gave; every failed address
    // is named with its reason, so no failure passes unseen.
    const bool roots = store->InstallRootCertsFromUrls(config_->CertLurnUrl);
    const bool crls = store->InstallCrlsFromUrls(config_->CertLurnCrlUrl);
    const bool crossCerts = store->InstallCertListsFromUrls(config_->CrossP7BUrl);
    const std::string failures = store->FailureText();
    // The first failed kind, in the order roots, then lists, chooses the headline, while the
    // failures text covers the whole run. If the roots succeed but both the lists and the bundle
    // fail, the box speaks of the revocation lists and the addresses below it tell the rest.
    if (!roots) {
        const std::string text = WithFailures("Не удалось скачать корневой сертификат"_cp, failures);
        config_->GetLog().Write(text);
        ShowErrorBoxOwned(this, text, "Ошибка"_cp);
    } else if (!crls) {
        const std::string text = WithFailures("Не удалось скачать список отозванных сертификатов"_cp, failures);
        config_->GetLog().Write(text);
        ShowErrorBoxOwned(this, text, "Ошибка"_cp);
    } else {
        // The roots and lists are in place: that is what the box reports; the
        // bundle's failure goes to the log.
        if (!crossCerts) config_->GetLog().Write(WithFailures("Не удалось скачать список кросс-сертификатов"_cp, failures));
        ShowInfoBoxOwned(this, "Корневой сертификат и список отозванных сертификатов ЛУРН успешно установлены"_cp,
                         "Информация"_cp);
    }
}

void TMainForm::btnCertCrlMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Acts only on a right press with both Ctrl and Alt held; additional modifiers such as Shift
    // do not prevent it.
    if (button != Qt::RightButton || !(modifiers & Qt::ControlModifier) || !(modifiers & Qt::AltModifier)) return;
    // Declared outside the block because the store ends with it. Leaving the block also restores
    // the cursor, so the message box opens without the hourglass.
    std::string summary;
    {
        std::unique_ptr<ICertUpdate> store = CreateCertUpdate();
        WaitCursor wait;
        store->RefreshAllCrls();
        summary = store->CrlRefreshSummary();
    }
    // "обновлены" only when a list was written; the failures by name.
    ShowInfoBox(summary, "Информация"_cp);
}

// The store borrows the configuration and uses the form as owner of its question, so it must not
// outlive either. Both callers keep it in a local variable.
std::unique_ptr<ICertUpdate> TMainForm::CreateCertUpdate() {
    return std::make_unique<CertUpdateStore>(config_.get(), this);
}
