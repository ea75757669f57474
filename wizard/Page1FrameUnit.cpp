/*
 * Lets the operator assemble the selection of files and folders for a run and choose how detailed
 * the results are. The selection itself belongs to the wizard document; the list widget is only a
 * view of it, so the add and delete handlers change the document and then call RefreshList, which
 * rebuilds the view and sets the enabled state of the actions and of Next. Menus and buttons lead
 * into the same handlers. Enter prepares the page on each visit, and the document must outlive the
 * page because the destructor still reaches the configuration through it.
 */
#include "wizard/Page1FrameUnit.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiText.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBCertListFormUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

using namespace platform::text::literals;
using platform::ui::DesignFont;
using platform::ui::ToQ;

namespace {

const char* const kFace = "Tahoma";

// Both texts are set so that the hint shows as a tooltip and also in a status bar, if the window
// has one.
void SetHint(QWidget* widget, const std::string& hint1251) {
    widget->setToolTip(ToQ(hint1251));
    widget->setStatusTip(ToQ(hint1251));
}

QAction* NewAction(QWidget* owner, const char* name, const std::string& caption1251) {
    auto* action = new QAction(ToQ(caption1251), owner);
    action->setObjectName(name);
    action->setToolTip(ToQ(caption1251));
    action->setStatusTip(ToQ(caption1251));
    return action;
}

QPushButton* NewButton(QWidget* parent, const char* name, const std::string& caption1251) {
    auto* button = new QPushButton(ToQ(caption1251), parent);
    button->setObjectName(name);
    button->setMinimumWidth(75);
    button->setFixedHeight(25);
    return button;
}

// The page's 49 by 49 picture: a sheet with a magnifying glass.
QPixmap StepPicture() {
    QPixmap picture(49, 49);
    // A new QPixmap has undefined contents, so it is cleared before anything is painted.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(6, 3, 28, 36);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (int y = 10; y <= 30; y += 5) p.drawLine(10, y, 30, y);
    p.setPen(QPen(QColor(40, 80, 160), 3));
    // The lens has an alpha of 160 and is painted after the sheet, so the text lines stay visible
    // through it.
    p.setBrush(QColor(200, 225, 255, 160));
    p.drawEllipse(QPoint(30, 29), 9, 9);
    p.drawLine(36, 35, 45, 44);
    return picture;
}

}  // namespace

// BuildLayout has to come first: it creates the list, the actions and the menus that the lines
// after it use. RefreshList runs here while btnNext_ is still null, which it allows for.
TPage1Frame::TPage1Frame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("Page1Frame");
    BuildLayout();

    list_->SetMultiSelect(true);
    list_->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in its viewport's coordinates, so the viewport does the
    // mapping to the screen; mapping through the tree itself would be off by the frame and header.
    connect(list_->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuFiles_->popup(list_->Tree()->viewport()->mapToGlobal(at)); });
    // Keeps "Удалить" in step with the focused row between refreshes; the other actions depend on
    // the selection's count and change only in RefreshList.
    list_->OnFocusChanged = [this](QObject*) { actDelete_->setEnabled(list_->GetFocusedObject() != nullptr); };
    list_->OnDoubleClick = [this](TCustomTreeFrame*) { OpenFocused(); };
    list_->Tree()->installEventFilter(this);

    list_->RestoreLayout(GetConfig()->ReadTreeState("Page1"));
    RefreshList();
}

// The list is a child widget and is destroyed only after this body, in the base class. Its
// callbacks capture this page, so they are detached first; otherwise a focus change during
// teardown could call into a half-destroyed object.
TPage1Frame::~TPage1Frame() {
    list_->OnFocusChanged = nullptr;
    list_->OnDoubleClick = nullptr;
    GetConfig()->WriteTreeState("Page1", list_->SaveLayout());
}

