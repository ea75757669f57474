/*
 * Builds a modal warning with four answer buttons and turns the chosen button into a small number
 * for the caller. Execute creates the dialog, runs it and blocks until it closes. Each button's
 * handler ends the dialog with its own modal result, 100 to 103, and Execute subtracts 100 from
 * what exec returned. The button results and that subtraction therefore have to change together,
 * and the four codes must keep their order for callers that rely on 0 to 3.
 */
#include "wizard/QRBDownloadErrorFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "platform/text/Cp1251Literal.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

// Modal results of the four buttons.
enum : int { mrAbort = 100, mrRetry = 101, mrIgnore = 102, mrIgnoreAll = 103 };

}  // namespace

TQRBDownloadErrorForm::TQRBDownloadErrorForm(QWidget* owner) : QDialog(owner) {
    setObjectName("QRBDownloadErrorForm");
    setWindowTitle(ToQ("Предупреждение"_cp));
    // Minimise and maximise only: no system menu and no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    setFont(platform::ui::DesignFont("Tahoma", -11));
    setFixedSize(529, 169);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    imgIcon_ = platform::ui::NewPlainLabel(this);
    imgIcon_->setObjectName("imgIcon");
    imgIcon_->setFixedSize(48, 48);
    imgIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    top->addWidget(imgIcon_, 0, Qt::AlignTop);
    labMessage_ = platform::ui::NewPlainLabel(this);
    labMessage_->setObjectName("labMessage");
    labMessage_->setWordWrap(true);
    labMessage_->setMinimumWidth(457);
    labMessage_->setText(ToQ(
        "Не удалось скачать промежуточные сертификаты и список отозванных сертификатов\r\n"
        "Нажмите \"Прервать\", чтобы прекратить проверку остальных файлов\r\n"
        "Нажмите \"Повторить\", чтобы повторить попытку скачивания списка отозванных сертификатов и проверку файла\r\n"
        "Нажмите \"Пропустить\", чтобы продолжить проверку (документ будет иметь статус \"Подлинность не может быть установлена\")\r\n"
        "Нажмите \"Пропустить все\", чтобы продолжить проверку и не уведомлять больше об ошибках скачивания (такие файлы будут иметь статус \"Подлинность не может быть установлена\")"_cp));
    top->addWidget(labMessage_, 1);
    column->addLayout(top, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    struct ButtonDef {
        const char* name;
        std::string caption;
        void (TQRBDownloadErrorForm::*click)();
    };
    const ButtonDef buttons[] = {
        {"btnAbort", "Прервать"_cp, &TQRBDownloadErrorForm::btnAbortClick},
        {"btnRetry", "Повторить"_cp, &TQRBDownloadErrorForm::btnRetryClick},
        {"btnIgnore", "Пропустить"_cp, &TQRBDownloadErrorForm::btnIgnoreClick},
        {"btnIgnoreAll", "Пропустить все"_cp, &TQRBDownloadErrorForm::btnIgnoreAllClick},
    };
    for (const ButtonDef& def : buttons) {
        auto* button = new QPushButton(ToQ(def.caption), this);
        button->setObjectName(def.name);
        // With auto-default off and no button set as default, Enter does not pick an answer by
        // accident; the operator has to choose one.
        button->setAutoDefault(false);
        // The member pointer is copied into the lambda because the buttons array, and def with it,
        // is gone once the constructor returns, while clicks arrive later.
        connect(button, &QPushButton::clicked, this, [this, click = def.click] { (this->*click)(); });
        row->addWidget(button);
    }
    column->addLayout(row);
}

void TQRBDownloadErrorForm::btnAbortClick() { done(mrAbort); }
void TQRBDownloadErrorForm::btnRetryClick() { done(mrRetry); }
void TQRBDownloadErrorForm::btnIgnoreClick() { done(mrIgnore); }
void TQRBDownloadErrorForm::btnIgnoreAllClick() { done(mrIgnoreAll); }

uint8_t TQRBDownloadErrorForm::Execute(QWidget* owner) {
    auto dialog = std::make_unique<TQRBDownloadErrorForm>(owner);
    const int result = dialog->exec();
    // Retry gives 101 - 100 = 1. Escape still rejects the dialog with result 0, and 0 - 100 wraps
    // in a byte to 156, so callers must expect values above 3.
    return uint8_t(result - 100);
}
