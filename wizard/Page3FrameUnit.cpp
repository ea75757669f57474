/*
 * Builds the results page, fills it from the document's last batch of results and carries out what
 * the operator asks for on it. Enter reloads the settings, recounts the batch and reloads the
 * list; after that a change of the focused row drives the texts at the bottom through
 * ShowResultTexts. Menu items are QActions bound to methods, and double click and Enter trigger
 * the same action as the context menu. Copy and move run in SaveGroup, which hands callbacks to
 * each record; the callbacks ask the operator and keep the answers in members, so that one answer
 * can serve later files and an abort can end the whole loop.
 */
#include "wizard/Page3FrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <map>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/check/MainQRBActorDoc.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/ChoiceBox.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiText.h"
#include "platform/win/Files.h"
#include "wizard/FileExistFormUnit.h"
#include "wizard/PageHeader.h"
#include "wizard/QRBCopyMoveFormUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

using namespace platform::text::literals;
using platform::text::Format;
using platform::ui::ToQ;

namespace {

// A group box whose caption lies inside its frame, at the top left, with the
// contents below it (the platform's style puts the caption above the frame).
class CaptionInsideFrameStyle : public QProxyStyle {
public:
    // Only the group box is laid out here; other controls, and other parts of the group box, go to
    // the base style. The contents rectangle is derived from the moved label, so the two cannot
    // drift apart when the font changes.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control == CC_GroupBox) {
            switch (part) {
                case SC_GroupBoxFrame:
                    return option->rect;
                case SC_GroupBoxLabel: {
                    const QRect label = QProxyStyle::subControlRect(control, option, part, widget);
                    return QRect(option->rect.left() + 8, option->rect.top() + 4, label.width(), label.height());
                }
                case SC_GroupBoxContents: {
                    // The call goes to this override, not to the base style, so it yields the
                    // shifted label. With the box at top 0 and a caption 13 high, the label covers
                    // 4 to 16 (a QRect's bottom is top + height - 1) and the contents start at 19.
                    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
                    return option->rect.adjusted(1, label.bottom() + 3 - option->rect.top(), -1, -1);
                }
                default:
                    break;
            }
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
};

// The key under which the constructor reads the list's layout and the destructor writes it. A
// different value would leave layouts saved earlier unread.
constexpr const char* kTreeState = "Page3";

void SetHint(QWidget* widget, const std::string& hint1251) {
    widget->setToolTip(ToQ(hint1251));
    widget->setStatusTip(ToQ(hint1251));
}

// Pass a null name for a label that nobody looks up, such as the counter captions.
QLabel* NewLabel(QWidget* parent, const char* name, const std::string& text1251 = {}) {
    auto* label = platform::ui::NewPlainLabel(ToQ(text1251), parent);
    if (name) label->setObjectName(name);
    return label;
}

// The short text of a main result's status and its image; an unknown code has neither.
int StatusImage(uint8_t mainResult) {
    try {
        return CCheckResultEnumTool::GetBaseStatus(mainResult).status;
    } catch (const std::exception&) {
        // BuildActions gives no icon to an action with a negative image index, so a failed lookup
        // costs the picture and not the page.
        return -1;
    }
}

// Restores the cursor also when an exception passes.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, and each set needs exactly one restore. A copy would
    // restore twice and could take off a cursor set by someone else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TPage3Frame::TPage3Frame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("Page3Frame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Top: step texts, picture, the three drop-down buttons.
    auto dropDowns = [this](QWidget* panTop, QHBoxLayout* top) {
        auto* buttons = new QHBoxLayout;
        auto dropDown = [&](const char* name, const std::string& caption, const std::string& hint) {
            auto* button = new QPushButton(ToQ(caption), panTop);
            button->setObjectName(name);
            SetHint(button, hint);
            // The button is captured by value because the local pointer is gone when the click
            // comes. The menus do not exist yet at this point; OnButtonClick reads them from the
            // members at click time.
            connect(button, &QPushButton::clicked, this, [this, button] { OnButtonClick(button); });
            buttons->addWidget(button);
            return button;
        };
        btnFiles_ = dropDown("btnFiles", "Сохранить документы"_cp, "Подменю для переноса документов по категориям"_cp);
        btnSaveReports_ = dropDown("btnSaveReports", "Сохранить отчёты"_cp,
                                   "Подменю для сохранения отчетов различной степени детализации"_cp);
        btnViewReport_ = dropDown("btnViewReport", "Просмотреть отчёты"_cp,
                                  "Подменю для просмотра отчетов различной степени детализации"_cp);
        top->addLayout(buttons);
    };
    PageHeader header = NewPageHeader(
        this,
        {.height = 79,
         .nameObject = "labStepName",
         .name = "Результаты проверки"_cp,
         .nameFontHeight = -11,
         .detail = "На этой странице представлены результаты проверки ЭЦП выбранных документов"_cp,
         .picture = QStyle::SP_FileDialogDetailedView},
        dropDowns);
    layout->addWidget(header.panel);

