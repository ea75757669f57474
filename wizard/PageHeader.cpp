/*
 * Builds the white header panel for a wizard page from a spec and returns pointers to the parts a
 * page may update later. The panel becomes a child of the page but is not put into any layout;
 * that is left to the caller.
 */
#include "wizard/PageHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"

using platform::ui::ToQ;

PageHeader NewPageHeader(QWidget* page, const PageHeaderSpec& spec,
                         const std::function<void(QWidget* panel, QHBoxLayout* row)>& addMiddle) {
    auto* panel = new QWidget(page);
    panel->setObjectName("panTop");
    panel->setFixedHeight(spec.height);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* row = new QHBoxLayout(panel);
    // Created without a parent; addLayout below hands it to the row.
    auto* texts = new QVBoxLayout;
    auto* stepName = platform::ui::NewPlainLabel(ToQ(spec.name), panel);
    stepName->setObjectName(spec.nameObject);
    stepName->setFont(platform::ui::DesignFont("Tahoma", spec.nameFontHeight, true));
    texts->addWidget(stepName);
    auto* detailText = platform::ui::NewPlainLabel(ToQ(spec.detail), panel);
    detailText->setObjectName("labStepDetailText");
    detailText->setWordWrap(true);
    texts->addWidget(detailText);
    row->addLayout(texts, 1);
    // An empty std::function throws when called, hence the test. Running it here places its
    // widgets between the texts and the picture.
    if (addMiddle) addMiddle(panel, row);
    auto* image1 = platform::ui::NewPlainLabel(panel);
    image1->setObjectName("Image1");
    image1->setFixedSize(49, 49);
    image1->setPixmap(page->style()->standardIcon(spec.picture).pixmap(49, 49));
    row->addWidget(image1, 0, Qt::AlignTop | Qt::AlignRight);
    return {panel, stepName, detailText};
}
