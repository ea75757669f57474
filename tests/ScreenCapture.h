// Pictures and checks of what a window program shows on top of its windows:
// an opened popup menu drawn over the window it belongs to, and the modal
// dialogs and message boxes that a handler opens while it runs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

namespace screencapture {

// Writes the window's picture to path, with the opened menu drawn over it
// with its top left corner at the global point at (a popup is a window of its
// own, which the window's picture lacks, and the offscreen screen, smaller than
// the main form, would push a menu near its edge aside); says on stdout
// whether it did.
inline bool SaveWithPopup(QWidget* window, QMenu* menu, const QPoint& at, const std::string& path) {
    QCoreApplication::processEvents();
    QPixmap picture = window->grab();
    const bool shown = menu && menu->isVisible();
    if (shown) {
        QPainter painter(&picture);
        painter.drawPixmap(at - window->mapToGlobal(QPoint()), menu->grab());
    }
    const bool saved = shown && picture.save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    if (menu) menu->hide();
    return saved;
}

// Runs trigger. Every modal dialog that opens meanwhile is handed to seen, in
// the order they open, once it is shown; one that seen leaves open is then
// closed as rejected (a message box: as its escape button). Returns how many
// dialogs were seen.
inline int WhileModal(const std::function<void()>& trigger, const std::function<void(QDialog*)>& seen) {
    int count = 0;
    QPointer<QDialog> last;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == last.data() || !dialog->isVisible()) return;
        last = dialog;
        ++count;
        if (seen) seen(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    timer.start();
    trigger();
    timer.stop();
    return count;
}

}  // namespace screencapture