    // Middle: the result list.
    auto* panMiddle = new QWidget(this);
    panMiddle->setObjectName("panMiddle");
    auto* middle = new QVBoxLayout(panMiddle);
    middle->setContentsMargins(4, 4, 4, 4);
    auto* panList = new QWidget(panMiddle);
    panList->setObjectName("panList");
    auto* list = new QVBoxLayout(panList);
    list->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(panList);
    layout->addWidget(panMiddle, 1);

    // Counters.
    auto* gbTotal = new QGroupBox(ToQ("Сводная информация по количеству документов"_cp), this);
    gbTotal->setObjectName("gbTotal");
    auto* captionStyle = new CaptionInsideFrameStyle;
    // QWidget::setStyle does not take ownership of the style. As a child of the box the style is
    // freed together with it.
    captionStyle->setParent(gbTotal);
    gbTotal->setStyle(captionStyle);
    auto* grid = new QGridLayout(gbTotal);
    grid->setContentsMargins(8, 0, 8, 4);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(6);
    // Holds the address of the member pointer, so the loop below can create the number label and
    // store it in the page in one pass.
    struct Counter {
        std::string caption;
        const char* name;
        QLabel** label;
    };
    const Counter counters[] = {
        {"Всего обработано:"_cp, "labNumTotalProcessed", &labNumTotalProcessed_},
        {"Прошло входной контроль:"_cp, "labNumIP", &labNumIP_},
        {"Прошло проверку подлинности:"_cp, "labNumSuccess", &labNumSuccess_},
        {"Не прошло проверку подлинности:"_cp, "labNumError", &labNumError_},
        {"Установление подлинности документа невозможно: "_cp, "labNumDelay", &labNumDelay_},
        {"Состояние АРМ не позволяет произвести проверку подлинности:"_cp, "LabNumState", &LabNumState_},
    };
    // Two groups of three rows: caption, its number right beside it, then the
    // free space and a rule that part the first group's numbers from the second
    // group's captions.
    for (int i = 0; i < 6; ++i) {
        // Each group takes a caption and a number column, the second group starting at column 4.
        // Index 4, for example, gives row 1, caption in column 4 and number in column 5; columns 2
        // and 3 stay free for the gap and the rule.
        const int row = i % 3, column = (i / 3) * 4;
        grid->addWidget(NewLabel(gbTotal, nullptr, counters[i].caption), row, column);
        QLabel* number = NewLabel(gbTotal, counters[i].name, "0");
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setMinimumWidth(40);
        grid->addWidget(number, row, column + 1);
        *counters[i].label = number;
    }
    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnStretch(2, 1);
    auto* rule = new QFrame(gbTotal);
    rule->setObjectName("bvTotal");
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);
    grid->addWidget(rule, 0, 3, 3, 1);
    // Column 6 holds nothing. It stretches as much as column 2, so the second group's numbers stay
    // beside their captions instead of moving to the right edge.
    grid->setColumnStretch(6, 1);
    // 74 is the lower limit; a larger font raises the size hint and the box grows with it, so the
    // three rows are not cut.
    gbTotal->setFixedHeight(std::max(74, gbTotal->sizeHint().height()));
    layout->addWidget(gbTotal);

    // Bottom: the focused document's texts.
    auto* panBottom = new QWidget(this);
    panBottom->setObjectName("panBottom");
    panBottom->setFixedHeight(190);
    auto* bottom = new QGridLayout(panBottom);
    bottom->addWidget(NewLabel(panBottom, "labBaseCaption", "Основное"_cp), 0, 0, Qt::AlignTop);
    labBase_ = NewLabel(panBottom, "labBase");
    SetHint(labBase_, "Результат проверки: основной текст"_cp);
    bottom->addWidget(labBase_, 0, 1);
    bottom->addWidget(NewLabel(panBottom, "labAdditionalCaption", "Дополнительное"_cp), 1, 0, Qt::AlignTop);
    labAdditional_ = NewLabel(panBottom, "labAdditional");
    labAdditional_->setWordWrap(true);
    labAdditional_->setFixedHeight(80);
    labAdditional_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetHint(labAdditional_, "Результат проверки: дополнительный текст"_cp);
    bottom->addWidget(labAdditional_, 1, 1);
    labDiagCaption_ = NewLabel(panBottom, "labDiagCaption", "Диагностическое"_cp);
    bottom->addWidget(labDiagCaption_, 2, 0, Qt::AlignTop);
    memDiag_ = new QPlainTextEdit(panBottom);
    memDiag_->setObjectName("memDiag");
    memDiag_->setReadOnly(true);
    memDiag_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A scroll area gets its mouse events on the viewport, so a filter on the editor itself would
    // miss the clicks.
    memDiag_->viewport()->installEventFilter(this);
    bottom->addWidget(memDiag_, 2, 1);
    auto* small = new QVBoxLayout;
    btnMore_ = new QPushButton(">>", panBottom);
    btnMore_->setObjectName("btnMore");
    btnMore_->setFixedSize(22, 22);
    SetHint(btnMore_, "Показать диагностическое сообщение"_cp);
    connect(btnMore_, &QPushButton::clicked, this, [this] { btnMoreClick(); });
    small->addWidget(btnMore_);
    btnLess_ = new QPushButton("<<", panBottom);
    btnLess_->setObjectName("btnLess");
    btnLess_->setFixedSize(22, 22);
    SetHint(btnLess_, "Скрыть диагностическое сообщение"_cp);
    // Both buttons call the same toggle. That works because ShowDiagnostic leaves just one of them
    // visible.
    connect(btnLess_, &QPushButton::clicked, this, [this] { btnMoreClick(); });
    small->addWidget(btnLess_);
    small->addStretch(1);
    bottom->addLayout(small, 0, 2, 3, 1);
    bottom->setColumnStretch(1, 1);
    bottom->setRowStretch(2, 1);
    layout->addWidget(panBottom);
    ShowDiagnostic(false);

    // Must come before the list's handlers are connected, since they use pmResults_ and
    // actOpenTarvelic_, which are null until this call.
    BuildActions();

    // The result list with the status column, owned by the page.
    frame_ = new TQRBDocumentListFrame(panList, true);
    frame_->setObjectName("ResultListFrame");
    // The form's pages are searched by component name; the error page's
    // caption label keeps its name to itself.
    frame_->Caption()->setObjectName("labResultListCaption");
    list->addWidget(frame_);
    frame_->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frame_->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmResults_->popup(frame_->Tree()->mapToGlobal(at)); });
    frame_->OnFocusChanged = [this](QObject*) { ShowResultTexts(); };
    frame_->OnDoubleClick = [this](TCustomTreeFrame*) { actOpenTarvelic_->trigger(); };
    // Lets eventFilter turn Enter on a row into the open action. The filter compares against this
    // same Tree() object.
    frame_->Tree()->installEventFilter(this);
    frame_->RestoreLayout(GetConfig()->ReadTreeState(kTreeState));
}