// Stacks three bands: a fixed white header, the list, which takes all spare height, and a fixed
// row of buttons with the report levels.
void TPage1Frame::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panTop = new QFrame(this);
    panTop->setObjectName("panTop");
    panTop->setFixedHeight(57);
    // Without this a child frame does not paint its own background, and the white Window colour
    // set below would have no effect.
    panTop->setAutoFillBackground(true);
    QPalette white = panTop->palette();
    white.setColor(QPalette::Window, Qt::white);
    panTop->setPalette(white);
    auto* top = new QHBoxLayout(panTop);
    top->setContentsMargins(10, 4, 6, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label2 = platform::ui::NewPlainLabel(ToQ("Выбор документов"_cp), panTop);
    label2->setObjectName("Label2");
    label2->setFont(DesignFont(kFace, -11, true));
    SetHint(label2, "Название этапа: Основное сообщение"_cp);
    auto* detail = platform::ui::NewPlainLabel(
        ToQ("Выберите документы либо папки, содержащие документы, корректность подписи которых будет проверена"_cp),
        panTop);
    detail->setObjectName("labStepDetailText");
    detail->setWordWrap(true);
    detail->setContentsMargins(16, 0, 0, 0);
    SetHint(detail, "Название этапа: Дополнительное сообщение"_cp);
    texts->addWidget(label2);
    texts->addWidget(detail, 1);
    top->addLayout(texts, 1);
    auto* image1 = platform::ui::NewPlainLabel(panTop);
    image1->setObjectName("Image1");
    image1->setFixedSize(49, 49);
    image1->setPixmap(StepPicture());
    top->addWidget(image1, 0, Qt::AlignTop);
    layout->addWidget(panTop);

    auto* panMain = new QFrame(this);
    panMain->setObjectName("panMain");
    auto* mainLayout = new QVBoxLayout(panMain);
    mainLayout->setContentsMargins(6, 6, 6, 0);
    auto* panList = new QFrame(panMain);
    panList->setObjectName("panList");
    auto* listLayout = new QVBoxLayout(panList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new TQRBDocumentListFrame(panList, false);
    list_->setObjectName("ListFrame");
    listLayout->addWidget(list_);
    mainLayout->addWidget(panList);
    layout->addWidget(panMain, 1);

    // Actions and menus.
    actAddFile_ = NewAction(this, "actAddFile", "Добавить файл / папку"_cp);
    actDelete_ = NewAction(this, "actDelete", "Удалить"_cp);
    actDelete_->setShortcut(QKeySequence(Qt::Key_Delete));
    // Limits the Delete key to moments when the focus is on this page or inside it, so other parts
    // of the window keep the key for themselves.
    actDelete_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actDeleteAll_ = NewAction(this, "actDeleteAll", "Удалить все"_cp);
    // The shortcut's scope is the widget an action has been added to, so Delete works across the
    // page only because the action is added here and not just to the menus.
    addAction(actAddFile_);
    addAction(actDelete_);
    addAction(actDeleteAll_);
    connect(actAddFile_, &QAction::triggered, this, [this] { actAddFileExecute(); });
    connect(actDelete_, &QAction::triggered, this, [this] { actDeleteExecute(); });
    connect(actDeleteAll_, &QAction::triggered, this, [this] { actDeleteAllExecute(); });
    mnuFiles_ = new QMenu(this);
    mnuFiles_->setObjectName("mnuFiles");
    mnuFiles_->addAction(actAddFile_);
    mnuFiles_->addAction(actDelete_);
    mnuFiles_->addAction(actDeleteAll_);
    // Both menus hold the same QAction objects, so enabling or disabling an action once is enough
    // for the two of them.
    pmBtnDel_ = new QMenu(this);
    pmBtnDel_->setObjectName("pmBtnDel");
    pmBtnDel_->addAction(actDelete_);
    pmBtnDel_->addAction(actDeleteAll_);

    auto* panLeft = new QFrame(this);
    panLeft->setObjectName("panLeft");
    panLeft->setFixedHeight(45);
    auto* bottom = new QHBoxLayout(panLeft);
    bottom->setContentsMargins(6, 2, 6, 4);
    btnAddFile_ = NewButton(panLeft, "btnAddFile", "Добавить"_cp);
    SetHint(btnAddFile_,
            "Добавить файл или папку к списку, используемому для формирования набора проверяемых пакетов"_cp);
    connect(btnAddFile_, &QPushButton::clicked, this, [this] { actAddFileExecute(); });
    btnDelete_ = NewButton(panLeft, "btnDelete", "Удалить"_cp);
    SetHint(btnDelete_, "Удалить файл или папку"_cp);
    connect(btnDelete_, &QPushButton::clicked, this, [this] { btnDeleteClick(); });

    rgReportLevel_ = new QGroupBox(ToQ("Информация о результатах проверки"_cp), panLeft);
    rgReportLevel_->setObjectName("rgReportLevel");
    auto* levels = new QHBoxLayout(rgReportLevel_);
    levels->setContentsMargins(6, 0, 6, 0);
    // The group makes the buttons exclusive and gives each its item index as id, so checkedId()
    // directly yields 0 to 2, or -1 while none is checked.
    reportLevels_ = new QButtonGroup(rgReportLevel_);
    const char* const names[] = {"Основная", "Расширенная", "Диагностическая"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(names[i]), rgReportLevel_);
        item->setObjectName(QString("rgReportLevelItem%1").arg(i));
        reportLevels_->addButton(item, i);
        levels->addWidget(item);
    }
    // idClicked is emitted for a click but not for setChecked, which is why SetReportLevelIndex
    // calls the handler itself.
    connect(reportLevels_, &QButtonGroup::idClicked, this, [this](int) { rgReportLevelClick(); });

    btnCertList_ = NewButton(panLeft, "btnCertList", "Сертификаты"_cp);
    SetHint(btnCertList_,
            "Режим просмотра текущего состояния установленных сертификатов в хранилище и возможность "
            "добавления новых сертификатов и списков отозванных сертификатов"_cp);
    connect(btnCertList_, &QPushButton::clicked, this, [this] { btnCertListClick(); });

    bottom->addWidget(btnAddFile_);
    bottom->addWidget(btnDelete_);
    bottom->addWidget(rgReportLevel_, 1);
    bottom->addWidget(btnCertList_);
    layout->addWidget(panLeft);
}

