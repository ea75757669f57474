/*
 * Asks whether a group of documents is to be copied or moved, into which folder, and whether the
 * folder structure is kept; it only collects the answers and touches no documents. Execute sets
 * the group, the action and the check box, shows the dialog and hands the answers back after OK.
 * The group chooses the texts and the config field that proposes the folder. The answers live in
 * the controls themselves, and OK is enabled only while the folder field has text, so whoever
 * changes that field must call UpdateOkButton.
 */
#include "wizard/QRBCopyMoveFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "platform/win/Files.h"

using namespace platform::text::literals;
using platform::ui::FromQ;
using platform::ui::ToQ;

namespace {

// All that differs between the groups, in one place, so the dialog and its folder picker show the
// same message.
struct GroupTexts {
    std::string caption;
    std::string message;  // also the folder dialog's caption
    // A pointer to a member: it says which config field holds the folder, without being tied to a
    // config object. SetGroup applies it to config_.
    std::string CQRBAppConfig::*folder;
};

// The texts of a group; raises for a group outside 1..3.
GroupTexts TextsOf(uint8_t group) {
    switch (group) {
        case 1:
            return {"Выделение подлинных документов"_cp, "Сохранение подлинных документов"_cp, &CQRBAppConfig::DirDone};
        case 2:
            return {"Выделение документов, не признанных подлинными"_cp,
                    "Сохранение документов, не признанных подлинными"_cp, &CQRBAppConfig::DirError};
        case 3:
            return {"Выделение документов, подлинность которых не может быть установлена"_cp,
                    "Сохранение документов, подлинность которых не может быть установлена"_cp,
                    &CQRBAppConfig::DirDelay};
        default:
            RaiseError("Неизвестная группа документов"_cp);
    }
}

}  // namespace

