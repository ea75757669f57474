/*
 * Presents the items of an applet host as an icon list with a description below. The constructor
 * fills the list once from the host's items, in order, so a list row doubles as the item index
 * passed back to the host. A change of row updates the description and selects the item;
 * activation opens it.
 */
#include "settings_cpl/AppletHostForm.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

#include "platform/ui/PlainText.h"
#include "settings_cpl/AppletHost.h"

// The host is kept by reference and used by the later signal handlers, so it must outlive the
// form.
TAppletHostForm::TAppletHostForm(CAppletHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      lvApplets_(new QListWidget(this)),
      labDescription_(platform::ui::NewPlainLabel(this)) {
    setObjectName("AppletHostForm");
    setWindowTitle(QString::fromUtf8("Панель управления"));
    resize(420, 260);
    lvApplets_->setObjectName("lvApplets");
    lvApplets_->setViewMode(QListView::IconMode);
    lvApplets_->setIconSize(QSize(48, 48));
    lvApplets_->setGridSize(QSize(120, 96));
    lvApplets_->setMovement(QListView::Static);
    lvApplets_->setWordWrap(true);
    labDescription_->setObjectName("labDescription");
    labDescription_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvApplets_, 1);
    layout->addWidget(labDescription_);

    // The names and descriptions come from the applet: shown as the characters
    // they hold, each on its line.
    for (const RAppletItem& item : host_.Items()) {
        auto* entry = new QListWidgetItem(platform::ui::ToQValue(item.Name), lvApplets_);
        entry->setToolTip(platform::ui::PlainHint(platform::ui::ToQValue(item.Description)));
        QImage icon;
        // Missing or undecodable PNG data leaves the entry with its text only.
        if (!item.IconPng.empty() &&
            icon.loadFromData(reinterpret_cast<const uchar*>(item.IconPng.data()), int(item.IconPng.size()), "PNG"))
            entry->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
    connect(lvApplets_, &QListWidget::currentRowChanged, this, [this](int row) { ItemChanged(row); });
    connect(lvApplets_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ItemOpened(lvApplets_->row(item)); });
    // Done after the connections, so making row 0 current runs ItemChanged(0), which fills the
    // description and sends CPL_SELECT.
    if (lvApplets_->count() > 0) lvApplets_->setCurrentRow(0);
}

void TAppletHostForm::ItemChanged(int row) {
    // Qt reports row -1 when there is no current item; the description is then emptied and the
    // applet gets no message.
    if (row < 0 || row >= int(host_.Items().size())) {
        labDescription_->clear();
        return;
    }
    labDescription_->setText(platform::ui::ToQValue(host_.Items()[size_t(row)].Description));
    host_.Select(row);
}

void TAppletHostForm::ItemOpened(int row) { host_.Open(row); }
