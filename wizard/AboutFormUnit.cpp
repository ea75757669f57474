/*
 * Builds the box entirely in code, one row with title and version above an OK button, and Execute
 * wraps construction and the modal run in a single call.
 */
#include "wizard/AboutFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/Cp1251Literal.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"

using namespace platform::text::literals;
using platform::ui::DesignFont;
using platform::ui::ToQ;

// CustomizeWindowHint switches off the default title bar hints, so only those named here remain:
// title, system menu and close button. Dropping it would let the platform's defaults back in.
TAboutForm::TAboutForm(QWidget* owner, const std::string& title, const std::string& version)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName("AboutForm");
    setWindowTitle(ToQ("О программе"_cp));
    setFont(DesignFont("Tahoma", -11));
    // The minimum equals the opening size, so the box can be enlarged but not shrunk below 311 by
    // 64.
    setMinimumSize(311, 64);
    resize(311, 64);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    auto* labSoftwareTitle = platform::ui::NewPlainLabel(ToQ(title), panel);
    labSoftwareTitle->setObjectName("labSoftwareTitle");
    labSoftwareTitle->setFont(DesignFont("Tahoma", -11, true));
    auto* labVersion = platform::ui::NewPlainLabel(ToQ("версия"_cp), panel);
    labVersion->setObjectName("Label1");
    auto* labSoftwareVersion = platform::ui::NewPlainLabel(ToQ(version), panel);
    labSoftwareVersion->setObjectName("labSoftwareVersion");
    labSoftwareVersion->setFont(DesignFont("Tahoma", -11, true));
    row->addWidget(labSoftwareTitle);
    row->addWidget(labVersion);
    row->addWidget(labSoftwareVersion);
    // The stretch takes the spare width and keeps the three labels together at the left.
    row->addStretch(1);
    layout->addWidget(panel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    // As the default button it also answers Enter. A click ends exec with Accepted, while Esc or
    // the close button gives Rejected.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

int TAboutForm::Execute(QWidget* owner, const std::string& title, const std::string& version) {
    // The form lives on the stack; the widgets made with new in the constructor are its children
    // or grandchildren and are freed with it on return.
    TAboutForm form(owner, title, version);
    return form.exec();
}