// Leaves the dialog without a group's texts or folder; SetGroup must follow before it is shown.
TQRBCopyMoveForm::TQRBCopyMoveForm(QWidget* owner, CQRBAppConfig* config) : QDialog(owner), config_(config) {
    setObjectName("QRBCopyMoveForm");
    setWindowTitle(ToQ("Вопрос"_cp));
    // CustomizeWindowHint turns the default title bar hints off, so just the ones listed here
    // remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(platform::ui::DesignFont("Tahoma", -11));
    // FitHeight measures the texts for the same 449 pixels; the two must change together.
    setFixedWidth(449);

    auto* column = new QVBoxLayout(this);
    labMessage_ = platform::ui::NewPlainLabel(this);
    labMessage_->setObjectName("labMessage");
    labMessage_->setWordWrap(true);
    column->addWidget(labMessage_);
    cbAction_ = new QComboBox(this);
    cbAction_->setObjectName("cbAction");
    // The order matters: index 0 is copying and 1 is moving for SetMove, GetMove and
    // cbActionChange.
    cbAction_->addItem(ToQ("с копированием"_cp));
    cbAction_->addItem(ToQ("с переносом"_cp));
    cbAction_->setToolTip(ToQ("Выбор действия, производимого с выбранными документами"_cp));
    // The activated signal comes from the user's choice only, not from setCurrentIndex, which is
    // why SetMove calls cbActionChange itself.
    connect(cbAction_, &QComboBox::activated, this, [this] { cbActionChange(); });
    column->addWidget(cbAction_);

    auto* dirLabel = platform::ui::NewPlainLabel(ToQ("в директорию"_cp), this);
    dirLabel->setObjectName("edDirLabel");
    column->addWidget(dirLabel);
    auto* dirRow = new QHBoxLayout;
    edDir_ = new QLineEdit(this);
    edDir_->setObjectName("edDir");
    // The path comes only from the config or the folder dialog, so no typing has to be watched for
    // the OK button.
    edDir_->setReadOnly(true);
    edDir_->setToolTip(ToQ("Директория, куда будут скопированы или перемещены документы"_cp));
    dirLabel->setBuddy(edDir_);
    dirRow->addWidget(edDir_, 1);
    btnSelectDir_ = new QPushButton("...", this);
    btnSelectDir_->setObjectName("btnSelectDir");
    btnSelectDir_->setToolTip(ToQ("Выбрать директорию"_cp));
    btnSelectDir_->setFixedWidth(25);
    // Keeps Enter for the OK button, the dialog's default.
    btnSelectDir_->setAutoDefault(false);
    connect(btnSelectDir_, &QPushButton::clicked, this, [this] { btnSelectDirClick(); });
    dirRow->addWidget(btnSelectDir_);
    column->addLayout(dirRow);

    chbSaveStructure_ = new QCheckBox(ToQ("Сохранить структуру каталогов"_cp), this);
    chbSaveStructure_->setObjectName("chbSaveStructure");
    column->addWidget(chbSaveStructure_);
    labWarning_ = platform::ui::NewPlainLabel(this);
    labWarning_->setObjectName("labWarning");
    labWarning_->setWordWrap(true);
    column->addWidget(labWarning_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = new QPushButton("OK", this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnOk_);
    btnCancel_ = new QPushButton(ToQ("Отмена"_cp), this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setAutoDefault(false);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnCancel_);
    column->addLayout(buttons);

    // FitHeight goes last because it measures the layout with the texts in place.
    cbActionChange();
    UpdateOkButton();
    FitHeight();
}

namespace {
// These two texts are read with QString::fromUtf8, while the _cp literals go through ToQ; the two
// ways must not be mixed.
const char kCopyWarning[] = "Документы будут скопированы в выбранную директорию";
const char kMoveWarning[] = "Документы будут перемещены в выбранную директорию. Данная операция необратима!";
}  // namespace

void TQRBCopyMoveForm::FitHeight() {
    // The warning keeps the room of the longer of its two texts, so that the
    // dialog does not change its height with the action; the dialog is as high
    // as its texts need at its width, and never lower than its design height.
    const QMargins margins = layout()->contentsMargins();
    // The room left for the text: with side margins of 9 each, 449 gives 431.
    const int width = 449 - margins.left() - margins.right();
    const QString shown = labWarning_->text();
    int warning = 0;
    // A label measures only the text it holds, so both are put in by turns and the one shown
    // before is put back afterwards. Heights of 13 and 26 would reserve 26.
    for (const char* text : {kCopyWarning, kMoveWarning}) {
        labWarning_->setText(QString::fromUtf8(text));
        warning = std::max(warning, labWarning_->heightForWidth(width));
    }
    labWarning_->setText(shown);
    labWarning_->setMinimumHeight(warning);
    // A layout that needs 150 gives 177, one that needs 210 gives 210. The height is fixed, so the
    // user cannot change it, and it has to be set anew when the message changes.
    setFixedHeight(std::max(177, layout()->totalHeightForWidth(449)));
}

void TQRBCopyMoveForm::SetGroup(uint8_t group) {
    // Comes first because it raises for an unknown group, before the stored group or a control has
    // changed.
    const GroupTexts texts = TextsOf(group);
    group_ = group;
    setWindowTitle(ToQ(texts.caption));
    labMessage_->setText(ToQ(texts.message));
    // The folder as the copy will reach it: "a/b/../c" is proposed as "a/c".
    const std::string& folder = config_->*texts.folder;
    // An empty setting is not expanded: the field stays empty, and OK stays disabled until a
    // folder is picked.
    edDir_->setText(ToQ(folder.empty() ? folder : platform::win::ExpandFileName(folder)));
    UpdateOkButton();
    FitHeight();
}

void TQRBCopyMoveForm::SetMove(bool move) {
    cbAction_->setCurrentIndex(move ? 1 : 0);
    cbActionChange();
}

bool TQRBCopyMoveForm::GetMove() const { return cbAction_->currentIndex() == 1; }

void TQRBCopyMoveForm::SetKeepStructure(bool keep) { chbSaveStructure_->setChecked(keep); }

bool TQRBCopyMoveForm::GetKeepStructure() const { return chbSaveStructure_->isChecked(); }

std::string TQRBCopyMoveForm::GetFolder() const { return FromQ(edDir_->text()); }

// An index above 0 means moving; 0, or -1 for no choice, shows the copy text.
void TQRBCopyMoveForm::cbActionChange() {
    labWarning_->setText(QString::fromUtf8(cbAction_->currentIndex() > 0 ? kMoveWarning : kCopyWarning));
}

// Needs a group set by SetGroup, as TextsOf raises for one outside 1..3. The result of
// SelectFolder need not be tested: after a cancel the folder is unchanged, and the field gets its
// old text again.
void TQRBCopyMoveForm::btnSelectDirClick() {
    const GroupTexts texts = TextsOf(group_);
    std::string folder = GetFolder();
    SelectFolder(texts.message, folder);
    edDir_->setText(ToQ(folder));
    UpdateOkButton();
}

// The folder goes in as the starting path and is overwritten only when one was chosen.
bool TQRBCopyMoveForm::SelectFolder(const std::string& caption, std::string& folder) {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Folder;
    request.owner = this;
    request.title = caption;
    request.initialPath = folder;
    const std::optional<std::string> chosen = platform::ui::ExecuteFileDialog(request);
    if (!chosen) return false;
    folder = *chosen;
    return true;
}

void TQRBCopyMoveForm::UpdateOkButton() { btnOk_->setEnabled(!edDir_->text().isEmpty()); }

// Without OK the caller's move and keepStructure stay as they were, and true comes back only with
// all three answers filled in.
bool TQRBCopyMoveForm::Execute(QWidget* owner, CQRBAppConfig* config, bool& keepStructure, bool& move,
                               std::string& folder, uint8_t group) {
    // Cleared before anything can raise or be cancelled, so an old path cannot be taken for an
    // answer.
    folder.clear();
    auto dialog = std::make_unique<TQRBCopyMoveForm>(owner, config);
    dialog->SetGroup(group);
    dialog->SetMove(move);
    dialog->SetKeepStructure(keepStructure);
    if (dialog->exec() != QDialog::Accepted) return false;
    folder = dialog->GetFolder();
    move = dialog->GetMove();
    keepStructure = dialog->GetKeepStructure();
    return true;
}