// Creates the actions from one table and then puts them into the four menus by name. The page is
// the parent of the actions and the menus, so they live as long as it does.
void TPage3Frame::BuildActions() {
    struct ActionDef {
        const char* name;
        std::string caption;
        std::string hint;
        // The member function to run when the action is triggered; it takes no arguments, so
        // report kinds and groups are fixed in small wrapper methods.
        void (TPage3Frame::*execute)();
        int image;
    };
    const ActionDef defs[] = {
        {"actSaveSuccess", "Подлинные"_cp, "Отобрать и сохранить подлинные документы"_cp,
         &TPage3Frame::actSaveSuccessExecute, StatusImage(1)},
        {"actSaveDelay", "Неопределенные"_cp,
         "Отобрать и сохранить документы, подлинность которых не может быть установлена"_cp,
         &TPage3Frame::actSaveDelayExecute, StatusImage(3)},
        {"actSaveError", "Неподлинные"_cp, "Отобрать и сохранить документы, не признанные подлинными"_cp,
         &TPage3Frame::actSaveErrorExecute, StatusImage(2)},
        {"actSaveReportFull", "Полный отчёт"_cp, "Сохранить полный отчёт"_cp, &TPage3Frame::actSaveReportFullExecute,
         -1},
        {"actSaveReportShort", "Краткий отчёт"_cp, "Сохранить краткий отчёт"_cp,
         &TPage3Frame::actSaveReportShortExecute, -1},
        {"actSaveReportAdvanced", "Стандартный отчёт"_cp, "Сохранить стандартный отчёт"_cp,
         &TPage3Frame::actSaveReportAdvancedExecute, -1},
        {"actViewReport", "Служебный отчёт"_cp, "Просмотр служебного отчёта"_cp, &TPage3Frame::OpenProtocolFile, -1},
        {"actOpenTarvelic", "Просмотр"_cp, "Просмотр"_cp, &TPage3Frame::StartVisualisationModule, -1},
        {"actViewReportFull", "Полный отчёт"_cp, "Просмотр полного отчёта"_cp,
         &TPage3Frame::actViewReportFullExecute, -1},
        {"actViewReportShort", "Краткий отчет"_cp, "Просмотр краткого отчёта"_cp,
         &TPage3Frame::actViewReportShortExecute, -1},
        {"actViewReportAdvanced", "Стандартный отчет"_cp, "Просмотр стандартного отчёта"_cp,
         &TPage3Frame::actViewReportAdvancedExecute, -1},
    };
    std::map<std::string, QAction*> actions;
    for (const ActionDef& def : defs) {
        auto* action = new QAction(ToQ(def.caption), this);
        action->setObjectName(def.name);
        action->setToolTip(ToQ(def.hint));
        action->setStatusTip(ToQ(def.hint));
        if (def.image >= 0 && QRBImagesDM != nullptr) action->setIcon(QRBImagesDM->ilImages16.Icon(def.image));
        // The method pointer is copied into the lambda because def refers to a local table that is
        // gone once this function returns.
        connect(action, &QAction::triggered, this, [this, execute = def.execute] { (this->*execute)(); });
        actions[def.name] = action;
    }
    actOpenTarvelic_ = actions["actOpenTarvelic"];
    auto menu = [&](const char* name, std::initializer_list<const char*> items) {
        auto* m = new QMenu(this);
        m->setObjectName(name);
        // Looking up a name that the table lacks would insert a null action into the map. Each
        // name listed below therefore has to match a table entry exactly; the order in the menu is
        // the order of the list, not of the table.
        for (const char* item : items) m->addAction(actions[item]);
        return m;
    };
    pmResults_ = menu("pmResults", {"actOpenTarvelic", "actViewReport"});
    pmFiles_ = menu("pmFiles", {"actSaveSuccess", "actSaveDelay", "actSaveError"});
    pmBtnSaveReports_ = menu("pmBtnSaveReports", {"actSaveReportShort", "actSaveReportAdvanced", "actSaveReportFull"});
    pmBtnViewReport_ = menu("pmBtnViewReport", {"actViewReportShort", "actViewReportAdvanced", "actViewReportFull"});
}

