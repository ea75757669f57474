// The host's window: the applets' items as icons with their names, the
// description of the current one below; opening an item (double click, Enter)
// hands it to its applet.
#pragma once

#include <QWidget>

class CAppletHost;
class QLabel;
class QListWidget;

class TAppletHostForm : public QWidget {
public:
    // The host (not owned) must be loaded and outlive the form.
    explicit TAppletHostForm(CAppletHost& host, QWidget* parent = nullptr);

    QListWidget* Items() const { return lvApplets_; }
    QLabel* Description() const { return labDescription_; }

private:
    void ItemChanged(int row);
    void ItemOpened(int row);

    CAppletHost& host_;
    QListWidget* lvApplets_;
    QLabel* labDescription_;
};