CQRBAppConfig* TPage1Frame::GetConfig() const { return document_->Config(); }

// Either pointer may be null; each use is guarded. Set them before Enter, or Back and Next will
// not follow the page's state on that visit.
void TPage1Frame::SetButtons(QPushButton* back, QPushButton* next) {
    btnBack_ = back;
    btnNext_ = next;
}

// The settings are loaded before the report level is read from them, so the radio buttons show the
// value just loaded.
void TPage1Frame::Enter() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Открыта первая страница мастера"_cp);
    config->LoadSettings();
    document_->BatchCheck()->Verifier()->LoadStoreAsync();
    RefreshList();
    // Showing a level other than the shown one counts as the operator's choice:
    // the level of the first entry becomes the run's override.
    SetReportLevelIndex(static_cast<int>(config->GetReportLevel()) - 1);
    if (btnBack_) btnBack_->setEnabled(false);
}

int TPage1Frame::ReportLevelIndex() const { return reportLevels_->checkedId(); }

// Ends at once if the index is already shown, leaving the override untouched. A stored level of 2
// arrives as index 1: the second button is checked and the handler writes 2 back as the override.
// Level 0 arrives as -1, which equals the state with nothing checked, so nothing happens. An index
// without a button leaves the current check as it is.
void TPage1Frame::SetReportLevelIndex(int index) {
    if (index == ReportLevelIndex()) return;
    if (QAbstractButton* item = reportLevels_->button(index)) item->setChecked(true);
    rgReportLevelClick();
}

void TPage1Frame::rgReportLevelClick() {
    const int index = ReportLevelIndex();
    // The stored level counts from 1 and the items from 0, so items 0 to 2 become levels 1 to 3.
    // With none checked the override keeps its value.
    if (index >= 0) GetConfig()->ReportLevelOverride = static_cast<uint8_t>(index + 1);
}

// Rebuilds the rows from scratch, since LoadObjects follows a Clear. The focus is queried last
// because the old focus went with the old rows.
void TPage1Frame::RefreshList() {
    list_->Clear();
    list_->LoadObjects(document_->Selection());
    const bool any = document_->Selection().Count() > 0;
    actDeleteAll_->setEnabled(any);
    if (btnNext_) btnNext_->setEnabled(any);
    actDelete_->setEnabled(list_->GetFocusedObject() != nullptr);
}