// The child widgets are still alive here, as Qt deletes them after this body, so the layout can be
// read from the list. The reports folder goes with all reports made for viewing; it exists only if
// GetReportsDir was called, hence the test.
TPage3Frame::~TPage3Frame() {
    CQRBAppConfig* config = GetConfig();
    config->WriteTreeState(kTreeState, frame_->SaveLayout());
    const std::string reports = CombinePath(config->TempDir, "reports");
    if (platform::win::DirectoryExists(reports)) DeleteFolder(reports);
}

// Either pointer may be null; Enter then leaves that button alone.
void TPage3Frame::SetButtons(QPushButton* back, QPushButton* next) {
    btnBack_ = back;
    btnNext_ = next;
}

// The destructor also reaches the configuration this way, so the document has to outlive the page.
CQRBAppConfig* TPage3Frame::GetConfig() const { return document_->Config(); }

// Has to be called each time the page is opened: hiding it empties the list, and merely showing it
// again does not refill it.
void TPage3Frame::Enter() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Открыта третья страница мастера"_cp);
    config->LoadSettings();
    UpdateCounters();
    RefreshList();
    if (btnBack_) btnBack_->setEnabled(true);
    if (btnNext_) btnNext_->setEnabled(false);
}

void TPage3Frame::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, for example when the window is minimised.
    // The rows must stay then, because Enter does not run when the window comes back.
    if (!event->spontaneous()) {
        frame_->Clear();
        SetResultTexts({}, {}, {});
    }
    QFrame::hideEvent(event);
}

