/*
 * Wraps the browser frame in a modal dialog and carries its state from one opening to the next
 * through the configuration. Execute builds the form, runs it and, on OK, lets the frame add its
 * choice to the caller's selection. The constructor restores the saved layouts, the first show
 * event returns the tree to the last folder, and the destructor writes both back.
 */
#include "wizard/QRBBrowserFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "wizard/QRBBrowserFrameUnit.h"
#include "wizard/tree/FormSaver.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

void TQRBBrowserForm::Execute(QWidget* owner, CQRBAppConfig* config, CStrArray& selection) {
    // The form must live past exec(), because AddSelection reads the choice from its widgets.
    // Leaving this function destroys it, so the state is stored after Cancel as well as after OK.
    auto form = std::make_unique<TQRBBrowserForm>(owner, config);
    if (form->exec() == QDialog::Accepted) form->Frame()->AddSelection(selection);
}

TQRBBrowserForm::TQRBBrowserForm(QWidget* owner, CQRBAppConfig* config) : QDialog(owner), config_(config) {
    setObjectName("QRBBrowserForm");
    setWindowTitle(ToQ("Выбор документов"_cp));
    setFont(platform::ui::DesignFont("Tahoma", -11));
    setMinimumSize(500, 400);
    resize(687, 399);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* panMain = new QWidget(this);
    panMain->setObjectName("panMain");
    auto* mainLayout = new QVBoxLayout(panMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panMain, 1);

    auto* bottom = new QHBoxLayout;
    labStatus_ = platform::ui::NewPlainLabel(this);
    labStatus_->setObjectName("labStatus");
    btnOk_ = new QPushButton("OK", this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    btnOk_->setMinimumWidth(75);
    btnOk_->setToolTip(ToQ("Добавить выбранный элемент в список для проверки"_cp));
    btnCancel_ = new QPushButton(ToQ("Отмена"_cp), this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setMinimumWidth(75);
    btnCancel_->setToolTip(ToQ("Отменить выбор файла или папки для добавления в список проверки"_cp));
    bottom->addWidget(labStatus_, 1);
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);
    layout->addLayout(bottom);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The frame enables the OK button and writes the status label from its own constructor, so
    // both have to exist before it.
    frame_ = new TQRBBrowserFrame(panMain, config, btnOk_, labStatus_);
    mainLayout->addWidget(frame_);
    frame_->OnAccept = [this] { accept(); };
    frame_->ListFrame()->OnDoubleClick = [this](TCustomTreeFrame*) { frame_->OkPressed(); };
    frame_->ListFrame()->RestoreLayout(config->ReadTreeState("Browser"));
    // Restoring comes last, so the saved state is applied over the default size set above.
    CFormSaver::RestoreForm(this, config->ReadFormState("Browser"));
}

TQRBBrowserForm::~TQRBBrowserForm() {
    // The frame is a child widget and outlives this destructor's body, so its callback into the
    // form is removed first.
    frame_->OnAccept = nullptr;
    config_->WriteTreeState("Browser", frame_->ListFrame()->SaveLayout());
    config_->WriteFormState("Browser", CFormSaver::SaveForm(this));
    // A root of the tree is not kept: the next browser starts at the top.
    config_->LastBrowseFolder = frame_->ShellTree()->SelectedHasParent() ? frame_->ShellTree()->Path() : std::string();
}

void TQRBBrowserForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt can send further show events, for example after the dialog was hidden. The flag keeps
    // those from moving the tree away from the user's folder.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TQRBBrowserForm::FormShow() {
    if (config_->LastBrowseFolder.empty()) return;
    try {
        frame_->ShellTree()->SetPath(config_->LastBrowseFolder);
    } catch (const std::exception&) {
        // A folder that cannot be reached leaves the tree at the top.
    }
}