void TPage1Frame::OpenFocused() {
    // A focus that yields no document entry opens nothing, so double-click and Enter may call this
    // at any time.
    if (CQRBDocument* entry = DocumentOf(list_->GetFocusedObject())) platform::ui::ShellOpen(entry->FullPath());
}

void TPage1Frame::actAddFileExecute() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Добавляем файл для проверки"_cp);
    // The browser is given the document's own selection to work on, not a result to merge; the
    // count logged next and the refresh therefore apply however the browser was left.
    TQRBBrowserForm::Execute(this, config, document_->Selection());
    config->GetLog().Write(
        platform::text::Format("Добавлен файл для проверки (теперь %d шт.)"_cp, {document_->Selection().Count()}));
    RefreshList();
}

// Works in two passes: the selected rows are first turned into copied paths, then each path is
// looked up in the selection and deleted. Log lines use the copies too, so no entry is touched
// after it may have been freed.
void TPage1Frame::actDeleteExecute() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Удаляем из списка проверки"_cp);
    CStrArray chosen;
    list_->GetSelectedObjects(chosen);
    // Paths first: deleting an entry frees it, and a later row may be gone.
    std::vector<std::pair<std::string, bool>> paths;
    for (int32_t i = 0; i < chosen.Count(); ++i)
        if (CQRBDocument* entry = DocumentOf(chosen.GetObject(i))) paths.emplace_back(entry->FullPath(), entry->IsFolder());
    CStrArray& selection = document_->Selection();
    for (const auto& [path, folder] : paths) {
        // The index is looked up afresh for each path because every deletion shifts the entries
        // behind it; a path that is no longer there is passed over.
        int32_t index = -1;
        if (!selection.Find(path, index)) continue;
        config->GetLog().Write(platform::text::Format(
            folder ? "Папка [%s] удалена из списка"_cp : "Файл [%s] удалён из списка"_cp, {path}));
        selection.Delete(index);
    }
    RefreshList();
}

void TPage1Frame::actDeleteAllExecute() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Очищаем список проверки"_cp);
    // The view is emptied before the selection, so no row is left standing for an entry that has
    // gone.
    list_->Clear();
    document_->Selection().Clear();
    config->GetLog().Write("Все файлы и папки удалены из списка"_cp);
    RefreshList();
}

// The button deletes nothing by itself; it offers the choice between the selected rows and the
// whole list.
void TPage1Frame::btnDeleteClick() { DropDownButtonMenu(btnDelete_); }

void TPage1Frame::DropDownButtonMenu(QPushButton* sender) {
    if (!sender) return;
    // pmBtnDel_ is not attached to btnDelete_ through setMenu, so it is picked by comparing the
    // sender. Any other button uses its own menu, and one without a menu does nothing.
    QMenu* menu = sender == btnDelete_ ? pmBtnDel_ : sender->menu();
    if (!menu) return;
    // A widget's x and y are relative to its parent, so the parent does the mapping. A button at
    // (90, 10) that is 25 high gives (90, 35) in the parent. Without a parent the position already
    // is a screen position.
    const QPoint corner(sender->x(), sender->y() + sender->height());
    QWidget* parent = sender->parentWidget();
    menu->popup(parent ? parent->mapToGlobal(corner) : corner);
}

void TPage1Frame::btnCertListClick() {
    CQRBAppConfig* config = GetConfig();
    config->GetLog().Write("Открытие окна-просмотра сертификатов"_cp);
    // The handler is called from Qt's event loop, which does not support exceptions passing
    // through it, so a failure ends here as a log line and a message box.
    try {
        TQRBCertListForm::Execute(this, document_->BatchCheck()->Verifier());
    } catch (const std::exception& e) {
        const std::string text =
            platform::text::Format("Ошибка в окне просмотра сертификатов: %s"_cp, {ExceptionMessage(e)});
        config->GetLog().Write(text);
        ShowErrorBox(text);
    }
}

bool TPage1Frame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->Tree() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true consumes
        // the key press, so the tree does not act on it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenFocused();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