void TPage3Frame::UpdateCounters() {
    CMainQRBActorDoc* batch = document_->BatchCheck();
    const int32_t total = batch->ResultCount();
    // The main result 1 to 4 is used directly as the index; slot 0 stays unused.
    int32_t counts[5] = {0, 0, 0, 0, 0};
    for (int32_t i = 0; i < total; ++i) {
        const CCheckResult* record = batch->GetResult(i);
        // A record in another state is counted in the total and nowhere else.
        if (record->GetInputControlState() != 3) continue;
        const uint8_t main = record->GetMainResult2();
        if (main >= 1 && main <= 4) ++counts[main];
    }
    labNumTotalProcessed_->setNum(total);
    // The sum of the groups, not the number of records in state 3. With 10 results, 2 of them in
    // another state and 1 in state 3 with main result 0, the total shows 10 and this shows 7.
    labNumIP_->setNum(counts[1] + counts[2] + counts[3] + counts[4]);
    labNumSuccess_->setNum(counts[1]);
    labNumError_->setNum(counts[2]);
    labNumDelay_->setNum(counts[4]);
    LabNumState_->setNum(counts[3]);
}

void TPage3Frame::RefreshList() {
    frame_->Clear();
    frame_->LoadObjects(document_->Results());
    // Brings the texts in line with the row that has the focus after loading, or empties them if
    // there is none, without relying on a focus signal from the list.
    ShowResultTexts();
}

// Runs on each focus change and after a refresh. Without a focused document or without a check
// result it empties the panel, so texts of an earlier row never stay beside another one.
void TPage3Frame::ShowResultTexts() {
    const CQRBDocument* entry = DocumentOf(frame_->GetFocusedObject());
    const CCheckResult* record = entry ? entry->CheckResult() : nullptr;
    if (record == nullptr) {
        SetResultTexts({}, {}, {});
        return;
    }
    std::string mainText, additionalText;
    // The two texts are fetched in separate try blocks: if one lookup throws, that text stays
    // empty and the other one and the diagnostic message are still shown.
    try {
        mainText = CCheckResultEnumTool2::GetBaseText(record->GetMainResult2());
    } catch (const std::exception&) {
    }
    try {
        additionalText = CCheckResultEnumTool2::GetExtText(record->GetResultCode2(), &record->TemplateArgs());
    } catch (const std::exception&) {
    }
    SetResultTexts(mainText, additionalText, record->Diag().GetMessage());
}

void TPage3Frame::SetResultTexts(const std::string& mainText, const std::string& additionalText,
                                 const std::string& diagnosticText) {
    labBase_->setText(ToQ(mainText));
    labAdditional_->setText(ToQ(additionalText));
    memDiag_->setPlainText(ToQ(diagnosticText));
    // Decides the visibility anew for each document, so what the operator chose with the small
    // buttons lasts until the next focus change.
    ShowDiagnostic(!diagnosticText.empty());
}

// Keeps the caption, the editor and the "less" button in step, with the "more" button as their
// opposite. The caption's visibility is the state that btnMoreClick reads, so these must be
// switched only together.
void TPage3Frame::ShowDiagnostic(bool visible) {
    labDiagCaption_->setVisible(visible);
    memDiag_->setVisible(visible);
    btnLess_->setVisible(visible);
    btnMore_->setVisible(!visible);
}

// isVisibleTo asks whether the caption would show if the page did. Plain isVisible is false on a
// hidden page and would make the toggle always open the diagnostic there.
void TPage3Frame::btnMoreClick() { ShowDiagnostic(!labDiagCaption_->isVisibleTo(this)); }

bool TPage3Frame::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed: after opening the protocol it goes on to the editor, which needs
    // the release to finish its own mouse handling.
    if (watched == memDiag_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        OpenProtocolFile();
    } else if (watched == frame_->Tree() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            actOpenTarvelic_->trigger();
            // Consumed, so the tree does not handle the key a second time. Key_Return is the main
            // key and Key_Enter the one on the keypad.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Reached from the context menu and from a click on the diagnostic text. With no focused document
// or no result it does nothing, without a message.
void TPage3Frame::OpenProtocolFile() {
    const CQRBDocument* entry = DocumentOf(frame_->GetFocusedObject());
    if (entry == nullptr || entry->CheckResult() == nullptr) return;
    const std::string protocol = entry->CheckResult()->GetProtocolFileName();
    if (platform::win::FileExists(protocol))
        platform::ui::ShellOpen(protocol);
    else
        ShowInfoBox("Из-за недостаточности данных (ошибки в ходе обработки документа) файл протокола пустой"_cp);
}

// Runs through actOpenTarvelic_ for the menu, a double click and Enter alike. The checked
// document's source path is the program's only argument.
void TPage3Frame::StartVisualisationModule() {
    const CQRBDocument* entry = DocumentOf(frame_->GetFocusedObject());
    if (entry == nullptr || entry->CheckResult() == nullptr) return;
    // An argument list carries the path whole; no quoting is needed.
    const std::string parameter = entry->CheckResult()->GetSourcePath();
    CQRBAppConfig* config = GetConfig();
    const std::string program = config->CompanionExe;
    // An unset path and a path to a missing file end in the same message; the log line shows which
    // one it was, as the brackets are empty for an unset path.
    if (!program.empty() && platform::win::FileExists(program)) {
        config->GetLog().WriteFmt("Запуск модуля визуализации: [%s]"_cp, {program});
        platform::ui::StartProgram(program, {parameter});
    } else {
        config->GetLog().WriteFmt("Не удалось запустить модуль визуализации: файл [%s] не найден"_cp, {program});
        ShowInfoBox("Модуль визуализации не установлен"_cp);
    }
}

// Creates the folder on each call, so callers can write into it at once. The destructor removes it
// with its contents.
std::string TPage3Frame::GetReportsDir() {
    const std::string folder = CombinePath(GetConfig()->TempDir, "reports");
    ForceFolders(folder);
    return folder;
}

void TPage3Frame::ViewReport(int32_t kind) {
    // A fresh GUID for each view gives each report its own file, so a report still open in the
    // browser is not overwritten by the next one.
    const std::string file = CombinePath(GetReportsDir(), CreateGuidHex() + "_report.htm");
    document_->MakeReport(kind, file);
    platform::ui::ShellOpen(file);
}

std::string TPage3Frame::AskReportFileName(const std::string& prompt) {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Save;
    request.owner = this;
    request.title = prompt;
    request.filter = "Файлы отчетов (*.htm)|*.htm"_cp;
    request.defaultExt = "htm";
    const std::optional<std::string> chosen = platform::ui::ExecuteFileDialog(request);
    return chosen ? *chosen : std::string();
}

// Drops the menu that belongs to the clicked button; a sender other than the three known buttons
// is ignored.
void TPage3Frame::OnButtonClick(QPushButton* sender) {
    QMenu* menu = sender == btnFiles_         ? pmFiles_
                  : sender == btnSaveReports_ ? pmBtnSaveReports_
                  : sender == btnViewReport_  ? pmBtnViewReport_
                                              : nullptr;
    if (menu == nullptr) return;
    // The button's lower left corner: for a button 25 high this is the point (0, 25) in its own
    // coordinates, taken over the page to the screen, so the menu opens right below it.
    const QPoint corner = sender->mapTo(this, QPoint(0, sender->height()));
    menu->popup(mapToGlobal(corner));
}

void TPage3Frame::actViewReportShortExecute() {
    GetConfig()->GetLog().Write("Просмотр краткого отчёта"_cp);
    ViewReport(CQRBWizardDoc::rkShort);
}

// The actions named "Advanced" use the kind rkStandard, here and when saving.
void TPage3Frame::actViewReportAdvancedExecute() {
    GetConfig()->GetLog().Write("Просмотр стандартного отчёта"_cp);
    ViewReport(CQRBWizardDoc::rkStandard);
}

void TPage3Frame::actViewReportFullExecute() {
    GetConfig()->GetLog().Write("Просмотр полного отчёта"_cp);
    ViewReport(CQRBWizardDoc::rkFull);
}

// The file is asked for first: on cancel the name is empty and neither a log entry nor a report is
// made. The other two save actions work the same way with their own kind.
void TPage3Frame::actSaveReportShortExecute() {
    const std::string file = AskReportFileName("Выберите файл для сохранения краткого отчета"_cp);
    if (file.empty()) return;
    GetConfig()->GetLog().WriteFmt("Сохранение краткого отчёта: [%s]"_cp, {file});
    document_->MakeReport(CQRBWizardDoc::rkShort, file);
}

void TPage3Frame::actSaveReportAdvancedExecute() {
    const std::string file = AskReportFileName("Выберите файл для сохранения отчета"_cp);
    if (file.empty()) return;
    GetConfig()->GetLog().WriteFmt("Сохранение отчёта: [%s]"_cp, {file});
    document_->MakeReport(CQRBWizardDoc::rkStandard, file);
}

void TPage3Frame::actSaveReportFullExecute() {
    const std::string file = AskReportFileName("Выберите файл для сохранения полного отчета"_cp);
    if (file.empty()) return;
    GetConfig()->GetLog().WriteFmt("Сохранение полного отчёта: [%s]"_cp, {file});
    document_->MakeReport(CQRBWizardDoc::rkFull, file);
}

// ---- Copy and move by result group --------------------------------------------------------------

void TPage3Frame::actSaveSuccessExecute() { SaveGroupOperation(1); }
void TPage3Frame::actSaveErrorExecute() { SaveGroupOperation(2); }
void TPage3Frame::actSaveDelayExecute() { SaveGroupOperation(3); }

std::string TPage3Frame::GetOperationName(bool move) { return move ? "Перемещение"_cp : "Копирование"_cp; }

// Asks for folder and mode, runs the group and reports the count. The mode and the keep-structure
// choice are members, so their values carry over to the next operation; the folder starts empty
// each time.
void TPage3Frame::SaveGroupOperation(uint8_t group) {
    CQRBAppConfig* config = GetConfig();
    config->LoadSettings();
    std::string folder;
    if (!TQRBCopyMoveForm::Execute(this, config, keepStructure_, move_, folder, group)) return;
    const std::string converted[] = {
        "%s подлинных документов в папку [%s]"_cp, "%s документов, не признанных подлинными в папку [%s]"_cp,
        "%s документов, подлинность которых не может быть установлена в папку [%s]"_cp};
    // The texts stand in group order, so group 2 takes index 1. The group must be 1 to 3, as
    // another value would read outside the array. The first %s takes the operation's name, the
    // second the folder.
    config->GetLog().WriteFmt(converted[group - 1], {GetOperationName(move_), folder});
    const int32_t n = SaveGroup(folder, group, keepStructure_, move_);
    ShowInfoBoxOwned(this, Format("Сохранено документов: %d шт."_cp, {n}));
}

int32_t TPage3Frame::SaveGroup(const std::string& folder, uint8_t group, bool keepStructure, bool move) {
    // An "apply to all" or an abort from an earlier operation must not reach into this one. The
    // remaining clash answers need no reset: with applyToAll_ false, OnFileExists asks before it
    // uses them.
    applyToAll_ = false;
    stop_ = false;
    WaitCursor cursor;
    int32_t n = 0;
    const CStrArray& results = document_->Results();
    for (int32_t i = 0; i < results.Count(); ++i) {
        CCheckResult* record = CQRBWizardDoc::Entry(results, i)->CheckResult();
        if (record == nullptr || record->GetMainResult2() != group) continue;
        // The record does its own files and calls back on trouble. The callbacks run inside this
        // call and answer through their reference parameters, so capturing the page is enough.
        const int32_t done = record->CopyOrMoveFiles(
            folder, move, keepStructure,
            [this](CCheckResult* r, const std::string& t, bool& skip, bool& stop) { OnMoveError(r, t, skip, stop); },
            [this](CCheckResult* r, const std::string& t, bool& skip, bool& stop) { OnCopyError(r, t, skip, stop); },
            [this](CCheckResult* r, const std::string& t, bool& skip, bool& stop) {
                OnDeleteError(r, t, skip, stop);
            },
            [this](CCheckResult* r, const std::string& t, std::string& replacement, bool& cancel) {
                OnFileExists(r, t, replacement, cancel);
            });
        // Counts documents, not files: a record that returns 3 adds 1. The test for an abort comes
        // afterwards, so a document of which some files were done before the abort is still
        // counted.
        if (done > 0) ++n;
        if (stop_) break;
    }
    return n;
}

// Leaves the answer in the four members passed here. An override has to set the same ones, because
// OnFileExists reads the decision from them.
void TPage3Frame::AskFileExists(const std::string& target) {
    TFileExistForm::Execute(this, target, applyToAll_, skip_, replace_, clashFolder_);
}

// Turns the stored answer into the two output values. An answer marked "apply to all" is used
// again without a question for the rest of the operation.
void TPage3Frame::OnFileExists(CCheckResult* /*record*/, const std::string& target, std::string& replacementFolder,
                               bool& cancel) {
    CLog& log = GetConfig()->GetLog();
    auto choice = [this] {
        if (replace_) return std::string("заменить"_cp);
        if (skip_) return std::string("пропустить"_cp);
        return Format("поместить в директорию %s"_cp, {clashFolder_});
    };
    if (applyToAll_) {
        log.WriteFmt("Файл [%s] уже существует. Используется предыдущий выбор пользователя: [%s]"_cp,
                     {target, choice()});
    } else {
        log.WriteFmt("Файл [%s] уже существует. Запрашиваем действия у пользователя"_cp, {target});
        AskFileExists(target);
        // Neither replace nor skip with no folder to go to would mean replace:
        // without a choice the existing file stays.
        if (!replace_ && !skip_ && clashFolder_.empty()) skip_ = true;
        // Logged after the fallback above, so the log names the choice that takes effect. If that
        // fallback was taken with "apply to all" set, later clashes are skipped too.
        log.WriteFmt("Пользователь выбрал [%s]%s"_cp,
                     {choice(), applyToAll_ ? std::string(" с пометкой \"применить ко всем\""_cp) : std::string()});
    }
    // An empty folder stands for replacing the file in place. For an answer with neither flag and
    // the folder D:\New, the result is D:\New with cancel false; for a skip, cancel is true.
    replacementFolder = replace_ ? std::string() : clashFolder_;
    cancel = skip_;
}

TPage3Frame::FileErrorAnswer TPage3Frame::AskFileError(const std::string& text, const std::string& caption) {
    // The answers in this order, whatever the desktop's habit; Esc aborts.
    static const FileErrorAnswer answers[] = {FileErrorAnswer::Abort, FileErrorAnswer::Retry, FileErrorAnswer::Ignore};
    const int chosen = platform::ui::AskChoice(this, text, caption, platform::ui::BoxKind::Error,
                                               {"Прервать"_cp, "Повторить"_cp, "Пропустить"_cp}, 0, 0);
    // The index follows the order of the captions above, so both lists must be changed together.
    // An index outside 0 to 2 counts as an abort, the answer that does no further work.
    return answers[chosen >= 0 && chosen < 3 ? chosen : 0];
}

// Shared by the delete, copy and move errors. The template needs two %s, first for the file and
// then for the system's error text.
void TPage3Frame::OnFileError(const std::string& templ, const std::string& caption, const std::string& target,
                              bool& skip, bool& stop) {
    // The error text is fetched before the box opens, since showing a window may change the
    // thread's last error. Control characters in the file name are escaped for display only.
    const std::string text = Format(templ, {platform::text::EscapeControls(target), GetLastErrorText()});
    skip = false;
    stop = false;
    switch (AskFileError(text, caption)) {
        case FileErrorAnswer::Ignore:
            skip = true;
            break;
        case FileErrorAnswer::Abort:
            stop = true;
            // stop answers the record's own operation, while stop_ ends the loop in SaveGroup;
            // without it the next document would still be started.
            stop_ = true;
            break;
        // Retry is signalled by leaving both flags false.
        case FileErrorAnswer::Retry:
            break;
    }
}

// This and the two handlers below differ only in their wording; the record is not needed, as the
// target names the file.
void TPage3Frame::OnDeleteError(CCheckResult*, const std::string& target, bool& skip, bool& stop) {
    OnFileError("Ошибка при удалении файла [%s]: [%s]"_cp, "Ошибка удаления файла"_cp, target, skip, stop);
}

void TPage3Frame::OnCopyError(CCheckResult*, const std::string& target, bool& skip, bool& stop) {
    OnFileError("Ошибка при копировании файла [%s]: [%s]"_cp, "Ошибка копирования файла"_cp, target, skip, stop);
}

void TPage3Frame::OnMoveError(CCheckResult*, const std::string& target, bool& skip, bool& stop) {
    OnFileError("Ошибка при перемещении файла [%s]: [%s]"_cp, "Ошибка перемещения файла"_cp, target, skip, stop);
}
